#pragma once

/**
    The tuning records that the sheet build hands to its support solvers, with the values the
    build always uses.
*/
namespace VeltraSheetGeometry
{
    /** Tuning of the smart supports. */
    struct SmartOptions
    {
        double neckFactor = 1.0;
        double minRegionSize = 40.0;
        double fullWidthSize = 3.5;
        double minWidthFraction = 0.5;
        double minWidth = 0.5;
    };

    /** Tuning of the strong supports. */
    struct StrongOptions
    {
        double stationSpacing = 70.0;
        double minSpan = 30.0;
        double widthFactor = 1.0;
        bool crossBySpan = false;
        bool weightByArea = true;
    };

    /** The sheet's scale is clamped to this range before the Stronger spacings are divided by it. */
    constexpr double minStrongerScale = 0.001;
    constexpr double maxStrongerScale = 1000.0;

    /** Station spacing and span of "Automatic - Stronger" on a sheet of scale 1. */
    constexpr double strongerStationSpacing = 19.6;
    constexpr double strongerMinSpan = 8.4;

    /** The options of "Automatic - Stronger" (pattern 20) for a sheet of the given scale. */
    StrongOptions strongerOptions (double sheetScale) noexcept;

    /** The options of "Automatic - Strong" (pattern 21). */
    StrongOptions strongOptions() noexcept;

    /** The options of "Automatic - Smart" (pattern 22). */
    SmartOptions smartOptions() noexcept;
}
