/*
 * Builds a fixed-size dialog that previews captured paths, shows their measurements and asks for a
 * name. The constructor copies the paths and creates the children; paint() and sizeText() then
 * work from those paths alone. The Save button and the Return key lead to save(), which cleans the
 * name and hands the shape to the editor, while Cancel and Escape lead to cancel(). Neither closes
 * the dialog itself: both end in a call to the editor.
 */
#include "editor/VeltraDesignEditorCaptureDialog.h"

#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/text/VeltraTextEditor.h"

namespace
{
    juce::Label* dialogLabel (const char* id, const juce::String& text, float height, juce::Justification justification)
    {
        auto* label = new juce::Label (id, text);
        label->setComponentID (id);
        label->setFont (juce::Font (height, juce::Font::plain));
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setJustificationType (justification);
        // Clicks pass through the labels to the dialog behind them.
        label->setInterceptsMouseClicks (false, false);
        return label;
    }
}

VeltraDesignEditor::CaptureDialog::CaptureDialog (VeltraDesignEditor& owner, const juce::Path& shapeOutline,
                                                  const juce::Path& shapeEngrave, const juce::String& defaultName)
    : KvRoundedComponent ("designCaptureDialog", false, false, false, false, 4.5f),
      outline (shapeOutline), engrave (shapeEngrave), editor (owner)
{
    setComponentID ("designCaptureDialog");
    setWantsKeyboardFocus (true);

    title = dialogLabel ("designCaptureTitle", titleText, 23.0f, juce::Justification::topLeft);
    help = dialogLabel ("designCaptureHelp", helpText, 12.0f, juce::Justification::topLeft);
    size = dialogLabel ("designCaptureSize", sizeText (outline, engrave, editor.displayUnit), 12.0f,
                        juce::Justification::centredLeft);
    nameLabel = dialogLabel ("designCaptureNameLabel", "Name", 12.0f, juce::Justification::centredLeft);

    nameBox = new VeltraTextEditor ("designCaptureName");
    nameBox->setComponentID ("designCaptureName");
    nameBox->setMultiLine (false);
    nameBox->setReturnKeyStartsNewLine (false);
    nameBox->setSelectAllWhenFocused (true);
    nameBox->setInputRestrictions (maxNameLength);
    // The input restriction filters typed text, not text set from code, so the default name is cut
    // to the same length here.
    nameBox->setText (defaultName.substring (0, maxNameLength), false);
    nameBox->addListener (this);

    saveButton = new KvThreeImageButton ("designCaptureSave", "Save Shape", true);
    saveButton->setComponentID ("designCaptureSave");
    cancelButton = new KvThreeImageButton ("designCaptureCancel", "Cancel", false);
    cancelButton->setComponentID ("designCaptureCancel");

    for (auto* c : std::initializer_list<juce::Component*> { title, help, size, nameLabel, nameBox, cancelButton, saveButton })
        addAndMakeVisible (c);

    saveButton->addListener (this);
    cancelButton->addListener (this);
    // This comes last because setSize() calls resized() at once, and that uses the children
    // created above.
    setSize (dialogWidth, dialogHeight);
}

VeltraDesignEditor::CaptureDialog::~CaptureDialog()
{
    // The listener goes while the box still exists; deleteAllChildren() then frees the children
    // and leaves the member pointers dangling.
    nameBox->removeListener (this);
    deleteAllChildren();
}

juce::String VeltraDesignEditor::CaptureDialog::cleanName (const juce::String& name)
{
    // The second trim removes spaces that were shielded by an illegal character: "Star :" becomes
    // "Star " and then "Star". A name made only of illegal characters ends up empty, which save()
    // refuses.
    return juce::File::createLegalFileName (name.trim()).trim();
}

juce::String VeltraDesignEditor::CaptureDialog::sizeText (const juce::Path& shape, const juce::Path& engraving,
                                                          int displayUnit)
{
    const auto bounds = shape.getBounds();
    // Unit 1 is inches and any other value gives millimetres. A width of 120 mm times 0.03937 is
    // written as 4.72.
    const bool inches = displayUnit == 1;
    const auto factor = inches ? 0.03937007874015748 : 1.0;
    const auto decimals = inches ? 2 : 1;

    auto text = juce::String ((double) bounds.getWidth() * factor, decimals) + " x "
              + juce::String ((double) bounds.getHeight() * factor, decimals) + (inches ? " in" : " mm");

    if (! engraving.isEmpty())
        text << ", with engraving";

    return text;
}

void VeltraDesignEditor::CaptureDialog::resized()
{
    KvRoundedComponent::resized();

    const auto h = getHeight();
    title->setBounds (54, 46, 392, 32);
    size->setBounds (54, 398, 392, 22);
    help->setBounds (54, 424, 392, 40);
    nameLabel->setBounds (54, 474, 60, 28);
    nameBox->setBounds (118, 474, 328, 28);
    // The buttons hang from the bottom edge: at height 580 they start at 505, just below the name
    // row, which ends at 502.
    cancelButton->setBounds (242, h - 75, 96, 28);
    saveButton->setBounds (350, h - 75, 96, 28);
}

void VeltraDesignEditor::CaptureDialog::paint (juce::Graphics& g)
{
    KvRoundedComponent::paint (g);

    const auto area = previewArea.toFloat();
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (area, 4.0f);

    const auto bounds = outline.getBounds();

    // Without a width and a height there is no scale to compute, so only the black box and its
    // border are drawn.
    if (! bounds.isEmpty())
    {
        const auto inner = area.reduced (14.0f);
        // The fit comes from the outline and serves the engraving too, which keeps the two in
        // register. The inner area is 364 x 272, so a 120 x 80.5 outline is scaled by the smaller
        // ratio, 364 / 120, or about 3.03.
        const auto fit = outline.getTransformToScaleToFit (inner.getX(), inner.getY(), juce::jmax (0.0f, inner.getWidth()),
                                                           juce::jmax (0.0f, inner.getHeight()), true);
        g.setColour (juce::Colours::white);
        g.fillPath (outline, fit);

        if (! engrave.isEmpty())
        {
            g.setColour (juce::Colour (0xff808080));
            g.fillPath (engrave, fit);
        }
    }

    g.setColour (juce::Colour (0xff4a4a4a));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
}

void VeltraDesignEditor::CaptureDialog::save()
{
    const auto name = cleanName (nameBox->getText());

    if (name.isEmpty())
    {
        // JUCE expects a component to be showing before it takes the focus.
        if (nameBox->isShowing())
            nameBox->grabKeyboardFocus();

        return;
    }

    editor.saveCapturedShape (outline, engrave, name);
}

void VeltraDesignEditor::CaptureDialog::cancel()
{
    editor.closeCaptureDialog();
}

bool VeltraDesignEditor::CaptureDialog::keyPressed (const juce::KeyPress& key)
{
    // This handles keys the name box did not consume; Return and Escape typed inside it arrive
    // through the listener callbacks below.
    if (key == juce::KeyPress::returnKey)
    {
        save();
        return true;
    }

    if (key == juce::KeyPress::escapeKey)
    {
        cancel();
        return true;
    }

    return false;
}

void VeltraDesignEditor::CaptureDialog::buttonClicked (juce::Button* button)
{
    if (button == saveButton)
        save();
    else if (button == cancelButton)
        cancel();
}

void VeltraDesignEditor::CaptureDialog::textEditorReturnKeyPressed (juce::TextEditor&)
{
    save();
}

void VeltraDesignEditor::CaptureDialog::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    cancel();
}
