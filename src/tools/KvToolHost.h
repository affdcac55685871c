#pragma once

#include <vector>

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

    /** The application's own tools, in strip order. */
    virtual std::vector<KvTool*> applicationTools() { return {}; }

    /** The tool that is current when nothing else is chosen (the pan tool), or null. */
    virtual KvTool* defaultTool() { return nullptr; }

    /** The installed host, or null. */
    static KvToolHost* current() noexcept;

    /** Installs the host (not owned); null removes it. */
    static void setCurrent (KvToolHost* host) noexcept;
};
