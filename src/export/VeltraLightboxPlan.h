#pragma once

#include "export/VeltraExportView.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

struct VeltraSvgExportOptions;

/** The physical plan of a laser-cut lightbox: counts, depths, jig and material sizes. */
struct VeltraLightboxPlan
{
    struct TooBig
    {
        juce::String label;
        double width = 0.0;
        double height = 0.0;
    };

    int sheetCount = 0;
    int spacerLayers = 0;
    int engravedSheets = 0;
    int spacerKind = 0;
    int spacerPieces = 0;
    bool hasBackdrop = false;
    bool lightHole = false;
    bool bottomAsBack = false;
    double lightSpace = 0.0;
    double docWidth = 0.0, docHeight = 0.0;
    double boxDepth = 0.0;
    double spacerWidth = 0.0;
    juce::String topSheetName;
    juce::String bottomSheetName;
    bool jigCornersSquare = false;
    bool jigStep = false;
    bool jig = false;
    /** The jig every project shares: this many layers or fewer fit it. */
    static constexpr int reusableJigLayers = 13;
    int jigLayers = 0;
    int jigLayersNeeded = 0;
    double jigArmWidth = 0.0;
    double jigArmLength = 0.0;
    int jigPerNest = 1;
    bool jigPairs = false;
    double materialWidth = 0.0, materialHeight = 0.0;
    int partSheets = 0, jigSheets = 0, layerSheets = 0;
    std::vector<TooBig> tooBig;

    /** Whether the bottom design sheet is the box's back panel: asked for, with no backdrop to be it. */
    bool bottomSheetClosesBack() const noexcept     { return bottomAsBack && ! hasBackdrop; }
};

/** The document's sheets as the export dialog and the craft exports see them, top sheet first. */
struct VeltraExportStack
{
    struct Sheet
    {
        juce::String name;
        juce::FillType surface;
        juce::Path outline;
        juce::Path engraving;
    };

    std::vector<Sheet> sheets;
    double docWidth = 0.0, docHeight = 0.0;
    juce::Path backgroundOutline;
    juce::Path backgroundShape;
    juce::FillType backgroundFill { juce::Colour (0xff555555) };
    bool hasBackground = false;
};

/** A cut part that is not a design sheet: a wall, a spacer, a jig layer... */
struct VeltraCutPart
{
    juce::String id;
    juce::String name;
    juce::Path outline;
    juce::Path engraving;
};

/** Parts cut in one colour, so a laser program gives them one operation. */
struct VeltraPartGroup
{
    juce::String label;
    juce::Colour cutColour;
    std::vector<VeltraCutPart> parts;
};

/** The material thickness the box parts use. */
double materialThickness (const VeltraSvgExportOptions& options);

/** The size of one piece of material for the options' preset. */
juce::Point<double> materialSheetSize (const VeltraSvgExportOptions& options);

/** Works out the plan; never throws, so a dialog may ask on every change. */
VeltraLightboxPlan makeLightboxPlan (const VeltraExportView& view, const VeltraSvgExportOptions& options);

/** The document's sheets with their surfaces, top first, and the background shape. */
VeltraExportStack makeExportStack (const VeltraExportView& view);

/** The transform from a sheet layer's millimetres into document coordinates. */
juce::AffineTransform sheetToDocument (const VeltraEffect& sheet);
