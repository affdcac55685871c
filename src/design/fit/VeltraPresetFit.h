#pragma once

#include "design/fit/AxisMap.h"
#include "design/fit/FitCard.h"
#include "design/fit/FitGrid.h"
#include "design/fit/ItemProfile.h"

#include <juce_graphics/juce_graphics.h>
#include <vector>

/**
    Spreads designs authored for one card shape onto another. Nothing is resized: item
    placements and outlines, bridge ends and openings are rewritten in card fractions along
    the spare axis (x when the target is relatively wider, y otherwise), so that once the
    design is resized to the new card rigid artwork keeps its proportions, bars along the
    spare axis stretch and the gaps between artwork take up the rest.
*/
namespace VeltraPresetFit
{
    /** What the fit did, or is asked to do. */
    enum FitKind
    {
        analyse = 0,
        warpWholeCard = 1,
        centre = 2
    };

    /** Aspects closer than this (|ln(target / authored)|) are left alone. */
    constexpr double sameAspect = 0.005;

    /**
        Fits the cards, changed in place, from the authored aspect to the target aspect (both
        width / height). Returns the kind used, or the kind passed in when nothing was done.
        When the environment names a trace file in VELTRA_FIT_DEBUG the analysis is appended
        there. Only the silhouette of an item can throw, before anything is changed.
    */
    int fit (std::vector<FitCard>& cards, int kind, double authoredAspect, double targetAspect);

    //==============================================================================
    /** Measures one item of a card on the grid; `cluster` is -1. */
    ItemProfile profileItem (VeltraDesignItem& item, int cardIndex, const FitCard& card, const FitGrid& grid);

    /** A card-sized plate with windows: covers at least 90% of the grid both ways, with
        enclosed holes and some solid inside. */
    bool isCardSized (const ItemProfile& profile, const FitGrid& grid) noexcept;

    /** A bar or thin open frame that runs along the spare axis from one border band to the other. */
    bool isBand (const ItemProfile& profile, const FitGrid& grid) noexcept;

    /** The profile among those listed whose cells are nearest a point (card fractions) of
        the card: the point's own cell first, then within one and two cells; -1 for none. */
    int itemAt (const FitGrid& grid, const std::vector<ItemProfile>& profiles, const std::vector<int>& searched,
                int cardIndex, float x, float y);

    /** True when the card's visible artwork does not fill its own bounding box, so its
        outline is irregular (round, shaped) rather than a plain rectangle. */
    bool cardCoverage (const FitCard& card);

    //==============================================================================
    /** Applies a map to an item: bends its outline where the map is not linear across it,
        otherwise (and always for text and placeholders) moves and scales it. */
    void mapItem (VeltraDesignItem& item, const AxisMap& map, bool spareX, double targetAspect,
                  double width, double height);

    /** The path flattened under toCard, its spare coordinates mapped in short steps, and
        brought back with fromCard. */
    juce::Path mapPath (const juce::Path& path, const juce::AffineTransform& toCard, const AxisMap& map,
                        bool spareX, const juce::AffineTransform& fromCard);

    juce::Path warpPath (const juce::Path& path, const juce::AffineTransform& toCard, const Warp& warp,
                         bool spareX, const juce::AffineTransform& fromCard);

    /** Warps every item, bridge end and opening of every card; openings stretch with it. */
    void warpCards (std::vector<FitCard>& cards, const std::shared_ptr<const Warp>& warp, bool spareX,
                    double targetAspect);
}
