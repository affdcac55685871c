// The Sheet Editor's item operations, drops and trace window, reached from the main window.

#include "app/MainWindowTestSupport.h"
#include "app/SheetEditorWindowTestSupport.h"

#include "design/layer/DesignLayerTestSupport.h"
#include "design/layer/VeltraEffect.h"
#include "editor/VeltraDesignEditor.h"
#include "editor/VeltraDesignEditorCanvas.h"
#include "geometry/VeltraDesignSheet.h"
#include "layers/LayerManager.h"
#include "vectorize/wizard/VeltraVectorizeWizard.h"
#include "widgets/buttons/KvMainMenuButton.h"

using namespace AppWindowTest;

namespace
{
    class DesignEditorItemsWindow : public MainWindowTest {};
}

// The design starts with two items. The drop adds a third, the shortcut a fourth, and the
// cancelled trace window none, so the layer must hold four after Apply.
TEST_F (DesignEditorItemsWindow, ADroppedSvgADuplicateAndTheTraceWindowReachTheLayer)
{
    open();
    window->setSize (1200, 800);
    newProject();
    auto& main = component();

    const auto [layer, editor] = openSheetEditorOnNewLayer (main);
    ASSERT_NE (editor, nullptr);

    // A dropped SVG becomes an item, and its folder the next place to open from.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("veltra-editor-drop-" + juce::Uuid().toString());
    // The random part of the name keeps runs apart, so the folder compared below cannot be one
    // left by another run.
    folder.createDirectory();
    const auto svg = folder.getChildFile ("Badge.svg");
    svg.replaceWithText ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><circle cx=\"5\" cy=\"5\" r=\"4\"/></svg>");
    const auto centre = editor->canvas->getBounds().getCentre();
    ASSERT_TRUE (editor->isInterestedInFileDrag ({ svg.getFullPathName() }));
    editor->filesDropped ({ svg.getFullPathName() }, centre.x, centre.y);
    // The import may end some time after filesDropped returns, so the message loop runs until the
    // third item is there.
    ASSERT_TRUE (runUntil ([&] { return editor->design.items.size() == 3; }, 60000));
    EXPECT_EQ (editor->design.items[2].name, "Badge");
    EXPECT_EQ (main.lastOpenDirectory (juce::File::userHomeDirectory), folder);

    // Ctrl+D duplicates it.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('d', juce::ModifierKeys::commandModifier, 'd')));
    // An assertion that stops the test, since reading index 3 of a shorter list would be out of
    // range.
    ASSERT_EQ (editor->design.items.size(), 4u);
    EXPECT_EQ (editor->design.items[3].name, "Badge copy");

    // The Trace Image button covers the editor with the trace window, which hands the keys back on Cancel.
    ASSERT_NE (editor->traceImageButton, nullptr);
    editor->traceImageButton->triggerClick();
    // triggerClick only posts the click, so it takes effect once the message loop runs.
    ASSERT_TRUE (runUntil ([&] { return editor->traceWizard != nullptr && editor->traceWizard->isVisible(); }, 5000));
    EXPECT_EQ (editor->traceWizard->getBounds(), editor->getLocalBounds());
    EXPECT_TRUE (editor->traceWizard->isCurrentlyModal (false));
    keepShot (window->createComponentSnapshot (window->getLocalBounds()), "i59-trace-window-over-the-editor");

    editor->traceWizard->getCancelButton().triggerClick();
    ASSERT_TRUE (runUntil ([&] { return ! editor->traceWizard->isVisible(); }, 5000));
    // With false, isCurrentlyModal is true for a component anywhere in the modal stack, not just
    // at its front; the editor must still be in it after the wizard has gone.
    EXPECT_TRUE (editor->isCurrentlyModal (false));

    // Apply stores all four.
    editor->sheetResult = VeltraSheetGeometry::buildDesignSheet (editor->design, {}, true);
    editor->finish (true);
    EXPECT_EQ (layer->designFromLayer().items.size(), 4u);
    folder.deleteRecursively();
}
