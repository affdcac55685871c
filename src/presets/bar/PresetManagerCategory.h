#pragma once

#include "presets/bar/PresetManager.h"
#include "widgets/dialogs/KvNamingDialog.h"
#include "widgets/popups/KvPopoverComboBoxCallback.h"

class KvPopoverComboBox;
class PresetGroupButton;

/**
    The preset bar whose segments are preset categories: the folders below the effect
    presets. When any of those folders holds folders itself, the top folders become
    groups, chosen with the group button and its pop-over list, and the selected group's
    folders are the categories. The last category the user chose is remembered.
*/
class PresetManagerCategory : public PresetManager,
                              public KvNamingDialogCallback,
                              public KvPopoverComboBoxCallback
{
public:
    PresetManagerCategory();
    ~PresetManagerCategory() override;

    void setEnabled (bool shouldBeEnabled) override;
    void resized() override;
    void selectEffectByName (const juce::String& name) override;
    void timerCallback (int timerId) override;
    void buttonClicked (juce::Button* button) override;
    juce::String currentSaveFolder() override;
    void segmentClicked (int index, PresetSegmentController* source, juce::Button* button) override;
    juce::StringArray getEffectNames() override;
    void refreshPresets() override;
    void selectEffect (int index) override;
    void layoutEffectSegments() override;
    void applyPreset (const juce::String& presetPath) override;

    void popoverItemChosen (KvPopoverComboBox* comboBox, int index) override;
    void nameEntered (const juce::String& text, KvNamingDialog* dialog) override;

    //==============================================================================
    /** Scans the first two folder levels below the root; returns the new signature. */
    juce::String scanFolders();
    static juce::Array<juce::File> listSubFolders (const juce::File& folder);
    juce::String relativePath (const juce::File& folder) const;
    juce::File resolveFolder (const juce::String& text) const;
    void rememberFolder (const juce::File& folder);
    void selectGroup (int index, bool remember, const juce::File& target, bool notify);
    void selectPresetCategory (int index, bool remember, bool notify);
    void rebuildCategorySegments();
    void layoutBar();
    void showGroupList();

    /** The width of the group button and of the group list for these names. */
    static int groupButtonWidth (const juce::StringArray& groupNames);
    static int groupListWidth (const juce::StringArray& groupNames);

    /** The row height of the group list for a button at buttonTop, buttonHeight high,
        in a window windowHeight high (0 without a window). */
    static int groupItemHeight (int rows, int windowHeight, int buttonTop, int buttonHeight);

    juce::File root() const;
    const juce::Array<juce::File>& getTopFolders() const noexcept  { return topFolders; }
    const juce::Array<juce::File>& getGroups() const noexcept      { return groups; }
    const juce::Array<juce::File>& getCategories() const noexcept  { return categories; }
    int getSelectedGroup() const noexcept                          { return selectedGroup; }
    const juce::String& getFolderSignature() const noexcept        { return folderSignature; }
    PresetGroupButton* getGroupButton() const noexcept             { return groupButton; }
    KvPopoverComboBox* getGroupList() const noexcept               { return groupList.get(); }

    static constexpr const char* lastFolderKey = "LastPresetFolder";
    static constexpr const char* lastCategoryKey = "LastPresetCategory";

private:
    juce::Array<juce::File> topFolders;
    juce::Array<juce::File> groups;
    int selectedGroup = -1;
    juce::Array<juce::File> categories;
    juce::String folderSignature;
    PresetGroupButton* groupButton = nullptr;
    std::unique_ptr<KvPopoverComboBox> groupList;

    void buildBar();
    void closeGroupList();
    bool scrollCategoryToCentre (int index);
    juce::File folderAt (const juce::String& relative) const;
    static int lastIndexOf (const juce::Array<juce::File>& folders, const juce::File& target, bool orContaining);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManagerCategory)
};
