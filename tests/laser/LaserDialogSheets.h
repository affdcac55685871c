#pragma once

#include "laser/VeltraLaserSheetSource.h"

/** A design sheet for the laser dialog's tests: a w x h plate with a round hole and an
    engraving strip on its right. */
inline VeltraLaserSheetSource laserTestSheet (const juce::String& id, double w, double h, bool visible = true)
{
    VeltraLaserSheetSource source;
    source.artworkId = id;
    source.name = "Sheet " + id;
    source.visible = visible;
    source.widthMM = w;
    source.heightMM = h;
    source.design.widthMM = w;
    source.design.heightMM = h;
    source.sheet.material.addRectangle (0.0f, 0.0f, (float) w, (float) h);
    source.sheet.material.addEllipse ((float) w * 0.3f, (float) h * 0.3f, (float) w * 0.2f, (float) h * 0.2f);
    source.sheet.material.setUsingNonZeroWinding (false);
    source.sheet.materialEngrave.addRectangle ((float) w * 0.6f, (float) h * 0.2f, (float) w * 0.3f, (float) h * 0.5f);
    source.sheet.components = 1;
    return source;
}
