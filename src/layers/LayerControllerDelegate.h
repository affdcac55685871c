#pragma once

#include <juce_core/juce_core.h>

/**
    What the layers panel asks of the component that owns it: the extra actions its
    actions pop-up offers, whether any can be performed now, and the one chosen. The
    main component implements it; a panel without a delegate offers no actions.
*/
class LayerControllerDelegate
{
public:
    virtual ~LayerControllerDelegate() = default;

    /** The actions, in the order the pop-up lists them. */
    virtual juce::StringArray layerActionNames()            { return {}; }

    /** Whether the action can run on the current selection. */
    virtual bool canPerformLayerAction (int index)          { juce::ignoreUnused (index); return true; }

    /** Runs the action the user chose. */
    virtual void performLayerAction (int index)             { juce::ignoreUnused (index); }
};
