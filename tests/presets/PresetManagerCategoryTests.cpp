/*
 * Builds a preset bar over a small tree of category folders and checks how the folders become
 * groups, segments, a signature and a stored last folder. Sub-folders make the bar show groups,
 * and those of the chosen group become the segments; without them the top folders are the
 * segments. Settings go in before the build, which picks the first folder from them, while folders
 * and presets added later show up through refreshPresets. The fixture's recorder keeps the reports
 * that a choice causes.
 */
#include "PresetBarTestSupport.h"

#include "widgets/popups/KvPopoverComboBox.h"

using namespace PresetBarTest;

namespace
{
    juce::StringArray listedNames (PresetManager& bar)
    {
        juce::StringArray names;

        for (const auto& path : bar.getPresetImageList()->getPresetPaths())
            names.add (juce::File (path).getFileNameWithoutExtension());

        return names;
    }

    // One folder with sub-folders and one without, so that groups appear and one of them has no
    // segments.
    const juce::StringArray natureAndPortraits { "Nature/Trees", "Nature/Water", "Portraits" };
}

TEST (PresetManagerCategory, SubFoldersMakeGroupsAndTheSignatureNamesTheFirstTwoLevels)
{
    Fixture<> f (natureAndPortraits);
    writePreset (root().getChildFile ("Portraits"), "Smile");
    writePreset (root().getChildFile ("Nature/Trees"), "Oak");
    auto& bar = f.build();

    // Each top folder follows a bar as its name and a slash, then its sub-folders with a colon
    // after each: Nature gives "Nature/Trees:Water:" and Portraits, having none, just
    // "Portraits/".
    EXPECT_EQ (bar.getFolderSignature(), "|Nature/Trees:Water:|Portraits/|");
    ASSERT_EQ (bar.getGroups().size(), 2);
    EXPECT_EQ (bar.getGroups()[0].getFileName(), "Nature");
    EXPECT_EQ (bar.getGroups()[1].getFileName(), "Portraits");
    EXPECT_EQ (bar.getSelectedGroup(), 0);
    EXPECT_EQ (f.segmentNames(), juce::StringArray ({ "Trees", "Water" }));
    EXPECT_EQ (f.selectedSegment(), 0);
    EXPECT_EQ (bar.getPresetImageList()->folder, "Nature/Trees");
    EXPECT_EQ (listedNames (bar), juce::StringArray ("Oak"));
    EXPECT_EQ (bar.currentSaveFolder(), root().getChildFile ("Nature/Trees").getFullPathName() + "/");

    auto* groupButton = bar.getGroupButton();
    EXPECT_TRUE (groupButton->isVisible());
    EXPECT_EQ (groupButton->getButtonText(), "Nature");
    EXPECT_EQ (groupButton->getTooltip(), "Preset group: Nature. Click to choose another group.");
    EXPECT_EQ (bar.getScrollerParent()->getX(), groupButton->getWidth() + 30);

    // Portraits has no folders of its own: no segments, its own presets.
    bar.showGroupList();
    ASSERT_NE (bar.getGroupList(), nullptr);
    bar.popoverItemChosen (bar.getGroupList(), 1);
    EXPECT_EQ (bar.getSelectedGroup(), 1);
    EXPECT_EQ (bar.getSegmentController()->getNumSegments(), 0);
    EXPECT_FALSE (bar.getScrollerParent()->isVisible());
    EXPECT_EQ (bar.getPresetImageList()->folder, "Portraits");
    EXPECT_EQ (listedNames (bar), juce::StringArray ("Smile"));
    EXPECT_EQ (groupButton->getButtonText(), "Portraits");
    EXPECT_EQ (f.host.settings.getValue (PresetManagerCategory::lastFolderKey), "Portraits");
    // The lone 0 shows that the build reported no preview and that the group choice reported index
    // 0, even with no segments to select.
    EXPECT_EQ (f.recorder.previews, juce::Array<int> ({ 0 }));
    EXPECT_EQ (bar.currentSaveFolder(), root().getChildFile ("Portraits").getFullPathName() + "/");

    // The selected group again, or one out of range, is ignored.
    for (int index : { 1, 2, -1 })
        bar.popoverItemChosen (bar.getGroupList(), index);
    // Of the two groups 0 and 1, the second is already selected and 2 and -1 do not exist, so the
    // count stays at the one earlier preview.
    EXPECT_EQ (f.recorder.previews.size(), 1);
}

TEST (PresetManagerCategory, EveryGroupClickedInItsListShowsItsOwnFolders)
{
    Fixture<> f ({ "Animals/Cats", "Animals/Dogs", "Nature/Trees", "Portraits" });
    writePreset (root().getChildFile ("Animals/Cats"), "Tabby");
    writePreset (root().getChildFile ("Nature/Trees"), "Oak");
    writePreset (root().getChildFile ("Portraits"), "Smile");
    auto& bar = f.build();
    ASSERT_EQ (bar.getSelectedGroup(), 0);

    struct Case { int group; const char* name; const char* folder; const char* preset; int segments; };
    // Each case picks a group other than the one before it, as a repeated choice would be ignored
    // and prove nothing. Portraits comes up twice, after Nature and after Animals, to show that it
    // drops the segments of either.
    const Case cases[] = {
        { 1, "Nature",    "Nature/Trees", "Oak",   1 },
        { 2, "Portraits", "Portraits",    "Smile", 0 },
        { 0, "Animals",   "Animals/Cats", "Tabby", 2 },
        { 2, "Portraits", "Portraits",    "Smile", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        bar.showGroupList();
        auto* list = bar.getGroupList();
        ASSERT_NE (list, nullptr);
        ASSERT_EQ (list->getNumItems(), 3);
        EXPECT_EQ (list->getItemText (c.group), c.name);

        ASSERT_TRUE (WidgetTest::clickButton (*list->getItemButton (c.group)));
        // The click has to pass through the message loop before the group changes, so the checks
        // wait for it, and the test ends here if the change never comes.
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return bar.getSelectedGroup() == c.group; }));
        EXPECT_EQ (bar.getGroupButton()->getButtonText(), c.name);
        EXPECT_EQ (bar.getSegmentController()->getNumSegments(), c.segments);
        EXPECT_EQ (bar.getPresetImageList()->folder, c.folder);
        EXPECT_EQ (listedNames (bar), juce::StringArray (c.preset));
        EXPECT_EQ (f.host.settings.getValue (PresetManagerCategory::lastFolderKey), c.folder);
        EXPECT_EQ (bar.currentSaveFolder(), root().getChildFile (c.folder).getFullPathName() + "/");
    }
}

TEST (PresetManagerCategory, WithoutSubFoldersThereIsNoGroupButtonAndTheRowStartsAtSixty)
{
    Fixture<> f ({ "Set 10", "Set 2", "set 1", "Cards" });
    auto& bar = f.build();

    EXPECT_TRUE (bar.getGroups().isEmpty());
    EXPECT_EQ (bar.getSelectedGroup(), -1);
    EXPECT_FALSE (bar.getGroupButton()->isVisible());
    EXPECT_EQ (bar.getScrollerParent()->getX(), 60);
    // The order ignores case and reads numbers as values. A plain text sort would put "Set 10"
    // before "Set 2" and "set 1" at the end.
    EXPECT_EQ (f.segmentNames(), juce::StringArray ({ "Cards", "set 1", "Set 2", "Set 10" }));
    EXPECT_EQ (bar.getFolderSignature(), "|Cards/|set 1/|Set 2/|Set 10/|");
}

TEST (PresetManagerCategory, ASegmentClickShowsAndRemembersTheCategory)
{
    Fixture<> f ({ "Boxes", "Cards", "Frames" });
    writePreset (root().getChildFile ("Cards"), "Birthday");
    auto& bar = f.build();

    f.clickSegment (1);
    EXPECT_EQ (f.selectedSegment(), 1);
    EXPECT_EQ (bar.getPresetImageList()->folder, "Cards");
    EXPECT_EQ (listedNames (bar), juce::StringArray ("Birthday"));
    EXPECT_EQ (f.host.settings.getValue (PresetManagerCategory::lastFolderKey), "Cards");
    EXPECT_EQ (f.host.settings.getIntValue (PresetManagerCategory::lastCategoryKey), 1);
    EXPECT_EQ (f.recorder.previews, juce::Array<int> ({ 1 }));
    EXPECT_TRUE (f.recorder.effects.isEmpty()) << "categories are no effects";

    bar.setEnabled (false);
    bar.segmentClicked (2, bar.getSegmentController(), bar.getSegmentController()->getSegment (2));
    EXPECT_EQ (bar.getPresetImageList()->folder, "Cards");
}

TEST (PresetManagerCategory, EveryCategoryPickedShowsItsOwnPresets)
{
    // The names are in the order the bar sorts them, so folders[i] is also the name of segment i.
    const juce::StringArray folders { "Boxes", "Cards", "Frames", "Lamps" };
    Fixture<> f (folders);
    for (const auto& folder : folders)
        writePreset (root().getChildFile (folder), folder + " Preset");
    auto& bar = f.build();

    // Each in turn from the first shown, then back down, so a neighbour's folder cannot pass for the picked one.
    ASSERT_EQ (f.selectedSegment(), 0);
    for (const int i : { 1, 2, 3, 2, 0 })
    {
        SCOPED_TRACE (folders[i]);
        f.clickSegment (i);
        EXPECT_EQ (f.selectedSegment(), i);
        EXPECT_EQ (bar.getPresetImageList()->folder, folders[i]);
        EXPECT_EQ (listedNames (bar), juce::StringArray (folders[i] + " Preset"));
        EXPECT_EQ (f.host.settings.getValue (PresetManagerCategory::lastFolderKey), folders[i]);
        EXPECT_EQ (f.host.settings.getIntValue (PresetManagerCategory::lastCategoryKey, -1), i);
    }
    EXPECT_EQ (f.recorder.previews, juce::Array<int> ({ 1, 2, 3, 2, 0 }));
}

TEST (PresetManagerCategory, ARefreshKeepsTheShownCategoryWhetherOrNotTheFoldersChanged)
{
    Fixture<> f ({ "Boxes", "Cards", "Frames" });
    auto& bar = f.build();
    f.clickSegment (2);
    // Signature and controller are noted before the refresh. An unchanged signature should leave
    // the very same controller object in place, which the pointer comparison shows.
    const auto signature = bar.getFolderSignature();
    auto* controller = bar.getSegmentController();

    // A new preset: the same signature, the same segments, only the thumbnails rebuilt.
    writePreset (root().getChildFile ("Frames"), "Gold");
    bar.refreshPresets();
    EXPECT_EQ (bar.getFolderSignature(), signature);
    EXPECT_EQ (bar.getSegmentController(), controller);
    EXPECT_EQ (f.selectedSegment(), 2);
    EXPECT_EQ (listedNames (bar), juce::StringArray ("Gold"));

    // A new folder before it: a new row, Frames still highlighted.
    root().getChildFile ("Albums").createDirectory();
    bar.refreshPresets();
    EXPECT_NE (bar.getFolderSignature(), signature);
    EXPECT_EQ (f.segmentNames(), juce::StringArray ({ "Albums", "Boxes", "Cards", "Frames" }));
    // Albums sorts first and pushes Frames from index 2 to 3. The selection follows the folder; a
    // kept index of 2 would now highlight Cards.
    EXPECT_EQ (f.selectedSegment(), 3);
    EXPECT_EQ (bar.getPresetImageList()->folder, "Frames");

    // The shown folder deleted: the first category.
    root().getChildFile ("Frames").deleteRecursively();
    bar.refreshPresets();
    EXPECT_EQ (f.selectedSegment(), 0);
    EXPECT_EQ (bar.getPresetImageList()->folder, "Albums");

    // A deleted category comes back with a rebuild of the factory folders.
    root().getChildFile ("Frames").createDirectory();
    bar.refreshPresets();
    EXPECT_TRUE (f.segmentNames().contains ("Frames"));
    EXPECT_EQ (bar.getPresetImageList()->folder, "Albums");
}

TEST (PresetManagerCategory, ARefreshWithGroupsKeepsTheGroupOfTheShownFolder)
{
    Fixture<> f (natureAndPortraits);
    auto& bar = f.build();
    f.clickSegment (1);
    ASSERT_EQ (bar.getPresetImageList()->folder, "Nature/Water");

    // Animals sorts before Nature, so Nature moves from group 0 to 1. The check below goes by name
    // for that reason, and an index kept over the refresh would point at Animals.
    root().getChildFile ("Animals/Cats").createDirectory();
    bar.refreshPresets();
    EXPECT_EQ (bar.getGroups().size(), 3);
    EXPECT_EQ (bar.getGroups()[bar.getSelectedGroup()].getFileName(), "Nature");
    EXPECT_EQ (bar.getPresetImageList()->folder, "Nature/Water");
    EXPECT_EQ (f.selectedSegment(), 1);
}

TEST (PresetManagerCategory, TheLastFolderIsRestoredAtTheNextStart)
{
    struct Case { juce::String stored; juce::String group; juce::String shown; };
    // A stored path may carry the EffectPresets folder in front, which is dropped. Paths that name
    // no folder or lead out of the presets end at the first category, Nature/Trees.
    const Case cases[] = {
        { "Nature/Water", "Nature", "Nature/Water" },
        { "EffectPresets/Nature/Water", "Nature", "Nature/Water" },
        { "Water", "Nature", "Nature/Water" },      // a single name is looked for among the folders
        { "Portraits", "Portraits", "Portraits" },
        { "Nothing/Here", "Nature", "Nature/Trees" },
        { "../../etc", "Nature", "Nature/Trees" },
        { "Nature/../../..", "Nature", "Nature/Trees" },
        { "/etc", "Nature", "Nature/Trees" },
    };

    for (const auto& c : cases)
    {
        Fixture<> f (natureAndPortraits);
        // Must come before the build, which reads the key. A new fixture for each case starts
        // again from fresh settings.
        f.host.settings.setValue (PresetManagerCategory::lastFolderKey, c.stored);
        auto& bar = f.build();
        EXPECT_EQ (bar.getGroups()[bar.getSelectedGroup()].getFileName(), c.group) << c.stored;
        EXPECT_EQ (bar.getPresetImageList()->folder, c.shown) << c.stored;
        EXPECT_EQ (f.host.settings.getValue (PresetManagerCategory::lastFolderKey), c.stored) << "the bar's own choice is not stored";
    }
}

TEST (PresetManagerCategory, AStoredFolderMustLieInsideTheEffectPresets)
{
    Fixture<> f ({ "Cards" });
    // Outside is a real folder next to the root, so "Cards/../../Outside" leads to something that
    // exists. It is refused for where it lies, not for being absent.
    const auto outside = root().getParentDirectory().getChildFile ("Outside");
    outside.createDirectory();
    const auto link = root().getChildFile ("Escape");
    // The link's own path lies inside the root while its target does not, so comparing path texts
    // alone would accept it. Without the link the Escape check would pass for a missing folder,
    // hence the assertion.
    ASSERT_TRUE (outside.createSymbolicLink (link, true));

    auto& bar = f.build();
    EXPECT_EQ (bar.resolveFolder ("Cards"), root().getChildFile ("Cards"));
    EXPECT_EQ (bar.resolveFolder ("Escape"), juce::File());
    EXPECT_EQ (bar.resolveFolder ("Cards/../../Outside"), juce::File());
    EXPECT_EQ (bar.resolveFolder ("  "), juce::File());
    EXPECT_EQ (bar.relativePath (root()), juce::String());
    EXPECT_EQ (bar.relativePath (outside), juce::String());
    // It lies beside the root, so clearing the root would not remove it.
    outside.deleteRecursively();
}

TEST (PresetManagerCategory, TheLastCategoryIndexCountsOnlyInsideTheRow)
{
    struct Case { int stored; int selected; };
    // The row has the indices 0 to 2. Both 3 and -1 fall outside and give the first segment rather
    // than the nearest one.
    const Case cases[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 0 }, { -1, 0 } };

    for (const auto& c : cases)
    {
        Fixture<> f ({ "Boxes", "Cards", "Frames" });
        f.host.settings.setValue (PresetManagerCategory::lastCategoryKey, c.stored);
        f.build();
        EXPECT_EQ (f.selectedSegment(), c.selected) << c.stored;
    }
}

TEST (PresetManagerCategory, TheGroupListSizesItsRowsToTheWindow)
{
    struct Case { int rows; int windowHeight; int top; int expected; };
    // In the first case 700 - 100 - 28 leaves 572 px, and 48 more come off. Three rows would get
    // 524 / 3 = 174 px each, which is capped at 29, and 3 off gives 26. Thirty rows would get 17,
    // or 14 after the 3, so the least height of 22 applies.
    const Case cases[] = {
        { 3, 700, 100, 26 },        // 174 px a row: 29 - 3
        { 3, 0, 0, 26 },            // no window
        { 30, 700, 100, 22 },       // crowded
        { 20, 700, 100, 23 },       // (572 - 48) / 20 = 26 - 3
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetManagerCategory::groupItemHeight (c.rows, c.windowHeight, c.top, 28), c.expected);

    // Short names get the least widths, 80 for the button and 110 for the list. Long names are
    // held to 200 and 240.
    EXPECT_EQ (PresetManagerCategory::groupButtonWidth ({ "ab" }), 80);
    EXPECT_EQ (PresetManagerCategory::groupListWidth ({ "ab" }), 110);
    EXPECT_LE (PresetManagerCategory::groupButtonWidth ({ "A very long group name that goes on and on" }), 200);
    EXPECT_EQ (PresetManagerCategory::groupListWidth ({ "A very long group name that goes on and on and on" }), 240);
}

TEST (PresetManagerCategory, TheGroupListMarksTheSelectedGroupInAWindow)
{
    Fixture<> f (juce::StringArray ({ "A/1", "B/1", "C/1" }));
    juce::DocumentWindow window ("bar", juce::Colours::black, 0);
    window.setUsingNativeTitleBar (false);
    window.setTitleBarHeight (0);
    window.setContentNonOwned (&f.host.main, false);
    window.setSize (1024, 700);
    auto& bar = f.build (1024, false, 100);
    window.setVisible (true);

    bar.showGroupList();
    auto* list = bar.getGroupList();
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getComponentID(), "presetGroupList");
    EXPECT_EQ (list->getNumItems(), 3);
    EXPECT_EQ (list->getItemHeight(), 26);

    // Opening it again replaces it.
    bar.showGroupList();
    EXPECT_NE (bar.getGroupList(), nullptr);
    EXPECT_EQ (bar.getGroupList()->getNumItems(), 3);

    bar.popoverItemChosen (bar.getGroupList(), 2);
    EXPECT_EQ (bar.getSelectedGroup(), 2);
    EXPECT_EQ (f.host.settings.getValue (PresetManagerCategory::lastFolderKey), "C/1");
    // Locals die in reverse order, so the window would go before the fixture. Ending the bar first
    // and then clearing the content takes both out while the window still exists.
    f.bar.reset();
    window.clearContentComponent();
}
