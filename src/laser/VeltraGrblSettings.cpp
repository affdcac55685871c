/*
 * Turns a controller's settings listing into optional values and answers feed and power questions
 * from them. parse splits the reply and hands lines to readLine, which fills one field or leaves
 * all as they were. The queries then take an empty field as no limit, or as a default power scale.
 * The notice class at the end reads the parsed laser mode and remembers which endpoints it has
 * warned.
 */
#include "laser/VeltraGrblSettings.h"

#include <cmath>
#include <limits>

#include "laser/VeltraLaserFrameDriver.h"

#include <cmath>

bool VeltraGrblSettings::readLine (const juce::String& rawLine)
{
    const auto line = rawLine.trim();
    if (line.length() > maxLineCharacters || ! line.startsWithChar ('$'))
        return false;
    const auto key = line.substring (1).upToFirstOccurrenceOf ("=", false, false);
    if (key.isEmpty() || ! key.containsOnly ("0123456789") || key.length() > 4 || ! line.containsChar ('='))
        return false;
    // GRBL may follow a value with a comment in parentheses.
    const auto valueText = line.fromFirstOccurrenceOf ("=", false, false)
                               .upToFirstOccurrenceOf ("(", false, false).trim();
    double value = 0.0;
    if (! VeltraLaserFrame::parseStrictNumber (valueText, value) || ! std::isfinite (value)
         || std::abs (value) > maxValue)
        return false;

    // Zero is refused along with negatives: a stored $110=0 would make feedLimit return 0 for
    // moves along X.
    const auto positive = [value] (std::optional<double>& setting)
    {
        if (! (value > 0.0))
            return false;
        setting = value;
        return true;
    };

    // A repeated key overwrites the earlier value, but a refused repeat leaves the earlier one
    // standing.
    switch (key.getIntValue())
    {
        case 30:  return positive (maxPower);
        case 31:
            if (! (value >= 0.0))
                return false;
            minPower = value;
            return true;
        case 32:
            if (value != 0.0 && value != 1.0)
                return false;
            laserMode = value == 1.0;
            return true;
        case 110: return positive (maxRateX);
        case 111: return positive (maxRateY);
        case 120: return positive (accelerationX);
        case 121: return positive (accelerationY);
        case 130: return positive (travelX);
        case 131: return positive (travelY);
        default:  return false;
    }
}

VeltraGrblSettings VeltraGrblSettings::parse (const juce::String& reply)
{
    VeltraGrblSettings settings;
    juce::StringArray lines;
    lines.addTokens (reply, "\n", {});
    for (int i = 0; i < std::min (lines.size(), maxReplyLines); ++i)
        settings.readLine (lines[i]);
    return settings;
}

// The optionals are tested for presence, not value, so a known laser mode of off still counts.
bool VeltraGrblSettings::anyKnown() const noexcept
{
    return maxPower || minPower || laserMode || maxRateX || maxRateY || accelerationX || accelerationY
        || travelX || travelY;
}

double VeltraGrblSettings::limitAlong (double unitX, double unitY, const std::optional<double>& limitX,
                                       const std::optional<double>& limitY)
{
    double limit = std::numeric_limits<double>::infinity();
    // An axis carries the rate times its share of the direction, so dividing its limit by that
    // share bounds the whole rate: a limit of 3000 with unitX 0.6 allows 5000. The zero test skips
    // an axis that does not move and avoids dividing by zero.
    if (limitX && unitX != 0.0)
        limit = std::min (limit, *limitX / std::abs (unitX));
    if (limitY && unitY != 0.0)
        limit = std::min (limit, *limitY / std::abs (unitY));
    return limit;
}

double VeltraGrblSettings::feedLimit (double dx, double dy) const
{
    // A move takes the tightest limit of the axes it moves along, so no written feed passes
    // $110 or $111 even where the controller itself would allow more on a diagonal.
    const bool alongX = dx != 0.0 || ! std::isfinite (dx);
    const bool alongY = dy != 0.0 || ! std::isfinite (dy);
    const bool still = ! alongX && ! alongY;
    double limit = std::numeric_limits<double>::infinity();
    // With $110=6000 and $111=4000, a move along X alone gets 6000, while a diagonal or a move
    // without length gets 4000.
    if (maxRateX && (alongX || still))
        limit = std::min (limit, *maxRateX);
    if (maxRateY && (alongY || still))
        limit = std::min (limit, *maxRateY);
    return limit;
}

int VeltraGrblSettings::powerValue (double powerPercent) const
{
    if (! maxPower)
        return (int) std::nearbyint (powerPercent * 10.0);
    // Multiplying first keeps $30=1000 exact: 0.25 % gives 2.5, which rounds to 2 as before.
    auto value = powerPercent * *maxPower / 100.0;
    // A $31 above $30 is ignored, since raising to it would pass full power. With $30=1000 and
    // $31=100, 5 % gives 50 and is raised to 100.
    if (minPower && *minPower <= *maxPower)
        value = std::max (value, *minPower);
    return (int) std::nearbyint (value);
}

bool VeltraGrblSettings::operator== (const VeltraGrblSettings& other) const
{
    return maxPower == other.maxPower && minPower == other.minPower && laserMode == other.laserMode
        && maxRateX == other.maxRateX && maxRateY == other.maxRateY
        && accelerationX == other.accelerationX && accelerationY == other.accelerationY
        && travelX == other.travelX && travelY == other.travelY;
}

//==============================================================================
juce::String VeltraLaserModeNotice::take (const juce::String& endpoint, const VeltraGrblSettings& settings)
{
    // Only a mode known to be off warns. Other replies leave the endpoint unrecorded, so a later
    // $32=0 from it can still warn.
    if (! settings.laserMode.has_value() || *settings.laserMode || warned.contains (endpoint))
        return {};
    warned.add (endpoint);
    return text;
}
