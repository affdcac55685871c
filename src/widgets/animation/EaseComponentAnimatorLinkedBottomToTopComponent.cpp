#include "widgets/animation/EaseComponentAnimatorLinkedBottomToTopComponent.h"

#include "widgets/animation/EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask.h"

void EaseComponentAnimatorLinkedBottomToTopComponent::animateComponentLinked (
    juce::Component* component, const juce::Rectangle<int>& finalBounds, int durationMs, bool useProxy,
    int kind, float finalAlpha, double, double, juce::Component* linked)
{
    linkedComponent = linked;
    if (component == nullptr)
        return;

    auto* task = findTaskFor (component);
    if (task == nullptr)
        task = addTask (std::make_unique<EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask> (*component, linked));

    task->reset (finalBounds, durationMs, useProxy, kind, finalAlpha);
    startTicking();
}
