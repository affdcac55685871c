#pragma once

#include "widgets/base/KvComponent.h"

class ActivityIndicator;

/** The box shown in the middle of the window while a long job runs: a background, the
    turning indicator and a title line. 236 x 169 points. */
class KvActivityContainer : public KvComponent
{
public:
    KvActivityContainer();

    void setTitle (const juce::String& text);
    void startIndicator();
    void stopIndicator();
    void setIndicatorStill (bool still);

    juce::Label* getTitleLabel() const noexcept         { return titleLabel; }
    ActivityIndicator* getIndicator() const noexcept    { return indicator; }

private:
    juce::Label* titleLabel = nullptr;
    ActivityIndicator* indicator = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvActivityContainer)
};
