#include "geometry/VeltraBarFillets.h"

#include "foundation/KvParallelFor.h"

#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>

namespace VeltraSheetGeometry
{
namespace
{
    using Vec = juce::Point<double>;

    /** Reaches below this are too small for the polygon engine to give a clean fillet. */
    constexpr double smallestReach = 0.02;
    /** The first pass looks this many reaches around an end. */
    constexpr double firstReach = 3.0;
    /** Points of the ellipse that limits a closing. */
    constexpr int ellipsePoints = 48;
    /** The closing is shrunk by this much more before it becomes candidates, so they do not merely touch. */
    constexpr double closingMargin = 0.01;
    /** Room kept around the ellipse beyond what its erosion reaches, in frame units. */
    constexpr double erosionRoom = 0.5;
    /** Candidates smaller or thinner than these are noise of the polygon engine. */
    constexpr double smallestFilletArea = 0.001;
    constexpr double thinnestFillet = 0.015;
    /** How near the bar a candidate must come. */
    constexpr double touchDistance = 0.05;
    /** Width of the rim that makes a fillet overlap its material. */
    constexpr double rimWidth = 0.01;
    /** Open share: step between samples, and how far off the outline they sit. */
    constexpr double shareStep = 0.05;
    constexpr double shareOffset = 0.03;

    /**
        The frame of one bar end, stretched along the bar by a / b, in which the ellipse of
        reaches b (along) and a (across) is a disc of radius a: the elliptic closing is then
        a plain offset out and back.
    */
    struct EndFrame
    {
        Vec p, d, n;
        double stretch;

        EndFrame (const BridgeBar& bar, int i, double a, double b)
            : p (bar.ends[(size_t) i]), d (bar.directions[(size_t) i]), n (-d.y, d.x), stretch (a / b) {}

        Vec toFrame (Vec x) const noexcept     { return { (x - p).getDotProduct (d) * stretch, (x - p).getDotProduct (n) }; }
        Vec fromFrame (Vec f) const noexcept   { return p + d * (f.x / stretch) + n * f.y; }

        PathsD toFrame (const PathsD& polygons) const
        {
            return mapped (polygons, [this] (Vec x) { return toFrame (x); });
        }

        PathsD fromFrame (const PathsD& polygons) const
        {
            return mapped (polygons, [this] (Vec x) { return fromFrame (x); });
        }

    private:
        template <typename Mapping>
        static PathsD mapped (PathsD polygons, Mapping mapping)
        {
            for (auto& polygon : polygons)
                for (auto& point : polygon)
                {
                    const auto m = mapping (Vec { point.x, point.y });
                    point = { m.x, m.y };
                }

            return polygons;
        }
    };

    double barWidthOf (const BridgeBar& bar, const VeltraTextSheet& sheet) noexcept
    {
        return bar.barWidth > 0.0 ? bar.barWidth : sheet.bridgeMM;
    }

    bool isThin (const PathsD& candidate, double thinFactor, double barWidth)
    {
        return offsetPolygons (candidate, -thinFactor * barWidth / 2.0).empty();
    }

    /** The share of a candidate's outline that faces open space rather than material. */
    double openShare (const PathD& outline, const juce::Path& localMaterial)
    {
        const auto s = area (outline) > 0.0 ? 1.0 : -1.0;
        double open = 0.0, total = 0.0;

        for (size_t i = 0; i < outline.size(); ++i)
        {
            const Vec p { outline[i].x, outline[i].y };
            const auto& next = outline[(i + 1) % outline.size()];
            const Vec q { next.x, next.y };
            const auto edge = q - p;
            const auto length = edge.getDistanceFromOrigin();

            if (length < 1e-9)
                continue;

            const auto k = std::max (1, (int) std::ceil (length / shareStep));
            const Vec outward { edge.y * s * shareOffset / length, -edge.x * s * shareOffset / length };

            for (int t = 0; t < k; ++t)
            {
                const auto x = p + edge * ((t + 0.5) / k) + outward;
                const auto weight = length / k;
                total += weight;

                if (! localMaterial.contains ({ (float) x.x, (float) x.y }, 1.0f))
                    open += weight;
            }
        }

        return total > 0.0 ? open / total : 1.0;
    }

    /** Landed ends handed to each thread per batch: enough to keep every core busy between
        cancel polls, and batches few enough that little time goes waiting for each one's last end. */
    constexpr size_t endsPerThread = 16;

    /** One landed end of a bar waiting for its fillets, and what they add. */
    struct BarEnd
    {
        const BridgeBar* bar;
        int end;
        double a, b, barWidth;
        PathsD fillets, extra;
        std::exception_ptr failure;
    };

    /** The fillets of one landed end of a bar. */
    class EndFillets
    {
    public:
        EndFillets (const BridgeBar& bar, int end, double a, double b, double barWidth,
                    const BarContext& context, const PolygonBounds& bounds, PathsD& fillets, PathsD& extra)
            : bar (bar), end (end), a (a), b (b), barWidth (barWidth),
              context (context), bounds (bounds), fillets (fillets), extra (extra) {}

        void run()
        {
            const auto& w = context.weights;
            const auto region = filletRegion (bar, end, a, b, firstReach, barWidth, context.material, bounds);

            if (region.localMaterial.empty())
                return;

            for (const auto& candidate : components (region.candidates))
            {
                if (! touchesBar (bar, candidate))
                    continue;

                if (a > b && w.smallAreaFactor * a * b > std::abs (area (candidate.front()))
                    && openShare (candidate.front(), localMaterialPath (region)) >= w.openEdgeRatio)
                {
                    secondPass (candidate);
                    continue;
                }

                if (isThin (candidate, w.thinFactor, barWidth))
                    acceptFillet (fillets, extra, candidate, region.closing);
                else
                    secondPass (candidate);
            }
        }

    private:
        const juce::Path& localMaterialPath (const FilletRegion& region)
        {
            if (! materialPath)
                materialPath = toPath (region.localMaterial);

            return *materialPath;
        }

        /** Keeps only the thin pieces of a candidate that a smaller closing also adds. */
        void secondPass (const PathsD& candidate)
        {
            const auto& w = context.weights;

            if (! second)
            {
                const auto a2 = a > b ? b : w.secondScale * a;
                const auto b2 = a > b ? b : w.secondScale * b;
                second = filletRegion (bar, end, a2, b2, w.secondReach, barWidth, context.material, bounds);
            }

            const auto overlap = combine (ClipType::Intersection, second->candidates, candidate, FillRule::NonZero);

            for (const auto& piece : components (overlap))
                if (touchesBar (bar, piece) && isThin (piece, w.thinFactor, barWidth))
                    acceptFillet (fillets, extra, piece, second->closing);
        }

        const BridgeBar& bar;
        const int end;
        const double a, b, barWidth;
        const BarContext& context;
        const PolygonBounds& bounds;
        PathsD& fillets;
        PathsD& extra;

        std::optional<juce::Path> materialPath;
        std::optional<FilletRegion> second;
    };
}

FilletRegion filletRegion (const BridgeBar& bar, int i, double a, double b, double c,
                           double barWidth, const PathsD& material, const PolygonBounds& bounds)
{
    const EndFrame frame (bar, i, a, b);
    const auto alongReach = c * b + barWidth / 2.0;
    const auto rx = alongReach * frame.stretch;
    const auto ry = c * a + barWidth / 2.0;

    PathD ellipse;

    for (int k = 0; k < ellipsePoints; ++k)
    {
        const auto angle = k * juce::MathConstants<double>::pi / (ellipsePoints / 2);
        ellipse.push_back ({ rx * std::cos (angle), ry * std::sin (angle) });
    }

    const auto r = 2.0 * std::max (a, b) + std::max (ry, alongReach) + 0.5;
    FilletRegion region;
    region.localMaterial = unionOf (clipToRect (material, &bounds, frame.p.x - r, frame.p.y - r,
                                                frame.p.x + r, frame.p.y + r));

    if (region.localMaterial.empty())
        return {};

    // Only the closing inside the ellipse is used (the candidates, and rims just beside
    // them), and eroding a point there needs the grown material within a + margin of it:
    // the grown material is cut to the ellipse's box widened by that much, plus room, so
    // the costly erosions leave out what lies farther from the end.
    const auto reach = a + closingMargin + erosionRoom;
    const auto grown = unionOf (clipToRect (offsetPolygons (frame.toFrame (region.localMaterial), a), nullptr,
                                            -rx - reach, -ry - reach, rx + reach, ry + reach));
    auto limited = combine (ClipType::Intersection, { ellipse },
                            offsetPolygons (grown, -(a + closingMargin)), FillRule::NonZero);
    const auto closing = offsetPolygons (grown, -a);

    if (! bar.landed[(size_t) (1 - i)])
    {
        // Fillets of a landed end stop at the line through the unlanded one.
        const auto l = 2.0 * (rx + ry);
        const auto uo = frame.toFrame (bar.ends[(size_t) (1 - i)]).x;
        const auto x = i == 0 ? -l : l;
        const PathD halfPlane { { uo, -l }, { x, -l }, { x, l }, { uo, l } };
        limited = combine (ClipType::Intersection, limited, { halfPlane }, FillRule::NonZero);
    }

    region.candidates = combine (ClipType::Difference, frame.fromFrame (limited), region.localMaterial,
                                 FillRule::NonZero);
    region.closing = frame.fromFrame (closing);
    return region;
}

bool touchesBar (const BridgeBar& bar, const PathsD& candidate)
{
    if (candidate.empty())
        return false;

    const PathsD outline { candidate.front() };

    if (std::abs (area (outline.front())) < smallestFilletArea)
        return false;

    if (filterSlivers (outline, thinnestFillet).empty())
        return false;

    juce::Point<float> onCandidate, onBar;

    if (! closestPoints (outline, bar.outline, onCandidate, onBar))
        return false;

    return onCandidate.getDistanceFrom (onBar) <= (float) touchDistance;
}

void acceptFillet (PathsD& fillets, PathsD& extra, const PathsD& candidate, const PathsD& closing)
{
    append (fillets, candidate);

    if (candidate.empty())
        return;

    append (extra, combine (ClipType::Intersection, offsetPolygons ({ candidate.front() }, rimWidth),
                            closing, FillRule::NonZero));
}

PathsD finishBars (const std::vector<BridgeBar>& bars, const BarContext& context)
{
    const auto& w = context.weights;

    if (bars.empty() || w.acrossFactor * context.sheet.bridgeMM < smallestReach)
        return {};

    const auto bounds = pathBounds (context.material);
    PathsD fillets;

    // Every end works on its own neighbourhood of the material only, so a batch of ends
    // runs on all cores; their fillets and rims are then added in end order, as if the
    // ends had been filleted one after the other.
    const auto batchSize = (size_t) std::max (1, parallelThreadCount (std::numeric_limits<int>::max())) * endsPerThread;
    std::vector<BarEnd> batch;

    auto runBatch = [&]
    {
        parallelFor ((int) batch.size(), [&] (int index)
        {
            auto& e = batch[(size_t) index];

            try
            {
                EndFillets (*e.bar, e.end, e.a, e.b, e.barWidth, context, bounds, e.fillets, e.extra).run();
            }
            catch (...)
            {
                e.failure = std::current_exception();
            }
        });

        for (auto& e : batch)
        {
            append (fillets, e.fillets);
            append (context.extra, e.extra);

            if (e.failure != nullptr)
                std::rethrow_exception (e.failure);
        }

        batch.clear();
    };

    for (const auto& bar : bars)
    {
        throwIfCancelled (context.shouldCancel);

        const auto barWidth = barWidthOf (bar, context.sheet);
        const auto a = w.acrossFactor * barWidth;

        if (a < smallestReach)
            continue;

        const auto b = std::min (0.5 * bar.span, w.alongFactor * a);

        if (b < smallestReach)
            continue;

        for (int end = 0; end < 2; ++end)
            if (bar.landed[(size_t) end])
                batch.push_back ({ &bar, end, a, b, barWidth, {}, {}, nullptr });

        if (batch.size() >= batchSize)
            runBatch();
    }

    runBatch();

    if (fillets.empty())
        return {};

    return combine (ClipType::Intersection, unionOf (fillets), context.sheetPolygons, FillRule::NonZero);
}
}
