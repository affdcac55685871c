/*
 * Turns box walls, spacers, a backdrop, jig layers and design sheets into nest items and lays
 * these on pieces of material in shelves, taking the first sheet with room. Parts pass through
 * planning, an optional jig filter, nesting and packing; design sheets build their own items and
 * are packed twice at most. The stages are tied by position: a piece names its group by index and
 * a placement names its item by index, so those lists must keep their order between stages. Inside
 * the packer, a tree of summaries of the open sheets only narrows the search, and the shelf test
 * has the final say. The counting step runs the same path with simplified outlines and writes its
 * totals into the plan, whose material size and part counts must already be set.
 */
#include "export/VeltraMaterialPacking.h"

#include "design/layer/VeltraEffect.h"
#include "export/VeltraBoxAssembly.h"
#include "export/VeltraBoxParts.h"
#include "export/VeltraDesignWalks.h"
#include "export/VeltraSvgExportOptions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>

using namespace VeltraMaterialLayout;

namespace
{
    // Groups are told apart by this text, so it has to equal the label that jigParts gives its
    // groups; with any other label, jig layers would be nested and counted as ordinary parts.
    const juce::String jigLabel { "Jig" };

    // Outline and engraving take the same transform, or the marks would shift against the cut.
    void moveTo (VeltraNestPiece& piece, const juce::AffineTransform& t)
    {
        piece.outline.applyTransform (t);
        piece.engraving.applyTransform (t);
    }

    // Only the outline sets the origin, so engraving that reaches past it can end up at negative
    // coordinates. An outline starting at (-3, 5) gives a shift of (3, -5).
    juce::AffineTransform toOrigin (const juce::Path& outline)
    {
        const auto b = outline.getBounds();
        return juce::AffineTransform::translation (-b.getX(), -b.getY());
    }

    // A row of items side by side. The used width includes the gap after the last item, so it is
    // also the x where the next item goes.
    struct Shelf
    {
        double top = 0.0, height = 0.0, used = 0.0;
    };

    // What an open sheet can still take: the least used shelf, the tallest shelf, where the
    // last shelf (which may still grow) starts and where a new shelf would start. Together
    // they rule a sheet out for an item without looking at its shelves. The tests are the
    // placement's own sums, so rounding never rules out a sheet the placement would take.
    struct SheetRoom
    {
        // Infinity is neutral for the minimums, and its negative for the maximum. A room left at
        // these values refuses an item, since infinity plus a size is never within the usable
        // area.
        static constexpr double none = std::numeric_limits<double>::infinity();
        double leastUsed = none, tallestShelf = -none, lastShelfTop = none, nextShelf = none;

        // True means only "worth trying", because the figures may come from different shelves.
        // With a usable width of 300 and shelves of used 50, height 10 and used 290, height 100, a
        // 40 x 60 item passes on 50 and 100, though neither shelf can take it as it stands.
        bool mayTake (double w, double h, double usableWidth, double usableHeight) const
        {
            return nextShelf + h <= usableHeight
                || (w + leastUsed <= usableWidth && (h <= tallestShelf || lastShelfTop + h <= usableHeight));
        }

        // Exact comparison is intended: the index stops climbing when a room is unchanged, and a
        // near match would leave outdated figures above.
        bool operator== (const SheetRoom& o) const
        {
            return leastUsed == o.leastUsed && tallestShelf == o.tallestShelf
                && lastShelfTop == o.lastShelfTop && nextShelf == o.nextShelf;
        }
    };

    // Shelves run from top to bottom, and the next shelf's start already includes the gap below
    // the last one. The placed count serves to reserve space for the finished sheet.
    struct OpenSheet
    {
        std::vector<Shelf> shelves;
        double nextShelf = 0.0;
        size_t placed = 0;

        SheetRoom room() const
        {
            SheetRoom r;
            r.nextShelf = nextShelf;

            for (const auto& shelf : shelves)
            {
                r.leastUsed = std::min (r.leastUsed, shelf.used);
                // The tolerance goes in here because the placement compares against height plus
                // tolerance; adding it elsewhere could round differently.
                r.tallestShelf = std::max (r.tallestShelf, shelf.height + tolerance);
            }

            if (! shelves.empty())
                r.lastShelfTop = shelves.back().top;

            return r;
        }
    };

    // Width and height as laid on the material, so already swapped when the item is rotated; the
    // item number points into the caller's list.
    struct Fitting { double w, h; int item; bool rotated; };

    // A key whose unsigned order is the reverse of the number's order (-0 as +0).
    std::uint64_t descendingKey (double value)
    {
        // Adding zero turns -0 into +0, whose bits differ although the numbers are equal.
        value += 0.0;
        std::uint64_t bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        // Negative doubles have bits that grow as the number falls, so they are inverted; the
        // others get the top bit set, which puts them above the negatives. The last inversion
        // reverses the order: 1.0 gives 0x400FFFFFFFFFFFFF and 2.0 gives 0x3FFFFFFFFFFFFFFF, so
        // 2.0 sorts first.
        const auto ascending = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t { 1 } << 63);
        return ~ascending;
    }

    /** Tallest first, then widest, equal ones in their given order: what a stable sort on
        (h, w) gives, by bytes of the keys from the last, so the cost per item does not grow
        with the count. Bytes that every key shares are skipped, and each pass counts the
        next pass's bytes while it moves the items, so the items are read once per pass. */
    void sortTallestFirst (std::vector<Fitting>& fitting)
    {
        // The first item is read below as the reference key, so an empty list must leave here.
        if (fitting.size() < 2)
            return;

        struct Pass { double Fitting::* value; int shift; };
        // Sixteen is the most there can be: eight key bytes for each of the two sizes.
        Pass passes[16];
        int passCount = 0;

        {
            // Each key is compared with the first one and the differing bits are gathered. A byte
            // that stays zero is the same in all keys and could not change the order.
            const auto h0 = descendingKey (fitting[0].h), w0 = descendingKey (fitting[0].w);
            std::uint64_t hDiff = 0, wDiff = 0;

            for (const auto& f : fitting)
            {
                hDiff |= descendingKey (f.h) ^ h0;
                wDiff |= descendingKey (f.w) ^ w0;
            }

            // Width passes come before height passes, and low bytes before high ones. Each pass
            // keeps the order of equal bytes, so the last passes weigh most: height decides and
            // width only breaks ties.
            for (int shift = 0; shift < 64; shift += 8)
                if (((wDiff >> shift) & 0xff) != 0)
                    passes[passCount++] = { &Fitting::w, shift };

            for (int shift = 0; shift < 64; shift += 8)
                if (((hDiff >> shift) & 0xff) != 0)
                    passes[passCount++] = { &Fitting::h, shift };
        }

        // All items have the same size, so their order stands; there is also no first pass to
        // count for below.
        if (passCount == 0)
            return;

        auto digit = [] (const Fitting& f, const Pass& p)
        {
            return (size_t) ((descendingKey (f.*(p.value)) >> p.shift) & 0xff);
        };

        std::vector<Fitting> scratch (fitting.size());
        // Counts are stored one place up, so a running sum turns them into start positions. Bytes
        // 2, 0, 2 count as start[1] = 1 and start[3] = 2, and sum to start[0] = 0, start[1] = 1,
        // start[2] = 1: byte 0 goes to slot 0 and the two 2s to slots 1 and 2.
        std::uint32_t starts[2][257] = {};

        for (const auto& f : fitting)
            ++starts[0][digit (f, passes[0]) + 1];

        for (int p = 0; p < passCount; ++p)
        {
            auto& start = starts[p % 2];
            auto& next = starts[(p + 1) % 2];

            for (int b = 1; b < 257; ++b)
                start[b] += start[b - 1];

            if (p + 1 < passCount)
            {
                // This table still holds the positions of an earlier pass, so it has to be cleared
                // before counting.
                std::fill (std::begin (next), std::end (next), 0u);

                for (const auto& f : fitting)
                {
                    // Reading forwards and advancing the start after each write is what keeps
                    // equal items in their order.
                    scratch[start[digit (f, passes[p])]++] = f;
                    // The next pass's counts do not depend on the items' order, so they can be
                    // taken before the move is complete.
                    ++next[digit (f, passes[p + 1]) + 1];
                }
            }
            else
            {
                for (const auto& f : fitting)
                    scratch[start[digit (f, passes[p])]++] = f;
            }

            // The newest order is back in the caller's vector after each pass, whether the number
            // of passes is odd or even.
            fitting.swap (scratch);
        }
    }

    /** Eight sheets' rooms field by field, so that one pass without a branch per sheet tells
        which of them may take an item. The pass reads the fields two lanes at a time; single
        entries are written and read as scalars. */
    struct RoomGroup
    {
        static constexpr size_t size = 8;
        double leastUsed[size], tallestShelf[size], lastShelfTop[size], nextShelf[size];

        RoomGroup()
        {
            // Unused slots refuse items, so a partly filled group needs no count of its own.
            std::fill (std::begin (leastUsed), std::end (leastUsed), SheetRoom::none);
            std::fill (std::begin (tallestShelf), std::end (tallestShelf), -SheetRoom::none);
            std::fill (std::begin (lastShelfTop), std::end (lastShelfTop), SheetRoom::none);
            std::fill (std::begin (nextShelf), std::end (nextShelf), SheetRoom::none);
        }

        SheetRoom at (size_t slot) const
        {
            return { leastUsed[slot], tallestShelf[slot], lastShelfTop[slot], nextShelf[slot] };
        }

        void put (size_t slot, const SheetRoom& room)
        {
            leastUsed[slot] = room.leastUsed;
            tallestShelf[slot] = room.tallestShelf;
            lastShelfTop[slot] = room.lastShelfTop;
            nextShelf[slot] = room.nextShelf;
        }

        /** The best figures of the eight: the least used shelf, the tallest shelf, and so on. */
        SheetRoom joined() const
        {
            auto lowest = [] (const double (&v)[size])
            {
                return std::min (std::min (std::min (v[0], v[1]), std::min (v[2], v[3])),
                                 std::min (std::min (v[4], v[5]), std::min (v[6], v[7])));
            };

            auto highest = [] (const double (&v)[size])
            {
                return std::max (std::max (std::max (v[0], v[1]), std::max (v[2], v[3])),
                                 std::max (std::max (v[4], v[5]), std::max (v[6], v[7])));
            };

            // Each figure is the one that makes mayTake easiest to pass. A refusal by the joined
            // room therefore holds for all eight slots, while an acceptance may be a false
            // promise.
            return { lowest (leastUsed), highest (tallestShelf), lowest (lastShelfTop), lowest (nextShelf) };
        }

        /** Bit i: slot i may take a w x h item, by SheetRoom::mayTake's sums. */
        unsigned takers (double w, double h, double usableWidth, double usableHeight) const
        {
            // These are GCC and Clang vector types. Comparing two of them gives -1 or 0 per lane,
            // which the bit tests below rely on.
            typedef double Pair __attribute__ ((vector_size (2 * sizeof (double))));
            typedef std::int64_t PairFlags __attribute__ ((vector_size (2 * sizeof (double))));

            auto pair = [] (const double* v)
            {
                Pair p;
                // The copy loads two doubles without asking for 16-byte alignment, which the plain
                // double arrays do not promise.
                std::memcpy (&p, v, sizeof (p));
                return p;
            };

            unsigned bits = 0;

            for (size_t k = 0; k < size; k += 2)
            {
                // The same sums as in SheetRoom::mayTake, joined with bitwise operators because
                // both lanes are worked out at once. A change to one of the two tests must be made
                // in the other as well.
                const PairFlags t = (pair (nextShelf + k) + h <= usableHeight)
                                  | ((w + pair (leastUsed + k) <= usableWidth)
                                     & ((h <= pair (tallestShelf + k)) | (pair (lastShelfTop + k) + h <= usableHeight)));
                // A true lane has all bits set, so the masks pick bit 0 for the first and bit 1
                // for the second. With k = 4 and both true, 3 shifted by 4 marks slots 4 and 5.
                bits |= (unsigned) ((t[0] & 1) | (t[1] & 2)) << k;
            }

            return bits;
        }
    };

    /** The open sheets' rooms in groups of eight; above them each group's joined room, again in
        groups of eight, up to a single group. First fit looks at eight entries a level down
        from the top, and a change climbs only while it changes a joined room. */
    class OpenSheetIndex
    {
    public:
        // Both limits must be the ones the placement tests against, tolerance included, or the
        // index could hide a sheet that has room.
        OpenSheetIndex (double usableWidth, double usableHeight) : uw (usableWidth), uh (usableHeight) {}

        /** Sheets are set in order: `sheet` is at most the count so far. */
        void set (size_t sheet, const SheetRoom& room)
        {
            count = std::max (count, sheet + 1);
            auto entry = sheet;
            auto joined = room;

            for (auto& groups : levels)
            {
                const auto g = entry / RoomGroup::size, slot = entry % RoomGroup::size;

                // Sheets arrive in order, so a level lacks at most one group, the one just past
                // its end. If the entry already holds this room, nothing above it can change and
                // the climb ends.
                if (g == groups.size())
                    groups.emplace_back();
                else if (groups[g].at (slot) == joined)
                    return;

                groups[g].put (slot, joined);
                joined = groups[g].joined();
                entry = g;
            }

            // The top outgrew one group: a level above joins its two.
            if (levels.back().size() > 1)
            {
                // Setting the ninth sheet, index 8, starts a second group on the lowest level;
                // this adds a level whose slots 0 and 1 stand for the two groups.
                std::vector<RoomGroup> above (1);

                for (size_t g = 0; g < levels.back().size(); ++g)
                    above[0].put (g, levels.back()[g].joined());

                joined = above[0].joined();
                levels.push_back (std::move (above));
            }

            // Reached only when the change climbed all the way, so this stays the joined room of
            // the whole index and lets a search fail with one test.
            top = joined;
        }

        /** The first sheet at or after `from` that may take a w x h item, or -1. A joined room
            holds the best figures of several sheets, so it may promise what no one sheet has:
            the search then goes on past that group. */
        long firstFrom (size_t from, double w, double h) const
        {
            if (from >= count || ! top.mayTake (w, h, uw, uh))
                return -1;

            // The highest entry whose first sheet is `from`; from there on, in sheet order.
            size_t level = 0, entry = from;

            // An entry that is first in its group can be replaced by the parent, which covers the
            // same sheets and more after them. Starting at sheet 64 with three levels gives entry
            // 8, then entry 1 on the third.
            while (entry % RoomGroup::size == 0 && level + 1 < levels.size())
            {
                entry /= RoomGroup::size;
                ++level;
            }

            for (;;)
            {
                // Up until a group holds a taker at or after the entry...
                unsigned takers = 0;

                // Going up moves on to the entry after the current group's parent, as the group
                // itself has been searched. From entry 13, in group 1, the search goes on at entry
                // 2 one level up, which covers sheets 16 to 23.
                for (;; ++level, entry = entry / RoomGroup::size + 1)
                {
                    if (level == levels.size())
                        return -1;

                    const auto& groups = levels[level];

                    // The step up can point just past the last group of a level; nothing lies
                    // there, so the climb continues.
                    if (entry / RoomGroup::size < groups.size())
                    {
                        // The mask drops slots before the entry: entry 13 is slot 5, so only slots
                        // 5 to 7 remain. Without it the caller could be given a sheet it has
                        // already tried.
                        takers = groups[entry / RoomGroup::size].takers (w, h, uw, uh) & (~0u << (entry % RoomGroup::size));

                        if (takers != 0)
                            break;
                    }
                }

                entry = entry / RoomGroup::size * RoomGroup::size + (size_t) __builtin_ctz (takers);

                // ...then down to the first sheet under it.
                while (level > 0)
                {
                    --level;
                    entry *= RoomGroup::size;
                    takers = levels[level][entry / RoomGroup::size].takers (w, h, uw, uh);

                    // The joined room promised more than its members hold, so this branch has no
                    // candidate.
                    if (takers == 0)
                        break;

                    entry += (size_t) __builtin_ctz (takers);
                }

                if (takers != 0)
                    return entry < count ? (long) entry : -1;

                // The entry is the first slot of the group that failed, so adding eight goes to
                // the next group on the same level: after 16 to 23 comes 24.
                entry += RoomGroup::size;
            }
        }

    private:
        double uw, uh;
        size_t count = 0;
        SheetRoom top;
        // One empty level exists from the start, so there is a lowest level for the first sheet to
        // enter.
        std::vector<std::vector<RoomGroup>> levels = std::vector<std::vector<RoomGroup>> (1);
    };
}

// Only spacers and backdrop have an exact form to ask for. The order of the joined groups matters,
// since pieces later refer to groups by position.
std::vector<VeltraPartGroup> planPartGroups (const VeltraExportView& view, const VeltraSvgExportOptions& options,
                                             const VeltraLightboxPlan& plan, bool exact, bool& ok)
{
    const auto t = options.materialMM;
    const auto spacers = spacerParts (view, plan, exact);
    const auto backdrop = backdropParts (view, plan, exact, t);
    const auto walls = boxWallParts (view, options.box, plan, t);
    const auto jig = jigParts (view, plan, t);

    // False when the plan calls for spacer layers or a backdrop and none were made. Walls and jig
    // have no say in it.
    ok = (plan.spacerLayers > 0 && spacers.empty()) ? false : (! plan.hasBackdrop || ! backdrop.empty());

    std::vector<VeltraPartGroup> groups;

    for (const auto* list : { &walls, &spacers, &backdrop, &jig })
        groups.insert (groups.end(), list->begin(), list->end());

    return groups;
}

// Groups keep their relative order but get new positions, so pieces nested from the result index
// this list and not the one passed in.
std::vector<VeltraPartGroup> filterJigGroups (const std::vector<VeltraPartGroup>& groups, bool wantJig)
{
    std::vector<VeltraPartGroup> result;

    for (const auto& g : groups)
        if ((g.label == jigLabel) == wantJig)
            result.push_back (g);

    return result;
}

std::vector<VeltraNestItem> nestPartGroups (const std::vector<VeltraPartGroup>& groups, const VeltraLightboxPlan& plan)
{
    std::vector<VeltraNestItem> items;
    const auto a = (float) plan.jigArmWidth;
    const auto s = a + (float) plan.jigArmLength;
    // The step between nested jig layers: one arm's width plus the cutting gap, so that the next
    // layer's arm clears the previous one.
    const auto p = a + (float) gapMM;

    for (size_t gi = 0; gi < groups.size(); ++gi)
    {
        const auto& group = groups[gi];
        const bool isJig = group.label == jigLabel;
        // At least one part per nest, otherwise the loop below would not advance.
        const auto per = isJig ? std::max (plan.jigPerNest, 1) : 1;
        const bool orientLikeSheet = group.label == "Walls" || (group.label == "Spacers" && plan.spacerKind != 1);

        for (size_t start = 0; start < group.parts.size(); start += (size_t) per)
        {
            // The last nest may be short: five layers at two per nest give 2, 2 and 1.
            const auto end = std::min (group.parts.size(), start + (size_t) per);
            VeltraNestItem item;
            juce::Rectangle<float> extent;

            for (auto k = start; k < end; ++k)
            {
                const auto& part = group.parts[k];
                VeltraNestPiece piece { (int) gi, part.id, part.name, part.outline, part.engraving };
                auto placement = toOrigin (part.outline);

                if (k > start)
                {
                    const auto step = (float) (k - start);
                    // In a pair the second layer is turned half round and moved back into view.
                    // With arm width 20, arm length 80 and a gap of 2, s is 100 and p is 22, so a
                    // 100 x 100 layer lands at x 22 to 122 and y 0 to 100. This shift ignores the
                    // step, so pairs need a nest of no more than two. Otherwise the layers step
                    // diagonally: 22, then 44, both ways.
                    placement = plan.jigPairs
                                  ? placement.scaled (-1.0f, -1.0f).translated (s + p, s)
                                  : placement.translated (step * p, step * p);
                }

                moveTo (piece, placement);
                extent = k == start ? piece.outline.getBounds() : extent.getUnion (piece.outline.getBounds());
                item.pieces.push_back (std::move (piece));
            }

            // The right and bottom edges are used because the packer puts the nest's origin, not
            // its bounds, at the placement.
            item.width = extent.getRight();
            item.height = extent.getBottom();
            item.label = end - start == 1 ? group.parts[start].name : juce::String ((int) (end - start)) + " jig layers";
            item.orientLikeSheet = orientLikeSheet;
            items.push_back (std::move (item));
        }
    }

    return items;
}

// With keepOrder the items are tried in the given order, but a later small item may still go on an
// earlier sheet. Items that fit neither way each get an oversize sheet after the normal ones.
std::vector<VeltraMaterialSheet> packOnMaterial (const std::vector<VeltraNestItem>& items, bool keepOrder,
                                                 double materialWidth, double materialHeight)
{
    // The margin comes off both sides; the tolerance lets an item of exactly the usable size pass
    // despite rounding.
    const auto uw = materialWidth - 2.0 * marginMM + tolerance;
    const auto uh = materialHeight - 2.0 * marginMM + tolerance;

    std::vector<Fitting> fitting;
    std::vector<int> tooBig;
    fitting.reserve (items.size());

    for (int i = 0; i < (int) items.size(); ++i)
    {
        const auto& item = items[(size_t) i];
        const auto w = item.width, h = item.height;
        const bool asIs = w <= uw && h <= uh;
        const bool turned = h <= uw && w <= uh;

        if (! asIs && ! turned)
        {
            tooBig.push_back (i);
            continue;
        }

        // When only the turned way fits, the item is turned even if it asks to keep its
        // orientation; the preferences below apply only where both ways fit.
        bool rotate = ! asIs;

        if (asIs && turned)
        {
            // A sheet-like item lines its long side up with the material's: 200 x 50 on material
            // 300 wide and 600 high is turned to 50 x 200. The rest are laid with the long side
            // across, 30 x 80 as 80 x 30, which keeps shelves low.
            if (item.keepOrientation)
                rotate = false;
            else if (item.orientLikeSheet)
                rotate = (h <= w) != (materialHeight <= materialWidth);
            else
                rotate = w < h;
        }

        fitting.push_back ({ rotate ? h : w, rotate ? w : h, i, rotate });
    }

    // Tallest first means an item is never taller than the shelves already there, so shelves grow
    // only when the given order is kept.
    if (! keepOrder)
        sortTallestFirst (fitting);

    std::vector<OpenSheet> open;
    OpenSheetIndex index (uw, uh);

    // Placements go to one list in packing order and to their sheets at the end: one
    // stream of writes rather than one growing list per sheet.
    std::vector<VeltraNestPlacement> placements;
    // Runs in step with the placements: entry p is the sheet that placement p belongs to.
    std::vector<std::uint32_t> placedOn;
    placements.reserve (fitting.size());
    placedOn.reserve (fitting.size());

    // Positions come in measured from the usable area's corner, and the margin is added here
    // alone. The caller still has to update the shelf.
    auto place = [&] (size_t sheet, const Fitting& f, double x, double y)
    {
        placements.push_back ({ f.item, x + marginMM, y + marginMM, f.rotated });
        placedOn.push_back ((std::uint32_t) sheet);
        ++open[sheet].placed;
    };

    // Tries one sheet's shelves in order, then a new shelf below them.
    auto tryPlace = [&] (size_t sheet, const Fitting& f)
    {
        auto& candidate = open[sheet];

        for (size_t si = 0; si < candidate.shelves.size(); ++si)
        {
            auto& shelf = candidate.shelves[si];

            if (f.w + shelf.used > uw)
                continue;

            // Only the last shelf may grow taller: nothing lies below it yet.
            const bool fitsShelf = f.h <= shelf.height + tolerance;
            const bool grows = ! fitsShelf && si + 1 == candidate.shelves.size() && shelf.top + f.h <= uh;

            if (! fitsShelf && ! grows)
                continue;

            // A taller last shelf pushes down the start of the next one; leaving that as it was
            // would let the two overlap.
            if (grows)
            {
                shelf.height = f.h;
                candidate.nextShelf = shelf.top + f.h + gapMM;
            }

            place (sheet, f, shelf.used, shelf.top);
            shelf.used += f.w + gapMM;
            return true;
        }

        // Nothing on the sheet has changed at this point, so the caller can go on to another one.
        if (candidate.nextShelf + f.h > uh)
            return false;

        candidate.shelves.push_back ({ candidate.nextShelf, f.h, f.w + gapMM });
        // The next shelf's start may move only after both the new shelf and the placement have
        // used its old value.
        place (sheet, f, 0.0, candidate.nextShelf);
        candidate.nextShelf += f.h + gapMM;
        return true;
    };

    // The newest sheet stays out of the index until the next one opens: most items land on
    // it, and then nothing in the index changes.
    for (const auto& f : fitting)
    {
        bool placed = false;

        // The index offers candidates only, so when the shelves refuse the item the search resumes
        // at the sheet after it.
        for (auto c = index.firstFrom (0, f.w, f.h); c >= 0; c = index.firstFrom ((size_t) c + 1, f.w, f.h))
        {
            if (tryPlace ((size_t) c, f))
            {
                // The sheet has less room now, or a taller shelf, and the next search must see
                // that.
                index.set ((size_t) c, open[(size_t) c].room());
                placed = true;
                break;
            }
        }

        // The newest sheet is last in sheet order, so trying it after the index still gives the
        // first sheet that fits.
        if (placed || (! open.empty() && tryPlace (open.size() - 1, f)))
            continue;

        // The sheet joins the index just before a newer one opens, so sheets enter in order, as
        // the index requires.
        if (! open.empty())
            index.set (open.size() - 1, open.back().room());

        // An empty sheet takes any item that fits the material: its first shelf at the top.
        open.emplace_back();
        tryPlace (open.size() - 1, f);
    }

    std::vector<VeltraMaterialSheet> sheets;
    sheets.reserve (open.size() + tooBig.size());
    sheets.resize (open.size());

    for (size_t s = 0; s < open.size(); ++s)
    {
        sheets[s].width = materialWidth;
        sheets[s].height = materialHeight;
        sheets[s].placements.reserve (open[s].placed);
    }

    for (size_t p = 0; p < placements.size(); ++p)
        sheets[placedOn[p]].placements.push_back (placements[p]);

    for (auto i : tooBig)
    {
        const auto& item = items[(size_t) i];
        VeltraMaterialSheet alone;
        // The sheet is sized around the unturned item, so it records what the item would need and
        // not the real material. The oversize flag is how countMaterialSheets finds it.
        alone.width = item.width + 2.0 * marginMM;
        alone.height = item.height + 2.0 * marginMM;
        alone.oversize = true;
        alone.placements.push_back ({ i, marginMM, marginMM, false });
        sheets.push_back (std::move (alone));
    }

    return sheets;
}

// Yields one group and one item per sheet, at the same index in both lists. The first sheet that
// gives no usable outline ends the loop with ok false, leaving those before it in the result.
VeltraDesignSheetParts designSheetParts (const VeltraExportView& view, const VeltraSvgExportOptions& options,
                                         const VeltraLightboxPlan& plan, bool exact, bool& ok)
{
    VeltraDesignSheetParts result;
    ok = true;

    const auto sheets = exportedSheets (view);
    const auto ids = allDesignIDs (view);
    const auto colours = designCutColours (view, options);
    const auto t = materialThickness (options);

    // No sheets counts as success, and the first and last sheet are read below, so the list must
    // not be empty there.
    if (sheets.empty())
        return result;

    // The last sheet in this list is the box front and the first is the back. Without a box, or
    // with no sheet closing the back, the id stays empty and the test below matches none.
    const auto frontId = options.box ? sheets.back()->getArtworkId() : juce::String();
    const auto backId = plan.bottomSheetClosesBack() ? sheets.front()->getArtworkId() : juce::String();

    for (auto* sheet : sheets)
    {
        const auto& id = sheet->getArtworkId();
        // The number comes from the list of all design ids, so it does not shift when some sheets
        // are not exported; an id that is not found becomes 1.
        const auto n = std::max (ids.indexOf (id), 0) + 1;
        const auto d = sheet->designFromLayer();
        const bool boxFace = id.isNotEmpty() && (id == frontId || id == backId);
        const auto toDocument = sheetToDocument (*sheet);

        juce::Path outline, engraving;

        if (exact)
        {
            // Failing geometry is reported through ok, so a std::exception from building the
            // outline does not reach the caller.
            try
            {
                outline = sheetPieceOutline (*sheet, boxFace, options, engraving, t);
            }
            catch (const std::exception&)
            {
                ok = false;
                break;
            }
        }
        else if (boxFace)
        {
            const auto placed = sheet->placedSizeInDocument();
            // The thickness is in document units but the rectangle is in the layer's millimetres,
            // so it is scaled the other way first. A 200 mm layer placed 100 wide with thickness 3
            // gets 6 on each side, which the transform brings back to 3. The lower bound avoids
            // dividing by zero.
            const auto tx = t * d.widthMM / std::max (placed.x, 0.001);
            const auto ty = t * d.heightMM / std::max (placed.y, 0.001);
            outline.addRectangle ((float) -tx, (float) -ty, (float) (d.widthMM + 2.0 * tx), (float) (d.heightMM + 2.0 * ty));
        }
        else
        {
            // Without exact geometry the bounding rectangle is enough to pack by, and the
            // engraving stays empty.
            outline.addRectangle (sheet->getSheetResult().material.getBounds());
        }

        outline.applyTransform (toDocument);
        engraving.applyTransform (toDocument);
        const auto bounds = outline.getBounds();

        if (outline.isEmpty() || bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
        {
            ok = false;
            break;
        }

        // The bounds were taken before this shift; only their size is used for the item below.
        const auto origin = juce::AffineTransform::translation (-bounds.getX(), -bounds.getY());
        outline.applyTransform (origin);
        engraving.applyTransform (origin);

        VeltraPartGroup group;
        group.label = "Sheet " + juce::String (n) + " - " + sheet->getDisplayName();
        group.cutColour = n - 1 < (int) colours.size() ? colours[(size_t) n - 1] : cutColour (n - 1);

        VeltraNestItem item;
        // The group is added further down, so the current count is the index it is about to get.
        item.pieces.push_back ({ (int) result.groups.size(), "sheet-" + juce::String (n), sheet->getDisplayName(),
                                 outline, engraving });
        item.label = group.label;
        item.width = bounds.getWidth();
        item.height = bounds.getHeight();
        item.keepOrientation = true;

        result.groups.push_back (std::move (group));
        result.items.push_back (std::move (item));
    }

    return result;
}

std::vector<VeltraMaterialSheet> packDesignSheets (const std::vector<VeltraNestItem>& items, const VeltraLightboxPlan& plan)
{
    auto inOrder = packOnMaterial (items, true, plan.materialWidth, plan.materialHeight);

    // Zero or one sheet cannot be improved on, so the second packing is skipped.
    if (inOrder.size() < 2)
        return inOrder;

    auto sorted = packOnMaterial (items, false, plan.materialWidth, plan.materialHeight);
    // Sorting has to save a whole sheet to win; on a tie the sheets stay in document order.
    return sorted.size() < inOrder.size() ? sorted : inOrder;
}

// The counts are overwritten but oversize entries are appended, so calling this twice on one plan
// would list them twice.
void countMaterialSheets (const VeltraExportView& view, const VeltraSvgExportOptions& options, VeltraLightboxPlan& plan)
{
    // The same limits as in packOnMaterial, so these checks agree with what the packer marks as
    // oversize.
    const auto uw = plan.materialWidth - 2.0 * marginMM + tolerance;
    const auto uh = plan.materialHeight - 2.0 * marginMM + tolerance;
    auto fits = [&] (double w, double h) { return (w <= uw && h <= uh) || (h <= uw && w <= uh); };

    if (plan.sheetCount > 0)
    {
        if (! fits (plan.docWidth, plan.docHeight))
            plan.tooBig.push_back ({ plan.sheetCount == 1 ? "The sheet" : "The sheets", plan.docWidth, plan.docHeight });

        const auto t = materialThickness (options);
        // A box face reaches over the walls by one thickness on each side: 300 x 200 with 3 mm
        // material needs 306 x 206. The face can therefore be too big where the plain sheet fits.
        const auto frontW = plan.docWidth + 2.0 * t, frontH = plan.docHeight + 2.0 * t;

        if (options.box && ! fits (frontW, frontH))
        {
            plan.tooBig.push_back ({ "The box front, sheet " + juce::String (plan.sheetCount), frontW, frontH });

            if (plan.bottomSheetClosesBack())
                plan.tooBig.push_back ({ "The box back, sheet 1", frontW, frontH });
        }
    }

    bool ok = true;
    const auto groups = planPartGroups (view, options, plan, false, ok);
    // Jig layers are packed apart from the other parts, so the two never share a sheet and can be
    // counted separately.
    const auto partItems = nestPartGroups (filterJigGroups (groups, false), plan);
    const auto jigItems = nestPartGroups (filterJigGroups (groups, true), plan);
    const auto partPacking = packOnMaterial (partItems, false, plan.materialWidth, plan.materialHeight);
    const auto jigPacking = packOnMaterial (jigItems, false, plan.materialWidth, plan.materialHeight);
    plan.partSheets = (int) partPacking.size();
    plan.jigSheets = (int) jigPacking.size();

    const auto designParts = designSheetParts (view, options, plan, false, ok);
    plan.layerSheets = (int) packDesignSheets (designParts.items, plan).size();

    auto noteOversize = [&plan] (const std::vector<VeltraMaterialSheet>& sheets, const std::vector<VeltraNestItem>& items)
    {
        // An oversize sheet holds a single item, so the first placement names it. The items must
        // be the very list that was packed, as the index points into it.
        for (const auto& sheet : sheets)
            if (sheet.oversize && ! sheet.placements.empty())
            {
                const auto& item = items[(size_t) sheet.placements[0].item];
                plan.tooBig.push_back ({ item.label, item.width, item.height });
            }
    };

    // Design sheets are left out because the size checks at the top have already covered them.
    noteOversize (partPacking, partItems);
    noteOversize (jigPacking, jigItems);
}
