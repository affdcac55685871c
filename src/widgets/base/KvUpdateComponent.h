#pragma once

namespace juce { class Component; }

/**
    A widget that can reload what it shows from the model variable it is bound to.
    updateComponent never reports a change: it is called by whoever changed the model
    behind the widget's back.
*/
class KvUpdateComponent
{
public:
    virtual ~KvUpdateComponent() = default;

    /** Re-reads the bound variable and redraws, without reporting a change. */
    virtual void updateComponent() {}

    /** Calls updateComponent on every direct child of the parent that is a KvUpdateComponent. */
    static void updateChildrenOf (juce::Component& parent);
};
