/*
 * Turns a list of flat parts into a prepared scene and traces that scene into a picture seen
 * straight from above. prepareParts filters the parts, rasterises each one, and sets the light and
 * a camera that frames the box with its shadow. traceParts then fills in the layer tints and the
 * bounce colour and averages several samples per pixel. Each sample finds the nearest surface,
 * tests one ray towards the light and one into the surroundings, and multiplies their light by the
 * surface colour. The tint step has to finish before the rows are traced in parallel, because they
 * only read the scene.
 */
#include "render/VeltraAssemblyRender.h"

#include "render/VeltraAssemblyRender_Develop.h"
#include "render/VeltraAssemblyRender_Materials.h"
#include "foundation/KvParallelFor.h"

#include <algorithm>
#include <cmath>

namespace VeltraAssemblyRender
{
namespace
{
    using Vector = VeltraRenderVector;

    constexpr int minPictureSize = 64, maxPictureSize = 8192;
    constexpr int maxSamplesPerAxis = 8;
    constexpr double minPixelsPerMM = 2.0, maxPixelsPerMM = 14.0;
    /** The framing points fill this share of the picture in the tighter direction. */
    constexpr double framedShare = 0.86;
    constexpr double noHit = 1e30;
    constexpr double twoPi = 6.283185307179586;

    /** Scenes built by hand may ask for any count; more than this many rays per pixel axis add nothing. */
    constexpr int largestTracedSamplesPerAxis = 64;

    // The direction points from the scene to the light. It and the two axes below are unit vectors
    // at right angles to each other, which the sampling of the light's disc relies on; change them
    // together.
    const Vector partsLightDirection { -0.2790973970527323, -0.19204881569041166, 0.9408623147678409 };
    const Vector partsLightAxisU { 0.0, -0.9797966929906906, -0.19999610097325976 };
    const Vector partsLightAxisV { 0.9602627989037112, -0.055818391202332215, 0.27345870665457683 };
    const Vector partsLightColour { 0.7971410781662177, 0.7652554350395689, 0.7174269703495959 };
    const Vector partsSkyColour { 0.328, 0.36, 0.4 };
    const Vector partsFloorColour { 0.6, 0.59, 0.57 };
    const Vector partsFloorBounceColour { 0.252, 0.2478, 0.2394 };

    // A quarter turn looking down the depth axis, with the rounding that turn leaves.
    const Vector partsForward { -0.0, -6.123233995736766e-17, -1.0 };
    const Vector partsRight { 1.0, -0.0, 0.0 };
    // Up is towards negative y, so layout y grows downwards in the picture, as it does in the
    // drawing.
    const Vector partsUp { -0.0, -1.0, 6.123233995736766e-17 };


    int roundHalfEven (double v) noexcept    { return (int) std::nearbyint (v); }

    // The lower limit of 1 also keeps the divisions by the sample count valid.
    int tracedSamplesPerAxis (int n) noexcept { return std::clamp (n, 1, largestTracedSamplesPerAxis); }

    /** The closest layer along the ray within limit, or null. */
    const PreparedLayer* closestLayer (const std::vector<PreparedLayer>& layers, Vector origin, Vector direction,
                                       double& best, Vector& normal) noexcept
    {
        return closestLayerHit (layers.data(), layers.data() + layers.size(), origin, direction, best, normal);
    }

    bool anyLayer (const std::vector<PreparedLayer>& layers, Vector origin, Vector direction, double limit) noexcept
    {
        return anyLayerHit (layers.data(), layers.data() + layers.size(), origin, direction, limit);
    }

    Vector tableAlbedo (const Prepared& scene, Vector p) noexcept
    {
        // Broad, medium and fine noise vary the table's brightness only. For noise values in 0 ...
        // 1 the factor stays between 0.9645 and 1.0155, and the fine grain moves it by at most
        // 0.0005.
        const auto ga = valueNoise (0.021 * p.x, 0.021 * p.y);
        const auto gb = valueNoise (0.09 * p.x + 31.0, 0.09 * p.y + 7.0);
        const auto gc = valueNoise (2.3 * p.x, 2.3 * p.y);
        return scene.floorColour * (0.965 + 0.05 * (0.6 * ga + 0.4 * gb + 0.02 * (gc - 0.5)));
    }
}

namespace
{
    /** The random numbers of one parts-scene sample, the two angles given by their cosine and sine. */
    struct PartsSample
    {
        // The radii are uniform numbers in 0 ... 1 whose square root is taken during shading, not
        // finished lengths.
        double lightRadius, lightCos, lightSin, ambientRadius, ambientCos, ambientSin;
    };

    Vector shadePartsSample (const Prepared& scene, Vector origin, Vector direction, const PartsSample& s) noexcept
    {
        // Starts as the search limit and becomes the distance to the closest hit.
        auto best = noHit;
        Vector normal;
        const auto* layer = closestLayer (scene.layers, origin, direction, best, normal);

        // The table is the plane z = 0 and is met only by rays going down. From z = 100 with
        // direction z = -0.5 the distance is 200. It wins only when strictly nearer than the
        // layer, and then the layer pointer is cleared so that the table colour is chosen below.
        if (direction.z < 0 && -origin.z / direction.z < best)
        {
            best = -origin.z / direction.z;
            normal = { 0.0, 0.0, 1.0 };
            layer = nullptr;
        }

        // Nothing was hit, or the distance is not a number: the ray shows plain sky.
        if (! (best < noHit))
            return scene.skyColour;

        const auto p = origin + direction * best;
        Vector albedo;
        double offset = 0.02;

        if (layer == nullptr)
        {
            albedo = tableAlbedo (scene, p);
        }
        else if (normal.z > 0.5)
        {
            // Layers with an edge picture, the walls, show their single tint on top; other layers
            // show their raster.
            if (layer->hasEdge || layer->raster == nullptr)
            {
                albedo = layer->tint;
            }
            else
            {
                const auto& raster = *layer->raster;
                // Scene mm become raster pixels: with an origin of 10 and 4 pixels per unit, x =
                // 12.5 reads at pixel 10.
                albedo = rasterColourAt (raster, (p.x - raster.originX) * raster.pixelsPerUnit,
                                         (p.y - raster.originY) * raster.pixelsPerUnit, scene.srgbToLinear);
            }
        }
        else
        {
            const auto pixelsPerUnit = layer->raster != nullptr ? layer->raster->pixelsPerUnit : 1.0;
            // A side face is only as exact as the raster it comes from, so the rays start at least
            // 1.5 pixels away from it: 0.75 mm at 2 pixels per mm, about 0.11 mm at 14.
            offset = std::max (0.05, 1.5 / pixelsPerUnit);
            albedo = layerSideAlbedo (*layer, p, normal, scene.srgbToLinear);
        }

        // Lifted off the surface along the normal, since a ray starting on it could hit the very
        // face it leaves and darken it.
        const auto start = p + normal * offset;

        Vector direct;
        {
            // Picks a point on a disc around the light direction, which softens the shadow edges.
            // The square root spreads points evenly by area: 0.25 gives half of the full radius
            // 0.06.
            const auto radius = 0.06 * std::sqrt (s.lightRadius);
            const auto towardsLight = (scene.lightDirection + (scene.lightAxisU * s.lightCos + scene.lightAxisV * s.lightSin) * radius)
                                          .normalisedOr ({ 0.0, 0.0, 1.0 });
            const auto facing = normal.dot (towardsLight);

            // The occlusion test runs only for faces turned to the light. The light then counts by
            // the cosine of its angle, and direct stays black otherwise.
            if (facing > 0 && ! anyLayer (scene.layers, start, towardsLight, noHit))
                direct = scene.lightColour * facing;
        }

        Vector ambient;
        {
            // A point spread evenly on the unit disc is raised onto the hemisphere, so directions
            // near the normal come up more often in proportion to their cosine. For 0.36 the
            // radius is 0.6 and the height 0.8. That weighting is already in the choice of
            // direction, so no cosine factor follows.
            const auto radius = std::sqrt (s.ambientRadius);
            const auto height = std::sqrt (std::max (0.0, 1.0 - s.ambientRadius));
            // Any axis not nearly parallel to the normal will do; a parallel one would make the
            // cross product vanish.
            const Vector reference = std::abs (normal.z) < 0.9 ? Vector { 0.0, 0.0, 1.0 } : Vector { 1.0, 0.0, 0.0 };
            const auto tangent = reference.cross (normal).normalisedOr ({ 1.0, 0.0, 0.0 });
            const auto bitangent = normal.cross (tangent);
            const auto around = tangent * (radius * s.ambientCos) + bitangent * (radius * s.ambientSin) + normal * height;

            // A layer within occlusionRange replaces the sky with the bounce colour; farther ones
            // are ignored. Open sky grows from 0.8 of its colour at the horizon to full overhead.
            // Only faces not turned straight up can send rays below the horizon, where the table's
            // reflected colour is used.
            if (anyLayer (scene.layers, start, around, scene.occlusionRange))
                ambient = scene.bounceColour;
            else if (around.z >= 0)
                ambient = scene.skyColour * (0.8 + 0.2 * around.z);
            else
                ambient = scene.floorBounceColour;
        }

        return albedo.times (direct + ambient);
    }
}

Vector shadePartsRay (const Prepared& scene, Vector origin, Vector direction, const double s[4])
{
    // s[1] and s[3] are angles as shares of a full turn, s[0] and s[2] the radius numbers. The
    // shading also reads the bounce colour, which prepareParts does not set and traceParts does.
    const UnitTurn light (s[1]), around (s[3]);
    return shadePartsSample (scene, origin, direction, { s[0], light.c, light.s, s[2], around.c, around.s });
}

// Takes the scene by non-const reference because it stores the colour table, tints and bounce
// colour in it. A picture without width or height gives a null image.
juce::Image traceParts (Prepared& scene)
{
    const auto width = scene.imageWidth, height = scene.imageHeight;

    if (width <= 0 || height <= 0)
        return {};

    // Fills the table only when the scene came without one.
    if (scene.srgbToLinear == nullptr)
        scene.srgbToLinear = srgbToLinearTable();

    // The mapping darkens a colour channel by channel and adds a small base, so black does not
    // stay fully black: a red of 0.5 becomes 0.132.
    const auto meanSum = tintLayers (scene.layers, [] (Vector m, const void*)
    {
        return Vector { 0.24 * m.x + 0.012, 0.17 * m.y + 0.007, 0.12 * m.z + 0.004 };
    });

    // Light from nearby layers is approximated by one colour for the whole scene, 0.3 of the
    // layers' average. An empty scene gets black instead of a division by zero.
    scene.bounceColour = scene.layers.empty() ? Vector() : meanSum * (0.3 / (double) scene.layers.size());

    const auto n = tracedSamplesPerAxis (scene.samplesPerAxis);
    const auto count = n * n;
    std::vector<float> light ((size_t) width * (size_t) height * 3, 0.0f);
    const Prepared& shaded = scene;
    // The angles' turns by sample number, added to each pixel's own turn below: two cosines
    // and sines per pixel in place of two per sample.
    std::vector<UnitTurn> lightTurns, aroundTurns;

    for (int j = 0; j < count; ++j)
    {
        lightTurns.emplace_back (radicalInverse ((std::uint32_t) j));
        // The index formula must match the one for i in the pixel loop, because that i picks the
        // radius that goes with this angle. With 16 samples j = 0, 1, 2 gives 3, 10, 1, and each
        // number turns up once, so the light and ambient samples are paired in a mixed order.
        aroundTurns.emplace_back (radicalInverse ((std::uint32_t) ((3 + 7 * (std::int64_t) j) % count)));
    }

    // Each row writes only its own stretch of the light buffer, so the rows need no locking.
    parallelFor (height, [&] (int y)
    {
        // The seed depends on the pixel's position alone, so the picture comes out the same
        // however rows are spread over threads. The unsigned arithmetic wraps on purpose.
        const std::uint32_t rowSeed = 0x165667B1u + (std::uint32_t) y * 0x85EBCA77u;
        const auto v = (y + 0.5) * 2.0 / height - 1.0;

        for (int x = 0; x < width; ++x)
        {
            const auto h = hash32 ((std::uint32_t) x * 0x9E3779B1u ^ rowSeed);
            // The upper 24 bits divided by 2^24 give a number from 0 up to but not including 1.
            const auto r0 = (double) (h >> 8) * (1.0 / 16777216.0);
            const std::uint32_t key = h * 0x9E3779B1u;
            // The three other numbers come from one key mixed with different constants; equal
            // constants would tie the offsets together.
            const auto r1 = hashUnit (key ^ 0x9C423228u);
            const auto r2 = hashUnit (key ^ 0x222DFC9Fu);
            const auto r3 = hashUnit (key ^ 0xA819C716u);
            const UnitTurn lightTurn (r1), aroundTurn (r3);

            Vector sum;

            for (int j = 0; j < count; ++j)
            {
                const auto i = (int) ((3 + 7 * (std::int64_t) j) % count);
                // Adds the pixel's own turn to the sample's turn, so neighbouring pixels do not
                // repeat one pattern.
                const auto light = lightTurns[(size_t) j].plus (lightTurn), around = aroundTurns[(size_t) j].plus (aroundTurn);

                // The samples sit at the centres of an n by n grid inside the pixel. For n = 2, j
                // = 1 lands at (0.75, 0.25).
                const auto qx = ((j % n) + 0.5) / n, qy = ((j / n) + 0.5) / n;
                const auto planeX = ((x + qx) * 2.0 / width - 1.0) * shaded.halfWidth + shaded.viewCentreX;
                const auto planeY = ((y + qy) * 2.0 / height - 1.0) * shaded.halfHeight + shaded.viewCentreY;
                // planeY grows downwards like the picture rows, hence the minus sign before up.
                const auto offset = shaded.right * planeX - shaded.up * planeY;

                Vector origin, direction;

                // In perspective the rays share the eye, and the plane lies one unit ahead, so the
                // half sizes are slopes. Otherwise the rays are parallel, start on the plane, and
                // the half sizes are mm.
                if (shaded.perspective)
                {
                    origin = shaded.eye;
                    direction = (offset + shaded.forward).normalisedOr ({ 0.0, 0.0, 1.0 });
                }
                else
                {
                    origin = shaded.eye + offset;
                    direction = shaded.forward;
                }

                // Each radius number falls into its own slice of 0 ... 1: with 16 samples, j = 2
                // and r0 = 0.5 it is 0.15625. The shared random shift stays below one slice, so
                // the slices never overlap.
                sum += shadePartsSample (shaded, origin, direction,
                                         { (j + r0) / count, light.c, light.s, (i + r2) / count, around.c, around.s });
            }

            const auto u = (x + 0.5) * 2.0 / width - 1.0;
            // Averages the samples and darkens towards the rim: about 0.93 at the middle of an
            // edge and 0.86 in the corners.
            const auto value = sum * ((1.0 - 0.07 * (u * u + v * v)) / count);
            auto* out = light.data() + ((size_t) y * (size_t) width + (size_t) x) * 3;
            out[0] = (float) value.x;
            out[1] = (float) value.y;
            out[2] = (float) value.z;
        }
    });

    // Left uncleared because the loop below writes every pixel. The RGB format must stay, as the
    // pixels are written through a PixelRGB pointer.
    juce::Image result (juce::Image::RGB, width, height, false);
    juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);

    // Each pixel's bytes depend on that pixel alone: the rows are shared out like the tracing.
    parallelFor (height, [&] (int y)
    {
        for (int x = 0; x < width; ++x)
        {
            // Shifts the value by a fraction of one 8-bit step according to the pixel's position,
            // which breaks up bands in smooth shades. The three channels share the shift, so it
            // adds no coloured noise.
            const auto dither = (ditherUnit (x, y) - 0.5) / 255.0;
            const auto* in = light.data() + ((size_t) y * (size_t) width + (size_t) x) * 3;
            std::uint8_t bytes[3];

            for (int c = 0; c < 3; ++c)
            {
                // A value that is not a number (a degenerate scene) shows as black, never as undefined bytes.
                const auto value = std::isfinite (in[c]) ? std::clamp ((double) in[c], 0.0, 1.0) : 0.0;
                bytes[c] = quantiseLinear (value, dither);
            }

            reinterpret_cast<juce::PixelRGB*> (pixels.getPixelPointer (x, y))->setARGB (255, bytes[0], bytes[1], bytes[2]);
        }
    });

    return result;
}

//==============================================================================
ProjectedBounds projectedBounds (const Prepared& scene, Vector target, double distance, const std::vector<Vector>& points)
{
    ProjectedBounds bounds;
    // The eye is set back from the target against the viewing direction. For parallel projection
    // the distance has practically no effect on the result; in perspective it decides the size.
    const auto eye = target - scene.forward * distance;

    for (const auto& p : points)
    {
        const auto relative = p - eye;
        auto a = relative.dot (scene.right);
        // Negated so that b grows downwards, matching planeY in the tracing.
        auto b = -relative.dot (scene.up);

        if (scene.perspective)
        {
            // The lower limit keeps points at or behind the eye from dividing by zero or flipping
            // sign.
            const auto depth = std::max (relative.dot (scene.forward), 1e-6);
            a /= depth;
            b /= depth;
        }

        bounds.minA = std::min (bounds.minA, a);
        bounds.minB = std::min (bounds.minB, b);
        bounds.maxA = std::max (bounds.maxA, a);
        bounds.maxB = std::max (bounds.maxB, b);
    }

    return bounds;
}

// Returns null when no part is usable or the layout has no area. Picture size and sample count are
// clamped, not refused.
std::shared_ptr<Prepared> prepareParts (const std::vector<VeltraAssemblyPart>& parts, int pictureSize, int samples)
{
    // Holds pointers into parts, which must stay unchanged during this call. bounds and later
    // scene->layers use the same index.
    std::vector<const VeltraAssemblyPart*> usable;
    std::vector<juce::Rectangle<double>> bounds;
    juce::Rectangle<double> layout;
    double maxBack = 0.0;

    for (const auto& part : parts)
    {
        const auto b = part.outline.getBounds().toDouble();
        const auto finite = std::isfinite (b.getX()) && std::isfinite (b.getY()) && std::isfinite (b.getWidth()) && std::isfinite (b.getHeight());

        // The negated comparison also drops parts whose depths are not numbers, besides flat and
        // inverted ones.
        if (part.outline.isEmpty() || ! (part.front < part.back) || ! finite || ! std::isfinite (part.back) || ! std::isfinite (part.front))
            continue;

        // A part whose bounds have no area does not widen the layout, though it still becomes a
        // layer.
        if (! b.isEmpty())
            layout = layout.isEmpty() ? b : layout.getUnion (b);

        // The first usable part sets the value, so the starting zero cannot win over depths below
        // zero. The test has to come before the push_back.
        maxBack = usable.empty() ? part.back : std::max (maxBack, part.back);
        usable.push_back (&part);
        bounds.push_back (b);
    }

    if (usable.empty() || ! (layout.getWidth() > 0) || ! (layout.getHeight() > 0))
        return nullptr;

    auto scene = std::make_shared<Prepared>();
    const auto size = std::clamp (pictureSize, minPictureSize, maxPictureSize);
    scene->samplesPerAxis = std::clamp (samples, 1, maxSamplesPerAxis);

    const auto extent = std::max (layout.getWidth(), layout.getHeight());
    // Raster pixels per mm follow the picture size: 1600 pixels for 200 mm give 4.96. A 50 mm
    // layout is held at 14 and a 1000 mm one at 2.
    const auto s = std::clamp (0.62 * size / extent, minPixelsPerMM, maxPixelsPerMM);

    for (size_t k = 0; k < usable.size(); ++k)
    {
        const auto& part = *usable[k];
        PreparedLayer layer;

        // Parts that look the same share one raster, whatever their depths, which saves painting
        // repeated shapes. Any new property that changes the raster must join this comparison.
        for (size_t earlier = 0; earlier < k && layer.raster == nullptr; ++earlier)
        {
            const auto& other = *usable[earlier];

            if (other.kind == part.kind && other.outline == part.outline && other.engraving == part.engraving && other.fill == part.fill)
                layer.raster = scene->layers[earlier].raster;
        }

        if (layer.raster == nullptr)
            layer.raster = makePartRaster (part, s);

        const auto& b = bounds[k];

        if (part.kind == 1)
        {
            // A wall gets a second picture for its long sides, as long as its longer side and as
            // high as its depth range. A square outline counts as running along x.
            layer.edgeRaster = makeFillRaster (part.fill, std::max (b.getWidth(), b.getHeight()), part.back - part.front, s);
            layer.hasEdge = true;
            layer.edgeAlongX = b.getWidth() >= b.getHeight();
            layer.edgeStart = layer.edgeAlongX ? b.getX() : b.getY();
        }

        const auto& raster = *layer.raster;
        layer.front = part.front;
        layer.back = part.back;
        // The layer's box is taken from the raster and not from the outline, so hits inside the
        // box map onto raster pixels. A raster 992 pixels wide at 4.96 per mm spans 200 mm.
        layer.x0 = raster.originX;
        layer.y0 = raster.originY;
        layer.x1 = raster.originX + raster.width / raster.pixelsPerUnit;
        layer.y1 = raster.originY + raster.height / raster.pixelsPerUnit;
        scene->layers.push_back (std::move (layer));
    }

    scene->srgbToLinear = srgbToLinearTable();
    scene->lightDirection = partsLightDirection;
    scene->lightAxisU = partsLightAxisU;
    scene->lightAxisV = partsLightAxisV;
    scene->lightColour = partsLightColour;
    scene->skyColour = partsSkyColour;
    scene->floorColour = partsFloorColour;
    scene->floorBounceColour = partsFloorBounceColour;
    // Layers up to half the layout's longer side away can block the sky, and at least those within
    // 30 mm.
    scene->occlusionRange = std::max (0.5 * extent, 30.0);
    scene->forward = partsForward;
    scene->right = partsRight;
    scene->up = partsUp;
    scene->perspective = false;

    // The box, its top and the tips of its shadow on the table (and their mirrors) frame the picture.
    std::vector<Vector> framing;
    // A point at height maxBack casts its shadow against the light direction. For 20 mm k is about
    // 21.26, so the shadow falls about 5.9 mm towards positive x and 4.1 mm towards positive y.
    // Adding the mirrored points keeps the box centred in the picture.
    const auto k = maxBack / partsLightDirection.z;
    const auto shadowX = k * partsLightDirection.x, shadowY = k * partsLightDirection.y;

    for (const auto& corner : { layout.getTopLeft(), layout.getTopRight(), layout.getBottomLeft(), layout.getBottomRight() })
    {
        framing.push_back ({ corner.x, corner.y, 0.0 });
        framing.push_back ({ corner.x, corner.y, maxBack });
        framing.push_back ({ corner.x - shadowX, corner.y - shadowY, 0.0 });
        framing.push_back ({ corner.x + shadowX, corner.y + shadowY, 0.0 });
    }

    const Vector target { layout.getCentreX(), layout.getCentreY(), maxBack / 2.0 };
    // At least the box's half diagonal plus its height, so an eye several reaches away stays clear
    // of the box.
    const auto reach = 0.5 * std::sqrt (maxBack * maxBack + extent * extent + layout.getWidth() * layout.getHeight()) + maxBack;

    // The distant view settles the proportions; the view from the real eye distance below settles
    // the centre.
    const auto far = projectedBounds (*scene, target, 20.0 * reach, framing);
    const auto dx = far.maxA - far.minA, dy = far.maxB - far.minB;
    auto aspect = dx / std::max (dy, 1e-9);

    // Depths so large that the framing overflows still get a picture of a defined size.
    if (! std::isfinite (aspect))
        aspect = 1.0;

    aspect = aspect < 0.8 ? 0.8 : std::min (aspect, 1.6);

    // The half height is chosen so that both directions fit after the aspect was clamped. For dx =
    // 240 and dy = 100 the aspect is 1.6, the half height 87.2 and the half width 139.5, so the
    // width fills 0.86 of the picture.
    scene->halfHeight = std::max (dx / aspect, dy) * 0.5 / framedShare;
    scene->halfWidth = scene->halfHeight * aspect;

    scene->eye = target - scene->forward * (4.0 * reach);
    const auto near = projectedBounds (*scene, target, 4.0 * reach, framing);
    scene->viewCentreX = 0.5 * (near.minA + near.maxA);
    scene->viewCentreY = 0.5 * (near.minB + near.maxB);

    // The longer side gets the full size and the other follows from the aspect: 1600 at 1.6 gives
    // 1600 x 1000, at 0.8 it gives 1280 x 1600.
    if (aspect >= 1.0)
    {
        scene->imageWidth = size;
        scene->imageHeight = std::max (1, roundHalfEven (size / aspect));
    }
    else
    {
        scene->imageHeight = size;
        scene->imageWidth = std::max (1, roundHalfEven (size * aspect));
    }

    return scene;
}
}
