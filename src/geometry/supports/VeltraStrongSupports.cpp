#include "geometry/supports/VeltraStrongSupports.h"
#include "geometry/supports/VeltraStrongDiagnostics.h"
#include "geometry/supports/VeltraStrongRaster.h"
#include "geometry/supports/VeltraStrongRegions.h"
#include "geometry/supports/VeltraStrongStations.h"
#include "foundation/KvParallelFor.h"

#include <future>
#include <system_error>

namespace VeltraSheetGeometry
{
namespace
{
    void writeRegionLines (const StrongTrace& trace, size_t pieceCount, const std::vector<StrongRegion>& regions)
    {
        trace.write ("Strong debug: " + juce::String ((juce::int64) pieceCount) + " pieces, "
                     + juce::String ((juce::int64) regions.size()) + " regions");

        for (size_t i = 0; i < regions.size(); ++i)
        {
            const auto& r = regions[i];
            trace.write ("  region " + juce::String ((juce::int64) i) + " piece " + juce::String ((juce::int64) r.piece)
                         + " area " + plainNumber (r.area)
                         + " box " + rectText (r.bounds.x, r.bounds.y, r.bounds.width, r.bounds.height)
                         + " edges " + juce::String ((juce::int64) r.edges.size())
                         + " starts " + juce::String ((juce::int64) r.sampleEdges.size()));
        }
    }
}

void strongSupports (std::vector<SupportJoin>& result, const PathsD& material,
                     const std::vector<SupportSegment>& holding, const std::vector<SupportSegment>& guide,
                     const std::vector<PathsD>& pieces, const StrongOptions& options,
                     double bridgeWidth, double scale, const CancelCallback& cancel)
{
    result.clear();

    if (pieces.empty())
        return;

    StrongTimes times;
    times.start = strongClock();
    const StrongTrace trace (environmentSwitch (bridgeDebugVariable));

    // The raster needs only the material and its pieces: it is drawn on a thread of its own
    // while the erosion and the regions are worked out.
    OccupancyRaster raster;
    const auto drawRaster = [&raster, &material, &pieces] { buildOccupancyRaster (raster, material, pieces, smallHoleArea); };
    std::future<void> rasterDrawn;

    // Without a thread to spare it is drawn here, when it is needed.
    try
    {
        rasterDrawn = std::async (parallelThreadCount (2) > 1 ? std::launch::async : std::launch::deferred, drawRaster);
    }
    catch (const std::system_error&)
    {
        rasterDrawn = std::async (std::launch::deferred, drawRaster);
    }

    // Erode: the material falls apart where it is thinner than the erosion width.
    const double erodeWidth = erosionWidth (bridgeWidth, options);
    const auto fragments = erodeMaterial (material, erodeWidth);
    throwIfCancelled (cancel);
    times.erode = strongClock();

    // Regions: parts, busy edges, raster and grids.
    auto parts = findStrongRegions (pieces, fragments, options, bridgeWidth, erodeWidth, cancel, trace);
    times.parts = strongClock();

    weighBusyEdges (parts.regions, material);
    times.busy = strongClock();

    rasterDrawn.get();

    if (trace.on())
        dumpOccupancyIfAsked (raster);

    times.raster = strongClock();

    if (trace.on())
        writeRegionLines (trace, pieces.size(), parts.regions);

    const auto grids = buildRegionGrids (parts.regions);
    times.grids = strongClock();

    // Reach: bars at stations along every region, improved, completed and thinned out.
    StrongSolver solver (parts.regions, grids, raster, pieces, parts.pieceTests, options, bridgeWidth, erodeWidth,
                         holding, guide, cancel, trace, result);
    reachStage (solver);

    if (environmentSwitch (bridgeTimingVariable))
        juce::Logger::writeToLog (timingLine (times, strongClock(), parts.regions.size(), result.size()));

    // Bars between small regions may be narrower, down to half the bridge width.
    if (options.weightByArea)
        for (auto& bar : result)
            bar.width = areaWidthFactor (std::min (parts.regions[(size_t) bar.pieceA].netArea,
                                                   parts.regions[(size_t) bar.pieceB].netArea),
                                         bridgeWidth, scale);
}
}
