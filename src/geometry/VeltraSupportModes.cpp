/*
 * Translates between a sheet's support settings and a single mode number, and moves a sheet from
 * one choice to another. All state lives in the sheet passed in: autoSupports, supportPattern, and
 * the lists bridges and setAsideBridges. applySupportMode decodes a mode and hands over to
 * selectSupportPattern or selectNoSupports, which pass bridges back and forth between the two
 * lists. freezeSupports copies generated bridges into the sheet's own list, where their automatic
 * flag lets a later selectSupportPattern drop them again.
 */
#include "geometry/VeltraSupportModes.h"

namespace VeltraSheetGeometry
{
namespace
{
    struct PatternLabel
    {
        int pattern;
        const char* label;
    };

    constexpr PatternLabel patternLabels[] = {
        { 0,  "Automatic - shortest" },
        { 1,  "Automatic - 1 horizontal" },
        { 2,  "Automatic - 2 horizontal" },
        { 3,  "Automatic - 4 sides" },
        { 4,  "Automatic - 1 vertical" },
        { 5,  "Automatic - 2 vertical" },
        { 10, "Each piece - 1 horizontal" },
        { 11, "Each piece - 2 horizontal" },
        { 12, "Each piece - 1 vertical" },
        { 13, "Each piece - 2 vertical" },
        { 14, "Each piece - 1 horizontal + 1 vertical" },
        { 20, "Automatic - Stronger" },
        { 21, "Automatic - Strong" },
        { 22, "Automatic - Smart" },
    };

    // Goes by the automatic flag alone, which is what separates frozen supports from the user's
    // own bridges in the same list. Order is kept.
    std::vector<VeltraSheetBridge> handDrawn (const std::vector<VeltraSheetBridge>& bridges)
    {
        std::vector<VeltraSheetBridge> kept;

        for (const auto& bridge : bridges)
            if (! bridge.automatic)
                kept.push_back (bridge);

        return kept;
    }

    // One body for both supportJoinAt overloads: the return type follows the constness of the
    // generated list.
    template <typename Sheet, typename Generated>
    auto joinAt (Sheet& sheet, int i, Generated& generated) -> decltype (&generated[0])
    {
        if (i < 0)
            return nullptr;

        const auto index = (size_t) i;

        if (index < sheet.bridges.size())
            return &sheet.bridges[index];

        // The subtraction cannot wrap, since index is at least bridges.size() here. With 3 bridges
        // and 2 generated ones, 3 and 4 reach generated 0 and 1, and 5 gives null.
        if (sheet.autoSupports && index - sheet.bridges.size() < generated.size())
            return &generated[index - sheet.bridges.size()];

        return nullptr;
    }
}

// Switching to a pattern keeps what the user drew (selectSupportPattern); the text must not
// scare them into thinking otherwise.
const char* const editorSupportHelp =
    "Smart: the fewest bridges, sized to each piece. Strong: more bridges, sized to each piece. "
    "Stronger: the most bridges, all full width. Manual: draw your own. "
    "Picking an automatic mode keeps hand-drawn bridges; supports you made editable are laid out anew.";

juce::String supportPatternLabel (int pattern)
{
    for (const auto& entry : patternLabels)
        if (entry.pattern == pattern)
            return entry.label;

    return {};
}

int supportModeForPattern (int pattern) noexcept
{
    // Pattern 0 needs its own number, because 0 + 2 would collide with supportModeManual.
    return pattern == 0 ? supportModeShortest : pattern + 2;
}

int supportMode (const VeltraTextSheet& sheet) noexcept
{
    // Bridges set aside do not count, so a sheet reads as having none after selectNoSupports even
    // though it still stores them. Frozen supports do count as manual.
    if (! sheet.autoSupports)
        return sheet.bridges.empty() ? supportModeNone : supportModeManual;

    return supportModeForPattern ((int) sheet.supportPattern);
}

const std::vector<SupportChoice>& editorSupportChoices()
{
    static const std::vector<SupportChoice> choices {
        { supportModeSmart,    "Automatic - Smart",    editorSupportHelp },
        { supportModeStrong,   "Automatic - Strong",   editorSupportHelp },
        { supportModeStronger, "Automatic - Stronger", editorSupportHelp },
        { 0,                   "",                     "" },
        { supportModeManual,   manualSupportsLabel,    editorSupportHelp },
    };

    return choices;
}

const std::vector<SupportChoice>& sceneSupportChoices()
{
    static const std::vector<SupportChoice> choices {
        { supportModeNone,   "None",
          "No bridges on any sheet, for stickers or vinyl. Hand-drawn bridges come back with Smart or Strong." },
        { supportModeSmart,  "Smart",
          "Automatic bridges on every sheet: the fewest needed, sized to each piece. Hand-drawn bridges stay." },
        { supportModeStrong, "Strong",
          "Automatic bridges on every sheet: more of them, sized to each piece. Hand-drawn bridges stay." },
    };

    return choices;
}

bool applySupportMode (VeltraTextSheet& sheet, int mode)
{
    if (mode == supportModeShortest)
        return selectSupportPattern (sheet, 0);

    // Modes 12 to 16 become patterns 10 to 14, and 22 to 24 become 20 to 22. Modes 3 to 7, which
    // supportModeForPattern gives for patterns 1 to 5, fall through and return false.
    if ((mode >= 12 && mode <= 16) || (mode >= supportModeStronger && mode <= supportModeSmart))
        return selectSupportPattern (sheet, mode - 2);

    if (mode == supportModeNone)
        return selectNoSupports (sheet);

    return false;
}

bool selectSupportPattern (VeltraTextSheet& sheet, int pattern)
{
    auto restored = handDrawn (sheet.setAsideBridges);
    const auto drawn = handDrawn (sheet.bridges);
    restored.insert (restored.end(), drawn.begin(), drawn.end());

    // Once nothing is set aside, equal sizes mean the filter dropped no frozen support. With 3
    // bridges of which 1 is frozen, restored holds 2, so choosing the same pattern again still
    // changes the sheet.
    if (sheet.autoSupports && sheet.supportPattern == pattern
        && sheet.setAsideBridges.empty() && restored.size() == sheet.bridges.size())
        return false;

    sheet.bridges = std::move (restored);
    sheet.setAsideBridges.clear();
    sheet.autoSupports = true;
    sheet.supportPattern = (juce::int32) pattern;
    return true;
}

bool selectNoSupports (VeltraTextSheet& sheet)
{
    if (sheet.bridges.empty() && ! sheet.autoSupports)
        return false;

    // Appended rather than assigned, so bridges set aside earlier survive. Frozen supports go
    // along too; they are filtered out when a pattern is next selected.
    sheet.setAsideBridges.insert (sheet.setAsideBridges.end(), sheet.bridges.begin(), sheet.bridges.end());
    sheet.bridges.clear();
    sheet.autoSupports = false;
    return true;
}

void freezeSupports (VeltraTextSheet& sheet, const std::vector<VeltraSheetBridge>& generated)
{
    // Also keeps a second call from appending the same supports again, since the first one
    // switches autoSupports off.
    if (! sheet.autoSupports)
        return;

    sheet.bridges.insert (sheet.bridges.end(), generated.begin(), generated.end());
    sheet.autoSupports = false;
}

VeltraSheetBridge* supportJoinAt (VeltraTextSheet& sheet, int i, std::vector<VeltraSheetBridge>& generated)
{
    return joinAt (sheet, i, generated);
}

const VeltraSheetBridge* supportJoinAt (const VeltraTextSheet& sheet, int i,
                                        const std::vector<VeltraSheetBridge>& generated)
{
    return joinAt (sheet, i, generated);
}
}
