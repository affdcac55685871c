/*
 * Builds and runs the row of one sub-layer nested in its parent's row. buildRow() creates the
 * controls, and refresh() later brings the toggle and the background in line with the layer and
 * its parent. A click on the toggle arrives in controlChanged() and acts on the layer directly,
 * while a click on the row itself goes to the controller as a selection.
 */
#include "inspector/SubLayerItem.h"

#include "inspector/LayerCenterItem.h"
#include "inspector/LayerController.h"
#include "inspector/LayerPanelImages.h"
#include "layers/SubLayer.h"
#include "widgets/base/KvImageComponent.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/buttons/KvImageButton.h"

SubLayerItem::SubLayerItem (SubLayer* sub, LayerItem* parent)
    : LayerItem (sub),
      subLayer (sub),
      parentRow (parent)
{
    // The controller is copied once, here. A later setController() on the parent does not update
    // this row.
    if (parent != nullptr)
        controller = parent->getController();
}

juce::String SubLayerItem::kindText (const Layer& sub)
{
    return sub.subLayerKind() == Layer::subLayerAfter ? "AFTER" : "BEFORE";
}

juce::String SubLayerItem::kindTooltip (const Layer& sub)
{
    return sub.subLayerKind() == Layer::subLayerAfter
               ? "Applied after painting, before the parent opacity and mask. The top FX is applied last. Drag to reorder within AFTER."
               : "Applied to the source before painting. The top BEFORE FX is applied last. Drag to reorder within BEFORE.";
}

juce::Image SubLayerItem::stateImage (bool selected) const
{
    return LayerPanelImages::subRow (selected);
}

void SubLayerItem::buildRow()
{
    if (layer == nullptr)
        return;

    addBackgroundAndName (std::make_unique<SubLayerCenterItem> (layer->getDisplayName(), this), 14);

    const juce::Font font (9.0f);
    const auto width = font.getStringWidth ("AFTER") + 2 * 5 + 21;
    kindLabel = new juce::Label ("kindLabel", kindText (*layer));
    kindLabel->setFont (font);
    kindLabel->setColour (juce::Label::textColourId, juce::Colour (70, 70, 70));
    kindLabel->setJustificationType (juce::Justification::centredLeft);
    kindLabel->setInterceptsMouseClicks (false, false);
    kindLabel->setTooltip (kindTooltip (*layer));
    addChildComponent (kindLabel);
    kvSetRelativeBounds (*kindLabel, "parent.width - " + juce::String (width) + ", 3, left + 47, 23");
    // The label was added hidden with addChildComponent(), so this call alone decides whether it
    // shows.
    kindLabel->setVisible (layer->showsSubLayerKindLabel());

    visibilityToggle = new KvImageButton ("layerVisibleCheckbox");
    visibilityToggle->setComponentID ("layerVisibleCheckbox");
    addAndMakeVisible (visibilityToggle);
    kvSetRelativeBounds (*visibilityToggle, "43, 3, left + 20, top + 20");
    visibilityToggle->setTooltip ("Click to hide or show the chosen layer");
    // The parent is taken as shown here; refresh() passes its real state.
    setVisibilityPictures (layer->isVisible(), true);
    visibilityToggle->addListener (this);
}

void SubLayerItem::refresh()
{
    if (layer == nullptr)
        return;

    // A missing parent row or parent layer counts as shown, so the toggle is dimmed only for a
    // parent that is really hidden.
    const bool parentShown = parentRow == nullptr || parentRow->getLayer() == nullptr || parentRow->getLayer()->isVisible();
    setVisibilityPictures (layer->isVisible(), parentShown);

    if (backgroundPicture != nullptr)
        backgroundPicture->setImage (stateImage (layer->isSelected()));
}

void SubLayerItem::controlChanged (juce::Component* control)
{
    // The stack may have changed since the row was built, so layerIsGone() has to be asked before
    // the layer is touched.
    if (layer == nullptr || control == nullptr || layerIsGone())
        return;

    if (control == visibilityToggle)
    {
        // The order matters: the flag is flipped, the change announced, the row redrawn, and the
        // undo snapshot taken last so that it follows the new visibility.
        layer->setVisible (! layer->isVisible());
        layer->changed (nullptr);
        refresh();
        takeUndoSnapshot();
        return;
    }

    LayerItem::controlChanged (control);
}

void SubLayerItem::mouseDown (const juce::MouseEvent&)
{
    if (! dragging && controller != nullptr && ! layerIsGone())
        controller->selectRow (this, false, false);
}

void SubLayerItem::mouseUp (const juce::MouseEvent&)
{
    // The release selects again after mouseDown(), except while the dragging flag is still set, so
    // dropping a row does not count as a click on it.
    if (! dragging && controller != nullptr && ! layerIsGone())
        controller->selectRow (this, false, false);
}
