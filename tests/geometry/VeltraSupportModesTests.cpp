/*
 * Checks the rules that turn a sheet's support state into one mode number and back. That state is
 * the automatic switch, the pattern number, the sheet's own bridges and the bridges set aside.
 * Small builders make sheets whose bridges are told apart by their start x, and tables of cases
 * then run the selecting, clearing, freezing and lookup calls on copies of them. Selecting none
 * moves bridges to the set-aside list, and selecting a pattern brings the hand-drawn ones back and
 * drops the automatic ones. Freezing stores generated bridges in the sheet, still marked
 * automatic, so a later selection can drop them again.
 */
#include <gtest/gtest.h>

#include "geometry/VeltraSupportModes.h"

using namespace VeltraSheetGeometry;

namespace
{
    // The start x serves as the bridge's identity in these tests. It is stored exactly as passed,
    // so tests can compare it with a float literal without a tolerance; x2 is computed, so bridge
    // (0.1f, ...) runs from 0.1 to about 0.2.
    VeltraSheetBridge bridge (float x, bool automatic)
    {
        VeltraSheetBridge b;
        b.x1 = x;
        b.y1 = 0.25f;
        b.x2 = x + 0.1f;
        b.y2 = 0.75f;
        // In a sheet's own list this flag marks a frozen bridge, one that was generated; false
        // stands for a hand-drawn one.
        b.automatic = automatic;
        return b;
    }

    // Keeps the list's order, so comparing the result checks which bridges are left and also how
    // they are arranged.
    std::vector<float> startsOf (const std::vector<VeltraSheetBridge>& bridges)
    {
        std::vector<float> starts;

        for (const auto& b : bridges)
            starts.push_back (b.x1);

        return starts;
    }

    // The lists are taken by value and moved in, so each sheet owns its bridges and the same
    // literals can be used for several sheets.
    VeltraTextSheet sheetWith (bool autoSupports, int pattern,
                               std::vector<VeltraSheetBridge> bridges,
                               std::vector<VeltraSheetBridge> setAside = {})
    {
        VeltraTextSheet sheet;
        sheet.autoSupports = autoSupports;
        sheet.supportPattern = pattern;
        sheet.bridges = std::move (bridges);
        sheet.setAsideBridges = std::move (setAside);
        return sheet;
    }

    // Compares just the four fields that the support calls are tested on; a change to another
    // field of the sheet would go unnoticed here.
    bool sameSupports (const VeltraTextSheet& a, const VeltraTextSheet& b)
    {
        return a.autoSupports == b.autoSupports && a.supportPattern == b.supportPattern
            && a.bridges == b.bridges && a.setAsideBridges == b.setAsideBridges;
    }
}

// With the switch on, the mode is the pattern plus 2, so pattern 22 gives 24. Pattern 0 is the
// exception and gives 1, because 0 + 2 would collide with manual. With the switch off the pattern
// is ignored: no bridges gives 100, and one or more gives 2.
TEST (VeltraSupportModes, ModeOfASheet)
{
    struct Case { bool autoSupports; int pattern; size_t bridges; int mode; };
    const Case cases[] = {
        { false, 0,  0, 100 },
        { false, 22, 0, 100 },
        { false, 0,  1, 2 },
        { false, 21, 3, 2 },
        { true,  0,  0, 1 },
        { true,  0,  2, 1 },
        { true,  1,  0, 3 },
        { true,  5,  0, 7 },
        { true,  10, 0, 12 },
        { true,  14, 0, 16 },
        { true,  20, 0, 22 },
        { true,  21, 1, 23 },
        { true,  22, 0, 24 },
    };

    for (const auto& c : cases)
    {
        // The round brackets ask for c.bridges copies of one bridge, and a count of 0 gives an
        // empty list. Only the number matters to the mode, so identical copies will do.
        std::vector<VeltraSheetBridge> bridges (c.bridges, bridge (0.1f, false));
        EXPECT_EQ (supportMode (sheetWith (c.autoSupports, c.pattern, bridges)), c.mode)
            << c.autoSupports << " " << c.pattern << " " << c.bridges;
    }
}

// The numbers run in three groups, 0 to 5, 10 to 14 and 20 to 22. The rows with an empty label sit
// just outside those groups, so a group that grows or shifts by one shows up here.
TEST (VeltraSupportModes, PatternLabels)
{
    struct Case { int pattern; const char* label; };
    const Case cases[] = {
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
        { 6,  "" },
        { 9,  "" },
        { 15, "" },
        { 23, "" },
        { -1, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (supportPatternLabel (c.pattern), juce::String (c.label)) << c.pattern;

    // EXPECT_STREQ compares the characters; EXPECT_EQ on two char pointers would compare
    // addresses.
    EXPECT_STREQ (manualSupportsLabel, "Manual supports");
}

// Pins the order of both choosers as well as their content, since the entries are compared by
// position.
TEST (VeltraSupportModes, ChooserEntries)
{
    struct Entry { int mode; const char* label; };
    // The entry with mode 0 and an empty label holds a place between the automatic modes and
    // manual. Applying mode 0 to a sheet changes nothing, as the table for applySupportMode shows.
    const Entry editor[] = {
        { 24, "Automatic - Smart" }, { 23, "Automatic - Strong" }, { 22, "Automatic - Stronger" },
        { 0, "" }, { 2, "Manual supports" },
    };
    const Entry scene[] = { { 100, "None" }, { 24, "Smart" }, { 23, "Strong" } };

    // An assertion, not an expectation: the loop indexes the chooser by the expected size and
    // would read past its end if the chooser were shorter.
    ASSERT_EQ (editorSupportChoices().size(), std::size (editor));
    for (size_t i = 0; i < std::size (editor); ++i)
    {
        EXPECT_EQ (editorSupportChoices()[i].mode, editor[i].mode) << i;
        EXPECT_STREQ (editorSupportChoices()[i].label, editor[i].label) << i;
    }

    ASSERT_EQ (sceneSupportChoices().size(), std::size (scene));
    for (size_t i = 0; i < std::size (scene); ++i)
    {
        EXPECT_EQ (sceneSupportChoices()[i].mode, scene[i].mode) << i;
        EXPECT_STREQ (sceneSupportChoices()[i].label, scene[i].label) << i;
    }

    // Every automatic mode of a chooser lands on the pattern whose label it shows.
    for (const auto& choice : editorSupportChoices())
    {
        // Leaves out mode 0 and manual (2), which have no pattern. For the rest, taking 2 away
        // undoes the step from pattern to mode: 24 - 2 = 22, whose label is "Automatic - Smart".
        if (choice.mode > supportModeManual)
        {
            EXPECT_EQ (supportPatternLabel (choice.mode - 2), juce::String (choice.label));
        }
    }

    // The fixed positions 0 to 2 rely on the order checked above: none, Smart, Strong.
    EXPECT_EQ (juce::String (sceneSupportChoices()[0].help),
               "No bridges on any sheet, for stickers or vinyl. Hand-drawn bridges come back with Smart or Strong.");
    EXPECT_EQ (juce::String (sceneSupportChoices()[1].help),
               "Automatic bridges on every sheet: the fewest needed, sized to each piece. Hand-drawn bridges stay.");
    EXPECT_EQ (juce::String (sceneSupportChoices()[2].help),
               "Automatic bridges on every sheet: more of them, sized to each piece. Hand-drawn bridges stay.");
}

TEST (VeltraSupportModes, EditorHelpSaysHandDrawnBridgesStay)
{
    const juce::String help (editorSupportHelp);

    EXPECT_TRUE (help.startsWith ("Smart: the fewest bridges, sized to each piece. Strong: more bridges, "
                                  "sized to each piece. Stronger: the most bridges, all full width. "
                                  "Manual: draw your own."));
    EXPECT_FALSE (help.contains ("replaces hand-drawn"));
    EXPECT_TRUE (help.contains ("keeps hand-drawn bridges"));

    // What the text promises is what picking a pattern does.
    auto sheet = sheetWith (false, 0, { bridge (0.1f, false), bridge (0.2f, true) });
    // The sheet starts as manual with one hand-drawn and one frozen bridge, so both halves of the
    // rule are seen: 0.1 stays and 0.2 goes.
    selectSupportPattern (sheet, 22);
    EXPECT_EQ (startsOf (sheet.bridges), std::vector<float> { 0.1f });
}

// Reading a mode and applying it are not symmetrical. supportMode reports 3 and 7 for patterns 1
// and 5, yet applying 3 or 7 is refused, and so is manual (2).
TEST (VeltraSupportModes, ApplySupportModeActsOnlyOnItsModes)
{
    // Has a hand-drawn bridge and a set-aside one, so a refused mode that touched either list
    // would be caught.
    const auto original = sheetWith (false, 0, { bridge (0.1f, false) }, { bridge (0.3f, false) });

    // The last two fields are the state expected afterwards. In the refused rows they repeat what
    // the original sheet holds, off and pattern 0.
    struct Case { int mode; bool changes; bool autoSupports; int pattern; };
    const Case cases[] = {
        { 1,   true,  true,  0 },
        { 12,  true,  true,  10 },
        { 13,  true,  true,  11 },
        { 16,  true,  true,  14 },
        { 22,  true,  true,  20 },
        { 23,  true,  true,  21 },
        { 24,  true,  true,  22 },
        { 100, true,  false, 0 },
        { 0,   false, false, 0 },
        { 2,   false, false, 0 },
        { 3,   false, false, 0 },
        { 5,   false, false, 0 },
        { 7,   false, false, 0 },
        { 8,   false, false, 0 },
        { 11,  false, false, 0 },
        { 17,  false, false, 0 },
        { 21,  false, false, 0 },
        { 25,  false, false, 0 },
        { 99,  false, false, 0 },
        { -1,  false, false, 0 },
    };

    for (const auto& c : cases)
    {
        // A fresh copy for each row, so one mode's effect can't carry over into the next.
        auto sheet = original;
        EXPECT_EQ (applySupportMode (sheet, c.mode), c.changes) << c.mode;
        EXPECT_EQ (sheet.autoSupports, c.autoSupports) << c.mode;
        EXPECT_EQ ((int) sheet.supportPattern, c.pattern) << c.mode;

        if (! c.changes)
        {
            EXPECT_TRUE (sameSupports (sheet, original)) << c.mode;
        }
    }
}

TEST (VeltraSupportModes, SelectSupportPattern)
{
    struct Case
    {
        const char* name;
        VeltraTextSheet before;
        int pattern;
        bool changes;
        // Expected starts in order. Rows without a change don't read this, as there the whole
        // support state is compared with the one before.
        std::vector<float> bridges;
    };

    const Case cases[] = {
        { "same pattern, hand-drawn only", sheetWith (true, 22, { bridge (0.1f, false) }), 22, false, { 0.1f } },
        { "same pattern, no bridges",      sheetWith (true, 0, {}), 0, false, {} },
        { "other pattern",                 sheetWith (true, 22, { bridge (0.1f, false) }), 21, true, { 0.1f } },
        { "same pattern, frozen dropped",  sheetWith (true, 22, { bridge (0.1f, false), bridge (0.2f, true) }),
                                           22, true, { 0.1f } },
        { "same pattern, set-aside back",  sheetWith (true, 22, { bridge (0.1f, false) }, { bridge (0.3f, false) }),
                                           22, true, { 0.3f, 0.1f } },
        { "from manual",                   sheetWith (false, 22, { bridge (0.1f, false), bridge (0.2f, true),
                                                                   bridge (0.4f, false) }),
                                           22, true, { 0.1f, 0.4f } },
        { "from none, set-aside first",    sheetWith (false, 0, { bridge (0.5f, false) },
                                                      { bridge (0.1f, false), bridge (0.2f, true), bridge (0.3f, false) }),
                                           21, true, { 0.1f, 0.3f, 0.5f } },
    };

    for (const auto& c : cases)
    {
        // The call edits the sheet in place, so it works on a copy and c.before stays usable for
        // the comparison.
        auto sheet = c.before;
        EXPECT_EQ (selectSupportPattern (sheet, c.pattern), c.changes) << c.name;

        if (! c.changes)
        {
            EXPECT_TRUE (sameSupports (sheet, c.before)) << c.name;
            continue;
        }

        EXPECT_TRUE (sheet.autoSupports) << c.name;
        EXPECT_EQ ((int) sheet.supportPattern, c.pattern) << c.name;
        // The set-aside list has to be emptied once its bridges are back, or the next selection
        // would add them a second time.
        EXPECT_TRUE (sheet.setAsideBridges.empty()) << c.name;
        EXPECT_EQ (startsOf (sheet.bridges), c.bridges) << c.name;

        for (const auto& b : sheet.bridges)
            EXPECT_FALSE (b.automatic) << c.name;
    }
}

// Each bridge of the sheet goes behind those already set aside, frozen ones included: 0.05 with
// 0.1 and 0.2 gives 0.05, 0.1, 0.2. The call reports a change if the switch was on, even without
// bridges, or if there were bridges to move.
TEST (VeltraSupportModes, SelectNoSupports)
{
    struct Case
    {
        const char* name;
        VeltraTextSheet before;
        bool changes;
        std::vector<float> setAside;
    };

    const Case cases[] = {
        { "already none",              sheetWith (false, 0, {}), false, {} },
        { "already none, set aside",   sheetWith (false, 0, {}, { bridge (0.1f, false) }), false, { 0.1f } },
        { "automatic without bridges", sheetWith (true, 22, {}), true, {} },
        { "automatic with bridges",    sheetWith (true, 21, { bridge (0.1f, false) }), true, { 0.1f } },
        { "manual, frozen included",   sheetWith (false, 21, { bridge (0.1f, false), bridge (0.2f, true) },
                                                  { bridge (0.05f, false) }),
                                       true, { 0.05f, 0.1f, 0.2f } },
    };

    for (const auto& c : cases)
    {
        auto sheet = c.before;
        EXPECT_EQ (selectNoSupports (sheet), c.changes) << c.name;
        EXPECT_FALSE (sheet.autoSupports) << c.name;
        EXPECT_TRUE (sheet.bridges.empty()) << c.name;
        EXPECT_EQ (startsOf (sheet.setAsideBridges), c.setAside) << c.name;
        // The pattern number outlives the switch going off: a sheet with pattern 22 still holds 22
        // afterwards, though its mode is now none.
        EXPECT_EQ (sheet.supportPattern, c.before.supportPattern) << c.name;
    }
}

TEST (VeltraSupportModes, NoneThenPatternBringsHandDrawnBridgesBack)
{
    // Hand-drawn 0.1 and 0.3, with a frozen 0.2 between them; 0.05 was set aside earlier.
    auto sheet = sheetWith (false, 21, { bridge (0.1f, false), bridge (0.2f, true), bridge (0.3f, false) },
                            { bridge (0.05f, false) });

    // Moves 0.1, 0.2 and 0.3 behind 0.05. The frozen 0.2 is kept at this stage and is dropped only
    // by the pattern selection that follows.
    EXPECT_TRUE (applySupportMode (sheet, supportModeNone));
    EXPECT_EQ (supportMode (sheet), supportModeNone);

    EXPECT_TRUE (applySupportMode (sheet, supportModeSmart));
    EXPECT_EQ (supportMode (sheet), supportModeSmart);
    EXPECT_EQ (startsOf (sheet.bridges), (std::vector<float> { 0.05f, 0.1f, 0.3f }));
    EXPECT_TRUE (sheet.setAsideBridges.empty());

    // The bridges come back whole, not just their starts.
    EXPECT_EQ (sheet.bridges[1], bridge (0.1f, false));
}

// Freezing an automatic sheet appends the generated bridges to its own and turns the switch off,
// which makes it manual. A sheet that is already manual is left alone, so it can't gain bridges it
// wasn't showing.
TEST (VeltraSupportModes, FreezeSupports)
{
    const std::vector<VeltraSheetBridge> generated { bridge (0.6f, true), bridge (0.7f, true) };

    auto automatic = sheetWith (true, 22, { bridge (0.1f, false) });
    freezeSupports (automatic, generated);
    EXPECT_FALSE (automatic.autoSupports);
    EXPECT_EQ (startsOf (automatic.bridges), (std::vector<float> { 0.1f, 0.6f, 0.7f }));
    // Position 1 is the first generated bridge, 0.6. It has to keep its mark, since the mark is
    // what lets a later selection tell it from a hand-drawn one.
    EXPECT_TRUE (automatic.bridges[1].automatic);
    EXPECT_EQ (supportMode (automatic), supportModeManual);

    auto manual = sheetWith (false, 22, { bridge (0.1f, false) });
    const auto before = manual;
    freezeSupports (manual, generated);
    EXPECT_TRUE (sameSupports (manual, before));

    // Picking the same pattern afterwards drops the frozen supports again.
    EXPECT_TRUE (selectSupportPattern (automatic, 22));
    EXPECT_EQ (startsOf (automatic.bridges), std::vector<float> { 0.1f });
}

// One index runs over the sheet's own bridges and on into the generated ones, which count only
// while the switch is on. With two own bridges, index 2 is generated[0], which starts at 0.6; on a
// manual sheet the same index gives null. So do -1 and an index past the end.
TEST (VeltraSupportModes, SupportJoinAt)
{
    std::vector<VeltraSheetBridge> generated { bridge (0.6f, true), bridge (0.7f, true) };

    // Zero can stand for none because no bridge in this test starts at 0.
    struct Case { bool autoSupports; int i; float expected; };   // expected 0: none
    const Case cases[] = {
        { true,  -1, 0.0f },
        { true,  0,  0.1f },
        { true,  1,  0.2f },
        { true,  2,  0.6f },
        { true,  3,  0.7f },
        { true,  4,  0.0f },
        { false, 0,  0.1f },
        { false, 1,  0.2f },
        { false, 2,  0.0f },
        { false, 3,  0.0f },
    };

    for (const auto& c : cases)
    {
        auto sheet = sheetWith (c.autoSupports, 22, { bridge (0.1f, false), bridge (0.2f, false) });
        auto* join = supportJoinAt (sheet, c.i, generated);
        // The casts pick the const overload. Both overloads must return the same address, not
        // merely equal bridges.
        const auto* constJoin = supportJoinAt (static_cast<const VeltraTextSheet&> (sheet), c.i,
                                               static_cast<const std::vector<VeltraSheetBridge>&> (generated));
        EXPECT_EQ (join, constJoin) << c.autoSupports << " " << c.i;

        if (c.expected == 0.0f)
        {
            EXPECT_EQ (join, nullptr) << c.autoSupports << " " << c.i;
            continue;
        }

        // Stops the test here on null, as the next line dereferences the pointer.
        ASSERT_NE (join, nullptr) << c.autoSupports << " " << c.i;
        EXPECT_EQ (join->x1, c.expected) << c.autoSupports << " " << c.i;
    }

    // The pointer reaches the stored bridge itself, so an edit through it sticks.
    auto sheet = sheetWith (true, 22, { bridge (0.1f, false) });
    // The sheet has one bridge of its own, so index 1 is generated[0].
    supportJoinAt (sheet, 1, generated)->x2 = 0.9f;
    EXPECT_EQ (generated[0].x2, 0.9f);
}
