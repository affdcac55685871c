#pragma once

#include <juce_core/juce_core.h>

/**
    Stored values read outside their ranges (not a number, infinite, beyond a limit) are
    clamped or replaced by their defaults where they are read; while a Report lives on the
    thread, each such value is counted, and when the report goes the log gets one line for
    the whole read, not one per value.
*/
namespace KvClampedValues
{
    /** Counts one value read out of its range under the key, when a report is open. */
    void note (const juce::String& key);

    /** Reads of one source (a project, a preset) on this thread; reports may nest, and
        only the outermost one writes the line. */
    class Report
    {
    public:
        explicit Report (const juce::String& sourceName);
        ~Report();

        /** Values counted so far in the outermost report. */
        int count() const;

    private:
        juce::String source;
        bool outermost = false;

        JUCE_DECLARE_NON_COPYABLE (Report)
    };
}
