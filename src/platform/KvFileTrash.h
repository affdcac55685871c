#pragma once

#include <juce_core/juce_core.h>

/**
    Moves files to the desktop's Trash, where the file manager can restore them. Callers
    hold a reference to this interface so that tests can put one in that fails.
*/
class KvFileTrash
{
public:
    virtual ~KvFileTrash() = default;

    /** True when the file now lies in the Trash. False leaves it where it was: no Trash on
        its drive, no permission, or it has gone already. */
    virtual bool moveToTrash (const juce::File& file) = 0;

    /** The user's Trash through GIO, which writes the record a restore needs. */
    static KvFileTrash& system();
};
