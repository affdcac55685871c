/*
 * Cuts an RGBA image into flat regions and answers which region lies under a pixel.
 * simplifyRegions shrinks the image, fills transparent cells, smooths it, fits colour centres and
 * gives each opaque cell its nearest centre. Touching cells of one centre then form components,
 * small ones join a similar neighbour, and what remains is numbered as regions. Grids are walked
 * by a flat cell index, y * width + x, with -1 for transparent cells. lookupRegion reads the
 * finished result, at coordinates that mapSampleCoordinate works out.
 */
#include "vectorize/RegionSimplification.h"

#include "vectorize/NearestCentre.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <deque>
#include <limits>

namespace
{
    constexpr int maxWorkingSide = 1024;
    // Caps the samples taken on a regular grid; quantizeLabColours adds the darkest and lightest
    // colour on top, so its list can hold 4098.
    constexpr int maxSamples = 4096;
    constexpr int maxCentres = 64;
    constexpr int maxQuantizeRounds = 8;

    // Leaves out the square root, so limits compared with it must be squared too, as
    // mergeSmallComponents does with maxDistance.
    float squaredDistance (const cv::Vec3f& x, const cv::Vec3f& y)
    {
        auto d = x - y;
        return d.dot (d);
    }

    int nearestIndex (const cv::Vec3f& colour, const std::vector<cv::Vec3f>& centres)
    {
        return nearestCentre (colour, centres, squaredDistance);
    }

    /** Calls visit (neighbour) for the four neighbours of a cell inside the grid: left, right, up, down. */
    template <typename Visit>
    void forEachNeighbour (int cell, int width, int height, Visit&& visit)
    {
        auto x = cell % width, y = cell / width;

        // Without the x tests a step left from the first column would land on the last cell of the
        // row above, since cells are numbered straight through.
        if (x > 0)          visit (cell - 1);
        if (x + 1 < width)  visit (cell + 1);
        if (y > 0)          visit (cell - width);
        if (y + 1 < height) visit (cell + width);
    }

    /** Breadth-first spread over four neighbours (left, right, up, down) from the seeds in
        queue order; reach (from, to) is called for every cell reached for the first time. */
    template <typename Reach>
    void spread (std::deque<int>& queue, std::vector<char>& visited, int width, int height, Reach&& reach)
    {
        while (! queue.empty())
        {
            auto cell = queue.front();
            queue.pop_front();

            forEachNeighbour (cell, width, height, [&] (int next)
            {
                if (visited[(size_t) next])
                    return;

                // Marked when queued, not when taken out, so a cell next to several queued ones
                // enters the queue once. Callers must mark their seeds the same way before they
                // call.
                visited[(size_t) next] = 1;
                // Must run before the cell can act as a source itself: both callers copy a value
                // from one cell to the next, and next passes it on later.
                reach (cell, next);
                queue.push_back (next);
            });
        }
    }

    /** Averages the source down to the working size by alpha weight; returns the opaque mask. */
    cv::Mat averageDown (const cv::Mat& image, cv::Mat& working)
    {
        // The cap at 1.0 keeps small images at their own size. A 4000 x 3000 image gets scale
        // 0.256 and becomes 1024 x 768; the lower bound of 1 keeps a 5000 x 1 strip from rounding
        // to no rows.
        auto scale = std::min (1.0, (double) maxWorkingSide / std::max (image.cols, image.rows));
        auto width  = std::max (1, (int) std::lround (image.cols * scale));
        auto height = std::max (1, (int) std::lround (image.rows * scale));

        working = cv::Mat::zeros (height, width, CV_8UC3);
        cv::Mat opaque = cv::Mat::zeros (height, width, CV_8UC1);

        for (int y = 0; y < height; ++y)
        {
            // Each cell covers source rows y0 up to but not including y1, and neighbouring blocks
            // meet without gap or overlap. With 1500 rows on 1024, the first blocks are rows 0, 1
            // and 2 to 3. The grid is no larger than the source, so no block is empty.
            auto y0 = (int) ((juce::int64) y * image.rows / height);
            auto y1 = (int) ((juce::int64) (y + 1) * image.rows / height);

            for (int x = 0; x < width; ++x)
            {
                auto x0 = (int) ((juce::int64) x * image.cols / width);
                auto x1 = (int) ((juce::int64) (x + 1) * image.cols / width);
                double sumAlpha = 0.0, sumR = 0.0, sumG = 0.0, sumB = 0.0;

                for (int sy = y0; sy < y1; ++sy)
                {
                    auto* row = image.ptr<cv::Vec4b> (sy);

                    for (int sx = x0; sx < x1; ++sx)
                    {
                        auto& p = row[sx];
                        // Colours are weighted by alpha so that what is stored under transparent
                        // pixels does not count: red 200 at alpha 255 beside red 0 at alpha 0
                        // gives 200, not 100.
                        sumAlpha += p[3];
                        sumR += p[0] * (double) p[3];
                        sumG += p[1] * (double) p[3];
                        sumB += p[2] * (double) p[3];
                    }
                }

                // A block with no alpha at all stays black with mask 0, which also avoids dividing
                // by zero.
                if (sumAlpha == 0.0)
                    continue;

                auto toByte = [sumAlpha] (double sum) { return (uchar) juce::jlimit (0.0, 255.0, std::nearbyint (sum / sumAlpha)); };
                working.at<cv::Vec3b> (y, x) = { toByte (sumR), toByte (sumG), toByte (sumB) };
                // One source pixel with some alpha is enough to make the cell opaque, so thin or
                // faint strokes survive the shrinking.
                opaque.at<uchar> (y, x) = 1;
            }
        }

        return opaque;
    }

    // Gives each transparent cell the colour of an opaque cell the fewest steps away, so the
    // smoothing that follows does not mix black into the edges of the drawing. With no opaque cell
    // the queue starts empty and the image stays black.
    void fillUnderTransparency (cv::Mat& working, const cv::Mat& opaque)
    {
        auto width = working.cols, height = working.rows;
        std::vector<char> visited ((size_t) width * (size_t) height, 0);
        std::deque<int> queue;

        for (int i = 0; i < width * height; ++i)
        {
            if (opaque.data[i] != 0)
            {
                visited[(size_t) i] = 1;
                queue.push_back (i);
            }
        }

        auto* pixels = working.ptr<cv::Vec3b>();
        spread (queue, visited, width, height, [pixels] (int from, int to) { pixels[to] = pixels[from]; });
    }

    // Smooths with an edge-keeping filter and returns float Lab. Both s and p must already lie in
    // 0 to 1. A higher p narrows the colour range that is blended, so edges hold better.
    cv::Mat smoothedLab (const cv::Mat& working, float s, float p)
    {
        // The diameter is odd for each strength: 3 at s = 0, 5 at 0.5 and 9 at 1. With s = 0.5 and
        // p = 0.7 sigmaColour is 0.65 * 30 + 12 = 31.5 and sigmaSpace is 3.5.
        auto diameter = 2 * (int) std::floor (3.0f * s) + 3;
        auto sigmaColour = (double) ((1.0f - 0.5f * p) * 60.0f * s + 12.0f);
        auto sigmaSpace = (double) (5.0f * s + 1.0f);

        cv::Mat smoothed, twice;
        cv::bilateralFilter (working, smoothed, diameter, sigmaColour, sigmaSpace, cv::BORDER_REPLICATE);

        // Strong simplification needs a second pass to flatten textures the first one kept.
        if (s > 0.6f)
        {
            // The filter cannot work in place, hence the separate output image.
            cv::bilateralFilter (smoothed, twice, diameter, sigmaColour, sigmaSpace, cv::BORDER_REPLICATE);
            smoothed = twice;
        }

        cv::Mat lab8;
        cv::cvtColor (smoothed, lab8, cv::COLOR_RGB2Lab);

        cv::Mat lab (lab8.size(), CV_32FC3);

        // OpenCV's 8-bit Lab stores L stretched to 0 to 255 and shifts a and b by 128. Undoing
        // that turns white, stored as 255, 128, 128, into 100, 0, 0, so distances weigh the three
        // channels on their usual scale.
        for (int y = 0; y < lab8.rows; ++y)
        {
            auto* in = lab8.ptr<cv::Vec3b> (y);
            auto* out = lab.ptr<cv::Vec3f> (y);

            for (int x = 0; x < lab8.cols; ++x)
                out[x] = { in[x][0] * 100.0f / 255.0f, in[x][1] - 128.0f, in[x][2] - 128.0f };
        }

        return lab;
    }

    // Groups of touching cells that share a centre. The number in ofCell is the index into counts
    // and means, which have equal length once findComponents returns.
    struct Components
    {
        std::vector<int> ofCell;          // component per cell, -1 where transparent
        std::vector<int> counts;
        std::vector<cv::Vec3f> means;
    };

    // Flood-fills from each cell not yet taken, in row order. Two separate patches with the same
    // centre become two components. spread does not fit here because it would cross from one
    // centre into another.
    Components findComponents (const std::vector<int>& centreOfCell, const cv::Mat& lab, int width, int height)
    {
        Components c;
        c.ofCell.assign (centreOfCell.size(), -1);
        std::vector<cv::Vec3d> sums;
        auto* colours = lab.ptr<cv::Vec3f>();

        std::deque<int> queue;

        for (int start = 0; start < width * height; ++start)
        {
            if (centreOfCell[(size_t) start] < 0 || c.ofCell[(size_t) start] >= 0)
                continue;

            auto id = (int) c.counts.size();
            auto centre = centreOfCell[(size_t) start];
            c.counts.push_back (0);
            sums.emplace_back (0.0, 0.0, 0.0);

            c.ofCell[(size_t) start] = id;
            queue.push_back (start);

            while (! queue.empty())
            {
                auto cell = queue.front();
                queue.pop_front();
                // One component grows at a time, so the last entry is the one being filled.
                ++c.counts.back();
                sums.back() += cv::Vec3d (colours[cell][0], colours[cell][1], colours[cell][2]);

                forEachNeighbour (cell, width, height, [&] (int next)
                {
                    if (c.ofCell[(size_t) next] >= 0 || centreOfCell[(size_t) next] != centre)
                        return;

                    c.ofCell[(size_t) next] = id;
                    queue.push_back (next);
                });
            }
        }

        // The start cell is itself counted, so no count is zero here. Sums are kept in double and
        // narrowed after the division.
        for (size_t i = 0; i < sums.size(); ++i)
            c.means.emplace_back ((float) (sums[i][0] / c.counts[i]), (float) (sums[i][1] / c.counts[i]), (float) (sums[i][2] / c.counts[i]));

        return c;
    }

    /** Joins each component below the size limit to its most similar larger neighbour;
        returns the final component of every component. */
    std::vector<int> mergeSmallComponents (const Components& c, int width, int height, int sizeLimit, float maxDistance)
    {
        auto componentCount = c.counts.size();
        std::vector<int> best (componentCount, -1);
        std::vector<float> bestDistance (componentCount, std::numeric_limits<float>::max());

        // Offers v as a home for u and keeps the closest mean colour met so far; on equal distance
        // the neighbour met first stays.
        auto consider = [&] (int u, int v)
        {
            auto sizeU = c.counts[(size_t) u], sizeV = c.counts[(size_t) v];

            // Equal sizes may join towards the lower index alone, otherwise two components could
            // choose each other and the root search would not end. If 3 and 5 both have 4 cells, 5
            // may join 3 but 3 may not join 5.
            if (sizeU >= sizeLimit || sizeV < sizeU || (sizeV == sizeU && v > u))
                return;

            auto d = squaredDistance (c.means[(size_t) u], c.means[(size_t) v]);

            if (d < bestDistance[(size_t) u])
            {
                bestDistance[(size_t) u] = d;
                best[(size_t) u] = v;
            }
        };

        auto touch = [&] (int a, int b)
        {
            // Transparent cells have no component to join, and cells of the same component are not
            // a border.
            if (a < 0 || b < 0 || a == b)
                return;

            consider (a, b);
            consider (b, a);
        };

        // Looking right and down is enough to meet each pair of adjacent cells once, because touch
        // tries the join in both directions.
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                auto here = c.ofCell[(size_t) (y * width + x)];

                if (x + 1 < width)  touch (here, c.ofCell[(size_t) (y * width + x + 1)]);
                if (y + 1 < height) touch (here, c.ofCell[(size_t) ((y + 1) * width + x)]);
            }
        }

        // A component that is large enough, has no fitting neighbour or differs too much in colour
        // points to itself and so becomes a root.
        std::vector<int> target (componentCount);

        for (size_t i = 0; i < componentCount; ++i)
            target[i] = (best[i] >= 0 && bestDistance[i] < maxDistance * maxDistance) ? best[i] : (int) i;

        // A join always goes to a component at least as large, so chains cannot loop.
        std::vector<int> root (componentCount);

        for (size_t i = 0; i < componentCount; ++i)
        {
            auto r = (int) i;

            // Follows joins to their end: with 7 to 4 and 4 to 2, all three get root 2. Counts and
            // means are not updated on the way, so the colour limit holds for each link, not for
            // the whole chain.
            while (target[(size_t) r] != r)
                r = target[(size_t) r];

            root[i] = r;
        }

        return root;
    }
}

// Starts with the mean of a sample of the opaque cells, adds the sample farthest from the present
// centres until all are close to one, then refines the centres with k-means rounds. The result is
// empty when no cell is opaque.
std::vector<cv::Vec3f> quantizeLabColours (const cv::Mat& lab, const cv::Mat& opaque)
{
    const auto width = lab.cols, height = lab.rows;
    const auto cellCount = (double) width * (double) height;
    // Spaces the samples so that about maxSamples fit: 1024 x 768 cells give 192 cells per sample,
    // root 13.9, step 14 and offset 7. Grids of up to 4096 cells get step 1 and use each opaque
    // cell.
    const auto step = std::max (1, (int) std::ceil (std::sqrt (cellCount / (double) maxSamples)));
    const auto offset = step / 2;

    std::vector<cv::Vec3f> samples;
    bool anyOpaque = false;
    cv::Vec3f darkestColour, lightestColour;

    for (int y = 0; y < height; ++y)
    {
        auto* colours = lab.ptr<cv::Vec3f> (y);
        auto* mask = opaque.ptr<uchar> (y);

        for (int x = 0; x < width; ++x)
        {
            if (mask[x] == 0)
                continue;

            auto& c = colours[x];

            // Checked on each opaque cell, not just on sampled ones. The first opaque cell sets
            // both extremes, since there is nothing to compare with yet.
            if (! anyOpaque || c[0] < darkestColour[0])  darkestColour = c;
            if (! anyOpaque || c[0] > lightestColour[0]) lightestColour = c;
            anyOpaque = true;

            if (y % step == offset && x % step == offset && (int) samples.size() < maxSamples)
                samples.push_back (c);
        }
    }

    if (! anyOpaque)
        return {};

    // Keeps small black or white details in play when the sampling grid misses them. It also means
    // the list is not empty, so the mean below has something to divide by.
    samples.push_back (darkestColour);
    samples.push_back (lightestColour);

    cv::Vec3d sum (0.0, 0.0, 0.0);

    for (auto& s : samples)
        sum += cv::Vec3d (s[0], s[1], s[2]);

    std::vector<cv::Vec3f> centres { cv::Vec3f ((float) (sum[0] / (double) samples.size()),
                                                (float) (sum[1] / (double) samples.size()),
                                                (float) (sum[2] / (double) samples.size())) };
    // Holds each sample's distance to its closest centre so far, so each pass has to measure
    // against the newest centre alone.
    std::vector<float> nearest (samples.size(), std::numeric_limits<float>::max());

    while ((int) centres.size() < maxCentres)
    {
        int farthest = -1;
        float farthestDistance = 0.0f;

        for (size_t i = 0; i < samples.size(); ++i)
        {
            nearest[i] = std::min (nearest[i], squaredDistance (samples[i], centres.back()));

            if (farthest < 0 || nearest[i] > farthestDistance)
            {
                farthest = (int) i;
                farthestDistance = nearest[i];
            }
        }

        // Every sample now lies within one Lab unit of a centre. An image of a single colour stops
        // here with one centre.
        if (farthestDistance < 1.0f)
            break;

        centres.push_back (samples[(size_t) farthest]);
    }

    for (int round = 0; round < maxQuantizeRounds; ++round)
    {
        std::vector<cv::Vec3d> sums (centres.size(), cv::Vec3d (0.0, 0.0, 0.0));
        std::vector<int> counts (centres.size(), 0);

        for (auto& s : samples)
        {
            auto c = (size_t) nearestIndex (s, centres);
            sums[c] += cv::Vec3d (s[0], s[1], s[2]);
            ++counts[c];
        }

        double moved = 0.0;

        for (size_t c = 0; c < centres.size(); ++c)
        {
            // A centre that attracts no sample keeps its place, which avoids a division by zero.
            if (counts[c] == 0)
                continue;

            cv::Vec3f mean ((float) (sums[c][0] / counts[c]), (float) (sums[c][1] / counts[c]), (float) (sums[c][2] / counts[c]));
            moved += squaredDistance (mean, centres[c]);
            centres[c] = mean;
        }

        // moved sums the squared shifts of all centres; below 0.01 another round would hardly
        // change the assignment.
        if (moved < 0.01)
            break;
    }

    return centres;
}

RegionSimplification simplifyRegions (const cv::Mat& image, float strength, float edgePreservation)
{
    RegionSimplification result;

    if (image.empty() || image.dims != 2 || image.type() != CV_8UC4)
    {
        // Only error is filled in on this path; labels stays empty, which lookupRegion answers
        // with -1.
        result.error = "Region simplification requires an RGBA image and an optional byte mask.";
        return result;
    }

    // Infinite or NaN settings fall back to a middle value before clamping, as NaN would not
    // compare properly with the limits.
    const auto s = std::isfinite (strength) ? juce::jlimit (0.0f, 1.0f, strength) : 0.5f;
    const auto p = std::isfinite (edgePreservation) ? juce::jlimit (0.0f, 1.0f, edgePreservation) : 0.7f;

    auto opaque = averageDown (image, result.workingImage);
    fillUnderTransparency (result.workingImage, opaque);

    const auto width = result.workingImage.cols, height = result.workingImage.rows;
    result.labels = cv::Mat (height, width, CV_32SC1, cv::Scalar (-1));

    // A fully transparent image is not an error: labels are all -1, while regions and
    // nearestRegion stay empty.
    if (cv::countNonZero (opaque) == 0)
        return result;

    auto lab = smoothedLab (result.workingImage, s, p);
    auto centres = quantizeLabColours (lab, opaque);

    std::vector<int> centreOfCell ((size_t) width * (size_t) height, -1);
    auto* colours = lab.ptr<cv::Vec3f>();

    // Transparent cells keep -1 although they were given a colour, so they cannot become part of a
    // region.
    for (int i = 0; i < width * height; ++i)
        if (opaque.data[i] != 0)
            centreOfCell[(size_t) i] = nearestIndex (colours[i], centres);

    auto components = findComponents (centreOfCell, lab, width, height);

    const auto cellCount = (double) width * (double) height;
    // The limit grows with the square of the strength and with the grid area. At s = 1 on 1024 x
    // 1024 it is 112 cells, at s = 0.5 on 1024 x 768 it is 22, and at s = 0 it is 2, so that just
    // single cells may join.
    const auto sizeLimit = (int) std::floor (110.0 * s * s * cellCount / 1048576.0) + 2;
    // Runs from 55 at p = 0 down to 12 at p = 1, so stronger edge preservation lets fewer colours
    // merge; p = 0.7 gives 24.9.
    const auto maxDistance = 55.0f - 43.0f * p;
    auto root = mergeSmallComponents (components, width, height, sizeLimit, maxDistance);

    std::vector<int> regionOfComponent (root.size(), -1);
    std::vector<cv::Vec3d> sums;

    // Numbers regions from 0 without gaps, in the order their first component appears. Components
    // with the same root share one entry.
    for (size_t i = 0; i < root.size(); ++i)
    {
        auto& region = regionOfComponent[(size_t) root[i]];

        if (region < 0)
        {
            region = (int) result.regions.size();
            result.regions.emplace_back();
            sums.emplace_back (0.0, 0.0, 0.0);
        }

        auto count = components.counts[i];
        auto& mean = components.means[i];
        result.regions[(size_t) region].pixelCount += count;
        // Mean times count restores the component's colour sum, so the region mean is weighted by
        // size: 3 cells at L 40 and 1 cell at L 80 give 50.
        sums[(size_t) region] += cv::Vec3d (mean[0] * (double) count, mean[1] * (double) count, mean[2] * (double) count);
    }

    for (size_t r = 0; r < result.regions.size(); ++r)
    {
        auto& region = result.regions[r];
        region.meanL = (float) (sums[r][0] / region.pixelCount);
        region.meanA = (float) (sums[r][1] / region.pixelCount);
        region.meanB = (float) (sums[r][2] / region.pixelCount);
    }

    auto* labels = result.labels.ptr<juce::int32>();

    for (int i = 0; i < width * height; ++i)
    {
        auto component = components.ofCell[(size_t) i];

        if (component >= 0)
            labels[i] = regionOfComponent[(size_t) root[(size_t) component]];
    }

    // A deep copy, so filling it leaves the -1 entries in labels, which lookupRegion depends on.
    result.nearestRegion = result.labels.clone();
    auto* nearest = result.nearestRegion.ptr<juce::int32>();
    std::vector<char> visited ((size_t) width * (size_t) height, 0);
    std::deque<int> queue;

    for (int i = 0; i < width * height; ++i)
    {
        if (labels[i] >= 0)
        {
            visited[(size_t) i] = 1;
            queue.push_back (i);
        }
    }

    // At least one cell is labelled by now and the grid is connected, so no -1 remains in
    // nearestRegion.
    spread (queue, visited, width, height, [nearest] (int from, int to) { nearest[to] = nearest[from]; });
    return result;
}

// Converts an index on the destination grid into a place on the source grid, lining up cell
// centres. From 8 cells onto 4, index 3 gives 4 * 3.5 / 8 - 0.5 = 1.25 and nearest 1; index 0
// gives -0.25 and is clamped to 0. A size of zero or less yields 0 for both fields.
SampleCoordinate mapSampleCoordinate (juce::int32 index, juce::int32 sourceSize, juce::int32 destinationSize)
{
    SampleCoordinate c;

    if (sourceSize <= 0 || destinationSize <= 0)
        return c;

    auto position = (float) sourceSize * ((float) index + 0.5f) / (float) destinationSize - 0.5f;
    c.position = juce::jlimit (0.0f, (float) (sourceSize - 1), position);
    c.nearest = juce::jmin ((juce::int32) (c.position + 0.5f), sourceSize - 1);
    return c;
}

// Tries three answers in turn: the label straight under the pixel if the grids match, the best of
// the surrounding 3 x 3 cells, then the region stored in nearestRegion. Coordinates must lie
// inside the label grid.
juce::int32 lookupRegion (const RegionSimplification& simplification, const juce::uint8* pixel,
                          SampleCoordinate column, SampleCoordinate row, bool gridsDiffer)
{
    auto& labels = simplification.labels;

    if (labels.empty() || pixel[3] == 0)
        return -1;

    if (! gridsDiffer)
    {
        auto label = labels.at<juce::int32> (row.nearest, column.nearest);

        if (label >= 0)
            return label;
    }

    int best = -1;
    auto bestCost = std::numeric_limits<float>::max();

    for (int y = juce::jmax (0, row.nearest - 1); y <= juce::jmin (labels.rows - 1, row.nearest + 1); ++y)
    {
        for (int x = juce::jmax (0, column.nearest - 1); x <= juce::jmin (labels.cols - 1, column.nearest + 1); ++x)
        {
            auto label = labels.at<juce::int32> (y, x);

            if (label < 0)
                continue;

            auto& colour = simplification.workingImage.at<cv::Vec3b> (y, x);
            auto dx = (float) x - column.position, dy = (float) y - row.position;
            auto dr = (float) pixel[0] - colour[0], dg = (float) pixel[1] - colour[1], db = (float) pixel[2] - colour[2];
            // Weighs place against colour: being one cell away costs 700, as much as a difference
            // of about 26 in one colour channel. A cell of the right colour can thus beat a closer
            // one across an edge.
            auto cost = 700.0f * (dx * dx + dy * dy) + dr * dr + dg * dg + db * db;

            if (cost < bestCost)
            {
                bestCost = cost;
                best = label;
            }
        }
    }

    if (best >= 0)
        return best;

    // Without any region there is nothing to fall back on, although labels itself is not empty.
    if (simplification.nearestRegion.empty())
        return -1;

    return simplification.nearestRegion.at<juce::int32> (row.nearest, column.nearest);
}
