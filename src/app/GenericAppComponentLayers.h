#pragma once

#include "app/GenericAppComponent.h"
#include "platform/KvProShareApplicationFinder.h"
#include "platform/KvTemporaryFolder.h"
#include "platform/ui/KvAdvertisementCallback.h"
#include "platform/ui/KvSendToHost.h"
#include "widgets/dialogs/KvNamingDialog.h"
#include "widgets/popups/KvPopoverComboBoxCallback.h"
#include "widgets/share/KvProShareDialogCallback.h"

#include <cstdint>
#include <memory>
#include <vector>

class KvAdvertisementClass;
class KvCallOutBox;
class KvProShareSendToAppController;
class KvMainTabController;
class KvPopoverComboBox;
class KvProShareController;
class KvToolTabController;
class Layer;
class PresetImageList;
class RenderPresetImagePreviewsThread;

/**
    The main component of a product built on layers: it starts the application's
    deferred start-up work, makes every timer of the hub one-shot, opens the new-project
    wizard once the layout is complete, keeps the effects that can become layers, fills
    the effect panel with the selected layer's pages and offers the save call-out.
*/
class GenericAppComponentLayers : public GenericAppComponent,
                                  public KvPopoverComboBoxCallback,
                                  public KvProShareDialogCallback,
                                  public KvNamingDialogCallback,
                                  public KvSendToHost,
                                  public KvAdvertisementCallback
{
public:
    GenericAppComponentLayers (std::unique_ptr<ProjectDialogs> dialogs, const juce::File& settingsFile);
    ~GenericAppComponentLayers() override;

    /** Starts the frame's own start-up work 100 ms from now and makes the share list. */
    void appHasStarted() override;

    /** The frame's layout, whose effect panel then shows the layers' controls. */
    void buildMainLayout() override;
    void completeMainLayout() override;
    void timerCallback (int timerId) override;

    /** The save-photo button opens the save call-out; everything else goes to the frame. */
    void controlChanged (juce::Component* control) override;

    /** Opens the new-project wizard; none here. */
    virtual void showProjectWizard() {}

    static constexpr int startDelayMs = 100;

    /** The one-shot timer that shows "Saving Project..." while the project is written. */
    static constexpr int saveProjectTimer = 303;

    //==============================================================================
    // Effect categories

    struct EffectCategory
    {
        std::vector<Layer*> effects;    // prototypes, owned by the layer registry
        juce::String name;
        juce::Image icon;
    };

    void addEffectCategory (const juce::String& name, const juce::Image& icon);

    /** Appends a prototype to the current category, making the first category when none exists. */
    void addEffectToCategory (Layer* prototype);

    juce::StringArray getCategoryNames() const;
    juce::Array<juce::Image> getCategoryIcons() const;
    void selectCategoryByName (const juce::String& name, int column, bool notify);
    void selectCategoryByIndex (int index, int column, bool notify);
    int getCurrentCategory() const noexcept                     { return currentCategory; }
    const std::vector<EffectCategory>& getCategories() const noexcept { return categories; }

    /** Applies the effect of the current category in that column; out of range, nothing. */
    void applyEffectAt (int column, bool notify);

    /** A copy of the prototype joined to this component's stack and callback, not yet listed. */
    std::unique_ptr<Layer> makeEffectLayer (Layer& prototype);

    /** Makes a copy of the prototype the new current layer and shows its pages. */
    virtual void applyEffect (Layer* prototype, int notify);

    /** Rebuilds the effect panel for the selected layer (or none). */
    virtual void showLayerControls (Layer* layer);

    /** Whether the effect panel shows this layer's controls (for null: no layer's). */
    bool showsControlsOf (const Layer* layer) const;

    /** The effect panel follows the selection: the controls of the one selected layer, or
        none when none or several are; the layers panel lists the stack as it is. Nothing is
        rebuilt that shows already. */
    void showSelectedLayerControls();

    /** The same, once the current message has been handled; any number of calls until then
        make one. */
    void showSelectedLayerControlsSoon();

    /** One row per effect of the first category, for the add-layer pop-over. */
    virtual void fillAddLayerMenu (KvPopoverComboBox& menu);

    /** Opens the add-layer pop-over at the anchor. */
    void showAddLayerMenu (juce::Component* anchor);
    KvPopoverComboBox* getAddLayerMenu() const noexcept         { return addLayerMenu.get(); }

    void popoverItemChosen (KvPopoverComboBox* comboBox, int index) override;
    void popoverDismissed (KvPopoverComboBox* comboBox) override;

    /** Composes the host's selection with the result in a host session; nothing otherwise. */
    void applyHostMask (KvImageRgbaBytes& result, const KvImageRgbaBytes& source, const KvImageAlphaByte& mask);

    /** "Select All": every layer of the stack. */
    void selectAll() override;

    //==============================================================================
    // The effect panel the layout builds: its page controller, tool strip and label.

    struct EffectControls
    {
        KvMainTabController* tabs = nullptr;
        KvToolTabController* strip = nullptr;
        juce::Label* adjustLabel = nullptr;
    };

    /** Called by the layout once it has made the panel; any part may be null. */
    void setEffectControls (const EffectControls& panel)              { effectControls = panel; }
    const EffectControls& getEffectControls() const noexcept          { return effectControls; }

    /** The adjust label's text for a layer. */
    juce::String adjustText (const Layer& layer) const;

    //==============================================================================
    // Save call-out

    /** Opens the save call-out at the button; a second opening reuses the filled list. */
    virtual void showSaveCallOut (juce::Component* button);

    /** The product adds its own items to the save call-out here. */
    virtual void addSaveMenuItems()                             {}

    /** What the save-photo button does: the call-out in a standalone run. True when handled. */
    bool handleSavePhotoButton (juce::Component* button);

    void menuItemChosen (int itemId) override;
    void closeShareCallOut() override;

    void createShareController();
    KvProShareController* getShareController() const noexcept  { return shareController.get(); }
    KvCallOutBox* getSaveCallOut() const noexcept               { return saveCallOut.get(); }

    /** Runs "Saving Project..." for the path through timer 303. */
    void startProjectSaveActivity (const juce::String& path);

    /** Writes the project through saveProjectToPath on a thread, behind "Saving
        Project..."; returns once it has ended, true when written. A quit asked for
        meanwhile waits for the save and is then asked again. */
    bool runProjectSaveActivity (const juce::String& path);
    bool isProjectSaveRunning() const noexcept                  { return projectSaveRunning; }

    /** Waits for a running save before asking about unsaved work. */
    void confirmQuit (std::function<void()> quitNow) override;
    const juce::String& getProjectSavePath() const noexcept     { return projectSavePath; }

    /** The project save the activity runs; true when written. */
    virtual bool saveProjectToPath (const juce::String& path)   { juce::ignoreUnused (path); return false; }

    /** Menu item ids of the save call-out. */
    enum SaveItem
    {
        saveImageItem = 0,
        saveProjectItem = 1,
        savePresetItem = 2,
        followUsItem = 8,
        newsletterItem = 9,
        supportItem = 10,
        sendToFirstItem = 100,
        sendToLastItem = 199
    };

    //==============================================================================
    // Sending the picture to other applications, news, newsletter and support

    /** Starts the search for applications the picture can be sent to: GIO's once, or the
        given search, which replaces a running one. */
    void createSendToController (KvProShareApplicationFinder::Search search = {});
    KvProShareSendToAppController* getSendToController() const noexcept { return sendToController.get(); }

    /** The social, support and "Send To..." sections of the save call-out. */
    void addShareSections();

    /** Runs the newsletter, support and send-to items; false for any other id. */
    bool runShareItem (int itemId);

    KvRetained<KvImageRgbaBytes> renderForSending() override;
    juce::String sendBaseName() override;
    void sendFailed (const juce::String& message) override;

    /** The news panel, made with the layout. */
    void createNewsPanel();
    KvAdvertisementClass* getNewsPanel() const noexcept         { return newsPanel.get(); }

    /** A document has started: news is looked for once "currentSaveCount_v2" exceeds 5. */
    void checkForNews();

    void openLink (const juce::String& address) override        { openURL (address); }
    juce::String bundleIdentifier() override                    { return applicationId; }

    /** The support e-mail, with the machine's model in its text. */
    static juce::String supportMailAddress (const juce::String& modelName);
    void composeSupportMail();

    static inline const char* const applicationId = KvTemporaryFolder::bundleIdentifier;
    static constexpr const char* supportAddress = "support@quorvane.com";
    static constexpr const char* saveCountKey = "currentSaveCount_v2";
    static constexpr int newsSaveCount = 5;

    /** The maker's social page, opened by "Follow Us". */
    static constexpr const char* socialPageAddress = "https://www.quorvane.com/social";

    /** True while a host's recorded layer stack is being replayed. */
    bool replayInProgress = false;

    //==============================================================================
    // Presets: saving the stack or the selected layers, applying a chosen preset, the
    // default settings of new documents, and the factory presets

    /** "Save Preset" in the menu and the save call-out. */
    void savePreset() override                                  { showSavePresetDialog(); }
    void saveStartupLayerSettings() override                    { defineCurrentSettingsAsDefaults(); }
    bool isCommandAvailable (juce::CommandID commandID) const override;

    /** The naming dialog of an effect preset ("Save Preset") and of a layer preset. */
    void showSavePresetDialog();
    void showSaveLayersPresetDialog();
    KvNamingDialog* getPresetNamingDialog() const noexcept      { return presetNamingDialog.getComponent(); }

    /** The naming dialog's answer: asks "Replace Preset?" on a clash, else saves. */
    void nameEntered (const juce::String& name, KvNamingDialog* dialog) override;
    void replacePresetAnswered (bool ok, const juce::String& name);

    /** Saves the stack (or the selected layers) as a preset named name in the save folder,
        behind "Saving Preset..." while on screen. False, after telling the user, when
        the preset could not be written; the old preset of that name is then kept. */
    bool writePreset (const juce::String& name, bool layerPreset);

    /** The set of a plist XML file; empty when the file is not one. */
    static KvPropertySet readPropertySetXml (const juce::File& file);

    /** A preset was clicked: applied 100 ms later, unless another click comes first. */
    void presetChosen (const juce::File& file);
    const juce::File& getPendingPresetFile() const noexcept     { return pendingPresetFile; }

    /** Applies the pending preset: replaces the stack, or appends a layer preset. */
    void applyPendingPreset();

    /** Stores the stack as the layers every new document starts with. */
    void defineCurrentSettingsAsDefaults();

    /** Applies the stored default layers to a new document; false when there are none. */
    bool applyStartupLayerSettings();

    bool canRebuildDefaultPresets() const override              { return true; }
    void rebuildDefaultPresets() override;

    /** Where new presets go: the effect presets folder, or the category the preset bar shows. */
    virtual juce::File presetSaveFolder() const;

    /** The preset bar lists the presets on disk again; no bar yet. */
    virtual void refreshPresetBar()                             {}

    /** Renders pictures of the preset bar's effect presets that have none, in the
        background; a running render is stopped and joined first. */
    void startPresetPreviewRendering();
    void stopPresetPreviewRendering() override;
    RenderPresetImagePreviewsThread* getPresetPreviewThread() const noexcept { return presetPreviewThread.get(); }

    /** The preset bar's thumbnail list, whose presets get rendered pictures; none until
        the bar exists. */
    virtual PresetImageList* presetPreviewList() const          { return nullptr; }

    /** A rendered picture arrives on the message thread; the list shows it. */
    virtual void presetPreviewRendered (const juce::String& presetPath, KvImageRgbaBytes* picture);

    /** Whether presets without a picture of their own get one rendered from the document. */
    virtual bool rendersPresetPreviews() const                  { return true; }

    /** Timer 3005: starts the render once the bar's list exists and no render is busy. */
    void presetPreviewTimerFired();

    /** The layers panel shows the stack again (scrolled to the selection), and shows its
        remembered row; no panel yet. */
    virtual void rebuildLayerRows (bool scrollToSelection)      { juce::ignoreUnused (scrollToSelection); }
    virtual void restoreLayerRowSelection()                     {}

    /** After a preset was loaded into the stack, before its undo step. */
    virtual void presetDocumentLoaded (const juce::File& file)  { juce::ignoreUnused (file); }

    /** The document rendered for a preset's picture. */
    virtual KvRetained<KvImageRgbaBytes> renderForPresetPicture();

    /** Set by the layers panel before it applies a preset of its own: no "Loading Preset". */
    bool quietPresetLoad = false;

    enum PresetTimer
    {
        applyPresetTimer = 300,
        hostPresetTimer = hostSideFileTimer,
        refreshPresetsTimer = 500,
        presetPreviewTimer = 3005,
        defaultSettingsTimer = 4001
    };

    static constexpr const char* presetSaveDialogId = "PresetSaveDialog";
    static constexpr const char* presetLayersSaveDialogId = "PresetLayersSaveDialog";
    static constexpr const char* replacePresetTitle = "Replace Preset?";
    static constexpr const char* loadingPresetTitle = "Loading Preset";
    static constexpr const char* defaultSettingsTitle = "Default Settings";
    static constexpr const char* defaultSettingsMessage =
        "Your current layers and effects have been saved as a default setting. The next time you open an image "
        "these settings will be applied automatically";
    static constexpr const char* startupLayerSettingsKey = "startupLayerSettings";

    /** Top-bar tooltips by component id; the product adds its own. */
    virtual void setTopBarTooltips();
    void setTooltipOf (const juce::String& componentId, const juce::String& tooltip);

    static constexpr int shareWidth = 280;
    static constexpr int shareMaxHeight = 450;

private:
    std::unique_ptr<RenderPresetImagePreviewsThread> presetPreviewThread;
    class CallOutListener;
    std::unique_ptr<CallOutListener> callOutListener;
    std::unique_ptr<KvProShareController> shareController;
    juce::String projectSavePath;
    bool projectSaveRunning = false;
    std::function<void()> quitAfterProjectSave;
    std::unique_ptr<KvCallOutBox> saveCallOut;
    std::unique_ptr<KvProShareSendToAppController> sendToController;
    std::unique_ptr<KvAdvertisementClass> newsPanel;

    juce::Component::SafePointer<KvNamingDialog> presetNamingDialog;
    juce::File pendingPresetFile;
    bool savingLayerPreset = false;

    /** The preset timers; false for any other id. */
    bool handlePresetTimer (int timerId);

    std::vector<EffectCategory> categories;
    int currentCategory = 0;
    EffectControls effectControls;
    std::unique_ptr<KvPopoverComboBox> addLayerMenu;

    /** The serial of the layer whose controls are shown; 0 for none. */
    std::uint64_t shownControlsSerial = 0;
    bool selectionFollowPending = false;

    void forgetSaveCallOut (bool deleteNow = false);
    void closeControlsOf (Layer* layer);
    void fillEffectPanel (Layer& layer);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericAppComponentLayers)
};
