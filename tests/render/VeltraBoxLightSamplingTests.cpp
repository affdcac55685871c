/*
 * Checks the light samplers one call at a time against light worked out by hand, then the random
 * numbers and directions that feed them. Most sampler tests start from litBox(), change one
 * setting and compare the returned colour, and sometimes the direction written through a pointer.
 * The samplers take a pair u, v that picks a point on the light, with 0.5, 0.5 at its centre. y
 * grows downwards, so a lamp shining down has the normal (0, 1, 0) and a receiver facing up has
 * (0, -1, 0).
 */
#include "render/BoxSceneTestKit.h"

#include "render/VeltraAssemblyRender_LightSampling.h"
#include "render/VeltraAssemblyRender_Develop.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace BoxSceneTestKit;
using RenderTestScenes::rectangle;

namespace
{
    constexpr double pi = 3.141592653589793;

    /** A box interior of x 0..100, y -100..0, front at z 50, lit by a white square lamp above it. */
    std::unique_ptr<Photographer> litBox()
    {
        auto scene = emptyScene();
        scene->partsMinX = 0;   scene->partsMaxX = 100;
        scene->partsMinY = -100; scene->partsMaxY = 0;
        scene->partsMaxZ = 50;
        scene->ledColour = { 1.0, 0.7, 0.4 };
        scene->ledScale = 1.0;

        // The half edges are 2 long, so the square is 4 x 4 and its area 16. The area is stored
        // separately and goes into the light as it stands, so the two have to be changed together.
        auto lamp = [] (Vector centre)
        {
            SquareLight light;
            light.centre = centre;
            light.halfU = { 2, 0, 0 };
            light.halfV = { 0, 0, 2 };
            light.normal = { 0, 1, 0 };
            light.radiance = { 3, 2, 1 };
            light.area = 16;
            return light;
        };

        scene->roomLight = lamp ({ 50, -400, 40 });

        // The lamps stand 5 apart in x, so the direction to a sampled point tells which lamp was
        // picked.
        for (size_t k = 0; k < scene->innerLights.size(); ++k)
            scene->innerLights[k] = lamp ({ 10.0 + 5.0 * (double) k, -300, 30 });

        return scene;
    }

    /** An LED light at the origin shining along its normal, all its light from one point. */
    AreaLight pointLed (Vector normal, double exponent)
    {
        AreaLight light;
        light.centre = {};
        light.normal = normal;
        light.axisU = { 1, 0, 0 };
        light.axisV = { 0, 0, 1 };
        // With no size, whatever u and v are passed the point stays at the centre, and distances
        // and angles in the tests are exact.
        light.sizeU = light.sizeV = 0.0;
        light.exponent = exponent;
        light.power = 1.0;
        light.main = true;
        return light;
    }
}

// One random number does two jobs: the whole part of u * count picks the lamp, and the fraction is
// used again as the position on that lamp.
TEST (VeltraBoxLightSamplingTest, InnerLightsArePickedByTheirShareOfU)
{
    struct Case { int count; double u; int light; double usedU; };
    // With two lamps, 0.75 * 2 = 1.5 gives lamp 1 and leaves 0.5. With sixteen, 0.999 * 16 =
    // 15.984 gives the last lamp and leaves 0.984. A count of 0 behaves like one lamp.
    const Case cases[] = {
        { 1, 0.75, 0, 0.75 },       // one light: u unchanged
        { 0, 0.75, 0, 0.75 },
        { 2, 0.75, 1, 0.5 },
        { 16, 0.0, 0, 0.0 },
        { 16, 0.999, 15, 0.999 * 16 - 15 },
    };

    for (const auto& c : cases)
    {
        auto scene = litBox();
        scene->innerLightCount = c.count;
        scene->innerSpread = 0.5;
        const Vector P { 50, -50, 10 }, N { 0, -1, 0 };
        Vector direction;
        const auto light = sampleInnerLight (*scene, P, N, true, &direction, c.u, 0.25);

        const auto& lamp = scene->innerLights[(size_t) c.light];
        // The spread shrinks the sampled part of the lamp around its centre. With spread 0.5, v =
        // 0.25 gives 0.5 * (0.5 - 1) = -0.25 of halfV, which is 0.5 towards -z.
        const auto S = lamp.centre + lamp.halfU * (0.5 * (2 * c.usedU - 1)) + lamp.halfV * (0.5 * (2 * 0.25 - 1));
        const auto L = S - P;
        const auto d = L.length();
        const auto unitL = L * (1.0 / d);
        expectNear (unitL, direction, 1e-12, "direction to the chosen light");

        // Both cosines, the lamp's area and 1 / (distance squared * pi). The minus sign is there
        // because the direction runs towards the lamp, against its normal.
        const auto k = N.dot (unitL) * lamp.area * -unitL.dot (lamp.normal) / (d * d * pi);
        expectNear (lamp.radiance * k, light, 1e-12, "its light");
    }

    // Outside the box, or without shadows, the room lamp lights the point at full spread.
    auto scene = litBox();
    Vector direction;
    // x = 150 lies past the parts' right end at 100, so the room lamp is used even though shadows
    // are on.
    sampleInnerLight (*scene, { 150, -50, 10 }, { 0, -1, 0 }, true, &direction, 0.5, 0.5);
    expectNear ((scene->roomLight.centre - Vector { 150, -50, 10 }).normalisedOr ({}), direction, 1e-12, "room lamp outside");
    sampleInnerLight (*scene, { 50, -50, 10 }, { 0, -1, 0 }, false, &direction, 1.0, 0.5);
    expectNear ((scene->roomLight.centre + scene->roomLight.halfU - Vector { 50, -50, 10 }).normalisedOr ({}), direction, 1e-12,
                "room lamp without shadows, spread 1");
}

TEST (VeltraBoxLightSamplingTest, BlockedInnerLightsKeepWhatTheShadowStrengthLeaves)
{
    struct Case { double strength; double kept; };
    const Case cases[] = { { 0.0, 1.0 }, { 0.4, 0.6 }, { 1.0, 0.0 }, { 2.0, 0.0 } };

    const Vector P { 50, -50, 10 }, N { 0, -1, 0 };
    const auto open = litBox();
    const auto unblocked = sampleInnerLight (*open, P, N, true, nullptr, 0.3, 0.6);
    // If the open scene were black, the scaled comparisons below would hold for any strength.
    ASSERT_GT (unblocked.x, 0.0);

    for (const auto& c : cases)
    {
        auto scene = litBox();
        scene->shadowStrength = c.strength;
        // A roof over the point.
        scene->layers.push_back (sheetLayer (rectangle (-100, -80, 300, 10), -100, 200, 2));

        // Starts at a value the sampler does not return, so the checks prove that it was written.
        double blocked = -1;
        const auto light = sampleInnerLight (*scene, P, N, true, nullptr, 0.3, 0.6, &blocked);
        // The flag tells that the lamp was blocked whatever the strength; the strength acts on the
        // returned light alone.
        EXPECT_EQ (1.0, blocked) << c.strength;
        expectNear (unblocked * c.kept, light, 1e-12, "kept light");

        // The room lamp outside the box is simply black when blocked.
        EXPECT_EQ (0.0, sampleInnerLight (*scene, { 150, -50, 10 }, N, true, nullptr, 0.3, 0.6, &blocked).x);
        // On the room lamp's path the flag is 0 even though the light is black, so it cannot be
        // used there to tell whether a point is in shadow.
        EXPECT_EQ (0.0, blocked);
    }

    double blocked = -1;
    sampleInnerLight (*open, P, N, true, nullptr, 0.3, 0.6, &blocked);
    EXPECT_EQ (0.0, blocked);
}

// The light falls with the emitter's cosine raised to its exponent and with the distance raised to
// the falloff. Distances below 4 count as 4, which keeps the light finite close to an LED.
TEST (VeltraBoxLightSamplingTest, LedLightFollowsTheEmittersCosineAndTheDistanceFloor)
{
    // The receiver sits 10 away on the light's axis, or 60 degrees off it, facing the light.
    const auto receiverAt = [] (double degrees, double distance)
    {
        const auto a = degrees * pi / 180.0;
        // Exactly level at 90 degrees, where the cosine would leave a rounding error.
        const auto snap = [] (double v) { return std::abs (v) < 1e-9 ? 0.0 : v; };
        return Vector { snap (std::sin (a)) * distance, snap (std::cos (a)) * distance, 0 };
    };

    struct Case
    {
        const char* what;
        double degrees, distance, exponent, falloff;
        /** The factor before ledColour, ledScale, power and 1 / pi. */
        double expected;
    };

    // At 60 degrees the cosine is 0.5, so exponent 1 gives 0.5 and exponent 3 gives 0.125. The
    // floor follows the falloff: 4 squared is 16 and 4 cubed is 64. At 4 away the floor and the
    // true distance meet, so there is no jump.
    const Case cases[] = {
        { "on the axis", 0, 10, 1, 2, 1.0 / 100 },
        { "strip, 60 degrees off", 60, 10, 1, 2, 0.5 / 100 },
        { "puck, 60 degrees off", 60, 10, 3, 2, 0.125 / 100 },
        { "level with the light", 90, 10, 1, 2, 0.0 },
        { "behind the light", 120, 10, 1, 2, 0.0 },
        { "3 away: held at 16", 0, 3, 1, 2, 1.0 / 16 },
        { "1 away: held at 16", 0, 1, 1, 2, 1.0 / 16 },
        { "4 away", 0, 4, 1, 2, 1.0 / 16 },
        { "8 away", 0, 8, 1, 2, 1.0 / 64 },
        { "falloff 3, 2 away: held at 4", 0, 2, 1, 3, 1.0 / 64 },
        { "falloff 3, 5 away", 0, 5, 1, 3, 1.0 / 125 },
    };

    for (const auto& c : cases)
    {
        auto scene = litBox();
        scene->falloffExponent = c.falloff;
        // A scale of 2 and a power of 3 differ from 1 and from each other, so leaving out either
        // factor fails the comparison.
        scene->ledScale = 2.0;
        auto light = pointLed ({ 0, 1, 0 }, c.exponent);
        light.power = 3.0;
        const auto P = receiverAt (c.degrees, c.distance);
        // The receiver looks straight at the light, so its own cosine is 1 and the emitter's side
        // is tested by itself.
        const auto N = (Vector {} - P).normalisedOr ({});
        Vector direction { 9, 9, 9 };
        const auto result = sampleLedLight (*scene, P, N, light, &direction, 0.5, 0.5);

        expectNear (scene->ledColour * (c.expected * 2.0 * 3.0 / pi), result, 1e-12, c.what);
        EXPECT_TRUE (finite (result)) << c.what;

        // The direction is compared only where light arrives; for a black result this test makes
        // no demand on it.
        if (c.expected > 0)
            expectNear (N, direction, 1e-12, c.what);
    }

    // The receiver's own cosine takes the scene's exponent when it is not 1.
    auto scene = litBox();
    scene->cosineExponent = 0.5;
    const auto light = pointLed ({ 0, 1, 0 }, 1);
    const Vector P { 0, 10, 0 };
    // Tilted by 60 degrees from the direction to the light, so the receiver's cosine is 0.5, and
    // with exponent 0.5 it counts as sqrt (0.5). Scale and power are 1 here, and the distance 10
    // gives the 100.
    const auto tilted = Vector { std::sin (pi / 3), -std::cos (pi / 3), 0 };
    expectNear (scene->ledColour * (std::sqrt (0.5) / 100 / pi), sampleLedLight (*scene, P, tilted, light, nullptr, 0.5, 0.5),
                1e-12, "cosine exponent 0.5");
}

// With no distance between receiver and light there is no direction to normalise, and dividing by
// the length would give NaN, which would spread through every sum it enters.
TEST (VeltraBoxLightSamplingTest, AReceiverOnTheLightPointGetsBlackNeverNaN)
{
    auto scene = litBox();
    const auto& room = scene->roomLight;
    const Vector N { 0, -1, 0 };

    // u = v = 0.5 is the lamp's centre.
    const auto roomOnLamp = sampleRoomLight (*scene, room.centre, N, 0.5, 0.5);
    EXPECT_TRUE (finite (roomOnLamp));
    EXPECT_EQ (0.0, roomOnLamp.x + roomOnLamp.y + roomOnLamp.z);

    Vector direction { 7, 7, 7 };
    double blocked = -1;
    // The lamp's centre at y -400 lies outside the box's -100 to 0, so the inner sampler goes to
    // the room lamp and meets the same zero distance.
    const auto innerOnLamp = sampleInnerLight (*scene, room.centre, N, true, &direction, 0.5, 0.5, &blocked);
    EXPECT_TRUE (finite (innerOnLamp));
    EXPECT_EQ (0.0, innerOnLamp.x + innerOnLamp.y + innerOnLamp.z);
    // The caller's vector keeps its old value on this path, so a caller must not use the direction
    // when the light is black.
    expectNear ({ 7, 7, 7 }, direction, 0, "no direction written");

    const auto ledOnLight = sampleLedLight (*scene, {}, N, pointLed ({ 0, 1, 0 }, 3), nullptr, 0.5, 0.5);
    EXPECT_TRUE (finite (ledOnLight));
    EXPECT_EQ (0.0, ledOnLight.x);

    // A hair off the light there is light again.
    EXPECT_GT (sampleRoomLight (*scene, room.centre + Vector { 0, 1e-3, 0 }, N, 0.5, 0.5).x, 0.0);
}

TEST (VeltraBoxLightSamplingTest, TheRoomLampIsShadowedByTheBoxAndItsMirrorImage)
{
    auto scene = litBox();
    // The lamp off to the right: its mirror image lies to the left, where a design layer stands.
    scene->roomLight.centre = { 180, -400, 40 };
    // Mirrored about the box's middle at x = 50, the lamp stands at -80. The path there crosses
    // this layer's height, y -250 to -230, at about x -24 to -17, inside the layer. The direct
    // path passes to the right of it, so only the mirrored path is blocked.
    scene->layers.push_back (sheetLayer (rectangle (-60, -250, 80, 20), -100, 200, 1));

    const Vector P { 50, -50, 10 }, N { 0, -1, 0 };
    struct Case { const char* what; int firstPropLayer; bool lit; };
    const Case cases[] = {
        { "all layers are mirrored", -1, false },
        { "no design layer to mirror", 0, true },
    };

    for (const auto& c : cases)
    {
        // Layers from this index on are props and are not mirrored. At 0 that is the only layer,
        // so nothing shades the mirrored path; -1 means that there are no props.
        scene->firstPropLayer = c.firstPropLayer;

        // The guard box of the props lies away from the direct path.
        for (int i = 0; i < 6; ++i)
            scene->propBounds[i] = 5000 + i;

        EXPECT_EQ (c.lit, sampleRoomLight (*scene, P, N, 0.5, 0.5).x > 0.0) << c.what;
    }

    // Blocked on the direct path: black.
    auto roofed = litBox();
    roofed->layers.push_back (sheetLayer (rectangle (-100, -80, 300, 10), -100, 200, 2));
    EXPECT_EQ (0.0, sampleRoomLight (*roofed, P, N, 0.5, 0.5).x);
}

// The four ambient points of a texel lie one in each quarter of the square, with q % 2 choosing
// the half in u and q / 2 the half in v. For q = 3 both lie in [0.5, 1).
TEST (VeltraBoxLightSamplingTest, TexelRandomNumbersFillTheirStrata)
{
    for (int panel = 0; panel < 3; ++panel)
        for (int texel = 0; texel < 50; ++texel)
        {
            const auto seed = SceneRandom::texelSeed (panel, texel % 7, texel / 7);

            for (int q = 0; q < 4; ++q)
            {
                double u, v;
                SceneRandom::ambientPoint (seed, q, u, v);
                EXPECT_GE (u, 0.5 * (q % 2));
                EXPECT_LT (u, 0.5 * (q % 2) + 0.5);
                EXPECT_GE (v, 0.5 * (q / 2));
                EXPECT_LT (v, 0.5 * (q / 2) + 0.5);

                double g, h;
                // These two are held only to the range [0, 1), not to a quarter. The upper bound
                // is strict because a 1 would lead past the last stratum.
                SceneRandom::glowPoint (seed, q, g, h);
                SceneRandom::ledLightPoint (seed, q, u, v);

                for (const auto x : { g, h, u, v })
                    EXPECT_TRUE (x >= 0.0 && x < 1.0);
            }

            double r[4];
            SceneRandom::gatheringOffsets (seed, texel % 4, r);

            for (const auto x : r)
                EXPECT_TRUE (x >= 0.0 && x < 1.0);
        }

    // Neighbouring texels and panels draw different numbers.
    EXPECT_NE (SceneRandom::texelSeed (0, 1, 0), SceneRandom::texelSeed (0, 0, 1));
    // The panel has to enter the seed, or the same texel on two panels would repeat its noise.
    EXPECT_NE (SceneRandom::texelSeed (1, 0, 0), SceneRandom::texelSeed (0, 0, 0));

    // The stratified pairs of one pixel cover every row of the first coordinate once.
    const auto seed = SceneRandom::pixelSeed (10, 20);
    std::vector<int> rows (16, 0);

    for (std::uint32_t k = 0; k < 16; ++k)
    {
        double a, b;
        // 7 and 16 have no common factor, so (7 * k + 3) % 16 visits every index from 0 to 15
        // once: 3, 10, 1, 8 and so on. Index i puts the first coordinate in row i, since (i +
        // offset) / 16 stays below (i + 1) / 16.
        SceneRandom::samplePair ((7 * k + 3) % 16, 16, SceneRandom::pixelOffset (seed, 2), SceneRandom::pixelOffset (seed, 3), a, b);
        ++rows[(size_t) (a * 16)];
        EXPECT_TRUE (b >= 0 && b < 1);
    }

    EXPECT_TRUE (std::all_of (rows.begin(), rows.end(), [] (int n) { return n == 1; }));
}

// The reference is v - floor (v). The comparison is by bits, because a last-digit difference here
// could alter every image drawn from these numbers.
TEST (VeltraBoxLightSamplingTest, PairsAreTheFractionsOfTheirSumsBitForBit)
{
    // == would take 0.0 and -0.0 for the same and NaN for different from itself; the bits settle
    // both. memcpy is the defined way to read them.
    auto bitsOf = [] (double v)
    {
        std::uint64_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        return bits;
    };

    constexpr auto tiny = std::numeric_limits<double>::denorm_min();
    // The smallest negative number is the awkward one: -tiny + 1 rounds to exactly 1.0, so the
    // result is not always below 1. Infinity minus infinity gives NaN, which has to match as well.
    const double values[] = { 0.0, -0.0, tiny, -tiny, 0.5, std::nextafter (1.0, 0.0), 1.0, 1.5, std::nextafter (2.0, 0.0), 2.0,
                              2.5, -0.5, -1.0, 1e300, -1e300, std::numeric_limits<double>::infinity() };

    for (const auto v : values)
        EXPECT_EQ (bitsOf (v - std::floor (v)), bitsOf (SceneRandom::wrapped (v))) << v;

    // Checked apart from the list, as a NaN's bits are not fixed by the language.
    EXPECT_TRUE (std::isnan (SceneRandom::wrapped (std::numeric_limits<double>::quiet_NaN())));

    // Every stratum count, powers of two or not, the samples' own offsets and the extremes of [0, 1).
    const double offsets[] = { 0.0, 0.25, 0.999999940395355224609375, SceneRandom::pixelOffset (SceneRandom::pixelSeed (3, 4), 7) };

    for (std::uint32_t n : { 0u, 1u, 2u, 3u, 9u, 16u, 49u, 64u, 100u, 256u })
        for (std::uint32_t i = 0; i < std::max (n, 1u); i += std::max (1u, n / 5))
            for (const auto ra : offsets)
                for (const auto rb : offsets)
                {
                    // A count of 0 is treated as 1, which avoids a division by zero. This line has
                    // to keep the same order of operations as the sampler, since rounding would
                    // otherwise differ in the last bit.
                    const auto x = (i + ra) / (double) std::max (n, 1u), y = radicalInverse (i) + rb;
                    double a, b;
                    SceneRandom::samplePair (i, n, ra, rb, a, b);
                    EXPECT_EQ (bitsOf (x - std::floor (x)), bitsOf (a)) << n << " " << i << " " << ra;
                    EXPECT_EQ (bitsOf (y - std::floor (y)), bitsOf (b)) << n << " " << i << " " << rb;
                }
}

TEST (VeltraBoxLightSamplingTest, CosineDirectionsAreUnitAndRiseAsTheFirstNumberFalls)
{
    // The normals include both directions along z and a slanted one, because building two side
    // axes around a normal tends to fail when it lines up with a fixed axis.
    for (const auto& N : { Vector { 0, 0, 1 }, Vector { 0, -1, 0 }, Vector { 1, 0, 0 }, Vector { 0.6, 0, 0.8 }, Vector { 0, 0, -1 } })
        for (int i = 0; i < 20; ++i)
        {
            const auto a = i / 20.0, b = std::fmod (i * 0.618, 1.0);
            const auto D = cosineDirection (N, a, b);
            EXPECT_NEAR (1.0, D.length(), 1e-12);
            // The height above the surface is sqrt (1 - a): a = 0 points along the normal, and a =
            // 0.75 gives 0.5, which is 60 degrees off it.
            EXPECT_NEAR (std::sqrt (1.0 - a), D.dot (N), 1e-12);
        }
}

// Each of the two cosines has to be checked by itself. When receiver and lamp both face away, -1 *
// -1 is 1, and a test of the product alone would light the point.
TEST (VeltraBoxLightSamplingTest, EveryLightGivesExactlyNothingToAPointFacingAwayFromItOrBehindIt)
{
    // The lamps hang at y -400 and -300 shining down (+y); the receiver sits below them.
    const Vector P { 50, -50, 10 };
    const Vector up { 0, -1, 0 }, down { 0, 1, 0 }, side { 1, 0, 0 };

    enum Light { room, inner, led };
    struct Case { const char* what; Light light; Vector receiver, emitter; bool lit; };
    const Case cases[] = {
        { "room: facing each other", room, up, down, true },
        { "room: receiver turned away", room, down, down, false },
        { "room: receiver side on", room, side, down, false },
        { "room: lamp turned away", room, up, up, false },
        { "room: lamp side on", room, up, side, false },
        { "room: both turned away", room, down, up, false },
        { "lamp through the inner sampler: facing", inner, up, down, true },
        { "lamp through the inner sampler: receiver turned away", inner, down, down, false },
        { "lamp through the inner sampler: lamp turned away", inner, up, up, false },
        { "led: facing each other", led, up, down, true },
        { "led: receiver turned away", led, down, down, false },
        { "led: receiver side on", led, side, down, false },
        { "led: light turned away", led, up, up, false },
    };

    for (const auto& c : cases)
    {
        auto scene = litBox();
        scene->roomLight.normal = c.emitter;
        // The lamp shares x and z with the receiver, so a side-on normal gives a cosine of exactly
        // 0 instead of a small rounding error.
        scene->roomLight.centre = { 50, -400, 10 };   // straight above: side on is exactly level

        Vector light;
        if (c.light == room)
            light = sampleRoomLight (*scene, P, c.receiver, 0.5, 0.5);
        else if (c.light == inner)
            light = sampleInnerLight (*scene, P, c.receiver, false, nullptr, 0.5, 0.5, nullptr);
        else
        {
            // Moved up from the origin, where pointLed puts it, so that it too hangs straight
            // above the receiver.
            auto emitter = pointLed (c.emitter, 1);
            emitter.centre = { 50, -300, 10 };
            light = sampleLedLight (*scene, P, c.receiver, emitter, nullptr, 0.5, 0.5);
        }

        if (c.lit)
        {
            // The facing cases show that each sampler does give light in this setup, so the zeros
            // of the other cases come from the turned normals.
            EXPECT_GT (light.x, 0.0) << c.what;
        }
        else
        {
            // Not a little negative light that darkens whatever else lights the point: none.
            EXPECT_EQ (0.0, light.x) << c.what;
            EXPECT_EQ (0.0, light.y) << c.what;
            EXPECT_EQ (0.0, light.z) << c.what;
        }
    }
}
