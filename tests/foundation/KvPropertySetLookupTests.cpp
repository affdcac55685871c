/*
 * Checks lookups by name in a property set, both for their cost and for staying right while the
 * list changes underneath. The cost test compares processor time per name at two sizes through the
 * helpers; the others fill a set, change it by its own setters, by the base class's calls or by
 * replacing the whole list, and then read again. Order matters there: n7 is read before the first
 * change, so that a position remembered from before it would show.
 */
#include <gtest/gtest.h>

#include "foundation/KvPropertySet.h"

#include <algorithm>
#include <ctime>
#include <vector>

namespace
{
    // Takes a non-const set because the framework's getAllProperties is not a const method.
    juce::StringArray namesOf (KvPropertySet& set)
    {
        return set.getAllProperties().getAllKeys();
    }

    // Counts only this thread's processor time, so waiting and other threads' work do not enter
    // the comparison.
    double threadCpuSeconds()
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
    }

    /** Processor time per name of filling a set with count numbered names and asking for
        each of them and for one name it lacks; the best of three runs. */
    double secondsPerName (int count)
    {
        std::vector<juce::String> names;

        for (int i = 0; i < count; ++i)
            names.push_back ("TextOpening" + juce::String (i) + "X");

        double best = 1.0e9;

        for (int run = 0; run < 3; ++run)
        {
            const auto start = threadCpuSeconds();
            KvPropertySet set;
            int found = 0;

            for (const auto& name : names)
            {
                set.setValue (name, juce::var (2));
                found += set.getValue (name) == "2" ? 1 : 0;
                // A hit on a name that was not stored cancels a right answer, so found equals
                // count only when both checks held for each name.
                found -= set.containsKey (name + "Y") ? 1 : 0;
            }

            EXPECT_EQ (found, count);
            best = std::min (best, threadCpuSeconds() - start);
        }

        return best / count;
    }
}

TEST (KvPropertySetLookup, SettingAndReadingANameCostsTheSameInALargeSet)
{
    // A search of the whole list per name makes ten times the names cost ten times as
    // much per name; through the index the cost per name stays about the same.
    const auto small = secondsPerName (2000);
    const auto large = secondsPerName (20000);
    // The factor 4 lies between the two outcomes: about 1 when the cost per name stays level,
    // about 10 when the list is searched, with room for timing noise.
    EXPECT_LT (large, small * 4.0) << "per name: " << small << " s at 2,000, " << large << " s at 20,000";
}

TEST (KvPropertySetLookup, KeepsTheOrderAndTheTextOfWhatWasWritten)
{
    KvPropertySet set;
    set.setString ("b", "1");
    set.setString ("a", "2");
    set.setString ("c", "3");
    set.setString ("a", "two");
    set.setValue ("d", juce::var (4.5));
    set.setString ("B", "upper");

    EXPECT_EQ (namesOf (set), juce::StringArray ({ "b", "a", "c", "d", "B" }));
    EXPECT_EQ (set.getAllProperties().getAllValues(), juce::StringArray ({ "1", "two", "3", "4.5", "upper" }));
    EXPECT_EQ (set.getValue ("a"), "two");
    EXPECT_EQ (set.getValue ("B"), "upper");
    EXPECT_EQ (set.getValue ("missing", "fallback"), "fallback");
    EXPECT_FALSE (set.containsKey ("A"));

    // Removal moves the later entries up one place: d goes from position 3 to 2 and must still be
    // found there.
    set.removeValue ("a");
    EXPECT_EQ (namesOf (set), juce::StringArray ({ "b", "c", "d", "B" }));
    EXPECT_FALSE (set.containsKey ("a"));
    EXPECT_EQ (set.getValue ("d"), "4.5");
    EXPECT_EQ (set.getIntValue ("B", 7), 0);
}

TEST (KvPropertySetLookup, ChangesMadeThroughTheFrameworksOwnCallsAreFound)
{
    KvPropertySet set;

    for (int i = 0; i < 10; ++i)
        set.setInt ("n" + juce::String (i), i);

    ASSERT_EQ (set.getIntValue ("n7", -1), 7);

    // Callers holding the framework's type reach its own setters and removers.
    auto& base = static_cast<juce::PropertySet&> (set);
    // Taking out n0 moves n7 from position 7 to 6, after the lookup above has already found it at
    // 7.
    base.removeValue ("n0");
    EXPECT_FALSE (set.containsKey ("n0"));
    EXPECT_EQ (set.getIntValue ("n7", -1), 7);

    base.setValue ("late", "yes");
    EXPECT_EQ (set.getValue ("late"), "yes");

    base.clear();
    base.setValue ("n7", "again");
    EXPECT_EQ (set.getValue ("n7"), "again");
    EXPECT_FALSE (set.containsKey ("n1"));

    // Restoring, reading and copying replace the list as a whole.
    KvPropertySet other;
    other.setString ("x", "1");
    set = other;
    EXPECT_FALSE (set.containsKey ("n7"));
    EXPECT_EQ (set.getValue ("x"), "1");

    juce::MemoryOutputStream out;
    other.writeToStream (out);
    KvPropertySet read;
    read.setString ("before", "0");
    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    ASSERT_TRUE (read.readFromStream (in));
    // Reading a stream adds to what the set holds; restoring from XML below replaces it.
    EXPECT_EQ (namesOf (read), juce::StringArray ({ "before", "x" }));
    EXPECT_EQ (read.getValue ("x"), "1");

    const auto xml = read.createXml();
    KvPropertySet restored;
    restored.setString ("gone", "1");
    ASSERT_TRUE (restored.restoreFromXml (*xml));
    EXPECT_FALSE (restored.containsKey ("gone"));
    EXPECT_EQ (restored.getValue ("before"), "0");

    const KvPropertySet copy (restored);
    EXPECT_EQ (copy.getValue ("x"), "1");
}

TEST (KvPropertySetLookup, AMissingNameIsLookedUpInTheFallbackSet)
{
    juce::PropertySet defaults;
    defaults.setValue ("shared", "from defaults");

    KvPropertySet set;
    // The set keeps only a pointer, so defaults has to outlive it.
    set.setFallbackPropertySet (&defaults);
    EXPECT_EQ (set.getValue ("shared"), "from defaults");
    EXPECT_FALSE (set.containsKey ("shared"));

    set.setString ("shared", "own");
    EXPECT_EQ (set.getValue ("shared"), "own");
}
