/*
 * Runs boolean operations on double polygons through the Clipper engine and answers plain
 * geometric questions without it. The boolean entry points funnel into runEngine, which converts
 * the input to scaled integers, builds an engine for that one call and hands back an engine
 * result; the entry points then convert it into the caller's container or tree. A coordinate out
 * of range and an engine exception both end as false, after the solution has been emptied. Area,
 * point location and simplification work directly on the doubles, so they neither round nor check
 * the range.
 */
#include "geometry/VeltraPolygonClipper.h"

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <algorithm>
#include <exception>
#include <limits>
#include <queue>
#include <tuple>

namespace VeltraPolygonClipper
{
namespace
{
    // Half the engine's range keeps every difference of two coordinates inside 64 bits.
    constexpr double engineLimit = (double) (ClipperLib::hiRange / 2);

    // Union is handled by falling out of the switch, so the function returns a valid engine value
    // on every path. The fill rule overload does the same with NonZero.
    ClipperLib::ClipType toEngine (ClipType clipType) noexcept
    {
        switch (clipType)
        {
            case ClipType::Intersection:  return ClipperLib::ctIntersection;
            case ClipType::Difference:    return ClipperLib::ctDifference;
            case ClipType::Union:         break;
        }

        return ClipperLib::ctUnion;
    }

    ClipperLib::PolyFillType toEngine (FillRule fillRule) noexcept
    {
        switch (fillRule)
        {
            case FillRule::EvenOdd:   return ClipperLib::pftEvenOdd;
            case FillRule::Positive:  return ClipperLib::pftPositive;
            case FillRule::NonZero:   break;
        }

        return ClipperLib::pftNonZero;
    }

    // Rounds to the nearest 1/1024: 0.3 scales to 307.2, becomes 307 and later reads back as
    // 0.2998046875. The range test has to come before llround, whose result is unspecified for
    // values that do not fit. On failure result is left untouched.
    bool toEngineCoordinate (double value, ClipperLib::cInt& result) noexcept
    {
        const auto scaled = value * scale;

        // Also false for NaN and infinities: a conversion of those is undefined.
        if (! (std::abs (scaled) <= engineLimit))
            return false;

        result = (ClipperLib::cInt) std::llround (scaled);
        return true;
    }

    // Stops at the first bad coordinate and may leave result partly filled, so a caller must not
    // use it after false. Empty paths are passed on as empty paths.
    bool toEngine (const PathsD& paths, ClipperLib::Paths& result)
    {
        result.clear();
        result.reserve (paths.size());

        for (const auto& path : paths)
        {
            ClipperLib::Path converted;
            converted.reserve (path.size());

            for (const auto& point : path)
            {
                ClipperLib::cInt x = 0, y = 0;

                if (! (toEngineCoordinate (point.x, x) && toEngineCoordinate (point.y, y)))
                    return false;

                converted.emplace_back (x, y);
            }

            result.push_back (std::move (converted));
        }

        return true;
    }

    // Dividing by a power of two is exact for engine values up to 2^53, so a result fed into
    // another operation lands on the same engine points again.
    PathD fromEngine (const ClipperLib::Path& path)
    {
        PathD result;
        result.reserve (path.size());

        for (const auto& point : path)
            result.push_back ({ (double) point.X / scale, (double) point.Y / scale });

        return result;
    }

    // Copies the nesting depth first, one recursion per level. An open child is skipped together
    // with whatever lies below it.
    void copyChildren (const ClipperLib::PolyNode& from, PolyNodeD& to)
    {
        for (const auto* child : from.Childs)
        {
            if (child == nullptr || child->IsOpen())
                continue;

            copyChildren (*child, to.addChild (fromEngine (child->Contour)));
        }
    }

    /** Runs one operation on a fresh engine; false on any failure. */
    template <typename EngineSolution>
    bool runEngine (ClipType clipType, const PathsD& subject, const PathsD& clip,
                    FillRule fillRule, EngineSolution& engineSolution,
                    bool preserveCollinear = true, bool openSubject = false, bool strictlySimple = false)
    {
        ClipperLib::Paths engineSubject, engineClip;

        if (! (toEngine (subject, engineSubject) && toEngine (clip, engineClip)))
            return false;

        try
        {
            ClipperLib::Clipper clipper (preserveCollinear ? ClipperLib::ioPreserveCollinear : 0);
            clipper.StrictlySimple (strictlySimple);
            // The two AddPaths calls are separate statements on purpose: written inside the ||
            // below, a successful subject would keep the clip from being added. Only the subject
            // can be open; the clip is passed as closed.
            const auto addedSubject = clipper.AddPaths (engineSubject, ClipperLib::ptSubject, ! openSubject);
            const auto addedClip = clipper.AddPaths (engineClip, ClipperLib::ptClip, true);

            // The engine calls an operation without a single edge a failure;
            // for us it is simply an empty result.
            if (! (addedSubject || addedClip))
                return true;

            return clipper.Execute (toEngine (clipType), engineSolution, toEngine (fillRule), toEngine (fillRule));
        }
        catch (const std::exception&)
        {
            // The engine reports a failed operation by throwing; the caller turns
            // the flag into the user's message.
            return false;
        }
    }

    // The cross product is base times height of the triangle, so its square over the squared base
    // is the squared height. For the line (0,0) to (4,0) and the point (1,3) it is 12, and 144 /
    // 16 = 9. The line is endless: a point beyond either end but in line with it measures 0.
    double perpendicularDistanceSquared (PointD point, PointD lineStart, PointD lineEnd) noexcept
    {
        const auto dx = lineEnd.x - lineStart.x;
        const auto dy = lineEnd.y - lineStart.y;
        const auto lengthSquared = dx * dx + dy * dy;

        // Neighbours that coincide make the vertex the tip of a spike without area.
        if (lengthSquared == 0.0)
            return 0.0;

        const auto cross = dx * (point.y - lineStart.y) - dy * (point.x - lineStart.x);
        return cross * cross / lengthSquared;
    }
}

double maxCoordinate() noexcept
{
    return engineLimit / scale;
}

//==============================================================================
int PolyNodeD::level() const noexcept
{
    int result = 0;

    for (auto* node = owner; node != nullptr; node = node->owner)
        ++result;

    return result;
}

// Depth 1 is an outline, 2 a hole, 3 an island in that hole. The root's depth 0 is even too, which
// is why it is excluded separately.
bool PolyNodeD::isHole() const noexcept
{
    const auto depth = level();
    return depth > 0 && depth % 2 == 0;
}

// Destroying the children frees their whole subtrees, so references to former descendants are no
// longer valid. The owner stays as it was.
void PolyNodeD::clear()
{
    contour.clear();
    children.clear();
}

// The returned reference stays valid while more children are added, because the vector moves only
// the pointers and not the nodes. The child stores this node's address, which relies on nodes
// never being moved.
PolyNodeD& PolyNodeD::addChild (PathD polygonOfChild)
{
    auto node = std::make_unique<PolyNodeD>();
    node->contour = std::move (polygonOfChild);
    node->owner = this;
    children.push_back (std::move (node));
    return *children.back();
}

//==============================================================================
bool execute (ClipType clipType, const PathsD& subject, const PathsD& clip,
              FillRule fillRule, PathsD& solution, bool preserveCollinear)
{
    // Emptied before the inputs are read, so solution must not be the same object as subject or
    // clip.
    solution.clear();
    ClipperLib::Paths engineSolution;

    if (! runEngine (clipType, subject, clip, fillRule, engineSolution, preserveCollinear))
        return false;

    solution.reserve (engineSolution.size());

    for (const auto& path : engineSolution)
        solution.push_back (fromEngine (path));

    return true;
}

bool execute (ClipType clipType, const PathsD& subject, const PathsD& clip,
              FillRule fillRule, PolyTreeD& solution, bool preserveCollinear)
{
    solution.clear();
    ClipperLib::PolyTree engineSolution;

    if (! runEngine (clipType, subject, clip, fillRule, engineSolution, preserveCollinear))
        return false;

    copyChildren (engineSolution, solution);
    return true;
}

bool unionStrictlySimple (const PathsD& polygons, FillRule fillRule, PathsD& solution)
{
    solution.clear();
    ClipperLib::Paths engineSolution;

    // The flags after the result drop collinear vertices, keep the subject closed and ask for
    // strictly simple rings. The empty clip adds nothing, so the union is of the polygons among
    // themselves.
    if (! runEngine (ClipType::Union, polygons, {}, fillRule, engineSolution, false, false, true))
        return false;

    solution.reserve (engineSolution.size());

    for (const auto& path : engineSolution)
        solution.push_back (fromEngine (path));

    return true;
}

bool executeOpen (ClipType clipType, const PathsD& openSubject, const PathsD& clip,
                  FillRule fillRule, PathsD& openSolution)
{
    openSolution.clear();
    // The engine hands out open results only through a tree.
    ClipperLib::PolyTree engineSolution;

    if (! runEngine (clipType, openSubject, clip, fillRule, engineSolution, true, true))
        return false;

    ClipperLib::Paths open;
    // Takes only the open nodes of the tree; closed outlines, as a union with the clip can
    // produce, are left out.
    ClipperLib::OpenPathsFromPolyTree (engineSolution, open);
    openSolution.reserve (open.size());

    for (const auto& path : open)
        openSolution.push_back (fromEngine (path));

    return true;
}

//==============================================================================
double area (const PathD& polygon) noexcept
{
    const auto count = polygon.size();

    if (count < 3)
        return 0.0;

    double sum = 0.0;
    // Starting from the last point makes the closing edge the first one summed. For the square
    // (0,0), (1,0), (1,1), (0,1) only the top edge contributes, (1 - 0) * (1 + 1) = 2, and half of
    // that is 1.
    auto previous = polygon[count - 1];

    for (const auto& point : polygon)
    {
        sum += (previous.x - point.x) * (previous.y + point.y);
        previous = point;
    }

    return sum * 0.5;
}

PointInPolygonResult pointInPolygon (PointD point, const PathD& polygon) noexcept
{
    const auto count = polygon.size();

    if (count < 3)
        return PointInPolygonResult::IsOutside;

    bool inside = false;
    auto a = polygon[count - 1];

    for (const auto& b : polygon)
    {
        // Positive when the point lies left of the edge a -> b.
        const auto cross = (b.x - a.x) * (point.y - a.y) - (b.y - a.y) * (point.x - a.x);

        // A zero cross product only says the point is on the endless line; the box limits it to
        // the edge itself. This must be settled before the crossing count, which cannot tell a
        // boundary point apart. A repeated vertex gives an edge of no length that matches only
        // that very point.
        if (cross == 0.0
             && point.x >= std::min (a.x, b.x) && point.x <= std::max (a.x, b.x)
             && point.y >= std::min (a.y, b.y) && point.y <= std::max (a.y, b.y))
            return PointInPolygonResult::IsOn;

        // A ray towards +x crosses an upward edge when the point is left of it,
        // a downward edge when the point is right of it; half-open in y so a
        // vertex on the ray counts once.
        if ((a.y <= point.y) != (b.y <= point.y))
        {
            const bool upward = b.y > a.y;

            // For the point (1,1) in the square from (0,0) to (2,2), the right edge goes up with
            // cross 2 and toggles; the left edge goes down with cross 2 and does not. One crossing
            // means inside.
            if (upward ? cross > 0.0 : cross < 0.0)
                inside = ! inside;
        }

        a = b;
    }

    return inside ? PointInPolygonResult::IsInside : PointInPolygonResult::IsOutside;
}

PathD simplifyPath (const PathD& path, double epsilon, bool isClosedPath)
{
    const auto count = path.size();

    // Written as a negation so that a NaN epsilon returns the path unchanged, as a negative one
    // does.
    if (count < 4 || ! (epsilon >= 0.0))
        return path;

    const auto limit = epsilon * epsilon;
    const size_t fewestKept = isClosedPath ? 3 : 2;

    // The two index lists link the surviving vertices while path itself stays untouched, so
    // indices remain valid throughout. A vertex's version rises whenever one of its neighbours
    // changes, which marks its older queue entries as outdated.
    std::vector<size_t> previous (count), next (count);
    std::vector<unsigned> version (count, 0);
    std::vector<bool> dropped (count, false);

    for (size_t i = 0; i < count; ++i)
    {
        previous[i] = (i + count - 1) % count;
        next[i] = (i + 1) % count;
    }

    auto distanceOf = [&] (size_t i)
    {
        // Infinity is above every finite limit, so the ends of an open path are never queued.
        if (! isClosedPath && (i == 0 || i == count - 1))
            return std::numeric_limits<double>::infinity();

        return perpendicularDistanceSquared (path[i], path[previous[i]], path[next[i]]);
    };

    // Closest first; equal distances go by index so the result does not depend on heap order.
    using Candidate = std::tuple<double, size_t, unsigned>;
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<Candidate>> candidates;

    auto consider = [&] (size_t i)
    {
        const auto distance = distanceOf (i);

        if (distance <= limit)
            candidates.emplace (distance, i, version[i]);
    };

    for (size_t i = 0; i < count; ++i)
        consider (i);

    auto kept = count;

    // With epsilon 0.5, the closed path (0,0), (1,0.1), (2,0), (2,2) queues only its second
    // vertex, at 0.01 against a limit of 0.25. Dropping it leaves 3 vertices, and the loop ends
    // there whatever is still queued.
    while (! candidates.empty() && kept > fewestKept)
    {
        const auto index = std::get<1> (candidates.top());
        const auto seen = std::get<2> (candidates.top());
        candidates.pop();

        // The queue cannot remove entries from its middle, so outdated ones are discarded here
        // when they surface.
        if (dropped[index] || seen != version[index])
            continue;

        dropped[index] = true;
        --kept;

        const auto before = previous[index];
        const auto after = next[index];
        next[before] = after;
        previous[after] = before;

        for (auto neighbour : { before, after })
        {
            // The version must rise before the vertex is measured again, or the new entry would be
            // indistinguishable from the old one. If the new distance exceeds the limit nothing is
            // queued, and the vertex stays unless a later drop beside it brings it back within
            // reach.
            ++version[neighbour];
            consider (neighbour);
        }
    }

    PathD result;
    result.reserve (kept);

    for (size_t i = 0; i < count; ++i)
        if (! dropped[i])
            result.push_back (path[i]);

    return result;
}

// Gives one result per input path in the same order, so indices into the two lists correspond.
PathsD simplifyPaths (const PathsD& paths, double epsilon, bool isClosedPath)
{
    PathsD result;
    result.reserve (paths.size());

    for (const auto& path : paths)
        result.push_back (simplifyPath (path, epsilon, isClosedPath));

    return result;
}
}
