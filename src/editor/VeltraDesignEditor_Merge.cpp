/*
 * Flattens design items into fewer ones through boolean operations on their sheet outlines.
 * mergeDown folds the selected item into the one below it; mergeAll reduces the mergeable items to
 * a single shape, plus a separate engraving item on a full sheet. Both work on copies and touch
 * design.items only once the geometry is done, so an exception or an empty result leaves the items
 * as they were. Both then select the result and end in showMerged.
 */
#include "editor/VeltraDesignEditor.h"

#include "design/VeltraDesignItemGeometry.h"
#include "editor/VeltraDesignEditorLasso.h"
#include "editor/VeltraDesignEditorPanels.h"
#include "geometry/VeltraSheetGeometry.h"

namespace Geometry = VeltraSheetGeometry;
using namespace VeltraDesignEditorLasso;

namespace
{
    void showMerged (VeltraDesignEditor& editor)
    {
        editor.selectedBridge = -1;
        editor.layersPanelDirty = true;
        editor.requestSheetUpdate (true, true);
        editor.refreshInspector();

        if (editor.layersPanel != nullptr)
            editor.layersPanel->scrollToSelectedRow();

        // Clears whatever an earlier refused or failed merge left in the status line.
        editor.status->setText ({}, juce::dontSendNotification);
    }
}

juce::Path VeltraDesignEditor::cleanMergedPath (const juce::Path& path)
{
    if (path.isEmpty())
        return {};

    auto cleaned = Geometry::removeSlivers (path, sliverWidthMM);

    if (! cleaned.isEmpty())
        cleaned = Geometry::simplify (cleaned, simplifyToleranceMM);

    // What is left must have an extent and cover at least minKeptAreaMM2. Otherwise the result is
    // an empty path, which both merge methods read as "nothing left".
    if (! hasExtent (cleaned) || Geometry::area (cleaned) < minKeptAreaMM2)
        return {};

    return cleaned;
}

bool VeltraDesignEditor::isMergeable (const VeltraDesignItem& item) const
{
    // An item the worker is still filling in would lose what it brings.
    auto waitedFor = [&item] (const juce::String& requestId) { return requestId.isNotEmpty() && requestId == item.id; };
    // The request ids are tested for emptiness first, so an idle request cannot match an item
    // whose own id is empty.
    return isArtworkItem (item) && ! waitedFor (svgRequest.itemId) && ! waitedFor (resourceRequest.itemId);
}

bool VeltraDesignEditor::canMergeDown() const
{
    // Needs exactly one selected item, at index 1 or above, because the item at index 0 has
    // nothing beneath it to merge into.
    if (selection.size() != 1 || selectedItem < 1 || selectedItem >= (int) design.items.size())
        return false;

    const auto& upper = design.items[(size_t) selectedItem];
    const auto& lower = design.items[(size_t) selectedItem - 1];

    if (! isMergeable (upper) || ! isMergeable (lower))
        return false;

    // An engrave layer can absorb only another engrave layer. For other lower items the one
    // refused pair is an engraving over a subtracting item, since mergeDown builds engraving only
    // for a lower item that adds material.
    if (lower.engraveLayer)
        return upper.engraveLayer;

    return ! (upper.engraveLayer && lower.subtract);
}

bool VeltraDesignEditor::canMergeAll() const
{
    int mergeable = 0;

    // Stops at the second mergeable item, as two are enough to make a merge worthwhile.
    for (const auto& item : design.items)
        if (isMergeable (item) && ++mergeable >= 2)
            return true;

    return false;
}

void VeltraDesignEditor::mergeDown()
{
    if (! canMergeDown())
        return;

    const auto index = (size_t) selectedItem;
    // Copies, so the design stays intact if the geometry throws or leaves nothing.
    auto lower = design.items[index - 1];
    auto upper = design.items[index];
    const auto w = design.widthMM, h = design.heightMM;

    try
    {
        const auto lowerOutline = VeltraDesignItemGeometry::sheetOutline (lower, w, h);
        const auto upperOutline = VeltraDesignItemGeometry::sheetOutline (upper, w, h);

        juce::Path joined;

        if (upper.engraveLayer && ! lower.engraveLayer)
            joined = lowerOutline;     // the upper shape becomes the lower item's engraving
        else if (upper.subtract == lower.subtract)
            joined = Geometry::unite ({ lowerOutline, upperOutline }, {});
        else
            joined = Geometry::subtract (lowerOutline, upperOutline);

        joined = cleanMergedPath (joined);

        juce::Path engraving;

        // Only an adding lower item carries engraving. It keeps its own and gains the upper
        // item's, unless the upper item is a cut. For an upper engrave layer, the whole outline
        // counts as engraving.
        if (! lower.subtract && ! lower.engraveLayer && ! joined.isEmpty())
        {
            std::vector<juce::Path> pieces;

            if (auto e = VeltraDesignItemGeometry::sheetEngrave (lower, w, h); ! e.isEmpty())
                pieces.push_back (std::move (e));

            if (! upper.subtract)
            {
                auto e = upper.engraveLayer ? upperOutline : VeltraDesignItemGeometry::sheetEngrave (upper, w, h);

                if (! e.isEmpty())
                    pieces.push_back (std::move (e));
            }

            if (! pieces.empty())
                engraving = Geometry::intersect (unite (pieces), joined);
        }

        // Reached, for example, when a cut covers the whole lower item, or leaves so little that
        // cleanMergedPath discards it.
        if (joined.isEmpty())
        {
            status->setText ("Nothing would be left of " + lower.name + " after merging " + upper.name + " into it.",
                             juce::dontSendNotification);
            return;
        }

        recordUndoStep();
        setItemArtwork (lower, joined, engraving);
        // The lower slot is written before the upper one is erased. Erasing at index does not move
        // index - 1, so the selection code below can still read the merged item there.
        design.items[index - 1] = std::move (lower);
        design.items.erase (design.items.begin() + (std::ptrdiff_t) index);
    }
    catch (const std::exception& e)
    {
        status->setText (juce::String (mergeFailedPrefix) + e.what(), juce::dontSendNotification);
        return;
    }

    selection.clear();
    selection.add (design.items[index - 1].id);
    selectedItem = (int) index - 1;
    showMerged (*this);
}

void VeltraDesignEditor::mergeAll()
{
    if (! canMergeAll())
        return;

    const auto w = design.widthMM, h = design.heightMM;
    const bool fullSheet = design.fullSheet;
    // Filled inside the try block and applied after it, so an exception partway through leaves the
    // design unchanged.
    std::vector<VeltraDesignItem> merged;
    juce::StringArray mergedIds;
    int first = -1;

    try
    {
        const auto area = materialArea();
        std::vector<StackedPiece> stack;
        std::vector<juce::Path> engraving;

        for (size_t i = 0; i < design.items.size(); ++i)
        {
            auto item = design.items[i];

            if (! isMergeable (item))
                continue;

            // Recorded before the area test, so a mergeable item lying wholly outside the material
            // is also replaced by the merge, although it contributes nothing.
            mergedIds.add (item.id);

            if (first < 0)
                first = (int) i;

            auto inside = Geometry::intersect (VeltraDesignItemGeometry::sheetOutline (item, w, h), area);

            if (inside.isEmpty())
                continue;

            if (item.engraveLayer)
            {
                // Engrave layers mark the surface without adding or removing material, so they
                // stay out of the stack.
                engraving.push_back (std::move (inside));
                continue;
            }

            // This engraving is not clipped to the area here; intersecting it with the final
            // material below does that.
            if (! item.subtract)
                if (auto e = VeltraDesignItemGeometry::sheetEngrave (item, w, h); ! e.isEmpty())
                    engraving.push_back (std::move (e));

            stack.push_back ({ std::move (inside), item.subtract });
        }

        // A full sheet starts as all material; otherwise only the adding layers bring some.
        const auto material = stackedMaterial (stack, fullSheet ? area : juce::Path());

        // Uses the material left after the whole stack, so a cut also removes engraving that came
        // from items beneath it.
        const auto engraved = ! engraving.empty() && ! material.isEmpty()
                                ? cleanMergedPath (Geometry::intersect (unite (engraving), material))
                                : juce::Path();

        // A full sheet is cut where the layers took material away.
        const auto kept = cleanMergedPath (fullSheet ? Geometry::subtract (area, material) : material);

        if (! kept.isEmpty())
        {
            // The lowest merged item serves as the template, so its id and its remaining settings
            // carry over to the result.
            auto item = design.items[(size_t) first];
            item.name = mergedLayersName;
            item.subtract = fullSheet;
            item.visible = true;
            item.engraveLayer = false;
            // On a full sheet this item is a cut and gets no engraving; the engraving goes into an
            // item of its own below.
            setItemArtwork (item, kept, fullSheet ? juce::Path() : engraved);
            merged.push_back (std::move (item));
        }

        if (fullSheet && ! engraved.isEmpty())
        {
            auto item = design.items[(size_t) first];
            // The template's id may already be used by the cut item, and selection works by id, so
            // this copy needs a new one.
            item.id = VeltraDesignItem::newId();
            item.name = mergedEngravingName;
            item.subtract = false;
            item.visible = true;
            item.engraveLayer = false;
            setItemArtwork (item, engraved, engraved);
            merged.push_back (std::move (item));
        }
    }
    catch (const std::exception& e)
    {
        status->setText (juce::String (mergeFailedPrefix) + e.what(), juce::dontSendNotification);
        return;
    }

    // On a full sheet, for example, layers that neither cut nor engrave anything leave both
    // results empty.
    if (merged.empty())
    {
        status->setText (nothingToMergeMessage, juce::dontSendNotification);
        return;
    }

    // Has to come before the loop, which moves items out of the design.
    recordUndoStep();

    juce::StringArray newIds;
    std::vector<VeltraDesignItem> items;
    items.reserve (design.items.size());

    for (size_t i = 0; i < design.items.size(); ++i)
    {
        // The merged items take the place of the lowest one. With hidden A, then B, placeholder C
        // and D, where B and D merge, first is 1 and the new order is A, merged, C.
        if ((int) i == first)
            for (auto& item : merged)
            {
                newIds.add (item.id);
                items.push_back (std::move (item));
            }

        // What was not merged (hidden items, placeholders, items the worker fills) stays in place.
        if (! mergedIds.contains (design.items[i].id))
            items.push_back (std::move (design.items[i]));
    }

    design.items = std::move (items);
    selectItemsById (newIds);
    showMerged (*this);
}
