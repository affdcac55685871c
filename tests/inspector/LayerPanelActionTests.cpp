/*
 * Checks the commands of the layer panel: adding, duplicating, removing, the two popovers, and
 * rows that no longer match the stack. Each test builds a stack, acts through a panel method or a
 * title button, and then compares the manager's layers with the panel's rows and the counts kept
 * by the recording helpers. Button clicks are posted as messages, so a test must run the loop
 * before it looks at their effect, while direct panel calls can be checked at once. Layer counts
 * from the manager include the source layer at index 0, which has no row.
 */
#include "inspector/LayerPanelTestSupport.h"
#include "widgets/base/KvImageComponent.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/scroller/KvScroller.h"

using namespace PanelTest;

namespace
{
    struct LayerPanelActions : public MainPanel {};
}

TEST_F (LayerPanelActions, BuildsTheTitleButtonsAndAnEmptyColumn)
{
    // With no names and no Background the stack holds just the source layer, so the column is
    // empty.
    build ({}, false);

    EXPECT_TRUE (panel->getRows().empty());
    // An empty column still fills the scroller's full height.
    EXPECT_EQ (panel->getContainer()->getHeight(), panel->getScroller()->getHeight());
    EXPECT_EQ (panel->getScroller()->getViewPositionY(), 0);
    EXPECT_EQ (panel->getScroller()->getY(), LayerController::titleHeight);

    // The right edges come out at 176, 211 and 246 in a panel 256 wide, 35 pixels apart.
    struct Case { juce::Button* button; const char* tooltip; int right; };
    const Case cases[] = {
        { panel->getAddLayerButton(),       "Add a layer using one of the included layer styles", 256 - 115 + 35 },
        { panel->getRemoveLayerButton(),    "Delete the selected layer", 256 - 80 + 35 },
        { panel->getDuplicateLayerButton(), "Duplicate the chosen layer or reset layers to default", 256 - 45 + 35 },
    };

    for (const auto& c : cases)
    {
        ASSERT_NE (c.button, nullptr);
        EXPECT_EQ (c.button->getTooltip(), c.tooltip);
        EXPECT_EQ (c.button->getRight(), c.right);
        EXPECT_EQ (c.button->getHeight(), 44);
    }
}

TEST_F (LayerPanelActions, AddingAtMinusOnePutsTheLayerAboveTheSelectionOrOnTop)
{
    build ({ "A", "B" });

    auto* top = new PanelTestLayer();
    top->setLayerName ("N1");
    // Nothing is selected yet, so -1 means the top of the stack.
    panel->addLayer (top, -1);
    EXPECT_EQ (stackNames (manager).joinIntoString (" "), "Background A B N1");
    EXPECT_EQ (rowNames (*panel).joinIntoString (" "), "Background A B N1");
    EXPECT_TRUE (top->isSelected());
    EXPECT_EQ (callback.undos, 1);
    EXPECT_EQ (listener.changes.back(), top);

    // N1 was selected by being added. Choosing A first is what puts N2 above A and not above N1.
    panel->selectLayer (layerNamed ("A"), false);
    auto* above = new PanelTestLayer();
    above->setLayerName ("N2");
    panel->addLayer (above, -1);
    EXPECT_EQ (stackNames (manager).joinIntoString (" "), "Background A N2 B N1");
    EXPECT_EQ (rowNames (*panel).joinIntoString (" "), "Background A N2 B N1");

    // Any other position appends; it is not an index.
    auto* appended = new PanelTestLayer();
    appended->setLayerName ("N3");
    // N2 is selected and sits in the middle, yet N3 goes to the top: the selection counts for -1
    // only.
    panel->addLayer (appended, 1);
    EXPECT_EQ (stackNames (manager).joinIntoString (" "), "Background A N2 B N1 N3");

    // The rows come to their stacked places and fade in.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&]
    {
        // The positions are indexed like the rows, bottom to top. Place and opacity are both
        // polled, since either may settle last.
        const auto positions = panel->stackedRowPositions();
        for (size_t i = 0; i < positions.size(); ++i)
            if (panel->getRows()[i]->getY() != positions[i] || panel->getRows()[i]->getAlpha() < 1.0f)
                return false;
        return true;
    }));
}

TEST_F (LayerPanelActions, ADuplicateIsNamedAfterItsSourceAndSitsDirectlyAboveIt)
{
    build ({ "A", "B" });
    // Without a layer name the copy is called after the layer's type, the "Panel" returned by
    // getName(), giving "Panel copy".
    layerNamed ("A")->setLayerName ({});
    // Picked by index, row 1 being the one above the Background, as the layer no longer has a name
    // to look up.
    panel->selectRow (panel->getRows()[1], false, false);

    panel->duplicateSelection();
    // Joined with a bar so that the empty name shows up between two of them.
    EXPECT_EQ (stackNames (manager).joinIntoString ("|"), "Background||Panel copy|B");
    EXPECT_EQ (rowNames (*panel).joinIntoString ("|"), "Background||Panel copy|B");
    // Index 0 is the source, 1 the Background, 2 the unnamed layer and 3 its copy.
    EXPECT_TRUE (manager.getLayers()[3]->isSelected());
    EXPECT_EQ (callback.undos, 1);
    EXPECT_EQ (callback.repaints, 1);

    // A sub-layer's copy joins its parent directly above its source.
    auto* sub = new PanelTestSubLayer();
    sub->setLayerName ("glow");
    layerNamed ("B")->addSubLayer (sub);
    // Gives the new sub-layer its row before it is selected and duplicated.
    panel->updateComponent();
    panel->selectLayer (sub, false);
    panel->duplicateSelection();
    ASSERT_EQ (layerNamed ("B")->getSubLayers().size(), 2u);
    EXPECT_EQ (layerNamed ("B")->getSubLayers()[1]->getLayerName(), "glow copy");
    EXPECT_TRUE (layerNamed ("B")->getSubLayers()[1]->isSelected());
    EXPECT_EQ (rowOf ("B")->subRows.size(), 2u);

    // The background is never duplicated.
    panel->selectLayer (layerNamed ("Background"), false);
    panel->duplicateSelection();
    // Still the source, the Background, the unnamed layer, its copy and B.
    EXPECT_EQ (manager.getNumLayers(), 5);
}

TEST_F (LayerPanelActions, DuplicatingSeveralLayersCopiesEachAboveTheSelection)
{
    build ({ "A", "B", "C" });
    panel->selectRow (rowOf ("A"), false, false);
    panel->selectRow (rowOf ("C"), true, false);

    panel->duplicateSelection();
    // Both copies go above C, the highest selected layer, in the order of their sources. A's copy
    // does not go next to A.
    EXPECT_EQ (stackNames (manager).joinIntoString (" "), "Background A B C A copy C copy");
    EXPECT_EQ (rowNames (*panel), stackNames (manager));
}

TEST_F (LayerPanelActions, RemovingSelectsTheRowBelowAndTheLastLeavesNone)
{
    build ({ "A", "B" }, false);

    struct Case { const char* removed; const char* left; const char* selected; };
    // The cases run on from each other: the second removes what the first left.
    const Case cases[] = {
        { "A", "B", "B" },      // the bottom row: the new bottom row
        { "B", "",  "" },       // the last row: none
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.removed);
        panel->selectLayer (layerNamed (c.removed), false);
        panel->getRemoveLayerButton()->triggerClick();
        // triggerClick() posts its click, so the layer is still there until the loop has run.
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return stackNames (manager).joinIntoString (" ") == c.left; }));
        EXPECT_EQ (rowNames (*panel).joinIntoString (" "), c.left);
        auto* selected = manager.getSelectedLayer();
        EXPECT_EQ (selected != nullptr ? selected->getLayerName() : juce::String(), c.selected);
        // When the stack is empty the delegate must be told of a null selection too, and the
        // comparison covers that.
        EXPECT_EQ (delegate.selected.back(), selected);
        EXPECT_EQ (listener.changes.back(), nullptr);
    }

    // One snapshot for each removal.
    EXPECT_EQ (callback.undos, 2);
}

TEST_F (LayerPanelActions, RemovingSeveralOrASubLayerKeepsTheBackground)
{
    build ({ "A", "B", "C" });
    auto* sub = new PanelTestSubLayer();
    sub->setLayerName ("glow");
    layerNamed ("B")->addSubLayer (sub);
    panel->updateComponent();

    panel->selectLayer (sub, false);
    panel->getRemoveLayerButton()->triggerClick();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return layerNamed ("B")->getSubLayers().empty(); }));
    EXPECT_TRUE (layerNamed ("B")->isSelected()) << "the parent, when no sub-row is left";

    panel->selectAllLayers();
    // The Background, A, B and C; the source layer is not part of the selection.
    EXPECT_EQ (manager.getSelectedLayers().size(), 4u);
    panel->getRemoveLayerButton()->triggerClick();
    // The source and the Background are left. The Background was selected as well but is not
    // removed.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return manager.getNumLayers() == 2; }));
    EXPECT_EQ (rowNames (*panel).joinIntoString (" "), "Background");
    // One snapshot for the sub-layer and one for the three layers together.
    EXPECT_EQ (callback.undos, 2);
}

// The limit counts the Background but not the source layer, so this stack counts as 3 while the
// manager holds 4. A limit of -1 means there is none.
TEST_F (LayerPanelActions, TheLimitDisablesAddingAndTheDuplicateEntry)
{
    struct Case { int limit; bool addEnabled; bool duplicateEnabled; };
    const Case cases[] = {
        { 3, false, false },    // Background, A and B: at the limit
        { 2, false, false },    // one past it
        { 4, true,  true },     // one below it
        { -1, true, true },
    };

    build ({ "A", "B" });
    delegate.extras = { "Merge Down", "Merge as Engraving" };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.limit);
        panel->layerLimit = c.limit;
        // The limit is a plain field; the update after it brings the buttons into line.
        panel->updateComponent();
        panel->selectLayer (layerNamed ("B"), false);
        EXPECT_EQ (panel->getAddLayerButton()->isEnabled(), c.addEnabled);

        panel->getDuplicateLayerButton()->triggerClick();
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return panel->getDuplicatePopover() != nullptr; }));
        auto* popover = panel->getDuplicatePopover();
        ASSERT_EQ (popover->getNumItems(), 5);
        // The three fixed entries come first and the delegate's own names follow from index 3.
        const juce::StringArray expected { "Duplicate Layer", "Reset Layers", "Save Layer Preset", "Merge Down", "Merge as Engraving" };
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (popover->getItemText (i), expected[i]);
        EXPECT_EQ (popover->getItemButton (0)->isEnabled(), c.duplicateEnabled);
        EXPECT_TRUE (popover->getItemButton (1)->isEnabled());
        EXPECT_TRUE (popover->getItemButton (2)->isEnabled());
        // Without this the wait in the next case would be met at once by the old popover.
        panel->popoverDismissed (popover);
    }
}

TEST_F (LayerPanelActions, TheDuplicatePopoverRunsItsEntries)
{
    build ({ "A", "B" });
    delegate.extras = { "Merge Down", "Merge as Engraving" };
    panel->selectLayer (layerNamed ("B"), false);

    // Opens a fresh popover for every choice and calls the handler directly, so no loop has to
    // run.
    auto choose = [this] (int index)
    {
        panel->showDuplicatePopover();
        panel->popoverItemChosen (panel->getDuplicatePopover(), index);
    };

    // Entry 4 comes after three fixed ones, so the delegate gets 4 - 3 = 1.
    choose (4);
    EXPECT_EQ (delegate.performed, std::vector<int> ({ 1 }));
    choose (2);
    EXPECT_EQ (delegate.presets, 1);

    // The host answers within the call. A refusal must still ask the question but reset nothing,
    // hence two questions and one reset.
    host.answer = false;
    choose (1);
    EXPECT_EQ (host.resets, 0);
    host.answer = true;
    choose (1);
    EXPECT_EQ (host.resets, 1);
    ASSERT_EQ (host.questions.size(), 2);
    EXPECT_EQ (host.questions[0], "Reset Layers? | This will clear your layers and set them to the defaults");

    // Duplicates B, taking the manager from 4 layers to 5.
    choose (0);
    EXPECT_EQ (manager.getNumLayers(), 5);
    // An index past the last entry is ignored.
    choose (9);
    EXPECT_EQ (manager.getNumLayers(), 5);
}

TEST_F (LayerPanelActions, TheAddButtonAsksTheDelegateForItsChoices)
{
    build ({ "A" });
    panel->getAddLayerButton()->triggerClick();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return panel->getAddPopover() != nullptr; }));
    ASSERT_EQ (panel->getAddPopover()->getNumItems(), 1);
    EXPECT_EQ (panel->getAddPopover()->getItemText (0), "Design");
    panel->popoverItemChosen (panel->getAddPopover(), 0);
    EXPECT_EQ (delegate.added, std::vector<int> ({ 0 }));
    // Choosing an entry also closes the popover.
    EXPECT_EQ (panel->getAddPopover(), nullptr);
}

TEST_F (LayerPanelActions, NothingHappensWithoutADocument)
{
    build ({ "A", "B" });
    panel->selectLayer (layerNamed ("B"), false);
    host.document = false;

    panel->getRemoveLayerButton()->triggerClick();
    panel->getAddLayerButton()->triggerClick();
    // The clicks must really be delivered first, or the unchanged counts below would prove
    // nothing.
    ASSERT_TRUE (WidgetTest::runPostedMessages()) << "the clicks were never handled";
    EXPECT_EQ (manager.getNumLayers(), 4);
    EXPECT_EQ (panel->getAddPopover(), nullptr);

    panel->mouseDown (click (*rowOf ("A"), { 10, 10 }));
    EXPECT_EQ (panel->getPressedRow(), nullptr);
}

TEST_F (LayerPanelActions, RowsFollowAStackChangedElsewhere)
{
    build ({ "A", "B" });
    // Fetched while B is still in the stack, because the row cannot be looked up by name
    // afterwards.
    auto* stale = rowOf ("B");
    manager.deleteLayer (layerNamed ("B"));
    // Goes to the manager alone; the panel is not told.
    add ("C");

    // A press or a click on a row of the old stack does nothing but have the rows rebuilt.
    EXPECT_TRUE (panel->rowsAreStale());
    panel->mouseDown (click (*stale, { 10, 10 }));
    EXPECT_EQ (panel->getPressedRow(), nullptr);
    stale->visibilityToggle->triggerClick();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! panel->rowsAreStale(); }));
    EXPECT_EQ (rowNames (*panel).joinIntoString (" "), "Background A C");
    EXPECT_FALSE (panel->rowsAreStale());
    // Rebuilding the rows is not an edit, and the click on the old row must not become one.
    EXPECT_EQ (callback.undos, 0);

    // Outside calls find fresh rows at once.
    manager.deleteLayer (layerNamed ("C"));
    // The rows are right as soon as this returns, with no loop run in between.
    panel->selectLayer (layerNamed ("A"), false);
    EXPECT_EQ (rowNames (*panel).joinIntoString (" "), "Background A");
    panel->setSize (256, 500);

    // Selected through the manager, not the panel, so the row's picture has to pick up its
    // selected colour by itself. The row is looked up on each poll in case it is replaced
    // meanwhile.
    manager.selectLayer (layerNamed ("A"), true);
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return rowOf ("A")->backgroundPicture->getImage().getPixelAt (10, 40)
                                                          == juce::Colour (141, 210, 219); }));
}
