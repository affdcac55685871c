#pragma once

#include "design/VeltraDesign.h"
#include "design/VeltraSheetResult.h"

/** One design sheet offered to the laser: copies, so later edits never reach a job. */
struct VeltraLaserSheetSource
{
    juce::String artworkId;         // the key of the sheet in the stored setup and defaults
    juce::String name;
    bool visible = true;
    double widthMM = 0.0, heightMM = 0.0;   // placed size in the document, before the laser scale
    VeltraDesign design;
    VeltraSheetResult sheet;
};
