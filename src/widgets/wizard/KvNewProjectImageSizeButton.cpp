/*
 * Turns mouse presses into a selection and paints the tile. A press sets pressed, a drag keeps it
 * in step with the pointer, and a release inside turns it into selected and calls the callback.
 * Once selected is set the three mouse handlers return early, so it takes setSelected (false, ...)
 * to make the tile clickable again.
 */
#include "widgets/wizard/KvNewProjectImageSizeButton.h"

#include "widgets/base/KvRelativeBounds.h"

const juce::Colour KvNewProjectImageSizeButton::pressedColour (80, 80, 80);
const juce::Colour KvNewProjectImageSizeButton::accent (81, 196, 212);

KvNewProjectImageSizeButton::KvNewProjectImageSizeButton (const juce::String& text, KvControlChangedCallback* callbackToUse)
    : KvComponent (juce::String()), callback (callbackToUse)
{
    label = new juce::Label ("kvNewProjectImageSizeButtonLabel", text);
    label->setFont (juce::Font (12.0f));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::centred);
    // The label covers the whole tile, so it has to let clicks through to the mouse handlers here.
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
    kvSetRelativeBounds (*label, "0, 0, left + parent.width, top + parent.height");
}

void KvNewProjectImageSizeButton::setSelected (bool shouldBeSelected, bool repaintNow)
{
    selected = shouldBeSelected;
    if (repaintNow)
        repaint();
}

bool KvNewProjectImageSizeButton::isInside (juce::Point<int> position) const noexcept
{
    return position.x >= 0 && position.x <= getWidth() && position.y >= 0 && position.y <= getHeight();
}

void KvNewProjectImageSizeButton::mouseDown (const juce::MouseEvent&)
{
    if (selected)
        return;
    pressed = true;
    repaint();
}

void KvNewProjectImageSizeButton::mouseDrag (const juce::MouseEvent& event)
{
    if (selected)
        return;
    pressed = isInside (event.getPosition());
    repaint();
}

void KvNewProjectImageSizeButton::mouseUp (const juce::MouseEvent& event)
{
    if (selected || ! pressed || ! isInside (event.getPosition()))
    {
        // A press dragged out and released there selects nothing and leaves nothing pressed.
        if (! selected && pressed)
        {
            pressed = false;
            repaint();
        }
        return;
    }

    // No repaint yet, since the one below covers both changes. Both flags are final before the
    // callback runs, so it sees isSelected() true and isPressed() false.
    setSelected (true, false);
    pressed = false;
    repaint();

    if (callback != nullptr)
        callback->controlChanged (this);
}

void KvNewProjectImageSizeButton::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();

    if (pressed)
    {
        g.setColour (pressedColour);
        g.fillRect (area);
    }
    else if (selected)
    {
        g.setColour (accent);
        g.fillRect (area);
    }

    // The 3-point line is centred on the bounds, so 1.5 points of it lie inside the tile.
    juce::Path outline;
    outline.addRectangle (area);
    g.setColour (accent);
    g.strokePath (outline, juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
