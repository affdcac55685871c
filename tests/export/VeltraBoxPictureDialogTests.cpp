#include "export/VeltraBoxPictureDialog.h"

#include "ScopedWoodPack.h"
#include "widgets/WidgetTestSupport.h"
#include "widgets/segments/KvSegmentButton.h"
#include "widgets/segments/SegmentController.h"

#include "../support/KeepShot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <condition_variable>
#include <mutex>

namespace
{
    /** Holds every trace until opened; counts the traces that started. */
    struct Latch
    {
        // Guards open and started, which the worker and the test's thread both use.
        std::mutex lock;
        std::condition_variable changed;
        bool open = false;
        int started = 0;

        // Opens for good: traces that come later pass straight through. Releasing twice does no
        // harm, which TearDown relies on.
        void release()
        {
            const std::lock_guard<std::mutex> hold (lock);
            open = true;
            changed.notify_all();
        }

        // Counts before it blocks, so a test can see that a trace has begun while it is still
        // held. The predicate covers a latch opened earlier as well as spurious wake-ups.
        void wait()
        {
            std::unique_lock<std::mutex> hold (lock);
            ++started;
            changed.wait (hold, [this] { return open; });
        }
    };

    struct BoxDialogTest : public ::testing::Test
    {
        // The woods the dialog's lists offer, in this order; white_oak_t is shown as White Oak.
        ScopedWoods woods { "white_oak_t", "walnut_t", "cherry_t" };
        VeltraBoxPictureOptions options;
        // prepared gets one entry for each render asked for, with the options at that moment, so
        // its size counts the renders. saved does the same for Save.
        std::vector<VeltraBoxPictureOptions> prepared, saved;
        int cancels = 0;
        bool nothingToPicture = false;
        std::shared_ptr<Latch> latch = std::make_shared<Latch>();
        juce::Colour pictureColour { 0xff3080c0 };
        int pictureWidth = 64, pictureHeight = 32;

        // A failed check must not leave a worker held for ever.
        void TearDown() override   { latch->release(); }

        // Builds a dialog from the fixture's current options, so a test sets options,
        // nothingToPicture or the picture's size and colour beforehand.
        std::unique_ptr<VeltraBoxPictureDialog> make (bool papercut, double materialMM = 3.0)
        {
            auto dialog = std::make_unique<VeltraBoxPictureDialog> (options, materialMM,
                [this] (const VeltraBoxPictureOptions& o) -> std::shared_ptr<VeltraAssemblyRender::Prepared>
                {
                    // Writes to the fixture without a lock, so this callback belongs on the test's
                    // own thread; what the worker does goes into traceScene.
                    prepared.push_back (o);
                    // Null tells the dialog that there is nothing to picture, and then no trace is
                    // started.
                    return nothingToPicture ? nullptr : std::make_shared<VeltraAssemblyRender::Prepared>();
                },
                [this] (const VeltraBoxPictureOptions& o) { saved.push_back (o); },
                [this] { ++cancels; }, papercut);

            // Only the latch and plain values: the worker may outlive this fixture's dialog.
            dialog->traceScene = [held = latch, colour = pictureColour, w = pictureWidth, h = pictureHeight]
                                 (const std::shared_ptr<VeltraAssemblyRender::Prepared>&)
            {
                held->wait();
                juce::Image picture (juce::Image::ARGB, w, h, true);
                juce::Graphics (picture).fillAll (colour);
                return picture;
            };
            // Shown last, with the replaced trace already in place: a hidden dialog starts no
            // render, so the first one cannot miss the replacement.
            dialog->setVisible (true);
            return dialog;
        }

        /** The dialog's control of that ID, wherever the dialog put it. */
        static juce::Component* findInside (juce::Component& root, const juce::String& id)
        {
            // findChildWithID looks at direct children, so deeper ones are found by the recursion,
            // depth first. The first match is taken, which needs IDs that are unique in the
            // dialog.
            if (auto* direct = root.findChildWithID (id))
                return direct;
            for (auto* c : root.getChildren())
                if (auto* found = findInside (*c, id))
                    return found;
            return nullptr;
        }

        // T may be a base class of the control: the backdrop list is fetched as juce::ComboBox in
        // some tests and as KvComboBox in another.
        template <typename T>
        static T& child (VeltraBoxPictureDialog& dialog, const char* id)
        {
            auto* found = dynamic_cast<T*> (findInside (dialog, id));
            EXPECT_NE (found, nullptr) << id;
            return *found;
        }

        // Reads the segment on screen, not the stored option; the two differ while a row is
        // disabled.
        static int shownSegment (VeltraBoxPictureDialog& dialog, const char* id)
        {
            return child<KvLabelSegmentController> (dialog, id).segmentController->getSelectedSegment();
        }

        static juce::StringArray itemTexts (juce::ComboBox& box)
        {
            juce::StringArray texts;
            for (int i = 0; i < box.getNumItems(); ++i)
                texts.add (box.getItemText (i));
            return texts;
        }
    };
}

TEST_F (BoxDialogTest, EachModeOffersItsOwnControls)
{
    // frames and backdrops are the full lists in order. The papercut mode has no Workbench and no
    // spacer checkbox, and its shadow distance goes up to 200 instead of 100.
    struct Case { bool papercut; bool spacerBox; juce::StringArray frames, backdrops; double distanceMax; const char* title; };
    const Case cases[] = {
        { true, false, { "Black", "White", "White Oak", "Walnut", "Cherry" }, { "Studio", "Leftover Paper" }, 200.0,
          "Save As Papercut Lightbox" },
        { false, true, { "Same as Front Layer", "White Oak", "Walnut", "Cherry" }, { "Studio", "Workbench", "Leftover Wood" },
          100.0, "Save As Digital Box" },
    };

    for (const auto& c : cases)
    {
        // Switched off for both modes: the box keeps this, while the papercut dialog turns spacers
        // on by itself.
        options.spacers = false;
        auto dialog = make (c.papercut);
        SCOPED_TRACE (c.title);
        EXPECT_EQ (dialog->getWidth(), 1148);
        EXPECT_EQ (dialog->getName(), juce::String ("Veltra ") + c.title);
        EXPECT_EQ (child<juce::Label> (*dialog, "boxPictureTitle").getText(), c.title);
        EXPECT_EQ (findInside (*dialog, "boxPictureSpacers") != nullptr, c.spacerBox);
        EXPECT_EQ (dialog->getOptions().spacers, c.papercut) << "papercuts always stand apart on foam";

        auto frames = itemTexts (child<juce::ComboBox> (*dialog, "boxPictureFrame"));
        EXPECT_EQ (frames.size(), c.frames.size());
        // Bounded by both lists, since the size check above lets the test go on after a mismatch.
        for (int i = 0; i < c.frames.size() && i < frames.size(); ++i)
            EXPECT_TRUE (frames[i].equalsIgnoreCase (c.frames[i])) << frames[i];
        EXPECT_EQ (itemTexts (child<juce::ComboBox> (*dialog, "boxPictureBackdrop")), c.backdrops);
        EXPECT_EQ (child<VeltraDimensionSlider> (*dialog, "boxPictureShadowDistance").slider->getMaximum(), c.distanceMax);
    }
}

TEST_F (BoxDialogTest, StoredValuesAreNormalisedAsShown)
{
    // The list's IDs are the stored backdrop plus 1. A papercut has no Workbench, so a stored 1
    // falls back to 0; out of range, 7 becomes 2 and -3 becomes 0. An unknown or empty frame shows
    // the mode's first entry, an unknown or empty table the first wood.
    struct Case { bool papercut; int backdrop; const char* frame; const char* table; int backdropShown; const char* frameShown;
                  const char* tableShown; int backdropKept; };
    const Case cases[] = {
        { true, 1, "", "walnut_t", 1, "Black", "Walnut", 0 },
        { true, 2, "White", "gone_t", 3, "White", "White Oak", 2 },
        { false, 7, "nowhere_t", "cherry_t", 3, "Same as Front Layer", "Cherry", 2 },
        { false, -3, "walnut_t", "", 1, "Walnut", "White Oak", 0 },
    };

    for (const auto& c : cases)
    {
        options.backdrop = c.backdrop;
        options.frameWood = c.frame;
        options.tableWood = c.table;
        auto dialog = make (c.papercut);
        SCOPED_TRACE (juce::String (c.backdrop) + " " + c.frame + " " + c.table);

        auto& backdrop = child<juce::ComboBox> (*dialog, "boxPictureBackdrop");
        EXPECT_EQ (backdrop.getSelectedId(), c.backdropShown);
        // The backdrop in the options is corrected as soon as the dialog is built, before the user
        // touches anything.
        EXPECT_EQ (dialog->getOptions().backdrop, c.backdropKept);
        EXPECT_TRUE (child<juce::ComboBox> (*dialog, "boxPictureFrame").getText().equalsIgnoreCase (c.frameShown));
        EXPECT_TRUE (child<juce::ComboBox> (*dialog, "boxPictureTable").getText().equalsIgnoreCase (c.tableShown));
    }
}

TEST_F (BoxDialogTest, StudioShowsBrightWhileUnlitAndKeepsItsChoice)
{
    // The stored studio is 0, while an unlit box is pictured in the bright one, segment 1. What is
    // shown and what is stored must therefore differ until the lights come on.
    options.lights = false;
    options.studio = 0;
    auto dialog = make (false);

    auto& studio = child<KvLabelSegmentController> (*dialog, "boxPictureStudio");
    EXPECT_EQ (shownSegment (*dialog, "boxPictureStudio"), 1);
    EXPECT_FALSE (studio.isEnabled());
    EXPECT_NEAR (studio.getAlpha(), VeltraBoxPictureDialog::disabledAlpha, 0.01f);
    EXPECT_EQ (dialog->getOptions().studio, 0);
    EXPECT_TRUE (dialog->getSummaryLabel().getText().endsWith ("Without lights the box is pictured in the bright studio."));

    child<KvCheckbox> (*dialog, "boxPictureLights").toggle();
    EXPECT_TRUE (dialog->getOptions().lights);
    EXPECT_EQ (shownSegment (*dialog, "boxPictureStudio"), 0) << "the stored choice returns with the lights";
    EXPECT_TRUE (studio.isEnabled());
    EXPECT_NEAR (studio.getAlpha(), 1.0f, 0.01f);
}

TEST_F (BoxDialogTest, LightsForEachLayerNeedLightsBelowAndSpacers)
{
    // The first case is the one that meets all three conditions: lights on, from below (1) and
    // with spacers. The others each break one of them.
    struct Case { bool lights; int from; bool spacers; bool enabled; };
    const Case cases[] = {
        { true, 1, true, true }, { false, 1, true, false }, { true, 0, true, false }, { true, 2, true, false },
        { true, 1, false, false },
    };

    for (const auto& c : cases)
    {
        options.lights = c.lights;
        options.lightFrom = c.from;
        options.spacers = c.spacers;
        options.lightEachLayer = true;
        auto dialog = make (false);
        SCOPED_TRACE (juce::String ((int) c.lights) + " " + juce::String (c.from) + " " + juce::String ((int) c.spacers));

        EXPECT_EQ (child<KvLabelSegmentController> (*dialog, "boxPictureLightCount").isEnabled(), c.enabled);
        // A disabled row shows 0, one set of lights, although the stored option stays true.
        EXPECT_EQ (shownSegment (*dialog, "boxPictureLightCount"), c.enabled ? 1 : 0);
        EXPECT_EQ (child<VeltraDimensionSlider> (*dialog, "boxPictureLayerLightStrength").isEnabled(), c.enabled);
        EXPECT_TRUE (dialog->getOptions().lightEachLayer) << "kept for when it is possible again";
    }
}

TEST_F (BoxDialogTest, UntouchedSpacerShowsTheMaterialAndSavesNone)
{
    // 0 stands for a spacer as thick as the material. The slider shows that thickness, but the 0
    // has to survive saving, so that the spacer still follows the material.
    options.spacerMM = 0.0;
    auto dialog = make (false, 3.0);
    auto& spacer = *child<VeltraDimensionSlider> (*dialog, "boxPictureSpacerThickness").slider;
    EXPECT_EQ (spacer.getTextFromValue (spacer.getValue()), "3.0 mm");

    // triggerClick posts the click as a message, so the result appears only after the message loop
    // has run.
    dialog->getSaveButton().triggerClick();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([this] { return ! saved.empty(); }));
    EXPECT_EQ (saved.back().spacerMM, 0.0);

    spacer.setValue (4.5, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (dialog->getOptions().spacerMM, 4.5);
}

TEST_F (BoxDialogTest, PercentSlidersShowTheOptionsClampedAndWriteFractions)
{
    // Values outside the sliders' ranges, as fractions: 1.7 would be 170 percent and is shown as
    // the box mode's maximum of 100, -1 as 0, and 5.0 as 200, the top of the glow slider.
    options.seenShadowDistance = 1.7;
    options.shadowStrength = -1.0;
    options.tableGlow = 5.0;
    auto dialog = make (false);

    EXPECT_EQ (child<VeltraDimensionSlider> (*dialog, "boxPictureShadowDistance").slider->getValue(), 100.0);
    EXPECT_EQ (child<VeltraDimensionSlider> (*dialog, "boxPictureShadowStrength").slider->getValue(), 0.0);
    EXPECT_EQ (child<VeltraDimensionSlider> (*dialog, "boxPictureTableGlow").slider->getValue(), 200.0);
    EXPECT_DOUBLE_EQ (dialog->getOptions().seenShadowDistance, 1.7) << "not clamped until moved";

    // Sent synchronously, so the option can be read on the next line: 25 percent is stored as
    // 0.25.
    child<VeltraDimensionSlider> (*dialog, "boxPictureTableReflection").slider->setValue (25.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (dialog->getOptions().tableReflection, 0.25);
}

TEST_F (BoxDialogTest, BackdropChangeRenewsTheLeftoverSeed)
{
    auto dialog = make (false);
    auto& backdrop = child<KvComboBox> (*dialog, "boxPictureBackdrop");
    // Starts with the seed the dialog opened with; the four changes can bring it to five.
    std::set<int> seeds { dialog->getOptions().seed };

    // Each ID differs from the one before it, since picking the selected entry again would be no
    // change.
    for (int id : { 3, 1, 3, 2 })
    {
        backdrop.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (dialog->getOptions().backdrop, id - 1);
        seeds.insert (dialog->getOptions().seed);
    }
    // One less than five, so that a single chance repeat among the seeds does not fail the test.
    EXPECT_GE (seeds.size(), 4u);
}

TEST_F (BoxDialogTest, LongSummaryGrowsTheDialog)
{
    auto dialog = make (false);
    EXPECT_EQ (dialog->getHeight(), 54 + 62 + 544) << "a short summary keeps the least height";

    juce::Component parent;
    parent.setSize (1400, 700);
    parent.addAndMakeVisible (*dialog);
    // At this place even the short dialog reaches below its parent: 300 + 660 is more than 700.
    dialog->setTopLeftPosition (10, 300);

    // The taller summary adds 18 to the least height of 660. The buttons move down with the lower
    // edge, and 700 - 678 = 22 is the lowest top that still fits the parent.
    dialog->layoutForSummaryHeight (80);
    EXPECT_EQ (dialog->getHeight(), 678);
    EXPECT_EQ (dialog->getSaveButton().getY(), 603);
    EXPECT_EQ (dialog->getCancelButton().getY(), 603);
    EXPECT_EQ (dialog->getSaveButton().getX(), 998);
    EXPECT_EQ (dialog->getY(), 22) << "moved up to stay inside its parent";
    // The label gets 8 more than the height asked for.
    EXPECT_EQ (child<juce::Label> (*dialog, "boxPictureSummary").getHeight(), 88);
    parent.removeChildComponent (dialog.get());
}

TEST_F (BoxDialogTest, ReturnSavesAndEscapeCancelsAlsoDuringARender)
{
    auto dialog = make (true);
    // The latch stays closed, so the render is still under way when the keys arrive.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return dialog->isRendering(); }));

    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // A key the dialog has no use for is reported as not handled, so it can go on to others.
    EXPECT_FALSE (dialog->keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (saved.size(), 1u);
    EXPECT_EQ (cancels, 1);
    // The dialog goes at the end of this scope and its destructor waits for the render, so the
    // latch must open first.
    latch->release();
}

TEST_F (BoxDialogTest, SliderBurstAsksForOneRenderAfterItSettles)
{
    latch->release();
    auto dialog = make (false);
    // Lets the render of the opening finish, so that prepared, cleared next, counts just what the
    // burst causes.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! prepared.empty() && ! dialog->isRendering(); }));
    prepared.clear();

    auto& slider = *child<VeltraDimensionSlider> (*dialog, "boxPictureLightSpread").slider;
    // The loop sends ten changes, 5 to 50, without running the message loop, so no delay can run
    // out in between. The last value, 50 percent, is the 0.5 expected below.
    for (int step = 1; step <= 10; ++step)
        slider.setValue (step * 5.0, juce::sendNotificationSync);
    EXPECT_TRUE (dialog->isSettling());
    EXPECT_TRUE (prepared.empty()) << "no render during the burst";

    // Both states are awaited: while a change settles no render runs yet, so the end of rendering
    // alone would be met too early.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! dialog->isRendering() && ! dialog->isSettling(); }));
    ASSERT_EQ (prepared.size(), 1u);
    EXPECT_DOUBLE_EQ (prepared[0].lightSpread, 0.5);
    EXPECT_EQ (dialog->getPreview().image.getPixelAt (1, 1), pictureColour);
}

TEST_F (BoxDialogTest, ChangesDuringARenderGiveExactlyOneMoreOfTheLastState)
{
    auto dialog = make (false);
    // The first render is held at the latch from here on, so the changes that follow all fall into
    // it.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return dialog->isRendering(); }));
    EXPECT_TRUE (dialog->getSpinner().isVisible());
    EXPECT_TRUE (dialog->getSpinner().isTurning());

    auto& view = child<KvLabelSegmentController> (*dialog, "boxPictureView");
    for (int change = 0; change < 5; ++change)
    {
        // Calls the row's handler directly with alternating segments. Waiting for the queued state
        // lets the change settle while the render is still held.
        view.segmentChanged (change % 2, nullptr);
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return dialog->isRenderQueued(); }));
    }
    // The last state before the release is view 0, and the one further render must be made from
    // it.
    view.segmentChanged (0, nullptr);
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! dialog->isSettling(); }));

    latch->release();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! dialog->isRendering() && ! dialog->isSettling(); }));
    // The opening render and one more: six changes share a single place in the queue.
    ASSERT_EQ (prepared.size(), 2u);
    EXPECT_EQ (prepared[1].view, 0);
    EXPECT_FALSE (dialog->getSpinner().isVisible());
    EXPECT_FALSE (dialog->getSpinner().isTurning());
    EXPECT_FALSE (dialog->isPolling());
}

TEST_F (BoxDialogTest, NothingToPictureShowsTheModesMessage)
{
    // No trace starts when the prepare callback returns null, so the latch can stay closed for the
    // whole test.
    nothingToPicture = true;
    for (bool papercut : { true, false })
    {
        // Emptied for each mode, or the wait below would be met by the first mode's entry.
        prepared.clear();
        auto dialog = make (papercut);
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! prepared.empty(); }));
        EXPECT_EQ (dialog->getPreview().message,
                   papercut ? "There is no papercut to frame. Show at least one sheet."
                            : "There is nothing to put together as a box. Show at least one sheet.");
        EXPECT_FALSE (dialog->getPreview().image.isValid());
        EXPECT_FALSE (dialog->getSpinner().isVisible());
        EXPECT_FALSE (dialog->isPolling());
        EXPECT_FALSE (dialog->isRendering());
    }
}

TEST_F (BoxDialogTest, ChainedRenderFindingNothingStopsTheSpinner)
{
    auto dialog = make (false);
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return dialog->isRendering(); }));
    child<KvLabelSegmentController> (*dialog, "boxPictureView").segmentChanged (0, nullptr);
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return dialog->isRenderQueued(); }));

    // Set while the first render is held, so that one still succeeds and the queued one is told
    // there is nothing to picture. This path has to clean up what the first render switched on:
    // spinner, turning and polling.
    nothingToPicture = true;
    latch->release();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! dialog->isRendering(); }));
    EXPECT_FALSE (dialog->getSpinner().isVisible());
    EXPECT_FALSE (dialog->getSpinner().isTurning());
    EXPECT_FALSE (dialog->isPolling());
}

TEST_F (BoxDialogTest, HiddenDialogStartsNoRenderAndQueuesNone)
{
    auto dialog = make (false);
    // Hidden before the message loop has run, so the render of the opening has had no chance to
    // start.
    dialog->setVisible (false);
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! dialog->isSettling(); }));
    EXPECT_TRUE (prepared.empty());
    EXPECT_FALSE (dialog->isRendering());
    EXPECT_FALSE (dialog->isRenderQueued());

    dialog->setVisible (true);
    child<KvCheckbox> (*dialog, "boxPictureLights").toggle();
    // Visible again, a change is rendered as usual; the dialog is then hidden while this render is
    // held.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return dialog->isRendering(); }));
    dialog->setVisible (false);
    child<KvCheckbox> (*dialog, "boxPictureLights").toggle();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! dialog->isSettling(); }));
    EXPECT_FALSE (dialog->isRenderQueued()) << "a change while hidden queues nothing";

    latch->release();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! dialog->isRendering(); }));
    EXPECT_TRUE (dialog->getPreview().image.isValid()) << "a render ending while hidden is still taken";
    EXPECT_FALSE (dialog->isRenderQueued());
    // The change made while hidden has not been prepared even after the held render ended.
    EXPECT_EQ (prepared.size(), 1u);
}

TEST_F (BoxDialogTest, DestroyingMidRenderWaitsForTheRenderAndLeavesNothingRunning)
{
    auto dialog = make (false);
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return dialog->isRendering(); }));
    // isRendering may be true before the worker has reached the latch, so the count is awaited
    // too. The lock is needed because the worker writes started.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { const std::lock_guard<std::mutex> hold (latch->lock); return latch->started == 1; }));

    // The held render is let go once the dialog has started to go; the destructor waits for it.
    std::atomic<bool> going { false };
    // Releasing needs a thread of its own: the test's thread is blocked in the destructor until
    // the trace returns. The latch is held by value, so it stays alive for this thread.
    std::thread releaser ([&going, held = latch]
    {
        while (! going.load())
            std::this_thread::yield();
        held->release();
    });

    // Set before the reset, which could otherwise wait for ever. The release may come shortly
    // before or during the destructor; either order must work.
    going = true;
    dialog.reset();
    // Joined before the count below, since the thread's lambda holds the latch as well.
    releaser.join();

    // The worker has ended with the dialog: only the fixture still holds the latch.
    EXPECT_EQ (latch.use_count(), 1);
}

TEST (BoxPicturePreview, PictureFitsBetweenTheBordersCentred)
{
    // A border of 1 leaves 398 x 278 of the 400 x 280. The wide picture becomes 398 x 99.5,
    // rounded to 100, at y (280 - 100) / 2 = 90. The tall one becomes 139 x 278, at x 1 + (398 -
    // 139) / 2 = 130.5, rounded to 131.
    struct Case { int w, h; juce::Rectangle<int> expected; };
    const Case cases[] = {
        { 800, 200, { 1, 90, 398, 100 } },   // wide: the width, centred vertically
        { 100, 200, { 131, 1, 139, 278 } },  // tall: the height, centred across
        { 398, 278, { 1, 1, 398, 278 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VeltraBoxPictureDialog::Preview::fittedBounds ({ 0, 0, 400, 280 }, c.w, c.h), c.expected) << c.w << "x" << c.h;

    VeltraBoxPictureDialog::Preview preview;
    preview.setSize (400, 280);
    preview.image = juce::Image (juce::Image::RGB, 800, 200, false);
    // The image was made without clearing, so its pixels are undefined until they are filled here.
    preview.image.clear (preview.image.getBounds(), juce::Colours::red);
    const auto shot = preview.createComponentSnapshot (preview.getLocalBounds());
    // Column 0 is the border, 1 and 398 are the outermost columns of the picture, and y = 40 lies
    // in the empty band above it, which starts at 90.
    EXPECT_EQ (shot.getPixelAt (0, 140), juce::Colour (0xff646464));
    EXPECT_EQ (shot.getPixelAt (1, 140), juce::Colours::red);
    EXPECT_EQ (shot.getPixelAt (398, 140), juce::Colours::red);
    EXPECT_EQ (shot.getPixelAt (200, 40), juce::Colour (0xff292929));
}

TEST_F (BoxDialogTest, Screenshots)
{
    latch->release();
    for (bool papercut : { false, true })
    {
        auto dialog = make (papercut);
        // Waits for a finished picture, so that the shot shows it and not the spinner.
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return dialog->getPreview().image.isValid(); }));
        keepShotPng (dialog->createComponentSnapshot (dialog->getLocalBounds()),
                     papercut ? "box_picture_dialog_papercut" : "box_picture_dialog_box");
    }
}

TEST_F (BoxDialogTest, EachListEntryPickedIsStoredRenderedAndShownAgain)
{
    // The last three columns are the whole state expected after the pick. Cases of one mode share
    // a dialog, so picks add up and the order matters: the box frames end with Same as Front
    // Layer, stored as empty, which the table and backdrop cases then expect. A pick must also
    // differ from the entry already shown.
    struct Case { bool papercut; const char* box; const char* entry; const char* frame; const char* table; int backdrop; };
    const Case cases[] = {
        { true, "boxPictureFrame", "White", "White", "white_oak_t", 0 },
        { true, "boxPictureFrame", "White Oak", "white_oak_t", "white_oak_t", 0 },
        { true, "boxPictureFrame", "Walnut", "walnut_t", "white_oak_t", 0 },
        { true, "boxPictureFrame", "Cherry", "cherry_t", "white_oak_t", 0 },
        { true, "boxPictureFrame", "Black", "", "white_oak_t", 0 },
        { false, "boxPictureFrame", "White Oak", "white_oak_t", "white_oak_t", 0 },
        { false, "boxPictureFrame", "Walnut", "walnut_t", "white_oak_t", 0 },
        { false, "boxPictureFrame", "Cherry", "cherry_t", "white_oak_t", 0 },
        { false, "boxPictureFrame", "Same as Front Layer", "", "white_oak_t", 0 },
        { false, "boxPictureTable", "Cherry", "", "cherry_t", 0 },
        { false, "boxPictureTable", "Walnut", "", "walnut_t", 0 },
        { false, "boxPictureTable", "White Oak", "", "white_oak_t", 0 },
        { false, "boxPictureBackdrop", "Leftover Wood", "", "white_oak_t", 2 },
        { false, "boxPictureBackdrop", "Workbench", "", "white_oak_t", 1 },
        { false, "boxPictureBackdrop", "Studio", "", "white_oak_t", 0 },
        { true, "boxPictureBackdrop", "Leftover Paper", "", "white_oak_t", 2 },
        { true, "boxPictureBackdrop", "Studio", "", "white_oak_t", 0 },
    };

    latch->release();
    std::unique_ptr<VeltraBoxPictureDialog> dialog;
    bool mode = false;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.papercut ? "papercut " : "box ") + c.box + " " + c.entry);
        // A change of mode needs a new dialog and fresh options, because the end of the previous
        // case has put the saved ones into the fixture.
        if (dialog == nullptr || mode != c.papercut)
        {
            dialog.reset();
            options = {};
            dialog = make (c.papercut);
            mode = c.papercut;
        }

        auto& box = child<KvComboBox> (*dialog, c.box);
        ASSERT_TRUE (WidgetTest::pickEntry (box, c.entry));

        const auto& o = dialog->getOptions();
        EXPECT_EQ (o.frameWood, c.frame);
        EXPECT_EQ (o.tableWood, c.table);
        EXPECT_EQ (o.backdrop, c.backdrop);
        // The stored value and the text shown are checked apart, as the lists show names like
        // Walnut and the options hold walnut_t.
        EXPECT_EQ (box.getText(), c.entry);

        // The preview is asked for the scene of the choice.
        const juce::String frame (c.frame), table (c.table);
        const int backdrop = c.backdrop;
        // The last prepared options are compared, not their number, since renders of earlier picks
        // are in the list too.
        EXPECT_TRUE (WidgetTest::runLoopUntil ([&]
        {
            return ! dialog->isSettling() && ! prepared.empty() && prepared.back().frameWood == frame
                && prepared.back().tableWood == table && prepared.back().backdrop == backdrop;
        }));

        // Saved and opened again, the dialog shows the entry picked.
        dialog->getSaveButton().triggerClick();
        ASSERT_TRUE (WidgetTest::runLoopUntil ([this] { return ! saved.empty(); }));
        options = saved.back();
        // Emptied here, or the wait for the next case's save would be over at once.
        saved.clear();
        auto again = make (c.papercut);
        EXPECT_EQ (child<juce::ComboBox> (*again, c.box).getText(), c.entry);
    }
}

TEST_F (BoxDialogTest, EachSegmentClickedIsStoredAndShown)
{
    using Field = int (*) (const VeltraBoxPictureOptions&);
    // field reads the option behind the row as a number, so one loop can check rows stored in
    // different members, a bool among them.
    struct Case { const char* row; int segment; Field field; };
    const Field lightEachLayer = [] (const VeltraBoxPictureOptions& o) { return o.lightEachLayer ? 1 : 0; };
    const Field lightStyle = [] (const VeltraBoxPictureOptions& o) { return o.lightStyle; };
    const Field studio = [] (const VeltraBoxPictureOptions& o) { return o.studio; };
    const Field view = [] (const VeltraBoxPictureOptions& o) { return o.view; };
    const Field lightFrom = [] (const VeltraBoxPictureOptions& o) { return o.lightFrom; };
    // Each entry of each row, from the other one; lights from below go last, as the others
    // dim the lights-per-layer row.
    const Case cases[] = {
        { "boxPictureLightCount", 1, lightEachLayer }, { "boxPictureLightCount", 0, lightEachLayer },
        { "boxPictureLightType", 1, lightStyle }, { "boxPictureLightType", 0, lightStyle },
        { "boxPictureStudio", 1, studio }, { "boxPictureStudio", 0, studio },
        { "boxPictureView", 0, view }, { "boxPictureView", 1, view },
        { "boxPictureLightFrom", 0, lightFrom }, { "boxPictureLightFrom", 2, lightFrom }, { "boxPictureLightFrom", 1, lightFrom },
    };

    latch->release();
    // With lights on, from below and with spacers, the lights-per-layer row is enabled and can be
    // clicked; the studio row needs the lights as well.
    options.lights = true;
    options.lightFrom = 1;
    options.spacers = true;
    auto dialog = make (false);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.row) + " " + juce::String (c.segment));
        auto& row = child<KvLabelSegmentController> (*dialog, c.row);
        ASSERT_TRUE (WidgetTest::clickButton (*row.segmentController->getButton (c.segment)));
        // The option, the controller's selection and the button's own flag are kept apart, so all
        // three are checked after the click.
        EXPECT_EQ (c.field (dialog->getOptions()), c.segment);
        EXPECT_EQ (shownSegment (*dialog, c.row), c.segment);
        EXPECT_TRUE (row.segmentController->getButton (c.segment)->selected);
    }

    dialog->getSaveButton().triggerClick();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([this] { return ! saved.empty(); }));
    // The values of the last click on each of these rows: 1 for the light's side, 1 for the view,
    // 0 for the studio.
    EXPECT_EQ (saved.back().lightFrom, 1);
    EXPECT_EQ (saved.back().view, 1);
    EXPECT_EQ (saved.back().studio, 0);
}

TEST_F (BoxDialogTest, InAParentTooSmallTheSettingsScrollAndTheButtonsStayInside)
{
    auto dialog = make (false);
    const auto wanted = dialog->getWantedHeight();
    ASSERT_EQ (dialog->getHeight(), wanted);

    // The second and third cases are one pixel short in one direction, where cutting has to begin.
    // The last has room again, so a dialog cut before must return to its full size.
    struct Case { int width, height; bool cutWidth, cutHeight; };
    const Case cases[] = {
        { 1024, 610, true, true },      // the smallest main window
        { 1148, wanted - 1, false, true },
        { 1147, wanted, true, false },
        { 1400, 1000, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        juce::Component parent;
        parent.setSize (c.width, c.height);
        parent.addAndMakeVisible (*dialog);
        // Called by hand so that the dialog fits itself to this parent.
        dialog->parentSizeChanged();

        EXPECT_EQ (dialog->getWidth(), c.cutWidth ? c.width : VeltraBoxPictureDialog::dialogWidth);
        EXPECT_EQ (dialog->getHeight(), c.cutHeight ? c.height : wanted);
        EXPECT_TRUE (parent.getLocalBounds().contains (dialog->getBounds()));
        // Missing space in either direction is enough to make the settings scroll.
        EXPECT_EQ (dialog->getBody().isScrolling(), c.cutWidth || c.cutHeight);

        // Save keeps its place at the right of the band, Cancel beside it.
        auto& save = dialog->getSaveButton();
        auto& cancel = dialog->getCancelButton();
        // Save is a child of the dialog and not of the scrolling body, so scrolling cannot carry
        // it out of sight.
        EXPECT_EQ (save.getParentComponent(), dialog.get());
        EXPECT_EQ (save.getRight(), dialog->getWidth() - 54);
        EXPECT_EQ (cancel.getRight() + 12, save.getX());
        for (auto* button : { &save, &cancel })
        {
            EXPECT_TRUE (dialog->getLocalBounds().contains (button->getBounds()));
            // The buttons begin at or below the body's lower edge, so the settings cannot cover
            // them.
            EXPECT_GE (button->getY(), dialog->getBody().getBottom());
        }

        // The parent ends with this pass, while the same dialog goes on to the next one.
        parent.removeChildComponent (dialog.get());
    }
}
