/*
 * Runs the shelf of shape tabs: one tab per stamp category plus a last one for the user's own
 * shapes, with an image list for each kind. Picking a cell asks the editor to insert that stamp or
 * shape. Imports and deletions go through a loader whose results the timer collects; a changed
 * library signature rebuilds the tabs and lists. In the user list cell 0 is the import tile, so
 * entry numbers are shifted by one throughout.
 */
#include "editor/VeltraShapeShelf.h"

#include "design/layer/VeltraShapeImport.h"
#include "design/layer/VeltraStampCategories.h"
#include "editor/VeltraShapeShelfArt.h"
#include "platform/KvFileTrash.h"
#include "presets/bar/PresetBarArt.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/dialogs/KvAlertComponent.h"
#include "widgets/popups/KvPopoverComboBox.h"

namespace
{
    void setPictures (juce::ImageButton& button, const juce::Image& normal, float normalOpacity, const juce::Image& over,
                      float overOpacity, const juce::Image& down, float downOpacity)
    {
        const auto clear = juce::Colours::transparentBlack;
        // The three flags keep the button's size, scale the picture to it and preserve its
        // proportions. The transparent overlay colours leave the pictures untinted.
        button.setImages (false, true, true, normal, normalOpacity, clear, over, overOpacity, clear, down, downOpacity, clear);
    }

    constexpr const char* importTooltip = "Import an image to trace, or an SVG, into User Shapes";
    constexpr const char* deleteModeTooltip
        = "Show a delete button on every User Shape. Click a shape's X to move it to the Trash.";
    // The entry number follows this prefix in a badge's name, and buttonClicked reads it back from
    // there.
    constexpr const char* badgePrefix = "designUserShapeDelete";
}

//==============================================================================
VeltraDesignEditor::ShapeShelf::ShapeShelf (VeltraDesignEditor& owner)
    : editor (owner)
{
    setComponentID ("designShapeShelf");
    setOpaque (false);

    tabScroller = std::make_unique<KvScroller> ("designShelfTabScroller");
    tabScroller->setComponentID ("designShelfTabScroller");
    tabScroller->setScrollBarsShown (false, false);
    tabScroller->horizontal = true;
    tabScroller->wheelScrollEnabled = true;
    tabScroller->callback = this;
    tabHost = std::make_unique<KvComponent> ("designShelfTabHost");
    tabHost->setComponentID ("designShelfTabHost");
    addForeignChild (tabScroller.get());
    // False means the scroller does not own the host; the shelf does.
    tabScroller->setViewedComponent (tabHost.get(), false);
    tabDragWatch.scroller = tabScroller.get();
    // Listening to nested children as well lets a drag that starts on a tab button reach the
    // scroller. The second listener records that a drag took place, which segmentClicked needs.
    tabHost->addMouseListener (tabScroller.get(), true);
    tabHost->addMouseListener (&tabDragWatch, true);

    expandButton = std::make_unique<KvExpandTabButton> ("designShelfExpand");
    expandButton->setComponentID ("designShelfExpand");
    expandButton->addListener (this);
    expandButton->setTooltip (showMoreText);
    addForeignChild (expandButton.get());
    animationTimer.step = [this] { animationStep(); };

    const auto makeArrow = [this] (const char* name, bool right)
    {
        auto arrow = std::make_unique<juce::ImageButton> (name);
        arrow->setComponentID (name);
        const auto teal = VeltraShapeShelfArt::tabArrow (right, false);
        setPictures (*arrow, teal, 1.0f, teal, 1.0f, VeltraShapeShelfArt::tabArrow (right, true), 1.0f);
        arrow->addListener (this);
        // The arrows lie over the tab strip and must stay above it. They are added hidden.
        arrow->setAlwaysOnTop (true);
        addForeignChild (arrow.get(), false);
        return arrow;
    };
    leftArrow = makeArrow ("shelfTabLeft", false);
    rightArrow = makeArrow ("shelfTabRight", true);

    tabMenuButton = std::make_unique<juce::ImageButton> ("designShelfTabMenu");
    tabMenuButton->setComponentID ("designShelfTabMenu");
    const auto chevron = VeltraShapeShelfArt::menuChevron();
    setPictures (*tabMenuButton, chevron, 1.0f, chevron, 0.7f, chevron, 0.5f);
    tabMenuButton->setTooltip ("Jump to a shape tab");
    tabMenuButton->addListener (this);
    addForeignChild (tabMenuButton.get());

    deleteModeButton = std::make_unique<juce::ImageButton> ("designDeleteUserShapes");
    deleteModeButton->setComponentID ("designDeleteUserShapes");
    deleteModeButton->setTooltip (deleteModeTooltip);
    deleteModeButton->addListener (this);
    updateDeleteButton();
    addForeignChild (deleteModeButton.get(), false);

    stampList = std::make_unique<VeltraStampImageList>();
    stampList->setComponentID ("designAssetList");
    userList = std::make_unique<UserList>();
    userList->setComponentID ("designUserShapeList");
    // Set before the first tab is shown, since filling the list creates the import cell.
    userList->importTile = makeImportTileImage();

    // Both lists are set up alike and added hidden; showTab makes one of them visible.
    for (GenericImageList* list : { (GenericImageList*) stampList.get(), (GenericImageList*) userList.get() })
    {
        list->callback = this;
        list->rows = 1;
        list->showsNumbers = false;
        list->insetsCells = true;
        list->popOut = false;
        addForeignChild (list, false);
    }

    statusLabel = std::make_unique<juce::Label> ("designShelfStatus", scanningText);
    statusLabel->setComponentID ("designShelfStatus");
    statusLabel->setColour (juce::Label::textColourId, juce::Colours::white);
    statusLabel->setFont (juce::Font (12.0f, juce::Font::plain));
    statusLabel->setJustificationType (juce::Justification::centredLeft);
    addForeignChild (statusLabel.get(), false);

    trash = &KvFileTrash::system();
    loader = std::make_unique<Loader> (libraryFolder());

    // Shows a tab straight away, so the lists, buttons and status label it touches must exist by
    // now.
    buildTabs();
    startTimer (timerMs);
}

VeltraDesignEditor::ShapeShelf::~ShapeShelf()
{
    // The timers and the loader go first, so no tick runs while the components below are taken
    // apart.
    stopTimer();
    animationTimer.stopTimer();
    tabMenu.reset();
    loader.reset();

    // Badges are children of the user list's buttons, so they are deleted before the list.
    deleteBadges.clear();
    stampLabels.clear();
    userLabels.clear();
    stampList.reset();
    userList.reset();

    // The scroller deletes its content's children; the tab controller is ours.
    tabScroller->setViewedComponent (nullptr, false);
    // Released after the scroller has let go of the tab host, and before the host itself.
    segments.reset();
    tabScroller.reset();
    tabHost.reset();
}

//==============================================================================
void VeltraDesignEditor::ShapeShelf::buildTabs()
{
    tabs.clear();
    const auto& categories = stampCategories();

    for (int i = 0; i < (int) categories.size(); ++i)
        tabs.push_back ({ ShelfTab::stampCategory, i, categories[(size_t) i].displayName, categories[(size_t) i].folder });

    // The user tab must stay last: the stored-key check below and the import step in timerCallback
    // find it at size - 1.
    tabs.push_back ({ ShelfTab::userShapes, 0, userShapesKey, userShapesKey });

    // The old controller leaves the host before its replacement is built, as this method also runs
    // again whenever the library changes.
    if (segments != nullptr)
        tabHost->removeChildComponent (segments.get());

    segments = std::make_unique<PresetSegmentController> (false);
    segments->setComponentID ("designShelfTabs");
    segments->callback = this;
    segments->setEnabled (true);
    segments->setBounds (0, 0, juce::jmax (60, getWidth()), 30);

    for (size_t i = 0; i < tabs.size(); ++i)
    {
        const bool last = tabs[i].kind == ShelfTab::userShapes;
        const auto face = PresetBarArt::segment (last, false);
        segments->addButton (face, face, PresetBarArt::segment (last, true), tabs[i].displayName);
    }

    // Each tab gets at least 180 pixels, so 6 tabs make a strip of at least 1080, scrolled when
    // the shelf is narrower.
    segments->defaultSegmentWidth = juce::jmax (180, segments->defaultSegmentWidth);
    segments->layoutButtons();
    tabHost->addForeignChild (segments.get());
    const auto width = juce::jmax (1, segments->defaultSegmentWidth) * (int) tabs.size();
    segments->setBounds (0, 0, width, 30);
    tabHost->setBounds (0, 0, width, 30);

    juce::String stored;
    if (auto* s = VeltraDesignEditor::settings())
        stored = s->getValue (settingsKey);

    // A missing or unknown stored key leaves the first tab selected.
    int index = 0;

    for (int i = 0; i < (int) tabs.size(); ++i)
        if (tabs[(size_t) i].key == stored)
            index = i;

    // Keys with the user tab's key as a folder prefix also lead to the user tab.
    if (stored.startsWith (juce::String (userShapesKey) + "/"))
        index = (int) tabs.size() - 1;

    // Not saved: restoring a tab is not a choice by the user.
    showTab (index, false);
}

void VeltraDesignEditor::ShapeShelf::showTab (int index, bool save)
{
    if (tabs.empty())
        return;

    // Out-of-range numbers are pulled to the nearest tab: with 6 tabs, 9 becomes 5.
    index = juce::jlimit (0, (int) tabs.size() - 1, index);
    currentTab = index;
    const auto& tab = tabs[(size_t) index];

    if (segments != nullptr)
    {
        segments->setSelectedIndex (index);

        if (auto* segment = segments->getSegment (index))
        {
            const auto area = tabHost->getLocalArea (segment, segment->getLocalBounds());
            const auto visible = tabScroller->getViewWidth();
            // Centres the chosen tab where the strip allows it. With a 1080 strip and a 400 view,
            // a tab centred at 450 scrolls to 250, while one at 990 asks for 790 and is held at
            // 680.
            const auto x = juce::jlimit (0, juce::jmax (0, tabHost->getWidth() - visible), area.getCentreX() - visible / 2);
            tabScroller->animateScrollTo ({ x, 0 }, false, true);
        }
    }

    // Called directly as well, so it runs even if the strip does not have to scroll.
    scrollerMoved (tabScroller.get(), tabScroller->getViewArea());

    if (save)
        if (auto* s = VeltraDesignEditor::settings())
            s->setValue (settingsKey, tab.key);

    const bool user = tab.kind == ShelfTab::userShapes;
    stampList->setVisible (! user);
    userList->setVisible (user);
    deleteModeButton->setVisible (user);

    if (user)
    {
        showUserShapes();
    }
    else
    {
        // Delete mode belongs to the user tab and must not still be on when the user comes back to
        // it.
        if (deleteMode)
            setDeleteMode (false);

        statusLabel->setVisible (false);
        // A refresh queued for the old content is cancelled before the list is emptied and given
        // its new category.
        stampList->cancelPendingUpdate();
        stampList->clearContent();
        stampList->setCategory (tab.categoryIndex);
        layoutShapeList (*stampList, stampLabels, [this] (int i) { return stampItemTitle (stampList->getItemName (i)); });
        selectInList (*stampList, -1, false);
    }

    resized();
    repaint();
}

// Rebuilds the user list from the library in memory; no folder is read here. Labels, tooltips and
// delete badges are made anew, and the selection is cleared because cell numbers may now mean
// other shapes.
void VeltraDesignEditor::ShapeShelf::showUserShapes()
{
    userList->cancelPendingUpdate();
    userList->clearContent();
    userList->setEntries (library.entries);

    layoutShapeList (*userList, userLabels, [this] (int i) -> juce::String
    {
        // Cell 0 has no entry behind it; the shapes start at 1, hence the - 1 below.
        if (i == 0)
            return importing ? juce::String (importingText) : importTileCaption;

        return userList->getEntries()[(size_t) i - 1].file.getFileNameWithoutExtension();
    });

    const auto& entries = userList->getEntries();

    if (auto* tile = userList->getItemButton (0))
        tile->setTooltip (importTooltip);

    deleteBadges.clear();

    for (int n = 1; n <= (int) entries.size(); ++n)
    {
        auto* button = userList->getItemButton (n);
        // Badge n is stored at n - 1 and belongs to entry n - 1. It is added even when its cell
        // has no button, so the numbering stays in step.
        auto* badge = deleteBadges.add (std::make_unique<juce::ImageButton> (badgePrefix + juce::String (n)));
        badge->setComponentID (badge->getName());
        const auto cross = VeltraShapeShelfArt::crossBadge();
        setPictures (*badge, cross, 1.0f, cross, 1.0f, cross, 0.7f);
        badge->setTooltip ("Move " + entries[(size_t) n - 1].file.getFileName() + " to the Trash");
        badge->addListener (this);

        if (button != nullptr)
        {
            button->setTooltip (entries[(size_t) n - 1].relativePath);
            button->addChildComponent (badge);
            // The inset is 5 percent of the cell's width but at least 2: 5 pixels for a width of
            // 100, 2 for a width of 20.
            badge->setBounds (juce::jmax (2, juce::roundToInt (button->getWidth() * 0.05)), 2, 29, 29);
        }

        badge->setVisible (deleteMode);
    }

    // With no shapes left there is nothing to delete, so the mode ends by itself.
    if (entries.empty() && deleteMode)
        setDeleteMode (false);

    statusLabel->setVisible (entries.empty());
    // An empty list before the first result means the scan is still running, not that the library
    // is empty.
    statusLabel->setText (libraryLoaded ? emptyLibraryText : scanningText, juce::dontSendNotification);
    statusLabel->toFront (false);
    selectInList (*userList, -1, false);
}

// Turns an asset name into a caption: "birds/barn_owl.v2.svg" becomes "barn owl.v2". Just the last
// extension is cut, and a name without folder or dot passes through with its underscores replaced.
juce::String VeltraDesignEditor::ShapeShelf::stampItemTitle (const juce::String& itemName)
{
    auto name = itemName.fromLastOccurrenceOf ("/", false, false);

    if (name.containsChar ('.'))
        name = name.upToLastOccurrenceOf (".", false, false);

    return name.replaceCharacter ('_', ' ');
}

void VeltraDesignEditor::ShapeShelf::selectInList (GenericImageList& list, int index, bool showHighlight)
{
    // An index of -1 clears the selection. The highlight is set separately, so a cell can be
    // selected without being marked.
    list.selectItem (index);

    if (auto* highlight = list.getHighlight())
        highlight->setVisible (showHighlight && index >= 0);
}

void VeltraDesignEditor::ShapeShelf::resetSelection()
{
    selectInList (*stampList, -1, false);
    selectInList (*userList, -1, false);
}

//==============================================================================
void VeltraDesignEditor::ShapeShelf::requestImport (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // Stays set until timerCallback takes a result marked as an import. Meanwhile the import cell
    // shows the busy caption and chooseGraphicToImport refuses to start another.
    importing = true;

    if (! userLabels.isEmpty())
        userLabels[0]->setText (importingText, juce::dontSendNotification);

    // Fetched once, so the target folder belongs to the same loader that receives the request.
    auto& current = currentLoader();
    current.requestImport (file, bytes, current.getFolder());
}

void VeltraDesignEditor::ShapeShelf::shapesChanged()
{
    currentLoader().requestRescan();
}

juce::File VeltraDesignEditor::ShapeShelf::libraryFolder() const
{
    return editor.userShapeFolder != nullptr ? editor.userShapeFolder() : VeltraUserShapes::libraryFolder();
}

VeltraDesignEditor::ShapeShelf::Loader& VeltraDesignEditor::ShapeShelf::currentLoader()
{
    // The folder is compared on each call, so a change of library takes effect at the next use.
    // Callers should come through here rather than keep the loader. Clearing libraryLoaded makes
    // the new loader's first result rebuild the tabs even if its signature matches.
    if (loader == nullptr || loader->getFolder() != libraryFolder())
    {
        // Another library: nothing of the old one is kept.
        loader = std::make_unique<Loader> (libraryFolder());
        libraryLoaded = false;
        library = {};
    }

    return *loader;
}

void VeltraDesignEditor::ShapeShelf::chooseGraphicToImport()
{
    auto* host = KvWidgetHost::current();

    if (importing || host == nullptr)
        return;

    // The folder last opened from, else the one last saved to, else the Pictures folder.
    const auto start = editor.lastOpenDirectory != nullptr ? editor.lastOpenDirectory()
                                                           : juce::File::getSpecialLocation (juce::File::userPicturesDirectory);

    host->chooseFileToOpen (importCaption, start, "*.png;*.jpg;*.jpeg;*.gif;*.svg",
                            [safe = juce::Component::SafePointer<ShapeShelf> (this)] (const juce::File& chosen)
    {
        // The answer may come after the shelf was deleted or hidden, and an empty file means
        // nothing was chosen; in each case nothing is imported.
        if (safe != nullptr && chosen != juce::File() && safe->isShowing())
            safe->importFile (chosen);
    });
}

void VeltraDesignEditor::ShapeShelf::deleteUserShape (int n)
{
    const auto& entries = userList->getEntries();

    // Valid numbers start at 1, as 0 is the import tile.
    if (n < 1 || n > (int) entries.size())
        return;

    const auto file = entries[(size_t) n - 1].file;

    // Only ever to the Trash: where there is none the file stays and the user is told.
    const bool removed = ! file.exists() || (trash != nullptr && trash->moveToTrash (file)) || ! file.exists();

    // A file that is already gone counts as removed, and its existence is checked once more after
    // a failed move, since it may have vanished in between.
    if (! removed)
    {
        showAlert ("designUserShapeDeleteAlert", "User Shapes",
                   file.getFileName() + " could not be deleted. Check the User Shapes folder permissions.");
        return;
    }

    selectInList (*userList, -1, false);

    if (auto* badge = deleteBadges[n - 1])
        badge->setVisible (false);

    // The cell stays in place but disabled until the rescan brings a new list, so the numbers of
    // the other cells and badges do not shift in the meantime.
    if (auto* button = userList->getItemButton (n))
        button->setEnabled (false);

    currentLoader().requestRescan();
}

void VeltraDesignEditor::ShapeShelf::setDeleteMode (bool on)
{
    deleteMode = on;

    for (auto* badge : deleteBadges)
        badge->setVisible (on);

    // The minus button changes its look with the mode, so its pictures are set again on each
    // switch.
    updateDeleteButton();
}

void VeltraDesignEditor::ShapeShelf::updateDeleteButton()
{
    const auto dark = VeltraShapeShelfArt::minusBadge (false), light = VeltraShapeShelfArt::minusBadge (true);
    // Light and dark swap roles with the mode, so pressing the button previews the picture of the
    // other state.
    const auto& normal = deleteMode ? light : dark;
    const auto& pressed = deleteMode ? dark : light;
    setPictures (*deleteModeButton, normal, 1.0f, normal, 0.8f, pressed, 1.0f);
    deleteModeButton->setToggleState (deleteMode, juce::dontSendNotification);
}

// Paints the import cell: a dashed grey frame on black, the picture icon and a teal plus sign
// below it.
juce::Image VeltraDesignEditor::ShapeShelf::makeImportTileImage()
{
    juce::Image image (juce::Image::RGB, 200, 200, true);
    image.clear (image.getBounds(), juce::Colour (0xff000000));
    juce::Graphics g (image);

    juce::Path frame;
    frame.addRoundedRectangle (30.0f, 22.0f, 140.0f, 132.0f, 12.0f);
    juce::Path dashed;
    // Dashes of 9 with gaps of 6, along the frame's outline.
    const float dashes[] { 9.0f, 6.0f };
    juce::PathStrokeType (2.5f).createDashedStroke (dashed, frame, dashes, 2);
    g.setColour (juce::Colour (0xff7a7a7a));
    g.fillPath (dashed);

    g.drawImageWithin (VeltraShapeShelfArt::pictureIcon(), 64, 40, 72, 72, juce::RectanglePlacement::centred);

    g.setColour (juce::Colour (0xff00baca));
    // The two bars of the plus share the centre (100, 130): 96 + 4 and 116 + 14 for the upright
    // one, 86 + 14 and 126 + 4 for the flat one.
    g.fillRoundedRectangle (96.0f, 116.0f, 8.0f, 28.0f, 2.0f);
    g.fillRoundedRectangle (86.0f, 126.0f, 28.0f, 8.0f, 2.0f);
    return image;
}

//==============================================================================
void VeltraDesignEditor::ShapeShelf::showTabMenu()
{
    // An earlier popover is destroyed first, so there is one menu at most.
    tabMenu.reset();

    if (tabs.empty())
        return;

    int rowHeight = KvPopoverComboBox::defaultItemHeight;

    if (auto* window = getTopLevelComponent(); window != nullptr && window != this && isShowing())
    {
        const auto y = window->getLocalPoint (tabMenuButton.get(), juce::Point<int>()).y;
        const auto below = window->getHeight() - (y + tabMenuButton->getHeight());
        // Shares the larger space above or below the button among the rows, less a margin of 48.
        // With 670 pixels free, 20 tabs get 31 each and so rows of 28; 10 tabs get 62, capped to
        // 32; 30 tabs get 20, raised to 22. The empty check above rules out a division by zero.
        const auto each = (juce::jmax (below, y) - 48) / (int) tabs.size();
        rowHeight = each < 25 ? 22 : each < 35 ? each - 3 : 32;
    }

    tabMenu = std::make_unique<KvPopoverComboBox> ("designShelfTabList", 240,
                                                   (int) tabs.size() * (rowHeight + KvPopoverComboBox::rowGap), 0);
    tabMenu->setComponentID ("designShelfTabList");
    tabMenu->setItemHeight (rowHeight);
    tabMenu->callback = this;

    for (int i = 0; i < (int) tabs.size(); ++i)
        tabMenu->addItem (tabs[(size_t) i].displayName, 14, i == currentTab ? juce::Colour (0xff00baca) : juce::Colour (250, 250, 250));

    tabMenu->showPopover (tabMenuButton.get());
}

void VeltraDesignEditor::ShapeShelf::popoverItemChosen (KvPopoverComboBox* popover, int index)
{
    // Choices from another popover, or with an index outside the tabs, are ignored.
    if (popover == tabMenu.get() && juce::isPositiveAndBelow (index, (int) tabs.size()))
        showTab (index, true);
}

void VeltraDesignEditor::ShapeShelf::segmentClicked (int index, PresetSegmentController*, juce::Button*)
{
    // The release that ends a drag of the strip is no choice of tab.
    if (tabDragWatch.dragged)
    {
        // Puts the strip's selection back on the tab that is really shown.
        segments->setSelectedIndex (currentTab);
        return;
    }

    showTab (index, true);
}

void VeltraDesignEditor::ShapeShelf::imageSelected (GenericImageList* list, int index)
{
    if (! juce::isPositiveAndBelow (currentTab, (int) tabs.size()))
        return;

    const auto& tab = tabs[(size_t) currentTab];

    // The list must match the kind of the current tab; a selection reported by the other list is
    // ignored.
    if (list == stampList.get() && tab.kind == ShelfTab::stampCategory)
    {
        if (! juce::isPositiveAndBelow (index, stampList->getItemCount()))
            return;

        selectInList (*stampList, index, true);
        editor.requestStamp (stampAssetName (tab.categoryIndex, stampList->getItemName (index)));
        setExpanded (false, true);
        return;
    }

    if (list != userList.get() || tab.kind != ShelfTab::userShapes)
        return;

    // In delete mode a click on a cell, the import tile included, inserts nothing and just leaves
    // the mode. Deleting goes through the badges.
    if (deleteMode)
    {
        selectInList (*userList, -1, false);
        setDeleteMode (false);
        return;
    }

    if (index == 0)
    {
        // The import tile is an action, so it does not stay selected.
        selectInList (*userList, -1, false);
        setExpanded (false, true);
        chooseGraphicToImport();
        return;
    }

    const auto& entries = userList->getEntries();

    if (index < 1 || index > (int) entries.size())
        return;

    selectInList (*userList, index, true);
    // Copied, so the entry stays valid even if the list is refilled while it is being inserted.
    const auto entry = entries[(size_t) index - 1];

    // insert() reports true the first time a path is added, so choosing the same colour shape
    // again shows no second alert.
    if (entry.hasColor && colourWarned.insert (entry.relativePath).second)
        showAlert ("designUserShapeColorAlert", "Color Shape",
                   entry.file.getFileName() + " contains color. It has been converted to a single shape. "
                   "Black-and-white artwork gives the most predictable edges.");

    editor.insertUserShape (entry);
    setExpanded (false, true);
}

void VeltraDesignEditor::ShapeShelf::buttonClicked (juce::Button* button)
{
    if (button == leftArrow.get() || button == rightArrow.get())
    {
        const auto visible = tabScroller->getViewWidth();
        // Moves by four fifths of the view, so some tabs stay in sight: 320 pixels for a view of
        // 400, and never less than 60. The target is then held within the strip.
        const auto step = juce::jmax (60, visible * 4 / 5);
        const auto x = tabScroller->getViewPositionX() + (button == leftArrow.get() ? -step : step);
        tabScroller->animateScrollTo ({ juce::jlimit (0, juce::jmax (0, tabHost->getWidth() - visible), x), 0 }, false, true);
    }
    else if (button == tabMenuButton.get())
    {
        showTabMenu();
    }
    else if (button == expandButton.get())
    {
        // Flips the target state, not the current one, which may still be on its way there.
        setExpanded (! targetExpanded, true);
    }
    else if (button == deleteModeButton.get())
    {
        setDeleteMode (! deleteMode);
    }
    else if (button->getName().startsWith (badgePrefix))
    {
        // A badge named "designUserShapeDelete3" yields 3, the cell number that deleteUserShape
        // expects.
        deleteUserShape (button->getName().substring ((int) std::strlen (badgePrefix)).getIntValue());
    }
}

//==============================================================================
juce::String VeltraDesignEditor::ShapeShelf::problemsMessage (const juce::StringArray& messages)
{
    // Quotes two messages at most: five problems give the first two and "And 3 more."
    juce::String text ("Some shapes could not be used. ");

    for (int i = 0; i < juce::jmin (2, messages.size()); ++i)
        text << messages[i] << " ";

    if (messages.size() > 2)
        text << "And " << (messages.size() - 2) << " more. ";

    return text + "Correct them in User Shapes; the library refreshes automatically.";
}

bool VeltraDesignEditor::ShapeShelf::editorOnScreen() const
{
    // A fully transparent editor counts as off screen even though it is still visible to the
    // framework.
    return editor.isVisible() && editor.getAlpha() > 0.0f;
}

void VeltraDesignEditor::ShapeShelf::showAlert (const juce::String& id, const juce::String& title, const juce::String& message)
{
    // The alert places and deletes itself.
    auto* alert = new KvAlertComponent (id, title, message, nullptr);
    alert->setComponentID (id);
}

void VeltraDesignEditor::ShapeShelf::visibilityChanged()
{
    // Rescans each time the shelf appears, as the periodic rescan in timerCallback rests while it
    // is hidden.
    if (isVisible() && getAlpha() > 0.0f && loader != nullptr)
        currentLoader().requestRescan();
}

void VeltraDesignEditor::ShapeShelf::timerCallback()
{
    // A postponed relayout waits for the opening animation to end, so the cells are laid out at
    // their final size.
    if (relayoutNeeded && expandedLayout && ! animationTimer.isTimerRunning())
    {
        relayoutNeeded = false;
        refreshCurrentTab();
    }

    if (auto result = currentLoader().takeResult())
    {
        if (result->wasImport)
        {
            // Ends the busy state set by requestImport, whether the import worked or not.
            importing = false;

            if (! userLabels.isEmpty())
                userLabels[0]->setText (importTileCaption, juce::dontSendNotification);
        }

        // An unchanged signature skips the rebuild and keeps the selection. The first result
        // passes in any case, so an empty library also replaces the scanning text.
        if (result->signature != library.signature || ! libraryLoaded)
        {
            libraryLoaded = true;
            // Remembered before buildTabs(), which goes to the stored tab; the loop below returns
            // to the one that was open.
            const auto key = juce::isPositiveAndBelow (currentTab, (int) tabs.size()) ? tabs[(size_t) currentTab].key : juce::String();
            library.entries = std::move (result->entries);
            library.messages = result->messages;
            library.signature = result->signature;
            library.fileCount = result->fileCount;
            buildTabs();

            for (int i = 0; i < (int) tabs.size(); ++i)
                if (tabs[(size_t) i].key == key)
                {
                    showTab (i, false);
                    break;
                }
        }

        if (result->importedPath.isNotEmpty())
        {
            // The new shape is shown to the user, so the user tab is opened and saved as the
            // current one.
            if (tabs[(size_t) currentTab].kind != ShelfTab::userShapes)
                showTab ((int) tabs.size() - 1, true);

            const auto& entries = userList->getEntries();

            for (int i = 0; i < (int) entries.size(); ++i)
                if (entries[(size_t) i].relativePath == result->importedPath)
                    selectInList (*userList, i + 1, true);
        }

        // Kept until the shelf is on screen, so a failure reported while it is hidden still
        // reaches the user.
        if (result->importError.isNotEmpty())
            pendingImportError = result->importError;
    }

    if (isShowing() && editorOnScreen())
    {
        if (pendingImportError.isNotEmpty())
        {
            showAlert ("designImportGraphicAlert", importCaption, pendingImportError);
            // Cleared after the alert has received the text, and so shown once.
            pendingImportError.clear();
        }

        const auto problems = library.messages.joinIntoString ("\n");

        // The same set of problems is not reported again at every tick; a changed text is.
        if (problems.isNotEmpty() && problems != lastProblemsShown)
            showAlert ("designUserShapesIssuesAlert", "User Shapes", problemsMessage (library.messages));

        // Stored even when empty, so a problem that was corrected and then returns is reported
        // again.
        lastProblemsShown = problems;

        // Counts just the ticks on screen and asks for a rescan at every rescanTicks-th one, which
        // picks up files changed outside the program.
        if (++rescanTick % rescanTicks == 0)
            currentLoader().requestRescan();
    }
}
