#include "widgets/animation/EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask.h"

EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask::EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask (
    juce::Component& c, juce::Component* linked)
    : EaseComponentAnimatorAnimationTask (c), linkedComponent (linked)
{
}

int EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask::linkedTop() const
{
    if (auto* linked = linkedComponent.get())
        return linked->getY();
    return destination.getBottom();
}

juce::Rectangle<int> EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask::easedBounds() const
{
    const int x = (int) eased (left, destination.getX());
    const int y = (int) eased (top, destination.getY());
    const int r = (int) eased (right, destination.getRight());
    return { x, y, r - x, linkedTop() - y };
}

juce::Rectangle<int> EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask::finalBounds() const
{
    return destination.withHeight (linkedTop() - destination.getY());
}
