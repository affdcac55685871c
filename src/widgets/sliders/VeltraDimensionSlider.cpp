/*
 * Builds a captioned slider row whose value box shows the plain number instead of a percentage.
 * The base class first makes its own slider; the constructor swaps that for a ValueSlider and then
 * sets up listener, colours and text box on the new object. ValueSlider's two text overrides step
 * past KvSliderBase to the framework's conversions, so showing and typing use the same scale.
 */
#include "widgets/sliders/VeltraDimensionSlider.h"

#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetHost.h"

namespace
{
    constexpr int valueBoxWidth = 72;
    constexpr int valueBoxHeight = 20;
}

VeltraDimensionSlider::VeltraDimensionSlider (const juce::String& name, juce::Component*, const juce::String& caption)
    : KvLabelSlider (name, nullptr, caption, 0)
{
    // The base's slider makes way for one that shows plain values.
    slider = replaceSlider (*this, slider, name);
    auto* host = KvWidgetHost::current();
    configure (*slider, host != nullptr ? host->mainComponent() : nullptr);
    slider->addListener (this);

    slider->setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    slider->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (65, 65, 65));
    slider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (100, 100, 100));
    slider->setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0, 125, 139));
    slider->setChangeNotificationOnlyOnRelease (false);
    slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, valueBoxWidth, valueBoxHeight);
}

VeltraDimensionSlider::ValueSlider* VeltraDimensionSlider::replaceSlider (KvComponent& row, KvSliderBase* old,
                                                                         const juce::String& name)
{
    // Read before the old slider is deleted; an empty text leaves the new slider without bounds.
    const auto place = old != nullptr ? kvGetRelativeBounds (*old) : juce::String();
    if (old != nullptr)
    {
        old->setPositioner (nullptr);
        row.removeChildComponent (old);
        delete old;
    }

    auto* fresh = new ValueSlider (name);
    row.addAndMakeVisible (fresh);
    if (place.isNotEmpty())
        kvSetRelativeBounds (*fresh, place);
    return fresh;
}

juce::String VeltraDimensionSlider::ValueSlider::getTextFromValue (double value)
{
    // In a range of 0 to 1 the value 0.5 shows as 0.5, where KvSliderBase would show it times 100.
    return juce::Slider::getTextFromValue (value);
}

double VeltraDimensionSlider::ValueSlider::getValueFromText (const juce::String& text)
{
    // Has to mirror getTextFromValue: on the percent scale a typed 0.5 would become 0.005.
    return juce::Slider::getValueFromText (text);
}
