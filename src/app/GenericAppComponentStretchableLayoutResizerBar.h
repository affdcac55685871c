#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The bar between the document view and the panels beside it: a strip with a small grip
    in its middle. Dragging it lays out the component that holds the splitter layout again.
*/
class GenericAppComponentStretchableLayoutResizerBar : public juce::StretchableLayoutResizerBar
{
public:
    GenericAppComponentStretchableLayoutResizerBar (juce::StretchableLayoutManager* layout, int itemIndex,
                                                    bool isVertical, juce::Component* layoutHolder);
    ~GenericAppComponentStretchableLayoutResizerBar() override;

    void paint (juce::Graphics& g) override;
    void hasBeenMoved() override;

    static constexpr int gripSize = 6;

    /** The bar's two pictures, made once and shared while any bar exists. */
    struct Pictures
    {
        Pictures();
        juce::Image strip, grip;
    };

private:
    juce::Component::SafePointer<juce::Component> holder;
    juce::SharedResourcePointer<Pictures> pictures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericAppComponentStretchableLayoutResizerBar)
};
