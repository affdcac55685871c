#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** Where the subject network lives on this system. Nothing ships it: the user names a
    file in the preferences, or drops one into the support folder or beside the program. */
namespace KvSubjectModelFile
{
    /** The settings key of the file the user chose. */
    inline constexpr const char* settingKey = "SubjectModelPath";

    /** The file name the support folder and the program's folder are searched for. */
    inline constexpr const char* defaultFileName = "u2netp.onnx";

    /** Larger files are not read: the network is a few megabytes, and reading a
        multi-gigabyte file by mistake would stall the selection. */
    inline constexpr std::int64_t maxBytes = 200 * 1024 * 1024;

    /** The user's choice, kept for the whole process; the application sets it from its
        settings at start and whenever the preference changes. Any thread may read it. */
    void setChosenFile (const juce::File& file);
    juce::File getChosenFile();

    /** A regular file (a folder or a device is not) of at most maxBytes. */
    bool isUsable (const juce::File& file);

    /** The first usable one of: the chosen file, then fileName in each folder in order. */
    juce::File locate (const juce::File& chosen, const juce::String& fileName, const juce::Array<juce::File>& folders);

    /** The folders searched after the chosen file: the support folder (not created),
        then the folder of the running program. */
    juce::Array<juce::File> searchFolders();

    /** locate() with the user's choice and searchFolders(); an empty file when none is found. */
    juce::File find (const juce::String& fileName);
}
