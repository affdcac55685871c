#pragma once

#include "design/layer/KvFunItem.h"
#include "editor/VeltraDesignEditor.h"
#include "tools/VeltraSheetPlacementTool.h"

/**
    The editor's item tool: shows the selected design items to the sheet placement tool
    as one box and maps every change of the box back onto them. One item's box is its own
    quad; several share their axis-aligned bounding box, which scales only proportionally.
    The box lives in the canvas's virtual document pixels, the items in sheet fractions.
*/
class VeltraDesignEditor::ItemPlacementTool : public VeltraSheetPlacementTool,
                                              public VeltraSheetPlacementToolCallback
{
public:
    explicit ItemPlacementTool (Canvas& owner);
    ~ItemPlacementTool() override;

    /** Captures the editor's selection and fits the box to it; also keeps the canvas's
        document mapping equal to its sheet rectangle. */
    void syncGroupBox();
    /** Offers a press to the sheet tool; true when it took it (a handle, a button or a move). */
    bool pressItemTool (const juce::MouseEvent& event);
    /** Maps the change of the box since the capture onto the captured items; with commit
        an undo step follows, changed or not. */
    void applyGroupTransform (bool commit);

    void documentMouseDrag (const juce::MouseEvent& event) override;
    void repaintArea (const KvFloatBox& area, bool live) override;

    void placementChanged (GenericAppDocumentTool* tool, KvFunItem* item, const KvPlacement& previous,
                           const KvFloatBox& dirty, bool commit) override;
    std::vector<KvFunItem*>& items (GenericAppDocumentTool* tool) override;
    void deleteItem (KvFunItem* item) override;
    void itemSelected (GenericAppDocumentTool*, KvFunItem*) override {}
    void resetItem (KvFunItem*) override {}
    bool refreshesDocument() override                       { return false; }
    void paintOverItems (GenericAppDocumentTool*, juce::Graphics&, juce::Component*) override {}

    using KvFunStuffPlacementTool::items;

    /** One captured item: where it stood in the list, its id and its placement (sheet fractions). */
    struct Capture
    {
        int index = -1;
        juce::String id;
        KvPlacement placement;
    };

    /** Millimetres a box side is widened to at least, so that it can still be scaled. */
    static constexpr double minimumBoxMM = 0.001;

    Canvas& canvas;
    KvFunItem groupBox;
    KvPlacement lastApplied, capturedBox;
    std::vector<Capture> captured;
    std::vector<KvFunItem*> boxList;
    juce::Point<int> lastDragPosition;
    bool groupActive = false;
    bool multiItem = false;

private:
    VeltraDesignEditor& editor();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ItemPlacementTool)
};
