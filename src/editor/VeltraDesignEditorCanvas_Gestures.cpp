/*
 * Turns mouse input on the design sheet into pans, marquee selections, item moves, lasso strokes,
 * new shapes and bridge edits. A press in mouseDown stores the pointer, pan, design and
 * generation, then picks one gesture; mouseDrag and mouseUp follow the flags set there, and do
 * nothing once buttonDown is false. Drags mostly recompute from the stored press state instead of
 * adding up small steps, and mouseUp compares the design with the stored copy to decide between
 * another undo record and a sheet update. Pointer positions arrive in view pixels; shapes, bridges
 * and lasso points are kept in sheet fractions, while outlines and guides are worked out in
 * millimetres.
 */
#include "editor/VeltraDesignEditorCanvas.h"

#include "design/VeltraDesignItemGeometry.h"
#include "editor/VeltraDesignEditorItemTool.h"
#include "editor/VeltraDesignEditorPanels.h"
#include "geometry/VeltraSupportModes.h"
#include "widgets/buttons/KvCheckbox.h"
#include "widgets/buttons/KvThreeImageButton.h"

namespace
{
    // These numbers are compared with editor.currentTool and passed to editor.setTool, so they
    // must keep matching the values the editor uses.
    enum Tool
    {
        selectMove = 1,
        addText = 2,
        ellipse = 3,
        addBridge = 4,
        editBridges = 5,
        square = 8,
        lasso = 9,
        captureShape = 10,
        simplify = 11
    };

    bool isLassoTool (int tool) noexcept     { return tool == lasso || tool == captureShape || tool == simplify; }
    bool isShapeTool (int tool) noexcept     { return tool == ellipse || tool == square; }
    bool isBridgeTool (int tool) noexcept    { return tool == addBridge || tool == editBridges; }

    bool isPlaceholderItem (const VeltraDesignItem& item) noexcept
    {
        return item.kind == VeltraDesignItem::kindBezierPlaceholder || item.kind == VeltraDesignItem::kindImagePlaceholder;
    }

    /** Items that take part in hit tests, marquees and guides. */
    bool isShownArtwork (const VeltraDesignItem& item)
    {
        // An item with an empty outline has no box and nothing to hit, so it is left out along
        // with hidden items and placeholders.
        return item.visible && ! isPlaceholderItem (item) && ! item.outline.isEmpty();
    }

    /** The item's outline box in sheet millimetres. */
    juce::Rectangle<float> boxMM (const VeltraDesignItem& item, double widthMM, double heightMM)
    {
        return item.outline.getBounds().transformedBy (VeltraDesignItemGeometry::sheetTransform (item, widthMM, heightMM));
    }

    /** Distance to a segment where the foot of the perpendicular falls on it, else to the nearer end. */
    float distanceToSegment (juce::Point<float> p, juce::Point<float> a, juce::Point<float> b)
    {
        const auto ab = b - a;
        const auto lengthSquared = ab.x * ab.x + ab.y * ab.y;

        // A segment of zero length would divide by zero, so it goes straight to the end distances.
        if (lengthSquared > 0.0f)
        {
            // t is the foot of the perpendicular as a share of the segment. For a (0,0), b (10,0)
            // and p (3,4), t is 30 / 100 = 0.3 and the distance is 4; for p (13,4), t is 1.3, so
            // the end b is nearer and gives 5.
            const auto t = ((p - a).x * ab.x + (p - a).y * ab.y) / lengthSquared;

            if (t >= 0.0f && t <= 1.0f)
                return p.getDistanceFrom (a + ab * t);
        }

        return juce::jmin (p.getDistanceFrom (a), p.getDistanceFrom (b));
    }

    // Order does not matter. Equal sizes plus a one-way containment test are enough only while the
    // first list has no repeated ids, which is why updateMarquee adds ids with
    // addIfNotAlreadyThere.
    bool sameIds (const juce::StringArray& a, const juce::StringArray& b)
    {
        if (a.size() != b.size())
            return false;

        for (const auto& id : a)
            if (! b.contains (id))
                return false;

        return true;
    }
}

//==============================================================================
juce::MouseCursor VeltraDesignEditor::Canvas::makePanCursor()
{
    constexpr int size = 20;
    // The image starts fully transparent, so only the hand shows. The inner block ends the
    // Graphics object before the image is handed to the cursor.
    juce::Image image (juce::Image::ARGB, size, size, true);

    {
        juce::Graphics g (image);
        juce::Path hand;
        hand.addRoundedRectangle (4.5f, 8.0f, 11.0f, 9.5f, 3.5f);

        // The fingers start at x 4.5, 7.25, 10 and 12.75, so the last ends at 15.25, just inside
        // the palm's right edge at 15.5. The two outer ones begin lower, at y 4 instead of 2.5.
        for (int finger = 0; finger < 4; ++finger)
            hand.addRoundedRectangle (4.5f + 2.75f * (float) finger, finger == 0 || finger == 3 ? 4.0f : 2.5f, 2.5f, 8.0f, 1.25f);

        hand.addRoundedRectangle (1.5f, 9.0f, 5.0f, 2.5f, 1.25f);
        g.setColour (juce::Colours::white);
        g.fillPath (hand);
        g.setColour (juce::Colours::black);
        g.strokePath (hand, juce::PathStrokeType (1.0f));
    }

    // The hot spot is the centre of the picture, pixel (10, 10).
    return { image, size / 2, size / 2 };
}

//==============================================================================
void VeltraDesignEditor::Canvas::prepareGuides()
{
    // Both are cleared before the early return, so with guides switched off or nothing selected no
    // targets or moving item remain from an earlier move.
    guideTargets.clear();
    movingItemId.clear();

    const auto* selected = editor.selectedDesignItem();

    if (editor.alignmentGuides == nullptr || ! editor.alignmentGuides->isChecked() || selected == nullptr)
        return;

    const auto w = editor.design.widthMM, h = editor.design.heightMM;
    // The sheet itself is the first target, which lets a box line up with the sheet's edges and
    // centre.
    guideTargets.push_back ({ 0.0f, 0.0f, (float) w, (float) h });
    juce::Rectangle<float> moving;
    bool any = false;

    for (const auto& item : editor.design.items)
    {
        if (! isShownArtwork (item))
            continue;

        const auto box = boxMM (item, w, h);

        // Items that stay put become targets; all selected ones merge into a single box, so a
        // group aligns as a whole and never against its own members.
        if (! editor.selection.contains (item.id))
            guideTargets.push_back (box);
        else
        {
            moving = any ? moving.getUnion (box) : box;
            any = true;
        }
    }

    movingBox = moving;
    movingItemId = selected->id;
    // Centres are stored as sheet fractions: on a 300 by 200 mm sheet, (0.5, 0.25) becomes (150,
    // 50) mm.
    movingItemStart = { (float) (selected->placement.center.x * w), (float) (selected->placement.center.y * h) };
}

void VeltraDesignEditor::Canvas::updateMarquee (juce::Point<float> pointer)
{
    marqueeEnd = pointer;
    // The list is rebuilt from the starting selection on every move, so an item the band no longer
    // meets drops out again, while ids kept by a shift press stay.
    auto ids = marqueeBase;

    // Until the pointer is more than marqueeStartPx away from the start, only the base selection
    // applies; moving back within that distance restores it.
    if (pointer.getDistanceFrom (marqueeStart) > marqueeStartPx)
    {
        const auto band = juce::Rectangle<float> (marqueeStart, marqueeEnd);

        for (const auto& [id, box] : marqueeCandidates)
            if (box.getWidth() > 0.0f && box.getHeight() > 0.0f && box.intersects (band))
                ids.addIfNotAlreadyThere (id);
    }

    // Selecting and refreshing the rows is skipped while the band meets the same items, which is
    // the case for many pointer moves.
    if (! sameIds (ids, editor.selection))
    {
        editor.selectItemsById (ids);

        if (! editor.layersPanelDirty && editor.layersPanel != nullptr)
            editor.layersPanel->refreshRows();
    }

    repaint();
}

int VeltraDesignEditor::Canvas::itemAtPoint (juce::Point<float> viewPoint)
{
    auto& design = editor.design;
    const auto sheet = sheetRect();
    // Pixels per millimetre, taken from the width and used for both axes. A 300 mm sheet drawn
    // 1500 pixels wide gives 5, so a point 500 pixels right of the sheet's left edge is at 100 mm.
    // The lower bound keeps a zero width from dividing by zero.
    const auto s = sheet.getWidth() / (float) juce::jmax (1e-9, design.widthMM);
    const auto toView = juce::AffineTransform::scale (s).translated (sheet.getX(), sheet.getY());
    const auto mm = viewPoint.transformedBy (toView.inverted());

    // Later items lie on top, so the search runs from the end and the first hit wins.
    for (int i = (int) design.items.size() - 1; i >= 0; --i)
    {
        auto& item = design.items[(size_t) i];

        if (! isShownArtwork (item))
            continue;

        const auto outline = VeltraDesignItemGeometry::sheetOutline (item, design.widthMM, design.heightMM);

        // The filled area is tested in millimetres, without the need to transform the outline.
        if (outline.contains (mm))
            return i;

        juce::Path stroked;
        // The transform is applied to the points before stroking, so the stroke is 8 view pixels
        // wide at any zoom and an item can be hit about 4 pixels outside its edge. This makes thin
        // outlines easier to pick.
        juce::PathStrokeType (itemHitStrokePx).createStrokedPath (stroked, outline, toView);

        if (stroked.contains (viewPoint))
            return i;
    }

    return -1;
}

bool VeltraDesignEditor::Canvas::bridgeEnds (int index, juce::Point<float>& first, juce::Point<float>& second) const
{
    auto& sheetSettings = editor.design.textSheet;
    static const std::vector<VeltraSheetBridge> none;
    // Solved supports count only with automatic supports on and the apply button enabled;
    // otherwise an empty list stands in and just the drawn bridges can be found.
    const auto solved = sheetSettings.autoSupports && editor.applyButton != nullptr && editor.applyButton->isEnabled();
    // Both choices are existing vectors, so the reference binds without copying the bridge list on
    // each call.
    const auto& generated = solved ? editor.sheetResult.solvedBridges : none;
    const auto* bridge = VeltraSheetGeometry::supportJoinAt (static_cast<const VeltraTextSheet&> (sheetSettings), index, generated);

    if (bridge == nullptr)
        return false;

    const auto sheet = sheetRect();
    // Bridge ends are sheet fractions: with the sheet at x 100 and 800 pixels wide, x1 = 0.25
    // lands at 300.
    first = { sheet.getX() + bridge->x1 * sheet.getWidth(), sheet.getY() + bridge->y1 * sheet.getHeight() };
    second = { sheet.getX() + bridge->x2 * sheet.getWidth(), sheet.getY() + bridge->y2 * sheet.getHeight() };
    return true;
}

int VeltraDesignEditor::Canvas::bridgeAtPoint (juce::Point<float> viewPoint, float reach) const
{
    int count = 0;
    juce::Point<float> a, b;

    // The joins are counted by asking until bridgeEnds fails, which relies on the indices running
    // from 0 without gaps. The second loop then goes backwards so that the last join wins where
    // several are in reach.
    while (bridgeEnds (count, a, b))
        ++count;

    for (int i = count - 1; i >= 0; --i)
        if (bridgeEnds (i, a, b) && distanceToSegment (viewPoint, a, b) < reach)
            return i;

    return -1;
}

//==============================================================================
void VeltraDesignEditor::Canvas::mouseDown (const juce::MouseEvent& event)
{
    // The focus is read before grabKeyboardFocus moves it to the canvas. Read afterwards, a space
    // being typed into a text editor would count as a request to pan.
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const auto spaceHeld = juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::spaceKey)
                        && dynamic_cast<const juce::TextEditor*> (focused) == nullptr;

    if (isShowing())
        grabKeyboardFocus();

    // This comes before any branch below can change the design. When the gesture ends without a
    // change, mouseUp may call it again.
    editor.recordUndoStep();

    const auto p = viewToSheet (event.position);
    pressPoint = p;
    // The copy serves two purposes: mouseUp compares against it to see whether anything changed,
    // and bridge drags start from its coordinates.
    designAtPress = editor.design;
    panAtPress = pan;
    generationAtPress = editor.generation;
    buttonDown = true;
    // Everything a previous gesture may have left behind is reset here, so exactly one branch
    // below decides what the drag will do.
    marquee = itemDrag = bridgeDragged = false;
    setActivePointers ({});
    guideTargets.clear();
    bridgeEnd = -1;

    // Panning takes precedence over every tool and leaves the design and selection alone.
    if (spaceHeld || event.mods.isMiddleButtonDown() || event.mods.isAltDown())
    {
        panning = true;
        editor.updateCanvasCursor();
        return;
    }

    panning = false;
    const auto tool = editor.currentTool;

    if (tool == addText)
    {
        // The text item is placed by the press alone. Clearing buttonDown makes the following drag
        // and release return at once.
        buttonDown = false;
        editor.addTextItemAt (p);
        return;
    }

    if (tool == selectMove)
        pressSelectMove (event, p);
    else
        pressTool (event, p);

    editor.refreshInspector();
    repaint();
}

void VeltraDesignEditor::Canvas::pressSelectMove (const juce::MouseEvent& event, juce::Point<float> p)
{
    // The item tool is asked first, so a press it takes in a mode other than a move wins over any
    // item lying under the pointer.
    if (itemTool->pressItemTool (event))
    {
        if (itemTool->dragMode != KvFunStuffPlacementTool::modeMove)
        {
            itemDrag = true;
            return;
        }

        // A move is taken only on an item: the box's empty parts belong to the marquee.
        itemTool->dragMode = KvFunStuffPlacementTool::modePick;
        setActivePointers ({});
    }

    const auto shift = event.mods.isShiftDown();

    if (! shift && editor.selection.size() == 1 && itemTool->pressItemTool (event))
    {
        itemDrag = true;
        return;
    }

    if (const auto index = itemAtPoint (event.position); index >= 0)
    {
        // A shift press changes the selection and ends the gesture there, so the item cannot be
        // dragged by the same press.
        if (shift)
        {
            editor.chooseItem (index, true);
            buttonDown = false;
            return;
        }

        // An item that is already selected keeps the whole selection, so a drag can start from any
        // member of a group; any other item replaces the selection first.
        if (! editor.selection.contains (editor.design.items[(size_t) index].id))
            editor.selectItem (index);

        itemDrag = itemTool->pressItemTool (event);
        return;
    }

    juce::ignoreUnused (p);
    marquee = true;
    marqueeStart = marqueeEnd = event.position;
    // With shift the band adds to the current selection. Without it the base is empty, so a plain
    // press on an empty spot deselects everything through the selectItemsById call below.
    marqueeBase = shift ? editor.selection : juce::StringArray();
    marqueeCandidates.clear();

    auto& design = editor.design;
    const auto sheet = sheetRect();
    const auto s = sheet.getWidth() / (float) juce::jmax (1e-9, design.widthMM);
    const auto toView = juce::AffineTransform::scale (s).translated (sheet.getX(), sheet.getY());

    // The boxes are turned into view pixels once here, so each pointer move only has to compare
    // rectangles.
    for (const auto& item : design.items)
        if (isShownArtwork (item))
            marqueeCandidates.push_back ({ item.id, boxMM (item, design.widthMM, design.heightMM).transformedBy (toView) });

    editor.selectItemsById (marqueeBase);
}

void VeltraDesignEditor::Canvas::pressTool (const juce::MouseEvent& event, juce::Point<float> p)
{
    const auto tool = editor.currentTool;
    auto& design = editor.design;

    if (isLassoTool (tool))
    {
        // Only the plain lasso is stopped by the item limit; the other two lasso tools go on to
        // collect points.
        if (tool == lasso && (int) design.items.size() >= VeltraDesign::maxItems)
        {
            buttonDown = false;
            editor.status->setText (itemLimitMessage, juce::dontSendNotification);
            return;
        }

        // Returning here skips the deselection further down, so the selection is still in place
        // when the finished stroke reaches the editor.
        lassoPoints.clearQuick();
        lassoPoints.add (p);
        return;
    }

    // The ends of the selected bridge are tried before any other bridge, with a reach of 11 pixels
    // against 9 for picking. If both ends are in reach the first is taken; if neither is, the code
    // below picks again and bridgeEnd stays -1, which moves the whole bridge.
    if (tool == editBridges && editor.selectedBridge >= 0)
    {
        juce::Point<float> first, second;

        if (bridgeEnds (editor.selectedBridge, first, second))
        {
            if (event.position.getDistanceFrom (first) < bridgeEndReach)
                bridgeEnd = 0;
            else if (event.position.getDistanceFrom (second) < bridgeEndReach)
                bridgeEnd = 1;

            if (bridgeEnd >= 0)
                return;
        }
    }

    editor.selection.clear();
    editor.selectedItem = -1;
    editor.selectedBridge = -1;

    if (isShapeTool (tool))
    {
        if ((int) design.items.size() >= VeltraDesign::maxItems)
        {
            // Say why nothing is drawn, as the lasso does, and end the gesture there.
            buttonDown = false;
            editor.status->setText (itemLimitMessage, juce::dontSendNotification);
            return;
        }

        auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, design.widthMM, design.heightMM);
        item.name = "Shape";
        item.subtract = true;
        item.lockAspect = false;
        VeltraDesignItemGeometry::setShape (item, tool == ellipse ? 3 : 2);
        // The frame, opening and corner settings come from the editor's template and are copied
        // before rebuildShapeOutline runs on the item.
        const auto& shape = editor.shapeTemplate;
        item.frameEnabled = shape.frameEnabled;
        item.separateOpeningSize = shape.separateOpeningSize;
        item.openingWidth = shape.openingWidth;
        item.openingHeight = shape.openingHeight;
        item.cornerRoundness = shape.cornerRoundness;
        VeltraDesignItemGeometry::rebuildShapeOutline (item);
        item.placement.center = KvPoint::at (p.x, p.y);
        // The shape starts as a tiny box at the pointer, with a side above zero, and dragTool
        // stretches it.
        item.placement.scale = KvPoint::at (newShapeSide, newShapeSide);
        item.placement.orientation = 0.0;
        item.placement.recomputeCorners();

        design.items.push_back (std::move (item));
        // dragTool and mouseUp find the new shape through editor.selectedItem, so it must be
        // selected right after it is added.
        editor.selectItem ((int) design.items.size() - 1);
        editor.layersPanelDirty = true;
    }
    else if (tool == addBridge)
    {
        auto& bridges = design.textSheet.bridges;

        // At the limit nothing is added and selectedBridge stays -1, so the range checks in
        // dragTool and mouseUp ignore the rest of the gesture.
        if ((int) bridges.size() < maxBridges)
        {
            VeltraSheetBridge bridge;
            // Both ends start at the press point; mouseUp removes the bridge if they are still
            // equal.
            bridge.x1 = bridge.x2 = p.x;
            bridge.y1 = bridge.y2 = p.y;
            bridges.push_back (bridge);
            editor.selectedBridge = (int) bridges.size() - 1;
        }
    }
    else if (tool == editBridges)
    {
        editor.selectedBridge = bridgeAtPoint (event.position, bridgePickReach);
    }
}

//==============================================================================
void VeltraDesignEditor::Canvas::mouseDrag (const juce::MouseEvent& event)
{
    if (! buttonDown)
        return;

    if (panning)
    {
        // The whole offset from the press is added to the stored pan, so rounding cannot build up.
        // With a stored pan of (10, 0), a press at (100, 50) and the pointer at (130, 60), pan
        // becomes (40, 10).
        pan = panAtPress + event.position - event.mouseDownPosition;
        repaint();
        return;
    }

    if (marquee)
    {
        updateMarquee (event.position);
        return;
    }

    if (itemDrag)
    {
        itemTool->documentMouseDrag (event);
        return;
    }

    dragTool (event, viewToSheet (event.position));
}

void VeltraDesignEditor::Canvas::dragTool (const juce::MouseEvent& event, juce::Point<float> p)
{
    const auto tool = editor.currentTool;
    auto& design = editor.design;

    if (tool == selectMove)
        return;

    if (isLassoTool (tool))
    {
        // An empty list means no stroke was begun. At maxLassoPoints further points are dropped,
        // but the stroke can still be finished.
        if (lassoPoints.isEmpty() || lassoPoints.size() >= maxLassoPoints)
            return;

        const auto sheet = sheetRect();
        const auto last = lassoPoints.getLast();
        // The step is measured in view pixels although the points are fractions: a move of 0.002
        // on an 800 pixel wide sheet is 1.6 pixels, below lassoStepPx, and is skipped. Zooming in
        // therefore records finer detail.
        const auto moved = juce::Point<float> ((p.x - last.x) * sheet.getWidth(), (p.y - last.y) * sheet.getHeight());

        if (moved.getDistanceFromOrigin() < lassoStepPx)
            return;

        lassoPoints.add (p);
        repaint();
        return;
    }

    if (isShapeTool (tool))
    {
        if (! juce::isPositiveAndBelow (editor.selectedItem, (int) design.items.size()))
            return;

        if (event.mods.isShiftDown())
        {
            // A circle or a square in millimetres, whatever the sheet's proportions.
            const auto w = (float) design.widthMM, h = (float) design.heightMM;
            const auto dx = p.x - pressPoint.x, dy = p.y - pressPoint.y;
            // The longer side in millimetres sets both. On a 300 by 200 mm sheet, a drag of (0.2,
            // -0.1) is 60 by 20 mm, so d is 60 and the corner moves to (0.2, -0.3) from the press.
            // copysign keeps the direction of the drag on each axis.
            const auto d = juce::jmax (std::abs (dx) * w, std::abs (dy) * h);
            p = { pressPoint.x + std::copysign (d / w, dx), pressPoint.y + std::copysign (d / h, dy) };
        }

        auto& placement = design.items[(size_t) editor.selectedItem].placement;
        // The press point stays one corner and the pointer is the opposite one, whichever way the
        // drag goes. The lower bound on the scale keeps a flat drag from giving a side of zero.
        placement.center = KvPoint::at ((pressPoint.x + p.x) * 0.5f, (pressPoint.y + p.y) * 0.5f);
        placement.scale = KvPoint::at (juce::jmax (newShapeSide, std::abs (p.x - pressPoint.x)),
                                       juce::jmax (newShapeSide, std::abs (p.y - pressPoint.y)));
        placement.recomputeCorners();
    }
    else if (tool == addBridge)
    {
        auto& bridges = design.textSheet.bridges;

        if (! juce::isPositiveAndBelow (editor.selectedBridge, (int) bridges.size()))
            return;

        bridges[(size_t) editor.selectedBridge].x2 = p.x;
        bridges[(size_t) editor.selectedBridge].y2 = p.y;
        bridgeDragged = true;
    }
    else if (tool == editBridges)
    {
        // A press without real movement only selects the bridge, so a click never turns a solved
        // support into a drawn one.
        if (editor.selectedBridge < 0 || (std::abs (p.x - pressPoint.x) <= 1e-6f && std::abs (p.y - pressPoint.y) <= 1e-6f))
            return;

        // Indices past the drawn bridges belong to solved supports. This must be read before
        // makeSelectedBridgeEditable, which can add to the list.
        const auto wasSolved = editor.selectedBridge >= (int) design.textSheet.bridges.size();

        if (! editor.makeSelectedBridgeEditable())
            return;

        // A solved support became a drawn bridge just now: it is in the design from here on.
        if (wasSolved)
            designAtPress = design;

        const auto& before = designAtPress.textSheet.bridges;

        if (! juce::isPositiveAndBelow (editor.selectedBridge, (int) before.size())
            || ! juce::isPositiveAndBelow (editor.selectedBridge, (int) design.textSheet.bridges.size()))
            return;

        // The bridge is taken from the press copy and moved by the full offset, so repeated drag
        // events do not add up.
        auto bridge = before[(size_t) editor.selectedBridge];
        const auto delta = p - pressPoint;

        // With bridgeEnd at -1 both blocks run and the bridge keeps its length and angle. With 1,
        // a bridge from (0.2, 0.5) to (0.4, 0.5) moved by (0.1, 0) keeps its first end and
        // finishes at (0.5, 0.5).
        if (bridgeEnd != 1)
        {
            bridge.x1 += delta.x;
            bridge.y1 += delta.y;
        }

        if (bridgeEnd != 0)
        {
            bridge.x2 += delta.x;
            bridge.y2 += delta.y;
        }

        design.textSheet.bridges[(size_t) editor.selectedBridge] = bridge;
        bridgeDragged = true;
    }

    if (isBridgeTool (tool))
    {
        // While a bridge is dragged no sheet update is requested here; mouseUp asks for it once
        // the design has changed.
        if (bridgeDragged)
            editor.beginBridgeDrag();
    }
    else
    {
        editor.requestSheetUpdate (false, true);
    }

    repaint();
}

//==============================================================================
void VeltraDesignEditor::Canvas::mouseUp (const juce::MouseEvent& event)
{
    if (! buttonDown)
        return;

    // The tool is read once, because setTool below may change the current one and the rest of the
    // release must still follow the tool of this gesture.
    const auto tool = editor.currentTool;
    const auto p = viewToSheet (event.position);

    if (marquee)
    {
        updateMarquee (event.position);
        buttonDown = marquee = false;
        marqueeCandidates.clear();
        editor.refreshInspector();
        repaint();
        return;
    }

    const auto toolMode = itemTool->dragMode;

    // The release may lie somewhere the last drag event did not reach, so the item tool gets one
    // more drag to end at the final position.
    if (itemDrag && (toolMode == KvFunStuffPlacementTool::modeMove || toolMode == KvFunStuffPlacementTool::modeHandle)
        && event.getPosition() != itemTool->lastDragPosition)
        itemTool->documentMouseDrag (event);

    // The shape is brought to the release point by replaying a drag. This has to happen before
    // buttonDown is cleared, since mouseDrag returns without it.
    if (isShapeTool (tool) && ! panning && ! itemDrag)
        mouseDrag (event);

    bridgeDragged = buttonDown = false;
    guideTargets.clear();

    // A pan changes only the view, so it leaves before the design comparison and any sheet update.
    if (panning)
    {
        panning = false;
        editor.updateCanvasCursor();
        repaint();
        return;
    }

    const auto unchanged = [this] { return editor.generation == generationAtPress && editor.design == designAtPress; };

    if (itemDrag)
    {
        setActivePointers ({});
        itemTool->documentMouseUp (event);
        itemDrag = false;

        if (unchanged())
            editor.recordUndoStep();
        else
            editor.requestSheetUpdate (true, true);

        editor.refreshInspector();
        repaint();
        return;
    }

    if (isLassoTool (tool))
    {
        // The stroke is copied and the member emptied before the editor acts on it, so the canvas
        // holds no lasso while the shape is added, captured or simplified.
        auto stroke = lassoPoints;
        lassoPoints.clear();

        if (! stroke.isEmpty())
        {
            // The release point is added even when it is closer than lassoStepPx, so the stroke
            // ends where the button was let go.
            stroke.add (p);

            if (tool == lasso)
                editor.addLassoShape (stroke);
            else if (tool == captureShape)
                editor.lassoCapture (stroke);
            else
                editor.lassoSimplify (stroke);
        }

        repaint();
        return;
    }

    auto& design = editor.design;

    if (isShapeTool (tool) && juce::isPositiveAndBelow (editor.selectedItem, (int) design.items.size()))
    {
        const auto& placement = design.items[(size_t) editor.selectedItem].placement;

        // One side below the limit is enough to count as a click. A press without movement leaves
        // newShapeSide, 0.00001, which is under 0.0001, so the shape is deleted; a real drag
        // switches to Select / Move with the shape still selected.
        if (placement.scale.x < clickShapeSide || placement.scale.y < clickShapeSide)
            editor.deleteSelection();
        else
            editor.setTool (selectMove);
    }

    if (tool == addBridge && juce::isPositiveAndBelow (editor.selectedBridge, (int) design.textSheet.bridges.size()))
    {
        const auto& bridge = design.textSheet.bridges[(size_t) editor.selectedBridge];

        // Exact comparison works here because both ends were copied from the same press point and
        // dragTool writes only the second one.
        if (bridge.x1 == bridge.x2 && bridge.y1 == bridge.y2)
        {
            design.textSheet.bridges.erase (design.textSheet.bridges.begin() + editor.selectedBridge);
            editor.selectedBridge = -1;
        }
    }

    if (isBridgeTool (tool))
    {
        if (unchanged())
            editor.recordUndoStep();
        else
            editor.requestSheetUpdate (true, false);
    }
    else
    {
        editor.requestSheetUpdate (true, true);
    }

    editor.refreshInspector();
    repaint();
}

void VeltraDesignEditor::Canvas::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // A delta of 0.25 multiplies the zoom by 1.25 and -0.25 by 0.8, so equal turns back and forth
    // cancel out unless a zoom limit was reached. Sideways scrolling has no vertical delta and is
    // ignored.
    if (wheel.deltaY != 0.0f)
        setZoomAbout (zoom * std::pow (wheelZoomBase, 4.0 * (double) wheel.deltaY), event.position);
}
