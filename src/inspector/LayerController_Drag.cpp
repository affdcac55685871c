/*
 * Handles the mouse on the layers panel: a press picks a row or a sub-row, drags move it, and the
 * release settles the new order. mouseDown records what was pressed, and mouseDrag and mouseUp
 * work from that record, so a press that leaves it empty moves nothing. A row drag goes through
 * dropIndexFor and arrangeRowsForDrag, which reorder the rows while the pointer moves; until the
 * drag is armed, the movement scrolls the list instead. Rows are stored bottom to top but laid out
 * from the top, hence the many loops that run backwards. Without a model the LayerManager follows
 * during the drag, while a model hears of the new order at the release.
 */
#include "inspector/LayerController.h"

#include "inspector/LayerCenterItem.h"
#include "inspector/LayerControllerModel.h"
#include "inspector/LayerItem.h"
#include "inspector/LayerPanelImages.h"
#include "inspector/SubLayerItem.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "widgets/base/KvImageComponent.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/scroller/KvScroller.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
    enum ForwardKind { forwardDown, forwardDrag, forwardUp };

    // Extra height of the drag shadow below the pressed row. The strip's relative bounds in
    // mouseDrag spell out the same 15, so the two must change together.
    constexpr int shadowHeight = 15;
    // A row drag needs more than this many pixels from the press, while a sub-row drag starts at
    // exactly subRowDragStart.
    constexpr int dragStartDistance = 8;
    constexpr int subRowDragStart = 4;
    constexpr int autoScrollBorder = 15;
    constexpr int autoScrollSpeed = 30;
    constexpr int autoRepeatMs = 50;
}

// Hands one mouse event to the scroller, with its drag scrolling switched on just for the length
// of the call. This is how the panel decides which gestures scroll the list and which move rows.
void LayerController::forwardToScroller (int kind, const juce::MouseEvent& event)
{
    if (scroller == nullptr)
        return;

    // The scroller only scrolls for the events the panel hands it.
    scroller->dragScrollEnabled = true;

    if (kind == forwardDown)
        scroller->mouseDown (event);
    else if (kind == forwardDrag)
        scroller->mouseDrag (event);
    else
        scroller->mouseUp (event);

    scroller->dragScrollEnabled = false;
}

//==============================================================================
void LayerController::mouseDown (const juce::MouseEvent& event)
{
    // All gesture state is cleared before the early returns below, so that a press which ends in
    // one of them leaves no earlier row for mouseDrag or mouseUp to carry on with.
    pressedRow = nullptr;
    draggedSubRow = nullptr;
    draggedSubRowParent = nullptr;
    stopTimer (armTimer);
    rowDrag = dragArmed = false;
    pressedBelowRows = false;

    if (scroller == nullptr || container == nullptr)
        return;

    if (mainWindowMode() && ! hasDocument())
        return;

    // The press may be on a row of a stack that is gone; it is not deleted under the event.
    if (rowsAreStale())
    {
        syncSoon();
        return;
    }

    // Climbs from the pressed component towards the scroller. A button, slider or combo box met on
    // the way keeps the press for itself, even inside a sub-row, because it is reached before the
    // sub-row is.
    for (auto* c = event.eventComponent; c != nullptr && c != scroller; c = c->getParentComponent())
    {
        if (dynamic_cast<juce::Button*> (c) != nullptr || dynamic_cast<juce::Slider*> (c) != nullptr
            || dynamic_cast<juce::ComboBox*> (c) != nullptr)
            return;

        if (auto* sub = dynamic_cast<SubLayerItem*> (c))
        {
            auto* parent = sub->getParentRow();
            if (parent == nullptr)
                return;

            draggedSubRow = sub;
            draggedSubRowParent = parent;
            // mouseUp compares this with the index at the release to tell whether the order really
            // changed.
            subRowStartIndex = (int) (std::find (parent->subRows.begin(), parent->subRows.end(), sub) - parent->subRows.begin());
            sub->dragging = false;
            selectRow (sub, false, true);

            // The selection may have rebuilt the rows.
            if (findRow (sub->getLayer()) != sub)
            {
                draggedSubRow = nullptr;
                draggedSubRowParent = nullptr;
                return;
            }

            const auto area = parent->subRowContainer != nullptr ? (juce::Component*) parent->subRowContainer : (juce::Component*) parent;
            // Distance from the sub-row's top to the pointer, kept so that the row does not jump
            // when the drag starts. Pressed at y 50 with its top at 44 it is 6, and a pointer at
            // 80 then puts the top at 74.
            grabOffset = event.getEventRelativeTo (area).getPosition().y - sub->getY();
            return;
        }
    }

    deleteDragShadow();
    lowestChangedRow = noChangedRow;

    LayerItem* row = nullptr;
    auto* component = event.eventComponent;

    // Looks for a plate first and for the row itself in the second loop. Both look just at the
    // component and its direct parent, and the first match wins.
    for (auto* candidate : { component != nullptr ? component->getParentComponent() : nullptr, component })
        if (auto* plate = dynamic_cast<LayerCenterItem*> (candidate); plate != nullptr && row == nullptr)
            row = plate->owner;

    for (auto* candidate : { component != nullptr ? component->getParentComponent() : nullptr, component })
        if (auto* item = dynamic_cast<LayerItem*> (candidate); item != nullptr && row == nullptr)
            row = item;

    mouseDownPosition = {};
    // True just for a press on the container itself, not on something inside it; mouseUp needs
    // this to clear the selection on a plain click.
    pressedBelowRows = component == container;

    // A background layer's row is not recorded as pressed, so it cannot be dragged. It can still
    // shift when other rows move past it.
    if (row == nullptr || row->getLayer() == nullptr || row->getLayer()->isBackground() || indexOfRow (row) < 0)
        return;

    pressedRow = row;
    row->dragging = false;
    dragArmed = false;
    // Kept in the container's coordinates, the same as in mouseDrag, so that the distance and the
    // vertical steps can be compared directly.
    mouseDownPosition = event.getEventRelativeTo (container).getPosition();
    lastDragY = mouseDownPosition.y;

    startTimer (armTimer, armDelayMs);
    forwardToScroller (forwardDown, event);
}

//==============================================================================
void LayerController::mouseDrag (const juce::MouseEvent& event)
{
    if (rowsAreStale())
    {
        syncSoon();
        return;
    }

    if (draggedSubRow != nullptr)
    {
        auto* sub = draggedSubRow;
        auto* parent = draggedSubRowParent;

        if (sub->getParentRow() != parent || parent == nullptr)
            return;

        // The threshold counts until the drag has begun; after that the sub-row follows the
        // pointer even back to where it was pressed.
        if (! sub->dragging && event.getDistanceFromDragStart() < subRowDragStart)
            return;

        const auto n = (int) parent->subRows.size();
        if (n < 2)
            return;

        sub->dragging = true;
        parent->animator.cancelAnimation (sub, false);

        auto* area = parent->subRowContainer != nullptr ? (juce::Component*) parent->subRowContainer : (juce::Component*) parent;
        auto y = event.getEventRelativeTo (area).getPosition().y - grabOffset;

        // A sub-row may change places just among those of its own kind. With the kinds A, A, B, B
        // from index 0 up, a dragged B gets first 2 and last 3, and its y is held between those
        // two slots.
        const auto kind = sub->getLayer()->subLayerKind();
        int first = -1, last = -1;
        for (int i = 0; i < n; ++i)
            if (parent->subRows[(size_t) i]->getLayer()->subLayerKind() == kind)
            {
                if (first < 0)
                    first = i;
                last = i;
            }

        // The higher index is the lower limit, since indexes grow upwards while y grows downwards.
        y = juce::jlimit (LayerItem::subRowY (last, n), LayerItem::subRowY (first, n), y);

        sub->setPositioner (nullptr);
        sub->setTopLeftPosition (0, y);
        sub->toFront (false);
        // The division gives the slot counted from the top, and n - 1 minus that slot gives the
        // index counted from the bottom. With four sub-rows, slot 0 is index 3 and slot 3 is index
        // 0.
        parent->moveSubRow (n - 1 - juce::jmin ((y + 12) / LayerItem::subRowHeight, n - 1), sub);
        // Records the panel's own change as shown. Otherwise the next event would find the rows
        // stale and stop the drag.
        rememberStack();
        return;
    }

    if (mainWindowMode() && ! hasDocument())
        return;

    if (container == nullptr || pressedRow == nullptr)
        return;

    const auto p = event.getEventRelativeTo (container).getPosition();
    bool armedByGrip = false;

    // The grip is the pressed row's own: any row can be armed by it, not only the top one.
    if (! rowDrag && ! dragArmed && dragGripArea().contains (event.getEventRelativeTo (pressedRow).getPosition()))
        armedByGrip = dragArmed = true;

    // Once rowDrag is set each move counts, so a row can be brought back to within 8 pixels of the
    // press. The grip skips both the distance and the wait.
    if (! (p.getDistanceFrom (mouseDownPosition) > dragStartDistance || armedByGrip || rowDrag))
        return;

    // Restarts the countdown, so the delay is measured from the latest movement that got this far
    // and not from the press.
    startTimer (armTimer, armDelayMs);

    // An unarmed drag belongs to the scroller: the list scrolls and no row changes places.
    if (! dragArmed)
    {
        pressedRow->dragging = true;
        forwardToScroller (forwardDrag, event);
        return;
    }

    // An unselected row is dragged alone, leaving the selection where it is; a selected one takes
    // all the selected rows along. They are collected from the top down, so the last entry is the
    // lowest row.
    std::vector<LayerItem*> set;

    if (! pressedRow->getLayer()->isSelected())
        set.push_back (pressedRow);
    else
        for (int i = (int) rows.size() - 1; i >= 0; --i)
            if (rows[(size_t) i]->getLayer()->isSelected())
                set.push_back (rows[(size_t) i]);

    if (set.empty())
        return;

    for (auto* row : set)
        row->dragging = true;

    // Made on the first armed move and kept until the release, where mouseUp deletes it.
    if (dragShadow == nullptr)
    {
        dragShadow = new KvComponent ("dragShadow");
        dragShadow->setInterceptsMouseClicks (false, false);
        dragShadow->setSize (pressedRow->getWidth(), pressedRow->getHeight() + shadowHeight);
        container->addAndMakeVisible (dragShadow);

        auto* strip = new KvImageComponent ("topBarShadow");
        strip->setComponentID ("topBarShadow");
        strip->setImage (LayerPanelImages::dragShadow(), juce::RectanglePlacement::stretchToFit);
        strip->setInterceptsMouseClicks (false, false);
        dragShadow->addAndMakeVisible (strip);
        kvSetRelativeBounds (*strip, "0, parent.height - 15, left + parent.width, top + 15");
    }

    rowDrag = true;
    const auto dy = p.y - lastDragY;
    int target = 0;

    // The order matters: the shadow is raised above the other rows first, then the pressed row
    // above the shadow.
    auto placeShadow = [this]
    {
        dragShadow->toFront (false);
        pressedRow->toFront (false);
        dragShadow->setTopLeftPosition (pressedRow->getPosition());
    };

    if (set.size() == 1)
    {
        target = dropIndexFor (pressedRow, event);
        animator.cancelAnimation (pressedRow, false);
        // Any positioner is dropped so that nothing works out the row's bounds again while the
        // pointer sets them.
        pressedRow->setPositioner (nullptr);
        pressedRow->setTopLeftPosition (pressedRow->getX(), pressedRow->getY() + dy);
        placeShadow();

        // lowestChangedRow can only fall during the drag. Going from index 5 to 2 makes it 2, and
        // returning to 5 leaves it at 2, so the release still counts as a change.
        const auto index = indexOfRow (pressedRow);
        if (target != index)
            lowestChangedRow = juce::jmin (lowestChangedRow, index, target);
    }
    else
    {
        for (auto* row : set)
            row->toFront (false);

        animator.cancelAnimation (pressedRow, false);
        pressedRow->setPositioner (nullptr);
        pressedRow->setTopLeftPosition (pressedRow->getX(), pressedRow->getY() + dy);
        placeShadow();

        // A group counts as changed from its first move, even if it ends where it began. The
        // target serves just this count here, because regroupDraggedRows finds the group's place
        // by itself.
        auto* lowest = set.back();
        target = dropIndexFor (lowest, event);
        lowestChangedRow = juce::jmin (lowestChangedRow, indexOfRow (lowest), target);
    }

    lastDragY = p.y;
    arrangeRowsForDrag (target, set, pressedRow);

    if (scroller != nullptr)
    {
        const auto s = event.getEventRelativeTo (scroller).getPosition();
        // The auto-repeat keeps sending drag events while the button is held, so the list goes on
        // scrolling under a pointer that stands still near the edge.
        if (scroller->autoScroll (s.x, s.y, autoScrollBorder, autoScrollSpeed))
            beginDragAutoRepeat (autoRepeatMs);
    }
}

//==============================================================================
int LayerController::dropIndexFor (LayerItem* row, const juce::MouseEvent&)
{
    const auto own = indexOfRow (row);
    if (row == nullptr || own < 0)
        return own;

    // Compares the dragged row's centre with the centres of the stacked slots, not with the rows'
    // present positions, which may be in mid-animation. With three rows 40 high the slot centres
    // are 21, 62 and 103; a row dragged to y 50 has its centre at 70 and gets the middle slot,
    // index 1. On a tie the upper slot wins.
    const auto draggedCentre = row->getY() + row->getHeight() / 2;
    int best = 10000, result = own, y = 0;

    for (int i = (int) rows.size() - 1; i >= 0; --i)
    {
        const auto h = rows[(size_t) i]->getTotalHeight();
        const auto distance = std::abs (y + h / 2 + 1 - draggedCentre);

        if (distance < best)
        {
            best = distance;
            result = i;
        }

        y += h + 1;
    }

    // With a model, a background at the bottom or, given at least three rows, at the top keeps its
    // place, as the target stops next to it. In the main window mouseUp restores the background
    // instead.
    if (! mainWindowMode() && ! rows.empty())
    {
        if (rows.front()->getLayer()->isBackground())
            result = juce::jmax (result, 1);

        if (rows.size() > 2 && rows.back()->getLayer()->isBackground())
            result = juce::jmin (result, (int) rows.size() - 2);
    }

    return result;
}

// The selected rows above the pressed one, without it, from the top down; regroupDraggedRows
// relies on the topmost being at the front.
std::vector<LayerItem*> LayerController::selectedRowsAbove (LayerItem* pressed) const
{
    std::vector<LayerItem*> found;
    const auto index = indexOfRow (pressed);

    for (int i = (int) rows.size() - 1; i > index; --i)
        if (rows[(size_t) i]->getLayer()->isSelected())
            found.push_back (rows[(size_t) i]);

    return found;
}

std::vector<LayerItem*> LayerController::selectedRowsBelow (LayerItem* pressed) const
{
    std::vector<LayerItem*> found;
    const auto index = indexOfRow (pressed);

    for (int i = index - 1; i >= 0; --i)
        if (rows[(size_t) i]->getLayer()->isSelected())
            found.push_back (rows[(size_t) i]);

    return found;
}

// Makes room for the dragged rows. A single row moves to the target index, while a group is joined
// into one block whose other members hang on the pressed row through relative bounds.
void LayerController::arrangeRowsForDrag (int target, const std::vector<LayerItem*>& set, LayerItem* pressed)
{
    if (set.empty() || pressed == nullptr)
        return;

    const auto width = container != nullptr ? container->getWidth() : pressed->getWidth();

    if (set.size() == 1)
    {
        auto* row = set.front();
        const auto index = indexOfRow (row);

        if (index < 0 || target == index || target < 0)
            return;

        // The target is the index after the removal. Moving A to 2 in A, B, C, D first leaves B,
        // C, D and then gives B, C, A, D.
        rows.erase (rows.begin() + index);

        if (target >= (int) rows.size())
            rows.push_back (row);
        else
            rows.insert (rows.begin() + target, row);

        if (mainWindowMode() && layerManager != nullptr)
        {
            // The row at the next index lies directly above, so the layer goes in just before that
            // row's layer, or on top when there is none.
            const auto at = indexOfRow (row);
            layerManager->detachLayer (row->getLayer());

            if (at + 1 < (int) rows.size())
                layerManager->insertLayerBefore (row->getLayer(), rows[(size_t) at + 1]->getLayer());
            else
                layerManager->addLayer (row->getLayer());

            rememberStack();
        }

        // Only the rows between the old and the new place change theirs.
        const auto positions = stackedRowPositions();

        for (int i = juce::jmin (index, target); i <= juce::jmax (index, target) && i < (int) rows.size(); ++i)
            if (rows[(size_t) i] != row)
                animator.animateComponent (rows[(size_t) i], { 0, positions[(size_t) i], width, rows[(size_t) i]->getTotalHeight() },
                                           LayerItem::moveMs, false, 0, 1.0f, 0.5, 0.0);
        return;
    }

    // The relative bounds below find the pressed row by the name draggingLayer, so no other row
    // may still carry it.
    for (auto* row : rows)
        row->setComponentID ({});

    pressed->setComponentID ("draggingLayer");
    regroupDraggedRows (set, pressed);

    const auto above = selectedRowsAbove (pressed);
    // With rows 40 high and two selected rows above, they sit 82 and then 41 pixels over the
    // pressed row. Those below sit 41, 82 and so on beneath it.
    int aboveOffset = (pressed->getTotalHeight() + 1) * (int) above.size();
    int belowOffset = 0;
    const auto pressedIndex = indexOfRow (pressed);
    int y = 0;

    for (int i = (int) rows.size() - 1; i >= 0; --i)
    {
        auto* row = rows[(size_t) i];
        const auto h = row->getTotalHeight();

        // The pointer places this row, but its height still counts in y, which leaves a gap for it
        // among the others.
        if (row == pressed)
        {
        }
        else if (! row->getLayer()->isSelected())
        {
            row->setPositioner (nullptr);
            animator.animateComponent (row, { 0, y, width, h }, LayerItem::moveMs, false, 0, 1.0f, 0.5, 0.0);
        }
        else if (i > pressedIndex)
        {
            animator.cancelAnimation (row, false);
            kvSetRelativeBounds (*row, "0, draggingLayer.top - " + juce::String (aboveOffset) + ", left + " + juce::String (width)
                                           + ", top + " + juce::String (h));
            aboveOffset -= h + 1;
        }
        else
        {
            animator.cancelAnimation (row, false);
            belowOffset += h + 1;
            kvSetRelativeBounds (*row, "0, draggingLayer.top + " + juce::String (belowOffset) + ", left + " + juce::String (width)
                                           + ", top + " + juce::String (h));
        }

        y += h + 1;
    }
}

// Gathers the selected rows into one unbroken block, in their present order, and puts it among the
// others where the pressed row now is. The selection itself decides what belongs to the block.
void LayerController::regroupDraggedRows (const std::vector<LayerItem*>& set, LayerItem* pressed)
{
    juce::ignoreUnused (set);

    if (pressed == nullptr)
        return;

    std::vector<LayerItem*> block, others;

    for (int i = (int) rows.size() - 1; i >= 0; --i)
        (rows[(size_t) i]->getLayer()->isSelected() ? block : others).push_back (rows[(size_t) i]);

    // Counts the unselected rows that stay above the block, from the block's estimated top plus
    // half a row for rounding. With rows 40 high, one selected row above and the pressed one at y
    // 130, that is (130 - 40 + 20) / 40, or 2 rows. The jlimit below covers drags past either end.
    const auto h = pressed->getTotalHeight();
    const auto above = selectedRowsAbove (pressed);
    const auto a = above.empty() ? 0 : above.front()->getTotalHeight() * (int) above.size();
    const auto n = (int) std::trunc (((double) pressed->getY() - a + h / 2) / (double) juce::jmax (1, h));

    std::vector<LayerItem*> order;
    const auto split = juce::jlimit (0, (int) others.size(), n);
    order.insert (order.end(), others.begin(), others.begin() + split);
    order.insert (order.end(), block.begin(), block.end());
    order.insert (order.end(), others.begin() + split, others.end());

    // The order was built from the top down, whereas rows run from the bottom up, hence the
    // reverse iterators.
    rows.assign (order.rbegin(), order.rend());

    if (mainWindowMode() && layerManager != nullptr)
    {
        layerManager->removeAllLayers (false, false);
        for (auto* row : rows)
            layerManager->addLayer (row->getLayer());

        rememberStack();
    }
}

//==============================================================================
void LayerController::mouseUp (const juce::MouseEvent& event)
{
    if (rowsAreStale())
    {
        syncSoon();
        return;
    }

    if (draggedSubRow != nullptr)
    {
        auto* sub = draggedSubRow;
        auto* parent = draggedSubRowParent;
        draggedSubRow = nullptr;
        draggedSubRowParent = nullptr;
        stopTimer (armTimer);

        if (parent == nullptr || sub->getParentRow() != parent)
            return;

        const bool wasDragged = sub->dragging;
        sub->dragging = false;
        // Runs even when nothing moved, so that a sub-row let go between two slots settles into
        // its own.
        parent->layoutSubRows();

        const auto index = (int) (std::find (parent->subRows.begin(), parent->subRows.end(), sub) - parent->subRows.begin());

        // A sub-row dragged away and back to its first index reports no change and takes no undo
        // snapshot.
        if (wasDragged && index != subRowStartIndex)
        {
            sub->getLayer()->changed (nullptr);
            cacheUndo();
            rememberStack();
        }

        return;
    }

    deleteDragShadow();

    if (scroller == nullptr)
        return;

    if (mainWindowMode() && ! hasDocument())
        return;

    auto* component = event.eventComponent;
    auto* underSubRow = component != nullptr ? dynamic_cast<SubLayerItem*> (component->getParentComponent()) : nullptr;

    for (auto* row : rows)
        row->dragging = false;

    forwardToScroller (forwardUp, event);
    stopTimer (armTimer);

    // Read before the state is reset at the end; a press that just scrolled or clicked is no drop.
    const bool dropped = rowDrag && pressedRow != nullptr;

    if (mainWindowMode())
    {
        if (dropped && layerManager != nullptr)
        {
            layerManager->removeAllLayers (false, false);
            for (auto* row : rows)
                layerManager->addLayer (row->getLayer());

            // The background stays directly above the source picture, whatever the drop.
            auto* background = layerManager->getBackgroundLayer();

            // A row dropped beneath the background is the case here. The background goes back to
            // the bottom in the stack and in the rows, which makes index 1 the lowest row that
            // changed.
            if (background != nullptr && layerManager->getFirstEffectLayer() != background)
            {
                layerManager->moveBackgroundToBottom();
                lowestChangedRow = 1;

                if (auto* row = findRow (background); row != nullptr && indexOfRow (row) > 0)
                {
                    rows.erase (rows.begin() + indexOfRow (row));
                    rows.insert (rows.begin(), row);
                }
            }

            // Still at noChangedRow when a single row was dragged without reaching another slot,
            // and then there is nothing to commit.
            if (lowestChangedRow < noChangedRow)
                startTimer (commitTimer, commitDelayMs);

            // A drop over another row's sub-rows still puts every row in its place.
            if (underSubRow != nullptr && underSubRow->getParentRow() != nullptr)
                underSubRow->getParentRow()->layoutSubRows();

            // The rows riding on the dragged one leave its name behind first.
            layoutRows();

            if (pressedRow != nullptr)
                pressedRow->setComponentID ({});

            rememberStack();
        }
    }
    else
    {
        // With a model, dropping onto the remove button deletes the pressed row's layer.
        // selectOnly narrows the selection first, so the rest of a dragged group stays.
        if (dropped && removeLayerButton != nullptr
            && removeLayerButton->getBounds().contains (event.getEventRelativeTo (this).getPosition()))
        {
            model->selectOnly (pressedRow->getLayer());
            model->deleteSelection();
        }
        else if (dropped)
        {
            // So far the drag has reordered just the rows; this passes the whole order on, bottom
            // to top.
            std::vector<Layer*> order;
            for (auto* row : rows)
                order.push_back (row->getLayer());

            model->reorderLayers (order, pressedRow->getLayer());
        }

        layoutRows();

        if (pressedRow != nullptr)
            pressedRow->setComponentID ({});
    }

    pressedRow = nullptr;
    rowDrag = dragArmed = false;

    // A plain click on the list where no row is selects nothing, as Escape does.
    if (std::exchange (pressedBelowRows, false) && mainWindowMode() && event.eventComponent == container
        && event.mouseWasClicked() && ! event.mods.isAnyModifierKeyDown())
    {
        // Needs both press and release on the empty container, without a drag or a modifier key.
        // The exchange comes first in the condition, so the flag is cleared even when the rest
        // fails.
        clearSelection();
        notifyListeners (nullptr);
    }
}
