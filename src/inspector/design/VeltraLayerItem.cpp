/*
 * Adds a sheet editor button to the plain layer row. buildRow lets the base class build its row,
 * adds the button and then calls refresh, which decides whether the button shows.
 */
#include "inspector/design/VeltraLayerItem.h"

#include "design/layer/VeltraEffect.h"
#include "inspector/design/VeltraInspectorImages.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/buttons/KvImageButton.h"

VeltraLayerItem::VeltraLayerItem (VeltraEffect* layerToShow)
    : LayerItem (layerToShow), effect (layerToShow)
{
}

void VeltraLayerItem::buildRow()
{
    LayerItem::buildRow();

    editButton = new KvImageButton ("layerEditDesign");
    // VeltraDesignInspector's handlers recognise the button by this ID and open the editor.
    editButton->setComponentID ("layerEditDesign");
    editButton->setImages (false, true, true,
                           VeltraInspectorImages::slidersIcon (VeltraInspectorImages::dark), 1.0f, {},
                           VeltraInspectorImages::slidersIcon (VeltraInspectorImages::teal), 1.0f, {},
                           VeltraInspectorImages::slidersIcon (VeltraInspectorImages::teal), 1.0f, {});
    editButton->setTooltip ("Open Sheet Editor");
    editButton->addListener (this);
    addAndMakeVisible (editButton);
    kvSetRelativeBounds (*editButton, "52, 11, left + 20, top + 20");

    refresh();
}

void VeltraLayerItem::refresh()
{
    LayerItem::refresh();

    // The button is null until buildRow has made it, so an earlier refresh skips this. controller
    // is tested before getModel(), which is then called only when there is a controller.
    if (editButton != nullptr)
        editButton->setVisible (effect != nullptr && effect->getKind() == VeltraEffect::kindDesign
                                && (controller == nullptr || getModel() == nullptr));
}
