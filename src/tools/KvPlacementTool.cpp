/*
 * Selects, nudges and hit-tests the placements that a callback supplies, and paints their
 * outlines, handles and buttons over the document. The list is asked for anew on each use, and the
 * selection lives in the isSelected flag of each placement. groupPlacement is a box derived from
 * the selected ones by refitGroup, which runs on activation, when placements are selected and from
 * placementsChanged. A nudge takes three steps: a key press moves the placements, a key release
 * starts a timer, and the timer reports the finished change. Placements are in document
 * coordinates, while handles and pointer distances are in view pixels.
 */
#include "tools/KvPlacementTool.h"

#include "layers/LayerManager.h"
#include "tools/KvPlacementButtonImages.h"
#include "tools/KvToolGeometry.h"

#include <algorithm>
#include <cmath>

using namespace KvToolGeometry;

KvPlacementTool::KvPlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down)
    : KvTool (name, normal, over, down)
{
}

KvPlacementTool::~KvPlacementTool()
{
    // A pending nudge must not fire into a tool that is being destroyed.
    stopTimer (nudgeTimerId);
}

//==============================================================================
float KvPlacementTool::viewZoom() const
{
    auto* view = getDocument();
    const float z = view != nullptr ? view->getZoom() : 1.0f;
    // A missing view or a zoom that is not positive counts as 1, so callers can divide by the
    // result.
    return z > 0.0f ? z : 1.0f;
}

KvPoint KvPlacementTool::toView (const KvPoint& p) const
{
    auto* view = getDocument();
    // Without a view, document and view coordinates are taken as the same.
    return view != nullptr ? view->imageToView (p) : p;
}

KvPoint KvPlacementTool::toDocument (const KvPoint& p) const
{
    auto* view = getDocument();
    return view != nullptr ? view->viewToImage (p) : p;
}

juce::Rectangle<int> KvPlacementTool::viewRectOf (const KvFloatBox& box) const
{
    auto* view = getDocument();
    const auto r = view != nullptr ? view->imageToViewRect (box.toPixelRect()) : box.toPixelRect();
    // The right and bottom edges belong to the rectangle, hence the added 1: left 10 and right 19
    // give a width of 10.
    return { (int) r.left, (int) r.top, (int) (r.right - r.left + 1.0f), (int) (r.bottom - r.top + 1.0f) };
}

void KvPlacementTool::repaintBox (const KvFloatBox& box)
{
    if (auto* view = getDocument())
        if (! box.isEmpty() && ! box.isZero())
        {
            const auto r = viewRectOf (box);
            // One more pixel on each side length makes up for the fractions that viewRectOf cuts
            // off.
            view->repaint (r.getX(), r.getY(), r.getWidth() + 1, r.getHeight() + 1);
        }
}

void KvPlacementTool::requestPreviewUpdate (const KvFloatBox* box)
{
    if (layerManager == nullptr)
        return;

    if (box == nullptr)
    {
        layerManager->requestRender (nullptr);
        return;
    }

    const auto rect = box->toPixelRect();
    layerManager->requestRender (&rect);
}

void KvPlacementTool::paintHandleCircle (juce::Graphics& g, KvPoint at, float outer, float inner, juce::Colour fill)
{
    g.setColour (juce::Colour (128, 128, 128));
    // Both sizes are diameters. The grey disc shows around the filled one as a ring (outer -
    // inner) / 2 wide.
    g.fillEllipse (at.x - outer * 0.5f, at.y - outer * 0.5f, outer, outer);
    g.setColour (fill);
    g.fillEllipse (at.x - inner * 0.5f, at.y - inner * 0.5f, inner, inner);
}

juce::Path KvPlacementTool::viewOutline (const KvTransform& placement) const
{
    // Corners 0 and 2 are neighbours, as are 2 and 3, so the order 0, 2, 3, 1 walks round the box;
    // counting order would make the outline cross itself.
    return KvToolGeometry::quadOutline (viewHandle (placement, 0), viewHandle (placement, 2),
                                        viewHandle (placement, 3), viewHandle (placement, 1));
}

// Gives the factor by which a corner drag scales, from the new and previous distances to the
// centre; 1 means leave the size alone. If handleReach were 20, zoom 2 would give a smallest side
// of 3 * 10 = 30, so halving a side of 40 would be refused.
float KvPlacementTool::cornerScaleFactor (float radius, float previous, float largerSide, float zoom)
{
    // The negated comparisons also turn away NaN, and the test on previous keeps the division
    // below from a tiny or zero divisor.
    if (! (radius >= minimumRadius) || ! (previous >= minimumRadius) || ! std::isfinite (radius))
        return 1.0f;

    const float f = radius / previous;
    const float smallest = 3.0f * std::trunc (handleReach / (zoom > 0.0f ? zoom : 1.0f));

    // Only shrinking is limited, so a placement that is already below the smallest side can still
    // be enlarged.
    if (f < 1.0f && largerSide * f < smallest)
        return 1.0f;

    return std::isfinite (f) ? f : 1.0f;
}

bool KvPlacementTool::isFinitePlacement (const KvPlacement& p)
{
    return std::isfinite (p.center.x) && std::isfinite (p.center.y) && std::isfinite (p.scale.x)
        && std::isfinite (p.scale.y) && std::isfinite (p.orientation);
}

// Makes the placement an upright box around the given one, dropping its rotation. Both edges count
// as covered pixels: 10 to 19 gives a side of 10 and a centre of 14.5, or 14 with selectAllCentre.
void KvPlacementTool::fitPlacementToBox (KvPlacement& placement, const KvFloatBox& box, bool selectAllCentre)
{
    const float shift = selectAllCentre ? 1.0f : 0.0f;
    placement.center = KvPoint::at ((box.minX + box.maxX - shift) * 0.5f, (box.minY + box.maxY - shift) * 0.5f);
    placement.scale = KvPoint::at (std::trunc (box.maxX - box.minX + 1.0f), std::trunc (box.maxY - box.minY + 1.0f));
    placement.orientation = 0.0;
    placement.recomputeCorners();
}

//==============================================================================
std::vector<KvPlacement*> KvPlacementTool::placementList()
{
    // A missing callback gives an empty list, so the callers need no test of their own.
    return placementCallback != nullptr ? placementCallback->placements (this) : std::vector<KvPlacement*>();
}

std::vector<KvPlacement*> KvPlacementTool::selectedPlacements()
{
    std::vector<KvPlacement*> selected;
    for (auto* p : placementList())
        if (p->isSelected)
            selected.push_back (p);
    return selected;
}

// An empty list gives the zero box, not the empty box that unite starts from; repaintBox ignores
// both.
KvFloatBox KvPlacementTool::boundsOfPlacements (const std::vector<KvPlacement*>& list)
{
    if (list.empty())
        return KvFloatBox::zero();

    auto box = KvFloatBox::empty();
    for (auto* p : list)
        box.unite (boxOf (*p));
    return box;
}

// Only the group box changes here; the placements themselves are not moved or scaled.
void KvPlacementTool::refitGroup (bool selectAllCentre)
{
    auto box = KvFloatBox::empty();
    for (auto* p : selectedPlacements())
        box.unite (boxOf (*p));

    fitPlacementToBox (groupPlacement, box, selectAllCentre);
}

void KvPlacementTool::setToolActive (bool active)
{
    KvTool::setToolActive (active);

    // The selection or the positions may have changed while another tool was in use, so the group
    // box is computed again.
    if (active)
        refitGroup();
}

void KvPlacementTool::placementsChanged()
{
    refitGroup();
    requestPreviewUpdate (nullptr);
}

void KvPlacementTool::registerClient (KvPlacementToolClient* client)
{
    if (client == nullptr)
        return;

    // The order of registration matters: during a nudge the clients are offered each placement in
    // this order until one accepts. The tool keeps the plain pointer, so a client has to stay
    // alive for as long as the tool may call it.
    clients.push_back (client);
    client->tool = this;
}

//==============================================================================
void KvPlacementTool::paintOverDocument (juce::Graphics& g, const KvPixelRect& area)
{
    auto list = placementList();
    // An empty list also skips the rubber band and the callback's own painting below.
    if (list.empty())
        return;

    auto selected = selectedPlacements();

    if (selected.size() <= 1)
    {
        for (auto* p : selected)
        {
            paintPlacement (g, area, *p, true, 1.0f);
            paintButtonHandles (g, area, *p);
        }
    }
    else
    {
        // The members get fainter outlines without handles, since the handles belong to the group;
        // they are painted first so that the group lies on top.
        if (outlineSelectedInGroup)
            for (auto* p : selected)
                paintPlacement (g, area, *p, false, 0.65f);

        if (groupAsPlacement)
        {
            // paintPlacement returns at once for a placement that is not selected, so the group
            // has to carry the flag to be drawn.
            groupPlacement.isSelected = true;
            paintPlacement (g, area, groupPlacement, true, 1.0f);
        }
        else
        {
            groupPlacement.recomputeCorners();
            const auto outline = viewOutline (groupPlacement);
            g.setColour (juce::Colour (40, 40, 40).withAlpha ((juce::uint8) 100));
            g.strokePath (outline, juce::PathStrokeType (3.0f));
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 225));
            g.strokePath (outline, juce::PathStrokeType (1.0f));

            for (int h = 0; h < 4; ++h)
                paintHandleCircle (g, viewHandle (groupPlacement, h));
            paintHandleCircle (g, toView (groupPlacement.center));
        }

        paintButtonHandles (g, area, groupPlacement);
    }

    if (outlineHoverPlacement && hoverPlacement != nullptr && ! hoverPlacement->isSelected
        && std::find (list.begin(), list.end(), hoverPlacement) != list.end())
    {
        hoverPlacement->recomputeCorners();
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 150));
        g.strokePath (viewOutline (*hoverPlacement), juce::PathStrokeType (1.1f));
    }

    // Mode 50 is the rubber band, drawn from bandCorner to the current point.
    if (dragMode == 50)
        paintRubberBand (g, KvFloatBox::spanning (bandCorner.x, bandCorner.y, currentPoint.x, currentPoint.y));

    if (placementCallback != nullptr)
        placementCallback->paintOverPlacements (this, g, getDocument());
}

void KvPlacementTool::paintRubberBand (juce::Graphics& g, const KvFloatBox& band)
{
    auto r = viewRectOf (band).toFloat();
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 85));
    g.fillRect (r);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 55));
    g.drawRect (r, 1.0f);

    // A band without area gets only the fill and the thin frame; the outer frames would make it
    // look larger than it is.
    if (band.isZero() || band.isEmpty())
        return;

    // A white frame one pixel out and a dark one two pixels out keep the band visible on both
    // light and dark images.
    r = r.expanded (1.0f);
    g.setColour (juce::Colours::white);
    g.drawRect (r, 1.0f);
    r = r.expanded (1.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 55));
    g.drawRect (r, 1.0f);
}

// Opacity scales the alpha of both strokes: at 0.65 the white line gets 255 * 0.65, cut to 165.
// The dark stroke is wider and goes first, so it shows as an edge on both sides of the white one.
void KvPlacementTool::paintPlacement (juce::Graphics& g, const KvPixelRect& area, KvPlacement& placement, bool withHandles, float opacity)
{
    if (! placement.isSelected)
        return;

    placement.recomputeCorners();
    const auto outline = viewOutline (placement);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (int) (100.0f * opacity)));
    g.strokePath (outline, juce::PathStrokeType (3.0f));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (int) (255.0f * opacity)));
    g.strokePath (outline, juce::PathStrokeType (2.0f));

    if (! withHandles)
        return;

    for (int h = 0; h < 4; ++h)
        paintHandleCircle (g, viewHandle (placement, h));
    paintHandleCircle (g, toView (placement.center));
    paintEdgeHandles (g, area, placement);
}

void KvPlacementTool::paintEdgeHandles (juce::Graphics& g, const KvPixelRect&, KvPlacement& placement)
{
    if (! edgeHandlesEnabled)
        return;

    // Handles 4 to 7 sit on the edges, 0 to 3 at the corners.
    for (int h = 4; h < 8; ++h)
        paintHandleCircle (g, viewHandle (placement, h));
}

void KvPlacementTool::paintRotationHandle (juce::Graphics& g, const KvPixelRect&, KvPlacement& placement)
{
    placement.recomputeCorners();
    const auto c = toView (placement.center);
    const auto d = unit (KvPoint::at (0.0f, 0.0f), KvPoint::at ((float) std::sin (placement.orientation),
                                                                 (float) std::cos (placement.orientation)));
    // Half the height in view pixels plus a fixed 25: a placement 100 high at zoom 2 puts the knob
    // 125 pixels from the centre, whatever the angle.
    const float r = placement.scale.y * viewZoom() * 0.5f + 25.0f;
    const auto knob = plus (c, times (d, r));
    g.setColour (juce::Colours::white);
    g.drawLine (c.x, c.y, knob.x, knob.y, 2.0f);
    paintHandleCircle (g, knob);
}

void KvPlacementTool::paintButtonHandles (juce::Graphics& g, const KvPixelRect&, KvPlacement& placement)
{
    // Editing and duplicating work on one placement, so their buttons vanish for a group; the
    // delete button stays, placed on the group box that is then passed in.
    const bool single = selectedPlacements().size() == 1;

    if (deleteButtonEnabled)
        KvPlacementButtonImages::draw (g, KvPlacementButtonImages::deleteButton, { buttonHandlePosition (placement, 0).x, buttonHandlePosition (placement, 0).y });

    if (single && editButtonEnabled)
    {
        const auto p = buttonHandlePosition (placement, 1);
        KvPlacementButtonImages::draw (g, KvPlacementButtonImages::editButton, { p.x, p.y });
    }

    if (single && duplicateButtonEnabled)
    {
        const auto p = buttonHandlePosition (placement, 2);
        KvPlacementButtonImages::draw (g, KvPlacementButtonImages::duplicateButton, { p.x, p.y });
    }
}

// Returns view coordinates measured from the middle of the edge between corners 0 and 2. Delete
// and edit sit 24 pixels to either side along that edge, 48 apart, and duplicate sits 24 pixels
// off it. When only one button is enabled, delete moves to the middle, 24 pixels off the edge on
// the side away from duplicate.
KvPoint KvPlacementTool::buttonHandlePosition (KvPlacement& placement, int kind)
{
    placement.recomputeCorners();
    const auto p0 = viewHandle (placement, 0), p2 = viewHandle (placement, 2), p3 = viewHandle (placement, 3);
    const auto t = mid (p0, p2);
    const auto u = unit (p2, p3);
    const auto w = unit (p0, p2);
    // This counts the enabled flags, not the buttons on screen, so delete keeps its place beside
    // the middle for a group even though edit is not painted there.
    const int enabled = (deleteButtonEnabled ? 1 : 0) + (editButtonEnabled ? 1 : 0) + (duplicateButtonEnabled ? 1 : 0);

    switch (kind)
    {
        case 0:  return enabled == 1 ? minus (t, times (u, 24.0f)) : plus (t, times (w, 24.0f));
        case 1:  return minus (t, times (w, 24.0f));
        case 2:  return plus (t, times (u, 24.0f));
        default: return t;
    }
}

//==============================================================================
bool KvPlacementTool::hitTestPlacements (const KvPoint& p)
{
    // The point is in document coordinates, but the handle and button tests below use
    // lastPointerPosition in view pixels, so that member must be up to date before this call.
    for (auto* placement : placementList())
        if (placement->containsPoint (p))
            return true;

    auto selected = selectedPlacements();
    return hitsSelection (p, selected.size(), selected.size() == 1 ? selected.front() : nullptr, groupPlacement,
                          [this] (KvPlacement& placement, int kind) { return buttonHandlePosition (placement, kind); }, true);
}

// Tests the parts that belong to the current selection, one placement or the group. The button
// positions come in through buttonAt, so a caller with another layout can share the test.
bool KvPlacementTool::hitsSelection (const KvPoint& p, size_t selectedCount, KvPlacement* single, KvPlacement& group,
                                     const std::function<KvPoint (KvPlacement&, int)>& buttonAt, bool groupDeleteButton)
{
    // Measuring in view pixels keeps the grab area of a handle the same size on screen at every
    // zoom.
    auto near = [this] (const KvPoint& viewPoint) { return distance (lastPointerPosition, viewPoint) < handleReach; };
    auto nearHandle = [&] (KvPlacement& placement, int first, int last)
    {
        for (int h = first; h <= last; ++h)
            if (near (viewHandle (placement, h)))
                return true;
        return false;
    };

    if (selectedCount > 1)
    {
        group.recomputeCorners();
        return (groupDeleteButton && near (buttonAt (group, 0)))
            || nearHandle (group, 0, 3)
            || group.containsPoint (p)
            || (groupAsPlacement && nearHandle (group, 4, 7));
    }

    if (selectedCount == 1 && single != nullptr)
    {
        single->recomputeCorners();
        return nearHandle (*single, 0, 3)
            || (edgeHandlesEnabled && nearHandle (*single, 4, 7))
            || (deleteButtonEnabled && near (buttonAt (*single, 0)))
            || (editButtonEnabled && near (buttonAt (*single, 1)))
            || (duplicateButtonEnabled && near (buttonAt (*single, 2)))
            || single->containsPoint (p);
    }

    return false;
}

void KvPlacementTool::documentMouseMove (const juce::MouseEvent& event)
{
    auto list = placementList();
    if (list.empty())
        return;

    const auto q = toDocument (KvPoint::at (event.position.x, event.position.y));
    auto* previous = hoverPlacement;
    hoverPlacement = nullptr;

    // Going backwards lets the last placement in the list win where several overlap.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
    {
        (*it)->recomputeCorners();
        if ((*it)->containsPoint (q))
        {
            hoverPlacement = *it;
            break;
        }
    }

    if (hoverPlacement == previous)
        return;

    auto box = KvFloatBox::empty();
    // The previous placement may have left the list since the last move, so its address is looked
    // up before its box is read.
    if (previous != nullptr && std::find (list.begin(), list.end(), previous) != list.end())
        box.unite (boxOf (*previous));
    if (hoverPlacement != nullptr)
        box.unite (boxOf (*hoverPlacement));

    // The outline is a view-pixel line: grow by view pixels, whatever the zoom.
    repaintBox (box.grow (5.0f / viewZoom()));
}

// Selects one placement alone, or flips just its own flag when toggle is set. Null clears the
// whole selection, whatever toggle says.
void KvPlacementTool::selectPlacement (KvPlacement* placement, bool toggle)
{
    auto list = placementList();
    // The group starts again from its defaults; when the selection is cleared it stays that way,
    // as no refit follows.
    groupPlacement = KvPlacement();

    if (placement == nullptr)
    {
        for (auto* p : list)
            p->isSelected = false;
        if (placementCallback != nullptr)
            placementCallback->placementSelected (this, nullptr);
        return;
    }

    if (! toggle)
        for (auto* p : list)
        {
            p->isSelected = false;
            p->recomputeCorners();
        }

    placement->isSelected = toggle ? ! placement->isSelected : true;

    // A placement that is not in the list leaves selectedIndex as it was.
    if (auto it = std::find (list.begin(), list.end(), placement); it != list.end())
        selectedIndex = (int) std::distance (list.begin(), it);

    refitGroup();
    // A toggle may just have deselected this placement, so the callback has to read isSelected to
    // know which way it went.
    if (placementCallback != nullptr)
        placementCallback->placementSelected (this, placement);
}

//==============================================================================
bool KvPlacementTool::arrowDirection (const juce::KeyPress& key, float& dx, float& dy)
{
    // Both stay 0 for any other key. Up is negative because y grows downwards.
    dx = dy = 0.0f;
    const int code = key.getKeyCode();

    if (code == juce::KeyPress::rightKey)      dx = 1.0f;
    else if (code == juce::KeyPress::leftKey)  dx = -1.0f;
    else if (code == juce::KeyPress::upKey)    dy = -1.0f;
    else if (code == juce::KeyPress::downKey)  dy = 1.0f;
    else return false;

    return true;
}

float KvPlacementTool::nextNudgeStep()
{
    // The first 20 presses move by 1 and later ones by 5, so 25 presses in a row cover 20 + 5 * 5
    // = 45 document pixels.
    const float step = nudgeCount >= 20 ? 5.0f : 1.0f;
    ++nudgeCount;
    return step;
}

bool KvPlacementTool::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();

    // Keys that acted say so, so that nothing else acts on them again.
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        // Without a callback nothing can be deleted, so the key is left for others to handle.
        if (placementCallback == nullptr)
            return false;

        placementCallback->deleteSelection (this);
        return true;
    }

    if (multiSelect && key.getModifiers().isCommandDown() && (code == 'A' || code == 'a'))
    {
        auto list = placementList();
        if (! list.empty())
        {
            for (auto* p : list)
                p->isSelected = true;
            hoverPlacement = list.front();
            refitGroup (true);
            // Null is also what clearing the selection reports, so the callback has to look at the
            // flags to tell the two apart.
            if (placementCallback != nullptr)
                placementCallback->placementSelected (this, nullptr);
            repaintDocument();
            return true;
        }
        return false;
    }

    float dx = 0.0f, dy = 0.0f;
    if (! arrowDirection (key, dx, dy))
        return false;

    auto selected = selectedPlacements();
    // The arrow key counts as used even with nothing selected, so it does not go on to act
    // elsewhere.
    if (selected.empty())
        return true;

    const float step = nextNudgeStep();

    // Only the first press of a run records the placements and copies their start states, index by
    // index. Later presses move the same placements until the commit, even if the selection has
    // changed meanwhile.
    if (! nudgePending)
    {
        nudgedPlacements = selected;
        nudgeStartStates.clear();
        for (auto* p : selected)
            nudgeStartStates.push_back (*p);
    }

    // The box is taken before the move and united with the one after it, so that the places left
    // behind are redrawn too.
    auto box = boundsOfPlacements (nudgedPlacements);

    for (auto* p : nudgedPlacements)
    {
        const KvTransform before = *p;
        p->center.x += dx * step;
        p->center.y += dy * step;
        p->recomputeCorners();

        // The first client that accepts the placement ends the round, so at most one handles each
        // move.
        for (auto* client : clients)
            if (client->offerPlacement (p, before))
                break;
    }

    box.unite (boundsOfPlacements (nudgedPlacements));
    // The margin is in view pixels: 95 at zoom 2 grows the box by 47.5 document pixels, leaving
    // room for handles and buttons drawn outside the placements.
    box.grow ((nudgedPlacements.empty() ? 25.0f : 95.0f) / viewZoom());

    // The last argument marks an interim report. The start state is that of the whole run, not of
    // this step, and only the first nudged placement is passed.
    if (placementCallback != nullptr && ! nudgedPlacements.empty())
        placementCallback->placementChanged (this, nudgedPlacements.front(), nudgeStartStates.front(), false);

    requestPreviewUpdate (&box);
    // Each further press puts off the commit; the timer starts again only on the next key release.
    stopTimer (nudgeTimerId);
    nudgePending = true;
    return true;
}

bool KvPlacementTool::keyStateChanged (bool isKeyDown)
{
    if (isKeyDown || ! nudgePending)
        return false;

    // Steps begin at 1 again after a release, but the run stays open: an arrow press before the
    // timer fires still belongs to the same commit.
    nudgeCount = 0;
    startTimer (nudgeTimerId, nudgeCommitMs);
    return true;
}

void KvPlacementTool::timerCallback (int timerId)
{
    // The timer would repeat until stopped, so this makes it fire once per release.
    stopTimer (timerId);

    if (timerId != nudgeTimerId)
        return;

    // The list may have changed in the second since: only placements still in it commit.
    const auto list = placementList();
    std::vector<KvPlacement*> still;
    for (auto* p : nudgedPlacements)
        if (std::find (list.begin(), list.end(), p) != list.end())
            still.push_back (p);

    // The start state at the front belongs to the first nudged placement, so the commit is sent
    // only if that very placement is still listed; otherwise the state would be paired with
    // another one.
    if (placementCallback != nullptr && ! still.empty() && still.front() == nudgedPlacements.front())
        placementCallback->placementChanged (this, still.front(), nudgeStartStates.front(), true);

    const auto box = boundsOfPlacements (still);
    requestPreviewUpdate (&box);
    // Ending the run here makes the next arrow press record fresh start states.
    nudgePending = false;
    nudgedPlacements.clear();
    nudgeStartStates.clear();
}
