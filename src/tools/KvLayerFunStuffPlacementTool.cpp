/*
 * Edits fun items that live on layers, so the layer selection is the item selection: items()
 * gathers them from the layers, and most other methods start from that list or its selected part.
 * A press reads what lies under the pointer, keeps the starting placements and settles on a
 * dragMode; drag steps change the items in place; the release hands the earlier placements to
 * reportItems(), which informs the layers and caches one undo. Two or more selected items are
 * handled through itemGroupPlacement, a box fitted around them whose changes are passed on to each
 * member. Arrow keys follow a parallel path, with their own snapshot and a timer that commits
 * shortly after a key release. Item pointers are checked against the current list before reuse,
 * because a layer can go away between events.
 */
#include "tools/KvLayerFunStuffPlacementTool.h"

#include "layers/Layer.h"
#include "layers/LayerCallback.h"
#include "layers/LayerManager.h"
#include "tools/KvLayerSelectionController.h"
#include "tools/KvPlacementButtonImages.h"
#include "tools/KvToolGeometry.h"
#include "widgets/base/KvComponent.h"

#include <algorithm>
#include <cmath>

using namespace KvToolGeometry;

// Replaces the base defaults: other items get no outline and no hover highlight, and a press that
// misses everything starts a rubber band.
KvLayerFunStuffPlacementTool::KvLayerFunStuffPlacementTool (const juce::String& name, const juce::Image& normal,
                                                            const juce::Image& over, const juce::Image& down)
    : KvFunStuffPlacementTool (name, normal, over, down)
{
    outlineAllItems = false;
    highlightHover = false;
    rubberBandSelect = true;
    dragMode = modeRest;
}

// The timer is stopped and the delegate removed first, so neither can call into a tool that is
// being destroyed.
KvLayerFunStuffPlacementTool::~KvLayerFunStuffPlacementTool()
{
    stopTimer (nudgeTimerId);

    if (layersController != nullptr)
        layersController->removeLayerChangedDelegate (this);
}

//==============================================================================
std::vector<KvFunItem*> KvLayerFunStuffPlacementTool::items()
{
    // Stays empty while the controller or the manager is null, which turns the callers that loop
    // over items into no-ops.
    std::vector<KvFunItem*> all;

    if (layersController == nullptr || layerManager == nullptr)
        return all;

    const auto layers = layerManager->getLayers();

    // Starts at 1, so the first layer is never searched for items; findLayerFromItem() skips it in
    // the same way. The order is layer order, then the order within each layer's own list, with
    // null entries dropped.
    for (size_t i = 1; i < layers.size(); ++i)
        if (auto* client = dynamic_cast<KvFunStuffPlacementToolCallback*> (layers[i]))
            for (auto* item : client->items (this))
                if (item != nullptr)
                    all.push_back (item);

    return all;
}

// Searches the layers' lists for the pointer itself and never dereferences it, so a pointer to an
// item that has since gone can be passed and gives null.
Layer* KvLayerFunStuffPlacementTool::findLayerFromItem (const KvFunItem* item)
{
    if (item == nullptr || layersController == nullptr || layerManager == nullptr)
        return nullptr;

    const auto layers = layerManager->getLayers();

    for (size_t i = 1; i < layers.size(); ++i)
        if (auto* client = dynamic_cast<KvFunStuffPlacementToolCallback*> (layers[i]))
        {
            // The const reference keeps the list alive for the search even if items() returns it
            // by value.
            const auto& list = client->items (this);
            if (std::find (list.begin(), list.end(), item) != list.end())
                return layers[i];
        }

    return nullptr;
}

// The layer and the callback are two sides of one object, so this is a cross-cast; a null layer
// passes through it as null.
KvFunStuffPlacementToolCallback* KvLayerFunStuffPlacementTool::itemCallback (const KvFunItem* item)
{
    return dynamic_cast<KvFunStuffPlacementToolCallback*> (findLayerFromItem (item));
}

bool KvLayerFunStuffPlacementTool::isItemOnSelectedLayer (const KvFunItem* item)
{
    auto* layer = layerOfItem (item);
    return layer != nullptr && layer->isSelected();
}

// Keeps the order of items(). followSelection() compares such lists element by element and the
// mouse handlers take front() as the current item, so the order has to be stable between calls.
std::vector<KvFunItem*> KvLayerFunStuffPlacementTool::itemsOfSelectedLayers()
{
    std::vector<KvFunItem*> selected;
    for (auto* item : items())
        if (auto* layer = findLayerFromItem (item); layer != nullptr && layer->isSelected())
            selected.push_back (item);
    return selected;
}

// An item that no layer owns counts as unusable, just like one on a hidden layer.
bool KvLayerFunStuffPlacementTool::usable (const KvFunItem* item)
{
    auto* layer = layerOfItem (item);
    return layer != nullptr && layer->isVisible();
}

// Gives zero() for an empty list; otherwise the union grows from the first item's own box.
KvFloatBox KvLayerFunStuffPlacementTool::boundsOfItems (const std::vector<KvFunItem*>& list)
{
    if (list.empty())
        return KvFloatBox::zero();

    auto box = boxOf (*list.front());
    for (auto* item : list)
        box.unite (boxOf (*item));
    return box;
}

// Measures between corner handles 0 and 2, the ends of the top edge, in view pixels. The same item
// can therefore gain or lose its side buttons as the view is zoomed.
bool KvLayerFunStuffPlacementTool::topEdgeLongEnough (const KvFunItem& item)
{
    return distance (viewHandle (item, 0), viewHandle (item, 2)) >= longTopEdge;
}

KvPoint KvLayerFunStuffPlacementTool::buttonPosition (KvFunItem& item, int kind, float size)
{
    // Inside the item: the top edge's middle moved one button down the item.
    item.recomputeCorners();
    // Unit vectors along the item's own axes, with y growing downwards. At orientation 0, down is
    // (0, 1) and along is (1, 0); at a quarter turn, pi/2, down is (1, 0) and along is (0, -1), so
    // the buttons turn with the item.
    const auto down = KvPoint::at ((float) std::sin (item.orientation), (float) std::cos (item.orientation));
    const auto along = KvPoint::at ((float) std::cos (item.orientation), (float) -std::sin (item.orientation));
    return layOutButton (item, kind, size, plus (mid (viewHandle (item, 0), viewHandle (item, 2)), times (down, size)), along);
}

//==============================================================================
void KvLayerFunStuffPlacementTool::fitGroupToSelection()
{
    itemGroupPlacement = KvPlacement();
    groupSelection = itemsOfSelectedLayers();
    if (! groupSelection.empty())
        fitPlacementToBox (itemGroupPlacement, boundsOfItems (groupSelection));
}

// Refits only when the set of selected items differs from the one last fitted. Refitting on every
// paint would throw away the group box's turn in the middle of a corner drag.
void KvLayerFunStuffPlacementTool::followSelection()
{
    if (itemsOfSelectedLayers() != groupSelection)
        fitGroupToSelection();
}

// Calls KvPlacementTool directly, passing over the override in KvFunStuffPlacementTool. The
// selection may have changed while another tool was active, so the group box is fitted anew.
void KvLayerFunStuffPlacementTool::setToolActive (bool active)
{
    KvPlacementTool::setToolActive (active);

    if (active && itemsOfSelectedLayers().size() >= 2)
        fitGroupToSelection();
}

// Clears the pointers kept across events once their item has left the list. It has to run before
// anything dereferences them after layers have changed.
void KvLayerFunStuffPlacementTool::forgetUnlisted()
{
    if (! isListed (hoverItem))   hoverItem = nullptr;
    if (! isListed (pressItem))   pressItem = nullptr;
    if (! isListed (currentItem)) currentItem = nullptr;
}

// Stale pointers go first, since the change may have been a removal. The tool's controls show for
// exactly one selected item; with two or more the group box is rebuilt from where the items are
// now.
void KvLayerFunStuffPlacementTool::layerChanged (Layer*)
{
    forgetUnlisted();
    repaintDocument();
    setToolUIVisible (itemsOfSelectedLayers().size() == 1);
    itemGroupPlacement = KvPlacement();
    if (itemsOfSelectedLayers().size() >= 2)
        fitGroupToSelection();
}

void KvLayerFunStuffPlacementTool::selectItemLayer (KvFunItem* item, bool add)
{
    itemGroupPlacement = KvPlacement();

    if (layersController == nullptr)
        return;

    if (item == nullptr)
    {
        layersController->selectLayer (nullptr, add);
        return;
    }

    auto* layer = findLayerFromItem (item);
    if (layer == nullptr)
        return;

    if (! add && layer->isSelected())
        return;

    // The controller has to change the selection before the fit, because the fit reads which
    // layers are selected.
    layersController->selectLayer (layer, add);
    fitGroupToSelection();
}

// Works through opacity alone, so the component keeps its bounds and its visible flag.
void KvLayerFunStuffPlacementTool::setToolUIVisible (bool visible)
{
    getToolUIComponent().setAlpha (visible ? 1.0f : 0.0f);
}

// Informs the client only when exactly one item is selected; none or several are passed over in
// silence.
void KvLayerFunStuffPlacementTool::notifySingleSelection()
{
    const auto selected = itemsOfSelectedLayers();
    if (selected.size() == 1)
        if (auto* client = itemCallback (selected.front()))
            client->itemSelected (this, selected.front());
}

void KvLayerFunStuffPlacementTool::requestRefresh (const KvFloatBox* box)
{
    requestPreviewUpdate (box);
}

//==============================================================================
const KvPlacement* KvLayerFunStuffPlacementTool::pressPlacementOf (const KvFunItem* item) const
{
    for (const auto& entry : pressPlacements)
        if (entry.first == item)
            return &entry.second;
    return nullptr;
}

// Works in two passes: the first joins the boxes of all items still listed, the second reports
// them, so each client receives the same complete dirty box and not just its own part. Each entry
// pairs an item with the placement it had before the change; the new one is read from the item
// itself.
void KvLayerFunStuffPlacementTool::reportItems (const std::vector<std::pair<KvFunItem*, KvPlacement>>& list, bool commit)
{
    // Items whose layer went away since are left out; the rest keep their own earlier placement.
    const auto listed = items();
    std::vector<std::pair<KvFunItem*, KvPlacement>> present;
    auto dirty = KvFloatBox::empty();

    for (const auto& entry : list)
        if (std::find (listed.begin(), listed.end(), entry.first) != listed.end())
        {
            present.push_back (entry);
            dirty.unite (boxOf (*entry.first));
        }

    bool any = false;

    for (const auto& entry : present)
    {
        if (! isFinitePlacement (*entry.first))
        {
            // A NaN or infinite number is replaced by the earlier placement before the client is
            // told. The cast limits the assignment to the placement part, so the item's other
            // state, such as its lock, stays as it is.
            static_cast<KvPlacement&> (*entry.first) = entry.second;
            entry.first->recomputeCorners();
        }

        if (auto* client = itemCallback (entry.first))
        {
            client->placementChanged (this, entry.first, entry.second, dirty, commit);
            any = true;
        }
    }

    // Called once after the loop, so moving five items on five layers makes one undo entry, and
    // none if no client was reached.
    if (commit && any && layerCallback != nullptr)
        layerCallback->cacheUndo();
}

// Pairs the selected items with their placements at the press. An item selected since then has no
// such entry and is left out, because there is nothing to compare it with.
void KvLayerFunStuffPlacementTool::commitSelectedItems (bool commit)
{
    std::vector<std::pair<KvFunItem*, KvPlacement>> list;
    for (auto* item : itemsOfSelectedLayers())
        if (auto* before = pressPlacementOf (item))
            list.emplace_back (item, *before);

    reportItems (list, commit);
}

void KvLayerFunStuffPlacementTool::commitNudgedItems (bool commit)
{
    // nudgedItems and nudgePlacements run in parallel: entry i of one belongs to entry i of the
    // other, so they must be filled and cleared together.
    std::vector<std::pair<KvFunItem*, KvPlacement>> list;
    for (size_t i = 0; i < nudgedItems.size() && i < nudgePlacements.size(); ++i)
        list.emplace_back (nudgedItems[i], nudgePlacements[i]);

    reportItems (list, commit);
}

// Ends a nudge now instead of waiting for the timer. Callers that remove or reset items run it
// first, so the nudge is committed on its own while its items still exist.
void KvLayerFunStuffPlacementTool::settlePendingNudge()
{
    if (! nudging)
        return;

    stopTimer (nudgeTimerId);
    commitNudgedItems (true);
    nudging = false;
    nudgedItems.clear();
    nudgePlacements.clear();
}

void KvLayerFunStuffPlacementTool::removeItemLayers()
{
    settlePendingNudge();

    // The controller removes whole layers, so the kept pointers are checked straight afterwards.
    if (layersController != nullptr && ! itemsOfSelectedLayers().empty())
        layersController->removeSelectedLayers();

    forgetUnlisted();
}

void KvLayerFunStuffPlacementTool::resetItems()
{
    settlePendingNudge();

    // Locked items are left untouched. A reset can change size and place, hence the new fit of the
    // group box afterwards.
    for (auto* item : itemsOfSelectedLayers())
        if (! item->isCurrentlyLocked)
            if (auto* client = itemCallback (item))
                client->resetItem (item);

    fitGroupToSelection();
    repaintDocument();
}

// The reset button is recognised by its component ID, so that string has to match the one given
// where the button is made.
void KvLayerFunStuffPlacementTool::buttonClicked (juce::Button* button)
{
    if (button != nullptr && button->getComponentID() == "resetToolButton")
        resetItems();
    else
        KvPlacementTool::buttonClicked (button);
}

void KvLayerFunStuffPlacementTool::timerCallback (int timerId)
{
    // JUCE timers repeat until stopped; stopping here makes the delay run once per key release.
    stopTimer (timerId);

    if (timerId != nudgeTimerId)
        return;

    commitNudgedItems (true);
    nudging = false;
    nudgedItems.clear();
    nudgePlacements.clear();
}

//==============================================================================
bool KvLayerFunStuffPlacementTool::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();

    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        // Returning false with nothing to delete lets the key travel on to other handlers.
        if (layersController == nullptr || itemsOfSelectedLayers().empty())
            return false;

        removeItemLayers();
        return true;
    }

    float dx = 0.0f, dy = 0.0f;
    if (! arrowDirection (key, dx, dy))
        return false;

    // The snapshot is taken on the first arrow press only. Ten presses in a row therefore commit
    // as one change, measured from where the items stood before the first.
    if (! nudging)
    {
        nudgedItems = itemsOfSelectedLayers();
        nudgePlacements.clear();
        for (auto* item : nudgedItems)
            nudgePlacements.push_back (*item);
    }

    // The nudge goes on with the items that are still there.
    const auto listed = items();
    std::vector<KvFunItem*> moving;
    for (auto* item : nudgedItems)
        if (std::find (listed.begin(), listed.end(), item) != listed.end())
            moving.push_back (item);

    if (moving.empty())
        return true;

    const float step = nextNudgeStep();
    // Taken before the move and joined with the bounds after it, so the refresh covers both the
    // place left and the place reached.
    auto dirty = boundsOfItems (moving);

    for (auto* item : moving)
    {
        item->center.x += dx * step;
        item->center.y += dy * step;
        item->recomputeCorners();
    }

    dirty.unite (boundsOfItems (moving));
    const bool wide = moving.size() > 1 || moving.front()->isFreeFormAspect;
    // The margin is in view pixels and is divided by the zoom to get document pixels: 25 at a zoom
    // of 2 grows the box by 12.5.
    dirty.grow ((wide ? 95.0f : 25.0f) / viewZoom());

    if (itemsOfSelectedLayers().size() >= 2)
        fitGroupToSelection();

    // An uncommitted report lets the clients follow the nudge without caching an undo.
    if (liveUpdates)
        commitNudgedItems (false);

    requestRefresh (&dirty);
    // An earlier key release may have started the commit delay. Stopping it lets another press
    // within that time extend the same nudge.
    stopTimer (nudgeTimerId);
    nudging = true;
    return true;
}

// Release of any key ends the run of presses: the step count starts over and the commit is due
// after nudgeCommitMs. A further release before then restarts the delay. Without a nudge under way
// the event is passed on.
bool KvLayerFunStuffPlacementTool::keyStateChanged (bool isKeyDown)
{
    if (isKeyDown || ! nudging)
        return false;

    nudgeCount = 0;
    startTimer (nudgeTimerId, nudgeCommitMs);
    return true;
}

//==============================================================================
void KvLayerFunStuffPlacementTool::paintItemOutline (juce::Graphics& g, const KvPixelRect& area, KvPlacement& item,
                                                     bool selected, bool edgeHandles, float opacity, bool dimmed)
{
    item.recomputeCorners();
    const auto outline = viewOutline (item);
    const auto shade = (juce::uint8) (dimmed ? 140 : 200);
    // The cast to uint8 selects the withAlpha() overload that takes 0 to 255; a float would be
    // read as 0 to 1. For an unselected item at opacity 0.5 the dark stroke gets 45 * 0.5 = 22.5,
    // cut to 22.
    auto alpha = [opacity] (float a) { return (juce::uint8) (int) (a * opacity); };

    // A wide dark stroke lies under a narrower light one. The dark rim that remains, one pixel a
    // side for an unselected item, keeps the line visible on light and dark images alike.
    g.setColour (juce::Colours::black.withAlpha (alpha (selected ? 100.0f : 45.0f)));
    g.strokePath (outline, juce::PathStrokeType (3.0f));
    g.setColour (juce::Colour (shade, shade, shade).withAlpha (alpha (255.0f)));
    g.strokePath (outline, juce::PathStrokeType (selected ? 2.0f : 1.0f));

    if (! selected)
        return;

    for (int h = 0; h < 4; ++h)
        paintHandleCircle (g, viewHandle (item, h));
    paintHandleCircle (g, toView (item.center));

    if (edgeHandles)
        paintEdgeHandles (g, area, item);
}

void KvLayerFunStuffPlacementTool::paintEdgeHandles (juce::Graphics& g, const KvPixelRect&, KvPlacement& placement)
{
    if (! edgeHandlesEnabled)
        return;

    // Handles 4 to 7 are the middles of the top, bottom, left and right edges, in that order.
    for (int h = 4; h < 8; ++h)
        paintHandleCircle (g, viewHandle (placement, h));
}

// Brings the group box up to date before drawing it. Unselected items are painted first and the
// selection after them, so its outline, handles and buttons are not covered by a neighbour's
// outline.
void KvLayerFunStuffPlacementTool::paintOverDocument (juce::Graphics& g, const KvPixelRect& area)
{
    followSelection();
    const auto all = items();
    const auto selected = itemsOfSelectedLayers();
    auto* view = getDocument();
    const bool pointerOver = view != nullptr && view->isMouseOver (true);

    for (auto* item : all)
    {
        item->recomputeCorners();
        if (std::find (selected.begin(), selected.end(), item) != selected.end())
            continue;

        if (item == hoverItem && ! outlineAllItems && highlightHover && pointerOver)
            paintItemOutline (g, area, *item, false, false, 0.65f, item->isCurrentlyLocked);
        else if (outlineAllItems)
            paintItemOutline (g, area, *item, false, false, 0.5f, item->isCurrentlyLocked);
    }

    if (selected.size() > 1)
    {
        // Members get faint outlines without handles; the handles belong to the group box, since a
        // drag acts on all of them together.
        for (auto* item : selected)
            paintItemOutline (g, area, *item, false, false, 0.5f, item->isCurrentlyLocked);
        paintItemOutline (g, area, itemGroupPlacement, true, false, 1.0f, false);
    }
    else if (selected.size() == 1)
    {
        auto& item = *selected.front();
        paintItemOutline (g, area, item, true, item.isFreeFormAspect, 1.0f, item.isCurrentlyLocked);

        using namespace KvPlacementButtonImages;
        // Buttons at positions 1 and 2 sit either side of the top edge's middle and need a long
        // enough edge, or they would crowd the one at position 0.
        const bool longEdge = topEdgeLongEnough (item);
        auto button = [&] (Kind kind, int position)
        {
            const auto p = buttonPosition (item, position, buttonSize);
            draw (g, kind, { p.x, p.y });
        };

        if (item.showDeleteButton)
            button (deleteButton, 0);
        if (item.showDuplicateButton && longEdge)
            button (duplicateButton, 2);
        if (item.showLockButton && longEdge)
            button (item.isCurrentlyLocked ? lockClosedButton : lockOpenButton, 1);
        else if (item.showEditButton && longEdge)
            button (editButton, 1);
        if (item.showResetButton)
            button (resetButton, 4);
    }

    if (dragMode == modeBand)
        paintRubberBand (g, KvFloatBox::spanning (pressPoint.x, pressPoint.y, bandCorner.x, bandCorner.y));
}

//==============================================================================
bool KvLayerFunStuffPlacementTool::hitTestPlacements (const KvPoint& q)
{
    for (auto* item : items())
        if (item->containsPoint (q))
            return true;

    const auto selected = itemsOfSelectedLayers();
    return hitsSelection (q, selected.size(), selected.size() == 1 ? selected.front() : nullptr, itemGroupPlacement,
                          [this] (KvPlacement& item, int kind) { return buttonPosition (static_cast<KvFunItem&> (item), kind, buttonSize); },
                          false);
}

// Locked items are passed over. A hit only selects and leaves dragMode alone, so moving a newly
// picked item takes a second press; a miss hands null to the selection.
void KvLayerFunStuffPlacementTool::pick (const KvPoint& q, bool add)
{
    if (auto* item = itemAt (items(), q, false))
    {
        selectItemLayer (item, add);
        repaintDocument();
        return;
    }

    dragMode = modeRest;
    currentItem = nullptr;
    selectItemLayer (nullptr, add);
    repaintDocument();
}

void KvLayerFunStuffPlacementTool::documentMouseDown (const juce::MouseEvent& event)
{
    // While a nudge awaits its commit, a press starts nothing, and modeRest makes the following
    // drag return early.
    if (nudging)
    {
        dragMode = modeRest;
        return;
    }

    axisLock = 0;

    if (auto* view = getDocument(); view != nullptr && view->getActivePointers().size() == 2)
    {
        // The second pointer turns the gesture into a pinch, which the base tool handles. The flag
        // stays set until the last pointer lifts, so the finger left behind does not start
        // dragging an item.
        pinchActive = true;
        KvTool::documentMouseDown (event);
    }

    if (pointersBlockEditing())
        return;

    dragMode = modeRest;
    followSelection();
    const auto selected = itemsOfSelectedLayers();
    // These copies are the baseline for the whole gesture: commits report them as the earlier
    // placements, and the axis lock takes its held coordinate from them. They must be taken before
    // any drag step.
    pressPlacements.clear();
    for (auto* item : selected)
        pressPlacements.emplace_back (item, *item);

    if (items().empty())
        return;

    const auto p = viewPointOf (event);
    const auto q = toDocument (p);
    lastPointerPosition = p;
    lastPoint = q;
    const bool command = event.mods.isCommandDown();

    if (rubberBandSelect && ! hitTestPlacements (q))
    {
        dragMode = modeBand;
        pressPoint = q;
        bandCorner = q;
        return;
    }

    // Stores the pointer's angle and distance about the centre, and the starting orientation, from
    // which scaleTurnStep() works out its turn and scale.
    auto pressAbout = [this, &q] (const KvPoint& centre, double orientation)
    {
        pressAngle = angleAbout (centre, q);
        previousRadius = distance (q, centre);
        pressOrientation = (float) orientation;
    };

    if (command)
    {
        // With the command key, a selected item under the pointer is preferred to whatever lies on
        // top; pick() decides only when there is none.
        KvFunItem* chosen = nullptr;
        for (auto* item : selected)
            if (! item->isCurrentlyLocked && item->containsPoint (q) && usable (item))
            {
                chosen = item;
                break;
            }

        if (chosen != nullptr)
        {
            selectItemLayer (chosen, true);
            repaintDocument();
        }
        else
        {
            pick (q, true);
        }
    }
    else if (selected.empty())
    {
        pick (q, false);
    }
    else if (selected.size() >= 2)
    {
        // The first drag step measures the members against this copy, so it has to match the group
        // as it is now.
        previousItemGroupPlacement = itemGroupPlacement;
        auto& group = itemGroupPlacement;
        group.recomputeCorners();
        float e[4];
        for (int h = 0; h < 4; ++h)
            e[h] = distance (p, viewHandle (group, h));
        const float ec = distance (p, toView (group.center));
        const bool cornerNear = *std::min_element (e, e + 4) < handleReach;
        const bool inside = group.containsPoint (q);

        // m is a copy of one of the distances, or the cap of 5000, so the exact comparisons below
        // are sound. On a small box the corner handles' reach can cover the whole inside; letting
        // the centre compete means a press closest to it moves the group instead of scaling it.
        float m = std::min ({ 5000.0f, e[0], e[2], e[1], e[3] });
        if (distance (viewHandle (group, 0), viewHandle (group, 3)) < 50.0f)
            m = std::min (m, ec);

        if (! cornerNear && ! inside)
            pick (q, false);
        else if (cornerNear && (m == e[0] || m == e[1] || m == e[2] || m == e[3]))
        {
            pressAbout (group.center, group.orientation);
            // With several corners in reach the first in this order wins. It makes no difference
            // to the result, because the drag treats the four corner modes alike.
            dragMode = e[0] < handleReach ? modeCorner0 : e[2] < handleReach ? modeCorner2
                     : e[3] < handleReach ? modeCorner3 : modeCorner1;
        }
        else if (inside)
        {
            dragMode = modeMoveItems;
            lastPoint = q;
        }
        else
            pick (q, false);
    }
    else
    {
        auto& item = *selected.front();
        currentItem = &item;
        item.recomputeCorners();
        // Kept so that the release can tell a click from a move by how far the centre has
        // travelled.
        savedPlacement = item;

        float d[4];
        for (int h = 0; h < 4; ++h)
            d[h] = distance (p, viewHandle (item, h));
        const float dc = distance (p, toView (item.center));
        const float dt = distance (p, viewHandle (item, 4)), db = distance (p, viewHandle (item, 5));
        const float dl = distance (p, viewHandle (item, 6)), dr = distance (p, viewHandle (item, 7));
        const float b0 = distance (p, buttonPosition (item, 0, buttonSize));
        const float b1 = distance (p, buttonPosition (item, 1, buttonSize));
        const float b2 = distance (p, buttonPosition (item, 2, buttonSize));
        const float b4 = distance (p, buttonPosition (item, 4, buttonSize));
        const bool cornerNear = *std::min_element (d, d + 4) < handleReach;
        const bool edgeNear = item.isFreeFormAspect && std::min ({ dt, db, dl, dr }) < handleReach;
        const bool buttonNear = std::min ({ b0, b1, b2, b4 }) < handleReach;
        const bool inside = item.containsPoint (q);
        const bool longEdge = topEdgeLongEnough (item);

        // The closest target decides where reaches overlap. With corner 0 at 20 pixels and the
        // delete button at 12, m is 12, mIsCorner is false, and the press goes to the button
        // although the corner is near too.
        float m = std::min ({ 5000.0f, d[0], d[2], d[1], d[3], b0, dt, db, dl, dr });
        if (distance (viewHandle (item, 0), viewHandle (item, 3)) < 50.0f)
            m = std::min (m, dc);

        const bool mIsCorner = m == d[0] || m == d[1] || m == d[2] || m == d[3];
        const bool mIsEdge = item.isFreeFormAspect && (m == dt || m == db || m == dl || m == dr);

        if (! cornerNear && ! edgeNear && ! inside && ! buttonNear)
            pick (q, false);
        else if (! item.isCurrentlyLocked && (cornerNear || edgeNear) && (mIsCorner || mIsEdge))
        {
            pressAbout (item.center, item.orientation);
            if (d[0] < handleReach)       dragMode = modeCorner0;
            else if (d[2] < handleReach)  dragMode = modeCorner2;
            else if (d[3] < handleReach)  dragMode = modeCorner3;
            else if (d[1] < handleReach)  dragMode = modeCorner1;
            else if (dt < handleReach)    dragMode = modeEdgeTop;
            else if (db < handleReach)    dragMode = modeEdgeBottom;
            else if (dl < handleReach)    dragMode = modeEdgeLeft;
            else                          dragMode = modeEdgeRight;
        }
        else if (item.showDeleteButton && b0 < handleReach && m == b0)      dragMode = modeDeleteButton;
        else if (b1 < handleReach && item.showEditButton && longEdge)       dragMode = modeEditButton;
        else if (b2 < handleReach && item.showDuplicateButton && longEdge)  dragMode = modeDuplicateButton;
        else if (b1 < handleReach && item.showLockButton && longEdge)       dragMode = modeLockButton;
        else if (item.isCurrentlyLocked)                                    pick (q, false);
        else if (b4 < handleReach && item.showResetButton)                  dragMode = modeResetButton;
        else if (inside)
        {
            dragMode = modeMoveItems;
            // For a single item lastPoint holds the grab offset, not a position. Pressing at (130,
            // 90) on an item centred at (100, 80) stores (30, 10); with the pointer at (150, 95)
            // the drag then puts the centre at (120, 85).
            lastPoint = minus (q, item.center);
        }
        else
            pick (q, false);
    }

    // Compares ranges of modes, as the drag does, so the order of the enumerators matters when a
    // mode is added.
    const bool dragging = (dragMode >= modeCorner0 && dragMode <= modeCorner3) || dragMode == modeMoveItems
                       || (dragMode >= modeEdgeTop && dragMode <= modeEdgeLeft);

    if (currentItem != nullptr && dragging)
        requestRefresh (nullptr);

    pressPoint = lastPoint;
}

void KvLayerFunStuffPlacementTool::documentMouseDrag (const juce::MouseEvent& event)
{
    const auto q = documentPointOf (event);
    const float zoom = viewZoom();

    if (dragMode == modeBand)
    {
        // Joins the band as it was, with a margin, and the band as it becomes, so the old lines
        // are wiped. No item changes, so a repaint is enough and no preview is asked for.
        auto old = KvFloatBox::spanning (pressPoint.x, pressPoint.y, bandCorner.x, bandCorner.y);
        old.grow (50.0f / zoom);
        bandCorner = q;
        repaintBox (old.unite (KvFloatBox::spanning (pressPoint.x, pressPoint.y, q.x, q.y)));
        return;
    }

    if (auto* view = getDocument(); view != nullptr && view->getActivePointers().size() == 2)
    {
        KvTool::documentMouseDrag (event);
        return;
    }

    // Modes from modeEditButton upwards belong to presses that drag nothing and take effect at the
    // release.
    if (pointersBlockEditing() || dragMode == modeRest || dragMode >= modeEditButton)
        return;

    const auto selected = itemsOfSelectedLayers();
    if (items().empty() || selected.empty())
        return;

    currentItem = selected.front();
    // Has to be read before the items change; it is joined with their new bounds at the end of the
    // step.
    auto old = boundsOfItems (selected);
    const bool shift = event.mods.isShiftDown();

    // Settles the axis once, when the travel first reaches axisLockDistance: 1 keeps the move
    // horizontal, 2 vertical, and a tie goes to 1. The choice then holds until the next press sets
    // it back to 0.
    auto decideAxis = [this] (float dx, float dy)
    {
        if (axisLock == 0 && (std::abs (dx) >= axisLockDistance || std::abs (dy) >= axisLockDistance))
            axisLock = std::abs (dx) >= std::abs (dy) ? 1 : 2;
    };

    if (dragMode == modeMoveItems && selected.size() == 1)
    {
        auto& item = *selected.front();
        auto target = minus (q, lastPoint);
        const auto* before = pressPlacementOf (&item);
        const auto start = before != nullptr ? before->center : item.center;

        if (shift)
        {
            decideAxis (target.x - start.x, target.y - start.y);
            if (axisLock == 1) target.y = start.y;
            if (axisLock == 2) target.x = start.x;
        }

        const auto size = getDocument() != nullptr ? getDocument()->getDocumentSize() : KvPoint::at (0.0f, 0.0f);
        // A step that would take the centre out of the document is refused as a whole, on both
        // axes, and the item stays at its last accepted place. A centre at exactly 0 is refused,
        // one at exactly the document's width or height is accepted. Without a view the size is
        // zero, so nothing moves.
        if (target.x > 0.0f && target.x <= size.x && target.y > 0.0f && target.y <= size.y)
            item.center = target;
        item.recomputeCorners();
    }
    else if (dragMode == modeMoveItems)
    {
        auto delta = minus (q, lastPoint);

        if (shift)
        {
            decideAxis (q.x - pressPoint.x, q.y - pressPoint.y);

            if (axisLock == 1)
                delta.y = 0.0f;
            if (axisLock == 2)
                delta.x = 0.0f;
        }

        for (auto* item : selected)
        {
            // Steps made before the axis was settled moved the item both ways. Putting the held
            // coordinate back to its value at the press removes that sideways travel.
            if (shift && axisLock != 0)
                if (const auto* before = pressPlacementOf (item))
                {
                    if (axisLock == 1) item->center.y = before->center.y;
                    if (axisLock == 2) item->center.x = before->center.x;
                }

            item->center = plus (item->center, delta);
            item->recomputeCorners();
        }

        itemGroupPlacement.center = plus (itemGroupPlacement.center, delta);
        itemGroupPlacement.recomputeCorners();
        // A group moves by the difference between steps, so the reference point has to advance
        // each time.
        lastPoint = q;
    }

    if (dragMode == modeMoveItems)
    {
        if (liveUpdates)
            commitSelectedItems (false);
    }
    else if (dragMode <= modeCorner3 && selected.size() == 1)
    {
        scaleTurnStep (*selected.front(), q, shift);
    }
    else if (dragMode >= modeEdgeTop && dragMode <= modeEdgeLeft && selected.size() == 1)
    {
        // Translates the mode order top, bottom, right, left into handle numbers, where left is 6
        // and right is 7; hence the swapped last pair.
        static constexpr int handles[] = { 4, 5, 7, 6 };
        auto& item = *selected.front();
        item.moveHandle (handles[dragMode - modeEdgeTop], q, shift, false, KvPoint::at (minimumEdgeSide, minimumEdgeSide));
        item.recomputeCorners();
    }
    else if (dragMode <= modeCorner3)
    {
        auto& group = itemGroupPlacement;
        const float widthBefore = group.scale.x;
        scaleTurnStep (group, q, shift);
        // The scale of this step alone, not since the press. A group going from 2.0 to 2.2 gives
        // 1.1, and a member at 1.5 becomes 1.65. A zero width gives 1, which avoids the division.
        const float f = widthBefore != 0.0f ? group.scale.x / widthBefore : 1.0f;
        previousItemGroupPlacement.recomputeCorners();

        for (auto* item : selected)
        {
            if (! shift)
                item->orientation += group.orientation - previousItemGroupPlacement.orientation;
            item->scale = KvPoint::at (item->scale.x * f, item->scale.y * f);
            // Reads where the centre lay within the group's previous quad and places it at the
            // same relative spot in the new one, so a member a quarter of the way across stays
            // there while the box turns and grows.
            const auto uv = previousItemGroupPlacement.mapFromQuad (item->center);
            item->center = group.mapToQuad (uv.x, uv.y);
            item->recomputeCorners();
        }

        auto dirty = boxOf (group);
        dirty.unite (old).grow (95.0f / zoom);
        requestRefresh (&dirty);
        // Updated after all members have been mapped; the next step needs the group as it stands
        // now as its starting quad.
        previousItemGroupPlacement = group;
    }

    auto dirty = old.unite (boundsOfItems (selected));
    const bool wide = selected.size() > 1 || selected.front()->isFreeFormAspect;
    dirty.grow ((wide ? 95.0f : 25.0f) / zoom);
    requestRefresh (&dirty);
}

void KvLayerFunStuffPlacementTool::documentMouseUp (const juce::MouseEvent& event)
{
    setToolUIVisible (itemsOfSelectedLayers().size() == 1);
    auto* view = getDocument();
    const size_t remaining = view != nullptr ? view->getActivePointers().size() : 0;

    if (dragMode == modeBand)
    {
        const bool command = event.mods.isCommandDown();
        // Without the command key the band replaces the selection; with it the hits are added to
        // what is already selected.
        if (! command)
            selectItemLayer (nullptr, false);

        const auto band = KvFloatBox::spanning (pressPoint.x, pressPoint.y, bandCorner.x, bandCorner.y).toPixelRect();

        for (auto* item : items())
        {
            item->recomputeCorners();
            if (item->intersectsRect (band))
                selectItemLayer (item, true);
        }

        repaintDocument();
        requestRefresh (nullptr);
        if (remaining == 0)
            pinchActive = false;
        dragMode = modeRest;
        return;
    }

    // As long as other pointers are down the release goes to the base tool, and nothing is
    // committed here.
    if (remaining >= 1)
    {
        KvTool::documentMouseUp (event);
        return;
    }

    const auto selected = itemsOfSelectedLayers();

    if (! pinchActive && ! selected.empty())
    {
        currentItem = selected.front();
        const bool click = ! event.mouseWasDraggedSinceMouseDown();
        // The mode is copied and cleared before acting, so whatever a menu or a client callback
        // sets off finds the tool at rest.
        const int mode = dragMode;
        dragMode = modeRest;

        switch (mode)
        {
            case modeDeleteButton:
                // Buttons act only on a press without a drag, so pulling the pointer away cancels
                // them.
                if (click)
                    removeItemLayers();
                break;
            case modeEditButton:
                if (click && selected.size() == 1)
                    selected.front()->openEditMenu();
                break;
            case modeResetButton:
                if (click)
                    resetItems();
                break;
            case modeLockButton:
                if (click)
                {
                    currentItem->toggleLock();
                    repaintDocument();
                }
                break;
            case modeMoveItems:
                if (selected.size() == 1)
                {
                    auto& item = *selected.front();
                    // A press and release without dragging goes to the item as a click and caches
                    // no undo; anything else is committed as a move.
                    if (distance (item.center, savedPlacement.center) < 5.0f && click)
                        item.clicked (event);
                    else
                        commitSelectedItems (true);
                }
                else if (const auto* before = pressPlacementOf (selected.front());
                         before != nullptr && distance (selected.front()->center, before->center) > 2.0f)
                {
                    commitSelectedItems (true);
                }
                requestRefresh (nullptr);
                break;
            case modeCorner0: case modeCorner1: case modeCorner2: case modeCorner3:
            case modeEdgeTop: case modeEdgeBottom: case modeEdgeRight: case modeEdgeLeft:
                commitSelectedItems (true);
                // After a group has been turned, its box is fitted again around the members' new
                // bounds, ready for the next drag.
                if (itemsOfSelectedLayers().size() >= 2)
                    fitGroupToSelection();
                requestRefresh (nullptr);
                break;
            default:
                break;
        }
    }

    pinchActive = false;
    dragMode = modeRest;
}
