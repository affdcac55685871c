/*
 * Fills the drop-down dialog with a caption, a name box and its buttons, and delivers the accepted
 * name. After Ok's slide the name is copied into a message and the children are deleted; the
 * message then returns the focus, calls the callback and deletes the dialog. Cancel takes the base
 * class's path and never creates a message.
 */
#include "widgets/dialogs/KvNamingDialog.h"

#include "widgets/base/KvColorComponent.h"
#include "widgets/base/KvFocusKeeper.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/buttons/KvRoundRectangleButton.h"

namespace
{
    std::uint32_t colourWord (juce::uint8 r, juce::uint8 g, juce::uint8 b)
    {
        return KvColorComponent::wordFromBytes (255, r, g, b);
    }
}

KvNamingDialog::KvNamingDialog (const juce::String& componentName, KvNamingDialogCallback* listener,
                                const juce::String& caption)
    : KvDropDownDialog (width, height), callback (listener)
{
    setName (componentName);

    setTitle ({});
    buildPanel();

    auto* label = new juce::Label ("savePresetLabel", caption);
    label->setFont (juce::Font (12.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    addAndMakeVisible (label);
    label->setSize (190, 23);
    label->setCentreRelative (0.5f, 0.3f);
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, false);

    nameBox = new juce::TextEditor ("presetNameBox");
    addAndMakeVisible (nameBox);
    kvSetRelativeBounds (*nameBox, "parent.width / 2 - (width / 2), 60, left+220, top+25");
    // Lets Return and Escape travel on from the box to the dialog's keyPressed, where they act as
    // Ok and Cancel.
    nameBox->setEscapeAndReturnKeysConsumed (false);
    nameBox->setInputRestrictions (maxNameLength, allowedCharacters);
    KvFocusKeeper::keep (*nameBox);

    const int buttonY = 60 + 25 + 12;
    addOkAndCancel (buttonY, { colourWord (79, 195, 212), colourWord (79, 195, 212), colourWord (81, 196, 212), colourWord (61, 176, 192) },
                    { colourWord (75, 75, 75), colourWord (75, 75, 75), colourWord (79, 195, 212), colourWord (59, 59, 59) });

    // Last, as the keys and clicks it opens the dialog to need both buttons.
    slideIn();
}

void KvNamingDialog::acceptedSlideEnded()
{
    // The text is taken before the box is deleted. The pointers are cleared because the dialog
    // itself lives on until the message arrives, and its getters would otherwise return dead
    // children.
    auto* message = new KvNameDialogPassMessage (this, nameBox->getText());
    kvDeleteAllChildren (*this);
    nameBox = nullptr;
    okButton = cancelButton = nullptr;
    message->post();
}

KvNameDialogPassMessage::KvNameDialogPassMessage (KvNamingDialog* d, const juce::String& n)
    : dialog (d), name (n), callback (d->callback)
{
}

void KvNameDialogPassMessage::messageCallback()
{
    // A dialog deleted in the meantime drops the name without a call.
    auto* target = dialog.getComponent();
    if (target == nullptr)
        return;

    if (auto* host = KvWidgetHost::current())
        if (auto* view = host->documentView())
            if (view->isShowing())
                view->grabKeyboardFocus();

    if (callback != nullptr)
        callback->nameEntered (name, target);

    // Asks the safe pointer again instead of using target, as the callback may have deleted the
    // dialog; deleting null does nothing.
    delete dialog.getComponent();
}
