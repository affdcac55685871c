/*
 * Lets the user select, move, scale, turn, lock, duplicate and delete items lying over a document.
 * The callback holds the list of items; the tool keeps only an index and a few pointers into it,
 * which it checks against the current list before use. A press chooses a drag mode from what lies
 * under the pointer, a drag applies that mode to the placement, and a release carries out the
 * button or reports the finished change. Painting and hit testing take their positions from the
 * same helpers, so a handle is pressed where it is drawn. A second pointer suspends editing until
 * all are lifted.
 */
#include "tools/KvFunStuffPlacementTool.h"

#include "layers/LayerCallback.h"
#include "tools/KvPlacementButtonImages.h"
#include "tools/KvToolGeometry.h"

#include <algorithm>
#include <cmath>

using namespace KvToolGeometry;

KvFunStuffPlacementTool::KvFunStuffPlacementTool (const juce::String& name, const juce::Image& normal,
                                                  const juce::Image& over, const juce::Image& down)
    : KvPlacementTool (name, normal, over, down)
{
    dragMode = modeEdit;
}

KvFunStuffPlacementTool::~KvFunStuffPlacementTool()
{
    deleteAllChildren();
}

// Returns a copy of the list, so a loop over it survives changes the client makes to its own list.
// Code that reorders or appends must use callback->items directly, since changes to the copy are
// lost.
std::vector<KvFunItem*> KvFunStuffPlacementTool::items()
{
    return callback != nullptr ? callback->items (this) : std::vector<KvFunItem*>();
}

// Compares addresses without touching the item, so it may be asked about a pointer whose item has
// since been deleted.
bool KvFunStuffPlacementTool::isListed (const KvFunItem* item)
{
    if (item == nullptr)
        return false;

    const auto list = items();
    return std::find (list.begin(), list.end(), item) != list.end();
}

//==============================================================================
KvPoint KvFunStuffPlacementTool::buttonPosition (KvFunItem& item, int kind, float size)
{
    item.recomputeCorners();
    const auto k0 = viewHandle (item, 0), k2 = viewHandle (item, 2);
    return layOutButton (item, kind, size, mid (k0, k2), unit (k0, k2));
}

// Lays out the buttons along the line between handles 0 and 2, centred on base. One button sits on
// base, two sit half a size to either side, three use base and a full size to either side: for
// size 40 that is -20 and 20, or -40, 0 and 40. Kind 0 is delete, 1 is edit or lock, 2 is
// duplicate and 4 is reset.
KvPoint KvFunStuffPlacementTool::layOutButton (KvFunItem& item, int kind, float size, const KvPoint& base, const KvPoint& along)
{
    // Edit and lock share one place and count once; delete is always counted.
    const int n = 1 + (item.showDuplicateButton ? 1 : 0) + ((item.showEditButton || item.showLockButton) ? 1 : 0);
    const float half = size * 0.5f;
    const bool longEdge = distance (viewHandle (item, 0), viewHandle (item, 2)) >= longTopEdge;

    switch (kind)
    {
        case 0:
            // With two buttons, delete takes the side the other one leaves free: duplicate stands
            // on the plus side, edit or lock on the minus side. On a short edge the other button
            // is not drawn, so delete stays in the centre.
            if (n == 2 && longEdge)
                return item.showDuplicateButton ? minus (base, times (along, half)) : plus (base, times (along, half));
            return base;
        case 1:  return minus (base, times (along, n == 3 ? size : half));
        case 2:  return plus (base, times (along, n == 3 ? size : half));
        case 4:  return mid (viewHandle (item, 1), viewHandle (item, 3));
        default: return base;
    }
}

KvPoint KvFunStuffPlacementTool::rotationKnob (const KvFunItem& item) const
{
    const auto c = toView (item.center);
    // The knob lies half the item's height plus knobReach from the centre, straight below it at
    // orientation 0. Only the height follows the zoom: 200 high at zoom 0.5 gives 50 plus
    // knobReach.
    const float r = item.scale.y * viewZoom() * 0.5f + knobReach;
    return KvPoint::at (c.x + (float) std::sin (item.orientation) * r, c.y + (float) std::cos (item.orientation) * r);
}

void KvFunStuffPlacementTool::strokeOutline (juce::Graphics& g, const KvFunItem& item, float width, juce::Colour colour)
{
    g.setColour (colour);
    g.strokePath (viewOutline (item), juce::PathStrokeType (width));
}

//==============================================================================
void KvFunStuffPlacementTool::moveSelectedItem (bool toFront)
{
    if (callback == nullptr)
        return;

    // A reference, because the client's own list has to be reordered.
    auto& list = callback->items (this);
    if (list.size() < 2 || selectedIndex < 0 || selectedIndex >= (int) list.size())
        return;

    auto* item = list[(size_t) selectedIndex];
    list.erase (list.begin() + selectedIndex);
    list.insert (toFront ? list.end() : list.begin(), item);
    // The index follows the item. Moving index 0 of A, B, C to the front gives B, C, A and index
    // 2; the end of the list is the front.
    selectedIndex = toFront ? (int) list.size() - 1 : 0;
}

void KvFunStuffPlacementTool::bringToFront()   { moveSelectedItem (true); }
void KvFunStuffPlacementTool::sendToBack()     { moveSelectedItem (false); }

// Searches from the end of the list, so the frontmost item wins. Unlocked items are tried first
// and locked ones only if none of those matched, so an unlocked item can be picked through a
// locked one lying over it.
KvFunItem* KvFunStuffPlacementTool::itemAt (const std::vector<KvFunItem*>& list, const KvPoint& q, bool allowLocked)
{
    for (bool locked : { false, true })
    {
        if (locked && ! allowLocked)
            break;

        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if ((*it)->isCurrentlyLocked == locked && (*it)->containsPoint (q) && isPickable (*it))
                return *it;
    }

    return nullptr;
}

// One step of scaling and turning by a corner. The scale builds on the previous step, while the
// angle is always measured from the press, so the turn does not pile up rounding errors.
void KvFunStuffPlacementTool::scaleTurnStep (KvPlacement& target, const KvPoint& q, bool keepOrientation)
{
    const auto before = target;
    const float a = angleAbout (target.center, q);
    const float r = distance (q, target.center);
    const float f = cornerScaleFactor (r, previousRadius, std::max (target.scale.x, target.scale.y), viewZoom());

    // One factor for both sides keeps the item's proportions.
    target.scale = KvPoint::at (target.scale.x * f, target.scale.y * f);
    // Pressed at angle 1.0 with orientation 0.5, a pointer now at 1.2 gives 0.7.
    if (! keepOrientation)
        target.orientation = pressOrientation - (pressAngle - a);
    // A radius very close to the centre is not kept as the base for the next step, where it would
    // turn a small movement into a huge factor.
    if (r >= minimumRadius)
        previousRadius = r;
    target.recomputeCorners();

    // The whole step is undone if it leaves a placement that is not finite, as later steps would
    // build on the bad values.
    if (! isFinitePlacement (target))
    {
        target = before;
        target.recomputeCorners();
    }
}

// Makes item the only selected one. Null, or an item that is not listed, clears the selection and
// is reported to the callback as null.
void KvFunStuffPlacementTool::selectItem (KvFunItem* item)
{
    const auto list = items();
    selectedIndex = -1;

    for (size_t i = 0; i < list.size(); ++i)
    {
        list[i]->recomputeCorners();
        list[i]->isSelected = false;
        if (list[i] == item)
            selectedIndex = (int) i;
    }

    if (item != nullptr && selectedIndex >= 0)
        item->isSelected = true;

    // With nothing selected the index is -1 and this does nothing.
    if (bringToFrontOnSelect)
        bringToFront();

    if (callback != nullptr)
    {
        // The list is fetched again because bringing the item to the front may have changed the
        // order, and selectedIndex refers to the new one.
        const auto now = items();
        auto* chosen = selectedIndex >= 0 && selectedIndex < (int) now.size() ? now[(size_t) selectedIndex] : nullptr;
        callback->itemSelected (this, chosen);
    }
}

void KvFunStuffPlacementTool::setToolActive (bool active)
{
    KvPlacementTool::setToolActive (active);

    const auto list = items();
    if (! active || list.empty())
        return;

    // An item that is already selected is only reported again. Going through selectItem could also
    // move it to the front.
    for (auto* item : list)
        if (item->isSelected)
        {
            if (callback != nullptr)
                callback->itemSelected (this, item);
            return;
        }

    selectItem (list.front());
}

//==============================================================================
void KvFunStuffPlacementTool::paintOverDocument (juce::Graphics& g, const KvPixelRect&)
{
    const auto list = items();
    if (list.empty())
        return;

    const auto grey = juce::Colour (150, 150, 150);

    // The other items come first, so the outline and handles of the selected one end up on top.
    for (auto* item : list)
    {
        item->recomputeCorners();
        if (item->isSelected)
            continue;

        if (outlineAllItems)
            strokeOutline (g, *item, 2.0f, item->isCurrentlyLocked ? grey : juce::Colours::white);
        else if (item == hoverItem && highlightHover)
            strokeOutline (g, *item, 1.1f, juce::Colours::white.withAlpha ((juce::uint8) 150));
    }

    // Brings selectedIndex back in line with the isSelected flags, which other code can change.
    // The search runs from the end, so the frontmost selected item counts.
    for (int i = (int) list.size() - 1; i >= 0; --i)
        if (list[(size_t) i]->isSelected)
        {
            selectedIndex = i;
            break;
        }

    if (selectedIndex >= 0 && selectedIndex < (int) list.size() && list[(size_t) selectedIndex]->isSelected)
    {
        auto& item = *list[(size_t) selectedIndex];
        strokeOutline (g, item, 2.0f, item.isCurrentlyLocked ? grey : juce::Colours::white);

        if (! cornerScaleRotate)
        {
            const auto c = toView (item.center), knob = rotationKnob (item);
            g.setColour (juce::Colours::white);
            g.drawLine (c.x, c.y, knob.x, knob.y, 2.0f);
            paintHandleCircle (g, knob);
        }

        using namespace KvPlacementButtonImages;
        // On a short top edge only delete and reset are offered. documentMouseDown makes the same
        // test, so the hidden buttons do not react either.
        const bool longEdge = distance (viewHandle (item, 0), viewHandle (item, 2)) >= longTopEdge;
        auto button = [&] (Kind kind, int position)
        {
            const auto p = buttonPosition (item, position, buttonSize);
            draw (g, kind, { p.x, p.y });
        };

        if (item.showDeleteButton)
            button (deleteButton, 0);
        if (longEdge && item.showDuplicateButton)
            button (duplicateButton, 2);
        if (longEdge && item.showLockButton)
            button (item.isCurrentlyLocked ? lockClosedButton : lockOpenButton, 1);
        else if (longEdge && item.showEditButton)
            button (editButton, 1);
        if (item.showResetButton)
            button (resetButton, 4);

        const auto fill = item.isCurrentlyLocked ? grey : juce::Colours::white;
        for (int h : { 0, 2, 1, 3 })
            paintHandleCircle (g, viewHandle (item, h), 16.0f, 14.0f, fill);
        paintHandleCircle (g, toView (item.center), 16.0f, 14.0f, fill);

        for (int edge = 0; edge < 4; ++edge)
            if (edgeLongEnoughForHandle (item, edge))
                paintHandleCircle (g, viewHandle (item, 4 + edge), 16.0f, 14.0f, fill);
    }

    // The callback paints last, over outlines and handles, and is not asked when the list is
    // empty.
    if (callback != nullptr)
        callback->paintOverItems (this, g, getDocument());
}

//==============================================================================
bool KvFunStuffPlacementTool::pointersBlockEditing()
{
    auto* view = getDocument();
    // Without a document view the count is taken as 1, which does not block. pinchActive goes on
    // blocking after one of two fingers is lifted, so the remaining one does not start to drag an
    // item.
    const auto count = view != nullptr ? view->getActivePointers().size() : 1;
    return count > 1 || pinchActive;
}

void KvFunStuffPlacementTool::documentMouseDown (const juce::MouseEvent& event)
{
    if (auto* view = getDocument(); view != nullptr && view->getActivePointers().size() == 2)
    {
        pinchActive = true;
        KvTool::documentMouseDown (event);
    }

    if (auto* view = getDocument(); pinchActive || (view != nullptr && view->getActivePointers().size() > 1))
        return;

    dragMode = modePick;
    const auto list = items();
    if (list.empty())
        return;

    const auto p = viewPointOf (event);
    const auto q = toDocument (p);
    lastPointerPosition = p;
    pressPoint = q;
    pressItem = nullptr;

    for (auto* item : list)
        if (item->isSelected)
        {
            pressItem = item;
            break;
        }

    bool acted = false;

    for (auto* s : list)
    {
        s->recomputeCorners();
        if (! s->isSelected)
            continue;

        pressItem = s;
        // The placement at the time of the press. It goes with each report of the drag, so the
        // client can compare or restore.
        savedPlacement = *s;

        float d[4];
        // Distances are taken in view coordinates, so handles are equally easy to hit at any zoom.
        for (int h = 0; h < 4; ++h)
            d[h] = distance (p, viewHandle (*s, h));
        const float dc = distance (p, toView (s->center));
        const float dk = distance (p, rotationKnob (*s));
        const float b0 = distance (p, buttonPosition (*s, 0, buttonSize));
        const float b1 = distance (p, buttonPosition (*s, 1, buttonSize));
        const float b2 = distance (p, buttonPosition (*s, 2, buttonSize));
        const float b4 = distance (p, buttonPosition (*s, 4, buttonSize));
        // The nearest edge handle on offer: the first edge that is offered at all starts it.
        float eMin = 5000.0f;
        int eIdx = -1;
        for (int e = 0; e < 4; ++e)
        {
            if (! edgeLongEnoughForHandle (*s, e))
                continue;

            const float de = distance (p, viewHandle (*s, 4 + e));
            if ((e == 0 && de < 5000.0f) || (e > 0 && de < eMin))
                eIdx = e;
            eMin = std::min (eMin, de);
        }

        const bool cornerNear = *std::min_element (d, d + 4) < handleReach;
        const bool edgeNear = eMin < handleReach;
        const bool knobNear = dk < handleReach && ! cornerScaleRotate;
        const bool inside = s->containsPoint (q);

        if (! cornerNear && ! edgeNear && ! inside && ! knobNear
            && ! (b0 < handleReach || b1 < handleReach || b2 < handleReach || b4 < handleReach))
            continue;

        // The smallest distance decides between overlapping targets: with a corner 12 away and
        // delete 8 away, both within reach, m is 8 and delete wins.
        float m = std::min ({ 5000.0f, d[0], d[2], d[1], d[3], b0 });
        // On a narrow item the handles crowd the middle. Letting the centre compete means that a
        // press nearest to it matches no handle and moves the item instead.
        if (distance (viewHandle (*s, 0), viewHandle (*s, 3)) < 50.0f)
            m = std::min (m, dc);
        if (! cornerScaleRotate)
            m = std::min (m, dk);
        m = std::min (m, eMin);

        const bool longEdge = distance (viewHandle (*s, 0), viewHandle (*s, 2)) >= longTopEdge;
        // Comparing floats with == is sound here, because m is an unchanged copy of one of these
        // values.
        const bool mIsHandle = m == d[0] || m == d[1] || m == d[2] || m == d[3] || (edgeNear && m == eMin)
                            || (! cornerScaleRotate && m == dk);

        // A locked item offers no handles, reset or move, but delete, edit, duplicate and lock
        // still respond; otherwise it could not be unlocked.
        if (! s->isCurrentlyLocked && (cornerNear || edgeNear || knobNear) && mIsHandle)
        {
            dragMode = modeHandle;
            pressAngle = angleAbout (s->center, q);
            previousRadius = distance (q, s->center);
            pressOrientation = (float) s->orientation;

            // grabbedHandle is 0 to 3 for a corner, 4 for the knob and 5 to 8 for an edge. Edges
            // are shifted by one to keep 4 free for the knob, and documentMouseDrag takes the one
            // off again.
            if (eIdx >= 0 && edgeNear && m == eMin)
                grabbedHandle = eIdx + 5;
            else
                grabbedHandle = d[0] < handleReach ? 0 : d[2] < handleReach ? 2 : d[3] < handleReach ? 3
                              : d[1] < handleReach ? 1 : 4;
            acted = true;
        }
        else if (s->showDeleteButton && b0 < handleReach && m == b0)    { dragMode = modeDelete; acted = true; }
        else if (b1 < handleReach && s->showEditButton && longEdge)     { dragMode = modeEdit; acted = true; }
        else if (b2 < handleReach && s->showDuplicateButton && longEdge) { dragMode = modeDuplicate; acted = true; }
        else if (b1 < handleReach && s->showLockButton && longEdge)     { dragMode = modeLock; acted = true; }
        else if (s->isCurrentlyLocked)                                  { acted = false; }
        else if (b4 < handleReach && s->showResetButton)                { dragMode = modeReset; acted = true; }
        else if (inside)
        {
            dragMode = modeMove;
            // From here pressPoint is the offset from the centre, so the item does not jump to the
            // pointer. Pressed at (130, 90) with the centre at (100, 80) it is (30, 10); dragging
            // to (150, 100) puts the centre at (120, 90).
            pressPoint = minus (q, s->center);
            acted = true;
        }

        break;
    }

    // A press that hits nothing on the selected item only selects. The mode stays modePick, so
    // moving the new item takes a second press. Locked items can be picked too, or their lock
    // button would be out of reach.
    if (! acted)
    {
        dragMode = modePick;
        auto* picked = itemAt (list, q, true);
        pressItem = picked;
        selectItem (picked);
        repaintDocument();
    }

    if (pressItem != nullptr && (dragMode == modeMove || dragMode == modeHandle)
        && (callback == nullptr || callback->refreshesDocument()))
        refreshArea (nullptr, true);
}

void KvFunStuffPlacementTool::documentMouseDrag (const juce::MouseEvent& event)
{
    if (auto* view = getDocument(); view != nullptr && view->getActivePointers().size() == 2)
    {
        KvTool::documentMouseDrag (event);
        return;
    }

    // The client may have removed the item since the press, so it is looked up before it is used.
    if (pointersBlockEditing() || dragMode == modePick || ! isListed (pressItem))
        return;

    auto& item = *pressItem;
    const auto q = documentPointOf (event);
    // The area before the change is kept, because the old outline must be repainted as well as the
    // new one.
    auto dirty = boxOf (item);
    const auto before = static_cast<const KvPlacement&> (item);

    if (dragMode == modeHandle && cornerScaleRotate)
    {
        scaleTurnStep (item, q, event.mods.isShiftDown());
    }
    else if (dragMode == modeHandle)
    {
        if (grabbedHandle < 4)
        {
            item.moveHandle (grabbedHandle, q, cornerKeepsAspect (event.mods.isShiftDown()), false,
                             KvPoint::at (minimumHandleSide, minimumHandleSide));
        }
        else if (grabbedHandle > 4)
        {
            // An edge never forces the other side up to the minimum.
            const bool topOrBottom = grabbedHandle <= 6;
            // If minimumHandleSide were 20, an item 12 wide pulled by its top or bottom edge would
            // get the minimum (12, 20) and keep its width.
            const auto minimum = topOrBottom ? KvPoint::at (std::min (minimumHandleSide, item.scale.x), minimumHandleSide)
                                             : KvPoint::at (minimumHandleSide, std::min (minimumHandleSide, item.scale.y));
            item.moveHandle (grabbedHandle - 1, q, false, false, minimum);
        }
        else
        {
            // Only the difference between the two angles counts, so grabbing the knob off its
            // centre does not make the item jump.
            item.orientation = pressOrientation - (pressAngle - angleAbout (item.center, q));
        }
        item.recomputeCorners();
    }
    else if (dragMode == modeMove)
    {
        const auto target = minus (q, pressPoint);
        const auto size = getDocument() != nullptr ? getDocument()->getDocumentSize() : KvPoint::at (0.0f, 0.0f);
        // A target outside the document is ignored and the centre stays at the last accepted
        // place. Without a document the size is zero, so no target passes and the item does not
        // move.
        if (! keepsCentreInDocument() || (target.x > 0.0f && target.x <= size.x && target.y > 0.0f && target.y <= size.y))
            item.center = target;
        item.recomputeCorners();
    }

    if (! isFinitePlacement (item))
    {
        static_cast<KvPlacement&> (item) = before;
        item.recomputeCorners();
    }

    dirty.unite (boxOf (item));
    // The margin is meant in view pixels and is divided by the zoom to get document units: 75
    // becomes 150 at zoom 0.5. The wider one applies when the rotation knob is drawn outside the
    // item.
    dirty.grow ((cornerScaleRotate ? 25.0f : 75.0f) / viewZoom());

    if (callback != nullptr)
    {
        // The last argument is false while the drag goes on and true on release, so the client can
        // tell steps from the final result.
        callback->placementChanged (this, &item, savedPlacement, dirty, false);
        if (! callback->refreshesDocument())
        {
            repaintBox (dirty);
            return;
        }
    }

    refreshArea (&dirty, true);
}

void KvFunStuffPlacementTool::documentMouseUp (const juce::MouseEvent& event)
{
    auto* view = getDocument();
    const size_t remaining = view != nullptr ? view->getActivePointers().size() : 0;

    if (remaining >= 1)
    {
        KvTool::documentMouseUp (event);
        return;
    }

    // Lifting the last pointer of a pinch ends the gesture without running a button or reporting a
    // change.
    if (pinchActive)
    {
        pinchActive = false;
        dragMode = modePick;
        return;
    }

    // The buttons act only on a click; dragging after the press cancels them.
    const bool click = ! event.mouseWasDraggedSinceMouseDown();

    if (isListed (pressItem))
    {
        auto& item = *pressItem;

        switch (dragMode)
        {
            case modeDelete:
                // The pointer is dropped straight after the call, since the item may no longer
                // exist.
                if (click && callback != nullptr) { callback->deleteItem (&item); pressItem = nullptr; return; }
                break;
            case modeEdit:
                if (click) { item.openEditMenu(); return; }
                break;
            case modeReset:
                if (click && callback != nullptr) { callback->resetItem (&item); return; }
                break;
            case modeDuplicate:
                if (click) { duplicatePressItem(); return; }
                break;
            case modeLock:
                if (click) { item.toggleLock(); repaintDocument(); return; }
                break;
            case modeHandle:
                if (callback != nullptr)
                    callback->placementChanged (this, &item, savedPlacement, boxOf (item), true);
                refreshArea (nullptr, false);
                break;
            case modeMove:
                // A click that left the centre within 10 document units counts as a click on the
                // item; any real drag is reported as a change, however short.
                if (distance (item.center, savedPlacement.center) < 10.0f && click)
                    item.clicked (event);
                else if (callback != nullptr)
                    callback->placementChanged (this, &item, savedPlacement, boxOf (item), true);
                refreshArea (nullptr, false);
                break;
            default:
                break;
        }
    }

    dragMode = modePick;
}

void KvFunStuffPlacementTool::duplicatePressItem()
{
    if (callback == nullptr || ! isListed (pressItem))
        return;

    auto& source = *pressItem;
    // Cleared before copying, so that the copy ends up as the only selected item.
    source.isSelected = false;

    auto copy = source.createInstance();
    copy->copyFrom (source);
    copy->isSelected = true;
    // The offset keeps the copy from hiding the original exactly.
    copy->center = KvPoint::at (copy->center.x + duplicateOffset, copy->center.y + duplicateOffset);
    copy->recomputeCorners();

    // The client's list owns what is appended to it.
    auto* added = copy.release();
    auto& list = callback->items (this);
    list.push_back (added);
    // Appended at the end, the copy is the frontmost item.
    selectedIndex = (int) list.size() - 1;
    pressItem = added;

    callback->itemSelected (this, added);
    const auto box = boxOf (*added);
    // The new placement is also passed as the old one, as a fresh copy has no earlier state.
    callback->placementChanged (this, added, *added, box, true);
    refreshArea (&box, false);

    // Runs after the copy is in the list and has been reported.
    if (layerCallback != nullptr)
        layerCallback->cacheUndo();

    repaintDocument();
}

void KvFunStuffPlacementTool::documentMouseMove (const juce::MouseEvent& event)
{
    const auto list = items();
    if (list.empty())
        return;

    lastPointerPosition = viewPointOf (event);
    const auto q = toDocument (lastPointerPosition);
    pressPoint = q;

    // The item hovered last may be gone by now, so its box is only used if it is still listed.
    auto* previous = isListed (hoverItem) ? hoverItem : nullptr;
    hoverItem = itemAt (list, q, true);

    // Nothing is repainted while the pointer stays over the same item.
    if (hoverItem == previous)
        return;

    // Covers the outline that disappears and the one that appears; either may be missing when the
    // pointer enters or leaves an item.
    auto box = KvFloatBox::empty();
    if (previous != nullptr)
        box.unite (boxOf (*previous));
    if (hoverItem != nullptr)
        box.unite (boxOf (*hoverItem));

    // Five view pixels of outline, whatever the zoom.
    repaintBox (box.grow (5.0f / viewZoom()));
}
