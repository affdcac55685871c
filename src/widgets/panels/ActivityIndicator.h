#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The turning picture that says the system is busy: the whole component turns a
    sixteenth of a circle every 50 ms. While still, it shows the still picture. */
class ActivityIndicator : public juce::Component,
                          private juce::Timer
{
public:
    ActivityIndicator();
    ~ActivityIndicator() override;

    void start();
    void stop();
    void setStill (bool shouldBeStill);

    bool isStill() const noexcept        { return still; }
    bool isTurning() const noexcept      { return isTimerRunning(); }
    int getFrame() const noexcept        { return frame; }

    void paint (juce::Graphics& g) override;

    /** One step of the turn; the timer calls it every 50 ms. */
    void timerCallback() override;

    static constexpr int frameCount = 16;
    static constexpr int frameIntervalMs = 50;

private:
    juce::Image turningImage, stillImage;
    int frame = 0;
    bool still = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ActivityIndicator)
};
