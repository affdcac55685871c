#pragma once

#include "widgets/lookandfeel/KvMainLookAndFeel.h"

#include <functional>
#include <memory>

/**
    The main look for the framework's own windows that the application opens: questions,
    messages, printer choice and file choosers. Dark grounds with light text, flat rounded
    buttons and the turquoise accent of the application's fields, in place of the
    framework's light default style.
*/
class KvDialogLookAndFeel : public KvMainLookAndFeel
{
public:
    KvDialogLookAndFeel();

    static const juce::Colour ground, panel, field, text, dimText, accent, buttonFill, buttonEdge;

    /** The one shared look; lives while any window uses it. */
    static juce::SharedResourcePointer<KvDialogLookAndFeel> shared() { return {}; }

    /** Shows the box modally in this look and deletes it once it closes; done (may be empty)
        receives the result of the button that closed it. */
    static void showModal (std::unique_ptr<juce::AlertWindow> box, std::function<void (int)> done);

    /** Adds a question's answer buttons in the order of Linux desktops: Cancel (result 0,
        Escape), then the affirmative on the right (result 1, Return). */
    static void addAnswers (juce::AlertWindow& box, const juce::String& affirmative, const juce::String& cancel = "Cancel");

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File& file,
                             const juce::String& filename, juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvDialogLookAndFeel)
};
