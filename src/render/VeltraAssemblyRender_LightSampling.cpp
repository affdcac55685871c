/*
 * Estimates the light a point receives from one sampled point of a lamp, and supplies the
 * repeatable random numbers that can pick such points. Each light sampler turns (u, v) into a lamp
 * point, drops coincident or back-facing pairs, and only then traces a shadow ray. The room lamp
 * and the inner lights share one geometry helper, while LEDs have their own falloff and cosine
 * exponents. Nothing is stored between calls: the random functions depend on their arguments
 * alone, so a pixel or texel seed is made first and handed to the functions that draw from it.
 */
#include "render/VeltraAssemblyRender_LightSampling.h"

#include "render/VeltraAssemblyRender_Develop.h"

#include <algorithm>
#include <cmath>

namespace VeltraAssemblyRender
{
namespace
{
    using Vector = VeltraRenderVector;

    constexpr double pi = 3.141592653589793;
    /** Nearer than this a light point and its receiver coincide: no direction, no light. */
    constexpr double coincidentPoints = 1e-6;
    /** LED shadow rays stop this short of the light, which sits on a wall. */
    constexpr double ledShadowMargin = 0.02;
    /** The inverse-square term is held here, so light nearer than 4 mm grows no further. */
    constexpr double nearestSquaredDistance = 16.0, nearestDistance = 4.0;


    /**
        A square lamp's light at P from its point S, before any shadow; false (and black)
        when either surface faces away. L gets the unit direction to S, d the distance.
    */
    bool squareLightAt (const SquareLight& lamp, Vector P, Vector N, Vector S, Vector* direction,
                        Vector& L, double& d, Vector& light) noexcept
    {
        light = {};
        L = S - P;
        d = L.length();

        // A receiver on the lamp itself has no direction to it; the light would not be a number.
        if (! (d >= coincidentPoints))
            return false;

        // The cosines below need a unit L, and the distance check above keeps this division
        // finite.
        L = L * (1.0 / d);
        const auto cosR = N.dot (L), cosL = L.dot (lamp.normal);

        // L runs from receiver to lamp, so a lamp that faces the receiver gives a negative cosL.
        // The negated form also turns away NaN cosines.
        if (! (cosR > 0.0 && cosL < 0.0))
            return false;

        // Written before any shadow test, so a caller whose ray turns out blocked still has the
        // direction.
        if (direction != nullptr)
            *direction = L;

        // One point stands for the whole lamp, hence the area factor. With cosR 1, cosL -0.5, area
        // 200 and d 10 the factor is 100 / (100 pi), about 0.318.
        light = lamp.radiance * (cosR * lamp.area * -cosL / (d * d * pi));
        return true;
    }
}

//==============================================================================
bool insideBox (const Photographer& scene, Vector P) noexcept
{
    // There is no lower bound in z, so a point at any depth behind the front limit counts as
    // inside.
    return P.x > scene.partsMinX && P.x < scene.partsMaxX
        && P.y > scene.partsMinY && P.y < scene.partsMaxY
        && P.z < scene.partsMaxZ + 0.5;
}

Vector cosineDirection (Vector N, double a, double b) noexcept
{
    // Taking a as the squared radius on a unit disc and lifting the point onto the hemisphere
    // gives the cosine weighting. For a = 0.25 the radius is 0.5 and the height about 0.866.
    const auto radius = std::sqrt (a), angle = 2.0 * pi * b;
    const auto height = std::sqrt (std::max (0.0, 1.0 - a));
    // The reference must not run parallel to N, or the cross product would vanish; a normal close
    // to the z axis therefore uses x instead.
    const Vector reference = std::abs (N.z) < 0.9 ? Vector { 0.0, 0.0, 1.0 } : Vector { 1.0, 0.0, 0.0 };
    const auto T = reference.cross (N).normalisedOr ({ 0.0, 0.0, 1.0 });
    const auto B = N.cross (T);
    return T * (radius * std::cos (angle)) + B * (radius * std::sin (angle)) + N * height;
}

Vector sampleLedLight (const Photographer& scene, Vector P, Vector N, const AreaLight& light, Vector* direction,
                       double u, double v) noexcept
{
    const auto S = light.centre + light.axisU * ((u - 0.5) * light.sizeU) + light.axisV * ((v - 0.5) * light.sizeV);
    auto L = S - P;
    const auto d = L.length();

    if (! (d >= coincidentPoints))
        return {};

    L = L * (1.0 / d);
    const auto cosR = N.dot (L);

    if (! (cosR > 0.0))
        return {};

    const auto cosL = L.dot (light.normal);

    if (! (cosL < 0.0))
        return {};

    // Traced last, once the facing tests have dropped the samples that would be black anyway.
    if (segmentBlocked (scene, P, L, d - ledShadowMargin))
        return {};

    // Unlike in squareLightAt, the caller's vector stays untouched unless the sample gets through.
    if (direction != nullptr)
        *direction = L;

    auto emitted = -cosL;

    if (light.exponent > 1.0)
        emitted = std::pow (emitted, light.exponent);

    const auto received = scene.cosineExponent != 1.0 ? std::pow (cosR, scene.cosineExponent) : cosR;
    // Both branches hold the distance at 4 mm: at d = 2 the first gives max (4, 16) = 16, and the
    // second raises 4 rather than 2 to the exponent.
    const auto falloff = scene.falloffExponent == 2.0 ? std::max (d * d, nearestSquaredDistance)
                                                      : std::pow (std::max (d, nearestDistance), scene.falloffExponent);

    return scene.ledColour * (emitted * received * scene.ledScale * light.power / (falloff * pi));
}

Vector sampleRoomLight (const Photographer& scene, Vector P, Vector N, double u, double v) noexcept
{
    const auto& lamp = scene.roomLight;
    // halfU and halfV reach from the centre to the lamp's edges, so u = 0 lands on one edge, 0.5
    // on the centre line.
    const auto S = lamp.centre + lamp.halfU * (2.0 * u - 1.0) + lamp.halfV * (2.0 * v - 1.0);
    Vector L, light;
    double d;

    if (! squareLightAt (lamp, P, N, S, nullptr, L, d, light))
        return {};

    if (segmentBlocked (scene, P, L, d))
        return {};

    // The lamp's mirror image across the box's middle must reach P too, or the box's far
    // side would light up through its own walls.
    const Vector M { scene.partsMinX + scene.partsMaxX - S.x, S.y, S.z };
    const auto toMirror = M - P;
    const auto mirrorDistance = toMirror.length();
    // A negative firstPropLayer lets every layer block the mirror ray; otherwise only the layers
    // before that index do, and an index of 0 skips the mirror test.
    const auto mirrorLayers = scene.firstPropLayer < 0 ? scene.layers.size()
                                                       : std::min ((size_t) scene.firstPropLayer, scene.layers.size());

    if (mirrorLayers > 0 && mirrorDistance >= coincidentPoints)
    {
        const auto towardsMirror = toMirror * (1.0 / mirrorDistance);

        // The mirror ray can only take light away: what is returned is still the light from the
        // real point S.
        if (anyLayerHit (scene.layers.data(), scene.layers.data() + mirrorLayers, scene.designRuns, P, towardsMirror,
                         mirrorDistance))
            return {};
    }

    return light;
}

Vector sampleInnerLight (const Photographer& scene, Vector P, Vector N, bool shadows, Vector* direction,
                         double u, double v, double* blocked) noexcept
{
    // Cleared before any return, so a sample that is black because a surface faces away is not
    // reported as blocked.
    if (blocked != nullptr)
        *blocked = 0.0;

    const auto inner = shadows && insideBox (scene, P);
    const SquareLight* lamp = &scene.roomLight;
    auto spread = 1.0;

    if (inner)
    {
        const auto count = std::clamp (scene.innerLightCount, 0, (int) scene.innerLights.size());
        auto index = 0;

        if (count >= 2)
        {
            // One u both picks the lamp and places the point on it. With 4 lamps, u = 0.6 gives
            // 2.4: lamp 2, and 0.4 is left over as the new u. The result is not multiplied by the
            // count, so averaging samples gives the mean of the lamps, not their sum.
            index = std::clamp ((int) (u * count), 0, count - 1);
            u = u * count - index;
        }

        lamp = &scene.innerLights[(size_t) index];
        spread = scene.innerSpread;
    }

    // The spread moves the sampled points about the lamp's centre, but the area used for the
    // brightness stays the lamp's own.
    const auto S = lamp->centre + lamp->halfU * (spread * (2.0 * u - 1.0)) + lamp->halfV * (spread * (2.0 * v - 1.0));
    Vector L, light;
    double d;

    if (! squareLightAt (*lamp, P, N, S, direction, L, d, light) || ! shadows)
        return light;

    if (! segmentBlocked (scene, P, L, d))
        return light;

    if (! inner)
        return {};

    if (blocked != nullptr)
        *blocked = 1.0;

    // A strength of 0.7 keeps 0.3 of the light; the cap at 1 stops larger strengths from making it
    // negative.
    return light * (1.0 - std::min (scene.shadowStrength, 1.0));
}

//==============================================================================
namespace SceneRandom
{
    namespace
    {
        constexpr std::uint32_t golden = 0x9E3779B1u, rowKey = 0x165667B1u, step = 0x85EBCA77u;
    }

    std::uint32_t pixelSeed (int x, int y) noexcept
    {
        // The casts to unsigned make the products wrap, where signed ones could overflow.
        return hash32 (((std::uint32_t) x * golden) ^ (rowKey + (std::uint32_t) y * step)) * golden;
    }

    double pixelOffset (std::uint32_t seed, int d) noexcept
    {
        return hashUnit (seed ^ (0x9C423228u + (std::uint32_t) d * step));
    }

    std::uint32_t texelSeed (int panel, int column, int row) noexcept
    {
        // Panel and column share one word, so they stay distinct only for columns below 7919:
        // panel 0, column 7919 would equal panel 1, column 0.
        const auto h = hash32 ((((std::uint32_t) panel * 7919u + (std::uint32_t) column) * golden) ^ (rowKey + (std::uint32_t) row * step));
        return h * golden;
    }

    void ledLightPoint (std::uint32_t s, int light, double& u, double& v) noexcept
    {
        // Shifting both keys by a multiple of the light's index gives each light its own pair from
        // the same texel seed.
        const auto j = (std::uint32_t) light * 0x0BD794EEu;
        u = hashUnit (s ^ (0xD7781ACEu + j));
        v = hashUnit (s ^ (0x5D63E545u + j));
    }

    void glowPoint (std::uint32_t s, int sample, double& u, double& v) noexcept
    {
        const auto t = (std::uint32_t) sample * step;
        u = hashUnit (s ^ (0x526AB88Eu + 0x62650BADu + t));
        v = hashUnit (s ^ (0x526AB88Eu + t));
    }

    void ambientPoint (std::uint32_t s, int sample, double& u, double& v) noexcept
    {
        const auto q = (std::uint32_t) sample * step;
        // The remainder picks the half for u and the quotient the half for v, so sample 3 falls in
        // the upper half of both. A sample of 4 or more would push v to 1 or beyond.
        u = (hashUnit (s ^ (0x2B3B9587u + q)) + (sample % 2)) / 2.0;
        v = (hashUnit (s ^ (0xC8D689DAu + q)) + (sample / 2)) / 2.0;
    }

    void gatheringOffsets (std::uint32_t s, int pass, double r[4]) noexcept
    {
        const auto q = hash32 ((0x032E0A49u + (std::uint32_t) pass * step) ^ s);
        // The top 24 bits of q divided by 2^24 give a value in [0, 1); the other three offsets
        // hash a multiple of q.
        r[0] = (double) (q >> 8) * (1.0 / 16777216.0);
        const auto t = q * golden;
        r[1] = hashUnit (t ^ 0x9C423228u);
        r[2] = hashUnit (t ^ 0x222DFC9Fu);
        r[3] = hashUnit (t ^ 0xA819C716u);
    }
}
}
