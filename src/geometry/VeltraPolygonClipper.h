#pragma once

#include <memory>
#include <vector>

/**
    The one door to the polygon engine.

    Sheet geometry works on polygons with double coordinates; the engine works on
    64-bit integer points. Everything here converts at a fixed scale of 1024 units
    per coordinate unit (three decimal places, exact in binary), checks that every
    coordinate is finite and in range before the engine sees it, and turns the
    engine's exceptions into a failure flag. No other file includes the engine's
    header.

    Every function is pure and builds its own engine object, so any thread may call
    them at once.
*/
namespace VeltraPolygonClipper
{
    struct PointD
    {
        double x = 0.0;
        double y = 0.0;

        bool operator== (const PointD& other) const noexcept  { return x == other.x && y == other.y; }
        bool operator!= (const PointD& other) const noexcept  { return ! operator== (other); }
    };

    /** A polygon, closed implicitly: its last point connects to its first. */
    using PathD = std::vector<PointD>;

    /** A polygon list. */
    using PathsD = std::vector<PathD>;

    /** The boolean operations, with the values callers store and pass around. */
    enum class ClipType
    {
        Intersection = 1,
        Union        = 2,
        Difference   = 3
    };

    /** How the winding count of a point decides whether it is filled. */
    enum class FillRule
    {
        EvenOdd  = 0,  // odd counts are filled
        NonZero  = 1,  // any count but zero is filled
        Positive = 2   // counts above zero are filled
    };

    enum class PointInPolygonResult
    {
        IsOn,
        IsInside,
        IsOutside
    };

    /** Coordinates are multiplied by this before they reach the engine. */
    constexpr double scale = 1024.0;

    /** The largest coordinate magnitude the engine is given, in the caller's units. */
    double maxCoordinate() noexcept;

    //==============================================================================
    /**
        One node of a polygon tree: an outline, and the outlines directly inside it.

        The root holds no polygon; its children are the outermost outlines, their
        children the holes in them, the holes' children the islands in the holes,
        and so on. Children point at their parent, so a tree is neither copied nor
        moved: the caller owns one and lets execute() fill it.
    */
    class PolyNodeD
    {
    public:
        PolyNodeD() = default;
        PolyNodeD (const PolyNodeD&) = delete;
        PolyNodeD& operator= (const PolyNodeD&) = delete;

        const PathD& polygon() const noexcept                     { return contour; }
        const PolyNodeD* parent() const noexcept                  { return owner; }
        size_t childCount() const noexcept                        { return children.size(); }
        const PolyNodeD& child (size_t index) const               { return *children[index]; }

        /** The number of ancestors: 0 for the root, 1 for outermost outlines, 2 for their holes. */
        int level() const noexcept;

        /** True for the holes (even levels above 0). */
        bool isHole() const noexcept;

        void clear();

        /** Adds an empty child and returns it; used while the tree is built. */
        PolyNodeD& addChild (PathD polygonOfChild);

    private:
        PathD contour;
        const PolyNodeD* owner = nullptr;
        std::vector<std::unique_ptr<PolyNodeD>> children;
    };

    /** The root of a polygon tree. */
    using PolyTreeD = PolyNodeD;

    //==============================================================================
    /**
        Runs one boolean operation on closed polygons. Subject and clip use the same
        fill rule; outer outlines come out with positive area, holes with negative
        area. Collinear vertices are kept unless preserveCollinear is false.

        Returns false, with an empty solution, when a coordinate is not finite or
        beyond maxCoordinate(), or when the engine fails.
    */
    bool execute (ClipType clipType, const PathsD& subject, const PathsD& clip,
                  FillRule fillRule, PathsD& solution, bool preserveCollinear = true);

    /** The same operation with the result as a polygon tree (cleared first). */
    bool execute (ClipType clipType, const PathsD& subject, const PathsD& clip,
                  FillRule fillRule, PolyTreeD& solution, bool preserveCollinear = true);

    /**
        The union of the polygons under the fill rule as rings that never meet themselves,
        not even at a single point (two rings may touch); collinear vertices are dropped.
        False, with an empty solution, as execute().
    */
    bool unionStrictlySimple (const PathsD& polygons, FillRule fillRule, PathsD& solution);

    /**
        Clips open polylines against closed polygons and returns the open pieces;
        collinear vertices are kept. False, with an empty solution, as execute().
    */
    bool executeOpen (ClipType clipType, const PathsD& openSubject, const PathsD& clip,
                      FillRule fillRule, PathsD& openSolution);

    //==============================================================================
    /**
        The signed area by the shoelace formula, closing edge included: positive for
        counter-clockwise polygons in a y-up frame, 0 for fewer than 3 points.
    */
    double area (const PathD& polygon) noexcept;

    /**
        Where a point lies against a polygon, compared exactly in doubles. A point
        on an edge or a vertex is IsOn; inside means an odd crossing count.
    */
    PointInPolygonResult pointInPolygon (PointD point, const PathD& polygon) noexcept;

    /**
        Drops vertices that lie within epsilon of the line through their two
        neighbours, closest first, re-measuring the neighbours after each drop.
        Closed paths wrap around; on open paths both ends stay. Paths of fewer
        than 4 points come back unchanged, and a closed path keeps at least 3.
    */
    PathD simplifyPath (const PathD& path, double epsilon, bool isClosedPath = true);

    /** simplifyPath on every path of a list. */
    PathsD simplifyPaths (const PathsD& paths, double epsilon, bool isClosedPath = true);
}
