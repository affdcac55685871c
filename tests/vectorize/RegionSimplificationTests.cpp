/*
 * Checks the reduction of an RGBA picture to a small working grid of labelled colour regions, and
 * the helpers around it: colour quantizing in Lab, mapping of sample positions between grids, and
 * the lookup that gives an output pixel its region. The main call returns a filled working image,
 * labels with -1 in transparent cells, a grid naming the nearest region even there, and the list
 * of regions. The lookup later reads the first three together, so the tests pin how they agree.
 * Matrices are addressed row first, while the lookup takes the column first.
 */
#include "vectorize/RegionSimplification.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

namespace
{
    const cv::Vec4b transparent { 0, 0, 0, 0 };

    // Takes the width first, unlike the matrix constructor it calls, which wants rows before
    // columns.
    cv::Mat rgbaImage (int width, int height, cv::Vec4b fill)
    {
        return cv::Mat (height, width, CV_8UC4, cv::Scalar (fill[0], fill[1], fill[2], fill[3]));
    }

    cv::Vec4b grey (int level) { return { (uchar) level, (uchar) level, (uchar) level, 255 }; }
}

TEST (SimplifyRegions, RefusesImagesThatAreNotRgba)
{
    // An empty matrix, three channels, and four channels of floats: both the channel count and the
    // byte depth have to match.
    const cv::Mat cases[] = { cv::Mat(), cv::Mat (8, 8, CV_8UC3, cv::Scalar (1, 2, 3)), cv::Mat (8, 8, CV_32FC4, cv::Scalar (1, 2, 3, 4)) };

    for (auto& image : cases)
    {
        auto result = simplifyRegions (image, 0.5f, 0.7f);
        EXPECT_EQ (juce::String ("Region simplification requires an RGBA image and an optional byte mask."), result.error);
        EXPECT_TRUE (result.workingImage.empty());
        EXPECT_TRUE (result.labels.empty());
        EXPECT_TRUE (result.regions.empty());
    }
}

TEST (SimplifyRegions, WorkingGridIsAtMost1024OnTheLongerSide)
{
    struct Case { int width, height, workingWidth, workingHeight; };
    // The shorter side is scaled by the same factor: 1000 x 1024 / 3000 is 341.3, giving 341. For
    // 3000 x 2 it is 0.68, which must come out as 1, since a side of 0 would leave no grid.
    // Pictures within the limit are not enlarged.
    const Case cases[] = { { 2048, 1000, 1024, 500 }, { 700, 500, 700, 500 }, { 1000, 3000, 341, 1024 }, { 3000, 2, 1024, 1 } };

    for (auto& c : cases)
    {
        // Transparent pictures stop before the filters, so large sizes stay quick.
        auto result = simplifyRegions (rgbaImage (c.width, c.height, transparent), 0.5f, 0.7f);
        EXPECT_TRUE (result.error.isEmpty());
        EXPECT_EQ (c.workingWidth, result.workingImage.cols) << c.width << "x" << c.height;
        EXPECT_EQ (c.workingHeight, result.workingImage.rows) << c.width << "x" << c.height;
        EXPECT_EQ (result.workingImage.size(), result.labels.size());
        // Adding one turns each -1 into zero, so a count of zero proves that no cell has a label.
        EXPECT_EQ (0, cv::countNonZero (result.labels + 1));
        EXPECT_TRUE (result.regions.empty());
        EXPECT_TRUE (result.nearestRegion.empty());
    }
}

TEST (SimplifyRegions, AveragesDownByAlphaWeight)
{
    // Each 2 by 2 box of the source holds one opaque red pixel and three transparent blue ones.
    cv::Mat source (2048, 4, CV_8UC4, cv::Scalar (0, 0, 255, 0));

    // A plain mean of each box would be about (64, 0, 191), mostly the blue that nobody can see.
    // Weighted by alpha, the transparent pixels drop out and pure red is left.
    for (int y = 0; y < source.rows; y += 2)
        for (int x = 0; x < source.cols; x += 2)
            source.at<cv::Vec4b> (y, x) = { 255, 0, 0, 255 };

    auto result = simplifyRegions (source, 0.0f, 0.7f);
    ASSERT_EQ (2, result.workingImage.cols);
    ASSERT_EQ (1024, result.workingImage.rows);
    EXPECT_EQ (cv::Vec3b (255, 0, 0), result.workingImage.at<cv::Vec3b> (500, 1));
    // The opaque quarter of each box is enough for its cell to count as part of the region.
    EXPECT_EQ (1u, result.regions.size());
}

TEST (SimplifyRegions, TransparentHoleIsFilledButNotLabelled)
{
    const cv::Vec4b red { 220, 20, 30, 255 };
    auto image = rgbaImage (40, 40, transparent);
    cv::circle (image, { 20, 20 }, 15, cv::Scalar (red[0], red[1], red[2], red[3]), cv::FILLED);
    // Cuts a transparent hole into the disc, leaving a ring between radius 4 and 15. The cell at
    // row 20, column 10 lies in it, 10 from the centre.
    cv::circle (image, { 20, 20 }, 4, cv::Scalar (0, 0, 0, 0), cv::FILLED);

    auto result = simplifyRegions (image, 0.5f, 0.7f);
    ASSERT_TRUE (result.error.isEmpty());
    ASSERT_EQ (1u, result.regions.size());

    // Transparent cells take on the region's colour both in the hole and outside the disc,
    // although their labels stay -1.
    EXPECT_EQ (cv::Vec3b (220, 20, 30), result.workingImage.at<cv::Vec3b> (20, 20));
    EXPECT_EQ (cv::Vec3b (220, 20, 30), result.workingImage.at<cv::Vec3b> (0, 0));
    EXPECT_EQ (-1, result.labels.at<int> (20, 20));
    EXPECT_EQ (-1, result.labels.at<int> (0, 0));
    EXPECT_EQ (0, result.labels.at<int> (20, 10));
    EXPECT_EQ (0, result.nearestRegion.at<int> (20, 20));
    EXPECT_EQ (0, result.nearestRegion.at<int> (0, 0));
    // Reshaped to one row a pixel, column 3 holds the alpha values, so the region's size must
    // equal the number of pixels that are not fully transparent. The reshape relies on the matrix
    // being continuous, as a freshly made one is.
    EXPECT_EQ (cv::countNonZero (image.reshape (1, 40 * 40).col (3)), result.regions[0].pixelCount);
}

TEST (SimplifyRegions, SplitsFlatColoursIntoRegions)
{
    // Left half black, right half white: two regions in order of discovery, nearest in Lab.
    auto image = rgbaImage (30, 20, grey (0));
    image.colRange (15, 30).setTo (cv::Scalar (255, 255, 255, 255));

    auto result = simplifyRegions (image, 0.5f, 0.7f);
    ASSERT_EQ (2u, result.regions.size());
    // Each half is 15 x 20 = 300 cells.
    EXPECT_EQ (300, result.regions[0].pixelCount);
    EXPECT_EQ (300, result.regions[1].pixelCount);
    EXPECT_NEAR (0.0f, result.regions[0].meanL, 0.5f);
    EXPECT_NEAR (100.0f, result.regions[1].meanL, 0.5f);
    // Columns 14 and 15 are the last black and the first white one: the border must not move by
    // even a cell.
    EXPECT_EQ (0, result.labels.at<int> (10, 14));
    EXPECT_EQ (1, result.labels.at<int> (10, 15));
}

TEST (SimplifyRegions, MergesSmallComponentsIntoCloseLargerNeighbours)
{
    // Two single opaque cells side by side: both are below the size limit of 2, and only
    // the later one may join the earlier; they join when their colours are close enough.
    struct Case { const char* name; int left, right; float edgePreservation; size_t regions; };
    // The last two cases use the same pair of greys and differ only in edge preservation, so a
    // higher value means a tighter colour limit for joining.
    const Case cases[] = {
        { "close greys join",            100, 115, 0.7f, 1 },
        { "black and white stay apart",  0,   255, 0.7f, 2 },
        { "tight limit keeps them apart", 100, 140, 1.0f, 2 },
        { "loose limit joins them",      100, 140, 0.0f, 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto image = rgbaImage (6, 5, transparent);
        image.at<cv::Vec4b> (2, 2) = grey (c.left);
        image.at<cv::Vec4b> (2, 3) = grey (c.right);

        auto result = simplifyRegions (image, 0.0f, c.edgePreservation);
        ASSERT_TRUE (result.error.isEmpty());
        ASSERT_EQ (c.regions, result.regions.size());
        EXPECT_EQ (0, result.labels.at<int> (2, 2));
        // With one region the right cell has label 0 like the left one, with two it has label 1.
        EXPECT_EQ ((int) c.regions - 1, result.labels.at<int> (2, 3));

        if (c.regions == 1)
            EXPECT_EQ (2, result.regions[0].pixelCount);
    }
}

TEST (SimplifyRegions, LoneSmallComponentStaysItsOwnRegion)
{
    // A lone opaque cell beside a transparent field has no neighbour to join.
    auto image = rgbaImage (5, 5, transparent);
    image.at<cv::Vec4b> (1, 1) = grey (30);
    // The two cells do not touch, not even diagonally, because (2, 2) lies between them.
    image.at<cv::Vec4b> (3, 3) = grey (200);

    // An edge preservation of 0 is the setting that joined the greys 100 and 140 above, so here it
    // is the gap that keeps the cells apart.
    auto result = simplifyRegions (image, 1.0f, 0.0f);
    ASSERT_EQ (2u, result.regions.size());
    EXPECT_EQ (1, result.regions[0].pixelCount);
    EXPECT_EQ (1, result.regions[1].pixelCount);
    // Each transparent corner takes the region of the opaque cell next to it.
    EXPECT_EQ (1, result.nearestRegion.at<int> (4, 4));
    EXPECT_EQ (0, result.nearestRegion.at<int> (0, 0));
}

TEST (QuantizeLabColours, FindsTheDistinctColoursOfTheOpaqueCells)
{
    // The first centre is the mean of all samples; it keeps its place when the colours
    // themselves become centres, so n distinct colours give n + 1 centres.
    struct Case { std::vector<cv::Vec3f> colours; size_t expected; };
    // A single colour is its own mean, so it gives one centre and not two. With 10 and 90 the mean
    // lies near 50 and stays as a third centre beside them.
    const Case cases[] = {
        { { { 50.0f, 0.0f, 0.0f } }, 1 },
        { { { 10.0f, 0.0f, 0.0f }, { 90.0f, 0.0f, 0.0f } }, 3 },
        { { { 10.0f, 0.0f, 0.0f }, { 50.0f, 60.0f, 20.0f }, { 90.0f, -40.0f, 30.0f } }, 4 },
    };

    for (auto& c : cases)
    {
        cv::Mat lab (16, 16, CV_32FC3), opaque (16, 16, CV_8UC1, cv::Scalar (1));

        for (int y = 0; y < 16; ++y)
            lab.row (y).setTo (cv::Scalar (c.colours[(size_t) y % c.colours.size()][0],
                                           c.colours[(size_t) y % c.colours.size()][1],
                                           c.colours[(size_t) y % c.colours.size()][2]));

        // A transparent cell far from every colour must not attract a centre.
        lab.at<cv::Vec3f> (0, 0) = { 0.0f, 100.0f, -100.0f };
        // The mask alone hides this cell. If it were sampled, it would be one more distinct colour
        // and the expected count would be wrong.
        opaque.at<uchar> (0, 0) = 0;

        auto centres = quantizeLabColours (lab, opaque);
        ASSERT_EQ (c.expected, centres.size());

        for (auto& colour : c.colours)
        {
            // The count alone would also pass with misplaced centres, so each colour must have a
            // centre practically on top of it.
            auto nearest = std::numeric_limits<float>::max();

            for (auto& centre : centres)
                nearest = std::min (nearest, (float) cv::norm (centre - colour));

            EXPECT_LT (nearest, 0.01f);
        }
    }
}

TEST (QuantizeLabColours, KeepsAtMost64Centres)
{
    cv::Mat lab (100, 100, CV_32FC3), opaque (100, 100, CV_8UC1, cv::Scalar (1));

    // Gives 10000 distinct colours, far more than the limit, so the cap and not the number of
    // colours decides the result.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            lab.at<cv::Vec3f> (y, x) = { (float) x, (float) (y - 50) * 2.0f, 0.0f };

    EXPECT_EQ (64u, quantizeLabColours (lab, opaque).size());
    // Without an opaque cell there is no sample to take a mean of, and the answer is an empty
    // list.
    EXPECT_TRUE (quantizeLabColours (lab, cv::Mat (100, 100, CV_8UC1, cv::Scalar (0))).empty());
}

TEST (MapSampleCoordinate, MapsCentresAndClamps)
{
    struct Case { int index, source, destination, nearest; float position; };
    // The position is (index + 0.5) x source / destination - 0.5, held between 0 and source - 1.
    // Index 3 from 200 to 100 gives 3.5 x 0.5 - 0.5 = 1.25. Index 0 would give -0.25 and becomes
    // 0, index 199 would give 99.25 and becomes 99. A position halfway between cells, such as 2.5,
    // takes the upper one as nearest.
    const Case cases[] = {
        { 0,   100, 200, 0,  0.0f },
        { 3,   100, 200, 1,  1.25f },
        { 199, 100, 200, 99, 99.0f },
        { 5,   10,  10,  5,  5.0f },
        { 1,   4,   2,   3,  2.5f },
        { 0,   1,   1600, 0, 0.0f },
    };

    for (auto& c : cases)
    {
        auto mapped = mapSampleCoordinate (c.index, c.source, c.destination);
        EXPECT_EQ (c.nearest, mapped.nearest) << c.index << " " << c.source << " " << c.destination;
        EXPECT_FLOAT_EQ (c.position, mapped.position) << c.index << " " << c.source << " " << c.destination;
    }
}

TEST (LookupRegion, PicksTheCellClosestInPlaceAndColour)
{
    // A 3 by 3 region grid: left column region 0 (dark), the rest region 1 (light),
    // the bottom right cell transparent.
    RegionSimplification grid;
    // The bottom right cell has no label, but the nearest-region grid below names region 1 for it,
    // as the simplification itself does for transparent cells.
    grid.labels = (cv::Mat_<int> (3, 3) << 0, 1, 1,
                                            0, 1, 1,
                                            0, 1, -1);
    grid.nearestRegion = (cv::Mat_<int> (3, 3) << 0, 1, 1,
                                                   0, 1, 1,
                                                   0, 1, 1);
    grid.workingImage = cv::Mat (3, 3, CV_8UC3, cv::Scalar (230, 230, 230));
    grid.workingImage.col (0).setTo (cv::Scalar (20, 20, 20));

    const juce::uint8 dark[] = { 25, 25, 25, 255 };
    const juce::uint8 light[] = { 225, 225, 225, 255 };
    const juce::uint8 clear[] = { 25, 25, 25, 0 };
    const juce::uint8 mid[] = { 125, 125, 125, 255 };

    // Builds a coordinate straight from a position, rounding halves up as the mapping does. The
    // cast truncates, so this holds for positions from zero up.
    auto at = [] (float position) { SampleCoordinate c; c.position = position; c.nearest = (int) (position + 0.5f); return c; };

    struct Case { const char* name; const juce::uint8* pixel; float column, row; bool differ; int expected; };
    // With equal grids the cell decides, so a light pixel on the dark column still gets region 0.
    // At column 0.5 both regions are equally far, and colour settles it. The mid grey 125 is 105
    // away from both 20 and 230, so there the place settles it. A transparent pixel gets -1
    // whatever lies under it.
    const Case cases[] = {
        { "same grids use the cell",          light, 0.0f, 0.0f, false, 0 },
        { "same grids, transparent cell",     dark,  2.0f, 2.0f, false, 1 },
        { "transparent pixel",                clear, 0.0f, 0.0f, false, -1 },
        { "finer grid, colour decides",       light, 0.5f, 1.0f, true,  1 },
        { "finer grid, colour decides again", dark,  0.5f, 1.0f, true,  0 },
        { "finer grid, place decides",        mid,   0.0f, 1.0f, true,  0 },
    };

    for (auto& c : cases)
        EXPECT_EQ (c.expected, lookupRegion (grid, c.pixel, at (c.column), at (c.row), c.differ)) << c.name;

    // A block with no labelled cell answers from the nearest-region grid.
    RegionSimplification sparse;
    // The one labelled cell is in the far corner, out of reach of a lookup at (3, 3).
    sparse.labels = cv::Mat (5, 5, CV_32SC1, cv::Scalar (-1));
    sparse.labels.at<int> (0, 0) = 4;
    sparse.nearestRegion = cv::Mat (5, 5, CV_32SC1, cv::Scalar (4));
    sparse.workingImage = cv::Mat (5, 5, CV_8UC3, cv::Scalar (0, 0, 0));
    EXPECT_EQ (4, lookupRegion (sparse, dark, at (3.0f), at (3.0f), true));

    // With no fallback grid, or with no grids at all, the answer is -1 and empty matrices must not
    // be read.
    sparse.nearestRegion = cv::Mat();
    EXPECT_EQ (-1, lookupRegion (sparse, dark, at (3.0f), at (3.0f), true));
    EXPECT_EQ (-1, lookupRegion (RegionSimplification(), dark, at (0.0f), at (0.0f), false));
}
