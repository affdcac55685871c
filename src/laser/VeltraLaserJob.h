#pragma once

#include "design/VeltraDesign.h"
#include "design/VeltraSheetResult.h"
#include "laser/LaserSheetSettings.h"
#include "laser/VeltraGrblSettings.h"
#include "laser/VeltraLaserFrame.h"

#include <juce_graphics/juce_graphics.h>
#include <functional>

/** One design sheet turned into a G-code job for a GRBL-style laser, and the checks
    that decide whether a sheet may be processed at all. */
namespace VeltraLaserJob
{
    /** The device a job is planned for: where its Y counts from and what its controller said
        of itself (nothing, for a networked laser or an unchecked port). */
    struct Machine
    {
        VeltraLaserFrame::BedOrigin origin = VeltraLaserFrame::BedOrigin::topLeft;
        VeltraGrblSettings controller;
        /** The networked laser, which takes the job in one upload; else a GRBL controller. */
        bool networked = false;
    };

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
        Machine machine;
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

    /** The bed placement in the machine's own coordinates: flipped for a bottom-left origin,
        and refused with the bed message when it leaves the controller's travel. */
    BedPlacement placeOnMachine (juce::Rectangle<float> outlineBox, double sheetWidth, double sheetHeight,
                                 double bedWidth, double bedHeight, const Machine& machine);

    /** "The complete sheet outline must fit the W x H mm bed.", one decimal each. */
    juce::String bedMessage (double width, double height);

    /** True when a rectangle on the machine reaching right, bottom leaves the controller's travel. */
    bool leavesTravel (double right, double bottom, const VeltraGrblSettings& controller);

    /** Empty when the sheet may be planned, otherwise the first failing rule's message. */
    juce::String validate (const Input& input);

    /** Plans one sheet. False with the reason in error and an empty plan; never throws. */
    bool makePlan (const Input& input, VeltraLaserFrame::Plan& plan, juce::String& error,
                   const CancelCheck& cancel = {});

    /** The laser-off program that traces the rectangle the sheet outline covers on the bed. */
    bool makeFramePlan (juce::Rectangle<float> outlineBox, VeltraLaserFrame::Plan& plan, juce::String& error,
                        double sheetWidth, double sheetHeight, double bedWidth, double bedHeight,
                        const Machine& machine = {});

    /** The dialog's preview legend once the frame is ready: what Start Sheet cuts, the frame
        guide, and the plan's rectangle with the origin it is measured from. */
    juce::String frameLegend (const VeltraLaserFrame::Plan& framePlan, bool cutsEdges,
                              VeltraLaserFrame::BedOrigin origin);

    /** Numbers as the job writes them: plain decimals with the given places, "C" form. */
    juce::String fixedDecimals (double value, int places);
}
