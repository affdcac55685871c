/*
 * Turns pointer presses, drags and releases into selection changes and into moves, turns and
 * resizes of placed quads. A press settles what the gesture does, keeps that in dragMode, and
 * stores the starting geometry; the drag handler changes the placements step by step, and the
 * release commits the total change or fires a button. With two or more placements selected the
 * group box is what gets dragged and its change is carried over to the members; with one, the
 * placement is edited directly. A second pointer ends editing until every pointer has been lifted.
 * Placements are searched from the end of the list, so later entries win where several overlap.
 */
#include "tools/KvPlacementTool.h"

#include "tools/KvToolGeometry.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace KvToolGeometry;

namespace
{
    /** The position an empty click deselected, shared by every placement tool so that the
        next empty click brings the same placement back. */
    std::optional<int> rememberedSelection;

    /** The handle an edge mode drags: 20 top, 21 bottom, 22 right, 23 left. */
    int edgeHandleOf (int mode)
    {
        // Handles 6 and 7 are left and right, while the modes run right (22) then left (23), so
        // the last two entries are swapped: mode 22 gives index 2 and handle 7.
        static constexpr int handles[] { 4, 5, 7, 6 };
        return handles[juce::jlimit (0, 3, mode - KvPlacementTool::pressEdgeTop)];
    }

    // Compares exactly, without tolerance: it answers whether a gesture changed anything, so that
    // a plain click is not committed as an edit.
    bool sameGeometry (const KvTransform& a, const KvTransform& b)
    {
        return a.center.x == b.center.x && a.center.y == b.center.y && a.scale.x == b.scale.x
            && a.scale.y == b.scale.y && a.orientation == b.orientation;
    }

    // Searches by address, not by content, and gives -1 for a placement that is not in the list.
    int positionOf (const std::vector<KvPlacement*>& list, const KvPlacement* placement)
    {
        const auto it = std::find (list.begin(), list.end(), placement);
        return it != list.end() ? (int) std::distance (list.begin(), it) : -1;
    }
}

//==============================================================================
int KvPlacementTool::activePointerCount() const
{
    // Without a document view the count is 0, which the press and drag handlers ignore and the
    // release handler takes as all pointers lifted.
    auto* view = getDocument();
    return view != nullptr ? (int) view->getActivePointers().size() : 0;
}

// The lower size limit handed to moveHandle in edge drags; 50 by 50 applies when no callback
// supplies one.
KvPoint KvPlacementTool::minimumHandleSize()
{
    return placementCallback != nullptr ? placementCallback->minimumSize() : KvPoint::at (50.0f, 50.0f);
}

void KvPlacementTool::offerToClients (KvPlacement* placement, const KvTransform& before)
{
    for (auto* client : clients)
        if (client->offerPlacement (placement, before))
            break;
}

//==============================================================================
void KvPlacementTool::documentMouseDown (const juce::MouseEvent& event)
{
    const int pointers = activePointerCount();
    dragMode = pressNothing;

    // Ends every press except a band. The snapshots are taken after the selection has settled and
    // in the order of selectedPlacements(), because an edge drag of a group pairs them with the
    // selected placements by index.
    const auto finishPress = [this]
    {
        currentPoint = pressPoint;
        pressSnapshots.clear();
        for (auto* p : selectedPlacements())
            pressSnapshots.push_back (*p);
    };

    if (pointers == 2)
    {
        // Stays set after one of the two pointers lifts, so the pointer still down cannot start or
        // continue an edit; documentMouseUp clears it once none remain.
        pinchActive = true;
        KvTool::documentMouseDown (event);
        finishPress();
        return;
    }

    if (pointers != 1 || pinchActive)
    {
        finishPress();
        return;
    }

    const auto list = placementList();
    // Both spaces are kept: handle and button reaches are measured in view pixels, so they feel
    // the same at any zoom, while containment, angles and offsets use document pixels.
    lastPointerPosition = KvPoint::at (event.position.x, event.position.y);
    pressPoint = toDocument (lastPointerPosition);
    const bool command = event.mods.isCommandDown();

    // A band starts only where nothing is hit. It returns without finishPress, since a band drag
    // uses no snapshots.
    if (rubberBandSelect && ! hitTestPlacements (pressPoint))
    {
        dragMode = pressBand;
        // From here currentPoint is the fixed corner of the band and bandCorner the one that
        // follows the pointer.
        currentPoint = bandCorner = pressPoint;
        return;
    }

    const auto selected = selectedPlacements();

    // With command held, the selected placements are tried first, so a click on a selected one
    // takes it out of the selection even if an unselected one lies over it. Only when none is hit
    // does the click look through the whole list.
    if (multiSelect && command && ! selected.empty())
    {
        for (auto* p : selected)
        {
            p->recomputeCorners();
            if (p->containsPoint (pressPoint))
            {
                selectPlacement (p, true);
                repaintDocument();
                finishPress();
                return;
            }
        }

        clickToSelect (list, command);
    }
    else if (multiSelect && ! command && selected.size() >= 2)
    {
        groupPress (list, command);
    }
    else if (! singlePress (list))
    {
        // Nothing selected took it: pick what lies under the pointer, without moving it.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
        {
            (*it)->recomputeCorners();
            if ((*it)->containsPoint (pressPoint))
            {
                selectPlacement (*it, false);
                // dragMode is still pressNothing here, so dragging on with the same press leaves
                // the new selection where it is; a second press is needed to move it.
                savedPlacement = dragPlacement = **it;
                repaintDocument();
                finishPress();
                return;
            }
        }

        if (emptyClickTogglesSelection)
            emptyClick (list);
    }

    finishPress();
}

// Tries the selected placements from the end of the list and lets the first one that answers take
// the press: it sets dragMode, records the values singleDrag works from and returns true. On false
// nothing was hit and dragMode is untouched.
bool KvPlacementTool::singlePress (const std::vector<KvPlacement*>& list)
{
    const auto near = [this] (const KvPoint& viewPoint, float reach) { return distance (lastPointerPosition, viewPoint) < reach; };

    for (int i = (int) list.size() - 1; i >= 0; --i)
    {
        auto& p = *list[(size_t) i];
        if (! p.isSelected)
            continue;

        p.recomputeCorners();
        // savedPlacement stays as it was at the press and is the "previous" of the final commit;
        // dragPlacement moves along with each step and is the "previous" of the interim reports.
        savedPlacement = dragPlacement = p;
        int mode = pressNothing;

        // The order of the tests is the priority. The centre comes first, so a tiny placement
        // whose corners crowd together can still be moved. The delete button comes next, but only
        // within 7.5 pixels: at 6 pixels it beats a corner, at 10 pixels a corner within 15 wins
        // and the button gets its wider reach further down.
        if (near (toView (p.center), handleReach))
            mode = pressMove;
        else if (deleteButtonEnabled && near (buttonHandlePosition (p, 0), deleteButtonReach))
            mode = pressDeleteButton;

        // The first corner in this order that is within reach is taken, not the nearest one.
        if (mode == pressNothing)
            for (int h : { 0, 2, 3, 1 })
                if (near (viewHandle (p, h), handleReach))
                {
                    mode = h;
                    break;
                }

        if (mode == pressNothing && edgeHandlesEnabled)
        {
            const std::pair<int, int> edges[] { { 4, pressEdgeTop }, { 5, pressEdgeBottom }, { 6, pressEdgeLeft }, { 7, pressEdgeRight } };
            for (auto [handle, edgeMode] : edges)
                if (near (viewHandle (p, handle), handleReach))
                {
                    mode = edgeMode;
                    break;
                }
        }

        if (mode == pressNothing)
        {
            if (deleteButtonEnabled && near (buttonHandlePosition (p, 0), handleReach))
                mode = pressDeleteButton;
            else if (editButtonEnabled && near (buttonHandlePosition (p, 1), handleReach))
                mode = pressEditButton;
            else if (duplicateButtonEnabled && near (buttonHandlePosition (p, 2), handleReach))
                mode = pressDuplicateButton;
            else if (p.containsPoint (pressPoint))
                mode = pressMove;
        }

        if (mode == pressNothing)
            continue;

        dragMode = mode;
        // A height of zero gives an aspect of 0 instead of a division by zero.
        pressAspect = p.scale.y != 0.0f ? p.scale.x / p.scale.y : 0.0f;
        pressOrientation = (float) p.orientation;
        pressAngle = angleAbout (p.center, pressPoint);
        // Keeps the centre at the same distance from the pointer, so a move does not jump. With
        // centre (100, 80) and a press at (90, 70) the offset is (10, 10); dragging to (120, 70)
        // puts the centre at (130, 80).
        grabOffset = minus (p.center, pressPoint);
        grabDistance = distance (pressPoint, p.center);
        selectedIndex = i;
        return true;
    }

    return false;
}

// Decides what a press does while several placements are selected. The group box answers first
// through its delete button, corners, edges and inside; a press that reaches none of them goes to
// clickToSelect.
void KvPlacementTool::groupPress (const std::vector<KvPlacement*>& list, bool command)
{
    groupPlacement.recomputeCorners();
    // pressGroup keeps the box as pressed, for edge drags and for the comparison at release;
    // dragGroup is brought up to date after each drag step.
    pressGroup = dragGroup = groupPlacement;

    const auto& g = groupPlacement;
    float corner[4];
    for (int h = 0; h < 4; ++h)
        corner[h] = distance (lastPointerPosition, viewHandle (g, h));

    const float centre = distance (lastPointerPosition, toView (g.center));
    // A disabled delete button is not there to press.
    const float del = deleteButtonEnabled ? distance (lastPointerPosition, buttonHandlePosition (groupPlacement, 0)) : 5000.0f;
    float edge[4];    // top, bottom, left, right
    for (int h = 4; h < 8; ++h)
        edge[h - 4] = distance (lastPointerPosition, viewHandle (g, h));

    const bool inside = g.containsPoint (pressPoint);
    const bool cornerNear = *std::min_element (corner, corner + 4) < handleReach;
    const bool edgeNear = *std::min_element (edge, edge + 4) < handleReach;

    if (! (del < handleReach) && ! cornerNear && ! inside && ! edgeNear)
    {
        clickToSelect (list, command);
        return;
    }

    float m = std::min (5000.0f, *std::min_element (corner, corner + 4));
    // Corners 0 and 3 are opposite, so this is the diagonal. In a 30 by 30 pixel box it is about
    // 42, and the centre competes: a pointer 8 pixels from the centre towards a corner is about 13
    // from that corner, within its reach, yet the centre is nearer and the corner is not taken.
    if (distance (viewHandle (g, 0), viewHandle (g, 3)) < smallGroupDiagonal)
        m = std::min (m, centre);

    // m is copied from the array or from centre, so the exact comparison is reliable; not finding
    // it means the centre was nearer than every corner.
    const bool mIsCorner = std::find (corner, corner + 4, m) != corner + 4;

    if (del < groupDeleteButtonReach)
    {
        dragMode = pressDeleteButton;
    }
    else if (cornerNear && mIsCorner)
    {
        pressAngle = angleAbout (g.center, pressPoint);
        grabDistance = distance (pressPoint, g.center);
        pressOrientation = (float) g.orientation;

        for (int h : { 0, 2, 3, 1 })
            if (corner[h] < handleReach)
            {
                dragMode = h;
                break;
            }
    }
    else if (edgeHandlesEnabled && groupAsPlacement && edgeNear)
    {
        const int modes[] { pressEdgeTop, pressEdgeBottom, pressEdgeLeft, pressEdgeRight };
        for (int e = 0; e < 4; ++e)
            if (edge[e] < handleReach)
            {
                dragMode = modes[e];
                break;
            }
    }
    else if (del < handleReach)
    {
        dragMode = pressDeleteButton;
    }
    else if (inside)
    {
        dragMode = pressMove;
    }
    else
    {
        // Reached, for instance, just outside the box beside an edge handle while edges cannot be
        // dragged.
        clickToSelect (list, command);
    }
}

void KvPlacementTool::clickToSelect (const std::vector<KvPlacement*>& list, bool command)
{
    // The press only selects; without a mode the following drag moves nothing.
    dragMode = pressNothing;

    for (auto it = list.rbegin(); it != list.rend(); ++it)
    {
        (*it)->recomputeCorners();
        if ((*it)->containsPoint (pressPoint))
        {
            selectPlacement (*it, command);
            repaintDocument();
            return;
        }
    }

    if (! command && emptyClickTogglesSelection)
    {
        selectedIndex = -1;
        selectPlacement (nullptr, false);
    }

    repaintDocument();
}

void KvPlacementTool::emptyClick (const std::vector<KvPlacement*>& list)
{
    // Guarantees a value for the lookup below, even if the tool's first empty click comes with
    // nothing selected.
    if (! rememberedSelection.has_value())
        rememberedSelection = selectedIndex;

    if (selectedIndex >= 0)
    {
        rememberedSelection = selectedIndex;
        selectedIndex = -1;
        selectPlacement (nullptr, false);
    }
    else if (! list.empty())
    {
        // The list may have shrunk or belong to another tool since the position was stored. A
        // remembered 2 picks the third of five placements, but falls back to the first when only
        // two are left.
        const int position = juce::isPositiveAndBelow (*rememberedSelection, (int) list.size()) ? *rememberedSelection : 0;
        selectedIndex = position;
        selectPlacement (list[(size_t) position], false);
    }

    repaintDocument();
}

//==============================================================================
void KvPlacementTool::documentMouseDrag (const juce::MouseEvent& event)
{
    const int pointers = activePointerCount();

    if (pointers == 2)
    {
        KvTool::documentMouseDrag (event);
        return;
    }

    if (pointers != 1 || pinchActive)
        return;

    const auto p = toDocument (KvPoint::at (event.position.x, event.position.y));

    if (dragMode == pressBand)
    {
        auto before = KvFloatBox::spanning (bandCorner.x, bandCorner.y, currentPoint.x, currentPoint.y);
        bandCorner = p;
        auto after = KvFloatBox::spanning (bandCorner.x, bandCorner.y, currentPoint.x, currentPoint.y);
        // Turns 50 view pixels into document pixels: at zoom 2 the margin is 25. The old and new
        // bands are repainted together, otherwise the old outline would stay behind.
        const float margin = 50.0f / viewZoom();
        repaintBox (before.grow (margin).unite (after.grow (margin)));
        return;
    }

    const auto selected = selectedPlacements();

    if (selected.size() == 1)
    {
        if (selectedIndex < 0)
            return;

        if (dragMode == pressNothing)
        {
            repaintDocument();
            return;
        }

        // The list is fetched anew at each step, so the index is looked up again from the selected
        // placement itself.
        selectedIndex = positionOf (placementList(), selected.front());
        singleDrag (*selected.front(), p, event.mods.isShiftDown());
    }
    else if (selected.size() >= 2)
    {
        groupDrag (selected, p, event.mods.isShiftDown());
    }
}

void KvPlacementTool::singleDrag (KvPlacement& placement, const KvPoint& p, bool shift)
{
    auto dirty = boxOf (placement);
    const KvPlacement before = placement;

    if (dragMode >= 0 && dragMode <= 3)
    {
        const float angle = angleAbout (placement.center, p);
        const float d = distance (p, placement.center);
        // Scale works step by step, against the distance of the previous step: going from 100 to
        // 110 and then to 121 asks for a factor of 1.1 twice.
        const float s = cornerScaleFactor (d, grabDistance, std::max (placement.scale.x, placement.scale.y), viewZoom());
        // A pointer almost on the centre leaves the last usable distance in place, so the next
        // step does not divide by nearly zero.
        if (d >= minimumRadius)
            grabDistance = d;

        // With shift the corner only turns the placement.
        if (! shift)
            placement.scale = KvPoint::at (placement.scale.x * s, placement.scale.y * s);

        // Unlike the scale, the orientation is worked out from the press each time, so steps do
        // not add up rounding errors.
        placement.orientation = (double) pressOrientation + (double) (angle - pressAngle);
    }
    else if (dragMode == pressMove)
    {
        placement.center = plus (p, grabOffset);
    }
    else if (dragMode >= pressEdgeTop && dragMode <= pressEdgeLeft)
    {
        placement.moveHandle (edgeHandleOf (dragMode), p, shift, false, minimumHandleSize());
    }

    placement.recomputeCorners();

    // A step that yields an infinite or undefined number is dropped whole, leaving the last good
    // geometry.
    if (! isFinitePlacement (placement))
    {
        placement = before;
        placement.recomputeCorners();
    }

    // Button modes act on release only, so a drag with one of them reports nothing.
    if (dragMode >= pressEditButton && dragMode <= pressDuplicateButton)
        return;

    // Clients come before the box is measured and the callback is told, so both see the placement
    // as the clients leave it.
    offerToClients (&placement, before);
    dirty.unite (boxOf (placement)).grow (50.0f / viewZoom());

    if (placementCallback != nullptr)
        placementCallback->placementChanged (this, &placement, dragPlacement, false);

    dragPlacement = placement;

    if (placementCallback == nullptr || placementCallback->refreshesDocument (this))
        requestPreviewUpdate (&dirty);

    repaintBox (dirty);
}

// Applies one drag step to the group box and carries it to each selected placement. Corner and
// move steps build on the previous step, edge steps on the state at the press. The placement
// callback is not told of interim steps; it hears of a group change at release.
void KvPlacementTool::groupDrag (const std::vector<KvPlacement*>& selected, const KvPoint& p, bool shift)
{
    auto dirty = boundsOfPlacements (selected);
    dirty.unite (boxOf (groupPlacement));

    std::vector<KvPlacement> before;
    for (auto* s : selected)
        before.push_back (*s);

    const KvPlacement groupBefore = groupPlacement;

    if (dragMode >= 0 && dragMode <= 3)
    {
        const float angle = angleAbout (groupPlacement.center, p);
        const float d = distance (p, groupPlacement.center);
        const float s = cornerScaleFactor (d, grabDistance, std::max (groupPlacement.scale.x, groupPlacement.scale.y), viewZoom());

        if (! shift)
            groupPlacement.scale = KvPoint::at (groupPlacement.scale.x * s, groupPlacement.scale.y * s);

        groupPlacement.orientation = (double) pressOrientation + (double) (angle - pressAngle);
        if (d >= minimumRadius)
            grabDistance = d;
        // Both boxes need current corners before the members are mapped from the old one into the
        // new one.
        groupPlacement.recomputeCorners();
        dragGroup.recomputeCorners();

        // The group's orientation is measured from the press but the members add theirs up, so
        // they get only the difference to the last step: a box going from 10 to 15 turns each
        // member by 5.
        const double turn = groupPlacement.orientation - dragGroup.orientation;

        for (auto* each : selected)
        {
            // Takes the member's position relative to the box before this step and puts it at the
            // same relative position in the box after it, so the arrangement keeps its
            // proportions.
            const auto uv = dragGroup.mapFromQuad (each->center);
            each->orientation += turn;
            if (! shift)
                each->scale = KvPoint::at (each->scale.x * s, each->scale.y * s);
            each->center = groupPlacement.mapToQuad (uv.x, uv.y);
            each->recomputeCorners();
        }
    }
    else if (dragMode == pressMove)
    {
        const auto delta = minus (p, pressPoint);

        for (auto* each : selected)
        {
            each->center = plus (each->center, delta);
            each->recomputeCorners();
        }

        groupPlacement.center = plus (groupPlacement.center, delta);
        groupPlacement.recomputeCorners();
        // The next delta starts here. Dragging x from 10 to 14 to 20 gives steps of 4 and 6;
        // without this the second would be 10 and the members would run ahead of the pointer.
        pressPoint = p;
    }
    else if (dragMode >= pressEdgeTop && dragMode <= pressEdgeLeft)
    {
        groupPlacement.moveHandle (edgeHandleOf (dragMode), p, shift, false, minimumHandleSize());
        groupPlacement.recomputeCorners();
        pressGroup.recomputeCorners();

        for (size_t i = 0; i < selected.size() && i < pressSnapshots.size(); ++i)
        {
            KvPlacement carried;
            // Starts from the geometry at the press, since the mapping runs from pressGroup to the
            // current box; starting from the already changed member would apply the resize again
            // at every step.
            static_cast<KvTransform&> (carried) = pressSnapshots[i];
            carried.recomputeCorners();
            placementFromSegments (carried, groupPlacement, pressGroup);
            // Only the geometry is copied back, so the member's other fields, such as its
            // selection flag, are kept.
            selected[i]->center = carried.center;
            selected[i]->scale = carried.scale;
            selected[i]->orientation = carried.orientation;
            selected[i]->recomputeCorners();
        }
    }

    // A step that leaves any number non-finite is taken back whole.
    bool finite = isFinitePlacement (groupPlacement);
    // One bad member is enough to undo the step for all, since restoring it alone would break its
    // place in the group.
    for (auto* each : selected)
        finite = finite && isFinitePlacement (*each);

    if (! finite)
    {
        groupPlacement = groupBefore;
        groupPlacement.recomputeCorners();
        for (size_t i = 0; i < selected.size(); ++i)
        {
            *selected[i] = before[i];
            selected[i]->recomputeCorners();
        }
    }

    for (size_t i = 0; i < selected.size(); ++i)
        offerToClients (selected[i], before[i]);

    dirty.unite (boxOf (groupPlacement));
    dirty.unite (boundsOfPlacements (selected));
    // The area covers box and members both before and after the step, widened by 95 view pixels at
    // any zoom.
    dirty.grow (95.0f / viewZoom());

    if (placementCallback == nullptr || placementCallback->refreshesDocument (this))
        requestPreviewUpdate (&dirty);
    else
        repaintBox (dirty);

    // The next corner step maps and turns its members from this box.
    dragGroup = groupPlacement;
}

//==============================================================================
void KvPlacementTool::documentMouseUp (const juce::MouseEvent& event)
{
    const int remaining = activePointerCount();

    if (remaining == 1)
    {
        // One finger of a pinch is still down: the base class handles the release and nothing is
        // committed.
        KvTool::documentMouseUp (event);
        dragMode = pressNothing;
        return;
    }

    if (remaining >= 2 || pinchActive)
    {
        if (remaining == 0)
            pinchActive = false;
        dragMode = pressNothing;
        return;
    }

    const auto list = placementList();
    const auto selected = selectedPlacements();

    if (dragMode == pressBand)
    {
        releaseBand (list, event.mods.isCommandDown());
    }
    else if (dragMode == pressNothing)
    {
        repaintDocument();
    }
    else if (selected.size() >= 2)
    {
        repaintDocument();

        if (dragMode == pressDeleteButton)
        {
            // A null placement stands for the whole group.
            if (placementCallback != nullptr)
                placementCallback->deleteButtonPressed (this, nullptr);
        }
        else if (dragMode != pressEditButton && dragMode != pressDuplicateButton)
        {
            // The placement passed here is the tool's own group box, not an entry of the placement
            // list, and the previous state is the box at the press. A click that changed nothing
            // is not reported.
            if (placementCallback != nullptr && ! sameGeometry (groupPlacement, pressGroup))
                placementCallback->placementChanged (this, &groupPlacement, pressGroup, true);

            const auto box = boxOf (groupPlacement);
            requestPreviewUpdate (&box);
            lastPointerPosition = KvPoint::at (0.0f, 0.0f);
        }
    }
    else if (! list.empty())
    {
        for (int i = (int) list.size() - 1; i >= 0; --i)
            if (list[(size_t) i]->isSelected)
            {
                selectedIndex = i;
                break;
            }

        // The index may be -1 or past the end if nothing is selected any more, so the placement
        // can be null; button callbacks are still called with it.
        auto* placement = juce::isPositiveAndBelow (selectedIndex, (int) list.size()) ? list[(size_t) selectedIndex] : nullptr;

        if (dragMode >= pressEditButton && dragMode <= pressDuplicateButton)
        {
            // The button fires by the mode chosen at the press; where the pointer is at release is
            // not checked.
            if (placementCallback != nullptr)
            {
                if (dragMode == pressEditButton)
                    placementCallback->editButtonPressed (this, placement);
                else if (dragMode == pressDeleteButton)
                    placementCallback->deleteButtonPressed (this, placement);
                else
                    placementCallback->duplicateButtonPressed (this, placement);
            }
        }
        else if (placement != nullptr)
        {
            repaintDocument();

            // Commits the whole gesture at once, with the state at the press as the previous one;
            // the interim reports named only the step before.
            if (placementCallback != nullptr && ! sameGeometry (*placement, savedPlacement))
                placementCallback->placementChanged (this, placement, savedPlacement, true);

            const auto box = boxOf (*placement);
            requestPreviewUpdate (&box);
            lastPointerPosition = KvPoint::at (0.0f, 0.0f);
        }
    }

    dragMode = pressNothing;
}

void KvPlacementTool::releaseBand (const std::vector<KvPlacement*>& list, bool command)
{
    const auto band = KvFloatBox::spanning (bandCorner.x, bandCorner.y, currentPoint.x, currentPoint.y).toPixelRect();
    KvPlacement* only = nullptr;
    int count = 0;

    for (auto* p : list)
    {
        p->recomputeCorners();
        const bool meets = p->intersectsRect (band);

        // Without command the band replaces the selection; with it, the band only adds. If A is
        // selected and the band meets B, a plain release leaves B alone selected, a command
        // release A and B.
        if (meets || ! command)
            p->isSelected = meets;

        if (p->isSelected)
        {
            only = p;
            ++count;
        }
    }

    // The flags were set directly rather than through selectPlacement, so the group box has to be
    // fitted to the new selection here.
    refitGroup();

    // Null is reported both for an empty selection and for several placements; the callback gets a
    // placement only when exactly one is selected.
    if (placementCallback != nullptr)
        placementCallback->placementSelected (this, count == 1 ? only : nullptr);

    repaintDocument();
}
