#include "export/VeltraSvgExportDialog.h"

#include "export/VeltraExportNames.h"

namespace
{
    constexpr const char* styleTooltip =
        "What you are making. Laser Cut Lightbox stacks laser-cut layers, boxed and lit if you like; Edge-Lit Acrylic "
        "Sign engraves one clear panel per layer for an LED base; Papercut Layers cuts cardstock on a Cricut or "
        "Silhouette; Sticker, Magnet and Window Cling print the design and cut round it; Image Transfer makes mirrored "
        "iron-on vinyl layers and a sublimation print.";
    constexpr const char* boxPictureTooltip =
        "A box export includes a photo-realistic picture of the finished box. Set its lights, studio, view and woods "
        "here, then come back to the export.";
    constexpr const char* papercutPictureTooltip =
        "A papercut export includes a photo-realistic picture of the layers framed in a shadow box. Set its lights, "
        "studio, view, foam depth and frame here, then come back to the export.";

    juce::String counted (int count, const char* one, const char* many)
    {
        return juce::String (count) + (count == 1 ? one : many);
    }
}

void centreDialogInParent (juce::Component& dialog)
{
    if (auto* parent = dialog.getParentComponent())
        dialog.setTopLeftPosition ((parent->getWidth() - dialog.getWidth()) / 2,
                                   std::max (0, (parent->getHeight() - dialog.getHeight()) / 2));
}

VeltraSvgExportDialog::VeltraSvgExportDialog (const VeltraSvgExportOptions& initial, const VeltraDocument& documentToUse,
                                              const VeltraExportStack& stackToUse, PlanFunction planToUse,
                                              ExportFunction exportToUse, CancelFunction cancelToUse)
    : KvRoundedComponent ("Veltra Export Project", false, false, true, true, 4.5f),
      options (initial), stack (stackToUse), document (documentToUse),
      planFunction (std::move (planToUse)), onExport (std::move (exportToUse)), onCancel (std::move (cancelToUse))
{
    jassert (planFunction != nullptr && onExport != nullptr && onCancel != nullptr);

    setName ("Veltra Export Project");
    setWantsKeyboardFocus (true);
    setSize (dialogWidth, dialogHeight);
    setFooterHeight (footerHeight);
    rebuildPaths();

    for (auto* label : { &titleLabel, &summaryLabel, &styleLabel })
    {
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setFont (juce::Font (12.0f));
        label->setJustificationType (juce::Justification::topLeft);
        addAndMakeVisible (label);
    }

    titleLabel.setFont (juce::Font (23.0f));
    styleLabel.setJustificationType (juce::Justification::centredLeft);

    // Style 1 is never offered and reads as the lightbox.
    options.style = options.style == 1 ? 0 : juce::jlimit (0, 7, options.style);

    for (auto style : offeredProjectStyles())
        styleBox.addItem (projectStyleName (style), style + 1);

    styleBox.setSelectedId (options.style + 1, juce::dontSendNotification);
    styleBox.setTooltip (styleTooltip);
    styleBox.addListener (this);
    addAndMakeVisible (styleBox);

    for (auto* button : { &exportButton, &cancelButton })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }

    addChildComponent (pictureButton);
    pictureButton.addListener (this);

    titleLabel.setBounds (54, 46, 392, 32);
    styleLabel.setBounds (54, 90, 118, 28);
    styleBox.setBounds (176, 90, 270, 28);
    summaryLabel.setBounds (474, 46, 248, 200);

    const int buttonTop = dialogHeight - footerHeight - 30 + (footerHeight - 28) / 2;
    pictureButton.setBounds (54, buttonTop, 140, 28);
    cancelButton.setBounds (dialogWidth - 54 - 96 - 12 - 96, buttonTop, 96, 28);
    exportButton.setBounds (dialogWidth - 54 - 96, buttonTop, 96, 28);

    refresh();
}

VeltraSvgExportDialog::~VeltraSvgExportDialog()
{
    // The members go with this class; the base would otherwise try to delete them as children.
    removeAllChildren();
}

void VeltraSvgExportDialog::refresh()
{
    plan = planFunction (options);
    updateControls();
    summaryLabel.setText (summaryText(), juce::dontSendNotification);
}

void VeltraSvgExportDialog::updateControls()
{
    const bool papercut = options.style == VeltraSvgExportOptions::stylePapercut;
    pictureButton.getLabel()->setText (papercut ? "Papercut Lightbox..." : "Digital Box...", juce::dontSendNotification);
    pictureButton.setTooltip (papercut ? papercutPictureTooltip : boxPictureTooltip);

    // The picture is made for a box or a papercut frame, and only once the picture dialog can take it.
    pictureButton.setVisible (onDigitalBox != nullptr && (papercut || (options.style == 0 && options.box)));
}

juce::String VeltraSvgExportDialog::summaryText() const
{
    if (options.style != VeltraSvgExportOptions::styleLightbox)
        return projectStyleName (options.style);

    if (plan.sheetCount == 0)
        return "There is no visible design sheet to cut.";

    juce::String text = counted (plan.sheetCount, " sheet", " sheets") + " to cut";

    if (options.box)
        text << ", in a box " << lengthText (document.displayUnitIsInches ? 1 : 0, plan.boxDepth) << " deep";

    text << ".\nMaterial: " << counted (plan.layerSheets, " piece", " pieces") << " for the sheets";

    if (plan.partSheets > 0)
        text << ", " << plan.partSheets << " for the box parts";

    if (plan.jigSheets > 0)
        text << ", " << plan.jigSheets << " for the jig";

    return text + ".";
}

bool VeltraSvgExportDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        onCancel();
        return true;
    }

    if (key == juce::KeyPress::returnKey)
    {
        onExport (options);
        return true;
    }

    return false;
}

void VeltraSvgExportDialog::parentSizeChanged()
{
    centreDialogInParent (*this);
}

void VeltraSvgExportDialog::buttonClicked (juce::Button* button)
{
    if (button == &exportButton)
        onExport (options);
    else if (button == &cancelButton)
        onCancel();
    else if (button == &pictureButton && onDigitalBox != nullptr)
        onDigitalBox (options);
}

void VeltraSvgExportDialog::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &styleBox && styleBox.getSelectedId() > 0)
    {
        options.style = styleBox.getSelectedId() - 1;
        refresh();
    }
}
