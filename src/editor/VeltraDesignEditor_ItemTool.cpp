#include "editor/VeltraDesignEditorItemTool.h"

#include "design/VeltraDesignItemGeometry.h"
#include "editor/VeltraDesignEditorCanvas.h"

namespace
{
    bool isPlaceholderItem (const VeltraDesignItem& item) noexcept
    {
        return item.kind == VeltraDesignItem::kindBezierPlaceholder || item.kind == VeltraDesignItem::kindImagePlaceholder;
    }

    bool sameGeometry (const KvTransform& a, const KvTransform& b)
    {
        return a.center.x == b.center.x && a.center.y == b.center.y && a.scale.x == b.scale.x
            && a.scale.y == b.scale.y && a.orientation == b.orientation;
    }

    void copyGeometry (KvPlacement& to, const KvPlacement& from)
    {
        to.center = from.center;
        to.scale = from.scale;
        to.orientation = from.orientation;
        to.recomputeCorners();
    }

    /** The affine map of the unit square onto a quad, through its images of three corners. */
    juce::AffineTransform unitSquareOnto (const KvTransform& quad)
    {
        const auto p00 = quad.mapToQuad (0.0f, 0.0f), p10 = quad.mapToQuad (1.0f, 0.0f), p01 = quad.mapToQuad (0.0f, 1.0f);
        return juce::AffineTransform::fromTargetPoints (p00.x, p00.y, p10.x, p10.y, p01.x, p01.y);
    }
}

VeltraDesignEditor::ItemPlacementTool::ItemPlacementTool (Canvas& owner)
    : VeltraSheetPlacementTool ("designItemPlacementTool", {}, {}, {}), canvas (owner)
{
    groupBox.isFreeFormAspect = true;
    groupBox.documentView = &canvas;

    setToolDocument (&canvas);
    setSheetCallback (this);
    outlineAllItems = false;
    highlightHover = false;
    bringToFrontOnSelect = false;
    cornerScaleRotate = false;
    keepAspectByDefault = true;
    showEdgeHandles = true;
    keepCentreInDocument = false;
}

VeltraDesignEditor::ItemPlacementTool::~ItemPlacementTool()
{
    boxList.clear();
    captured.clear();
    pressItem = hoverItem = nullptr;
}

VeltraDesignEditor& VeltraDesignEditor::ItemPlacementTool::editor()
{
    return canvas.editor;
}

//==============================================================================
void VeltraDesignEditor::ItemPlacementTool::syncGroupBox()
{
    auto& ed = editor();
    const auto sheet = canvas.sheetRect();
    const auto image = canvas.imageSize();
    const auto zoom = sheet.getWidth() / juce::jmax (1e-6f, image.x);

    // Setting the state repaints, and this runs from paint: only a real change may ask again.
    if (zoom != canvas.getZoom() || sheet.getX() != canvas.getScrollX() || sheet.getY() != canvas.getScrollY())
        canvas.setViewState (zoom, sheet.getX(), sheet.getY());

    captured.clear();
    boxList.clear();

    const auto widthMM = juce::jmax (1e-9, ed.design.widthMM), heightMM = juce::jmax (1e-9, ed.design.heightMM);
    juce::Rectangle<float> united;

    for (size_t i = 0; i < ed.design.items.size(); ++i)
    {
        const auto& item = ed.design.items[i];

        if (! ed.selection.contains (item.id) || isPlaceholderItem (item) || item.outline.isEmpty())
            continue;

        captured.push_back ({ (int) i, item.id, item.placement });
        const auto box = item.outline.getBounds()
                             .transformedBy (VeltraDesignItemGeometry::sheetTransform (item, widthMM, heightMM));
        united = captured.size() == 1 ? box : united.getUnion (box);
    }

    multiItem = captured.size() >= 2;
    alwaysKeepAspect = multiItem;
    groupActive = ! captured.empty();

    if (groupActive)
    {
        boxList.push_back (&groupBox);
        copyGeometry (groupBox, captured.front().placement);

        if (multiItem)
        {
            const auto w = juce::jmax ((double) united.getWidth(), minimumBoxMM);
            const auto h = juce::jmax ((double) united.getHeight(), minimumBoxMM);
            groupBox.center = KvPoint::at ((float) ((united.getX() + united.getWidth() / 2.0f) / widthMM),
                                           (float) ((united.getY() + united.getHeight() / 2.0f) / heightMM));
            groupBox.scale = KvPoint::at ((float) (w / widthMM), (float) (h / heightMM));
            groupBox.orientation = 0.0;
        }

        groupBox.isSelected = true;
        groupBox.fitTo (KvPoint::at (image.x, image.y), KvPoint::at (1.0f, 1.0f), KvTransform::fitStretch);
        groupBox.recomputeCorners();
        capturedBox = lastApplied = groupBox;
    }

    pressItem = groupActive ? &groupBox : nullptr;
}

bool VeltraDesignEditor::ItemPlacementTool::pressItemTool (const juce::MouseEvent& event)
{
    syncGroupBox();

    if (! groupActive)
        return false;

    canvas.setActivePointers ({ GenericAppDocument::ActivePointer::fromEvent (event) });
    lastDragPosition = event.getPosition();
    documentMouseDown (event);

    if (dragMode == modePick)
    {
        canvas.setActivePointers ({});
        return false;
    }

    if (dragMode == modeMove)
        canvas.prepareGuides();

    return true;
}

void VeltraDesignEditor::ItemPlacementTool::applyGroupTransform (bool commit)
{
    if (! groupActive)
        return;

    auto& ed = editor();

    if (! sameGeometry (groupBox, lastApplied))
    {
        copyGeometry (lastApplied, groupBox);
        lastApplied.isSelected = groupBox.isSelected;

        const auto size = canvas.imageSize();
        const auto d = KvPoint::at (size.x, size.y);
        capturedBox.recomputeCorners();
        groupBox.recomputeCorners();
        const auto t = unitSquareOnto (capturedBox).inverted().followedBy (unitSquareOnto (groupBox));
        const auto s = capturedBox.scale.x != 0.0f ? groupBox.scale.x / capturedBox.scale.x : 1.0f;

        for (const auto& record : captured)
        {
            // Another operation may have removed or moved the item meanwhile.
            if (! juce::isPositiveAndBelow (record.index, (int) ed.design.items.size())
                || ed.design.items[(size_t) record.index].id != record.id)
                continue;

            auto& placement = ed.design.items[(size_t) record.index].placement;

            if (multiItem)
            {
                auto centre = juce::Point<float> (record.placement.center.x * d.x, record.placement.center.y * d.y)
                                  .transformedBy (t);
                placement.center = KvPoint::at (centre.x / d.x, centre.y / d.y);
                placement.scale = KvPoint::at (record.placement.scale.x * s, record.placement.scale.y * s);
                placement.orientation = record.placement.orientation + (groupBox.orientation - capturedBox.orientation);
                placement.recomputeCorners();
            }
            else
            {
                KvPlacement back = groupBox;
                back.fitTo (KvPoint::at (1.0f, 1.0f), d, KvTransform::fitStretch);
                copyGeometry (placement, back);
            }
        }

        ed.requestSheetUpdate (false, true);
    }

    if (commit)
        ed.recordUndoStep();
}

//==============================================================================
void VeltraDesignEditor::ItemPlacementTool::documentMouseDrag (const juce::MouseEvent& event)
{
    lastDragPosition = event.getPosition();
    VeltraSheetPlacementTool::documentMouseDrag (event);
}

void VeltraDesignEditor::ItemPlacementTool::repaintArea (const KvFloatBox&, bool)
{
    applyGroupTransform (false);
    canvas.repaint();
}

void VeltraDesignEditor::ItemPlacementTool::placementChanged (GenericAppDocumentTool*, KvFunItem*, const KvPlacement&,
                                                              const KvFloatBox&, bool commit)
{
    applyGroupTransform (commit);
}

std::vector<KvFunItem*>& VeltraDesignEditor::ItemPlacementTool::items (GenericAppDocumentTool*)
{
    return boxList;
}

void VeltraDesignEditor::ItemPlacementTool::deleteItem (KvFunItem*)
{
    editor().deleteSelection();
    groupActive = multiItem = false;
    pressItem = nullptr;
    boxList.clear();
    captured.clear();
}
