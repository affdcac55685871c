// Design records as a project keeps them, then the cut sheet built from what loaded.
// One binary property set holds the design's keys and the stored solution; each value
// "Item<i>" holds an item's set as XML text. The build is cancelled after a bounded time,
// as the editor's background build would be.
#include "VeltraFuzz.h"

#include "design/VeltraDesign.h"
#include "design/VeltraDesignItem.h"
#include "design/VeltraSheetResult.h"
#include "design/VeltraTextSheet.h"
#include "foundation/KvPropertySet.h"
#include "geometry/VeltraDesignSheet.h"

#include <stdexcept>

namespace
{
    /** Items tried per input: enough to combine several, few enough to stay fast. */
    constexpr int maxFuzzedItems = 8;
    constexpr double buildBudgetMs = 500.0;
}

int veltraFuzzGeometryDesignSheet (const std::uint8_t* data, std::size_t size)
{
    VeltraSheetGeometry::installDesignServices();

    KvPropertySet set;
    juce::MemoryInputStream in (data, size, false);
    set.readFromStream (in);

    VeltraDesign design;
    design.loadFromPropertySet (set);

    VeltraTextSheet textSheet;
    textSheet.loadFromPropertySet (set);

    VeltraSheetResult stored;
    stored.loadBridgesFromPropertySet (set);

    for (int i = 0; i < maxFuzzedItems; ++i)
    {
        const auto xml = KvPropertySet::parseXmlText (set.getValue ("Item" + juce::String (i)));
        if (xml == nullptr)
            continue;

        KvPropertySet itemSet;
        itemSet.restoreFromXml (*xml);

        VeltraDesignItem item;
        item.loadFromPropertySet (itemSet, false);
        design.items.push_back (item);
    }

    VeltraSheetGeometry::SolvedSupports solved;
    solved.bridges = stored.solvedBridges;
    solved.internalSupports = stored.internalSupports;

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto cancel = [start] { return juce::Time::getMillisecondCounterHiRes() - start > buildBudgetMs; };

    for (const bool withSupports : { true, false })
    {
        try
        {
            VeltraSheetGeometry::buildDesignSheet (design, cancel, withSupports,
                                                   withSupports ? &solved : nullptr, &stored.solvedBridges);
        }
        catch (const std::runtime_error&)
        {
            // Cancelled, or a failed boolean operation: the messages the editor shows.
        }
    }

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzGeometryDesignSheet)
