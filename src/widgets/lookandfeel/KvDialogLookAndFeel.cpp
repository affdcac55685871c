/*
 * Gives JUCE dialogs, text fields, lists and file browsers one dark palette and draws the parts
 * whose shape differs. The constructor registers the palette under JUCE's colour ids, which stock
 * drawing code looks up; the draw methods use those ids or the constants directly. For an alert
 * box, addAnswers supplies the two buttons, then showModal takes the box over, puts the shared
 * look on it and frees it when the answer arrives. Buttons and fields have to be added before
 * that, since the caller no longer owns the box afterwards.
 */
#include "widgets/lookandfeel/KvDialogLookAndFeel.h"

#include "widgets/base/KvModalWindow.h"

const juce::Colour KvDialogLookAndFeel::ground     { 52, 52, 52 };
const juce::Colour KvDialogLookAndFeel::panel      { 44, 44, 44 };
const juce::Colour KvDialogLookAndFeel::field      { 65, 65, 65 };
const juce::Colour KvDialogLookAndFeel::text       { 245, 245, 245 };
const juce::Colour KvDialogLookAndFeel::dimText    { 170, 170, 170 };
const juce::Colour KvDialogLookAndFeel::accent     { 81, 196, 212 };
const juce::Colour KvDialogLookAndFeel::buttonFill { 77, 77, 77 };
const juce::Colour KvDialogLookAndFeel::buttonEdge { 110, 110, 110 };

namespace
{
    // Shared by the fill and outline of buttons and text fields, so that both follow the same
    // curve.
    constexpr float cornerSize = 4.0f;
}

KvDialogLookAndFeel::KvDialogLookAndFeel()
{
    struct Pair { int id; juce::Colour colour; };
    // These are defaults: a colour set on a component itself wins. Text on the accent is black
    // because the accent is light. Selected text keeps the normal text colour, so its highlight is
    // only 45 percent accent, which over a field of 65, 65, 65 gives roughly 72, 124, 131.
    const Pair pairs[] = {
        { juce::ResizableWindow::backgroundColourId,            ground },
        { juce::DocumentWindow::textColourId,                    text },
        { juce::AlertWindow::backgroundColourId,                ground },
        { juce::AlertWindow::textColourId,                      text },
        { juce::AlertWindow::outlineColourId,                   buttonEdge },
        { juce::Label::textColourId,                            text },
        { juce::TextButton::buttonColourId,                     buttonFill },
        { juce::TextButton::buttonOnColourId,                   accent },
        { juce::TextButton::textColourOffId,                    text },
        { juce::TextButton::textColourOnId,                     juce::Colours::black },
        { juce::TextEditor::backgroundColourId,                 field },
        { juce::TextEditor::textColourId,                       text },
        { juce::TextEditor::highlightColourId,                  accent.withAlpha (0.45f) },
        { juce::TextEditor::highlightedTextColourId,            text },
        { juce::TextEditor::outlineColourId,                    buttonEdge },
        { juce::TextEditor::focusedOutlineColourId,             accent },
        { juce::CaretComponent::caretColourId,                  text },
        { juce::ComboBox::backgroundColourId,                   field },
        { juce::ComboBox::textColourId,                         text },
        { juce::ComboBox::outlineColourId,                      buttonEdge },
        { juce::ComboBox::buttonColourId,                       buttonFill },
        { juce::ComboBox::arrowColourId,                        text },
        { juce::PopupMenu::backgroundColourId,                  juce::Colour (64, 64, 64) },
        { juce::PopupMenu::textColourId,                        text },
        { juce::PopupMenu::highlightedBackgroundColourId,       juce::Colour (94, 94, 94) },
        { juce::PopupMenu::highlightedTextColourId,             text },
        { juce::ListBox::backgroundColourId,                    panel },
        { juce::ListBox::outlineColourId,                       buttonEdge },
        { juce::ListBox::textColourId,                          text },
        { juce::ScrollBar::thumbColourId,                       juce::Colour (120, 120, 120) },
        { juce::ScrollBar::trackColourId,                       panel },
        { juce::DirectoryContentsDisplayComponent::highlightColourId,     accent.withAlpha (0.5f) },
        { juce::DirectoryContentsDisplayComponent::textColourId,          text },
        { juce::DirectoryContentsDisplayComponent::highlightedTextColourId, text },
        { juce::FileChooserDialogBox::titleTextColourId,        text },
        { juce::FileBrowserComponent::currentPathBoxBackgroundColourId, field },
        { juce::FileBrowserComponent::currentPathBoxTextColourId,       text },
        { juce::FileBrowserComponent::currentPathBoxArrowColourId,      text },
        { juce::FileBrowserComponent::filenameBoxBackgroundColourId,    field },
        { juce::FileBrowserComponent::filenameBoxTextColourId,          text },
        { juce::TreeView::backgroundColourId,                   panel },
        { juce::Slider::thumbColourId,                          accent },
        { juce::Slider::trackColourId,                          field },
        { juce::Slider::backgroundColourId,                     field },
        { juce::ToggleButton::textColourId,                     text },
        { juce::ToggleButton::tickColourId,                     accent },
    };

    for (const auto& pair : pairs)
        setColour (pair.id, pair.colour);
}

// The box must not be null, as it is used right after the release. From then on it belongs to the
// callback, the one place here that deletes it. Boxes open at the same time share one look
// instance through SharedResourcePointer.
void KvDialogLookAndFeel::showModal (std::unique_ptr<juce::AlertWindow> box, std::function<void (int)> done)
{
    juce::SharedResourcePointer<KvDialogLookAndFeel> look;
    auto* shown = box.release();
    shown->setLookAndFeel (&look.get());

    // The look lives as long as the callback that takes it off the box.
    KvModalWindow::enter (*shown, [shown, look, done] (int result)
    {
        shown->setLookAndFeel (nullptr);
        // The box is gone before done runs, so done has only the result to work with and must not
        // touch the box.
        delete shown;

        if (done != nullptr)
            done (result);
    }, false);
}

// Escape and the cancel button give 0, Return and the affirmative button 1, so a done callback can
// test for non-zero.
void KvDialogLookAndFeel::addAnswers (juce::AlertWindow& box, const juce::String& affirmative, const juce::String& cancel)
{
    box.addButton (cancel, 0, juce::KeyPress (juce::KeyPress::escapeKey));
    box.addButton (affirmative, 1, juce::KeyPress (juce::KeyPress::returnKey));
}

// JUCE picks the on or off colour before the call, so backgroundColour already reflects the toggle
// state. Disabled wins over pressed and pressed over hovered. With the normal fill, 77 becomes
// about 96 under the mouse and about 112 when pressed.
void KvDialogLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                                bool isMouseOverButton, bool isButtonDown)
{
    // A one-pixel line is centred on its path, so the half-pixel inset puts it on whole pixels: a
    // width of 100 gives a path from 0.5 to 99.5 and a line that fills pixels 0 and 99.
    auto bounds = button.getLocalBounds().toFloat().reduced (0.5f);
    auto fill = backgroundColour;

    if (! button.isEnabled())
        fill = fill.withMultipliedAlpha (0.5f);
    else if (isButtonDown)
        fill = fill.brighter (0.25f);
    else if (isMouseOverButton)
        fill = fill.brighter (0.12f);

    g.setColour (fill);
    g.fillRoundedRectangle (bounds, cornerSize);
    g.setColour (button.hasKeyboardFocus (false) ? accent : buttonEdge);
    g.drawRoundedRectangle (bounds, cornerSize, 1.0f);
}

juce::Font KvDialogLookAndFeel::getAlertWindowTitleFont()    { return juce::Font (17.0f, juce::Font::bold); }
juce::Font KvDialogLookAndFeel::getAlertWindowMessageFont()  { return juce::Font (14.0f); }

void KvDialogLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                        juce::TextLayout& textLayout)
{
    // Background, text and outline follow colours set on the box itself; the rule below uses the
    // fixed accent.
    g.fillAll (alert.findColour (juce::AlertWindow::backgroundColourId));

    // A turquoise rule along the top edge, as the application's own panels have.
    g.setColour (accent);
    g.fillRect (0, 0, alert.getWidth(), 3);

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, textArea.toFloat());

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // Drawn last, over the first pixel row of the rule, so two of its three rows stay turquoise.
    g.drawRect (0, 0, alert.getWidth(), alert.getHeight());
}

void KvDialogLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, cornerSize);
}

void KvDialogLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (! editor.isEnabled())
        return;

    // True also counts focus held by a child of the editor. A read-only field keeps the plain edge
    // even when focused, since nothing can be typed there.
    const bool focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, cornerSize, focused ? 1.5f : 1.0f);
}

void KvDialogLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                                              const juce::String& filename, juce::Image* icon,
                                              const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                                              bool isDirectory, bool isItemSelected, int itemIndex,
                                              juce::DirectoryContentsDisplayComponent& display)
{
    // The framework's row, over alternating dark stripes.
    if (! isItemSelected && (itemIndex % 2) == 1)
        g.fillAll (panel.brighter (0.05f));

    // The stripe has to be down before the row is drawn. Odd rows get the panel colour raised from
    // 44 to about 54; selected rows go without, because a half-transparent highlight would
    // otherwise look different on odd and even rows.
    KvMainLookAndFeel::drawFileBrowserRow (g, width, height, file, filename, icon, fileSizeDescription,
                                           fileTimeDescription, isDirectory, isItemSelected, itemIndex, display);
}

void KvDialogLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                      int titleSpaceX, int titleSpaceW, const juce::Image*,
                                                      bool drawTitleTextOnLeft)
{
    // JUCE clips to the title bar before this call, so fillAll stays inside it and the width is
    // not needed.
    g.fillAll (juce::Colour (40, 40, 40));
    // The constant is used here, so a textColourId set on the window has no effect on the title.
    g.setColour (text);
    // The text grows with the bar: 26 pixels give a font height of about 17.
    g.setFont (juce::Font ((float) h * 0.65f, juce::Font::bold));
    g.drawText (window.getName(), titleSpaceX, 0, titleSpaceW, h,
                drawTitleTextOnLeft ? juce::Justification::centredLeft : juce::Justification::centred, true);
    juce::ignoreUnused (w);
}
