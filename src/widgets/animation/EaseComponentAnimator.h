#pragma once

#include "widgets/animation/EaseComponentAnimatorAnimationTask.h"

/**
    Moves components' bounds and alpha along an easing curve on one 10 ms timer, which
    runs only while there is work. Each component has at most one task; animating it
    again restarts that task from where the component is now. A change message goes out
    whenever a task is added or removed. Message thread only.
*/
class EaseComponentAnimator : public juce::ChangeBroadcaster,
                              private juce::Timer
{
public:
    EaseComponentAnimator();
    ~EaseComponentAnimator() override;

    /** Starts or redirects the animation of the component. The speeds are accepted for
        the callers' sake and do not shape the motion. */
    virtual void animateComponent (juce::Component* component, const juce::Rectangle<int>& finalBounds,
                                   int durationMs, bool useProxy, int kind, float finalAlpha,
                                   double startSpeed, double endSpeed);

    /** Fades a showing component out behind a snapshot and hides it. */
    void fadeOut (juce::Component* component, int durationMs);

    /** Shows the component and fades it in, unless it is already fully shown. */
    void fadeIn (juce::Component* component, int durationMs);

    void cancelAllAnimations (bool moveComponentsToTheirFinalPositions);
    void cancelAnimation (juce::Component* component, bool moveComponentToItsFinalPosition);

    bool isAnimating (juce::Component* component) const noexcept;

    /** The destination of the component's task, or its current bounds without one. */
    juce::Rectangle<int> getComponentDestination (juce::Component* component) const;

protected:
    static constexpr int tickIntervalMs = 10;

    EaseComponentAnimatorAnimationTask* findTaskFor (juce::Component* component) const noexcept;

    /** Adds a new task, announces it and returns it. */
    EaseComponentAnimatorAnimationTask* addTask (std::unique_ptr<EaseComponentAnimatorAnimationTask> task);

    void startTicking();

    void timerCallback() override;

private:
    juce::OwnedArray<EaseComponentAnimatorAnimationTask> tasks;
    juce::uint32 lastTickTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EaseComponentAnimator)
};
