/*
 * Shows a picture that a timer turns about the component's centre. start arms the timer, each tick
 * sets a new transform, and stop leaves the picture at the angle it has reached; setStill swaps
 * the picture and holds the turn without stopping the timer.
 */
#include "widgets/panels/ActivityIndicator.h"

#include "foundation/KvNamedResources.h"
#include "widgets/base/KvWidgetImages.h"

ActivityIndicator::ActivityIndicator()
    : turningImage (KvWidgetImages::get (KvResourceNames::activityTurning)),
      stillImage (KvWidgetImages::get (KvResourceNames::activityStill))
{
}

ActivityIndicator::~ActivityIndicator()
{
    stopTimer();
}

void ActivityIndicator::start()
{
    frame = 0;
    startTimer (frameIntervalMs);
}

void ActivityIndicator::stop()
{
    stopTimer();
}

void ActivityIndicator::setStill (bool shouldBeStill)
{
    still = shouldBeStill;
    repaint();
}

void ActivityIndicator::paint (juce::Graphics& g)
{
    const auto& image = still ? stillImage : turningImage;
    g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
}

void ActivityIndicator::timerCallback()
{
    if (still)
        return;

    constexpr float step = 0.3926991f;  // pi / 8
    // The transform acts in the parent's coordinates, hence getX and getY in the centre. Frame 4
    // turns by 4 * pi / 8, a quarter circle.
    const float cx = (float) getX() + (float) getWidth() * 0.5f;
    const float cy = (float) getY() + (float) getHeight() * 0.5f;
    setTransform (juce::AffineTransform::translation (-cx, -cy)
                      .rotated ((float) frame * step)
                      .translated (cx, cy));

    frame = frame < frameCount - 1 ? frame + 1 : 0;
}
