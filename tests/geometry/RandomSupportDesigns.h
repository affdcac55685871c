/*
 * Builds repeatable sheet material for support searches and compares the joins that two searches
 * return. materialOf turns a Design into a flat list of polygons in which direction carries the
 * meaning: solid outlines run one way and openings the other. The designs array supplies grid and
 * scattered cases of growing size, and expectIdenticalJoins checks two results for exact equality.
 */
#pragma once

#include "geometry/VeltraPieceJoining.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

/** Sheets with many openings, each with loose pieces in it, for comparing support searches. */
namespace RandomSupportDesigns
{
    using VeltraSheetGeometry::PathD;
    using VeltraSheetGeometry::PathsD;

    /** A regular polygon; clockwise (a hole) when reversed. */
    inline PathD regularPolygon (double cx, double cy, double radius, int sides, double turn, bool reversed)
    {
        PathD polygon;

        for (int i = 0; i < sides; ++i)
        {
            // Counting k down from sides reverses the direction but keeps the same corners,
            // starting at the same angle.
            const auto k = reversed ? sides - i : i;
            const auto a = turn + juce::MathConstants<double>::twoPi * k / sides;
            polygon.push_back ({ cx + radius * std::cos (a), cy + radius * std::sin (a) });
        }

        return polygon;
    }

    struct Design
    {
        // The seed starts the random sequence; openings counts grid openings, or the loose pieces
        // when scattered is set.
        int seed, openings;
        bool scattered = false;     // one wide opening with the pieces strewn across it
    };

    /** The material of a sheet with openings on a jittered grid: most hold an island, some two,
        some an island with its own opening and a piece inside that, some none. */
    inline PathsD materialOf (const Design& design)
    {
        juce::Random random (design.seed);
        // The smallest square grid that holds them all: 12 openings give 4 columns and a pitch of
        // 70.
        const auto columns = (int) std::ceil (std::sqrt ((double) design.openings));
        const auto pitch = 280.0 / columns;
        // Four sides turned by 45 degrees make an upright square. Radius 210 puts its edges about
        // 148.5 from the centre, so the sheet runs from about 1.5 to 298.5 and encloses the grid's
        // 10 to 290.
        PathsD material { regularPolygon (150, 150, 210, 4, juce::MathConstants<double>::pi / 4, false) };

        if (design.scattered)
        {
            // This opening runs from about 15.7 to 284.3. Pieces are centred between 30 and 270
            // with a radius below 8, so they stay inside it, though they may overlap each other.
            material.push_back (regularPolygon (150, 150, 190, 4, juce::MathConstants<double>::pi / 4, true));

            for (int i = 0; i < design.openings; ++i)
                material.push_back (regularPolygon (30 + 240 * random.nextDouble(), 30 + 240 * random.nextDouble(),
                                                    2 + 6 * random.nextDouble(), 3 + random.nextInt (12),
                                                    random.nextDouble(), false));

            return material;
        }

        for (int i = 0; i < design.openings; ++i)
        {
            // The centre moves at most 0.1 pitch from the middle of its cell and the radius stays
            // below 0.4 pitch, so an opening never leaves its cell or meets its neighbour.
            const auto cx = 10 + pitch * (i % columns + 0.5 + 0.2 * (random.nextDouble() - 0.5));
            const auto cy = 10 + pitch * (i / columns + 0.5 + 0.2 * (random.nextDouble() - 0.5));
            const auto r = pitch * (0.3 + 0.1 * random.nextDouble());
            const auto turn = random.nextDouble();
            material.push_back (regularPolygon (cx, cy, r, 4 + random.nextInt (20), turn, true));

            switch (random.nextInt (6))
            {
                case 0:
                    break;
                case 1:
                    // The left piece ends by cx - 0.1 r and the right one starts no earlier than
                    // cx + 0.15 r, so the two stay apart.
                    material.push_back (regularPolygon (cx - r * 0.4, cy, r * 0.3, 5, turn, false));
                    material.push_back (regularPolygon (cx + r * 0.45, cy, r * 0.3, 7, turn, false));
                    break;
                case 2:
                    material.push_back (regularPolygon (cx, cy, r * 0.7, 12, turn, false));
                    material.push_back (regularPolygon (cx, cy, r * 0.45, 9, turn, true));
                    material.push_back (regularPolygon (cx, cy, r * 0.2, 6, turn, false));
                    break;
                default:
                    // Three of the six draws land here. The island reaches less than 0.7 r from
                    // the centre, just within the 0.707 r at which the sides of a square opening
                    // lie.
                    material.push_back (regularPolygon (cx + r * 0.2 * (random.nextDouble() - 0.5), cy,
                                                        r * (0.3 + 0.3 * random.nextDouble()),
                                                        3 + random.nextInt (30), turn, false));
                    break;
            }
        }

        return material;
    }

    inline const Design designs[] { { 1, 4 }, { 2, 9 }, { 3, 25 }, { 4, 36 }, { 5, 64 },
                                    { 6, 12, true }, { 7, 40, true } };

    /** The same joins, bit for bit and in the same order. */
    inline void expectIdenticalJoins (const std::vector<VeltraSheetGeometry::SupportJoin>& expected,
                                      const std::vector<VeltraSheetGeometry::SupportJoin>& actual, const std::string& what)
    {
        // A failed assertion leaves only this helper, before the loop could index past the shorter
        // list; the calling test carries on.
        ASSERT_EQ (actual.size(), expected.size()) << what;

        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_TRUE (actual[i].a == expected[i].a && actual[i].b == expected[i].b
                          && actual[i].pieceA == expected[i].pieceA && actual[i].pieceB == expected[i].pieceB
                          && actual[i].width == expected[i].width)
                << what << ", join " << i;
    }
}
