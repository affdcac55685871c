/*
 * Lays picture buttons side by side as a segmented selector, and paints a separate button with an
 * arrow and text. Segments are collected with addButton, but appear only once layoutButtons has
 * measured them, placed them on a strip and highlighted the first. A click comes in through
 * buttonClicked, which moves the highlight with setSelectedIndex and then tells the callback. The
 * highlighted segment's own pictures are kept aside until the highlight moves on.
 */
#include "presets/lists/PresetSegmentController.h"

#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetImages.h"

PresetSegmentController::PresetSegmentController (bool centredToUse) : centred (centredToUse)
{
}

PresetSegmentController::~PresetSegmentController()
{
    // Labels are children of the buttons, the buttons of the strip.
    for (auto* button : buttons)
        button->removeListener (this);

    labels.clear();
    strip.reset();
    buttons.clear();
}

juce::Font PresetSegmentController::labelFont()
{
    // Shared by the measuring in layoutButtons and the labels themselves, so the widths fit the
    // text drawn.
    return juce::Font (14.0f, juce::Font::plain);
}

void PresetSegmentController::addButton (const juce::Image& normal, const juce::Image& over, const juce::Image& down,
                                         const juce::String& name)
{
    auto* button = buttons.add (std::make_unique<juce::ImageButton> ("newButton"));
    button->setImages (false, true, false, normal, 1.0f, {}, over, 1.0f, {}, down, 1.0f, {}, 0.5f);
    names.add (name);
    // The first button's picture sets the default width for all segments at half its own: 200
    // pixels give 100. The height is read here as well, so the controller needs its size before
    // the last button is added.
    defaultSegmentWidth = buttons.getFirst()->getNormalImage().getWidth() / 2;
    segmentHeight = getHeight();
}

int PresetSegmentController::segmentWidth (int i) const
{
    // Before layoutButtons has filled the widths, and for an index out of range, the default width
    // stands in.
    return juce::isPositiveAndBelow (i, segmentWidths.size()) ? segmentWidths[i] : defaultSegmentWidth;
}

int PresetSegmentController::segmentOffset (int n) const
{
    // Adding the first n widths gives the left edge of segment n: widths 100, 122 and 100 put
    // segment 2 at 222. With n equal to the button count it is the total.
    int sum = 0;

    for (int i = 0; i < n; ++i)
        sum += segmentWidth (i);

    return sum;
}

int PresetSegmentController::totalWidth() const
{
    return segmentOffset (buttons.size());
}

int PresetSegmentController::widestSegment() const
{
    int widest = defaultSegmentWidth;

    for (int i = 0; i < buttons.size(); ++i)
        widest = juce::jmax (widest, segmentWidth (i));

    return widest;
}

void PresetSegmentController::layoutButtons()
{
    const auto font = labelFont();
    segmentWidths.clear();

    for (int i = 0; i < buttons.size(); ++i)
    {
        int width = defaultSegmentWidth;

        // A label can widen its segment but not narrow it. With a default of 100, a text 90 wide
        // gives 90 + 32 = 122.
        if (sizeToLabels)
            width = juce::jmax (width, juce::roundToInt (font.getStringWidthFloat (names[i])) + 32);

        segmentWidths.add (width);
    }

    // The buttons outlive the strip, so they are taken out of the old one before it is replaced.
    for (auto* button : buttons)
        if (auto* parent = button->getParentComponent())
            parent->removeChildComponent (button);

    labels.clear();
    strip = std::make_unique<juce::Component> ("strip");
    // The strip itself lets clicks through, while the buttons on it still receive them.
    strip->setInterceptsMouseClicks (false, true);
    addAndMakeVisible (*strip);
    const juce::String total (totalWidth());
    kvSetRelativeBounds (*strip, "0, 0, left + " + total + ", top + parent.height");

    int x = 0;

    for (int i = 0; i < buttons.size(); ++i)
    {
        auto* button = buttons[i];
        // The name carries the segment's index; buttonClicked reads it back, so it must not be
        // changed elsewhere.
        button->setName (juce::String (i));
        button->setBounds (x, 0, segmentWidth (i), segmentHeight);
        button->addListener (this);
        strip->addAndMakeVisible (button);
        button->toFront (false);

        auto* label = labels.add (std::make_unique<juce::Label> ("KvTiledButtonsLabel", names[i]));
        label->setComponentID ("KvTiledButtonsLabel");
        label->setFont (font);
        label->setColour (juce::Label::textColourId, normalTextColour);
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
        // The label may be wider than its button: 190 on a segment of 100 overhangs by 45 on each
        // side and is clipped there. Centring needs the parent's size, so it comes after the label
        // is added.
        label->setSize (juce::jmax (segmentWidth (i), 190), 23);
        button->addAndMakeVisible (label);
        label->setCentreRelative (0.5f, 0.5f);

        x += segmentWidth (i);
    }

    // Replaces the left-aligned bounds set above. A parent 400 wide with a total of 300 puts the
    // strip at 50.
    if (centred)
        kvSetRelativeBounds (*strip, "(parent.width - " + total + ") / 2, 0, left + " + total + ", top + parent.height");

    selectedButton = nullptr;
    setSelectedIndex (0);
}

void PresetSegmentController::setSelectedIndex (int index)
{
    // With no segments, or past them, nothing is highlighted (and the old highlight stays).
    if (! juce::isPositiveAndBelow (index, buttons.size()))
        return;

    auto labelOf = [] (juce::Button* button) -> juce::Label*
    {
        for (auto* child : button->getChildren())
            if (child->getComponentID() == "KvTiledButtonsLabel")
                return dynamic_cast<juce::Label*> (child);
        return nullptr;
    };

    // The old highlight is undone before the new button's pictures are read. Otherwise selecting
    // the same segment again would save its pressed picture as its normal one.
    if (selectedButton != nullptr)
    {
        selectedButton->setImages (false, true, false, savedNormal, 1.0f, {}, savedOver, 1.0f, {}, savedDown, 1.0f, {}, 0.5f);
        selectedButton->addListener (this);

        if (auto* label = labelOf (selectedButton))
            label->setColour (juce::Label::textColourId, normalTextColour);
    }

    auto* button = buttons[index];
    savedNormal = button->getNormalImage();
    savedOver = button->getOverImage().isValid() ? button->getOverImage() : savedNormal;
    savedDown = button->getDownImage().isValid() ? button->getDownImage() : savedOver;

    button->setImages (false, true, false, savedDown, 1.0f, {}, savedDown, 1.0f, {}, savedDown, 1.0f, {}, 0.5f);

    if (auto* label = labelOf (button))
        label->setColour (juce::Label::textColourId, selectedTextColour);

    // Without a listener the highlighted segment no longer reaches buttonClicked; the restore step
    // above adds it back when the highlight moves.
    button->removeListener (this);
    selectedButton = button;
}

void PresetSegmentController::setEnabled (bool shouldBeEnabled)
{
    juce::Component::setEnabled (shouldBeEnabled);
    // buttonClicked tests this flag, which holds the controller's own setting and not that of its
    // parents. setSelectedIndex works regardless of it.
    enabled = shouldBeEnabled;
}

void PresetSegmentController::buttonClicked (juce::Button* button)
{
    if (! enabled)
        return;

    const int index = button->getName().getIntValue();

    if (! juce::isPositiveAndBelow (index, buttons.size()))
        return;

    // The highlight moves first, so the callback already sees the clicked segment as the selected
    // one.
    setSelectedIndex (index);

    if (callback != nullptr)
        callback->segmentClicked (index, this, button);
}

//==============================================================================
PresetGroupButton::PresetGroupButton (const juce::String& name) : juce::Button (name)
{
}

juce::Image PresetGroupButton::arrowDownPicture()
{
    // A valid stored picture wins; the drawn triangle, pointing down and centred across the 82
    // pixels, is only the fallback.
    if (auto picture = KvWidgetImages::get ("presetArrowDownButton_png"); picture.isValid())
        return picture;

    return KvWidgetImages::drawnOnce (0x4b76507347000001, []
    {
        juce::Image image (juce::Image::ARGB, 82, 60, true);
        juce::Graphics g (image);
        juce::Path arrow;
        arrow.addTriangle (26.0f, 22.0f, 56.0f, 22.0f, 41.0f, 40.0f);
        g.setColour (juce::Colours::white);
        g.fillPath (arrow);
        return image;
    });
}

float PresetGroupButton::paintOpacity (bool mouseOver, bool buttonDown) const
{
    // The order decides: disabled outranks pressed, and pressed outranks hovering.
    if (! isEnabled())
        return 0.4f;        // isEnabled also answers for disabled parents

    if (buttonDown)
        return 0.5f;

    return mouseOver ? 0.75f : 1.0f;
}

juce::Rectangle<int> PresetGroupButton::textBox() const
{
    // Leaves 4 pixels free at the right: a width of 100 gives a box from 38 to 96. Below 42 the
    // box is empty, never negative.
    return { 38, 0, juce::jmax (getWidth(), 42) - 42, getHeight() };
}

void PresetGroupButton::paintButton (juce::Graphics& g, bool mouseOver, bool buttonDown)
{
    const float a = paintOpacity (mouseOver, buttonDown);

    g.setOpacity (a);
    g.drawImage (arrowDownPicture(), juce::Rectangle<float> (0.0f, 0.0f, 41.0f, (float) getHeight()),
                 juce::RectanglePlacement::centred, false);

    // setColour replaces the opacity set for the picture, so the text colour has to carry it
    // itself.
    g.setColour (textColour.withMultipliedAlpha (a));
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    // The text stays on one line and may be squeezed to 80 percent of its width before it is cut
    // short.
    g.drawFittedText (getButtonText(), textBox(), juce::Justification::centredLeft, 1, 0.8f);
}
