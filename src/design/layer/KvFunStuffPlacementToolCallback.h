#pragma once

#include "foundation/KvFloatBox.h"
#include "foundation/KvPlacement.h"

#include <vector>

namespace juce { class Component; class Graphics; }
class GenericAppDocumentTool;
class KvFunItem;

/**
    The owner of placed items, as the multi-item placement tools see it. Product layers
    answer it with their own placement; the tool reports every change live (commit false)
    and once more when the gesture ends (commit true).
*/
class KvFunStuffPlacementToolCallback
{
public:
    virtual ~KvFunStuffPlacementToolCallback() = default;

    virtual void placementChanged (GenericAppDocumentTool* tool, KvFunItem* item, const KvPlacement& previous,
                                   const KvFloatBox& dirty, bool commit) = 0;
    virtual std::vector<KvFunItem*>& items (GenericAppDocumentTool* tool) = 0;
    virtual void deleteItem (KvFunItem* item) = 0;
    virtual void itemSelected (GenericAppDocumentTool* tool, KvFunItem* item) = 0;
    virtual void resetItem (KvFunItem* item) = 0;
    virtual bool refreshesDocument() = 0;
    virtual void paintOverItems (GenericAppDocumentTool* tool, juce::Graphics& g, juce::Component* documentView) = 0;
};
