#pragma once

#include "widgets/base/KvComponent.h"
#include "widgets/base/KvImageComponent.h"
#include "widgets/base/KvLabel.h"

/**
    The short-lived bubble that shows a tab's title above it: faded in, shown for a
    second, faded out, then the object deletes itself and its bubble. The bubble lives on
    the main component (or, without one, on the top-level component of the tab it is
    placed above). Create it with new; it owns itself.
*/
class KvTabTextAnimationComponent : public KvComponent,
                                    public juce::MultiTimer,
                                    private juce::ComponentListener
{
public:
    KvTabTextAnimationComponent();
    ~KvTabTextAnimationComponent() override;

    void timerCallback (int timerId) override;
    virtual void setText (const juce::String& text);
    virtual void show (int milliseconds);
    virtual void hide (int milliseconds);
    virtual void placeAbove (juce::Component* component, int yOffset);

    juce::Component* getBubble() const noexcept     { return bubble.getComponent(); }
    KvLabel* getMessageLabel() const noexcept       { return messageLabel; }
    bool isHiding() const noexcept                  { return hiding; }

    int displayMs = 1000;

    static constexpr int showTimer = 101;
    static constexpr int deleteTimer = 103;
    static constexpr int bubbleHeight = 20;

private:
    juce::ComponentAnimator animator;
    juce::Component::SafePointer<KvImageComponent> bubble;
    KvLabel* messageLabel = nullptr;
    bool hiding = false;

    void componentBeingDeleted (juce::Component&) override;
    void centreLabel();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvTabTextAnimationComponent)
};
