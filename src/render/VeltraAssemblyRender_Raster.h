#pragma once

#include "render/VeltraAssemblyPart.h"
#include "render/VeltraRenderVector.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace VeltraAssemblyRender
{
    /**
        The pixel picture of one flat part: where it is solid and what colour its face
        has. Held by shared pointer, so layers of equal parts share one. Only the distance
        map, the block map, the mean colour and the prepared flag change after building,
        once, when the raster is prepared for shading.
    */
    struct Raster
    {
        int width = 0, height = 0;
        /** The design position of the outer corner of pixel (0, 0). */
        double originX = 0.0, originY = 0.0;
        double pixelsPerUnit = 1.0;
        /** 0 outside, 255 inside, anti-aliased along the outline; empty in a strip raster. */
        std::vector<std::uint8_t> coverage;
        /** sRGB red, green, blue per pixel. */
        std::vector<std::uint8_t> colour;
        /** Chamfer distance in pixels to the nearest solid pixel, at most 255. */
        std::vector<std::uint8_t> distanceMap;
        /**
            What the coverage test can answer in each square block of coverageBlockSide
            pixels, rows top to bottom: one of the CoverageBlock values. Empty until prepared.
        */
        std::vector<std::uint8_t> blockMap;
        int blockColumns = 0, blockRows = 0;
        /** Mean linear colour of the solid pixels. */
        VeltraRenderVector meanColour;
        bool prepared = false;
    };

    /** Larger rasters have their resolution lowered so that no side passes this. */
    constexpr int maxRasterSide = 8192;

    /** A pixel is solid from this coverage on. */
    constexpr std::uint8_t solidCoverage = 128;

    /** The side of a block of the block map, in pixels. */
    constexpr int coverageBlockSide = 8;

    /**
        A block's answer to "is the coverage at least one half" for every position whose
        pixel lies in it; the block's pixels are judged with a rim of one pixel, since the
        bilinear coverage reads the neighbours.
    */
    enum CoverageBlock : std::uint8_t
    {
        /** No solid pixel in the block or its rim: always below one half. */
        blockClear = 0,
        /** Every pixel of the block and its rim is solid: always at least one half. */
        blockSolid = 1,
        /** An outline runs near: only the coverage itself can tell. */
        blockMixed = 2
    };

    /** Unpainted raster pixels show this light wood tone. */
    constexpr juce::uint32 rasterBaseColour = 0xffad824e;

    /** Engraving darkens a face with this brown at 192 of 255. */
    constexpr juce::uint32 engravingColour = 0xc032200f;

    /**
        The coverage of the part's outline and the colours of its face, engraving
        included, at pixelsPerMM with a margin of 3 pixels on every side.
    */
    std::shared_ptr<Raster> makePartRaster (const VeltraAssemblyPart& part, double pixelsPerMM);

    /** A length x breadth strip painted with the fill from the fill's own origin; no coverage. */
    std::shared_ptr<Raster> makeFillRaster (const juce::FillType& fill, double length, double breadth, double pixelsPerMM);

    /** Fills the raster's colours from an image of its pixel size (what lies outside the image stays 0). */
    void readRasterColours (const juce::Image& image, Raster& raster);

    /**
        Fills the distance map and the mean colour once; later calls do nothing. The
        flag is set only when both are in place, so a failed preparation is tried again.
    */
    void prepareRaster (Raster& raster);

    /** The block map of a coverage of width x height pixels (see CoverageBlock). */
    std::vector<std::uint8_t> coverageBlocks (const std::vector<std::uint8_t>& coverage, int width, int height);

    /** 3-4 chamfer distances (3 per step, 4 per diagonal) from every pixel to the nearest solid one. */
    std::vector<std::uint16_t> chamferDistance (const std::vector<std::uint8_t>& coverage, int width, int height);

    /** The face colour at raster pixel coordinates, bilinear in linear light. */
    VeltraRenderVector rasterColourAt (const Raster& raster, double px, double py, const float* srgbToLinear) noexcept;

    /** The block map's small sums, read inline where every ray's layer test calls them. */
    namespace RasterBlocks
    {
        /** A segment over more blocks than this is left to the march, which crosses empty space quickly anyway. */
        constexpr int largestCheckedSegmentBlocks = 16;

        /** Whether the block map belongs to a raster of this size. */
        inline bool hasBlockMap (const Raster& raster) noexcept
        {
            const auto w = raster.width, h = raster.height;
            return w > 0 && h > 0
                && raster.blockColumns == (w + coverageBlockSide - 1) / coverageBlockSide
                && raster.blockRows == (h + coverageBlockSide - 1) / coverageBlockSide
                && raster.blockMap.size() == (size_t) raster.blockColumns * (size_t) raster.blockRows;
        }

        /**
            (int) std::floor (v) for v within the range of int, without the rounding call that
            every ray's raster test would otherwise pay several times.
        */
        inline int floorToInt (double v) noexcept
        {
            const auto truncated = (int) v;
            return truncated - (v < truncated ? 1 : 0);
        }

        /** The pixel column or row of a position up to one pixel off the raster, moved onto it. */
        inline int pixelOnRaster (double v, int size) noexcept
        {
            return std::clamp (floorToInt (v), 0, size - 1);
        }

        /** Positions this near the raster read only pixels within one pixel of a pixel on it. */
        inline bool nearRaster (double low, double high, int size) noexcept
        {
            return low >= -1.0 && high < size + 1.0;
        }
    }

    /** The coverage at raster pixel coordinates, bilinear, 0 ... 1, pixel centres at +0.5, 0 outside. */
    inline double rasterCoverageAt (const Raster& raster, double px, double py) noexcept
    {
        const auto w = raster.width, h = raster.height;

        if (w < 1 || h < 1 || raster.coverage.size() < (size_t) w * (size_t) h || ! std::isfinite (px) || ! std::isfinite (py))
            return 0.0;

        const auto fx = px - 0.5, fy = py - 0.5;

        // Far outside: every neighbour is empty, and the integer conversion below must stay in range.
        if (fx < -2.0 || fy < -2.0 || fx > w + 1.0 || fy > h + 1.0)
            return 0.0;

        const auto i = RasterBlocks::floorToInt (fx), j = RasterBlocks::floorToInt (fy);
        const auto ax = fx - i, ay = fy - j;

        auto at = [&] (int x, int y) -> double
        {
            return x < 0 || y < 0 || x >= w || y >= h ? 0.0 : (double) raster.coverage[(size_t) y * (size_t) w + (size_t) x];
        };

        const auto top = at (i, j) * (1.0 - ax) + at (i + 1, j) * ax;
        const auto bottom = at (i, j + 1) * (1.0 - ax) + at (i + 1, j + 1) * ax;
        return (top * (1.0 - ay) + bottom * ay) / 255.0;
    }

    /** A block of the block map, by column and row. */
    struct BlockPlace
    {
        int column = 0, row = 0;
    };

    /**
        The block holding the pixel position (px, py); false without a block map or for a
        position off the raster (that is not a number).
    */
    inline bool blockPlaceAt (const Raster& raster, double px, double py, BlockPlace& place) noexcept
    {
        using namespace RasterBlocks;

        if (! hasBlockMap (raster) || ! nearRaster (px, px, raster.width) || ! nearRaster (py, py, raster.height))
            return false;

        place.column = pixelOnRaster (px, raster.width) / coverageBlockSide;
        place.row = pixelOnRaster (py, raster.height) / coverageBlockSide;
        return true;
    }

    /** What a block says of the coverage in it (the place must come from blockPlaceAt). */
    inline CoverageBlock blockAt (const Raster& raster, BlockPlace place) noexcept
    {
        return (CoverageBlock) raster.blockMap[(size_t) place.row * (size_t) raster.blockColumns + (size_t) place.column];
    }

    /**
        True when every block of the rectangle the two places span is clear, so that every
        position between them has coverage below one half; false when that is not known.
    */
    inline bool blocksClearBetween (const Raster& raster, BlockPlace a, BlockPlace b) noexcept
    {
        // Pixel columns and rows grow with the position, so the ends' blocks bound every block between.
        const auto i0 = std::min (a.column, b.column), i1 = std::max (a.column, b.column);
        const auto j0 = std::min (a.row, b.row), j1 = std::max (a.row, b.row);

        if ((i1 - i0 + 1) * (j1 - j0 + 1) > RasterBlocks::largestCheckedSegmentBlocks)
            return false;

        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i)
                if (blockAt (raster, { i, j }) != blockClear)
                    return false;

        return true;
    }

    /**
        What the block map tells of rasterCoverageAt (px, py) >= 0.5: blockClear or
        blockSolid when the answer is certain, blockMixed when it is not (no block map,
        an outline near, or a position off the raster).
    */
    inline CoverageBlock coverageBlockAt (const Raster& raster, double px, double py) noexcept
    {
        BlockPlace place;
        return blockPlaceAt (raster, px, py, place) ? blockAt (raster, place) : blockMixed;
    }

    /**
        True when the block map shows that every position on the straight segment between
        the two pixel positions has coverage below one half; false when it cannot tell.
    */
    inline bool segmentClearOfCoverage (const Raster& raster, double ax, double ay, double bx, double by) noexcept
    {
        BlockPlace a, b;
        return blockPlaceAt (raster, ax, ay, a) && blockPlaceAt (raster, bx, by, b) && blocksClearBetween (raster, a, b);
    }
}
