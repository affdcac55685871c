/*
 * Small helpers that build and shift JUCE paths and fill in blank sheet settings, taking
 * millimetre values as doubles and narrowing them to float for the paths.
 */
#include "export/VeltraPartShapes.h"

namespace VeltraPartShapes
{
juce::Path rectangle (double x, double y, double w, double h)
{
    juce::Path path;
    path.addRectangle ((float) x, (float) y, (float) w, (float) h);
    return path;
}

juce::Path moved (juce::Path path, double dx, double dy)
{
    // The path came in by value, so the caller's own copy stays where it was.
    path.applyTransform (juce::AffineTransform::translation ((float) dx, (float) dy));
    return path;
}

VeltraTextSheet blankSheetSettings (double border)
{
    VeltraTextSheet settings;
    settings.sheet = true;
    settings.cutout = false;
    settings.autoSupports = true;
    settings.supportPattern = 0;
    settings.borderLeftMM = settings.borderTopMM = settings.borderRightMM = settings.borderBottomMM = border;
    settings.bridgeMM = 1.5;
    settings.lineSpacing = 1.15;
    settings.unitScale = 1.0;
    return settings;
}
}
