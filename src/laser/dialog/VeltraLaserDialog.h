#pragma once

#include "laser/LaserSheetSettings.h"
#include "laser/VeltraGrblSettings.h"
#include "laser/VeltraLaserFrame.h"
#include "laser/VeltraLaserJob.h"
#include "laser/VeltraLaserSetup.h"
#include "laser/VeltraLaserSheetSource.h"
#include "laser/dialog/VeltraLaserDialogWorkers.h"
#include "laser/discovery/VeltraLaserDiscovery.h"
#include "widgets/base/KvCallbackTimer.h"
#include "widgets/base/KvControlChangedCallback.h"
#include "widgets/combo/KvComboBox.h"
#include "widgets/panels/KvRoundedComponent.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class KvCheckbox;
class KvKeepAwake;
class KvScrollerLookAndFeel;
class KvThreeImageButton;
class VeltraSheetLayerList;
class VeltraTextEditor;

/**
    The laser panel: pick a device, set each sheet's cut or engraving, see the sheet centred
    on the bed, and frame, focus, start and stop jobs. Device traffic and geometry run on
    the three workers; the panel only shows what they hand back.
*/
class VeltraLaserDialog : public KvRoundedComponent,
                          public juce::Button::Listener,
                          public juce::ComboBox::Listener,
                          public juce::TextEditor::Listener,
                          public KvControlChangedCallback,
                          public juce::AsyncUpdater
{
public:
    using SaveCallback = std::function<void (const juce::String& setupText, const juce::String& deviceText)>;
    using CloseCallback = std::function<void()>;
    using DefaultsCallback = std::function<void (const juce::String& defaultsText)>;

    using Worker = VeltraLaserDialogWorkers::Worker;
    using DiscoveryWorker = VeltraLaserDialogWorkers::DiscoveryWorker;
    using FrameWorker = VeltraLaserDialogWorkers::FrameWorker;
    class DeviceList;
    class Preview;
    class ProcessOverlay;

    VeltraLaserDialog (std::vector<VeltraLaserSheetSource> sheets, const juce::String& setupText,
                       const juce::String& deviceText, SaveCallback onSave, CloseCallback onClose,
                       const juce::String& defaultsText, DefaultsCallback onDefaults);
    ~VeltraLaserDialog() override;

    void visibilityChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void parentSizeChanged() override;
    void handleAsyncUpdate() override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* combo) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& editor) override;
    void textEditorFocusLost (juce::TextEditor& editor) override;
    void controlChanged (juce::Component* control) override;

    void showSheetSettings();
    void commitSheetControls();
    void updateDeviceControls();
    /** The bed size as typed becomes the one in use (Return, the focus leaving, a pause,
        or any other action); finishing ends the edit, a pause does not. */
    void applyTypedBedSize (bool finishEdit);
    void updatePreview();
    void requestSheetPreview();
    juce::String writeLaserDevice() const;
    /** Closes now, or once the running action has stopped the device; save hands the
        setup and the device profile over first. */
    void requestClose (bool save);

    // Actions and states
    /** Enables what the state allows, names the Frame and Close buttons, plans the frame
        and shows the legend and the overlay. */
    void updateActionButtons();
    /** The status line: the first problem, else what to do next. */
    void updateStatus();
    /** The dialog's own checks of every sheet's typed values; empty when all pass. */
    juce::String validateSettings() const;
    void updateProcessOverlay();
    void startDiscovery (bool search);
    void stopDiscovery();
    void forgetVerifiedDevice();
    void applyFoundDevice();
    /** Frame or AutoFocus; while an action runs it is the stop request, and while a stop is
        unconfirmed its retry. */
    void startFrameAction (bool autoFocus);
    void startSheet();
    VeltraLaserJob::Input makeJobInput() const;
    /** Profile, connection and address as typed: any edit of them invalidates a check. */
    juce::String deviceKey() const;
    /** Holds the computer awake from the start of a device action to its finished report. */
    void setLaserJobActivity (bool on);

    /** For quitting: stops a running action on its device and waits for it, then lets the
        computer sleep again and hands the device settings over. Should the quit not happen,
        the dialog goes on as after a Stop. */
    void stopRunningActionForQuit();

    /** Where Find Devices looks (the announcement port, the USB ports); tests point it at fakes. */
    void setSearchSettings (VeltraLaserDiscovery::SearchSettings settings);
    /** How long a USB job waits on a stuck controller before asking; tests shorten it. */
    void setStreamTimes (const VeltraLaserSerial::StreamTimes& times);

    /** Whether the overlay asks about a device that neither answers nor moves. */
    bool isAskingAboutStall() const noexcept   { return jobRunning && lastUpdate.stallCount > keptWaitingAt; }
    /** Keep Waiting: the job goes on, and the question comes back only after another bound. */
    void keepWaiting();

    /** Asks whether to go on despite a warning; answers true for Continue. Replaceable for tests. */
    using ContinueQuestion = std::function<void (const juce::String& message, std::function<void (bool)> answer)>;
    void setContinueQuestion (ContinueQuestion question)               { askToContinue = std::move (question); }

    bool isBusy() const noexcept               { return jobRunning || stopUnconfirmed || preparationFailed; }
    bool isActionRunning() const noexcept      { return jobRunning; }
    bool isDiscovering() const noexcept        { return discovering; }
    bool isPreparationFailed() const noexcept  { return preparationFailed; }
    bool isStopUnconfirmed() const noexcept    { return stopUnconfirmed; }
    bool isDeviceVerified() const;
    const VeltraLaserFrame::Update& getLastUpdate() const noexcept     { return lastUpdate; }
    const std::vector<VeltraLaserDiscovery::Device>& getFoundDevices() const noexcept { return devices; }
    VeltraLaserFrame::BedOrigin getBedOrigin() const noexcept           { return bedOrigin; }
    ProcessOverlay& getProcessOverlay() const noexcept                  { return *overlay; }

    int getSelectedSheet() const noexcept                               { return selectedSheet; }
    const std::vector<LaserSheetSettings>& getSheetSettings() const noexcept { return sheetSettings; }
    Preview& getPreview() const noexcept                                { return *preview; }
    juce::Component& getBody() const noexcept                           { return *body; }

private:
    juce::Label& addCaption (juce::Component& parent, const juce::String& text);
    VeltraTextEditor& addField (const juce::String& id, const juce::String& allowed, int maxLength);
    KvThreeImageButton& addButton (juce::Component& parent, const juce::String& id, const juce::String& text,
                                   bool alternate);
    template <typename ComponentType>
    ComponentType* own (ComponentType* component)
    {
        owned.add (component);
        return component;
    }
    bool isShown (const juce::Component& component) const;
    void selectRow (int row);
    void onRowSelected (int row);
    /** Keeps the shown sheet's values, then shows the row's sheet (-1 for none). */
    void switchToSheet (int row);
    bool rowSelectionAllowed() const;
    int connectionId() const;
    bool isGenericProfile() const;
    bool isFalconOverWifi() const;
    bool sheetControlsInSync() const;
    juce::String addressKey() const;
    void setVerified (const VeltraLaserDiscovery::Device& device);
    void clearVerified();
    void showOrigin();
    /** The device the origin choice belongs to: profile, connection and trimmed address. */
    juce::String originKey() const;
    /** Shows and uses the origin of the device now named: the user's choice for it, else what
        the found or checked device (or, without one, its connection) brings. */
    void applyDeviceOrigin (const VeltraLaserDiscovery::Device* device);
    /** Hands the device settings over, and the setup when saving; a setup no different from
        the one opened is handed back as it came, so the project stays unmodified. */
    void handOver (bool save);
    static constexpr int originTopLeft = 1, originBottomLeft = 2;   // the origin combo's ids
    /** The laser-mode warning, asked before Frame and Start Sheet; then runs go. */
    bool warnBeforeRunning (std::function<void()> go);
    void beginFrameAction (bool autoFocus);
    void beginSheet();
    /** True when the update closed the dialog. */
    bool takeFrameUpdate();
    void takeDiscoveryResult();
    void takePreviewResult();

    // State
    std::vector<VeltraLaserSheetSource> sheets;
    std::vector<LaserSheetSettings> sheetSettings;
    int selectedSheet = -1;
    std::unique_ptr<VeltraLaserSetup::Defaults> laserDefaults;
    SaveCallback onSave;
    CloseCallback onClose;
    DefaultsCallback onDefaults;
    juce::Path previewOutline;
    juce::String previewError;
    bool previewPending = false;
    bool scalesFitted = false;
    double fittedBedWidth = 0.0, fittedBedHeight = 0.0;
    juce::String bedWidthInUse, bedHeightInUse;     // the bed fields as last applied
    /** The scales and the fitted bed when a bed edit began: every value applied during the
        edit is fitted from these, so a value passed on the way never leaves the scale lowered. */
    struct BeforeBedEdit
    {
        std::vector<juce::String> scales;
        bool fitted = false;
        double bedWidth = 0.0, bedHeight = 0.0;
    };
    std::optional<BeforeBedEdit> beforeBedEdit;
    static constexpr int bedPauseMs = 1000;         // a rest in typing that applies the bed size
    KvCallbackTimer bedPause { [this] { applyTypedBedSize (false); } };
    bool updatingControls = false;
    std::vector<VeltraLaserDiscovery::Device> devices;
    juce::String verifiedDeviceKey, lastDeviceKey;
    bool discovering = false, searching = false, autoDiscoveryDone = false;
    bool jobRunning = false, stopUnconfirmed = false, focusing = false, sheetJob = false, preparationFailed = false;
    int pendingClose = 0;
    int keptWaitingAt = 0;                      // the stall count Keep Waiting answered
    juce::String actionEndpoint;
    int actionConnection = 0;
    VeltraLaserFrame::Plan framePlan;
    VeltraLaserFrame::Update lastUpdate;
    VeltraLaserFrame::BedOrigin bedOrigin = VeltraLaserFrame::BedOrigin::topLeft;
    std::map<juce::String, VeltraLaserFrame::BedOrigin> chosenOrigins;   // by originKey
    juce::String handedSetupText;               // what the project holds from this dialog
    juce::String openedSetupText;               // the sheets' settings as opened
    VeltraGrblSettings verifiedController;      // what the checked controller listed
    VeltraLaserModeNotice modeNotice;
    ContinueQuestion askToContinue;
    KvKeepAwake* activity = nullptr;            // held from an action's start to its end
    std::vector<std::pair<juce::Component::SafePointer<juce::Component>, bool>> disabledControls;
    juce::String frameMessage;

    // Controls; the owned list keeps every caption alive.
    std::unique_ptr<KvScrollerLookAndFeel> scrollerLook;
    juce::OwnedArray<juce::Component> owned;
    std::unique_ptr<juce::Component> body;
    juce::Viewport* viewport = nullptr;
    juce::Label* title = nullptr;
    juce::Label* status = nullptr;
    VeltraSheetLayerList* layerList = nullptr;
    juce::Label *layersCaption = nullptr, *operationCaption = nullptr;
    KvComboBox* mode = nullptr;
    KvCheckbox* engrave = nullptr;
    juce::Label *speedCaption = nullptr, *powerCaption = nullptr, *passesCaption = nullptr;
    VeltraTextEditor *speed = nullptr, *power = nullptr, *passes = nullptr;
    juce::Label *engravingCaption = nullptr, *engraveSpeedCaption = nullptr, *engravePowerCaption = nullptr,
                *engravePassesCaption = nullptr;
    VeltraTextEditor *engraveSpeed = nullptr, *engravePower = nullptr, *engravePasses = nullptr;
    juce::Label* intervalCaption = nullptr;
    VeltraTextEditor* interval = nullptr;
    juce::Label* description = nullptr;
    juce::Label *deviceCaption = nullptr, *connectionCaption = nullptr, *addressCaption = nullptr;
    KvComboBox *device = nullptr, *connection = nullptr;
    VeltraTextEditor* endpoint = nullptr;
    KvThreeImageButton *findDevices = nullptr, *checkDevice = nullptr;
    juce::Label* foundCaption = nullptr;
    DeviceList* foundDevices = nullptr;
    juce::Label* deviceStatus = nullptr;
    juce::Label *bedWidthCaption = nullptr, *bedHeightCaption = nullptr, *scaleCaption = nullptr;
    juce::Label* originCaption = nullptr;
    KvComboBox* origin = nullptr;
    VeltraTextEditor *bedWidth = nullptr, *bedHeight = nullptr, *scale = nullptr;
    juce::Label* outputCaption = nullptr;
    Preview* preview = nullptr;
    juce::Label* legend = nullptr;
    KvThreeImageButton *frame = nullptr, *autoFocus = nullptr, *start = nullptr, *cancel = nullptr;
    ProcessOverlay* overlay = nullptr;

    std::unique_ptr<Worker> previewWorker;
    std::unique_ptr<DiscoveryWorker> discoveryWorker;
    std::unique_ptr<FrameWorker> frameWorker;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraLaserDialog)
};

/** The found devices: a combo box that keeps its entries disabled until a search fills it. */
class VeltraLaserDialog::DeviceList : public KvComboBox
{
public:
    DeviceList();

    /** The framework's own selection, so the shown text keeps the box's font. */
    void setSelectedId (int newItemId, juce::NotificationType notification = juce::sendNotificationAsync);
};

/** The bed with the selected sheet centred on it; the dialog writes the members and repaints. */
class VeltraLaserDialog::Preview : public juce::Component
{
public:
    Preview();
    void paint (juce::Graphics& g) override;

    juce::Path sheetPath;                       // millimetres of the scaled sheet; empty: no sheet
    juce::FillType sheetFill { juce::Colour (0xff555555) };
    std::vector<juce::Path> engraveRegions;     // sheet millimetres, clipped to sheetPath
    juce::Point<double> bedSizeMM { 150.0, 150.0 };
    juce::Point<double> sheetSizeMM { 150.0, 150.0 };
    bool cutEnabled = true;
    bool updating = false;
    juce::Rectangle<double> frameBoundsMM;      // bed millimetres; empty hides the dashed frame
};

/** Covers the panel while a device action runs: the step, progress, time left, and Stop. */
class VeltraLaserDialog::ProcessOverlay : public juce::Component,
                                          public juce::Button::Listener
{
public:
    explicit ProcessOverlay (VeltraLaserDialog& owner);
    ~ProcessOverlay() override;

    void showStatus (const juce::String& message, bool stopUnconfirmed, const VeltraLaserFrame::Update& update);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    juce::Component& getPanel() const noexcept  { return *panel; }
    juce::Label& getTitle() const noexcept      { return *titleLabel; }
    juce::Label& getMessage() const noexcept    { return *messageLabel; }
    juce::Label& getEstimate() const noexcept   { return *estimateLabel; }
    juce::Label& getTimes() const noexcept      { return *timesLabel; }
    juce::ProgressBar& getProgressBar() const noexcept { return *progressBar; }
    KvThreeImageButton& getStopButton() const noexcept  { return *stopButton; }
    KvThreeImageButton& getCloseButton() const noexcept { return *closeButton; }
    KvThreeImageButton& getKeepWaitingButton() const noexcept { return *keepWaitingButton; }

private:
    bool progressShown() const;

    VeltraLaserDialog& owner;
    std::unique_ptr<KvRoundedComponent> panel;
    std::unique_ptr<juce::Label> titleLabel, messageLabel, estimateLabel, timesLabel;
    double progress = 0.0;
    std::unique_ptr<juce::ProgressBar> progressBar;
    std::unique_ptr<KvThreeImageButton> stopButton, closeButton, keepWaitingButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessOverlay)
};
