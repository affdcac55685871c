#pragma once

#include "design/layer/VeltraShapeImport.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <map>
#include <vector>

/**
    The user's own shape library: SVG, PNG, JPEG and GIF files in "User Shapes" beside the
    settings file. One file becomes an Entry (a cut outline, an engrave area and a thumbnail,
    or a sentence that says why it cannot be used); the scanner lists the whole folder.

    Everything here runs on the library's loader thread and never throws for bad input or
    cancellation; only exhausted memory throws.
*/
namespace VeltraUserShapes
{
    using CancelCallback = std::function<bool()>;

    /** One shape file. Usable exactly when error is empty and outline is not. */
    struct Entry
    {
        juce::File file;
        juce::String relativePath;      // inside the library, "/" separators; set by the scan
        juce::String folder;            // the containing folder's relative path; "" for the root
        juce::String error;
        juce::Path outline;             // in SVG user units, or pixels of the reduced picture
        juce::Path engrave;
        juce::Image thumbnail;          // 200 x 200 once accepted
        bool hasColor = false;          // a colourful picture; the shelf warns once when it is used

        bool isUsable() const           { return error.isEmpty() && ! outline.isEmpty(); }
    };

    //==============================================================================
    constexpr const char* acceptedExtensions = "svg;png;jpg;jpeg;gif";
    constexpr juce::int64 maxFileBytes = 16 * 1024 * 1024;
    constexpr juce::int64 maxSvgBytes = 2 * 1024 * 1024;
    constexpr int maxSide = 8192;
    constexpr juce::int64 maxPixels = 16 * 1024 * 1024;
    constexpr int reducedSide = 1024;
    constexpr juce::int64 maxTransitions = 200000;
    constexpr int maxOutlinePoints = 60000;
    constexpr int maxContours = 4096;
    constexpr int thumbnailSize = 200;
    constexpr int engraveLow = 104, engraveHigh = 152;

    namespace Messages
    {
        constexpr const char* unsupported = "Unsupported format. Use SVG, PNG, JPEG or GIF.";
        constexpr const char* empty = "The file is empty or unavailable.";
        constexpr const char* tooLarge = "Larger than 16 MB. Export a smaller image.";
        constexpr const char* unreadable = "The file cannot be read. Check its permissions.";
        constexpr const char* svgTooLarge = "Choose an SVG smaller than 2 MB.";
        constexpr const char* badHeader = "Damaged or unrecognized image header.";
        constexpr const char* imageTooLarge = "Image exceeds 8192 pixels per side or 16 megapixels. Resize it first.";
        constexpr const char* undecodable = "The image is damaged or cannot be decoded.";
        constexpr const char* noDistinctShape = "No distinct shape found. Use a contrasting or transparent background.";
        constexpr const char* tooDetailed = "Too much fine detail. Simplify the graphic or remove texture before importing.";
        constexpr const char* noOutline = "No usable outline found.";
        constexpr const char* tooComplex = "Shape is too complex (over 60,000 outline points or 4,096 contours). Simplify it first.";
        constexpr const char* cancelled = "Cancelled.";
        constexpr const char* outOfMemory = "Not enough memory to load this shape.";
    }

    //==============================================================================
    /** Validates and reads a file, then loads its bytes. bytesOut, when given, receives the
        bytes only when the entry is accepted. */
    Entry loadShapeFile (const juce::File& file, const CancelCallback& cancel, juce::MemoryBlock* bytesOut);

    /** Builds the entry from bytes; file gives the entry's file and the extension that chooses
        SVG or picture (a picture's real format comes from its header). */
    Entry loadShapeData (const juce::File& file, const juce::MemoryBlock& bytes, const CancelCallback& cancel,
                         juce::MemoryBlock* bytesOut);

    /** The limits, the bounds and the thumbnail common to both kinds; bytes go to bytesOut. */
    void finishShapeEntry (Entry& entry, const juce::MemoryBlock& bytes, const CancelCallback& cancel,
                           juce::MemoryBlock* bytesOut);

    /** How many files loadShapeFile has opened in this process (a rescan of an unchanged
        library opens none). */
    int fileLoadCount();

    //==============================================================================
    /** What one pass over a reduced picture found. */
    struct ShapeAnalysis
    {
        int opaque = 0, transparent = 0, colourful = 0;
        std::array<int, 256> histogram {}, borderHistogram {};
        bool isColourful = false;
        int threshold = 128;
        bool darkBorder = false;
        bool byTransparency = false;
    };

    /** Counts the picture and chooses how to trace it; false when cancelled. */
    bool analyseShapeImage (const juce::Image& image, ShapeAnalysis& analysis, const CancelCallback& cancel);

    /** The black-on-white mask of a picture and how busy it is. */
    struct ShapeMask
    {
        juce::Image image;
        juce::int64 transitions = 0;
        juce::int64 onPixels = 0;
    };

    /** The mask by transparency or by the threshold; false when cancelled. */
    bool buildShapeMask (const juce::Image& image, const ShapeAnalysis& analysis, ShapeMask& mask,
                         const CancelCallback& cancel);

    /** The size a picture is analysed at: longest side at most 1024, each side at least 1. */
    juce::Rectangle<int> reducedSize (int width, int height);

    //==============================================================================
    /** A file's signature for the scan: full path, size and modification time. */
    juce::String fileSignature (const juce::File& file);

    /** What one scan of the library found. */
    struct ScanResult
    {
        std::vector<Entry> entries;
        juce::StringArray messages;
        juce::String signature;
        juce::int32 fileCount = 0;
    };

    constexpr int maxLibraryFiles = 256;
    constexpr int maxLibraryEntries = 2048;
    constexpr int maxFolderDepth = 8;

    constexpr const char* limitMessage
        = "Library limit reached: 256 files and 2,048 folder entries. Remove unused files or split the library.";
    constexpr const char* tooDeepSuffix = ": Folders deeper than eight levels are skipped.";
    constexpr const char* unreachablePrefix = "Cannot create or access User Shapes: ";

    /** Orders relative paths as the library lists them: by their bytes, A-Z read as a-z. */
    bool comesBefore (const juce::String& a, const juce::String& b);

    /** Lists the library, reloading only files whose path, size or time changed. */
    class Scanner
    {
    public:
        /** Not re-entrant; the cancel callback must be callable. */
        ScanResult scan (const juce::File& folder, const CancelCallback& cancel);

        /** The regular files the scan would count, opening none of them. */
        int countFiles (const juce::File& folder, const CancelCallback& cancel) const;

        std::map<juce::String, Entry> cache;
    };

    //==============================================================================
    /** The stem a new library file gets from a user's name: legal for a file, no leading
        dots, spaces or control characters (so it is never hidden); the fallback when
        nothing is left. */
    juce::String libraryFileStem (const juce::String& name, const juce::String& fallback);

    /** The longest name, in bytes of UTF-8, of a file the application writes into the library. */
    constexpr int maxLibraryNameBytes = 200;

    /**
        Writes bytes as a new file of the folder named after the stem and extension, adding
        "(2)", "(3)" and so on when the name is taken. The file is created only where no file
        is, so one that appears meanwhile is never overwritten. False when nothing could be
        written; saved names the new file.
    */
    bool saveNewLibraryFile (const juce::File& folder, const juce::String& stem, const juce::String& extension,
                             const juce::MemoryBlock& bytes, juce::File& saved);
}
