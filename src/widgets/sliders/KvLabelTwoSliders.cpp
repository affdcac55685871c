/*
 * Puts a second slider beside the one KvSlider creates and gives each half of the row its caption.
 * Refreshing and enabling act on both sliders, while the inherited addSliderListener still reaches
 * only the first.
 */
#include "widgets/sliders/KvLabelTwoSliders.h"

#include "widgets/base/KvRelativeBounds.h"

KvLabelTwoSliders::KvLabelTwoSliders (const juce::String& name, juce::Component* popupParent,
                                      const juce::String& caption, const juce::String& secondaryCaption)
    : KvSlider (name, popupParent)
{
    setBoundsInParent ("0, 0, left + parent.width, top + 44");

    label = new juce::Label ("KvLabelTwoSlidersLabel", caption);
    styleCaption (*label);
    addAndMakeVisible (label);
    label->setTopLeftPosition (0, 0);

    secondaryLabel = new juce::Label ("KvLabelTwoSlidersLabelSecondary", secondaryCaption);
    styleCaption (*secondaryLabel);
    addAndMakeVisible (secondaryLabel);
    kvSetRelativeBounds (*secondaryLabel, "(parent.width / 2) - 5, 0, left + 190, top + 23");

    secondSlider = new KvSliderBase (name);
    addAndMakeVisible (secondSlider);
    secondSlider->setSize (getWidth(), getHeight());
    // Gives the second slider the same range and behaviour as the first, but passes popupParent on
    // unchanged, without the main component fallback.
    configure (*secondSlider, popupParent);

    // Replaces the base bounds. In a row 300 wide the first slider spans 5 to 150 and the second
    // 150 to 300.
    kvSetRelativeBounds (*slider, "5, 10, left + (parent.width / 2) - 5, top + 34");
    kvSetRelativeBounds (*secondSlider, "(parent.width / 2), 10, left + (parent.width / 2), top + 34");
}

void KvLabelTwoSliders::updateComponent()
{
    slider->updateFromTarget();
    secondSlider->updateFromTarget();
}

void KvLabelTwoSliders::setSliderEnabled (bool enabled)
{
    slider->setSliderEnabled (enabled);
    secondSlider->setSliderEnabled (enabled);
}
