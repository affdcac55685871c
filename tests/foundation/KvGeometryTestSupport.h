/*
 * Builds placements for geometry tests and compares points within a tolerance, with a corner
 * formula of its own to check computed corners against.
 */
#pragma once

#include <gtest/gtest.h>

#include "foundation/KvPlacement.h"

#include <cmath>

namespace KvGeometryTest
{
    inline KvPlacement rectangle (float cx, float cy, float width, float height, double orientation = 0.0)
    {
        KvPlacement p;
        p.center = KvPoint::at (cx, cy);
        p.scale = KvPoint::at (width, height);
        p.orientation = orientation;
        /* Setting the fields does not move the corners, so they are recomputed last, once center,
           scale and orientation are in place. */
        p.recomputeCorners();
        return p;
    }

    inline void expectNear (const KvPoint& actual, float x, float y, float tolerance = 1.0e-3f)
    {
        EXPECT_NEAR (actual.x, x, tolerance);
        EXPECT_NEAR (actual.y, y, tolerance);
    }

    inline void expectNear (const KvPoint& actual, const KvPoint& expected, float tolerance = 1.0e-3f)
    {
        expectNear (actual, expected.x, expected.y, tolerance);
    }

    /** Where a corner must be, from the axes alone: ox, oy are -1 or +1 along the own x and y. */
    inline KvPoint cornerFromAxes (const KvTransform& t, int ox, int oy)
    {
        const auto s = std::sin (t.orientation), c = std::cos (t.orientation);
        const auto hw = t.scale.x / 2.0, hh = t.scale.y / 2.0;
        /* At a quarter turn the own x axis points towards negative y: width 4, height 2 and ox =
           oy = 1 give center + (1, -2). */
        return KvPoint::at ((float) (t.center.x + ox * hw * c + oy * hh * s),
                            (float) (t.center.y - ox * hw * s + oy * hh * c));
    }
}
