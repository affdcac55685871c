#pragma once

#include "laser/VeltraGrblSettings.h"

#include <vector>

/**
    The running time of G-code moves on a GRBL controller, as its planner would run them.

    Every feed is capped at the axis limits ($110/$111) along the move's direction, and a rapid
    runs at that cap. Each move is a trapezoid (speed up, cruise, slow down) at the acceleration
    of $120/$121 along its direction; consecutive moves pass their corner at the speed GRBL's
    junction rule allows, and the controller comes to rest wherever its planner is emptied
    (every laser on or off, and every power change without laser mode).

    Without the controller's settings it keeps the plain sum of length over feed.
*/
class VeltraLaserMotion
{
public:
    /** GRBL's shipped junction deviation ($11), mm: how far a corner may be cut short. */
    static constexpr double junctionDeviationMM = 0.01;

    explicit VeltraLaserMotion (const VeltraGrblSettings& settings);

    /** A straight move from the last point (0, 0 at first) to x, y; feed in mm/min. */
    void move (double x, double y, double feed, bool rapid);

    /** The burning power of the following moves; without laser mode a change stops the machine. */
    void setPower (int powerValue);

    /** The controller finishes every planned move and stands still. */
    void sync();

    /** Seconds of every move so far. */
    double seconds();

    /** After seconds(): the seconds of each move, in the order they were made. */
    const std::vector<double>& secondsOfMoves() const noexcept   { return moveSeconds; }

private:
    struct Block
    {
        double length, unitX, unitY;
        double speed;           // cruise speed, mm/s
        double acceleration;    // mm/s², infinite when unknown
    };

    void planChain();

    const VeltraGrblSettings settings;
    const bool plainSum;
    double x = 0.0, y = 0.0;
    int power = 0;
    double total = 0.0;
    std::vector<Block> chain;
    size_t chainStart = 0;              // the index of the chain's first move
    std::vector<double> moveSeconds;
};
