#pragma once

#include "design/VeltraDesign.h"
#include "design/VeltraSheetResult.h"
#include "laser/LaserSheetSettings.h"
#include "laser/VeltraLaserFrame.h"

#include <juce_graphics/juce_graphics.h>
#include <functional>

/** One design sheet turned into a G-code job for a GRBL-style laser, and the checks
    that decide whether a sheet may be processed at all. */
namespace VeltraLaserJob
{
    /** Everything the planner needs for one sheet. */
    struct Input
    {
        juce::String artworkId;
        juce::String name;
        bool visible = true;
        double widthMM = 0.0, heightMM = 0.0;   // as cut: the placed size times the scale
        VeltraDesign design;
        VeltraSheetResult sheet;
        LaserSheetSettings settings;
        juce::Path outline;                     // cut outline in millimetres of the scaled sheet
        double bedWidthMM = 150.0, bedHeightMM = 150.0;
    };

    /** Where a sheet lies on the bed, or why it cannot lie there. */
    struct BedPlacement
    {
        juce::String error;                     // empty when placed
        double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
    };

    using CancelCheck = std::function<bool()>;

    /** The number rule: digits and at most one point, at least one digit, a finite value
        within minimum..maximum (both included). No sign, exponent, separator or space. */
    bool isNumberInRange (const juce::String& text, double minimum, double maximum);

    /** The value of a text that passed the number rule; 0 for anything else. */
    double numberValue (const juce::String& text);

    /** The scale at which a sheet fits the bed: never above 1, and 1 unless apply is set
        and every length is finite and above 0. */
    double fitScale (bool apply, double width, double height, double bedWidth, double bedHeight);

    /** Centres the sheet on the bed and places the outline's box, rounded to 0.001 mm. */
    BedPlacement placeOnBed (juce::Rectangle<float> outlineBox, double sheetWidth, double sheetHeight,
                             double bedWidth, double bedHeight);

    /** Empty when the sheet may be planned, otherwise the first failing rule's message. */
    juce::String validate (const Input& input);

    /** Plans one sheet. False with the reason in error and an empty plan; never throws. */
    bool makePlan (const Input& input, VeltraLaserFrame::Plan& plan, juce::String& error,
                   const CancelCheck& cancel = {});

    /** The laser-off program that traces the rectangle the sheet outline covers on the bed. */
    bool makeFramePlan (juce::Rectangle<float> outlineBox, VeltraLaserFrame::Plan& plan, juce::String& error,
                        double sheetWidth, double sheetHeight, double bedWidth, double bedHeight);

    /** Numbers as the job writes them: plain decimals with the given places, "C" form. */
    juce::String fixedDecimals (double value, int places);
}
