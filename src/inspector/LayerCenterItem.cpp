/*
 * Shows a layer's name on its row and routes what the user does there: typed names go to the
 * callback, clicks to the row's controller. buildLabel() has to run before there is a label to
 * show or edit; the sub-row version makes a plain label and does not register for text changes.
 * The name arrives once through the constructor and passes through displayText() on its way into
 * the label.
 */
#include "inspector/LayerCenterItem.h"

#include "inspector/LayerCenterItemCallback.h"
#include "inspector/LayerController.h"
#include "inspector/LayerItem.h"
#include "inspector/LayerPanelImages.h"
#include "layers/Layer.h"
#include "widgets/base/KvImageComponent.h"
#include "widgets/base/KvLabel.h"
#include "widgets/base/KvRelativeBounds.h"

LayerCenterItem::LayerCenterItem (const juce::String& name, LayerCenterItemCallback* callbackToUse)
    : KvComponent (juce::String()),
      callback (callbackToUse),
      initialName (name)
{
}

LayerCenterItem::~LayerCenterItem()
{
    // label stays null until buildLabel() has run, so a plate that was never built has nothing to
    // detach.
    if (label != nullptr)
        label->removeMouseListener (this);
}

juce::String LayerCenterItem::displayText (const juce::String& name)
{
    juce::String shown;
    shown.preallocateBytes (name.getNumBytesAsUTF8());

    // Each control character becomes exactly one space, so "a\nb" shows as "a b" and the length in
    // characters stays the same.
    for (auto c : name)
        shown += (c < 0x20 || c == 0x7f) ? juce::juce_wchar (' ') : c;

    return shown;
}

void LayerCenterItem::buildLabel()
{
    auto* plate = new KvImageComponent();
    plate->setImage (LayerPanelImages::namePlate(), juce::RectanglePlacement::stretchToFit);
    plate->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (plate);
    kvSetRelativeBounds (*plate, "0, 0, left + parent.width, top + parent.height");

    label = new KvLabel ("layerName", displayText (initialName));
    addAndMakeVisible (label);
    kvSetRelativeBounds (*label, "3, -1, left + 95, top + 22");
    label->addListener (this);
    label->setFont (juce::Font (12.0f));
    label->setMinimumHorizontalScale (1.0f);
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setColour (juce::Label::backgroundColourId, juce::Colour (0x00ffffff));
    label->setColour (juce::Label::outlineColourId, juce::Colour (0x00ffffff));
    label->setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (0x00ffffff));
    label->setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    label->setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (0x00ffffff));
    label->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    label->setColour (juce::TextEditor::highlightColourId, juce::Colour (142, 210, 219));
    label->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00ffffff));
    label->setColour (juce::TextEditor::shadowColourId, juce::Colour (0x00ffffff));
    label->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    // Listening to the label's children as well brings a click on any part of it to mouseUp().
    label->addMouseListener (this, true);
}

void SubLayerCenterItem::buildLabel()
{
    label = new KvLabel ("layerName", displayText (initialName));
    addAndMakeVisible (label);
    kvSetRelativeBounds (*label, "0, 0, left + 95, top + 20");
    label->setFont (juce::Font (12.0f));
    label->setMinimumHorizontalScale (1.0f);
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, juce::Colour (52, 52, 52));
    label->addMouseListener (this, true);
}

void LayerCenterItem::labelTextChanged (juce::Label* changed)
{
    // The typed text is passed on as it stands, without going through displayText().
    if (changed == label && callback != nullptr)
        callback->layerNameChanged (label->getText());
}

void LayerCenterItem::mouseUp (const juce::MouseEvent&)
{
    // If the stack has changed since the rows were built, this row may point at a layer that is
    // gone, so the stale check comes before any getLayer() call.
    auto* controller = owner != nullptr ? owner->getController() : nullptr;

    if (controller != nullptr && controller->rowsAreStale())
    {
        controller->syncSoon();
        return;
    }

    // Letting go after a drag must not select, and an already selected row is left alone.
    if (owner == nullptr || owner->dragging || owner->getLayer() == nullptr || owner->getLayer()->isSelected())
        return;

    if (controller != nullptr)
        controller->selectRow (owner, false, false);
}
