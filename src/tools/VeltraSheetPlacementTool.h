#pragma once

#include "tools/KvFunStuffPlacementTool.h"

/**
    The owner of the items a sheet placement tool edits. It answers the same operations
    as the multi-item tool's client: the list by reference (the tool reorders and appends
    to it), every change live and once committed, deletes, resets and selections.
*/
class VeltraSheetPlacementToolCallback : public KvFunStuffPlacementToolCallback
{
};

/**
    Moves, resizes, turns, duplicates, locks and deletes the items a client lends it, as
    the multi-item tool does, with what a sheet of material needs on top: a knob 35 view
    pixels below the item to turn it while corners resize it, edge handles on edges long
    enough on screen, buttons drawn inside the top edge when edges have handles, aspect
    locks for corner drags, a switch to let moved centres leave the document, and every
    refresh sent through repaintArea(), which a client's subclass may take over.

    The press item of the multi-item tool is the current item here, and its previous
    radius the distance from the centre at the press.
*/
class VeltraSheetPlacementTool : public KvFunStuffPlacementTool
{
public:
    VeltraSheetPlacementTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down);
    ~VeltraSheetPlacementTool() override;

    /** View pixels between buttons, and how far inside the top edge they sit with edge handles. */
    static constexpr float buttonSpacing = 34.0f;
    static constexpr float edgeHandleInset = -34.0f;
    /** View pixels an edge needs on screen before it gets a handle. */
    static constexpr float edgeHandleLength = 40.0f;
    /** View pixels the knob hangs beyond the bottom edge. */
    static constexpr float sheetKnobReach = 35.0f;

    /** Asks for the area (document pixels) to be refreshed; live while a gesture runs. */
    virtual void repaintArea (const KvFloatBox& area, bool live);

    /** The view point of button kind: 0 delete, 1 edit or lock, 2 duplicate, 3 the top
        edge's middle, 4 reset on the bottom edge's middle (never inset). */
    KvPoint handlePosition (KvFunItem& item, GenericAppDocument* view, int kind, float spacing, float inset);

    /** Edge handles need showEdgeHandles, no corner scaling or aspect lock, and 40 view
        pixels of the edge that carries them: the width for top and bottom, the height for
        left and right. */
    bool edgeLongEnoughForHandle (KvFunItem& item, int edge) override;

    KvPoint buttonPosition (KvFunItem& item, int kind, float size) override;
    bool cornerKeepsAspect (bool shiftDown) override;
    bool keepsCentreInDocument() override                  { return keepCentreInDocument; }
    void refreshArea (const KvFloatBox* box, bool live) override;

    /** The client: set it through the multi-item tool's callback, as a sheet callback. */
    void setSheetCallback (VeltraSheetPlacementToolCallback* client)    { callback = client; }

    bool keepAspectByDefault = false;
    bool alwaysKeepAspect = false;
    bool showEdgeHandles = false;
    bool keepCentreInDocument = true;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraSheetPlacementTool)
};
