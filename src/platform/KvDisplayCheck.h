#pragma once

/** Whether the window system can be reached, asked before the framework starts: the
    framework itself crashes when it finds no display. */
namespace KvDisplayCheck
{
    /** The one line said when there is no display. */
    inline constexpr const char* message =
        "Quor Veltra Studio needs a graphical display: start it from a desktop session (DISPLAY is unset or cannot be opened).";

    /** True when DISPLAY is set and an X server answers on it. */
    bool canOpenDisplay();
}
