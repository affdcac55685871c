#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The icon button that stands for one page in the tab row; keeps its three pictures
    and the title its message bubble shows. Sized to half its normal picture. */
class KvTabSegmentButton : public juce::ImageButton
{
public:
    KvTabSegmentButton (const juce::String& name, const juce::Image& normal, const juce::Image& pressed,
                        const juce::Image& selected, float normalOpacity);

    /** Shows the pictures of an unselected tab. */
    void showUnselected();
    /** Shows the selected picture in every state. */
    void showSelected();

    juce::Image normalImage, pressedImage, selectedImage;
    juce::String title;

private:
    float normalOpacity;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvTabSegmentButton)
};
