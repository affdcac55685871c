#pragma once

#include "export/VeltraLightboxPlan.h"
#include "export/VeltraSheetLayerList.h"
#include "export/VeltraSvgExportOptions.h"
#include "layers/VeltraDocument.h"
#include "widgets/base/KvControlChangedCallback.h"
#include "widgets/buttons/KvCheckbox.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/combo/KvComboBox.h"
#include "widgets/panels/KvRoundedComponent.h"
#include "widgets/panels/KvScrollingDialogBody.h"
#include "widgets/segments/KvLabelSegmentController.h"
#include "widgets/sliders/VeltraDimensionSlider.h"

#include <functional>
#include <memory>
#include <optional>

/**
    The Export Project dialog: what "Export Project..." will write, set before the folder is
    chosen. It edits its own copy of the options, asks for a fresh plan after every change,
    shows the controls of the chosen project style, says the plan in words and lists the
    sheets with a preview of the selected one. Export (or Return) hands the options to the
    export function; Cancel (or Escape) calls the cancel function. It never hides or deletes
    itself: the owner does.
*/
class VeltraSvgExportDialog : public KvRoundedComponent,
                              public KvControlChangedCallback,
                              public juce::Button::Listener,
                              public juce::Slider::Listener,
                              public juce::ComboBox::Listener
{
public:
    using PlanFunction = std::function<VeltraLightboxPlan (const VeltraSvgExportOptions&)>;
    using ExportFunction = std::function<void (const VeltraSvgExportOptions&)>;
    using CancelFunction = std::function<void()>;

    /** One row of the layer list: a stack sheet (kind 0), the backdrop (1) or the back panel (2). */
    struct RowEntry
    {
        int kind = 0;
        int sheetIndex = -1;
        bool isBoxFront = false;
        bool isBoxBack = false;

        bool operator== (const RowEntry& other) const noexcept
        {
            return kind == other.kind && sheetIndex == other.sheetIndex
                && isBoxFront == other.isBoxFront && isBoxBack == other.isBoxBack;
        }
    };

    /** The selected row drawn to scale, in millimetres. */
    class Preview : public juce::Component
    {
    public:
        Preview();
        void paint (juce::Graphics& g) override;

        double sheetWidth = 1.0, sheetHeight = 1.0;
        double boxThickness = 0.0;
        juce::FillType fill { juce::Colour (0xff555555) };
        juce::Path outline, boxRing, boxInner, engraving, openings;
        juce::String message;
    };

    /** All three functions must be given. */
    VeltraSvgExportDialog (const VeltraSvgExportOptions& options, const VeltraDocument& document,
                           const VeltraExportStack& stack, PlanFunction plan, ExportFunction onExport,
                           CancelFunction onCancel);
    ~VeltraSvgExportDialog() override;

    /** The picture button hands it the options; the button stays hidden while it is empty. */
    std::function<void (const VeltraSvgExportOptions&)> onDigitalBox;

    /** A fresh plan for the options, and everything that shows it: controls, summary, rows, size. */
    void refresh();

    /** Centred in the parent, never above its top; nothing without a parent. */
    void centreInParent();

    void updateSummary (const VeltraLightboxPlan& plan);
    void rebuildLayerRows();
    void showSelectedLayer();

    /** A length in the document's unit: "300.0 mm" or "11.81 in". */
    juce::String formatLength (double millimetres) const;
    /** "297.0 x 210.0 mm" or "11.69 x 8.27 in". */
    juce::String formatSize (double width, double height) const;

    /** The two badges of the layer rows: a box with its front face, or its back face, filled. */
    static juce::Image boxFrontBadge();
    static juce::Image boxBackBadge();

    const VeltraSvgExportOptions& getOptions() const noexcept   { return options; }

    /** The options Export hands on: those shown, with the box, backdrop and spacers the
        dialog switched off for want of a sheet kept as they were stored. */
    VeltraSvgExportOptions chosenOptions() const;
    const VeltraLightboxPlan& getPlan() const noexcept          { return plan; }
    const std::vector<RowEntry>& getRowEntries() const noexcept { return rowEntries; }
    bool hasEngravedSheets() const noexcept                     { return hasEngraving; }

    KvComboBox& getStyleBox() noexcept                          { return styleBox; }
    KvComboBox& getMaterialSizeBox() noexcept                   { return materialSizeBox; }
    KvComboBox& getColoursBox() noexcept                        { return coloursBox; }
    KvComboBox& getSpacersBox() noexcept                        { return spacersBox; }
    juce::Label& getSpacersLabel() noexcept                     { return spacersLabel; }
    KvLabelSegmentController& getEngravingControl() noexcept    { return engravingControl; }
    KvCheckbox& getBoxCheckbox() noexcept                       { return boxCheckbox; }
    KvCheckbox& getLightHoleCheckbox() noexcept                 { return lightHoleCheckbox; }
    KvCheckbox& getBackdropCheckbox() noexcept                  { return backdropCheckbox; }
    KvCheckbox& getBottomAsBackCheckbox() noexcept              { return bottomAsBackCheckbox; }
    KvCheckbox& getJigCheckbox() noexcept                       { return jigCheckbox; }
    KvCheckbox& getMirrorClingCheckbox() noexcept               { return mirrorClingCheckbox; }
    KvCheckbox& getKnockOutCheckbox() noexcept                  { return knockOutCheckbox; }
    KvCheckbox& getEdgeLitBaseCheckbox() noexcept               { return edgeLitBaseCheckbox; }
    VeltraDimensionSlider& getMaterialSlider() noexcept         { return materialSlider; }
    VeltraDimensionSlider& getLightSpaceSlider() noexcept       { return lightSpaceSlider; }
    VeltraDimensionSlider& getMaterialWidthSlider() noexcept    { return materialWidthSlider; }
    VeltraDimensionSlider& getMaterialHeightSlider() noexcept   { return materialHeightSlider; }
    VeltraDimensionSlider& getBorderSlider() noexcept           { return borderSlider; }
    VeltraDimensionSlider& getBaseTabSlider() noexcept          { return baseTabSlider; }
    VeltraDimensionSlider& getBaseWoodSlider() noexcept         { return baseWoodSlider; }
    VeltraSheetLayerList& getLayerList() noexcept               { return layers; }
    Preview& getPreview() noexcept                              { return *preview; }
    juce::Label& getLayerCaption() noexcept                     { return layerCaption; }
    juce::Label& getSummaryLabel() noexcept                     { return summaryLabel; }
    KvThreeImageButton& getExportButton() noexcept              { return exportButton; }
    KvThreeImageButton& getCancelButton() noexcept              { return cancelButton; }
    KvThreeImageButton& getPictureButton() noexcept             { return pictureButton; }
    KvScrollingDialogBody& getBody() noexcept                   { return body; }

    /** The height the dialog takes where its parent has the room. */
    int getWantedHeight() const noexcept                        { return wantedHeight; }

    /** Sizes the dialog to its wanted size or its parent's, whichever is smaller, with the
        options scrolling above the buttons where they do not fit. */
    void fitToParent();

    bool keyPressed (const juce::KeyPress& key) override;
    void parentSizeChanged() override;
    /** A dialog added to a window fits it at once. */
    void parentHierarchyChanged() override;
    void controlChanged (juce::Component* control) override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox* box) override;

    static constexpr int dialogWidth = 776, dialogHeight = 340, footerHeight = 54, bottomMargin = 30;
    static constexpr float disabledAlpha = 0.45f;

private:
    VeltraSvgExportOptions options;
    VeltraLightboxPlan plan;
    VeltraExportStack stack;
    std::vector<RowEntry> rowEntries;
    bool hasEngraving = false;
    VeltraDocument document;
    PlanFunction planFunction;
    int wantedHeight = dialogHeight;
    /** The options as they came in, when the dialog had to switch the box off for want of a sheet. */
    std::optional<VeltraSvgExportOptions> stored;

    KvScrollingDialogBody body;

    juce::Label titleLabel { "svgExportTitle", "Export Project" };
    juce::Label summaryLabel { "svgExportSummary", {} };
    juce::Label styleLabel { "svgExportStyleLabel", "Project Style" };
    juce::Label materialSizeLabel { "svgExportMaterialSizeLabel", "Material Size" };
    juce::Label coloursLabel { "svgExportColorsLabel", "Export Colors" };
    juce::Label spacersLabel { "svgExportSpacersLabel", "Spacers" };
    juce::Label layersLabel { "svgExportLayersLabel", "Layers" };
    juce::Label layerCaption { "svgExportLayerCaption", {} };

    KvLabelSegmentController engravingControl { "svgExportEngraving", "Engraving", nullptr, 1, false };

    KvComboBox styleBox { "svgExportStyle", 380, KvComboBoxLookAndFeel::plainStyle };
    KvComboBox materialSizeBox { "svgExportMaterialSize", 270, KvComboBoxLookAndFeel::plainStyle };
    KvComboBox coloursBox { "svgExportColors", 270, KvComboBoxLookAndFeel::plainStyle };
    KvComboBox spacersBox { "svgExportSpacers", 270, KvComboBoxLookAndFeel::plainStyle };

    KvCheckbox boxCheckbox { "svgExportBox", "Include Box", this };
    KvCheckbox lightHoleCheckbox { "svgExportLightHole", "Include Hole for Light", this };
    KvCheckbox backdropCheckbox { "svgExportBackdrop", "Include Backdrop", this };
    KvCheckbox bottomAsBackCheckbox { "svgExportBottomAsBack", "Use Bottom Layer as Box Back (not Background Layer)", this };
    KvCheckbox jigCheckbox { "svgExportJig", "Include Assembly Jig", this };
    KvCheckbox mirrorClingCheckbox { "svgExportMirrorCling", "Mirror for the Inside of a Window", this };
    KvCheckbox knockOutCheckbox { "svgExportKnockOut", "Cut Only What Shows", this };
    KvCheckbox edgeLitBaseCheckbox { "svgExportEdgeLitBase", "Cut a Wooden LED Base", this };

    VeltraDimensionSlider materialSlider { "svgExportMaterial", nullptr, "Material Thickness" };
    VeltraDimensionSlider lightSpaceSlider { "svgExportLightSpace", nullptr, "Light Space" };
    VeltraDimensionSlider materialWidthSlider { "svgExportMaterialWidth", nullptr, "Material Width" };
    VeltraDimensionSlider materialHeightSlider { "svgExportMaterialHeight", nullptr, "Material Height" };
    VeltraDimensionSlider borderSlider { "svgExportBorder", nullptr, "Border" };
    VeltraDimensionSlider baseTabSlider { "svgExportBaseTab", nullptr, "Base Tab" };
    VeltraDimensionSlider baseWoodSlider { "svgExportEdgeLitBaseWood", nullptr, "Base Wood Thickness" };

    VeltraSheetLayerList layers { "svgExportLayers", "svgExportLayerRow", "svgExportLayerMaterial", true };
    std::unique_ptr<Preview> preview;

    KvThreeImageButton exportButton { "svgExportApply", "Export", true };
    KvThreeImageButton cancelButton { "svgExportCancel", "Cancel", false };
    KvThreeImageButton pictureButton { "svgExportDigitalBox", "Digital Box...", false };

    ExportFunction onExport;
    CancelFunction onCancel;

    bool boxRolesOn() const noexcept;
    double thickness() const noexcept;
    void placeLightboxSection (int& y);
    void setShownState (KvCheckbox& box, bool shown, bool enabled);
    int layoutSummary (int y);
    void layoutRightColumn (int y, int summaryHeight);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraSvgExportDialog)
};

/** Places a dialog in the middle of its parent, never above its top (x may be negative);
    nothing without a parent. Every dialog of the export centres by this one rule. */
void centreDialogInParent (juce::Component& dialog);

/** Gives the tick box and its title the one tooltip. */
void setCheckboxTooltip (KvCheckbox& box, const juce::String& text);

/** Enables or disables a control of an export dialog, drawing a disabled one faded. */
void dimControl (juce::Component& component, bool enabled);
