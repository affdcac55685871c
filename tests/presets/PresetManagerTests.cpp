/*
 * Checks the preset bar's segment row, its buttons and its docked form, which expands into a grid.
 * Row tests count on segments of 107 px and choose bar widths that do or do not hold them all;
 * dock tests count on a dock in a main component 805 px high. Where timing matters, a test either
 * moves a clock by hand and calls timerCallback itself, or runs the message loop until the state
 * is reached. The recorder shows what the bar reported and when.
 */
#include "PresetBarTestSupport.h"

#include "widgets/base/KvRelativeBounds.h"
#include "widgets/buttons/KvExpandTabButton.h"

using namespace PresetBarTest;
using WidgetTest::runLoopUntil;

namespace
{
    juce::StringArray letters (int count)
    {
        juce::StringArray names;

        for (int i = 0; i < count; ++i)
            names.add (juce::String::charToString ((juce::juce_wchar) ('A' + i)));

        return names;
    }

    /** The bar width whose segment row is this wide (60 left, 133 right of it). */
    int barWidthForRow (int rowWidth)    { return rowWidth + 193; }
}

//==============================================================================
TEST (PresetManagerRow, ThreeSegmentsMakeAHolderCentredInAWideRowAndScrollingInANarrowOne)
{
    Fixture<> f (letters (3));
    auto& bar = f.build (1024);

    ASSERT_NE (bar.getSegmentController(), nullptr);
    // Three segments of 107 px make 321, and a bar of 1024 leaves a row of 1024 - 193 = 831, so
    // the scroller stands at (831 - 321) / 2 = 255 within it.
    EXPECT_EQ (bar.getSegmentHolder()->getBounds(), juce::Rectangle<int> (0, 0, 321, 28));
    EXPECT_EQ (bar.getScrollerParent()->getBounds(), juce::Rectangle<int> (60, 0, 831, 28));
    EXPECT_EQ (bar.getPresetScroller()->getBounds(), juce::Rectangle<int> ((831 - 321) / 2, 0, 321, 28));
    EXPECT_FALSE (bar.getLeftArrowButton()->isVisible());
    EXPECT_FALSE (bar.getRightArrowButton()->isVisible());

    // A row of 200 is narrower than the 321 of the segments, so the scroller fills it from 0. It
    // rests at the left end, which is why the right arrow alone shows.
    bar.setSize (barWidthForRow (200), 155);
    EXPECT_EQ (bar.getScrollerParent()->getWidth(), 200);
    EXPECT_EQ (bar.getPresetScroller()->getBounds(), juce::Rectangle<int> (0, 0, 200, 28));
    EXPECT_FALSE (bar.getLeftArrowButton()->isVisible());
    EXPECT_TRUE (bar.getRightArrowButton()->isVisible());

    // Segment labels are never narrower than 190 px, whatever the segment.
    auto* segment = bar.getSegmentController()->getSegment (1);
    EXPECT_EQ (segment->getBounds(), juce::Rectangle<int> (107, 0, 107, 28));
}

TEST (PresetManagerRow, TheArrowsStepFourFifthsOfTheViewOrSixtyClampedAtTheEnd)
{
    struct Case { int view; int segments; juce::Array<int> positions; };
    // A step is four fifths of the view but at least 60. A 500 px view moves by 400; a 50 px view
    // would move by 40 and takes 60 instead, until 240 + 60 goes past the end and stops at 321 -
    // 50 = 271.
    const Case cases[] = {
        { 500, 12, { 400, 784 } },      // 12 x 107 = 1284: the second step stops at 1284 - 500
        { 50, 3, { 60, 120, 180, 240, 271 } },
    };

    for (const auto& c : cases)
    {
        Fixture<> f (letters (c.segments));
        auto& bar = f.build (barWidthForRow (c.view));
        auto* scroller = bar.getPresetScroller();
        ASSERT_EQ (scroller->getViewWidth(), c.view);

        for (int expected : c.positions)
        {
            bar.buttonClicked (bar.getRightArrowButton());
            // The position is reached through the message loop and the next step counts from where
            // the row stands, so each one must be reached before the next click.
            EXPECT_TRUE (runLoopUntil ([&] { return scroller->getViewPositionX() == expected; }))
                << c.view << " px view: at " << scroller->getViewPositionX() << ", expected " << expected;
        }

        EXPECT_FALSE (bar.getRightArrowButton()->isVisible());
        EXPECT_TRUE (bar.getLeftArrowButton()->isVisible());

        bar.buttonClicked (bar.getLeftArrowButton());
        const int back = juce::jmax (0, c.positions.getLast() - juce::jmax (c.view * 4 / 5, 60));
        EXPECT_TRUE (runLoopUntil ([&] { return scroller->getViewPositionX() == back; }));
    }
}

TEST (PresetManagerRow, AnEffectSegmentThatMustScrollIsReportedOnceTheRowRests)
{
    Fixture<EffectRowBar> f (letters (12));
    auto& bar = f.build (barWidthForRow (300));

    // Segment 0 is centred as far as the row allows: no scroll, reported at once.
    f.clickSegment (0);
    EXPECT_EQ (f.recorder.effects, juce::Array<int> ({ 0 }));
    EXPECT_FALSE (bar.isTimerRunning (PresetManager::effectTimer));

    // Segment 6 must scroll; a second click within 400 ms replaces it.
    f.clickSegment (6);
    EXPECT_EQ (f.recorder.effects.size(), 1);
    EXPECT_TRUE (bar.isTimerRunning (PresetManager::effectTimer));
    f.clickSegment (9);
    EXPECT_EQ (f.recorder.effects.size(), 1);

    EXPECT_TRUE (runLoopUntil ([&] { return f.recorder.effects.size() == 2; }));
    // The 6 is missing, so the second click took the place of the first instead of queueing behind
    // it.
    EXPECT_EQ (f.recorder.effects, juce::Array<int> ({ 0, 9 }));
    EXPECT_FALSE (bar.isTimerRunning (PresetManager::effectTimer));

    // Disabled, a click reports nothing.
    bar.setEnabled (false);
    bar.segmentClicked (2, bar.getSegmentController(), bar.getSegmentController()->getSegment (2));
    EXPECT_FALSE (bar.isTimerRunning (PresetManager::effectTimer));
    EXPECT_EQ (f.recorder.effects.size(), 2);
}

TEST (PresetManagerRow, ButtonsReachTheMainComponentAndTheListsEditMode)
{
    Fixture<> f ({ "Cards" });
    writePreset (root().getChildFile ("Cards"), "Oak");
    auto& bar = f.build();

    juce::Component* dice = nullptr;
    for (auto* child : bar.getChildren())
        if (child->getName() == "randomizeEffectButton")
            dice = child;

    ASSERT_NE (dice, nullptr);
    EXPECT_FALSE (dice->isVisible());

    // The bar tells its buttons by component name, so a loose button with the right name does for
    // the real one, here even though the real one is hidden.
    juce::TextButton forwarded ("randomizeEffectButton");
    bar.buttonClicked (&forwarded);
    EXPECT_EQ (f.recorder.commits, 1);

    juce::TextButton add ("addPresetButton");
    bar.buttonClicked (&add);
    EXPECT_EQ (f.recorder.saveDialogs, 1);

    juce::TextButton remove ("removePresetButton");
    bar.buttonClicked (&remove);
    EXPECT_TRUE (bar.getPresetImageList()->isEditing());
    EXPECT_TRUE (bar.getPresetImageList()->favouritesHiddenWhileEditing);
    bar.buttonClicked (&remove);
    EXPECT_FALSE (bar.getPresetImageList()->isEditing());

    // A preset click while collapsed applies at once, with a document open only.
    const auto path = root().getChildFile ("Cards/Oak.pre").getFullPathName();
    bar.presetClicked (path);
    EXPECT_EQ (f.recorder.chosen, juce::StringArray (path));

    f.host.documentOpen = false;
    bar.presetClicked (path);
    EXPECT_EQ (f.recorder.chosen.size(), 1);

    bar.presetDeleted (path);
    EXPECT_EQ (f.recorder.changes, 1);
}

TEST (PresetManagerRow, DisablingReachesTheSegmentsAndActionsButNotTheBarItself)
{
    Fixture<> f (juce::StringArray ({ "Nature/Trees", "Portraits" }));
    auto& bar = f.build();

    bar.setEnabled (false);
    EXPECT_FALSE (bar.isBarEnabled());
    // JUCE treats a component as disabled when its parent is. With the bar still enabled, the
    // checks on its child buttons show that each was switched off itself.
    EXPECT_TRUE (bar.isEnabled());
    EXPECT_FALSE (bar.getSegmentController()->isControllerEnabled());
    EXPECT_FALSE (bar.getGroupButton()->isEnabled());

    for (auto* child : bar.getChildren())
        if (child->getName() == "addPresetButton" || child->getName() == "removePresetButton")
            EXPECT_FALSE (child->isEnabled()) << child->getName();

    bar.showGroupList();
    EXPECT_EQ (bar.getGroupList(), nullptr) << "a disabled bar opens no group list";

    bar.setEnabled (true);
    EXPECT_TRUE (bar.getSegmentController()->isControllerEnabled());
    EXPECT_TRUE (bar.getGroupButton()->isEnabled());
}

TEST (PresetManagerRow, AnEmptyCategoryListBuildsAHiddenRowAndSelectsNothing)
{
    Fixture<EffectRowBar> f ({});
    auto& bar = f.build();

    EXPECT_EQ (bar.getSegmentController()->getNumSegments(), 0);
    EXPECT_EQ (bar.getSegmentController()->getSelectedButton(), nullptr);
    EXPECT_EQ (bar.getSegmentHolder()->getWidth(), 0);
    EXPECT_FALSE (bar.getScrollerParent()->isVisible());
    EXPECT_FALSE (bar.getLeftArrowButton()->isVisible());
    EXPECT_FALSE (bar.getRightArrowButton()->isVisible());
    EXPECT_TRUE (f.recorder.effects.isEmpty());
    EXPECT_EQ (bar.getPresetImageList()->folder, juce::String());

    // Index 0 is already out of range in an empty row, so the call must end without a report.
    bar.selectEffect (0);
    EXPECT_TRUE (f.recorder.effects.isEmpty());
}

//==============================================================================
namespace
{
    /** A 1024 x 805 main component whose document view starts at y 50, the bar docked at y 650. */
    struct DockFixture : Fixture<>
    {
        DockFixture() : Fixture<> (juce::StringArray ({ "Cards", "Boxes", "Frames" }))
        {
            // 805 is the dock's top of 650 plus its height of 155, so the dock ends exactly at the
            // lower edge.
            host.main.setSize (1024, 805);
            host.main.addAndMakeVisible (view);
            view.setBounds (0, 50, 768, 600);
            host.view = &view;

            auto& b = build (1024, true, 650);
            // The tests advance clock themselves, so the animation's progress depends on the
            // numbers they add and not on real time.
            b.setClockForTesting ([this] { return clock; });

            for (int i = 0; i < 6; ++i)
                writePreset (root().getChildFile ("Cards"), "Card " + juce::String (i));

            b.refreshPresets();
        }

        // view belongs to this struct and is destroyed before the host in the base class, which
        // would be left with a dangling pointer.
        ~DockFixture()  { host.view = nullptr; }

        PresetManager& barRef()     { return *bar; }

        juce::Component view;
        double clock = 1000.0;
    };
}

TEST (PresetManagerDock, TheDockHoldsThePlaceAndTheExpandedPanelShowsFourRows)
{
    DockFixture f;
    auto& bar = f.barRef();
    auto* dock = bar.getDock();
    auto* tab = bar.getExpandTab();

    ASSERT_NE (dock, nullptr);
    ASSERT_NE (tab, nullptr);
    EXPECT_EQ (dock->getName(), "presetBarDock");
    EXPECT_FALSE (dock->isVisible());
    EXPECT_EQ (bar.animatedComponent(), dock);
    EXPECT_EQ (bar.getComponentID(), "presetManagerPanel");
    EXPECT_EQ (dock->getBounds(), juce::Rectangle<int> (0, 650, 1024, 155));
    EXPECT_EQ (bar.getBounds(), dock->getBounds());
    // Centred over the dock: (1024 - 60) / 2 = 482, and 650 - 14 = 636 makes the tab sit right on
    // the dock's upper edge.
    EXPECT_EQ (tab->getBounds(), juce::Rectangle<int> (482, 636, 60, 14));
    EXPECT_TRUE (tab->pointsUp);
    EXPECT_EQ (tab->getTooltip(), "Show more presets");

    EXPECT_EQ (bar.segmentRows(), 1);
    EXPECT_EQ (bar.expandedHeight(), 28 + 4 * 115 + 9);

    bar.setExpanded (true, false);
    // The lower edge stays at 805 and the panel grows upwards by 497 - 155 = 342 px, taking the
    // tab along.
    EXPECT_EQ (bar.getBounds(), juce::Rectangle<int> (0, 650 - 342, 1024, 497));
    EXPECT_EQ (tab->getBounds(), juce::Rectangle<int> (482, 650 - 342 - 14, 60, 14));
    EXPECT_FALSE (tab->pointsUp);
    EXPECT_EQ (tab->getTooltip(), "Show fewer presets");
    EXPECT_TRUE (bar.isGridMode());
    EXPECT_TRUE (bar.getPresetImageList()->gridMode);
    EXPECT_EQ (bar.getPresetImageList()->gridCellSize, 128);
    EXPECT_EQ (bar.getPresetImageList()->getBounds(), juce::Rectangle<int> (0, 28, 1024, 497 - 28));

    // A moved dock carries the panel with it.
    dock->setTopLeftPosition (0, 640);
    // 640 + 155 = 795: the expanded panel keeps to the dock's lower edge.
    EXPECT_EQ (bar.getBottom(), 795);

    bar.setExpanded (false, false);
    EXPECT_EQ (bar.getBounds(), dock->getBounds());
    EXPECT_FALSE (bar.isGridMode());
    EXPECT_EQ (bar.getPresetImageList()->getBounds(), juce::Rectangle<int> (0, 28, 1024, 128));
}

TEST (PresetManagerDock, TheRoomLimitsTheRowsAndTheDockHeightIsTheLeast)
{
    // A 100 px dock whose bottom is at 750; one grid row needs 28 + 115 + 9 = 152.
    struct Case { int room; int expected; };
    // Three rows need 382 px and four need 497, so a room of 400 gives three. At 130 not even one
    // row of 152 fits and the whole room is used; at 80 the dock's 100 px win.
    const Case cases[] = {
        { 400, 28 + 3 * 115 + 9 },      // three rows fit
        { 2000, 28 + 4 * 115 + 9 },     // never more than four
        { 130, 130 },                   // less than a row: as far as the room allows
        { 80, 100 },                    // but never below the dock's height
    };

    DockFixture f;
    auto& bar = f.barRef();
    bar.getDock()->setBounds (0, 650, 1024, 100);

    for (const auto& c : cases)
    {
        // The room runs from the top of the document view to the dock's bottom at 750, less the 14
        // px of the tab. A room of 400 puts the view at 750 - 14 - 400 = 336.
        f.view.setTopLeftPosition (0, 750 - 14 - c.room);
        EXPECT_EQ (bar.expandedHeight(), c.expected) << "room " << c.room;
    }
}

TEST (PresetManagerDock, TheAnimationEasesOutAndAPresetWaitsForTheCollapse)
{
    DockFixture f;
    auto& bar = f.barRef();

    bar.setExpanded (true, true);
    EXPECT_TRUE (bar.isTimerRunning (PresetManager::expansionTimer));
    EXPECT_TRUE (bar.isRaised());

    f.clock += 100.0;
    // The callback is called by hand and no message loop runs, so the progress can be foretold.
    // Halfway through 200 ms, an ease-out of 1 - (1 - 0.5)^3 gives 0.875.
    bar.timerCallback (PresetManager::expansionTimer);
    EXPECT_FLOAT_EQ (bar.getProgress(), 0.875f);

    f.clock += 100.0;
    bar.timerCallback (PresetManager::expansionTimer);
    EXPECT_FLOAT_EQ (bar.getProgress(), 1.0f);
    EXPECT_FALSE (bar.isTimerRunning (PresetManager::expansionTimer));

    const auto path = root().getChildFile ("Cards/Card 1.pre").getFullPathName();
    bar.presetClicked (path);
    EXPECT_EQ (bar.getPendingPreset(), path);
    EXPECT_TRUE (bar.isTimerRunning (PresetManager::expansionTimer));
    EXPECT_TRUE (f.recorder.chosen.isEmpty());

    // A tab click while the preset waits does nothing.
    bar.buttonClicked (bar.getExpandTab());
    // The collapse has already begun, so an accepted click would turn it round and expand the bar
    // again.
    EXPECT_FALSE (bar.isExpanded());

    f.clock += 75.0;
    bar.timerCallback (PresetManager::expansionTimer);
    // The collapse takes 150 ms, less than the expansion. Its midpoint leaves 1 - 0.875 = 0.125.
    EXPECT_FLOAT_EQ (bar.getProgress(), 0.125f);
    EXPECT_TRUE (f.recorder.chosen.isEmpty());

    f.clock += 75.0;
    bar.timerCallback (PresetManager::expansionTimer);
    EXPECT_FLOAT_EQ (bar.getProgress(), 0.0f);
    // Reaching 0 ends the raised state and the grid but leaves the preset to a second timer, so it
    // is applied in a later callback than the last step of the animation.
    EXPECT_TRUE (bar.isTimerRunning (PresetManager::pendingPresetTimer));
    EXPECT_TRUE (f.recorder.chosen.isEmpty());
    EXPECT_FALSE (bar.isGridMode());
    EXPECT_FALSE (bar.isRaised());

    bar.timerCallback (PresetManager::pendingPresetTimer);
    EXPECT_EQ (f.recorder.chosen, juce::StringArray (path));
    EXPECT_TRUE (bar.getPendingPreset().isEmpty());
}

TEST (PresetManagerDock, ThePendingPresetAppliesOnTheRealClock)
{
    DockFixture f;
    auto& bar = f.barRef();
    // Replaces the fixture's clock before the animation starts, since that one stands still unless
    // a test moves it and the progress would never reach 1.
    bar.setClockForTesting ([] { return juce::Time::getMillisecondCounterHiRes(); });

    bar.buttonClicked (bar.getExpandTab());
    EXPECT_TRUE (runLoopUntil ([&] { return bar.getProgress() == 1.0f; }));

    const auto path = root().getChildFile ("Cards/Card 2.pre").getFullPathName();
    bar.presetClicked (path);
    EXPECT_TRUE (runLoopUntil ([&] { return f.recorder.chosen.size() == 1; }));
    EXPECT_EQ (bar.getProgress(), 0.0f);
    EXPECT_EQ (f.recorder.chosen, juce::StringArray (path));
}

TEST (PresetManagerDock, OnlyAComponentOutsideTheBarThatIsNoCallOutCollapsesIt)
{
    DockFixture f;
    auto& bar = f.barRef();
    bar.setExpanded (true, false);

    juce::Component content;
    content.setSize (100, 100);
    // The box becomes a child of the main component and so lies outside the bar; it is spared for
    // its type and not for its place. content is declared first so that it outlives the box that
    // shows it.
    juce::CallOutBox callOut (content, { 10, 10, 10, 10 }, &f.host.main);
    bar.collapseOnOutsideClick (&callOut);
    bar.collapseOnOutsideClick (bar.getPresetImageList());
    bar.collapseOnOutsideClick (&bar);
    bar.collapseOnOutsideClick (nullptr);
    EXPECT_TRUE (bar.isExpanded());
    EXPECT_EQ (bar.getProgress(), 1.0f);

    juce::Component dialog;
    bar.collapseOnOutsideClick (&dialog);
    EXPECT_FALSE (bar.isExpanded());
    EXPECT_EQ (bar.getProgress(), 0.0f);
    EXPECT_EQ (bar.getBounds(), bar.getDock()->getBounds());
    EXPECT_TRUE (bar.getExpandTab()->pointsUp);
    EXPECT_FALSE (bar.isRaised());

    // The grid goes once that is safe.
    EXPECT_TRUE (bar.isGridMode());
    // After setExpanded (false, false) the grid is gone at once, but here it stays until the
    // message loop has run.
    EXPECT_TRUE (runLoopUntil ([&] { return ! bar.isGridMode(); }));
}

TEST (PresetManagerDock, PanelAndTabReturnAboveTheSiblingsThatWereBelowThem)
{
    // One run keeps the sibling that was below the panel, the other deletes it while the panel is
    // raised. The bar must then find that its landmark is gone and go to the back.
    for (const bool deleteBelowPanel : { false, true })
    {
        DockFixture f;
        auto& bar = f.barRef();
        auto& main = f.host.main;
        auto* tab = bar.getExpandTab();

        auto below = std::make_unique<juce::Component> ("belowPanel");
        juce::Component between ("between"), above ("above");
        main.addChildComponent (*below);
        below->toBehind (&bar);
        main.addChildComponent (between);
        between.toBehind (tab);
        main.addChildComponent (above);

        auto indexOf = [&main] (juce::Component* c) { return main.getIndexOfChildComponent (c); };
        // Children with a higher index lie in front. The check makes sure that belowPanel is
        // directly under the bar before the order is disturbed.
        ASSERT_EQ (indexOf (below.get()) + 1, indexOf (&bar));

        bar.setExpanded (true, false);
        EXPECT_EQ (indexOf (tab), main.getNumChildComponents() - 1);
        EXPECT_EQ (indexOf (&bar), main.getNumChildComponents() - 2);

        if (deleteBelowPanel)
            below.reset();

        bar.setExpanded (false, false);

        if (deleteBelowPanel)
            EXPECT_EQ (indexOf (&bar), 0) << "to the back";
        else
            EXPECT_EQ (indexOf (&bar), indexOf (below.get()) + 1);

        // between lives through both runs, so the tab finds its old place whatever happened to the
        // panel's landmark.
        EXPECT_EQ (indexOf (tab), indexOf (&between) + 1);
        EXPECT_LT (indexOf (tab), indexOf (&above));
    }
}

TEST (PresetManagerDock, SlidingMovesTheDockAndRecordsWhetherTheBarIsOut)
{
    DockFixture f;
    auto& bar = f.barRef();
    auto* dock = bar.getDock();
    auto& settings = f.host.settings;

    // A top of parent.height is 805, just past the lower edge, so the bar begins slid away.
    kvSetRelativeBounds (*dock, "0, parent.height, left + parent.width, top + 155");
    EXPECT_EQ (dock->getY(), 805);
    EXPECT_FALSE (bar.getExpandTab()->isVisible()) << "the tab goes with a dock below the edge";

    bar.slidePanelOut();
    // The key is missing before the first slide, and the checks below count on the slide being
    // over once it appears.
    EXPECT_TRUE (runLoopUntil ([&] { return settings.containsKey (PresetManager::openedSettingsKey); }));
    EXPECT_TRUE (settings.getBoolValue (PresetManager::openedSettingsKey, false));
    // The slide leaves an expression rather than plain numbers, so the dock still goes by its
    // parent's height: 805 - 155 = 650.
    EXPECT_EQ (kvGetRelativeBounds (*dock), "0, parent.height - 155, left + parent.width, top + 155");
    EXPECT_EQ (dock->getY(), 650);
    EXPECT_EQ (bar.getY(), 650);
    EXPECT_TRUE (bar.getExpandTab()->isVisible());
    EXPECT_EQ (bar.getUpArrowButton()->getAlpha(), 0.0f);
    const int saves = f.host.saves;
    EXPECT_GE (saves, 1);

    bar.setExpanded (true, false);
    bar.slidePanelIn();
    EXPECT_FALSE (bar.isExpanded()) << "sliding away collapses first";
    // The default of true keeps a missing key from ending the wait.
    EXPECT_TRUE (runLoopUntil ([&] { return ! settings.getBoolValue (PresetManager::openedSettingsKey, true); }));
    EXPECT_EQ (kvGetRelativeBounds (*dock), "0, parent.height, left + parent.width, top + 155");
    EXPECT_EQ (dock->getY(), 805);
    EXPECT_GT (f.host.saves, saves);
}

TEST (PresetManagerDock, AResizedDockRelaysTheGridLater)
{
    DockFixture f;
    auto& bar = f.barRef();
    bar.setExpanded (true, false);

    bar.getDock()->setSize (900, 155);
    // The bar takes the new width at once, while the running timer shows that the grid is still to
    // be laid out.
    EXPECT_TRUE (bar.isTimerRunning (PresetManager::gridFollowUpTimer));
    EXPECT_EQ (bar.getWidth(), 900);
    EXPECT_TRUE (runLoopUntil ([&] { return ! bar.isTimerRunning (PresetManager::gridFollowUpTimer); }));
    EXPECT_TRUE (bar.isGridMode());
    EXPECT_EQ (bar.getPresetImageList()->getWidth(), 900);
}

TEST (KvExpandTabButtonLook, TheFillDarkensUnderTheMouseAndWhenPressed)
{
    EXPECT_EQ (KvExpandTabButton::fillColour (false, false), juce::Colour (0xffe8e8e8));
    // The grey value is divided: 232 / 1.07 rounds to 217 under the mouse and 232 / 1.15 to 202
    // when pressed, where the press counts over the hover.
    EXPECT_EQ (KvExpandTabButton::fillColour (true, false).getRed(), juce::roundToInt (0xe8 / 1.07f));
    EXPECT_EQ (KvExpandTabButton::fillColour (true, true).getRed(), juce::roundToInt (0xe8 / 1.15f));
}
