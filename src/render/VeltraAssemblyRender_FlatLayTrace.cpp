/*
 * Traces a prepared flat-lay scene into a picture, averaging several camera rays per pixel.
 * traceFlatLay first writes the layer tints and the bounce light into the scene, then builds the
 * layer grid, and after that the rows run in parallel and just read the scene. Each camera ray
 * goes through shadeFlatLayRay, which finds the first hit, takes its colour, adds sun and fill
 * light with shadow rays and gathers one indirect bounce. Patterns are functions of position, and
 * random numbers come from the pixel's coordinates and the sample's index, so the order in which
 * rows run does not alter the result.
 */
#include "render/VeltraAssemblyRender_FlatLay.h"

#include "render/VeltraAssemblyRender_Develop.h"
#include "foundation/KvParallelFor.h"

#include <algorithm>
#include <cmath>

namespace VeltraAssemblyRender
{
// Values already inside the range pass through unchanged. Others lose whole multiples of the size
// and then gain one size if negative: with size 4, 9.5 becomes 1.5 and -1.5 becomes 2.5. A tiny
// negative value can round up to the size itself, so callers must limit the index they derive from
// it.
double wrapTexel (double v, int size) noexcept
{
    const auto w = (double) size;
    auto r = v;

    if (! (v >= 0.0 && v < w))
    {
        // Below 2^52 the quotient's whole part is off by at most one and the rest is exact.
        if (size >= 1 && std::abs (v) < 4503599627370496.0)
        {
            // The rounded quotient may already have reached the next whole number, leaving a
            // remainder on the wrong side of zero. The step below brings it back to the sign of v,
            // as fmod would have it.
            r = v - std::trunc (v / w) * w;

            if (v > 0.0 && r < 0.0)
                r += w;
            else if (v < 0.0 && r > 0.0)
                r -= w;

            // Exact multiples keep the sign of v on their zero: -8 with size 4 gives -0.0, the
            // same bits as fmod.
            if (r == 0.0)
                r = std::copysign (0.0, v);
        }
        else
        {
            r = std::fmod (v, w);
        }
    }

    return r < 0.0 ? r + w : r;
}

namespace
{
    using Vector = VeltraRenderVector;

    // Equal to the starting distance in FlatLayHit, so it stands for no limit on a ray.
    constexpr double noHit = 1e30;
    constexpr double plankWidth = 168.0;
    constexpr double texelsPerMM = 4.8840048840048835;
    // One full sine wave spans about 0.42 units.
    constexpr double weaveFrequency = 14.959965017094254;
    constexpr double developExposure = 1.05;
    /** Scenes built by hand may ask for any count; more than this many rays per pixel axis add nothing. */
    constexpr int largestTracedSamplesPerAxis = 64;

    // The values must match the numbers documented for FlatLayHit::kind, which is stored as a
    // plain int.
    enum HitKind { nothing = -1, piece = 0, table = 1, wall = 2 };

    // Flooring keeps the result non-negative for negative input: -0.25 gives 0.75.
    double fraction (double v) noexcept      { return v - std::floor (v); }

    double unitOf (std::uint32_t h) noexcept { return (double) (h >> 8) * (1.0 / 16777216.0); }

    Vector textureAt (const FlatLay& scene, double tx, double ty) noexcept
    {
        const auto w = scene.textureWidth, h = scene.textureHeight;

        // A texture shorter than its stated size would be read past its end, so it yields the
        // default colour instead.
        if (w <= 0 || h <= 0 || scene.texture.size() < (size_t) w * (size_t) h * 3)
            return {};

        tx = wrapTexel (tx, w);
        ty = wrapTexel (ty, h);

        // The limit catches a wrapped coordinate equal to the size. The weight is then 1, so the
        // blend lands on the neighbour, which wraps to texel 0 and is the right one.
        const auto x0 = std::min ((int) tx, w - 1), y0 = std::min ((int) ty, h - 1);
        const auto x1 = x0 + 1 >= w ? 0 : x0 + 1, y1 = y0 + 1 >= h ? 0 : y0 + 1;
        const auto fx = tx - x0, fy = ty - y0;

        const auto texel = [&] (int x, int y)
        {
            const auto* t = scene.texture.data() + ((size_t) y * (size_t) w + (size_t) x) * 3;
            return Vector { t[0], t[1], t[2] };
        };

        return (texel (x0, y0) * (1.0 - fx) + texel (x1, y0) * fx) * (1.0 - fy)
             + (texel (x0, y1) * (1.0 - fx) + texel (x1, y1) * fx) * fy;
    }

    /** Wooden planks running along x, each a stretch of the table picture, staggered, some mirrored. */
    Vector plankAlbedo (const FlatLay& scene, Vector p) noexcept
    {
        // The whole part numbers the plank and the rest is the distance into it: y = 200 gives
        // plank 1001 and 32 units across.
        const auto v = p.y / plankWidth + 1000.0;
        const auto row = std::floor (v);
        const auto across = (v - row) * plankWidth;
        const auto c = (std::uint32_t) (std::int64_t) row * 0x9E3779B1u;
        const auto r1 = hashUnit (c ^ 0xB3F15C04u), r2 = hashUnit (c ^ 0x5E424D7Cu);
        // Each row gets its own board length, and r1 shifts the joints by a share of that length,
        // so the ends of neighbouring rows do not line up.
        const auto e = 900.0 + 700.0 * r2;
        const auto f = (r1 * e + 6000.0 + p.x) / e;
        const auto segment = std::floor (f);

        // One hash per board, from its row and its segment, so the whole board shares one picture
        // offset, mirroring and brightness.
        const auto k = hash32 ((std::uint32_t) ((std::int64_t) segment * 131 + (std::int64_t) row) * 0x9E3779B1u ^ 0xB4437A18u);
        const auto l = k * 0x9E3779B1u;
        // The picture's x runs across the board and its y along it. The offset uses the hash's
        // upper 24 bits and the mirroring its lowest, so the two do not share bits.
        auto tx = ((double) (k >> 8) * (1.0 / 16777216.0) * 3000.0 + across) * texelsPerMM;
        if ((k & 1u) != 0)
            tx = -tx;
        const auto ty = (hashUnit (l ^ 0xA819C716u) * 3000.0 + p.x) * texelsPerMM;

        // Distances to the nearest long edge and the nearest joint, which drive the dark seams.
        // With boards 1000 long and f = 6.3 the joint is 300 away.
        const auto edge = std::min (plankWidth - across, across);
        const auto end = e * std::min (1.0 - fraction (f), fraction (f));
        const auto brightness = seamShade (0.4, edge, 0.0784) * seamShade (0.35, end, 0.0484) * (0.93 + 0.14 * hashUnit (l ^ 0xCBA085E0u));
        return textureAt (scene, tx, ty) * brightness;
    }

    bool isTop (const FlatLayHit& hit) noexcept   { return hit.normal.z > 0.5; }

    /** A cosine-weighted direction around the normal. */
    Vector aroundNormal (Vector normal, double radius, const UnitTurn& angle) noexcept
    {
        // Lifts a point of the unit disc onto the hemisphere: radius 0.6 gives height 0.8. The
        // cosine weighting holds because the caller passes the square root of an evenly spread
        // number as radius.
        const auto height = std::sqrt (std::max (0.0, 1.0 - radius * radius));
        // The reference changes for nearly vertical normals, since a cross product of parallel
        // vectors would vanish.
        const Vector reference = std::abs (normal.z) < 0.9 ? Vector { 0.0, 0.0, 1.0 } : Vector { 1.0, 0.0, 0.0 };
        const auto tangent = reference.cross (normal).normalisedOr ({ 1.0, 0.0, 0.0 });
        const auto bitangent = normal.cross (tangent);
        return tangent * (radius * angle.c) + bitangent * (radius * angle.s) + normal * height;
    }

    // Tests the layers alone, at whatever distance; the table and the wall do not cast shadows.
    bool anyLayer (const FlatLay& scene, const LayerGrid& grid, Vector origin, Vector direction) noexcept
    {
        return anyLayerHit (scene.layers, grid, origin, direction, noHit);
    }

    /** x to a whole power by squaring: the sheen's power is a whole number, and pow cost as much as a shadow ray. */
    double wholePower (double x, int power) noexcept
    {
        auto result = 1.0;

        // Each set bit of the power multiplies in the matching square: 14 is x^2 * x^4 * x^8. A
        // power of zero leaves 1.
        for (; power > 0; power >>= 1, x *= x)
            if ((power & 1) != 0)
                result *= x;

        return result;
    }

    // The view vector points from the eye into the scene, so subtracting it gives the half vector
    // between light and eye. The highlight is scaled by power + 2, so a tighter one is also
    // brighter. The factor nl / max (nl, 0.05) is 1 for ordinary angles and fades grazing light:
    // nl = 0.01 leaves 0.2.
    Vector specular (Vector colour, Vector n, Vector towardsLight, Vector view, double strength, int power) noexcept
    {
        if (strength <= 0.0)
            return {};

        const auto half = (towardsLight - view).normalisedOr ({ 0.0, 0.0, 1.0 });
        const auto nh = n.dot (half), nl = n.dot (towardsLight);

        if (nh <= 0.0)
            return {};

        return colour * (nl * wholePower (nh, power) * (power + 2.0) * 3.141592653589793 * strength / 8.0 / std::max (nl, 0.05));
    }

    /** The ten per-pixel random values, by their use. */
    enum Random { lensRadius, lensAngle, sunRadius, sunAngle, fillRadius, fillAngle, bounceRadius, bounceAngle,
                  // randomCount must stay last because it sizes the arrays. A value's position
                  // also enters its hash in traceFlatLay, so reordering changes the noise pattern.
                  stripeJitter, edgeJitter, randomCount };
}

//==============================================================================
double backdropNoise (double x, double y) noexcept
{
    // The weights add up to 1, so the sum stays within the range of valueNoise.
    return 0.15 * valueNoise (4.1 * x + 3.0, 4.1 * y + 29.0) + 0.55 * valueNoise (x, y) + 0.3 * valueNoise (2.03 * x + 17.0, 2.03 * y + 5.0);
}

double reliefHeight (double x, double y) noexcept
{
    return 4.0 * valueNoise (0.05 * x + 9.0, 0.045 * y + 31.0) + 30.0 * valueNoise (0.008 * x + 3.0, 0.014 * y)
         + 15.0 * valueNoise (0.02 * x - 0.012 * y + 17.0, 0.01 * x + 0.02 * y + 5.0);
}

namespace
{
    // Row and column use different constants, so cells (1, 2) and (2, 1) get different keys. Both
    // the dot test and the painter use this key, which keeps them in agreement.
    std::uint32_t dotCellKey (int seed, int i, int j) noexcept
    {
        const auto k1 = hash32 (((std::uint32_t) i * 0x9E3779B1u + 0x2B80C908u) ^ ((std::uint32_t) j * 0x85EBCA77u + 0xBBA0CBE9u));
        return hash32 (k1 * 0x9E3779B1u ^ ((std::uint32_t) seed * 0x85EBCA77u + 0x165667B1u));
    }
}

bool backdropCellHasDot (int seed, int i, int j, double density) noexcept
{
    return unitOf (dotCellKey (seed, i, j)) <= density;
}

Vector paintedBackdrop (const FlatLay& scene, double x, double y) noexcept
{
    // Coordinates are scaled by 1.7 times the scene's extent, and b is 0.5 at the centre's y. With
    // extent 200, a point 34 units nearer the camera has b = 0.6.
    const auto a = x / (1.7 * scene.extent);
    const auto b = (y - scene.centreY) / (1.7 * scene.extent) + 0.5;
    const auto m = scene.cellSize;

    Vector dots;
    const auto ci = (int) std::floor (a / m), cj = (int) std::floor (b / m);

    // A dot may be wider than half its cell and reach over the border, so the neighbouring cells
    // are searched too.
    for (int i = ci - 1; i <= ci + 1; ++i)
        for (int j = cj - 1; j <= cj + 1; ++j)
        {
            const auto k = dotCellKey (scene.seed, i, j);

            if (unitOf (k) > scene.dotDensity)
                continue;

            const auto kk = k * 0x9E3779B1u;
            const auto u = [kk] (std::uint32_t s) { return hashUnit (kk ^ s); };
            const auto cx = (i + u (0x9C423228u)) * m, cy = (j + u (0x222DFC9Fu)) * m;
            const auto radius = (0.2 + 0.4 * u (0xA819C716u)) * m;
            const auto delta = std::hypot (a - cx, b - cy) / radius;

            // The sixth power keeps the disc nearly flat and softens its rim: 0.98 remains at half
            // the radius and 0.47 at nine tenths.
            if (delta < 1.0)
                dots += Vector { 0.55, 0.62, 0.42 } * ((1.0 - std::pow (delta, 6.0)) * (0.15 + 0.35 * u (0x2E05918Du)));
        }

    const auto ground = 0.9 * backdropNoise (3.0 * (a + scene.offsetX), 3.0 * (b + scene.offsetY)) + 0.5;
    const auto f = backdropNoise (2.2 * (a + scene.offsetX), scene.offsetY + 3.0);
    // Height of the point relative to a wavy horizon, positive on the ground side. The wave
    // depends on a alone, so it is a single line across the picture.
    const auto w = b - ((f - 0.5) * 0.16 + scene.horizon);
    // Blends sky into ground over a band of 0.14: w = -0.07 is pure sky, 0 is half and 0.07 is
    // pure ground.
    const auto g = std::clamp (w / 0.14 + 0.5, 0.0, 1.0);
    // Dots keep full strength up to w = 1/3 and fade beyond it; at w = 0.75 half is left.
    const auto h = std::clamp (1.4 - 1.2 * w, 0.0, 1.0);
    const auto d = 1.1 - 0.3 * b;
    const Vector sky { 0.66 * d, 0.8 * d, d };
    const auto c = std::max (0.0, b - 0.75);
    const Vector lift { 0.2 * c, 0.22 * c, 0.1 * c };

    return (dots * h + lift + scene.groundColour * ground) * g + sky * (1.0 - g);
}

// Wall and table are settled first because their hits carry no layer. What remains is a piece or
// the mat: a top face reads its raster, a side face uses the layer's tint, which traceFlatLay must
// have set before.
Vector flatLayAlbedo (const FlatLay& scene, const FlatLayHit& hit) noexcept
{
    const auto& p = hit.point;

    if (hit.kind == wall)
        return scene.wallColour * (0.97 + 0.06 * valueNoise (0.02 * p.x, 0.02 * p.z));

    if (hit.kind == table)
    {
        if (scene.tableStyle >= 3)
            return paintedBackdrop (scene, p.x, p.y);

        if (scene.tableStyle == 2)
        {
            const auto m = 0.985 + 0.02 * valueNoise (0.01 * p.x, 0.01 * p.y);
            return { 0.8 * m, 0.8 * m, 0.78 * m };
        }

        return plankAlbedo (scene, p);
    }

    if (hit.layer == nullptr)
        return {};

    const auto& layer = *hit.layer;

    if (isTop (hit))
    {
        if (layer.raster == nullptr)
            return layer.tint;

        const auto& raster = *layer.raster;
        auto colour = rasterColourAt (raster, (p.x - raster.originX) * raster.pixelsPerUnit,
                                      (p.y - raster.originY) * raster.pixelsPerUnit, scene.srgbToLinear);

        // The crossed sine waves draw the weave, and two noises of different scale add uneven
        // threads and broad patches.
        if (scene.surfaceKind == 2)
            colour = colour * (0.93 + 0.05 * std::sin (weaveFrequency * p.x) * std::sin (weaveFrequency * p.y)
                               + 0.07 * (valueNoise (1.9 * p.x, 1.9 * p.y) - 0.5)
                               + 0.04 * (valueNoise (0.35 * p.x + 11.0, 0.35 * p.y) - 0.5));
        return colour;
    }

    if (scene.flatColour)
        return layer.tint;

    // The height does not enter the noise, so the streaks run straight down the cut edge.
    return layer.tint * (0.8 + 0.4 * valueNoise (5.0 * (p.x + p.y), 5.0 * (p.x - p.y)));
}

Vector flatLayReliefNormal (const FlatLay& scene, const PreparedLayer& layer, Vector p) noexcept
{
    Vector n { 0.0, 0.0, 1.0 };

    if (scene.surfaceKind == 0 && layer.raster != nullptr)
    {
        const auto& r = *layer.raster;

        if (r.width <= 0 || r.height <= 0 || r.colour.size() < (size_t) r.width * (size_t) r.height * 3)
            return n;

        // Turns the point into raster pixel indices. The lookup below clamps them, so at the
        // border a neighbour outside repeats the edge pixel and the slope there is one-sided.
        const auto ix = (int) ((p.x - r.originX) * r.pixelsPerUnit), iy = (int) ((p.y - r.originY) * r.pixelsPerUnit);
        const auto lum = [&r] (int i, int j)
        {
            i = std::clamp (i, 0, r.width - 1);
            j = std::clamp (j, 0, r.height - 1);
            const auto* c = r.colour.data() + ((size_t) j * (size_t) r.width + (size_t) i) * 3;
            return (0.3 * c[0] + 0.6 * c[1] + 0.1 * c[2]) / 255.0;
        };

        // Brightness is read as height, and the normal leans towards the darker side. Brightness
        // 0.6 on the right and 0.5 on the left gives x = -0.18 before normalising.
        n = { -1.8 * (lum (ix + 1, iy) - lum (ix - 1, iy)), -1.8 * (lum (ix, iy + 1) - lum (ix, iy - 1)), 1.0 };
    }
    else if (scene.surfaceKind == 2)
    {
        // Central differences over two units, hence the factor 0.5. Surface kind 1 takes neither
        // branch and stays flat.
        n = { -0.5 * (reliefHeight (p.x + 1.0, p.y) - reliefHeight (p.x - 1.0, p.y)),
              -0.5 * (reliefHeight (p.x, p.y + 1.0) - reliefHeight (p.x, p.y - 1.0)), 1.0 };
    }

    return n.normalisedOr ({ 0.0, 0.0, 1.0 });
}

bool sunlightPasses (const FlatLay& scene, Vector p, double edgeJitter, double stripeJitter) noexcept
{
    // Slides the point along the sunlight down to z = 0, so a raised top face gets the stripe that
    // would have fallen on the table behind it.
    const auto qx = p.x - scene.sunDirection.x * p.z / scene.sunDirection.z - scene.centreX;
    const auto qy = p.y - scene.sunDirection.y * p.z / scene.sunDirection.z - scene.centreY;
    const auto u = (qx * scene.blindX + qy * scene.blindY) / scene.extent;
    const auto v = (qy * scene.blindX - qx * scene.blindY) / scene.extent;
    // Both shifts are zero at 0.5. The patch's edges move by up to 0.05 after doubling and the
    // stripes by up to 0.006, and averaging over the samples turns that into soft borders.
    const auto eps = (edgeJitter - 0.5) * 0.05;
    const auto sigma = (stripeJitter - 0.5) * 0.012;
    // The patch starts at u = 0.24 and has no far end; across, it is centred on v = -0.05. Stripes
    // repeat every 0.052 and 52 % of each is lit: with extent 500 that is 26 units, of which about
    // 13.5 are lit.
    return u + 2.0 * eps >= 0.24 && 2.0 * eps + std::abs (v + 0.05) <= 0.48 && fraction ((v + sigma) / 0.052) < 0.52;
}

namespace
{
    /** The first hit, its layers found through the grid when there is one. */
    FlatLayHit firstHit (const FlatLay& scene, const LayerGrid* grid, Vector origin, Vector direction) noexcept
    {
        // Layers are tested first and set the distance to beat. Table and wall replace that hit
        // when nearer and clear the layer, so kind and layer agree.
        FlatLayHit hit;
        hit.layer = grid != nullptr
            ? closestLayerHit (scene.layers, *grid, origin, direction, hit.t, hit.normal)
            : closestLayerHit (scene.layers.data(), scene.layers.data() + scene.layers.size(), origin, direction, hit.t, hit.normal);

        if (hit.layer != nullptr)
            hit.kind = piece;

        if (direction.z < -1e-9)
        {
            const auto t = -origin.z / direction.z;

            // The table counts just in front of the wall line, where y is larger; beyond it the
            // ray is left to the wall.
            if (t > 0.0 && t < hit.t && origin.y + t * direction.y > scene.wallLine)
            {
                hit.t = t;
                hit.normal = { 0.0, 0.0, 1.0 };
                hit.layer = nullptr;
                hit.kind = table;
            }
        }

        if (scene.wall && direction.y < -1e-9)
        {
            const auto t = (scene.wallLine - origin.y) / direction.y;

            // The wall is met from the front and above the table, since the part below z = 0 is
            // hidden.
            if (t > 0.0 && t < hit.t && origin.z + t * direction.z >= 0.0)
            {
                hit.t = t;
                hit.normal = { 0.0, 1.0, 0.0 };
                hit.layer = nullptr;
                hit.kind = wall;
            }
        }

        // A miss leaves the point at its default, so callers check the kind first.
        if (hit.kind != nothing)
            hit.point = origin + direction * hit.t;

        return hit;
    }
}

std::vector<FlatLaySampleStep> flatLaySampleSteps (int n)
{
    n = std::max (1, n);
    const auto count = n * n;
    std::vector<FlatLaySampleStep> steps ((size_t) count);

    for (int j = 0; j < count; ++j)
    {
        auto& step = steps[(size_t) j];
        // The wider type keeps the products below from overflowing int at large counts.
        const std::int64_t jj = j;
        step.strata[0] = j;
        // Different multipliers shuffle the strata so that the lens, bounce and lights do not move
        // in step. For n = 6, sample 1 gets 14, 10, 16 and 28. The order visits each stratum once
        // as long as the multiplier shares no factor with the sample count.
        step.strata[1] = (int) ((13 * jj + 1) % count);
        step.strata[2] = (int) ((7 * jj + 3) % count);
        step.strata[3] = (int) ((11 * jj + 5) % count);
        step.strata[4] = (int) ((19 * jj + 9) % count);
        // Places the sample at the centre of its subcell: for n = 2, sample 3 sits at 0.75 both
        // ways.
        step.qx = ((j % n) + 0.5) / n;
        step.qy = ((j / n) + 0.5) / n;

        for (int k = 0; k < 5; ++k)
            step.inverse[k] = radicalInverse ((std::uint32_t) step.strata[k]);

        for (int k = 0; k < 4; ++k)
            step.turns[k] = UnitTurn (step.inverse[k]);
    }

    return steps;
}

FlatLayHit flatLayFirstHit (const FlatLay& scene, Vector origin, Vector direction) noexcept
{
    // Without a grid the plain search through the layers is used, so a caller need not build one.
    return firstHit (scene, nullptr, origin, direction);
}

namespace
{
    /** The light one camera ray brings back. */
    Vector shadeFlatLayRay (const FlatLay& scene, const LayerGrid& grid, Vector origin, Vector direction, const double random[randomCount],
                            const UnitTurn pixelTurns[4], const FlatLaySampleStep& step, int count) noexcept
    {
        const auto& strata = step.strata;
        // Radii are spread by stratum: with 36 samples, stratum 10 and r = 0.5 give 10.5 / 36,
        // about 0.29. Angles take the radical inverse and shift it by the pixel's own number,
        // wrapping at 1, so neighbouring pixels do not repeat a pattern.
        const auto radiusNumber = [count] (int k, double r) { return fraction ((k + r) / count); };
        const auto angleNumber = [&step] (int stratum, double r) { return fraction (step.inverse[stratum] + r); };

        const auto hit = firstHit (scene, &grid, origin, direction);

        if (hit.kind == nothing)
            return scene.backgroundColour;

        const auto albedo = flatLayAlbedo (scene, hit);

        // The painted backdrop leaves before any lighting, so pieces cast no shadow on it.
        if (scene.tableStyle >= 3 && hit.kind == table)
            return albedo + scene.backgroundColour * 0.08;

        const bool top = hit.kind == piece && isTop (hit);
        auto strength = 0.0, offset = 0.02;
        auto power = 14;
        auto shadingNormal = hit.normal;

        if (hit.kind == table)
        {
            strength = scene.tableStyle == 0 ? 0.05 : (scene.tableStyle == 1 ? 0.1 : 0.08);
        }
        else if (top)
        {
            strength = scene.surfaceKind == 0 ? 0.022 : (scene.surfaceKind == 1 ? 0.03 : 0.0);
            power = scene.surfaceKind == 1 ? 70 : 14;
            shadingNormal = flatLayReliefNormal (scene, *hit.layer, hit.point);
        }
        else if (hit.kind == piece)
        {
            // Cut edges are matt: their sheen would only add noise at this size.
            power = scene.surfaceKind == 1 ? 70 : 14;
            // Cut edges start their secondary rays at least 1.5 raster pixels away, so that they
            // clear the edge's own pixels. At 4 pixels per unit that is 0.375.
            const auto pixelsPerUnit = hit.layer->raster != nullptr ? hit.layer->raster->pixelsPerUnit : 1.0;
            offset = std::max (0.05, 1.5 / pixelsPerUnit);
        }

        // The offset follows the geometric normal; the relief normal tilts the shading but must
        // not move the starting point.
        const auto start = hit.point + hit.normal * offset;
        Vector diffuse, shine;

        // The wall gets no direct light; it receives a constant amount in extras further down
        // instead.
        if (hit.kind != wall)
        {
            if (scene.sun)
            {
                // The square root spreads samples evenly over the disc. Radius 0.012 is a cone of
                // about 0.7 degrees and gives crisp shadows; the fill's 0.24, about 13.5 degrees,
                // gives soft ones.
                const auto rho = 0.012 * std::sqrt (radiusNumber (strata[2], random[sunRadius]));
                const auto phi = step.turns[2].plus (pixelTurns[2]);
                const auto towards = (scene.sunDirection + scene.sunAxisU * (rho * phi.c) + scene.sunAxisV * (rho * phi.s))
                                         .normalisedOr ({ 0.0, 0.0, 1.0 });
                const auto facing = shadingNormal.dot (towards);

                if (facing > 0.0)
                {
                    // The blind is a short calculation and is asked first, so the shadow ray is
                    // spent just on points that the sun can reach.
                    const bool through = sunlightPasses (scene, hit.point, angleNumber (4, random[edgeJitter]),
                                                         radiusNumber (strata[4], random[stripeJitter]));

                    if (through && ! anyLayer (scene, grid, start, towards))
                    {
                        diffuse += scene.sunColour * facing;
                        shine += specular (scene.sunColour, shadingNormal, towards, direction, strength, power);
                    }
                }
            }

            {
                const auto rho = 0.24 * std::sqrt (radiusNumber (strata[3], random[fillRadius]));
                const auto phi = step.turns[3].plus (pixelTurns[3]);
                const auto towards = (scene.fillDirection + scene.fillAxisU * (rho * phi.c) + scene.fillAxisV * (rho * phi.s))
                                         .normalisedOr ({ 0.0, 0.0, 1.0 });
                const auto facing = shadingNormal.dot (towards);

                if (facing > 0.0 && ! anyLayer (scene, grid, start, towards))
                {
                    diffuse += scene.fillColour * facing;
                    shine += specular (scene.fillColour, shadingNormal, towards, direction, strength, power);
                }
            }
        }

        Vector indirect;
        {
            // The bounce is taken around the geometric normal rather than the relief normal, which
            // keeps it on the outer side of the surface.
            const auto radius = std::sqrt (radiusNumber (strata[1], random[bounceRadius]));
            const auto bounce = aroundNormal (hit.normal, radius, step.turns[1].plus (pixelTurns[1]));
            // The path ends here: a piece answers with the bounce light prepared beforehand, while
            // table and wall answer with their colour times a fixed ambient estimate, so no
            // further rays are needed.
            const auto next = firstHit (scene, &grid, start, bounce);

            if (next.kind == nothing)
                indirect = scene.backgroundColour * (0.8 + 0.4 * std::max (0.0, bounce.z));
            else if (next.kind == piece)
                indirect = scene.bounceLight;
            else if (next.kind == table && scene.tableStyle >= 3)
                indirect = flatLayAlbedo (scene, next) * 0.5;
            else
                indirect = flatLayAlbedo (scene, next).times (scene.fillColour * 0.25 + scene.backgroundColour * 1.6);
        }

        Vector extras;
        // Tops of pieces pick up some of the painted colour at their own place, which ties them to
        // the backdrop.
        if (top && scene.tableStyle >= 3)
            extras = paintedBackdrop (scene, hit.point.x, hit.point.y) * 0.3;
        else if (hit.kind == wall)
            extras = scene.fillColour * 0.18 + scene.backgroundColour * 1.4;

        // The shine is added outside the product, so highlights keep the light's colour instead of
        // taking on the material's.
        return albedo.times (diffuse + indirect + extras) + shine;
    }
}

// Changes the scene it is given: tints, bounce light and a missing colour table are filled in
// before the rows start. An empty picture size returns an empty image without touching the scene.
juce::Image traceFlatLay (FlatLay& scene)
{
    const auto width = scene.imageWidth, height = scene.imageHeight;

    if (width <= 0 || height <= 0)
        return {};

    if (scene.srgbToLinear == nullptr)
        scene.srgbToLinear = srgbToLinearTable();

    // The callback captures nothing and reaches the scene through the context pointer. Without a
    // flat colour, a mean of 0.5 in all channels becomes the dark brown 0.21, 0.156, 0.113.
    const auto meanSum = tintLayers (scene.layers, [] (Vector m, const void* context)
    {
        const auto& flatLay = *static_cast<const FlatLay*> (context);
        return flatLay.flatColour ? flatLay.pieceColour : Vector { 0.4 * m.x + 0.01, 0.3 * m.y + 0.006, 0.22 * m.z + 0.003 };
    }, &scene);

    // Has to follow tintLayers, which would otherwise replace the mat's grey with a tint from its
    // raster.
    if (scene.matLayer >= 0 && scene.matLayer < (int) scene.layers.size())
        scene.layers[(size_t) scene.matLayer].tint = { 0.3, 0.3, 0.31 };

    // Stays at 1 for an empty scene, so the division below is defined.
    const auto layerCount = scene.layers.size() > 1 ? (double) scene.layers.size() : 1.0;
    scene.bounceLight = (scene.fillColour * 0.6 + scene.backgroundColour * 1.6).times (meanSum * (1.0 / layerCount));

    const auto n = std::clamp (scene.samplesPerAxis, 1, largestTracedSamplesPerAxis);
    const auto count = n * n;
    std::vector<float> light ((size_t) width * (size_t) height * 3, 0.0f);
    const FlatLay& shaded = scene;
    // The grid is built from the layers as they stand, so the list must not change until the rows
    // are done.
    const auto grid = makeLayerGrid (scene.layers);
    const auto steps = flatLaySampleSteps (n);

    // Rows share nothing they write: each fills its own stretch of light, and scene, grid and
    // steps are read through const access or left unchanged.
    parallelFor (height, [&] (int y)
    {
        const std::uint32_t rowSeed = (std::uint32_t) y * 0x85EBCA77u + 0xA819C716u;

        for (int x = 0; x < width; ++x)
        {
            const auto h = hash32 ((0x538453D7u + (std::uint32_t) x * 0x9E3779B1u) ^ rowSeed);
            const auto key = h * 0x9E3779B1u;
            double random[randomCount];

            // One set of numbers serves the whole pixel; its samples differ through their strata
            // and turns, which keeps them evenly spread instead of clumping.
            for (int d = 0; d < randomCount; ++d)
                random[d] = hashUnit (key ^ (0x9C423228u + (std::uint32_t) d * 0x85EBCA77u));

            // Each angle is the sample's turn plus the pixel's: these are the pixel's.
            const UnitTurn pixelTurns[4] { UnitTurn (random[lensAngle]), UnitTurn (random[bounceAngle]),
                                           UnitTurn (random[sunAngle]), UnitTurn (random[fillAngle]) };

            Vector sum;

            for (const auto& step : steps)
            {
                const auto qx = step.qx, qy = step.qy;
                // Maps the pixel to the view plane one unit ahead of the eye: for width 4, x = 0
                // and qx = 0.5 give -0.75 half widths from the view centre. Rows count downwards,
                // so py is subtracted along up.
                const auto px = ((x + qx) * 2.0 / width - 1.0) * shaded.halfWidth + shaded.viewCentreX;
                const auto py = ((y + qy) * 2.0 / height - 1.0) * shaded.halfHeight + shaded.viewCentreY;
                // Rays from different lens points meet at this spot, so what lies on the focus
                // plane stays sharp and the rest blurs with its distance from it.
                const auto focus = shaded.eye + (shaded.forward + shaded.right * px - shaded.up * py) * shaded.focusDistance;

                const auto rho = shaded.aperture * std::sqrt (fraction ((step.strata[0] + random[lensRadius]) / count));
                const auto phi = step.turns[0].plus (pixelTurns[0]);
                const auto lens = shaded.eye + shaded.right * (rho * phi.c) + shaded.up * (rho * phi.s);
                const auto direction = (focus - lens).normalisedOr ({ 0.0, 0.0, 1.0 });

                sum += shadeFlatLayRay (shaded, grid, lens, direction, random, pixelTurns, step, count);
            }

            const auto value = sum * (1.0 / count);
            auto* out = light.data() + ((size_t) y * (size_t) width + (size_t) x) * 3;
            out[0] = (float) value.x;
            out[1] = (float) value.y;
            out[2] = (float) value.z;
        }
    });

    return develop (light, width, height, developExposure);
}
}
