#pragma once

#include "layers/LayerChangedDelegate.h"
#include "tools/KvFunStuffPlacementTool.h"

#include <utility>

class KvLayerSelectionController;
class Layer;

/**
    The multi-item placement tool over the layers of the document: every layer that lends
    placed items (KvFunStuffPlacementToolCallback) adds its list, and the selection is the
    layers panel's. The items of the selected layers are edited: one alone by its corners,
    free-form edges, body and buttons; several together through a group box. A press on
    empty canvas draws a rubber band that selects the layers it touches.

    Arrow keys nudge the selection and commit one second after the last release; Delete
    and Backspace remove the selected layers; "resetToolButton" resets their items. Each
    finished gesture reports its changes to the layers once and takes one undo snapshot.

    Subclasses (the artwork tool) override items(), findLayerFromItem() and the mouse
    operations, and call these for what they leave alone.
*/
class KvLayerFunStuffPlacementTool : public KvFunStuffPlacementTool,
                                     public LayerChangedDelegate
{
public:
    KvLayerFunStuffPlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down);
    ~KvLayerFunStuffPlacementTool() override;

    enum LayerMode
    {
        modeCorner0 = 0,
        modeCorner1 = 1,
        modeCorner2 = 2,
        modeCorner3 = 3,
        modeMoveItems = 5,
        modeRest = 10,
        modeEdgeTop = 20,
        modeEdgeBottom = 21,
        modeEdgeRight = 22,
        modeEdgeLeft = 23,
        modeBand = 50,
        modeEditButton = 100,
        modeDeleteButton = 101,
        modeDuplicateButton = 102,
        modeLockButton = 103,
        modeResetButton = 104
    };

    /** Document pixels a Shift move goes before it sticks to an axis. */
    static constexpr float axisLockDistance = 10.0f;
    /** Smallest side an edge drag leaves, document pixels. */
    static constexpr float minimumEdgeSide = 50.0f;

    //==============================================================================
    void buttonClicked (juce::Button* button) override;
    void setToolActive (bool active) override;
    void timerCallback (int timerId) override;
    void paintOverDocument (juce::Graphics& g, const KvPixelRect& area) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void documentMouseUp (const juce::MouseEvent& event) override;
    void documentMouseDown (const juce::MouseEvent& event) override;
    void documentMouseDrag (const juce::MouseEvent& event) override;
    void documentMouseEnter (const juce::MouseEvent&) override  { repaintDocument(); }
    void documentMouseExit (const juce::MouseEvent&) override   { repaintDocument(); }
    void paintEdgeHandles (juce::Graphics& g, const KvPixelRect& area, KvPlacement& placement) override;
    bool hitTestPlacements (const KvPoint& documentPoint) override;
    void bringToFront() override {}
    void sendToBack() override {}

    KvPoint buttonPosition (KvFunItem& item, int kind, float size) override;
    virtual bool topEdgeLongEnough (const KvFunItem& item);
    virtual KvFloatBox boundsOfItems (const std::vector<KvFunItem*>& list);
    virtual Layer* findLayerFromItem (const KvFunItem* item);
    virtual KvFunStuffPlacementToolCallback* itemCallback (const KvFunItem* item);
    virtual bool isItemOnSelectedLayer (const KvFunItem* item);
    std::vector<KvFunItem*> items() override;
    virtual Layer* layerOfItem (const KvFunItem* item)         { return findLayerFromItem (item); }
    virtual void paintItemOutline (juce::Graphics& g, const KvPixelRect& area, KvPlacement& item, bool selected,
                                   bool edgeHandles, float opacity, bool dimmed);
    virtual void selectItemLayer (KvFunItem* item, bool add);
    virtual void removeItemLayers();
    virtual void resetItems();
    virtual void commitSelectedItems (bool commit);
    virtual void requestRefresh (const KvFloatBox* box);
    virtual void setToolUIVisible (bool visible);
    virtual void notifySingleSelection();
    void layerChanged (Layer* layer) override;
    virtual void commitNudgedItems (bool commit);

    std::vector<KvFunItem*> itemsOfSelectedLayers();

    //==============================================================================
    /** Where the items come from and who owns the selection; not owned. Without a
        controller no item is collected. */
    KvLayerSelectionController* layersController = nullptr;

    KvFunItem* currentItem = nullptr;
    bool liveUpdates = false;

    /** The placements of the items on the selected layers at the press, each with its item. */
    std::vector<std::pair<KvFunItem*, KvPlacement>> pressPlacements;

    bool nudging = false;
    std::vector<KvFunItem*> nudgedItems;
    std::vector<KvPlacement> nudgePlacements;
    int axisLock = 0;
    KvPlacement itemGroupPlacement, previousItemGroupPlacement;
    KvPoint lastPoint;

private:
    /** Picks the topmost unlocked item of a visible layer under the point, or clears the selection. */
    void pick (const KvPoint& q, bool add);
    void fitGroupToSelection();

    /** Refits the group box when the selection changed behind the tool's back (the panel, Select All). */
    void followSelection();
    std::vector<KvFunItem*> groupSelection;
    bool usable (const KvFunItem* item);
    bool isPickable (const KvFunItem* item) override   { return usable (item); }
    const KvPlacement* pressPlacementOf (const KvFunItem* item) const;
    void settlePendingNudge();
    void forgetUnlisted();

    /** Reports items with their earlier placements to their layers; one snapshot when committing. */
    void reportItems (const std::vector<std::pair<KvFunItem*, KvPlacement>>& list, bool commit);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvLayerFunStuffPlacementTool)
};
