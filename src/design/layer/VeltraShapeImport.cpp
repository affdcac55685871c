/*
 * Turns SVG text or a raster picture into an outline path, with an engraving path where there is
 * one, and stores both in a design item. An asset name is first resolved to bytes, from the user's
 * shape folder or from the resource pack, and the bytes' content then picks the route. SVG text
 * becomes a drawable tree whose paths are sorted into lists and united; a picture is reduced to
 * black and white masks and traced. The public functions that can fail on content return false
 * with a message in error, and the cancel callback is handed down to the long-running steps.
 */
#include "design/layer/VeltraShapeImport.h"

#include "design/VeltraDesignItemGeometry.h"
#include "design/layer/VeltraStampCategories.h"
#include "design/layer/VeltraSvgArtwork.h"
#include "design/layer/VeltraTracedOutlines.h"
#include "foundation/KvImageDecoding.h"
#include "foundation/KvImageFileLoading.h"
#include "foundation/KvSupportFolder.h"
#include "foundation/KvResourcePack.h"
#include "foundation/KvTextDecoding.h"
#include "geometry/VeltraSheetGeometry.h"
#include "vectorize/VeltraTraceSettings.h"
#include "vectorize/VeltraVectorizer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace VeltraShapeImport
{
namespace
{
    const char* const noVisiblePaths = "This SVG contains no visible filled or stroked paths.";
    const char* const noSvgOutline = "This SVG has no visible outline.";
    const char* const shapeNotLoaded = "This shape could not be loaded.";
    const char* const noShapeOutline = "This shape has no visible outline.";
    const char* const cancelled = "Cancelled";
    const char* const tooComplex = "This SVG is too complex to import: its outline has too many points or crossing lines.";

    /** The largest user shape file the library takes. */
    constexpr juce::int64 userShapeMaxBytes = 16 * 1024 * 1024;

    // Grey fills near the middle value mark engraving. Red, green and blue must each lie within
    // greyTolerance of 128, so a saturated colour fails on at least one channel. Gradient and
    // image fills are not grey, whatever colours they hold.
    bool isGrey (const juce::FillType& fill)
    {
        if (! fill.isColour())
            return false;

        const auto colour = fill.colour;
        auto near = [] (juce::uint8 value) { return std::abs ((int) value - 128) <= greyTolerance; };
        return colour.getAlpha() > 0 && near (colour.getRed()) && near (colour.getGreen()) && near (colour.getBlue());
    }

    // Refers to the caller's vectors, which must outlive the walk. A collected path goes into all;
    // a fill also goes into grey or other, and a stroke into other. A null other means the caller
    // has no use for the non-grey paths.
    struct PathLists
    {
        std::vector<juce::Path>& all;
        std::vector<juce::Path>& grey;
        std::vector<juce::Path>* other;
    };

    // Takes the path by value because the drawable's own path is const and must stay in its local
    // coordinates.
    juce::Path transformed (juce::Path path, const juce::AffineTransform& transform)
    {
        path.applyTransform (transform);
        return path;
    }

    // Walks the tree depth first and appends to the lists without clearing them. handedDown maps
    // the parent's coordinates to those of the root, so collected paths share one coordinate
    // system and can be united.
    void collectFrom (const juce::Drawable& drawable, const juce::AffineTransform& handedDown, PathLists& lists)
    {
        // A JUCE component is invisible until it is shown, so a root without a parent is exempt;
        // otherwise the whole artwork could be dropped. A hidden child is skipped along with its
        // subtree.
        if (drawable.getParent() != nullptr && ! drawable.isVisible())
            return;

        // Zero alpha hides the children too, so the walk stops here. The negated test also turns
        // away NaN.
        if (! (drawable.getAlpha() > 0.0f))
            return;

        // The own transform comes first, then the parents'. With a child scaled by 2 in a group
        // moved by 10, x = 3 becomes 6 and then 16; the reverse order would give 26.
        const auto transform = drawable.getTransform().followedBy (handedDown);

        if (auto* shape = dynamic_cast<const juce::DrawablePath*> (&drawable))
        {
            // Empty paths are left out: every shape has a stroke fill, most with no width,
            // and an empty entry would hide that a built-in shape has nothing but grey fills.
            if (! shape->getFill().isInvisible() && ! shape->getPath().isEmpty())
            {
                auto path = transformed (shape->getPath(), transform);
                // Copied here because the path is moved into one of the other lists just below.
                lists.all.push_back (path);

                if (isGrey (shape->getFill()))
                    lists.grey.push_back (std::move (path));
                else if (lists.other != nullptr)
                    lists.other->push_back (std::move (path));
            }

            // The stroke path is the outline of the drawn line, so it can be united like a filled
            // area. A grey stroke still counts as material: only fills are tested for grey.
            if (! shape->getStrokeFill().isInvisible() && ! shape->getStrokePath().isEmpty())
            {
                auto stroke = transformed (shape->getStrokePath(), transform);
                lists.all.push_back (stroke);

                if (lists.other != nullptr)
                    lists.other->push_back (std::move (stroke));
            }

            return;
        }

        // Drawables that are not paths contribute only through their children.
        for (auto* child : drawable.getChildren())
            if (auto* childDrawable = dynamic_cast<const juce::Drawable*> (child))
                collectFrom (*childDrawable, transform, lists);
    }

    /** The union of paths, refused when its work would pass the import's bound; false with
        the polygon work's own message when it throws. */
    bool uniteInto (const std::vector<juce::Path>& paths, juce::Path& result, juce::String& error,
                    const CancelCallback& cancel)
    {
        try
        {
            result = VeltraSheetGeometry::unite (paths, cancel, importWork, tooComplex);
            return true;
        }
        catch (const std::exception& e)
        {
            error = e.what();
            return false;
        }
    }

    /** The outline of the chosen list (empty: an error) and the engraving of the grey fills. */
    bool outlineAndEngrave (const std::vector<juce::Path>& outlinePaths, const std::vector<juce::Path>& greyFills,
                            juce::Path& outline, juce::Path& engrave, juce::String& error, const CancelCallback& cancel)
    {
        // Works on locals, so the caller's paths stay as they were if either union fails.
        juce::Path united, engraved;

        if (! uniteInto (outlinePaths, united, error, cancel))
            return false;

        if (united.isEmpty())
        {
            error = noVisiblePaths;
            return false;
        }

        if (! greyFills.empty() && ! uniteInto (greyFills, engraved, error, cancel))
            return false;

        outline = std::move (united);
        // Without grey fills this assigns an empty path, which removes an engraving left in the
        // caller's variable.
        engrave = std::move (engraved);
        return true;
    }

    bool isNameByte (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '-' || c == '.' || c == '_';
    }

    bool isSpaceByte (char c)
    {
        // Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. The plain
        // comparison avoids isspace, which depends on the locale and is undefined for negative
        // char values.
        return c == ' ' || (c >= 9 && c <= 13);
    }

    /** The picture's alpha painted in black on a cleared picture of the same size. */
    juce::Image blackSilhouette (const juce::Image& image)
    {
        juce::Image silhouette (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        juce::Graphics g (silhouette);
        g.setColour (juce::Colours::black);
        // The last argument uses the picture's alpha as a mask for the current colour, so the
        // picture's own colours are dropped.
        g.drawImageAt (image, 0, 0, true);
        return silhouette;
    }
}

//==============================================================================
bool collectSVGPaths (const juce::String& svgText, std::vector<juce::Path>& allPaths,
                      std::vector<juce::Path>& greyFills, juce::String& error,
                      const CancelCallback& cancel, std::vector<juce::Path>* otherPaths)
{
    // Asked before waiting for the message thread, so a cancelled import does not queue for the
    // lock.
    if (cancel && cancel())
    {
        error = cancelled;
        return false;
    }

    // Drawables are components: they are made, read and destroyed under the lock, which
    // gives up when this thread is asked to stop.
    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

    if (! lock.lockWasGained())
    {
        error = cancelled;
        return false;
    }

    // Declared after the lock, so it is destroyed before the lock is released.
    const auto drawable = loadSvgDrawable (svgText, error);

    if (drawable == nullptr)
        return false;

    PathLists lists { allPaths, greyFills, otherPaths };
    collectFrom (*drawable, {}, lists);
    // Finding no paths still counts as success here; outlineAndEngrave reports the empty result.
    return true;
}

// Grey fills become part of the outline, since all holds them too; the empty grey list means no
// engraving is worked out.
bool svgToOutline (const juce::String& svgText, juce::Path& outline, juce::String& error, const CancelCallback& cancel)
{
    std::vector<juce::Path> all, grey;
    juce::Path united, unused;

    if (! collectSVGPaths (svgText, all, grey, error, cancel)
         || ! outlineAndEngrave (all, {}, united, unused, error, cancel))
        return false;

    outline = std::move (united);
    return true;
}

// The outline covers the grey fills as well, so an engraved area outside the other shapes is also
// cut.
bool svgToOutlineAndEngrave (const juce::String& svgText, juce::Path& outline, juce::Path& engrave,
                             juce::String& error, const CancelCallback& cancel)
{
    std::vector<juce::Path> all, grey;

    return collectSVGPaths (svgText, all, grey, error, cancel)
            && outlineAndEngrave (all, grey, outline, engrave, error, cancel);
}

// Cuts along the non-grey paths and engraves the grey ones. A black disc with a grey star gives a
// disc outline and a star engraving. A lone grey star leaves other empty, so the star serves as
// both outline and engraving.
bool stampSvgToOutline (const juce::String& svgText, juce::Path& outline, juce::Path& engrave,
                        juce::String& error, const CancelCallback& cancel)
{
    std::vector<juce::Path> all, grey, other;

    return collectSVGPaths (svgText, all, grey, error, cancel, &other)
            && outlineAndEngrave (other.empty() ? all : other, grey, outline, engrave, error, cancel);
}

// Changes the item only after each check has passed, so a failed import leaves its former shape in
// place.
bool setOutlineFromSvg (VeltraDesignItem& item, const juce::String& svgText, juce::String& error,
                        const CancelCallback& cancel)
{
    juce::Path outline;

    if (! svgToOutline (svgText, outline, error, cancel))
        return false;

    const auto box = outline.getBounds();

    // A flat outline, such as one with no height, has no box to scale from. The comparison is also
    // false for NaN.
    if (! (box.getWidth() > 0.0f && box.getHeight() > 0.0f))
    {
        error = noVisiblePaths;
        return false;
    }

    outline.applyTransform (VeltraDesignItemGeometry::toUnitBox (box));
    item.outline = outline;
    item.shape = VeltraDesignItemGeometry::importedShape;
    // The outline no longer comes from a named asset, and an engraving of the former shape would
    // not fit it.
    item.shapeAsset.clear();
    item.engrave.clear();
    return true;
}

//==============================================================================
bool readShapeAsset (const juce::String& assetName, juce::MemoryBlock& bytes)
{
    // Names come in three forms: the user prefix and a relative path, a bare item name, or a
    // category and item joined by a slash. An item that reads as empty counts as a failure.
    bytes.reset();

    // Tested before the slash, because a user shape's relative path may contain slashes and would
    // otherwise be taken for a category.
    if (assetName.startsWith (VeltraUserShapes::assetPrefix))
    {
        const auto file = VeltraUserShapes::resolveAssetName (assetName, VeltraUserShapes::libraryFolder());
        return file != juce::File()
                && readRegularFileBytes (file, userShapeMaxBytes, bytes) == KvFileBytes::read
                && bytes.getSize() > 0;
    }

    const auto slash = assetName.indexOfChar ('/');

    if (slash < 0)
        return resourcePackReadItem (essentialsGroup, assetName, bytes) && bytes.getSize() > 0;

    // Only the first slash splits the name: "a/b/c" asks category "a" for item "b/c".
    const auto category = assetName.substring (0, slash);

    // The category must be a known stamp category before it is used as a pack group, so a name
    // cannot reach into other groups.
    return isStampCategory (category)
            && resourcePackReadItem (category, assetName.substring (slash + 1), bytes)
            && bytes.getSize() > 0;
}

// Judges by content within the first svgSniffWindow bytes; an svg element that starts later is not
// noticed. With no bytes, end is 0 and data is not read.
bool isSvgData (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);
    const auto end = juce::jmin (numBytes, svgSniffWindow);
    size_t start = 0;

    // Skips a UTF-8 byte order mark. The casts matter where char is signed, as 0xef would then
    // compare as a negative number.
    if (end >= 3 && (juce::uint8) bytes[0] == 0xef && (juce::uint8) bytes[1] == 0xbb && (juce::uint8) bytes[2] == 0xbf)
        start = 3;

    while (start < end && isSpaceByte (bytes[start]))
        ++start;

    // The first visible character must open a tag, and at least the four bytes of "<svg" must fit.
    if (start >= end || bytes[start] != '<' || end - start < 4)
        return false;

    const std::string_view window (bytes + start, end - start);

    // Searches the whole window because an XML declaration, doctype or comment may come before the
    // element.
    if (window.find ("<svg") != std::string_view::npos)
        return true;

    // An svg element with a namespace prefix: "<x:svg" followed by a space, '/', '>' or the window's end.
    for (auto open = window.find ('<'); open != std::string_view::npos; open = window.find ('<', open + 1))
    {
        auto colon = open + 1;

        while (colon < window.size() && isNameByte (window[colon]))
            ++colon;

        // In "<a:svg>" open is 0, colon stops at 2, "svg" is compared from 3 and after is 6, the
        // '>'. An empty prefix, as in "<:svg", is refused. Since colon is below the size, compare
        // gets a valid start position.
        if (colon == open + 1 || colon >= window.size() || window[colon] != ':'
             || window.compare (colon + 1, 3, "svg") != 0)
            continue;

        const auto after = colon + 4;

        // The character after the name is checked so that a longer name such as "<a:svgfoo" does
        // not match.
        if (after >= window.size() || isSpaceByte (window[after]) || window[after] == '/' || window[after] == '>')
            return true;
    }

    return false;
}

bool isSvgData (const juce::MemoryBlock& bytes)
{
    return isSvgData (bytes.getData(), bytes.getSize());
}

// Follows the stamp rule for grey fills, then hands the paths over with the requested size in
// millimetres.
bool loadSvgShapeAsset (VeltraDesignItem& item, const juce::String& svgText, const juce::String& assetName,
                        double widthMM, double heightMM, juce::String& error, const CancelCallback& cancel)
{
    juce::Path outline, engrave;

    if (! stampSvgToOutline (svgText, outline, engrave, error, cancel))
        return false;

    if (! VeltraDesignItemGeometry::setOutline (item, outline, engrave, assetName, widthMM, heightMM))
    {
        error = noSvgOutline;
        return false;
    }

    return true;
}

bool loadShapeAsset (VeltraDesignItem& item, const juce::String& assetName, double widthMM, double heightMM,
                     juce::String& error, const CancelCallback& cancel)
{
    juce::MemoryBlock bytes;

    if (! readShapeAsset (assetName, bytes))
    {
        error = shapeNotLoaded;
        return false;
    }

    return loadShapeAssetBytes (item, bytes, assetName, widthMM, heightMM, error, cancel);
}

// The route depends on the bytes and not on an extension in the asset name. Whatever is not
// recognised as SVG must decode as a picture.
bool loadShapeAssetBytes (VeltraDesignItem& item, const juce::MemoryBlock& bytes, const juce::String& assetName,
                          double widthMM, double heightMM, juce::String& error, const CancelCallback& cancel)
{
    if (isSvgData (bytes))
        return loadSvgShapeAsset (item, stringFromUntrustedUtf8 (bytes.getData(), bytes.getSize()), assetName,
                                  widthMM, heightMM, error, cancel);

    const auto image = KvImageDecoding::imageFromUntrustedBytes (bytes.getData(), bytes.getSize());

    if (! image.isValid())
    {
        error = shapeNotLoaded;
        return false;
    }

    return traceShapeImage (item, image, assetName, widthMM, heightMM, error, cancel);
}

//==============================================================================
VeltraTraceSettings shapeTraceSettings()
{
    // A fixed base for tracing shapes; traceShapeImage changes only invert, depending on the
    // picture.
    VeltraTraceSettings settings;
    settings.mode = 2;
    settings.colors = 5;
    settings.threshold = 128;
    settings.detail = 1024;
    settings.speckles = 2;
    settings.smoothing = 50;
    settings.simplification = 10;
    settings.regionSimplification = 50;
    settings.removeLightest = false;
    settings.invert = false;
    settings.shapeCleanup = false;
    return settings;
}

// Takes the top left pixel as the background. A transparent corner leads to a silhouette, a dark
// opaque one to an inverted trace, and a light opaque one to a try at splitting cut from
// engraving. The image comes by value because a mask may replace it.
bool traceShapeImage (VeltraDesignItem& item, juce::Image image, const juce::String& assetName,
                      double widthMM, double heightMM, juce::String& error, const CancelCallback& cancel)
{
    if (! image.isValid() || image.getWidth() <= 0 || image.getHeight() <= 0)
    {
        error = shapeNotLoaded;
        return false;
    }

    auto settings = shapeTraceSettings();
    const auto corner = image.getPixelAt (0, 0);
    // The strongest channel decides: (100, 40, 20) gives about 0.39 and counts as dark, while pure
    // blue gives 1.0 and counts as light.
    const auto brightness = juce::jmax (corner.getRed(), corner.getGreen(), corner.getBlue()) / 255.0f;

    // Light artwork on a dark opaque ground is traced inverted.
    settings.invert = corner.getAlpha() >= 128 && brightness < 0.5f;

    juce::Image engraveMask;

    if (corner.getAlpha() < 128)
    {
        // Only alpha matters on a transparent ground, so light artwork is traced as well as dark
        // and no engraving is looked for.
        image = blackSilhouette (image);
    }
    else if (! settings.invert)
    {
        juce::Image cutMask;

        // If the split is refused, the whole picture is traced and engraveMask stays invalid,
        // which skips the engraving trace below. Inverted pictures do not come here, as the split
        // takes dark pixels for material.
        if (splitShapeImage (image, cutMask, engraveMask, 64, 192))
            image = cutMask;
    }

    // The cancel callback may be empty, so the tracer is given one that it can call.
    const CancelCallback neverCancel = [] { return false; };
    const auto& poll = cancel ? cancel : neverCancel;
    const auto traced = VeltraTracedOutlines::trace (image, settings, poll, nullptr);

    // A cancelled trace carries no message of its own; the user asked for it to stop.
    if (traced.cancelled)
    {
        error = cancelled;
        return false;
    }

    if (traced.error.isNotEmpty() || traced.pieces.empty())
    {
        error = traced.error.isNotEmpty() ? traced.error : juce::String (noShapeOutline);
        return false;
    }

    const auto outline = traced.piecesAsOnePath();
    juce::Path engrave;

    if (engraveMask.isValid())
    {
        // The same settings fit the mask: it exists only when invert is false, and its engraved
        // areas are black on white.
        const auto engraved = VeltraTracedOutlines::trace (engraveMask, settings, poll, nullptr);

        if (engraved.cancelled)
        {
            error = cancelled;
            return false;
        }

        // A failed or empty engraving trace is tolerated and the shape loads without engraving;
        // only cancelling gives up the whole shape.
        if (engraved.error.isEmpty() && ! engraved.pieces.empty())
            engrave = engraved.piecesAsOnePath();
    }

    if (! VeltraDesignItemGeometry::setOutline (item, outline, engrave, assetName, widthMM, heightMM))
    {
        error = noShapeOutline;
        return false;
    }

    return true;
}

// Splits dark artwork on a light ground into two black on white masks: material to cut, and even
// mid-tones to engrave. Returns false, leaving the caller's masks untouched, when too little would
// be engraved.
bool splitShapeImage (const juce::Image& image, juce::Image& cutMask, juce::Image& engraveMask,
                      int lowLuminance, int highLuminance)
{
    if (! image.isValid())
        return false;

    const auto width = image.getWidth(), height = image.getHeight();
    std::vector<juce::uint16> luminance ((size_t) width * (size_t) height);

    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const auto c = pixels.getPixelColour (x, y);
                // Pixels less than half opaque count as white.
                auto value = 255;

                // The weights add up to 1, so the result stays within 0 to 255. For (200, 100, 50)
                // the sum is about 117.65, which rounds to 118.
                if (c.getAlpha() >= 128)
                    value = (int) std::nearbyint ((0.2126f * c.getRed() + 0.7152f * c.getGreen()) + 0.0722f * c.getBlue());

                luminance[(size_t) y * (size_t) width + (size_t) x] = (juce::uint16) value;
            }
        }
    }

    // Coordinates outside the picture are clamped, so border pixels can ask for neighbours and get
    // the nearest edge value.
    auto at = [&] (int x, int y)
    {
        x = juce::jlimit (0, width - 1, x);
        y = juce::jlimit (0, height - 1, y);
        return (int) luminance[(size_t) y * (size_t) width + (size_t) x];
    };

    // Not cleared, because the loop below writes each pixel of both masks.
    juce::Image cut (juce::Image::RGB, width, height, false);
    juce::Image engrave (juce::Image::RGB, width, height, false);
    long long engravePixels = 0;

    {
        // The inner block ends the pixel access before the masks are handed on.
        juce::Image::BitmapData cutPixels (cut, juce::Image::BitmapData::writeOnly);
        juce::Image::BitmapData engravePixelsData (engrave, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const auto value = at (x, y);
                // Tells flat grey from the soft edge of a black shape. A 128 pixel with 0 on its
                // left and 255 on its right has a horizontal difference of 255, while one inside
                // an even grey area has 0.
                const auto gradient = std::abs (at (x, y + 1) - at (x, y - 1)) + std::abs (at (x + 1, y) - at (x - 1, y));
                // The lower bound is included and the upper is not: with 64 and 192, a value of 64
                // can be engraved and 192 cannot.
                const auto engraved = value <= materialLuminance && value >= lowLuminance && value < highLuminance
                                       && gradient < engraveGradientLimit;

                // Engraved pixels also satisfy the material limit, so they are black here too and
                // the engraving lies within the cut shape.
                cutPixels.setPixelColour (x, y, value > materialLuminance ? juce::Colours::white : juce::Colours::black);
                engravePixelsData.setPixelColour (x, y, engraved ? juce::Colours::black : juce::Colours::white);
                engravePixels += engraved ? 1 : 0;
            }
        }
    }

    // Ignores stray specks: at least 64 pixels, or one in 2000 for larger pictures, must be
    // engraved. A 1000 by 1000 picture needs 500; a 200 by 200 one would need 20, so 64 applies.
    if (engravePixels < juce::jmax (64LL, (long long) width * height / 2000))
        return false;

    cutMask = cut;
    engraveMask = engrave;
    return true;
}
}

//==============================================================================
namespace VeltraUserShapes
{
namespace
{
    /** The real path of an existing file or folder, links resolved; empty when there is none. */
    juce::String realPath (const juce::File& file)
    {
        char resolved[PATH_MAX];
        return ::realpath (file.getFullPathName().toRawUTF8(), resolved) != nullptr ? juce::String::fromUTF8 (resolved)
                                                                                  : juce::String();
    }
}

juce::File libraryFolder()
{
    return KvSupportFolder::location().getChildFile ("User Shapes");
}

// Returns the real file behind a user shape name, or an empty File when the name is refused or
// nothing exists there. The text is checked first, then the resolved paths, since a link inside
// the folder can point elsewhere.
juce::File resolveAssetName (const juce::String& assetName, const juce::File& library)
{
    if (! assetName.startsWith (assetPrefix) || library == juce::File())
        return {};

    // strlen counts bytes and substring counts characters, so the prefix must remain plain ASCII.
    const auto relative = assetName.substring ((int) std::strlen (assetPrefix));

    // A leading slash has to be refused because getChildFile takes an absolute path as it is and
    // ignores the folder.
    if (relative.isEmpty() || relative.startsWithChar ('/') || relative.containsChar (0))
        return {};

    for (const auto& part : juce::StringArray::fromTokens (relative, "/", ""))
        if (part == "..")
            return {};

    // The library is resolved too, so a link in its own path does not make the comparison below
    // fail.
    const auto root = realPath (library);
    const auto target = realPath (library.getChildFile (relative));

    // The added slash stops a sibling folder from matching: without it, "/x/Shapes2/a" would pass
    // for the library "/x/Shapes". It also excludes the library folder itself.
    if (root.isEmpty() || target.isEmpty() || ! target.startsWith (root + "/"))
        return {};

    return juce::File (target);
}
}
