/*
 * Stretches a small strip image over the whole bar, stamps a round grip on top, and answers a move
 * by calling resized() on the component that holds the layout.
 */
#include "app/GenericAppComponentStretchableLayoutResizerBar.h"

GenericAppComponentStretchableLayoutResizerBar::Pictures::Pictures()
    : strip (juce::Image::ARGB, 8, 8, true),
      grip (juce::Image::ARGB, gripSize, gripSize, true)
{
    {
        // A dark strip, lighter along its edges.
        juce::Graphics g (strip);
        g.fillAll (juce::Colour (52, 52, 56));
        g.setColour (juce::Colour (74, 74, 80));
        g.drawRect (strip.getBounds());
    }
    {
        juce::Graphics g (grip);
        g.setColour (juce::Colour (180, 180, 186));
        g.fillEllipse (0.5f, 0.5f, (float) gripSize - 1.0f, (float) gripSize - 1.0f);
    }
}

GenericAppComponentStretchableLayoutResizerBar::GenericAppComponentStretchableLayoutResizerBar (
        juce::StretchableLayoutManager* layout, int itemIndex, bool isVertical, juce::Component* layoutHolder)
    : juce::StretchableLayoutResizerBar (layout, itemIndex, isVertical),
      holder (layoutHolder)
{
}

GenericAppComponentStretchableLayoutResizerBar::~GenericAppComponentStretchableLayoutResizerBar() = default;

void GenericAppComponentStretchableLayoutResizerBar::paint (juce::Graphics& g)
{
    g.drawImage (pictures->strip, getLocalBounds().toFloat());
    // The grip is centred across the width and sits 1 pixel from the top: in a bar 20 wide, x is
    // 10 - 3 = 7.
    g.drawImageAt (pictures->grip, getWidth() / 2 - gripSize / 2, 1);
}

void GenericAppComponentStretchableLayoutResizerBar::hasBeenMoved()
{
    // The SafePointer turns null once the holder is deleted, and the move is then ignored.
    if (holder != nullptr)
        holder->resized();
}
