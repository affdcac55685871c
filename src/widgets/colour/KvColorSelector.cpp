/*
 * Sets up the framework's colour selector with a chosen alpha option, then restyles its sliders.
 * The sliders are found by their order among the child components, so the names given here depend
 * on that order.
 */
#include "widgets/colour/KvColorSelector.h"

#include "widgets/lookandfeel/KvSliderLookAndFeel.h"

namespace
{
    int flagsFor (bool showAlpha)
    {
        int flags = juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders
                  | juce::ColourSelector::showColourspace;
        if (showAlpha)
            flags |= juce::ColourSelector::showAlphaChannel;
        return flags;
    }

    constexpr int selectorEdgeGap = 4;
    constexpr int selectorSpaceGap = 7;
}

KvColorSelector::KvColorSelector (bool showAlpha)
    : juce::ColourSelector (flagsFor (showAlpha), selectorEdgeGap, selectorSpaceGap), alpha (showAlpha)
{
    setLookAndFeel (KvSliderLookAndFeel::getSharedInstance());
    // The call-out's dark fill shows through, under the white slider captions.
    setColour (juce::ColourSelector::backgroundColourId, juce::Colours::transparentBlack);

    // The selector draws each slider's name as its caption.
    static const char* const names[] = { "Red", "Green", "Blue", "Alpha" };
    // An index with no slider behind it is skipped. Index 0 becomes "Red" and index 3 "Alpha".
    for (int i = 0; i < 4; ++i)
        if (auto* slider = getComponentSlider (i))
        {
            slider->setName (names[i]);
            slider->setTextBoxStyle (juce::Slider::TextBoxLeft, false, 40, 20);
        }
}

KvColorSelector::~KvColorSelector()
{
    setLookAndFeel (nullptr);
}

juce::Slider* KvColorSelector::getComponentSlider (int index) const
{
    int found = 0;
    // Only sliders advance the count, so other children may lie between them. For index 2 the
    // first two sliders raise found to 2 and the third is returned; a negative index matches
    // nothing.
    for (auto* child : getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            if (found++ == index)
                return slider;
    return nullptr;
}
