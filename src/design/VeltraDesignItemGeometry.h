#pragma once

#include "design/VeltraDesignItem.h"

#include <functional>

/**
    The geometry of design items: how an item is made for a kind, the built-in shapes and
    frames a shape item draws, text outlines, and the transform that places an item's unit-box
    outline on its sheet.
*/
namespace VeltraDesignItemGeometry
{
    /** Built-in shapes are drawn in a square of this side before they are stretched to the unit box. */
    constexpr float shapeBoxSide = 256.0f;

    /** The shape id of an outline that shape import supplied. */
    constexpr int importedShape = 99;

    /** Frame presets: none, square openings of three sizes, and anything else. */
    enum FramePreset
    {
        noFrame = 1,
        largeOpening = 2,
        mediumOpening = 3,
        smallOpening = 4,
        customFrame = 5
    };

    /** An item of the given kind on a sheet of widthMM x heightMM, square on the sheet with a
        side of 0.3 of the shorter sheet side (a Text item spans 0.65 of the sheet width). */
    VeltraDesignItem makeItem (int kind, double widthMM, double heightMM);

    /** A built-in shape in the 256 x 256 shape box; unknown ids give the rounded rectangle. */
    juce::Path builtinShapePath (int shapeId);

    void setShape (VeltraDesignItem& item, int shapeId);
    void setFrameMode (VeltraDesignItem& item, int preset);
    int framePreset (const VeltraDesignItem& item);
    bool hasFrameOptions (const VeltraDesignItem& item);

    /** Redraws the item's unit-box outline from its shape and frame settings. */
    void rebuildShapeOutline (VeltraDesignItem& item);

    /** Lays the item's text out again and stores it, normalised, as the unit-box outline. */
    void relayoutText (VeltraDesignItem& item);

    /** Applies an edit to the item's text design and keeps the letter size: a longer text
        makes the item wider. */
    void editText (VeltraDesignItem& item, const std::function<void (VeltraTextDesign&)>& edit);

    /** The map from the unit square onto a placement (kept in a 1 x 1 frame) fitted to a frame
        of widthMM x heightMM. */
    juce::AffineTransform placementTransform (const KvPlacement& placement, double widthMM, double heightMM);

    /** The map from the item's unit box to sheet millimetres, mirrors included. */
    juce::AffineTransform sheetTransform (const VeltraDesignItem& item, double widthMM, double heightMM);

    /**
        The unit-box outline, or with silhouette on the outline with every opening filled. The
        silhouette is cached in the item. Throws std::runtime_error "Unable to fill stamp
        openings." when the openings cannot be filled.
    */
    juce::Path effectiveOutline (VeltraDesignItem& item);

    /** The cut outline and the engraving in sheet millimetres; empty for placeholders. */
    juce::Path sheetOutline (VeltraDesignItem& item, double widthMM, double heightMM);
    juce::Path sheetEngrave (const VeltraDesignItem& item, double widthMM, double heightMM);

    /** The map that stretches a box onto the unit box, independently in x and y. */
    juce::AffineTransform toUnitBox (const juce::Rectangle<float>& box);

    /**
        Gives the item an imported outline and engraving (any units): both are moved into
        the unit box of their common bounds, and the item keeps its longer side in
        millimetres while taking the artwork's aspect. The shape becomes imported, named
        assetName. False, and nothing changes, when the artwork has no extent or the sheet
        size is not positive.
    */
    bool setOutline (VeltraDesignItem& item, const juce::Path& outline, const juce::Path& engrave,
                     const juce::String& assetName, double widthMM, double heightMM);

    /** True for the placeholder kinds, which have no outline. */
    bool isPlaceholder (const VeltraDesignItem& item) noexcept;

    //==============================================================================
    /**
        Filling openings is polygon work of the sheet geometry, which sits above the design
        model; it hands its filler in here. Without one, silhouettes cannot be made.
    */
    using OpeningFiller = juce::Path (*) (const juce::Path&);

    void setOpeningFiller (OpeningFiller filler) noexcept;
}
