#pragma once

#include "foundation/KvFloatBox.h"
#include "foundation/KvPlacement.h"
#include "tools/KvTool.h"

#include <functional>
#include <vector>

class KvPlacementTool;
class LayerCallback;
class LayerManager;

/** The owner of the placements a plain placement tool edits (the source picture wizard). */
class KvPlacementToolCallback
{
public:
    virtual ~KvPlacementToolCallback() = default;

    virtual void placementChanged (KvPlacementTool* tool, KvPlacement* placement, const KvTransform& previous, bool commit) = 0;
    virtual std::vector<KvPlacement*> placements (KvPlacementTool* tool) = 0;
    virtual void placementSelected (KvPlacementTool* tool, KvPlacement* placement) = 0;
    virtual bool refreshesDocument (KvPlacementTool* tool) = 0;
    virtual void paintOverPlacements (KvPlacementTool* tool, juce::Graphics& g, GenericAppDocument* view) = 0;
    virtual void deleteSelection (KvPlacementTool* tool) = 0;
    virtual void editButtonPressed (KvPlacementTool* tool, KvPlacement* placement) = 0;
    virtual void deleteButtonPressed (KvPlacementTool* tool, KvPlacement* placement) = 0;
    virtual void duplicateButtonPressed (KvPlacementTool* tool, KvPlacement* placement) = 0;
    virtual KvPoint minimumSize() = 0;
};

/** An object offered each nudged placement; the first that takes it ends the offer. */
class KvPlacementToolClient
{
public:
    virtual ~KvPlacementToolClient() = default;
    virtual bool offerPlacement (KvPlacement* placement, const KvTransform& before) = 0;

    KvPlacementTool* tool = nullptr;
};

/**
    The canvas tool that selects placed quads and nudges them with the arrow keys: it draws
    their outlines, handles and buttons over the document and tells its client of every
    selection and change; a keyboard move is committed one second after the last key is
    let go. The multi-item tools derive from it and replace its painting and mouse
    handling; its boxes, nudge timer and drawing helpers serve them all.
*/
class KvPlacementTool : public KvTool
{
public:
    KvPlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down);
    ~KvPlacementTool() override;

    static constexpr int nudgeTimerId = 10081;
    static constexpr int nudgeCommitMs = 1000;
    /** View pixels within which a handle or button answers the pointer. */
    static constexpr float handleReach = 15.0f;

    //==============================================================================
    void setToolActive (bool active) override;
    void timerCallback (int timerId) override;
    void paintOverDocument (juce::Graphics& g, const KvPixelRect& area) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void documentMouseMove (const juce::MouseEvent& event) override;
    void documentMouseUp (const juce::MouseEvent& event) override;
    void documentMouseDown (const juce::MouseEvent& event) override;
    void documentMouseDrag (const juce::MouseEvent& event) override;

    virtual void placementsChanged();
    virtual void paintPlacement (juce::Graphics& g, const KvPixelRect& area, KvPlacement& placement, bool withHandles, float opacity);
    virtual void paintEdgeHandles (juce::Graphics& g, const KvPixelRect& area, KvPlacement& placement);
    virtual void paintRotationHandle (juce::Graphics& g, const KvPixelRect& area, KvPlacement& placement);
    virtual void paintButtonHandles (juce::Graphics& g, const KvPixelRect& area, KvPlacement& placement);
    virtual KvPoint buttonHandlePosition (KvPlacement& placement, int kind);
    virtual void selectPlacement (KvPlacement* placement, bool toggle);
    virtual std::vector<KvPlacement*> selectedPlacements();
    virtual KvFloatBox boundsOfPlacements (const std::vector<KvPlacement*>& list);
    virtual bool hitTestPlacements (const KvPoint& documentPoint);
    virtual void registerClient (KvPlacementToolClient* client);

    //==============================================================================
    /** What a press of the plain tool does: a corner (0-3) scales and turns, an edge
        resizes, a band selects, a button press waits for its release. */
    enum PressMode
    {
        pressMove = 5,
        pressNothing = 10,
        pressEdgeTop = 20,
        pressEdgeBottom = 21,
        pressEdgeRight = 22,
        pressEdgeLeft = 23,
        pressBand = 50,
        pressEditButton = 100,
        pressDeleteButton = 101,
        pressDuplicateButton = 102
    };

    /** View pixels within which a single placement's delete button beats its corners. */
    static constexpr float deleteButtonReach = 7.5f;
    /** View pixels within which the group box's delete button beats everything. */
    static constexpr float groupDeleteButtonReach = 7.0f;
    /** Corners of a group box nearer than this (view pixels) let its centre compete. */
    static constexpr float smallGroupDiagonal = 50.0f;

    //==============================================================================
    // Helpers shared by the placement tools.

    /** The scale factor a corner drag step applies: the ratio of the pointer's distances
        from the centre, held at 1 where it would shrink the larger side below three handle
        reaches or where a distance is too short to divide by. */
    static float cornerScaleFactor (float radius, float previous, float largerSide, float zoom);

    /** Radii below this (document pixels) are never divided by. */
    static constexpr float minimumRadius = 1.0e-3f;

    /** Whether the placement holds only finite numbers; nothing else is reported to clients. */
    static bool isFinitePlacement (const KvPlacement& placement);

    /** The placement's bounding box in document pixels. */
    static KvFloatBox boxOf (const KvTransform& placement)     { return KvFloatBox::of (placement.pixelBounds()); }

    /** Fits a placement around a box: centred, size trunc(side + 1), orientation 0. */
    static void fitPlacementToBox (KvPlacement& placement, const KvFloatBox& box, bool selectAllCentre = false);

    float viewZoom() const;
    KvPoint toView (const KvPoint& documentPoint) const;
    KvPoint toDocument (const KvPoint& viewPoint) const;
    KvPoint viewHandle (const KvTransform& placement, int handle) const  { return toView (placement.handlePoint (handle)); }
    juce::Rectangle<int> viewRectOf (const KvFloatBox& box) const;

    /** Repaints the view over a document box, one pixel wider and taller. */
    void repaintBox (const KvFloatBox& box);

    /** Asks the main component for a preview of the box; null for the whole canvas. */
    virtual void requestPreviewUpdate (const KvFloatBox* box);

    /** A grey disc with a lighter one on it, the handle every placement tool draws. */
    static void paintHandleCircle (juce::Graphics& g, KvPoint at, float outer = 12.0f, float inner = 10.0f,
                                   juce::Colour fill = juce::Colours::white);

    /** Lines through the corners 0, 2, 3, 1 in view pixels. */
    juce::Path viewOutline (const KvTransform& placement) const;

    //==============================================================================
    KvPlacement groupPlacement, dragGroup, pressGroup;
    int selectedIndex = 0;
    float pressAspect = 0.0f;
    KvPoint pressPoint, lastPointerPosition, currentPoint, grabOffset;
    float grabDistance = 0.0f, pressOrientation = 0.0f, pressAngle = 0.0f;
    int dragMode = 10;
    bool pinchActive = false;
    KvPlacement savedPlacement, dragPlacement;
    std::vector<KvTransform> pressSnapshots;

    /** The client of a plain placement tool; the multi-item tools leave it unset. */
    KvPlacementToolCallback* placementCallback = nullptr;

    bool nudgePending = false;
    int nudgeCount = 0;
    std::vector<KvTransform> nudgeStartStates;
    std::vector<KvPlacement*> nudgedPlacements;
    std::vector<KvPlacementToolClient*> clients;
    KvPlacement* hoverPlacement = nullptr;
    KvPoint bandCorner;

    bool editButtonEnabled = false;
    bool deleteButtonEnabled = false;
    bool duplicateButtonEnabled = false;
    bool rubberBandSelect = false;
    bool multiSelect = true;
    bool groupAsPlacement = false;
    bool edgeHandlesEnabled = true;
    bool outlineHoverPlacement = false;
    bool outlineSelectedInGroup = true;
    bool emptyClickTogglesSelection = false;

    /** Where previews are asked for and undo snapshots taken; not owned, may be null. */
    LayerManager* layerManager = nullptr;
    LayerCallback* layerCallback = nullptr;

protected:
    std::vector<KvPlacement*> placementList();
    void refitGroup (bool selectAllCentre = false);
    void paintRubberBand (juce::Graphics& g, const KvFloatBox& band);

    /** Whether the pointer acts on the selection: with several selected, on the group box's
        corners (its delete button too when asked), inside it, or on its edges when it is drawn
        as a placement; with one, on its corners, its edges, an enabled button or inside it. */
    bool hitsSelection (const KvPoint& documentPoint, size_t selectedCount, KvPlacement* single, KvPlacement& group,
                        const std::function<KvPoint (KvPlacement&, int)>& buttonAt, bool groupDeleteButton);

    /** The step of the next arrow key: 5 once 20 presses came since the last release. */
    float nextNudgeStep();

    /** The direction of an arrow key, or none for any other key. */
    static bool arrowDirection (const juce::KeyPress& key, float& dx, float& dy);

    /** Offers a changed placement to the registered clients until one takes it. */
    void offerToClients (KvPlacement* placement, const KvTransform& before);

    // Mouse editing of the plain tool.
    bool singlePress (const std::vector<KvPlacement*>& list);
    void groupPress (const std::vector<KvPlacement*>& list, bool command);
    void clickToSelect (const std::vector<KvPlacement*>& list, bool command);
    void emptyClick (const std::vector<KvPlacement*>& list);
    void singleDrag (KvPlacement& placement, const KvPoint& p, bool shift);
    void groupDrag (const std::vector<KvPlacement*>& selected, const KvPoint& p, bool shift);
    void releaseBand (const std::vector<KvPlacement*>& list, bool command);
    KvPoint minimumHandleSize();
    int activePointerCount() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvPlacementTool)
};
