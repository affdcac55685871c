/*
 * Counts clamped values in a tally per thread. The outermost Report opens it, nested ones add to
 * the same count, and note() does nothing while it is closed.
 */
#include "foundation/KvClampedValues.h"

namespace KvClampedValues
{
namespace
{
    struct Tally
    {
        bool open = false;
        int count = 0;
        juce::String firstKey;
    };

    Tally& tally()
    {
        thread_local Tally perThread;
        return perThread;
    }
}

void note (const juce::String& key)
{
    auto& t = tally();

    if (! t.open)
        return;

    if (t.count++ == 0)
        t.firstKey = key;
}

Report::Report (const juce::String& sourceName)
    : source (sourceName)
{
    auto& t = tally();
    outermost = ! t.open;

    if (outermost)
        t = { true, 0, {} };
}

Report::~Report()
{
    if (! outermost)
        return;

    // Copied and reset before logging, so the tally is already closed if the logger itself reads
    // values that call note().
    auto t = tally();
    tally() = {};

    if (t.count > 0)
        juce::Logger::writeToLog ("Clamped " + juce::String (t.count) + (t.count == 1 ? " value" : " values")
                                  + " outside " + (t.count == 1 ? "its range" : "their ranges") + " in " + source
                                  + " (first: " + t.firstKey + ")");
}

int Report::count() const
{
    return tally().count;
}
}
