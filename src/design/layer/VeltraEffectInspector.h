#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class LayerItem;
class VeltraEffect;

/**
    The inspector of product layers, which sits above the layers: it builds a layer's
    controls and rows and handles what its controls report. The application installs
    one at start-up; without it a layer shows the host's plain pages and rows.
*/
class VeltraEffectInspector
{
public:
    virtual ~VeltraEffectInspector() = default;

    /** Fills the layer's first page, which the layer has just built. */
    virtual void buildControls (VeltraEffect& layer) = 0;

    /** A layers-panel row for the layer, owned by the caller. */
    virtual LayerItem* createLayerItem (VeltraEffect& layer) = 0;

    virtual void controlChanged (VeltraEffect& layer, juce::Component* control) = 0;
    virtual void comboBoxChanged (VeltraEffect& layer, juce::ComboBox& box) = 0;
    virtual void buttonClicked (VeltraEffect& layer, juce::Button& button) = 0;
    virtual void sliderValueChanged (VeltraEffect& layer, juce::Slider& slider) = 0;

    /** Brings the open controls in line with the layer. */
    virtual void syncControls (VeltraEffect& layer) = 0;

    /** The installed inspector, or null. */
    static VeltraEffectInspector* installed() noexcept;

    /** Installs the inspector (not owned); null removes it. */
    static void install (VeltraEffectInspector* inspector) noexcept;
};
