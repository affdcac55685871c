/*
 * Asks for a new canvas size and reports the outcome through two functions given by the caller.
 * The buttons, Return and Escape all end in the same two routes: apply through buttonClicked, or
 * leave through onClose. A refused size changes only the error label, so the user can correct the
 * fields and try again.
 */
#include "app/VeltraCanvasDialog.h"

VeltraCanvasDialog::VeltraCanvasDialog (const VeltraDocument& current, ApplyFunction applyFunction, CloseFunction closeFunction)
    : KvRoundedComponent ("Veltra Canvas Size", false, false, true, true, 4.5f),
      onApply (std::move (applyFunction)), onClose (std::move (closeFunction))
{
    // Checks the members, as the parameters have been moved from. Both functions are later called
    // with no null test.
    jassert (onApply != nullptr && onClose != nullptr);

    setName ("Veltra Canvas Size");
    setSize (dialogWidth, dialogHeight);
    setFooterHeight (footerHeight);
    rebuildPaths();

    for (auto* label : { &titleLabel, &noteLabel, &errorLabel })
        label->setColour (juce::Label::textColourId, juce::Colours::white);

    titleLabel.setFont (juce::Font (23.0f));
    addAndMakeVisible (titleLabel);
    titleLabel.setBounds (54, 46, 392, 36);

    addAndMakeVisible (sizeEditor);
    sizeEditor.setDocument (current);
    sizeEditor.setBounds (54, 94, 392, 56);
    sizeEditor.onReturn = [this] { buttonClicked (&applyButton); };
    // The fields keep Escape from reaching the dialog, so they pass it on.
    sizeEditor.onEscape = [this] { onClose(); };

    noteLabel.setFont (juce::Font (12.0f));
    addAndMakeVisible (noteLabel);
    noteLabel.setBounds (54, 160, 392, 26);

    errorLabel.setFont (juce::Font (12.0f));
    addAndMakeVisible (errorLabel);
    errorLabel.setBounds (54, 188, 392, 28);

    for (auto* button : { &cancelButton, &applyButton })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }
    cancelButton.setBounds (242, 225, 96, 28);
    applyButton.setBounds (350, 225, 96, 28);
}

VeltraCanvasDialog::~VeltraCanvasDialog()
{
    // The members go with this class; the base would otherwise try to delete them as children.
    removeAllChildren();
}

void VeltraCanvasDialog::buttonClicked (juce::Button* button)
{
    // Return arrives here with the address of applyButton, so a key press and a click share one
    // path.
    if (button == &cancelButton)
    {
        onClose();
        return;
    }

    VeltraDocument read;
    if (sizeEditor.readDocument (read))
    {
        // The size is handed over before closing, while the dialog is still in place.
        onApply (read);
        onClose();
    }
    else
    {
        // The message holds an en dash as UTF-8 bytes, which a plain char pointer given to
        // juce::String would not decode.
        errorLabel.setText (juce::CharPointer_UTF8 (refusedSizeMessage), juce::dontSendNotification);
    }
}

bool VeltraCanvasDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        onClose();
        return true;
    }

    if (key == juce::KeyPress::returnKey)
    {
        buttonClicked (&applyButton);
        return true;
    }

    // Keys not used here return false, so JUCE offers them to the parent component.
    return false;
}
