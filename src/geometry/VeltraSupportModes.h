#pragma once

#include "design/VeltraTextSheet.h"

#include <juce_core/juce_core.h>

#include <vector>

/**
    How a sheet holds its loose material, as one choice: automatic supports of one
    pattern, bridges the user drew, or nothing.

    The sheet settings carry the choice in three fields (automatic supports on or
    off, the pattern, the bridge lists); the choosers and the scene commands speak
    of it as one support mode number. The operations here switch a sheet between
    the choices without losing the user's hand-drawn bridges. Each acts on the one
    sheet it is given and changes nothing else.
*/
namespace VeltraSheetGeometry
{
    /** Support mode numbers that are not "automatic pattern + 2". */
    constexpr int supportModeNone = 100;
    constexpr int supportModeManual = 2;
    constexpr int supportModeShortest = 1;

    /** Automatic supports of pattern 20, 21 and 22 as mode numbers. */
    constexpr int supportModeStronger = 22;
    constexpr int supportModeStrong = 23;
    constexpr int supportModeSmart = 24;

    /** The label of a sheet whose automatic supports are off. */
    constexpr const char* manualSupportsLabel = "Manual supports";

    /** The label of an automatic support pattern, or an empty string for a value no chooser makes. */
    juce::String supportPatternLabel (int pattern);

    /** The support mode of a sheet: 100 none, 2 manual, 1 shortest joins, otherwise pattern + 2. */
    int supportMode (const VeltraTextSheet& sheet) noexcept;

    /** The support mode of automatic supports with the given pattern. */
    int supportModeForPattern (int pattern) noexcept;

    //==============================================================================
    /** One entry of a support chooser; a mode of 0 stands for a separator. */
    struct SupportChoice
    {
        int mode = 0;
        const char* label = "";
        const char* help = "";
    };

    /** The design editor's chooser, in menu order; its help is editorSupportHelp. */
    const std::vector<SupportChoice>& editorSupportChoices();

    /** The help text shown with the design editor's chooser. */
    extern const char* const editorSupportHelp;

    /** The scene-wide choice, in order: "None", "Smart", "Strong", each with its help text. */
    const std::vector<SupportChoice>& sceneSupportChoices();

    //==============================================================================
    /**
        Turns a support mode into the sheet's settings: 1 and 12 to 16 and 22 to 24
        select the pattern mode - 2 (1 selects pattern 0), 100 selects no supports.
        Any other mode leaves the sheet alone. Returns true when the sheet changed.
    */
    bool applySupportMode (VeltraTextSheet& sheet, int mode);

    /**
        Switches automatic supports on with the pattern. Hand-drawn bridges stay and the
        ones set aside come back first; frozen supports are dropped, since the pattern lays
        out its own. Returns false when there was nothing to change.
    */
    bool selectSupportPattern (VeltraTextSheet& sheet, int pattern);

    /**
        Switches automatic supports off and sets every bridge aside, so that a later
        pattern can bring the hand-drawn ones back. Returns false when the sheet already
        had no supports.
    */
    bool selectNoSupports (VeltraTextSheet& sheet);

    /**
        Turns the generated supports of the sheet's last build into editable bridges
        (they keep their automatic flag) and switches automatic supports off. Does nothing
        while automatic supports are off.
    */
    void freezeSupports (VeltraTextSheet& sheet, const std::vector<VeltraSheetBridge>& generated);

    /**
        Support join number i, counting the sheet's bridges first and then, while automatic
        supports are on, the generated ones. Null for any other index.
    */
    VeltraSheetBridge* supportJoinAt (VeltraTextSheet& sheet, int i, std::vector<VeltraSheetBridge>& generated);
    const VeltraSheetBridge* supportJoinAt (const VeltraTextSheet& sheet, int i,
                                            const std::vector<VeltraSheetBridge>& generated);
}
