/*
 * Offers three bridge choices and hands the pick on as a support mode, so listeners never see the
 * segment index.
 */
#include "widgets/rows/VeltraBridgesRow.h"

#include "geometry/VeltraSupportModes.h"

VeltraBridgesRow::VeltraBridgesRow (const juce::String& name) : VeltraTextSegmentRow (name)
{
    // The order of adding fixes the indexes 0, 1 and 2 that supportModeOf translates, so the two
    // must change together.
    segments.addSegments ("None", 1);
    segments.addSegmentTooltip ("No bridges on any sheet, for stickers or vinyl. "
                                "Hand-drawn bridges come back with Smart or Strong.");
    segments.addSegments ("Smart", 1);
    segments.addSegmentTooltip ("Automatic bridges on every sheet: the fewest needed, sized to each piece. "
                                "Hand-drawn bridges stay.");
    segments.addSegments ("Strong", 1);
    segments.addSegmentTooltip ("Automatic bridges on every sheet: more of them, sized to each piece. "
                                "Hand-drawn bridges stay.");
    finishSegments();
}

int VeltraBridgesRow::supportModeOf (int index) noexcept
{
    using namespace VeltraSheetGeometry;
    // Only 0 and 2 are tested: index 1, and any index outside the three, gives the smart mode.
    return index == 0 ? supportModeNone : index == 2 ? supportModeStrong : supportModeSmart;
}

void VeltraBridgesRow::segmentSelected (int index)
{
    if (onChange)
        onChange (supportModeOf (index));
}
