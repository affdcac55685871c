#pragma once

#include "export/VeltraLightboxPlan.h"

struct VeltraSvgExportOptions;

/** The spacer geometry of one spacer layer in document coordinates: a frame, or two strips. */
struct VeltraSpacerShapes
{
    std::vector<juce::Path> shapes;
    std::vector<juce::Rectangle<double>> bounds;

    bool isEmpty() const noexcept { return shapes.empty(); }
};

/** The LED cord slot in the document's coordinates; empty without a light hole. */
juce::Path lightHolePath (const VeltraLightboxPlan& plan, const VeltraSvgExportOptions& options);

/** The back panel (unless the bottom layer closes the box) and the four walls. */
std::vector<VeltraPartGroup> boxWallParts (const VeltraExportView& view, bool box,
                                           const VeltraLightboxPlan& plan, double thickness);

/** exact follows the background's outline; without it the quick shapes only count material. */
VeltraSpacerShapes spacerShapes (const VeltraExportView& view, const VeltraLightboxPlan& plan, bool exact);

std::vector<VeltraPartGroup> spacerParts (const VeltraExportView& view, const VeltraLightboxPlan& plan, bool exact);

std::vector<VeltraPartGroup> backdropParts (const VeltraExportView& view, const VeltraLightboxPlan& plan,
                                            bool exact, double thickness);

std::vector<VeltraPartGroup> jigParts (const VeltraExportView& view, const VeltraLightboxPlan& plan, double thickness);
