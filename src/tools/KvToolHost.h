#pragma once

class KvTool;

/**
    The one place that switches the current tool of the main document view: the main
    component, which sits far above the tools, installs itself here at start-up.
*/
class KvToolHost
{
public:
    virtual ~KvToolHost() = default;

    /** Makes the tool current, or leaves no tool current for null. */
    virtual void setCurrentTool (KvTool* tool) = 0;

    /** The installed host, or null. */
    static KvToolHost* current() noexcept;

    /** Installs the host (not owned); null removes it. */
    static void setCurrent (KvToolHost* host) noexcept;
};
