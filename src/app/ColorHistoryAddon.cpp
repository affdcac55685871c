#include "app/ColorHistoryAddon.h"

#include "foundation/KvPropertySet.h"
#include "foundation/KvSupportFolder.h"

#include <map>

namespace
{
    const char* const channelKeys[] = { "alpha", "red", "green", "blue" };
    const char* const projectKeys[] = { "ColorAlpha", "ColorRed", "ColorGreen", "ColorBlue" };

    // The framework's properties-file layout, read and written here directly: its own
    // property set searches every name on each access, which a long list makes slow.
    constexpr const char* fileTag = "PROPERTIES";
    constexpr const char* entryTag = "VALUE";

    template <typename ReadChannel>
    std::uint32_t readEntry (int index, ReadChannel&& read)
    {
        int channels[4];
        for (int c = 0; c < 4; ++c)
            channels[c] = read (c, index);
        return ColorHistoryAddon::makeEntry (channels[0], channels[1], channels[2], channels[3]);
    }

    juce::String fileKey (int channel, int index)
    {
        return juce::String (channelKeys[channel]) + juce::String (index);
    }
}

ColorHistoryAddon::ColorHistoryAddon() = default;

std::uint32_t ColorHistoryAddon::makeEntry (int alpha, int red, int green, int blue) noexcept
{
    // Stored channels keep their low eight bits only.
    return (std::uint32_t) (alpha & 0xFF)
         | ((std::uint32_t) (red & 0xFF) << 8)
         | ((std::uint32_t) (green & 0xFF) << 16)
         | ((std::uint32_t) (blue & 0xFF) << 24);
}

juce::File ColorHistoryAddon::colorHistoryFile() const
{
    return KvSupportFolder::get().getChildFile (name + ".plist");
}

void ColorHistoryAddon::loadColorHistory()
{
    loadColorHistoryFrom (colorHistoryFile());
}

void ColorHistoryAddon::loadColorHistoryFrom (const juce::File& file)
{
    colours.clear();

    // Only the keys of the start-up entries are kept; anything else in the file is skipped.
    std::map<juce::String, int> stored;

    if (file.existsAsFile() && file.getSize() < maximumFileSize)
        if (auto xml = KvPropertySet::parseXmlText (file.loadFileAsString()); xml != nullptr && xml->hasTagName (fileTag))
            for (auto* entry : xml->getChildWithTagNameIterator (entryTag))
                stored.emplace (entry->getStringAttribute ("name"), KvPropertySet::intFromText (entry->getStringAttribute ("val")));

    for (int i = 0; i < capacity; ++i)
        colours.push_back (readEntry (i, [&stored] (int channel, int index)
        {
            const auto found = stored.find (fileKey (channel, index));
            return found != stored.end() ? found->second : 0;
        }));
}

bool ColorHistoryAddon::saveColorHistory()
{
    juce::XmlElement xml (fileTag);

    // Built from the last entry to the first: prepending is constant time, while appending
    // walks every child so far, which made a full history of 16,384 values quadratic.
    for (auto i = colours.size(); i-- > 0;)
    {
        const auto entry = colours[i];
        const int channels[] = { alphaOf (entry), redOf (entry), greenOf (entry), blueOf (entry) };

        for (int c = 4; c-- > 0;)
        {
            auto* value = new juce::XmlElement (entryTag);
            value->setAttribute ("name", fileKey (c, (int) i));
            value->setAttribute ("val", channels[c]);
            xml.prependChildElement (value);
        }
    }

    const auto file = colorHistoryFile();
    juce::TemporaryFile temporary (file);
    return xml.writeTo (temporary.getFile()) && temporary.overwriteTargetFileWithTemporary();
}

void ColorHistoryAddon::saveToPropertySet (KvPropertySet& set) const
{
    set.setInt ("totalColors", (int) colours.size());

    for (size_t i = 0; i < colours.size(); ++i)
    {
        const auto entry = colours[i];
        const int channels[] = { alphaOf (entry), redOf (entry), greenOf (entry), blueOf (entry) };

        for (int c = 0; c < 4; ++c)
            set.setInt (juce::String (projectKeys[c]) + juce::String ((int) i), channels[c]);
    }
}

void ColorHistoryAddon::loadFromPropertySet (const KvPropertySet& set)
{
    // A project from before colour histories has none: the user's list stays as it is.
    if (! set.containsKey ("totalColors"))
        return;

    const auto count = juce::jlimit (0, projectLimit, set.getIntValue ("totalColors", capacity));

    colours.clear();

    for (int i = 0; i < count; ++i)
        colours.push_back (readEntry (i, [&set] (int channel, int index)
        {
            return set.getIntValue (juce::String (projectKeys[channel]) + juce::String (index), 0);
        }));

    if (listener != nullptr)
        listener->colorHistoryChanged (colours);

    saveColorHistory();
}
