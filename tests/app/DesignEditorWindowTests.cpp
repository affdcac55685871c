/*
 * Opens the sheet and cutout editors from the main component and checks how they take over the
 * window. The editor works on its own copy of the layer's design with its own undo history, and
 * the main component sends undo and redo there while it is open. Finishing with false leaves the
 * layer as it was, while finishing with true stores the edited design, for which sheetResult is
 * built first. The two modes use separate editor objects, told apart by the flag given to
 * getDesignEditor.
 */
#include "app/MainWindowTestSupport.h"

#include "design/layer/DesignLayerTestSupport.h"
#include "design/layer/VeltraEffect.h"
#include "editor/VeltraDesignEditor.h"
#include "geometry/VeltraDesignSheet.h"
#include "layers/LayerManager.h"
#include "widgets/buttons/KvThreeImageButton.h"

using namespace AppWindowTest;

namespace
{
    // Adds a design layer with the given number of items. Design and built sheet are handed over
    // together so that they match, and the layer is left to the layer manager, as nothing here
    // deletes it.
    VeltraEffect& addSheet (VeltraStudioAppComponent& main, int items)
    {
        auto* layer = new VeltraEffect (VeltraEffect::kindDesign);
        layer->setLayerManager (&main.getLayerManager());
        layer->setLayerCallback (&main);
        main.getLayerManager().addLayer (layer);
        layer->releaseRenderResults (main.workingImage(), false);

        auto design = DesignLayerTest::makeDesign (items);
        design.fullSheet = false;
        layer->applyDesign (design, VeltraSheetGeometry::buildDesignSheet (design, {}, true), true);
        return *layer;
    }

    // Reads the stored design back from the layer rather than from the editor, so edits not yet
    // applied do not show; a design without items gives an empty string.
    juce::String firstItemName (VeltraEffect& layer)
    {
        const auto design = layer.designFromLayer();
        return design.items.empty() ? juce::String() : design.items[0].name;
    }

    class DesignEditorWindow : public MainWindowTest {};
}

TEST_F (DesignEditorWindow, EditSheetOpensTheEditorOverTheWindowAndTakesUndoAndApply)
{
    open();
    window->setSize (1200, 800);
    newProject();
    auto& main = component();
    auto& layer = addSheet (main, 3);
    const auto storedName = firstItemName (layer);

    main.showDesignEditor (&layer);
    auto* editor = main.getDesignEditor (false);
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->isVisible());
    EXPECT_EQ (editor->getParentComponent(), &main);
    EXPECT_EQ (editor->getBounds(), main.getLocalBounds());
    EXPECT_TRUE (editor->isCurrentlyModal (false));
    EXPECT_FALSE (editor->cutoutMode);
    EXPECT_EQ (editor->design.items.size(), 3u);
    EXPECT_EQ (main.visibleProductPanel(), editor);

    keepShot (window->createComponentSnapshot (window->getLocalBounds()), "i57-sheet-editor");

    // The main window's Undo and Redo step the editor's history, not the project's.
    const auto projectSteps = main.getUndoStore().getCurrentPosition();
    // The edit is made directly in the design, so the step has to be recorded by hand, after the
    // change; undo then returns to the state the editor opened with.
    editor->design.items[0].name = "Renamed";
    editor->recordUndoStep();
    main.undo();
    EXPECT_EQ (editor->design.items[0].name, storedName);
    main.redo();
    EXPECT_EQ (editor->design.items[0].name, "Renamed");
    EXPECT_EQ (main.getUndoStore().getCurrentPosition(), projectSteps);

    // Cancel closes without touching the layer.
    editor->finish (false);
    EXPECT_FALSE (editor->isVisible());
    EXPECT_FALSE (editor->isCurrentlyModal (false));
    EXPECT_EQ (firstItemName (layer), storedName);
    // With no editor open there is no history to step, which the false result reports.
    EXPECT_FALSE (main.stepDesignEditorHistory (-1));

    // A second run reuses the editor; Apply with a built sheet stores the design.
    main.showDesignEditor (&layer);
    EXPECT_EQ (main.getDesignEditor (false), editor);
    // One entry, the starting state: the steps of the first run are gone.
    EXPECT_EQ (editor->undoHistory.size(), 1u);
    editor->design.items[0].name = "Applied";
    editor->sheetResult = VeltraSheetGeometry::buildDesignSheet (editor->design, {}, true);
    editor->finish (true);
    EXPECT_FALSE (editor->isVisible());
    EXPECT_EQ (firstItemName (layer), "Applied");
}

TEST_F (DesignEditorWindow, CutoutShapeOpensTheCutoutEditor)
{
    open();
    window->setSize (1200, 800);
    newProject();
    auto& main = component();

    main.showCutoutEditor();
    auto* editor = main.getDesignEditor (true);
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->isVisible());
    EXPECT_TRUE (editor->cutoutMode);
    EXPECT_EQ (editor->title->getText(), "Cutout Shape");
    // The cutout editor is an object of its own; opening it has not created the sheet editor.
    EXPECT_EQ (main.getDesignEditor (false), nullptr);

    keepShot (window->createComponentSnapshot (window->getLocalBounds()), "i57-cutout-editor");

    editor->cancelButton->triggerClick();
    ASSERT_TRUE (runUntil ([&] { return ! editor->isVisible(); }, 5000));
    EXPECT_FALSE (editor->isCurrentlyModal (false));
}
