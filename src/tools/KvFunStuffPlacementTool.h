#pragma once

#include "design/layer/KvFunItem.h"
#include "design/layer/KvFunStuffPlacementToolCallback.h"
#include "tools/KvPlacementTool.h"

/**
    Edits the ordered list of placed items its client lends it: outlines every item, puts
    corner handles and image buttons on the selected one, moves it, scales and turns it
    about its centre by a corner, and deletes, duplicates, locks, edits or resets it with
    the buttons. Every change goes to the client live and once more, committed, at the
    release. The list order is paint order, so hit tests run from the last item down.
*/
class KvFunStuffPlacementTool : public KvPlacementTool
{
public:
    KvFunStuffPlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down);
    ~KvFunStuffPlacementTool() override;

    /** Side of a button in view pixels, as buttonPosition() lays them out. */
    static constexpr float buttonSize = 34.0f;
    /** View pixels the top edge needs before the edit, lock and duplicate buttons show. */
    static constexpr float longTopEdge = 110.0f;
    /** Document pixels a duplicate lands right of and below its source. */
    static constexpr float duplicateOffset = 30.0f;

    enum Mode
    {
        modePick = 0,
        modeMove = 1,
        modeHandle = 2,
        modeEdit = 10,
        modeDuplicate = 11,
        modeReset = 12,
        modeLock = 20,
        modeDelete = 666
    };

    void setToolActive (bool active) override;
    void paintOverDocument (juce::Graphics& g, const KvPixelRect& area) override;
    void documentMouseUp (const juce::MouseEvent& event) override;
    void documentMouseMove (const juce::MouseEvent& event) override;
    void documentMouseDown (const juce::MouseEvent& event) override;
    void documentMouseDrag (const juce::MouseEvent& event) override;
    void documentMouseEnter (const juce::MouseEvent&) override {}
    void documentMouseExit (const juce::MouseEvent&) override {}

    virtual void bringToFront();
    virtual void sendToBack();
    virtual void selectItem (KvFunItem* item);

    /** The items being edited, in paint order; the client's list here. */
    virtual std::vector<KvFunItem*> items();

    /** The view point of a button: 0 on the top edge, 1 and 2 either side of it, 3 the top
        edge's middle, 4 the bottom edge's middle. */
    virtual KvPoint buttonPosition (KvFunItem& item, int kind, float size);

    /** Whether the item is still in the list; pointers kept across events are checked with it. */
    bool isListed (const KvFunItem* item);

    /** Whether edge handle 0 top, 1 bottom, 2 left or 3 right is offered; none here. */
    virtual bool edgeLongEnoughForHandle (KvFunItem& item, int edge)   { juce::ignoreUnused (item, edge); return false; }

    /** Whether a corner drag (without cornerScaleRotate) keeps the aspect; Shift does here. */
    virtual bool cornerKeepsAspect (bool shiftDown)                      { return shiftDown; }

    /** Whether a move that would put the centre outside the document is refused. */
    virtual bool keepsCentreInDocument()                                { return true; }

    /** Where a press (live), drag step (live), release or duplicate asks for the document to
        be refreshed; null for the whole document. The main component's preview here. */
    virtual void refreshArea (const KvFloatBox* box, bool live)        { juce::ignoreUnused (live); requestPreviewUpdate (box); }

    KvFunStuffPlacementToolCallback* callback = nullptr;
    KvFunItem* pressItem = nullptr;
    KvFunItem* hoverItem = nullptr;
    int grabbedHandle = 0;
    float previousRadius = 0.0f;

    bool bringToFrontOnSelect = false;
    bool highlightHover = true;
    bool outlineAllItems = true;
    bool paintWhilePreviewPending = true;
    bool cornerScaleRotate = true;

    /** View pixels the rotation knob hangs beyond the item's bottom edge. */
    float knobReach = 25.0f;
    /** Document pixels a handle drag leaves of a side at least. */
    static constexpr float minimumHandleSide = 15.0f;

protected:
    /** The pointer's position in view and document pixels. */
    KvPoint viewPointOf (const juce::MouseEvent& event) const   { return KvPoint::at (event.position.x, event.position.y); }
    KvPoint documentPointOf (const juce::MouseEvent& event) const { return toDocument (viewPointOf (event)); }

    /** Places button kind around a base point, the others along a unit vector from it; the
        bottom button (4) sits at the middle of the bottom edge. */
    KvPoint layOutButton (KvFunItem& item, int kind, float size, const KvPoint& base, const KvPoint& along);

    /** The knob that turns an item when corners only scale it, in view pixels. */
    KvPoint rotationKnob (const KvFunItem& item) const;

    /** Paints the item's outline in view pixels. */
    void strokeOutline (juce::Graphics& g, const KvFunItem& item, float width, juce::Colour colour);

    /** Whether the pointer count or a pinch keeps item editing off. */
    bool pointersBlockEditing();

    void duplicatePressItem();

    /** One corner-drag step about the placement's centre: scales it by cornerScaleFactor()
        and, unless the orientation is kept, turns it by the pointer's angle since the press.
        A step that would leave a number non-finite is taken back. */
    void scaleTurnStep (KvPlacement& target, const KvPoint& documentPoint, bool keepOrientation);

    /** The topmost item under the point that may be picked, unlocked first; locked ones only
        when allowed and nothing else is there. */
    KvFunItem* itemAt (const std::vector<KvFunItem*>& list, const KvPoint& documentPoint, bool allowLocked);

    /** Whether an item takes part in picking and hover; all of them here. */
    virtual bool isPickable (const KvFunItem* item)   { juce::ignoreUnused (item); return true; }

    /** Moves the selected item to the end (front) or the start (back) of the client's list. */
    void moveSelectedItem (bool toFront);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvFunStuffPlacementTool)
};
