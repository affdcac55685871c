#pragma once

#include "editor/VeltraDesignEditor.h"
#include "editor/VeltraShapeShelfLoader.h"
#include "editor/VeltraStampImageList.h"
#include "presets/lists/GenericImageList.h"
#include "presets/lists/PresetSegmentController.h"
#include "widgets/base/KvColorComponent.h"
#include "widgets/buttons/KvExpandTabButton.h"
#include "widgets/popups/KvPopoverComboBoxCallback.h"
#include "widgets/scroller/KvScroller.h"

#include <functional>
#include <memory>
#include <set>

class KvFileTrash;
class KvPopoverComboBox;

/**
    The shape shelf along the bottom of the editor: a tab per stamp category and a last
    tab for the user's own shapes, over a strip of thumbnails. Picking a shape adds it as
    an item; the User Shapes tab imports files into the library and, in delete mode, moves
    them to the Trash. The expand tab grows the shelf upward into a grid.
*/
class VeltraDesignEditor::ShapeShelf : public KvColorComponent,
                                       public juce::Timer,
                                       public GenericImageListCallback,
                                       public PresetSegmentControllerCallback,
                                       public juce::Button::Listener,
                                       public KvScrollerCallback,
                                       public KvPopoverComboBoxCallback
{
public:
    using Loader = VeltraShapeShelf::Loader;
    using UserList = VeltraShapeShelf::UserList;

    /** One tab: a stamp category or the user's shapes. */
    struct ShelfTab
    {
        enum Kind { stampCategory = 0, userShapes = 1 };

        int kind = stampCategory;
        int categoryIndex = 0;
        juce::String displayName;
        juce::String key;       // remembered in the settings: the group name, or "User Shapes"
    };

    /** Tells a click that ends a drag of the tab strip from a click on a tab. */
    class TabDragWatch : public juce::MouseListener
    {
    public:
        KvScroller* scroller = nullptr;
        bool dragged = false;

        void mouseDown (const juce::MouseEvent&) override   { dragged = false; }
        void mouseDrag (const juce::MouseEvent&) override   { dragged = dragged || (scroller != nullptr && scroller->dragging); }
        void mouseUp (const juce::MouseEvent&) override     { dragged = false; }
    };

    /** Drives the height animation. */
    class AnimationTimer : public juce::Timer
    {
    public:
        std::function<void()> step;
        void timerCallback() override       { if (step) step(); }
    };

    explicit ShapeShelf (VeltraDesignEditor& owner);
    ~ShapeShelf() override;

    /** The collapsed geometry the editor gives: x, width, height and top, and the highest
        the expanded shelf may reach. Places the shelf at the current progress. */
    void place (int x, int width, int collapsedHeightToUse, int collapsedTop, int topLimitToUse);

    void setExpanded (bool expanded, bool animate);
    bool isExpanded() const noexcept            { return targetExpanded; }

    /** Unselects both lists. */
    void resetSelection();

    void buildTabs();
    /** The only way the shelf changes tabs; save remembers the choice. */
    void showTab (int index, bool save);
    void showUserShapes();

    /** Asks the loader to import a file, or bytes under the file's name, into the library. */
    void requestImport (const juce::File& file, const juce::MemoryBlock& bytes);
    /** A file for the library: an SVG is imported, a picture traced first. */
    void importFile (const juce::File& file);
    /** The library changed on disk: the loader scans it again. */
    void shapesChanged();
    /** The folder of the user's shapes: the editor's choice, else the library's own. */
    juce::File libraryFolder() const;

    void chooseGraphicToImport();
    void showTabMenu();
    /** Moves the file of user shape n (from 1) to the Trash. */
    void deleteUserShape (int n);
    void updateDeleteButton();
    void setDeleteMode (bool on);

    static juce::Image makeImportTileImage();

    // Layout and expansion
    void resized() override;
    void paint (juce::Graphics& g) override;
    bool hitTest (int x, int y) override;
    void scrollerMoved (KvScroller* scroller, juce::Rectangle<int> visibleArea) override;
    void layoutTabs();
    void layoutShapeList (GenericImageList& list, juce::OwnedArray<juce::Label>& labels,
                          const std::function<juce::String (int)>& itemName);
    int expandedHeight() const;
    int tabRows() const;
    void refreshCurrentTab();
    void animationStep();

    void visibilityChanged() override;
    void segmentClicked (int index, PresetSegmentController* source, juce::Button* button) override;
    void imageSelected (GenericImageList* list, int index) override;
    void timerCallback() override;
    void buttonClicked (juce::Button* button) override;
    void popoverItemChosen (KvPopoverComboBox* popover, int index) override;

    /** The user shapes file names without extension, as the list shows them. */
    static juce::String stampItemTitle (const juce::String& itemName);

    /** The text of the problems alert for these messages. */
    static juce::String problemsMessage (const juce::StringArray& messages);

    static constexpr int expandMs = 200;
    static constexpr int collapseMs = 150;
    static constexpr int animationTickMs = 16;
    static constexpr int timerMs = 100;
    static constexpr int rescanTicks = 20;
    static constexpr int tabMenuRight = 41;
    static constexpr const char* settingsKey = "VeltraStampCategory";
    static constexpr const char* userShapesKey = "User Shapes";
    static constexpr const char* importCaption = "Import Graphic";
    static constexpr const char* importingText = "Importing...";
    static constexpr const char* scanningText = "Scanning User Shapes...";
    static constexpr const char* emptyLibraryText = "No user shapes yet. Import an SVG, PNG, JPEG or GIF.";
    static constexpr const char* showMoreText = "Show more shapes";
    static constexpr const char* showFewerText = "Show fewer shapes";

    //==============================================================================
    VeltraDesignEditor& editor;
    TabDragWatch tabDragWatch;
    std::unique_ptr<KvScroller> tabScroller;
    std::unique_ptr<KvComponent> tabHost;
    std::unique_ptr<KvExpandTabButton> expandButton;
    AnimationTimer animationTimer;

    int collapsedX = 0, collapsedY = 0, collapsedWidth = 0, collapsedHeight = 0, topLimit = 0;
    bool targetExpanded = false, expandedLayout = false, relayoutNeeded = false;
    int lastLaidOutWidth = 0;
    float progress = 0.0f, startProgress = 0.0f;
    double startTime = 0.0, duration = expandMs;

    std::unique_ptr<juce::ImageButton> leftArrow, rightArrow;
    std::unique_ptr<PresetSegmentController> segments;
    std::vector<ShelfTab> tabs;
    int currentTab = -1;
    std::unique_ptr<VeltraStampImageList> stampList;
    std::unique_ptr<UserList> userList;
    juce::OwnedArray<juce::Label> stampLabels, userLabels;
    std::unique_ptr<juce::ImageButton> tabMenuButton;
    std::unique_ptr<juce::ImageButton> deleteModeButton;
    juce::OwnedArray<juce::ImageButton> deleteBadges;
    bool deleteMode = false;
    std::unique_ptr<KvPopoverComboBox> tabMenu;
    juce::String importTileCaption { importCaption };
    std::unique_ptr<juce::Label> statusLabel;

    VeltraUserShapes::ScanResult library;
    bool libraryLoaded = false;
    bool importing = false;
    juce::String lastProblemsShown, pendingImportError;
    std::set<juce::String> colourWarned;
    int rescanTick = 0;
    std::unique_ptr<Loader> loader;

    /** Where shapes go when deleted; tests put in one that fails (not owned). */
    KvFileTrash* trash = nullptr;

    // Captured shapes
    /** Queues a captured shape document for import into the user shape library, named after
        the dialog's name; the loader never writes over a file. False, and nothing happens,
        while an import runs or for an empty document. */
    bool saveCapturedSvg (const juce::String& svgText, const juce::String& name);

private:
    bool editorOnScreen() const;
    /** A loader for the current library folder, made anew when the folder changed. */
    Loader& currentLoader();
    void showAlert (const juce::String& id, const juce::String& title, const juce::String& message);
    void selectInList (GenericImageList& list, int index, bool showHighlight);
    int tabsPerRow (int width) const;
    int usableWidth() const;
    void placeAtProgress();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShapeShelf)
};
