#pragma once

#include "widgets/base/KvComponent.h"

class KvLabel;
class LayerCenterItemCallback;
class LayerItem;

/**
    The name plate of a layer row: the layer's name on a dark plate, edited in place
    once the row is selected. It hears every mouse event of its label, so a click on
    the name selects the row first and only a click on a selected row's name edits it.
*/
class LayerCenterItem : public KvComponent,
                        public juce::Button::Listener,
                        public juce::Label::Listener
{
public:
    LayerCenterItem (const juce::String& name, LayerCenterItemCallback* callback);
    ~LayerCenterItem() override;

    /** Builds the plate and the label with the initial name. */
    virtual void buildLabel();

    void buttonClicked (juce::Button*) override {}
    void labelTextChanged (juce::Label* labelThatHasChanged) override;
    void mouseUp (const juce::MouseEvent& event) override;

    KvLabel* getLabel() const noexcept              { return label; }

    /** A name as the plate shows it: one line, control characters as spaces. */
    static juce::String displayText (const juce::String& name);

    KvLabel* label = nullptr;
    LayerCenterItemCallback* callback = nullptr;
    juce::String initialName;
    LayerItem* owner = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayerCenterItem)
};

/** The name of a sub-row: darker text on the row itself, never edited in place. */
class SubLayerCenterItem : public LayerCenterItem
{
public:
    using LayerCenterItem::LayerCenterItem;
    void buildLabel() override;
};
