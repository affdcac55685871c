/*
 * Draws flat parts and fills into pixel maps and derives from these the data that lets rays cross
 * empty space quickly. The two builders pick a resolution, paint software images and pass the
 * colours through readRasterColours; only part rasters also get coverage. prepareRaster then turns
 * coverage into a distance map, a block map and a mean colour, and must run after coverage and
 * colour are final, because its flag makes later calls return at once. Every map is stored row by
 * row, pixel (x, y) at y * width + x, with three bytes per pixel in the colour map.
 */
#include "render/VeltraAssemblyRender_Raster.h"

#include "render/VeltraAssemblyRender_Develop.h"

#include <algorithm>
#include <cmath>

namespace VeltraAssemblyRender
{
namespace
{
    constexpr int rasterMargin = 3;
    // Above any distance a raster within maxRasterSide can hold: 8191 diagonal steps of 4 make
    // 32764. It still fits 16 bits.
    constexpr std::uint16_t farAway = 60000;
    /** A usable resolution: anything that is not a positive finite number counts as 1 per mm. */
    double checkedResolution (double pixelsPerMM) noexcept
    {
        return std::isfinite (pixelsPerMM) && pixelsPerMM > 0 ? pixelsPerMM : 1.0;
    }

    /** Lowers s until side (s) fits the largest raster side. */
    template <typename SideFunction>
    double fittedResolution (double s, SideFunction side)
    {
        // The factor aims 8 pixels below the limit, because margins and rounding to whole pixels
        // do not shrink with s. A side of 16384 gives 8184 / 16384, about 0.4995, and so a next
        // side near 8184. The attempt limit ends the search when shrinking s does not help, so the
        // result may still be too large.
        for (int attempt = 0; attempt < 64 && side (s) > (double) maxRasterSide; ++attempt)
            s *= std::min (0.999, (double) (maxRasterSide - 2 * rasterMargin - 2) / side (s));

        return s;
    }

    juce::uint8 alphaOf (const juce::Image::BitmapData& data, int x, int y) noexcept
    {
        if (data.pixelFormat == juce::Image::ARGB && data.pixelStride == 4)
            return reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y))->getAlpha();

        return data.getPixelColour (x, y).getAlpha();
    }

    bool isFiniteRectangle (const juce::Rectangle<float>& r) noexcept
    {
        return std::isfinite (r.getX()) && std::isfinite (r.getY())
            && std::isfinite (r.getWidth()) && std::isfinite (r.getHeight());
    }
}

std::shared_ptr<Raster> makePartRaster (const VeltraAssemblyPart& part, double pixelsPerMM)
{
    auto bounds = part.outline.getBounds();

    // Bounds that are not finite must not reach the integer sizes below. The empty rectangle gives
    // a raster of 6 x 6 pixels, the margins alone.
    if (! isFiniteRectangle (bounds))
        bounds = {};

    double x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

    // Both edges are rounded outwards to whole pixels. A part from 0.25 to 1.5 at 10 pixels per
    // unit spans pixel edges 2 to 15, so 13 columns and 6 of margin make 19.
    auto spanX = [&] (double s) { return std::ceil ((x + w) * s) - std::floor (x * s) + 2 * rasterMargin; };
    auto spanY = [&] (double s) { return std::ceil ((y + h) * s) - std::floor (y * s) + 2 * rasterMargin; };

    // A layout metres across would need rasters of gigabytes: such parts are pictured coarser.
    auto s = fittedResolution (checkedResolution (pixelsPerMM), [&] (double v) { return std::max (spanX (v), spanY (v)); });

    // Negated, so that a largest span that is not a number takes this branch too.
    if (! (std::max (spanX (s), spanY (s)) <= (double) maxRasterSide))
    {
        // Coordinates so far out that no resolution frames them: nothing to picture.
        x = y = w = h = 0.0;
        s = checkedResolution (pixelsPerMM);
    }

    auto raster = std::make_shared<Raster>();
    raster->width = std::max (1, (int) spanX (s));
    raster->height = std::max (1, (int) spanY (s));
    // The inverse of toPixels: a design position minus the origin, times s, is its pixel position.
    // In the example above the origin is (2 - 3) / 10 = -0.1, which puts the edge at 0.25 on pixel
    // position 3.5. Change both together, or rays and picture no longer line up.
    raster->originX = (std::floor (x * s) - rasterMargin) / s;
    raster->originY = (std::floor (y * s) - rasterMargin) / s;
    raster->pixelsPerUnit = s;

    const auto toPixels = juce::AffineTransform::scale ((float) s)
                              .translated ((float) (rasterMargin - std::floor (x * s)), (float) (rasterMargin - std::floor (y * s)));

    // Cleared, as the alpha of untouched pixels is read as coverage 0. The face image below needs
    // no clearing, since an opaque colour fills it first.
    juce::Image shape (juce::Image::ARGB, raster->width, raster->height, true, juce::SoftwareImageType());
    {
        juce::Graphics g (shape);
        g.setColour (juce::Colour (0xffffffff));
        g.fillPath (part.outline, toPixels);
    }

    raster->coverage.resize ((size_t) raster->width * (size_t) raster->height);
    {
        const juce::Image::BitmapData data (shape, juce::Image::BitmapData::readOnly);

        for (int j = 0; j < raster->height; ++j)
            for (int i = 0; i < raster->width; ++i)
                raster->coverage[(size_t) j * (size_t) raster->width + (size_t) i] = alphaOf (data, i, j);
    }

    juce::Image face (juce::Image::ARGB, raster->width, raster->height, false, juce::SoftwareImageType());
    {
        juce::Graphics g (face);
        g.fillAll (juce::Colour (rasterBaseColour));
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // The fill moves with the outline's own transform, so its pattern stays in place on the
        // part. It is painted past the outline as well, so colours blended at the edge do not pick
        // up unpainted pixels.
        g.setFillType (part.fill.transformed (toPixels));
        g.fillAll();

        // Comes after the fill, which would otherwise cover it.
        if (! part.engraving.isEmpty())
        {
            g.setColour (juce::Colour (engravingColour));
            g.fillPath (part.engraving, toPixels);
        }
    }

    readRasterColours (face, *raster);
    return raster;
}

// A negative or non-finite size counts as 0. The raster's origin stays at (0, 0), so the fill is
// only scaled, not shifted.
std::shared_ptr<Raster> makeFillRaster (const juce::FillType& fill, double length, double breadth, double pixelsPerMM)
{
    const auto l = std::isfinite (length) ? std::max (0.0, length) : 0.0;
    const auto b = std::isfinite (breadth) ? std::max (0.0, breadth) : 0.0;

    auto side = [&] (double s) { return std::max (std::ceil (l * s), std::ceil (b * s)); };
    const auto s = fittedResolution (checkedResolution (pixelsPerMM), side);

    auto raster = std::make_shared<Raster>();
    // At least two pixels each way, so that rasterColourAt has a neighbour to blend with: 0.05 at
    // 10 pixels per unit rounds up to 1 and becomes 2.
    raster->width = std::max (2, (int) std::ceil (l * s));
    raster->height = std::max (2, (int) std::ceil (b * s));
    raster->pixelsPerUnit = s;

    juce::Image strip (juce::Image::ARGB, raster->width, raster->height, false, juce::SoftwareImageType());
    {
        juce::Graphics g (strip);
        g.fillAll (juce::Colour (rasterBaseColour));
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.setFillType (fill.transformed (juce::AffineTransform::scale ((float) s)));
        g.fillAll();
    }

    readRasterColours (strip, *raster);
    return raster;
}

void readRasterColours (const juce::Image& image, Raster& raster)
{
    const auto width = std::max (0, raster.width), height = std::max (0, raster.height);
    // Resets every pixel first, so an invalid or smaller image leaves black and the size always
    // matches width * height * 3.
    raster.colour.assign ((size_t) width * (size_t) height * 3, 0);

    if (! image.isValid())
        return;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto fourByteArgb = data.pixelFormat == juce::Image::ARGB && data.pixelStride == 4;

    for (int j = 0; j < std::min (height, image.getHeight()); ++j)
        for (int i = 0; i < std::min (width, image.getWidth()); ++i)
        {
            auto* out = raster.colour.data() + ((size_t) j * (size_t) width + (size_t) i) * 3;

            if (fourByteArgb)
            {
                // Reads the bytes as blue, green, red, alpha. They are premultiplied, which equals
                // the plain colour only at full alpha; both builders ensure that with their opaque
                // base colour.
                const auto* p = data.getPixelPointer (i, j);
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
            }
            else
            {
                const auto c = data.getPixelColour (i, j);
                out[0] = c.getRed();
                out[1] = c.getGreen();
                out[2] = c.getBlue();
            }
        }
}

std::vector<std::uint8_t> coverageBlocks (const std::vector<std::uint8_t>& coverage, int width, int height)
{
    if (width < 1 || height < 1)
        return {};

    // Rounded up, so a width of 20 gives 3 columns, the last one 4 pixels wide. hasBlockMap
    // expects the same rounding.
    const auto columns = (width + coverageBlockSide - 1) / coverageBlockSide;
    const auto rows = (height + coverageBlockSide - 1) / coverageBlockSide;
    std::vector<std::uint8_t> blocks ((size_t) columns * (size_t) rows, blockMixed);

    // A coverage shorter than the raster reads as empty everywhere, as rasterCoverageAt reads it.
    const auto whole = coverage.size() >= (size_t) width * (size_t) height;

    // Pixels off the raster count as not solid, so a block touching the border is never
    // blockSolid.
    auto solid = [&] (int x, int y)
    {
        return whole && x >= 0 && y >= 0 && x < width && y < height
            && coverage[(size_t) y * (size_t) width + (size_t) x] >= solidCoverage;
    };

    for (int bj = 0; bj < rows; ++bj)
        for (int bi = 0; bi < columns; ++bi)
        {
            // The range includes the rim at both ends: block 0 of a wide raster runs from -1 to 8,
            // ten pixels.
            const auto x0 = bi * coverageBlockSide - 1, y0 = bj * coverageBlockSide - 1;
            const auto x1 = std::min ((bi + 1) * coverageBlockSide, width), y1 = std::min ((bj + 1) * coverageBlockSide, height);
            int solidCount = 0, count = 0;

            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                {
                    solidCount += solid (x, y) ? 1 : 0;
                    ++count;
                }

            // The two certain answers hold because a bilinear value stays between the pixels it
            // blends: at most 127 / 255 lies below one half, at least 128 / 255 above it.
            blocks[(size_t) bj * (size_t) columns + (size_t) bi]
                = solidCount == 0 ? blockClear : (solidCount == count ? blockSolid : blockMixed);
        }

    return blocks;
}

// Two sweeps are enough: the first carries distances from the left and above, the second from the
// right and below, each reading neighbours it has already lowered. A pixel two columns and one row
// from the only solid one gets 4 + 3 = 7. Without any solid pixel all stay at farAway.
std::vector<std::uint16_t> chamferDistance (const std::vector<std::uint8_t>& coverage, int width, int height)
{
    if (width < 1 || height < 1)
        return {};

    const auto count = (size_t) width * (size_t) height;
    std::vector<std::uint16_t> d (count, farAway);

    for (size_t i = 0; i < std::min (count, coverage.size()); ++i)
        if (coverage[i] >= solidCoverage)
            d[i] = 0;

    auto at = [&] (int x, int y) -> int
    {
        return x < 0 || y < 0 || x >= width || y >= height ? (int) farAway : (int) d[(size_t) y * (size_t) width + (size_t) x];
    };

    auto lower = [&] (int x, int y, int candidate)
    {
        auto& v = d[(size_t) y * (size_t) width + (size_t) x];
        if (candidate < v)
            v = (std::uint16_t) candidate;
    };

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            lower (x, y, std::min ({ at (x - 1, y) + 3, at (x, y - 1) + 3, at (x - 1, y - 1) + 4, at (x + 1, y - 1) + 4 }));

    for (int y = height - 1; y >= 0; --y)
        for (int x = width - 1; x >= 0; --x)
            lower (x, y, std::min ({ at (x + 1, y) + 3, at (x, y + 1) + 3, at (x + 1, y + 1) + 4, at (x - 1, y + 1) + 4 }));

    return d;
}

void prepareRaster (Raster& raster)
{
    if (raster.prepared)
        return;

    const auto distances = chamferDistance (raster.coverage, raster.width, raster.height);
    std::vector<std::uint8_t> map (distances.size());

    // Rounds thirds to the nearest pixel: 7 becomes 8 / 3 = 2, and farAway is capped at 255. The
    // smallest distance off a solid pixel, 3, becomes 1, so 0 marks solid pixels only, which the
    // ray march relies on.
    for (size_t i = 0; i < distances.size(); ++i)
        map[i] = (std::uint8_t) std::min (255, (distances[i] + 1) / 3);

    const auto* table = srgbToLinearTable();
    // A strip raster has no coverage, so this is 0 and its mean colour stays as it was.
    const auto pixels = std::min (raster.coverage.size(), raster.colour.size() / 3);
    double sum[3] = {};
    size_t solid = 0;

    for (size_t i = 0; i < pixels; ++i)
        if (raster.coverage[i] >= solidCoverage)
        {
            for (int c = 0; c < 3; ++c)
                sum[c] += table[raster.colour[i * 3 + (size_t) c]];
            ++solid;
        }

    // The last step that allocates comes before the first change to the raster, so a failure up to
    // here leaves it untouched.
    auto blocks = coverageBlocks (raster.coverage, raster.width, raster.height);

    raster.distanceMap = std::move (map);
    raster.blockColumns = (std::max (raster.width, 0) + coverageBlockSide - 1) / coverageBlockSide;
    raster.blockRows = (std::max (raster.height, 0) + coverageBlockSide - 1) / coverageBlockSide;
    raster.blockMap = std::move (blocks);

    if (solid > 0)
        raster.meanColour = { sum[0] / (double) solid, sum[1] / (double) solid, sum[2] / (double) solid };

    raster.prepared = true;
}

VeltraRenderVector rasterColourAt (const Raster& raster, double px, double py, const float* table) noexcept
{
    const auto w = raster.width, h = raster.height;

    if (w < 1 || h < 1 || raster.colour.size() < (size_t) w * (size_t) h * 3 || table == nullptr)
        return {};

    // Positions off the raster take the nearest edge's colour; infinite ones and those that are
    // not numbers take the first column or row.
    auto limited = [] (double v, int size) { return std::isfinite (v) && v > 0 ? std::min (v, (double) (size - 1)) : 0.0; };

    const auto dx = limited (px - 0.5, w), dy = limited (py - 0.5, h);
    // Stops one short of the last pixel so that i0 + 1 exists. With w = 4, px = 2.75 gives dx =
    // 2.25, three quarters of column 2 and one of column 3; px = 9 gives dx = 3, i0 = 2 and fx =
    // 1, all column 3.
    const auto i0 = std::min ((int) dx, w - 2), j0 = std::min ((int) dy, h - 2);

    auto decoded = [&] (int i, int j)
    {
        const auto* p = raster.colour.data() + ((size_t) j * (size_t) w + (size_t) i) * 3;
        return VeltraRenderVector { table[p[0]], table[p[1]], table[p[2]] };
    };

    // A raster one pixel wide or high has no pair to blend and shows its first pixel everywhere.
    if (i0 < 0 || j0 < 0)
        return decoded (0, 0);

    const auto fx = dx - i0, fy = dy - j0;
    const auto top = decoded (i0, j0) * (1.0 - fx) + decoded (i0 + 1, j0) * fx;
    const auto bottom = decoded (i0, j0 + 1) * (1.0 - fx) + decoded (i0 + 1, j0 + 1) * fx;
    return top * (1.0 - fy) + bottom * fy;
}
}
