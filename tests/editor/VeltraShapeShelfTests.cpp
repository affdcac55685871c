/*
 * Drives the design editor's shape shelf through its own members, with a made-up stamp pack and
 * user folders that belong to the test. A test builds a ShelfFixture, stores the settings or shape
 * files the shelf should find, and then calls open(); those that wait for the library or read
 * alerts also call showOnScreen(). After that it calls the shelf's handlers directly and compares
 * layout, settings, files and alerts. Library loads and imports finish in the background, so their
 * effects are awaited with the message loop running. In the user list item 0 is the import tile,
 * so shapes count from 1.
 */
#include <gtest/gtest.h>

#include "design/layer/VeltraStampCategories.h"
#include "editor/DesignEditorTestSupport.h"
#include "editor/StampPackTestSupport.h"
#include "editor/UserShapesTestSupport.h"
#include "platform/KvFileTrash.h"
#include "support/MouseEventSupport.h"
#include "support/VeltraTestSupport.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/dialogs/KvAlertComponent.h"
#include "widgets/popups/KvPopoverComboBox.h"

#include <cstdlib>

namespace
{
    using Shelf = VeltraDesignEditor::ShapeShelf;
    using StampPackTest::ScopedStampPack;

    /** Twelve categories (13 tabs with User Shapes), "Essentials" first. */
    std::vector<std::pair<juce::String, int>> twelveGroups()
    {
        // Tests rely on this order: Essentials is tab 0, Animals tab 1, and User Shapes follows
        // the twelve groups as tab 12.
        std::vector<std::pair<juce::String, int>> groups { { "Essentials", 3 } };
        for (auto name : { "Animals", "Birds", "Cars", "Dogs", "Eggs", "Flowers", "Gems", "Hearts", "Insects", "Jewels", "Kites" })
            groups.push_back ({ name, 2 });
        return groups;
    }

    /** Points the configuration, cache and data folders of this test's process at its own folder. */
    struct ScopedFolders
    {
        // Environment variables hold for the whole process, so they must be set before the editor
        // looks up its folders. The last argument of setenv replaces a value left by an earlier
        // test. The library folder is created here so that tests can put shapes in it before the
        // editor opens.
        explicit ScopedFolders (const juce::String& name) : root (VeltraTest::freshFolder (name))
        {
            for (auto [variable, child] : { std::pair { "XDG_CONFIG_HOME", "config" }, { "XDG_CACHE_HOME", "cache" },
                                            { "XDG_DATA_HOME", "data" } })
                ::setenv (variable, root.getChildFile (child).getFullPathName().toRawUTF8(), 1);

            library().createDirectory();
        }

        juce::File library() const      { return root.getChildFile ("config/Quor Veltra Studio/User Shapes"); }
        // Files moved to the Trash land in Trash/files below the data folder, which is why
        // XDG_DATA_HOME is redirected too.
        juce::File trashed (const juce::String& name) const { return root.getChildFile ("data/Trash/files").getChildFile (name); }

        juce::File root;
    };

    // Refuses each move and counts the attempts, so a test can tell a refused deletion from one
    // that was never tried.
    class FailingTrash : public KvFileTrash
    {
    public:
        bool moveToTrash (const juce::File&) override   { ++calls; return false; }
        int calls = 0;
    };

    struct ShelfFixture
    {
        explicit ShelfFixture (const juce::String& name, std::vector<std::pair<juce::String, int>> groups = twelveGroups())
            : folders (name), pack (groups)
        {
            // The pack has to be in place before open(), because the shelf builds its tabs from
            // it.
            pack.install();
        }

        ~ShelfFixture()
        {
            // A test may end without having opened the editor. If it did open one, the window has
            // to let go of the editor component before that is deleted.
            if (editor != nullptr)
            {
                window.removeChildComponent (editor->editor.get());
                window.removeFromDesktop();
                editor.reset();
            }

            // The override is shared by all tests, and the function stored in it may refer to a
            // local variable of the test that set it, so it must not outlive the fixture.
            VeltraDesignEditor::clockOverride() = nullptr;
        }

        /** Builds the editor; settings stored before this are what its shelf reads. */
        void open()
        {
            // The shelf chooses its tab from the stored settings while it is built, so a value
            // stored later needs a new Shelf to be seen.
            editor = std::make_unique<DesignEditorTest::Fixture>();
            editor->open (VeltraDesign());
        }

        void showOnScreen()
        {
            window.setBounds (0, 0, 1200, 800);
            window.addToDesktop (0);
            window.setVisible (true);
            window.addAndMakeVisible (*editor->editor);
        }

        Shelf& shelf()      { return *editor->editor->shapeShelf; }
        // User Shapes is the last tab, after the stamp categories.
        int userTab()       { return (int) shelf().tabs.size() - 1; }

        /** The alerts with this ID over the host's main component, and their messages. */
        juce::StringArray alerts (const juce::String& id)
        {
            // The ID sits on the alert and the text on a paint component inside it. Each open
            // alert adds its message, so the size of the list tells how many alerts are up,
            // including repeated ones.
            juce::StringArray messages;
            for (auto* child : editor->host.main.getChildren())
                if (child->getComponentID() == id)
                    for (auto* part : child->getChildren())
                        if (auto* text = dynamic_cast<KvAlertPaintComponent*> (part))
                            messages.add (text->message);
            return messages;
        }

        void closeAlerts()
        {
            // This empties the main component altogether, not just of alerts, so tests call it
            // last, when they have read what they need.
            kvDeleteAllChildren (editor->host.main);
        }

        // Entry 0 here is item 1 of the list, behind the import tile.
        const std::vector<VeltraUserShapes::Entry>& entries()   { return shelf().userList->getEntries(); }

        bool loadedWith (size_t count)
        {
            // The flag matters for a count of 0: the list is also empty before the first load has
            // finished, and the size alone would be satisfied too early.
            return DesignEditorTest::runUntil ([&] { return shelf().libraryLoaded && entries().size() == count; });
        }

        // Members are built in this order, so the folders are redirected before the pack and the
        // editor exist, and they are destroyed in reverse.
        ScopedFolders folders;
        ScopedStampPack pack;
        std::unique_ptr<DesignEditorTest::Fixture> editor;
        juce::Component window;
    };

    void writeShape (const juce::File& file, const juce::String& body = "<rect x=\"10\" y=\"10\" width=\"80\" height=\"80\"/>")
    {
        // A failed ASSERT returns from this helper only; the test that called it carries on.
        ASSERT_TRUE (file.replaceWithText (UserShapesTest::svg (body)));
    }
}

//==============================================================================
TEST (ShapeShelfLayout, TabRowsListTopAndTheWidthsWhereTabsStack)
{
    ShelfFixture f ("shelf-tab-rows");
    f.open();
    auto& shelf = f.shelf();
    ASSERT_EQ (shelf.tabs.size(), 13u);

    // Of these arguments 500 is the width, 156 the collapsed height, 600 the top and 58 the
    // highest point the shelf may grow to. The bottom edge, 600 + 156 = 756, stays put when the
    // shelf expands.
    shelf.place (0, 500, 156, 600, 58);
    shelf.showTab (0, false);
    shelf.setExpanded (true, false);
    EXPECT_EQ (shelf.tabRows(), 5);
    EXPECT_EQ (shelf.stampList->getY(), 164);
    EXPECT_EQ (shelf.getBottom(), 756);

    // The delete-mode button takes 38 pixels on the User Shapes tab.
    struct Case { int width; bool userShapes; int rows; };
    // The rows follow from whole tabs of 150 pixels beside the 41-pixel menu button. At 341 there
    // are 300 pixels left, two tabs to a row and 7 rows for 13 tabs; at 340 only one fits, giving
    // 13 rows. At 190 not even one fits, but a row still holds one. On User Shapes the limits move
    // up by 38, from 341 to 379.
    const Case cases[] {
        { 190, false, 13 }, { 191, false, 13 }, { 340, false, 13 }, { 341, false, 7 },
        { 228, true, 13 },  { 229, true, 13 },  { 378, true, 13 },  { 379, true, 7 },
        { 1200, false, 2 },
    };

    for (const auto& c : cases)
    {
        // Collapses without animation first, so that each case starts from the same state and
        // expands at its own width.
        shelf.setExpanded (false, false);
        shelf.place (0, c.width, 156, 600, 58);
        shelf.showTab (c.userShapes ? f.userTab() : 0, false);
        shelf.setExpanded (true, false);
        EXPECT_EQ (shelf.tabRows(), c.rows) << c.width << (c.userShapes ? " user shapes" : " stamps");
        // Each tab row is 30 pixels high and 14 pixels lie above the first.
        EXPECT_EQ (shelf.stampList->getY(), 30 * c.rows + 14) << c.width;
    }
}

TEST (ShapeShelfLayout, TheExpandedHeightStaysBetweenTheFloorAndTheTopLimit)
{
    ShelfFixture f ("shelf-heights");
    f.open();
    auto& shelf = f.shelf();
    shelf.showTab (0, false);

    // 500 wide: five tab rows (150), thumbnail rows 121 apart, 24 below; the bottom edge at 756.
    struct Case { int topLimit; int height; };
    // The room is 756 less the top limit, and n thumbnail rows need 150 + 24 + 121n. A limit of
    // 356 leaves 400, enough for one row (295) but not two (416). A limit of 56 leaves 700, enough
    // for four (658). At 556 the 200 pixels of room are below 295, so the shelf takes all 200.
    const Case cases[] {
        { 656, 156 },      // less room than the floor: the floor
        { 600, 156 },      // exactly the floor
        { 556, 200 },      // one row does not fit: as high as the limit allows
        { 356, 295 },      // one row of thumbnails
        { 56, 658 },       // four rows
        { -244, 658 },     // room for six: never more than four
    };

    for (const auto& c : cases)
    {
        shelf.setExpanded (false, false);
        shelf.place (0, 500, 156, 600, c.topLimit);
        shelf.setExpanded (true, false);
        EXPECT_EQ (shelf.expandedHeight(), c.height) << c.topLimit;
        EXPECT_EQ (shelf.getHeight(), c.height) << c.topLimit;
        EXPECT_EQ (shelf.getBottom(), 756) << c.topLimit;
    }

    // A shelf narrower than a thumbnail row still lays its grid out 180 wide.
    shelf.setExpanded (false, false);
    // The list is as narrow as the shelf, while the content it scrolls keeps the width of one
    // 180-pixel column.
    shelf.place (0, 120, 156, 600, 58);
    shelf.setExpanded (true, false);
    EXPECT_EQ (shelf.stampList->getWidth(), 120);
    EXPECT_EQ (shelf.stampList->getColumns(), 1);
    EXPECT_EQ (shelf.stampList->getScroller()->getViewedComponent()->getWidth(), 180);
}

TEST (ShapeShelfLayout, CollapsedTabsThatOverflowMakeRoomForArrowsShownOnlyWhereTheStripGoesOn)
{
    ShelfFixture f ("shelf-arrows");
    f.open();
    auto& shelf = f.shelf();
    shelf.place (0, 400, 156, 600, 58);
    shelf.showTab (0, false);

    // 13 tabs of 180 beside the 41-pixel menu button.
    EXPECT_EQ (shelf.tabHost->getWidth(), 13 * 180);
    // The strip needs 2340 pixels and has 359 beside the menu button, so 26 are set aside at each
    // end for an arrow. The inset is there even while an arrow is hidden, so the strip does not
    // shift when one appears.
    EXPECT_EQ (shelf.tabScroller->getBounds(), juce::Rectangle<int> (41 + 26, 14, 400 - 41 - 52, 30));
    EXPECT_FALSE (shelf.leftArrow->isVisible());
    EXPECT_TRUE (shelf.rightArrow->isVisible());

    // Scrolls to the far end, where nothing more follows on the right.
    shelf.tabScroller->setViewPosition (13 * 180 - shelf.tabScroller->getViewWidth(), 0);
    EXPECT_TRUE (shelf.leftArrow->isVisible());
    EXPECT_FALSE (shelf.rightArrow->isVisible());

    // Wide enough for every tab: no inset and no arrows.
    shelf.place (0, 41 + 13 * 180, 156, 600, 58);
    // At exactly 41 + 2340 pixels the tabs just fit, so the strip starts right beside the menu
    // button.
    EXPECT_EQ (shelf.tabScroller->getX(), 41);
    EXPECT_FALSE (shelf.leftArrow->isVisible());
    EXPECT_FALSE (shelf.rightArrow->isVisible());
}

TEST (ShapeShelfLayout, BothAnimationsKeepTheBottomEdgeAndLandExactly)
{
    ShelfFixture f ("shelf-animation");
    f.open();
    auto& shelf = f.shelf();
    double now = 1000.0;
    // The shelf reads the time from this variable, and the test calls animationStep itself, so the
    // heights do not depend on how fast the machine is.
    VeltraDesignEditor::clockOverride() = [&now] { return now; };
    shelf.place (0, 900, 156, 500, 58);
    shelf.showTab (0, false);
    const auto bottom = shelf.getBottom();

    shelf.setExpanded (true, true);
    EXPECT_TRUE (shelf.expandedLayout);
    EXPECT_TRUE (shelf.animationTimer.isTimerRunning());
    const auto full = shelf.expandedHeight();
    ASSERT_GT (full, 156);
    int last = shelf.getHeight();

    // Opening takes 200 ms. At each step the shelf may only grow, and its bottom edge must not
    // move by even a pixel.
    for (now = 1000.0; now < 1200.0; now += 16.0)
    {
        shelf.animationStep();
        EXPECT_EQ (shelf.getBottom(), bottom) << now;
        EXPECT_GE (shelf.getHeight(), last) << now;
        last = shelf.getHeight();
    }

    // Half the time gives seven eighths of the way: the ease is cubic.
    shelf.setExpanded (false, false);
    shelf.setExpanded (true, true);
    now = 1000.0 + 100.0;
    // The loop above left the clock at 1208, so the start is put back to 1000 by hand. Then 100 of
    // 200 ms have passed, and 1 - 0.5 cubed is 0.875.
    shelf.startTime = 1000.0;
    shelf.animationStep();
    EXPECT_EQ (shelf.getHeight(), 156 + juce::roundToInt ((float) (full - 156) * 0.875f));

    // At the full 200 ms the height must be exact rather than rounded near it, and the timer must
    // stop.
    now = 1200.0;
    shelf.animationStep();
    EXPECT_EQ (shelf.getHeight(), full);
    EXPECT_EQ (shelf.progress, 1.0f);
    EXPECT_FALSE (shelf.animationTimer.isTimerRunning());

    now = 2000.0;
    shelf.setExpanded (false, true);
    EXPECT_TRUE (shelf.expandedLayout);     // the grid stays until the shelf is down
    last = shelf.getHeight();

    // Closing takes 150 ms, and the height may only shrink on the way.
    for (now = 2000.0; now < 2150.0; now += 16.0)
    {
        shelf.animationStep();
        EXPECT_EQ (shelf.getBottom(), bottom) << now;
        EXPECT_LE (shelf.getHeight(), last) << now;
        last = shelf.getHeight();
    }

    // Only the step that reaches the end switches to the collapsed layout. The list then starts at
    // 44: 14 pixels plus a single 30-pixel tab row.
    now = 2150.0;
    shelf.animationStep();
    EXPECT_EQ (shelf.getHeight(), 156);
    EXPECT_EQ (shelf.getBottom(), bottom);
    EXPECT_FALSE (shelf.expandedLayout);
    EXPECT_FALSE (shelf.animationTimer.isTimerRunning());
    EXPECT_EQ (shelf.stampList->getY(), 44);
}

//==============================================================================
TEST (ShapeShelf, TheStoredTabIsShownAndAnUnknownOneGivesTheFirst)
{
    ShelfFixture f ("shelf-stored-tab");
    f.open();
    // Finds the tab by its key. A missing category gives -1, which the assertion below rejects
    // along with tab 0, the fallback that the unknown names are expected to show.
    const auto animals = [&]
    {
        for (int i = 0; i < (int) f.shelf().tabs.size(); ++i)
            if (f.shelf().tabs[(size_t) i].key == "Animals")
                return i;
        return -1;
    }();
    ASSERT_GT (animals, 0);

    struct Case { const char* stored; int tab; };
    // Whatever follows "User Shapes/" is ignored and the User Shapes tab is shown. Category names
    // must match in case, so "animals" gives the first tab just like a name that does not exist.
    const Case cases[] {
        { "Animals", animals },
        { "User Shapes", 12 },
        { "User Shapes/x", 12 },
        { "User Shapes/folder/star.svg", 12 },
        { "animals", 0 },
        { "Nowhere", 0 },
        { "", 0 },
    };

    for (const auto& c : cases)
    {
        f.editor->host.settings.setValue (Shelf::settingsKey, c.stored);
        // A second shelf on the same editor reads the setting afresh, since the first one did so
        // when the editor opened.
        Shelf shelf (*f.editor->editor);
        EXPECT_EQ (shelf.currentTab, c.tab) << c.stored;
        EXPECT_EQ (shelf.userList->isVisible(), c.tab == 12) << c.stored;
        EXPECT_EQ (shelf.stampList->isVisible(), c.tab != 12) << c.stored;
        EXPECT_EQ (f.editor->host.settings.getValue (Shelf::settingsKey), c.stored) << "showing is not choosing";
    }
}

TEST (ShapeShelf, AClickThatEndsADragOfTheTabStripChangesNothing)
{
    ShelfFixture f ("shelf-drag");
    f.open();
    auto& shelf = f.shelf();
    shelf.place (0, 700, 156, 600, 58);
    ASSERT_EQ (shelf.currentTab, 0);
    auto& host = *shelf.tabHost;
    auto* third = shelf.segments->getSegment (3);
    ASSERT_NE (third, nullptr);

    // Press, drag the strip along, release over the fourth tab.
    shelf.tabScroller->mouseDown (VeltraTest::mouseAt (host, { 400.0f, 15.0f }));
    // The handlers are called directly, so the scroller and the drag watcher each have to be sent
    // the press and every move.
    shelf.tabDragWatch.mouseDown (VeltraTest::mouseAt (host, { 400.0f, 15.0f }));
    for (float x = 390.0f; x >= 200.0f; x -= 10.0f)
    {
        const auto drag = VeltraTest::mouseAt (host, { x, 15.0f }, { 400.0f, 15.0f });
        shelf.tabScroller->mouseDrag (drag);
        shelf.tabDragWatch.mouseDrag (drag);
    }
    ASSERT_TRUE (shelf.tabDragWatch.dragged);
    // A button still reports a click when the mouse is released over it. The shelf must ignore it
    // after a drag, which includes putting the strip's own selection back to tab 0 and storing
    // nothing.
    shelf.segments->buttonClicked (third);
    EXPECT_EQ (shelf.currentTab, 0);
    EXPECT_EQ (shelf.segments->getSelectedButton(), shelf.segments->getSegment (0));
    EXPECT_FALSE (f.editor->host.settings.containsKey (Shelf::settingsKey));

    // A plain click on it is a choice, and is remembered.
    shelf.tabDragWatch.mouseUp (VeltraTest::mouseAt (host, { 200.0f, 15.0f }));
    // The release and this new press end the drag, so the same button's next click counts as a
    // choice.
    shelf.tabDragWatch.mouseDown (VeltraTest::mouseAt (host, { 200.0f, 15.0f }));
    shelf.segments->buttonClicked (third);
    EXPECT_EQ (shelf.currentTab, 3);
    EXPECT_EQ (f.editor->host.settings.getValue (Shelf::settingsKey), shelf.tabs[3].key);
}

TEST (ShapeShelf, PickingAStampAsksTheEditorForItByAssetNameAndCollapses)
{
    ShelfFixture f ("shelf-stamp-pick");
    f.open();
    auto& shelf = f.shelf();

    struct Case { int tab; const char* asset; };
    // Item 1 is the second stamp of its group. Essentials stamps are asked for by their bare name,
    // those of other categories with the category and a slash in front.
    const Case cases[] { { 0, "Essentials 2" }, { 1, "Animals/Animals 2" } };

    for (const auto& c : cases)
    {
        shelf.showTab (c.tab, true);
        shelf.setExpanded (true, false);
        shelf.imageSelected (shelf.stampList.get(), 1);
        EXPECT_EQ (f.editor->editor->resourceRequest.name, c.asset);
        EXPECT_EQ (f.editor->editor->resourceRequest.group, "StampShapes");
        EXPECT_FALSE (shelf.isExpanded());
        EXPECT_TRUE (shelf.stampList->getHighlight()->isVisible());
        EXPECT_EQ (shelf.stampList->getSelectedIndex(), 1);
    }

    // A user list report while a stamp tab shows adds nothing.
    const auto before = f.editor->editor->resourceRequest.name;
    // The first call comes from the list that is not showing, the second has an index past the end
    // of the stamp list. Neither may start a request.
    shelf.imageSelected (shelf.userList.get(), 1);
    shelf.imageSelected (shelf.stampList.get(), 99);
    EXPECT_EQ (f.editor->editor->resourceRequest.name, before);
}

TEST (ShapeShelf, ProblemsAlertNamesTheFirstTwoAndIsShownOncePerList)
{
    const juce::StringArray five { "a.svg: broken.", "b.png: too large.", "c.gif: empty.", "d.svg: odd.", "e.svg: bad." };
    // Two of the five messages are quoted and the other three counted. With exactly two, the "And
    // ... more" part is left out.
    EXPECT_EQ (Shelf::problemsMessage (five),
               "Some shapes could not be used. a.svg: broken. b.png: too large. And 3 more. "
               "Correct them in User Shapes; the library refreshes automatically.");
    EXPECT_EQ (Shelf::problemsMessage ({ "a.svg: broken.", "b.png: too large." }),
               "Some shapes could not be used. a.svg: broken. b.png: too large. "
               "Correct them in User Shapes; the library refreshes automatically.");

    ShelfFixture f ("shelf-problems");
    f.open();
    f.showOnScreen();
    auto& shelf = f.shelf();
    // Waits for the first load to finish before messages are put into the shelf by hand.
    ASSERT_TRUE (f.loadedWith (0));

    shelf.library.messages = five;
    // The second call finds the list it has already reported and must stay silent.
    shelf.timerCallback();
    shelf.timerCallback();
    ASSERT_EQ (f.alerts ("designUserShapesIssuesAlert").size(), 1);
    EXPECT_EQ (f.alerts ("designUserShapesIssuesAlert")[0], Shelf::problemsMessage (five));

    // The four messages left were all reported before, but the list as a whole is different, so it
    // is announced again.
    auto changed = five;
    changed.remove (4);
    shelf.library.messages = changed;
    shelf.timerCallback();
    EXPECT_EQ (f.alerts ("designUserShapesIssuesAlert").size(), 2);

    // Never while the editor is hidden.
    f.editor->editor->setVisible (false);
    // The list now differs from the one reported last, yet the count of alerts has to stay at 2.
    shelf.library.messages = five;
    shelf.timerCallback();
    EXPECT_EQ (f.alerts ("designUserShapesIssuesAlert").size(), 2);
    f.closeAlerts();
}

TEST (ShapeShelf, AColourShapeWarnsOncePerRelativePathAndIsAdded)
{
    ShelfFixture f ("shelf-colour");
    const auto red = UserShapesTest::pngOf (UserShapesTest::disc (120, 120, juce::Colours::red, juce::Colours::white));
    // Both pictures have the same bytes and the same file name and differ only by folder, so the
    // relative path is all that tells them apart.
    ASSERT_TRUE (f.folders.library().getChildFile ("Red.png").replaceWithData (red.getData(), red.getSize()));
    ASSERT_TRUE (f.folders.library().getChildFile ("More").createDirectory());
    ASSERT_TRUE (f.folders.library().getChildFile ("More/Red.png").replaceWithData (red.getData(), red.getSize()));
    f.open();
    f.showOnScreen();
    auto& shelf = f.shelf();
    shelf.showTab (f.userTab(), false);
    ASSERT_TRUE (f.loadedWith (2));
    ASSERT_TRUE (f.entries()[0].hasColor);

    // Each pick adds an item to the design, five in all, but only the first pick of either path
    // warns: two alerts.
    for (int pick : { 1, 1, 2, 1, 2 })
        shelf.imageSelected (shelf.userList.get(), pick);

    const auto warnings = f.alerts ("designUserShapeColorAlert");
    ASSERT_EQ (warnings.size(), 2);
    EXPECT_EQ (warnings[0], "Red.png contains color. It has been converted to a single shape. "
                            "Black-and-white artwork gives the most predictable edges.");
    EXPECT_EQ (f.editor->editor->design.items.size(), 5u);
    EXPECT_EQ (f.editor->editor->design.items.back().name, "Red");
    f.closeAlerts();
}

TEST (ShapeShelf, TheThirdBadgeSendsTheThirdShapeToTheTrashAndAFailingTrashKeepsTheFile)
{
    ShelfFixture f ("shelf-delete");
    for (auto name : { "A.svg", "B.svg", "C.svg" })
        writeShape (f.folders.library().getChildFile (name));
    f.open();
    f.showOnScreen();
    auto& shelf = f.shelf();
    shelf.showTab (f.userTab(), false);
    ASSERT_TRUE (f.loadedWith (3));

    shelf.buttonClicked (shelf.deleteModeButton.get());
    ASSERT_TRUE (shelf.deleteMode);
    // Badges are stored from 0, while their names and the list items count from 1. Badge 2 is
    // therefore called "designUserShapeDelete3" and sits on item 3, because item 0 is the import
    // tile and has no badge.
    ASSERT_EQ (shelf.deleteBadges.size(), 3);
    auto* badge = shelf.deleteBadges[2];
    EXPECT_EQ (badge->getName(), "designUserShapeDelete3");
    EXPECT_TRUE (badge->isVisible());
    EXPECT_EQ (badge->getTooltip(), "Move C.svg to the Trash");
    EXPECT_EQ (badge->getParentComponent(), shelf.userList->getItemButton (3));

    // The file moves at once, and the item is disabled and its badge hidden before the library has
    // been read again, so the same shape cannot be deleted twice in the meantime. The list shrinks
    // to two entries only with the next load.
    shelf.buttonClicked (badge);
    EXPECT_FALSE (f.folders.library().getChildFile ("C.svg").exists());
    EXPECT_TRUE (f.folders.trashed ("C.svg").existsAsFile());
    EXPECT_FALSE (shelf.userList->getItemButton (3)->isEnabled());
    EXPECT_FALSE (badge->isVisible());
    ASSERT_TRUE (f.loadedWith (2));

    // Where the Trash refuses, the file stays and the user hears why.
    FailingTrash failing;
    // The shelf merely borrows its trash through a pointer, so a local object can stand in.
    shelf.trash = &failing;
    // Takes the index in the list, so 1 is A.svg, the first shape.
    shelf.deleteUserShape (1);
    EXPECT_EQ (failing.calls, 1);
    EXPECT_TRUE (f.folders.library().getChildFile ("A.svg").existsAsFile());
    EXPECT_TRUE (shelf.userList->getItemButton (1)->isEnabled());
    ASSERT_EQ (f.alerts ("designUserShapeDeleteAlert").size(), 1);
    EXPECT_EQ (f.alerts ("designUserShapeDeleteAlert")[0],
               "A.svg could not be deleted. Check the User Shapes folder permissions.");

    // Past the entries nothing happens.
    shelf.deleteUserShape (3);
    // Two shapes are left as items 1 and 2, so 3 is past the end and 0 is the import tile. The
    // call count shows that the trash was not asked for either.
    shelf.deleteUserShape (0);
    EXPECT_EQ (failing.calls, 1);
    f.closeAlerts();
}

TEST (ShapeShelf, AnEmptiedLibraryEndsDeleteModeAndSaysHowToStart)
{
    ShelfFixture f ("shelf-empty");
    writeShape (f.folders.library().getChildFile ("Only.svg"));
    f.open();
    f.showOnScreen();
    auto& shelf = f.shelf();
    shelf.showTab (f.userTab(), false);
    ASSERT_TRUE (f.loadedWith (1));
    EXPECT_FALSE (shelf.statusLabel->isVisible());

    shelf.setDeleteMode (true);
    // Badge 0 belongs to the only shape. Delete mode ends once the emptied library has been
    // loaded, and the toggle button has to follow it.
    shelf.buttonClicked (shelf.deleteBadges[0]);
    ASSERT_TRUE (f.loadedWith (0));
    EXPECT_FALSE (shelf.deleteMode);
    EXPECT_FALSE (shelf.deleteModeButton->getToggleState());
    EXPECT_TRUE (shelf.statusLabel->isVisible());
    EXPECT_EQ (shelf.statusLabel->getText(), "No user shapes yet. Import an SVG, PNG, JPEG or GIF.");
}

TEST (ShapeShelf, AnImportShowsImportingThenSelectsTheNewShapeOrAlertsItsError)
{
    ShelfFixture f ("shelf-import");
    f.open();
    f.showOnScreen();
    auto& shelf = f.shelf();
    shelf.showTab (0, false);
    ASSERT_TRUE (f.loadedWith (0));

    const auto outside = VeltraTest::freshFolder ("shelf-import-source").getChildFile ("Kite.svg");
    writeShape (outside, "<polygon points=\"50,0 100,50 50,100 0,50\"/>");
    shelf.showTab (f.userTab(), false);
    // Empty bytes make the import read the file itself. The importing state and the tile's label
    // change within this call, before there is a result.
    shelf.requestImport (outside, {});
    EXPECT_TRUE (shelf.importing);
    EXPECT_EQ (shelf.userLabels[0]->getText(), "Importing...");
    // Moves away to a stamp tab and stores that choice while the import runs. When it finishes,
    // the shelf has to return to User Shapes and store that tab instead.
    shelf.showTab (0, true);

    ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return ! shelf.importing && f.entries().size() == 1; }));
    EXPECT_EQ (shelf.currentTab, f.userTab());
    EXPECT_EQ (f.editor->host.settings.getValue (Shelf::settingsKey), "User Shapes");
    EXPECT_TRUE (f.folders.library().getChildFile ("Kite.svg").existsAsFile());
    EXPECT_EQ (shelf.userList->getSelectedIndex(), 1);
    EXPECT_TRUE (shelf.userList->getHighlight()->isVisible());
    EXPECT_EQ (shelf.userLabels[0]->getText(), "Import Graphic");

    // Bytes that hold no shape come back as an alert.
    const juce::String empty ("<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>");
    // No such file is written: the bytes are what gets imported, and the path lends its name to
    // the error message.
    shelf.requestImport (outside.getSiblingFile ("Nothing.svg"), StampPackTest::bytesOf (empty));
    ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return f.alerts ("designImportGraphicAlert").size() == 1; }));
    EXPECT_TRUE (f.alerts ("designImportGraphicAlert")[0].startsWith ("Nothing.svg: ")) << f.alerts ("designImportGraphicAlert")[0];
    EXPECT_FALSE (shelf.importing);
    // A failed import leaves the library with just the kite.
    EXPECT_EQ (f.entries().size(), 1u);
    f.closeAlerts();
}

TEST (ShapeShelf, TheImportTileAsksForAGraphicAndImportsTheChosenSvg)
{
    // Answers the file request on the spot instead of opening a dialog, and records what was
    // asked. Because the callback runs inside the call, the import has already been requested when
    // imageSelected returns.
    struct ChoosingHost : DesignEditorTest::Host
    {
        void chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& pattern,
                               std::function<void (const juce::File&)> chosen) override
        {
            asked.add (title + " | " + pattern);
            startFolder = start;
            chosen (answer);
        }

        juce::StringArray asked;
        juce::File startFolder, answer;
    };

    ShelfFixture f ("shelf-import-tile");
    f.open();
    f.showOnScreen();
    // Nothing here hands this host to the shelf. Building it after the fixture's own host is
    // enough for the file request to arrive here.
    ChoosingHost host;
    auto& shelf = f.shelf();
    shelf.showTab (f.userTab(), false);
    ASSERT_TRUE (f.loadedWith (0));

    const auto pictures = VeltraTest::freshFolder ("shelf-import-tile-pictures");
    host.answer = pictures.getChildFile ("Leaf.svg");
    writeShape (host.answer, "<ellipse cx=\"50\" cy=\"50\" rx=\"45\" ry=\"20\"/>");
    f.editor->editor->lastOpenDirectory = [pictures] { return pictures; };

    shelf.setExpanded (true, false);
    // Item 0 is the import tile, so picking it collapses the shelf and asks for a file instead of
    // adding a shape.
    shelf.imageSelected (shelf.userList.get(), 0);
    EXPECT_FALSE (shelf.isExpanded());
    ASSERT_EQ (host.asked.size(), 1);
    EXPECT_EQ (host.asked[0], "Import Graphic | *.png;*.jpg;*.jpeg;*.gif;*.svg");
    EXPECT_EQ (host.startFolder, pictures);
    EXPECT_TRUE (shelf.importing);

    // The tile asks nothing more while the import runs.
    shelf.imageSelected (shelf.userList.get(), 0);
    EXPECT_EQ (host.asked.size(), 1);

    ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return ! shelf.importing && f.entries().size() == 1; }));
    EXPECT_TRUE (f.folders.library().getChildFile ("Leaf.svg").existsAsFile());
    // An import copies: the chosen file stays where it was. It also fills just the library, and
    // the design gets no item until a shape is picked.
    EXPECT_TRUE (host.answer.existsAsFile());
    EXPECT_EQ (f.editor->editor->design.items.size(), 0u);
}

TEST (ShapeShelf, EachTabPickedFromTheStripOrTheListIsShownAndRemembered)
{
    ShelfFixture f ("shelf-each-tab");
    f.open();
    f.showOnScreen();
    auto& shelf = f.shelf();
    shelf.place (0, 700, 156, 600, 58);
    const int count = (int) shelf.tabs.size();
    ASSERT_EQ (count, 13);

    // Every way of choosing a tab has to leave the same state behind: the current tab, the strip's
    // selection, the stored key and which of the two lists is visible. For stamp tabs the first
    // item's name must start with the category's key, which proves that the list was refilled and
    // not just shown.
    const auto expectShown = [&] (int tab)
    {
        const auto& key = shelf.tabs[(size_t) tab].key;
        EXPECT_EQ (shelf.currentTab, tab);
        EXPECT_EQ (shelf.segments->getSelectedButton(), shelf.segments->getSegment (tab));
        EXPECT_EQ (f.editor->host.settings.getValue (Shelf::settingsKey), key);
        EXPECT_EQ (shelf.userList->isVisible(), tab == count - 1);
        EXPECT_EQ (shelf.stampList->isVisible(), tab != count - 1);
        if (tab != count - 1)
        {
            ASSERT_GT (shelf.stampList->getItemCount(), 0);
            EXPECT_TRUE (shelf.stampList->getItemName (0).startsWith (key + " ")) << shelf.stampList->getItemName (0);
        }
    };

    // The strip, from the last tab back to the first.
    for (int tab = count; --tab >= 0;)
    {
        // Tab 0 is showing at the start and the loop begins at tab 12, so each click, the last one
        // on tab 0 included, really changes the tab.
        SCOPED_TRACE ("strip " + juce::String (tab));
        auto* segment = shelf.segments->getSegment (tab);
        ASSERT_NE (segment, nullptr);
        shelf.segments->buttonClicked (segment);
        expectShown (tab);
    }

    // The list of every tab, each picked from another one.
    for (int tab = 1; tab <= count; ++tab)
    {
        // Runs 1 to 12 and then 13 % 13 = 0. The strip's loop ended on tab 0, so no pick lands on
        // the tab already showing.
        const int pick = tab % count;
        SCOPED_TRACE ("list " + juce::String (pick));
        shelf.showTabMenu();
        auto* menu = shelf.tabMenu.get();
        ASSERT_NE (menu, nullptr);
        ASSERT_EQ (menu->getNumItems(), count);
        EXPECT_EQ (menu->getItemText (pick), shelf.tabs[(size_t) pick].displayName);
        auto* item = menu->getItemButton (pick);
        ASSERT_NE (item, nullptr);
        // triggerClick only posts the click, so the message loop has to run before the shelf can
        // change its tab.
        item->triggerClick();
        ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return shelf.currentTab == pick; }, 30000));
        expectShown (pick);
    }
}
