/*
 * Fills the tuning records for the support solvers; only the Stronger spacings depend on an
 * argument.
 */
#include "geometry/VeltraSupportOptions.h"

namespace VeltraSheetGeometry
{
StrongOptions strongerOptions (double sheetScale) noexcept
{
    // A sheet shown smaller gets its stations closer together on the material.
    auto clamped = sheetScale;

    // Written as a negated test so that NaN, which fails every comparison, also becomes the
    // minimum.
    if (! (clamped >= minStrongerScale))
        clamped = minStrongerScale;
    else if (clamped > maxStrongerScale)
        clamped = maxStrongerScale;

    const auto f = 1.0 / clamped;

    StrongOptions options;
    // At scale 0.5, f is 2 and the spacing 39.2.
    options.stationSpacing = strongerStationSpacing * f;
    options.minSpan = strongerMinSpan * f;
    options.widthFactor = 1.0;
    options.crossBySpan = true;
    options.weightByArea = false;
    return options;
}

StrongOptions strongOptions() noexcept
{
    return {};
}

SmartOptions smartOptions() noexcept
{
    return {};
}
}
