/*
 * Holds the wizard's default choices and its show and close cycle, and leaves the page itself to
 * subclasses. Button clicks are passed on to controlChanged, which is empty here, so a subclass
 * handles buttons and other controls in one override.
 */
#include "widgets/wizard/KvNewProjectWizard.h"

#include "widgets/base/KvColorComponent.h"

KvNewProjectWizard::KvNewProjectWizard (KvNewProjectWizardCallback* callbackToUse)
    : callback (callbackToUse)
{
    // During construction this virtual call runs the version in this class, not a subclass's
    // override.
    resetState();
}

KvNewProjectWizard::~KvNewProjectWizard()
{
    // The children go with KvComponent's destructor; only the pointers to them are dropped here.
    resetState();
}

void KvNewProjectWizard::resetState()
{
    backgroundMode = NewProjectRequest::plainColourBackground;
    sizeMode = wideSize;
    backgroundColour = KvColorComponent::wordFromColour (juce::Colours::white);
    squareButton = tallButton = wideButton = customButton = nullptr;
    container = nullptr;
    separator = nullptr;
    startHolder = nullptr;
    colourPicker = nullptr;
}

void KvNewProjectWizard::buttonClicked (juce::Button* button)
{
    controlChanged (button);
}

void KvNewProjectWizard::controlChanged (juce::Component*) {}

void KvNewProjectWizard::paint (KvPaintComponent&, juce::Graphics&) {}

bool KvNewProjectWizard::isOpen() const
{
    return isVisible() && getAlpha() > 0.0f;
}

void KvNewProjectWizard::show()
{
    setVisible (true);
    toFront (false);
}

void KvNewProjectWizard::close()
{
    // A second close, or one while fully transparent, does not reach the callback.
    if (! isOpen())
        return;

    // Hidden first, so isOpen() is already false when the owner is told.
    setVisible (false);
    if (callback != nullptr)
        callback->wizardClosed (this);
}

void KvNewProjectWizard::timerCallback (int) {}

void KvNewProjectWizard::filesDropped (const juce::StringArray&, int, int) {}

bool KvNewProjectWizard::isInterestedInFileDrag (const juce::StringArray&)
{
    return false;
}
