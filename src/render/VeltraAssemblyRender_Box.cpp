/*
 * Turns a list of assembly parts and the scene settings into a Photographer, the shared state that
 * the baking and photographing code works on. prepareBox drives the work: it measures the parts
 * into a BoxSizes, derives the scale, raster resolution and texel size from them, and then hands
 * both objects from step to step. The order matters, because later steps read what earlier ones
 * stored and the mesh hierarchy needs the complete triangle list. The small builders here append
 * light panels and mesh triangles to the same Photographer.
 */
#include "render/VeltraAssemblyRender_BoxSteps.h"
#include "render/VeltraAssemblyRender_BoxRays.h"

#include "render/VeltraAssemblyRender_Develop.h"

#include <algorithm>
#include <cmath>

namespace VeltraAssemblyRender
{
namespace
{
    constexpr int minPixelSize = 64, maxPixelSize = 8192;
    constexpr int maxSamplesPerAxis = 16;
    constexpr int bakeSamplesPreview = 48, bakeSamplesFinal = 96;
    /** The box's longer side that makes one scene unit. */
    constexpr double unitBoxSide = 146.0;
    constexpr double minSceneUnit = 0.5;
    constexpr double minRasterResolution = 2.0, maxRasterResolution = 14.0;
    /** The picture pixels per mm of the rasters are the picture's side times this over the box's longer side. */
    constexpr double rasterPixelsPerPictureSide = 0.62;
    /** A light-map texel spans at least this many picture pixels: a finer bake is lost in a small picture. */
    constexpr double fewestPixelsPerTexel = 3.0;
    /** Far beyond any real face: only a part of absurd depth reaches it, and it must not overflow. */
    constexpr double maxPanelSide = 4096.0;

    // Texels along one panel side, rounded up so that the grid covers the whole length: 100 at a
    // cell of 0.7 gives 143. The limit is applied while the count is still a double, since casting
    // a huge value to int would be undefined. A NaN fails the comparison and gets the minimum of
    // 2.
    int panelSide (double length, double cell)
    {
        const auto cells = std::ceil (length / cell);
        return cells >= 2.0 ? (int) std::min (cells, maxPanelSide) : 2;
    }

    // Already linear light: fillTableTexture stores it without the sRGB decoding that image pixels
    // go through.
    const VeltraRenderVector plainTableColour { 0.42, 0.36, 0.30 };
}

const RoomPreset& roomPreset (int index) noexcept
{
    static const RoomPreset presets[] =
    {
        { { -0.55, -0.62, 0.75 }, 240.0, 0.38, 0.03, 1.2,  { 1.0, 0.96, 0.9 },  { 0.85, 0.92, 1.0 }, { 0.2, 0.2, 0.21 } },
        { { -1.0, -0.62, 0.35 },  150.0, 1.3,  0.34, 0.91, { 1.0, 0.98, 0.95 }, { 1.0, 1.0, 1.0 },   { 0.74, 0.74, 0.73 } },
        { { -0.55, -0.62, 0.75 }, 240.0, 0.38, 0.03, 1.2,  { 1.0, 0.94, 0.84 }, { 1.0, 0.9, 0.78 },  { 0.42, 0.42, 0.42 } },
        { { -0.5, -1.0, 0.62 },   170.0, 1.0,  0.34, 0.86, { 1.0, 0.95, 0.86 }, { 1.0, 0.95, 0.88 }, { 0.84, 0.84, 0.84 } },
    };

    // The order of the rows is a contract with prepareBox, which computes the index as twice the
    // backdrop flag plus the bright room flag.
    return presets[juce::jlimit (0, 3, index)];
}

bool measureBoxParts (const std::vector<VeltraAssemblyPart>& parts, BoxSizes& sizes)
{
    sizes.parts.clear();
    // The union with an empty rectangle is the other rectangle, so starting empty does not pull
    // the origin into the bounds.
    sizes.bounds = {};
    sizes.wallBounds = {};
    sizes.hasWalls = false;
    sizes.wallThickness = 0.0;
    sizes.maxBack = 0.0;

    for (const auto& part : parts)
    {
        // Written as a negated less-than so that a NaN depth is skipped as well as a flat or
        // inverted part.
        if (part.outline.isEmpty() || ! (part.front < part.back))
            continue;

        // Points into the caller's vector, so sizes must not be used after that vector changes or
        // goes away.
        sizes.parts.push_back (&part);
        const auto b = part.outline.getBounds();
        sizes.bounds = sizes.bounds.getUnion (b);
        sizes.maxBack = std::max (sizes.maxBack, part.back);

        if (part.kind == 1)
        {
            // A wall's thickness is the shorter side of its bounds, and the thinnest wall wins:
            // walls of 100 x 3 and 4 x 80 give 3.
            const auto side = (double) std::min (b.getWidth(), b.getHeight());
            sizes.wallThickness = sizes.hasWalls ? std::min (sizes.wallThickness, side) : side;
            sizes.wallBounds = sizes.wallBounds.getUnion (b);
            sizes.hasWalls = true;
        }
    }

    // prepareBox divides by the longer side of these bounds, so an empty or flat box has to be
    // refused here.
    return ! sizes.parts.empty() && sizes.bounds.getWidth() > 0.0f && sizes.bounds.getHeight() > 0.0f;
}

double coverageAt (const Raster& raster, double px, double py) noexcept
{
    return rasterCoverageAt (raster, px, py);
}

// Appends a panel with every texel unmasked and black, and returns its index. Keep the index
// rather than a reference, since a later call may move the panels in memory.
int addLightPanel (Photographer& photographer, VeltraRenderVector origin, VeltraRenderVector axisU,
                   VeltraRenderVector axisV, VeltraRenderVector normal, double cell, double width, double height)
{
    LightPanel panel;
    panel.origin = origin;
    panel.axisU = axisU;
    panel.axisV = axisV;
    panel.normal = normal;
    panel.cell = cell;
    panel.columns = panelSide (width, cell);
    panel.rows = panelSide (height, cell);

    const auto texels = (size_t) panel.columns * (size_t) panel.rows;
    panel.mask.assign (texels, 1);

    for (auto& buffer : panel.buffers)
        buffer.assign (texels * 3, 0.0f);

    photographer.panels.push_back (std::move (panel));
    return (int) photographer.panels.size() - 1;
}

// Stores the triangle as one corner and two edges from it; normals and grain values keep the
// corner order v0, v1, v2.
void appendMeshTriangle (Photographer& photographer,
                         VeltraRenderVector v0, VeltraRenderVector v1, VeltraRenderVector v2,
                         VeltraRenderVector n0, VeltraRenderVector n1, VeltraRenderVector n2,
                         float f0, float f1, float f2, VeltraRenderVector colour)
{
    MeshTriangle triangle;
    triangle.vertex = v0;
    triangle.edge1 = v1 - v0;
    triangle.edge2 = v2 - v0;
    triangle.normals[0] = n0;
    triangle.normals[1] = n1;
    triangle.normals[2] = n2;
    triangle.grain[0] = f0;
    triangle.grain[1] = f1;
    triangle.grain[2] = f2;
    triangle.colour[0] = (float) colour.x;
    triangle.colour[1] = (float) colour.y;
    triangle.colour[2] = (float) colour.z;
    photographer.triangles.push_back (triangle);
}

// Needs srgbToLinear to be set already when the image is valid. Without an image the texture
// becomes a single plain texel, so its size is never zero.
void fillTableTexture (Photographer& photographer, const juce::Image& wood)
{
    auto& texture = photographer.tableTexture;

    if (! wood.isValid())
    {
        photographer.tableTextureWidth = photographer.tableTextureHeight = 1;
        texture = { (float) plainTableColour.x, (float) plainTableColour.y, (float) plainTableColour.z };
        return;
    }

    const juce::Image::BitmapData pixels (wood, juce::Image::BitmapData::readOnly);
    const auto* decode = photographer.srgbToLinear;
    photographer.tableTextureWidth = wood.getWidth();
    photographer.tableTextureHeight = wood.getHeight();
    texture.resize ((size_t) wood.getWidth() * (size_t) wood.getHeight() * 3);
    auto* out = texture.data();

    for (int y = 0; y < wood.getHeight(); ++y)
        for (int x = 0; x < wood.getWidth(); ++x)
        {
            const auto c = pixels.getPixelColour (x, y);
            *out++ = decode[c.getRed()];
            *out++ = decode[c.getGreen()];
            *out++ = decode[c.getBlue()];
        }
}

// Call once per Photographer: the brightness target is multiplied in place, so a second call would
// apply the brightness twice.
void applySceneSettings (Photographer& photographer, const VeltraBoxScene& scene)
{
    const auto softness = scene.shadowSoftness;
    // Geometric from 0.08 to 1: a softness of 0.5 gives about 0.28. Negative softness takes the
    // 0.08 end.
    photographer.innerSpread = softness < 0.0 ? 0.08 : std::pow (0.08, 1.0 - std::min (softness, 1.0));
    photographer.shadowStrength = juce::jlimit (0.0, 2.0, scene.shadowStrength);

    // The shadow rises quickly with the glow and then levels off: a glow of 0.5 at full strength
    // gives 0.75 * 0.9 = 0.675.
    const auto glowLeft = 1.0 - juce::jlimit (0.0, 1.0, scene.tableGlow);
    photographer.tableShadowStrength = (1.0 - glowLeft * glowLeft) * juce::jlimit (0.0, 1.0, scene.tableShadowStrength) * 0.9;

    const auto spread = juce::jlimit (0.0, 1.0, scene.lightSpread);
    // Two slopes that meet at 2.0 for a spread of 0.5, running from 3.2 at 0 down to 0.6 at 1.
    // Change both branches together or the setting will jump in the middle.
    photographer.falloffExponent = spread >= 0.5 ? 2.0 - 2.8 * (spread - 0.5) : 3.2 - 2.4 * spread;
    photographer.cosineExponent = spread >= 0.5 ? 1.0 - 1.3 * (spread - 0.5) : 1.0;

    const auto brightness = juce::jlimit (0.0, 2.0, scene.lightBrightness);
    photographer.brightnessTarget *= brightness * brightness;

    photographer.workbench = scene.backdrop == 1;
    photographer.tableReflection = juce::jlimit (0.0, 1.0, scene.tableReflection) * (photographer.workbench ? 0.25 : 1.0);
    photographer.tableRoughness = photographer.workbench ? 0.16 : 0.06;
}

std::shared_ptr<Prepared> prepareBox (const std::vector<VeltraAssemblyPart>& parts, const VeltraBoxScene& scene,
                                      int pixelSize, int samples, bool preview)
{
    return prepareBox (parts, scene, pixelSize, samples, preview, nullptr);
}

// Returns an empty pointer when the parts give no measurable box, so callers must check the
// result.
std::shared_ptr<Prepared> prepareBox (const std::vector<VeltraAssemblyPart>& parts, const VeltraBoxScene& scene,
                                      int pixelSize, int samples, bool preview, std::vector<DressingSpot>* spots)
{
    BoxSizes sizes;

    if (! measureBoxParts (parts, sizes))
        return {};

    sizes.pixelSize = juce::jlimit (minPixelSize, maxPixelSize, pixelSize);
    sizes.preview = preview;
    sizes.preset = 2 * (scene.backdrop == 1 ? 1 : 0) + (scene.brightRoom > 0 ? 1 : 0);

    auto prepared = std::make_shared<Prepared>();
    prepared->boxScene = std::make_unique<Photographer>();
    auto& photographer = *prepared->boxScene;
    photographer.srgbToLinear = srgbToLinearTable();
    photographer.samplesPerAxis = juce::jlimit (1, maxSamplesPerAxis, samples);
    photographer.bakeSamples = preview ? bakeSamplesPreview : bakeSamplesFinal;

    photographer.partsMinX = sizes.bounds.getX();
    photographer.partsMinY = sizes.bounds.getY();
    photographer.partsMaxX = sizes.bounds.getRight();
    photographer.partsMaxY = sizes.bounds.getBottom();
    photographer.partsMaxZ = sizes.maxBack;
    // Y grows downwards, so the largest y is the box's lower edge, where the table lies.
    photographer.tableY = photographer.partsMaxY;

    const auto longer = (double) std::max (sizes.bounds.getWidth(), sizes.bounds.getHeight());
    // Scales scene distances with the box: a longer side of 292 gives 2, and anything below 73 is
    // held at 0.5.
    const auto s = std::max (minSceneUnit, longer / unitBoxSide);
    photographer.sceneUnit = s;
    const auto pixelsPerUnit = sizes.pixelSize * rasterPixelsPerPictureSide / longer;
    sizes.rasterResolution = juce::jlimit (minRasterResolution, maxRasterResolution, pixelsPerUnit);
    photographer.backdropZ = -260.0 * s;
    sizes.cell = 0.7 * s * (preview ? 2.0 : 1.0);
    // Uses the unclamped pixel density. At 500 pixels and a longer side of 146 a final cell of 0.7
    // spans about 1.49 pixels, so it is coarsened by about 2.02 to reach three.
    sizes.texelCoarsening = std::max (1.0, fewestPixelsPerTexel / (pixelsPerUnit * sizes.cell));
    sizes.cell *= sizes.texelCoarsening;

    addBoxLayers (photographer, sizes);
    addTablePanel (photographer, sizes);
    fillTableTexture (photographer, scene.tableWood);

    if (sizes.hasWalls)
        addBoxLights (photographer, scene, sizes);

    applySceneSettings (photographer, scene);
    aimBoxCamera (photographer, scene, sizes);
    addRoomLights (photographer, scene, sizes);
    dressTable (photographer, scene, sizes, spots);
    markShownTexels (photographer);

    //==============================================================================
    // The mesh hierarchy: the last step, once every triangle of the dressing is in place.
    buildMeshHierarchy (photographer);
    indexLayerRuns (photographer);

    return prepared;
}
}
