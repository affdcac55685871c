#include "geometry/VeltraPieceJoining.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace VeltraSheetGeometry
{
namespace
{
    constexpr double farAway = std::numeric_limits<double>::max();
    constexpr int samplesPerPolygon = 96;
    constexpr double coreSimplifyEpsilon = 0.02;
    constexpr double minClippedArea = 1e-9;
    constexpr float shortestBar = 1e-4f;
    constexpr float barExtension = 0.01f;

    /** The point of the edge s -> e nearest to v; a zero-length edge is its start. */
    PointD projectOnEdge (PointD v, PointD s, PointD e) noexcept
    {
        const double dx = e.x - s.x, dy = e.y - s.y;
        const double lengthSquared = dx * dx + dy * dy;
        double t = 0.0;

        if (lengthSquared > 0.0)
            t = std::clamp (((v.x - s.x) * dx + (v.y - s.y) * dy) / lengthSquared, 0.0, 1.0);

        return { s.x + t * dx, s.y + t * dy };
    }

    double distanceSquared (PointD a, PointD b) noexcept
    {
        return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
    }

    juce::Point<float> toFloat (PointD p) noexcept          { return { (float) p.x, (float) p.y }; }

    /** Calls visit (start, end) for every edge of the polygon, the closing edge included. */
    template <typename Visitor>
    void forEachEdge (const PathD& polygon, Visitor&& visit)
    {
        for (size_t i = 0; i < polygon.size(); ++i)
            visit (polygon[i], polygon[(i + 1) % polygon.size()]);
    }

    /** Every point of one list against every edge of the other, lowering best; nearPoint lies
        on the first list and nearEdge on the second. */
    void nearestPointToEdges (const PathsD& points, const PathsD& edges, double& best,
                              PointD& nearPoint, PointD& nearEdge)
    {
        for (auto& polygon : points)
            for (auto& q : polygon)
                for (auto& other : edges)
                    forEachEdge (other, [&] (PointD s, PointD e)
                    {
                        const auto c = projectOnEdge (q, s, e);
                        const auto d = distanceSquared (c, q);

                        if (d < best)
                        {
                            best = d;
                            nearPoint = q;
                            nearEdge = c;
                        }
                    });
    }

    juce::Rectangle<double> boundsOf (const PathsD& polygons)
    {
        bool any = false;
        double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;

        for (auto& polygon : polygons)
            for (auto& p : polygon)
            {
                if (! any)
                {
                    x0 = x1 = p.x;
                    y0 = y1 = p.y;
                    any = true;
                }

                x0 = std::min (x0, p.x);  x1 = std::max (x1, p.x);
                y0 = std::min (y0, p.y);  y1 = std::max (y1, p.y);
            }

        return { x0, y0, x1 - x0, y1 - y0 };
    }

}

PathsD strokeBand (const PathsD& polygons, double thickness,
                   juce::PathStrokeType::JointStyle joints, juce::PathStrokeType::EndCapStyle caps)
{
    juce::Path stroke;
    juce::PathStrokeType ((float) thickness, joints, caps)
        .createStrokedPath (stroke, toPath (polygons), juce::AffineTransform(), 1.0f);
    return combine (ClipType::Union, toPolygons (stroke), {}, FillRule::NonZero);
}

namespace
{

    /** One Sutherland-Hodgman pass: keeps the side of the line where inside() holds. */
    template <typename Inside, typename Crossing>
    PathD clipPass (const PathD& input, Inside inside, Crossing crossing)
    {
        PathD output;

        auto emit = [&output] (PointD p)
        {
            if (output.empty() || output.back() != p)
                output.push_back (p);
        };

        for (size_t i = 0; i < input.size(); ++i)
        {
            const auto& e = input[i];
            const auto& g = input[(i + 1) % input.size()];

            if (inside (e))
            {
                emit (e);

                if (! inside (g))
                    emit (crossing (e, g));
            }
            else if (inside (g))
            {
                emit (crossing (e, g));
            }
        }

        if (output.size() > 1 && output.back() == output.front())
            output.pop_back();

        return output;
    }

    /** The cores of one connectPieces call, each made on first use. */
    class CoreCache
    {
    public:
        CoreCache (const std::vector<PathsD>& piecesToUse, double widthToUse)
            : pieces (piecesToUse), width (widthToUse), cores (piecesToUse.size()), made (piecesToUse.size())
        {}

        const PathsD& core (size_t index)
        {
            if (! made[index])
            {
                cores[index] = pieceCore (pieces[index], width);
                made[index] = true;
            }

            return cores[index];
        }

    private:
        const std::vector<PathsD>& pieces;
        const double width;
        std::vector<PathsD> cores;
        std::vector<bool> made;
    };

    struct Candidate
    {
        double distanceSquared = farAway;
        juce::Point<float> onPiece, onJoined;
        size_t joinedPiece = 0;
    };

    /** Lowers the candidate of a loose piece by measuring it against a newly joined piece. */
    void measureAgainst (Candidate& candidate, const PathsD& loose, const PathsD& joined, size_t joinedIndex,
                         const std::function<bool()>& cancel)
    {
        for (auto& polygon : loose)
        {
            throwIfCancelled (cancel);
            const size_t stride = std::max<size_t> (1, polygon.size() / samplesPerPolygon);

            for (size_t k = 0; k < polygon.size(); k += stride)
            {
                const auto v = polygon[k];

                for (auto& other : joined)
                    forEachEdge (other, [&] (PointD s, PointD e)
                    {
                        const auto c = projectOnEdge (v, s, e);
                        const auto d = distanceSquared (c, v);

                        if (d < candidate.distanceSquared)
                            candidate = { d, toFloat (v), toFloat (c), joinedIndex };
                    });
            }
        }
    }

    /** Moves the ends of a join to where both pieces can carry a bar of the given width. */
    void refineJoin (SupportJoin& join, const std::vector<PathsD>& pieces, CoreCache& cores, double width)
    {
        const auto pieceA = (size_t) join.pieceA, pieceB = (size_t) join.pieceB;
        const auto zoneA = landingZone (pieces[pieceA], join.a, [&]() -> const PathsD& { return cores.core (pieceA); },
                                        landingReach, width);
        const auto zoneB = landingZone (pieces[pieceB], join.b, [&]() -> const PathsD& { return cores.core (pieceB); },
                                        landingReach, width);

        juce::Point<float> a1, b1;

        if (zoneA.primary.empty() || zoneB.primary.empty() || ! closestPoints (zoneA.primary, zoneB.primary, a1, b1))
            return;

        join.a = a1;
        join.b = b1;

        if (zoneA.secondary.empty() && zoneB.secondary.empty())
            return;

        // Linking the outline edges directly wins only when it saves more than a bridge width.
        auto& edgesA = zoneA.secondary.empty() ? zoneA.primary : zoneA.secondary;
        auto& edgesB = zoneB.secondary.empty() ? zoneB.primary : zoneB.secondary;
        juce::Point<float> a2, b2;

        if (closestPoints (edgesA, edgesB, a2, b2)
             && (double) a1.getDistanceFrom (b1) > width + (double) a2.getDistanceFrom (b2))
        {
            join.a = a2;
            join.b = b2;
        }
    }
}

//==============================================================================
std::vector<SupportJoin> connectPieces (const std::vector<PathsD>& pieces,
                                        const std::function<bool()>& cancel,
                                        double bridgeWidth)
{
    const size_t n = pieces.size();
    std::vector<SupportJoin> joins;

    if (n < 2)
        return joins;

    std::vector<Candidate> candidates (n);
    std::vector<bool> joined (n, false);
    std::vector<juce::Rectangle<double>> boxes;
    boxes.reserve (n);

    for (auto& piece : pieces)
        boxes.push_back (boundsOf (piece));

    CoreCache cores (pieces, bridgeWidth);
    joined[0] = true;
    size_t latest = 0;
    joins.reserve (n - 1);

    for (size_t step = 1; step < n; ++step)
    {
        throwIfCancelled (cancel);
        const auto& latestBox = boxes[latest];

        for (size_t j = 1; j < n; ++j)
        {
            if (joined[j])
                continue;

            // The boxes' gap is a lower bound of the distance: skip pieces already closer.
            const auto& box = boxes[j];
            const double gapX = std::max (0.0, std::max (latestBox.getX() - box.getRight(), box.getX() - latestBox.getRight()));
            const double gapY = std::max (0.0, std::max (latestBox.getY() - box.getBottom(), box.getY() - latestBox.getBottom()));

            if (candidates[j].distanceSquared <= gapX * gapX + gapY * gapY)
                continue;

            measureAgainst (candidates[j], pieces[j], pieces[latest], latest, cancel);
        }

        size_t nearest = n;

        for (size_t j = 1; j < n; ++j)
            if (! joined[j] && (nearest == n || candidates[j].distanceSquared < candidates[nearest].distanceSquared))
                nearest = j;

        if (nearest == n)
            break;

        const auto& candidate = candidates[nearest];
        SupportJoin join { candidate.onPiece, candidate.onJoined, nearest, candidate.joinedPiece, 1.0f };

        if (bridgeWidth > 0.0)
            refineJoin (join, pieces, cores, bridgeWidth);

        joins.push_back (join);
        joined[nearest] = true;
        latest = nearest;
    }

    return joins;
}

LandingZone landingZone (const PathsD& piece, juce::Point<float> p, const CoreSource& core,
                         double reach, double bridgeWidth)
{
    const double px = p.x, py = p.y;
    const double r1 = 2.0 * bridgeWidth + 1.0;
    const auto near = clipToRect (piece, nullptr, px - r1, py - r1, px + r1, py + r1);

    if (near.empty())
        return {};

    auto inset = insetByStroke (near, bridgeWidth);

    if (! inset.empty())
        return { std::move (inset), {} };

    // A piece that fits wholly in the window may be landed on anywhere.
    const auto box = boundsOf (piece);

    if (box.getX() >= px - r1 && box.getY() >= py - r1 && box.getRight() <= px + r1 && box.getBottom() <= py + r1)
        return { near, {} };

    // The piece's own outline near p; the window's sides are not outline.
    PathsD edges;

    for (auto& polygon : near)
        forEachEdge (polygon, [&] (PointD e, PointD g)
        {
            const bool onWindowSide = (e.x == g.x && (e.x == px - r1 || e.x == px + r1))
                                   || (e.y == g.y && (e.y == py - r1 || e.y == py + r1));

            if (! onWindowSide)
                edges.push_back ({ e, g });
        });

    if (edges.empty())
        edges.push_back ({ PointD { px, py } });

    const double r2 = bridgeWidth * reach + 1.0;
    auto far = combine (ClipType::Union, clipToRect (core(), nullptr, px - r2, py - r2, px + r2, py + r2),
                        {}, FillRule::NonZero);

    if (! far.empty())
        return { std::move (far), std::move (edges) };

    return { std::move (edges), {} };
}

PathsD pieceCore (const PathsD& piece, double bridgeWidth)
{
    const auto simplified = VeltraPolygonClipper::simplifyPaths (piece, coreSimplifyEpsilon, true);
    const auto band = strokeBand (simplified, bridgeWidth, juce::PathStrokeType::beveled, juce::PathStrokeType::butt);
    return combine (ClipType::Difference, simplified, band, FillRule::NonZero);
}

juce::Path barPath (juce::Point<float>& a, juce::Point<float>& b, bool extend, float width)
{
    juce::Path bar;
    const float length = a.getDistanceFrom (b);

    if (length <= shortestBar)
        return bar;

    if (extend)
    {
        const auto offset = (b - a) * barExtension / length;
        a -= offset;
        b += offset;
    }

    juce::Path line;
    line.startNewSubPath (a);
    line.lineTo (b);
    juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath (bar, line, juce::AffineTransform(), 1.0f);
    return bar;
}

PolygonBounds pathBounds (const PathsD& polygons)
{
    PolygonBounds bounds;
    bounds.reserve (polygons.size());

    for (auto& polygon : polygons)
        bounds.push_back (boundsOf ({ polygon }));

    return bounds;
}

PathsD clipToRect (const PathsD& polygons, const PolygonBounds* rectangles,
                   double xMin, double yMin, double xMax, double yMax)
{
    PathsD result;

    for (size_t i = 0; i < polygons.size(); ++i)
    {
        const auto& polygon = polygons[i];

        if (polygon.size() < 3)
            continue;

        const auto box = (rectangles != nullptr && i < rectangles->size()) ? (*rectangles)[i] : boundsOf ({ polygon });

        if (box.getRight() < xMin || box.getBottom() < yMin || box.getX() > xMax || box.getY() > yMax)
            continue;

        auto acrossX = [] (double side)
        {
            return [side] (PointD e, PointD g) { return PointD { side, e.y + (side - e.x) * (g.y - e.y) / (g.x - e.x) }; };
        };

        auto acrossY = [] (double side)
        {
            return [side] (PointD e, PointD g) { return PointD { e.x + (side - e.y) * (g.x - e.x) / (g.y - e.y), side }; };
        };

        auto clipped = clipPass (polygon, [=] (PointD p) { return p.x >= xMin; }, acrossX (xMin));

        if (! clipped.empty())
            clipped = clipPass (clipped, [=] (PointD p) { return p.x <= xMax; }, acrossX (xMax));

        if (! clipped.empty())
            clipped = clipPass (clipped, [=] (PointD p) { return p.y >= yMin; }, acrossY (yMin));

        if (! clipped.empty())
            clipped = clipPass (clipped, [=] (PointD p) { return p.y <= yMax; }, acrossY (yMax));

        if (clipped.size() >= 3 && std::abs (area (clipped)) > minClippedArea)
            result.push_back (std::move (clipped));
    }

    return result;
}

bool closestPoints (const PathsD& a, const PathsD& b, juce::Point<float>& onA, juce::Point<float>& onB)
{
    if (a.empty() || b.empty())
        return false;

    double best = farAway;
    PointD pointA, pointB;

    nearestPointToEdges (a, b, best, pointA, pointB);
    nearestPointToEdges (b, a, best, pointB, pointA);

    if (! (best < farAway))
        return false;

    onA = toFloat (pointA);
    onB = toFloat (pointB);
    return true;
}

PathsD insetByStroke (const PathsD& polygons, double thickness)
{
    const auto band = strokeBand (polygons, thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    return combine (ClipType::Difference, polygons, band, FillRule::NonZero);
}
}
