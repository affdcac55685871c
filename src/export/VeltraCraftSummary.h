#pragma once

#include "export/VeltraExportView.h"
#include "export/VeltraLightboxPlan.h"

#include <juce_graphics/juce_graphics.h>

struct VeltraSvgExportOptions;

/** The outline of a printed design: the background shape grown by its white border (0-10 mm). */
juce::Path printOutline (const VeltraExportStack& stack, double borderMM);

/** The smallest listed shadow box frame ("5 x 7 in") that holds w x h mm either way round;
    empty when none does. */
juce::String shadowBoxFrameSize (double widthMM, double heightMM);

/** What a craft export will make, in a sentence or two for the Export Project dialog; empty
    for the laser-cut lightbox, which has its own. */
juce::String craftSummary (const VeltraExportView& view, const VeltraExportStack& stack,
                           const VeltraSvgExportOptions& options, int layerCount);

namespace VeltraCraftSizes
{
    /** Cricut Print Then Cut's largest print, 6.75 x 9.25 in. */
    constexpr double printThenCutWidth = 171.45;
    constexpr double printThenCutHeight = 234.95;
    /** What a 12 x 12 in mat cuts: 11.5 in. */
    constexpr double matCutSide = 292.1;
    constexpr double sizeTolerance = 0.000001;
    constexpr double minimumBorder = 0.05;
    constexpr double maximumBorder = 10.0;

    /** The border the options ask for, held to its range. */
    double printBorder (double borderMM);

    /** Whether w x h fits inside fw x fh in either orientation, within the tolerance. */
    bool fitsEitherWay (double w, double h, double fw, double fh);
}
