/*
 * Tests the app component's preview refreshes, effects and categories, new project sizes, host
 * mask, tooltips and save call-out. A recording layer stack logs the rectangle of each composite,
 * and a recording component counts sheet builds and can make one layer's build throw. The fixture
 * swaps these in for the component made by the base set-up. The refresh tests follow one path:
 * freshProject opens a document and empties the log, a request marks a dirty rectangle, settle
 * runs the message loop until the queued update is done, and the log then shows what was
 * composited. Reading the log before settling shows only that nothing has run yet.
 */
#include "app/ProjectTestSupport.h"

#include "foundation/KvImageRgbaBytes.h"
#include "layers/LayerManager.h"
#include "layers/StaticImageLayer.h"
#include "layers/VeltraCanvasRule.h"
#include "platform/RecordingDesktopOpener.h"
#include "tools/KvToolTabController.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/popups/KvCallOutBox.h"
#include "widgets/popups/KvPopoverComboBox.h"
#include "widgets/share/KvProShareController.h"
#include "widgets/tabs/KvMainTabController.h"
#include "widgets/WidgetTestSupport.h"

#include <optional>

namespace
{
    /** A stack that records every composite asked of it. */
    struct RecordingLayerManager : public LayerManager
    {
        // Logs the request, then composites as usual. The rectangle is copied, so the log does not
        // depend on the caller's object. A null pointer becomes an empty optional, which the tests
        // read as a request for the whole picture.
        KvImageRgbaBytes* render (const KvPixelRect* rect, bool requestFlag, bool detach) override
        {
            rects.push_back (rect != nullptr ? std::optional<KvPixelRect> (*rect) : std::nullopt);
            return LayerManager::render (rect, requestFlag, detach);
        }

        std::vector<std::optional<KvPixelRect>> rects;
    };

    /** The product component on a recording stack; sheet builds can be made to fail. */
    struct RecordingComponent : public VeltraStudioAppComponent
    {
        RecordingComponent (std::unique_ptr<ProjectDialogs> dialogs, const juce::File& settings)
            : VeltraStudioAppComponent (std::move (dialogs), settings)
        {
            auto manager = std::make_unique<RecordingLayerManager>();
            // The plain pointer is taken before ownership moves to the component, since the
            // unique_ptr is empty afterwards.
            recording = manager.get();
            layerManager = std::move (manager);
            // The new stack replaces the one the base constructor set up, so it has to be given
            // the component as its callback again.
            layerManager->setCallback (this);
        }

        void rebuildSheetOf (VeltraEffect& layer) override
        {
            // Counted before the throw, so failed builds are included in the total.
            ++rebuilds;
            if (&layer == failingLayer)
                throw std::runtime_error ("Unable to combine sheet paths.");
            VeltraStudioAppComponent::rebuildSheetOf (layer);
        }

        RecordingLayerManager* recording = nullptr;
        // Null means that no build fails, as the address of a layer reference is never null.
        VeltraEffect* failingLayer = nullptr;
        int rebuilds = 0;
    };

    bool sameRect (const KvPixelRect& a, const KvPixelRect& b)
    {
        // Exact comparison of the coordinates is possible because the expected rectangles lie on
        // whole pixels.
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }

    std::string describe (const KvPixelRect& r)
    {
        return juce::String::formatted ("(%g, %g, %g, %g)", r.left, r.top, r.right, r.bottom).toStdString();
    }

    struct ProductComponent : public ProjectTest
    {
        void SetUp() override
        {
            ProjectTest::SetUp();
            // The component from the base set-up goes before the next one is built, so the two
            // never exist together. There is one global instance(), which the last test expects to
            // be null after the component is destroyed.
            app.reset();
            auto recordingDialogs = std::make_unique<RecordingDialogs>();
            // The component owns the dialogs. This pointer only lets tests read the recorded
            // warnings while the component lives.
            dialogs = recordingDialogs.get();
            auto made = std::make_unique<RecordingComponent> (std::move (recordingDialogs), folder.getChildFile ("Settings.xml"));
            // Also a plain pointer into what app owns, so it must not be used once a test has
            // reset app.
            product = made.get();
            app = std::move (made);
            app->setSize (1200, 800);
            app->registerLayerPrototypes();
        }

        /** Lets the pending preview update run. */
        void settle()
        {
            // Waits for the queued update, not for a render request. The two differ:
            // pictureChangeComing queues an update while isRenderPending stays false.
            WidgetTest::runLoopUntil ([this] { return ! app->isPreviewUpdatePending(); });
        }

        void freshProject()
        {
            newProject (100.0, 50.0);
            settle();
            // Opening the document may composite as well. With the log emptied here, the counts in
            // the tests start from zero.
            product->recording->rects.clear();
        }

        KvPixelRect previewBounds() const
        {
            // Needs an open document, because the size is read from the working image.
            return KvPixelRect::wholeImage (app->workingImage()->getWidth(), app->workingImage()->getHeight());
        }

        RecordingComponent* product = nullptr;
    };
}

//==============================================================================
TEST_F (ProductComponent, RequestsBeforeTheUpdaterRunsAreMergedIntoOneComposite)
{
    freshProject();

    const KvPixelRect first { 10, 10, 20, 20 }, second { 50, 5, 60, 15 };
    app->refreshPreviewRect (first);
    app->refreshPreviewRect (second);
    EXPECT_TRUE (app->isRenderPending());
    // The union takes the smaller left and top and the larger right and bottom: min(10, 50) = 10,
    // min(10, 5) = 5, max(20, 60) = 60, max(20, 15) = 20.
    EXPECT_TRUE (sameRect (app->getDirtyRect(), { 10, 5, 60, 20 })) << describe (app->getDirtyRect());
    // The message loop has not run yet, so the requests have only been noted.
    EXPECT_TRUE (product->recording->rects.empty());

    settle();
    ASSERT_EQ (product->recording->rects.size(), 1u);
    ASSERT_TRUE (product->recording->rects[0].has_value());
    EXPECT_TRUE (sameRect (*product->recording->rects[0], { 10, 5, 60, 20 })) << describe (*product->recording->rects[0]);
    EXPECT_FALSE (app->isRenderPending());

    // With no update pending, a request starts afresh instead of growing the old rectangle.
    app->refreshPreviewRect ({ 100, 100, 110, 110 });
    // Had the served rectangle been kept, the union would have been (10, 5, 110, 110).
    EXPECT_TRUE (sameRect (app->getDirtyRect(), { 100, 100, 110, 110 })) << describe (app->getDirtyRect());
    settle();
    ASSERT_EQ (product->recording->rects.size(), 2u);
    EXPECT_TRUE (sameRect (*product->recording->rects[1], { 100, 100, 110, 110 }));
}

TEST_F (ProductComponent, DirtyRectanglesAreRoundedOutwardAndClippedToThePreview)
{
    freshProject();
    const auto b = previewBounds();

    struct Case { KvPixelRect requested, composited; };
    // Left and top round down and right and bottom round up: 10.4 and 5.6 give 10 and 5, while
    // 20.2 and 30.7 give 21 and 31. An all-zero or unset rectangle stands for the whole preview.
    // One lying wholly past the bottom right corner is clipped to an empty rectangle at that
    // corner and still composited, rather than being taken for a whole refresh.
    const Case cases[] = {
        { { -5, -5, 5000, 5000 }, b },
        { { 0, 0, 0, 0 }, b },
        { unsetPixelRect, b },
        { { 10.4f, 5.6f, 20.2f, 30.7f }, { 10, 5, 21, 31 } },
        { { b.right, b.bottom, b.right + 1, b.bottom + 1 }, { b.right, b.bottom, b.right, b.bottom } },
        { { 0, 0, b.right, b.bottom }, b },
    };

    for (const auto& c : cases)
    {
        // Emptied for each case, so entry 0 belongs to the request just made.
        product->recording->rects.clear();
        app->refreshPreviewRect (c.requested);
        settle();
        ASSERT_EQ (product->recording->rects.size(), 1u) << describe (c.requested);
        ASSERT_TRUE (product->recording->rects[0].has_value());
        EXPECT_TRUE (sameRect (*product->recording->rects[0], c.composited))
            << describe (c.requested) << " gave " << describe (*product->recording->rects[0]);
    }
}

TEST_F (ProductComponent, AWholeRefreshCompositesEverythingAndNothingHappensWithoutADocument)
{
    // Without a document both requests are dropped, not kept for later, so no update is queued and
    // settle has nothing to wait for.
    app->refreshWholePreview();
    app->refreshPreviewRect ({ 1, 1, 2, 2 });
    EXPECT_FALSE (app->isPreviewUpdatePending());
    EXPECT_FALSE (app->isRenderPending());
    settle();
    EXPECT_TRUE (product->recording->rects.empty());

    freshProject();
    app->refreshPreviewRect ({ 1, 1, 2, 2 });
    app->refreshWholePreview();
    settle();
    ASSERT_EQ (product->recording->rects.size(), 1u);
    // The whole refresh wins over the smaller rectangle asked for before it. Both are served by
    // one composite, whose null rectangle means everything.
    EXPECT_FALSE (product->recording->rects[0].has_value());
    // The component reports the area actually covered, so a null request is turned into the bounds
    // of the preview here.
    EXPECT_TRUE (sameRect (app->getLastCompositedRect(), previewBounds()));
}

TEST_F (ProductComponent, ARefreshQueuedAheadOfAChangeRunsBeforeWhatIsQueuedMeanwhile)
{
    freshProject();

    // A repaint queued while the change is made would show the picture from before it.
    app->pictureChangeComing();
    // The update takes its place in the message queue now, before the area of the change is known.
    EXPECT_TRUE (app->isPreviewUpdatePending());
    EXPECT_FALSE (app->isRenderPending()) << "nothing is asked for yet";
    const auto shownBefore = app->getShownPictureCount();
    // -1 means that the message has not run yet, since a count of shown pictures is not negative.
    int shownAtLaterMessage = -1;
    // Posted after the update, so it runs after it. It writes to a local variable by reference,
    // and the wait further down makes sure it has run before that variable goes out of scope.
    juce::MessageManager::callAsync ([this, &shownAtLaterMessage] { shownAtLaterMessage = app->getShownPictureCount(); });

    // The change then asks for its rectangle, which is not grown by the last refresh's.
    app->refreshPreviewRect ({ 20, 20, 30, 30 });
    EXPECT_TRUE (sameRect (app->getDirtyRect(), { 20, 20, 30, 30 })) << describe (app->getDirtyRect());
    settle();
    WidgetTest::runLoopUntil ([&shownAtLaterMessage] { return shownAtLaterMessage >= 0; });

    ASSERT_EQ (product->recording->rects.size(), 1u);
    ASSERT_TRUE (product->recording->rects[0].has_value());
    EXPECT_TRUE (sameRect (*product->recording->rects[0], { 20, 20, 30, 30 })) << describe (*product->recording->rects[0]);
    // If the update had been queued only with the rectangle, this message would have run first and
    // read shownBefore.
    EXPECT_EQ (shownAtLaterMessage, shownBefore + 1) << "the new picture came first";

    // A change that asks for no picture after all (a cancelled build) composites nothing,
    // and the next request is served as ever.
    product->recording->rects.clear();
    app->pictureChangeComing();
    settle();
    EXPECT_TRUE (product->recording->rects.empty());
    // The count has not moved since the previous step: the update ran but showed no new picture.
    EXPECT_EQ (app->getShownPictureCount(), shownBefore + 1);
    EXPECT_FALSE (app->isRenderPending());

    app->refreshPreviewRect ({ 1, 1, 5, 5 });
    settle();
    ASSERT_EQ (product->recording->rects.size(), 1u);
    EXPECT_TRUE (sameRect (*product->recording->rects[0], { 1, 1, 5, 5 })) << describe (*product->recording->rects[0]);
}

TEST_F (ProductComponent, AFailingSheetBuildIsSaidOnceAndTheOtherLayersStillRefresh)
{
    freshProject();
    // The layer whose build throws gets another design after it, so the stack still holds a layer
    // to build besides the failing one.
    auto& failing = addDesignLayer (2);
    addDesignLayer (1);
    product->failingLayer = &failing;
    product->recording->rects.clear();

    // The build fails in both rounds, yet only one warning may be recorded.
    for (int i = 0; i < 2; ++i)
    {
        app->refreshWholePreview();
        settle();
    }

    // Each refresh still reaches its composite although one build threw.
    EXPECT_EQ (product->recording->rects.size(), 2u);
    // The counter is not reset with the log, so builds made while the layers were added count too.
    // That is why this is a lower bound: 3 layers x 2 refreshes = 6.
    EXPECT_GE (product->rebuilds, 6);   // Background and two designs, twice
    ASSERT_EQ (dialogs->warnings.size(), 1u);
    EXPECT_TRUE (dialogs->warnings[0].message.contains ("Unable to combine sheet paths."));
}

//==============================================================================
TEST_F (ProductComponent, TheOneCategoryHoldsTheDesignLayerOnlyOnce)
{
    // The fixture has already registered the prototypes once, so this second call is the one that
    // must not add a duplicate.
    app->registerLayerPrototypes();

    ASSERT_EQ (app->getCategoryNames(), juce::StringArray ("Quor Veltra Studio"));
    ASSERT_EQ (app->getCategories()[0].effects.size(), 1u);
    EXPECT_EQ (app->getCategories()[0].effects[0]->getName(), "Design");
    EXPECT_EQ (app->getCategoryIcons()[0].getWidth(), 128);
    EXPECT_EQ (app->getCategoryIcons()[0].getHeight(), 128);

    KvPopoverComboBox menu ("addLayerButtonComboBox", 200, 300, 0);
    app->fillAddLayerMenu (menu);
    ASSERT_EQ (menu.getNumItems(), 1);
    EXPECT_EQ (menu.getItemText (0), "Design");
}

TEST_F (ProductComponent, ApplyingTheDesignEffectAddsASelectedLayerAndFillsTheEffectPanel)
{
    app->initialiseHostSession();
    // The panel's tabs and label are needed below, so the layout is completed before the project
    // is opened.
    app->completeMainLayout();
    freshProject();
    const auto& panel = app->getEffectControls();
    ASSERT_NE (panel.tabs, nullptr);
    ASSERT_NE (panel.adjustLabel, nullptr);
    EXPECT_EQ (panel.adjustLabel->getText(), "ADJUST : Background");

    const auto before = app->getLayerManager().getNumLayers();
    app->applyEffectAt (0, true);

    auto& manager = app->getLayerManager();
    ASSERT_EQ (manager.getNumLayers(), before + 1);
    // New layers go to the end of the list, which is the top of the stack.
    auto* added = dynamic_cast<VeltraEffect*> (manager.getLayers().back());
    ASSERT_NE (added, nullptr);
    EXPECT_EQ (added->getKind(), VeltraEffect::kindDesign);
    // The category keeps its own prototype. The layer in the stack must be a separate object, or
    // edits to it would change what is added next time.
    EXPECT_NE (added, app->getCategories()[0].effects[0]);
    EXPECT_EQ (manager.getSelectedLayer(), added);
    EXPECT_EQ (panel.adjustLabel->getText(), "ADJUST : Design");
    EXPECT_EQ (panel.tabs->ownerLayer, added);
    // The panel shows one page for each tab of its owner layer, so the two counts must agree.
    EXPECT_EQ (panel.tabs->getNumPages(), (int) added->getTabs().size());
    EXPECT_GE (panel.tabs->getNumPages(), 1);
    EXPECT_EQ (panel.tabs->getSelectedIndex(), 0);
    EXPECT_NE (app->getCurrentTool(), nullptr);

    // Selecting another layer shows its pages in place of the design's.
    auto* background = manager.getLayers()[1];
    // Index 1 is the Background, as the source layer takes index 0.
    app->showLayerControls (background);
    EXPECT_EQ (panel.adjustLabel->getText(), "ADJUST : Background");
    EXPECT_EQ (panel.tabs->ownerLayer, background);
    // A layer has tabs only while the panel shows it, so moving to another layer empties the old
    // one's list.
    EXPECT_TRUE (added->getTabs().empty());

    // A null layer clears the panel and leaves no pages behind.
    app->showLayerControls (nullptr);
    EXPECT_EQ (panel.tabs->getNumPages(), 0);

    // Any new selection is worked on with the default tool.
    app->setCurrentTool (nullptr);
    // The current tool was cleared just before, so a tool found afterwards can only have been set
    // by this selection.
    manager.selectLayer (added, true);
    EXPECT_NE (app->getDefaultTool(), nullptr);
    EXPECT_EQ (app->getCurrentTool(), app->getDefaultTool());
}

TEST_F (ProductComponent, ApplyingAnEffectChangesNothingWithoutTheSourceLayerFirst)
{
    // The stack is still empty, and the call must not start one by itself.
    app->applyEffectAt (0, true);
    EXPECT_EQ (app->getLayerManager().getNumLayers(), 0);

    auto& manager = app->getLayerManager();
    // This stack has a layer, but the first one is an effect instead of the source layer, so
    // applying is refused as well.
    manager.addLayer (new VeltraEffect (VeltraEffect::kindVector));
    const auto before = manager.getLayers();

    app->applyEffectAt (0, true);
    // The lists hold pointers, so a layer swapped for another would be noticed even when the count
    // stayed the same.
    EXPECT_EQ (manager.getLayers(), before);
    manager.removeAllLayers (true, true);

    // Out-of-range columns are ignored as well.
    freshProject();
    const auto count = manager.getNumLayers();
    // The category holds one effect, so 0 is the only valid column: 1 is the first past the end
    // and -1 lies before the start.
    app->applyEffectAt (1, true);
    app->applyEffectAt (-1, true);
    EXPECT_EQ (manager.getNumLayers(), count);
}

TEST_F (ProductComponent, OnlyAChangedCategoryIsWrittenAndApplied)
{
    freshProject();
    const auto count = app->getLayerManager().getNumLayers();

    // Index 0 is already the current category, while 5 and -3 do not exist. None of them counts as
    // a change, so no setting is written and no effect is applied.
    for (auto index : { 0, 5, -3 })
        app->selectCategoryByIndex (index, 0, true);

    EXPECT_FALSE (app->getSettings().containsKey ("LastCategory"));
    EXPECT_EQ (app->getLayerManager().getNumLayers(), count);

    app->addEffectCategory ("Second", {});
    app->addEffectToCategory (app->getCategories()[0].effects[0]);
    // With a second category added, choosing the first by name is a change. Its index 0 is stored
    // and the effect in column 0 is applied, which adds one layer.
    app->selectCategoryByName ("Quor Veltra Studio", 0, true);
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ (app->getSettings().getIntValue ("LastCategory", -1), 0);
    EXPECT_EQ (app->getLayerManager().getNumLayers(), count + 1);
}

TEST_F (ProductComponent, ItsOwnHostMaskLeavesAStandaloneResultAlone)
{
    KvImageRgbaBytes result (4, 4), source (4, 4);
    // The result is half transparent, the source has zero alpha and the mask is full. If the
    // source's alpha were carried over, 0x80 would drop to 0, so an unchanged pixel shows that
    // nothing was applied.
    result.fillRect (KvPixelRect::wholeImage (4, 4), 0x80112233u);
    source.fillRect (KvPixelRect::wholeImage (4, 4), 0x00ffffffu);
    KvImageAlphaByte mask (4, 4);
    mask.fillRect (KvPixelRect::wholeImage (4, 4), 255);

    app->applyHostMask (result, source, mask);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ (result.getPixel (x, y), 0x80112233u);
}

//==============================================================================
TEST_F (ProductComponent, NewProjectsOfAPixelSizeKeepToTheLimitsAndTheCanvasRule)
{
    struct Case { int width, height, kind; bool made; };
    // The rows sit on both sides of each limit: 6000 x 4000 is made but one more row or column is
    // refused, and 64 is accepted where 63 is not. The last two rows share a size and differ only
    // in background mode, so the mode alone decides there.
    const Case cases[] = {
        { 6000, 4000, 1, true }, { 6000, 4001, 1, false }, { 63, 1000, 1, false }, { 64, 64, 1, true },
        { 6001, 100, 1, false }, { 3508, 2480, 1, true }, { 3508, 2480, 0, false },
    };

    for (const auto& c : cases)
    {
        // A project left from the previous case would keep its canvas and make a refused size look
        // accepted.
        app->closeProject();
        NewProjectRequest request;
        request.widthPixels = c.width;
        request.heightPixels = c.height;
        request.backgroundMode = c.kind;
        app->newProjectWithSize (request);

        ASSERT_EQ (app->canvasImage() != nullptr, c.made) << c.width << " x " << c.height;
        if (! c.made)
            continue;

        const auto& doc = app->getDocument();
        // The page is worked out from the pixels at 300 per inch: 6000 x 25.4 / 300 = 508 mm.
        EXPECT_NEAR (doc.widthMM, c.width * 25.4 / 300.0, 1e-9);
        EXPECT_NEAR (doc.heightMM, c.height * 25.4 / 300.0, 1e-9);

        // Page and picture agree as in every project: the canvas follows the canvas rule.
        const auto pixels = VeltraCanvasRule::pixelSize (doc.widthMM, doc.heightMM);
        ASSERT_TRUE (pixels.has_value());
        EXPECT_EQ (app->canvasImage()->getWidth(), pixels->x);
        EXPECT_EQ (app->canvasImage()->getHeight(), pixels->y);
    }

    app->closeProject();
    NewProjectRequest a4;
    a4.widthPixels = 3508;
    a4.heightPixels = 2480;
    app->newProjectWithSize (a4);
    // 3508 x 25.4 / 300 = 297.01 and 2480 x 25.4 / 300 = 209.97, so the page comes close to A4 but
    // is not rounded to 297 x 210.
    EXPECT_NEAR (app->getDocument().widthMM, 297.01, 0.01);
    EXPECT_NEAR (app->getDocument().heightMM, 209.97, 0.01);
}

//==============================================================================
TEST_F (ProductComponent, TheLayoutCompletionSetsTooltipsAndMakesTheHiddenLaserButton)
{
    const char* ids[] = { "zoomInButton", "getPhotoButton", "savePhotoButton", "redoButton", "leftArrowButton" };
    juce::OwnedArray<juce::TextButton> buttons;
    for (auto* id : ids)
    {
        auto* button = buttons.add (new juce::TextButton (id));
        // The layout completion finds the buttons by component ID, not by the name given to the
        // constructor.
        button->setComponentID (id);
        app->addAndMakeVisible (button);
    }
    buttons[2]->setBounds (100, 4, 40, 25);

    app->completeMainLayout();

    struct Case { const char* id; const char* tooltip; };
    const Case cases[] = {
        { "zoomInButton", "Zoom in to examine small details : keyboard (+)" },
        { "getPhotoButton", "Create or open a Veltra project" },
        { "savePhotoButton", "Save your image or project, or export the project for cutting" },
        { "redoButton", "Redo the last edit that was undone" },
        { "leftArrowButton", "Click to hide/show layers and settings" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (dynamic_cast<juce::TextButton*> (app->findChildWithID (c.id))->getTooltip(), c.tooltip) << c.id;

    auto* laser = app->getLaserButton();
    ASSERT_NE (laser, nullptr);
    EXPECT_EQ (laser->getComponentID(), "veltraLaser");
    EXPECT_EQ (laser->getParentComponent(), app.get());
    // Shown so the way to the laser can be seen, dimmed while no project is open.
    EXPECT_TRUE (laser->isVisible());
    EXPECT_FALSE (laser->isEnabled());
    EXPECT_EQ (laser->getTooltip(), "Prepare sheets for laser cutting and engraving");
    // Placed from the save button at (100, 4, 40, 25): its right edge 140 plus a gap of 6 gives x
    // = 146, with the same top and height.
    EXPECT_EQ (laser->getBounds(), juce::Rectangle<int> (146, 4, 64, 25));

    // A second completion replaces the button instead of adding another.
    app->completeMainLayout();
    int lasers = 0;
    for (auto* child : app->getChildren())
        lasers += child->getComponentID() == "veltraLaser" ? 1 : 0;
    EXPECT_EQ (lasers, 1);

    // The array owns these buttons, so they are taken out of the component before the array
    // deletes them.
    for (auto* button : buttons)
        app->removeChildComponent (button);
}

TEST_F (ProductComponent, TheSaveCallOutListsItsSectionsOnceAndFollowUsOpensTheSocialPage)
{
    app->addToDesktop (0);
    app->setVisible (true);
    juce::TextButton save ("save");
    save.setComponentID ("savePhotoButton");
    app->addAndMakeVisible (save);
    save.setBounds (600, 4, 60, 25);

    app->appHasStarted();
    auto* list = app->getShareController();
    ASSERT_NE (list, nullptr);

    RecordingDesktopOpener desktop;
    // A reference, so that addresses opened later in the test show up in it.
    const auto& opened = desktop.opened;

    using Entry = KvProShareController::Entry;
    // The fields are text, id, whether it is a title, and whether it is enabled. For titles only
    // the text and the title flag are compared, so their other two values are fillers. "Save"
    // occurs twice, first as a section title and then as a row with id 0.
    const std::vector<std::tuple<juce::String, int, bool, bool>> expected = {
        { "Save", 0, true, false },          { "Save", 0, false, true },
        { "Save Project", 1, false, true },  { "Save Preset", 2, false, true },
        { "Export Project", 210, false, true }, { "Save As Digital Box", 211, false, true },
        { "Save As Papercut Lightbox", 212, false, true },
        { "Social", 0, true, false },        { "Follow Us", 8, false, true },
        { "Newsletter Sign-Up", 9, false, true }, { "Email Support", 10, false, true },
    };

    // The second opening shows that the list is filled afresh and does not grow by another set of
    // sections.
    for (int opening = 0; opening < 2; ++opening)
    {
        ASSERT_TRUE (app->handleSavePhotoButton (&save));
        ASSERT_NE (app->getSaveCallOut(), nullptr);
        EXPECT_TRUE (app->isModalActive());

        // A copy, so cutting off the optional section below does not touch the list itself.
        auto entries = list->getEntries();
        // The applications installed here may add a "Send To..." section at the end.
        if (entries.size() > expected.size() && entries[expected.size()].text == "Send To...")
            entries.resize (expected.size());
        // This must stop the test on a mismatch, because the loop indexes expected by the
        // positions in entries.
        ASSERT_EQ (entries.size(), expected.size()) << "opening " << opening;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const Entry& e = entries[i];
            EXPECT_EQ (e.text, std::get<0> (expected[i]));
            EXPECT_EQ (e.isTitle, std::get<2> (expected[i]));
            if (! e.isTitle)
            {
                EXPECT_EQ (e.id, std::get<1> (expected[i]));
                EXPECT_EQ (list->isItemEnabled (e.id), std::get<3> (expected[i])) << e.text;
            }
        }

        EXPECT_EQ (list->getWidth(), 280);
        // The list is as tall as its content up to 450, and no taller.
        EXPECT_EQ (list->getHeight(), juce::jmin (450, list->getContentHeight()));
        app->closeShareCallOut();
        EXPECT_EQ (app->getSaveCallOut(), nullptr);
        EXPECT_FALSE (app->isModalActive());
    }

    // Every row shows its picture, the dimmed ones dimmed rather than blank.
    app->handleSavePhotoButton (&save);
    // Measures how strongly a row's picture shows. It takes a snapshot of the square at the left
    // end of the row and returns the largest alpha x brightness in it, from 0 to 1. Opaque white
    // gives 1, white at half alpha gives about 0.5, and an empty square gives 0.
    auto iconInk = [list] (int id)
    {
        auto* row = list->getItemButton (id);
        const auto picture = row->createComponentSnapshot (row->getLocalBounds().removeFromLeft (row->getHeight()), true, 1.0f);
        float brightest = 0.0f;
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                brightest = juce::jmax (brightest, picture.getPixelAt (x, y).getAlpha() / 255.0f
                                                       * picture.getPixelAt (x, y).getBrightness());
        return brightest;
    };
    const auto saveInk = iconInk (VeltraStudioAppComponent::saveImageItem);
    EXPECT_GT (saveInk, 0.8f);
    for (const int id : { (int) VeltraStudioAppComponent::exportProjectItem, (int) VeltraStudioAppComponent::saveDigitalBoxItem,
                          (int) VeltraStudioAppComponent::savePapercutLightboxItem })
    {
        const auto ink = iconInk (id);
        // The lower bound catches a blank picture, whose ink would be 0.
        EXPECT_GT (ink, 0.15f) << "row " << id << " has a picture";
        if (! list->isItemEnabled (id))
            EXPECT_LT (ink, saveInk * 0.6f) << "row " << id << " is dimmed";
    }
    {
        juce::Image shot (juce::Image::ARGB, list->getWidth(), list->getHeight(), true);
        juce::Graphics g (shot);
        g.fillAll (juce::Colour (40, 40, 40));
        // The snapshot can have transparent parts, so it is drawn over an opaque dark ground
        // before the picture is kept.
        g.drawImageAt (list->createComponentSnapshot (list->getLocalBounds(), true, 1.0f), 0, 0);
        WidgetTest::keepShot (shot, "i46-save-callout");
    }

    // A dimmed row is not chosen by a click.
    for (const int id : { (int) VeltraStudioAppComponent::exportProjectItem, (int) VeltraStudioAppComponent::saveDigitalBoxItem,
                          (int) VeltraStudioAppComponent::savePapercutLightboxItem })
    {
        if (list->isItemEnabled (id))
            continue;

        WidgetTest::clickButton (*list->getItemButton (id));
        EXPECT_NE (app->getSaveCallOut(), nullptr) << "row " << id;
    }

    WidgetTest::clickButton (*list->getItemButton (8));
    // The page may be opened by a later message, so the loop runs until an address has been
    // recorded.
    WidgetTest::runLoopUntil ([&] { return ! opened.isEmpty(); });
    ASSERT_EQ (opened.size(), 1);
    EXPECT_EQ (opened[0], VeltraStudioAppComponent::socialPageAddress);
    EXPECT_EQ (app->getSaveCallOut(), nullptr);

    // Only the save-photo button opens it.
    juce::TextButton other ("other");
    EXPECT_FALSE (app->handleSavePhotoButton (&other));
    // The button is a local of this test and the component outlives it, so it is detached first.
    app->removeChildComponent (&save);
    app->removeFromDesktop();
}

TEST_F (ProductComponent, ClosingWithTheSaveCallOutOpenLeavesNothingBehind)
{
    app->addToDesktop (0);
    app->setVisible (true);
    // Made with new so that it can be deleted by hand while the call-out it opened is still up.
    auto* save = new juce::TextButton ("save");
    save->setComponentID ("savePhotoButton");
    app->addAndMakeVisible (save);
    save->setBounds (600, 4, 60, 25);

    app->appHasStarted();
    ASSERT_TRUE (app->handleSavePhotoButton (save));
    ASSERT_NE (app->getSaveCallOut(), nullptr);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    // The sanitizers check that the box and the list go exactly once with the component.
    delete save;
    // The component is destroyed with its call-out still open. The product pointer is dangling
    // from here on.
    app.reset();
    // Runs messages that were posted before the destruction, so one that still reached for the
    // destroyed component would do so within this test.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (GenericAppComponent::instance(), nullptr);
}
