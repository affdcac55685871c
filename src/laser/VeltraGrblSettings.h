#pragma once

#include "laser/VeltraLaserFrame.h"

#include <juce_core/juce_core.h>
#include <optional>

/** What a GRBL controller says of itself in its "$$" listing, as far as a job depends on it:
    the S value of full and least power, laser mode, the feed cap and acceleration of each
    axis, and its travel. A setting the controller did not give, or gave out of its range,
    stays unknown, and whatever depends on it keeps the behaviour of an unknown controller. */
struct VeltraGrblSettings
{
    std::optional<double> maxPower;         // $30, S of full power; above 0
    std::optional<double> minPower;         // $31, S the controller never goes below; 0 or more
    std::optional<bool> laserMode;          // $32
    std::optional<double> maxRateX, maxRateY;           // $110, $111, mm/min
    std::optional<double> accelerationX, accelerationY; // $120, $121, mm/s²
    std::optional<double> travelX, travelY;             // $130, $131, mm

    /** Lines of a "$$" reply we read: more are ignored. */
    static constexpr int maxReplyLines = 200;
    /** The longest "$N=value" line we read; a setting line is a dozen characters. */
    static constexpr int maxLineCharacters = 64;
    /** Values above this are refused as a broken reply rather than a machine. */
    static constexpr double maxValue = 1.0e6;

    /** Takes one "$N=value" line; true when it set one of the kept settings. Unknown keys,
        malformed numbers and values out of range are ignored. */
    bool readLine (const juce::String& line);

    /** Reads a whole "$$" reply, line by line. */
    static VeltraGrblSettings parse (const juce::String& reply);

    bool anyKnown() const noexcept;

    /** The most a rate may be along a direction (unitX, unitY) when each axis's share of it
        must stay within that axis's limit; infinite when neither limit applies. */
    static double limitAlong (double unitX, double unitY, const std::optional<double>& limitX,
                              const std::optional<double>& limitY);

    /** The largest feed (mm/min) written for a move by dx, dy: the lowest of $110/$111 among the
        axes it moves along; a move without length takes the tighter limit. Infinite while the
        limits are unknown. */
    double feedLimit (double dx, double dy) const;

    /** The S value of a burning move at a power percent: the fraction of $30, never below $31;
        power x 10 when $30 is unknown. Whole numbers, halves to the even neighbour. */
    int powerValue (double powerPercent) const;

    bool operator== (const VeltraGrblSettings& other) const;
};

/**
    The laser dialog's warning before Start Sheet or Frame on a controller whose laser mode is
    off: GRBL then stops at every power change and treats M4 as a spindle. It is said once per
    device; the user may go on.
*/
class VeltraLaserModeNotice
{
public:
    static constexpr const char* text = "Laser mode is off on this controller ($32=0): it will stop at every "
                                        "power change. Turn it on with $32=1.";

    /** The warning when it is due for this device, else empty; a device is warned once. */
    juce::String take (const juce::String& endpoint, const VeltraGrblSettings& settings);

private:
    juce::StringArray warned;
};
