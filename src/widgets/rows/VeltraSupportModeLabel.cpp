#include "widgets/rows/VeltraSupportModeLabel.h"

#include "geometry/VeltraSupportModes.h"

juce::String supportModeLabel (bool autoSupports, int pattern)
{
    if (! autoSupports)
        return VeltraSheetGeometry::manualSupportsLabel;

    // Pattern 0 has its own name; an unknown number must not borrow it.
    const auto label = VeltraSheetGeometry::supportPatternLabel (pattern);
    return label.isNotEmpty() ? label : juce::String ("Automatic supports");
}

juce::String supportModeLabel (const VeltraTextSheet& sheet)
{
    return supportModeLabel (sheet.autoSupports, (int) sheet.supportPattern);
}
