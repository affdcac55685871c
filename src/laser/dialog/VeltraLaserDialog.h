#pragma once

#include "laser/LaserSheetSettings.h"
#include "laser/VeltraLaserFrame.h"
#include "laser/VeltraLaserSetup.h"
#include "laser/VeltraLaserSheetSource.h"
#include "laser/dialog/VeltraLaserDialogWorkers.h"
#include "laser/discovery/VeltraLaserDiscovery.h"
#include "widgets/base/KvControlChangedCallback.h"
#include "widgets/combo/KvComboBox.h"
#include "widgets/panels/KvRoundedComponent.h"

#include <functional>
#include <memory>
#include <vector>

class KvCheckbox;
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
    void controlChanged (juce::Component* control) override;

    void showSheetSettings();
    void commitSheetControls();
    void updateDeviceControls();
    void updatePreview();
    void requestSheetPreview();
    juce::String writeLaserDevice() const;
    /** Closes now, or once the running action has stopped the device; save hands the
        setup and the device profile over first. */
    void requestClose (bool save);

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
    void refreshStatusAndButtons();
    int connectionId() const;
    bool isGenericProfile() const;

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
    bool updatingControls = false;
    std::vector<VeltraLaserDiscovery::Device> devices;
    juce::String verifiedDeviceKey, lastDeviceKey;
    bool discovering = false, searching = false, autoDiscoveryDone = false;
    bool jobRunning = false, stopUnconfirmed = false, focusing = false, sheetJob = false, preparationFailed = false;
    int pendingClose = 0;
    juce::String actionEndpoint;
    int actionConnection = 0;
    VeltraLaserFrame::Plan framePlan;
    VeltraLaserFrame::Update lastUpdate;
    VeltraLaserFrame::BedOrigin bedOrigin = VeltraLaserFrame::BedOrigin::topLeft;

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

/** Covers the panel while a job runs. */
class VeltraLaserDialog::ProcessOverlay : public juce::Component
{
public:
    ProcessOverlay();
};
