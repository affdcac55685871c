#pragma once

#include "export/VeltraLightboxPlan.h"
#include "export/VeltraSvgExportOptions.h"
#include "layers/VeltraDocument.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/combo/KvComboBox.h"
#include "widgets/panels/KvRoundedComponent.h"

#include <functional>

/**
    The Export Project dialog: what "Export Project..." will write, set before the folder is
    chosen. It edits its own copy of the options, asks for a fresh plan whenever one
    changes, and hands the options to its export function on Export (or Return); Cancel (or
    Escape) calls the cancel function. It never hides or deletes itself: the owner does.

    This body holds the project style, a line on the plan and the two buttons; the option
    controls, the layer list and its preview take their places below the style row.
*/
class VeltraSvgExportDialog : public KvRoundedComponent,
                              public juce::Button::Listener,
                              public juce::ComboBox::Listener
{
public:
    using PlanFunction = std::function<VeltraLightboxPlan (const VeltraSvgExportOptions&)>;
    using ExportFunction = std::function<void (const VeltraSvgExportOptions&)>;
    using CancelFunction = std::function<void()>;

    /** All three functions must be given. */
    VeltraSvgExportDialog (const VeltraSvgExportOptions& options, const VeltraDocument& document,
                           const VeltraExportStack& stack, PlanFunction plan, ExportFunction onExport,
                           CancelFunction onCancel);
    ~VeltraSvgExportDialog() override;

    /** Called by the picture button with the dialog's options; nothing happens while it is empty. */
    std::function<void (const VeltraSvgExportOptions&)> onDigitalBox;

    /** Shows the controls the chosen style uses and names the picture button after it. */
    void updateControls();

    /** A fresh plan for the options, and everything that shows it. */
    void refresh();

    const VeltraSvgExportOptions& getOptions() const noexcept   { return options; }
    const VeltraLightboxPlan& getPlan() const noexcept          { return plan; }
    KvComboBox& getStyleBox() noexcept                          { return styleBox; }
    KvThreeImageButton& getExportButton() noexcept              { return exportButton; }
    KvThreeImageButton& getCancelButton() noexcept              { return cancelButton; }
    KvThreeImageButton& getPictureButton() noexcept             { return pictureButton; }
    juce::Label& getSummaryLabel() noexcept                     { return summaryLabel; }

    bool keyPressed (const juce::KeyPress& key) override;
    void parentSizeChanged() override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;

    static constexpr int dialogWidth = 776, dialogHeight = 340, footerHeight = 54;

private:
    VeltraSvgExportOptions options;
    VeltraLightboxPlan plan;
    VeltraExportStack stack;
    VeltraDocument document;
    PlanFunction planFunction;
    ExportFunction onExport;
    CancelFunction onCancel;

    juce::Label titleLabel { "svgExportTitle", "Export Project" };
    juce::Label summaryLabel { "svgExportSummary", {} };
    juce::Label styleLabel { "svgExportStyleLabel", "Project Style" };
    KvComboBox styleBox { "svgExportStyle", 380, KvComboBoxLookAndFeel::plainStyle };
    KvThreeImageButton exportButton { "svgExportApply", "Export", true };
    KvThreeImageButton cancelButton { "svgExportCancel", "Cancel", false };
    KvThreeImageButton pictureButton { "svgExportDigitalBox", "Digital Box...", false };

    juce::String summaryText() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraSvgExportDialog)
};

/** Places a dialog in the middle of its parent, never above its top; nothing without a parent. */
void centreDialogInParent (juce::Component& dialog);
