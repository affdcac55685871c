/*
 * Places the camera that pictures the box, then marks which light panel texels the picture can
 * need. Aiming reads the parts' bounds, the scene unit and the requested pixel size, and writes
 * the view directions, eye, lens, focus and image size into the shared Photographer. Marking reads
 * those results and covers only the panels already in the list, so it has to follow both the
 * aiming and the adding of panels.
 */
#include "render/VeltraAssemblyRender_BoxSteps.h"

#include <cmath>

namespace VeltraAssemblyRender
{
namespace
{
    constexpr double frontPitch = 9.0, angledPitch = 11.0, angledYaw = -14.0;
    constexpr double minAspect = 0.8, maxAspect = 1.6;
    constexpr double halfFieldOfView = 10.0;
    /** The box fills this share of the picture's width or of its height, whichever is tighter. */
    constexpr double widthShare = 0.5, heightShare = 0.56;
    constexpr double apertureUnits = 5.0;

    int roundHalfEven (double v)
    {
        return (int) std::nearbyint (v);
    }

    /** How many cells around a texel its shown light reaches: the lookup's blend and the smoothing's. */
    constexpr double shownReachCells = 3.0;

    /** Whether some lens point lies on the side of the panel's plane that its normal points to. */
    bool facesLens (const Photographer& p, const LightPanel& panel, VeltraRenderVector eye)
    {
        // The slack is one aperture because a lens point can lie that much nearer the plane than
        // the eye: with an aperture of 5, an eye 3 behind the panel still counts.
        return panel.normal.dot (eye - panel.origin) > -p.aperture;
    }

    /** Whether any point within reach of P lies in the picture, for any point of the lens. */
    bool nearPicture (const Photographer& p, VeltraRenderVector P, double reach)
    {
        const auto v = P - p.eye;
        const auto depth = v.dot (p.forward);
        // Defocus moves a point across the picture by at most this much of the lens.
        const auto r = reach + p.aperture * (1.0 + depth / std::max (p.focusDistance, 1e-9));

        // Here the reach extends to the lens plane or behind it, so projection means nothing and
        // the divisor depth - r below would be zero or negative.
        if (depth <= r)
            return true;

        const auto wx = v.dot (p.right) / depth, wy = -v.dot (p.up) / depth;
        // A shift of r in any direction moves the projected point by at most r * (1 + |w|) /
        // (depth - r). At depth 100, r 10 and wx 0.2 that widens the edge by 12 / 90, about 0.13.
        return std::abs (wx) <= p.tanHalfWidth + r * (1.0 + std::abs (wx)) / (depth - r)
            && std::abs (wy) <= p.tanHalfHeight + r * (1.0 + std::abs (wy)) / (depth - r);
    }
}

void aimBoxCamera (Photographer& photographer, const VeltraBoxScene& scene, BoxSizes& sizes)
{
    const auto angled = scene.angledView > 0;
    const auto p = juce::degreesToRadians (angled ? angledPitch : frontPitch);
    const auto y = juce::degreesToRadians (angled ? angledYaw : 0.0);
    sizes.pitch = p;
    sizes.yaw = y;

    const auto w = photographer.partsMaxX - photographer.partsMinX;
    const auto h = photographer.partsMaxY - photographer.partsMinY;
    const auto aspect = juce::jlimit (minAspect, maxAspect, 1.5 * w / h);
    const auto tanHalf = std::tan (juce::degreesToRadians (halfFieldOfView));
    photographer.tanHalfHeight = tanHalf;
    photographer.tanHalfWidth = tanHalf * aspect;

    // The scene's y grows downward, so a positive pitch gives forward a positive y and looks down
    // on the table.
    photographer.forward = { -std::cos (p) * std::sin (y), std::sin (p), -std::cos (p) * std::cos (y) };
    photographer.right = { std::cos (y), 0.0, -std::sin (y) };
    photographer.up = { -std::sin (p) * std::sin (y), -std::cos (p), -std::sin (p) * std::cos (y) };

    const auto centreX = (photographer.partsMinX + photographer.partsMaxX) / 2.0;
    const auto centreY = (photographer.partsMinY + photographer.partsMaxY) / 2.0;
    sizes.target = { centreX, centreY + 0.1 * h, photographer.partsMaxZ / 2.0 };
    // The larger distance keeps both shares. Height decides until w exceeds about 1.43 h, where
    // the aspect is already held at 1.6 and w / 0.8 overtakes h / 0.56.
    sizes.distance = std::max (w / (widthShare * aspect), h / heightShare) / (2.0 * tanHalf);
    photographer.eye = sizes.target - photographer.forward * sizes.distance;

    photographer.aperture = apertureUnits * photographer.sceneUnit;
    const VeltraRenderVector boxFront { centreX, centreY, photographer.partsMaxZ };
    photographer.focusDistance = (boxFront - photographer.eye).dot (photographer.forward);

    const auto longer = sizes.pixelSize;

    if (aspect >= 1.0)
    {
        photographer.imageWidth = longer;
        photographer.imageHeight = std::max (1, roundHalfEven (longer / aspect));
    }
    else
    {
        photographer.imageHeight = longer;
        photographer.imageWidth = std::max (1, roundHalfEven (longer * aspect));
    }
}

void markShownTexels (Photographer& photographer)
{
    const auto& eye = photographer.eye;
    // Reflecting the eye in the table plane finds the panels that are seen only as reflections in
    // the table.
    const VeltraRenderVector mirroredEye { eye.x, 2.0 * photographer.tableY - eye.y, eye.z };

    for (auto& panel : photographer.panels)
    {
        const auto texels = (size_t) std::max (panel.columns, 0) * (size_t) std::max (panel.rows, 0);

        if (! panel.table)
        {
            const auto seen = facesLens (photographer, panel, eye) || facesLens (photographer, panel, mirroredEye);
            panel.shown.assign (texels, seen ? 1 : 0);
            continue;
        }

        panel.shown.assign (texels, 0);
        const auto reach = shownReachCells * std::sqrt (2.0) * panel.cell;

        for (int j = 0; j < panel.rows; ++j)
            for (int i = 0; i < panel.columns; ++i)
            {
                // Texels are tested at their centres, and reach adds the diagonal of three cells
                // around them.
                const auto centre = panel.origin + panel.axisU * ((i + 0.5) * panel.cell) + panel.axisV * ((j + 0.5) * panel.cell);
                panel.shown[(size_t) j * (size_t) panel.columns + (size_t) i] = nearPicture (photographer, centre, reach) ? 1 : 0;
            }
    }
}
}
