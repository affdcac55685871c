/*
 * Offers the fixed widths as segments and reports the chosen one in millimetres, whatever unit the
 * labels show. The segments are added in the order of the widths array, so a segment's index is
 * also its index there.
 */
#include "widgets/rows/VeltraBridgeWidthRow.h"

#include <cmath>

namespace
{
    constexpr int inchUnit = 1;
    constexpr double mmPerInch = 25.4;
}

VeltraBridgeWidthRow::VeltraBridgeWidthRow (const juce::String& name, int displayUnit, bool allSheets)
    : VeltraTextSegmentRow (name)
{
    for (const double width : widths)
    {
        const auto label = widthLabel (width, displayUnit);
        segments.addSegments (label, 1);
        segments.addSegmentTooltip (allSheets
            ? "Make every Design sheet's bridges " + label + " wide on the canvas and lay the automatic supports "
              "out again at that width; hand-drawn bridges stay. The Sheet Editor's Bridge width sets one sheet on its own."
            : "Make this sheet's bridges " + label + " wide on the canvas and lay its automatic supports out again "
              "at that width; hand-drawn bridges stay. The Background's Bridge width sets every sheet at once.");
    }
    finishSegments();
}

juce::String VeltraBridgeWidthRow::widthLabel (double widthMm, int displayUnit)
{
    // Two decimals still tell the widths apart: 0.03, 0.04, 0.05 and 0.06 in.
    if (displayUnit == inchUnit)
        return juce::String (widthMm / mmPerInch, 2) + " in";

    auto text = juce::String (widthMm, 2);
    // "1.00" shrinks to "1.0", "1." and then "1". The test for a point stops the loop there, so
    // zeros of a whole number are never removed.
    while (text.containsChar ('.') && (text.endsWithChar ('0') || text.endsWithChar ('.')))
        text = text.dropLastCharacters (1);
    return text + " mm";
}

int VeltraBridgeWidthRow::indexOfWidth (double widthMm) noexcept
{
    // The small tolerance accepts a width that picked up a rounding error on its way.
    for (size_t i = 0; i < widths.size(); ++i)
        if (std::abs (widths[i] - widthMm) < 1.0e-6)
            return (int) i;
    return -1;
}

void VeltraBridgeWidthRow::segmentSelected (int index)
{
    // Stored before onChange, so the handler can already read chosenWidth. The index must be 0 to
    // 3.
    chosenWidth = widths[(size_t) index];
    if (onChange)
        onChange (chosenWidth);
}
