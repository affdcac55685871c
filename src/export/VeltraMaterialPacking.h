#pragma once

#include "export/VeltraLightboxPlan.h"

struct VeltraSvgExportOptions;

/** One cut part inside a nesting item, moved into the item's frame. */
struct VeltraNestPiece
{
    int group = 0;
    juce::String id;
    juce::String name;
    juce::Path outline;
    juce::Path engraving;
};

/** One rectangle to pack. */
struct VeltraNestItem
{
    std::vector<VeltraNestPiece> pieces;
    juce::String label;
    double width = 0.0, height = 0.0;
    bool orientLikeSheet = false;
    bool keepOrientation = false;
};

/** Where an item lies on a material sheet: its top-left corner, turned a quarter or not. */
struct VeltraNestPlacement
{
    int item = 0;
    double x = 0.0, y = 0.0;
    bool rotated = false;
};

/** One piece of material with what is cut from it; an oversize one holds one item alone. */
struct VeltraMaterialSheet
{
    std::vector<VeltraNestPlacement> placements;
    double width = 0.0, height = 0.0;
    bool oversize = false;
};

/** The design sheets ready for packing: a group and an item per sheet. */
struct VeltraDesignSheetParts
{
    std::vector<VeltraPartGroup> groups;
    std::vector<VeltraNestItem> items;
};

namespace VeltraMaterialLayout
{
    constexpr double marginMM = 2.0;
    constexpr double gapMM = 3.0;
    constexpr double tolerance = 1e-6;
}

/** The box and jig groups; ok turns false when requested spacers or a backdrop are missing. */
std::vector<VeltraPartGroup> planPartGroups (const VeltraExportView& view, const VeltraSvgExportOptions& options,
                                             const VeltraLightboxPlan& plan, bool exact, bool& ok);

/** The "Jig" groups (wantJig) or all the others, in order. */
std::vector<VeltraPartGroup> filterJigGroups (const std::vector<VeltraPartGroup>& groups, bool wantJig);

std::vector<VeltraNestItem> nestPartGroups (const std::vector<VeltraPartGroup>& groups, const VeltraLightboxPlan& plan);

/** Shelf first-fit packing; items that fit in neither orientation come last, one oversize sheet each. */
std::vector<VeltraMaterialSheet> packOnMaterial (const std::vector<VeltraNestItem>& items, bool keepOrder,
                                                 double materialWidth, double materialHeight);

VeltraDesignSheetParts designSheetParts (const VeltraExportView& view, const VeltraSvgExportOptions& options,
                                         const VeltraLightboxPlan& plan, bool exact, bool& ok);

/** Stack order first; sorted only when that saves a sheet. */
std::vector<VeltraMaterialSheet> packDesignSheets (const std::vector<VeltraNestItem>& items, const VeltraLightboxPlan& plan);

/** The plan's material sheet counts and its list of what is too big for the material. */
void countMaterialSheets (const VeltraExportView& view, const VeltraSvgExportOptions& planOptions, VeltraLightboxPlan& plan);
