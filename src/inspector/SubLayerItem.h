#pragma once

#include "inspector/LayerItem.h"

/**
    A sub-layer's row inside its parent's row: BEFORE or AFTER, a visibility toggle
    dimmed while the parent is hidden, and the name. Its visibility acts on the
    sub-layer itself in every panel.
*/
class SubLayerItem : public LayerItem
{
public:
    SubLayerItem (SubLayer* subLayer, LayerItem* parentRow);

    void refresh() override;
    void controlChanged (juce::Component* control) override;
    int getRowHeight() const override                   { return subRowHeight; }
    int getTotalHeight() const override                 { return subRowHeight; }
    void buildRow() override;
    juce::Image stateImage (bool selected) const override;
    int getShownSubLayerCount() const override          { return 0; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void resized() override {}

    SubLayer* getSubLayer() const noexcept              { return subLayer; }
    LayerItem* getParentRow() const noexcept            { return parentRow; }

    /** The kind label's text and tooltip for a sub-layer. */
    static juce::String kindText (const Layer& subLayer);
    static juce::String kindTooltip (const Layer& subLayer);

    SubLayer* subLayer = nullptr;
    LayerItem* parentRow = nullptr;
    juce::Label* kindLabel = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubLayerItem)
};
