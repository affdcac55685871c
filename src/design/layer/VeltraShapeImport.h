#pragma once

#include "design/VeltraDesignItem.h"
#include "geometry/VeltraPolygonWork.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

struct VeltraTraceSettings;

/**
    Outside artwork into the unit-box outline and engraving of design items: SVG text
    (users' files and the built-in shape assets) and shape bitmaps, which are split into
    a cut mask and an engrave mask and traced.

    Every function may run on a worker thread. Those with an error text out leave a
    sentence for the user there when they return false; an item is then unchanged.
*/
namespace VeltraShapeImport
{
    /** Answers true when the caller wants the work to stop; an empty one never cancels. */
    using CancelCallback = std::function<bool()>;

    /** Plain fills whose red, green and blue each lie within this of 128 mark engraving. */
    constexpr int greyTolerance = 8;

    /** Only this many bytes at the start are looked at to tell SVG from a picture. */
    constexpr size_t svgSniffWindow = 16384;

    /** The most polygon work one SVG's outline may ask for: past it the import is refused
        in words rather than left running. */
    inline const VeltraPolygonWork::Limits importWork {};

    /** The pack group of shape assets named without a category. */
    constexpr const char* essentialsGroup = "Essentials";

    /** Split thresholds: material up to this luminance, engraving where the local
        gradient stays below the other. */
    constexpr int materialLuminance = 191;
    constexpr int engraveGradientLimit = 48;

    //==============================================================================
    /**
        Reads the SVG through the artwork gate and collects, in SVG user units, every
        visible fill and stroke outline into allPaths, the plain grey fills into greyFills
        and, when asked for, everything else into otherPaths. Holds the message-thread lock
        for the read and the walk; gives up with "Cancelled" when the calling thread is
        asked to stop while waiting for it.
    */
    bool collectSVGPaths (const juce::String& svgText, std::vector<juce::Path>& allPaths,
                          std::vector<juce::Path>& greyFills, juce::String& error,
                          const CancelCallback& cancel, std::vector<juce::Path>* otherPaths = nullptr);

    /** The union of every visible path. */
    bool svgToOutline (const juce::String& svgText, juce::Path& outline, juce::String& error,
                       const CancelCallback& cancel);

    /** Users' files: the outline of every path; grey fills are engraved as well. */
    bool svgToOutlineAndEngrave (const juce::String& svgText, juce::Path& outline, juce::Path& engrave,
                                 juce::String& error, const CancelCallback& cancel);

    /** Built-in shapes: grey fills are engraving only, unless the shape has nothing else. */
    bool stampSvgToOutline (const juce::String& svgText, juce::Path& outline, juce::Path& engrave,
                            juce::String& error, const CancelCallback& cancel);

    /** The item's outline becomes the SVG's, stretched to the unit box; shape and engraving
        are reset, the placement stays. */
    bool setOutlineFromSvg (VeltraDesignItem& item, const juce::String& svgText, juce::String& error,
                            const CancelCallback& cancel);

    //==============================================================================
    /** The bytes of a shape asset: "name" in "Essentials", or "category/name" in a stamp category. */
    bool readShapeAsset (const juce::String& assetName, juce::MemoryBlock& bytes);

    /** True when the bytes start (after a byte-order mark and white space) with markup that
        holds an svg element within the first svgSniffWindow bytes. */
    bool isSvgData (const void* data, size_t numBytes);
    bool isSvgData (const juce::MemoryBlock& bytes);

    /** A built-in SVG shape into the item. */
    bool loadSvgShapeAsset (VeltraDesignItem& item, const juce::String& svgText, const juce::String& assetName,
                            double widthMM, double heightMM, juce::String& error, const CancelCallback& cancel);

    /** A shape asset (SVG or picture) into the item. */
    bool loadShapeAsset (VeltraDesignItem& item, const juce::String& assetName, double widthMM, double heightMM,
                         juce::String& error, const CancelCallback& cancel);

    /** The bytes of a shape asset, SVG or picture, into the item. */
    bool loadShapeAssetBytes (VeltraDesignItem& item, const juce::MemoryBlock& bytes, const juce::String& assetName,
                              double widthMM, double heightMM, juce::String& error, const CancelCallback& cancel);

    /** The settings shape bitmaps are traced with. */
    VeltraTraceSettings shapeTraceSettings();

    /** A shape bitmap traced into the item; the caller's picture is never changed. */
    bool traceShapeImage (VeltraDesignItem& item, juce::Image image, const juce::String& assetName,
                          double widthMM, double heightMM, juce::String& error, const CancelCallback& cancel);

    /**
        Splits a picture into a cut mask (black where material) and an engrave mask (black
        where a flat area of luminance low <= L < high lies inside the material). Hands
        both out only when enough pixels are engraving; otherwise false, outputs untouched.
    */
    bool splitShapeImage (const juce::Image& image, juce::Image& cutMask, juce::Image& engraveMask,
                          int lowLuminance, int highLuminance);
}

/** Where the user's own shapes live, and how a project's asset name finds one of them. */
namespace VeltraUserShapes
{
    /** Asset names of the user's shapes start with this, followed by the path in the library. */
    constexpr const char* assetPrefix = "User Shapes/";

    /** "User Shapes" beside the settings file (nothing is created). */
    juce::File libraryFolder();

    /**
        The library file an asset name ("User Shapes/" + relative path) names. Names come from
        project files, so ".." parts, absolute paths and links that lead out of the library
        are refused, as is a file that does not exist: all give an empty File.
    */
    juce::File resolveAssetName (const juce::String& assetName, const juce::File& library);
}
