#pragma once

#include "widgets/animation/EaseComponentAnimatorAnimationTask.h"

/** A task whose component keeps its bottom edge on the top edge of a linked component
    at every tick, however that one moves. */
class EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask : public EaseComponentAnimatorAnimationTask
{
public:
    EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask (juce::Component& component, juce::Component* linked);

protected:
    /** The edges but the bottom eased and truncated; the bottom is the linked top. */
    juce::Rectangle<int> easedBounds() const override;

    /** The destination with its bottom on the linked top. */
    juce::Rectangle<int> finalBounds() const override;

private:
    /** The linked component's top, or the destination's bottom once it is gone. */
    int linkedTop() const;

    juce::WeakReference<juce::Component> linkedComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask)
};
