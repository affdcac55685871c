/*
 * Sets up the lamps that light the box: LED runs inside its gaps, a glow on the table, and square
 * lamps for the room. addBoxLights walks the gaps and has appendLedRun append the lights of one
 * wall at a time, then adds the glow if the scene asks for it. addRoomLights places the room lamp
 * and a set of inner lamps near the camera's direction. Results gather in the photographer, whose
 * scene unit, part extents, table height and brightness target must be set beforehand. Y grows
 * downwards, so a normal of +y shines down.
 */
#include "render/VeltraAssemblyRender_BoxSteps.h"

#include <algorithm>
#include <cmath>

namespace VeltraAssemblyRender
{
namespace
{
    constexpr double puckSpacing = 46.0, stripSegment = 16.6;
    constexpr double puckSize = 14.0, stripBreadth = 3.0;
    constexpr double puckExponent = 3.0;
    /** The lights keep this far from the walls' inner faces, beyond the gap's own inset. */
    constexpr double wallClearance = 1.2;
    constexpr double minGapDepth = 1.5, minInnerSpan = 6.0;
    constexpr double layerLightShare = 0.4;
    constexpr double roomLampDistance = 850.0;
    constexpr double glowTargetUnits = 60.0;
    const VeltraRenderVector ledWarmColour { 1.0, 0.7, 0.4 };

    // nearbyint follows the current rounding mode; in the default one, halves go to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4.
    int roundHalfEven (double v)
    {
        return (int) std::nearbyint (v);
    }

    /** The two axes across a lamp facing along d, each as long as the lamp's half size. */
    void lampAxes (VeltraRenderVector d, double halfSize, VeltraRenderVector& u, VeltraRenderVector& v)
    {
        // The cross product with z shrinks to nothing as d nears the z axis, so x takes over
        // there. For d = (0, 0, 1) this yields u along +y and v along -x.
        const VeltraRenderVector helper = std::abs (d.z) < 0.9 ? VeltraRenderVector { 0.0, 0.0, 1.0 }
                                                                 : VeltraRenderVector { 1.0, 0.0, 0.0 };
        const auto unitU = d.cross (helper).normalisedOr ({ 1.0, 0.0, 0.0 });
        const auto unitV = d.cross (unitU).normalisedOr ({ 0.0, 1.0, 0.0 });
        u = unitU * halfSize;
        v = unitV * halfSize;
    }

    /** A square lamp at distance D from the target in direction d, giving about pi x strength there. */
    SquareLight squareLamp (VeltraRenderVector target, VeltraRenderVector d, double distance, double halfSize,
                            double strength, VeltraRenderVector lampColour)
    {
        SquareLight lamp;
        lamp.centre = target + d * distance;
        lamp.normal = -d;
        lampAxes (d, halfSize, lamp.halfU, lamp.halfV);
        lamp.area = 4.0 * halfSize * halfSize;
        // Dividing by the area keeps the light at the target about the same whatever the lamp's
        // size; a larger lamp just softens the shadows. At distance 10 and half size 1 the area is
        // 4 and the factor is about 78.5 times strength.
        lamp.radiance = VeltraRenderVector { 1.0, lampColour.y, lampColour.z }
                            * (strength * juce::MathConstants<double>::pi * distance * distance / lamp.area);
        return lamp;
    }

    // The outer wall rectangle, with the spans left between lights set in from it by a margin.
    // With no inset and walls 3 thick the margin is 4.2, which leaves 91.6 of a width of 100. A
    // span can turn negative in a small box, so callers compare it with minInnerSpan before use.
    struct LightBox
    {
        double x0, y0, x1, y1, thickness;

        double margin (const VeltraBoxScene::Gap& gap) const noexcept   { return std::max (gap.inset, 0.0) + thickness + wallClearance; }
        double innerWidth (double m) const noexcept                     { return (x1 - m) - (x0 + m); }
        double innerHeight (double m) const noexcept                    { return (y1 - m) - (y0 + m); }
    };

    // Appends one downward light per usable gap to glowCandidates. If the scene has no glow gaps,
    // it takes the first light gap, so lightGaps must not be empty then; addBoxLights checks this.
    void addTableGlow (Photographer& photographer, const VeltraBoxScene& scene, const BoxSizes& sizes, const LightBox& box)
    {
        const auto& e = roomPreset (sizes.preset);
        // The room's light on the tabletop: the lamp weighted by how steeply it comes down, plus
        // the sky. A lamp from below adds nothing.
        const auto level = std::max (-e.direction.y, 0.0) * e.lamp / e.direction.length() + e.sky;
        // The square root damps the room's influence: a room four times as bright doubles the
        // glow. The tableGlow setting counts up to 2, where its factor reaches 1.
        const auto strength = std::sqrt (level / darkStudioLevelLight) * std::min (2.0, scene.tableGlow) * 0.5;
        const auto spread = juce::jlimit (0.0, 1.0, scene.tableShadowSoftness);
        const auto targetZ = glowTargetUnits * photographer.sceneUnit + photographer.partsMaxZ;

        // The conditional yields a temporary vector in both cases, and the const reference keeps
        // it alive through the loop.
        const auto& gaps = scene.glowGaps.empty() ? std::vector<VeltraBoxScene::Gap> { scene.lightGaps.front() }
                                                  : scene.glowGaps;

        for (const auto& gap : gaps)
        {
            const auto m = box.margin (gap);
            const auto w = box.innerWidth (m);

            // The depth test also keeps sizeV positive below: the shallowest gap accepted, 1.5,
            // still leaves 0.9.
            if (gap.to - gap.from < minGapDepth || w < minInnerSpan)
                continue;

            AreaLight light;
            light.centre = { (box.x0 + box.x1) / 2.0, box.y0 + m, (gap.from + gap.to) / 2.0 };
            light.normal = { 0.0, 1.0, 0.0 };
            light.axisU = { 1.0, 0.0, 0.0 };
            light.axisV = { 0.0, 0.0, 1.0 };
            // Softness widens the light from 4 to half the inner width: for w = 100 it goes from 4
            // at spread 0 through 27 at 0.5 to 50 at 1.
            light.sizeU = std::max (w / 2.0 - 4.0, 0.0) * spread + 4.0;
            light.sizeV = std::min (gap.to - gap.from - 0.6, stripBreadth);
            light.exponent = 1.0;
            light.main = false;

            const auto dy = photographer.tableY - (box.y0 + m);
            const auto dz = targetZ - light.centre.z;
            const auto d2 = dz * dz + dy * dy;
            // How much of the light's power arrives at the target point on the table. The cosines
            // at the light and at the table are both dy / d, hence dy * dy / d2. With dy = 3 and
            // dz = 4 that is 0.36 / (pi * 25), about 0.0046. The floor of 1e-6 keeps g above zero
            // when the light is level with the table, as power divides by it.
            const auto g = std::max (dy * dy / d2, 1e-6) / (juce::MathConstants<double>::pi * d2);
            light.reference = g;
            // Power times reference equals strength, so gaps at different depths give the target
            // point the same light.
            light.power = strength / g;
            photographer.glowCandidates.push_back (light);
        }
    }
}

// Splits a wall's length into n equal steps and puts one light in the middle of each. Style 1
// makes separate round-exponent pucks, other styles a continuous strip. Direction and normal
// should be perpendicular unit vectors in the x-y plane, since axisV is fixed to z.
void appendLedRun (int style, Photographer& photographer, VeltraRenderVector origin, VeltraRenderVector direction,
                   VeltraRenderVector normal, double length, double breadth)
{
    const auto pucks = style == 1;
    // A length of 100 makes 7 strip segments (6.02 rounded up) but 2 pucks (2.17 rounded). A short
    // wall of 20 would round to 0 pucks; the minimum of 1 prevents a division by zero in step.
    const auto n = std::max (1, pucks ? roundHalfEven (length / puckSpacing) : (int) std::ceil (length / stripSegment));
    const auto step = length / n;

    // Recorded before the loop, while the list's size is still the index of this run's first
    // light.
    photographer.ledRuns.push_back ({ (int) photographer.ledLights.size(), n });

    for (int i = 0; i < n; ++i)
    {
        AreaLight light;
        light.centre = origin + direction * ((i + 0.5) * step);
        light.normal = normal;
        light.axisU = direction;
        light.axisV = { 0.0, 0.0, 1.0 };
        // Strip segments fill their step and so touch; pucks are at most 14 long and leave space
        // between them, 32 at a step of 46.
        light.sizeU = pucks ? std::min (step, puckSize) : step;
        light.sizeV = std::min (breadth, pucks ? puckSize : stripBreadth);
        light.exponent = pucks ? puckExponent : 1.0;
        light.power = 1.0;
        light.main = true;
        light.reference = 1.0;
        photographer.ledLights.push_back (light);
    }
}

// Lights the gaps between the layers. The first gap is the main light space, later ones are dimmed
// afterwards. Call it once per photographer, after brightnessTarget is set, because the target is
// divided in place.
void addBoxLights (Photographer& photographer, const VeltraBoxScene& scene, const BoxSizes& sizes)
{
    const LightBox box { sizes.wallBounds.getX(), sizes.wallBounds.getY(),
                         sizes.wallBounds.getRight(), sizes.wallBounds.getBottom(), sizes.wallThickness };
    // 0 lights from the wall at y0, 1 from the wall at y1, 2 from all four walls.
    const auto from = juce::jlimit (0, 2, scene.lightFrom);
    const auto layerStrength = juce::jlimit (0.0, 2.0, scene.layerLightStrength);
    // The setting is squared: strength 0.5 gives 0.1, 1 gives 0.4 and 2 gives 1.6.
    const auto layerPower = layerLightShare * layerStrength * layerStrength;
    // Counts gaps, not lights. Two lit layer gaps at strength 1 divide the brightness target by 2
    // * 0.4 + 1 = 1.8.
    int litLayerGaps = 0;

    for (size_t index = 0; index < scene.lightGaps.size(); ++index)
    {
        const auto& gap = scene.lightGaps[index];
        const auto m = box.margin (gap);
        const auto width = box.innerWidth (m), height = box.innerHeight (m);

        // A skipped first gap does not hand its role on: the next one still has index 1 and is
        // treated as a layer gap.
        if (gap.to - gap.from < minGapDepth || width < minInnerSpan || height < minInnerSpan)
            continue;

        const auto mid = (gap.from + gap.to) / 2.0;
        // Centred on mid, this leaves 0.3 free towards each side of the gap.
        const auto breadth = (gap.to - gap.from) - 0.6;
        const auto first = photographer.ledLights.size();
        const VeltraRenderVector alongX { 1.0, 0.0, 0.0 }, alongY { 0.0, 1.0, 0.0 };

        if (from == 0 || from == 2)
            appendLedRun (scene.lightStyle, photographer, { box.x0 + m, box.y0 + m, mid }, alongX, { 0.0, 1.0, 0.0 }, width, breadth);

        if (from == 1 || from == 2)
            appendLedRun (scene.lightStyle, photographer, { box.x0 + m, box.y1 - m, mid }, alongX, { 0.0, -1.0, 0.0 }, width, breadth);

        if (from == 2)
        {
            appendLedRun (scene.lightStyle, photographer, { box.x0 + m, box.y0 + m, mid }, alongY, { 1.0, 0.0, 0.0 }, height, breadth);
            appendLedRun (scene.lightStyle, photographer, { box.x1 - m, box.y0 + m, mid }, alongY, { -1.0, 0.0, 0.0 }, height, breadth);
        }

        // Lights behind the layers are the layers' own, dimmer than the main light space.
        if (index > 0)
        {
            // appendLedRun gives its lights full power and marks them main; the ones added in this
            // pass, from first on, are changed here.
            for (auto i = first; i < photographer.ledLights.size(); ++i)
            {
                photographer.ledLights[i].power = layerPower;
                photographer.ledLights[i].main = false;
            }

            if (photographer.ledLights.size() > first)
                ++litLayerGaps;
        }
    }

    // Layer lights add to the box's light without making the box as a whole brighter.
    if (litLayerGaps > 0)
        photographer.brightnessTarget /= litLayerGaps * layerPower + 1.0;

    photographer.ledColour = ledWarmColour;

    if (! scene.lightGaps.empty() && scene.tableGlow > 0.0)
        addTableGlow (photographer, scene, sizes, box);
}

// Takes lamp, colours, sky and exposure from the room preset, then places the inner lamps. These
// share the room lamp's distance, size and colour but come from directions near the camera's.
void addRoomLights (Photographer& photographer, const VeltraBoxScene& scene, const BoxSizes& sizes)
{
    const auto& e = roomPreset (sizes.preset);
    const auto s = photographer.sceneUnit;
    const auto distance = roomLampDistance * s;
    const auto d = e.direction.normalisedOr ({ 0.0, -1.0, 0.0 });
    const auto halfSize = s * e.size;

    photographer.roomLight = squareLamp (sizes.target, d, distance, halfSize, e.lamp, e.lampColour);
    photographer.backdropColour = e.wallColour;
    photographer.skyRadiance = e.skyColour * e.sky;
    photographer.exposure = e.exposure;

    // The inner lights shine from about the camera's side, so the layers' shadows on one
    // another show past their edges.
    const auto cx = std::tan (sizes.yaw), cy = -std::tan (sizes.pitch) / std::cos (sizes.yaw);
    // A slope is a direction's x and y per unit of z; cx and cy are the camera's, both 0 when yaw
    // and pitch are 0. The shadow distance sets how far a lamp leans from it: 1 gives 0.36, 3 and
    // above give 0.98, and a negative setting falls back to 0.05.
    const auto distanceSetting = scene.shadowDistance;
    const auto off = distanceSetting >= 0.0 ? 0.05 + 0.31 * std::min (distanceSetting, 3.0) : 0.05;

    std::vector<std::pair<double, double>> slopes;

    if (scene.lightGaps.empty())
    {
        const auto flatLength = std::sqrt (e.direction.x * e.direction.x + e.direction.y * e.direction.y);
        // A room lamp straight along z has no sideways direction; the offset is then zero instead
        // of a division by zero.
        const auto ux = flatLength > 1e-12 ? e.direction.x / flatLength : 0.0;
        const auto uy = flatLength > 1e-12 ? e.direction.y / flatLength : 0.0;
        slopes.push_back ({ cx + off * ux, cy + off * uy });
    }
    else
    {
        switch (juce::jlimit (0, 2, scene.lightFrom))
        {
            case 1:  slopes.push_back ({ cx, cy + off }); break;
            case 0:  slopes.push_back ({ cx, cy - off }); break;
            default:
                // One lamp for each slot of innerLights, every 22.5 degrees around the camera's
                // direction, so slopes cannot outgrow the array filled below.
                for (int k = 0; k < (int) photographer.innerLights.size(); ++k)
                {
                    const auto angle = juce::degreesToRadians (22.5 * k);
                    slopes.push_back ({ cx + off * std::cos (angle), cy + off * std::sin (angle) });
                }
                break;
        }
    }

    // The room lamp's share on a surface facing +z. A lamp from behind gives 0, which leaves the
    // inner lamps dark.
    const auto dz = std::max (d.z, 0.0);
    photographer.innerLightCount = (int) slopes.size();

    for (size_t k = 0; k < slopes.size(); ++k)
    {
        const auto dk = VeltraRenderVector { slopes[k].first, slopes[k].second, 1.0 }.normalisedOr ({ 0.0, 0.0, 1.0 });
        // Dividing by dk.z makes a surface facing +z receive the same light whatever the lean:
        // with dz = 0.6 and dk.z = 0.8 the strength is 0.75 * lamp, and 0.75 * 0.8 is 0.6 again.
        // dk.z is above zero because each slope is built with z = 1.
        photographer.innerLights[k] = squareLamp (sizes.target, dk, distance, halfSize, dz * e.lamp / dk.z, e.lampColour);
    }
}
}
