#include "export/VeltraBoxPictureDialog.h"

#include "export/VeltraSvgExportDialog.h"
#include "foundation/KvResourcePack.h"

namespace
{
    constexpr const char* woodGroup = "WoodTextures";
}

VeltraBoxPictureDialog::VeltraBoxPictureDialog (const VeltraBoxPictureOptions& initial, double material,
                                                PrepareFunction prepareToUse, SaveFunction saveToUse,
                                                CancelFunction cancelToUse, bool isPapercut)
    : KvRoundedComponent ("Veltra Box Picture", false, false, true, true, 4.5f),
      options (initial), materialMM (material), onPrepare (std::move (prepareToUse)), onSave (std::move (saveToUse)),
      onCancel (std::move (cancelToUse)), papercut (isPapercut)
{
    jassert (onPrepare != nullptr && onSave != nullptr && onCancel != nullptr);

    // Woods the pack does not hold cannot be drawn: no frame wood, and the first table wood.
    const auto woods = resourcePackItemNames (woodGroup);

    if (options.frameWood.isNotEmpty() && options.frameWood != VeltraBoxPictureKeys::whiteFrame
        && ! woods.contains (options.frameWood))
        options.frameWood = {};

    if (! woods.contains (options.tableWood))
        options.tableWood = woods.isEmpty() ? juce::String() : woods[0];

    setName ("Veltra Box Picture");
    setWantsKeyboardFocus (true);
    setSize (dialogWidth, dialogHeight);
    setFooterHeight (footerHeight);
    rebuildPaths();

    titleLabel.setText (papercut ? "Papercut Lightbox" : "Digital Box", juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    titleLabel.setFont (juce::Font (23.0f));
    titleLabel.setBounds (54, 46, dialogWidth - 108, 32);
    addAndMakeVisible (titleLabel);

    for (auto* button : { &saveButton, &cancelButton })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }

    const int buttonTop = dialogHeight - footerHeight - 30 + (footerHeight - 28) / 2;
    cancelButton.setBounds (dialogWidth - 54 - 96 - 12 - 96, buttonTop, 96, 28);
    saveButton.setBounds (dialogWidth - 54 - 96, buttonTop, 96, 28);
}

VeltraBoxPictureDialog::~VeltraBoxPictureDialog()
{
    // The members go with this class; the base would otherwise try to delete them as children.
    removeAllChildren();
}

std::shared_ptr<VeltraAssemblyRender::Prepared> VeltraBoxPictureDialog::prepareScene() const
{
    return onPrepare (options);
}

bool VeltraBoxPictureDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        onCancel();
        return true;
    }

    if (key == juce::KeyPress::returnKey)
    {
        onSave (options);
        return true;
    }

    return false;
}

void VeltraBoxPictureDialog::parentSizeChanged()
{
    centreDialogInParent (*this);
}

void VeltraBoxPictureDialog::buttonClicked (juce::Button* button)
{
    // The owner may delete this dialog from either call.
    if (button == &saveButton)
        onSave (options);
    else if (button == &cancelButton)
        onCancel();
}
