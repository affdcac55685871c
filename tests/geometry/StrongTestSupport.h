#pragma once

#include "geometry/VeltraSheetGeometry.h"
#include "geometry/supports/VeltraStrongBars.h"
#include "geometry/supports/VeltraStrongRaster.h"
#include "geometry/supports/VeltraStrongRegions.h"
#include "GeometryTestShapes.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

/** Fixtures and helpers of the strong-support tests. */
namespace StrongTestSupport
{
    using VeltraSheetGeometry::PathsD;
    using GeometryTestShapes::rectangle;

    /** Collects every logged line while it is installed. */
    class LogCapture : public juce::Logger
    {
    public:
        LogCapture()            { juce::Logger::setCurrentLogger (this); }
        ~LogCapture() override  { juce::Logger::setCurrentLogger (nullptr); }

        void logMessage (const juce::String& message) override  { lines.add (message); }

        int countStartingWith (const juce::String& start) const
        {
            int n = 0;
            for (auto& line : lines)
                n += line.startsWith (start) ? 1 : 0;
            return n;
        }

        juce::StringArray lines;
    };

    /** Sets (or unsets, with no value) an environment variable and puts the old value back. */
    class ScopedVariable
    {
    public:
        ScopedVariable (const char* variableName, std::optional<std::string> value) : name (variableName)
        {
            if (const char* old = std::getenv (name))
                previous = old;

            if (value)
                ::setenv (name, value->c_str(), 1);
            else
                ::unsetenv (name);
        }

        ~ScopedVariable()
        {
            if (previous)
                ::setenv (name, previous->c_str(), 1);
            else
                ::unsetenv (name);
        }

    private:
        const char* name;
        std::optional<std::string> previous;
    };

    /** The regions, grids and raster of a strong solve of the material, as the solve makes
        them, and a solver over them with no bars yet. */
    struct SolverParts
    {
        explicit SolverParts (const PathsD& material, double width = 1.5)
            : pieces (VeltraSheetGeometry::components (material)), options (VeltraSheetGeometry::strongerOptions (1.0)),
              bridgeWidth (width)
        {
            using namespace VeltraSheetGeometry;
            const double erodeWidth = erosionWidth (bridgeWidth, options);
            parts = findStrongRegions (pieces, erodeMaterial (material, erodeWidth), options, bridgeWidth, erodeWidth,
                                       cancel, trace);
            weighBusyEdges (parts.regions, material);
            buildOccupancyRaster (raster, material, pieces, smallHoleArea);
            grids = buildRegionGrids (parts.regions);
            solver = std::make_unique<StrongSolver> (parts.regions, grids, raster, pieces, parts.pieceTests, options,
                                                     bridgeWidth, erodeWidth, holding, guide, cancel, trace, bars);
        }

        std::vector<PathsD> pieces;
        VeltraSheetGeometry::StrongOptions options;
        double bridgeWidth;
        VeltraSheetGeometry::CancelCallback cancel;
        VeltraSheetGeometry::StrongTrace trace { false };
        VeltraSheetGeometry::StrongParts parts;
        VeltraSheetGeometry::OccupancyRaster raster;
        std::vector<VeltraSheetGeometry::RegionGrid> grids;
        std::vector<VeltraSheetGeometry::SupportSegment> holding, guide;
        std::vector<VeltraSheetGeometry::SupportJoin> bars;
        std::unique_ptr<VeltraSheetGeometry::StrongSolver> solver;
    };

    /** Round openings at a pitch inside a 5 mm border; by default 9 mm across at 10 mm, webs
        thin enough to fall apart. */
    inline PathsD laceMaterial (double width, double height, double pitch = 10.0, double opening = 9.0)
    {
        using namespace VeltraSheetGeometry;
        juce::Path openings, outline;

        for (double y = 5.0; y + pitch <= height - 5.0 + 1e-9; y += pitch)
            for (double x = 5.0; x + pitch <= width - 5.0 + 1e-9; x += pitch)
                openings.addEllipse ((float) (x + (pitch - opening) / 2), (float) (y + (pitch - opening) / 2),
                                     (float) opening, (float) opening);

        outline.addRectangle (0.0f, 0.0f, (float) width, (float) height);
        return combine (ClipType::Difference, toPolygons (outline), toPolygons (openings), FillRule::NonZero);
    }

    /** A frame ring 100 x 60 (10 wide) around a loose w x h block in its opening. */
    inline PathsD frameAround (double w, double h)
    {
        return { rectangle (0, 0, 100, 60), rectangle (10, 10, 80, 40, true), rectangle (25, 25, w, h) };
    }

    /** Two 40 mm squares joined by a strip 20 long and `stripWidth` wide, in one piece. */
    inline PathsD squaresWithNeck (double stripWidth)
    {
        return VeltraSheetGeometry::unionOf ({ rectangle (0, 0, 40, 40), rectangle (60, 0, 40, 40),
                                               rectangle (39, 20 - stripWidth / 2, 22, stripWidth) });
    }

    /**
        A 200 x 100 body, and apart from it a 30 mm square with a 40 mm strip 0.5 wide leading
        to a square of side `side`: thin enough at the strip to fall apart, and busy with it.
    */
    inline PathsD bodyAndPeninsula (double side)
    {
        return VeltraSheetGeometry::unionOf ({ rectangle (0, 100, 200, 100),
                                               rectangle (0, 0, 30, 30),
                                               rectangle (29, 14.75, 42, 0.5),
                                               rectangle (70, 15 - side / 2, side, side) });
    }
}
