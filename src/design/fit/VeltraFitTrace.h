#pragma once

#include <juce_core/juce_core.h>
#include <string>

/**
    The preset fit's diagnostic trace: blocks of text appended to the file that the
    environment variable VELTRA_FIT_DEBUG names. Best effort: a trace that cannot be written
    changes nothing.
*/
class VeltraFitTrace
{
public:
    /** Reads the variable; an unset or empty one turns the trace off. */
    VeltraFitTrace();

    bool isOn() const noexcept      { return ! path.empty(); }

    /** Appends one block in a single write. */
    void append (const juce::String& block) const;

    /**
        Appends bytes to a regular file, creating it when it does not exist. A symbolic link,
        a device, a pipe or a folder at that path is refused, so the variable cannot make the
        application write anywhere but a plain file of its own choosing. False when nothing
        (or not everything) was written.
    */
    static bool appendToRegularFile (const char* filePath, const void* data, size_t size);

private:
    std::string path;   // the variable's bytes as they are
};
