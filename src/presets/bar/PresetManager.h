#pragma once

#include "presets/lists/PresetImageList.h"
#include "presets/lists/PresetSegmentController.h"
#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/scroller/KvScroller.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KvColorComponent;
class KvComponent;
class KvExpandTabButton;
class KvImageRgbaBytes;

/** How the preset bar reaches the main component. */
class PresetManagerCallback
{
public:
    virtual bool isPreviewUpdatePending() const                 { return false; }
    virtual void presetChosen (const juce::String& presetPath)  { juce::ignoreUnused (presetPath); }
    virtual void presetsChanged()                               {}
    virtual void commitPresetChange()                           {}
    virtual void effectChosen (int index)                       { juce::ignoreUnused (index); }
    virtual juce::Array<juce::Image> getCategoryImages()        { return {}; }
    virtual juce::StringArray getCategoryNames()                { return {}; }
    virtual void selectCategoryNamed (const juce::String& name, int effectIndex, bool notify) { juce::ignoreUnused (name, effectIndex, notify); }
    virtual void selectCategory (int categoryIndex, int effectIndex, bool notify)             { juce::ignoreUnused (categoryIndex, effectIndex, notify); }
    virtual void refreshPresetPreviews (int categoryIndex, int effectIndex, bool notify)      { juce::ignoreUnused (categoryIndex, effectIndex, notify); }

    // The bar sits below the main component, so these come through here too.

    /** "Save Preset": the main component's naming dialog. */
    virtual void showSavePresetDialog()                         {}

    /** Whether a preset holds the whole layer stack (and layer presets are listed too). */
    virtual bool isLayerStackProduct() const                    { return true; }

    /** The layer names of the current category's effects, and one effect's preset folder name. */
    virtual juce::StringArray getEffectNames()                  { return {}; }
    virtual juce::String effectPresetFolderName (int index)     { juce::ignoreUnused (index); return {}; }

protected:
    ~PresetManagerCallback() = default;
};

/**
    The preset bar under the document: a row of segments with arrows to scroll it, the
    thumbnails of the chosen segment's presets, and the save, delete and randomize
    buttons. It can be docked and expanded upward into a grid, and slides in and out of
    view from below the main component's bottom edge.

    The children are built by the derived bar's refreshPresets; everything here works on
    whichever of them exist.
*/
class PresetManager : public juce::Component,
                      public PresetImageListCallback,
                      public PresetSegmentControllerCallback,
                      public juce::Button::Listener,
                      public juce::MultiTimer,
                      public KvScrollerCallback,
                      public juce::ComponentListener
{
public:
    PresetManager();
    ~PresetManager() override;

    //==============================================================================
    virtual void selectCategorySegment (int index);
    virtual void selectEffectByName (const juce::String& name);
    void timerCallback (int timerId) override;
    void buttonClicked (juce::Button* button) override;
    void presetClicked (const juce::String& presetPath) override;
    void presetDeleted (const juce::String& presetPath) override;
    virtual juce::String effectPresetsFolder();
    virtual juce::String currentSaveFolder();
    virtual juce::String layerPresetsFolder();
    void segmentClicked (int index, PresetSegmentController* source, juce::Button* button) override;
    void scrollerMoved (KvScroller* scroller, juce::Rectangle<int> visibleArea) override;
    virtual juce::StringArray getEffectNames();
    virtual void rebuildEffectSegments();
    virtual void refreshPresets();
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component& component) override;
    virtual void selectEffect (int index);
    virtual void layoutEffectSegments();
    virtual void applyPreset (const juce::String& presetPath);

    /** Not the framework's: it enables the segments and the action buttons, not the bar. */
    virtual void setEnabled (bool shouldBeEnabled);
    void resized() override;
    void inputAttemptWhenModal() override;

    //==============================================================================
    void setTitleText (const juce::String& text);
    void clearPresetList();
    bool hasAppSelection();
    void updateArrowButtons();
    void layoutEffectSegmentsInRow();
    static void setHeightKeepingMargins (juce::Component& component, int height);

    /** A thumbnail the preview renderer made for a preset; the list shows and keeps it. */
    void setPresetThumbnail (const juce::String& presetPath, const KvImageRgbaBytes* picture);

    //==============================================================================
    // Dock, expansion and sliding

    void createPresetBarDock();
    juce::Component* animatedComponent() const;
    void bringExpandTabToFront();
    void collapseOnOutsideClick (juce::Component* component);
    void slidePanelOut();
    void slidePanelIn();

    void setExpanded (bool expand, bool animate);
    void setGridMode (bool on);
    void layoutPanelOverDock();
    int expandedHeight();
    void layoutImageList();
    void layoutEffectSegmentsAsGrid();
    void relayoutGrid();
    void raisePanelAndTab();
    static void restoreZOrder (juce::Component* component, juce::Component* remembered, juce::Component* partner);
    void expansionFinished();

    /** The number of segment rows the expanded bar shows. */
    int segmentRows() const;

    //==============================================================================
    PresetManagerCallback* callback = nullptr;

    bool isBarEnabled() const noexcept              { return enabled; }
    bool isExpanded() const noexcept                { return expanded; }
    bool isGridMode() const noexcept                { return gridMode; }
    bool isRaised() const noexcept                  { return raised; }
    float getProgress() const noexcept              { return progress; }
    const juce::String& getPendingPreset() const noexcept { return pendingPreset; }
    int getSavedListTop() const noexcept            { return savedListTop; }
    int getSavedListHeight() const noexcept         { return savedListHeight; }

    juce::Component* getDock() const noexcept       { return dock.get(); }
    KvExpandTabButton* getExpandTab() const noexcept;
    juce::Button* getUpArrowButton() const noexcept { return upArrowButton.getComponent(); }
    PresetImageList* getPresetImageList() const noexcept { return presetImageList; }
    PresetSegmentController* getSegmentController() const noexcept { return presetSegmentController; }
    KvScroller* getPresetScroller() const noexcept  { return presetScroller; }
    juce::Component* getScrollerParent() const noexcept { return scrollerParent; }
    juce::Component* getSegmentHolder() const noexcept  { return segmentHolder; }
    juce::Button* getLeftArrowButton() const noexcept   { return leftArrowButton; }
    juce::Button* getRightArrowButton() const noexcept  { return rightArrowButton; }

    /** Where an animation or slide would be at this time; tests drive the clock through it. */
    void setClockForTesting (std::function<double()> clock)   { now = std::move (clock); }

    static constexpr int rowHeight = 28;
    static constexpr int tabWidth = 60;
    static constexpr int tabHeight = 14;
    static constexpr int expandMs = 200;
    static constexpr int collapseMs = 150;
    static constexpr int slideMs = 150;
    static constexpr int effectScrollDelayMs = 400;
    static constexpr int maxGridRows = 4;

    enum Timer
    {
        slideInTimer = 200,
        slideOutTimer = 201,
        effectTimer = 350,
        expansionTimer = 360,
        gridFollowUpTimer = 361,
        pendingPresetTimer = 362
    };

    static constexpr const char* openedSettingsKey = "PresetManagerOpened";

protected:
    KvColorComponent* background = nullptr;
    KvComponent* scrollerParent = nullptr;
    KvScroller* presetScroller = nullptr;
    juce::Component* segmentHolder = nullptr;
    juce::Button* leftArrowButton = nullptr;
    juce::Button* rightArrowButton = nullptr;
    PresetImageList* presetImageList = nullptr;
    PresetSegmentController* presetSegmentController = nullptr;
    juce::Component::SafePointer<juce::Button> upArrowButton;
    juce::Button* addPresetButton = nullptr;
    juce::Button* removePresetButton = nullptr;
    juce::Button* randomizeEffectButton = nullptr;
    EaseComponentAnimator animator;
    bool enabled = true;
    juce::WeakReference<juce::Component> dock, expandTab, belowPanel, belowTab;
    bool expanded = false, gridMode = false, raised = false;
    float progress = 0.0f, startProgress = 0.0f;
    double startTime = 0.0, duration = 200.0;
    int savedListTop = rowHeight, savedListHeight = 128;
    juce::String pendingPreset;
    int pendingEffectIndex = 0;

    /** Takes the segment controller out of its holder and deletes it. */
    void deleteSegmentController();

    /** A new segment controller in the holder, in place of the old, with a segment per name. */
    PresetSegmentController& newSegmentController (const juce::StringArray& names);

    /** The row's scroller: centred when the segments are narrower than the row, else filling it. */
    void placeSegmentScroller();

    /** The child "mainInsideComponent" of the bar, or null. */
    juce::Component* mainInsideComponent() const;

    /** The settings of the main component, or null; and their save. */
    static juce::PropertySet* settings();
    static void saveSettings();

    /** Whether a document is open in the main component. */
    static bool documentIsOpen();

private:
    std::function<double()> now;

    /** Scrolls the effect row so that the segment's centre comes to the view's centre;
        false when the view need not move. */
    bool scrollSegmentToCentre (juce::Button& segment);

    void updateTab (bool pointUp);
    void restoreBothZOrders();
    void finishSlide (bool out);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
