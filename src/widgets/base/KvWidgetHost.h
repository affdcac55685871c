#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>

namespace juce
{
    class Button;
    class Component;
    class PropertySet;
}

class GenericAppDocumentMouseInterceptCallback;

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

    /** The colour word (bytes alpha, red, green, blue in memory order, straight alpha) of
        the document image under a point of the document view. False, with the word 0,
        when there is no image or the point lies outside it. */
    virtual bool colourAtViewPoint (juce::Point<float> viewPoint, std::uint32_t& colorWord) const
    {
        juce::ignoreUnused (viewPoint);
        colorWord = 0;
        return false;
    }

    /** Hands every mouse event of the document view to the callback instead of its tool;
        null gives them back. */
    virtual void setDocumentMouseIntercept (GenericAppDocumentMouseInterceptCallback* callback) { juce::ignoreUnused (callback); }

    /** The application settings, or null when there are none (tests, start-up). */
    virtual juce::PropertySet* userSettings() { return nullptr; }

    /** Writes the application settings to their file at once; false when that failed. */
    virtual bool saveUserSettings() { return true; }

    /** Where new saves start: beside the image (true) or in the last save folder. */
    virtual void setUseImageLocation (bool useImageLocation) { juce::ignoreUnused (useImageLocation); }

    /** Shows tooltips from now on (a tooltip window exists) or stops showing them. */
    virtual void createTooltipWindow() {}
    virtual void deleteTooltipWindow() {}

    /** The colour the document view lays over its checkerboard changed. */
    virtual void documentBackgroundChanged (juce::Colour colour) { juce::ignoreUnused (colour); }

    /** Whether the factory presets can be rebuilt, and the rebuild itself. */
    virtual bool canRebuildDefaultPresets() const { return false; }
    virtual void rebuildDefaultPresets() {}

    /** Whether a photo or project is open; panels that edit the document ignore input without one. */
    virtual bool hasDocumentImage() const { return true; }

    /** The next preview render runs without showing its activity indicator. */
    virtual void skipNextRenderIndicator() {}

    /** Clears the layers and sets them up again from the default layer settings. */
    virtual void resetLayersToDefaults() {}

    /** A question with the buttons "OK" and "Cancel" over the component; the answer (true
        for OK) may arrive after the call has returned. Without a way to ask, Cancel. */
    virtual void askOkCancel (const juce::String& title, const juce::String& message,
                              juce::Component* attachedTo, std::function<void (bool)> answer)
    {
        juce::ignoreUnused (title, message, attachedTo);
        if (answer)
            answer (false);
    }

    /** Asks for a file to open; the callback gets the file, or none when cancelled. Without
        a way to ask, nothing is chosen. */
    virtual void chooseFileToOpen (const juce::String& title, const juce::File& startFolder,
                                   const juce::String& pattern, std::function<void (const juce::File&)> chosen)
    {
        juce::ignoreUnused (title, startFolder, pattern);
        if (chosen)
            chosen ({});
    }

    /** The installed host, or null. */
    static KvWidgetHost* current() noexcept;

    /** Installs the host (not owned); null removes it. */
    static void setCurrent (KvWidgetHost* host) noexcept;
};
