/*
 * Opens the Sheet Editor on a new layer in the main window and takes its shape shelf through
 * browsing, delete mode and picking. The user's shapes are written to disk before the window
 * opens, and thumbnails, library and stamps are waited for because they arrive later. Pictures are
 * kept of the expanded stamps and of the delete badges. The picks at the end are followed by the
 * number of items in the design, which goes from two to four.
 */
#include "app/MainWindowTestSupport.h"
#include "app/SheetEditorWindowTestSupport.h"

#include "design/layer/DesignLayerTestSupport.h"
#include "design/layer/VeltraEffect.h"
#include "editor/VeltraDesignEditor.h"
#include "editor/VeltraDesignEditorPanels.h"
#include "editor/VeltraUserShapes.h"
#include "geometry/VeltraDesignSheet.h"
#include "layers/LayerManager.h"
#include "support/VeltraTestSupport.h"

using namespace AppWindowTest;

namespace
{
    class ShapeShelfWindow : public MainWindowTest {};

    void writeLibrary()
    {
        const auto library = VeltraUserShapes::libraryFolder();
        library.createDirectory();
        // Each entry is a file name and the body of a 100 by 100 drawing. The ring's arcs end at
        // 50.01 and not at 50, because SVG draws nothing for an arc that ends where it starts; the
        // even-odd rule makes the inner circle a hole.
        const char* const shapes[][2] {
            { "Kite.svg", "<polygon points=\"50,2 98,50 50,98 2,50\"/>" },
            { "Ring.svg", "<path fill-rule=\"evenodd\" d=\"M50 5 A45 45 0 1 0 50.01 5 Z M50 28 A22 22 0 1 0 50.01 28 Z\"/>" },
            { "Sign.svg", "<rect x=\"5\" y=\"20\" width=\"90\" height=\"60\" rx=\"8\"/><rect x=\"20\" y=\"40\" width=\"60\" height=\"20\" fill=\"#808080\"/>" },
        };

        for (const auto& shape : shapes)
            library.getChildFile (shape[0]).replaceWithText (
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">"
                + juce::String (shape[1]) + "</svg>");
    }
}

TEST_F (ShapeShelfWindow, TheEditorsShelfShowsStampsExpandedAndUserShapesInDeleteMode)
{
    ::setenv ("XDG_CACHE_HOME", VeltraTest::freshFolder ("shelf-window-cache").getFullPathName().toRawUTF8(), 1);
    writeLibrary();
    open();
    window->setSize (1200, 800);
    newProject();
    auto& main = component();

    const auto [layer, editor] = openSheetEditorOnNewLayer (main);
    ASSERT_NE (editor, nullptr);
    auto& shelf = *editor->shapeShelf;
    // With two tabs or more, the first and the last checked below are different tabs.
    ASSERT_GE (shelf.tabs.size(), 2u);
    EXPECT_EQ (shelf.tabs.front().key, "Essentials");
    EXPECT_EQ (shelf.tabs.back().key, "User Shapes");
    EXPECT_EQ (shelf.getBottom(), editor->getHeight() - 64);

    // Expanded on the first stamp tab, once its thumbnails are drawn.
    shelf.showTab (0, false);
    shelf.setExpanded (true, false);
    auto& stamps = *shelf.stampList;
    ASSERT_GT (stamps.getItemCount(), 0);
    // A thumbnail is either drawn or read from the cache, so the two counts together reach the
    // item count whichever way each one came.
    ASSERT_TRUE (runUntil ([&] { return stamps.getRenderCount() + stamps.getCacheReadCount() == stamps.getItemCount()
                                        && ! stamps.isBusy(); }, 30000));
    runFor (100);
    keepShot (window->createComponentSnapshot (window->getLocalBounds()), "i62-shelf-expanded-stamps");

    // Collapsed again on User Shapes, with every shape's delete badge showing.
    shelf.setExpanded (false, false);
    shelf.showTab ((int) shelf.tabs.size() - 1, true);
    // The library loads in its own time; delete mode is entered only once all three files are
    // listed, so that each has its badge.
    ASSERT_TRUE (runUntil ([&] { return shelf.libraryLoaded && shelf.userList->getEntries().size() == 3; }, 30000));
    shelf.buttonClicked (shelf.deleteModeButton.get());
    ASSERT_EQ (shelf.deleteBadges.size(), 3);
    EXPECT_TRUE (shelf.deleteBadges[0]->isShowing());
    runFor (100);
    keepShot (window->createComponentSnapshot (window->getLocalBounds()), "i62-user-shapes-delete-mode");

    // Picking a user shape ends delete mode and adds nothing; the next pick adds it.
    shelf.imageSelected (shelf.userList.get(), 2);
    EXPECT_FALSE (shelf.deleteMode);
    // The layer was opened with two items, so a count of two shows that this pick only ended the
    // mode.
    EXPECT_EQ (editor->design.items.size(), 2u);
    shelf.imageSelected (shelf.userList.get(), 2);
    EXPECT_EQ (editor->design.items.size(), 3u);
    EXPECT_EQ (editor->design.items.back().name, "Ring");

    // A stamp picked on its tab arrives as an item of its own.
    shelf.showTab (0, true);
    // The name is read from the list before the pick, so the test does not depend on which stamp
    // stands there.
    const auto heart = stamps.getItemName (2);
    shelf.imageSelected (&stamps, 2);
    // Unlike the user shape above, which is counted right after its pick, the stamp's item is
    // waited for.
    ASSERT_TRUE (runUntil ([&] { return editor->design.items.size() == 4u; }, 30000));
    EXPECT_EQ (editor->design.items.back().name, heart);
    EXPECT_FALSE (editor->design.items.back().outline.isEmpty());
}
