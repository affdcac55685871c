/*
 * Exercises the running application through its window: project display, saving, full-size
 * rendering, adding layers and exporting. The fixture builds one window, waits until its opening
 * slides and its first preview are done, and hands each test a project already holding two design
 * layers. Tests reach the app through component(), start an action, then pump the message loop
 * until a condition holds, because clicks, overlays and renders complete on later loop turns.
 * Snapshots go to keepShot, while the expectations check state, geometry and sampled pixels.
 * Pointers taken from the app belong to it and end with the window.
 */
#include "app/ProjectTestSupport.h"
#include "app/MainWindowTestSupport.h"
#include "app/QuorMainWindow.h"
#include "export/VeltraSvgExportDialog.h"

#include "design/layer/DesignLayerTestSupport.h"
#include "geometry/VeltraDesignSheet.h"
#include "layers/LayerManager.h"
#include "layers/VeltraCanvasRule.h"
#include "layers/view/GenericAppDocument.h"
#include "layers/view/RenderHiResActivityThread.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/popups/KvCallOutBox.h"
#include "widgets/popups/KvPopoverComboBox.h"
#include "widgets/share/KvProShareController.h"
#include "widgets/tabs/KvMainTabController.h"
#include "widgets/WidgetTestSupport.h"

#include <cstdlib>

namespace
{
    using WidgetTest::keepShot;
    using WidgetTest::runLoop;
    using WidgetTest::runLoopUntil;

    /** The real window with a project of two design layers, the upper one selected. */
    struct ProductWindow : public ::testing::Test
    {
        // Order matters here: environment and static settings first, then the window, the
        // recording dialogs, the start-up slides, the project and at last the layers. A failed
        // ASSERT leaves SetUp early, and googletest then skips the test body but still runs
        // TearDown.
        void SetUp() override
        {
            ::setenv ("VELTRA_NO_OPENGL", "1", 1);
            QuorMainWindow::setStateSaveDelay (10000);
            window = std::make_unique<QuorMainWindow>();
            // Put in place before appHasStarted(), so that whatever the app asks from start-up
            // onwards goes to the recorder and no test waits for a person to answer.
            component().setDialogs (std::make_unique<RecordingDialogs>());
            window->setSize (1280, 800);
            auto& main = component();
            main.appHasStarted();   // the effect panel and the preset bar slide in
            ASSERT_TRUE (runLoopUntil ([&main] { return AppWindowTest::startUpSlidesEnded (main); }))
                << "the effect panel and the preset bar never came to rest";

            // The blank project brings two layers of its own, the source picture at index 0 and
            // the one at index 1. With the two added below they make the four that the first test
            // counts.
            makeBlankProject (component(), VeltraDocument(), juce::Colour (226, 214, 190));

            // A shadow and two colours, so the openings of each sheet show.
            if (auto* background = dynamic_cast<VeltraEffect*> (component().getLayerManager().getLayers()[1]))
                background->setShadow (true, 0, 1.5, 1.5, 0.6);

            // The three-item sheet goes in first and the six-item sheet above it, each becoming
            // the selected layer as it is added. Their centres sit at 0.45 and 0.55 of the height,
            // so on a picture 1000 high they are 100 pixels apart and the openings do not line up.
            for (int items : { 3, 6 })
            {
                component().applyEffectAt (0, true);
                auto* layer = dynamic_cast<VeltraEffect*> (component().getLayerManager().getSelectedLayer());
                ASSERT_NE (layer, nullptr);
                auto design = DesignLayerTest::makeDesign (items);
                design.colour = items == 3 ? juce::Colour (58, 125, 140) : juce::Colour (226, 214, 190);
                layer->applyDesign (design, VeltraSheetGeometry::buildDesignSheet (design, {}, true), true);
                auto* preview = component().workingImage();
                layer->getPlacement().center = KvPoint::at (preview->getWidth() * 0.5f, preview->getHeight() * (items == 3 ? 0.45f : 0.55f));
                layer->getPlacement().scale = KvPoint::at (preview->getWidth() * 0.8f, preview->getHeight() * 0.7f);
                // Centre and scale were written straight into the placement, so the corners
                // derived from them are stale until this call. The layer is then marked and the
                // stack invalidated from it upwards, or a cached render could be shown at the old
                // place.
                layer->getPlacement().recomputeCorners();
                layer->setNeedsRender (true);
                component().getLayerManager().invalidateFrom (layer, false);
            }

            component().showLayerControls (component().getLayerManager().getSelectedLayer());
            component().refreshWholePreview();
            // Both flags have to clear: a preview update and a render are tracked apart, and a
            // test that samples pixels needs neither of them outstanding.
            ASSERT_TRUE (runLoopUntil ([this] { return ! component().isPreviewUpdatePending() && ! component().isRenderPending(); }))
                << "the preview never finished";
        }

        void TearDown() override
        {
            window.reset();
        }

        // Needs a live window, so it is good only between its creation in SetUp and the reset in
        // TearDown. The cast is to a reference, so a main component of another type throws
        // std::bad_cast instead of giving null.
        VeltraStudioAppComponent& component()
        {
            return dynamic_cast<VeltraStudioAppComponent&> (window->getMainComponent());
        }

        std::unique_ptr<QuorMainWindow> window;
    };
}

TEST_F (ProductWindow, ShowsTheDesignLayersWithTheSelectedOnesPages)
{
    auto& main = component();
    const auto& panel = main.getEffectControls();
    ASSERT_NE (panel.tabs, nullptr);
    EXPECT_EQ (panel.adjustLabel->getText(), "ADJUST : Design");
    EXPECT_EQ (panel.tabs->ownerLayer, main.getLayerManager().getSelectedLayer());
    EXPECT_GE (panel.tabs->getNumPages(), 1);
    EXPECT_EQ (main.getLayerManager().getNumLayers(), 4);

    auto* view = main.getDocumentView();
    ASSERT_NE (view, nullptr);
    ASSERT_NE (view->getDocumentImage(), nullptr);
    EXPECT_NE (view->getDocumentImage(), main.workingImage()) << "the composite, not the bare canvas";

    // The upper sheet's first opening shows the lower sheet's colour, not the upper's.
    auto* composite = view->getDocumentImage();
    // Both samples lie in one column, a seventh of the way across: on a 1400 by 1000 composite
    // they are (200, 500) and (200, 100). Only a difference is asked for, so shadows and edge
    // smoothing need no exact colour.
    const auto w = composite->getWidth(), h = composite->getHeight();
    EXPECT_NE (composite->getPixel (w / 7, h / 2), composite->getPixel (w / 7, h / 10));

    keepShot (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), "i26-project-design-layers");
}

TEST_F (ProductWindow, OpensTheSaveCallOutUnderTheSaveButton)
{
    auto& main = component();

    // The top bar's own save button, clicked as the user does.
    auto* save = dynamic_cast<juce::Button*> (main.findLayoutPart ("savePhotoButton"));
    ASSERT_NE (save, nullptr);
    // triggerClick() posts the click instead of running it, so the call-out cannot exist until the
    // loop has turned.
    save->triggerClick();
    EXPECT_TRUE (runLoopUntil ([&main] { return main.getSaveCallOut() != nullptr && main.getSaveCallOut()->isShowing(); }))
        << "the call-out never showed";

    auto* box = main.getSaveCallOut();
    ASSERT_NE (box, nullptr);
    EXPECT_TRUE (box->isShowing());
    auto* list = main.getShareController();
    EXPECT_EQ (list->getWidth(), 280);
    // A short list takes the height of its content and a long one stops at 450: content of 300
    // gives 300, content of 600 gives 450.
    EXPECT_EQ (list->getHeight(), juce::jmin (450, list->getContentHeight()));
    // List and button have different parents, so both rectangles are brought into window
    // coordinates before their edges are compared.
    const auto listInWindow = window->getLocalArea (list, list->getLocalBounds());
    const auto saveInWindow = window->getLocalArea (save, save->getLocalBounds());
    EXPECT_GT (listInWindow.getY(), saveInWindow.getBottom()) << "the list hangs below the button";

    keepShot (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), "i26-save-callout");

    main.closeShareCallOut();
    runLoop (20);
}

TEST_F (ProductWindow, SavingProjectRunsBehindItsActivityAndWritesAProjectThatOpens)
{
    auto& main = component();
    const auto target = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("veltra-save-activity").getChildFile ("Saved.vxp");
    // The folder name is fixed, so leftovers of an earlier run are removed first. Otherwise an old
    // Saved.vxp would satisfy the wait below before this save had written anything.
    target.getParentDirectory().deleteRecursively();
    target.getParentDirectory().createDirectory();

    main.startProjectSaveActivity (target.getFullPathName());
    EXPECT_EQ (main.getProjectSavePath(), target.getFullPathName());

    // The file alone does not prove the end of the save, since it may appear while the overlay is
    // still up and the app still modal. All three conditions must hold in the same check.
    EXPECT_TRUE (runLoopUntil ([&] { return target.existsAsFile() && main.getActivityOverlay() == nullptr && ! main.isModalActive(); }))
        << "the save never finished";
    ASSERT_TRUE (target.existsAsFile());
    EXPECT_EQ (main.getActivityOverlay(), nullptr);
    EXPECT_FALSE (main.isModalActive());

    // A second, separate component reads the file back, so the layer count comes from what was
    // written and not from state left in the first one.
    VeltraStudioAppComponent reopened (std::make_unique<RecordingDialogs>(), {});
    reopened.openProject (target);
    ASSERT_NE (reopened.canvasImage(), nullptr);
    EXPECT_EQ (reopened.getLayerManager().getNumLayers(), main.getLayerManager().getNumLayers());
    target.getParentDirectory().deleteRecursively();
}

TEST_F (ProductWindow, AFullSizeRenderOnScreenRunsBehindItsActivityAndLeavesThePreviewShown)
{
    auto& main = component();
    ASSERT_TRUE (main.isShowing());

    // The call returns the finished picture, so no wait follows it: the overlay and the modal
    // state must already be gone by the time it comes back.
    const auto render = main.renderFullSize();
    ASSERT_TRUE (render);
    EXPECT_EQ (render->getWidth(), main.canvasImage()->getWidth());
    EXPECT_EQ (render->getHeight(), main.canvasImage()->getHeight());

    // The sheets are in the picture: an opening of the upper sheet shows the lower one.
    const auto w = render->getWidth(), h = render->getHeight();
    EXPECT_NE (render->getPixel (w / 7, h / 2), render->getPixel (w / 7, h / 10));

    EXPECT_FALSE (main.isModalActive());
    EXPECT_EQ (main.getActivityOverlay(), nullptr);
    auto* view = main.getDocumentView();
    ASSERT_NE (view->getDocumentImage(), nullptr);
    EXPECT_EQ (view->getDocumentImage()->getWidth(), main.workingImage()->getWidth());
    // The result is handed over, not shared. A picture still held in the state here would keep a
    // full-size image alive beside the caller's.
    EXPECT_EQ (main.getFullResolutionState().fullResolutionResult, nullptr) << "the caller took the picture";
}

TEST_F (ProductWindow, TheAddLayerPopOverOffersDesignAndItsChoiceAddsALayer)
{
    auto& main = component();
    // A local button gives the pop-over something to hang from. addAndMakeVisible() takes no
    // ownership, so the button stays the test's and is detached at the end.
    juce::TextButton add ("+");
    main.addAndMakeVisible (add);
    add.setBounds (main.getWidth() - 300, 300, 30, 30);
    const auto before = main.getLayerManager().getNumLayers();

    main.showAddLayerMenu (&add);
    auto* menu = main.getAddLayerMenu();
    ASSERT_NE (menu, nullptr);
    ASSERT_EQ (menu->getNumItems(), 1);
    EXPECT_EQ (menu->getItemText (0), "Design");

    // The choice is posted like any click, so the layer count is compared only after the menu has
    // gone.
    menu->getItemButton (0)->triggerClick();
    EXPECT_TRUE (runLoopUntil ([&main] { return main.getAddLayerMenu() == nullptr; })) << "the pop-over never closed";

    EXPECT_EQ (main.getAddLayerMenu(), nullptr);
    EXPECT_EQ (main.getLayerManager().getNumLayers(), before + 1);
    EXPECT_EQ (main.getEffectControls().tabs->ownerLayer, main.getLayerManager().getSelectedLayer());

    // Select All takes every layer above the source picture.
    main.selectAll();
    // Starting from the fixture's four layers, the added one makes five, of which four are
    // selected. The cast keeps the comparison between signed numbers.
    EXPECT_EQ ((int) main.getLayerManager().getSelectedLayers().size(), main.getLayerManager().getNumLayers() - 1);
    main.removeChildComponent (&add);
}

TEST_F (ProductWindow, ExportProjectOpensFromTheSaveCallOutOverTheProject)
{
    auto& main = component();

    auto* save = dynamic_cast<juce::Button*> (main.findLayoutPart ("savePhotoButton"));
    ASSERT_NE (save, nullptr);
    save->triggerClick();
    EXPECT_TRUE (runLoopUntil ([&main] { return main.getSaveCallOut() != nullptr && main.getSaveCallOut()->isShowing(); }))
        << "the call-out never showed";

    auto* list = main.getShareController();
    ASSERT_NE (list, nullptr);
    EXPECT_TRUE (list->isItemEnabled (VeltraStudioAppComponent::exportProjectItem));
    EXPECT_TRUE (list->isItemEnabled (VeltraStudioAppComponent::saveDigitalBoxItem));
    EXPECT_TRUE (list->isItemEnabled (VeltraStudioAppComponent::savePapercutLightboxItem));
    keepShot (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), "i65-save-callout-export");

    // The row's choice, as the call-out reports it.
    main.menuItemChosen (VeltraStudioAppComponent::exportProjectItem);
    EXPECT_TRUE (runLoopUntil ([&main] { return main.getExportDialog() != nullptr && main.getExportDialog()->isShowing(); }))
        << "the export dialog never showed";

    auto* dialog = main.getExportDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->isShowing());
    EXPECT_EQ (main.getSaveCallOut(), nullptr);
    // Only the two design sheets count, although the project has four layers.
    EXPECT_EQ (dialog->getPlan().sheetCount, 2);
    EXPECT_EQ (dialog->getX(), (main.getWidth() - dialog->getWidth()) / 2);
    EXPECT_EQ (main.visibleProductPanel(), dialog);
    runLoop (100);
    keepShot (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), "i65-export-dialog");

    // The dialog pointer is read again after the click, so cancelling has to hide the dialog
    // without destroying it at once.
    ASSERT_TRUE (WidgetTest::clickButton (dialog->getCancelButton()));
    EXPECT_FALSE (dialog->isVisible());
    EXPECT_FALSE (main.isModalActive());
}

TEST_F (ProductWindow, ExportProjectShowsTheBoxedLightboxPlanItsLayersAndThePreview)
{
    auto& main = component();

    // A third sheet, and a boxed, lit lightbox stored from an earlier export.
    main.applyEffectAt (0, true);
    auto* third = dynamic_cast<VeltraEffect*> (main.getLayerManager().getSelectedLayer());
    ASSERT_NE (third, nullptr);
    auto design = DesignLayerTest::makeDesign (4);
    design.colour = juce::Colour (176, 130, 80);
    third->applyDesign (design, VeltraSheetGeometry::buildDesignSheet (design, {}, true), true);
    auto* picture = main.workingImage();
    third->getPlacement().center = KvPoint::at (picture->getWidth() * 0.5f, picture->getHeight() * 0.5f);
    third->getPlacement().scale = KvPoint::at (picture->getWidth() * 0.6f, picture->getHeight() * 0.5f);
    third->getPlacement().recomputeCorners();
    third->setNeedsRender (true);
    main.getLayerManager().invalidateFrom (third, false);

    auto& settings = main.getSettings();
    // Stored before the command runs, because the dialog is expected to open with these choices
    // already in its options and its plan.
    settings.setValue ("VeltraSvgStyle", 0);
    settings.setValue ("VeltraSvgBox", true);
    settings.setValue ("VeltraSvgBackdrop", true);

    // Goes in by the command instead of the call-out row, so this route to the dialog is covered
    // as well.
    ASSERT_TRUE (main.perform (juce::ApplicationCommandTarget::InvocationInfo (VeltraStudioAppComponent::exportProjectCommand)));
    EXPECT_TRUE (runLoopUntil ([&main] { return main.getExportDialog() != nullptr && main.getExportDialog()->isShowing(); }))
        << "the export dialog never showed";

    auto* dialog = main.getExportDialog();
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (dialog->isShowing());
    EXPECT_EQ (dialog->getWidth(), 776);
    EXPECT_EQ (dialog->getX(), (main.getWidth() - 776) / 2);
    EXPECT_GE (dialog->getY(), 0);
    EXPECT_EQ (dialog->getPlan().sheetCount, 3);
    EXPECT_TRUE (dialog->getOptions().box && dialog->getOptions().backdrop);
    EXPECT_TRUE (dialog->getSummaryLabel().getText().startsWith ("Box outside: ")) << dialog->getSummaryLabel().getText();

    const auto& entries = dialog->getRowEntries();
    // Three sheets plus a box front and a box back make five rows. The ASSERT also guards front()
    // and back(), which are undefined on an empty vector.
    ASSERT_EQ (entries.size(), 5u);
    EXPECT_TRUE (entries.front().isBoxFront);
    EXPECT_TRUE (entries.back().isBoxBack);
    EXPECT_TRUE (dialog->getLayerCaption().getText().contains (" - box front\n")) << dialog->getLayerCaption().getText();

    runLoop (100);
    keepShot (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), "i71-export-dialog-boxed");

    dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    runLoop (20);
    EXPECT_FALSE (dialog->isVisible());
    EXPECT_FALSE (main.isModalActive());
}
