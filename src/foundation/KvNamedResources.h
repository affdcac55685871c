#pragma once

/** The resources built into the program: "Assembly_Jig_3D_Print_stl" (the assembly jig
    for 3D printing), "icon_png" (the application icon) and the widget pictures named in
    KvResourceNames (PNG files drawn at twice screen size).

    Returns the bytes and sets size, or returns null with size 0 for an unknown, empty
    or null name. Names are matched by a 32-bit hash of their bytes (hash x 31 + byte,
    each byte signed), as the build step that embeds them does.
*/
const char* getNamedResource (const char* name, int& size);

/** Names of the embedded widget pictures (pixel sizes in brackets). */
namespace KvResourceNames
{
    // Framed panel strips: ends 52 x 54, middles 118 x 54, insets 446 x 54.
    constexpr const char* panelTitleLeft     = "panel_title_left_png";
    constexpr const char* panelTitleMiddle   = "panel_title_middle_png";
    constexpr const char* panelTitleRight    = "panel_title_right_png";
    constexpr const char* panelBodyLeft      = "panel_body_left_png";
    constexpr const char* panelBodyMiddle    = "panel_body_middle_png";
    constexpr const char* panelBodyRight     = "panel_body_right_png";
    constexpr const char* panelBottomLeft    = "panel_bottom_left_png";
    constexpr const char* panelBottomMiddle  = "panel_bottom_middle_png";
    constexpr const char* panelBottomRight   = "panel_bottom_right_png";
    constexpr const char* panelTopInset      = "panel_top_inset_png";
    constexpr const char* panelCentreInset   = "panel_centre_inset_png";

    // Check box faces (32 x 32) and the menu-button faces (102 x 60).
    constexpr const char* checkboxUnchecked  = "checkbox_unchecked_png";
    constexpr const char* checkboxChecked    = "checkbox_checked_png";
    constexpr const char* menuButtonHover    = "menu_button_hover_png";
    constexpr const char* menuButtonPressed  = "menu_button_pressed_png";

    // The slider knob (38 x 38) and the wide button faces (386 x 62).
    constexpr const char* sliderThumb        = "slider_thumb_png";
    constexpr const char* wideButton         = "wide_button_png";
    constexpr const char* wideButtonPressed  = "wide_button_pressed_png";

    // The activity box (472 x 338) and the indicator (130 x 130).
    constexpr const char* activityBackground = "activity_background_png";
    constexpr const char* activityTurning    = "activity_turning_png";
    constexpr const char* activityStill      = "activity_still_png";

    // Dialog button faces (194 x 62): primary, secondary and pressed.
    constexpr const char* dialogButtonPrimary   = "dialog_button_primary_png";
    constexpr const char* dialogButtonSecondary = "dialog_button_secondary_png";
    constexpr const char* dialogButtonPressed   = "dialog_button_pressed_png";

    // Pop-over rows: the hover highlight (516 x 72) and the separator (294 x 2).
    constexpr const char* popoverRowHighlight   = "popover_row_highlight_png";
    constexpr const char* popoverRowSeparator   = "popover_row_separator_png";

    // The upright line between a tool bar's groups (4 x 46, grey).
    constexpr const char* toolBarSeparator      = "tool_bar_separator_png";

    // Capsule pieces, 12 x 54 (capsule buttons, tall segment rows) and 12 x 44 (low segment rows).
    constexpr const char* capsuleLeftOutline54   = "capsule_left_outline_54_png";
    constexpr const char* capsuleLeftFilled54    = "capsule_left_filled_54_png";
    constexpr const char* capsuleLines54         = "capsule_lines_54_png";
    constexpr const char* capsuleLinesDivider54  = "capsule_lines_divider_54_png";
    constexpr const char* capsuleFilled54        = "capsule_filled_54_png";
    constexpr const char* capsuleRightOutline54  = "capsule_right_outline_54_png";
    constexpr const char* capsuleRightFilled54   = "capsule_right_filled_54_png";
    constexpr const char* capsuleLeftOutline44   = "capsule_left_outline_44_png";
    constexpr const char* capsuleLeftFilled44    = "capsule_left_filled_44_png";
    constexpr const char* capsuleLines44         = "capsule_lines_44_png";
    constexpr const char* capsuleLinesDivider44  = "capsule_lines_divider_44_png";
    constexpr const char* capsuleFilled44        = "capsule_filled_44_png";
    constexpr const char* capsuleRightOutline44  = "capsule_right_outline_44_png";
    constexpr const char* capsuleRightFilled44   = "capsule_right_filled_44_png";
}
