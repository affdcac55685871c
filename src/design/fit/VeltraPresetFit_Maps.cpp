/*
 * Applies a map of the spare axis to the contents of a set of cards. warpCards wraps one Warp in
 * an AxisMap and uses it on items, bridges and openings alike, so they follow the same map.
 * mapItem decides per item: where the map is nearly straight it moves and scales the placement,
 * otherwise bendItem redraws the outline through mapPath. Coordinates meet the map as card
 * fractions, so paths are brought there first and taken to their final space afterwards.
 */
#include "design/fit/VeltraPresetFit.h"
#include "design/VeltraDesignItemGeometry.h"

#include <cmath>

namespace VeltraPresetFit
{
namespace
{
    /** Flattening tolerance of bent paths, in card fractions. */
    constexpr float flatness = 0.0002f;

    /** Bent lines are cut into steps no longer than this along the spare axis (card fractions),
        fine enough to follow the warp's curvature. */
    constexpr float longestStep = 0.004f;

    /** A line is never cut into more steps than this: four card lengths' worth. */
    constexpr int mostSteps = 1000;

    /** How far a map may stray from its tangent across an item before the item is bent. */
    constexpr float straightEnough = 0.0015f;

    /** Bent outlines narrower than this keep their placement. */
    constexpr float collapsed = 1e-5f;

    // Flattens the path in card fractions, sends the spare coordinate of its points through lookup
    // and leaves the other alone, then applies fromCard. The result holds straight lines only.
    // fromCard need not be the inverse of toCard: bendItem passes the target card's frame instead.
    template <typename Lookup>
    juce::Path walkPath (const juce::Path& path, const juce::AffineTransform& toCard, const Lookup& lookup,
                         bool spareX, const juce::AffineTransform& fromCard)
    {
        juce::Path result;
        result.setUsingNonZeroWinding (path.isUsingNonZeroWinding());

        const auto mapped = [&] (float x, float y)
        {
            return spareX ? juce::Point<float> (lookup (x), y) : juce::Point<float> (x, lookup (y));
        };

        for (juce::PathFlatteningIterator line (path, toCard, flatness); line.next();)
        {
            if (line.subPathIndex == 0)
                result.startNewSubPath (mapped (line.x1, line.y1));

            const auto along = std::abs (spareX ? line.x2 - line.x1 : line.y2 - line.y1);
            // A line of 0.01 along the spare axis gives 2.5, so 3 steps; one running straight
            // across it gives 0 and is raised to 1, so its end point is still drawn. The cap comes
            // before the cast to int because a huge float would not fit, and a non-finite length
            // takes a single step.
            const auto steps = std::isfinite (along) ? juce::jlimit (1, mostSteps, (int) std::ceil (juce::jmin (along / longestStep, (float) mostSteps)))
                                                     : 1;

            for (int i = 1; i <= steps; ++i)
            {
                const auto t = (float) i / (float) steps;
                result.lineTo (mapped (line.x1 + (line.x2 - line.x1) * t, line.y1 + (line.y2 - line.y1) * t));
            }

            if (line.closesSubPath)
                result.closeSubPath();
        }

        result.applyTransform (fromCard);
        return result;
    }

    float& spareCentre (VeltraDesignItem& item, bool spareX)  { return spareX ? item.placement.center.x : item.placement.center.y; }
    float& spareSize (VeltraDesignItem& item, bool spareX)    { return spareX ? item.placement.scale.x : item.placement.scale.y; }

    /** The largest distance between the map and its tangent at e, over nine points of the span. */
    float deviationFromTangent (const AxisMap& map, float start, float length, float e)
    {
        // The tangent at e is what moving and scaling the placement would produce, so the result
        // is the largest error, in card fractions, of leaving the item unbent.
        const auto atE = map (e), slopeAtE = map.slope (e);
        float largest = 0.0f;

        for (int i = 0; i <= 8; ++i)
        {
            const auto v = start + (float) i * length / 8.0f;
            largest = juce::jmax (largest, std::abs (map (v) - (atE + (v - e) * slopeAtE)));
        }

        return largest;
    }

    // The paths go from the old card through the map, then back into the item's own space by way
    // of the target card, using the unchanged placement. A bent outline may no longer fill the
    // unit box, so it is stretched to fit and the placement takes up the difference.
    void bendItem (VeltraDesignItem& item, const AxisMap& map, bool spareX, double targetAspect,
                   const juce::AffineTransform& toCard)
    {
        const auto toTarget = VeltraDesignItemGeometry::sheetTransform (item, targetAspect, 1.0)
                                  .scaled ((float) (1.0 / targetAspect), 1.0f);
        const auto fromTarget = toTarget.inverted();

        auto outline = mapPath (item.outline, toCard, map, spareX, fromTarget);
        auto engrave = item.engrave.isEmpty() ? juce::Path() : mapPath (item.engrave, toCard, map, spareX, fromTarget);
        const auto bounds = outline.getBounds();

        if (bounds.getWidth() > collapsed && bounds.getHeight() > collapsed)
        {
            const auto centre = bounds.getCentre().transformedBy (toTarget);
            const auto toUnitBox = juce::AffineTransform::translation (-bounds.getX(), -bounds.getY())
                                       .scaled (1.0f / bounds.getWidth(), 1.0f / bounds.getHeight());
            // The engraving uses the outline's box, not its own, so the two stay in register.
            // Stretching an outline 0.8 wide to the unit box makes it 1.25 times wider, and
            // multiplying scale.x by 0.8 cancels that.
            outline.applyTransform (toUnitBox);
            engrave.applyTransform (toUnitBox);

            item.placement.scale.x *= bounds.getWidth();
            item.placement.scale.y *= bounds.getHeight();
            item.placement.center.x = centre.x;
            item.placement.center.y = centre.y;
            item.placement.recomputeCorners();
        }

        item.outline = outline;
        item.engrave = engrave;
    }
}

//==============================================================================
juce::Path mapPath (const juce::Path& path, const juce::AffineTransform& toCard, const AxisMap& map,
                    bool spareX, const juce::AffineTransform& fromCard)
{
    return walkPath (path, toCard, [&map] (float v) { return map (v); }, spareX, fromCard);
}

juce::Path warpPath (const juce::Path& path, const juce::AffineTransform& toCard, const Warp& warp,
                     bool spareX, const juce::AffineTransform& fromCard)
{
    return walkPath (path, toCard, [&warp] (float v) { return warp.map (v); }, spareX, fromCard);
}

void mapItem (VeltraDesignItem& item, const AxisMap& map, bool spareX, double targetAspect,
              double width, double height)
{
    const auto toCard = VeltraDesignItemGeometry::sheetTransform (item, width, height)
                            .scaled ((float) (1.0 / width), (float) (1.0 / height));

    const auto placeholder = VeltraDesignItemGeometry::isPlaceholder (item);
    juce::Path measured;

    // A placeholder or an item without an outline is measured by its unit square, which toCard
    // turns into its placement rectangle.
    if (placeholder || item.outline.isEmpty())
        measured.addRectangle (0.0f, 0.0f, 1.0f, 1.0f);
    else
        measured = item.outline;

    const auto bounds = measured.getBoundsTransformed (toCard);
    const auto start = spareX ? bounds.getX() : bounds.getY();
    const auto length = spareX ? bounds.getWidth() : bounds.getHeight();
    // This is a copy, so the slope and the new centre are both taken at the old centre.
    const auto e = spareCentre (item, spareX);

    const auto bendable = item.kind != VeltraDesignItem::kindText && ! placeholder && ! item.outline.isEmpty();

    // targetAspect is a divisor in bendItem, so without a positive one the item is only moved and
    // scaled.
    if (bendable && targetAspect > 0.0 && deviationFromTangent (map, start, length, e) > straightEnough)
    {
        bendItem (item, map, spareX, targetAspect, toCard);
        return;
    }

    // Text never bends: it moves and scales along the axis.
    spareSize (item, spareX) *= map.slope (e);
    spareCentre (item, spareX) = map (e);
    item.placement.recomputeCorners();
}

void warpCards (std::vector<FitCard>& cards, const std::shared_ptr<const Warp>& warp, bool spareX,
                double targetAspect)
{
    const auto map = AxisMap::warped (warp);

    for (auto& card : cards)
    {
        if (card.hasItems())
            for (auto& item : *card.items)
                mapItem (item, map, spareX, targetAspect, card.width, card.height);

        for (auto* bridges : card.bridgeLists)
        {
            if (bridges == nullptr)
                continue;

            for (auto& bridge : *bridges)
            {
                auto& a1 = spareX ? bridge.x1 : bridge.y1;
                auto& a2 = spareX ? bridge.x2 : bridge.y2;
                a1 = map (a1);
                a2 = map (a2);
            }
        }

        if (card.openings != nullptr)
        {
            for (auto& opening : *card.openings)
            {
                auto& start = spareX ? opening.x : opening.y;
                auto& size = spareX ? opening.w : opening.h;
                // The new size has to be worked out while start still holds the old value. If the
                // map sends 0.2 to 0.25 and 0.5 to 0.52, an opening at 0.2 with size 0.3 ends up
                // at 0.25 with size 0.27.
                const auto mappedStart = map (start);
                size = map (start + size) - mappedStart;
                start = mappedStart;
            }
        }
    }
}
}
