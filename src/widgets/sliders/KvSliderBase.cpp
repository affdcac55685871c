/*
 * Couples a slider to an optional float and an optional byte in the owner's memory: valueChanged
 * writes the value out and updateFromTarget reads it back. The text conversions share
 * showsPercent, so display and typed input use the same scale.
 */
#include "widgets/sliders/KvSliderBase.h"

#include "widgets/lookandfeel/KvSliderLookAndFeel.h"

#include <cmath>
#include <cstdint>

KvSliderBase::KvSliderBase (const juce::String& name)
{
    setName (name);
    lookAndFeel = KvSliderLookAndFeel::getSharedInstance();
    setSliderStyle (juce::Slider::LinearHorizontal);
    setLookAndFeel (lookAndFeel);
    floatTarget = nullptr;
    byteTarget = nullptr;
    setScrollWheelEnabled (false);
}

KvSliderBase::~KvSliderBase()
{
    // Detaches the shared look before the base class is destroyed.
    setLookAndFeel (nullptr);
}

void KvSliderBase::valueChanged()
{
    const double value = getValue();
    if (floatTarget != nullptr)
        *floatTarget = (float) value;
    // For example 3.9 is stored as 3, 260 as 4 and -1 as 255.
    if (byteTarget != nullptr)
    {
        // Truncated toward zero, low 8 bits kept; limited first so the cast is defined.
        const auto whole = (std::int64_t) juce::jlimit (-1.0e15, 1.0e15, value);
        *byteTarget = (juce::uint8) (whole & 0xff);
    }
    juce::Slider::valueChanged();
}

bool KvSliderBase::showsPercent() const
{
    return getMaximum() - getMinimum() < percentRangeLimit;
}

juce::String KvSliderBase::getTextFromValue (double value)
{
    // When percentages are shown, 0.125 becomes 12.5 and reads 12, while 0.375 becomes 37.5 and
    // reads 38.
    const double shown = showsPercent() ? value * 100.0 : value;
    // Halves go to the even neighbour (the default rounding mode).
    const auto rounded = (long long) std::nearbyint (shown);
    return juce::String (rounded) + getTextValueSuffix();
}

// Reverses getTextFromValue. With percentages and the suffix "%", "+25%" loses the suffix and the
// plus sign and gives 0.25; text that does not start with a number gives 0.
double KvSliderBase::getValueFromText (const juce::String& text)
{
    auto t = text.trimStart();
    const auto suffix = getTextValueSuffix();
    if (suffix.isNotEmpty() && t.endsWith (suffix))
        t = t.dropLastCharacters (suffix.length());
    while (t.startsWithChar ('+'))
        t = t.substring (1).trimStart();

    const auto number = t.initialSectionContainingOnly ("0123456789.,-");
    const double value = number.isEmpty() ? 0.0 : number.getDoubleValue();
    return showsPercent() ? value / 100.0 : value;
}

void KvSliderBase::setSliderEnabled (bool enabled)
{
    setLookAndFeel (lookAndFeel);
    setEnabled (enabled);
}

void KvSliderBase::enablementChanged()
{
    // setEnabled is not virtual, so the look is put back here whichever way the state changed.
    setLookAndFeel (lookAndFeel);
    juce::Slider::enablementChanged();
}

void KvSliderBase::updateFromTarget()
{
    // Silent, so a value the slider limits or snaps to its range is not written back to the
    // target. If both targets are set, the byte is applied last and wins.
    if (floatTarget != nullptr)
        setValue ((double) *floatTarget, juce::dontSendNotification);
    if (byteTarget != nullptr)
        setValue ((double) *byteTarget, juce::dontSendNotification);
}
