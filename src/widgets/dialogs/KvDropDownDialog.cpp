/*
 * Runs the life of a modal drop-down dialog: attach, slide in, take one answer, slide out, finish.
 * Buttons and keys meet in buttonClicked, which remembers the button and starts listening to the
 * animator; the change callback then finishes once the slide is over. A subclass must call
 * addOkAndCancel and then slideIn, and after Ok it is the subclass that has to delete the dialog.
 */
#include "widgets/dialogs/KvDropDownDialog.h"

#include "widgets/base/KvWidgetHost.h"
#include "widgets/buttons/KvRoundRectangleButton.h"
#include "widgets/dialogs/KvDropDownPlacement.h"

KvDropDownDialog::KvDropDownDialog (int width, int height)
    : dialogWidth (width), dialogHeight (height)
{
    KvDropDownPlacement::attachAboveTop (*this, width, height);
}

KvDropDownDialog::~KvDropDownDialog()
{
    // Removed first, so that cancelling cannot call back into a dialog being destroyed.
    animator.removeChangeListener (this);
    animator.cancelAllAnimations (false);
}

void KvDropDownDialog::addOkAndCancel (int y, const std::uint32_t (&ok)[4], const std::uint32_t (&cancel)[4])
{
    // For a width of 400, Cancel spans x 124 to 195 and Ok 205 to 276, ten pixels apart around the
    // centre.
    const int width = dialogWidth;

    okButton = new KvRoundRectangleButton (okButtonName, "Ok", {}, 3, ok[0], ok[1], ok[2], ok[3]);
    okButton->addListener (this);
    okButton->setBounds (width / 2 + 5, y, 71, 22);
    addAndMakeVisible (okButton);

    cancelButton = new KvRoundRectangleButton (cancelButtonName, "Cancel", {}, 3, cancel[0], cancel[1], cancel[2], cancel[3]);
    cancelButton->addListener (this);
    cancelButton->setBounds (width / 2 - 76, y, 71, 22);
    addAndMakeVisible (cancelButton);
}

void KvDropDownDialog::slideIn()
{
    setCachedComponentImage (nullptr);
    // Height 150 goes from -151 to -25; the slide out later takes it to -222.
    animator.animateComponent (this, getBounds().translated (0, dialogHeight - 24), slideInMs, false, 10, 1.0f, 0.0, 0.0);

    if (auto* host = KvWidgetHost::current())
        host->enterModalComponent (this, true);
}

bool KvDropDownDialog::keyPressed (const juce::KeyPress& key)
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

void KvDropDownDialog::buttonClicked (juce::Button* button)
{
    // A null button comes from a key pressed before the buttons exist.
    if (button == nullptr || animator.isAnimating (this) || clickedButton != nullptr || finishing)
        return;

    setCachedComponentImage (nullptr);
    animator.animateComponent (this, getBounds().translated (0, -(dialogHeight + 47)), slideOutMs, false, 9, 1.0f, 0.5, 0.5);
    juce::Component::unfocusAllComponents();

    clickedButton = button;
    animator.addChangeListener (this);

    if (auto* host = KvWidgetHost::current())
        host->exitModalComponent (this);
}

void KvDropDownDialog::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The animator also announces the start of the slide; only its end counts.
    if (clickedButton == nullptr || animator.isAnimating (this) || finishing)
        return;

    finishing = true;
    animator.removeChangeListener (this);
    // The name is read before acceptedSlideEnded, where a subclass may delete its buttons.
    const bool ok = std::exchange (clickedButton, nullptr)->getName() == okButtonName;

    if (ok)
        acceptedSlideEnded();
    else
        deleteLater();
}

void KvDropDownDialog::deleteLater()
{
    // If the dialog is deleted before the message runs, the pointer is null and the delete does
    // nothing.
    juce::Component::SafePointer<KvDropDownDialog> self (this);
    juce::MessageManager::callAsync ([self] { delete self.getComponent(); });
}
