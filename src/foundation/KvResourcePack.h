#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>
#include <mutex>

/** The index of an image resource pack and the reads of its items.

    A pack starts with the 64-bit offset of its index; there the 64-bit index length
    and a binary property set follow, whose every property is a group: the value is the
    XML text of a set holding "Count" and, per item i, "Name<i>", "Location<i>" and
    "Size<i>". "binaryFileVersion" above 0 means every item's bytes are scrambled.
    Items are read from the pack on every request; only the index is kept.
*/
class KvResourcePack
{
public:
    using StreamOpener = std::function<std::unique_ptr<juce::InputStream>()>;

    /** The byte every item byte is XORed with when the version is above 0. It keeps
        casual eyes off the items; it protects nothing. */
    static constexpr std::uint8_t scrambleByte = 0xA7;

    struct Group
    {
        int itemCount = 0;
        juce::String name;
        juce::StringArray itemNames;
        juce::Array<int> itemSizes;
        juce::Array<int> itemLocations;
    };

    explicit KvResourcePack (StreamOpener opener);
    explicit KvResourcePack (const juce::File& packFile);

    /** (Re)reads the index. A missing, short or damaged pack leaves no groups. */
    void loadIndex();

    /** Loads the index when no group is known yet (a pack without groups is read again). */
    void loadIndexIfEmpty();

    int getVersion() const;
    juce::StringArray getGroupNames() const;
    int getItemCount (const juce::String& group) const;
    juce::StringArray getItemNames (const juce::String& group, bool storedNames) const;

    /** The bytes of the first item of that group whose stored name, or file name without
        folder and extension, equals the name. False (and an empty block) when there is
        none or its bytes are not all in the pack. */
    bool readItem (const juce::String& group, const juce::String& item, juce::MemoryBlock& bytes) const;

    /** The item decoded as a picture; a null image when missing or undecodable. */
    juce::Image readImage (const juce::String& group, const juce::String& item) const;

    /** A stored item name without folder and extension ("folder/Oak.png" gives "Oak"). */
    static juce::String shortName (const juce::String& storedName);

private:
    StreamOpener opener;
    mutable std::recursive_mutex lock;
    juce::Array<Group> groups;
    int version = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvResourcePack)
};

//==============================================================================
// The application's own pack, "Veltra.bin": looked up on first use, kept for the process.

/** A pack stream of the application's own, used instead of the file when set. */
void setResourcePackStreamSource (KvResourcePack::StreamOpener source);

/** Where the application's pack is looked for: the folder in $VELTRA_RESOURCES, else
    the executable's folder. */
juce::File resourcePackFile();

std::unique_ptr<juce::InputStream> openResourcePack();
void loadResourcePackIndex();
juce::StringArray resourcePackGroupNames();
int resourcePackItemCount (const juce::String& group);
juce::StringArray resourcePackItemNames (const juce::String& group, bool storedNames = false);
bool resourcePackReadItem (const juce::String& group, const juce::String& item, juce::MemoryBlock& bytes);
juce::Image resourcePackItemData (const juce::String& group, const juce::String& item);
/** Replaces the block's content by the item's bytes; leaves it alone when there is no item. */
void resourcePackItemMemory (const juce::String& group, const juce::String& item, juce::MemoryBlock& block);
