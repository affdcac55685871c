#pragma once

#include <juce_core/juce_core.h>

/** Builds an image resource pack that KvResourcePack reads: the items' bytes, then
    the index of groups, scrambled when the version is above 0. */
class KvResourcePackWriter
{
public:
    KvResourcePackWriter() = default;

    void setVersion (int newVersion)        { version = newVersion; }

    /** Makes sure the group exists, in the order groups are first named; it may stay empty. */
    void addGroup (const juce::String& group);

    void addItem (const juce::String& group, const juce::String& storedName, const juce::MemoryBlock& bytes);

    /** Writes the pack; false when the stream fails or the pack outgrows 32-bit offsets. */
    bool writeTo (juce::OutputStream& out) const;

    /** Writes the pack beside the file and renames it over the file. */
    juce::Result writeTo (const juce::File& file) const;

private:
    struct Item
    {
        juce::String name;
        juce::MemoryBlock bytes;
    };

    struct Group
    {
        juce::String name;
        std::vector<Item> items;
    };

    std::vector<Group> groups;
    int version = 0;

    Group& groupNamed (const juce::String& name);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvResourcePackWriter)
};
