/*
 * Builds an index over a filled property set and checks that names are found at the places the
 * set's list gives them, and that text and integers come back as the set itself reads them. A name
 * the list lacks must give position -1 and the caller's default.
 */
#include "foundation/KvPropertyIndex.h"
#include "foundation/KvPropertySet.h"

#include <gtest/gtest.h>

#include <climits>

TEST (KvPropertyIndex, FindsEntriesWhereTheListHoldsThem)
{
    KvPropertySet set;
    set.setString ("first", "one");
    set.setString ("Second", "two");
    // An empty name adds no entry, so third lands at position 2 rather than 3.
    set.setString ("", "unnamed");
    set.setString ("third", "");

    const KvPropertyIndex index (set);

    struct Case { const char* name; int position; const char* value; };
    const Case cases[] = {
        { "first", 0, "one" },
        { "Second", 1, "two" },
        { "second", -1, "fallback" },
        { "third", 2, "" },
        { "fourth", -1, "fallback" },
        { "", -1, "fallback" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (index.positionOf (c.name), c.position) << c.name;
        EXPECT_EQ (index.getValue (c.name, "fallback"), c.value) << c.name;
    }
}

TEST (KvPropertyIndex, ReadsIntegersAsTheSetDoes)
{
    struct Case { const char* text; int expected; };
    const Case cases[] = {
        { "42", 42 },
        { "12.7", 12 },
        { "  -3 apples", -3 },
        { "+8", 8 },
        { "true", 0 },
        { "", 0 },
        { "99999999999", INT_MAX },
        { "-99999999999", INT_MIN },
    };

    KvPropertySet set;
    for (int i = 0; i < (int) std::size (cases); ++i)
        set.setString ("n" + juce::String (i), cases[i].text);

    const KvPropertyIndex index (set);

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto name = "n" + juce::String (i);
        // 77 is no case's expected value, so a stored text without digits must read as 0, not as
        // the default.
        EXPECT_EQ (index.getIntValue (name, 77), cases[i].expected) << cases[i].text;
        EXPECT_EQ (set.getIntValue (name, 77), cases[i].expected) << cases[i].text;
    }

    EXPECT_EQ (index.getIntValue ("absent", 77), 77);
}
