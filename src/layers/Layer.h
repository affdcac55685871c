#pragma once

#include "foundation/KvPlacement.h"
#include "foundation/KvSmartPtr.h"
#include "layers/LayerIoOptions.h"
#include "layers/LayerRenderContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

class KvImageRgbaBytes;
struct KvPixelRect;
class KvPropertySet;
class KvTool;
class LayerCallback;
class LayerItem;
class LayerManager;
class SubLayer;

/**
    One picture layer of a document. A layer renders into a work image of the
    document's size that holds the composite of the layers below with the layer
    drawn over it, keeps its own settings, builds the controls the main window
    shows for it and may own sub-layers.

    The widget set's callback interfaces are answered by the operations of the
    same names below (controlChanged, comboBoxChosen, tabChosen, segmentChanged,
    imageListCallback); the widget set adapts them, since it sits above this area.
*/
class Layer : public juce::Button::Listener,
              public juce::Slider::Listener,
              public juce::MultiTimer
{
public:
    /** Where a sub-layer stands in its parent's list. */
    enum SubLayerKind
    {
        subLayerAfter = 0,
        subLayerBefore = 1
    };

    static constexpr int compositeModeCount = 12;

    Layer();
    ~Layer() override;

    /** A layer whose placement is an object of a richer kind (a placed item); the layer owns it. */
    explicit Layer (std::unique_ptr<KvPlacement> ownPlacement);

    //==============================================================================
    virtual void imageListCallback() {}

    /** A new, default-constructed object of the same class. */
    virtual std::unique_ptr<Layer> createInstance() const;

    /** Takes over the settings and sub-layers of another layer. */
    virtual void copyFrom (const Layer* other);

    /** A new layers-panel row for this layer, owned by the caller; null without a host. */
    virtual LayerItem* createLayerItem();

    virtual void deleteMainUI();
    virtual void prepareMainUI() {}
    virtual void settingsApplied() {}
    virtual void settingsAppliedToAll();

    virtual juce::String getName() const;
    virtual juce::String getEffectName() const;
    virtual juce::String getDisplayName() const;

    virtual juce::Component* createOptionsComponent() { return nullptr; }
    virtual bool acceptsTool (KvTool*) { return true; }
    /** The layer's own canvas tools in strip order, owned by the layer; none here. */
    virtual std::vector<KvTool*> getTools() const { return {}; }
    /** The tool that becomes current when the layer is selected; none here. */
    virtual KvTool* getDefaultTool() const { return nullptr; }

    virtual void getMainUI();
    virtual void mainUIShown() {}
    virtual bool tabStyleFlag() const { return false; }
    virtual void buildTabs();
    virtual int getTabCount() const { return 0; }

    /** Funnel of every widget event of the layer's controls. */
    virtual void controlChanged (juce::Component* control) {}
    virtual void comboBoxChosen (juce::Component* comboBox);
    void timerCallback (int timerId) override;
    virtual void tabChosen() {}
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    virtual void segmentChanged (int) {}

    virtual void updateControls();
    virtual std::vector<juce::Component*> getTabs() const;

    /** True when the layer's preset folder holds at least two presets. */
    virtual bool hasPresets() const;

    virtual void saveSettings (KvPropertySet& set, const LayerIoOptions& options) const;
    virtual void loadSettings (const KvPropertySet& set, const LayerIoOptions& options);

    virtual void invalidate();
    virtual void releaseRenderResults (KvImageRgbaBytes* documentImage, bool flag);
    virtual void clearRenderCaches();
    virtual void imageSwapStarted (KvImageRgbaBytes* oldImage, KvImageRgbaBytes* newImage);
    virtual void imageSwapEnded (KvImageRgbaBytes* oldImage, KvImageRgbaBytes* newImage);

    /** Reports a change; dirtyRect is the changed pixel rectangle, or null for the whole layer. */
    virtual void changed (const KvPixelRect* dirtyRect);

    virtual bool isBackground() const { return false; }
    virtual bool isSelected() const { return selected; }
    virtual void setSelected (bool shouldBeSelected) { selected = shouldBeSelected; }
    virtual int getInitialTab() const;
    virtual int computeInitialTab() const { return 0; }
    virtual bool isVisible() const { return visible; }
    virtual void setVisible (bool shouldBeVisible) { visible = shouldBeVisible; }
    virtual bool needsRender() const { return needsRenderFlag; }
    virtual void setNeedsRender (bool flag);

    /** Subclasses draw into the work image after calling this. */
    virtual void render (LayerRenderContext& context);

    /** The composite of the layers below with this layer drawn over it; rendered only when stale. */
    virtual KvImageRgbaBytes* getRenderedImage (LayerRenderContext& context);

    /** Makes sure a work image of the composite's size exists; a reused one keeps its pixels. */
    virtual void prepareWorkImage (const LayerRenderContext& context);
    virtual void releaseWorkImage();

    virtual bool rendersWhenHidden() const { return false; }
    /** Whether the layer's panel row carries an opacity slider of its own. */
    virtual bool hasOpacityControl() const { return false; }
    virtual bool keyPressed (const juce::KeyPress&) { return false; }
    /** The pen-gesture hook the "Pen Gesture" command calls on the selected layer;
        empty in every layer kind. */
    virtual void penGesture() {}
    virtual bool keyStateChanged (bool isKeyDown) { return false; }

    virtual bool acceptsAfterSubLayer (const Layer*) const { return false; }
    virtual bool acceptsBeforeSubLayer (const Layer*) const { return false; }
    virtual int subLayerKind() const { return subLayerAfter; }
    virtual bool showsSubLayerKindLabel() const { return true; }
    virtual bool acceptsPanelSubLayers() const { return true; }

    /** Adds a sub-layer at the end of its kind's group; the layer takes ownership. */
    virtual void addSubLayer (SubLayer* sub);

    /** Inserts a sub-layer after position index, kept inside its kind's group; takes ownership. */
    virtual void insertSubLayer (SubLayer* sub, int index);

    /** Takes a sub-layer out of the list without deleting it; the caller owns it afterwards. */
    virtual void removeSubLayer (SubLayer* sub);

    virtual void enterImageSwap (KvImageRgbaBytes* oldImage, KvImageRgbaBytes* newImage);
    virtual void leaveImageSwap (KvImageRgbaBytes* oldImage, KvImageRgbaBytes* newImage);

    virtual void groupPlacementChanged (const KvPlacement& newPlacement, const KvPlacement& oldPlacement);

    //==============================================================================
    void setLayerManager (LayerManager* manager);
    void setLayerCallback (LayerCallback* callback);
    bool canHoldSubLayer (const Layer* candidate) const;

    LayerManager* getLayerManager() const noexcept { return layerManager; }
    LayerCallback* getLayerCallback() const noexcept { return layerCallback; }
    Layer* getParent() const noexcept { return parent; }

    /** A number no other layer of this run has had or will have. A new layer may be given
        the address of one deleted, so whoever must tell layers apart over time keeps this. */
    std::uint64_t getSerial() const noexcept { return serial; }

    const std::vector<SubLayer*>& getSubLayers() const noexcept { return subLayers; }
    int indexOfSubLayer (const Layer* sub) const noexcept;

    /** The plain name of the object's most derived class, as files store it. */
    juce::String getClassName() const;

    KvImageRgbaBytes* getWorkImage() const noexcept { return workImage.get(); }

    /** Hands the layer's reference to its work image to the caller; the next render allocates a new one. */
    KvRetained<KvImageRgbaBytes> takeWorkImage() noexcept;

    bool dependsOnLayersBelow() const noexcept { return dependsOnBelow; }
    void setDependsOnLayersBelow (bool shouldDepend) noexcept { dependsOnBelow = shouldDepend; }

    int getCompositeMode() const noexcept { return compositeMode; }
    void setCompositeMode (int mode) noexcept { compositeMode = mode; }
    float getOpacity() const noexcept { return opacity; }
    void setOpacity (float newOpacity) noexcept { opacity = newOpacity; }
    const juce::String& getLayerName() const noexcept { return layerName; }
    void setLayerName (const juce::String& name) { layerName = name; }
    bool areSubLayersShown() const noexcept { return subLayersShown; }
    void setSubLayersShown (bool shown) noexcept { subLayersShown = shown; }
    void setInitialTab (int tab) noexcept { initialTab = tab; }
    bool isInImageSwap() const noexcept { return inImageSwap; }

    KvPlacement& getPlacement() noexcept { return placement; }
    const KvPlacement& getPlacement() const noexcept { return placement; }

    /** The container of the layer's controls, or null after deleteMainUI. */
    juce::Component* getControls() const noexcept { return controls; }

    /** The folder in which the presets of a layer type live. */
    static juce::File presetFolder (const juce::String& effectName);

protected:
    int compositeMode = 0;
    float opacity = 1.0f;
    juce::String layerName;
    std::vector<std::unique_ptr<juce::Component>> tabs;
    int initialTab = -1;
    KvRetained<KvImageRgbaBytes> workImage;
    std::unique_ptr<KvPlacement> placementObject;
    KvPlacement& placement;
    LayerCallback* layerCallback = nullptr;
    LayerManager* layerManager = nullptr;
    bool inImageSwap = false;
    bool selected = false;
    bool visible = true;
    bool needsRenderFlag = true;
    bool dependsOnBelow = true;

    /** Owned until a parent component takes it over. */
    juce::Component* controls = nullptr;

    bool subLayersShown = true;

    /** Owned; AFTER sub-layers first, then BEFORE ones. */
    std::vector<SubLayer*> subLayers;

    Layer* parent = nullptr;

private:
    const std::uint64_t serial;

    void deleteTabs();
    void deleteSubLayers();
    bool isSelfOrAncestor (const Layer* candidate) const noexcept;
    static float readOpacity (const KvPropertySet& set);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Layer)
};
