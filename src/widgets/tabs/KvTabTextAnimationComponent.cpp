/*
 * Runs a title bubble through its short life on two timers. The caller sets the text, places the
 * bubble and calls show; the first timer then starts hide, and the second deletes the object. The
 * bubble is a child of another component, so it can be deleted from outside, and a component
 * listener ends the message in that case.
 */
#include "widgets/tabs/KvTabTextAnimationComponent.h"

#include "widgets/base/KvWidgetHost.h"
#include "widgets/tabs/KvTabArt.h"

KvTabTextAnimationComponent::KvTabTextAnimationComponent()
{
    auto* picture = new KvImageComponent();
    picture->setImage (KvTabArt::tabMessage(), juce::RectanglePlacement::stretchToFit);
    picture->setSize (150, bubbleHeight);
    // Starts invisible so that show can fade it in.
    picture->setAlpha (0.0f);
    picture->setInterceptsMouseClicks (false, false);

    messageLabel = new KvLabel ("KvTabControllerMessageLabel", {});
    messageLabel->setFont (juce::Font (12.0f));
    messageLabel->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    messageLabel->setJustificationType (juce::Justification::centred);
    messageLabel->setSize (190, 40);
    picture->addAndMakeVisible (messageLabel);

    bubble = picture;
    centreLabel();
    picture->addComponentListener (this);

    if (auto* host = KvWidgetHost::current())
        if (auto* main = host->mainComponent())
            main->addAndMakeVisible (picture);
}

KvTabTextAnimationComponent::~KvTabTextAnimationComponent()
{
    stopTimer (showTimer);
    stopTimer (deleteTimer);
    // Stops the fades where they are, before the picture they work on is deleted.
    animator.cancelAllAnimations (false);

    if (auto* picture = bubble.getComponent())
    {
        // Deleting the picture while still listening would call componentBeingDeleted, which
        // deletes this object again.
        picture->removeComponentListener (this);
        delete messageLabel;  // an image component leaves its children alone
        delete picture;
    }
}

void KvTabTextAnimationComponent::componentBeingDeleted (juce::Component&)
{
    // The main component went first and takes the bubble: the message has nothing left to show.
    bubble = nullptr;
    // With bubble null the destructor skips its clean-up, so the label has to go here.
    delete messageLabel;
    delete this;
}

void KvTabTextAnimationComponent::centreLabel()
{
    if (auto* picture = bubble.getComponent())
        messageLabel->setCentrePosition (picture->getLocalBounds().getCentre());
}

void KvTabTextAnimationComponent::setText (const juce::String& text)
{
    messageLabel->setText (text, juce::dontSendNotification);
}

void KvTabTextAnimationComponent::placeAbove (juce::Component* component, int yOffset)
{
    auto* picture = bubble.getComponent();
    if (component == nullptr || picture == nullptr)
        return;

    if (picture->getParentComponent() == nullptr)
        if (auto* top = component->getTopLevelComponent(); top != nullptr && top != component)
            top->addAndMakeVisible (picture);

    auto* main = picture->getParentComponent();
    if (main == nullptr)
        return;

    // Measures the current text, so setText comes before placeAbove; the extra 30 leaves 15 at
    // either side.
    const int width = messageLabel->getTextWidth() + 30;
    const auto area = main->getLocalArea (component, component->getLocalBounds());

    // The bubble stays inside the window; the left edge wins when it is wider.
    const int x = juce::jmax (0, juce::jmin (area.getCentreX() - width / 2, main->getWidth() - width));
    // With the tab's top at 60 and an offset of -5, y is 60 - 5 - 20 - 4 = 31, and the bubble ends
    // 9 above the tab.
    const int y = area.getY() + yOffset - bubbleHeight - 4;
    picture->setBounds (x, y, width, bubbleHeight);
    picture->toFront (false);
    centreLabel();
}

void KvTabTextAnimationComponent::show (int milliseconds)
{
    animator.cancelAllAnimations (false);
    stopTimer (showTimer);
    // Calling show during a fade-out also calls off the pending deletion.
    stopTimer (deleteTimer);
    hiding = false;

    if (auto* picture = bubble.getComponent())
        animator.animateComponent (picture, picture->getBounds(), 1.0f, milliseconds, false, 1.0, 1.0);

    // Counts the fade-in too: show (300) with displayMs at 1000 starts hiding after 1300 ms.
    startTimer (showTimer, milliseconds + displayMs);
}

void KvTabTextAnimationComponent::hide (int milliseconds)
{
    hiding = true;

    if (auto* picture = bubble.getComponent())
        animator.animateComponent (picture, picture->getBounds(), 0.0f, milliseconds, false, 1.0, 1.0);

    // The extra 50 ms let the fade finish before the object goes.
    startTimer (deleteTimer, milliseconds + 50);
}

void KvTabTextAnimationComponent::timerCallback (int timerId)
{
    // These timers repeat until stopped.
    stopTimer (timerId);

    if (timerId == showTimer)
    {
        hide (300);
    }
    else if (timerId == deleteTimer)
    {
        hiding = false;
        // No member may be used after this.
        delete this;
    }
}
