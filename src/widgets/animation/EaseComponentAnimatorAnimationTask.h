#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    One animated component of an EaseComponentAnimator: where it started, where it goes,
    along which curve and how far it got. The component is held weakly: a component
    deleted mid-animation ends its task at the next tick without anything being touched.
*/
class EaseComponentAnimatorAnimationTask
{
public:
    /** A snapshot of the animated component that moves in its place, so only one image
        is redrawn per tick while the real component stays hidden. */
    class ProxyComponent : public juce::Component
    {
    public:
        explicit ProxyComponent (juce::Component& component);

        void paint (juce::Graphics& g) override;

    private:
        juce::Image snapshot;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProxyComponent)
    };

    explicit EaseComponentAnimatorAnimationTask (juce::Component& component);
    virtual ~EaseComponentAnimatorAnimationTask();

    /** Starts the task again from the component's current bounds and alpha. */
    virtual void reset (const juce::Rectangle<int>& finalBounds, int durationMs, bool useProxy,
                        int kind, float finalAlpha);

    /** Moves on by the elapsed time; answers whether the task is still busy. */
    virtual bool useTimeslice (int elapsedMs);

    /** Puts the component at its destination bounds and alpha, if it still exists. */
    virtual void moveToFinalDestination();

    juce::Component* getComponent() const noexcept         { return component.get(); }
    const juce::Rectangle<int>& getDestination() const noexcept { return destination; }
    ProxyComponent* getProxy() const noexcept               { return proxy.getComponent(); }

protected:
    /** The target of this tick's bounds and alpha: the proxy when there is one. */
    juce::Component* currentTarget() const noexcept;

    /** The eased value of one edge or of the alpha at the current elapsed time. */
    double eased (double start, double end) const;

    /** The bounds of this tick: every edge eased, the right and bottom rounded up. */
    virtual juce::Rectangle<int> easedBounds() const;

    /** The bounds the component ends at. */
    virtual juce::Rectangle<int> finalBounds() const   { return destination; }

    juce::WeakReference<juce::Component> component;
    // Owned by the task; a parent that deletes its children may take it first.
    juce::Component::SafePointer<ProxyComponent> proxy;
    juce::Rectangle<int> destination;
    double destinationAlpha = 1.0;
    int elapsed = 0;
    int total = 1;
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
    double startAlpha = 1.0;
    bool moving = false;
    bool fading = false;
    int kind = 0;

private:
    void deleteProxy();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EaseComponentAnimatorAnimationTask)
};
