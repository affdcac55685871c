/*
 * Cuts a subject out of the user's box with OpenCV's grabCut on a reduced grid, then resamples the
 * answer to a mask over the whole image. The public call owns the result and the random seeding
 * and turns cancellations and OpenCV errors into result fields, while an inner function runs the
 * steps. These build or reuse the resampled colours, paint the strokes, label each grid pixel and
 * cut. The order matters, as later steps override earlier ones: contested colours are split after
 * the global cut, smart strokes grow after that, and painted hints are applied last.
 */
#include "vectorize/VeltraVectorizer.h"

#include "vectorize/SmartSelectRules.h"
#include "vectorize/SubjectModel.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

namespace
{
    using Cancel = VeltraVectorizer::CancelCallback;
    using Stroke = VeltraVectorizer::SmartStroke;
    using Analysis = VeltraVectorizer::SmartAnalysis;

    // Any fixed value makes the graph cut repeatable; the masks depend on which.
    constexpr std::uint64_t graphCutSeed = 0x51ec7ed5eed0f00dULL;

    constexpr const char* modelName = "u2netp";
    // Margin added on each side as a fraction of the box: a box from 0.25 to 0.75 grows by 0.06
    // each way, to 0.19 to 0.81. Its pixels lie outside the box and are labelled background, which
    // gives the cut samples of what surrounds the subject.
    constexpr float boxMargin = 0.12f;
    constexpr int cancelStride = 4096;
    constexpr int maxColourGroups = 12;
    // Largest difference per channel for two colours to count as one: with 12, a channel of 100
    // matches 112 but not 113.
    constexpr int groupTolerance = 12;
    constexpr int edgeTolerance = 128;
    constexpr int minStrokeWindow = 16;
    constexpr int windowEdgeBand = 2;
    // Values in the hint and mark images, where 0 means no stroke. They are matched exactly, so
    // they must stay different and nonzero.
    constexpr juce::uint8 keepMark = 255;
    constexpr juce::uint8 removeMark = 128;
    constexpr juce::uint8 opaqueAlpha = 128;

    const char* const boxTooSmallText = "Draw a larger Smart Select box around the subject.";
    const char* const hintsNeededText = "Add a Keep hint on the subject and a Remove hint on the background.";
    const char* const clearerHintsText = "Smart Select needs clearer hints. Mark inside the subject with Smart Keep "
                                         "and the background with Smart Remove.";
    const char* const subjectFoundText = "Subject selected. Refine with Smart Keep / Smart Remove or the cleanup brushes.";
    const char* const noSubjectText = "No automatic subject found. Refine the box with Smart Keep and Smart Remove.";
    const char* const noModelText = "No subject model installed (u2netp.onnx). Smart Select uses your box and hints.";
    const char* const wholeBoxText = "Add Smart Keep on the subject and Smart Remove on the background to refine this box.";

    /** Thrown at a poll that the caller's cancel answered; caught at the top. */
    struct Cancelled {};

    // Cancellation travels as an exception, so the steps need no return codes and destructors do
    // the cleaning up. The callback must hold a target, as it is called without a check.
    void poll (const Cancel& cancel)
    {
        if (cancel())
            throw Cancelled();
    }

    // Hard and probable subject labels both count, since grabCut changes the probable ones and
    // leaves the hard ones as given.
    bool isSubject (juce::uint8 label) noexcept     { return label == cv::GC_FGD || label == cv::GC_PR_FGD; }

    juce::Rectangle<float> clipped (juce::Rectangle<float> r, juce::Rectangle<float> to)
    {
        const auto result = r.getIntersection (to);
        return result.getWidth() > 0.0f && result.getHeight() > 0.0f ? result : juce::Rectangle<float>();
    }

    /** Seeds the calling thread's generator and puts its state back on every way out. */
    struct SeededRandom
    {
        // grabCut starts its colour models with k-means, which draws from this generator. The old
        // state must be saved before the seed overwrites it; the members are initialised in the
        // order they are declared below.
        SeededRandom() : rng (cv::theRNG()), saved (rng.state)     { rng.state = graphCutSeed; }
        ~SeededRandom()                                           { rng.state = saved; }

        cv::RNG& rng;
        std::uint64_t saved;
    };

    /** The working grid: the expanded box at working resolution, and which of its pixels
        take part (inside the box and opaque). */
    struct Grid
    {
        int width = 0, height = 0;
        juce::Rectangle<float> box, expanded;
        std::vector<juce::uint8> insideColumn, insideRow;
        cv::Mat usable;

        Grid (const Analysis& analysis, juce::Rectangle<float> clippedBox)
            : width (analysis.colours.cols), height (analysis.colours.rows), box (clippedBox), expanded (analysis.box)
        {
            insideColumn.resize ((size_t) width);
            insideRow.resize ((size_t) height);

            for (int x = 0; x < width; ++x)
            {
                // Pixel centres are tested, with the left edge in and the right edge out. With 620
                // columns from 0.19 over a width of 0.62, column 60 has its centre at 0.2505 and
                // is the first inside a box starting at 0.25.
                const double c = expanded.getX() + (x + 0.5) * expanded.getWidth() / width;
                insideColumn[(size_t) x] = c >= box.getX() && c < box.getRight();
            }

            for (int y = 0; y < height; ++y)
            {
                const double c = expanded.getY() + (y + 0.5) * expanded.getHeight() / height;
                insideRow[(size_t) y] = c >= box.getY() && c < box.getBottom();
            }

            usable = cv::Mat::zeros (height, width, CV_8UC1);
            const juce::Image::BitmapData data (analysis.working, juce::Image::BitmapData::readOnly);

            for (int y = 0; y < height; ++y)
            {
                auto* row = usable.ptr<juce::uint8> (y);
                for (int x = 0; x < width; ++x)
                    row[x] = inside (x, y) && data.getPixelColour (x, y).getAlpha() >= opaqueAlpha;
            }
        }

        bool inside (int x, int y) const noexcept     { return insideColumn[(size_t) x] && insideRow[(size_t) y]; }
        bool isUsable (int x, int y) const noexcept   { return usable.at<juce::uint8> (y, x) != 0; }

        // From image fractions to grid pixels: on a grid 620 wide covering 0.19 to 0.81, x = 0.5
        // lands at (0.5 - 0.19) * 620 / 0.62 = 310. Points outside the expanded box give values
        // outside the grid.
        juce::Point<float> toWorking (juce::Point<float> p) const noexcept
        {
            return { (p.x - expanded.getX()) * (float) width / expanded.getWidth(),
                     (p.y - expanded.getY()) * (float) height / expanded.getHeight() };
        }

        // The size is a fraction of the image width, so it scales with the columns: 0.02 * 620 /
        // 0.62 gives 20 pixels. The floor stops the width from falling towards zero.
        float brush (float size) const noexcept        { return juce::jmax (1.0f, size * (float) width / expanded.getWidth()); }

        cv::Rect bounds() const noexcept               { return { 0, 0, width, height }; }
    };

    /** Paints strokes into a scratch W x H image, one at a time, touching only their bounds. */
    struct StrokePainter
    {
        explicit StrokePainter (const Grid& g) : grid (g), scratch (juce::Image::SingleChannel, g.width, g.height, true) {}

        /** Paints the stroke (a line of the brush width with round ends and joins, plus a
            dot of the brush at its start) and returns the rectangle it may cover. */
        cv::Rect paint (const Stroke& stroke)
        {
            // The pixel view is closed before drawing and reopened on the next read, so that none
            // is held while the scratch image changes. The stroke must have at least one point.
            release();
            if (! lastBounds.empty())
                scratch.clear ({ lastBounds.x, lastBounds.y, lastBounds.width, lastBounds.height });

            const float brush = grid.brush (stroke.size);
            juce::Path line;
            line.startNewSubPath (grid.toWorking (stroke.points.front()));
            for (size_t i = 1; i < stroke.points.size(); ++i)
                line.lineTo (grid.toWorking (stroke.points[i]));

            juce::Path outline;
            juce::PathStrokeType (brush, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                .createStrokedPath (outline, line);

            const auto start = grid.toWorking (stroke.points.front());
            juce::Path dot;
            dot.addEllipse (start.x - brush * 0.5f, start.y - brush * 0.5f, brush, brush);

            {
                juce::Graphics g (scratch);
                g.setColour (juce::Colours::white);
                g.fillPath (outline);
                g.fillPath (dot);
            }

            auto area = dot.getBounds();
            if (! outline.isEmpty())
                area = area.getUnion (outline.getBounds());

            // Rounded outwards so that partly covered rim pixels are included, then cut to the
            // grid so that readers can index without checks. The uncut area is kept too, because
            // the window for growing a stroke is measured from it.
            const auto whole = area.getSmallestIntegerContainer();
            lastBounds = cv::Rect (whole.getX(), whole.getY(), whole.getWidth(), whole.getHeight()) & grid.bounds();
            lastArea = area;
            return lastBounds;
        }

        bool painted (int x, int y) const noexcept
        {
            return *pixels().getPixelPointer (x, y) >= 128;
        }

        const juce::Image::BitmapData& pixels() const
        {
            if (data == nullptr)
                data = std::make_unique<juce::Image::BitmapData> (scratch, juce::Image::BitmapData::readOnly);
            return *data;
        }

        void release()   { data.reset(); }

        const Grid& grid;
        juce::Image scratch;
        cv::Rect lastBounds;
        juce::Rectangle<float> lastArea;
        mutable std::unique_ptr<juce::Image::BitmapData> data;
    };

    /** Reads the painted pixels of the last stroke; releases the pixel view afterwards so
        that the next stroke can be drawn. */
    template <typename Visit>
    void forEachPainted (StrokePainter& painter, const cv::Rect& area, Visit&& visit)
    {
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x)
                if (painter.painted (x, y))
                    visit (x, y);

        painter.release();
    }

    // Resamples the expanded box to the working grid and derives the colour matrix for grabCut,
    // which takes 8-bit three-channel images. The subject guess is left null, to be filled in when
    // first asked for.
    std::shared_ptr<Analysis> buildAnalysis (const juce::Image& image, juce::Rectangle<float> expanded, int detail,
                                             const Cancel& cancel)
    {
        const double imageWidth = image.getWidth(), imageHeight = image.getHeight();
        const double cw = expanded.getWidth() * imageWidth, ch = expanded.getHeight() * imageHeight;
        // Shrinks but does not enlarge: a region of 1240 x 930 pixels with a detail of 620 gets s
        // = 0.5 and a grid of 620 x 465, while a region of 300 x 200 keeps its size. Very thin
        // regions still get two pixels a side.
        const double s = juce::jmin (1.0, detail / juce::jmax (cw, ch));
        const int width = juce::jmax (2, (int) std::lround (cw * s));
        const int height = juce::jmax (2, (int) std::lround (ch * s));

        auto analysis = std::make_shared<Analysis>();
        analysis->source = image;
        analysis->detail = detail;
        analysis->box = expanded;
        analysis->working = juce::Image (juce::Image::ARGB, width, height, true);

        {
            juce::Graphics g (analysis->working);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.setColour (juce::Colours::black);
            g.drawImageTransformed (image, juce::AffineTransform::translation ((float) (-expanded.getX() * imageWidth),
                                                                               (float) (-expanded.getY() * imageHeight))
                                               .scaled ((float) (width / cw), (float) (height / ch)));
        }

        analysis->colours.create (height, width, CV_8UC3);
        const juce::Image::BitmapData data (analysis->working, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < height; ++y)
        {
            poll (cancel);
            auto* row = analysis->colours.ptr<juce::uint8> (y);

            for (int x = 0; x < width; ++x, row += 3)
            {
                const auto c = data.getPixelColour (x, y);
                const bool seeThrough = c.getAlpha() < opaqueAlpha;
                row[0] = seeThrough ? 255 : c.getBlue();
                row[1] = seeThrough ? 255 : c.getGreen();
                row[2] = seeThrough ? 255 : c.getRed();
            }
        }

        return analysis;
    }

    /** Asks the subject network for a guess on the working colours; a null image when it
        is missing, fails, or marks almost nothing or almost everything. */
    juce::Image guessSubject (const Analysis& analysis, const Cancel& cancel)
    {
        const int width = analysis.colours.cols, height = analysis.colours.rows;

        poll (cancel);
        auto rgba = KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (width, height));
        auto mask = KvRetained<KvImageAlphaByte>::adopt (new KvImageAlphaByte (width, height));

        for (int y = 0; y < height; ++y)
        {
            const auto* src = analysis.colours.ptr<juce::uint8> (y);
            auto* dst = rgba->rowPointer (y);

            for (int x = 0; x < width; ++x, src += 3, dst += 4)
            {
                dst[0] = 255;
                dst[1] = src[2];
                dst[2] = src[1];
                dst[3] = src[0];
            }
        }

        const bool found = autoSegmentSubject (rgba.get(), mask.get(), modelName);
        poll (cancel);

        if (! found)
            return {};

        std::int64_t subjectPixels = 0;
        for (size_t i = 0; i < mask->getNumBytes(); ++i)
            subjectPixels += mask->getData()[i] >= 128;

        if (! SmartSelectRules::acceptSubjectGuess (subjectPixels, (std::int64_t) width * height))
            return {};

        juce::Image subject (juce::Image::SingleChannel, width, height, false);
        juce::Image::BitmapData data (subject, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                *data.getPixelPointer (x, y) = mask->rowPointer (y)[x];

        return subject;
    }

    /** Samples the previous mask at a normalised point by nearest pixel. */
    struct MaskSampler
    {
        explicit MaskSampler (const juce::Image& mask)
            : data (mask, juce::Image::BitmapData::readOnly), single (mask.getFormat() == juce::Image::SingleChannel) {}

        juce::uint8 at (double u, double v) const noexcept
        {
            // Truncation picks the pixel containing the point: 0.5 on a mask 300 wide gives column
            // 150. The limits catch 1.0, which would give 300, one past the end.
            const int x = juce::jlimit (0, data.width - 1, (int) (u * data.width));
            const int y = juce::jlimit (0, data.height - 1, (int) (v * data.height));
            return single ? *data.getPixelPointer (x, y) : data.getPixelColour (x, y).getAlpha();
        }

        juce::Image::BitmapData data;
        bool single;
    };

    bool near (const juce::uint8* a, const juce::uint8* b, int tolerance) noexcept
    {
        return std::abs (a[0] - b[0]) <= tolerance && std::abs (a[1] - b[1]) <= tolerance && std::abs (a[2] - b[2]) <= tolerance;
    }

    // A colour met under smart strokes, with the kinds of mark found on it. Both flags set means
    // the user put the same colour on both sides, which colour models alone cannot separate.
    struct ColourGroup
    {
        juce::uint8 colour[3] {};
        bool keep = false, remove = false;
    };

    // Sorts the marked pixels into groups in row order. A group keeps the colour of its first
    // pixel and takes in later ones near it, without averaging, so the groups depend on the scan
    // order.
    std::vector<ColourGroup> gatherColourGroups (const cv::Mat& colours, const cv::Mat& smartMarks)
    {
        std::vector<ColourGroup> groups;

        for (int y = 0; y < colours.rows; ++y)
        {
            const auto* marks = smartMarks.ptr<juce::uint8> (y);
            const auto* pixel = colours.ptr<juce::uint8> (y);

            for (int x = 0; x < colours.cols; ++x)
            {
                if (marks[x] == 0)
                    continue;

                const auto* c = pixel + 3 * x;
                auto group = std::find_if (groups.begin(), groups.end(),
                                           [c] (const ColourGroup& g) { return near (g.colour, c, groupTolerance); });

                if (group == groups.end())
                {
                    // With the list full, a new colour is passed over, but the scan goes on so
                    // that known groups still collect their marks.
                    if ((int) groups.size() == maxColourGroups)
                        continue;

                    groups.push_back ({ { c[0], c[1], c[2] } });
                    group = groups.end() - 1;
                }

                (marks[x] == keepMark ? group->keep : group->remove) = true;
            }
        }

        return groups;
    }

    /** Splits the patches of a colour that both kinds of mark met: each pixel of such a
        patch goes to the side of the mark fewest 4-connected steps away. */
    void splitColour (const ColourGroup& group, const Grid& grid, const cv::Mat& colours, const cv::Mat& smartMarks,
                      cv::Mat& labels, const Cancel& cancel)
    {
        // Two flood fills do the work. The first numbers the connected patches of the colour and
        // collects the marks in each; the second spreads ownership from the marks inside the
        // patches that hold both kinds. A patch with one kind or none gets no owners.
        const int width = grid.width, height = grid.height;
        const auto count = (size_t) width * (size_t) height;
        constexpr int none = -1;

        std::vector<int> component (count, none);
        std::vector<juce::uint8> componentMarks;   // bit 1 keep, bit 2 remove
        std::vector<int> queue;
        queue.reserve (1024);

        auto candidate = [&] (int x, int y)
        {
            return grid.isUsable (x, y) && near (colours.ptr<juce::uint8> (y) + 3 * x, group.colour, groupTolerance);
        };

        // One index addresses the whole matrix, which holds because these matrices are created
        // whole and so have no gaps between rows. The labels below rely on the same.
        auto markBits = [&] (int index)
        {
            const auto m = smartMarks.ptr<juce::uint8>()[index];
            return (juce::uint8) (m == keepMark ? 1 : m == removeMark ? 2 : 0);
        };

        size_t steps = 0;
        auto step = [&]
        {
            if (++steps % cancelStride == 0)
                poll (cancel);
        };

        const int dx[] = { -1, 1, 0, 0 }, dy[] = { 0, 0, -1, 1 };

        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                step();
                const int start = y * width + x;
                if (component[(size_t) start] != none || ! candidate (x, y))
                    continue;

                const int id = (int) componentMarks.size();
                componentMarks.push_back (0);
                queue.assign (1, start);
                component[(size_t) start] = id;

                for (size_t head = 0; head < queue.size(); ++head)
                {
                    step();
                    const int index = queue[head], px = index % width, py = index / width;
                    componentMarks[(size_t) id] |= markBits (index);

                    for (int n = 0; n < 4; ++n)
                    {
                        const int nx = px + dx[n], ny = py + dy[n];
                        if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                            continue;

                        const int next = ny * width + nx;
                        if (component[(size_t) next] == none && candidate (nx, ny))
                        {
                            component[(size_t) next] = id;
                            queue.push_back (next);
                        }
                    }
                }
            }
        }

        // 0 no owner, 1 keep, 2 remove.
        std::vector<juce::uint8> owner (count, 0);
        queue.clear();

        // The marks of the contested patches all enter the queue before any spreading starts. As
        // the queue is served in order, the rings around them grow at equal speed, so the nearest
        // mark wins. In a row of seven pixels with Keep on the first and Remove on the last, the
        // first three go to Keep and the last three to Remove; the middle one is a tie and goes to
        // Keep, whose mark has the lower index and is served first.
        for (int index = 0; index < (int) count; ++index)
        {
            const int id = component[(size_t) index];
            if (id != none && componentMarks[(size_t) id] == 3)
                if (const auto bits = markBits (index))
                {
                    owner[(size_t) index] = bits;
                    queue.push_back (index);
                }
        }

        auto* labelData = labels.ptr<juce::uint8>();

        for (size_t head = 0; head < queue.size(); ++head)
        {
            step();
            const int index = queue[head], px = index % width, py = index / width;
            const auto side = owner[(size_t) index];
            labelData[index] = side == 1 ? cv::GC_FGD : cv::GC_BGD;

            for (int n = 0; n < 4; ++n)
            {
                const int nx = px + dx[n], ny = py + dy[n];
                if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                    continue;

                const int next = ny * width + nx;
                // Ownership stays inside the patch: pixels of other colours have no patch number
                // and stop it.
                if (owner[(size_t) next] == 0 && component[(size_t) next] == component[(size_t) index])
                {
                    owner[(size_t) next] = side;
                    queue.push_back (next);
                }
            }
        }

        // Soft edges of the patch follow the side that owns all of their neighbours.
        for (int y = 0; y < height; ++y)
        {
            // Owners are read but not written here, so the change reaches one pixel beyond the
            // owned area and does not creep on. Pixels outside the box may be relabelled too; the
            // final pass leaves them out.
            poll (cancel);

            for (int x = 0; x < width; ++x)
            {
                const int index = y * width + x;
                if (owner[(size_t) index] != 0 || ! near (colours.ptr<juce::uint8> (y) + 3 * x, group.colour, edgeTolerance))
                    continue;

                bool keepNear = false, removeNear = false;
                for (int ny = juce::jmax (0, y - 1); ny <= juce::jmin (height - 1, y + 1); ++ny)
                    for (int nx = juce::jmax (0, x - 1); nx <= juce::jmin (width - 1, x + 1); ++nx)
                    {
                        const auto o = owner[(size_t) (ny * width + nx)];
                        keepNear |= o == 1;
                        removeNear |= o == 2;
                    }

                if (keepNear != removeNear)
                    labelData[index] = keepNear ? cv::GC_FGD : cv::GC_BGD;
            }
        }
    }

    /** Grows a smart stroke into the object under it with a graph cut in a window around
        it, and forces that object in or out. */
    void growSmartStroke (const Stroke& stroke, StrokePainter& painter, const Grid& grid, const cv::Mat& colours,
                          cv::Mat& labels, const Cancel& cancel)
    {
        // Inside the window, foreground means the object under the stroke, also for a Remove
        // stroke. The stroke's side enters when the labels are written at the end.
        const auto painted = painter.paint (stroke);
        const float brush = grid.brush (stroke.size);
        // Room around the stroke for its object and some background: a 20 pixel brush adds 2.5 *
        // 20 + 12 = 62 pixels on each side before the window is cut to the grid.
        const auto area = painter.lastArea.expanded (2.5f * brush + 12.0f).getSmallestIntegerContainer();
        const auto window = cv::Rect (area.getX(), area.getY(), area.getWidth(), area.getHeight()) & grid.bounds();

        if (window.width < minStrokeWindow || window.height < minStrokeWindow)
        {
            painter.release();
            return;
        }

        cv::Mat strokePixels = cv::Mat::zeros (window.size(), CV_8UC1);
        forEachPainted (painter, painted & window, [&] (int x, int y) { strokePixels.at<juce::uint8> (y - window.y, x - window.x) = 255; });

        const int side = SmartSelectRules::dilationSide (brush);
        cv::Mat grown;
        cv::dilate (strokePixels, grown, cv::getStructuringElement (cv::MORPH_ELLIPSE, cv::Size (side, side)));

        cv::Mat local (window.size(), CV_8UC1);
        for (int y = 0; y < window.height; ++y)
        {
            for (int x = 0; x < window.width; ++x)
            {
                const bool usable = grid.isUsable (window.x + x, window.y + y);
                const bool edge = x < windowEdgeBand || y < windowEdgeBand
                               || x >= window.width - windowEdgeBand || y >= window.height - windowEdgeBand;
                auto& label = local.at<juce::uint8> (y, x);

                // The tests run in order of strength. Usable stroke pixels come first, so a stroke
                // that reaches the window's rim stays subject there. Unusable pixels and the
                // remaining rim are fixed background, and the cut decides the rest, leaning
                // towards subject close to the stroke.
                if (strokePixels.at<juce::uint8> (y, x) != 0 && usable)
                    label = cv::GC_FGD;
                else if (! usable || edge)
                    label = cv::GC_BGD;
                else
                    label = grown.at<juce::uint8> (y, x) != 0 ? cv::GC_PR_FGD : cv::GC_PR_BGD;
            }
        }

        // grabCut raises an error when either side has no pixels to learn from. It works on a view
        // of the shared colours and on local labels, so a failure leaves the overall labels
        // untouched.
        try
        {
            cv::Mat background, foreground;
            cv::grabCut (colours (window), local, cv::Rect(), background, foreground, 2, cv::GC_INIT_WITH_MASK);
        }
        catch (const cv::Exception&)
        {
            return;   // a stroke the cut cannot use is left out; the others still count
        }

        poll (cancel);

        // The cut may also mark look-alike spots elsewhere in the window. Starting from the
        // painted pixels and following subject neighbours takes just the pieces the stroke
        // touches.
        std::vector<juce::uint8> reached ((size_t) window.area(), 0);
        std::vector<int> queue;
        for (int y = 0; y < window.height; ++y)
            for (int x = 0; x < window.width; ++x)
                if (strokePixels.at<juce::uint8> (y, x) != 0 && isSubject (local.at<juce::uint8> (y, x)))
                {
                    reached[(size_t) (y * window.width + x)] = 1;
                    queue.push_back (y * window.width + x);
                }

        const int dx[] = { -1, 1, 0, 0 }, dy[] = { 0, 0, -1, 1 };
        for (size_t head = 0; head < queue.size(); ++head)
        {
            const int index = queue[head], px = index % window.width, py = index / window.width;
            // Hard labels are written over whatever is there, so where two smart strokes reach the
            // same pixel the later one wins.
            labels.at<juce::uint8> (window.y + py, window.x + px) = stroke.keep ? cv::GC_FGD : cv::GC_BGD;

            for (int n = 0; n < 4; ++n)
            {
                const int nx = px + dx[n], ny = py + dy[n];
                if (nx < 0 || ny < 0 || nx >= window.width || ny >= window.height)
                    continue;

                const int next = ny * window.width + nx;
                if (! reached[(size_t) next] && isSubject (local.at<juce::uint8> (ny, nx)))
                {
                    reached[(size_t) next] = 1;
                    queue.push_back (next);
                }
            }
        }
    }

    // Walks the mask and looks up each pixel in the grid with bilinear sampling, which gives
    // intermediate values along the selection's edges. Mask pixels whose centre lies outside the
    // box keep the zero they were created with.
    juce::Image resampleToImage (const cv::Mat& selection, const Grid& grid, int imageWidth, int imageHeight,
                                 const Cancel& cancel)
    {
        const int longSide = juce::jmax (imageWidth, imageHeight);
        const int maskWidth = SmartSelectRules::maskSide (imageWidth, longSide);
        const int maskHeight = SmartSelectRules::maskSide (imageHeight, longSide);

        juce::Image mask (juce::Image::SingleChannel, maskWidth, maskHeight, true);
        juce::Image::BitmapData data (mask, juce::Image::BitmapData::writeOnly);

        const double ex = grid.expanded.getX(), ey = grid.expanded.getY();
        const double ew = grid.expanded.getWidth(), eh = grid.expanded.getHeight();
        const auto& box = grid.box;

        for (int row = 0; row < maskHeight; ++row)
        {
            poll (cancel);
            const double v = (row + 0.5) / maskHeight;
            auto* out = data.getLinePointer (row);

            if (v < box.getY() || v >= box.getBottom())
                continue;

            // Grid values sit at pixel centres, hence the half pixel shift. On 500 rows over the
            // whole image, v = 0.4005 gives 200.25 - 0.5 = 199.75, a blend of rows 199 and 200
            // with fy = 0.75. For v = 0.0005 the result is -0.25, which the limit turns into row
            // 0.
            const double sy = juce::jlimit (0.0, grid.height - 1.0, (v - ey) / eh * grid.height - 0.5);
            const int y0 = (int) sy, y1 = juce::jmin (y0 + 1, grid.height - 1);
            const double fy = sy - y0;
            const auto* top = selection.ptr<juce::uint8> (y0);
            const auto* bottom = selection.ptr<juce::uint8> (y1);

            for (int column = 0; column < maskWidth; ++column)
            {
                const double u = (column + 0.5) / maskWidth;
                if (u < box.getX() || u >= box.getRight())
                    continue;

                const double sx = juce::jlimit (0.0, grid.width - 1.0, (u - ex) / ew * grid.width - 0.5);
                const int x0 = (int) sx, x1 = juce::jmin (x0 + 1, grid.width - 1);
                const double fx = sx - x0;
                const double upper = top[x0] + (top[x1] - top[x0]) * fx;
                const double lower = bottom[x0] + (bottom[x1] - bottom[x0]) * fx;
                out[column * data.pixelStride] = (juce::uint8) std::lround (upper + (lower - upper) * fy);
            }
        }

        return mask;
    }

    // Runs the whole selection. The result and the seeding are the caller's objects because both
    // must outlive an exception thrown from here: notes already set stay readable, and the
    // generator can be restored in the handler.
    VeltraVectorizer::SmartSelectResult select (const juce::Image& image, juce::Rectangle<float> requestedBox,
                                                juce::Rectangle<float> crop, const juce::Image& previousMask,
                                                const std::vector<Stroke>& strokes, bool findSubject, int detail,
                                                const Cancel& cancel, std::shared_ptr<Analysis>* cache,
                                                VeltraVectorizer::SmartSelectResult& result,
                                                std::unique_ptr<SeededRandom>& seeded)
    {
        const juce::Rectangle<float> unit (0.0f, 0.0f, 1.0f, 1.0f);
        poll (cancel);
        detail = SmartSelectRules::clampedDetail (detail);

        const auto box = clipped (clipped (requestedBox, crop), unit);
        // Measured on the box itself in image pixels, before the margin is added, so the margin
        // cannot lift a tiny box over the limit. A null image gives the same message.
        if (image.isNull() || box.getWidth() * (float) image.getWidth() < (float) SmartSelectRules::minBoxPixels
                           || box.getHeight() * (float) image.getHeight() < (float) SmartSelectRules::minBoxPixels)
        {
            result.error = boxTooSmallText;
            return result;
        }

        const auto expanded = clipped (box.expanded (box.getWidth() * boxMargin, box.getHeight() * boxMargin), unit);

        std::shared_ptr<Analysis> analysis;
        // The analysis covers the expanded box, so different boxes can share it. A box from 0.05
        // to 0.95 on both axes grows by 0.108 and is cut to 0 to 1, just like a box over the whole
        // image. The box itself enters through the grid, which is built anew on each call.
        if (cache != nullptr && *cache != nullptr && (*cache)->source == image && (*cache)->box == expanded
                && (*cache)->detail == detail)
            analysis = *cache;
        else
        {
            analysis = buildAnalysis (image, expanded, detail, cancel);
            // Stored once complete, so a cancel while building leaves the previous entry in place.
            if (cache != nullptr)
                *cache = analysis;
        }

        const Grid grid (*analysis, box);
        const int width = grid.width, height = grid.height;

        cv::Mat hints = cv::Mat::zeros (height, width, CV_8UC1);
        cv::Mat smartMarks = cv::Mat::zeros (height, width, CV_8UC1);
        StrokePainter painter (grid);
        bool anyStroke = false;

        // Strokes are painted in order, so where they overlap the last one decides. A cleanup
        // brush also wipes the smart marks under it, so a corrected place no longer speaks for its
        // colour.
        for (const auto& stroke : strokes)
        {
            poll (cancel);
            if (stroke.points.empty())
                continue;

            anyStroke = true;
            const auto mark = stroke.keep ? keepMark : removeMark;
            forEachPainted (painter, painter.paint (stroke), [&] (int x, int y)
            {
                hints.at<juce::uint8> (y, x) = mark;
                smartMarks.at<juce::uint8> (y, x) = stroke.smart ? mark : 0;
            });
        }

        if (findSubject)
        {
            // An accepted guess stays in the analysis and spares the network on later calls. A
            // refused or failed one leaves the image null, so the next call asks again.
            if (analysis->subject.isNull())
            {
                if (findModelFile (modelName).getFullPathName().isNotEmpty())
                    analysis->subject = guessSubject (*analysis, cancel);
                else
                    poll (cancel);
            }

            if (analysis->subject.isValid())
                result.note = subjectFoundText;
            else
                result.note = findModelFile (modelName).getFullPathName().isEmpty() ? noModelText : noSubjectText;
        }

        const bool useGuess = findSubject && analysis->subject.isValid();
        std::unique_ptr<juce::Image::BitmapData> guess;
        if (useGuess)
            guess = std::make_unique<juce::Image::BitmapData> (analysis->subject, juce::Image::BitmapData::readOnly);

        std::unique_ptr<MaskSampler> previous;
        if (previousMask.isValid())
            previous = std::make_unique<MaskSampler> (previousMask);

        cv::Mat labels (height, width, CV_8UC1);
        std::int64_t subjectCount = 0, backgroundCount = 0;

        for (int y = 0; y < height; ++y)
        {
            poll (cancel);
            auto* row = labels.ptr<juce::uint8> (y);
            const auto* hint = hints.ptr<juce::uint8> (y);
            const double v = grid.expanded.getY() + (y + 0.5) * grid.expanded.getHeight() / height;

            for (int x = 0; x < width; ++x)
            {
                // The evidence is tried from strongest to weakest: unusable pixels, painted hints,
                // the subject guess, the previous mask. With a guess at hand the previous mask is
                // not read. With nothing to go by, a pixel starts as probable subject, so a bare
                // box assumes that its content is wanted.
                juce::uint8 label = cv::GC_PR_FGD;

                if (! grid.isUsable (x, y))
                    label = cv::GC_BGD;
                else if (hint[x] == keepMark)
                    label = cv::GC_FGD;
                else if (hint[x] == removeMark)
                    label = cv::GC_BGD;
                else if (guess != nullptr)
                    label = SmartSelectRules::labelForSubjectScore (*guess->getPixelPointer (x, y));
                else if (previous != nullptr)
                {
                    const double u = grid.expanded.getX() + (x + 0.5) * grid.expanded.getWidth() / width;
                    label = previous->at (u, v) >= 128 ? cv::GC_PR_FGD : cv::GC_PR_BGD;
                }

                row[x] = label;
                (isSubject (label) ? subjectCount : backgroundCount) += 1;
            }
        }

        // A box over the whole image has no margin: its rim stands in for the background.
        if (backgroundCount < SmartSelectRules::minLabels)
        {
            // The rim becomes probable background rather than fixed, so the cut may still hand it
            // to a subject that touches the border. Keep hints stay as painted. On a 620 x 465
            // grid this concerns up to 2 * 620 + 2 * 463 = 2166 pixels.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    if (y != 0 && y != height - 1 && x != 0 && x != width - 1)
                        continue;

                    auto& label = labels.at<juce::uint8> (y, x);
                    if (label == cv::GC_FGD)
                        continue;

                    subjectCount -= isSubject (label);
                    label = cv::GC_PR_BGD;
                    ++backgroundCount;
                }
        }

        if (subjectCount < SmartSelectRules::minLabels || backgroundCount < SmartSelectRules::minLabels)
        {
            result.error = hintsNeededText;
            return result;
        }

        // Created just before the first cut and kept until the caller lets go of it, so the cuts
        // for the single strokes draw from the same sequence. The number and order of the cuts
        // therefore affect the outcome.
        seeded = std::make_unique<SeededRandom>();
        {
            cv::Mat backgroundModel, subjectModel;
            poll (cancel);
            // Learns the colour models from the labels, then rewrites the probable labels in
            // place. One iteration per call leaves a point between the two calls for a poll.
            cv::grabCut (analysis->colours, labels, cv::Rect(), backgroundModel, subjectModel, 1, cv::GC_INIT_WITH_MASK);
            poll (cancel);
            // Continues from the labels and models of the first call, so the two calls act as two
            // iterations of one cut.
            cv::grabCut (analysis->colours, labels, cv::Rect(), backgroundModel, subjectModel, 1, cv::GC_EVAL);
        }

        // The global cut judges largely by colour and cannot tell apart places of one colour
        // marked on both sides. Such colours are divided by distance to the marks instead.
        for (const auto& group : gatherColourGroups (analysis->colours, smartMarks))
        {
            if (group.keep && group.remove)
            {
                poll (cancel);
                splitColour (group, grid, analysis->colours, smartMarks, labels, cancel);
            }
        }

        // Comes after the splitting, so that a stroke's own object has priority over the sharing
        // out of its colour. The strokes are painted again, as the painter holds one at a time.
        for (const auto& stroke : strokes)
        {
            if (! stroke.smart || stroke.points.empty())
                continue;

            poll (cancel);
            growSmartStroke (stroke, painter, grid, analysis->colours, labels, cancel);
        }

        poll (cancel);
        cv::Mat selection = cv::Mat::zeros (height, width, CV_8UC1);
        bool anySelected = false;

        for (int y = 0; y < height; ++y)
        {
            const auto* hint = hints.ptr<juce::uint8> (y);
            const auto* label = labels.ptr<juce::uint8> (y);
            auto* out = selection.ptr<juce::uint8> (y);

            for (int x = 0; x < width; ++x)
            {
                if (! grid.isUsable (x, y))
                    continue;

                // Painted pixels have the last word, so a stroke that grew over another stroke's
                // paint cannot take it away. Unusable pixels stay 0, also under a Keep stroke.
                const bool in = hint[x] == keepMark || (hint[x] != removeMark && isSubject (label[x]));
                out[x] = in ? 255 : 0;
                anySelected |= in;
            }
        }

        // With no strokes to go by, an empty outcome is replaced by the whole box, see-through
        // pixels included. Once there are strokes, an empty selection is returned as it is.
        if (! anySelected && ! anyStroke)
        {
            result.note = wholeBoxText;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (grid.inside (x, y))
                        selection.at<juce::uint8> (y, x) = 255;
        }

        auto mask = resampleToImage (selection, grid, image.getWidth(), image.getHeight(), cancel);
        poll (cancel);
        result.mask = mask;
        return result;
    }
}

// Turns two kinds of exception into results: a cancel into the cancelled mark, an OpenCV error
// into advice to give clearer hints. A box that is too small or a lack of labels comes back as a
// normal return with an error text.
VeltraVectorizer::SmartSelectResult VeltraVectorizer::smartSelect (const juce::Image& image, juce::Rectangle<float> box,
                                                                   juce::Rectangle<float> crop, const juce::Image& previousMask,
                                                                   const std::vector<SmartStroke>& strokes, bool findSubject,
                                                                   int detail, const CancelCallback& cancel,
                                                                   std::shared_ptr<SmartAnalysis>* cache)
{
    SmartSelectResult result;
    std::unique_ptr<SeededRandom> seeded;

    try
    {
        return select (image, box, crop, previousMask, strokes, findSubject, detail, cancel, cache, result, seeded);
    }
    catch (const Cancelled&)
    {
        result.mask = {};
        result.cancelled = true;
    }
    catch (const cv::Exception&)
    {
        // The generator is restored first, so that the callback below runs with the thread's own
        // random state.
        seeded.reset();
        result.mask = {};
        result.error = clearerHintsText;
        // Asked directly and not through poll(), whose exception would leave this function from
        // inside a handler. The error text and the cancelled mark can therefore be set together.
        result.cancelled = cancel();
    }

    return result;
}
