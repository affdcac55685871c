#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

class KvPropertySet;

/**
    The recently used colours of the main component. The list lives in a small file of
    its own in the application's support folder and travels in every project, which
    hands its list back when it is opened.
*/
class ColorHistoryAddon
{
public:
    /** Told about the new list after a project brought one. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void colorHistoryChanged (std::vector<std::uint32_t> colours) = 0;
    };

    ColorHistoryAddon();
    virtual ~ColorHistoryAddon() = default;

    /** Entries read from the file at start-up, whatever the file holds. */
    static constexpr int startupCount = 27;

    /** The most entries a project may bring; a larger count is taken as this. */
    static constexpr int projectLimit = 4096;

    /** A colour history file larger than this is not read. */
    static constexpr juce::int64 maximumFileSize = 4 * 1024 * 1024;

    /** An entry's four channels, in byte order alpha, red, green, blue. */
    static std::uint32_t makeEntry (int alpha, int red, int green, int blue) noexcept;
    static int alphaOf (std::uint32_t entry) noexcept   { return (int) (entry & 0xFF); }
    static int redOf (std::uint32_t entry) noexcept     { return (int) ((entry >> 8) & 0xFF); }
    static int greenOf (std::uint32_t entry) noexcept   { return (int) ((entry >> 16) & 0xFF); }
    static int blueOf (std::uint32_t entry) noexcept    { return (int) ((entry >> 24) & 0xFF); }

    void loadColorHistory();

    /** Reads the start-up entries from a file of the colour history's layout; anything
        unreadable counts as absent, so every entry then reads 0. */
    void loadColorHistoryFrom (const juce::File& file);
    bool saveColorHistory();

    void saveToPropertySet (KvPropertySet& set) const;
    void loadFromPropertySet (const KvPropertySet& set);

    /** The file of the list: "Color History.plist" in the support folder, in the
        framework's properties-file layout. */
    juce::File colorHistoryFile() const;

    const std::vector<std::uint32_t>& getColorHistory() const noexcept  { return colours; }
    void setColorHistoryListener (Listener* newListener) noexcept        { listener = newListener; }

private:
    int capacity = startupCount;
    juce::String name { "Color History" };
    Listener* listener = nullptr;
    std::vector<std::uint32_t> colours;
};
