/*
 * Shows a tab as selected or not by giving the image button another set of pictures, without using
 * a toggle state.
 */
#include "widgets/tabs/KvTabSegmentButton.h"

KvTabSegmentButton::KvTabSegmentButton (const juce::String& name, const juce::Image& normal, const juce::Image& pressed,
                                        const juce::Image& selected, float normalOpacityToUse)
    : juce::ImageButton (name),
      normalImage (normal), pressedImage (pressed), selectedImage (selected),
      normalOpacity (normalOpacityToUse)
{
    // A 48 x 48 picture gives a 24 x 24 button; setImages is told not to resize it afterwards.
    setSize (normal.getWidth() / 2, normal.getHeight() / 2);
    showUnselected();
}

void KvTabSegmentButton::showUnselected()
{
    // Under the mouse the normal picture goes to full opacity, a visible change when normalOpacity
    // is 0.9.
    setImages (false, true, true,
               normalImage, normalOpacity, {},
               normalImage, 1.0f, {},
               pressedImage, 1.0f, {});
}

void KvTabSegmentButton::showSelected()
{
    setImages (false, true, true,
               selectedImage, 1.0f, {},
               selectedImage, 1.0f, {},
               selectedImage, 1.0f, {});
}
