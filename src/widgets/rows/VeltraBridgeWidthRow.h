#pragma once

#include "widgets/rows/VeltraTextSegmentRow.h"

#include <array>
#include <functional>

/**
    The bridge width choice, 0.75, 1, 1.25 or 1.5 mm, labelled in the document's display
    unit. The all-sheets row (the Background's) and the one-sheet row (the sheet editor's)
    differ only in their help texts.
*/
class VeltraBridgeWidthRow : public VeltraTextSegmentRow
{
public:
    /** displayUnit 1 shows inches, anything else millimetres; it is read once, here. */
    VeltraBridgeWidthRow (const juce::String& name, int displayUnit, bool allSheets);

    std::function<void (double widthMm)> onChange;
    /** Millimetres; 0 until a segment is chosen. */
    double chosenWidth = 0.0;

    static constexpr std::array<double, 4> widths { 0.75, 1.0, 1.25, 1.5 };

    void segmentSelected (int index) override;

    /** A width as its segment shows it: "0.05 in", or "1.25 mm" without trailing zeros. */
    static juce::String widthLabel (double widthMm, int displayUnit);

    /** The segment of a width, or -1 when the width is none of the four. */
    static int indexOfWidth (double widthMm) noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraBridgeWidthRow)
};
