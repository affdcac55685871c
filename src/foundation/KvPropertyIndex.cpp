#include "foundation/KvPropertyIndex.h"
#include "foundation/KvPropertySet.h"

KvPropertyIndex::KvPropertyIndex (const juce::PropertySet& set)
    // The framework offers the list of a set only through a non-const accessor; it is only read here.
    : properties (const_cast<juce::PropertySet&> (set).getAllProperties())
{
    const auto& names = properties.getAllKeys();
    positions.reserve ((size_t) names.size());

    // The first of equal names wins, as in the framework's own lookup.
    for (int i = 0; i < names.size(); ++i)
        positions.emplace (names[i], i);
}

int KvPropertyIndex::positionOf (const juce::String& name) const
{
    const auto found = positions.find (name);
    return found != positions.end() ? found->second : -1;
}

juce::String KvPropertyIndex::getValue (const juce::String& name, const juce::String& fallback) const
{
    const auto position = positionOf (name);
    return position >= 0 ? properties.getAllValues()[position] : fallback;
}

int KvPropertyIndex::getIntValue (const juce::String& name, int fallback) const
{
    const auto position = positionOf (name);
    return position >= 0 ? KvPropertySet::intFromText (properties.getAllValues()[position]) : fallback;
}
