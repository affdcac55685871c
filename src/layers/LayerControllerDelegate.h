#pragma once

#include <juce_core/juce_core.h>

class KvPopoverComboBox;
class Layer;

/**
    What a layers panel asks of the component that owns it. Every operation has a
    harmless default, so a panel without a delegate, or with a partial one, still works.
    The main component implements it for the main window's panel.
*/
class LayerControllerDelegate
{
public:
    virtual ~LayerControllerDelegate() = default;

    /** Whether the owner handles drops of layers itself; the panels never ask yet. */
    virtual bool handlesLayerDrops()                                    { return false; }

    /** A new layer made from a prototype, owned by the caller; null by default. */
    virtual Layer* createLayer (Layer* prototype)                       { juce::ignoreUnused (prototype); return nullptr; }

    /** The current layer changed; null when no single layer is current. */
    virtual void layerSelected (Layer* layer)                           { juce::ignoreUnused (layer); }

    /** Adds the choices of the add-layer pop-over. */
    virtual void fillAddLayerPopover (KvPopoverComboBox* popover)       { juce::ignoreUnused (popover); }

    /** The user chose an entry of the add-layer pop-over. */
    virtual void addLayerChosen (KvPopoverComboBox* popover, int index) { juce::ignoreUnused (popover, index); }

    /** Saves the selected layers as a preset. */
    virtual void saveLayerPreset()                                      {}

    /** The extra actions the duplicate pop-over lists after its own, in order. */
    virtual juce::StringArray layerActionNames()                        { return {}; }

    /** Whether the action can run on the current selection. */
    virtual bool canPerformLayerAction (int index)                      { juce::ignoreUnused (index); return true; }

    /** Runs the action the user chose. */
    virtual void performLayerAction (int index)                         { juce::ignoreUnused (index); }
};
