/*
 * Gives a text editor fixed dark colours, a rounded background and an outline that changes with
 * the keyboard focus. The colours are set both in Look, which does the drawing, and on the editor
 * itself, where they take precedence. The drawing code asks the editor for its colours, so one set
 * on a single editor later is used too.
 */
#include "widgets/text/VeltraTextEditor.h"

const juce::Colour VeltraTextEditor::background (65, 65, 65);
const juce::Colour VeltraTextEditor::text (250, 250, 250);
const juce::Colour VeltraTextEditor::accent (81, 196, 212);

namespace
{
    constexpr float cornerSize = 3.0f;
    constexpr float fontHeight = 15.0f;
}

VeltraTextEditor::Look::Look()
{
    setColour (juce::TextEditor::backgroundColourId, background);
    setColour (juce::TextEditor::textColourId, text);
    setColour (juce::TextEditor::highlightColourId, accent.withAlpha (0.45f));
    setColour (juce::TextEditor::highlightedTextColourId, text);
    setColour (juce::TextEditor::outlineColourId, juce::Colour (96, 96, 96));
    setColour (juce::TextEditor::focusedOutlineColourId, accent);
    setColour (juce::CaretComponent::caretColourId, text);
}

void VeltraTextEditor::Look::fillTextEditorBackground (juce::Graphics& g, int width, int height,
                                                              juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, cornerSize);
}

void VeltraTextEditor::Look::drawTextEditorOutline (juce::Graphics& g, int width, int height,
                                                           juce::TextEditor& editor)
{
    // A disabled editor keeps its background but gets no outline.
    if (! editor.isEnabled())
        return;

    // A read-only editor keeps the plain outline even when focused, since it takes no typing.
    const bool focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId
                                            : juce::TextEditor::outlineColourId));
    // A line is centred on its path, so half a pixel of inset keeps the 1 pixel outline inside the
    // bounds.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, cornerSize, focused ? 1.5f : 1.0f);
}

//==============================================================================
VeltraTextEditor::VeltraTextEditor (const juce::String& name)
    : juce::TextEditor (name)
{
    setLookAndFeel (&lookAndFeel.get());

    // The fixed colours hold even where a parent's look would give others.
    setColour (backgroundColourId, background);
    setColour (textColourId, text);
    setColour (highlightColourId, accent.withAlpha (0.45f));
    setColour (highlightedTextColourId, text);
    // The unfocused outline colour is not set here and comes from Look.
    setColour (focusedOutlineColourId, accent);
    setColour (juce::CaretComponent::caretColourId, text);

    // The font applies to text added from now on, so it is set while the editor is still empty.
    setFont (juce::Font (fontHeight));
    setIndents (6, 5);
}

VeltraTextEditor::~VeltraTextEditor()
{
    // The base class is destroyed after this one and must not be left pointing at the look.
    setLookAndFeel (nullptr);
}
