#pragma once

class KvTool;

/** Observes a canvas tool being made current or let go (the tool strip does). */
class KvToolCallback
{
public:
    virtual ~KvToolCallback() = default;

    /** Reserved for the tool strip's own use; tools do not call it. */
    virtual void toolSelected (KvTool*) {}

    virtual void toolActiveChanged (KvTool* tool, bool active) = 0;
};
