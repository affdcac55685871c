/*
 * Turns an image into coloured vector outlines. The image is scaled to a working grid, and each
 * pixel gets a label that is an index into a colour list, either by a luminance threshold or by
 * region analysis and a palette. An optional majority filter then smooths the labels, and potrace
 * outlines one label at a time. The stages share one Grid and hand back an Outcome, which decides
 * whether the next one runs. The costly region analysis can be kept by the caller and used again
 * when only later settings change.
 */
#include "vectorize/VeltraVectorizer.h"

#include "vectorize/AreaAverage.h"
#include "vectorize/LabelGrid.h"
#include "vectorize/VeltraLuma.h"

#include <opencv2/imgproc.hpp>

// Potrace is a C library, so its functions must be declared with C linkage or the linker will not
// find them.
extern "C"
{
#include <potracelib.h>
}

#include <cmath>

// The packed words are handed to potrace through a pointer cast. Where potrace_word has 32 bits,
// the build stops here instead of giving potrace a bitmap with the wrong row layout.
static_assert (sizeof (potrace_word) == sizeof (std::uint64_t), "potrace bitmaps are packed in 64-bit words");

namespace
{
    // A weaker blur is skipped. On a grid of 1024, simplification 4 gives 0.24 and no blur, while
    // 5 gives 0.30 and is applied.
    constexpr double minBlurSigma = 0.25;
    constexpr float edgePreservation = 0.7f;
    // The long side at which the clean-up scale v is exactly 1.
    constexpr int regionGridSide = 1024;
    constexpr juce::uint8 opaqueAlpha = 128;

    using Cancel = VeltraVectorizer::CancelCallback;

    // A stage that returns failed has also set an error message; cancelled carries none.
    enum class Outcome { finished, cancelled, failed };

    struct Grid
    {
        int width = 0, height = 0;
        // Row by row, at y * width + x: an index into colours, or -1 for a pixel that belongs to
        // no piece.
        std::vector<juce::int32> labels;
        std::vector<juce::Colour> colours;
    };

    void blurInPlace (cv::Mat& m, double sigma)
    {
        // The zero size lets OpenCV derive the kernel from sigma. Repeating the edge pixels keeps
        // the border from being mixed with a foreign colour.
        cv::GaussianBlur (m, m, cv::Size (0, 0), sigma, sigma, cv::BORDER_REPLICATE);
    }

    /** The image scaled to the working grid, read un-premultiplied, one callback per row. */
    template <typename RowReader>
    bool readScaled (const juce::Image& image, int width, int height, const Cancel& cancel, RowReader&& readRow)
    {
        auto scaled = AreaAverage::shrink (image, width, height);
        juce::Image::BitmapData data (scaled, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < height; ++y)
        {
            if (cancel())
                return false;

            // The reader borrows the local bitmap data, so readRow may use it only during the call
            // and must not keep it.
            readRow (y, [&data, y] (int x) { return data.getPixelColour (x, y); });
        }

        return true;
    }

    // Fills the grid with label 0 for ink and leaves -1 elsewhere. Luminance and alpha are kept as
    // separate planes, so the blur can soften both before the hard cut, which rounds corners and
    // drops fine specks.
    Outcome labelBlackAndWhite (const juce::Image& image, const VeltraTraceSettings& settings,
                                double blurSigma, Grid& grid, const Cancel& cancel)
    {
        cv::Mat luminance (grid.height, grid.width, CV_8UC1), alpha (grid.height, grid.width, CV_8UC1);

        auto read = readScaled (image, grid.width, grid.height, cancel, [&] (int y, auto pixelAt)
        {
            auto* lum = luminance.ptr<uchar> (y);
            auto* a = alpha.ptr<uchar> (y);

            for (int x = 0; x < grid.width; ++x)
            {
                auto c = pixelAt (x);
                lum[x] = (uchar) VeltraLuma::rounded (c.getRed(), c.getGreen(), c.getBlue());
                a[x] = c.getAlpha();
            }
        });

        if (! read)
            return Outcome::cancelled;

        if (blurSigma >= minBlurSigma)
        {
            blurInPlace (luminance, blurSigma);
            blurInPlace (alpha, blurSigma);
        }

        for (int y = 0; y < grid.height; ++y)
        {
            if (cancel())
                return Outcome::cancelled;

            auto* lum = luminance.ptr<uchar> (y);
            auto* a = alpha.ptr<uchar> (y);
            auto* labels = grid.labels.data() + (size_t) y * (size_t) grid.width;

            for (int x = 0; x < grid.width; ++x)
            {
                auto below = lum[x] < settings.threshold;

                // Inverting swaps the two sides of the threshold but never turns transparent
                // pixels into ink. At threshold 128, luminance 127 is ink normally, and 128 is ink
                // when inverted.
                if (a[x] >= opaqueAlpha && below != settings.invert)
                    labels[x] = 0;
            }
        }

        grid.colours = { juce::Colours::black };
        return Outcome::finished;
    }

    // Fills the analysis in a fixed order: pixels, blur, regions, then statistics measured on
    // those regions. The result may be cached, so a further setting read here must also join the
    // comparison in trace(), or a stale analysis would be reused.
    Outcome analyse (const juce::Image& image, VeltraVectorizer::Analysis& analysis,
                     int width, int height, juce::String& error, const Cancel& cancel)
    {
        analysis.rgba = cv::Mat (height, width, CV_8UC4);

        auto read = readScaled (image, width, height, cancel, [&] (int y, auto pixelAt)
        {
            auto* out = analysis.rgba.ptr<cv::Vec4b> (y);

            for (int x = 0; x < width; ++x)
            {
                auto c = pixelAt (x);

                // Alpha 127 or less becomes four zero bytes, so the colour stored under it is
                // lost; from 128 up the pixel keeps its own alpha.
                if (c.getAlpha() < opaqueAlpha)
                    out[x] = { 0, 0, 0, 0 };
                else if (analysis.grayscale)
                {
                    // Grey goes into all three channels, so the later steps need no grey case of
                    // their own: (200, 100, 50) gives 117.65 and is stored as 118.
                    auto grey = (uchar) VeltraLuma::rounded (c.getRed(), c.getGreen(), c.getBlue());
                    out[x] = { grey, grey, grey, c.getAlpha() };
                }
                else
                    out[x] = { c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha() };
            }
        });

        if (! read)
            return Outcome::cancelled;

        if (analysis.blurSigma >= minBlurSigma)
            blurInPlace (analysis.rgba, analysis.blurSigma);

        analysis.simplification = simplifyRegions (analysis.rgba, (float) analysis.regionSimplification / 100.0f, edgePreservation);

        // The region step takes no callback, so a cancel during it is noticed only here. Asking
        // before looking at the error lets a cancel win over a failure message.
        if (cancel())
            return Outcome::cancelled;

        if (analysis.simplification.error.isNotEmpty())
        {
            error = analysis.simplification.error;
            return Outcome::failed;
        }

        analysis.statistics = computeRegionStatistics (analysis.rgba, analysis.simplification.labels,
                                                       (juce::int32) analysis.simplification.regions.size());

        if (cancel())
            return Outcome::cancelled;

        if (analysis.statistics.error.isNotEmpty())
        {
            error = analysis.statistics.error;
            return Outcome::failed;
        }

        return Outcome::finished;
    }

    // Gives each pixel the palette colour of its region. This runs on every trace, also with a
    // cached analysis, which is why the number of colours and removeLightest can change without a
    // new analysis.
    Outcome labelColours (const VeltraVectorizer::Analysis& analysis, const VeltraTraceSettings& settings,
                          Grid& grid, juce::String& error, const Cancel& cancel)
    {
        auto palette = assignRegionColors (analysis.statistics, juce::jlimit (VeltraTraceSettings::minColors,
                                                                              VeltraTraceSettings::maxColors,
                                                                              settings.colors));
        if (cancel())
            return Outcome::cancelled;

        if (palette.error.isNotEmpty())
        {
            error = palette.error;
            return Outcome::failed;
        }

        // The order is kept, so a palette index serves directly as a grid label.
        for (auto& c : palette.colours)
            grid.colours.push_back (juce::Colour (c.red, c.green, c.blue));

        if (grid.colours.empty())
        {
            error = "This image has no opaque artwork to trace.";
            return Outcome::failed;
        }

        // The comparison is strict, so of two equally light colours the one with the lower index
        // counts as the lightest.
        int lightest = 0;

        for (int i = 1; i < (int) palette.colours.size(); ++i)
        {
            auto& c = palette.colours[(size_t) i];
            auto& l = palette.colours[(size_t) lightest];

            if (VeltraLuma::exact (c.red, c.green, c.blue) > VeltraLuma::exact (l.red, l.green, l.blue))
                lightest = i;
        }

        auto& simplification = analysis.simplification;
        const auto regionWidth = simplification.labels.cols, regionHeight = simplification.labels.rows;
        const auto gridsDiffer = regionWidth != grid.width || regionHeight != grid.height;

        // The column mapping is the same in every row, so it is worked out once; the row mapping
        // is needed once per row.
        std::vector<SampleCoordinate> columns ((size_t) grid.width);

        for (int x = 0; x < grid.width; ++x)
            columns[(size_t) x] = mapSampleCoordinate (x, regionWidth, grid.width);

        for (int y = 0; y < grid.height; ++y)
        {
            if (cancel())
                return Outcome::cancelled;

            auto row = mapSampleCoordinate (y, regionHeight, grid.height);
            auto* pixels = analysis.rgba.ptr<juce::uint8> (y);
            auto* labels = grid.labels.data() + (size_t) y * (size_t) grid.width;

            for (int x = 0; x < grid.width; ++x)
            {
                auto region = lookupRegion (simplification, pixels + 4 * x, columns[(size_t) x], row, gridsDiffer);

                if (region < 0)
                    continue;

                auto colour = palette.partitionColour[(size_t) region];

                // A skipped pixel keeps its -1. The lightest colour stays in the colour list,
                // because removing it would shift the indices after it; with no pixels, it simply
                // yields no piece.
                if (colour >= 0 && ! (settings.removeLightest && colour == lightest))
                    labels[x] = colour;
            }
        }

        return Outcome::finished;
    }

    // Potrace's objects must go back through its own free functions; the deleters see to that on
    // every early return.
    struct ParamDeleter { void operator() (potrace_param_t* p) const { potrace_param_free (p); } };
    struct StateDeleter { void operator() (potrace_state_t* s) const { potrace_state_free (s); } };

    juce::Point<float> toPoint (const potrace_dpoint_t& p)
    {
        return { (float) p.x, (float) p.y };
    }

    /** One even-odd path from potrace's outlines; false when cancelled. Potrace's y runs the
        same way as the grid rows because bitmap row y was grid row y. */
    bool buildPath (const potrace_path_t* list, juce::Path& path, const Cancel& cancel)
    {
        path.setUsingNonZeroWinding (false);

        for (auto* p = list; p != nullptr; p = p->next)
        {
            if (cancel())
                return false;

            auto& curve = p->curve;

            if (curve.n <= 0)
                continue;

            // Potrace outlines are closed and store only the end of each segment, at c[2], so the
            // start point is the end of the last segment.
            path.startNewSubPath (toPoint (curve.c[curve.n - 1][2]));

            for (int i = 0; i < curve.n; ++i)
            {
                auto* c = curve.c[i];

                // A corner is two straight lines through the vertex c[1], and its c[0] is not
                // used. A curve takes c[0] and c[1] as Bezier control points.
                if (curve.tag[i] == POTRACE_CORNER)
                {
                    path.lineTo (toPoint (c[1]));
                    path.lineTo (toPoint (c[2]));
                }
                else
                {
                    path.cubicTo (toPoint (c[0]), toPoint (c[1]), toPoint (c[2]));
                }
            }

            path.closeSubPath();
        }

        return true;
    }

    // Traces the labels one by one, so each colour gives at most one piece, with its separate
    // shapes and holes as sub-paths. Pieces come out in the order of the colour list.
    Outcome traceCurves (const Grid& grid, const VeltraTraceSettings& settings, double v,
                         VeltraTraceResult& result, const Cancel& cancel)
    {
        std::unique_ptr<potrace_param_t, ParamDeleter> params (potrace_param_default());

        if (params == nullptr)
        {
            result.error = "There is not enough memory to trace this image.";
            return Outcome::failed;
        }

        auto speckles = juce::jlimit (VeltraTraceSettings::minSpeckles, VeltraTraceSettings::maxSpeckles, settings.speckles);
        // Speckles are an area, hence v squared: 8 pixels at v = 0.5 become 2. Without clean-up v
        // is 1 and the setting is used as it is.
        params->turdsize = (int) VeltraLuma::roundHalfEven (speckles * v * v);
        // Hundredths become potrace's corner threshold: 100 gives 1.0, and the maximum of 133
        // gives 1.33, just under the 4/3 beyond which potrace makes no corners.
        params->alphamax = juce::jlimit (VeltraTraceSettings::minSmoothing, VeltraTraceSettings::maxSmoothing, settings.smoothing) / 100.0;
        params->opttolerance = juce::jlimit (VeltraTraceSettings::minSimplification, VeltraTraceSettings::maxSimplification, settings.simplification) / 100.0;

        std::vector<std::uint64_t> words;
        potrace_bitmap_t bitmap { grid.width, grid.height, LabelGrid::wordsPerRow (grid.width), nullptr };

        for (int j = 0; j < (int) grid.colours.size(); ++j)
        {
            if (cancel())
                return Outcome::cancelled;

            LabelGrid::packBitmap (grid.labels, grid.width, grid.height, j, words);
            // The pointer is set anew for each colour, since packing may move the storage of
            // words.
            bitmap.map = reinterpret_cast<potrace_word*> (words.data());

            std::unique_ptr<potrace_state_t, StateDeleter> state (potrace_trace (params.get(), &bitmap));

            if (cancel())
                return Outcome::cancelled;

            // Potrace reports trouble either with a null state or with a status other than OK.
            // Pieces of earlier colours are dropped, so a failure never leaves half a picture.
            if (state == nullptr || state->status != POTRACE_STATUS_OK)
            {
                result.pieces.clear();
                result.error = "Tracing failed. Try a lower detail level.";
                return Outcome::failed;
            }

            juce::Path path;

            if (! buildPath (state->plist, path, cancel))
                return Outcome::cancelled;

            auto bounds = path.getBounds();

            // A label without pixels, or one whose shapes were all removed as speckles, gives an
            // empty path and no piece.
            if (bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f)
                result.pieces.push_back ({ path, grid.colours[(size_t) j] });
        }

        return Outcome::finished;
    }

    // Clears whatever was collected, the message included, so a cancelled result is told by its
    // flag alone. The grid size stays as it was set.
    VeltraTraceResult& markCancelled (VeltraTraceResult& result)
    {
        result.pieces.clear();
        result.pieceCount = 0;
        result.error = {};
        result.cancelled = true;
        return result;
    }
}

// Runs the stages in order and turns their outcome into the result. The callback must be callable,
// as it is called at once. The cache pointer may be null; otherwise it is read and replaced here
// without a lock, so two traces must not use the same one at the same time.
VeltraTraceResult VeltraVectorizer::trace (const juce::Image& image, const VeltraTraceSettings& settings,
                                           const CancelCallback& cancel, std::shared_ptr<Analysis>* analysisCache)
{
    VeltraTraceResult result;

    if (cancel())
        return markCancelled (result);

    if (! image.isValid())
    {
        result.error = "Load an image to begin.";
        return result;
    }

    Grid grid;
    const auto detail = juce::jlimit (VeltraTraceSettings::minDetail, VeltraTraceSettings::maxDetail, settings.detail);
    // The scale never exceeds 1, so small images are not enlarged. A 4000 x 3000 image at detail
    // 1024 has scale 0.256 and a grid of 1024 x 768; the lower limit of 1 keeps very thin images
    // from losing a side.
    const auto scale = juce::jmin (1.0, (double) detail / (double) juce::jmax (image.getWidth(), image.getHeight()));
    grid.width  = juce::jmax (1, (int) VeltraLuma::roundHalfEven (image.getWidth() * scale));
    grid.height = juce::jmax (1, (int) VeltraLuma::roundHalfEven (image.getHeight() * scale));
    // Every pixel starts without a piece; the labelling stages write only the pixels that get one.
    grid.labels.assign ((size_t) grid.width * (size_t) grid.height, -1);
    result.width = grid.width;
    result.height = grid.height;

    // Clean-up grows with the grid so that a setting means the same at every detail level.
    double v = 1.0, blurSigma = 0.0;
    int radius = 0;

    if (settings.shapeCleanup)
    {
        // With a long side of 512, v is 0.5. Simplification 20 then gives a blur of 0.2 * 6 * 0.5
        // = 0.6, and speckles 8 a radius of sqrt (8 * 0.25 * 0.5) = 1.
        v = juce::jmax (grid.width, grid.height) / (double) regionGridSide;
        blurSigma = juce::jlimit (VeltraTraceSettings::minSimplification, VeltraTraceSettings::maxSimplification, settings.simplification) / 100.0 * 6.0 * v;
        radius = (int) VeltraLuma::roundHalfEven (std::sqrt (juce::jlimit (VeltraTraceSettings::minSpeckles, VeltraTraceSettings::maxSpeckles, settings.speckles) * 0.25 * v));
    }

    auto outcome = Outcome::finished;

    if (settings.mode == 2)
    {
        outcome = labelBlackAndWhite (image, settings, blurSigma, grid, cancel);
    }
    else
    {
        // Clamped before it is compared, so 150 and 100 find the same cached analysis.
        const auto regionSimplification = juce::jlimit (VeltraTraceSettings::minRegionSimplification,
                                                        VeltraTraceSettings::maxRegionSimplification,
                                                        settings.regionSimplification);
        const auto grayscale = settings.mode == 1;
        std::shared_ptr<Analysis> analysis;

        if (analysisCache != nullptr && *analysisCache != nullptr)
        {
            auto& cached = **analysisCache;

            // JUCE images are equal when they share pixel data, whatever their contents, so the
            // pixels must not be edited in place while an analysis is cached. The blur can be
            // compared exactly because equal settings go through the same arithmetic.
            if (cached.image == image && cached.detail == detail && cached.regionSimplification == regionSimplification
                 && cached.blurSigma == blurSigma && cached.grayscale == grayscale)
                analysis = *analysisCache;
        }

        if (analysis == nullptr)
        {
            auto fresh = std::make_shared<Analysis>();
            fresh->image = image;
            fresh->detail = detail;
            fresh->regionSimplification = regionSimplification;
            fresh->blurSigma = blurSigma;
            fresh->grayscale = grayscale;

            outcome = analyse (image, *fresh, grid.width, grid.height, result.error, cancel);

            // Only a finished analysis replaces the cached one; after a cancel or failure the
            // caller keeps the older one.
            if (outcome == Outcome::finished)
            {
                analysis = fresh;

                if (analysisCache != nullptr)
                    *analysisCache = fresh;
            }
        }

        if (outcome == Outcome::finished)
            outcome = labelColours (*analysis, settings, grid, result.error, cancel);
    }

    // The filter works on labels, so it must come after labelling and before tracing. A radius
    // below 1 skips it, as happens whenever clean-up is off.
    if (outcome == Outcome::finished && radius >= 1)
        if (! LabelGrid::applyMajorityFilter (grid.labels, grid.width, grid.height, (int) grid.colours.size(), radius, cancel))
            outcome = Outcome::cancelled;

    if (outcome == Outcome::finished)
        outcome = traceCurves (grid, settings, v, result, cancel);

    if (outcome == Outcome::cancelled)
        return markCancelled (result);

    if (outcome == Outcome::failed)
    {
        result.pieces.clear();
        return result;
    }

    result.pieceCount = (juce::int32) result.pieces.size();

    // Tracing can succeed and still find nothing, for example when the threshold catches no pixel;
    // the message then makes hasPieces() false with a reason to show.
    if (result.pieces.empty())
        result.error = "No pieces found. Adjust the threshold, background, or small-piece removal.";

    return result;
}
