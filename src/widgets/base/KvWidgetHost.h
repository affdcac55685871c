#pragma once

namespace juce
{
    class Button;
    class Component;
}

/**
    What widgets need from the main component, which sits far above them: modal state,
    the alert-sound rule and the quit flag. The main component installs itself at
    start-up; without a host, widgets still build and paint, modal pop-ups simply are
    not made modal and the alert sound stays silent.
*/
class KvWidgetHost
{
public:
    virtual ~KvWidgetHost() = default;

    /** Makes a child of the main component modal; alertSound says whether clicks outside it may beep. */
    virtual void enterModalComponent (juce::Component* component, bool alertSound) = 0;

    /** Ends a component's modal state with the result 1; the main component returns to
        normal once none is left. */
    virtual void exitModalComponent (juce::Component* component) = 0;

    /** Whether the look-and-feel may play its alert sound now. */
    virtual bool alertSoundAllowed() const = 0;

    /** Whether the application is on its way out. */
    virtual bool isQuitPending() const { return false; }

    /** The one main component, or null before it exists. */
    virtual juce::Component* mainComponent() = 0;

    /** The main component's document view; activity overlays are shown over it and
        call-outs may let mouse events through to it. Null when there is none. */
    virtual juce::Component* documentView() { return nullptr; }

    /** Hides the main component's own activity overlay, when one is shown. */
    virtual void hideActivity() {}

    /** A top-bar button that reports its press and release separately. */
    virtual void buttonClicked (juce::Button* button) {}

    /** The installed host, or null. */
    static KvWidgetHost* current() noexcept;

    /** Installs the host (not owned); null removes it. */
    static void setCurrent (KvWidgetHost* host) noexcept;
};
