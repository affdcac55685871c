/*
 * Checks that a placed outline is either carried over from an earlier placement or combined anew,
 * and that both ways give the right region. The prepared shapes are state shared by all calls, so
 * a check clears them, primes them with a known placement, asks again with a change and reads from
 * the counters which way was taken. The answer is then compared with a region made without that
 * earlier state. Single outlines come first, then whole designs, then sequences of added and
 * subtracted parts.
 */
#include "geometry/VeltraPreparedShapes.h"

#include "GeometryTestShapes.h"

#include "design/VeltraDesignGeometry.h"
#include "design/VeltraDesignItemGeometry.h"
#include "geometry/VeltraDesignSheet.h"

#include <gtest/gtest.h>

using namespace VeltraSheetGeometry;
using GeometryTestShapes::curvedOutline;
using GeometryTestShapes::perimeterOf;

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;

    /** Where the item lies on a 300 x 200 mm sheet before the change. */
    juce::AffineTransform startPlacement()
    {
        // Scales first, then moves, so the outline's point (0.5, 0.5) lands at 0.5 * 120 + 60 =
        // 120 and 0.5 * 90 + 40 = 85.
        return juce::AffineTransform::scale (120.0f, 90.0f).translated (60.0f, 40.0f);
    }

    double polygonsArea (const PathsD& polygons)
    {
        return area (toPath (polygons));
    }

    /** The area covered by one and not the other. */
    double differenceArea (const PathsD& a, const PathsD& b)
    {
        // Both directions are needed: a region lying wholly inside the other leaves nothing in one
        // of the two differences.
        return polygonsArea (combine (ClipType::Difference, a, b, FillRule::NonZero))
             + polygonsArea (combine (ClipType::Difference, b, a, FillRule::NonZero));
    }


    juce::AffineTransform aboutCentre (const juce::AffineTransform& change)
    {
        // Takes the point (120, 85), where the start placement puts the outline's (0.5, 0.5), to
        // the origin and back. A turn or resize therefore leaves that point in place instead of
        // also shifting the item across the sheet.
        return juce::AffineTransform::translation (-120.0f, -85.0f).followedBy (change).translated (120.0f, 85.0f);
    }

    /** Combines the outline at the start placement, then at the changed one. */
    struct Outcome
    {
        PathsD carried, fresh;
        VeltraPreparedShapes::Counts counts;
    };

    // Asks twice under the same owner, so the second request can draw on the first. The fresh
    // region comes from normalize() on the placed outline and serves as the reference.
    Outcome placeTwice (const juce::Path& outline, const juce::AffineTransform& changed)
    {
        // Without this, shapes left by an earlier case could answer the priming call or the one
        // under test.
        VeltraPreparedShapes::clear();
        VeltraPreparedShapes::combined ("item", outline, startPlacement());
        // Read after the priming call, so that the combination made there is not counted against
        // the changed placement.
        const auto before = VeltraPreparedShapes::counts();

        Outcome outcome;
        outcome.carried = VeltraPreparedShapes::combined ("item", outline, changed);
        const auto after = VeltraPreparedShapes::counts();
        // Differences rather than totals, so the result does not depend on where the counters
        // stood before.
        outcome.counts = { after.carried - before.carried, after.combined - before.combined };

        auto placed = outline;
        placed.applyTransform (changed);
        outcome.fresh = normalize (placed);
        return outcome;
    }
}

TEST (PreparedShapes, AMovedTurnedOrResizedOutlineIsCarriedAndCoversWhatAFreshCombinationCovers)
{
    struct Case
    {
        const char* what;
        juce::AffineTransform change;   // applied after the start placement
    };

    // The last two resizes sit on the ends of the carried range: factors of exactly 2.0 and 0.5
    // must still be carried, while the next test expects 2.02 and 0.49 to be refused.
    const Case cases[] = {
        { "a move",                     juce::AffineTransform::translation (17.25f, -3.5f) },
        { "a move of a hair",           juce::AffineTransform::translation (0.001f, 0.0f) },
        { "a turn",                     aboutCentre (juce::AffineTransform::rotation (0.3f)) },
        { "a quarter turn",             aboutCentre (juce::AffineTransform::rotation (pi * 0.5f)) },
        { "a larger size",              aboutCentre (juce::AffineTransform::scale (1.1f)) },
        { "a smaller size",             aboutCentre (juce::AffineTransform::scale (1.0f / 1.1f)) },
        { "a stretch",                  aboutCentre (juce::AffineTransform::scale (1.3f, 0.8f)) },
        { "a turn, a size and a move",  aboutCentre (juce::AffineTransform::rotation (-1.0f).scaled (0.7f)).translated (-20.0f, 9.0f) },
        { "twice the size",             aboutCentre (juce::AffineTransform::scale (2.0f)) },
        { "half the size",              aboutCentre (juce::AffineTransform::scale (0.5f)) },
    };

    const auto outline = curvedOutline();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The change follows the start placement, so its distances are in sheet millimetres: the
        // first case moves the item by 17.25 mm, not by 17.25 outline units.
        const auto outcome = placeTwice (outline, startPlacement().followedBy (c.change));

        EXPECT_EQ (outcome.counts.carried, 1);
        EXPECT_EQ (outcome.counts.combined, 0);

        // Each lies within the flattening tolerance of the true outline (a resize scales the
        // carried one's tolerance), plus the engine's grid: the band between them is thin.
        const auto freshArea = polygonsArea (outcome.fresh);
        // Guards the comparisons below against a region that has all but vanished. Even at half
        // size the unit square still covers 60 x 45 = 2700 square millimetres, which leaves room
        // for a limit of 500.
        ASSERT_GT (freshArea, 500.0);
        // Perimeter times width gives the area of a strip along the whole outline. At twice the
        // size the carried outline's error doubles to two tolerances and the fresh one adds its
        // own, which makes three.
        const auto band = perimeterOf (outcome.fresh) * (3.0 * (double) flatteningTolerance + 2.0 / VeltraPolygonClipper::scale);
        EXPECT_LT (differenceArea (outcome.carried, outcome.fresh), band);
        EXPECT_NEAR (polygonsArea (outcome.carried), freshArea, band);
        // A thin bridge or a lost speck hardly changes the area, so the pieces are counted as
        // well.
        EXPECT_EQ (components (outcome.carried).size(), components (outcome.fresh).size());
    }
}

TEST (PreparedShapes, AChangedShapeOrAChangeBeyondTheCarriedRangeIsCombinedAnew)
{
    struct Case
    {
        const char* what;
        juce::Path outline;
        juce::AffineTransform change;
        juce::String owner = "item";
    };

    auto otherShape = curvedOutline();
    // Given in outline units, so the start placement makes it an ellipse of 12 x 9 mm. Placement
    // and owner stay the same in this case; only the geometry differs.
    otherShape.addEllipse (0.8f, 0.05f, 0.1f, 0.1f);
    auto otherRule = curvedOutline();
    // The points are unchanged here. Only the fill rule differs, and that alone must prevent
    // carrying, because overlapping contours can cover another region under it.
    otherRule.setUsingNonZeroWinding (false);

    // The stretch shows that one axis out of range is enough: 2.5 across is refused although the
    // height is unchanged. The last two cases use a plain move, so it is the owner and not the
    // change that rules out carrying.
    const Case cases[] = {
        { "another outline",               otherShape,       {} },
        { "the same outline, even-odd",     otherRule,        {} },
        { "a mirror",                      curvedOutline(),  aboutCentre (juce::AffineTransform::scale (-1.0f, 1.0f)) },
        { "just past twice the size",      curvedOutline(),  aboutCentre (juce::AffineTransform::scale (2.02f)) },
        { "just below half the size",      curvedOutline(),  aboutCentre (juce::AffineTransform::scale (0.49f)) },
        { "a stretch past the range",      curvedOutline(),  aboutCentre (juce::AffineTransform::scale (2.5f, 1.0f)) },
        { "a flattened placement",         curvedOutline(),  aboutCentre (juce::AffineTransform::scale (1.0f, 0.0f)) },
        { "the same outline of another item", curvedOutline(), juce::AffineTransform::translation (5.0f, 0.0f), "other item" },
        { "an outline of no item",         curvedOutline(),  juce::AffineTransform::translation (5.0f, 0.0f), "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // Primed with the original outline; the case asks for its own.
        VeltraPreparedShapes::clear();
        VeltraPreparedShapes::combined ("item", curvedOutline(), startPlacement());
        const auto before = VeltraPreparedShapes::counts();
        const auto placement = startPlacement().followedBy (c.change);
        const auto result = VeltraPreparedShapes::combined (c.owner, c.outline, placement);
        const auto after = VeltraPreparedShapes::counts();

        EXPECT_EQ (after.carried - before.carried, 0);
        EXPECT_EQ (after.combined - before.combined, 1);

        auto placed = c.outline;
        placed.applyTransform (placement);
        // Exact equality is asked for here, not a band: a shape combined anew must be the very
        // result normalize() gives for the placed outline.
        EXPECT_TRUE (result == normalize (placed)) << "not the fresh combination";
    }
}

TEST (PreparedShapes, AMovedDesignBuildsTheSheetAFreshBuildGives)
{
    const auto design = GeometryTestShapes::tracedStyleDesign();

    struct Case
    {
        const char* what;
        juce::Point<float> offset, scale;
    };

    const Case cases[] = {
        { "a move",   { 0.1f, -0.05f }, { 1.0f, 1.0f } },
        { "a resize", { 0.0f, 0.0f },   { 1.1f, 1.1f } },
        { "a move across the border", { 0.4f, 0.0f }, { 1.0f, 1.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VeltraPreparedShapes::clear();
        // Each build works on a copy of its own, so nothing it may write into the design can reach
        // the next build or the next case.
        auto before = design;
        // This build primes the prepared shapes with the design's outlines at their first
        // placement.
        const auto original = buildDesignSheet (before, {}, true);
        ASSERT_TRUE (original.error.isEmpty()) << original.error;

        auto changed = design;
        VeltraDesignGeometry::transform (changed, c.scale, { 0.45f, 0.5f }, c.offset);
        const auto countsBefore = VeltraPreparedShapes::counts();
        auto carriedDesign = changed;
        const auto carried = buildDesignSheet (carriedDesign, {}, true);
        // The lower bound proves that outlines were carried at all; without it, a build that asked
        // for none would also pass the check for zero combinations.
        EXPECT_GE (VeltraPreparedShapes::counts().carried - countsBefore.carried, 3);
        EXPECT_EQ (VeltraPreparedShapes::counts().combined - countsBefore.combined, 0) << "nothing combined anew";

        // Has to come after the carried build and before the fresh one, which would otherwise draw
        // on the same prepared shapes and prove nothing.
        VeltraPreparedShapes::clear();
        auto freshDesign = changed;
        const auto fresh = buildDesignSheet (freshDesign, {}, true);

        ASSERT_TRUE (carried.error.isEmpty()) << carried.error;
        EXPECT_EQ (carried.components, fresh.components);
        EXPECT_EQ (carried.resolved, fresh.resolved);
        EXPECT_NEAR (area (carried.material), area (fresh.material), 0.5);
        // Equal areas could still lie in different places, so the material found in only one of
        // the two sheets is limited too.
        EXPECT_LT (area (subtract (carried.material, fresh.material)) + area (subtract (fresh.material, carried.material)), 0.5);
    }
}

TEST (PreparedShapes, PartsThatMovedTogetherAreCarriedAsOneRegionAndOthersAreMadeAnew)
{
    using Parts = std::vector<VeltraPreparedShapes::Part>;

    // Overlapping parts, one cut away and one apart, as a traced picture's colour layers lie.
    juce::Path star;
    star.addStar ({ 0.5f, 0.5f }, 9, 0.2f, 0.45f, 0.1f);
    auto changedStar = star;
    changedStar.addEllipse (0.0f, 0.0f, 0.1f, 0.1f);

    const auto place = [] (float x, float y) { return juce::AffineTransform::scale (80.0f, 70.0f).translated (x, y); };
    // The sides run add, cut, add, add. The last part's star is centred at x = 0.5 * 80 + 190 =
    // 230 with a reach of 0.45 * 80 = 36, so it starts at 194, clear of the other stars, which end
    // at 146 or before.
    const Parts start { { "a", curvedOutline(), place (40.0f, 30.0f), false }, { "b", star, place (60.0f, 40.0f), true },
                        { "c", star, place (70.0f, 50.0f), false }, { "d", star, place (190.0f, 20.0f), false } };

    // Expects one change for each part, in the same order, since the loop indexes both lists
    // together. A null outline leaves the second part's shape as it was.
    const auto changedBy = [&start] (std::vector<juce::AffineTransform> changes, const juce::Path* secondOutline)
    {
        auto parts = start;
        for (size_t i = 0; i < parts.size(); ++i)
            parts[i].toSheet = parts[i].toSheet.followedBy (changes[i]);
        if (secondOutline != nullptr)
            parts[1].outline = *secondOutline;
        return parts;
    };

    // The result points into the given list, which must therefore outlive its use; a temporary
    // list would leave the pointers dangling.
    const auto pointers = [] (const Parts& parts)
    {
        std::vector<const VeltraPreparedShapes::Part*> result;
        for (const auto& part : parts)
            result.push_back (&part);
        return result;
    };

    const auto move = juce::AffineTransform::translation (12.5f, -7.25f);
    // One transform shared by all parts keeps their positions relative to each other, which is
    // what lets the region be carried as a whole.
    const auto turn = aboutCentre (juce::AffineTransform::rotation (0.4f).scaled (1.1f));
    auto otherSide = start;
    // Outlines and placements stay the same, yet the region differs: this part now cuts away
    // material that it used to add.
    otherSide[2].subtract = true;

    struct Case
    {
        const char* what;
        Parts parts;
        bool carriedAsOne;
    };

    const Case cases[] = {
        { "all moved",                    changedBy ({ move, move, move, move }, nullptr), true },
        { "all turned and resized",       changedBy ({ turn, turn, turn, turn }, nullptr), true },
        { "one moved apart",              changedBy ({ move, move, move, juce::AffineTransform::translation (3.0f, 0.0f) }, nullptr), false },
        { "one changed its outline",      changedBy ({ move, move, move, move }, &changedStar), false },
        { "one changed its side",         otherSide, false },
        { "one fewer",                    Parts (start.begin(), start.begin() + 3), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VeltraPreparedShapes::clear();
        VeltraPreparedShapes::combinedSequence (pointers (start));
        const auto before = VeltraPreparedShapes::counts();
        const auto result = VeltraPreparedShapes::combinedSequence (pointers (c.parts));
        const auto after = VeltraPreparedShapes::counts();

        // Carried as one: one answer in all. Made anew: the region made, each part answered on its own.
        EXPECT_EQ (after.carried - before.carried + after.combined - before.combined,
                   c.carriedAsOne ? 1 : 1 + (std::int64_t) c.parts.size());
        EXPECT_EQ (after.combined - before.combined >= 1, ! c.carriedAsOne);

        // The region a build makes: runs of one side joined, then added or cut away in order.
        PathsD region, run;
        // For the start parts this adds the first, cuts the second from it, then adds the last two
        // together. The cut does not touch the third part, because that one is added later.
        for (size_t i = 0; i < c.parts.size(); ++i)
        {
            auto placed = c.parts[i].outline;
            placed.applyTransform (c.parts[i].toSheet);
            append (run, normalize (placed));

            // Closes a run at the last part or before a change of side. The test for the last part
            // stands first, so the next part is never read past the end of the list.
            if (i + 1 == c.parts.size() || c.parts[i + 1].subtract != c.parts[i].subtract)
            {
                region = combine (c.parts[i].subtract ? ClipType::Difference : ClipType::Union, region, run, FillRule::NonZero);
                run.clear();
            }
        }

        ASSERT_GT (polygonsArea (region), 500.0);
        const auto band = perimeterOf (region) * (3.0 * (double) flatteningTolerance + 2.0 / VeltraPolygonClipper::scale);
        EXPECT_LT (differenceArea (result, region), band);
        EXPECT_EQ (components (result).size(), components (region).size());
    }
}
