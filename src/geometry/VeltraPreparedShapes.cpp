/*
 * Serves combined polygons from one process-wide store, so a request becomes a lookup, then a test
 * of how the placement changed, then either a transform of the kept points or a fresh normalize
 * whose result is stored. A sequence of parts is looked up as a whole first, and when that fails
 * it is rebuilt part by part through the single-outline path, so unchanged outlines still save
 * work there. The store's mutex covers only its lists; polygon work runs outside it, so two
 * threads that miss together may both combine the same outline, and the later one's entry stays.
 */
#include "geometry/VeltraPreparedShapes.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

namespace VeltraPreparedShapes
{
namespace
{
    using VeltraSheetGeometry::PathsD;

    // A traced photo's outlines run to a few hundred thousand points each; a handful of
    // layers' worth is kept, the least recently used going first.
    constexpr size_t maxEntries = 24;
    constexpr size_t maxPoints = 6000000;

    // Not altered once stored: readers hold it by shared pointer to const after the lock is
    // released, so eviction cannot pull it from under them.
    struct Entry
    {
        juce::String owner;
        juce::Path outline;
        juce::AffineTransform toSheet;
        PathsD polygons;
        size_t points = 0;
    };

    /** x' = xx x + xy y + dx, y' = yx x + yy y + dy, in double precision. */
    struct Affine
    {
        double xx = 1.0, xy = 0.0, dx = 0.0, yx = 0.0, yy = 1.0, dy = 0.0;

        static Affine of (const juce::AffineTransform& t) noexcept
        {
            // The order matches the field order above, each row's shift following its two factors.
            return { t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12 };
        }

        bool isTranslation() const noexcept { return xx == 1.0 && xy == 0.0 && yx == 0.0 && yy == 1.0; }
    };

    /** The map from the placement `from` to the placement `to`, when it only moves, turns
        or resizes within the carried range; nothing for a mirror or a stronger change. */
    std::optional<Affine> changeBetween (const juce::AffineTransform& from, const juce::AffineTransform& to)
    {
        // The same turn and size is a plain move, carried exactly.
        if (from.mat00 == to.mat00 && from.mat01 == to.mat01 && from.mat10 == to.mat10 && from.mat11 == to.mat11)
            return Affine { 1.0, 0.0, (double) to.mat02 - (double) from.mat02, 0.0, 1.0, (double) to.mat12 - (double) from.mat12 };

        const auto f = Affine::of (from), t = Affine::of (to);
        const auto det = f.xx * f.yy - f.xy * f.yx;

        // A placement flattened to a line or a point has no inverse to carry from.
        if (! std::isfinite (det) || std::abs (det) < 1.0e-12)
            return std::nullopt;

        // to . from^-1
        const double ixx = f.yy / det, ixy = -f.xy / det, iyx = -f.yx / det, iyy = f.xx / det;
        Affine r;
        r.xx = t.xx * ixx + t.xy * iyx;
        r.xy = t.xx * ixy + t.xy * iyy;
        r.yx = t.yx * ixx + t.yy * iyx;
        r.yy = t.yx * ixy + t.yy * iyy;
        // The shift is whatever is left once the linear part has moved the old origin, so the old
        // origin lands exactly where the new placement puts it.
        r.dx = t.dx - (r.xx * f.dx + r.xy * f.dy);
        r.dy = t.dy - (r.yx * f.dx + r.yy * f.dy);

        // Its singular values bound how much any length grows or shrinks.
        const auto rDet = r.xx * r.yy - r.xy * r.yx;
        // The squared singular values are e plus and minus the spread. Stretching x by 2 and
        // leaving y gives e = 2.5 and a determinant of 2, so the spread is 1.5, the largest 2 and
        // the smallest 1, which is still carried. The clamps to zero catch rounding, as a pure
        // turn makes e and the determinant equal.
        const auto e = 0.5 * (r.xx * r.xx + r.xy * r.xy + r.yx * r.yx + r.yy * r.yy);
        const auto spread = std::sqrt (std::max (0.0, e * e - rDet * rDet));
        const auto largest = std::sqrt (e + spread), smallest = std::sqrt (std::max (0.0, e - spread));

        // Written as a negated test so that a NaN determinant is refused along with a mirror's
        // negative one. Uneven stretch and shear pass too while both singular values stay in
        // range.
        if (! (rDet > 0.0) || ! std::isfinite (largest) || largest > maxCarriedScale || smallest < 1.0 / maxCarriedScale)
            return std::nullopt;

        return r;
    }

    PathsD carriedBy (const PathsD& polygons, const Affine& change)
    {
        // Works on a copy, since other threads may be reading the kept polygons.
        auto result = polygons;

        for (auto& polygon : result)
        {
            if (change.isTranslation())
            {
                for (auto& p : polygon)
                {
                    p.x += change.dx;
                    p.y += change.dy;
                }
            }
            else
            {
                for (auto& p : polygon)
                    p = { change.xx * p.x + change.xy * p.y + change.dx, change.yx * p.x + change.yy * p.y + change.dy };
            }
        }

        return result;
    }

    size_t pointCount (const PathsD& polygons) noexcept
    {
        size_t n = 0;
        for (const auto& polygon : polygons)
            n += polygon.size();
        return n;
    }

    /** The same change within the engine's grid over a sheet's reach. */
    bool sameChange (const Affine& a, const Affine& b) noexcept
    {
        // Linear differences grow with the coordinate they multiply: 1e-6 at 1000 units from the
        // origin is already a shift of 1e-3, hence the tighter bound.
        constexpr double linearTolerance = 1.0e-6, shiftTolerance = 1.0e-3;
        return std::abs (a.xx - b.xx) <= linearTolerance && std::abs (a.xy - b.xy) <= linearTolerance
            && std::abs (a.yx - b.yx) <= linearTolerance && std::abs (a.yy - b.yy) <= linearTolerance
            && std::abs (a.dx - b.dx) <= shiftTolerance && std::abs (a.dy - b.dy) <= shiftTolerance;
    }

    // A finished region with the parts it was made from, in order, at the placements they had
    // then.
    struct Group
    {
        std::vector<Part> parts;
        PathsD polygons;
    };

    constexpr size_t maxGroups = 8;

    // These two let sameOutlines compare a group with a list of parts or with a list of pointers
    // to them.
    const Part& partOf (const Part& part) noexcept    { return part; }
    const Part& partOf (const Part* part) noexcept    { return *part; }

    class Store
    {
    public:
        std::shared_ptr<const Entry> find (const juce::String& owner, const juce::Path& outline)
        {
            const std::lock_guard<std::mutex> lock (mutex);

            for (auto it = entries.begin(); it != entries.end(); ++it)
            {
                if ((*it)->owner == owner && (*it)->outline == outline)
                {
                    entries.splice (entries.begin(), entries, it);
                    return entries.front();
                }
            }

            return nullptr;
        }

        void keep (std::shared_ptr<const Entry> entry)
        {
            // Refusing an oversized entry here also means the trimming below stops before it
            // reaches the entry just added at the front.
            if (entry->points > maxPoints)
                return;

            const std::lock_guard<std::mutex> lock (mutex);

            // One entry per owner: its newest outline and placement stand for it.
            entries.remove_if ([&] (const std::shared_ptr<const Entry>& e) { return e->owner == entry->owner; });
            entries.push_front (std::move (entry));

            auto total = (size_t) 0;
            for (const auto& e : entries)
                total += e->points;

            while (entries.size() > maxEntries || total > maxPoints)
            {
                total -= entries.back()->points;
                entries.pop_back();
            }
        }

        template <typename Parts>
        static bool sameOutlines (const Group& group, const Parts& parts)
        {
            if (group.parts.size() != parts.size())
                return false;

            // Placements are left out on purpose: the caller decides whether a difference there
            // can be carried.
            for (size_t i = 0; i < parts.size(); ++i)
                if (group.parts[i].subtract != partOf (parts[i]).subtract || group.parts[i].owner != partOf (parts[i]).owner
                     || group.parts[i].outline != partOf (parts[i]).outline)
                    return false;

            return true;
        }

        std::shared_ptr<const Group> findGroup (const std::vector<const Part*>& parts)
        {
            const std::lock_guard<std::mutex> lock (mutex);

            for (auto it = groups.begin(); it != groups.end(); ++it)
            {
                if (sameOutlines (**it, parts))
                {
                    groups.splice (groups.begin(), groups, it);
                    return groups.front();
                }
            }

            return nullptr;
        }

        // The point limit applies to each group by itself; together they are bounded only by their
        // number.
        void keepGroup (std::shared_ptr<const Group> group)
        {
            if (pointCount (group->polygons) > maxPoints)
                return;

            const std::lock_guard<std::mutex> lock (mutex);
            groups.remove_if ([&] (const std::shared_ptr<const Group>& g) { return sameOutlines (*g, group->parts); });
            groups.push_front (std::move (group));

            while (groups.size() > maxGroups)
                groups.pop_back();
        }

        void clear()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            entries.clear();
            groups.clear();
        }

    private:
        std::mutex mutex;
        std::list<std::shared_ptr<const Entry>> entries;
        std::list<std::shared_ptr<const Group>> groups;
    };

    Store& store()
    {
        static Store instance;
        return instance;
    }

    std::atomic<std::int64_t> carriedCount { 0 }, combinedCount { 0 };
}

PathsD combined (const juce::String& owner, const juce::Path& outline, const juce::AffineTransform& toSheet)
{
    const auto fresh = [&]
    {
        auto placed = outline;
        placed.applyTransform (toSheet);
        ++combinedCount;
        return VeltraSheetGeometry::normalize (placed);
    };

    if (owner.isEmpty())
        return fresh();

    if (auto entry = store().find (owner, outline))
    {
        // The change is measured from the placement that was really combined, and carrying does
        // not update the entry, so rounding does not build up over many moves. Two enlargements by
        // 1.5 make 2.25 against the entry, so the second is combined anew and replaces it.
        if (const auto change = changeBetween (entry->toSheet, toSheet))
        {
            ++carriedCount;
            return carriedBy (entry->polygons, *change);
        }
    }

    auto polygons = fresh();

    auto entry = std::make_shared<Entry>();
    entry->owner = owner;
    entry->outline = outline;
    entry->toSheet = toSheet;
    entry->polygons = polygons;
    entry->points = pointCount (polygons);
    store().keep (std::move (entry));
    return polygons;
}

PathsD combinedSequence (const std::vector<const Part*>& parts)
{
    const auto owned = std::none_of (parts.begin(), parts.end(), [] (const Part* part) { return part->owner.isEmpty(); });

    // An empty list counts as owned, so the emptiness test is what protects the calls to front()
    // below.
    if (auto group = owned ? store().findGroup (parts) : nullptr; group != nullptr && ! parts.empty())
    {
        auto change = changeBetween (group->parts.front().toSheet, parts.front()->toSheet);

        // The first part's change stands for the group only if all the others share it. If one
        // part moves by 5 and another by 6, their overlap differs and the region must be made
        // again.
        for (size_t i = 1; i < parts.size() && change.has_value(); ++i)
        {
            const auto own = changeBetween (group->parts[i].toSheet, parts[i]->toSheet);

            if (! own.has_value() || ! sameChange (*own, *change))
                change.reset();
        }

        if (change.has_value())
        {
            ++carriedCount;
            return carriedBy (group->polygons, *change);
        }
    }

    using namespace VeltraSheetGeometry;
    PathsD region, run;

    const auto flush = [&] (bool subtract)
    {
        if (! run.empty())
            region = combine (subtract ? ClipType::Difference : ClipType::Union, region, run, FillRule::NonZero);

        run.clear();
    };

    for (size_t i = 0; i < parts.size(); ++i)
    {
        // The run is closed with the side of the parts already in it, before the new part joins.
        // Add A, add B, cut C, add D gives a union of A and B, a difference with C, then the last
        // flush after the loop adds D. A cut at the very start removes from nothing and has no
        // effect.
        if (i > 0 && parts[i]->subtract != parts[i - 1]->subtract)
            flush (parts[i - 1]->subtract);

        append (run, combined (parts[i]->owner, parts[i]->outline, parts[i]->toSheet));
    }

    if (! parts.empty())
        flush (parts.back()->subtract);

    // Counts the region itself, on top of what each part counted: three owned parts with one new
    // outline add two to combined and two to carried.
    ++combinedCount;

    if (! owned)
        return region;

    auto group = std::make_shared<Group>();

    // Copies the parts, as the caller's pointers need not outlive this call.
    for (const auto* part : parts)
        group->parts.push_back (*part);

    group->polygons = region;
    store().keepGroup (std::move (group));
    return region;
}

Counts counts() noexcept
{
    // The two loads are separate, so calls running meanwhile can fall between them.
    return { carriedCount.load(), combinedCount.load() };
}

void clear()
{
    // The counts keep running; only the kept shapes go.
    store().clear();
}
}
