/*
 * Follows one mouse drag from the sheet editor's canvas to the layer the design is stored in,
 * inside a real main window. Synthetic press, drag and release events change the editor's working
 * design, undo and redo step it back and forth, and finishing with a built sheet result writes it
 * to the layer, which is read back last.
 */
#include "app/MainWindowTestSupport.h"
#include "app/SheetEditorWindowTestSupport.h"

#include "design/layer/DesignLayerTestSupport.h"
#include "design/layer/VeltraEffect.h"
#include "editor/VeltraDesignEditor.h"
#include "editor/VeltraDesignEditorCanvas.h"
#include "geometry/VeltraDesignSheet.h"
#include "layers/LayerManager.h"
#include "support/MouseEventSupport.h"

using namespace AppWindowTest;

namespace
{
    class DesignEditorGestureWindow : public MainWindowTest {};
}

TEST_F (DesignEditorGestureWindow, AnItemDraggedOnTheSheetEditorsCanvasMovesOnTheLayerAfterApply)
{
    open();
    window->setSize (1200, 800);
    newProject();
    auto& main = component();

    const auto [layer, editor] = openSheetEditorOnNewLayer (main);
    ASSERT_NE (editor, nullptr);
    auto& canvas = *editor->canvas;
    ASSERT_TRUE (canvas.isShowing());

    // Press on the first item (which selects and grabs it) and drag it 40 pixels right.
    const auto& item = editor->design.items[0];
    const auto before = item.placement.center;
    const auto sheet = canvas.sheetRect();
    // Item centres are fractions of the sheet, so they are scaled to canvas pixels: 0.5 on a sheet
    // 400 pixels wide lies 200 pixels from its left edge.
    const juce::Point<float> at (sheet.getX() + before.x * sheet.getWidth(), sheet.getY() + before.y * sheet.getHeight());
    const auto to = at + juce::Point<float> (40.0f, 0.0f);

    canvas.mouseDown (VeltraTest::mouseAt (canvas, at, at));
    EXPECT_TRUE (canvas.itemDrag);
    // The drag stops at 20 pixels and the release comes at 40, so the full shift expected below
    // needs the release position to count too.
    canvas.mouseDrag (VeltraTest::mouseAt (canvas, at + juce::Point<float> (20.0f, 0.0f), at));
    canvas.mouseUp (VeltraTest::mouseAt (canvas, to, at));

    const auto moved = editor->design.items[0].placement.center;
    EXPECT_NEAR (moved.x - before.x, 40.0f / sheet.getWidth(), 1e-4f);
    EXPECT_FLOAT_EQ (moved.y, before.y);

    // One undo step takes the move back; redo brings it again.
    main.undo();
    EXPECT_FLOAT_EQ (editor->design.items[0].placement.center.x, before.x);
    main.redo();
    EXPECT_FLOAT_EQ (editor->design.items[0].placement.center.x, moved.x);

    editor->sheetResult = VeltraSheetGeometry::buildDesignSheet (editor->design, {}, true);
    editor->finish (true);
    EXPECT_FLOAT_EQ (layer->designFromLayer().items[0].placement.center.x, moved.x);
}
