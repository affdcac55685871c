#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PresetSegmentController;

/** Hears which segment the user clicked. */
class PresetSegmentControllerCallback
{
public:
    virtual ~PresetSegmentControllerCallback() = default;
    virtual void segmentClicked (int index, PresetSegmentController* source, juce::Button* button)
    {
        juce::ignoreUnused (index, source, button);
    }
};

/**
    A row of picture segments with centred labels, exactly one of them highlighted: the
    highlighted one shows its pressed picture in every state and ignores clicks.
*/
class PresetSegmentController : public juce::Component,
                                public juce::Button::Listener
{
public:
    explicit PresetSegmentController (bool centred);
    ~PresetSegmentController() override;

    const bool centred;
    int defaultSegmentWidth = 0;
    int segmentHeight = 0;
    bool sizeToLabels = false;
    juce::Array<int> segmentWidths;
    juce::Colour selectedTextColour { juce::Colours::white };
    juce::Colour normalTextColour { juce::Colours::black };
    PresetSegmentControllerCallback* callback = nullptr;

    void addButton (const juce::Image& normal, const juce::Image& over, const juce::Image& down, const juce::String& name);
    void layoutButtons();

    /** Highlights a segment without telling the callback; an index outside the segments is ignored. */
    void setSelectedIndex (int index);

    int segmentWidth (int i) const;
    int segmentOffset (int n) const;
    int totalWidth() const;
    int widestSegment() const;

    void setEnabled (bool shouldBeEnabled);
    bool isControllerEnabled() const noexcept   { return enabled; }
    void paint (juce::Graphics&) override {}
    void buttonClicked (juce::Button* button) override;

    int getNumSegments() const noexcept         { return buttons.size(); }
    juce::ImageButton* getSegment (int i) const { return buttons[i]; }
    juce::ImageButton* getSelectedButton() const noexcept { return selectedButton; }
    juce::Component* getStrip() const noexcept  { return strip.get(); }

    /** The label font of the segments. */
    static juce::Font labelFont();

private:
    juce::OwnedArray<juce::ImageButton> buttons;    // deleted after the strip lets go of them
    juce::StringArray names;
    juce::ImageButton* selectedButton = nullptr;
    juce::Image savedNormal, savedOver, savedDown;
    std::unique_ptr<juce::Component> strip;
    juce::OwnedArray<juce::Label> labels;
    bool enabled = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSegmentController)
};

/** The preset bar's group button: a fixed picture at the left and its text beside it. */
class PresetGroupButton : public juce::Button
{
public:
    explicit PresetGroupButton (const juce::String& name);

    juce::Colour textColour { juce::Colours::white };

    void paintButton (juce::Graphics& g, bool mouseOver, bool buttonDown) override;

    /** The opacity of the painting for these states. */
    float paintOpacity (bool mouseOver, bool buttonDown) const;

    /** The box the text is fitted into. */
    juce::Rectangle<int> textBox() const;

    /** The 82 x 60 arrow-down picture it shows. */
    static juce::Image arrowDownPicture();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetGroupButton)
};
