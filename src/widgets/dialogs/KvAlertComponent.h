#pragma once

#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/base/KvComponent.h"
#include "widgets/base/KvControlChangedCallback.h"

/** Draws an alert's message: 17-point text from the top left, at most eight lines, never squeezed. */
class KvAlertPaintComponent : public KvComponent
{
public:
    KvAlertPaintComponent() = default;

    juce::String message;

    void paint (juce::Graphics& g) override;

    /** The message laid out in an area of this size, as paint draws it. */
    static juce::GlyphArrangement layOut (const juce::String& text, float width, float height);

    static constexpr int maxLines = 8;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvAlertPaintComponent)
};

/**
    A drop-down alert: a 600 x 200 dark panel with the application icon, a title, a
    message and "OK". Created with new and forgotten: it adds itself to the main
    component, slides down until its top lies at -25 and becomes modal. OK slides it
    away; 300 ms after the click the modal state ends and the callback hears of it (with
    the alert, which still exists), and 600 ms after the click the alert deletes itself.
*/
class KvAlertComponent : public KvComponent,
                         public juce::Button::Listener,
                         public juce::MultiTimer,
                         public KvControlChangedCallback
{
public:
    KvAlertComponent (const juce::String& name, const juce::String& title, const juce::String& message,
                      KvControlChangedCallback* callback);
    ~KvAlertComponent() override;

    void timerCallback (int timerId) override;
    void buttonClicked (juce::Button* button) override;
    void controlChanged (juce::Component*) override {}

    juce::Button* getOkButton() const noexcept      { return okButton; }
    bool isSliding() noexcept                       { return animator.isAnimating (this); }

    static constexpr int width = 600;
    static constexpr int height = 200;
    static constexpr int shownTop = -25;
    static constexpr int slideMs = 300;
    static constexpr float titleFontHeight = 17.0f;

    enum TimerIds { settledTimer = 1, reportTimer = 2, deleteTimer = 3, quitTimer = 20 };

private:
    EaseComponentAnimator animator;
    KvControlChangedCallback* callback;
    juce::Button* okButton = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvAlertComponent)
};

/**
    The three-answer alert of a quit while a host photo application waits: "Apply",
    "Quit" and "Cancel". Apply reports the Apply button at once and leaves the alert
    in place above the window; Quit reports the Quit button after 300 ms; Cancel reports
    the alert after 300 ms and deletes it after 600 ms.
*/
class KvPluginAlertComponent : public KvComponent,
                               public juce::Button::Listener,
                               public juce::MultiTimer,
                               public KvControlChangedCallback
{
public:
    KvPluginAlertComponent (const juce::String& name, const juce::String& title, const juce::String& message,
                            KvControlChangedCallback* callback);
    ~KvPluginAlertComponent() override;

    void timerCallback (int timerId) override;
    void buttonClicked (juce::Button* button) override;
    void controlChanged (juce::Component*) override {}

    juce::ImageButton* getApplyButton() const noexcept   { return applyButton; }
    juce::ImageButton* getQuitButton() const noexcept    { return quitButton; }
    juce::ImageButton* getCancelButton() const noexcept  { return cancelButton; }
    bool isSliding() noexcept                            { return animator.isAnimating (this); }

private:
    EaseComponentAnimator animator;
    juce::ImageButton* applyButton = nullptr;
    juce::ImageButton* quitButton = nullptr;
    juce::ImageButton* cancelButton = nullptr;
    KvControlChangedCallback* callback;
    bool answered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvPluginAlertComponent)
};
