#include "widgets/animation/EaseComponentAnimatorAnimationTask.h"

#include "widgets/animation/KvEasing.h"

#include <cmath>

EaseComponentAnimatorAnimationTask::ProxyComponent::ProxyComponent (juce::Component& c)
{
    snapshot = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);

    setBounds (c.getBounds());
    setTransform (c.getTransform());
    setAlpha (c.getAlpha());
    setInterceptsMouseClicks (false, false);

    if (auto* parent = c.getParentComponent())
        parent->addAndMakeVisible (this);
    else if (auto* peer = c.getPeer(); peer != nullptr && c.isOnDesktop())
        addToDesktop (peer->getStyleFlags() | juce::ComponentPeer::windowIgnoresKeyPresses);

    setVisible (true);
    if (getParentComponent() != nullptr || isOnDesktop())
        toBehind (&c);
}

void EaseComponentAnimatorAnimationTask::ProxyComponent::paint (juce::Graphics& g)
{
    g.setOpacity (1.0f);
    g.drawImage (snapshot, 0, 0, getWidth(), getHeight(),
                 0, 0, snapshot.getWidth(), snapshot.getHeight(), false);
}

EaseComponentAnimatorAnimationTask::EaseComponentAnimatorAnimationTask (juce::Component& c)
    : component (&c)
{
}

EaseComponentAnimatorAnimationTask::~EaseComponentAnimatorAnimationTask()
{
    deleteProxy();
}

void EaseComponentAnimatorAnimationTask::deleteProxy()
{
    // The proxy is the task's own; it is freed here unless its parent already took it.
    std::unique_ptr<ProxyComponent> owned (proxy.getComponent());
    proxy = nullptr;
}

void EaseComponentAnimatorAnimationTask::reset (const juce::Rectangle<int>& finalBounds, int durationMs,
                                                bool useProxy, int easingKind, float finalAlpha)
{
    auto* c = component.get();
    if (c == nullptr)
        return;

    elapsed = 0;
    total = durationMs < 2 ? 1 : durationMs;
    destination = finalBounds;
    destinationAlpha = finalAlpha;
    moving = finalBounds != c->getBounds();
    fading = (double) finalAlpha != (double) c->getAlpha();

    left = c->getX();
    top = c->getY();
    right = c->getX() + c->getWidth();
    bottom = c->getY() + c->getHeight();
    startAlpha = c->getAlpha();
    kind = easingKind;

    deleteProxy();
    if (useProxy)
        proxy = new ProxyComponent (*c);

    c->setVisible (! useProxy);
}

juce::Component* EaseComponentAnimatorAnimationTask::currentTarget() const noexcept
{
    if (auto* p = proxy.getComponent())
        return p;
    return component.get();
}

double EaseComponentAnimatorAnimationTask::eased (double start, double end) const
{
    return easeValue (kind, (float) elapsed, (float) start, (float) (end - start), (float) total);
}

bool EaseComponentAnimatorAnimationTask::useTimeslice (int elapsedMs)
{
    auto* target = currentTarget();
    if (target == nullptr || component == nullptr)
    {
        moveToFinalDestination();
        return false;
    }

    elapsed += elapsedMs;
    const double progress = (double) elapsed / (double) total;
    if (progress < 0.0 || progress >= 1.0)
    {
        moveToFinalDestination();
        return false;
    }

    if (moving)
    {
        const auto bounds = easedBounds();
        if (bounds != destination)
        {
            target->setBounds (bounds);
            if (! fading)
                return true;
        }
        else if (! fading)
        {
            moveToFinalDestination();
            return false;
        }
    }

    if (fading)
    {
        target->setAlpha ((float) eased (startAlpha, destinationAlpha));
        return true;
    }

    moveToFinalDestination();
    return false;
}

juce::Rectangle<int> EaseComponentAnimatorAnimationTask::easedBounds() const
{
    const double newBottom = eased (bottom, destination.getBottom());
    const double newTop    = eased (top, destination.getY());
    const double newRight  = eased (right, destination.getRight());
    const double newLeft   = eased (left, destination.getX());

    const int x = (int) newLeft;
    const int y = (int) newTop;
    return { x, y, (int) std::ceil (newRight - x), (int) std::ceil (newBottom - y) };
}

void EaseComponentAnimatorAnimationTask::moveToFinalDestination()
{
    auto* c = component.get();
    if (c == nullptr)
        return;

    c->setAlpha ((float) destinationAlpha);
    c->setBounds (finalBounds());
    if (proxy != nullptr)
        c->setVisible (destinationAlpha > 0.0);
}
