#pragma once

#include "widgets/base/KvComponent.h"

#include <functional>
#include <memory>

class ActivityIndicator;

/** The box shown in the middle of the window while a long job runs: a background, the
    turning indicator and a title line, 236 x 169 points; a long job that can tell how far
    it is, or be stopped, adds a progress bar or a "Cancel" button below the title. */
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

    /** Adds "Cancel" (component ID "activityCancelButton") below the title, growing the box
        to hold it; the button is disabled once clicked, then onCancel is called. */
    juce::Button& showCancelButton (std::function<void()> onCancel);

    /** Adds a bar (component ID "activityProgressBar") below the title showing value, a
        share from 0 to 1 read on the message thread; the box widens for longer titles. */
    juce::ProgressBar& showProgressBar (double& value);

    juce::Button* getCancelButton() const noexcept          { return cancelButton.get(); }
    juce::ProgressBar* getProgressBar() const noexcept      { return progressBar.get(); }

    /** The share the bar shows; 0 without a bar. */
    double getProgress() const noexcept                     { return progressValue != nullptr ? *progressValue : 0.0; }

    static constexpr int progressWidth = 440;

private:
    void layoutExtras();

    juce::Label* titleLabel = nullptr;
    ActivityIndicator* indicator = nullptr;
    std::unique_ptr<juce::TextButton> cancelButton;
    std::unique_ptr<juce::ProgressBar> progressBar;
    const double* progressValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvActivityContainer)
};
