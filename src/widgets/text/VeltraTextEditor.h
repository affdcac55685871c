#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The single-line text field of the application's dialogs and inspector: dark grey with
    light text and a turquoise edge while it has the keyboard focus. Everything else is
    the framework's text editor.
*/
class VeltraTextEditor : public juce::TextEditor
{
public:
    explicit VeltraTextEditor (const juce::String& name);
    ~VeltraTextEditor() override;

    static const juce::Colour background, text, accent;

    class Look;

private:
    juce::SharedResourcePointer<Look> lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraTextEditor)
};

/** The look shared by every VeltraTextEditor: a flat rounded field with a 1-point edge. */
class VeltraTextEditor::Look : public juce::LookAndFeel_V4
{
public:
    Look();

    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
};
