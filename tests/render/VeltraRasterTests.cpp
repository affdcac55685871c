/*
 * Checks how outlines and fills become pixel rasters, and how those rasters then answer questions
 * about colour, distance and cover. makePartRaster and makeFillRaster build the pixels;
 * prepareRaster then adds the mean colour, a distance map and a coarse block map derived from the
 * coverage. Lookups such as rasterColourAt and coverageBlockAt read the result, so the block tests
 * prepare their raster first, while the colour tests fill in a bare Raster by hand. Expected
 * values are mostly worked out from the size in units, the resolution and a margin of three
 * pixels.
 */
#include "render/VeltraAssemblyRender_Raster.h"

#include "render/VeltraAssemblyRender_Develop.h"
#include "render/RenderTestScenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace VeltraAssemblyRender;
using RenderTestScenes::rectangle;

namespace
{
    // Position and size are in outline units, not pixels. The resolution handed to makePartRaster
    // scales them, so a side of 10 at 14 pixels per unit covers 140 pixels.
    VeltraAssemblyPart square (double x, double y, double w, double h, juce::FillType fill = juce::FillType (juce::Colours::white))
    {
        return RenderTestScenes::part (0, rectangle (x, y, w, h), std::move (fill), 0, 3);
    }

    // Pixels are stored row by row, three bytes each, with no padding between rows. The bytes
    // widen to int so that a failed check prints numbers instead of characters. There is no bounds
    // check: i and j must lie inside the raster.
    std::array<int, 3> colourAt (const Raster& r, int i, int j)
    {
        const auto* p = r.colour.data() + ((size_t) j * (size_t) r.width + (size_t) i) * 3;
        return { p[0], p[1], p[2] };
    }

    // One byte per pixel in the same row order as the colours. Rasters from makeFillRaster hold no
    // coverage, so this works only on part rasters.
    int coverageAt (const Raster& r, int i, int j)   { return r.coverage[(size_t) j * (size_t) r.width + (size_t) i]; }
}

TEST (VeltraRasterTest, PartRasterSpansTheOutlineWithThreePixelsOfMargin)
{
    struct Case { double x, y, w, h, s; int width, height; double originX, originY; };
    // Both edges are scaled, then rounded outwards to whole pixels, and three pixels are added on
    // each side. In the third case x runs from -10 to -5 px, so the width is 5 + 6 = 11 and the
    // origin is (-10 - 3) / 2 units. In the second, 0.7 to 140.7 px widens to 0 to 141, giving
    // 147.
    const Case cases[] = {
        { 0, 0, 10, 10, 14, 146, 146, -3.0 / 14, -3.0 / 14 },
        { 0.05, 0, 10, 10, 14, 147, 146, -3.0 / 14, -3.0 / 14 },      // floor (0.7) = 0: the edge falls 0.7 px into pixel 3
        { -5, 20, 2.5, 1, 2, 11, 8, -13.0 / 2, 37.0 / 2 },
        { 0, 0, 100, 50, 14, 1406, 706, -3.0 / 14, -3.0 / 14 },
    };

    for (const auto& c : cases)
    {
        const auto raster = makePartRaster (square (c.x, c.y, c.w, c.h), c.s);
        // A fatal check, because the lines below dereference the pointer.
        ASSERT_NE (nullptr, raster);
        EXPECT_EQ (c.width, raster->width) << c.x << "," << c.y;
        EXPECT_EQ (c.height, raster->height) << c.x << "," << c.y;
        EXPECT_DOUBLE_EQ (c.originX, raster->originX);
        EXPECT_DOUBLE_EQ (c.originY, raster->originY);
        EXPECT_EQ (c.s, raster->pixelsPerUnit);
        EXPECT_EQ ((size_t) c.width * (size_t) c.height, raster->coverage.size());
        EXPECT_EQ ((size_t) c.width * (size_t) c.height * 3, raster->colour.size());
        // A new raster has coverage and colour only; the distances come later, from prepareRaster.
        EXPECT_TRUE (raster->distanceMap.empty());
        EXPECT_FALSE (raster->prepared);
    }

    const auto raster = makePartRaster (square (0, 0, 10, 10), 14);
    EXPECT_EQ (0, coverageAt (*raster, 0, 0));
    EXPECT_EQ (0, coverageAt (*raster, 2, 70));
    EXPECT_EQ (255, coverageAt (*raster, 3, 70));       // the outline starts exactly at pixel 3
    EXPECT_EQ (255, coverageAt (*raster, 73, 73));
    // The last solid pixel is 3 + 140 - 1 = 142, so 143 already belongs to the far margin.
    EXPECT_EQ (255, coverageAt (*raster, 142, 142));
    EXPECT_EQ (0, coverageAt (*raster, 143, 142));

    // Half a pixel of outline gives half coverage.
    const auto half = makePartRaster (square (0.05, 0, 10, 10), 14);
    // The outline starts 0.7 px into pixel 3 and covers the remaining 0.3 of it: 0.3 x 255 = 76.5.
    // The tolerance leaves room for the rasteriser's own rounding.
    EXPECT_NEAR (77, coverageAt (*half, 3, 70), 3);
    EXPECT_EQ (255, coverageAt (*half, 4, 70));

    // An empty outline is a 6 x 6 raster with nothing in it.
    const auto empty = makePartRaster (VeltraAssemblyPart(), 14);
    // No outline leaves only the margins, 3 + 3 pixels each way, so callers still get a usable
    // raster and not a null pointer.
    EXPECT_EQ (6, empty->width);
    EXPECT_EQ (6, empty->height);
    EXPECT_EQ (std::vector<std::uint8_t> (36, 0), empty->coverage);
}

TEST (VeltraRasterTest, FacesShowFillEngravingAndTheWoodToneWhereTheFillIsClear)
{
    juce::Path engraving;
    engraving.addRectangle (2.0f, 2.0f, 4.0f, 4.0f);

    struct Case { juce::FillType fill; bool engraved; std::array<int, 3> inside, engravedPixel; };
    // A fully transparent fill shows the tone 173, 130, 78 instead of black, and engraving blends
    // over whichever tone is there. For the last case that is 173 + (50 - 173) x 192 / 255 = 80.4
    // in red. Cases without engraving expect the same colour at both places.
    const Case cases[] = {
        { juce::FillType (juce::Colours::white), false, { 255, 255, 255 }, { 255, 255, 255 } },
        // 255 + (50 - 255) x 192 / 255 = 100.6, and likewise for green and blue
        { juce::FillType (juce::Colours::white), true, { 255, 255, 255 }, { 101, 87, 74 } },
        { juce::FillType (juce::Colour (0xff204080)), true, { 32, 64, 128 }, { 46, 40, 43 } },
        { juce::FillType (juce::Colours::transparentBlack), false, { 173, 130, 78 }, { 173, 130, 78 } },
        { juce::FillType (juce::Colours::transparentBlack), true, { 173, 130, 78 }, { 80, 56, 31 } },
    };

    for (const auto& c : cases)
    {
        auto part = square (0, 0, 10, 10, c.fill);

        if (c.engraved)
            part.engraving = engraving;

        const auto raster = makePartRaster (part, 10);
        // At 10 pixels per unit, 3 + 80 is the pixel at 8 units, outside the engraved square from
        // 2 to 6, and 3 + 40 is the one at 4 units, well inside it.
        const auto inside = colourAt (*raster, 3 + 80, 3 + 80);
        const auto engravedPixel = colourAt (*raster, 3 + 40, 3 + 40);

        for (int k = 0; k < 3; ++k)
        {
            EXPECT_NEAR (c.inside[(size_t) k], inside[(size_t) k], 1) << k;
            EXPECT_NEAR (c.engravedPixel[(size_t) k], engravedPixel[(size_t) k], 2) << k;
        }
    }
}

TEST (VeltraRasterTest, FillRastersPaintFromTheFillsOwnOrigin)
{
    struct Case { double length, breadth, s; int width, height; };
    // Fill rasters have no margin, so 300 x 5 gives exactly 1500. Neither side drops below 2
    // pixels, even for zero or negative lengths; a raster one pixel high would show only its first
    // pixel in rasterColourAt.
    const Case cases[] = {
        { 0.01, 0.01, 14, 2, 2 },
        { 300, 40, 5, 1500, 200 },
        { 0, 0, 3, 2, 2 },
        { -5, 10, 3, 2, 30 },
    };

    for (const auto& c : cases)
    {
        const auto raster = makeFillRaster (juce::FillType (juce::Colours::red), c.length, c.breadth, c.s);
        EXPECT_EQ (c.width, raster->width) << c.length;
        EXPECT_EQ (c.height, raster->height) << c.length;
        EXPECT_EQ (0.0, raster->originX);
        EXPECT_EQ (0.0, raster->originY);
        EXPECT_TRUE (raster->coverage.empty());
        // The far corner shows that the fill reaches the last pixel, including where the size was
        // raised to the minimum.
        EXPECT_EQ ((std::array<int, 3> { 255, 0, 0 }), colourAt (*raster, raster->width - 1, raster->height - 1));
    }

    // A gradient fill starts at the strip's own corner, whatever part it belongs to.
    const juce::FillType gradient (juce::ColourGradient (juce::Colours::black, 0, 0, juce::Colours::white, 10, 0, false));
    const auto strip = makeFillRaster (gradient, 20, 2, 2);
    // Pixel centres decide the shade: pixel 10 at 2 pixels per unit sits at 10.5 / 2 = 5.25 of the
    // gradient's 10 units, a little over half way. Pixel 39 lies past the end, where the gradient
    // stays white.
    EXPECT_LT (colourAt (*strip, 0, 0)[0], 20);
    EXPECT_NEAR (128, colourAt (*strip, 10, 0)[0], 30);
    EXPECT_EQ (255, colourAt (*strip, 39, 0)[0]);
}

TEST (VeltraRasterTest, HugeLayoutsGetCoarserRastersNeverPastTheSideLimit)
{
    struct Case { double w, h, s; bool lowered; };
    // The margin counts towards the limit: 4090 x 2 + 6 = 8186 fits, while 4100 x 2 + 6 = 8206
    // does not. The last case checks that the height alone can lower the resolution.
    const Case cases[] = {
        { 2000, 10, 2, false },         // an ordinary large layout keeps its resolution
        { 4090, 10, 2, false },         // 8186 px: still fits
        { 4100, 10, 2, true },
        { 10000, 10, 2, true },         // a 10 m document
        { 10, 10000, 14, true },
    };

    for (const auto& c : cases)
    {
        const auto raster = makePartRaster (square (0, 0, c.w, c.h), c.s);
        EXPECT_LE (raster->width, maxRasterSide) << c.w;
        EXPECT_LE (raster->height, maxRasterSide) << c.w;
        // The resolution used can be lower than the one asked for, so code that maps units to
        // pixels must read pixelsPerUnit from the raster.
        EXPECT_EQ (c.lowered, raster->pixelsPerUnit < c.s) << c.w;

        // The raster still covers the whole outline.
        EXPECT_LE (raster->originX, 0.0);
        EXPECT_GE (raster->originX + raster->width / raster->pixelsPerUnit, c.w);
        EXPECT_GE (raster->originY + raster->height / raster->pixelsPerUnit, c.h);
    }

    const auto strip = makeFillRaster (juce::FillType (juce::Colours::red), 10000, 40, 2);
    EXPECT_LE (strip->width, maxRasterSide);
    // The strip may end up to one of its own pixels short of the full length.
    EXPECT_GE (strip->width / strip->pixelsPerUnit, 10000 - 1.0 / strip->pixelsPerUnit);
}

TEST (VeltraRasterTest, ChamferDistancesStepThreeStraightAndFourDiagonally)
{
    std::vector<std::uint8_t> coverage (5 * 5, 0);
    coverage[2 * 5 + 2] = 128;      // solid from 128 on
    coverage[0] = 127;              // not solid

    // Only the centre counts as a source. A corner is two diagonal steps away, 4 + 4 = 8, and the
    // pixel beside it is one diagonal and one straight step, 4 + 3 = 7. If the 127 at index 0
    // counted as solid, that corner would read 0.
    const auto d = chamferDistance (coverage, 5, 5);
    const std::vector<std::uint16_t> expected {
        8, 7, 6, 7, 8,
        7, 4, 3, 4, 7,
        6, 3, 0, 3, 6,
        7, 4, 3, 4, 7,
        8, 7, 6, 7, 8,
    };
    EXPECT_EQ (expected, d);

    // With no solid pixel every distance keeps the starting value 60000, which leaves room to add
    // a step of 3 or 4 without wrapping 16 bits. Sizes of zero or below give an empty result.
    EXPECT_EQ (std::vector<std::uint16_t> (6, 60000), chamferDistance (std::vector<std::uint8_t> (6, 0), 3, 2));
    EXPECT_TRUE (chamferDistance (coverage, 0, 5).empty());
    EXPECT_TRUE (chamferDistance (coverage, 5, -1).empty());
}

TEST (VeltraRasterTest, PreparationFillsDistancesAndMeanOnce)
{
    auto raster = makePartRaster (square (0, 0, 10, 10, juce::FillType (juce::Colour (0xff808080))), 2);
    prepareRaster (*raster);

    ASSERT_TRUE (raster->prepared);
    ASSERT_EQ (raster->coverage.size(), raster->distanceMap.size());
    const auto table = srgbToLinearTable();
    // The mean is held in linear light, so byte 128 must come back as its decoded table value and
    // not as 128 / 255.
    EXPECT_NEAR (table[128], raster->meanColour.x, 1e-9);
    EXPECT_NEAR (table[128], raster->meanColour.z, 1e-9);

    // Distances are whole pixels: the margin's outer ring lies 3 pixels from the square.
    EXPECT_EQ (3, raster->distanceMap[0 * (size_t) raster->width + 10]);
    // The square starts at pixel 3, so column 2 is one straight step away: 3 chamfer units make
    // one whole pixel.
    EXPECT_EQ (1, raster->distanceMap[10 * (size_t) raster->width + 2]);
    EXPECT_EQ (0, raster->distanceMap[10 * (size_t) raster->width + 10]);

    // A second preparation keeps what the first found.
    std::fill (raster->colour.begin(), raster->colour.end(), (std::uint8_t) 255);
    // The colours are all white by now, so a mean computed again would come out as 1. Code that
    // changes the pixels of a prepared raster can't rely on a second call to refresh it.
    prepareRaster (*raster);
    EXPECT_NEAR (table[128], raster->meanColour.y, 1e-9);

    // No solid pixel: the mean stays zero, and empty space is as far as a byte goes.
    auto empty = makePartRaster (VeltraAssemblyPart(), 2);
    prepareRaster (*empty);
    EXPECT_EQ (0.0, empty->meanColour.x + empty->meanColour.y + empty->meanColour.z);
    // The chamfer value 60000 is 20000 pixels, far more than a byte holds, so it is capped at 255
    // and doesn't wrap.
    EXPECT_EQ (std::vector<std::uint8_t> (36, 255), empty->distanceMap);
}

TEST (VeltraRasterTest, ColourLookupBlendsDecodedPixelsAndClampsToTheRaster)
{
    const auto* table = srgbToLinearTable();

    Raster raster;
    raster.width = 2;
    raster.height = 1;
    raster.colour = { 0, 0, 0,  255, 128, 10 };

    // Pixel centres lie at half positions: 0.5 is the first pixel, 1.5 the second, and 1.0 blends
    // them equally. Blending bytes before decoding would give about 0.21 in red at 1.0, not 0.5.
    // Positions off the raster take the nearest edge pixel, and NaN lands on the first.
    struct Case { double px, py; double red, green; };
    const Case cases[] = {
        { 0.5, 0.5, 0.0, 0.0 },
        { 1.5, 0.5, 1.0, table[128] },
        { 1.0, 0.5, 0.5, table[128] / 2 },        // decoded first, then blended
        { -40, 9, 0.0, 0.0 },
        { 99, -9, 1.0, table[128] },
        { std::nan (""), 0.5, 0.0, 0.0 },
    };

    // A raster one pixel high shows its first pixel everywhere.
    for (const auto& c : cases)
    {
        const auto colour = rasterColourAt (raster, c.px, c.py, table);
        EXPECT_DOUBLE_EQ (0.0, colour.x) << c.px;
    }

    raster.height = 2;
    raster.colour.insert (raster.colour.end(), raster.colour.begin(), raster.colour.end());

    for (const auto& c : cases)
    {
        const auto colour = rasterColourAt (raster, c.px, c.py, table);
        EXPECT_NEAR (c.red, colour.x, 1e-6) << c.px;
        EXPECT_NEAR (c.green, colour.y, 1e-6) << c.px;
    }

    // Too few colour bytes for the size: no colour rather than a read past the end.
    raster.colour.resize (3);
    EXPECT_EQ (0.0, rasterColourAt (raster, 1.5, 1.5, table).x);
}

TEST (VeltraRasterTest, ColoursAreReadFromAnyPictureFormatAndOnlyWhereThePictureReaches)
{
    struct Case { juce::Image::PixelFormat format; int rasterWidth, rasterHeight; };
    const Case cases[] = {
        { juce::Image::ARGB, 3, 2 },
        { juce::Image::RGB, 3, 2 },
        { juce::Image::ARGB, 4, 3 },        // larger than the picture: the rest stays 0
        { juce::Image::RGB, 2, 1 },         // smaller: only what it holds is read
    };

    for (const auto& c : cases)
    {
        juce::Image picture (c.format, 3, 2, true, juce::SoftwareImageType());
        picture.setPixelAt (0, 0, juce::Colour (0xff102030));
        picture.setPixelAt (1, 0, juce::Colour (0x80ff0000));     // alpha is ignored; the stored bytes count
        picture.setPixelAt (2, 1, juce::Colour (0xff405060));

        Raster raster;
        raster.width = c.rasterWidth;
        raster.height = c.rasterHeight;
        // Leftover bytes of the wrong count and value show that reading resizes the colours and
        // overwrites what was there.
        raster.colour.assign (7, 99);
        readRasterColours (picture, raster);

        ASSERT_EQ ((size_t) c.rasterWidth * (size_t) c.rasterHeight * 3, raster.colour.size());
        EXPECT_EQ ((std::array<int, 3> { 0x10, 0x20, 0x30 }), colourAt (raster, 0, 0));
        EXPECT_NEAR (0x80, colourAt (raster, 1, 0)[0], 1);        // both formats hold it premultiplied

        if (c.rasterHeight > 1)
            EXPECT_EQ ((std::array<int, 3> { 0x40, 0x50, 0x60 }), colourAt (raster, 2, 1));

        // Pixel (3, 2) lies outside the 3 x 2 picture in both directions, so nothing may be copied
        // into it.
        if (c.rasterWidth > 3)
            EXPECT_EQ ((std::array<int, 3> { 0, 0, 0 }), colourAt (raster, 3, 2));
    }

    Raster raster;
    raster.width = 2;
    raster.height = 2;
    readRasterColours (juce::Image(), raster);
    // A null picture still leaves a full-sized buffer, 2 x 2 x 3 = 12 zero bytes, so later lookups
    // have something to read.
    EXPECT_EQ (std::vector<std::uint8_t> (12, 0), raster.colour);
}

TEST (VeltraRasterTest, WholeFloorsAreTheLibrarysFloors)
{
    // A plain cast to int truncates towards zero and would turn -0.5 into 0 where the floor is -1.
    // The tiny -1e-300 also floors to -1, and would be lost if an offset were added before the
    // cast. The neighbours of 3 and -3 catch rounding onto the whole number, and the large values
    // are the ends of the int range.
    const double cases[] = { 0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 1.5, -1.5, -2.0, -2.5, 0.999999999, -0.999999999,
                             1e-300, -1e-300, 1234567.25, -1234567.25, 2147483647.0, -2147483648.0,
                             std::nextafter (3.0, 0.0), std::nextafter (-3.0, 0.0), std::nextafter (-3.0, -4.0) };

    for (const auto v : cases)
        EXPECT_EQ ((int) std::floor (v), RasterBlocks::floorToInt (v)) << v;

    // Clamped onto a raster, every position from far before it to far past it lands as the floor does.
    for (double v = -3.0; v <= 12.0; v += 0.125)
        EXPECT_EQ (std::clamp ((int) std::floor (v), 0, 9), RasterBlocks::pixelOnRaster (v, 10)) << v;
}

TEST (VeltraRasterTest, BlocksAreClearOnlyWithoutASolidPixelInTheirRim)
{
    // 16 x 8 pixels: two blocks side by side.
    struct Case
    {
        const char* what;
        int x, y;
        std::uint8_t value;
        CoverageBlock left, right;
    };

    // The left block owns columns 0 to 7 and its rim reaches column 8; the right block owns 8 to
    // 15 and its rim reaches back to 7. Solid pixels in columns 7 and 8 therefore touch both
    // blocks, while 6 and 9 touch one.
    const Case cases[] = {
        { "nothing solid", 0, 0, 0, blockClear, blockClear },
        { "anti-aliased below solid", 7, 3, 127, blockClear, blockClear },
        { "solid in the left block, in the right block's rim", 7, 3, 128, blockMixed, blockMixed },
        { "one step into the right block, still in the left block's rim", 8, 3, 255, blockMixed, blockMixed },
        { "two steps in, past the left block's rim", 9, 3, 255, blockClear, blockMixed },
        { "past the right block's rim on the other side", 6, 3, 255, blockMixed, blockClear },
    };

    for (const auto& c : cases)
    {
        std::vector<std::uint8_t> coverage (16 * 8, 0);
        coverage[(size_t) c.y * 16 + (size_t) c.x] = c.value;
        const auto blocks = coverageBlocks (coverage, 16, 8);
        ASSERT_EQ (2u, blocks.size()) << c.what;
        EXPECT_EQ (c.left, blocks[0]) << c.what;
        EXPECT_EQ (c.right, blocks[1]) << c.what;
    }

    // Solid blocks need their rim solid too, and the rim off the raster never is.
    std::vector<std::uint8_t> full (24 * 24, 255);
    auto blocks = coverageBlocks (full, 24, 24);
    ASSERT_EQ (9u, blocks.size());
    // Block 4 is the middle one of 3 x 3, rows and columns 8 to 15, and its rim from 7 to 16 lies
    // wholly on the raster. Block 0 is just as full, but part of its rim falls off the raster.
    EXPECT_EQ (blockSolid, blocks[4]);
    EXPECT_EQ (blockMixed, blocks[0]);

    full[(size_t) 16 * 24 + 12] = 127;      // in the middle block's rim, one row below it
    blocks = coverageBlocks (full, 24, 24);
    EXPECT_EQ (blockMixed, blocks[4]);
    full[(size_t) 16 * 24 + 12] = 255;
    full[(size_t) 17 * 24 + 12] = 0;        // one row further: only the lower block sees it
    blocks = coverageBlocks (full, 24, 24);
    EXPECT_EQ (blockSolid, blocks[4]);
    EXPECT_EQ (blockMixed, blocks[7]);

    // A partial last block, and a coverage shorter than the raster reads as empty.
    EXPECT_EQ (4u, coverageBlocks (std::vector<std::uint8_t> (9 * 9, 255), 9, 9).size());
    // One byte missing out of 81 is enough to make all four blocks clear; the bytes that are
    // present aren't used.
    EXPECT_EQ (std::vector<std::uint8_t> (4, blockClear), coverageBlocks (std::vector<std::uint8_t> (9 * 9 - 1, 255), 9, 9));
    EXPECT_TRUE (coverageBlocks (full, 0, 5).empty());
}

TEST (VeltraRasterTest, BlockAnswersAgreeWithTheCoverageEverywhere)
{
    // At an odd resolution too.
    auto raster = makePartRaster (RenderTestScenes::part (0, RenderTestScenes::cutEllipse(), juce::FillType (juce::Colours::white), 0, 3), 9.7);
    prepareRaster (*raster);

    ASSERT_EQ (raster->blockMap.size(), (size_t) raster->blockColumns * (size_t) raster->blockRows);
    int seen[3] = {};
    for (const auto b : raster->blockMap)
        ++seen[std::min<int> (b, 2)];
    // All three answers must occur, otherwise the agreement checks could pass without testing
    // anything: a map holding only mixed blocks would satisfy them.
    ASSERT_TRUE (seen[blockClear] > 0 && seen[blockSolid] > 0 && seen[blockMixed] > 0);

    RenderTestScenes::SeededNumbers numbers { 12345 };
    auto next = [&numbers] { return numbers.next(); };
    const auto w = raster->width, h = raster->height;

    for (int k = 0; k < 200000; ++k)
    {
        // Some positions on pixel and block edges exactly, and some off the raster.
        auto x = next() * (w + 6) - 3, y = next() * (h + 6) - 3;
        if (k % 4 == 1) x = std::floor (x);
        // Rounds y down to a block's first row, and on every other such pass adds half a pixel.
        // With a side of 8, y = 21.3 becomes 16 or 16.5.
        if (k % 4 == 2) y = (double) (coverageBlockSide * (int) (y / coverageBlockSide)) + (k % 8 == 2 ? 0.5 : 0.0);

        const auto inside = rasterCoverageAt (*raster, x, y) >= 0.5;
        const auto block = coverageBlockAt (*raster, x, y);
        // Mixed promises nothing, so the caller has to look at the coverage itself. Solid must
        // mean at least half covered, and clear must mean less than half.
        ASSERT_TRUE (block == blockMixed || inside == (block == blockSolid)) << x << ", " << y;
    }

    for (int k = 0; k < 20000; ++k)
    {
        const auto ax = next() * (w + 4) - 2, ay = next() * (h + 4) - 2;
        // Every third segment is exactly horizontal, which gives a direction with no y component.
        const auto bx = ax + (next() - 0.5) * 40, by = k % 3 == 0 ? ay : ay + (next() - 0.5) * 40;

        // Only a positive answer is a promise. A false one may just mean that the blocks couldn't
        // settle it, so it isn't checked.
        if (! segmentClearOfCoverage (*raster, ax, ay, bx, by))
            continue;

        // Samples 65 points including both ends, since one covered point anywhere along the
        // segment would break the promise.
        for (int s = 0; s <= 64; ++s)
        {
            const auto f = s / 64.0;
            ASSERT_LT (rasterCoverageAt (*raster, ax + (bx - ax) * f, ay + (by - ay) * f), 0.5) << ax << ", " << ay;
        }
    }

    // Without a block map nothing is certain.
    Raster bare = *raster;
    bare.blockMap.clear();
    EXPECT_EQ (blockMixed, coverageBlockAt (bare, 1.5, 1.5));
    EXPECT_FALSE (segmentClearOfCoverage (bare, 0.5, 0.5, 1.5, 0.5));
    EXPECT_EQ (blockClear, coverageBlockAt (*raster, 1.5, 1.5));
    EXPECT_TRUE (segmentClearOfCoverage (*raster, 0.5, 0.5, 1.5, 0.5));
    // A NaN end gives false, the answer that claims nothing.
    EXPECT_FALSE (segmentClearOfCoverage (*raster, 0.5, 0.5, std::nan (""), 0.5));

    // Places on the map reach one pixel past the raster on each side, and no further.
    struct Case { double x, y; bool onMap; };
    const double width = raster->width, height = raster->height;
    // The range is half open: -1 itself is on the map, while width + 1 and height + 1 are not.
    // nextafter gives the closest double on the other side of each limit, so a comparison that is
    // wrong only at equality shows up.
    const Case places[] = { { -1.0, 0.0, true }, { std::nextafter (-1.0, -2.0), 0.0, false }, { 0.0, -1.0, true },
                            { std::nextafter (width + 1.0, 0.0), 0.0, true }, { width + 1.0, 0.0, false }, { 0.0, height + 1.0, false },
                            { std::nan (""), 0.0, false }, { 0.0, std::numeric_limits<double>::infinity(), false } };

    for (const auto& c : places)
    {
        BlockPlace place;
        EXPECT_EQ (c.onMap, blockPlaceAt (*raster, c.x, c.y, place)) << c.x << ", " << c.y;
        // Without a block map no position has a place, even one in the middle of the raster.
        EXPECT_FALSE (blockPlaceAt (bare, c.x, c.y, place));
    }
}
