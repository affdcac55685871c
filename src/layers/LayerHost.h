#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Layer;
class LayerItem;

/**
    What layers need from the parts of the application that sit above them:
    the main component's layer limit, the widget set's control pages
    and the layers panel's rows. The application installs one host at start-up;
    without it layers still load, save and render, but build plain containers
    and no panel rows.
*/
class LayerHost
{
public:
    virtual ~LayerHost() = default;

    /** The most layers above the source image that a preset may bring; -1 for no limit. */
    virtual int maximumLayerCount() { return -1; }

    /** The container of a layer's controls, made with the empty name. */
    virtual std::unique_ptr<juce::Component> createControlsContainer() = 0;

    /** One page of a layer's controls. */
    virtual std::unique_ptr<juce::Component> createTab (int kind, bool styleFlag) = 0;

    /** Makes the widgets of a page reload the values they are bound to. */
    virtual void updateTab (juce::Component& tab) = 0;

    /** A new layers-panel row bound to the layer, owned by the caller. */
    virtual LayerItem* createLayerItem (Layer& layer, bool hideVisibilityButton) = 0;

    /** The installed host, or null. */
    static LayerHost* current() noexcept;

    /** Installs the host (not owned); null removes it. */
    static void setCurrent (LayerHost* host) noexcept;
};
