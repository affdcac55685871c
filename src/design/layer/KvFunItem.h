#pragma once

#include "foundation/KvPlacement.h"
#include "widgets/base/KvControlChangedCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class KvCallOutBox;
class KvComponent;
class KvImageRgbaBytes;
class KvPanelComponent;
class KvPropertySet;

/**
    One placed picture on the document: its placement in document pixels with the switches
    that tell the placement tools which buttons to offer, a lock, a free-form aspect, an
    optional picture and an optional edit panel shown in a call-out beside the item.

    Every product layer's placement is one of these. Items are not copied by construction:
    createInstance() followed by copyFrom() duplicates one, with a picture of its own when
    the source owned its picture.
*/
class KvFunItem : public KvPlacement,
                  public KvControlChangedCallback
{
public:
    KvFunItem();
    ~KvFunItem() override;

    //==============================================================================
    virtual void copyFrom (const KvFunItem& other);
    virtual std::unique_ptr<KvFunItem> createInstance() const;

    /** Reads the item's keys, rescaled onto the current canvas. */
    virtual void load (const KvPropertySet& set)                 { loadFromPropertySet (set, 0); }
    virtual void rebuild();
    virtual juce::Point<int> editPanelSize() const               { return { 320, 320 }; }
    virtual void fillEditComponent (KvComponent& component)      { juce::ignoreUnused (component); }

    /** The size a new item takes: 150 document pixels high per 1024 of the longer canvas
        side, as wide as the picture's aspect asks (square without a picture). */
    virtual KvPoint defaultSize (float documentScale) const;

    /** A press and release on the item that did not move it. */
    virtual void clicked (const juce::MouseEvent& event)         { juce::ignoreUnused (event); }

    /** Opens the edit call-out once the current event has been handled. */
    virtual void openEditMenu();
    void controlChanged (juce::Component* control) override;
    virtual void showEditMenu();
    virtual void toggleLock()                                    { isCurrentlyLocked = ! isCurrentlyLocked; }
    virtual bool editPanelFits() const;
    virtual void editMenuClosed()                                {}
    virtual void refreshControls();

    /** Reads the keys; the geometry is carried from the canvas it was saved on onto the
        current one (scaled to fit inside, centred). Options are not used. */
    virtual void loadFromPropertySet (const KvPropertySet& set, int options);
    virtual void saveToPropertySet (KvPropertySet& set) const;
    virtual juce::String getTypeName() const                     { return "FunItem"; }
    virtual KvImageRgbaBytes* getPlacementImage() const          { return placementImage; }

    /** Reads the keys onto a canvas of the given size; a size of 0 keeps the stored geometry. */
    void loadKeys (const KvPropertySet& set, KvPoint currentCanvas);

    /** Writes the keys for a canvas of the given size. */
    void saveKeys (KvPropertySet& set, KvPoint canvas) const;

    /** Gives the item a picture; owned when own is set. */
    void setPlacementImage (KvImageRgbaBytes* image, bool own);

    //==============================================================================
    /** The view the item is shown on (it maps document to view pixels); not owned. */
    juce::Component::SafePointer<juce::Component> documentView;

    /** The current canvas size for loading and saving; none gives (0, 0). */
    std::function<KvPoint()> canvasSize;

    juce::String placementImageFileName;
    bool ownsPlacementImage = true;
    bool hasEditPanel = false;
    bool showEditButton = false;
    bool showLockButton = false;
    bool showDeleteButton = true;
    bool showDuplicateButton = false;
    bool showResetButton = false;
    bool isCurrentlyLocked = false;
    bool editPanelHasTitle = true;
    bool isFreeFormAspect = false;

    std::unique_ptr<KvComponent> editComponent;
    std::unique_ptr<KvPanelComponent> editPanel;
    std::unique_ptr<KvCallOutBox> editCallOut;
    std::vector<juce::Component*> boundControls;

    /** The call-out's layout strings, with and without the title bar. */
    static constexpr const char* titledContentBounds = "10, 30, left + parent.width - 20, top + parent.height - top - 14";
    static constexpr const char* plainContentBounds = "0, 0, left + parent.width, top + parent.height";

private:
    KvImageRgbaBytes* placementImage = nullptr;

    void freePicture() noexcept;

    JUCE_DECLARE_WEAK_REFERENCEABLE (KvFunItem)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvFunItem)
};
