/*
 * Checks that shortcut() joins modifiers and key with plus signs, leaves a key without modifiers
 * bare, and that held() ties a modifier to a mouse action with a hyphen.
 */
#include "platform/KvKeyNames.h"

#include <gtest/gtest.h>

TEST (KvKeyNames, ShortcutsUseTheNamesThisDesktopShows)
{
    struct Case { juce::String shown; const char* expected; };

    const Case cases[] {
        { KvKeyNames::shortcut ({ KvKeyNames::command }, "A"),                    "Ctrl+A" },
        { KvKeyNames::shortcut ({ KvKeyNames::command, KvKeyNames::shift }, "Z"), "Ctrl+Shift+Z" },
        { KvKeyNames::shortcut ({}, "F1"),                                        "F1" },
        { KvKeyNames::held (KvKeyNames::alternate, "drag"),                       "Alt-drag" },
        { KvKeyNames::held (KvKeyNames::shift, "click"),                          "Shift-click" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.shown, c.expected);
}
