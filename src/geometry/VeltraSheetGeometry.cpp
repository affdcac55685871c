/*
 * Turns framework paths into polygon lists, runs booleans on them in the polygon engine and turns
 * the results back into straight-edged paths. A path is usually flattened first and united under
 * its own fill rule; from then on its outlines can be mixed with others under the non-zero rule.
 * Functions that must judge sub-paths one by one skip that union and carry the source's fill rule
 * over instead. Engine failures surface as exceptions, so callers get a whole result or none, and
 * no state is kept between calls.
 */
#include "geometry/VeltraSheetGeometry.h"

#include "geometry/VeltraPolygonWorkBudget.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace VeltraSheetGeometry
{
namespace
{
    const char* const combineFailure = "Unable to combine sheet paths.";
    const char* const fillOpeningsFailure = "Unable to fill stamp openings.";

    // Starting from the last point counts the closing edge. A closing repeat of the start only
    // adds an edge of length zero, so a 10 x 10 square gives 40 with or without it.
    double perimeterOf (const PathD& polygon) noexcept
    {
        double sum = 0.0;

        if (polygon.empty())
            return sum;

        auto previous = polygon.back();

        for (const auto& point : polygon)
        {
            sum += std::hypot (point.x - previous.x, point.y - previous.y);
            previous = point;
        }

        return sum;
    }

    bool hasCurves (const juce::Path& path)
    {
        for (juce::Path::Iterator it (path); it.next();)
            if (it.elementType == juce::Path::Iterator::quadraticTo
                 || it.elementType == juce::Path::Iterator::cubicTo)
                return true;

        return false;
    }

    // For polygons that were never united: toPath sets non-zero winding, which would fill the
    // openings of an even-odd source whose inner sub-path runs the same way as the outer one.
    juce::Path toPathWithFillRule (const PathsD& polygons, const juce::Path& source)
    {
        auto result = toPath (polygons);
        result.setUsingNonZeroWinding (source.isUsingNonZeroWinding());
        return result;
    }

    void appendMoved (PathsD& target, PathsD&& source)
    {
        target.insert (target.end(), std::make_move_iterator (source.begin()), std::make_move_iterator (source.end()));
    }

    // The engine takes one fill rule for both operands, so each path is first united under its
    // own; after that non-zero reads both correctly.
    juce::Path combinePaths (ClipType clipType, const juce::Path& a, const juce::Path& b)
    {
        return toPath (combine (clipType, normalize (a), normalize (b), FillRule::NonZero));
    }
}

//==============================================================================
PathsD toPolygons (const juce::Path& path)
{
    PathsD result;
    auto unlimited = std::numeric_limits<std::uint64_t>::max();
    VeltraPolygonWork::flatten (path, flatteningTolerance, unlimited, result, {});
    return result;
}

float flatteningToleranceFor (float extent) noexcept
{
    // The two tolerances meet at an extent of 1000 units: 200 units stay at 0.01, while 50000
    // units give 0.5.
    const auto relative = extent * finestRelativeFlattening;
    return relative > flatteningTolerance ? relative : flatteningTolerance;
}

juce::Path toPath (const PathsD& polygons)
{
    juce::Path result;
    // Holes left by a union run against their outline, so non-zero winding keeps them open.
    result.setUsingNonZeroWinding (true);

    for (const auto& polygon : polygons)
    {
        if (polygon.size() < 3)
            continue;

        result.startNewSubPath ((float) polygon[0].x, (float) polygon[0].y);

        for (size_t i = 1; i < polygon.size(); ++i)
            result.lineTo ((float) polygon[i].x, (float) polygon[i].y);

        result.closeSubPath();
    }

    return result;
}

FillRule fillRuleOf (const juce::Path& path) noexcept
{
    return path.isUsingNonZeroWinding() ? FillRule::NonZero : FillRule::EvenOdd;
}

PathsD combine (ClipType clipType, const PathsD& subject, const PathsD& clip, FillRule fillRule)
{
    PathsD result;

    if (! VeltraPolygonClipper::execute (clipType, subject, clip, fillRule, result))
        throw std::runtime_error (combineFailure);

    return result;
}

std::vector<PathsD> unitedPieces (const PathsD& subject, const PathsD& clip)
{
    VeltraPolygonClipper::PolyTreeD tree;

    // A tree is asked for instead of a flat list because it records which hole lies in which
    // outline, so the pieces need no second union.
    if (! VeltraPolygonClipper::execute (ClipType::Union, subject, clip, FillRule::NonZero, tree))
        throw std::runtime_error (combineFailure);

    return piecesOf (tree);
}

PathsD polygonsOf (const std::vector<PathsD>& pieces)
{
    PathsD all;

    for (const auto& piece : pieces)
        append (all, piece);

    return all;
}

PathsD normalize (const juce::Path& path)
{
    return combine (ClipType::Union, toPolygons (path), {}, fillRuleOf (path));
}

juce::Path subtract (const juce::Path& a, const juce::Path& b)
{
    return combinePaths (ClipType::Difference, a, b);
}

juce::Path intersect (const juce::Path& a, const juce::Path& b)
{
    return combinePaths (ClipType::Intersection, a, b);
}

PathsD unionOf (const PathsD& polygons)
{
    return combine (ClipType::Union, polygons, {}, FillRule::NonZero);
}

void append (PathsD& target, const PathsD& source)
{
    // source must be a different list from target: a vector cannot insert a range of its own
    // elements.
    target.insert (target.end(), source.begin(), source.end());
}

bool isCancelled (const CancelCallback& cancel)
{
    // Calling an empty std::function throws, so it is tested first.
    return cancel != nullptr && cancel();
}

void throwIfCancelled (const CancelCallback& cancel)
{
    if (isCancelled (cancel))
        throw std::runtime_error ("Cancelled");
}

juce::Path unite (const std::vector<juce::Path>& paths, const CancelCallback& shouldCancel)
{
    PathsD accumulated;

    for (const auto& path : paths)
    {
        throwIfCancelled (shouldCancel);
        appendMoved (accumulated, normalize (path));
    }

    throwIfCancelled (shouldCancel);
    return toPath (unionOf (accumulated));
}

juce::Path unite (const std::vector<juce::Path>& paths, const CancelCallback& shouldCancel,
                  const VeltraPolygonWork::Limits& limits, const char* tooComplex)
{
    using VeltraPolygonWork::Outcome;

    const auto check = [tooComplex] (Outcome outcome)
    {
        if (outcome == Outcome::cancelled)
            throw std::runtime_error ("Cancelled");

        if (outcome == Outcome::tooLarge)
            throw std::runtime_error (tooComplex);
    };

    juce::Rectangle<float> extent;

    // getUnion ignores an empty rectangle, so the initial one does not pull the origin into the
    // extent.
    for (const auto& path : paths)
        extent = extent.getUnion (path.getBounds());

    const auto tolerance = flatteningToleranceFor (juce::jmax (extent.getWidth(), extent.getHeight()));
    auto pointBudget = limits.points;

    // The limits hold for the whole job, not for each path: every path is counted against
    // what the ones before left before the engine unites any of them, and the last union
    // gets only what the paths left.
    auto work = limits;
    std::vector<PathsD> flattened (paths.size());

    for (size_t i = 0; i < paths.size(); ++i)
    {
        throwIfCancelled (shouldCancel);
        check (VeltraPolygonWork::flatten (paths[i], tolerance, pointBudget, flattened[i], shouldCancel));
        check (VeltraPolygonWork::spend (flattened[i], work, shouldCancel));
    }

    PathsD accumulated;

    for (size_t i = 0; i < paths.size(); ++i)
    {
        throwIfCancelled (shouldCancel);
        appendMoved (accumulated, combine (ClipType::Union, flattened[i], {}, fillRuleOf (paths[i])));
        // Swapping with an empty list releases the memory, which clear() would not promise, so
        // flattened copies do not pile up beside the united outlines.
        PathsD().swap (flattened[i]);
    }

    throwIfCancelled (shouldCancel);
    check (VeltraPolygonWork::spend (accumulated, work, shouldCancel));
    return toPath (unionOf (accumulated));
}

double area (const juce::Path& path)
{
    double sum = 0.0;

    // Holes count negative, so the plain sum subtracts them: a 10 x 10 outline with a 4 x 4 hole
    // gives 100 - 16 = 84.
    for (const auto& polygon : normalize (path))
        sum += area (polygon);

    return std::abs (sum);
}

juce::Path simplify (const juce::Path& path, double epsilon)
{
    // Written as a negated comparison so that a NaN epsilon also returns the path untouched.
    if (! (epsilon > 0.0) || hasCurves (path))
        return path;

    return toPathWithFillRule (VeltraPolygonClipper::simplifyPaths (toPolygons (path), epsilon, true), path);
}

PathsD filterSlivers (const PathsD& polygons, double minimumWidth)
{
    PathsD result;

    for (const auto& polygon : polygons)
    {
        const auto perimeter = perimeterOf (polygon);

        // Guards the division below; a NaN perimeter is dropped too.
        if (polygon.empty() || ! (perimeter > 0.0))
            continue;

        // For a long strip this ratio is close to its width: 10 x 0.04 gives 0.8 / 20.08, about
        // 0.04, and falls below a minimum of 0.05. The absolute area lets holes be judged like
        // outlines.
        if (minimumWidth <= 2.0 * std::abs (area (polygon)) / perimeter)
            result.push_back (polygon);
    }

    return result;
}

juce::Path removeSlivers (const juce::Path& path, double minimumWidth)
{
    const auto polygons = toPolygons (path);
    const auto kept = filterSlivers (polygons, minimumWidth);

    // The filter only drops polygons, so equal counts mean nothing was removed and the original
    // can be returned with its curves.
    if (kept.size() == polygons.size())
        return path;

    return toPathWithFillRule (kept, path);
}

juce::Path fillOpenings (const juce::Path& path)
{
    VeltraPolygonClipper::PolyTreeD tree;

    if (! VeltraPolygonClipper::execute (ClipType::Union, toPolygons (path), {}, fillRuleOf (path), tree))
        throw std::runtime_error (fillOpeningsFailure);

    PathsD outlines;

    // Only the top level of the tree is read. Holes, and islands inside them, sit deeper and are
    // covered by the outline around them, so a ring with an island becomes one solid shape.
    for (size_t i = 0; i < tree.childCount(); ++i)
        outlines.push_back (tree.child (i).polygon());

    return toPath (outlines);
}
}
