/*
 * Works out the surface colour at a ray hit, before any lighting. A switch on the kind of hit
 * sends table and backdrop points to procedural patterns, takes a triangle's colour as already
 * stored in the hit, and moves the rest into the layer's own frame to read a picture or shade a
 * cut side. The patterns are pure functions of position and scene settings, built from hashes and
 * value noise, so the same point gets the same colour whichever ray finds it. Missing pictures and
 * layers fall back to a plain tint or black.
 */
#include "render/VeltraAssemblyRender_Materials.h"

#include "render/VeltraAssemblyRender_Develop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace VeltraAssemblyRender
{
namespace
{
    using Vector = VeltraRenderVector;

    /** The table picture's texels per millimetre: one texel per 0.1755 mm. */
    constexpr double tableTexelsPerUnit = 5.698005698005698;
    /** Keeps table coordinates where the integer conversions below are defined. */
    constexpr double farthestTablePoint = 1e9;

    // NaN fails the first comparison and comes out as 0.
    double clamp01 (double t) noexcept         { return t > 0.0 ? (t < 1.0 ? t : 1.0) : 0.0; }
    // Expects t in [0, 1], where it eases in and out; outside that range the cubic runs away, so
    // callers clamp first.
    double smooth (double t) noexcept          { return t * t * (3.0 - 2.0 * t); }
    // A soft step from 0 at e0 to 1 at e1: band (0.87, 0.95, 0.91) is halfway and gives 0.5.
    double band (double e0, double e1, double t) noexcept { return smooth (clamp01 ((t - e0) / (e1 - e0))); }
    // Floor rather than truncation keeps negative input in step: -0.25 gives 0.75.
    double fraction (double v) noexcept        { return v - std::floor (v); }

    /** A whole number of the plank grid as the unsigned word the hashes take (wrapping). */
    std::uint32_t word (double wholeNumber) noexcept
    {
        // Going through a signed 64-bit integer keeps negative numbers defined, so -1 becomes
        // 0xFFFFFFFF; a direct cast of a negative double to unsigned would not be.
        return (std::uint32_t) (std::int64_t) wholeNumber;
    }

    // Reads three values per texel, row by row, without a bounds check; tableTextureAt checks the
    // size and wraps the indices beforehand.
    Vector texel (const Photographer& scene, int column, int row) noexcept
    {
        const auto* p = scene.tableTexture.data() + ((size_t) row * (size_t) scene.tableTextureWidth + (size_t) column) * 3;
        return { p[0], p[1], p[2] };
    }

    /** The table picture at texel coordinates, bilinear, wrapping around both ways. */
    Vector tableTextureAt (const Photographer& scene, double across, double along) noexcept
    {
        const auto w = scene.tableTextureWidth, h = scene.tableTextureHeight;

        if (w < 1 || h < 1 || scene.tableTexture.size() < (size_t) w * (size_t) h * 3)
            return {};

        const auto a = fraction (across / w) * w, b = fraction (along / h) * h;
        // For a tiny negative coordinate, fraction can round up to exactly 1, which makes a equal
        // to w. The cap then leaves the last column with fx = 1, which reads column 0 as the wrap
        // should.
        const auto i0 = std::min ((int) a, w - 1), j0 = std::min ((int) b, h - 1);
        const auto i1 = (i0 + 1) % w, j1 = (j0 + 1) % h;
        const auto fx = a - i0, fy = b - j0;
        const auto top = texel (scene, i0, j0) * (1.0 - fx) + texel (scene, i1, j0) * fx;
        const auto bottom = texel (scene, i0, j1) * (1.0 - fx) + texel (scene, i1, j1) * fx;
        return top * (1.0 - fy) + bottom * fy;
    }

    Vector mix (const Vector& a, const Vector& b, double t) noexcept
    {
        return b * t + a * (1.0 - t);
    }

    /** The worn workbench top over the plank colour p at (u, w). */
    Vector wornTop (Vector plank, double u, double w) noexcept
    {
        static constexpr double scratchDirections[5][2] = { { 0.99, 0.12 }, { 0.82, 0.57 }, { 0.26, -0.97 }, { 0.64, -0.77 }, { 0.93, -0.36 } };
        double scratches = 0.0;

        for (int k = 0; k < 5; ++k)
        {
            // Turns (u, w) into distances along and across this scratch direction. The noise
            // changes about 56 times faster across than along (1.9 against 0.034), which stretches
            // it into thin lines.
            const auto dx = scratchDirections[k][0], dz = scratchDirections[k][1];
            const auto along = dx * u + dz * w, across = dx * w - dz * u;
            const auto s = band (0.87, 0.95, valueNoise (0.034 * along + 17 * k, 1.9 * across + 5 * k))
                         * band (0.58, 0.72, valueNoise (0.016 * along + 40 * k, 0.06 * across + 9 * k));
            scratches = std::max (scratches, s);
        }

        const auto worn = band (0.74, 0.9, valueNoise (0.021 * u + 90, 0.027 * w + 14));
        const auto wornDepth = 0.5 + 0.5 * valueNoise (0.19 * u, 0.19 * w);
        const auto m = 0.35 * valueNoise (0.027 * u + 3, 0.027 * w + 51) + 0.65 * valueNoise (0.008 * u + 31, 0.008 * w + 7);
        const auto stain = band (0.38, 0.8, m);
        const auto pale = band (0.55, 0.85, valueNoise (0.008 * u + 60, 0.012 * w + 33));
        // Two bands multiplied: the fine noise makes the specks and the coarse one confines them
        // to patches. The factor stays between 0.55 and 1.
        const auto specks = 1.0 - 0.45 * band (0.9, 0.96, valueNoise (0.75 * u + 11, 0.75 * w + 23))
                                       * band (0.45, 0.6, valueNoise (0.05 * u + 70, 0.05 * w + 2));

        const auto mean = (plank.x + plank.y + plank.z) / 3.0;
        // Mixing in the mean of the channels greys the plank a little, and the constants keep a
        // black plank from staying fully black.
        const auto base = plank * 0.82 + Vector { 0.1 * mean + 0.022, 0.1 * mean + 0.018, 0.1 * mean + 0.013 };
        const Vector paleColour { 0.04, 0.036, 0.03 }, stainDepth { 0.24, 0.29, 0.36 };
        const auto keep = (1.0 - 0.3 * wornDepth * worn);
        // A full stain leaves 0.76, 0.71 and 0.64 of the three channels, so the last one loses
        // most.
        const Vector stained { 1.0 - stainDepth.x * stain, 1.0 - stainDepth.y * stain, 1.0 - stainDepth.z * stain };
        return (paleColour * pale + stained.times (base) * keep) * (specks * (1.0 - 0.22 * scratches));
    }
}

//==============================================================================
Vector tableAlbedo (const Photographer& scene, double x, double z) noexcept
{
    // Infinity and NaN have to go before the clamp, which would let NaN through to the integer
    // conversions.
    if (! (std::isfinite (x) && std::isfinite (z)))
        return {};

    x = std::clamp (x, -farthestTablePoint, farthestTablePoint);
    z = std::clamp (z, -farthestTablePoint, farthestTablePoint);

    const auto workbench = scene.workbench;
    const auto plankWidth = workbench ? 230.0 : 92.0;
    // The added 1000 rows keep h positive for z above -92,000 (-230,000 on the workbench), where
    // trunc and floor agree. On 92 mm planks z = 100 gives h of about 1001.087: row 1001, with q =
    // 8 mm into the plank.
    const auto h = z / plankWidth + 1000.0;
    const auto row = std::floor (h);
    const auto q = (h - std::trunc (h)) * plankWidth;

    const std::uint32_t c = word (row) * 0x9E3779B1u;
    const auto lengthRandom = hashUnit (c ^ 0x5E424D7Cu);
    // Length and shift come from the row's hash alone, so a row's planks are equally long while
    // the joints of different rows fall in different places.
    const auto plankLength = workbench ? 1500.0 + 900.0 * lengthRandom : 620.0 + 520.0 * lengthRandom;
    const auto shift = hashUnit (c ^ 0xB3F15C04u);

    // Counts plank lengths along the row. With length 1000, shift 0.25 and x = 500, t is 6.75:
    // plank 6, and its nearer end is 250 mm away.
    const auto t = (shift * plankLength + 6000.0 + x) / plankLength;
    const auto plank = std::floor (t);
    const std::uint32_t p = hash32 ((word (plank) * 131u + word (row)) * 0x9E3779B1u ^ 0xB4437A18u);
    const std::uint32_t k = p * 0x9E3779B1u;

    const auto brightnessRandom = hashUnit (k ^ 0xCBA085E0u);
    const auto brightness = workbench ? 0.95 + 0.1 * brightnessRandom : 0.9 + 0.2 * brightnessRandom;

    // Every other plank is the picture mirrored, so neighbours do not repeat.
    auto across = ((double) (p >> 8) * (1.0 / 16777216.0) * 3000.0 + q) * tableTexelsPerUnit;

    // The lowest bit of the plank's hash decides the mirroring. The offset above uses only the
    // bits from 8 upwards, so the two choices share no bits.
    if ((p & 1u) != 0)
        across = -across;

    const auto along = (hashUnit (k ^ 0xA819C716u) * 3000.0 + x) * tableTexelsPerUnit;
    const auto picture = tableTextureAt (scene, across, along);

    // The distance to the nearer long edge, for the gap between rows: q = 90 on a 92 mm plank
    // gives 2.
    const auto toEdge = std::min (q, plankWidth - q);
    const auto toEnd = plankLength * std::min (fraction (t), 1.0 - fraction (t));
    const auto endDepth = workbench ? 0.25 : 0.45, gapDepth = workbench ? 0.3 : 0.55;
    // Dividing by 1/16 scales exactly as multiplying by 16 does: the plank ends' shade as it was.
    const auto factor = seamShade (endDepth, toEnd, 1.0 / 16.0) * seamShade (gapDepth, toEdge, 0.09);
    const auto colour = picture * (brightness * factor);

    // The wear takes table coordinates, not plank ones, so scratches and stains run on across the
    // joints.
    return workbench ? wornTop (colour, x, z) : colour;
}

Vector workshopWallAlbedo (const Photographer& scene, double x, double y) noexcept
{
    // u is -1 and 1 at the backdrop's half-width either side of its centre. v is 0 at tableY and
    // grows as y gets smaller, reaching 1 at tableY - backdropHeight.
    const auto u = (x - scene.backdropCentreX) / scene.backdropHalfWidth;
    const auto v = (scene.tableY - y) / scene.backdropHeight;

    // Zero on a seam and up to half a board away from it on either side. Seams repeat every 0.74
    // in u, one of them near u = 0.14.
    const auto boardSeam = fraction (u / 0.74 + 0.31) - 0.5;
    const auto seam = seamShade (0.16, boardSeam, 0.000484);
    const auto rail = seamShade (0.12, v - 0.7, 0.0009);
    const auto grain = 0.9 + 0.2 * valueNoise (6 * u + 8, 5 * v + 30);
    const auto tone = valueNoise (1.7 * u + 20, 1.3 * v + 4);
    const auto wood = (Vector { 0.52, 0.37, 0.22 } * tone + Vector { 0.40, 0.27, 0.15 } * (1.0 - tone)) * (seam * rail * grain);

    const Vector post { 0.6, 0.46, 0.29 };
    // Each post is solid within 0.035 of its centre line and has faded out at 0.085.
    const auto p1 = smooth (clamp01 ((0.085 - std::abs (u + 0.63)) / 0.05));
    const auto p2 = smooth (clamp01 ((0.085 - std::abs (u - 0.3)) / 0.05));
    const auto c1 = mix (wood, post, p1);
    const auto c2 = mix (c1, post, p2);

    // Darkens a strip around v = 0.34 to 0.45 at most, fading in from u = -0.12 to -0.24. It is
    // applied after the posts, so it crosses them as well.
    const auto shelf = 1.0 - 0.55 * smooth (clamp01 (-(u + 0.12) / 0.12)) * smooth (clamp01 ((0.05 - std::abs (v - 0.34)) / 0.035));
    const auto c3 = c2 * shelf;

    // The three patches from here on are blended after the shelf, so where one is solid it hides
    // the boards, posts and shelf strip. Their order matters only where they overlap.
    const auto a4 = smooth (clamp01 ((0.24 - std::abs (u + 0.93)) / 0.07)) * smooth (clamp01 ((0.25 - std::abs (v - 0.58)) / 0.06));
    const auto c4 = mix (c3, { 0.07, 0.072, 0.08 }, a4);
    const auto a5 = smooth (clamp01 ((0.16 - std::abs (u + 1.02)) / 0.06)) * smooth (clamp01 ((0.18 - std::abs (v - 0.13)) / 0.06));
    const auto c5 = mix (c4, { 0.05, 0.16, 0.42 }, a5);
    const auto a6 = smooth (clamp01 ((u - 0.8) / 0.13)) * smooth (clamp01 ((v - 0.02) / 0.08));
    const auto c6 = mix (c5, { 0.62, 0.63, 0.65 }, a6);

    const auto lu = (u - 0.12) / 0.55, lv = (v - 1.05) / 0.4;
    // Brightens with v up to 1 and adds a soft glow centred on u = 0.12, v = 1.05. There the
    // factor reaches 0.8 + 0.36 + 0.3 = 1.46, so the result can be brighter than the painted
    // colours.
    const auto light = 0.8 + 0.36 * smooth (clamp01 (v)) + 0.3 * std::exp (-lu * lu - lv * lv);
    return scene.backdropColour.times (c6) * light;
}

Vector meshTriangleColour (const MeshTriangle& tri, double u, double v) noexcept
{
    const Vector colour { tri.colour[0], tri.colour[1], tri.colour[2] };

    // Paper has no grain and keeps its flat colour.
    if (tri.paper)
        return colour;

    // The second noise coordinate depends on the colour alone: pieces of one wood share their streaks.
    const auto e = (1.0 - u - v) * tri.grain[0] + u * tri.grain[1] + v * tri.grain[2];
    // Fine streaks at 2.6 and broader, weaker ones at 0.45, both running with the grain value
    // interpolated from the three corners.
    const auto d = 0.8 + 0.26 * valueNoise (2.6 * e, 91.0 * tri.colour[0]) + 0.14 * valueNoise (0.45 * e, 57.0 * tri.colour[1]);
    return colour * d;
}

Vector layerSideAlbedo (const PreparedLayer& layer, Vector p, Vector n, const float* table) noexcept
{
    // A side that runs along x has its normal along y, so the comparison swaps with edgeAlongX. p
    // and n must already be in the layer's frame.
    const auto longSide = layer.edgeAlongX ? std::abs (n.y) > std::abs (n.x) : std::abs (n.x) > std::abs (n.y);

    if (layer.hasEdge && longSide && layer.edgeRaster != nullptr)
    {
        const auto& edge = *layer.edgeRaster;
        const auto along = layer.edgeAlongX ? p.x : p.y;
        const auto e = edge.pixelsPerUnit;
        // Edge picture columns count from edgeStart and rows from the layer's back towards its
        // front.
        return rasterColourAt (edge, (along - layer.edgeStart) * e, (layer.back - p.z) * e, table);
    }

    // The distance to the nearer face, held at 0 for a hit that rounding puts just outside the
    // layer. The shade below is 0.55 at the face and about 0.83 at 0.18 mm in.
    const auto d = std::max (0.0, std::min (p.z - layer.front, layer.back - p.z));
    // The noise ignores z, so the streaks run straight through the layer's thickness.
    const auto g = valueNoise (5.0 * (p.x + p.y), 5.0 * (p.x - p.y));
    return layer.tint * ((1.0 - 0.45 * std::exp (-d / 0.18)) * (0.44 * g + 0.78));
}

Vector surfaceAlbedo (const Photographer& scene, const SceneHit& hit) noexcept
{
    switch (hit.kind)
    {
        // Already worked out for the hit, so no triangle lookup is needed here.
        case SceneHit::triangle:  return hit.colour;
        case SceneHit::table:     return tableAlbedo (scene, hit.point.x, hit.point.z);
        case SceneHit::backdrop:  return scene.workbench ? workshopWallAlbedo (scene, hit.point.x, hit.point.y) : scene.backdropColour;
        default: break;
    }

    if (hit.layer == nullptr)
        return {};

    const auto& layer = *hit.layer;
    const auto p = intoLayerFrame (layer, hit.point);
    const auto m = directionIntoLayerFrame (layer, hit.normal);

    // In the layer's frame the front and back faces have normals along z; anything flatter is a
    // cut side.
    if (std::abs (m.z) > 0.5)
    {
        // A layer with an edge picture shows its plain tint on the faces, even when it also has a
        // raster.
        if (layer.hasEdge || layer.raster == nullptr)
            return layer.tint;

        const auto& raster = *layer.raster;
        // The raster's origin is in layer units, so it is subtracted before scaling to pixels.
        return rasterColourAt (raster, (p.x - raster.originX) * raster.pixelsPerUnit,
                               (p.y - raster.originY) * raster.pixelsPerUnit, scene.srgbToLinear);
    }

    return layerSideAlbedo (layer, p, m, scene.srgbToLinear);
}
}
