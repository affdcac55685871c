#include "geometry/VeltraBridgeShaping.h"
#include "geometry/VeltraPieceJoining.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace VeltraSheetGeometry
{
namespace
{
    using Vec = juce::Point<double>;

    /** How close to a long side of the bar an outline point must be to count as on it. */
    constexpr double sideTolerance = 0.005;
    /** Gaps shorter than this along the bridge are not worth a bar. */
    constexpr double minimumSpan = 0.1;
    /** How far beyond a gap we look for the material it lands on. */
    constexpr double landingProbe = 0.05;
    /** A gap edge this far off a straight line (in bar widths) is too ragged to bend towards. */
    constexpr double raggedEdge = 0.15;
    /** Turns this small are not worth a bend. */
    constexpr double smallestBend = 0.05;
    /** How much solver bridges reach beyond their ends. */
    constexpr double automaticReach = 0.01;

    /** A bridge's own frame: positions along it from its start a, and across it towards its left. */
    struct Frame
    {
        Vec origin, u, n;

        double along (Vec p) const noexcept    { return (p - origin).getDotProduct (u); }
        double across (Vec p) const noexcept   { return (p - origin).getDotProduct (n); }
        Vec at (double alongValue) const noexcept { return origin + u * alongValue; }
        Vec at (double alongValue, double acrossValue) const noexcept { return origin + u * alongValue + n * acrossValue; }
    };

    /** Lowest and highest along-position seen, for the whole gap or for one long side. */
    struct Extent
    {
        double low = std::numeric_limits<double>::max();
        double high = std::numeric_limits<double>::lowest();

        void include (double value) noexcept
        {
            low = std::min (low, value);
            high = std::max (high, value);
        }

        bool spans() const noexcept   { return high > low; }
        double length() const noexcept { return high - low; }
    };

    struct GapMeasure
    {
        Extent all, minusSide, plusSide;
    };

    Vec toVec (PointD p) noexcept               { return { p.x, p.y }; }
    PointD toPoint (Vec p) noexcept             { return { p.x, p.y }; }

    GapMeasure measure (const PathD& outline, const Frame& frame, double w)
    {
        GapMeasure m;

        for (const auto& point : outline)
        {
            const auto p = toVec (point);
            const auto along = frame.along (p);
            const auto across = frame.across (p);
            m.all.include (along);

            if (std::abs (std::abs (across) - w / 2.0) <= sideTolerance)
                (across <= 0.0 ? m.minusSide : m.plusSide).include (along);
        }

        return m;
    }

    bool materialAt (const juce::Path& nearPath, const Frame& frame, double along, double w)
    {
        for (auto k : { -w / 3.0, 0.0, w / 3.0 })
        {
            const auto p = frame.at (along, k);

            if (nearPath.contains ({ (float) p.x, (float) p.y }, 1.0f))
                return true;
        }

        return false;
    }

    /** The largest distance of the gap's start edge and end edge from the straight lines between their side points. */
    std::pair<double, double> edgeDeviations (const PathD& outline, const Frame& frame, const GapMeasure& m,
                                              double mid, double w)
    {
        double start = 0.0, end = 0.0;

        for (const auto& point : outline)
        {
            const auto p = toVec (point);
            const auto across = frame.across (p);

            if (std::abs (across) > w / 2.0 - sideTolerance)
                continue;

            const auto along = frame.along (p);
            const auto f = across / w + 0.5;

            if (along < mid)
                start = std::max (start, std::abs (along - (m.minusSide.low + f * (m.plusSide.low - m.minusSide.low))));
            else
                end = std::max (end, std::abs (along - (m.minusSide.high + f * (m.plusSide.high - m.minusSide.high))));
        }

        return { start, end };
    }

    Vec turned (Vec u, double angle) noexcept
    {
        const Vec n { -u.y, u.x };
        return u * std::cos (angle) + n * std::sin (angle);
    }

    PathD ribbonAround (const std::vector<Vec>& centre, double w)
    {
        PathD left, right;

        for (size_t i = 0; i < centre.size(); ++i)
        {
            const auto& p = centre[i];
            const auto previous = i > 0 ? centre[i - 1] : p;
            const auto next = i + 1 < centre.size() ? centre[i + 1] : p;
            const auto d = next - previous;
            const auto l = std::max (d.getDistanceFromOrigin(), 1e-9);
            const Vec side { -d.y * (w / 2.0) / l, d.x * (w / 2.0) / l };

            left.push_back (toPoint (p + side));
            right.push_back (toPoint (p - side));
        }

        left.insert (left.end(), right.rbegin(), right.rend());
        return left;
    }

    /**
        Tries to bend the crossing of one gap into a ribbon that meets both edges more
        squarely. On success adds the ribbon (less its side scraps) to bentParts and points
        the bar at the curve; otherwise leaves both alone.
    */
    void bendGap (BridgeBar& bar, const PathD& outline, const Frame& frame, const GapMeasure& m,
                  double w, const PathsD& near, PathsD& bentParts)
    {
        const auto s = (m.plusSide.low + m.minusSide.low) / 2.0;
        const auto t = (m.minusSide.high + m.plusSide.high) / 2.0;
        const auto mid = (s + t) / 2.0;
        const auto length = t - s;

        const auto [startDeviation, endDeviation] = edgeDeviations (outline, frame, m, mid, w);
        const auto g = juce::jlimit (0.0, 1.0, (length - 2.0 * w) / (4.0 * w));

        auto bendFor = [&] (double deviation, double skew)
        {
            if (deviation > raggedEdge * w)
                return 0.0;

            return juce::jlimit (-maxBridgeBend, maxBridgeBend, std::atan2 (skew, w) * g);
        };

        const auto startAngle = bendFor (startDeviation, m.minusSide.low - m.plusSide.low);
        const auto endAngle = bendFor (endDeviation, m.minusSide.high - m.plusSide.high);

        if (std::abs (startAngle) <= smallestBend && std::abs (endAngle) <= smallestBend)
            return;

        const auto p0 = frame.at (s);
        const auto p3 = frame.at (t);
        const auto d0 = turned (frame.u, startAngle);
        const auto d1 = turned (frame.u, endAngle);
        const auto h = std::min (4.0 * w, length / 3.0);
        const auto p1 = p0 + d0 * h;
        const auto p2 = p3 - d1 * h;

        const auto segments = juce::jlimit (12, 64, (int) std::ceil (4.0 * length));

        std::vector<Vec> centre;
        centre.push_back (p0 - d0 * w);

        for (int i = 0; i <= segments; ++i)
        {
            const auto x = (double) i / segments;
            const auto y = 1.0 - x;
            centre.push_back (p0 * (y * y * y) + p1 * (3.0 * y * y * x) + p2 * (3.0 * y * x * x) + p3 * (x * x * x));
        }

        centre.push_back (p3 + d1 * w);

        const PathsD ribbon { ribbonAround (centre, w) };
        PathsD carrying, scraps;

        for (auto& part : components (combine (ClipType::Difference, ribbon, near, FillRule::NonZero)))
        {
            // centre[0] is the lead-in, centre[1] and centre[segments + 1] the curve's ends.
            const auto carries = std::any_of (centre.begin() + 2, centre.begin() + segments + 1, [&] (Vec p)
            {
                return pointInPolygon (toPoint (p), part.front()) != PointInPolygonResult::IsOutside;
            });

            append (carries ? carrying : scraps, part);
        }

        if (carrying.empty())
            return;

        append (bentParts, scraps.empty() ? ribbon : combine (ClipType::Difference, ribbon, scraps, FillRule::NonZero));
        bar.outline = std::move (carrying);
        bar.ends = { p0, p3 };
        bar.directions = { d0, d1 };
    }

    PathD rectangleAcross (const Frame& frame, double from, double to, double w)
    {
        return { toPoint (frame.at (from, -w / 2.0)), toPoint (frame.at (to, -w / 2.0)),
                 toPoint (frame.at (to, w / 2.0)), toPoint (frame.at (from, w / 2.0)) };
    }
}

PathsD shapeBridges (const std::vector<BridgeSegment>& bridges,
                     const PathsD& material,
                     const VeltraTextSheet& sheet,
                     const CancelCallback& shouldCancel,
                     std::vector<BridgeBar>& bars)
{
    const auto bounds = pathBounds (material);
    std::vector<BridgeBar> collected;
    PathsD result;

    for (const auto& bridge : bridges)
    {
        throwIfCancelled (shouldCancel);

        const auto w = bridge.width > 0.0 ? bridge.width : sheet.bridgeMM;
        const auto difference = bridge.b - bridge.a;
        const auto length = difference.getDistanceFromOrigin();

        if (length <= 1e-4f)
            continue;

        auto barStart = bridge.a;
        auto barEnd = bridge.b;
        const auto bar = toPolygons (barPath (barStart, barEnd, bridge.automatic, (float) w));

        const Frame frame { { (double) bridge.a.x, (double) bridge.a.y },
                            { (double) difference.x / (double) length, (double) difference.y / (double) length },
                            { -(double) difference.y / (double) length, (double) difference.x / (double) length } };

        const auto near = clipToRect (material, &bounds,
                                      std::min (bridge.a.x, bridge.b.x) - 2.0 * w,
                                      std::min (bridge.a.y, bridge.b.y) - 2.0 * w,
                                      std::max (bridge.a.x, bridge.b.x) + 2.0 * w,
                                      std::max (bridge.a.y, bridge.b.y) + 2.0 * w);
        const auto nearPath = toPath (near);

        PathsD bentParts;
        std::vector<std::pair<double, double>> straightGaps;

        for (auto& gap : components (combine (ClipType::Difference, bar, near, FillRule::NonZero)))
        {
            const auto& outline = gap.front();
            const auto m = measure (outline, frame, w);
            const auto span = m.all.length();

            if (span < minimumSpan || std::abs (area (outline)) < span * w / 4.0)
            {
                // Too short or thin for a bar of its own, but should another gap of this
                // bridge be bent, this one must still be crossed or the bridge holds nothing.
                if (span >= 0.0)
                    straightGaps.emplace_back (m.all.low, m.all.high);

                continue;
            }

            BridgeBar pending;
            pending.ends = { frame.at (m.all.low), frame.at (m.all.high) };
            pending.directions = { frame.u, frame.u };
            pending.barWidth = w;
            pending.span = span;

            for (const auto* side : { &m.minusSide, &m.plusSide })
                if (side->spans())
                    pending.span = std::min (pending.span, side->length());

            pending.landed = { materialAt (nearPath, frame, m.all.low - landingProbe, w),
                               materialAt (nearPath, frame, m.all.high + landingProbe, w) };
            pending.outline = gap;

            if (m.minusSide.spans() && m.plusSide.spans() && pending.landed[0] && pending.landed[1])
                bendGap (pending, outline, frame, m, w, near, bentParts);

            if (pending.directions[0] == frame.u && pending.directions[1] == frame.u)
                straightGaps.emplace_back (m.all.low, m.all.high);

            collected.push_back (std::move (pending));
        }

        if (bentParts.empty())
        {
            append (result, unionOf (bar));
            continue;
        }

        // Once a gap is bent, the bar over material is left out: only ribbons and the
        // rectangles over the other gaps, each reaching one width into the material, remain.
        const auto reach = bridge.automatic ? automaticReach : 0.0;

        for (const auto& [low, high] : straightGaps)
            bentParts.push_back (rectangleAcross (frame, std::max (low - w, -reach),
                                                  std::min (high + w, (double) length + reach), w));

        append (result, unionOf (bentParts));
    }

    bars = std::move (collected);
    return result;
}
}
