#pragma once

#include "inspector/LayerCenterItemCallback.h"
#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/base/KvComponent.h"
#include "widgets/base/KvControlChangedCallback.h"

#include <memory>
#include <vector>

class KvImageButton;
class KvImageComponent;
class KvSliderBase;
class Layer;
class LayerCenterItem;
class LayerController;
class LayerControllerModel;
class SubLayer;
class SubLayerDisclosureButton;
class SubLayerItem;

/**
    One layer's row in a layers panel: its state picture, the visibility toggle, the
    name plate and, when the layer lists sub-layers, the disclosure triangle with one
    sub-row per sub-layer. Rows never create or delete layers: they report clicks to
    their controller, which owns the selection, the order and the dragging. In a panel
    with a model, visibility, names, modes and opacity go through the model.
*/
class LayerItem : public KvComponent,
                  public juce::Button::Listener,
                  public KvControlChangedCallback,
                  public juce::MultiTimer,
                  public LayerCenterItemCallback,
                  public juce::Slider::Listener,
                  public juce::ComboBox::Listener
{
public:
    explicit LayerItem (Layer* layer);
    ~LayerItem() override;

    static constexpr int rowHeight = 41;
    static constexpr int subRowHeight = 26;
    static constexpr int subRowFadeTimer = 150;
    static constexpr int moveMs = 150;
    static constexpr int fadeDelayMs = 175;

    /** Re-reads everything shown from the layer, or the model. */
    virtual void refresh();
    void updateComponent() override                     { refresh(); }

    void controlChanged (juce::Component* control) override;

    virtual int getRowHeight() const                    { return rowHeight; }

    /** The row with its shown sub-rows and the model's extra height. */
    virtual int getTotalHeight() const;
    virtual bool hasSelectedSubLayer() const;
    void timerCallback (int timerId) override;
    virtual void buildRow();
    virtual juce::Image stateImage (bool selected) const;

    void buttonClicked (juce::Button* button) override          { controlChanged (button); }
    void sliderValueChanged (juce::Slider* slider) override     { controlChanged (slider); }
    void comboBoxChanged (juce::ComboBox* comboBox) override    { controlChanged (comboBox); }

    /** The sub-layers the row lists: all of them when the layer lists sub-layers, else none. */
    virtual int getShownSubLayerCount() const;

    /** Gives the layer the sub-layer at an index (-1 appends) and adds its sub-row; null when refused. */
    virtual SubLayerItem* addSubLayerRow (SubLayer* subLayer, int index);

    /** Moves a sub-row and its sub-layer to an index within the block of its kind. */
    virtual void moveSubRow (int targetIndex, SubLayerItem* subRow);

    /** Animates the sub-rows to their stacked places, last sub-layer on top. */
    virtual void layoutSubRows();
    virtual void hideVisibilityToggle();
    void layerNameChanged (const juce::String& newName) override;

    /** Shows the triangle and the sub-row area as the layer's flag says. */
    void updateDisclosure();

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent& event) override;
    void resized() override;

    Layer* getLayer() const noexcept                        { return layer; }
    LayerController* getController() const noexcept         { return controller; }
    void setController (LayerController* c) noexcept        { controller = c; }
    LayerControllerModel* getModel() const noexcept;

    /** The y of sub-row i of n inside the sub-row area. */
    static int subRowY (int index, int count) noexcept      { return 1 + subRowHeight * (count - 1 - index); }

    /** Rewrites a four-term bounds expression with a new y (when given) and height. */
    static juce::String withHeight (const juce::String& expression, int height, const juce::String& newY = {});

    Layer* layer = nullptr;
    LayerController* controller = nullptr;
    EaseComponentAnimator animator;
    bool dragging = false;
    bool isBackgroundRow = false;
    LayerCenterItem* centreItem = nullptr;
    KvSliderBase* opacitySlider = nullptr;
    KvImageButton* modeButton = nullptr;
    std::vector<SubLayerItem*> subRows;
    KvImageComponent* backgroundPicture = nullptr;
    KvImageButton* visibilityToggle = nullptr;
    SubLayerDisclosureButton* disclosureButton = nullptr;
    KvComponent* subRowContainer = nullptr;

protected:
    void setVisibilityPictures (bool shown, bool parentShown);
    void takeUndoSnapshot();

    /** True, with a rebuild of the rows on its way, when the stack changed under the row. */
    bool layerIsGone() const;

    /** Adds the state picture and the name plate, centred at x 130 and the given y. */
    void addBackgroundAndName (std::unique_ptr<LayerCenterItem> plate, int centreY);

private:
    void subRowAreaBounds();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayerItem)
};
