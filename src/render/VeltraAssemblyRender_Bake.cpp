/*
 * Bakes the light falling on the box's panels and the table into texel buffers and looks it up
 * again for ray hits. The direct step writes main LED, other and ambient light into a panel's
 * three buffers; normalising scales and folds them into the direct buffer. Gathering passes then
 * cast rays from the texels, reading direct and bounced light and writing the work buffer, which
 * becomes the bounced light when the pass is finished. The rows of a pass therefore have to be
 * done before it is finished. Choosing the glow light and clearing the buffers come before the
 * direct rows.
 */
#include "render/VeltraAssemblyRender_Bake.h"

#include "render/VeltraAssemblyRender_Develop.h"
#include "render/VeltraAssemblyRender_LightSampling.h"
#include "render/VeltraAssemblyRender_Materials.h"
#include "foundation/KvParallelFor.h"
#include "render/VeltraRenderProgress.h"

#include <algorithm>
#include <cmath>

namespace VeltraAssemblyRender
{
namespace
{
    using Vector = VeltraRenderVector;

    constexpr double pi = 3.141592653589793;
    /** Receiving points sit this far off their face, so their rays do not meet it. */
    constexpr double receiverOffset = 0.05;
    /** Visibility rays to a light stop this short of it. */
    constexpr double lightMargin = 0.02;
    /** Rays that hit nearer than this met the face they left. */
    constexpr double selfHit = 1e-4;
    /** The table points that judge a glow light: rows in front of the box, columns across it. */
    constexpr int glowRows = 8, glowColumns = 11;
    // glowAt multiplies by 0.25 as the reciprocal of glowSamples, so the two change together.
    constexpr int glowSamples = 4, ambientSamples = 4;
    constexpr int dilationRounds = 6;
    /** Texels darker than this did not see a main LED. */
    constexpr double litByLeds = 3e-8;
    /** The mean of the texels the main LEDs light, over the brightness target. */
    constexpr double ledMeanOverTarget = 1.25;
    constexpr int fewestEarlyRays = 16;

    double fraction (double v) noexcept   { return v - std::floor (v); }

    double luminance (const float* rgb) noexcept
    {
        return 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    }

    Vector read (const std::vector<float>& buffer, size_t texel) noexcept
    {
        const auto* p = buffer.data() + texel * 3;
        return { p[0], p[1], p[2] };
    }

    void write (std::vector<float>& buffer, size_t texel, Vector v) noexcept
    {
        auto* p = buffer.data() + texel * 3;
        p[0] = (float) v.x;
        p[1] = (float) v.y;
        p[2] = (float) v.z;
    }

    Vector texelCentre (const LightPanel& panel, int i, int j) noexcept
    {
        return panel.origin + panel.axisU * ((i + 0.5) * panel.cell) + panel.axisV * ((j + 0.5) * panel.cell);
    }

    /** Whether the segment from a point to a light's point is free of layers (and of the shown mesh). */
    bool sees (const Photographer& scene, Vector from, Vector to) noexcept
    {
        const auto d = to - from;
        const auto length = d.length();

        // Points closer than the margin leave no segment to test; the negated comparison also lets
        // a length that is not a number through as seen.
        if (! (length > lightMargin))
            return true;

        return ! segmentBlocked (scene, from, d * (1.0 / length), length - lightMargin);
    }

    /** The glow light's light at a table texel: four points, one in each quarter along its length. */
    Vector glowAt (const Photographer& scene, Vector P, Vector N, std::uint32_t seed) noexcept
    {
        const auto& light = scene.glowLight;
        Vector sum;

        for (int t = 0; t < glowSamples; ++t)
        {
            double u, v;
            SceneRandom::glowPoint (seed, t, u, v);
            // Sample t covers its own quarter of axisU: t = 0 spans -0.5 to -0.25 of sizeU from
            // the centre, t = 3 spans 0.25 to 0.5.
            const auto point = light.centre + light.axisU * (((u + t) / glowSamples - 0.5) * light.sizeU)
                                            + light.axisV * ((v - 0.5) * light.sizeV);
            auto L = point - P;
            const auto d = L.length();

            if (! (d >= 1e-6))
                continue;

            L = L * (1.0 / d);
            const auto cosR = N.dot (L), cosL = L.dot (light.normal);

            // L points from the table to the light, so a light facing the point has a normal
            // against L and a negative cosL.
            if (! (cosR > 0.0 && cosL < 0.0) || segmentBlocked (scene, P, L, d - lightMargin))
                continue;

            // The squared distance is held at 16 or more, so points nearer than 4 units do not
            // blow up the falloff.
            sum += scene.ledColour * (cosR * -cosL * light.power / (std::max (d * d, 16.0) * pi) * 0.25);
        }

        return sum;
    }

    /** The weight of one table sample under the balance of the cosine and the opening strategies. */
    double tableSampleWeight (const Photographer& scene, Vector P, Vector D, double cosine) noexcept
    {
        // e is the density of cosine sampling. f is half the density of aiming at a uniform point
        // of the opening, turned from area to solid angle by t * t / abs (D.z); it stays 0 when
        // the ray misses the opening.
        const auto e = cosine / pi;
        const auto width = scene.partsMaxX - scene.partsMinX, height = scene.partsMaxY - scene.partsMinY;
        auto f = 0.0;

        if (std::abs (D.z) > 1e-9 && width > 0.0 && height > 0.0)
        {
            const auto t = (scene.partsMaxZ - P.z) / D.z;
            const auto x = P.x + t * D.x, y = P.y + t * D.y;

            if (t > 0.0 && x >= scene.partsMinX && x <= scene.partsMaxX && y >= scene.partsMinY && y <= scene.partsMaxY)
                f = 0.5 * t * t / (std::abs (D.z) * width * height);
        }

        // Half of the rays follow either strategy, so the divisor is their mixed density. A ray
        // missing the opening weighs 2, one that both strategies find equally likely weighs 1. The
        // caller skips cosines up to 1e-6, which keeps the divisor above zero.
        return e / (0.5 * e + f);
    }

    /** Blends every panel's second buffer with its masked 3 x 3 neighbours, weights 4, 2 and 1. */
    void smoothPanel (LightPanel& panel)
    {
        auto& buffer = panel.buffers[bouncedLight];
        // Neighbours are read from a copy, otherwise texels already smoothed would leak into the
        // ones after them.
        const auto original = buffer;
        const auto w = panel.columns, h = panel.rows;

        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
            {
                const auto texel = (size_t) j * (size_t) w + (size_t) i;

                if (panel.mask[texel] == 0)
                    continue;

                Vector sum;
                auto weights = 0.0;

                for (int dj = -1; dj <= 1; ++dj)
                    for (int di = -1; di <= 1; ++di)
                    {
                        const auto x = i + di, y = j + dj;

                        if (x < 0 || y < 0 || x >= w || y >= h)
                            continue;

                        const auto neighbour = (size_t) y * (size_t) w + (size_t) x;

                        if (panel.mask[neighbour] == 0)
                            continue;

                        const auto weight = (di == 0 ? 2.0 : 1.0) * (dj == 0 ? 2.0 : 1.0);
                        sum += read (original, neighbour) * weight;
                        weights += weight;
                    }

                // The texel itself is in the mask and adds 4, so the divisor is at least 4 and
                // reaches 16 with all nine present.
                write (buffer, texel, sum * (1.0 / weights));
            }
    }

    bool panelUsable (const LightPanel& panel) noexcept
    {
        const auto texels = (size_t) std::max (panel.columns, 0) * (size_t) std::max (panel.rows, 0);
        return panel.columns >= 1 && panel.rows >= 1 && panel.mask.size() == texels
            && panel.buffers[0].size() == texels * 3 && panel.buffers[1].size() == texels * 3 && panel.buffers[2].size() == texels * 3;
    }

    /** Runs work on every usable panel, panels side by side: each touches only its own buffers. */
    template <typename Work>
    void forEachPanel (Photographer& scene, Work&& work)
    {
        parallelFor ((int) scene.panels.size(), [&] (int index)
        {
            auto& panel = scene.panels[(size_t) index];

            if (panelUsable (panel))
                work (panel);
        });
    }

    bool onCoarseGrid (int i, int j) noexcept    { return i % 2 == 0 && j % 2 == 0; }

    /** Calls f (neighbour) for each texel of the coarse grid in the mask next to (i, j), itself excluded. */
    template <typename Function>
    void forCoarseNeighbours (const LightPanel& panel, int i, int j, Function&& f)
    {
        for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di)
            {
                const auto x = i + di, y = j + dj;

                if ((di == 0 && dj == 0) || x < 0 || y < 0 || x >= panel.columns || y >= panel.rows || ! onCoarseGrid (x, y))
                    continue;

                const auto neighbour = (size_t) y * (size_t) panel.columns + (size_t) x;

                if (panel.mask[neighbour] != 0)
                    f (neighbour);
            }
    }

    /** Whether an early pass gathers texel (i, j) itself rather than filling it from the coarse grid. */
    bool gatheredEarly (const LightPanel& panel, int i, int j) noexcept
    {
        if (onCoarseGrid (i, j))
            return true;

        // A texel with no coarse neighbour in the mask has nothing to be filled from and must be
        // gathered.
        auto neighbours = 0;
        forCoarseNeighbours (panel, i, j, [&] (size_t) { ++neighbours; });
        return neighbours == 0;
    }

    /** Whether a pass gathers texel (i, j) itself: the last one every texel the camera may see, the rest as early passes do. */
    bool gatheredInPass (const LightPanel& panel, int pass, int i, int j) noexcept
    {
        const auto texel = (size_t) j * (size_t) panel.columns + (size_t) i;
        const auto shown = panel.shown.size() != panel.mask.size() || panel.shown[texel] != 0;

        if (pass == BakeSteps::gatheringPasses - 1 && shown)
            return true;

        return gatheredEarly (panel, i, j);
    }

    /** Fills the texels a pass left between the coarse grid's with the mean of their coarse neighbours. */
    void fillBetweenCoarseTexels (LightPanel& panel, int pass)
    {
        auto& buffer = panel.buffers[gatheringWork];

        for (int j = 0; j < panel.rows; ++j)
            for (int i = 0; i < panel.columns; ++i)
            {
                const auto texel = (size_t) j * (size_t) panel.columns + (size_t) i;

                // Texels skipped here were gathered by gatherRow, which asks the same question;
                // the two must agree, or a texel keeps the stale value of an earlier pass.
                if (panel.mask[texel] == 0 || gatheredInPass (panel, pass, i, j))
                    continue;

                Vector sum;
                auto count = 0;
                // Coarse texels are gathered in every pass and not written here, so the order of
                // filling does not matter. At least one neighbour exists, since gatheredEarly
                // claims the texels without one.
                forCoarseNeighbours (panel, i, j, [&] (size_t neighbour) { sum += read (buffer, neighbour); ++count; });
                write (buffer, texel, sum * (1.0 / count));
            }
    }
}

//==============================================================================
int panelOfHit (const Photographer& scene, const SceneHit& hit) noexcept
{
    if (hit.kind == SceneHit::table)
    {
        if (scene.tablePanel < 0 || scene.tablePanel >= (int) scene.panels.size())
            return -1;

        const auto& panel = scene.panels[(size_t) scene.tablePanel];
        const auto dx = hit.point.x - panel.origin.x, dz = hit.point.z - panel.origin.z;
        return dx >= 0.0 && dx <= panel.columns * panel.cell && dz >= 0.0 && dz <= panel.rows * panel.cell ? scene.tablePanel : -1;
    }

    if (hit.kind != SceneHit::layerFace || hit.layer == nullptr)
        return -1;

    const auto& layer = *hit.layer;
    // Slots go by the face's normal in the layer's own frame: 0 and 1 are the +z and -z faces, 2
    // and 3 the long sides of an edge layer on the negative and positive side of its across axis.
    // A normal matching none of these, such as that of an edge layer's z face, ends in -1.
    const auto m = directionIntoLayerFrame (layer, hit.normal);
    auto slot = -1;

    if (layer.hasEdge)
    {
        const auto across = layer.edgeAlongX ? m.y : m.x;
        slot = across < -0.5 ? 2 : (across > 0.5 ? 3 : -1);
    }
    else
    {
        slot = m.z > 0.5 ? 0 : (m.z < -0.5 ? 1 : -1);
    }

    if (slot < 0)
        return -1;

    const auto panel = layer.panels[slot];
    return panel >= 0 && panel < (int) scene.panels.size() ? panel : -1;
}

PanelSpot panelSpot (const LightPanel& panel, Vector point) noexcept
{
    PanelSpot spot;
    const auto w = panel.columns, h = panel.rows;

    if (w < 1 || h < 1)
        return spot;

    // Limits a coordinate to the texel centres, 0 to size - 1; points off the panel take its
    // border value, and values that are not finite become 0.
    auto limited = [] (double v, int size) { return std::isfinite (v) && v > 0 ? std::min (v, (double) (size - 1)) : 0.0; };

    const auto delta = point - panel.origin;
    // Texel centres lie at half cells, hence the 0.5. With cell 10, w 4 and a point 27 along
    // axisU, cx is 2.2, giving columns 2 and 3 with fx 0.2.
    const auto cx = limited (delta.dot (panel.axisU) / panel.cell - 0.5, w);
    const auto cy = limited (delta.dot (panel.axisV) / panel.cell - 0.5, h);
    // The left column stops at w - 2 so that its right neighbour exists; at the far border fx
    // becomes 1. With a single column both indices are 0 and fx is 0.
    const auto i0 = std::max (0, std::min ((int) cx, w - 2)), j0 = std::max (0, std::min ((int) cy, h - 2));
    const auto i1 = std::min (i0 + 1, w - 1), j1 = std::min (j0 + 1, h - 1);
    spot.valid = true;
    spot.topLeft = (size_t) j0 * (size_t) w + (size_t) i0;
    spot.topRight = (size_t) j0 * (size_t) w + (size_t) i1;
    spot.bottomLeft = (size_t) j1 * (size_t) w + (size_t) i0;
    spot.bottomRight = (size_t) j1 * (size_t) w + (size_t) i1;
    spot.fx = cx - i0;
    spot.fy = cy - j0;
    return spot;
}

Vector panelLookup (const LightPanel& panel, const std::vector<float>& buffer, const PanelSpot& spot) noexcept
{
    if (! spot.valid || buffer.size() < (size_t) panel.columns * (size_t) panel.rows * 3)
        return {};

    const auto fx = spot.fx, fy = spot.fy;
    const auto top = read (buffer, spot.topLeft) * (1.0 - fx) + read (buffer, spot.topRight) * fx;
    const auto bottom = read (buffer, spot.bottomLeft) * (1.0 - fx) + read (buffer, spot.bottomRight) * fx;
    return top * (1.0 - fy) + bottom * fy;
}

Vector panelLookup (const LightPanel& panel, const std::vector<float>& buffer, Vector point) noexcept
{
    return panelLookup (panel, buffer, panelSpot (panel, point));
}

// panelLookup blends four texels without asking the mask, so texels just outside it need
// believable light or the panel's rim would darken. Each round gives unfilled texels the mean of
// their filled neighbours, growing outwards by one texel.
void dilatePanel (const LightPanel& panel, std::vector<float>& buffer)
{
    const auto w = panel.columns, h = panel.rows;
    const auto texels = (size_t) std::max (w, 0) * (size_t) std::max (h, 0);

    if (texels == 0 || panel.mask.size() != texels || buffer.size() != texels * 3)
        return;

    std::vector<std::uint8_t> valid (panel.mask.begin(), panel.mask.end());
    std::vector<std::uint8_t> next;

    for (int round = 0; round < dilationRounds; ++round)
    {
        // New texels are marked in next alone, so a round reads what earlier rounds filled and
        // does not depend on the scan order.
        next = valid;
        auto filled = 0;

        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
            {
                const auto texel = (size_t) j * (size_t) w + (size_t) i;

                if (valid[texel] != 0)
                    continue;

                Vector sum;
                auto count = 0;

                for (int dj = -1; dj <= 1; ++dj)
                    for (int di = -1; di <= 1; ++di)
                    {
                        const auto x = i + di, y = j + dj;

                        if ((di == 0 && dj == 0) || x < 0 || y < 0 || x >= w || y >= h)
                            continue;

                        const auto neighbour = (size_t) y * (size_t) w + (size_t) x;

                        if (valid[neighbour] != 0)
                        {
                            sum += read (buffer, neighbour);
                            ++count;
                        }
                    }

                if (count > 0)
                {
                    write (buffer, texel, sum * (1.0 / count));
                    next[texel] = 1;
                    ++filled;
                }
            }

        valid.swap (next);

        if (filled == 0)
            break;
    }
}

// The light leaving a hit point: baked direct plus bounced light, times the surface's albedo.
// While a pass gathers, the bounced buffer still holds the result of the pass before, so each pass
// adds one more bounce.
Vector hitRadiance (const Photographer& scene, const SceneHit& hit) noexcept
{
    const auto albedo = surfaceAlbedo (scene, hit);
    const auto panel = panelOfHit (scene, hit);

    auto bakedAt = [&] (int index)
    {
        // Both buffers at one spot, found once.
        const auto& p = scene.panels[(size_t) index];
        const auto spot = panelSpot (p, hit.point);
        return panelLookup (p, p.buffers[directLight], spot) + panelLookup (p, p.buffers[bouncedLight], spot);
    };

    if (panel >= 0)
        return bakedAt (panel).times (albedo);

    if (hit.kind == SceneHit::table || hit.kind == SceneHit::backdrop || hit.kind == SceneHit::triangle)
        return (scene.skyRadiance + sampleInnerLight (scene, hit.point, hit.normal, false, nullptr, 0.5, 0.5)).times (albedo);

    // A face without a panel of its own (a cut edge, a wall's ends): the mean of its layer's panels.
    if (hit.layer != nullptr)
    {
        Vector sum;
        auto count = 0;

        for (const auto index : hit.layer->panels)
            if (index >= 0 && index < (int) scene.panels.size())
            {
                sum += bakedAt (index);
                ++count;
            }

        if (count > 0)
            return (sum * (1.0 / count)).times (albedo);
    }

    return scene.skyRadiance.times (albedo);
}

//==============================================================================
namespace BakeSteps
{
int gatheringRays (int bakeSamples, int pass) noexcept
{
    // With 96 bake samples the early passes cast 32 rays and the last 96; with 30 a third would be
    // 10, so the early ones cast 16.
    return pass == gatheringPasses - 1 ? bakeSamples : std::max (fewestEarlyRays, bakeSamples / 3);
}

std::vector<std::pair<int, int>> rowJobs (const Photographer& scene)
{
    std::vector<std::pair<int, int>> jobs;

    for (size_t p = 0; p < scene.panels.size(); ++p)
        if (panelUsable (scene.panels[p]))
            for (int row = 0; row < scene.panels[p].rows; ++row)
                jobs.emplace_back ((int) p, row);

    return jobs;
}

void chooseGlowLight (Photographer& scene)
{
    scene.glowChosen = false;
    std::vector<int> visible;
    auto most = 0;

    for (const auto& light : scene.glowCandidates)
    {
        auto count = 0;

        for (int a = 0; a < glowRows; ++a)
            for (int b = 0; b < glowColumns; ++b)
            {
                // b = 2 and b = 8 fall on the parts' x bounds, so the columns reach a third of the
                // width beyond both; the rows run from 10 to 192 scene units in front. The point
                // is lifted off the table by lightMargin, y growing downwards.
                const Vector point { (b - 2) * (scene.partsMaxX - scene.partsMinX) / 6.0 + scene.partsMinX,
                                     scene.tableY - lightMargin,
                                     (26.0 * a + 10.0) * scene.sceneUnit + scene.partsMaxZ };

                if (sees (scene, point, light.centre))
                    ++count;
            }

        visible.push_back (count);
        most = std::max (most, count);
    }

    if (most == 0)
        return;

    // The first light that half as much of the table sees as the best one: the main gap's, when it is seen.
    for (size_t i = 0; i < visible.size(); ++i)
        if (visible[i] >= 0.5 * most)
        {
            // With counts 50 and 88 the first light wins, since 50 reaches 44; with 40 and 88 the
            // second does.
            scene.glowLight = scene.glowCandidates[i];
            scene.glowChosen = true;
            return;
        }
}

void clearPanels (Photographer& scene)
{
    for (auto& panel : scene.panels)
    {
        const auto texels = (size_t) std::max (panel.columns, 0) * (size_t) std::max (panel.rows, 0);

        // Gives the buffers the three floats per texel that panelUsable checks for; a panel
        // failing that check gets no rows from rowJobs.
        for (auto& buffer : panel.buffers)
            buffer.assign (texels * 3, 0.0f);
    }
}

// The three kinds of light stay in separate buffers here, because normaliseLedLight measures the
// main LEDs alone before it scales them. The row writes its own texels and no others, so rows can
// run side by side.
void directRow (Photographer& scene, int panelIndex, int row) noexcept
{
    auto& panel = scene.panels[(size_t) panelIndex];
    const auto N = panel.normal;

    for (int i = 0; i < panel.columns; ++i)
    {
        const auto texel = (size_t) row * (size_t) panel.columns + (size_t) i;

        if (panel.mask[texel] == 0)
            continue;

        const auto P = texelCentre (panel, i, row) + N * receiverOffset;
        const auto seed = SceneRandom::texelSeed (panelIndex, i, row);
        Vector main, other, ambient;

        if (panel.table)
        {
            // Glow light is added to the part of the table in front of the box; elsewhere the
            // table gets ambient light alone.
            if (scene.glowChosen && P.z > scene.partsMaxZ)
                other = glowAt (scene, P, N, seed);
        }
        else if (! scene.ledLights.empty() && insideBox (scene, P))
        {
            for (size_t j = 0; j < scene.ledLights.size(); ++j)
            {
                double u, v;
                SceneRandom::ledLightPoint (seed, (int) j, u, v);
                const auto& light = scene.ledLights[j];
                (light.main ? main : other) += sampleLedLight (scene, P, N, light, nullptr, u, v);
            }
        }

        for (int q = 0; q < ambientSamples; ++q)
        {
            double u, v;
            SceneRandom::ambientPoint (seed, q, u, v);
            ambient += panel.table ? sampleRoomLight (scene, P, N, u, v)
                                   : sampleInnerLight (scene, P, N, true, nullptr, u, v);
        }

        write (panel.buffers[directLight], texel, main);
        write (panel.buffers[bouncedLight], texel, other);
        write (panel.buffers[gatheringWork], texel, ambient * (1.0 / ambientSamples));
    }
}

void normaliseLedLight (Photographer& scene)
{
    auto lit = 0.0, sum = 0.0;

    for (const auto& panel : scene.panels)
    {
        if (panel.table || ! panelUsable (panel))
            continue;

        for (size_t texel = 0; texel < panel.mask.size(); ++texel)
        {
            if (panel.mask[texel] == 0)
                continue;

            const auto y = luminance (panel.buffers[directLight].data() + texel * 3);

            // Texels without a view of a main LED are left out, or shadowed areas would pull the
            // mean down and the scale up.
            if (y > litByLeds)
            {
                lit += 1.0;
                sum += y;
            }
        }
    }

    // Brings the mean of the lit texels to brightnessTarget * ledMeanOverTarget: a mean of 0.02
    // with a target of 0.4 gives 0.4 * 1.25 / 0.02 = 25. With nothing lit the scale is 0, and the
    // box panels keep ambient light alone.
    scene.ledScale = sum > 0.0 ? lit * scene.brightnessTarget * ledMeanOverTarget / sum : 0.0;

    // Each panel folds its own buffers: on all cores, since every core waits for this step.
    forEachPanel (scene, [&scene] (LightPanel& panel)
    {
        // The table holds glow light, which is not measured above and keeps its strength.
        const auto e = panel.table ? 1.0 : scene.ledScale;
        auto& first = panel.buffers[directLight];
        auto& second = panel.buffers[bouncedLight];
        auto& third = panel.buffers[gatheringWork];

        for (size_t k = 0; k < first.size(); ++k)
        {
            first[k] = (float) (((double) first[k] + (double) second[k]) * e + (double) third[k]);
            // Emptied so that the first gathering pass sees direct light alone.
            second[k] = 0.0f;
            third[k] = 0.0f;
        }

        dilatePanel (panel, first);
    });
}

// Reads the direct and bounced buffers of the panels its rays hit but writes gatheringWork in its
// own row, so rows of one pass can run in any order and side by side.
void gatherRow (Photographer& scene, int pass, int panelIndex, int row, BakeRowTally& tally) noexcept
{
    auto& panel = scene.panels[(size_t) panelIndex];
    const auto N = panel.normal;
    const auto rays = gatheringRays (scene.bakeSamples, pass);
    const auto samples = panel.table ? 2 * rays : rays;
    const auto width = scene.partsMaxX - scene.partsMinX, height = scene.partsMaxY - scene.partsMinY;

    for (int i = 0; i < panel.columns; ++i)
    {
        const auto texel = (size_t) row * (size_t) panel.columns + (size_t) i;

        if (panel.mask[texel] == 0 || ! gatheredInPass (panel, pass, i, row))
            continue;

        ++tally.texels;

        if (rays < 1)
        {
            write (panel.buffers[gatheringWork], texel, {});
            continue;
        }

        const auto P = texelCentre (panel, i, row) + N * receiverOffset;
        double r[4];
        SceneRandom::gatheringOffsets (SceneRandom::texelSeed (panelIndex, i, row), pass, r);
        Vector sum;

        for (int j = 0; j < samples; ++j)
        {
            ++tally.samples;
            Vector D;

            if (panel.table && (j & 1) != 0)
            {
                // Half the table's rays aim at the box's open front, where most of its light comes from.
                const auto k = (std::uint32_t) (j / 2);
                const auto K = std::max (1, samples / 2);
                // The points are spread evenly: x advances in K equal steps, y follows the radical
                // inverse of k, and the texel's random offsets shift both with wrap-around. With
                // 64 samples, j = 5 gives k = 2 and K = 32, so x starts 2/32 of the way across.
                const Vector target { fraction ((k + r[2]) / K) * width + scene.partsMinX,
                                      fraction (radicalInverse (k) + r[3]) * height + scene.partsMinY,
                                      scene.partsMaxZ };
                const auto towards = target - P;
                const auto distance = towards.length();
                D = distance > 1e-12 ? towards * (1.0 / distance) : Vector { 0.0, 0.0, 1.0 };
            }
            else
            {
                const auto k = (std::uint32_t) (panel.table ? j / 2 : j);
                const auto K = panel.table ? (samples + 1) / 2 : samples;
                D = cosineDirection (N, (k + r[0]) / K, fraction (radicalInverse (k) + r[1]));
            }

            const auto cosine = D.dot (N);

            // A ray at or below the surface carries no light but still counts in the divisor,
            // since samples includes it.
            if (cosine <= 1e-6)
                continue;

            // Cosine sampling already carries the cosine in its density, which is why a box
            // panel's rays weigh 1.
            const auto weight = panel.table ? tableSampleWeight (scene, P, D, cosine) : 1.0;
            ++tally.rays;
            const auto hit = castRay (scene, P, D);

            // Rays that escape see the sky at full strength straight up, where D.y is -1, and at
            // three quarters along the horizon.
            if (hit.kind == SceneHit::nothing)
                sum += scene.skyRadiance * (weight * (0.75 + 0.25 * std::max (0.0, -D.y)));
            else if (hit.t > selfHit)
                sum += hitRadiance (scene, hit) * weight;
        }

        write (panel.buffers[gatheringWork], texel, sum * (1.0 / samples));
    }
}

// Runs after the last row of a pass, because gatherRow reads the bounced buffer that is replaced
// here.
void finishGatheringPass (Photographer& scene, int pass)
{
    forEachPanel (scene, [pass] (LightPanel& panel)
    {
        fillBetweenCoarseTexels (panel, pass);

        // Filling works on the gathering buffer and so comes before the swap. The old bounced
        // light becomes the next pass's scratch buffer, whose masked texels are all rewritten.
        std::swap (panel.buffers[bouncedLight], panel.buffers[gatheringWork]);

        if (pass == gatheringPasses - 1)
            smoothPanel (panel);

        dilatePanel (panel, panel.buffers[bouncedLight]);
    });
}
}

//==============================================================================
int bakeProgressSteps (const Photographer& scene)
{
    int steps = 0;
    const auto rows = (int) BakeSteps::rowJobs (scene).size();

    for (int pass = 0; pass < BakeSteps::gatheringPasses; ++pass)
        steps += rows * bakeRowSteps (scene, pass);

    return steps;
}

// With 96 bake samples a row counts 32 steps in an early pass and 4 * 96 = 384 in the last. Panel
// width and the table's doubled rays are not counted, so the steps are an estimate of the work.
int bakeRowSteps (const Photographer& scene, int pass) noexcept
{
    // The early passes gather a quarter of the texels.
    return BakeSteps::gatheringRays (scene.bakeSamples, pass) * (pass == BakeSteps::gatheringPasses - 1 ? 4 : 1);
}

void Photographer::bake (VeltraRenderProgress* progress)
{
    if (progress == nullptr)
    {
        NoBakeObserver quiet;
        bakeLightMap (*this, quiet);
        return;
    }

    struct Reporting
    {
        const Photographer& scene;
        VeltraRenderProgress& progress;

        void rowGathered (int pass, int, int, const BakeRowTally&)
        {
            progress.advance (bakeRowSteps (scene, pass));
        }
    };

    Reporting reporting { *this, *progress };
    bakeLightMap (*this, reporting);
}
}
