/*
 * Shows a centred icon over a face that appears on hover and press, and can report mouse events to
 * the current widget host. Each mouse handler runs the base handler first, so the button state is
 * already updated when the host is told. The press, release and exit reports all go through the
 * same buttonClicked call, without saying which event caused them.
 */
#include "widgets/buttons/KvMainMenuButton.h"

#include "foundation/KvNamedResources.h"
#include "widgets/base/KvImageComponent.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/base/KvWidgetImages.h"

KvMainMenuButton::KvMainMenuButton (const juce::String& name, const juce::Image& icon, const juce::String& tooltip)
    : KvImageButton (juce::String())
{
    const auto hover = KvWidgetImages::get (KvResourceNames::menuButtonHover);
    const auto pressed = KvWidgetImages::get (KvResourceNames::menuButtonPressed);
    // The button and its icon take half their pictures' pixel size, so an 80-pixel-wide hover
    // picture gives a 40-pixel-wide button.
    setSize (hover.getWidth() / 2, hover.getHeight() / 2);
    setName (name);

    const juce::Colour noOverlay (juce::Colours::transparentBlack);
    setImages (false, true, true,
               hover, 0.0f, noOverlay,
               hover, 1.0f, noOverlay,
               pressed, 1.0f, noOverlay,
               0.0f);
    setTooltip (tooltip);

    auto* iconComponent = new KvImageComponent();
    iconComponent->setImage (icon);
    iconComponent->setSize (icon.getWidth() / 2, icon.getHeight() / 2);
    iconComponent->setCentrePosition (getWidth() / 2, getHeight() / 2);
    iconComponent->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (iconComponent);
}

void KvMainMenuButton::report()
{
    if (auto* host = KvWidgetHost::current())
        host->buttonClicked (this);
}

void KvMainMenuButton::mouseDown (const juce::MouseEvent& e)
{
    KvImageButton::mouseDown (e);
    if (reportsPressAndRelease && isEnabled())
    {
        pressReported = true;
        report();
    }
}

void KvMainMenuButton::mouseUp (const juce::MouseEvent& e)
{
    KvImageButton::mouseUp (e);
    if (reportsPressAndRelease && isEnabled())
        report();
}

void KvMainMenuButton::mouseExit (const juce::MouseEvent& e)
{
    KvImageButton::mouseExit (e);
    if (reportsPressAndRelease && pressReported && isEnabled())
    {
        // A release leaves the flag set, so the next exit reports once more; clearing it here
        // keeps later exits silent until another press.
        pressReported = false;
        report();
    }
}
