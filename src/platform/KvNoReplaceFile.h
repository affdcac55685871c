#pragma once

#include <juce_core/juce_core.h>

/**
    Writes a new file that must not replace anything: the bytes go to a temporary file beside
    the target, which is then moved onto the name only while nothing holds it. A file that
    appears under the name in the meantime is never overwritten.
*/
namespace KvNoReplaceFile
{
    enum class Outcome { written, nameTaken, failed };

    Outcome writeNew (const juce::File& target, const void* data, size_t numBytes);
}
