#include "widgets/dialogs/KvNamingDialog.h"

#include "widgets/base/KvColorComponent.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/buttons/KvRoundRectangleButton.h"
#include "widgets/dialogs/KvDropDownPlacement.h"

namespace
{
    std::uint32_t colourWord (juce::uint8 r, juce::uint8 g, juce::uint8 b)
    {
        return KvColorComponent::wordFromBytes (255, r, g, b);
    }

    const char* const okName = "savePresetDoneButton";
}

KvNamingDialog::KvNamingDialog (const juce::String& componentName, KvNamingDialogCallback* listener,
                                const juce::String& caption)
    : callback (listener)
{
    setName (componentName);
    KvDropDownPlacement::attachAboveTop (*this, width, height);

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
    nameBox->setEscapeAndReturnKeysConsumed (false);
    nameBox->setInputRestrictions (maxNameLength, allowedCharacters);
    nameBox->grabKeyboardFocus();

    const int buttonY = 60 + 25 + 12;
    okButton = new KvRoundRectangleButton (okName, "Ok", {}, 3,
                                           colourWord (79, 195, 212), colourWord (79, 195, 212),
                                           colourWord (81, 196, 212), colourWord (61, 176, 192));
    okButton->addListener (this);
    okButton->setBounds (width / 2 + 5, buttonY, 71, 22);
    addAndMakeVisible (okButton);

    cancelButton = new KvRoundRectangleButton ("cancelPresetDoneButton", "Cancel", {}, 3,
                                               colourWord (75, 75, 75), colourWord (75, 75, 75),
                                               colourWord (79, 195, 212), colourWord (59, 59, 59));
    cancelButton->addListener (this);
    cancelButton->setBounds (width / 2 - 76, buttonY, 71, 22);
    addAndMakeVisible (cancelButton);

    setCachedComponentImage (nullptr);
    animator.animateComponent (this, getBounds().translated (0, height - 24), slideInMs, false, 10, 1.0f, 0.0, 0.0);

    if (auto* host = KvWidgetHost::current())
        host->enterModalComponent (this, true);
}

KvNamingDialog::~KvNamingDialog()
{
    animator.removeChangeListener (this);
    animator.cancelAllAnimations (false);
}

juce::Button* KvNamingDialog::getOkButton() const noexcept       { return okButton; }
juce::Button* KvNamingDialog::getCancelButton() const noexcept   { return cancelButton; }

bool KvNamingDialog::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        buttonClicked (cancelButton);
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        buttonClicked (okButton);
        return true;
    }
    return false;
}

void KvNamingDialog::buttonClicked (juce::Button* button)
{
    if (animator.isAnimating (this) || clickedButton != nullptr || finishing)
        return;

    setCachedComponentImage (nullptr);
    animator.animateComponent (this, getBounds().translated (0, -(height + 47)), slideOutMs, false, 9, 1.0f, 0.5, 0.5);
    juce::Component::unfocusAllComponents();

    clickedButton = button;
    animator.addChangeListener (this);

    if (auto* host = KvWidgetHost::current())
        host->exitModalComponent (this);
}

void KvNamingDialog::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The animator also announces the start of the slide; only its end counts.
    if (clickedButton == nullptr || animator.isAnimating (this) || finishing)
        return;

    finishing = true;
    animator.removeChangeListener (this);

    if (clickedButton->getName() != okName)
    {
        // Deleted from the message loop: the animator that is calling us belongs to the dialog.
        juce::Component::SafePointer<KvNamingDialog> self (this);
        juce::MessageManager::callAsync ([self] { delete self.getComponent(); });
        return;
    }

    auto* message = new KvNameDialogPassMessage (this, nameBox->getText());
    kvDeleteAllChildren (*this);
    nameBox = nullptr;
    okButton = cancelButton = nullptr;
    clickedButton = nullptr;
    message->post();
}

KvNameDialogPassMessage::KvNameDialogPassMessage (KvNamingDialog* d, const juce::String& n)
    : dialog (d), name (n), callback (d->callback)
{
}

void KvNameDialogPassMessage::messageCallback()
{
    auto* target = dialog.getComponent();
    if (target == nullptr)
        return;

    if (auto* host = KvWidgetHost::current())
        if (auto* view = host->documentView())
            if (view->isShowing())
                view->grabKeyboardFocus();

    if (callback != nullptr)
        callback->nameEntered (name, target);

    delete dialog.getComponent();
}
