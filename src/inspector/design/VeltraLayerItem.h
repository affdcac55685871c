#pragma once

#include "inspector/LayerItem.h"

class KvImageButton;
class VeltraEffect;

/** A product layer's row: the plain row with a small "Open Sheet Editor" button that a
    Design layer shows in the main window's panel (never in a panel on a model). */
class VeltraLayerItem : public LayerItem
{
public:
    explicit VeltraLayerItem (VeltraEffect* layer);

    void refresh() override;
    void buildRow() override;

    VeltraEffect* effect;
    KvImageButton* editButton = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraLayerItem)
};
