/*
 * Builds the picture that covers a sheet, from a tiled wood texture or a plain colour, and turns
 * it into a fill. The raster size is settled first from the sheet's millimetres; the base pixels
 * are then laid down, tinted towards the material colour and shaded by a generated relief. The
 * rotated texture, resampled tile, mean brightness, relief and finished surface are each kept in
 * the design beside the key or source image they were made from, so a change repeats only the
 * steps that depend on it. That is why these functions take a design they can modify.
 */
#include "design/VeltraSheetSurface.h"

#include "foundation/KvParallelFor.h"
#include "foundation/KvResourcePack.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace VeltraSurfaceConstants;

namespace
{
    constexpr std::array<double, reliefOctaves> octaveWeights { 0.5, 1.0, 0.9, 0.6, 0.4, 0.25, 0.15, 0.1 };
    constexpr double reliefDeviation = 36.7;
    constexpr double reliefStep = 0.65 / 127.0;
    constexpr juce::uint32 modulationOctave = 31;

    /** Nearest integer, ties to even (the default rounding mode). */
    inline double roundEven (double v) noexcept      { return std::nearbyint (v); }

    // Cuts the fraction off, so callers that want the nearest value round before calling.
    inline int clampByte (double v) noexcept
    {
        return v <= 0.0 ? 0 : (v >= 255.0 ? 255 : (int) v);
    }

    juce::String fixed6 (double v)
    {
        char text[64];
        std::snprintf (text, sizeof (text), "%.6f", v);
        return text;
    }

    juce::String significant8 (double v)
    {
        char text[64];
        std::snprintf (text, sizeof (text), "%.8g", v);
        return text;
    }

    // JUCE's image cache is shared by the whole process and finds images by this hash alone, so
    // the key texts start with different prefixes for wood and relief.
    juce::int64 cacheHash (const juce::String& key)  { return key.hashCode64(); }

    // An image that is already ARGB comes back as the same shared pixel data, not a copy. The
    // caches below compare images by identity and would miss on each call if a new copy were made
    // here.
    juce::Image asArgb (const juce::Image& image)
    {
        if (image.isNull() || image.getFormat() == juce::Image::ARGB)
            return image;

        return image.convertedToFormat (juce::Image::ARGB);
    }

    bool hasTexture (const VeltraDesign& design) noexcept
    {
        return design.useWood && design.woodImage.isValid();
    }

    // A missing, negative or non-finite side becomes 0.001 mm, which keeps the area and pitch
    // divisions below away from zero.
    double sheetSide (double mm) noexcept
    {
        return std::isfinite (mm) ? std::max (mm, 0.001) : 0.001;
    }

    /** The pitch that keeps the sheet within the pixel limit, from a base pitch. */
    double limitedPitch (double widthMM, double heightMM, double basePitch) noexcept
    {
        // The square root turns a ratio of pixel counts into a ratio of lengths. A sheet needing 4
        // times the limit gives b = 0.5, so the pitch doubles and the count falls to a quarter; a
        // sheet under the limit keeps its base pitch.
        const auto b = std::sqrt (pixelLimit / (widthMM * heightMM / (basePitch * basePitch)));
        return basePitch / std::min (b, 1.0);
    }

    int pixelCount (double mm, double pitch) noexcept
    {
        // At least one pixel is always given, and the upper cap keeps the conversion to int in
        // range.
        const auto n = roundEven (mm / pitch);
        return n >= 1.0 ? (int) std::min (n, 1.0e9) : 1;
    }

    //==============================================================================
    /** A triangular random number in [-1, 1) from the row hash and a column. */
    inline double hashedNoise (juce::uint32 row, juce::int64 x) noexcept
    {
        // Converting the column to unsigned wraps negative values in a defined way, so lattice
        // points left of the sheet's origin get noise of their own. The shifts and multiplications
        // then spread each input bit over the whole word.
        auto h = row ^ ((juce::uint32) x * 0x8DA6B343u);
        h ^= h >> 16;
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
        h *= 0xC2B2AE35u;
        h ^= h >> 16;
        // Adding the two 16-bit halves gives the triangular spread. With both at 65535 the product
        // is 131070 * 65537 = 2^33 - 2, so the result stays just under 1; with both at 0 it is -1.
        return (double) ((h >> 16) + (h & 0xffffu)) * 65537.0 / 4294967296.0 - 1.0;
    }

    // The part of the hash that is the same along a row, worked out once for each row. All
    // arithmetic is unsigned and wraps.
    inline juce::uint32 noiseRow (juce::uint32 octave, juce::uint32 seed, juce::int64 y) noexcept
    {
        return (octave * 43915367u - seed * 887442657u) ^ ((juce::uint32) y * 0xD8163841u);
    }

    // Has zero slope at 0 and 1, so neighbouring cells blended with it meet without a crease.
    inline double smoothstep (double t) noexcept     { return t * t * (3.0 - 2.0 * t); }

    /** One octave's lattice of values over an index range on each axis. */
    struct Grid
    {
        juce::int64 x0 = 0, y0 = 0;
        int width = 0, height = 0;
        std::vector<double> values;

        // Takes lattice indices, not array positions, and repeats the edge value outside the
        // stored range.
        double at (juce::int64 x, juce::int64 y) const noexcept
        {
            const auto cx = (int) std::clamp<juce::int64> (x - x0, 0, width - 1);
            const auto cy = (int) std::clamp<juce::int64> (y - y0, 0, height - 1);
            return values[(size_t) cy * (size_t) width + (size_t) cx];
        }
    };

    // Rounds towards minus infinity, where plain division rounds towards zero: -3 gives -2, not
    // -1. The subdivision needs this so that i - 2 * m is 0 or 1 for negative indices as well.
    juce::int64 floorHalf (juce::int64 v) noexcept   { return v >= 0 ? v / 2 : -((-v + 1) / 2); }
    juce::int64 ceilHalf (juce::int64 v) noexcept    { return -floorHalf (-v); }

    /** The finer octave subdivided from a coarser one by the cubic B-spline rule. */
    Grid subdivide (const Grid& coarse, juce::int64 x0, juce::int64 x1, juce::int64 y0, juce::int64 y1)
    {
        // Even fine points lie on a coarse point and take weights 1, 6, 1 over 8; odd ones lie
        // between two and take their average. Fine index 5 has m = 2 and averages coarse points 2
        // and 3. These weights reproduce the coarse spline exactly on the finer lattice.
        auto fineValue = [] (auto sample, juce::int64 i)
        {
            const auto m = floorHalf (i);
            if (i - 2 * m == 0)
                return (sample (m - 1) + 6.0 * sample (m) + sample (m + 1)) / 8.0;
            return (sample (m) + sample (m + 1)) / 2.0;
        };

        // Along x first, on the coarse rows.
        const int width = (int) (x1 - x0 + 1);
        // Holds fine columns but still coarse rows, so its y origin and height are the coarse
        // grid's. The second pass looks rows up by coarse index and relies on that.
        Grid alongX { x0, coarse.y0, width, coarse.height, {} };
        alongX.values.resize ((size_t) width * (size_t) coarse.height);

        for (int row = 0; row < coarse.height; ++row)
            for (int col = 0; col < width; ++col)
                alongX.values[(size_t) row * (size_t) width + (size_t) col]
                    = fineValue ([&] (juce::int64 m) { return coarse.at (m, coarse.y0 + row); }, x0 + col);

        const int height = (int) (y1 - y0 + 1);
        Grid fine { x0, y0, width, height, {} };
        fine.values.resize ((size_t) width * (size_t) height);

        // Each band writes only its own rows of the result and just reads the intermediate grid,
        // so bands need no locking.
        KvParallelFor::forEachBand (height, width, [&] (int first, int end)
        {
            for (int row = first; row < end; ++row)
                for (int col = 0; col < width; ++col)
                    fine.values[(size_t) row * (size_t) width + (size_t) col]
                        = fineValue ([&] (juce::int64 m) { return alongX.at (x0 + col, m); }, y0 + row);
        });

        return fine;
    }

    // The noise at a lattice point depends on its index, the octave and the seed, not on where the
    // grid begins. A grid covering a larger range therefore has the same values where the two
    // overlap.
    void addNoise (Grid& grid, juce::uint32 octave, juce::uint32 seed, double amplitude)
    {
        if (amplitude == 0.0)
            return;

        for (int row = 0; row < grid.height; ++row)
        {
            const auto rowHash = noiseRow (octave, seed, grid.y0 + row);

            for (int col = 0; col < grid.width; ++col)
                grid.values[(size_t) row * (size_t) grid.width + (size_t) col] += amplitude * hashedNoise (rowHash, grid.x0 + col);
        }
    }

    // The four cubic B-spline weights around a position, with their derivatives per lattice cell,
    // and the lattice index the first of them applies to. The values add up to 1 and the slopes to
    // 0.
    struct SplineWeights
    {
        std::array<double, 4> value, slope;
        juce::int64 first;
    };

    SplineWeights splineWeights (double g) noexcept
    {
        // At g = 5.0 the fraction is 0, so the first index is 4, the values are 1/6, 4/6, 1/6, 0
        // and the slopes -1/2, 0, 1/2, 0.
        const auto i = std::floor (g);
        const auto f = g - i;
        const auto f2 = f * f, f3 = f2 * f, u = 1.0 - f;
        return { { u * u * u / 6.0, (3.0 * f3 - 6.0 * f2 + 4.0) / 6.0, (-3.0 * f3 + 3.0 * f2 + 3.0 * f + 1.0) / 6.0, f3 / 6.0 },
                 { -u * u / 2.0, (3.0 * f2 - 4.0 * f) / 2.0, (-3.0 * f2 + 2.0 * f + 1.0) / 2.0, f2 / 2.0 },
                 (juce::int64) i - 1 };
    }

    /** Slow variation of the relief strength over 24 mm cells. */
    double modulation (juce::uint32 seed, double xMM, double yMM) noexcept
    {
        const auto gx = xMM / reliefModulationCellMM, gy = yMM / reliefModulationCellMM;
        const auto j = (juce::int64) std::floor (gx), i = (juce::int64) std::floor (gy);
        const auto fx = smoothstep (gx - (double) j), fy = smoothstep (gy - (double) i);

        // Octave number 31 lies outside the relief's own octaves, so this noise draws on different
        // hash rows under the same seed.
        auto cell = [seed] (juce::int64 row, juce::int64 col)
        {
            return hashedNoise (noiseRow (modulationOctave, seed, row), col);
        };

        // Blends the cell's four corners, first along y on both sides and then along x. The
        // corners lie in [-1, 1), and so does the blend.
        const auto left = cell (i, j) + (cell (i + 1, j) - cell (i, j)) * fy;
        const auto right = cell (i, j + 1) + (cell (i + 1, j + 1) - cell (i, j + 1)) * fy;
        return left + (right - left) * fx;
    }

    // Valid only for images in ARGB format, whose pixels are premultiplied by alpha.
    inline juce::PixelARGB* pixelAt (const juce::Image::BitmapData& data, int x, int y) noexcept
    {
        return reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y));
    }
}

//==============================================================================
bool loadSheetWood (VeltraDesign& design, const juce::String& woodName)
{
    // An empty name is a valid request for no texture and counts as success. The previous name and
    // image stay in the design; only the flag stops their use.
    if (woodName.isEmpty())
    {
        design.useWood = false;
        design.woodAwaited = false;
        return true;
    }

    const auto key = "VeltraWood/" + woodName;
    auto image = juce::ImageCache::getFromHashCode (cacheHash (key));

    if (image.isNull())
    {
        image = asArgb (resourcePackItemData ("WoodTextures", woodName));

        // Returning here leaves the design as it was, because its fields are set only once an
        // image is in hand.
        if (image.isNull())
            return false;

        juce::ImageCache::addImageToCache (image, cacheHash (key));
    }

    design.woodName = woodName;
    design.woodImage = asArgb (image);
    design.useWood = true;
    design.woodAwaited = false;
    return true;
}

// The one place where pixel sizes are decided; both the surface and its key use it. With neither a
// texture nor relief there is nothing to draw and a default size is returned. The strength test is
// written so that NaN also counts as no relief.
VeltraSurfaceSize surfaceRasterSize (const VeltraDesign& design)
{
    const auto wood = hasTexture (design);

    if (! wood && ! (design.surfaceStrength > 0.0f))
        return {};

    const auto w = sheetSide (design.widthMM), h = sheetSide (design.heightMM);
    const auto base = wood ? woodPitchMM : plainPitchMM;
    const auto pitch = limitedPitch (w, h, base);

    VeltraSurfaceSize size;
    size.width = pixelCount (w, pitch);
    size.height = pixelCount (h, pitch);

    if (wood)
    {
        // When the pixel limit coarsens the pitch, the texture shrinks by the same factor, which
        // keeps the grain at its real size. With the pitch doubled f is 0.5, and a texture 1000
        // pixels wide repeats every 500.
        const auto f = woodPitchMM / pitch;
        auto tw = design.woodImage.getWidth(), th = design.woodImage.getHeight();

        // A horizontal grain uses the texture after a quarter turn, so its sides change places
        // here as they do in grainRotatedWood.
        if (design.grainHorizontal)
            std::swap (tw, th);

        size.textureWidth = std::max ((int) roundEven (tw * f), 1);
        size.textureHeight = std::max ((int) roundEven (th * f), 1);
    }

    return size;
}

// Lists the inputs that change the surface's pixels; a new input to sheetSurfaceImage must be
// added here or old images will be reused. The wood image is missing because the caller compares
// it separately, and the flips because they are applied in the fill's transform. Tint is written
// as 0 without wood, so changing it then causes no rebuild.
juce::String sheetSurfaceKey (const VeltraDesign& design)
{
    const auto wood = hasTexture (design);
    const auto size = surfaceRasterSize (design);

    juce::String key;
    key << (wood ? "1" : "0") << ":" << juce::String::toHexString ((juce::int64) design.colour.getARGB())
        << ":" << significant8 (wood ? (double) design.tintStrength : 0.0)
        << ":" << significant8 ((double) design.surfaceStrength)
        << ":" << juce::String (design.surfaceSeed)
        << ":" << size.width << "x" << size.height
        << ":" << fixed6 (design.widthMM) << "x" << fixed6 (design.heightMM)
        << ":" << size.textureWidth << "x" << size.textureHeight
        << (design.grainHorizontal ? ":h" : ":v");
    return key;
}

// Darkening scales the value towards 0 and lightening moves it towards 255, so 128 in the relief
// changes nothing. At strength 1, j = 255 gives c = 0.325 and turns 200 into 218, while j = 1
// gives c = -0.325 and turns 200 into 135.
int reliefAdjusted (int v, int j, double strength) noexcept
{
    const auto c = (j - 128) * (strength * 0.5) * reliefStep;
    const auto adjusted = c < 0.0 ? roundEven (v * (1.0 + c)) : roundEven (v + (255 - v) * c);
    return clampByte (adjusted);
}

// Returns a null image when the sheet has neither texture nor relief. Otherwise the result shares
// its pixels with the copy cached in the design, so a caller that draws into it would alter the
// cached surface too.
juce::Image sheetSurfaceImage (VeltraDesign& design)
{
    const auto texture = design.useWood ? asArgb (design.woodImage) : juce::Image();
    const auto wood = texture.isValid();
    const auto strength = (double) design.surfaceStrength;
    const auto tint = wood ? (double) design.tintStrength : 0.0;

    if (! wood && ! (strength > 0.0))
        return {};

    const auto size = surfaceRasterSize (design);
    const auto key = sheetSurfaceKey (design);

    // Image comparison tests for the same shared pixel data, not for equal contents. It catches a
    // replaced wood image that leaves the key text unchanged.
    if (key == design.surfaceKey && design.woodImage == design.surfaceWoodSource && design.surfaceImage.isValid())
        return design.surfaceImage;

    // Every pixel is written below: no clearing first.
    juce::Image surface (juce::Image::ARGB, size.width, size.height, false);

    {
        juce::Image::BitmapData out (surface, juce::Image::BitmapData::writeOnly);

        if (wood)
        {
            // The turn comes before the resampling because the texture sizes are those of the
            // turned image. The crop stops at the sheet's own size, so a tile larger than the
            // sheet is computed only as far as it shows.
            const auto turned = grainRotatedWood (design, texture);
            const auto tile = tiledResample (design, turned, size.textureWidth, size.textureHeight,
                                             std::min (size.textureWidth, size.width),
                                             std::min (size.textureHeight, size.height));
            const juce::Image::BitmapData in (tile, juce::Image::BitmapData::readOnly);

            KvParallelFor::forEachBand (size.height, size.width, [&] (int first, int end)
            {
                for (int y = first; y < end; ++y)
                {
                    const auto ty = y % in.height;

                    for (int x = 0; x < size.width; x += in.width)
                    {
                        // The last copy in a row is cut at the surface's edge. This also covers a
                        // tile wider than the surface, which tiledResample can return when no
                        // resampling is needed. Four bytes a pixel holds because both images are
                        // ARGB.
                        const auto count = std::min (in.width, size.width - x);
                        std::memcpy (out.getPixelPointer (x, y), in.getPixelPointer (0, ty), (size_t) count * 4);
                    }
                }
            });
        }
        else
        {
            const auto fill = juce::PixelARGB (design.colour.getPixelARGB());

            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x)
                    *pixelAt (out, x, y) = fill;
        }
    }

    const auto relief = strength > 0.0 ? sheetReliefImage (design, size.width, size.height) : juce::Image();

    // Tint: the material colour scaled by each pixel's brightness against the texture's mean.
    const auto blend = (int) roundEven (tint * 256.0);
    std::vector<std::array<juce::uint8, 3>> tintTable;

    // The blend is the tint in 256ths, so a tint too small to round up to 1 skips this work
    // altogether.
    if (blend > 0)
    {
        // The floor of 1 prevents a division by zero for a black texture.
        const auto mean = std::max (woodMeanBrightness (design, texture), 1.0);
        const int channels[3] { design.colour.getRed(), design.colour.getGreen(), design.colour.getBlue() };
        // One entry for each possible sum of three channels, 0 to 765. With a mean of 300 and a
        // material channel of 120, a pixel summing to 150 gets 150 / 300 * 120 = 60, and one
        // summing to 765 gets 306, held at 255.
        tintTable.resize (766);

        for (int k = 0; k <= 765; ++k)
            for (int c = 0; c < 3; ++c)
                tintTable[(size_t) k][(size_t) c] = (juce::uint8) clampByte (roundEven (k / mean * channels[c]));
    }

    std::vector<juce::uint8> reliefTable;

    if (relief.isValid())
    {
        // One row of 256 results for each relief value, so the pixel loop picks a row once and
        // then looks up its three channels.
        reliefTable.resize (256 * 256);

        for (int j = 0; j < 256; ++j)
            for (int v = 0; v < 256; ++v)
                reliefTable[(size_t) j * 256 + (size_t) v] = (juce::uint8) reliefAdjusted (v, j, strength);
    }

    if (blend > 0 || relief.isValid())
    {
        juce::Image::BitmapData out (surface, juce::Image::BitmapData::readWrite);
        std::unique_ptr<juce::Image::BitmapData> reliefData;

        if (relief.isValid())
            reliefData = std::make_unique<juce::Image::BitmapData> (relief, juce::Image::BitmapData::readOnly);

        KvParallelFor::forEachBand (size.height, size.width, [&] (int first, int end)
        {
            for (int y = first; y < end; ++y)
            {
                const juce::uint8* reliefRow = reliefData != nullptr ? reliefData->getLinePointer (y % reliefData->height) : nullptr;

                for (int x = 0; x < size.width; ++x)
                {
                    auto* p = pixelAt (out, x, y);
                    const int alpha = p->getAlpha();
                    int rgb[3] { p->getRed(), p->getGreen(), p->getBlue() };

                    // The tables expect colours without alpha, so the premultiplication is undone
                    // first. Zero alpha would divide by zero and is set to black; the cap at 255
                    // also keeps the channel sum inside the tint table.
                    for (auto& c : rgb)
                        c = alpha == 255 ? c : (alpha == 0 ? 0 : std::min (c * 255 / alpha, 255));

                    if (blend > 0)
                    {
                        const auto& target = tintTable[(size_t) (rgb[0] + rgb[1] + rgb[2])];

                        // The two weights add up to 256 and the 128 rounds the shift. With blend
                        // 64, a channel of 200 and a target of 100, the result is (38400 + 6400 +
                        // 128) >> 8 = 175.
                        for (int c = 0; c < 3; ++c)
                            rgb[c] = (rgb[c] * (256 - blend) + blend * target[(size_t) c] + 128) >> 8;
                    }

                    if (reliefRow != nullptr)
                    {
                        const auto* row = reliefTable.data() + (size_t) reliefRow[(x % reliefData->width) * reliefData->pixelStride] * 256;

                        for (auto& c : rgb)
                            c = row[c];
                    }

                    // Premultiplies again before storing. The result cannot exceed alpha, as the
                    // pixel format requires.
                    if (alpha != 255)
                        for (auto& c : rgb)
                            c = (c * alpha + 127) >> 8;

                    p->setARGB ((juce::uint8) alpha, (juce::uint8) rgb[0], (juce::uint8) rgb[1], (juce::uint8) rgb[2]);
                }
            }
        });
    }

    // Key, source and image are stored together; the early return above trusts them to describe
    // the same surface.
    design.surfaceKey = key;
    design.surfaceWoodSource = design.woodImage;
    design.surfaceImage = surface;
    return surface;
}

juce::FillType renderSheetSurface (VeltraDesign& design, const juce::AffineTransform& sheetToTarget)
{
    const auto image = sheetSurfaceImage (design);

    // The plain colour stands in when there is no raster, so callers always get a usable fill.
    if (image.isNull())
        return juce::FillType (design.colour);

    const auto w = (float) design.widthMM, h = (float) design.heightMM;
    // Takes image pixels to sheet millimetres. It has to come before the flips, which mirror about
    // the sheet's width and height in millimetres: on a sheet 300 wide, x = 20 moves to 280.
    auto transform = juce::AffineTransform::scale (w / (float) image.getWidth(), h / (float) image.getHeight());

    if (design.paperFlipX)
        transform = transform.followedBy (juce::AffineTransform (-1.0f, 0.0f, w, 0.0f, 1.0f, 0.0f));

    if (design.paperFlipY)
        transform = transform.followedBy (juce::AffineTransform (1.0f, 0.0f, 0.0f, 0.0f, -1.0f, h));

    return juce::FillType (image, transform.followedBy (sheetToTarget));
}

void fillSheetSurface (VeltraDesign& design, juce::Graphics& g, const juce::Path& path,
                       const juce::AffineTransform& sheetToTarget)
{
    // Restores the caller's fill and resampling quality on leaving. Path and fill both go through
    // sheetToTarget, which keeps the texture fixed to the sheet at any zoom or position.
    juce::Graphics::ScopedSaveState state (g);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.setFillType (renderSheetSurface (design, sheetToTarget));
    g.fillPath (path, sheetToTarget);
}

//==============================================================================
VeltraResampleTaps resampleTaps (int n, int m, int outputCount)
{
    // Lists which source pixels make up each output pixel, and with what weights, along one axis.
    // Output i owns the entries from first[i] up to but not including first[i + 1], so first ends
    // with one extra element. The scale comes from the full size m, while only the leading
    // outputCount outputs are listed.
    VeltraResampleTaps taps;
    n = std::max (n, 1);
    m = std::max (m, 1);
    outputCount = std::max (outputCount, 0);
    taps.first.reserve ((size_t) outputCount + 1);

    // The remainder of a negative index is negative in C++, so n is added and the remainder taken
    // again: -1 becomes n - 1. Reading across the edge like this lets the tile repeat without a
    // seam.
    auto wrap = [n] (juce::int64 i) { return (int) (((i % n) + n) % n); };
    const auto d = (double) n / (double) m;

    for (int i = 0; i < outputCount; ++i)
    {
        taps.first.push_back ((int) taps.index.size());

        if (d <= 1.0)
        {
            // Enlarging blends the two source pixels whose centres enclose the output centre. With
            // n = 4 and m = 8, output 0 falls at -0.25 and takes a quarter of pixel 3 and three
            // quarters of pixel 0.
            const auto t = (i + 0.5) * d - 0.5;
            const auto base = std::floor (t);
            const auto frac = t - base;
            taps.index.push_back (wrap ((juce::int64) base));
            taps.weight.push_back ((float) (1.0 - frac));
            taps.index.push_back (wrap ((juce::int64) base + 1));
            taps.weight.push_back ((float) frac);
        }
        else
        {
            // Shrinking averages the stretch of source that the output pixel covers. With n = 5
            // and m = 2, output 0 covers 0 to 2.5 and weights pixels 0, 1 and 2 by 0.4, 0.4 and
            // 0.2.
            const auto start = i * d, end = (i + 1) * d;

            for (auto p = (juce::int64) std::floor (start); (double) p < end; ++p)
            {
                const auto overlap = std::min (end, (double) p + 1.0) - std::max (start, (double) p);

                if (overlap > 0.0)
                {
                    taps.index.push_back (wrap (p));
                    taps.weight.push_back ((float) (overlap / d));
                }
            }
        }
    }

    taps.first.push_back ((int) taps.index.size());
    return taps;
}

juce::Image tiledResample (VeltraDesign& design, const juce::Image& source, int fullWidth, int fullHeight,
                           int cropWidth, int cropHeight)
{
    fullWidth = std::max (fullWidth, 1);
    fullHeight = std::max (fullHeight, 1);
    cropWidth = juce::jlimit (1, fullWidth, cropWidth);
    cropHeight = juce::jlimit (1, fullHeight, cropHeight);

    // A source already at full size is returned uncropped, so callers must read the size from the
    // image they get and not assume the crop.
    if (source.isNull() || (source.getWidth() == fullWidth && source.getHeight() == fullHeight))
        return source;

    const std::array<juce::int32, 4> sizes { fullWidth, fullHeight, cropWidth, cropHeight };

    // Only the latest tile is kept; another source or any other size replaces it.
    if (design.tileSource == source && design.tileSize == sizes && design.tileImage.isValid())
        return design.tileImage;

    // Both axes are resampled separately, across and then down, which costs far fewer reads than
    // weighting a whole block for each output pixel.
    const auto across = resampleTaps (source.getWidth(), fullWidth, cropWidth);
    const auto down = resampleTaps (source.getHeight(), fullHeight, cropHeight);
    const int channels = source.getFormat() == juce::Image::SingleChannel ? 1 : (source.getFormat() == juce::Image::RGB ? 3 : 4);
    const auto sourceHeight = source.getHeight();

    // Horizontal pass into floats, one row per source row.
    // Filled completely by the pass: left uninitialised rather than zeroed first.
    std::unique_ptr<float[]> rowBuffer (new float[(size_t) sourceHeight * (size_t) cropWidth * (size_t) channels]);
    // The buffer keeps all source rows, as the vertical taps may wrap to any of them, but only the
    // cropped columns. Floats carry the sums between the passes, so rounding happens once, at the
    // end.
    auto* const rows = rowBuffer.get();
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);

    KvParallelFor::forEachBand (sourceHeight, cropWidth, [&] (int first, int end)
    {
        for (int y = first; y < end; ++y)
        {
            const auto* line = in.getLinePointer (y);
            auto* row = rows + (size_t) y * (size_t) cropWidth * (size_t) channels;

            for (int x = 0; x < cropWidth; ++x)
            {
                float sum[4] {};

                for (int t = across.first[(size_t) x]; t < across.first[(size_t) x + 1]; ++t)
                {
                    // Steps by the image's pixel stride, while the float buffer is packed by
                    // channel count; the two can differ.
                    const auto* p = line + (size_t) across.index[(size_t) t] * (size_t) in.pixelStride;

                    for (int c = 0; c < channels; ++c)
                        sum[c] += across.weight[(size_t) t] * (float) p[c];
                }

                for (int c = 0; c < channels; ++c)
                    row[(size_t) x * (size_t) channels + (size_t) c] = sum[c];
            }
        }
    });

    juce::Image result (source.getFormat(), cropWidth, cropHeight, false);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);

    KvParallelFor::forEachBand (cropHeight, cropWidth, [&] (int first, int end)
    {
        for (int y = first; y < end; ++y)
        {
            auto* line = out.getLinePointer (y);

            for (int x = 0; x < cropWidth; ++x)
            {
                float sum[4] {};

                for (int t = down.first[(size_t) y]; t < down.first[(size_t) y + 1]; ++t)
                {
                    const auto* row = rows + (size_t) down.index[(size_t) t] * (size_t) cropWidth * (size_t) channels;

                    for (int c = 0; c < channels; ++c)
                        sum[c] += down.weight[(size_t) t] * row[(size_t) x * (size_t) channels + (size_t) c];
                }

                for (int c = 0; c < channels; ++c)
                    line[(size_t) x * (size_t) out.pixelStride + (size_t) c] = (juce::uint8) clampByte (roundEven (sum[c]));
            }
        }
    });

    design.tileSource = source;
    design.tileSize = sizes;
    design.tileImage = result;
    return result;
}

juce::Image grainRotatedWood (VeltraDesign& design, const juce::Image& texture)
{
    // With a vertical grain the texture passes straight through and the cached rotation is left
    // alone.
    if (! design.grainHorizontal || texture.isNull())
        return texture;

    if (design.rotationSource == texture && design.rotatedWood.isValid())
        return design.rotatedWood;

    const auto tw = texture.getWidth(), th = texture.getHeight();
    // Width and height change places. The loop below turns the picture clockwise: source pixel (0,
    // 0) lands at x = th - 1, y = 0, the top right corner.
    juce::Image turned (texture.getFormat(), th, tw, false);

    {
        const juce::Image::BitmapData in (texture, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData out (turned, juce::Image::BitmapData::writeOnly);
        const auto bytes = (size_t) in.pixelStride;

        KvParallelFor::forEachBand (tw, th, [&] (int first, int end)
        {
            for (int y = first; y < end; ++y)
                for (int x = 0; x < th; ++x)
                    std::memcpy (out.getPixelPointer (x, y), in.getPixelPointer (y, th - 1 - x), bytes);
        });
    }

    design.rotationSource = texture;
    design.rotatedWood = turned;
    return turned;
}

// The mean of red + green + blue over the texture, from 0 to 765, the same scale that indexes the
// tint table. Without a texture it is the middle of that range.
double woodMeanBrightness (VeltraDesign& design, const juce::Image& texture)
{
    if (texture.isNull())
        return 382.5;

    if (design.brightnessSource == texture)
        return design.meanBrightness;

    const auto argb = asArgb (texture);
    const juce::Image::BitmapData in (argb, juce::Image::BitmapData::readOnly);
    // One sum per row gives each band its own places to write. Adding them up afterwards in row
    // order makes the mean independent of how the rows were divided.
    std::vector<double> rowSums ((size_t) in.height, 0.0);

    KvParallelFor::forEachBand (in.height, in.width, [&] (int first, int end)
    {
        for (int y = first; y < end; ++y)
        {
            juce::int64 sum = 0;

            for (int x = 0; x < in.width; ++x)
            {
                // Works on a copy of the pixel, so removing the premultiplication does not touch
                // the texture.
                auto p = *pixelAt (in, x, y);
                p.unpremultiply();
                sum += p.getRed() + p.getGreen() + p.getBlue();
            }

            rowSums[(size_t) y] = (double) sum;
        }
    });

    double total = 0.0;

    for (auto s : rowSums)
        total += s;

    design.brightnessSource = texture;
    design.meanBrightness = total / ((double) in.width * (double) in.height);
    return design.meanBrightness;
}

//==============================================================================
juce::String sheetReliefKey (const VeltraDesign& design, int width, int height)
{
    // Strength is left out on purpose of reuse: the relief holds shading at a fixed contrast, and
    // the strength is applied later through reliefAdjusted, so changing it does not regenerate the
    // noise.
    juce::String key ("VeltraRelief/v2/");
    key << juce::String (design.surfaceSeed) << "/" << width << "x" << height << "/"
        << fixed6 (design.widthMM) << "x" << fixed6 (design.heightMM);
    return key;
}

juce::Image sheetReliefImage (VeltraDesign& design, int width, int height)
{
    width = std::max (width, 1);
    height = std::max (height, 1);
    const auto key = sheetReliefKey (design, width, height);

    if (key == design.reliefKey && design.reliefImage.isValid())
        return design.reliefImage;

    // Another design with the same seed and sizes may have made this relief already. The size
    // check turns away an image of different dimensions found under an equal hash.
    if (auto cached = juce::ImageCache::getFromHashCode (cacheHash (key)); cached.isValid()
            && cached.getWidth() == width && cached.getHeight() == height)
    {
        design.reliefKey = key;
        design.reliefImage = cached;
        return cached;
    }

    const auto widthMM = sheetSide (design.widthMM), heightMM = sheetSide (design.heightMM);
    const auto seed = (juce::uint32) design.surfaceSeed;
    const auto pitch = std::max (widthMM / width, heightMM / height);

    // Octaves finer than three quarters of a pixel would only alias: they fade out.
    std::array<double, reliefOctaves> amplitude {};
    int finest = reliefOctaves - 1;

    for (int k = reliefOctaves - 1; k >= 0; --k)
    {
        const auto cell = reliefBaseCellMM * std::ldexp (1.0, k);
        // An octave is dropped when its cell is 0.75 pixels or smaller and has full weight from 1
        // pixel up, so detail does not jump in as the pitch changes.
        const auto t = juce::jlimit (0.0, 1.0, (cell / pitch - 0.75) * 4.0);
        amplitude[(size_t) k] = octaveWeights[(size_t) k] * smoothstep (t);

        // The loop runs from coarse to fine, so this ends at the finest octave that still
        // contributes. If none does, it stays at the coarsest and the relief comes out flat.
        if (amplitude[(size_t) k] > 0.0)
            finest = k;
    }

    // Index ranges, finest first; each coarser one covers the finer one halved plus two cells.
    const auto finestCell = reliefBaseCellMM * std::ldexp (1.0, finest);
    std::array<juce::int64, reliefOctaves> x0 {}, x1 {}, y0 {}, y1 {};
    // The spline at a position reads from one lattice point before its cell to two after its
    // start, so two spare points on each side cover the whole sheet.
    x0[(size_t) finest] = -2;
    y0[(size_t) finest] = -2;
    x1[(size_t) finest] = (juce::int64) std::ceil (widthMM / finestCell) + 2;
    y1[(size_t) finest] = (juce::int64) std::ceil (heightMM / finestCell) + 2;

    // A range of -2 to 12 becomes -3 to 8 and then -4 to 6. The spare cells give the subdivision
    // its neighbours, so the clamping in Grid::at does not distort the edges.
    for (int k = finest + 1; k < reliefOctaves; ++k)
    {
        x0[(size_t) k] = floorHalf (x0[(size_t) k - 1]) - 2;
        y0[(size_t) k] = floorHalf (y0[(size_t) k - 1]) - 2;
        x1[(size_t) k] = ceilHalf (x1[(size_t) k - 1]) + 2;
        y1[(size_t) k] = ceilHalf (y1[(size_t) k - 1]) + 2;
    }

    constexpr int top = reliefOctaves - 1;
    Grid grid { x0[top], y0[top], (int) (x1[top] - x0[top] + 1), (int) (y1[top] - y0[top] + 1), {} };
    grid.values.assign ((size_t) grid.width * (size_t) grid.height, 0.0);
    addNoise (grid, (juce::uint32) top, seed, amplitude[top]);

    // Each pass halves the cell size and adds that octave's noise. Subdivision preserves the shape
    // built so far, so the finest grid carries the sum of all octaves and only one spline has to
    // be evaluated for each pixel.
    for (int k = top - 1; k >= finest; --k)
    {
        grid = subdivide (grid, x0[(size_t) k], x1[(size_t) k], y0[(size_t) k], y1[(size_t) k]);
        addNoise (grid, (juce::uint32) k, seed, amplitude[(size_t) k]);
    }

    // Value and slopes of the finest spline at every pixel centre.
    std::unique_ptr<float[]> raw (new float[(size_t) width * (size_t) height]);
    std::vector<double> rowSum ((size_t) height), rowSquares ((size_t) height);
    const auto stepX = widthMM / width, stepY = heightMM / height;
    // The spline's slopes are per lattice cell; dividing by the cell size makes them per
    // millimetre, so the shading does not depend on which octave is finest.
    const auto slopeScale = 0.6 / finestCell;

    KvParallelFor::forEachBand (height, width, [&] (int first, int end)
    {
        for (int y = first; y < end; ++y)
        {
            const auto yMM = (y + 0.5) * stepY;
            const auto wy = splineWeights (yMM / finestCell);
            double sum = 0.0, squares = 0.0;

            for (int x = 0; x < width; ++x)
            {
                const auto xMM = (x + 0.5) * stepX;
                const auto wx = splineWeights (xMM / finestCell);
                double value = 0.0, slopeX = 0.0, slopeY = 0.0;

                // Combines the 4 by 4 surrounding points, first along x within each row and then
                // along y. Each slope uses the derivative weights on its own axis and the value
                // weights on the other.
                for (int j = 0; j < 4; ++j)
                {
                    double rowValue = 0.0, rowSlope = 0.0;

                    for (int i = 0; i < 4; ++i)
                    {
                        const auto g = grid.at (wx.first + i, wy.first + j);
                        rowValue += wx.value[(size_t) i] * g;
                        rowSlope += wx.slope[(size_t) i] * g;
                    }

                    value += wy.value[(size_t) j] * rowValue;
                    slopeX += wy.value[(size_t) j] * rowSlope;
                    slopeY += wy.slope[(size_t) j] * rowValue;
                }

                // Subtracting the slopes darkens ground that rises with x or y and lightens ground
                // that falls, which makes the height pattern look lit from one side.
                auto v = 0.45 * value - slopeScale * (slopeX + slopeY);
                // The modulation lies in [-1, 1), so the strength varies between 0.6 and 1.4
                // times.
                v *= 1.0 + 0.4 * modulation (seed, xMM, yMM);
                raw[(size_t) y * (size_t) width + (size_t) x] = (float) v;
                sum += v;
                squares += v * v;
            }

            rowSum[(size_t) y] = sum;
            rowSquares[(size_t) y] = squares;
        }
    });

    double sum = 0.0, squares = 0.0;

    for (int y = 0; y < height; ++y)
    {
        sum += rowSum[(size_t) y];
        squares += rowSquares[(size_t) y];
    }

    const auto count = (double) width * (double) height;
    const auto mean = sum / count;
    // Rounding can push the difference slightly below zero for a nearly flat field, which would
    // break the square root.
    const auto variance = std::max (squares / count - mean * mean, 0.0);
    // Brings each relief to the same contrast whatever octaves went into it. The lower bound
    // avoids dividing by zero, so a flat field becomes an even 128. A point one standard deviation
    // above the mean becomes 164.7, stored as 165.
    const auto scale = reliefDeviation / std::sqrt (std::max (variance, 1.0e-12));

    juce::Image relief (juce::Image::SingleChannel, width, height, false);

    {
        const juce::Image::BitmapData out (relief, juce::Image::BitmapData::writeOnly);

        KvParallelFor::forEachBand (height, width, [&] (int first, int end)
        {
            for (int y = first; y < end; ++y)
            {
                auto* line = out.getLinePointer (y);

                for (int x = 0; x < width; ++x)
                    line[(size_t) x * (size_t) out.pixelStride]
                        = (juce::uint8) clampByte (roundEven ((raw[(size_t) y * (size_t) width + (size_t) x] - mean) * scale + 128.0));
            }
        });
    }

    // The same pixels are now shared by the image cache and the design, so the relief must only be
    // read from here on.
    juce::ImageCache::addImageToCache (relief, cacheHash (key));
    design.reliefKey = key;
    design.reliefImage = relief;
    return relief;
}
