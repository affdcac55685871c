/*
 * Wraps one KvSliderBase in a component and applies the settings and caption style that the
 * derived rows reuse. The constructor registers the widget as a listener of its own slider, so a
 * derived class only has to override the empty handlers.
 */
#include "widgets/sliders/KvSlider.h"

#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetHost.h"

KvSlider::KvSlider (const juce::String& name, juce::Component* popupParent)
    : KvComponent (name)
{
    slider = new KvSliderBase (name);
    addAndMakeVisible (slider);
    slider->setSize (getWidth(), getHeight());
    kvSetRelativeBounds (*slider, "0, 0, left + parent.width - 5, top + 20");

    // Without a host the parent stays null and the bubble opens on the desktop.
    if (popupParent == nullptr)
        if (auto* host = KvWidgetHost::current())
            popupParent = host->mainComponent();

    configure (*slider, popupParent);
    slider->addListener (this);
}

void KvSlider::configure (KvSliderBase& s, juce::Component* popupParent)
{
    s.setRange (0.0, 1.0, 0.01);
    s.setScrollWheelEnabled (false);
    // Silent, so the starting value reaches neither listeners nor targets.
    s.setValue (0.5, juce::dontSendNotification);
    s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    s.setPopupDisplayEnabled (true, false, popupParent);
    // Writing to the targets hangs on the same notification, so they too change on release and not
    // during the drag.
    s.setChangeNotificationOnlyOnRelease (true);
}

void KvSlider::styleCaption (juce::Label& label)
{
    label.setFont (juce::Font (12.0f, juce::Font::plain));
    label.setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setInterceptsMouseClicks (false, false);
    label.setSize (190, 23);
}

void KvSlider::updateComponent()
{
    slider->updateFromTarget();
}

void KvSlider::addSliderListener (juce::Slider::Listener* listener)
{
    // The framework's list ignores a listener that is already registered.
    slider->addListener (listener);
}

void KvSlider::setSliderEnabled (bool enabled)
{
    slider->setSliderEnabled (enabled);
}
