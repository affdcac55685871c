#pragma once

#include "export/VeltraBoxPictureOptions.h"
#include "render/VeltraAssemblyRender.h"
#include "widgets/base/KvControlChangedCallback.h"
#include "widgets/buttons/KvCheckbox.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/combo/KvComboBox.h"
#include "widgets/panels/ActivityIndicator.h"
#include "widgets/panels/KvRoundedComponent.h"
#include "widgets/panels/KvScrollingDialogBody.h"
#include "widgets/segments/KvLabelSegmentController.h"
#include "widgets/sliders/VeltraDimensionSlider.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

/**
    The picture dialog of the digital box and the papercut lightbox: it edits its own copy of
    the picture options and hands them to its owner. Save (or Return) calls the save function,
    Cancel (or Escape) the cancel function; the owner may rename Save, as the export does to
    "Done". A quarter second after the last change it asks prepare for the scene of the
    current options and traces it on a worker into its preview; one render runs at a time
    and changes made meanwhile ask for one more.
*/
class VeltraBoxPictureDialog : public KvRoundedComponent,
                               public KvControlChangedCallback,
                               public juce::Button::Listener,
                               public juce::ComboBox::Listener,
                               public juce::Slider::Listener
{
public:
    using PrepareFunction = std::function<std::shared_ptr<VeltraAssemblyRender::Prepared> (const VeltraBoxPictureOptions&)>;
    using SaveFunction = std::function<void (const VeltraBoxPictureOptions&)>;
    using CancelFunction = std::function<void()>;
    using TraceFunction = std::function<juce::Image (const std::shared_ptr<VeltraAssemblyRender::Prepared>&)>;

    class Tick;
    class Preview;
    struct Job;

    VeltraBoxPictureDialog (const VeltraBoxPictureOptions& options, double materialMM, PrepareFunction prepare,
                            SaveFunction save, CancelFunction cancel, bool papercut);
    ~VeltraBoxPictureDialog() override;

    const VeltraBoxPictureOptions& getOptions() const noexcept   { return pictureOptions; }
    double getMaterialMM() const noexcept                        { return materialMM; }
    bool isPapercut() const noexcept                             { return papercutMode; }
    const juce::StringArray& getWoodNames() const noexcept       { return woodNames; }

    /** The scene of the current options, from the owner; null when there is nothing to picture. */
    std::shared_ptr<VeltraAssemblyRender::Prepared> prepareScene() const;

    /** What the worker draws the scene with; the renderer's trace unless replaced before a render. */
    TraceFunction traceScene;

    KvThreeImageButton& getSaveButton() noexcept     { return saveButton; }
    KvThreeImageButton& getCancelButton() noexcept   { return cancelButton; }
    Preview& getPreview() noexcept                   { return *preview; }
    ActivityIndicator& getSpinner() noexcept         { return spinner; }
    juce::Label& getSummaryLabel() noexcept          { return summaryLabel; }
    bool isRendering() const noexcept                { return previewJob != nullptr; }
    bool isRenderQueued() const noexcept             { return previewPending; }
    bool isPolling() const;
    bool isSettling() const;

    bool keyPressed (const juce::KeyPress& key) override;
    void parentSizeChanged() override;
    /** A dialog added to a window fits it at once. */
    void parentHierarchyChanged() override;
    void controlChanged (juce::Component* control) override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void sliderValueChanged (juce::Slider* slider) override;

    /** Places the children for a summary text height; the dialog grows with a long summary. */
    void layoutForSummaryHeight (int textHeight);

    /** Sizes the dialog to its wanted size or its parent's, whichever is smaller, with the
        settings scrolling above the buttons where they do not fit. */
    void fitToParent();

    KvScrollingDialogBody& getBody() noexcept        { return body; }
    int getWantedHeight() const noexcept             { return wantedHeight; }

    void startPreviewJob();
    void collectPreviewJob();

    static constexpr int dialogWidth = 1148, dialogHeight = 340, footerHeight = 54, bottomMargin = 30;
    static constexpr float disabledAlpha = 0.45f;

private:
    double materialMM;
    PrepareFunction onPrepare;
    SaveFunction onSave;
    CancelFunction onCancel;
    VeltraBoxPictureOptions pictureOptions;
    bool papercutMode;
    juce::StringArray woodNames;
    int wantedHeight = dialogHeight;

    KvScrollingDialogBody body;

    juce::Label titleLabel, summaryLabel, backdropLabel, frameLabel, tableLabel, inBoxLabel, inFrontLabel;
    KvComboBox backdropBox { "boxPictureBackdrop", 200, KvComboBoxLookAndFeel::plainStyle };
    KvComboBox frameBox { "boxPictureFrame", 300, KvComboBoxLookAndFeel::plainStyle };
    KvComboBox tableBox { "boxPictureTable", 300, KvComboBoxLookAndFeel::plainStyle };
    KvLabelSegmentController studioRow { "boxPictureStudio", "Studio", nullptr, 1, false };
    KvLabelSegmentController viewRow { "boxPictureView", "View", nullptr, 1, false };
    KvLabelSegmentController lightTypeRow { "boxPictureLightType", "Light Type", nullptr, 1, false };
    KvLabelSegmentController lightFromRow { "boxPictureLightFrom", "Light From", nullptr, 1, false };
    KvLabelSegmentController lightCountRow { "boxPictureLightCount", "Lights", nullptr, 1, false };
    KvCheckbox lightsCheckbox;
    KvCheckbox spacersCheckbox { "boxPictureSpacers", "Include Spacers", this };
    VeltraDimensionSlider layerLightSlider { "boxPictureLayerLightStrength", nullptr, "Layer Light Strength" };
    VeltraDimensionSlider brightnessSlider { "boxPictureLightBrightness", nullptr, "Light Brightness" };
    VeltraDimensionSlider spreadSlider { "boxPictureLightSpread", nullptr, "Light Spread" };
    VeltraDimensionSlider spacerSlider;
    VeltraDimensionSlider shadowSoftnessSlider { "boxPictureShadowSoftness", nullptr, "Shadow Softness" };
    VeltraDimensionSlider shadowStrengthSlider { "boxPictureShadowStrength", nullptr, "Shadow Strength" };
    VeltraDimensionSlider shadowDistanceSlider { "boxPictureShadowDistance", nullptr, "Shadow Distance" };
    VeltraDimensionSlider tableGlowSlider { "boxPictureTableGlow", nullptr, "Table Glow" };
    VeltraDimensionSlider tableShadowStrengthSlider { "boxPictureTableShadowStrength", nullptr, "Table Shadow Strength" };
    VeltraDimensionSlider tableShadowSoftnessSlider { "boxPictureTableShadowSoftness", nullptr, "Table Shadow Softness" };
    VeltraDimensionSlider tableReflectionSlider { "boxPictureTableReflection", nullptr, "Table Reflection" };
    KvThreeImageButton saveButton { "boxPictureSave", "Save", true };
    KvThreeImageButton cancelButton { "boxPictureCancel", "Cancel", false };

    std::unique_ptr<Preview> preview;
    ActivityIndicator spinner;
    std::shared_ptr<Job> previewJob;
    std::thread previewThread;
    bool previewPending = false;
    std::unique_ptr<Tick> changeTick, pollTick;

    void setUpCombos();
    void setUpSliders();
    void updateLayout();
    void settleThenRender();
    /** The percent option a slider writes, or null. */
    double* percentOptionOf (juce::Slider* slider);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraBoxPictureDialog)
};

/** The dialog's way to have two timers. */
class VeltraBoxPictureDialog::Tick : public juce::Timer
{
public:
    ~Tick() override { stopTimer(); }
    void timerCallback() override   { if (callback) callback(); }
    std::function<void()> callback;
};

/** The rendered picture, fitted and centred, or a message when there is nothing to picture. */
class VeltraBoxPictureDialog::Preview : public juce::Component
{
public:
    Preview();
    void paint (juce::Graphics& g) override;
    /** Where paint draws an image of the size in an area of the size. */
    static juce::Rectangle<int> fittedBounds (juce::Rectangle<int> area, int imageWidth, int imageHeight);

    juce::Image image;
    juce::String message;
};

/** What the message thread shares with one render's worker: the worker writes image, then done. */
struct VeltraBoxPictureDialog::Job
{
    std::atomic<bool> done { false };
    juce::Image image;
};
