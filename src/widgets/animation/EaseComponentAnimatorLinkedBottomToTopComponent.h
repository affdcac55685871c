#pragma once

#include "widgets/animation/EaseComponentAnimator.h"

/** An animator for components whose bottom edge rides on the top edge of another
    component while both move (a panel sitting on a sliding bar). */
class EaseComponentAnimatorLinkedBottomToTopComponent : public EaseComponentAnimator
{
public:
    EaseComponentAnimatorLinkedBottomToTopComponent() = default;

    /** As animateComponent; a new task keeps the linked component for its whole life.
        The component's relative-rectangle expression is kept. */
    virtual void animateComponentLinked (juce::Component* component, const juce::Rectangle<int>& finalBounds,
                                         int durationMs, bool useProxy, int kind, float finalAlpha,
                                         double startSpeed, double endSpeed, juce::Component* linked);

    juce::Component* getLinkedComponent() const noexcept { return linkedComponent.get(); }

private:
    juce::WeakReference<juce::Component> linkedComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EaseComponentAnimatorLinkedBottomToTopComponent)
};
