/*
 * Selects, moves and resizes artwork on the canvas while a design layer is in the stack; otherwise
 * the mouse events, keys and painting go to the base tool. A press chooses dragMode and stores the
 * group box, the anchor and the starting placements. Drag steps then change only the offset, the
 * scale factors or the marquee, and endArtworkDrag commits or drops the result and resets that
 * state. During a move or resize the captured drag picture is painted, or an outline preview where
 * none could be captured. After a committed drag that picture stays up until the view's picture
 * count changes.
 */
#include "tools/VeltraPlacementTool.h"

#include "design/VeltraDesignGeometry.h"
#include "design/VeltraDesignItemGeometry.h"
#include "design/layer/VeltraEffect.h"
#include "foundation/KvParallelFor.h"
#include "foundation/VeltraUserNotifier.h"
#include "geometry/VeltraDesignSheet.h"
#include "layers/Layer.h"
#include "layers/LayerCallback.h"
#include "layers/LayerManager.h"
#include "layers/SubLayer.h"
#include "tools/KvLayerSelectionController.h"
#include "tools/KvToolGeometry.h"

#include <algorithm>
#include <cmath>

const juce::Colour VeltraPlacementTool::outlineColour (81, 196, 212);

namespace
{
    // Null for a null layer as well, so the result of findLayerFromItem can be passed in
    // unchecked.
    VeltraEffect* designLayer (Layer* layer)
    {
        auto* effect = dynamic_cast<VeltraEffect*> (layer);
        return effect != nullptr && effect->getKind() == VeltraEffect::kindDesign ? effect : nullptr;
    }

    // Alt is left out, as it starts a pan.
    bool anyModifier (const juce::ModifierKeys& mods)
    {
        return mods.isShiftDown() || mods.isCtrlDown() || mods.isCommandDown();
    }

    // The upright box around the four corners: a square of side 10 turned by 45 degrees gets a box
    // about 14.1 wide. It starts from the first corner, since starting from zero would stretch it
    // to the document's origin.
    juce::Rectangle<float> boundsOf (const KvTransform& t)
    {
        float x0 = t.handlePoint (0).x, x1 = x0, y0 = t.handlePoint (0).y, y1 = y0;
        for (int i = 1; i < 4; ++i)
        {
            const auto p = t.handlePoint (i);
            x0 = std::min (x0, p.x); x1 = std::max (x1, p.x);
            y0 = std::min (y0, p.y); y1 = std::max (y1, p.y);
        }
        return { x0, y0, x1 - x0, y1 - y0 };
    }
}

//==============================================================================
VeltraPlacementTool::VeltraPlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down)
    : KvLayerFunStuffPlacementTool (name, normal, over, down)
{
}

VeltraPlacementTool::~VeltraPlacementTool()
{
    // The worker goes before the cancel, so that an update asked for while it shuts down is
    // cancelled too.
    outlineWorker.reset();
    cancelPendingUpdate();
}

//==============================================================================
bool VeltraPlacementTool::isArtworkMode()
{
    if (layerManager == nullptr)
        return false;

    const auto layers = layerManager->getLayers();

    // Index 0 is the source picture and doesn't count. Visibility is not looked at: a hidden
    // design layer also switches the tool to artwork mode.
    for (size_t i = 1; i < layers.size(); ++i)
        if (designLayer (layers[i]) != nullptr)
            return true;

    return false;
}

// Adds the layer's items first and those of its sub-layers after them, each paired with the layer
// that owns it. artworkItemAt depends on this order.
void VeltraPlacementTool::collect (Layer* layer, bool designInStack, std::vector<std::pair<KvFunItem*, Layer*>>& list)
{
    if (layer == nullptr)
        return;

    // With a design in the stack, a hidden layer still gives its items while it is selected, so
    // users of the list have to check visibility themselves, as the hit test and the marquee do.
    if (! layer->isVisible() && ! (designInStack && layer->isSelected()))
        return;

    if (auto* client = dynamic_cast<KvFunStuffPlacementToolCallback*> (layer))
        for (auto* item : client->items (this))
            if (item != nullptr)
                list.emplace_back (item, layer);

    // The sub-layers of a selected layer are not offered on their own.
    if (layer->isSelected() || ! layer->acceptsPanelSubLayers())
        return;

    for (auto* sub : layer->getSubLayers())
        collect (sub, designInStack, list);
}

// Lists the items from the bottom of the stack to the top. Empty until both the selection
// controller and the layer manager are set.
std::vector<std::pair<KvFunItem*, Layer*>> VeltraPlacementTool::placedItems()
{
    std::vector<std::pair<KvFunItem*, Layer*>> list;

    if (layersController == nullptr || layerManager == nullptr)
        return list;

    const bool designInStack = isArtworkMode();
    const auto layers = layerManager->getLayers();

    for (size_t i = 1; i < layers.size(); ++i)
        collect (layers[i], designInStack, list);

    return list;
}

std::vector<KvFunItem*> VeltraPlacementTool::items()
{
    std::vector<KvFunItem*> list;
    for (auto& [item, layer] : placedItems())
        list.push_back (item);
    return list;
}

// Searches the layer itself, then its sub-layers depth first. Unlike collect it ignores visibility
// and selection, so it also finds the owner of an item that placedItems leaves out. The layer must
// not be null.
Layer* VeltraPlacementTool::findIn (Layer* layer, const KvFunItem* item)
{
    if (auto* client = dynamic_cast<KvFunStuffPlacementToolCallback*> (layer))
    {
        const auto& list = client->items (this);
        if (std::find (list.begin(), list.end(), item) != list.end())
            return layer;
    }

    if (layer->acceptsPanelSubLayers())
        for (auto* sub : layer->getSubLayers())
            if (auto* found = findIn (sub, item))
                return found;

    return nullptr;
}

Layer* VeltraPlacementTool::findLayerFromItem (const KvFunItem* item)
{
    if (item == nullptr || layerManager == nullptr)
        return nullptr;

    const auto layers = layerManager->getLayers();

    for (size_t i = 1; i < layers.size(); ++i)
        if (auto* found = findIn (layers[i], item))
            return found;

    return nullptr;
}

//==============================================================================
juce::Path VeltraPlacementTool::itemOutline (KvFunItem* item)
{
    // A design gives the path of its placed artwork; other items give the four-sided shape of
    // their handles.
    if (auto* layer = designLayer (findLayerFromItem (item)))
        return layer->placedArtworkPath();

    // Handles 0 and 3 lie opposite each other, as do 1 and 2, so the order 0, 2, 3, 1 walks round
    // the shape. Counting 0, 1, 2, 3 would cross it over itself.
    return KvToolGeometry::quadOutline (item->handlePoint (0), item->handlePoint (2), item->handlePoint (3), item->handlePoint (1));
}

bool VeltraPlacementTool::itemContainsPoint (KvFunItem* item, Layer* layer, const KvPoint& point)
{
    if (auto* design = designLayer (layer))
        return design->hitTest (point.x, point.y);

    const auto outline = itemOutline (item);
    juce::Point<float> nearest;
    return outline.contains (point.x, point.y) || outline.getNearestPoint ({ point.x, point.y }, nearest) <= 1.0f;
}

KvFunItem* VeltraPlacementTool::artworkItemAt (const KvPoint& point)
{
    const auto list = placedItems();

    // From the end of the list, so the topmost item wins. Hidden and locked items are passed over,
    // and the press reaches what lies beneath them.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
    {
        auto* item = it->first;
        auto* layer = it->second;

        if (layer->isVisible() && ! item->isCurrentlyLocked && item->containsPoint (point)
            && itemContainsPoint (item, layer, point))
            return item;
    }

    return nullptr;
}

// Joins the upright boxes of the unlocked items on the selected layers into one placement without
// rotation. Its scale holds the width and height in document pixels, not factors.
KvPlacement VeltraPlacementTool::selectionBounds()
{
    juce::Rectangle<float> box;
    bool started = false;

    for (auto* item : itemsOfSelectedLayers())
    {
        if (item->isCurrentlyLocked)
            continue;

        const auto bounds = boundsOf (*item);

        // The first box is taken even when empty, so that a single item without size still gives
        // the selection a position. A later box that has a size replaces an empty one, and later
        // empty boxes are ignored.
        if (! started)
        {
            box = bounds;
            started = true;
        }
        else if (! bounds.isEmpty())
        {
            box = box.isEmpty() ? bounds : box.getUnion (bounds);
        }
    }

    KvPlacement result;
    if (started)
    {
        result.center = KvPoint::at (box.getCentreX(), box.getCentreY());
        result.scale = KvPoint::at (box.getWidth(), box.getHeight());
    }
    else
    {
        // Nothing unlocked is selected: a box without size at the document's origin. Callers that
        // need to know look for unlocked items themselves.
        result.center = KvPoint::at (0.0f, 0.0f);
        result.scale = KvPoint::at (0.0f, 0.0f);
    }
    result.orientation = 0.0;
    // Has to follow the three assignments, as the handle points are read from the result.
    result.recomputeCorners();
    return result;
}

void VeltraPlacementTool::selectLayers (const std::vector<Layer*>& layers)
{
    if (layersController != nullptr)
    {
        // The old selection is dropped first, then the layers are added one by one. An empty list
        // therefore just deselects.
        layersController->selectLayer (nullptr, false);
        for (auto* layer : layers)
            layersController->selectLayer (layer, true);
    }

    repaintDocument();
}

void VeltraPlacementTool::updateMarquee (const KvPoint& viewPoint)
{
    currentPoint = viewPoint;
    // Each step starts from the selection held at the press, not from the current one, so a layer
    // the marquee has left again is deselected.
    auto selection = marqueeBaseLayers;

    // Up to this distance the press counts as a click, and just the base selection stands.
    if (KvToolGeometry::distance (viewPoint, pressPoint) > marqueeSlop)
    {
        const auto a = toDocument (pressPoint), b = toDocument (viewPoint);
        // The marquee may be drawn in any direction: from (50, 80) to (20, 10) it spans 20 to 50
        // across and 10 to 80 down.
        const auto r = juce::Rectangle<float>::leftTopRightBottom (std::min (a.x, b.x), std::min (a.y, b.y),
                                                                   std::max (a.x, b.x), std::max (a.y, b.y));

        if (r.getWidth() > 0.0f && r.getHeight() > 0.0f)
        {
            juce::Path edges;
            edges.addRectangle (r);

            for (auto& candidate : marqueeCandidates)
            {
                const auto outlineBounds = candidate.outline.getBounds();
                if (! candidate.bounds.intersects (r) || ! outlineBounds.intersects (r))
                    continue;

                // Different layouts need different tests. A marquee drawn wholly inside a large
                // design crosses no outline, so its corners are looked up in the artwork. A small
                // design wholly inside the marquee is caught by the start of one of its sub-paths.
                bool caught = false;
                juce::Point<float> nearest;

                for (auto corner : { r.getTopLeft(), r.getTopRight(), r.getBottomLeft(), r.getBottomRight() })
                    if (candidate.outline.contains (corner) || candidate.outline.getNearestPoint (corner, nearest) <= 1.0f)
                        caught = true;

                for (juce::Path::Iterator i (candidate.outline); ! caught && i.next();)
                    if (i.elementType == juce::Path::Iterator::startNewSubPath && r.contains (i.x1, i.y1))
                        caught = true;

                if (! caught)
                {
                    // The outline crosses an edge of the marquee.
                    for (juce::PathFlatteningIterator i (candidate.outline); ! caught && i.next();)
                    {
                        // Curves arrive here flattened to short lines, so comparing each with the
                        // four edges finds the artwork that is only partly inside.
                        const juce::Line<float> segment (i.x1, i.y1, i.x2, i.y2);
                        for (auto edge : { juce::Line<float> (r.getTopLeft(), r.getTopRight()), juce::Line<float> (r.getTopRight(), r.getBottomRight()),
                                           juce::Line<float> (r.getBottomRight(), r.getBottomLeft()), juce::Line<float> (r.getBottomLeft(), r.getTopLeft()) })
                            if (segment.intersects (edge))
                                caught = true;
                    }
                }

                // A layer can own several items, or be in the base selection already, but goes
                // into the list once.
                if (caught && std::find (selection.begin(), selection.end(), candidate.layer) == selection.end())
                    selection.push_back (candidate.layer);
            }
        }
    }

    // Selects only when the list differs, order included, so most pointer moves leave the layers
    // alone.
    if (layerManager != nullptr && selection != layerManager->getSelectedLayers())
        selectLayers (selection);

    repaintDocument();
}

//==============================================================================
void VeltraPlacementTool::setToolActive (bool active)
{
    // Switching the tool off drops a running drag without committing it, before the base class is
    // told.
    if (! active)
        endArtworkDrag (false);

    KvLayerFunStuffPlacementTool::setToolActive (active);
}

void VeltraPlacementTool::documentMouseDown (const juce::MouseEvent& event)
{
    if (! isArtworkMode())
    {
        KvLayerFunStuffPlacementTool::documentMouseDown (event);
        return;
    }

    // A press during a running drag, such as a second finger, abandons that drag and leaves the
    // items as they were.
    if (dragMode != dragIdle)
        endArtworkDrag (false);

    pressPoint = currentPoint = viewPointOf (event);

    // With two or more pointers down the view's gesture takes over, and the drag and release go to
    // KvTool until dragMode is idle again.
    if (auto* view = getDocument(); view != nullptr && view->getActivePointers().size() >= 2)
    {
        dragMode = dragGesture;
        KvTool::documentMouseDown (event);
        return;
    }

    if (event.mods.isAltDown() || event.mods.isMiddleButtonDown())
    {
        dragMode = dragPan;
        return;
    }

    // Events made by the program carry no button: they count as the main one.
    if (! event.mods.isLeftButtonDown() && event.mods.isAnyMouseButtonDown())
        return;

    if (flushPendingEdits)
        flushPendingEdits();

    const auto p = toDocument (pressPoint);
    const bool modifier = anyModifier (event.mods);
    std::vector<KvFunItem*> selected;
    for (auto* item : itemsOfSelectedLayers())
        if (! item->isCurrentlyLocked)
            selected.push_back (item);

    // The handles of the group box are tried before the artwork, so they can be grabbed even where
    // another item lies over them.
    if (! selected.empty())
    {
        groupBox = selectionBounds();
        int corner = -1;

        // The loop runs on after a match: on a box so small that several corners are within
        // handleRadius, the last one in this order is taken.
        for (int index : { 0, 2, 3, 1 })
            if (KvToolGeometry::distance (pressPoint, toView (groupBox.handlePoint (index))) < handleRadius)
                corner = index;

        if (corner >= 0)
        {
            static constexpr int opposite[] = { 3, 2, 1, 0 };
            anchor = groupBox.handlePoint (opposite[corner]);
            // Measured from the fixed corner to the pointer, not to the grabbed corner. Pressing
            // at (98, 51) near a corner at (100, 50) therefore starts at factor 1, without a jump.
            grabVector = KvPoint::at (p.x - anchor.x, p.y - anchor.y);
            dragMode = dragResize;
        }
        else if (! modifier && KvToolGeometry::distance (pressPoint, toView (groupBox.center)) < handleRadius)
        {
            // The centre handle moves the group whatever lies under it. With a modifier held the
            // press goes on to the artwork, where it changes the selection.
            dragMode = dragMove;
        }
    }

    if (dragMode == dragIdle)
    {
        auto* hit = artworkItemAt (p);

        if (hit == nullptr)
        {
            dragMode = dragMarquee;
            marqueeCandidates.clear();
            marqueeBaseLayers.clear();

            // With a modifier the marquee adds to the present selection. Without one the base
            // stays empty, and the press deselects everything at once.
            if (modifier)
                for (auto* item : selected)
                    if (auto* layer = findLayerFromItem (item))
                        marqueeBaseLayers.push_back (layer);

            // The outlines are built once at the press, because each marquee step tests them all
            // and the items don't move meanwhile.
            for (auto& [item, layer] : placedItems())
                if (layer->isVisible() && ! item->isCurrentlyLocked)
                {
                    auto outline = itemOutline (item);
                    const auto bounds = outline.getBounds();
                    marqueeCandidates.push_back ({ item, layer, std::move (outline), bounds });
                }

            selectLayers (marqueeBaseLayers);
            return;
        }

        if (modifier)
        {
            // dragMode stays idle, so moving the pointer after a modifier click drags nothing.
            selectItemLayer (hit, true);
            return;
        }

        // Pressing an item of a selected layer keeps the whole selection, so that a group can be
        // dragged by any of its members.
        if (! isItemOnSelectedLayer (hit))
            selectItemLayer (hit, false);

        dragMode = dragMove;
    }

    // Measured again, since the press may just have selected another layer.
    groupBox = selectionBounds();
    scaleFactor = { 1.0f, 1.0f };
    moveOffset = KvPoint::at (0.0f, 0.0f);
    // Each item is stored with a copy of its placement at the press; drag steps leave both as they
    // are.
    dragSet.clear();

    for (auto* item : itemsOfSelectedLayers())
        if (! item->isCurrentlyLocked)
            dragSet.emplace_back (item, KvPlacement (*item));

    if (flushPendingEdits)
        flushPendingEdits();

    // The picture the stack last showed is what each drag step moves; without one, the outline.
    std::vector<Layer*> draggedLayers;
    for (auto& [item, placement] : dragSet)
        if (auto* layer = findLayerFromItem (item))
            draggedLayers.push_back (layer);

    auto* view = getDocument();
    auto* image = view != nullptr ? view->getDocumentImage() : nullptr;

    // Pressed again before the last release's picture arrived: the stack still holds the
    // picture from before that release, so the landed one goes on from where it stands.
    const bool landed = isLanding() && draggedLayers == pictureLayers;

    // A landed picture keeps its transform: let go 30 pixels to the right and then dragged 10
    // more, it is drawn at 40.
    if (! landed)
    {
        pictureTransform = {};
        pictureLayers = draggedLayers;
    }

    // Ends the landing, so that a new picture arriving during this drag doesn't clear the one
    // being dragged.
    landingPictureCount = -1;

    // For a landed picture capture must not run, as the stack's composite still has the artwork in
    // its old place.
    if (landed || (layerManager != nullptr && image != nullptr
                   && dragPicture.capture (*layerManager, draggedLayers, image->getWidth(), image->getHeight(), draggedItemsArea())))
    {
        outlinePath.clear();
        previewImage = {};
        ++previewGeneration;
    }
    else
    {
        // No picture could be taken, for example because the stack was last rendered at another
        // size, so the drag shows an outline instead.
        rebuildDragOutline();
    }
}

void VeltraPlacementTool::documentMouseDrag (const juce::MouseEvent& event)
{
    // The mode is checked too: a drag begun in artwork mode is carried to its end here even if the
    // design layer has gone in the meantime. documentMouseUp does the same.
    if (! isArtworkMode() && dragMode == dragIdle)
    {
        KvLayerFunStuffPlacementTool::documentMouseDrag (event);
        return;
    }

    const auto pointer = viewPointOf (event);

    switch (dragMode)
    {
        case dragMarquee:
            updateMarquee (pointer);
            return;

        case dragPan:
        {
            // Counted from the last pointer position, which is moved along each time; measured
            // from the press, each step would scroll the whole way again.
            auto delta = KvPoint::at (pointer.x - currentPoint.x, pointer.y - currentPoint.y);
            currentPoint = pointer;
            if (auto* view = getDocument())
                view->scrollBy (delta);
            return;
        }

        case dragGesture:
            KvTool::documentMouseDrag (event);
            return;

        case dragMove:
        case dragResize:
            break;

        default:
            return;
    }

    // Both points are taken from the press, not from the last step, so rounding doesn't add up
    // over a long drag.
    const auto p = toDocument (pointer), p0 = toDocument (pressPoint);
    const auto d = KvPoint::at (p.x - p0.x, p.y - p0.y);
    const bool shift = event.mods.isShiftDown();

    if (dragMode == dragMove)
    {
        // Shift keeps the larger direction: (30, -8) becomes (30, 0). When both are equal the move
        // is vertical.
        moveOffset = ! shift ? d : std::abs (d.y) < std::abs (d.x) ? KvPoint::at (d.x, 0.0f) : KvPoint::at (0.0f, d.y);
    }
    else if (! shift)
    {
        // Projects the pointer onto the line from the anchor through the press point, which gives
        // one factor for both axes. With the anchor at (0, 0) and the press at (100, 50), a
        // pointer at (200, 100) gives (20000 + 5000) / 12500 = 2.
        const double g2 = (double) grabVector.x * grabVector.x + (double) grabVector.y * grabVector.y;

        // Pressed exactly on the anchor there is no direction to measure along, and the division
        // would be by zero.
        if (g2 == 0.0)
        {
            scaleFactor = { 1.0f, 1.0f };
        }
        else
        {
            const double f = ((p.x - anchor.x) * (double) grabVector.x + (p.y - anchor.y) * (double) grabVector.y) / g2;
            // Limited on both sides: a pointer taken past the anchor makes the factor negative,
            // and it stops at minimumScale.
            const auto clamped = (float) juce::jlimit ((double) minimumScale, (double) maximumScale, f);
            scaleFactor = { clamped, clamped };
        }
    }
    else
    {
        // With shift each axis scales by itself: 150 along a grab of 100 gives 1.5, within the
        // limits. An axis grabbed almost level with the anchor keeps its size, as dividing by so
        // little would make it jump.
        auto axis = [] (float along, float grab)
        {
            return std::abs (grab) > 0.001f ? juce::jlimit (minimumScale, maximumScale, along / grab) : 1.0f;
        };

        scaleFactor = { axis (p.x - anchor.x, grabVector.x), axis (p.y - anchor.y, grabVector.y) };
    }

    repaintDocument();
}

void VeltraPlacementTool::documentMouseUp (const juce::MouseEvent& event)
{
    if (! isArtworkMode() && dragMode == dragIdle)
    {
        KvLayerFunStuffPlacementTool::documentMouseUp (event);
        return;
    }

    if (dragMode == dragGesture)
    {
        KvTool::documentMouseUp (event);
        dragMode = dragIdle;
        return;
    }

    // Takes the release position as a last step, so that the commit uses the point where the
    // pointer was let go.
    documentMouseDrag (event);
    endArtworkDrag (true);
}

void VeltraPlacementTool::documentMouseMove (const juce::MouseEvent& event)
{
    if (! isArtworkMode())
    {
        KvLayerFunStuffPlacementTool::documentMouseMove (event);
        return;
    }

    auto* hover = artworkItemAt (documentPointOf (event));

    // Repaints only when another item comes under the pointer, not at each mouse move.
    if (hover != hoverItem)
    {
        hoverItem = hover;
        repaintDocument();
    }
}

void VeltraPlacementTool::endArtworkDrag (bool commit)
{
    auto* view = getDocument();
    // Read before the transform is applied. Read afterwards, the count might already include the
    // new picture, and the landing would wait for one more.
    const auto pictureCount = view != nullptr ? view->getPictureUpdateCount() : -1;
    // Also taken early, because dragTransform is the identity once dragMode is idle. It joins an
    // earlier landing to this drag.
    const auto landingTransform = pictureTransform.followedBy (dragTransform());
    bool landing = false;

    if (commit && (dragMode == dragMove || dragMode == dragResize))
        if (applyArtworkTransform())
        {
            if (layerCallback != nullptr)
                layerCallback->cacheUndoAfterPicture();

            // Until the stack's new picture is shown, the dragged one stays where it was let go.
            landing = dragPicture.isValid() && view != nullptr;
        }

    if (landing)
    {
        pictureTransform = landingTransform;
        landingPictureCount = pictureCount;
    }
    else
    {
        // A cancelled drag, one that changed nothing and one without a picture leave nothing to
        // hold on screen.
        dragPicture.clear();
        pictureLayers.clear();
        landingPictureCount = -1;
    }

    // The drag state is reset on each path, so calling this with no drag running is allowed, as
    // setToolActive does.
    dragMode = dragIdle;
    dragSet.clear();
    marqueeCandidates.clear();
    marqueeBaseLayers.clear();
    outlinePath.clear();
    previewImage = {};
    ++previewGeneration;

    if (outlineWorker != nullptr)
        outlineWorker->clearJobAndResult();

    currentItem = nullptr;
    hoverItem = nullptr;
    repaintDocument();
}

bool VeltraPlacementTool::keyPressed (const juce::KeyPress& key)
{
    if (! isArtworkMode())
        return KvLayerFunStuffPlacementTool::keyPressed (key);

    // While artwork is moved or resized no key gets through, so a shortcut can't change the layers
    // under the drag. Escape drops the drag.
    if (dragMode == dragMove || dragMode == dragResize)
    {
        if (key == juce::KeyPress::escapeKey)
            endArtworkDrag (false);
        return true;
    }

    if (dragMode != dragIdle)
        return true;

    const auto code = key.getKeyCode();
    if ((code == 'A' || code == 'a') && (key.getModifiers().isCommandDown() || key.getModifiers().isCtrlDown()))
    {
        // Every layer above the source picture, as the panel's Select All.
        std::vector<Layer*> all;
        if (layerManager != nullptr)
        {
            const auto layers = layerManager->getLayers();
            // The source picture at the front is skipped; for an empty list the start stays at the
            // beginning, as one step further would leave the vector.
            all.assign (layers.begin() + (layers.empty() ? 0 : 1), layers.end());
        }
        selectLayers (all);
        return true;
    }

    // With no drag running, Escape deselects.
    if (key == juce::KeyPress::escapeKey)
    {
        if (layersController != nullptr)
            layersController->selectLayer (nullptr, false);
        repaintDocument();
        return true;
    }

    return KvLayerFunStuffPlacementTool::keyPressed (key);
}

//==============================================================================
KvPlacement VeltraPlacementTool::draggedBox() const
{
    // Works on a copy, so groupBox keeps the box of the press and each step is measured from it.
    auto box = groupBox;

    if (dragMode == dragMove)
    {
        box.center = KvPoint::at (box.center.x + moveOffset.x, box.center.y + moveOffset.y);
    }
    else
    {
        // Scales about the anchor. With the anchor at 0, the centre at 50 and a width of 100, a
        // factor of 1.5 gives a centre of 75 and a width of 150: the box runs from 0 to 150 and
        // the held side stays put.
        box.center = KvPoint::at (anchor.x + (box.center.x - anchor.x) * scaleFactor.x,
                                  anchor.y + (box.center.y - anchor.y) * scaleFactor.y);
        box.scale = KvPoint::at (box.scale.x * scaleFactor.x, box.scale.y * scaleFactor.y);
    }

    box.recomputeCorners();
    return box;
}

namespace
{
    /** Where the view draws its picture, as it rounds the area it paints it in. */
    juce::Rectangle<int> pictureRectOf (const KvPixelRect& area)
    {
        // An area from 10 to 110 gives a start of 10 and a width of 101.
        return { (int) area.left, (int) area.top, (int) (area.right - area.left) + 1, (int) (area.bottom - area.top) + 1 };
    }
}

juce::AffineTransform VeltraPlacementTool::documentToView (const KvPixelRect& area) const
{
    // The view's own mapping of its picture, so that what is drawn over it meets it exactly.
    auto* view = getDocument();
    auto* image = view != nullptr ? view->getDocumentImage() : nullptr;

    if (image == nullptr || image->getWidth() <= 0 || image->getHeight() <= 0)
        return {};

    // A 1000 pixel wide image drawn 500 wide from x = 10 maps document x 200 to 200 * 0.5 + 10 =
    // 110.
    const auto rect = pictureRectOf (area).toFloat();
    return juce::AffineTransform::scale (rect.getWidth() / (float) image->getWidth(), rect.getHeight() / (float) image->getHeight())
        .translated (rect.getX(), rect.getY());
}

std::function<void (juce::Graphics&)> VeltraPlacementTool::boardPainter (const KvPixelRect& area) const
{
    auto* view = getDocument();

    if (view == nullptr)
        return {};

    // Holds the view by plain pointer, so the function is meant for the paint call it is made in.
    // The rectangle is copied.
    return [view, rect = pictureRectOf (area)] (juce::Graphics& g) { view->paintBoard (g, rect); };
}

bool VeltraPlacementTool::isLanding() const
{
    auto* view = getDocument();
    // Landing lasts as long as the view's count equals the one noted at the release; the next
    // picture update ends it.
    return landingPictureCount >= 0 && dragPicture.isValid() && view != nullptr
        && view->getPictureUpdateCount() == landingPictureCount;
}

void VeltraPlacementTool::endLanding()
{
    landingPictureCount = -1;
    dragPicture.clear();
    pictureLayers.clear();
    pictureTransform = {};
}

// The drag as a map from document pixels to document pixels, the identity when nothing is moved or
// resized. It has to agree with draggedBox, or the picture and the box drawn over it would part.
juce::AffineTransform VeltraPlacementTool::dragTransform() const
{
    if (dragMode != dragMove && dragMode != dragResize)
        return {};

    if (dragMode == dragMove)
        return juce::AffineTransform::translation (moveOffset.x, moveOffset.y);

    // The translation keeps the anchor fixed: with factor 2 and the anchor at 10, x = 10 stays at
    // 10 and x = 15 goes to 20.
    return juce::AffineTransform::scale (scaleFactor.x, scaleFactor.y)
        .translated ((1.0f - scaleFactor.x) * anchor.x, (1.0f - scaleFactor.y) * anchor.y);
}

void VeltraPlacementTool::paintOverDocument (juce::Graphics& g, const KvPixelRect& area)
{
    if (! isArtworkMode())
    {
        KvLayerFunStuffPlacementTool::paintOverDocument (g, area);
        return;
    }

    if (dragMode == dragMove || dragMode == dragResize)
    {
        // The items keep their old placement until the release, so the box is worked out from the
        // drag and not read from them.
        auto box = draggedBox();

        // The stack's picture with the dragged part where the pointer takes it, under the box.
        if (dragPicture.isValid())
            dragPicture.paint (g, pictureTransform.followedBy (dragTransform()), documentToView (area), boardPainter (area));

        paintItemOutline (g, area, box, true, false, 0.35f, false);

        if (! dragPicture.isValid())
            paintArtworkPreview (g);
        return;
    }

    // A landing is ended by painting: the first paint after the view has its new picture drops the
    // dragged one.
    if (isLanding())
        dragPicture.paint (g, pictureTransform, documentToView (area), boardPainter (area));
    else if (landingPictureCount >= 0)
        endLanding();

    // Locked items get their own outline but no group box, as selectionBounds leaves them out and
    // the box would have no size.
    bool anyUnlocked = false;
    for (auto* item : itemsOfSelectedLayers())
    {
        paintItemOutline (g, area, *item, false, false, 0.45f, item->isCurrentlyLocked);
        anyUnlocked = anyUnlocked || ! item->isCurrentlyLocked;
    }

    if (anyUnlocked)
    {
        auto box = selectionBounds();
        paintItemOutline (g, area, box, true, false, 1.0f, false);
    }

    if (dragMode == dragMarquee)
    {
        // Both points are view points already and need no mapping.
        const auto r = juce::Rectangle<float>::leftTopRightBottom (std::min (pressPoint.x, currentPoint.x), std::min (pressPoint.y, currentPoint.y),
                                                                   std::max (pressPoint.x, currentPoint.x), std::max (pressPoint.y, currentPoint.y));
        g.setColour (outlineColour.withAlpha (0.12f));
        g.fillRect (r);
        g.setColour (outlineColour);
        g.drawRect (r, 1.0f);
    }
}

void VeltraPlacementTool::handleAsyncUpdate()
{
    // The update arrives later than it was asked for, and by then the drag may be over or the
    // document gone.
    if (getDocument() != nullptr && (dragMode == dragMove || dragMode == dragResize))
        repaintDocument();
}
