// The design editor's item operations: adding, duplicating, deleting, flipping, selecting
// and the effect of its tool bar and inspector controls.

#include "editor/DesignEditorTestSupport.h"
#include "editor/VeltraUserShapes.h"
#include "widgets/buttons/KvCheckbox.h"
#include "widgets/sliders/VeltraDimensionSlider.h"
#include "widgets/text/VeltraTextEditor.h"

using DesignEditorTest::Fixture;

namespace
{
    // Runs the editor's item operations on small designs and checks the design, the selection and
    // the undo history afterwards. The selection is a list of item ids, while selectedItem is the
    // index of the primary one, or -1 for the sheet, and the two must agree after each operation.
    // Handlers are called directly or through synchronous notifications, so most effects can be
    // checked on the next line. Three things come later: the undo step after typing or dragging a
    // slider, the rebuilt sheet and the layer rows. Tests move a manual clock or run the message
    // loop to reach them.
    juce::StringArray namesOf (const VeltraDesign& design)
    {
        juce::StringArray names;
        for (const auto& item : design.items)
            names.add (item.name);
        return names;
    }

    // The length has to be checked as well, because containsOnly accepts a string of any length,
    // even an empty one. Upper-case digits do not pass.
    bool isItemId (const juce::String& id)
    {
        return id.length() == 32 && id.containsOnly ("0123456789abcdef");
    }

    // The order of the arguments matters: string arrays are equal only if their elements match one
    // by one, and the selection keeps the order in which items were chosen.
    juce::StringArray ids (const juce::String& a, const juce::String& b)
    {
        juce::StringArray list;
        list.add (a);
        list.add (b);
        return list;
    }

    /** One shape on a sheet of automatic supports with one hand-drawn bridge. */
    VeltraDesign designWithOneBridge()
    {
        auto design = DesignEditorTest::designWithItems (1);
        design.textSheet.autoSupports = true;
        design.textSheet.bridges = { { 1.0f, 1.0f, 2.0f, 2.0f, false, 1.0f } };
        return design;
    }

    juce::String statusOf (Fixture& f)     { return f.find<juce::Label> ("designStatus")->getText(); }

    /** A clock the test moves by hand. */
    struct ManualClock
    {
        // The override is shared by all editors and its lambda points at this object, so the
        // destructor has to remove it. Declare the clock before the Fixture: the editor is then
        // destroyed first and cannot ask a clock that is gone.
        ManualClock()   { VeltraDesignEditor::clockOverride() = [this] { return now; }; }
        ~ManualClock()  { VeltraDesignEditor::clockOverride() = nullptr; }
        double now = 1000000.0;
    };
}

// A design holds at most 256 items. Starting from 255, the first addition fits and becomes the
// selection; the second must leave the design exactly as it was and explain why in the status
// line.
TEST (VeltraDesignEditorItems, EveryWayOfAddingStopsAtTheItemLimit)
{
    struct Case
    {
        const char* name;
        std::function<void (VeltraDesignEditor&)> add;
    };

    const Case cases[] {
        { "new item", [] (VeltraDesignEditor& e) { e.addNewItem (VeltraDesignItem::kindShape); } },
        { "text at a point", [] (VeltraDesignEditor& e) { e.addTextItemAt ({ 0.2f, 0.7f }); } },
        { "prepared item", [] (VeltraDesignEditor& e)
          {
              e.addItem (VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, e.design.widthMM, e.design.heightMM));
          } },
    };

    for (const auto& c : cases)
    {
        Fixture f;
        f.open (DesignEditorTest::designWithItems (255));
        auto& e = *f.editor;
        // Starting on another tool makes the return to Select / Move visible, which a successful
        // addition brings about.
        e.setTool (9);

        c.add (e);
        ASSERT_EQ (e.design.items.size(), 256u) << c.name;
        EXPECT_EQ (e.selectedItem, 255) << c.name;
        EXPECT_EQ (e.selection, juce::StringArray (e.design.items.back().id)) << c.name;
        EXPECT_TRUE (isItemId (e.design.items.back().id)) << c.name;
        EXPECT_EQ (e.currentTool, 1) << c.name;
        EXPECT_NE (statusOf (f), VeltraDesignEditor::itemLimitMessage) << c.name;

        // A full copy, so that the comparison also catches a refused addition that alters
        // something other than the item count.
        const auto before = e.design;
        c.add (e);
        EXPECT_EQ (e.design.items.size(), 256u) << c.name;
        EXPECT_TRUE (e.design == before) << c.name;
        EXPECT_EQ (statusOf (f), VeltraDesignEditor::itemLimitMessage) << c.name;
    }
}

TEST (VeltraDesignEditorItems, APreparedItemIsCentredClipArtAndTextLandsWhereClicked)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (1), true);
    auto& e = *f.editor;

    auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, e.design.widthMM, e.design.heightMM);
    // Values that addItem has to override: the item ends up centred, visible and adding material,
    // as clip art with an id of its own. The scale is the part of the placement that it keeps.
    item.placement.center = { 0.1f, 0.9f };
    item.subtract = true;
    item.visible = false;
    item.placement.scale = { 0.2f, 0.4f };
    e.addItem (item);

    // This reference points into the item vector, so it must not be used after the next addition,
    // which may move the items in memory.
    const auto& added = e.design.items.back();
    EXPECT_EQ (added.kind, VeltraDesignItem::kindClipArt);
    EXPECT_FALSE (added.subtract);
    EXPECT_TRUE (added.visible);
    EXPECT_TRUE (added.silhouette);        // the Cutout editor fills openings
    EXPECT_FLOAT_EQ (added.placement.center.x, 0.5f);
    EXPECT_FLOAT_EQ (added.placement.center.y, 0.5f);
    EXPECT_FLOAT_EQ (added.placement.scale.x, 0.2f);
    EXPECT_NE (added.id, item.id);

    e.addTextItemAt ({ 0.25f, 0.75f });
    EXPECT_EQ (e.design.items.back().kind, VeltraDesignItem::kindText);
    EXPECT_FLOAT_EQ (e.design.items.back().placement.center.x, 0.25f);
    EXPECT_FLOAT_EQ (e.design.items.back().placement.center.y, 0.75f);
    // The original shape is item 0, the clip art item 1 and the text item 2.
    EXPECT_EQ (e.selectedItem, 2);
}

TEST (VeltraDesignEditorItems, AUserShapeBecomesAnItemNamedAfterItsFile)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (0));
    auto& e = *f.editor;

    // Both points lie at y = 5, so the outline has no height and cannot be scaled into an item.
    // Such a shape is turned down without adding anything.
    VeltraUserShapes::Entry flat;
    flat.file = juce::File ("/tmp/Flat.svg");
    flat.outline.startNewSubPath (0.0f, 5.0f);
    flat.outline.lineTo (10.0f, 5.0f);
    e.insertUserShape (flat);
    EXPECT_TRUE (e.design.items.empty());

    // The item takes its name from the file without the extension, and its asset path from
    // relativePath behind the "User Shapes/" prefix. The subfolder Stars therefore appears in the
    // asset but not in the name.
    VeltraUserShapes::Entry star;
    star.file = juce::File ("/tmp/Stars/Star.svg");
    star.relativePath = "Stars/Star.svg";
    star.outline.addStar ({ 50.0f, 50.0f }, 5, 20.0f, 50.0f);
    e.insertUserShape (star);

    ASSERT_EQ (e.design.items.size(), 1u);
    EXPECT_EQ (e.design.items[0].name, "Star");
    EXPECT_EQ (e.design.items[0].shapeAsset, "User Shapes/Stars/Star.svg");
    EXPECT_EQ (e.design.items[0].kind, VeltraDesignItem::kindClipArt);
    EXPECT_EQ (e.selectedItem, 0);
}

TEST (VeltraDesignEditorItems, DuplicatingPutsEachCopyAfterItsOriginal)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (3));
    auto& e = *f.editor;
    // Copied by value, because inserting the copies shifts the items in the design and changes
    // their indices.
    const auto original = e.design.items;

    e.selectItemsById ({ original[0].id, original[2].id });
    e.duplicateSelection();

    ASSERT_EQ (namesOf (e.design), juce::StringArray ({ "Shape 1", "Shape 1 copy", "Shape 2", "Shape 3", "Shape 3 copy" }));

    // The copy of item 0 goes to index 1 and pushes the third shape from 2 to 3, so that shape's
    // copy lands at 4.
    for (const auto& [copyIndex, originalIndex] : { std::pair<int, int> { 1, 0 }, { 4, 2 } })
    {
        const auto& copy = e.design.items[(size_t) copyIndex];
        const auto& from = original[(size_t) originalIndex];
        // Each copy is moved by 0.03 of the sheet in both directions, so it does not hide its
        // original.
        EXPECT_NEAR (copy.placement.center.x, from.placement.center.x + 0.03f, 1e-6);
        EXPECT_NEAR (copy.placement.center.y, from.placement.center.y + 0.03f, 1e-6);
        EXPECT_TRUE (isItemId (copy.id));
        EXPECT_NE (copy.id, from.id);
        EXPECT_TRUE (e.isItemSelected (copyIndex));
    }

    // The copies replace the originals as the selection, and the last copy is the primary item.
    EXPECT_EQ (e.selection, ids (e.design.items[1].id, e.design.items[4].id));
    EXPECT_EQ (e.selectedItem, 4);
    EXPECT_FALSE (e.isItemSelected (0));
    // Indices outside the list, 5 with five items as well as -1, count as not selected.
    EXPECT_FALSE (e.isItemSelected (5));
    EXPECT_FALSE (e.isItemSelected (-1));

    // One step takes it back.
    e.stepHistory (-1);
    EXPECT_EQ (namesOf (e.design), juce::StringArray ({ "Shape 1", "Shape 2", "Shape 3" }));
}

// Duplicating is all or nothing. Two copies would make 255 + 2 = 257 items, so neither is added
// and the status gives the reason; one copy makes exactly 256 and is accepted.
TEST (VeltraDesignEditorItems, DuplicatingNeedsRoomForTheWholeSelection)
{
    struct Case
    {
        int selected;
        size_t itemsAfter;
        bool refused;
    };

    for (const auto& c : { Case { 2, 255, true }, Case { 1, 256, false } })
    {
        Fixture f;
        f.open (DesignEditorTest::designWithItems (255));
        auto& e = *f.editor;
        juce::StringArray ids;

        for (int i = 0; i < c.selected; ++i)
            ids.add (e.design.items[(size_t) i].id);

        e.selectItemsById (ids);
        e.duplicateSelection();
        EXPECT_EQ (e.design.items.size(), c.itemsAfter) << c.selected;
        EXPECT_EQ (statusOf (f) == VeltraDesignEditor::duplicateLimitMessage, c.refused) << c.selected;
    }
}

// After a delete the selection keeps its index, limited to the last item left. Deleting index 4 of
// five selects 3, and deleting index 1 of four selects 1, which is now "Shape 3". With no items
// left it becomes -1 and the id list is empty.
TEST (VeltraDesignEditorItems, DeletingSelectsTheItemBelow)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (5));
    auto& e = *f.editor;

    e.selectItem (4);
    e.deleteSelection();
    ASSERT_EQ (e.design.items.size(), 4u);
    EXPECT_EQ (e.selectedItem, 3);
    EXPECT_EQ (e.selection, juce::StringArray (e.design.items[3].id));

    // From the layers panel: the rows' delete goes to the same operation.
    e.chooseItem (1, false);
    e.layersPanel->deleteSelection();
    EXPECT_EQ (namesOf (e.design), juce::StringArray ({ "Shape 1", "Shape 3", "Shape 4" }));
    EXPECT_EQ (e.selectedItem, 1);

    e.selectItemsById ({ e.design.items[0].id, e.design.items[1].id, e.design.items[2].id });
    e.deleteSelection();
    EXPECT_TRUE (e.design.items.empty());
    EXPECT_EQ (e.selectedItem, -1);
    EXPECT_TRUE (e.selection.isEmpty());
}

// Support indices count the hand-drawn bridges first and the solved ones after them. With one
// hand-drawn bridge, index 2 is the second solved support, the one that starts at x = 30.
TEST (VeltraDesignEditorItems, ASolvedSupportIsDeletedOnlyFromACurrentSheet)
{
    Fixture f;
    f.open (designWithOneBridge());
    auto& e = *f.editor;
    auto* apply = f.find<juce::Button> ("designApply");

    const std::vector<VeltraSheetBridge> solved { { 10.0f, 10.0f, 20.0f, 10.0f, true, 1.0f },
                                                  { 30.0f, 10.0f, 40.0f, 10.0f, true, 1.0f } };

    // Sets up the same starting point before each attempt. The item selection is cleared so that a
    // delete is meant for the support, and the support index is set last.
    auto selectSupport = [&] (int index)
    {
        e.sheetResult.solvedBridges = solved;
        e.selectItem (-1);
        e.selectedBridge = index;
    };

    // While the build runs the solved supports cannot change.
    selectSupport (2);
    // The enabled state of Apply is how the editor tells whether the solved supports belong to the
    // current design, so switching the button is enough to play both situations.
    apply->setEnabled (false);
    e.deleteSelection();
    EXPECT_TRUE (e.design.textSheet.autoSupports);
    EXPECT_EQ (e.design.textSheet.bridges.size(), 1u);

    selectSupport (2);
    EXPECT_FALSE (e.makeSelectedBridgeEditable());

    // Once it is current they freeze into hand-drawn bridges and the chosen one goes.
    selectSupport (2);
    apply->setEnabled (true);
    e.deleteSelection();
    EXPECT_FALSE (e.design.textSheet.autoSupports);
    // The hand-drawn bridge and two solved supports would make three, and the chosen one is
    // removed. What stays are the bridges starting at x = 1 and x = 10, in that order.
    ASSERT_EQ (e.design.textSheet.bridges.size(), 2u);
    EXPECT_EQ (e.design.textSheet.bridges[0].x1, 1.0f);
    EXPECT_EQ (e.design.textSheet.bridges[1].x1, 10.0f);
    EXPECT_EQ (e.selectedBridge, -1);
    // The item is untouched: one delete removes either the support or the selected items, not
    // both.
    EXPECT_EQ (e.design.items.size(), 1u);

    // A hand-drawn bridge is editable as it is; an index past every support is not.
    e.selectedBridge = 1;
    EXPECT_TRUE (e.makeSelectedBridgeEditable());
    // Two bridges are left and two supports were solved, so 5 lies beyond both lists.
    e.selectedBridge = 5;
    EXPECT_FALSE (e.makeSelectedBridgeEditable());
}

TEST (VeltraDesignEditorItems, FlipsUndoAndRedo)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (2));
    auto& e = *f.editor;
    e.selectItem (1);

    auto* flipH = f.find<juce::Button> ("designFlipHorizontal");
    auto* flipV = f.find<juce::Button> ("designFlipVertical");
    // Calling the handler directly takes effect at once, whereas a simulated click would have to
    // wait for the message loop.
    e.buttonClicked (flipH);
    EXPECT_TRUE (e.design.items[1].flipX);
    EXPECT_FALSE (e.design.items[0].flipX);

    // A negative step undoes and a positive one redoes.
    e.stepHistory (-1);
    EXPECT_FALSE (e.design.items[1].flipX);
    e.stepHistory (1);
    EXPECT_TRUE (e.design.items[1].flipX);

    e.buttonClicked (flipV);
    EXPECT_TRUE (e.design.items[1].flipY);

    // Only with Select / Move.
    e.setTool (9);
    e.buttonClicked (flipV);
    // A flip toggles the flag, so a click that was not ignored would have set flipY back to false.
    EXPECT_TRUE (e.design.items[1].flipY);
}

// Solved supports are costly to find again, so an undo keeps them when the two designs differ in
// their bridges alone. Any other difference, even a changed item name, discards them.
TEST (VeltraDesignEditorItems, AnUndoOfBridgesOnlyKeepsTheSolvedSupports)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (1));
    auto& e = *f.editor;

    e.design.textSheet.bridges.push_back ({ 1.0f, 1.0f, 5.0f, 5.0f, false, 1.0f });
    // The design was written directly, so the step has to be recorded by hand; otherwise there
    // would be nothing to take back.
    e.recordUndoStep();
    // Set after recording and just before the undo, so that the result shows what stepHistory
    // itself does to the flag.
    e.haveCachedSupports = true;
    e.stepHistory (-1);
    EXPECT_TRUE (e.design.textSheet.bridges.empty());
    EXPECT_TRUE (e.haveCachedSupports);

    e.design.items[0].name = "Renamed";
    e.recordUndoStep();
    e.haveCachedSupports = true;
    e.stepHistory (-1);
    EXPECT_FALSE (e.haveCachedSupports);
}

TEST (VeltraDesignEditorItems, SelectAllTakesOnlyArtworkAndLeavesTheLasso)
{
    Fixture f;
    auto design = DesignEditorTest::designWithItems (5);
    // Three of the five items are made unfit for Select All: item 1 is hidden, item 2 is a
    // placeholder and item 3 has no outline. Items 0 and 4 remain, and the last of them is the
    // primary one.
    design.items[1].visible = false;
    design.items[2].kind = VeltraDesignItem::kindBezierPlaceholder;
    design.items[3].outline.clear();
    f.open (design);
    auto& e = *f.editor;

    e.setTool (9);
    e.selectAll();
    EXPECT_EQ (e.currentTool, 1);
    EXPECT_EQ (e.selection, ids (e.design.items[0].id, e.design.items[4].id));
    EXPECT_EQ (e.selectedItem, 4);

    // Ctrl+A does the same.
    e.selectItem (-1);
    // commandModifier means Ctrl on Windows and Linux and Command on macOS, so the same test holds
    // on each of them.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 'a')));
    EXPECT_EQ (e.selection.size(), 2);
}

TEST (VeltraDesignEditorItems, ChoosingToggleExtendsAndAnOutsideIndexSelectsTheSheet)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (3));
    auto& e = *f.editor;

    e.chooseItem (0, false);
    e.chooseItem (2, true);
    EXPECT_EQ (e.selection, ids (e.design.items[0].id, e.design.items[2].id));
    EXPECT_EQ (e.selectedItem, 2);

    // Toggling an item that is already selected takes it out again and leaves the others alone.
    e.chooseItem (0, true);
    EXPECT_EQ (e.selection, juce::StringArray (e.design.items[2].id));

    e.chooseItem (-1, false);
    EXPECT_TRUE (e.selection.isEmpty());
    EXPECT_EQ (e.selectedItem, -1);

    // The last id found is the primary one.
    e.selectItemsById ({ e.design.items[2].id, "missing", e.design.items[0].id, e.design.items[2].id });
    EXPECT_EQ (e.selection, ids (e.design.items[2].id, e.design.items[0].id));
    EXPECT_EQ (e.selectedItem, 2);
}

TEST (VeltraDesignEditorItems, RectangleWithTheEllipseToolAndNoShapeSwitchesToSquare)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (0));
    auto& e = *f.editor;

    e.setTool (3);
    EXPECT_EQ (e.shapeTemplate.shape, 3);
    // The synchronous notification runs the editor's handler before setSelectedId returns. With no
    // shape to change, kind 2 changes the template, and the tool follows from 3 to 8.
    f.find<juce::ComboBox> ("designShapeKind")->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (e.currentTool, 8);
    EXPECT_EQ (e.shapeTemplate.shape, 2);
    EXPECT_TRUE (e.design.items.empty());

    // With a selected shape the combo changes the shape itself, one undo step.
    e.setTool (1);
    e.addNewItem (VeltraDesignItem::kindShape);
    // Counted after the addition, which records a step of its own, so that the difference belongs
    // to the combo alone.
    const auto steps = e.undoHistory.size();
    f.find<juce::ComboBox> ("designShapeKind")->setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (e.design.items[0].shape, 3);
    EXPECT_EQ (e.currentTool, 1);
    EXPECT_EQ (e.undoHistory.size(), steps + 1);
}

TEST (VeltraDesignEditorItems, TheProtectedBorderIsStoredInDesignMillimetres)
{
    Fixture f;
    auto design = DesignEditorTest::designWithItems (0);
    // The canvas is twice as large as the design, which makes one design millimetre two on the
    // canvas. The slider's 0.5 in is 12.7 mm there, so 6.35 mm is stored.
    f.open (design, false, 1, { design.widthMM * 2.0, design.heightMM * 2.0 });
    auto& e = *f.editor;

    f.find<VeltraDimensionSlider> ("designBorder")->slider->setValue (0.5, juce::sendNotificationSync);
    const auto& sheet = e.design.textSheet;

    // No single side was chosen, so the slider sets all four borders.
    for (auto mm : { sheet.borderTopMM, sheet.borderBottomMM, sheet.borderLeftMM, sheet.borderRightMM })
        EXPECT_NEAR (mm, 6.35, 1e-9);
}

TEST (VeltraDesignEditorItems, TheAboveOpacityIsStoredAsAPercentOnlyWhenItChanges)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (0));
    auto& e = *f.editor;
    auto& settings = f.host.settings;

    e.setAboveOpacity (0.6f);
    EXPECT_EQ (settings.getValue ("VeltraAboveOpacity"), "60");

    // With the key removed by hand, any write would bring it back. Setting the same opacity again
    // must therefore leave it missing.
    settings.removeValue ("VeltraAboveOpacity");
    e.setAboveOpacity (0.6f);
    EXPECT_FALSE (settings.containsKey ("VeltraAboveOpacity"));

    // Values above 1 are limited to full opacity before they are stored, so 7.0 becomes 100
    // percent and not 700.
    e.setAboveOpacity (7.0f);
    EXPECT_EQ (settings.getValue ("VeltraAboveOpacity"), "100");

    const auto shown = e.showLayersAbove;
    e.setShowLayersAbove (! shown);
    EXPECT_EQ (settings.getBoolValue ("VeltraShowLayersAbove"), ! shown);
    // The history still has just its opening entry: how the layers above are shown is a setting
    // and not part of the design.
    EXPECT_EQ (e.undoHistory.size(), 1u);
}

// Each key restarts a wait of 350 ms. The keys come 340 ms apart, so the wait never runs out
// between them, although the whole burst takes far longer than 350 ms.
TEST (VeltraDesignEditorItems, ABurstOfTypingIsOneUndoStep)
{
    ManualClock clock;
    Fixture f;
    f.open (DesignEditorTest::designWithItems (0));
    auto& e = *f.editor;
    e.addNewItem (VeltraDesignItem::kindText);
    auto* text = f.find<VeltraTextEditor> ("designText");
    const auto before = e.design.items[0].text.text;
    const auto steps = e.undoHistory.size();

    juce::String typed = before;

    for (auto letter : { 'a', 'b', 'c', 'd', 'e' })
    {
        clock.now += 340.0;
        typed << juce::String::charToString (letter);
        // The false argument keeps the text box from sending its own notification, so the handler
        // is called exactly once for each letter.
        text->setText (typed, false);
        e.textEditorTextChanged (*text);
        EXPECT_EQ (e.design.items[0].text.text, typed);     // the sheet follows each key
    }

    clock.now += 349.0;
    // The timer callback is called by hand at the chosen time: at 349 ms after the last key
    // nothing may be recorded, and at 350 ms the step is due.
    e.timerCallback();
    EXPECT_EQ (e.undoHistory.size(), steps);

    clock.now += 1.0;
    e.timerCallback();
    EXPECT_EQ (e.undoHistory.size(), steps + 1);

    // One undo removes all five letters, because the burst left a single step.
    e.stepHistory (-1);
    EXPECT_EQ (e.design.items[0].text.text, before);
}

TEST (VeltraDesignEditorItems, TextControlsEditTheSelectedText)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (0));
    auto& e = *f.editor;
    e.addNewItem (VeltraDesignItem::kindText);

    // Combo ids start at 1, since 0 means no selection in JUCE, while the design counts from 0. Id
    // 4 is stored as style 3 and id 3 as alignment 2.
    f.find<juce::ComboBox> ("designStyle")->setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (e.design.items[0].text.style, 3);
    f.find<juce::ComboBox> ("designAlignment")->setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (e.design.items[0].text.alignment, 2);
    // Checked once more, because changing the alignment must not write an old style back into the
    // item.
    EXPECT_EQ (e.design.items[0].text.style, 3);

    // Both sliders work in percent and the design stores fractions: 12 becomes 0.12 and 150
    // becomes a line spacing of 1.5.
    f.find<VeltraDimensionSlider> ("designTracking")->slider->setValue (12.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (e.design.items[0].text.tracking, 0.12f);
    f.find<VeltraDimensionSlider> ("designLines")->slider->setValue (150.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (e.design.items[0].text.sheet.lineSpacing, 1.5);
    // A value above zero means that a step is waiting to be recorded. Slider changes are gathered
    // this way just like typing.
    EXPECT_GT (e.undoDue, 0.0);
}

TEST (VeltraDesignEditorItems, ResetBridgesNeedsABridgeToolAndSomethingToReset)
{
    Fixture f;
    f.open (designWithOneBridge());
    auto& e = *f.editor;
    auto* reset = f.find<juce::Button> ("designResetBridges");

    e.buttonClicked (reset);     // Select / Move
    EXPECT_EQ (e.design.textSheet.bridges.size(), 1u);

    e.setTool (5);
    // The reset also switches automatic supports off; otherwise the next build would put supports
    // back on the sheet.
    e.buttonClicked (reset);
    EXPECT_TRUE (e.design.textSheet.bridges.empty());
    EXPECT_FALSE (e.design.textSheet.autoSupports);

    const auto steps = e.undoHistory.size();
    // A reset that changes nothing must not leave an empty undo step behind.
    e.buttonClicked (reset);     // nothing left
    EXPECT_EQ (e.undoHistory.size(), steps);
}

TEST (VeltraDesignEditorItems, ShotsOfADuplicateAndOfATextItem)
{
    Fixture f;
    auto design = DesignEditorTest::designWithItems (3);
    design.items[0].placement.center = { 0.25f, 0.4f };
    design.items[1].placement.center = { 0.7f, 0.35f };
    design.items[2].placement.center = { 0.45f, 0.7f };
    f.open (design);
    auto& e = *f.editor;

    // The sheet is built by a worker and the rows are renewed later, so a picture taken at once
    // could show the old state. Four things must hold: no update waiting, rows renewed, worker
    // idle, and a sheet with material in it. It gives up after 60 seconds.
    auto settled = [&]
    {
        return DesignEditorTest::runUntil ([&] { return ! e.updatePending && ! e.layersPanelDirty && ! e.worker->busy.load()
                                                        && ! e.sheetResult.material.isEmpty(); }, 60000);
    };

    e.selectItemsById (ids (e.design.items[0].id, e.design.items[2].id));
    e.duplicateSelection();
    ASSERT_TRUE (settled());
    // Row 0 is the sheet, so the copies at item indices 1 and 4 are found in rows 2 and 5.
    ASSERT_EQ (e.layersPanel->getDraftLayers().size(), 6u);
    EXPECT_TRUE (e.layersPanel->getDraftLayers()[2]->isSelected());     // "Shape 1 copy"
    EXPECT_TRUE (e.layersPanel->getDraftLayers()[5]->isSelected());     // "Shape 3 copy"
    EXPECT_FALSE (e.layersPanel->getDraftLayers()[1]->isSelected());
    WidgetTest::keepShot (WidgetTest::paint (e), "i59-editor-after-duplicate");

    e.addNewItem (VeltraDesignItem::kindText);
    // The new text is the selected item, so it alone is copied. The copy follows it at the end of
    // the list, which is why back() finds it, and as the new selection it keeps the text rows on
    // show.
    e.duplicateSelection();
    ASSERT_TRUE (settled());
    EXPECT_EQ (e.design.items.back().name, "Text copy");
    for (const auto* id : { "designText", "designFont", "designStyle", "designAlignment", "designTracking", "designLines" })
        EXPECT_TRUE (f.find (id)->isVisible()) << id;
    WidgetTest::keepShot (WidgetTest::paint (e), "i59-editor-text-inspector");
}

// The rows run from the sheet through the items in design order to the layers above, so two items
// make four rows. Both modes share this structure and differ only in the names of the first and
// last row.
TEST (VeltraDesignEditorItems, TheLayerListHasTheSheetTheItemsAndTheLayersAbove)
{
    struct Case
    {
        bool cutout;
        const char* sheetRow;
        const char* aboveRow;
    };

    for (const auto& c : { Case { false, "Background", "Layers Above" }, Case { true, "Cutout", "Document Layers" } })
    {
        Fixture f;
        auto& e = *f.editor;
        auto design = DesignEditorTest::designWithItems (2);
        design.items[1].visible = false;
        const juce::Image above (juce::Image::ARGB, 8, 8, true);
        // Opened directly and not through the fixture, because the row for the layers above needs
        // their image.
        e.openDesign (design, 0, {}, {}, nullptr, above, c.cutout, {}, false);
        e.setShowLayersAbove (true);

        // Rebuilds the rows at once, so the test does not have to wait for the message loop.
        e.layersPanel->rebuildLayers();
        const auto& rows = e.layersPanel->getDraftLayers();
        ASSERT_EQ (rows.size(), 4u) << c.cutout;
        EXPECT_EQ (rows[0]->getName(), c.sheetRow);
        EXPECT_TRUE (rows[0]->isSelected());
        EXPECT_EQ (rows[1]->itemId, e.design.items[0].id);
        EXPECT_EQ (rows[2]->getName(), "Shape 2");
        EXPECT_FALSE (rows[2]->isVisible());
        EXPECT_EQ (rows[3]->getName(), c.aboveRow);
        EXPECT_TRUE (rows[3]->isAboveRow);
        EXPECT_TRUE (rows[3]->isVisible());

        // A click on a row chooses its item; on the sheet row, the sheet.
        e.layersPanel->select (rows[2].get(), false);
        EXPECT_EQ (e.selectedItem, 1);
        e.layersPanel->select (rows[1].get(), true);
        EXPECT_EQ (e.selection.size(), 2);
        // The selected state has to survive a rebuild, because it comes from the editor's
        // selection and not from the old rows. The rows are fetched again afterwards for the same
        // reason.
        e.layersPanel->rebuildLayers();
        EXPECT_FALSE (e.layersPanel->getDraftLayers()[0]->isSelected());
        EXPECT_TRUE (e.layersPanel->getDraftLayers()[1]->isSelected());
        EXPECT_TRUE (e.layersPanel->getDraftLayers()[2]->isSelected());

        e.layersPanel->select (e.layersPanel->getDraftLayers()[0].get(), false);
        EXPECT_EQ (e.selectedItem, -1);
        EXPECT_TRUE (e.selection.isEmpty());
    }
}

TEST (VeltraDesignEditorItems, ShapeControlsActOnTheSelectedShapeOrTheTemplate)
{
    // The clock stands still in this test, so a waiting undo step cannot fall due between two
    // checks.
    ManualClock clock;
    Fixture f;
    f.open (DesignEditorTest::designWithItems (1));
    auto& e = *f.editor;
    e.selectItem (0);
    e.refreshInspector();
    auto& item = e.design.items[0];
    auto* width = f.find<VeltraDimensionSlider> ("designOpeningWidth")->slider;
    auto* height = f.find<VeltraDimensionSlider> ("designOpeningHeight")->slider;
    auto* separate = f.find<KvCheckbox> ("designSeparateOpeningSize");
    auto* frame = f.find<juce::ComboBox> ("designFrameStyle");

    frame->setSelectedId (3, juce::sendNotificationSync);
    EXPECT_TRUE (item.frameEnabled);
    const auto steps = e.undoHistory.size();

    // While the separate size is off, the width slider sets both sides of the opening: 45 percent
    // is stored as 0.45 twice.
    width->setValue (45.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (item.openingWidth, 0.45f);
    EXPECT_FLOAT_EQ (item.openingHeight, 0.45f);
    EXPECT_EQ (frame->getText(), "Frame");
    EXPECT_EQ (e.undoHistory.size(), steps);        // the step comes when the drag settles
    EXPECT_GT (e.undoDue, 0.0);

    // Setting the box does not by itself reach the editor here, so the change is reported by hand.
    // From then on the height moves alone, to 0.3.
    separate->setChecked (true);
    e.controlChanged (separate);
    height->setValue (30.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (item.openingHeight, 0.3f);
    EXPECT_FLOAT_EQ (item.openingWidth, 0.45f);

    separate->setChecked (false);
    e.controlChanged (separate);
    // Switching the separate size off brings the height back to the width, from 0.3 to 0.45.
    EXPECT_FLOAT_EQ (item.openingHeight, 0.45f);

    // With the Square tool and nothing selected, the controls shape what is drawn next.
    e.selectItem (-1);
    e.setTool (8);
    // A copy of the whole design: the slider may now change only the template, so the design has
    // to stay equal to it.
    const auto design = e.design;
    width->setValue (70.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (e.shapeTemplate.openingWidth, 0.7f);
    EXPECT_TRUE (e.design == design);

    // Silhouette, only with Select / Move.
    auto* silhouette = f.find<KvCheckbox> ("designMoveSilhouette");
    e.selectItem (0);
    silhouette->setChecked (true);
    e.controlChanged (silhouette);
    // The Square tool is still active, so the box is ignored although a shape is selected. Only
    // after the switch to tool 1 does the same change reach the item.
    EXPECT_FALSE (e.design.items[0].silhouette);
    e.setTool (1);
    e.selectItem (0);
    silhouette->setChecked (true);
    e.controlChanged (silhouette);
    EXPECT_TRUE (e.design.items[0].silhouette);
}
