/*
 * Stores the sheet settings in a property set and reads them back. Scalars have one key each,
 * while openings and the two bridge lists are written as a count plus indexed keys. Loading uses
 * the same key names, supplies a default for each value, limits most of the measurements and
 * replaces the lists. Both bridge lists share the same helpers and differ only in their key
 * prefix, so a change to a key must be made on the saving and the loading side together.
 */
#include "design/VeltraTextSheet.h"
#include "design/VeltraDesignKeys.h"

using namespace VeltraDesignKeys;

namespace
{
    // These limits apply on loading only; saving writes whatever the fields hold, so a value
    // outside them comes back changed.
    constexpr double maxBorderMM = 100.0;
    constexpr double minBridgeMM = 0.25, maxBridgeMM = 50.0;
    constexpr double minBridgeWidth = 0.1, maxBridgeWidth = 1.0;

    // Writes the entries without their count. The caller must store the count under the key that
    // loadBridges is given, or the entries won't be found again.
    void saveBridges (KvPropertySet& set, const char* prefix, const std::vector<VeltraSheetBridge>& bridges)
    {
        for (size_t i = 0; i < bridges.size(); ++i)
            VeltraTextSheet::saveBridge (set, prefix, (int) i, bridges[i], true);
    }

    // Replaces the list rather than adding to it. Indices from the stored count upwards are
    // ignored, so leftover keys of a longer list do no harm.
    void loadBridges (const KvPropertySet& set, const char* countKey, const char* prefix,
                      std::vector<VeltraSheetBridge>& bridges)
    {
        bridges.clear();
        auto count = readCount (set, countKey);

        for (int i = 0; i < count; ++i)
            bridges.push_back (VeltraTextSheet::loadBridge (set, prefix, i, true));
    }
}

// Patterns 0 to 5, 10 to 14 and 20 to 22 pass unchanged. Of the rest, 6 becomes 3 and everything
// else becomes 0, so 14 stays 14 but 15 or -1 gives 0.
juce::int32 VeltraTextSheet::mapStoredSupportPattern (int stored) noexcept
{
    if ((stored >= 0 && stored <= 5) || (stored >= 10 && stored <= 14) || (stored >= 20 && stored <= 22))
        return stored;

    return stored == 6 ? 3 : 0;
}

// The caller must pass the same withAutomatic to loadBridge: without it no flag is written, and
// the flag can't be recovered from the other keys.
void VeltraTextSheet::saveBridge (KvPropertySet& set, const char* prefix, int index,
                                  const VeltraSheetBridge& bridge, bool withAutomatic)
{
    set.setString (listKey (prefix, index, "X1"), numberText (bridge.x1, 15));
    set.setString (listKey (prefix, index, "Y1"), numberText (bridge.y1, 15));
    set.setString (listKey (prefix, index, "X2"), numberText (bridge.x2, 15));
    set.setString (listKey (prefix, index, "Y2"), numberText (bridge.y2, 15));

    if (withAutomatic)
        set.setBool (listKey (prefix, index, "Automatic"), bridge.automatic);

    set.setString (listKey (prefix, index, "Width"), numberText (bridge.width, 9));
}

// Missing ends read as 0 and a missing width as 1, the upper limit. Without withAutomatic the
// bridge counts as automatic, whereas a flag that is expected but absent reads as false.
VeltraSheetBridge VeltraTextSheet::loadBridge (const KvPropertySet& set, const char* prefix, int index,
                                               bool withAutomatic)
{
    VeltraSheetBridge bridge;
    bridge.x1 = readFloat (set, listKey (prefix, index, "X1"), 0.0f);
    bridge.y1 = readFloat (set, listKey (prefix, index, "Y1"), 0.0f);
    bridge.x2 = readFloat (set, listKey (prefix, index, "X2"), 0.0f);
    bridge.y2 = readFloat (set, listKey (prefix, index, "Y2"), 0.0f);
    bridge.automatic = withAutomatic ? set.getBoolValue (listKey (prefix, index, "Automatic"), false) : true;
    bridge.width = (float) readClamped (set, listKey (prefix, index, "Width"), 1.0, minBridgeWidth, maxBridgeWidth);
    return bridge;
}

void VeltraTextSheet::saveToPropertySet (KvPropertySet& set) const
{
    set.setBool ("TextSheet", sheet);
    set.setBool ("TextCutout", cutout);
    set.setBool ("TextAutoSupports", autoSupports);
    set.setInt ("TextSupportPattern", supportPattern);
    // The single border key takes the largest side: borders of 2, 5, 3 and 4 store 5. Loading
    // needs it only for a side that has no key of its own.
    set.setDouble ("TextBorderMM", (float) juce::jmax (borderLeftMM, borderTopMM, borderRightMM, borderBottomMM));
    set.setDouble ("TextBridgeMM", (float) bridgeMM);
    set.setDouble ("TextLineSpacing", (float) lineSpacing);
    set.setDouble ("TextBorderLeftMM", (float) borderLeftMM);
    set.setDouble ("TextBorderTopMM", (float) borderTopMM);
    set.setDouble ("TextBorderRightMM", (float) borderRightMM);
    set.setDouble ("TextBorderBottomMM", (float) borderBottomMM);
    set.setInt ("TextOpeningCount", (int) openings.size());
    set.setInt ("TextBridgeCount", (int) bridges.size());

    for (size_t i = 0; i < openings.size(); ++i)
    {
        auto& opening = openings[i];
        set.setBool (listKey ("TextOpening", (int) i, "Ellipse"), opening.ellipse);
        set.setDouble (listKey ("TextOpening", (int) i, "X"), opening.x);
        set.setDouble (listKey ("TextOpening", (int) i, "Y"), opening.y);
        set.setDouble (listKey ("TextOpening", (int) i, "W"), opening.w);
        set.setDouble (listKey ("TextOpening", (int) i, "H"), opening.h);
    }

    saveBridges (set, "TextBridge", bridges);
    set.setInt ("TextSetAsideBridgeCount", (int) setAsideBridges.size());
    saveBridges (set, "TextSetAsideBridge", setAsideBridges);
}

// Overwrites every stored field, so nothing of the previous settings remains except unitScale,
// which has no key and keeps its value.
void VeltraTextSheet::loadFromPropertySet (const KvPropertySet& set)
{
    // An absent key means no sheet here, although a newly constructed VeltraTextSheet has the flag
    // set.
    sheet = set.getBoolValue ("TextSheet", false);
    cutout = set.getBoolValue ("TextCutout", false);
    autoSupports = set.getBoolValue ("TextAutoSupports", true);
    supportPattern = mapStoredSupportPattern (set.getIntValue ("TextSupportPattern", 0));

    // Must be read before the four sides, as it is their default. A set holding only TextBorderMM
    // = 6 gives 6 on every side; with TextBorderLeftMM = 2 added, just the left side differs.
    auto border = readClamped (set, "TextBorderMM", 4.0, 0.0, maxBorderMM);
    bridgeMM = readClamped (set, "TextBridgeMM", 1.5, minBridgeMM, maxBridgeMM);
    lineSpacing = readClamped (set, "TextLineSpacing", 1.15, VeltraTextSheet::minLineSpacing, VeltraTextSheet::maxLineSpacing);
    borderLeftMM = readClamped (set, "TextBorderLeftMM", border, 0.0, maxBorderMM);
    borderTopMM = readClamped (set, "TextBorderTopMM", border, 0.0, maxBorderMM);
    borderRightMM = readClamped (set, "TextBorderRightMM", border, 0.0, maxBorderMM);
    borderBottomMM = readClamped (set, "TextBorderBottomMM", border, 0.0, maxBorderMM);

    openings.clear();
    auto openingCount = readCount (set, "TextOpeningCount");

    for (int i = 0; i < openingCount; ++i)
    {
        VeltraSheetOpening opening;
        opening.ellipse = set.getBoolValue (listKey ("TextOpening", i, "Ellipse"), false);
        opening.x = readFloat (set, listKey ("TextOpening", i, "X"), 0.0f);
        opening.y = readFloat (set, listKey ("TextOpening", i, "Y"), 0.0f);
        // Sizes have a floor of zero, while positions are read without a limit.
        opening.w = readAtLeast (set, listKey ("TextOpening", i, "W"), 0.0f, 0.0f);
        opening.h = readAtLeast (set, listKey ("TextOpening", i, "H"), 0.0f, 0.0f);
        openings.push_back (opening);
    }

    loadBridges (set, "TextBridgeCount", "TextBridge", bridges);
    loadBridges (set, "TextSetAsideBridgeCount", "TextSetAsideBridge", setAsideBridges);
}
