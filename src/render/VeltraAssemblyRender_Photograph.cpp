/*
 * Turns a box scene into a picture: tints and bakes the layers, shoots a grid of jittered lens
 * rays per pixel, averages them into a float light buffer and develops that into an image. Each
 * ray is cast once and its hit goes to the mesh shader or the surface shader, which add sampled
 * direct light, glow, LEDs and bounced light read from the baked panels. The bake has to run
 * before the photograph, because shading reads the panels' bounced buffers and the chosen glow
 * light. Shading takes the scene as const and draws its random numbers from pixel and sample
 * indices, so rows can be traced in any order.
 */
#include "render/VeltraAssemblyRender_Photograph.h"

#include "render/VeltraAssemblyRender_Bake.h"
#include "render/VeltraAssemblyRender_Develop.h"
#include "render/VeltraAssemblyRender_LightSampling.h"
#include "render/VeltraAssemblyRender_Materials.h"
#include "foundation/KvParallelFor.h"
#include "render/VeltraRenderProgress.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace VeltraAssemblyRender
{
namespace
{
    using Vector = VeltraRenderVector;

    constexpr double pi = 3.141592653589793;
    /** Visibility rays to a light stop this short of it. */
    constexpr double lightMargin = 0.02;
    /** Rays that hit nearer than this met the face they left. */
    constexpr double selfHit = 1e-4;
    /** The dressing's own shading points sit this far off their triangle. */
    constexpr double meshOffset = 0.06;
    /** How far an occlusion ray looks for the dressing. */
    constexpr double occlusionRange = 22.0;
    constexpr double occludedAmbient = 0.32;
    constexpr std::uint32_t ledRunKey = 0x3E63F2EFu, step = 0x85EBCA77u;

    // Written so that NaN fails the first comparison and comes out as 0.
    double clamp01 (double t) noexcept   { return t > 0.0 ? (t < 1.0 ? t : 1.0) : 0.0; }
    double rgbSum (const Vector& v) noexcept { return v.x + v.y + v.z; }

    /** How far into the table panel's edge the point lies, 0 ... 1 over 40 scene units. */
    double tableEdgeWeight (const Photographer& scene, Vector P) noexcept
    {
        if (scene.tablePanel < 0 || scene.tablePanel >= (int) scene.panels.size())
            return 0.0;

        const auto& panel = scene.panels[(size_t) scene.tablePanel];
        const auto dx = P.x - panel.origin.x, dz = P.z - panel.origin.z;
        // The distance to the nearest of the four edges, negative outside the panel, which clamps
        // to 0. With a sceneUnit of 1, a point 10 from the nearest edge weighs 10 / 40 = 0.25.
        const auto edge = std::min ({ dx, dz, panel.columns * panel.cell - dx, panel.rows * panel.cell - dz });
        return clamp01 (edge / (40.0 * scene.sceneUnit));
    }

    // Indexes the table panel unchecked. Call it only when tableEdgeWeight is above 0, which also
    // proves that the index is valid.
    Vector tableBounce (const Photographer& scene, Vector P) noexcept
    {
        const auto& panel = scene.panels[(size_t) scene.tablePanel];
        return panelLookup (panel, panel.buffers[bouncedLight], P);
    }

    /** The table glow's light as the receiver at P with normal N sees its point (u, v); g the geometric term. */
    struct GlowSample
    {
        // blocked means something only when reached is true; a point behind the light or the
        // receiver leaves both false.
        bool reached = false, blocked = false;
        double g = 0.0;
    };

    GlowSample glowSample (const Photographer& scene, Vector P, Vector N, double u, double v) noexcept
    {
        const auto& light = scene.glowLight;
        const auto S = light.centre + light.axisU * ((u - 0.5) * light.sizeU) + light.axisV * ((v - 0.5) * light.sizeV);
        auto L = S - P;
        const auto d = L.length();
        GlowSample result;

        // The negated test also turns away a NaN distance, which a plain d < 1e-6 would let
        // through.
        if (! (d >= 1e-6))
            return result;

        L = L * (1.0 / d);
        const auto cosR = N.dot (L), cosL = L.dot (light.normal);

        // L runs from the receiver to the light, so the light's emitting side faces the receiver
        // when cosL is negative.
        if (! (cosR > 0.0 && cosL < 0.0))
            return result;

        result.reached = true;
        // The squared distance has a floor of 16, so receivers closer than 4 units stop
        // brightening: at d = 2 the divisor uses 16 and not 4. Power and colour are left out, so
        // that a blocked sample's g can still be compared with the light's reference.
        result.g = cosR * -cosL / (std::max (d * d, 16.0) * pi);
        result.blocked = segmentBlocked (scene, P, L, d - lightMargin);
        return result;
    }

    Vector glowLightAt (const Photographer& scene, Vector P, Vector N, double u, double v) noexcept
    {
        const auto s = glowSample (scene, P, N, u, v);
        return s.reached && ! s.blocked ? scene.ledColour * (s.g * scene.glowLight.power) : Vector();
    }

    /** The room lamp's light on the table under P from the lamp's centre, without shadows. */
    Vector lampOnTable (const Photographer& scene, Vector P) noexcept
    {
        const auto& lamp = scene.roomLight;
        const Vector point { P.x, scene.tableY, P.z };
        auto L = lamp.centre - point;
        const auto d = L.length();

        if (! (d > 0.0))
            return {};

        L = L * (1.0 / d);
        // The table's normal points up, which is -y, so its dot product with L is simply -L.y.
        const auto cosR = -L.y, cosL = L.dot (lamp.normal);

        if (! (cosR > 0.0 && cosL < 0.0))
            return {};

        // Treats the whole lamp area as if it sat at the centre, which needs no random numbers and
        // gives each sample of a point the same value.
        return lamp.radiance * (cosR * lamp.area * -cosL / (d * d * pi));
    }

    /** h^18 by squaring, cheaper than pow on every camera sample. */
    double powerOf18 (double h) noexcept
    {
        const auto h2 = h * h, h4 = h2 * h2, h8 = h4 * h4;
        return h8 * h8 * h2;
    }

    double highlightShare (Vector L, Vector D, Vector n) noexcept
    {
        // D runs towards the surface, so -D points to the viewer and L - D is the unnormalised
        // half vector.
        const auto H = (L - D).normalisedOr ({ 0.0, 0.0, 1.0 });
        const auto h = H.dot (n);

        if (! (h > 0.0))
            return 0.0;

        // The floor of 0.05 keeps grazing light finite: with unit vectors the share cannot pass
        // 0.1 pi / 0.05, about 6.28.
        return 0.1 * pi * powerOf18 (h) / std::max (n.dot (L), 0.05);
    }

    /** The near face of a sheet, its normal tilted by the brightness of the colours around the hit. */
    Vector bumpedNormal (const PreparedLayer& layer, Vector local) noexcept
    {
        // The caller must have checked that the layer has a raster, as shadeSurface does.
        const auto& raster = *layer.raster;
        const auto w = raster.width, h = raster.height;

        // Without a full set of colour pixels there is nothing to tilt by, and the sheet keeps its
        // flat normal.
        if (w < 1 || h < 1 || raster.colour.size() < (size_t) w * (size_t) h * 3)
            return directionOutOfLayerFrame (layer, { 0.0, 0.0, 1.0 });

        const auto at = [&] (double v, int size)
        {
            // Far-off points clamp before the conversion, which is undefined beyond int.
            return (int) std::clamp (v, -1.0, (double) size);
        };

        const auto ix = at ((local.x - raster.originX) * raster.pixelsPerUnit, w);
        const auto iy = at ((local.y - raster.originY) * raster.pixelsPerUnit, h);

        const auto brightness = [&] (int px, int py)
        {
            // Neighbours beyond the border repeat the edge pixel, so the differences below never
            // read outside the raster.
            px = std::clamp (px, 0, w - 1);
            py = std::clamp (py, 0, h - 1);
            const auto* c = raster.colour.data() + ((size_t) py * (size_t) w + (size_t) px) * 3;
            return (0.3 * c[0] + 0.6 * c[1] + 0.1 * c[2]) / 255.0;
        };

        // Central differences treat bright pixels as high ground, so the normal leans towards the
        // darker side. With 0.6 on the right and 0.5 on the left, gx is -2.2 * 0.1 = -0.22.
        const auto gx = -2.2 * (brightness (ix + 1, iy) - brightness (ix - 1, iy));
        const auto gy = -2.2 * (brightness (ix, iy + 1) - brightness (ix, iy - 1));
        return directionOutOfLayerFrame (layer, Vector { gx, gy, 1.0 }.normalisedOr ({ 0.0, 0.0, 1.0 }));
    }
}

//==============================================================================
namespace PhotoSteps
{
std::uint32_t strataIndex (std::uint32_t k, std::uint32_t N, std::uint32_t stride, std::uint32_t start) noexcept
{
    // Also keeps N = 0 away from the modulo below.
    if (N <= 1)
        return 0;

    // For N = 49 a stride of 7 shares the factor 7 and would visit only 7 strata; it grows to 8,
    // which visits all 49.
    while (std::gcd (stride, N) != 1)
        ++stride;

    // With a coprime stride, k = 0 ... N - 1 maps onto each stratum exactly once.
    return (stride * k + start) % N;
}

PixelOffsets pixelOffsets (int x, int y) noexcept
{
    PixelOffsets pixel;
    pixel.seed = SceneRandom::pixelSeed (x, y);

    for (int d = 0; d < 10; ++d)
        pixel.r[d] = SceneRandom::pixelOffset (pixel.seed, d);

    return pixel;
}

PhotoSample samplePairs (int x, int y, int k, int n)
{
    return samplePairs (pixelOffsets (x, y), k, n);
}

PhotoSample samplePairs (const PixelOffsets& pixel, int k, int n)
{
    // Builds the tables for all n * n samples to fetch one. Loops over many samples should build
    // the strata once and use the overload that takes them, as photographRow does.
    return samplePairs (pixel, sampleStrata (n), k);
}

SampleStrata sampleStrata (int n)
{
    SampleStrata s;
    s.n = std::max (1, n);
    const auto N = (std::uint32_t) (s.n * s.n);

    for (std::uint32_t k = 0; k < N; ++k)
    {
        // The lens pair walks the strata in order and the other four each have their own stride
        // and start, so the pairs do not move in step. For N = 64, k = 1 gives 1, 10, 16, 14 and
        // 28.
        s.strata.push_back ({ k, strataIndex (k, N, 7, 3), strataIndex (k, N, 11, 5), strataIndex (k, N, 13, 1), strataIndex (k, N, 19, 9) });
        std::array<double, 5> inverses;

        for (size_t d = 0; d < inverses.size(); ++d)
            inverses[d] = radicalInverse (s.strata.back()[d]);

        s.inverses.push_back (inverses);
        // Samples sit at cell centres, row by row. With n = 8, sample 10 is in column 2 and row 1,
        // at (0.3125, 0.1875).
        s.places.push_back ({ ((int) k % s.n + 0.5) / s.n, ((int) k / s.n + 0.5) / s.n });
    }

    return s;
}

// k must lie in 0 ... n * n - 1; the tables are indexed without a check.
PhotoSample samplePairs (const PixelOffsets& pixel, const SampleStrata& strata, int k) noexcept
{
    PhotoSample s;
    s.seed = pixel.seed;
    s.k = k;
    s.subX = strata.places[(size_t) k][0];
    s.subY = strata.places[(size_t) k][1];
    const auto N = (std::uint32_t) (strata.n * strata.n);
    const auto& i = strata.strata[(size_t) k];
    const auto& q = strata.inverses[(size_t) k];
    const auto* r = pixel.r;
    const auto scale = SceneRandom::strataScale (N);
    // Each pair owns one stratum column and two neighbouring offsets of the pixel. Two pairs
    // sharing an offset or a column would become correlated, so a new pair needs its own slots in
    // all three tables.
    SceneRandom::samplePair (i[0], N, scale, q[0], r[0], r[1], s.lens[0], s.lens[1]);
    SceneRandom::samplePair (i[1], N, scale, q[1], r[2], r[3], s.direct[0], s.direct[1]);
    SceneRandom::samplePair (i[2], N, scale, q[2], r[4], r[5], s.glow[0], s.glow[1]);
    SceneRandom::samplePair (i[3], N, scale, q[3], r[6], r[7], s.hemisphere[0], s.hemisphere[1]);
    SceneRandom::samplePair (i[4], N, scale, q[4], r[8], r[9], s.reflection[0], s.reflection[1]);
    return s;
}

void eyeRay (const Photographer& scene, int x, int y, const PhotoSample& sample, Vector& origin, Vector& direction) noexcept
{
    // The square root spreads the points evenly over the lens disc instead of crowding them at its
    // centre. An aperture of 0 puts each ray's origin at the eye.
    const auto rho = std::sqrt (sample.lens[0]) * scene.aperture;
    const auto phi = 2.0 * pi * sample.lens[1];
    const auto wx = ((x + sample.subX) * 2.0 / scene.imageWidth - 1.0) * scene.tanHalfWidth;
    const auto wy = ((y + sample.subY) * 2.0 / scene.imageHeight - 1.0) * scene.tanHalfHeight;
    // F lies on the plane in focus. Rays from different lens points through the same place in the
    // picture meet there, so only things off that plane blur. wy is subtracted because picture
    // rows run downwards.
    const auto F = scene.eye + (scene.forward + scene.right * wx - scene.up * wy) * scene.focusDistance;
    origin = scene.eye + scene.right * (rho * std::cos (phi)) + scene.up * (rho * std::sin (phi));
    direction = (F - origin).normalisedOr ({ 0.0, 0.0, 1.0 });
}

Vector skyColour (const Photographer& scene, Vector direction) noexcept
{
    // Up is -y: a ray straight up sees the full radiance, a level or falling one three quarters of
    // it.
    return scene.skyRadiance * (0.75 + 0.25 * std::max (0.0, -direction.y));
}

Vector shadeMesh (const Photographer& scene, const SceneHit& hit, Vector D, const PhotoSample& sample) noexcept
{
    auto n = hit.normal;

    // Triangles are shaded from both sides, so the normal is turned to face the viewer.
    if (D.dot (n) > 0.0)
        n = -n;

    const auto P = hit.point;
    const auto front = P + n * meshOffset, back = P - n * meshOffset;
    // The share of light from behind that shines through: an even grey for paper, a warmer tint
    // for wood.
    const auto tau = hit.paper ? Vector { 0.16, 0.16, 0.16 } : Vector { 0.42, 0.33, 0.2 };
    const auto [u, v] = std::pair (sample.direct[0], sample.direct[1]);

    // Lights both sides with the same random pair; the light on the back is added after tinting by
    // tau.
    auto direct = sampleRoomLight (scene, front, n, u, v) + tau.times (sampleRoomLight (scene, back, -n, u, v));

    if (scene.glowChosen)
        direct += glowLightAt (scene, front, n, sample.glow[0], sample.glow[1])
                + tau.times (glowLightAt (scene, back, -n, sample.glow[0], sample.glow[1]));

    auto above = scene.skyRadiance;

    if (scene.tablePanel >= 0 && scene.tablePanel < (int) scene.panels.size())
    {
        const auto w = tableEdgeWeight (scene, P);

        // Over the table the light from above fades from plain sky to the bounced light baked into
        // the table, so no seam shows at the panel's edge.
        if (w > 0.0)
            above = scene.skyRadiance * (1.0 - w) + tableBounce (scene, { P.x, scene.tableY, P.z }) * w;
    }

    const auto T = tableAlbedo (scene, P.x, P.z);
    const auto Et = lampOnTable (scene, P);
    const auto c = -n.y;
    // Mixes light from above with light thrown back by the table, according to how far the normal
    // points up. Facing up (c = 1) takes only the first, a vertical face half of each, facing down
    // only the second.
    auto ambient = above * (0.5 + 0.5 * c) + (above + Et * 0.5).times (T) * (0.5 - 0.5 * c);

    // One random ray per sample decides between full and dimmed ambient, and the pixel's mean
    // makes it gradual: if half the rays meet the dressing, the ambient averages (1 + 0.32) / 2 =
    // 0.66.
    if (hitMesh (scene, front, cosineDirection (n, sample.hemisphere[0], sample.hemisphere[1]), occlusionRange))
        ambient = ambient * occludedAmbient;

    return hit.colour.times (direct + ambient);
}

Vector shadeSurface (const Photographer& scene, const SceneHit& hit, Vector D, const PhotoSample& sample) noexcept
{
    const auto albedo = surfaceAlbedo (scene, hit);
    const auto panel = panelOfHit (scene, hit);
    const auto isTable = hit.kind == SceneHit::table;
    const auto* layer = hit.kind == SceneHit::layerFace ? hit.layer : nullptr;
    auto n = hit.normal;
    auto offset = 0.02;
    auto highlight = false;

    if (layer != nullptr)
    {
        // In the layer's frame z tells the faces apart: above 0.5 is the near face, around 0 a
        // side wall. The far face, below -0.5, passes both tests and keeps its flat normal without
        // a highlight.
        const auto localZ = directionIntoLayerFrame (*layer, hit.normal).z;

        if (localZ > 0.5 && ! layer->hasEdge && layer->raster != nullptr)
        {
            n = bumpedNormal (*layer, intoLayerFrame (*layer, hit.point));
            highlight = true;
        }
        else if (std::abs (localZ) < 0.5)
        {
            const auto ppu = layer->raster != nullptr ? layer->raster->pixelsPerUnit : 0.0;
            // Side walls start their rays at least 1.5 raster pixels out: 0.15 at 10 pixels per
            // unit, while at 40 the minimum of 0.05 takes over.
            offset = ppu > 0.0 ? std::max (1.5 / ppu, 0.05) : 0.05;
            highlight = panel >= 0;
        }
    }

    const auto Pp = hit.point + n * offset;
    const auto [u, v] = std::pair (sample.direct[0], sample.direct[1]);
    Vector L, direct;
    double innerBlocked = 0.0;

    // The table is lit by the room lamp, everything else by the inner lights. Only the second call
    // fills L and innerBlocked; the table never has a highlight, so its unset L is not used.
    if (isTable)
        direct = sampleRoomLight (scene, Pp, n, u, v);
    else
        direct = sampleInnerLight (scene, Pp, n, layer != nullptr, &L, u, v, &innerBlocked);

    Vector specular;

    if (highlight && rgbSum (direct) > 0.0)
        specular = direct * highlightShare (L, D, n);

    // Keeps the inner light's share on its own, before LEDs and bounces join it, for the shadow
    // strengthening further down.
    const auto direct0 = direct, specular0 = specular;
    Vector glow;
    auto glowBlocked = 0.0;

    if (scene.glowChosen && (isTable || (layer != nullptr && layer->laidFlat != 0)))
    {
        const auto s = glowSample (scene, Pp, n, sample.glow[0], sample.glow[1]);

        if (s.reached && ! s.blocked)
            glow = scene.ledColour * (s.g * scene.glowLight.power);
        else if (s.reached && isTable && scene.glowLight.reference > 0.0)
            glowBlocked = std::min (1.0, s.g / scene.glowLight.reference);
    }

    auto ledsRan = false;

    if (layer != nullptr && ! scene.ledRuns.empty() && insideBox (scene, Pp))
    {
        ledsRan = true;

        for (size_t g = 0; g < scene.ledRuns.size(); ++g)
        {
            const auto& run = scene.ledRuns[g];

            if (run.count <= 0)
                continue;

            const auto c = (std::uint32_t) run.count;
            // Each sample tries a single light per strip, stepping on from a start hashed per
            // pixel and strip. With 4 lights and a start of 3, samples 0 ... 3 take lights 3, 0, 1
            // and 2.
            const auto start = hash32 (sample.seed ^ (ledRunKey + (std::uint32_t) g * step)) % c;
            const auto index = run.first + (int) ((start + (std::uint32_t) sample.k) % c);

            if (index < 0 || index >= (int) scene.ledLights.size())
                continue;

            Vector Lled;
            // Multiplied by the light count because one light stands in for the whole strip;
            // without it, longer strips would look too dim.
            const auto light = sampleLedLight (scene, Pp, n, scene.ledLights[(size_t) index], &Lled,
                                               sample.glow[0], sample.glow[1]) * (double) c;
            direct += light;

            if (highlight && rgbSum (light) > 0.0)
                specular += light * std::min (2.0, highlightShare (Lled, D, n));
        }
    }

    Vector light;

    if (panel >= 0)
    {
        // A surface with a panel reads its bounced light from the bake, so it needs no bounce ray
        // of its own.
        const auto& p = scene.panels[(size_t) panel];
        const auto I = panelLookup (p, p.buffers[bouncedLight], hit.point);

        if (isTable)
        {
            const auto w = tableEdgeWeight (scene, hit.point);
            auto ambient = scene.skyRadiance * (1.0 - w) + I * w;

            if (scene.meshVisible
                && hitMesh (scene, Pp, cosineDirection (n, sample.hemisphere[0], sample.hemisphere[1]), occlusionRange))
                ambient = ambient * occludedAmbient;

            // glow and glowBlocked are never both non-zero, so the shadow factor does not dim glow
            // that did arrive.
            light = glow + (direct + ambient) * (1.0 - glowBlocked * scene.tableShadowStrength);
        }
        else
        {
            light = direct + I + glow;
        }
    }
    else if (! ledsRan)
    {
        const auto f = isTable ? 1.0 - glowBlocked * scene.tableShadowStrength : 1.0;
        light = glow + (direct + scene.skyRadiance) * f;
    }
    else
    {
        // Layer points inside the box without a panel have no baked value, so one cosine-weighted
        // ray fetches the bounced light. A hit nearer than selfHit adds nothing.
        const auto d = cosineDirection (n, sample.hemisphere[0], sample.hemisphere[1]);
        const auto bounce = castRay (scene, Pp, d);
        light = direct;

        if (bounce.kind == SceneHit::nothing)
            light += skyColour (scene, d);
        else if (bounce.t > selfHit)
            light += hitRadiance (scene, bounce);
    }

    if (innerBlocked > 0.0 && scene.shadowStrength > 1.0)
    {
        // Above a strength of 1, a point with blocked inner light loses part of everything but
        // that inner light: 1.5 keeps half of the rest, 2 or more none. The amount blocked does
        // not matter here, only that it is above 0.
        const auto q = std::max (0.0, 2.0 - scene.shadowStrength);
        light = direct0 + (light - direct0) * q;
        specular = specular0 + (specular - specular0) * q;
    }

    // The highlight is added after the albedo, so it keeps the colour of the light and not of the
    // material.
    auto colour = light.times (albedo) + specular;

    if (isTable)
    {
        const auto c = std::max (0.0, -D.dot (n));
        // Reflection grows as the view flattens: 0.18 times tableReflection looking straight down,
        // 0.78 times at a grazing angle, and never above 0.92.
        const auto F = std::min (0.92, ((1.0 - c) * (1.0 - c) * (1.0 - c) * 0.6 + 0.18) * scene.tableReflection);
        // Draws the tilt of a tiny mirror facet: 0 gives a perfect mirror and larger draws tilt
        // further. The floor of 1e-6 keeps the logarithm finite and limits the slope to about 3.7
        // times the roughness.
        const auto slope = std::sqrt (-std::log (std::max (1.0 - sample.reflection[0], 1e-6))) * scene.tableRoughness;
        const auto angle = 2.0 * pi * sample.reflection[1];
        const auto m = Vector { slope * std::cos (angle), -1.0, slope * std::sin (angle) }.normalisedOr ({ 0.0, -1.0, 0.0 });
        auto r = D - m * (2.0 * D.dot (m));
        // A tilted facet can send the ray into the table; this forces it at least slightly
        // upwards, towards -y.
        r.y = std::min (r.y, -0.001);
        r = r.normalisedOr ({ 0.0, 0.0, 1.0 });

        if (F > 0.0)
        {
            const auto mirrored = castRay (scene, Pp, r);

            // Only layer faces are mirrored. For any other hit the colour stays whole, without
            // even the 1 - F reduction.
            if (mirrored.kind == SceneHit::layerFace && mirrored.t > selfHit)
                colour = colour * (1.0 - F) + hitRadiance (scene, mirrored) * F;
        }
    }

    return colour;
}

Vector shadeSample (const Photographer& scene, int x, int y, const PhotoSample& sample) noexcept
{
    Vector E, D;
    eyeRay (scene, x, y, sample, E, D);
    const auto hit = castRay (scene, E, D);

    if (hit.kind == SceneHit::nothing)
        return skyColour (scene, D);

    if (hit.kind == SceneHit::triangle)
        return shadeMesh (scene, hit, D, sample);

    return shadeSurface (scene, hit, D, sample);
}

// row must hold imageWidth * 3 floats. The strata are built once per row and shared by its pixels,
// while the offsets are drawn once per pixel.
void photographRow (const Photographer& scene, int y, float* row) noexcept
{
    const auto strata = sampleStrata (scene.samplesPerAxis);
    const auto N = strata.n * strata.n;

    for (int x = 0; x < scene.imageWidth; ++x)
    {
        const auto pixel = pixelOffsets (x, y);
        Vector sum;

        for (int k = 0; k < N; ++k)
            sum += shadeSample (scene, x, y, samplePairs (pixel, strata, k));

        sum = sum * (1.0 / N);
        row[x * 3] = (float) sum.x;
        row[x * 3 + 1] = (float) sum.y;
        row[x * 3 + 2] = (float) sum.z;
    }
}
}

//==============================================================================
std::vector<float> photograph (const Photographer& scene, VeltraRenderProgress* progress)
{
    if (scene.imageWidth < 1 || scene.imageHeight < 1)
        return {};

    std::vector<float> light ((size_t) scene.imageWidth * (size_t) scene.imageHeight * 3, 0.0f);
    const auto stride = (size_t) scene.imageWidth * 3;

    if (progress != nullptr)
        progress->beginPass (scene.imageHeight);

    // Each row writes only its own stretch of the buffer, so rows need no lock. Only progress is
    // shared between them, and advance may be called as rows finish in any order.
    parallelFor (scene.imageHeight, [&] (int y)
    {
        PhotoSteps::photographRow (scene, y, light.data() + (size_t) y * stride);

        if (progress != nullptr)
            progress->advance();
    });

    return light;
}

void lightBox (Photographer& scene, VeltraRenderProgress* progress)
{
    // Darkens each channel by its own factor and lifts it slightly, so black does not stay at
    // zero; 1, 1, 1 becomes 0.252, 0.177, 0.124. It must precede the bake, so that bounced light
    // uses the tinted colours.
    tintLayers (scene.layers, [] (VeltraRenderVector m, const void*)
    {
        return VeltraRenderVector { 0.24 * m.x + 0.012, 0.17 * m.y + 0.007, 0.12 * m.z + 0.004 };
    }, nullptr);

    if (progress != nullptr)
        progress->beginPass (bakeProgressSteps (scene));

    // The bake never sees the dressing; a second trace must bake exactly as the first did.
    scene.meshVisible = false;
    scene.bake (progress);
    // Derived from the hierarchy and not restored from an earlier value, so the dressing shows
    // whenever it exists, whatever the flag was before.
    scene.meshVisible = ! scene.bvhNodes.empty();
}

void planBoxProgress (const Photographer& scene, VeltraRenderProgress& progress)
{
    // Rough costs in rays: a photograph sample casts about three (eye, shadow, bounce),
    // a gathering sample one; the early gathering passes visit a quarter of the texels.
    double texels = 0.0;
    // Multiplies in double so large panels cannot overflow an int, and counts negative sizes as
    // empty.
    for (const auto& panel : scene.panels)
        texels += (double) std::max (panel.columns, 0) * (double) std::max (panel.rows, 0);

    double bakeRays = 0.0;
    // The last pass counts in full, the earlier ones at a quarter.
    for (int pass = 0; pass < BakeSteps::gatheringPasses; ++pass)
        bakeRays += texels * BakeSteps::gatheringRays (scene.bakeSamples, pass) * (pass == BakeSteps::gatheringPasses - 1 ? 1.0 : 0.25);

    const auto pixels = (double) std::max (scene.imageWidth, 0) * (double) std::max (scene.imageHeight, 0);
    // A 1000 x 1000 picture with 8 samples per axis counts 1,000,000 * 64 * 3 = 192 million rays.
    const auto photoRays = pixels * scene.samplesPerAxis * scene.samplesPerAxis * 3.0;
    // The shares must stand in the order the passes begin: the bake in lightBox, the rows in
    // photograph, then developing in traceBox.
    progress.plan ({ bakeRays, photoRays, pixels * 0.05 });
}

juce::Image traceBox (Photographer& scene, VeltraRenderProgress* progress)
{
    // The plan has to be in place before lightBox begins the first pass.
    if (progress != nullptr)
        planBoxProgress (scene, *progress);

    lightBox (scene, progress);
    const auto light = photograph (scene, progress);

    if (progress != nullptr)
        progress->beginPass (1);

    auto image = develop (light, scene.imageWidth, scene.imageHeight, scene.exposure);

    if (progress != nullptr)
        progress->advance();

    return image;
}
}
