/*
 * Checks the easing function that turns a kind, a time, a start value, a change and a duration
 * into the current value. The tests cover both ends of each curve, the middle and some points
 * between, then kinds outside the table and durations of zero or less. Exact comparison is used
 * where the result must not be touched by rounding, and a small tolerance elsewhere.
 */
#include "widgets/animation/KvEasing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // The change is negative, so the value falls from 40 to 15, and a curve with a wrong sign
    // would miss its end.
    constexpr float begin = 40.0f;
    constexpr float change = -25.0f;
    constexpr float duration = 300.0f;
    constexpr float tolerance = 1.0e-3f;
}

TEST (EaseValue, EveryKindStartsAtBeginAndEndsAtBeginPlusChange)
{
    // Kinds 12 to 14 must return the start value itself at time 0, with no rounding error; for the
    // others the tolerance is enough.
    struct Case { int kind; bool exactStart; };
    const Case cases[] = {
        { 0, false }, { 1, false }, { 2, false }, { 3, false }, { 4, false }, { 5, false },
        { 6, false }, { 7, false }, { 8, false }, { 9, false }, { 10, false }, { 11, false },
        { 12, true }, { 13, true }, { 14, true }, { 15, false }, { 16, false }, { 17, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        const float start = easeValue (c.kind, 0.0f, begin, change, duration);
        const float end = easeValue (c.kind, duration, begin, change, duration);

        if (c.exactStart)
            EXPECT_EQ (start, begin);
        else
            EXPECT_NEAR (start, begin, tolerance);
        EXPECT_NEAR (end, begin + change, tolerance);
    }
}

TEST (EaseValue, InOutKindsPassTheMiddleAtHalfTheChange)
{
    for (int kind : { 2, 5, 8, 11, 14, 17 })
    {
        SCOPED_TRACE (kind);
        // Half of -25 is -12.5, so at time 150 each of these kinds must give 27.5.
        EXPECT_NEAR (easeValue (kind, duration * 0.5f, begin, change, duration), begin + change / 2.0f, tolerance);
    }

    // Both halves of kinds 5 and 8 meet there: the nearest times on either side give
    // nearly the same value (the circular curve is steep there, hence the nearest floats).
    for (int kind : { 5, 8 })
    {
        const float middle = duration * 0.5f;
        const float before = easeValue (kind, std::nextafter (middle, 0.0f), begin, change, duration);
        const float after = easeValue (kind, std::nextafter (middle, duration), begin, change, duration);
        EXPECT_NEAR (before, after, 0.05f) << kind;
    }
}

TEST (EaseValue, CurvesHaveTheirShapeBetweenTheEnds)
{
    struct Case { int kind; float t; float expected; };
    const float quarter = duration * 0.25f;
    // Worked out for a start of 40 and a change of -25: kind 3 gives 33.75 at half time and kind 4
    // gives 21.25. Kind 16 at a fifth of the time has covered 7.5625 x 0.04 = 0.3025 of the
    // change, which gives 32.4375.
    const Case cases[] = {
        { 3, duration * 0.5f, begin + change * 0.25f },                          // quadratic in
        { 4, duration * 0.5f, begin + change * 0.75f },                          // quadratic out
        { 0, duration * 0.5f, begin + change * (1.0f - std::cos (0.7853982f)) }, // sine in
        { 1, duration * 0.5f, begin + change * std::sin (0.7853982f) },          // sine out
        { 6, quarter, begin - change * (std::sqrt (1.0f - 0.0625f) - 1.0f) },   // circular in
        { 16, duration * 0.2f, begin + change * 7.5625f * 0.04f },               // first bounce arc
    };
    for (const auto& c : cases)
        EXPECT_NEAR (easeValue (c.kind, c.t, begin, change, duration), c.expected, tolerance) << c.kind;

    // Back in dips below the start before it goes; back out overshoots the end.
    EXPECT_GT (easeValue (9, quarter, 0.0f, -100.0f, duration), 0.0f);
    // With a change of -100 the directions turn round: a dip before the start is a value above 0,
    // and an overshoot is one below -100.
    EXPECT_LT (easeValue (10, duration - quarter, 0.0f, -100.0f, duration), -100.0f);
}

TEST (EaseValue, KindsOutsideTheTableGiveZero)
{
    for (int kind : { -1, 18, 1000 })
        EXPECT_EQ (easeValue (kind, 10.0f, begin, change, duration), 0.0f) << kind;

    // The limits: 0 and 17 are curves.
    EXPECT_NE (easeValue (0, duration, begin, change, duration), 0.0f);
    // At full time a curve gives 15, so a result of 0 could only mean that the kind was rejected.
    EXPECT_NE (easeValue (17, duration, begin, change, duration), 0.0f);
}

TEST (EaseValue, AMovementWithoutDurationIsAlreadyOver)
{
    for (int kind = 0; kind < KvEaseKind::count; ++kind)
    {
        // A duration of 0 must give 15 at once and exactly, without dividing by the duration. For
        // a negative duration the test asks only for a finite value.
        EXPECT_EQ (easeValue (kind, 0.0f, begin, change, 0.0f), begin + change) << kind;
        EXPECT_TRUE (std::isfinite (easeValue (kind, 5.0f, begin, change, -1.0f))) << kind;
    }
}
