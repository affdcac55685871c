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

    photographer.forward = { -std::cos (p) * std::sin (y), std::sin (p), -std::cos (p) * std::cos (y) };
    photographer.right = { std::cos (y), 0.0, -std::sin (y) };
    photographer.up = { -std::sin (p) * std::sin (y), -std::cos (p), -std::sin (p) * std::cos (y) };

    const auto centreX = (photographer.partsMinX + photographer.partsMaxX) / 2.0;
    const auto centreY = (photographer.partsMinY + photographer.partsMaxY) / 2.0;
    sizes.target = { centreX, centreY + 0.1 * h, photographer.partsMaxZ / 2.0 };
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
}
