#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

class Layer;

/**
    The layers a panel shows when they are not a document's stack: every change the
    panel and its rows make goes through here instead of touching the layers. The
    design editor's panel is its own model.
*/
class LayerControllerModel
{
public:
    virtual ~LayerControllerModel() = default;

    /** The layers, bottom to top. */
    virtual std::vector<Layer*> getLayers() = 0;
    virtual void selectOnly (Layer* layer) = 0;
    virtual void select (Layer* layer, bool extend) = 0;
    virtual void setLayerVisible (Layer* layer, bool visible) = 0;
    virtual void renameLayer (Layer* layer, const juce::String& name) = 0;

    /** The rows' layers in their new order, bottom to top, and the one that was dragged. */
    virtual void reorderLayers (const std::vector<Layer*>& layers, Layer* movedLayer) = 0;
    virtual void deleteSelection() = 0;
    virtual void duplicateSelection() = 0;

    virtual juce::StringArray getModeNames()                            { return {}; }
    virtual juce::StringArray getModeNamesFor (Layer* layer)            { juce::ignoreUnused (layer); return {}; }
    virtual int getModeIndex (Layer* layer)                             { juce::ignoreUnused (layer); return 0; }
    virtual juce::Image getModeImage (Layer* layer)                     { juce::ignoreUnused (layer); return {}; }
    virtual bool hasMode (Layer* layer)                                 { juce::ignoreUnused (layer); return false; }
    virtual void setModeIndex (Layer* layer, int index)                 { juce::ignoreUnused (layer, index); }
    virtual void setLayerOpacity (Layer* layer, float opacity)          { juce::ignoreUnused (layer, opacity); }
    virtual bool canEditLayer (Layer* layer)                            { juce::ignoreUnused (layer); return true; }

    /** Pixels a row adds below its own strip for this layer. */
    virtual int extraRowHeight (Layer* layer)                           { juce::ignoreUnused (layer); return 0; }
};
