#pragma once

#include <juce_core/juce_core.h>

#include <unordered_map>

/** Finds the entries of a property list by name in constant time.

    The framework's lookups walk the whole list, so reading n numbered entries of a set
    costs n times its size, and files may claim any count. The index keeps positions:
    the list must not change while the index is in use.
*/
class KvPropertyIndex
{
public:
    explicit KvPropertyIndex (const juce::PropertySet& set);

    /** The position of the name in the list, or -1. */
    int positionOf (const juce::String& name) const;

    /** The value stored under the name, or the fallback when there is none. */
    juce::String getValue (const juce::String& name, const juce::String& fallback = {}) const;

    /** The value read as KvPropertySet::getIntValue reads it, or the fallback when there is none. */
    int getIntValue (const juce::String& name, int fallback) const;

private:
    const juce::StringPairArray& properties;
    std::unordered_map<juce::String, int> positions;

    JUCE_DECLARE_NON_COPYABLE (KvPropertyIndex)
};
