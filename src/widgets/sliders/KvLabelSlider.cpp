/*
 * Adds a caption to the single slider of KvSlider and replaces its bounds to suit the chosen
 * layout.
 */
#include "widgets/sliders/KvLabelSlider.h"

#include "widgets/base/KvRelativeBounds.h"

KvLabelSlider::KvLabelSlider (const juce::String& name, juce::Component* popupParent,
                              const juce::String& caption, int style)
    : KvSlider (name, popupParent), layoutStyle (style)
{
    const bool compact = layoutStyle == compactLayout;
    setBoundsInParent (compact ? "0, 0, left + parent.width, top + 34"
                                        : "0, 0, left + parent.width, top + 44");

    label = new KvLabel ("KvLabelSliderLabel", caption);
    styleCaption (*label);
    addAndMakeVisible (label);
    label->setTopLeftPosition (0, compact ? 5 : 0);

    // The slider starts where the caption text ends and reaches the row's right edge. The width is
    // measured once, after styleCaption has set the font, so a later caption does not move it.
    if (compact)
        kvSetRelativeBounds (*slider, juce::String (label->getTextWidth()) + ", 2, left + parent.width - left, top + 34");
    else
        kvSetRelativeBounds (*slider, "5, 10, left + parent.width - 5, top + 34");
}
