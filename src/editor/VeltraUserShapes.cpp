/*
 * Turns one SVG or picture file into an Entry with a cut outline, an engrave area and a thumbnail,
 * or with a sentence in error. loadShapeFile checks and reads the file, then passes the bytes to
 * loadShapeData, which chooses the SVG or the picture path by extension. A picture is shrunk,
 * measured by analyseShapeImage, turned into a mask by buildShapeMask and traced; the analysis
 * must come first because the mask depends on its threshold and flags. Both paths end in
 * finishShapeEntry, which applies the shared limits. The only state kept between calls is the load
 * counter.
 */
#include "editor/VeltraUserShapes.h"

#include "design/layer/VeltraTracedOutlines.h"
#include "foundation/KvFileNames.h"
#include "foundation/KvImageFileLoading.h"
#include "foundation/KvTextDecoding.h"
#include "geometry/VeltraSheetGeometry.h"
#include "platform/KvNoReplaceFile.h"
#include "vectorize/AreaAverage.h"
#include "vectorize/VeltraTraceResult.h"
#include "vectorize/VeltraTraceSettings.h"
#include "vectorize/VeltraVectorizer.h"

#include <atomic>
#include <cmath>
#include <stdexcept>

namespace VeltraUserShapes
{
namespace
{
    // Atomic, so that one thread can read the count while another is loading. It only grows.
    std::atomic<int> fileLoads { 0 };

    // Keeps whatever the entry already holds, such as file or hasColor, beside the message.
    Entry refused (Entry entry, const char* message)
    {
        entry.error = message;
        return entry;
    }

    bool accepted (const juce::File& file)
    {
        return file.hasFileExtension (acceptedExtensions);
    }

    /** Luminance of an unpremultiplied colour, 0 to 255. */
    double luminance (const juce::Colour& c)
    {
        // The weights add up to 1, so a grey keeps its own level: 100, 100, 100 gives 100.
        return 0.2126 * c.getRed() + 0.7152 * c.getGreen() + 0.0722 * c.getBlue();
    }

    bool isOpaque (const juce::Colour& c)
    {
        // Half coverage is the cut: alpha 127 counts as transparent, 128 as opaque.
        return c.getAlpha() >= 128;
    }

    /** Otsu's threshold over a 256-bin histogram; 128 when no split separates two classes. */
    int otsuThreshold (const std::array<int, 256>& histogram)
    {
        double total = 0.0, totalSum = 0.0;

        for (int i = 0; i < 256; ++i)
        {
            total += histogram[(size_t) i];
            totalSum += (double) i * histogram[(size_t) i];
        }

        int threshold = 128;
        double best = -1.0, count0 = 0.0, sum0 = 0.0;

        // Bins 0 to k form the dark class, the rest the light one. A split after bin 255 would
        // leave the light class empty, so the loop ends at 254.
        for (int k = 0; k < 255; ++k)
        {
            count0 += histogram[(size_t) k];
            sum0 += (double) k * histogram[(size_t) k];
            const auto count1 = total - count0;

            // An empty class has no mean, and dividing by its count would fail. A picture of one
            // single grey skips every split and keeps 128.
            if (count0 <= 0.0 || count1 <= 0.0)
                continue;

            const auto mean0 = sum0 / count0;
            const auto mean1 = (totalSum - sum0) / count1;
            const auto score = count0 * count1 * (mean0 - mean1) * (mean0 - mean1);

            // Splits inside an empty gap between two peaks score the same, and the strict
            // comparison keeps the first of them.
            if (score > best)
            {
                best = score;
                // The threshold is the midpoint of the two means, not k itself. Ten pixels at 50
                // and ten at 200 first score best at k = 50, yet give (50 + 200) / 2 = 125.
                threshold = juce::jlimit (1, 255, (int) std::lround ((mean0 + mean1) / 2.0));
            }
        }

        return threshold;
    }

    Entry loadSvg (Entry entry, const juce::MemoryBlock& bytes, const CancelCallback& cancel, juce::MemoryBlock* bytesOut)
    {
        // The SVG limit is tighter than the general file limit, so it is tested here, before the
        // text is decoded and parsed.
        if ((juce::int64) bytes.getSize() > maxSvgBytes)
            return refused (std::move (entry), Messages::svgTooLarge);

        const auto text = stringFromUntrustedUtf8 (bytes.getData(), bytes.getSize());
        juce::String error;

        if (! VeltraShapeImport::svgToOutlineAndEngrave (text, entry.outline, entry.engrave, error, cancel))
        {
            // The import returns false for a cancel as well as for bad input, so the callback is
            // asked again to choose the message.
            entry.error = cancel() ? juce::String (Messages::cancelled) : error;
            return entry;
        }

        auto reference = entry.outline.getBounds();

        if (! entry.engrave.isEmpty())
            reference = reference.getUnion (entry.engrave.getBounds());

        // One tolerance, taken from the joint size of both paths, keeps the outline and the
        // engrave area equally fine. A drawing 400 units wide gets 400 * 0.00025 = 0.1 units.
        const auto tolerance = juce::jmax (reference.getWidth(), reference.getHeight()) * 0.00025;

        try
        {
            entry.outline = VeltraSheetGeometry::simplify (entry.outline, tolerance);

            if (! entry.engrave.isEmpty())
                entry.engrave = VeltraSheetGeometry::simplify (entry.engrave, tolerance);
        }
        catch (const std::bad_alloc&)
        {
            // Must be caught ahead of std::exception, its base class. Passed on, it reaches the
            // scan, which reports it without caching the entry; as an ordinary error text it would
            // be remembered.
            throw;
        }
        catch (const std::exception& e)
        {
            entry.error = e.what();
            return entry;
        }

        finishShapeEntry (entry, bytes, cancel, bytesOut);
        return entry;
    }

    Entry loadPicture (Entry entry, const juce::MemoryBlock& bytes, const CancelCallback& cancel, juce::MemoryBlock* bytesOut)
    {
        int width = 0, height = 0;

        // The size comes from the header alone, so an oversized picture is refused before its
        // pixels are decoded.
        if (! readImageHeaderSize (bytes, width, height))
            return refused (std::move (entry), Messages::badHeader);

        // Both limits apply: 8192 x 2048 is exactly 16,777,216 pixels and passes, while 8192 x
        // 2049 is refused although neither side is too long.
        if (width < 1 || height < 1 || width > maxSide || height > maxSide || (juce::int64) width * height > maxPixels)
            return refused (std::move (entry), Messages::imageTooLarge);

        if (cancel())
            return refused (std::move (entry), Messages::cancelled);

        const auto decoded = decodeImageBytesRgba (bytes);

        // The limits were tested against the header's size, so a decoded picture of another size
        // is refused rather than used.
        if (! decoded || decoded->getWidth() != width || decoded->getHeight() != height)
            return refused (std::move (entry), Messages::undecodable);

        auto image = decoded->toImage();

        if (image.isNull())
            return refused (std::move (entry), Messages::undecodable);

        const auto reduced = reducedSize (width, height);

        // From here on the work is done in reduced pixels, which are therefore the units of the
        // outline and the engrave area.
        image = AreaAverage::shrink (image, reduced.getWidth(), reduced.getHeight());

        ShapeAnalysis analysis;

        if (! analyseShapeImage (image, analysis, cancel))
            return refused (std::move (entry), Messages::cancelled);

        entry.hasColor = analysis.isColourful;
        ShapeMask mask;

        if (! buildShapeMask (image, analysis, mask, cancel))
            return refused (std::move (entry), Messages::cancelled);

        // A mask that is all on or all off has no boundary between shape and background.
        if (mask.onPixels == 0 || mask.onPixels == (juce::int64) image.getWidth() * image.getHeight())
            return refused (std::move (entry), Messages::noDistinctShape);

        // Tested before tracing, so that a noisy picture is turned away without the cost of
        // following its edges.
        if (mask.transitions > maxTransitions)
            return refused (std::move (entry), Messages::tooDetailed);

        juce::Image engraveMask;

        // A separate engrave area is tried only for pictures masked by brightness, without much
        // colour and with a light border. When the split fails, the cleared engraveMask makes the
        // second trace below be skipped.
        if (! analysis.byTransparency && ! analysis.darkBorder && ! analysis.isColourful)
        {
            juce::Image cutMask;

            if (VeltraShapeImport::splitShapeImage (image, cutMask, engraveMask, engraveLow, engraveHigh))
                mask.image = cutMask;
            else
                engraveMask = {};
        }

        const auto settings = VeltraShapeImport::shapeTraceSettings();
        const auto traced = VeltraTracedOutlines::trace (mask.image, settings, cancel, nullptr);

        // A stopped trace is a cancel, not a missing outline.
        if (traced.cancelled)
            return refused (std::move (entry), Messages::cancelled);

        if (! traced.hasPieces())
        {
            entry.error = traced.error.isNotEmpty() ? traced.error : juce::String (Messages::noOutline);
            return entry;
        }

        entry.outline = traced.piecesAsOnePath();

        if (engraveMask.isValid())
        {
            // The engrave area is optional, so this trace is checked for a cancel but not for
            // missing pieces.
            const auto engraved = VeltraTracedOutlines::trace (engraveMask, settings, cancel, nullptr);

            if (engraved.cancelled)
                return refused (std::move (entry), Messages::cancelled);

            entry.engrave = engraved.piecesAsOnePath();
        }

        finishShapeEntry (entry, bytes, cancel, bytesOut);
        return entry;
    }
}

//==============================================================================
int fileLoadCount()
{
    return fileLoads.load();
}

juce::Rectangle<int> reducedSize (int width, int height)
{
    // Capping the factor at 1 keeps small pictures at their size, and the 1 inside jmax prevents a
    // division by zero. A 4000 x 1000 picture gets 0.256 and becomes 1024 x 256.
    const auto factor = juce::jmin (1.0, (double) reducedSide / (double) juce::jmax (width, height, 1));
    // A very thin picture would otherwise round to nothing: 8000 x 2 has the factor 0.128, and
    // 0.256 rounds to 0 before it is raised to 1.
    return { juce::jmax (1, (int) std::lround (width * factor)), juce::jmax (1, (int) std::lround (height * factor)) };
}

Entry loadShapeFile (const juce::File& file, const CancelCallback& cancel, juce::MemoryBlock* bytesOut)
{
    // Counted ahead of the checks, so a refused file counts too.
    ++fileLoads;
    Entry entry;
    entry.file = file;

    if (! accepted (file))
        return refused (std::move (entry), Messages::unsupported);

    if (! file.existsAsFile() || file.getSize() <= 0)
        return refused (std::move (entry), Messages::empty);

    if (file.getSize() > maxFileBytes)
        return refused (std::move (entry), Messages::tooLarge);

    juce::MemoryBlock bytes;

    // The limit is passed again because the file can grow between the size check above and the
    // read.
    switch (readRegularFileBytes (file, maxFileBytes, bytes))
    {
        case KvFileBytes::read:         break;
        case KvFileBytes::tooLarge:     return refused (std::move (entry), Messages::tooLarge);
        case KvFileBytes::unavailable:
            // Gone, or not a regular file, since it was listed: nothing to read either way.
            if (! file.existsAsFile() || file.getSize() <= 0)
                return refused (std::move (entry), Messages::empty);
            // The scan looks for "cannot be read" in this message to decide that the file is worth
            // another try, so the wording must keep that phrase.
            return refused (std::move (entry), Messages::unreadable);
    }

    return loadShapeData (file, bytes, cancel, bytesOut);
}

Entry loadShapeData (const juce::File& file, const juce::MemoryBlock& bytes, const CancelCallback& cancel,
                     juce::MemoryBlock* bytesOut)
{
    Entry entry;
    entry.file = file;

    // Repeats the checks of loadShapeFile, since this function can also be called directly with
    // bytes.
    if (! accepted (file))
        return refused (std::move (entry), Messages::unsupported);

    if (bytes.getSize() == 0)
        return refused (std::move (entry), Messages::empty);

    if ((juce::int64) bytes.getSize() > maxFileBytes)
        return refused (std::move (entry), Messages::tooLarge);

    if (file.hasFileExtension ("svg"))
        return loadSvg (std::move (entry), bytes, cancel, bytesOut);

    return loadPicture (std::move (entry), bytes, cancel, bytesOut);
}

void finishShapeEntry (Entry& entry, const juce::MemoryBlock& bytes, const CancelCallback& cancel,
                       juce::MemoryBlock* bytesOut)
{
    // Both paths share one pair of totals, so the limits hold for outline and engrave area
    // together.
    const juce::Path* paths[] = { &entry.outline, &entry.engrave };
    int points = 0, contours = 0;

    if (! countOutlineComplexity (paths, 2, points, contours, cancel))
    {
        entry.error = Messages::cancelled;
        return;
    }

    if (points > maxOutlinePoints || contours > maxContours)
    {
        entry.error = Messages::tooComplex;
        return;
    }

    const auto bounds = entry.outline.getBounds();

    // Written as "not greater than zero" so that a NaN size is refused along with a zero one, such
    // as the height of a flat line.
    if (! (bounds.getWidth() > 0.0f) || ! (bounds.getHeight() > 0.0f))
    {
        entry.error = Messages::noOutline;
        return;
    }

    juce::Image thumbnail (juce::Image::RGB, thumbnailSize, thumbnailSize, true);
    juce::Graphics g (thumbnail);
    g.fillAll (juce::Colours::black);

    // A margin of 8 on each side of 184 fills the 200 pixels, so these numbers must change with
    // thumbnailSize. The engrave area is drawn with the same transform and therefore stays in
    // register with the outline.
    const auto fit = entry.outline.getTransformToScaleToFit (8.0f, 8.0f, 184.0f, 184.0f, true, juce::Justification::centred);
    g.setColour (juce::Colours::white);
    g.fillPath (entry.outline, fit);

    if (! entry.engrave.isEmpty())
    {
        g.setColour (juce::Colour (0xff808080));
        g.fillPath (entry.engrave, fit);
    }

    entry.thumbnail = thumbnail;

    // Reached only after the last refusal, so a refused entry leaves the caller's block untouched.
    if (bytesOut != nullptr)
        *bytesOut = bytes;
}

//==============================================================================
bool analyseShapeImage (const juce::Image& image, ShapeAnalysis& analysis, const CancelCallback& cancel)
{
    analysis = {};
    const auto w = image.getWidth(), h = image.getHeight();
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < h; ++y)
    {
        if (cancel())
            return false;

        for (int x = 0; x < w; ++x)
        {
            const auto c = pixels.getPixelColour (x, y);

            // Transparent pixels stay out of both histograms, so hidden colours cannot shift the
            // threshold or the border vote.
            if (! isOpaque (c))
            {
                ++analysis.transparent;
                continue;
            }

            ++analysis.opaque;
            const auto bin = juce::jlimit (0, 255, (int) std::lround (luminance (c)));
            ++analysis.histogram[(size_t) bin];

            if (y == 0 || y == h - 1 || x == 0 || x == w - 1)
                ++analysis.borderHistogram[(size_t) bin];

            const auto r = c.getRed(), g = c.getGreen(), b = c.getBlue();

            // The spread between the strongest and weakest channel tells colour from grey: 120,
            // 110, 100 spreads by 20 and counts as grey, 130, 110, 100 by 30 and counts as
            // colourful.
            if (juce::jmax (r, g, b) - juce::jmin (r, g, b) >= 25)
                ++analysis.colourful;
        }
    }

    // More than one percent of the opaque pixels must be colourful, and at least five, so a few
    // stray pixels do not decide it.
    analysis.isColourful = analysis.colourful > juce::jmax (4, analysis.opaque / 100);
    analysis.threshold = otsuThreshold (analysis.histogram);

    int below = 0, atOrAbove = 0;

    for (int i = 0; i < 256; ++i)
        (i < analysis.threshold ? below : atOrAbove) += analysis.borderHistogram[(size_t) i];

    // Uses the same "below the threshold" test as buildShapeMask, so the side the border falls on
    // becomes the background. A tie counts as light.
    analysis.darkBorder = below > atOrAbove;
    // More than one percent must be transparent: a 640 x 480 picture needs 3073 such pixels, since
    // 307,200 / 100 is 3072.
    analysis.byTransparency = (juce::int64) analysis.transparent > ((juce::int64) w * h) / 100;
    return true;
}

bool buildShapeMask (const juce::Image& image, const ShapeAnalysis& analysis, ShapeMask& mask, const CancelCallback& cancel)
{
    const auto w = image.getWidth(), h = image.getHeight();
    mask = {};
    mask.image = juce::Image (juce::Image::RGB, w, h, true);

    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData target (mask.image, juce::Image::BitmapData::writeOnly);
    std::vector<char> above ((size_t) w, 0);

    for (int y = 0; y < h; ++y)
    {
        if (cancel())
            return false;

        // Whatever lies left of or above the picture counts as off, so a shape touching those two
        // edges adds transitions there.
        char left = 0;

        for (int x = 0; x < w; ++x)
        {
            const auto c = source.getPixelColour (x, y);
            bool on = false;

            // By transparency the colour plays no part. Otherwise darkBorder flips the test: with
            // threshold 125, a luminance of 60 is on against a light border and off against a dark
            // one.
            if (analysis.byTransparency)
                on = isOpaque (c);
            else if (isOpaque (c))
                on = (luminance (c) < analysis.threshold) != analysis.darkBorder;

            const char value = on ? 1 : 0;
            // Counts changes against the left and the upper neighbour. A lone pixel inside the
            // picture adds 4, two on itself and one each on the pixels right of it and below it; a
            // 1024 x 1024 checkerboard reaches about two million.
            mask.transitions += (value != left ? 1 : 0) + (value != above[(size_t) x] ? 1 : 0);
            mask.onPixels += value;
            left = value;
            above[(size_t) x] = value;
            target.setPixelColour (x, y, on ? juce::Colours::black : juce::Colours::white);
        }
    }

    return true;
}
}
