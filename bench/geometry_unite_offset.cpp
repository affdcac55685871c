// How the cost of uniting and offsetting grows with the number of outlines:
// N overlapping circles on a grid are united, and the union is grown by a
// distance. Each run reports the time per vertex it handled; a flat figure
// across N means the cost grows in proportion to the input.

#include "geometry/VeltraSheetGeometry.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
    constexpr float circleRadius = 1.0f;

    // Neighbours overlap; the gaps between four of them stay open as small holes.
    constexpr float circleSpacing = 1.5f;

    constexpr double offsetDistance = 0.25;

    std::vector<juce::Path> overlappingCircles (int count)
    {
        const auto columns = (int) std::ceil (std::sqrt ((double) count));
        std::vector<juce::Path> circles;
        circles.reserve ((size_t) count);

        for (int i = 0; i < count; ++i)
        {
            juce::Path circle;
            circle.addEllipse ((float) (i % columns) * circleSpacing, (float) (i / columns) * circleSpacing,
                               2.0f * circleRadius, 2.0f * circleRadius);
            circles.push_back (std::move (circle));
        }

        return circles;
    }

    double vertexCount (const VeltraSheetGeometry::PathsD& polygons)
    {
        double count = 0.0;

        for (const auto& polygon : polygons)
            count += (double) polygon.size();

        return count;
    }

    void reportPerVertex (benchmark::State& state, double vertices)
    {
        state.counters["vertices"] = vertices;
        state.counters["time_per_vertex"] = VeltraBench::perUnit (vertices);
    }

    void uniteCircles (benchmark::State& state)
    {
        const auto circles = overlappingCircles ((int) state.range (0));
        double vertices = 0.0;

        for (const auto& circle : circles)
            vertices += vertexCount (VeltraSheetGeometry::toPolygons (circle));

        for (auto _ : state)
            benchmark::DoNotOptimize (VeltraSheetGeometry::unite (circles, {}));

        reportPerVertex (state, vertices);
    }

    void offsetUnitedCircles (benchmark::State& state)
    {
        const auto united = VeltraSheetGeometry::unite (overlappingCircles ((int) state.range (0)), {});
        const auto polygons = VeltraSheetGeometry::normalize (united);

        for (auto _ : state)
            benchmark::DoNotOptimize (VeltraSheetGeometry::offsetPolygons (polygons, offsetDistance));

        reportPerVertex (state, vertexCount (polygons));
    }
}

BENCHMARK (uniteCircles)->Arg (100)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond);
BENCHMARK (offsetUnitedCircles)->Arg (100)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN()
