/*
 * Drives a preset bar from a folder tree on disk: a scan decides whether the root's subfolders are
 * categories themselves or groups that hold categories, the categories become segments in a
 * scrolling row, and the chosen one feeds its folder to the thumbnail list. The first refresh
 * builds the child components and later ones rescan, rebuilding segments only if the folder names
 * changed. Selection runs from group to category to list, and can be stored in the settings and
 * reported through the callback. The scan's arrays and the segments share indices, so a scan that
 * changes them must be followed by a segment rebuild.
 */
#include "presets/bar/PresetManagerCategory.h"

#include "foundation/KvFolderWalk.h"
#include "layers/PresetFolders.h"
#include "presets/bar/PresetBarArt.h"
#include "presets/lists/PresetNameOrder.h"
#include "widgets/base/KvColorComponent.h"
#include "widgets/base/KvComponent.h"
#include "widgets/base/KvImageComponent.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/popups/KvPopoverComboBox.h"
#include "foundation/KvPropertySet.h"

#include <filesystem>

namespace
{
    // Both width calculations and the list items use this height; if they differed, the measured
    // widths would no longer fit the drawn names.
    constexpr int groupFontHeight = 14;

    juce::String rowText()  { return juce::String (PresetManager::rowHeight); }

    /** An image button of the bar with the same picture in its three states unless given. */
    juce::ImageButton* imageButton (const juce::String& name, const juce::Image& normal, const juce::Image& over,
                                    const juce::Image& down, bool resize, bool keepProportions)
    {
        // The first two flags are opposites: either the button takes the picture's size now, or
        // the picture is rescaled to whatever size the button gets. The button has no parent yet,
        // so the caller must add it to one.
        auto* button = new juce::ImageButton (name);
        button->setImages (resize, ! resize, keepProportions, normal, 1.0f, {}, over, 1.0f, {}, down, 1.0f, {});
        return button;
    }

    juce::ImageButton* actionButton (const juce::String& name, PresetBarArt::Action which, bool keepProportions)
    {
        // The art's states 0, 1 and 2 become the normal, mouse-over and pressed pictures.
        return imageButton (name, PresetBarArt::action (which, 0), PresetBarArt::action (which, 1),
                            PresetBarArt::action (which, 2), false, keepProportions);
    }

    // Gives 0 for an empty list, which the width functions below turn into their minimum widths.
    int widestName (const juce::StringArray& names, const juce::Font& font)
    {
        int widest = 0;

        for (const auto& name : names)
            widest = juce::jmax (widest, juce::roundToInt (font.getStringWidthFloat (name)));

        return widest;
    }

    /** Whether the folder, with every link and ".." resolved, lies below the base. */
    bool liesInside (const juce::File& folder, const juce::File& base)
    {
        std::error_code error;
        const auto real = std::filesystem::weakly_canonical (folder.getFullPathName().toStdString(), error);
        const auto realBase = std::filesystem::weakly_canonical (base.getFullPathName().toStdString(), error);

        if (error)
            return false;

        // The relative path starts with ".." when the folder is outside and is "." when it is the
        // base itself; both are refused. With base /a/presets, the folder /a/presets/Oil gives
        // "Oil" and passes, while /a/other gives "../other" and fails.
        const auto rel = real.lexically_relative (realBase);
        return ! rel.empty() && *rel.begin() != ".." && rel != ".";
    }

    // Keeps the order of the folders, so an index into the names is also an index into the folder
    // array.
    juce::StringArray fileNames (const juce::Array<juce::File>& folders)
    {
        juce::StringArray names;

        for (const auto& folder : folders)
            names.add (folder.getFileName());

        return names;
    }
}

PresetManagerCategory::PresetManagerCategory() = default;

// The open list holds this object as its callback, so it is closed first, while all members still
// exist.
PresetManagerCategory::~PresetManagerCategory()
{
    closeGroupList();
}

juce::File PresetManagerCategory::root() const
{
    return PresetFolders::effectPresetsFolder();
}

// Reverses relativePath; an empty path stands for the root itself.
juce::File PresetManagerCategory::folderAt (const juce::String& relative) const
{
    return relative.isEmpty() ? root() : root().getChildFile (relative);
}

//==============================================================================
juce::Array<juce::File> PresetManagerCategory::listSubFolders (const juce::File& folder)
{
    if (! folder.isDirectory())
        return {};

    KvFolderWalk::Options options;
    options.files = false;
    options.folders = true;
    options.hidden = false;

    auto folders = KvFolderWalk::list (folder, options);

    PresetNameOrder::sort (folders);
    return folders;
}

// Reads two levels of folders and sums them up in a string that changes when a name is added,
// removed or renamed. A top folder Oil without subfolders and a top folder Ink holding Bold and
// Fine give "|Oil/|Ink/Bold:Fine:|". An empty root still gives "|", so an empty signature means
// that no scan has run.
juce::String PresetManagerCategory::scanFolders()
{
    topFolders = listSubFolders (root());

    juce::String signature ("|");
    bool anySubFolders = false;
    std::vector<juce::Array<juce::File>> subFolders;

    for (const auto& top : topFolders)
    {
        subFolders.push_back (listSubFolders (top));
        signature << top.getFileName() << "/";

        for (const auto& sub : subFolders.back())
            signature << sub.getFileName() << ":";

        signature << "|";
        anySubFolders = anySubFolders || ! subFolders.back().isEmpty();
    }

    groups.clear();

    // One top folder with subfolders is enough to turn all top folders into groups. A group
    // without subfolders then simply has no categories, which selectGroup handles.
    if (anySubFolders)
    {
        groups = topFolders;
        // Keeps the earlier group index where it still fits; the -1 left by a layout without
        // groups becomes 0.
        selectedGroup = juce::jlimit (0, groups.size() - 1, selectedGroup);
        categories = subFolders[(size_t) selectedGroup];
    }
    else
    {
        selectedGroup = -1;
        categories = topFolders;
    }

    // Overwrites the previous signature, so a caller that wants to compare must copy the old one
    // before the scan.
    folderSignature = signature;
    return signature;
}

juce::String PresetManagerCategory::relativePath (const juce::File& folder) const
{
    const auto base = root();

    // The root and anything outside it both give an empty path, which folderAt reads back as the
    // root.
    if (folder.getFullPathName().equalsIgnoreCase (base.getFullPathName()) || ! folder.isAChildOf (base))
        return {};

    return folder.getRelativePathFrom (base);
}

// Tries the text as a path below the root first, then as a bare folder name. An empty file means
// that nothing matched, and callers then fall back to a default selection.
juce::File PresetManagerCategory::resolveFolder (const juce::String& text) const
{
    auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return {};

    const auto base = root();
    auto relative = trimmed;

    // Also accepts a path that begins with the root's own name: if the root is called Presets,
    // "Presets/Ink/Fine" becomes "Ink/Fine".
    if (relative.startsWith (base.getFileName() + "/"))
        relative = relative.fromFirstOccurrenceOf ("/", false, false);

    // The stored text comes from the settings file: only a folder that really lies
    // inside the root counts, whatever ".." or links it holds.
    if (relative.isNotEmpty() && ! juce::File::isAbsolutePath (relative))
        if (const auto candidate = base.getChildFile (relative); candidate.isDirectory() && liesInside (candidate, base))
            return candidate;

    // Compares the whole trimmed text with single folder names, case included, so text containing
    // a slash finds nothing here.
    auto matchIn = [&trimmed, &base] (const juce::Array<juce::File>& folders) -> juce::File
    {
        for (const auto& folder : folders)
            if (folder.getFileName() == trimmed && liesInside (folder, base))
                return folder;

        return {};
    };

    // The categories now shown come first, so of two groups with a category of the same name the
    // current group wins.
    if (auto found = matchIn (categories); found != juce::File())
        return found;

    // Reads each group's subfolders from disk again, because the scan keeps only those of the
    // selected group.
    for (const auto& group : groups)
        if (auto found = matchIn (listSubFolders (group)); found != juce::File())
            return found;

    return matchIn (topFolders);
}

// Writes to the settings at once. The root is stored as an empty path, which on reading counts as
// no folder chosen.
void PresetManagerCategory::rememberFolder (const juce::File& folder)
{
    if (auto* s = settings())
    {
        s->setValue (lastFolderKey, relativePath (folder));
        saveSettings();
    }
}

// Searches from the end and ignores case. With orContaining, a target Ink/Fine also matches the
// folder Ink, which is how a group is found from one of its categories. Callers clamp the -1 for
// "not found" to 0 and so take the first entry.
int PresetManagerCategory::lastIndexOf (const juce::Array<juce::File>& folders, const juce::File& target, bool orContaining)
{
    if (target == juce::File())
        return -1;

    for (int i = folders.size(); --i >= 0;)
        if (folders[i].getFullPathName().equalsIgnoreCase (target.getFullPathName())
            || (orContaining && target.isAChildOf (folders[i])))
            return i;

    return -1;
}

//==============================================================================
bool PresetManagerCategory::scrollCategoryToCentre (int index)
{
    if (presetSegmentController == nullptr || presetScroller == nullptr)
        return false;

    auto* segment = presetSegmentController->getSegment (index);

    if (segment == nullptr)
        return false;

    // Puts the middle of the segment at the middle of the view: a segment at 300 with width 80 in
    // a view 400 wide gives 300 + 40 - 200 = 140.
    const int x = (int) (segment->getX() + segment->getWidth() * 0.5 - presetScroller->getViewWidth() / 2.0);
    return presetScroller->animateScrollTo ({ x, 0 }, false, true);
}

void PresetManagerCategory::selectPresetCategory (int index, bool remember, bool notify)
{
    // The index must fit both the scanned folders and the segments, as the two can differ between
    // a scan and the rebuild of the row.
    if (presetSegmentController == nullptr || ! juce::isPositiveAndBelow (index, categories.size())
        || index >= presetSegmentController->getNumSegments())
        return;

    presetSegmentController->setSelectedIndex (index);
    scrollCategoryToCentre (index);

    if (presetImageList != nullptr)
    {
        // The list takes its folder relative to the root, and must have it before rebuild is
        // called.
        presetImageList->folder = relativePath (categories[index]);
        presetImageList->rebuild();
    }

    if (remember)
    {
        // This value is not saved on its own; rememberFolder below saves both settings together.
        if (auto* s = settings())
            s->setValue (lastCategoryKey, index);

        rememberFolder (categories[index]);
    }

    if (notify && callback != nullptr)
        callback->refreshPresetPreviews (index, 0, true);
}

// An index out of range is clamped, not refused. An empty target means "use the stored folder", so
// a caller that wants to keep the current place has to pass it.
void PresetManagerCategory::selectGroup (int index, bool remember, const juce::File& target, bool notify)
{
    if (groups.isEmpty() || presetImageList == nullptr)
        return;

    selectedGroup = juce::jlimit (0, groups.size() - 1, index);
    const auto group = groups[selectedGroup];
    // Must come before rebuildCategorySegments, which takes the segment names from this array.
    categories = listSubFolders (group);

    if (groupButton != nullptr)
    {
        groupButton->setButtonText (group.getFileName());
        groupButton->setTooltip ("Preset group: " + group.getFileName() + ". Click to choose another group.");
    }

    rebuildCategorySegments();

    if (! categories.isEmpty())
    {
        auto wanted = target;

        if (wanted == juce::File())
            if (auto* s = settings())
                if (const auto stored = s->getValue (lastFolderKey); stored.isNotEmpty())
                    wanted = resolveFolder (stored);

        // A wanted folder that belongs to another group gives -1 here, and so the first category.
        // After a switch from Ink to Oil with Ink/Fine stored, Oil's first category is selected.
        selectPresetCategory (juce::jmax (0, lastIndexOf (categories, wanted, false)), remember, notify);
        return;
    }

    // A group without subfolders shows the presets that lie directly in it.
    presetImageList->folder = relativePath (group);
    presetImageList->rebuild();

    if (remember)
        rememberFolder (group);

    if (notify && callback != nullptr)
        callback->refreshPresetPreviews (0, 0, true);
}

void PresetManagerCategory::segmentClicked (int index, PresetSegmentController* source, juce::Button*)
{
    // Only the controller now in the row counts; each rebuild puts a new one in place of the old.
    if (! enabled || source == nullptr || source != presetSegmentController)
        return;

    scrollCategoryToCentre (index);

    if (auto* s = settings())
        s->setValue (lastCategoryKey, index);

    if (juce::isPositiveAndBelow (index, categories.size()))
        rememberFolder (categories[index]);

    // Saves the index even when it matched no category and rememberFolder was skipped.
    saveSettings();
    // selectEffect neither stores nor notifies: the settings are already written above, and the
    // callback is told below, once the list shows the new folder.
    selectEffect (index);

    if (callback != nullptr)
        callback->refreshPresetPreviews (index, 0, true);
}

void PresetManagerCategory::selectEffect (int index)
{
    // The bar is built on first use, so a selection may arrive before any child exists.
    if (presetImageList == nullptr || presetSegmentController == nullptr)
        refreshPresets();

    selectPresetCategory (index, false, false);
}

juce::StringArray PresetManagerCategory::getEffectNames()
{
    // Scans only if that has not happened yet; later changes on disk are picked up by
    // refreshPresets.
    if (folderSignature.isEmpty())
        scanFolders();

    return fileNames (categories);
}

// Deliberately without effect: here a category is chosen by its index or its folder.
void PresetManagerCategory::selectEffectByName (const juce::String&)
{
}

//==============================================================================
void PresetManagerCategory::rebuildCategorySegments()
{
    if (segmentHolder == nullptr)
        return;

    const auto names = getEffectNames();
    auto& controller = newSegmentController (names);
    int width = 0;

    if (! names.isEmpty())
    {
        controller.sizeToLabels = true;
        controller.layoutButtons();
        // Read after layoutButtons, which lays the buttons out to their labels. Without names the
        // holder keeps width 0.
        width = controller.totalWidth();
    }

    segmentHolder->setBounds (0, 0, width, rowHeight);
    segmentHolder->setVisible (true);

    // A new row starts at its left end; the old scroll position belonged to other segments.
    if (presetScroller != nullptr && presetScroller->getViewedComponent() == segmentHolder)
        presetScroller->setViewPosition (0, 0);

    layoutBar();
    relayoutGrid();
}

// The text counts for at most 154 pixels, so the result lies between 80 and 200. A widest name of
// 100 gives 146, one of 300 gives 200, and one of 20 gives 80.
int PresetManagerCategory::groupButtonWidth (const juce::StringArray& groupNames)
{
    const int w = juce::jmin (widestName (groupNames, juce::Font ((float) groupFontHeight, juce::Font::bold)), 154);
    return w > 33 ? w + 46 : 80;
}

// Works like groupButtonWidth but measures in the plain font of the list: a widest name of 120
// gives 160, and results stay between 110 and 240.
int PresetManagerCategory::groupListWidth (const juce::StringArray& groupNames)
{
    const int w = juce::jmin (widestName (groupNames, juce::Font ((float) groupFontHeight)), 200);
    return w > 69 ? w + 40 : 110;
}

int PresetManagerCategory::groupItemHeight (int rows, int windowHeight, int buttonTop, int buttonHeight)
{
    if (windowHeight <= 0)
        return 26;

    // Takes the larger of the spaces below and above the button. For a window 600 high and a
    // button 28 high at 500, that is 500 rather than 72. Ten rows then get 452 / 10 = 45 each,
    // capped to 29, less 3 for the gap: 26. Twenty rows get 22 each, which is below 25, so the
    // height is the minimum of 22.
    const int available = juce::jmax (windowHeight - buttonHeight - buttonTop, buttonTop);
    const int perRow = (available - 48) / juce::jmax (1, rows);
    return perRow < 25 ? 22 : juce::jmin (perRow, 29) - 3;
}

void PresetManagerCategory::layoutBar()
{
    if (scrollerParent == nullptr || presetScroller == nullptr || segmentHolder == nullptr)
        return;

    const int g = groupButtonWidth (fileNames (groups));

    if (groupButton != nullptr)
    {
        groupButton->setVisible (! groups.isEmpty());
        kvSetRelativeBounds (*groupButton, "0, 0, left + " + juce::String (g) + ", top + " + rowText());
    }

    // The 30 beside the group button leaves room for the left arrow, which sits directly before
    // the row.
    const int left = groups.isEmpty() ? 60 : g + 30;
    // The row's right edge always falls at parent.width - 133, whatever left is. In a bar 1000
    // wide with a group button of 146, the row runs from 176 to 867; the right arrow takes 867 to
    // 897, where the add button begins.
    kvSetRelativeBounds (*scrollerParent, juce::String (left) + ", 0, left + parent.width - " + juce::String (left + 133)
                                          + ", top + " + rowText());
    scrollerParent->setVisible (! categories.isEmpty());

    // The grid arranges the segments itself, so the row's scroller placement and arrow update are
    // skipped.
    if (gridMode)
    {
        layoutEffectSegmentsAsGrid();
        return;
    }

    if (! categories.isEmpty())
        placeSegmentScroller();

    updateArrowButtons();
}

void PresetManagerCategory::resized()
{
    PresetManager::resized();

    if (! gridMode)
        layoutBar();
}

void PresetManagerCategory::layoutEffectSegments()
{
    if (! gridMode)
        PresetManager::layoutEffectSegmentsInRow();

    layoutBar();
}

//==============================================================================
void PresetManagerCategory::closeGroupList()
{
    // The list's own destructor closes its call-out and leaves the busy state.
    groupList.reset();
}

void PresetManagerCategory::showGroupList()
{
    if (groups.isEmpty() || groupButton == nullptr || ! enabled)
        return;

    // Only one list exists at a time, so an open one goes before its replacement is made.
    closeGroupList();

    const int rows = juce::jmax (1, groups.size());
    int itemHeight = 26;

    // The button's position is needed in window coordinates to judge the free space; without a
    // window around it, the height stays 26.
    if (auto* window = groupButton->getTopLevelComponent(); window != nullptr && window != groupButton)
    {
        const auto top = window->getLocalPoint (groupButton, juce::Point<int>()).y;
        itemHeight = groupItemHeight (rows, window->getHeight(), top, groupButton->getHeight());
    }

    const auto names = fileNames (groups);
    // The 3 added per row is the gap that groupItemHeight took off, so the list's height matches
    // its rows.
    groupList = std::make_unique<KvPopoverComboBox> ("presetGroupList", groupListWidth (names), (itemHeight + 3) * rows, 0);
    groupList->setComponentID ("presetGroupList");
    groupList->setItemHeight (itemHeight);
    groupList->callback = this;

    for (int i = 0; i < names.size(); ++i)
        groupList->addItem (names[i], groupFontHeight, i == selectedGroup ? juce::Colour (0, 186, 202) : juce::Colour (250, 250, 250));

    groupList->showPopover (groupButton);
}

void PresetManagerCategory::popoverItemChosen (KvPopoverComboBox* comboBox, int index)
{
    // Ignores a list that is no longer the current one. Choosing the current group again also does
    // nothing, so the selected category is kept.
    if (comboBox == nullptr || comboBox != groupList.get() || ! juce::isPositiveAndBelow (index, groups.size())
        || index == selectedGroup)
        return;

    selectGroup (index, true, {}, true);
}

void PresetManagerCategory::nameEntered (const juce::String&, KvNamingDialog*)
{
}

//==============================================================================
void PresetManagerCategory::setEnabled (bool shouldBeEnabled)
{
    PresetManager::setEnabled (shouldBeEnabled);

    // The base does not know this button, and it is null until buildBar has run.
    if (groupButton != nullptr)
        groupButton->setEnabled (shouldBeEnabled);
}

void PresetManagerCategory::timerCallback (int timerId)
{
    PresetManager::timerCallback (timerId);
}

void PresetManagerCategory::buttonClicked (juce::Button* button)
{
    // "addPresetButton" reaches the main component's save dialog through the base.
    if (button != nullptr && button == groupButton)
        showGroupList();
    else
        PresetManager::buttonClicked (button);
}

juce::String PresetManagerCategory::currentSaveFolder()
{
    // Before the list exists, the save folder is the root. The path ends in a slash, so a file
    // name can be appended directly.
    const auto listed = presetImageList != nullptr ? presetImageList->folder : juce::String();
    return folderAt (listed).getFullPathName() + "/";
}

void PresetManagerCategory::applyPreset (const juce::String& presetPath)
{
    PresetManager::applyPreset (presetPath);
}

//==============================================================================
void PresetManagerCategory::refreshPresets()
{
    if (presetImageList == nullptr || presetSegmentController == nullptr)
    {
        buildBar();
        return;
    }

    // The folder and the signature are copied now because scanFolders replaces the signature and
    // the selection below replaces the folder.
    const auto current = folderAt (presetImageList->folder);
    const auto before = folderSignature;

    // The same folders may hold different preset files, so the list is rebuilt while segments,
    // selection and scroll position stay as they are.
    if (scanFolders() == before)
    {
        presetImageList->rebuild();
        return;
    }

    if (groups.isEmpty())
    {
        rebuildCategorySegments();

        if (! categories.isEmpty())
        {
            // Looks the shown folder up again by path, since added or removed folders shift the
            // indices. If it is gone, the first category is taken.
            selectPresetCategory (juce::jmax (0, lastIndexOf (categories, current, false)), false, false);
        }
        else
        {
            presetImageList->folder = {};
            presetImageList->rebuild();
        }

        return;
    }

    // The group is found as the one that contains the shown folder, and that folder goes along as
    // target so that its category is selected again. Nothing is stored or reported, as the user
    // chose nothing.
    selectGroup (juce::jmax (0, lastIndexOf (groups, current, true)), false, current, false);
}

void PresetManagerCategory::buildBar()
{
    if (presetImageList != nullptr || presetSegmentController != nullptr)
        return;

    // The scan comes before any child is built, because the segments and the layout depend on the
    // groups and categories it finds.
    scanFolders();

    auto* fill = new KvColorComponent();
    fill->setColor (KvColorComponent::wordFromBytes (255, 77, 77, 77));
    addAndMakeVisible (fill);
    kvSetRelativeBounds (*fill, "0, 0, left + parent.width, top + parent.height");
    background = fill;

    auto* inside = new KvComponent ("mainInsideComponent");
    inside->setComponentID ("mainInsideComponent");
    addAndMakeVisible (inside);
    kvSetRelativeBounds (*inside, "0, 0, left + parent.width, top + parent.height");

    auto* parentOfRow = new KvComponent ("scrollerParent");
    parentOfRow->setComponentID ("scrollerParent");
    parentOfRow->setAlwaysOnTop (true);
    inside->addAndMakeVisible (parentOfRow);
    // Only a starting position; layoutBar replaces it once the segments are built.
    kvSetRelativeBounds (*parentOfRow, "60, 0, left + parent.width-60-150, top + " + rowText());
    scrollerParent = parentOfRow;
    parentOfRow->addComponentListener (this);

    auto* scroller = new KvScroller ("PresetScroller");
    scroller->setComponentID ("PresetScrollerComponent");
    scroller->setAlwaysOnTop (true);
    scroller->setScrollBarsShown (false, true);
    scroller->horizontal = true;
    scroller->wheelScrollEnabled = true;
    scroller->callback = this;
    scroller->addMouseListener (this, true);
    parentOfRow->addAndMakeVisible (scroller);
    kvSetRelativeBounds (*scroller, "0, 0, left + parent.width, top + " + rowText());
    presetScroller = scroller;

    auto* holder = new juce::Component ("segmentHolder");
    holder->setBounds (0, 0, 32, rowHeight);
    holder->setVisible (true);
    segmentHolder = holder;

    auto* tabBar = new KvImageComponent();
    tabBar->setComponentID ("presetTabBarBackground");
    tabBar->setImage (PresetBarArt::tabBar(), juce::RectanglePlacement::stretchToFit);
    // The picture is mere background and lets clicks through to what lies behind it.
    tabBar->setInterceptsMouseClicks (false, false);
    inside->addAndMakeVisible (tabBar);
    kvSetRelativeBounds (*tabBar, "0, 0, left + parent.width, top + " + rowText());

    auto* left = imageButton ("leftArrowButton", PresetBarArt::rowArrow (false), PresetBarArt::rowArrow (false),
                              PresetBarArt::rowArrow (false), false, true);
    inside->addChildComponent (left);
    kvSetRelativeBounds (*left, "scrollerParent.left - 30, 0, left + 30, top + " + rowText());
    left->addListener (this);
    leftArrowButton = left;

    auto* right = imageButton ("rightArrowButton", PresetBarArt::rowArrow (true), PresetBarArt::rowArrow (true),
                               PresetBarArt::rowArrow (true), false, true);
    inside->addAndMakeVisible (right);
    kvSetRelativeBounds (*right, "scrollerParent.right, 0, left + 30, top + " + rowText());
    right->addListener (this);
    rightArrowButton = right;

    auto* list = new PresetImageListCategory ("presetImageList");
    list->setName ("presetImageList");
    list->setComponentID ("presetImageList");
    list->setOpaque (true);
    list->callback = this;
    inside->addAndMakeVisible (list);
    kvSetRelativeBounds (*list, "0, " + rowText() + ", left + parent.width, top + 128");
    presetImageList = list;

    auto* group = new PresetGroupButton ("presetGroupButton");
    group->setComponentID ("presetGroupButton");
    group->textColour = juce::Colour (67, 67, 67);
    group->setWantsKeyboardFocus (true);
    group->setAlwaysOnTop (true);
    group->addListener (this);
    // Added hidden; layoutBar shows it only when there are groups.
    inside->addChildComponent (group);
    groupButton = group;

    scroller->setViewedComponent (holder, true);
    // The tab bar picture and other siblings were added after the row, so the row is brought
    // forward again; false leaves the keyboard focus where it is.
    parentOfRow->toFront (false);
    scroller->toFront (false);
    scroller->setScrollBarThickness (0);
    // The segments cover the scroller, so it listens to the holder and its children to get the
    // mouse events that land on them.
    holder->addMouseListener (scroller, true);

    // Has to wait until the row, scroller, holder and group button exist: layoutBar returns early
    // without the first three and skips a missing button.
    rebuildCategorySegments();

    auto* down = imageButton ("presetArrowDownButton", PresetGroupButton::arrowDownPicture(), PresetGroupButton::arrowDownPicture(),
                              PresetGroupButton::arrowDownPicture(), true, true);
    down->setTooltip ("Click to hide the Style Browser.");
    down->addListener (this);
    addChildComponent (down);
    kvSetRelativeBounds (*down, "0, -1, left + 41, top + 30");

    // This arrow belongs to the bar's parent, so it can stay in view when the bar itself is out of
    // view. The bar must therefore already have a parent when it is built, or the arrow is left
    // out.
    if (auto* main = getParentComponent())
    {
        auto* up = imageButton ("upArrowButton", PresetBarArt::upArrow(), PresetBarArt::upArrow(), PresetBarArt::upArrow(), true, true);
        up->setComponentID ("upArrowButton");
        up->setAlpha (1.0f);
        up->setTooltip ("Click to show the Style Browser.");
        up->addListener (this);
        main->addChildComponent (up);
        kvSetRelativeBounds (*up, "0, parent.height - 33, left + 41, top + 30");
        upArrowButton = up;
    }

    auto* add = actionButton ("addPresetButton", PresetBarArt::Action::add, false);
    // Replaces the pictures set by actionButton so that the button looks the same with the mouse
    // over it and changes only when pressed.
    add->setImages (false, true, false, PresetBarArt::action (PresetBarArt::Action::add, 0), 1.0f, {},
                    PresetBarArt::action (PresetBarArt::Action::add, 0), 1.0f, {},
                    PresetBarArt::action (PresetBarArt::Action::add, 2), 1.0f, {});
    add->setTooltip ("Save Preset. This saves the current settings to a file located in the 'Style Browser' and allows you "
                     "to apply the settings to future projects.");
    add->addListener (this);
    addAndMakeVisible (add);
    // A button 44 high at -8 is centred on the row of 28: it spans -8 to 36, with its middle at
    // 14.
    kvSetRelativeBounds (*add, "parent.width - 103, -8, left + 44, top + 44");
    addPresetButton = add;

    auto* remove = actionButton ("removePresetButton", PresetBarArt::Action::remove, true);
    remove->setTooltip ("Blue delete icons will appear on the preset thumbnails in the 'Style Browser'- use them to delete. "
                        "If you delete a default preset (one that came with the app), go to the File menu in Preferences "
                        "and choose 'Rebuild Default Presets'.");
    remove->addListener (this);
    addAndMakeVisible (remove);
    kvSetRelativeBounds (*remove, "parent.width - 55, -8, left + 44, top + 44");
    removePresetButton = remove;

    auto* dice = actionButton ("randomizeEffectButton", PresetBarArt::Action::randomize, true);
    dice->setTooltip ("Randomizes the settings. This feature keeps the chosen 'Style' and varies the adjust settings.");
    dice->addListener (this);
    addChildComponent (dice);     // the effect panel offers its own
    kvSetRelativeBounds (*dice, "parent.width - 150, -8, left + 44, top + 44");
    randomizeEffectButton = dice;

    // The first selection: the folder the user chose last, else the first one.
    juce::File target;

    if (auto* s = settings())
        if (const auto stored = s->getValue (lastFolderKey); stored.isNotEmpty())
            target = resolveFolder (stored);

    if (! groups.isEmpty())
    {
        // Picks the group that contains the stored folder, then lets selectGroup find the category
        // inside it.
        selectGroup (juce::jmax (0, lastIndexOf (groups, target, true)), false, target, false);
    }
    else if (categories.isEmpty())
    {
        list->folder = {};
        list->rebuild();
    }
    else
    {
        int index = juce::jmax (0, lastIndexOf (categories, target, false));

        // The stored index serves only when no stored folder could be resolved, since an index may
        // point to a different category after folders change.
        if (target == juce::File() && (callback == nullptr || callback->isLayerStackProduct()))
        {
            const int stored = settings() != nullptr ? KvPropertySet::intIn (*settings(), lastCategoryKey, 0) : 0;
            // With three categories, a stored 1 or 2 is used and anything else becomes 0.
            index = stored >= 1 && stored <= categories.size() - 1 ? stored : 0;
        }

        selectPresetCategory (index, false, false);
    }

    // The bar may have been enabled or disabled before its children existed, so the state is
    // applied to them now.
    setEnabled (enabled);
}
