/*
 * Stores the bridges found by a solve in a property set and reads them back, one numbered entry
 * for each bridge behind a count. Loading replaces the bridges and the internal support count
 * already held.
 */
#include "design/VeltraSheetResult.h"
#include "design/VeltraDesignKeys.h"
#include "design/VeltraTextSheet.h"

using namespace VeltraDesignKeys;

void VeltraSheetResult::saveBridgesToPropertySet (KvPropertySet& set, bool solved) const
{
    // A count of -1 means not solved, while 0 means solved without needing a bridge; loading tells
    // the two apart by the sign.
    set.setInt ("DesignSolvedBridgeCount", solved ? (int) solvedBridges.size() : -1);
    set.setInt ("DesignInternalSupports", internalSupports);

    if (! solved)
        return;

    for (size_t i = 0; i < solvedBridges.size(); ++i)
        VeltraTextSheet::saveBridge (set, "DesignSolvedBridge", (int) i, solvedBridges[i], false);
}

bool VeltraSheetResult::loadBridgesFromPropertySet (const KvPropertySet& set)
{
    solvedBridges.clear();
    internalSupports = set.getIntValue ("DesignInternalSupports", 0);
    auto count = set.getIntValue ("DesignSolvedBridgeCount", -1);

    if (count < 0)
        return false;

    count = juce::jmin (count, maxListEntries);

    for (int i = 0; i < count; ++i)
        solvedBridges.push_back (VeltraTextSheet::loadBridge (set, "DesignSolvedBridge", i, false));

    return true;
}
