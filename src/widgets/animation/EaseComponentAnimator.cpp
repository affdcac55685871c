#include "widgets/animation/EaseComponentAnimator.h"

#include "widgets/animation/KvEasing.h"

EaseComponentAnimator::EaseComponentAnimator() = default;

EaseComponentAnimator::~EaseComponentAnimator()
{
    stopTimer();
    while (! tasks.isEmpty())
        tasks.removeLast();
}

EaseComponentAnimatorAnimationTask* EaseComponentAnimator::findTaskFor (juce::Component* component) const noexcept
{
    for (int i = tasks.size(); --i >= 0;)
        if (tasks.getUnchecked (i)->getComponent() == component)
            return tasks.getUnchecked (i);
    return nullptr;
}

EaseComponentAnimatorAnimationTask* EaseComponentAnimator::addTask (std::unique_ptr<EaseComponentAnimatorAnimationTask> task)
{
    auto* added = tasks.add (task.release());
    sendChangeMessage();
    return added;
}

void EaseComponentAnimator::startTicking()
{
    if (! isTimerRunning())
    {
        lastTickTime = juce::Time::getMillisecondCounter();
        startTimer (tickIntervalMs);
    }
}

void EaseComponentAnimator::animateComponent (juce::Component* component, const juce::Rectangle<int>& finalBounds,
                                              int durationMs, bool useProxy, int kind, float finalAlpha,
                                              double, double)
{
    if (component == nullptr)
        return;

    // A relative-rectangle expression would pull the component back on every move of
    // the components it names.
    component->setPositioner (nullptr);

    auto* task = findTaskFor (component);
    if (task == nullptr)
        task = addTask (std::make_unique<EaseComponentAnimatorAnimationTask> (*component));

    task->reset (finalBounds, durationMs, useProxy, kind, finalAlpha);
    startTicking();
}

juce::Rectangle<int> EaseComponentAnimator::getComponentDestination (juce::Component* component) const
{
    if (auto* task = findTaskFor (component))
        return task->getDestination();
    return component != nullptr ? component->getBounds() : juce::Rectangle<int>();
}

void EaseComponentAnimator::fadeOut (juce::Component* component, int durationMs)
{
    if (component == nullptr)
        return;

    if (component->isShowing() && durationMs >= 1)
        animateComponent (component, getComponentDestination (component), durationMs, true,
                          KvEaseKind::sineOut, 0.0f, 1.0, 1.0);

    component->setVisible (false);
}

void EaseComponentAnimator::fadeIn (juce::Component* component, int durationMs)
{
    if (component == nullptr || (component->isVisible() && component->getAlpha() == 1.0f))
        return;

    component->setAlpha (0.0f);
    component->setVisible (true);
    animateComponent (component, getComponentDestination (component), durationMs, false,
                      KvEaseKind::sineIn, 1.0f, 1.0, 1.0);
}

void EaseComponentAnimator::cancelAllAnimations (bool moveComponentsToTheirFinalPositions)
{
    if (tasks.isEmpty())
        return;

    if (moveComponentsToTheirFinalPositions)
        for (int i = tasks.size(); --i >= 0;)
            tasks.getUnchecked (i)->moveToFinalDestination();

    tasks.clear();
    sendChangeMessage();
}

void EaseComponentAnimator::cancelAnimation (juce::Component* component, bool moveComponentToItsFinalPosition)
{
    if (component == nullptr)
        return;

    if (auto* task = findTaskFor (component))
    {
        if (moveComponentToItsFinalPosition)
            task->moveToFinalDestination();
        tasks.removeObject (task);
        sendChangeMessage();
    }
}

bool EaseComponentAnimator::isAnimating (juce::Component* component) const noexcept
{
    return component != nullptr && findTaskFor (component) != nullptr;
}

void EaseComponentAnimator::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    if (lastTickTime == 0 || lastTickTime == now)
        lastTickTime = now;

    const int elapsed = (int) (now - lastTickTime);

    for (int i = tasks.size(); --i >= 0;)
    {
        if (i >= tasks.size())
            continue;  // a finishing task's component may have cancelled others

        if (! tasks.getUnchecked (i)->useTimeslice (elapsed))
        {
            tasks.remove (i);
            sendChangeMessage();
        }
    }

    lastTickTime = now;
    if (tasks.isEmpty())
        stopTimer();
}
