#pragma once

#include "design/layer/VeltraEffectInspector.h"
#include "widgets/scroller/KvScroller.h"

class KvMainTabComponent;
class VeltraInspectorHost;

/**
    The inspector of product layers: the controls of each kind on the layer's Artwork
    page, what they do to the layer, and the layers-panel row with its editor button.
    Edits reach the layer's deferred-change protocol, so a click makes one undo step at
    once and a drag or a typing burst one step when it ends.

    One instance serves every layer; it keeps nothing of a layer but the Background
    page's scroll position, so the page reopens where the user left it.
*/
class VeltraDesignInspector : public VeltraEffectInspector
{
public:
    /** The one inspector; install puts it in place for every layer. */
    static VeltraDesignInspector& instance();
    static void install();

    void buildControls (VeltraEffect& layer) override;
    LayerItem* createLayerItem (VeltraEffect& layer) override;
    void controlChanged (VeltraEffect& layer, juce::Component* control) override;
    void comboBoxChanged (VeltraEffect& layer, juce::ComboBox& box) override;
    void buttonClicked (VeltraEffect& layer, juce::Button& button) override;
    void sliderValueChanged (VeltraEffect& layer, juce::Slider& slider) override;
    void syncControls (VeltraEffect& layer) override;

    /** Asks for an SVG file and makes it the layer's artwork; refusals are shown as "Import SVG". */
    void importSvg (VeltraEffect& layer);

    /** Flips a Design layer's sheet, rebuilding a framed sheet on a background job; a layer
        without a complete sheet is left alone. */
    void flipSheet (VeltraEffect& layer, bool horizontal);

    /** Brings the bridge rows of the Background page in line with the scene. */
    void syncBridgeRows (juce::Component& backgroundControls);

    /** Restores the Background page's scroll position once it is laid out, and follows it. */
    void keepBackgroundScroll (KvMainTabComponent& tab);

    /** The font families a Text layer lists: the system's (no hidden ones), sorted without
        regard to case, the layer's own first when the system lacks it. */
    static juce::StringArray fontFamilies (const juce::String& layerFamily);

    /** The note under the shape controls. */
    static juce::String shapeNote (const VeltraEffect& layer);

    /** The Background page's remembered scroll position. */
    class InspectorScroll : public KvScrollerCallback
    {
    public:
        void scrollerMoved (KvScroller*, juce::Rectangle<int> visibleArea) override  { lastY = visibleArea.getY(); }
        int lastY = 0;
    };

    InspectorScroll scroll;

    /** Millimetres per shown unit of the shadow sliders' ranges: 1, or 1 / 25.4 in inches. */
    static double unitFactor();

private:
    VeltraDesignInspector() = default;

    void buildBackground (VeltraEffect& layer, KvMainTabComponent& tab);
    void buildDesign (VeltraEffect& layer, juce::Component& tab);
    void buildImageGroup (VeltraEffect& layer, juce::Component& tab);
    void buildFilled (VeltraEffect& layer, juce::Component& tab);
    void buildText (VeltraEffect& layer, juce::Component& tab);
    void buildShapeControls (VeltraEffect& layer, juce::Component& tab);
    void applyShadowDirection (VeltraEffect& layer, int direction);
    void textureChosen (VeltraEffect& layer, juce::Component* section, const juce::String& group, const juce::String& item);
};
