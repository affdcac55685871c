/*
 * Turns a sequence of straight moves into seconds. Moves gather in a chain of blocks that sync()
 * plans and empties; seconds() calls it before giving the total, and so does a power change
 * outside laser mode. Planning bounds the speed at each corner, lowers those speeds until the
 * moves can reach them, then times each move. With no rate or acceleration known, the chain is
 * bypassed and a move costs length over feed.
 */
#include "laser/VeltraLaserMotion.h"

#include <cmath>
#include <limits>

namespace
{
    /** Seconds to cover a length starting at v0 and ending at v1, cruising at most at vmax. */
    double trapezoidSeconds (double length, double v0, double v1, double vmax, double acceleration)
    {
        if (! std::isfinite (acceleration))
            return length / vmax;
        // Squared top speed if the move never cruises, from v² = v0² + 2·a·d on both slopes. From
        // rest to rest over 10 mm at 100 mm/s² it is 1000, so the peak is 31.6 mm/s and the move
        // takes 0.63 s.
        const double peakSquared = acceleration * length + (v0 * v0 + v1 * v1) / 2.0;
        if (peakSquared <= vmax * vmax)
        {
            const double peak = std::sqrt (peakSquared);
            return (2.0 * peak - v0 - v1) / acceleration;
        }
        // Needs v0 and v1 no higher than vmax. The 10 mm move above with vmax 20 spends 2 mm on
        // each slope and cruises 6 mm: 0.2 + 0.2 + 0.3 = 0.7 s.
        const double up = (vmax * vmax - v0 * v0) / (2.0 * acceleration);
        const double down = (vmax * vmax - v1 * v1) / (2.0 * acceleration);
        return (vmax - v0) / acceleration + (vmax - v1) / acceleration + (length - up - down) / vmax;
    }
}

VeltraLaserMotion::VeltraLaserMotion (const VeltraGrblSettings& controller)
    : settings (controller),
      plainSum (! (controller.maxRateX || controller.maxRateY || controller.accelerationX || controller.accelerationY))
{
}

void VeltraLaserMotion::move (double toX, double toY, double feed, bool rapid)
{
    const double length = std::hypot (toX - x, toY - y);
    if (plainSum)
    {
        moveSeconds.push_back (length * 60.0 / feed);
        total += moveSeconds.back();
        x = toX;
        y = toY;
        return;
    }
    // With an empty chain, chainStart steps past this move; otherwise a zero-length block copies
    // the last direction, so the next corner is judged as if the block were absent.
    if (length <= 0.0)
    {
        // Takes no time; its place keeps the moves' indices in step.
        if (chain.empty())
            ++chainStart;
        else
            chain.push_back ({ 0.0, chain.back().unitX, chain.back().unitY, chain.back().speed, chain.back().acceleration });
        moveSeconds.push_back (0.0);
        return;
    }

    const double unitX = (toX - x) / length, unitY = (toY - y) / length;
    x = toX;
    y = toY;
    // GRBL ignores F on G0 and runs rapids at the axis limits.
    const double cap = VeltraGrblSettings::limitAlong (unitX, unitY, settings.maxRateX, settings.maxRateY);
    const double perMinute = rapid ? (std::isfinite (cap) ? cap : feed) : std::min (feed, cap);
    const double acceleration = VeltraGrblSettings::limitAlong (unitX, unitY, settings.accelerationX,
                                                                settings.accelerationY);
    // A placeholder that planChain() overwrites once the chain is planned.
    moveSeconds.push_back (0.0);
    chain.push_back ({ length, unitX, unitY, perMinute / 60.0, acceleration });
}

void VeltraLaserMotion::setPower (int powerValue)
{
    // Must run before the power changes, so the queued moves end at rest.
    if (powerValue != power && ! settings.laserMode.value_or (false))
        sync();
    power = powerValue;
}

void VeltraLaserMotion::sync()
{
    // planChain() writes through chainStart, so the index moves on only afterwards.
    planChain();
    chain.clear();
    chainStart = moveSeconds.size();
}

double VeltraLaserMotion::seconds()
{
    sync();
    return total;
}

void VeltraLaserMotion::planChain()
{
    const auto count = chain.size();
    if (count == 0)
        return;

    // The most each corner allows: GRBL's junction deviation rule.
    std::vector<double> entry (count + 1, 0.0);
    for (size_t i = 1; i < count; ++i)
    {
        const auto& before = chain[i - 1];
        const auto& after = chain[i];
        // Negated dot product: -1 is straight on, 0 a right angle, 1 a reversal. Straight on keeps
        // the slower of the two speeds.
        const double cosTheta = -(before.unitX * after.unitX + before.unitY * after.unitY);
        double limit = std::min (before.speed, after.speed);
        if (cosTheta > 0.999999)
        {
            limit = 0.0;    // a full reversal
        }
        else if (cosTheta > -0.999999)
        {
            // A right angle at 500 mm/s² gives sqrt (500 * 0.01 * 2.414), about 3.5 mm/s.
            const double sinHalf = std::sqrt (0.5 * (1.0 - cosTheta));
            const double acceleration = std::min (before.acceleration, after.acceleration);
            if (std::isfinite (acceleration))
                limit = std::min (limit, std::sqrt (acceleration * junctionDeviationMM * sinHalf / (1.0 - sinHalf)));
        }
        entry[i] = limit;
    }
    entry[0] = entry[count] = 0.0;

    // Every move must be able to slow to the next corner's speed, and to reach it from the last.
    for (size_t i = count; i-- > 0;)
        if (std::isfinite (chain[i].acceleration))
            entry[i] = std::min (entry[i], std::sqrt (entry[i + 1] * entry[i + 1]
                                                        + 2.0 * chain[i].acceleration * chain[i].length));
    // Cannot undo the backward pass: a corner is never lowered below the speed of the one before
    // it.
    for (size_t i = 0; i < count; ++i)
        if (std::isfinite (chain[i].acceleration))
            entry[i + 1] = std::min (entry[i + 1], std::sqrt (entry[i] * entry[i]
                                                                + 2.0 * chain[i].acceleration * chain[i].length));

    for (size_t i = 0; i < count; ++i)
    {
        const double seconds = chain[i].length > 0.0 ? trapezoidSeconds (chain[i].length, entry[i], entry[i + 1],
                                                                         chain[i].speed, chain[i].acceleration)
                                                     : 0.0;
        moveSeconds[chainStart + i] = seconds;
        total += seconds;
    }
}
