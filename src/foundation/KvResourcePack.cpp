/*
 * Finds named items in a single pack stream and returns their bytes or decoded images. The stream
 * starts with the offset of an index, which is a property set whose values are XML texts, one for
 * each group of item names, locations and sizes. loadIndex turns that into the groups and version
 * that the lookups share under a lock, and readItem then opens the stream again to fetch one item.
 * Until an index is loaded the lookups find nothing; the free functions at the end work on one
 * shared pack that loads its index on demand.
 */
#include "foundation/KvResourcePack.h"
#include "foundation/KvImageDecoding.h"
#include "foundation/KvPropertyIndex.h"
#include "foundation/KvPropertySet.h"

namespace
{
    const juce::String versionKey ("binaryFileVersion");
    const juce::String packName ("Veltra");

    std::int64_t totalLengthOf (juce::InputStream& in)
    {
        // A stream that does not know its length reports a negative one. The largest value then
        // lets the range checks pass, and short reads reveal the real end.
        const auto total = in.getTotalLength();
        return total >= 0 ? total : std::numeric_limits<std::int64_t>::max();
    }

    /** Reads a 64-bit little-endian field of which only the low 32 bits count, signed. */
    bool readLow32 (juce::InputStream& in, int& value)
    {
        // All 8 bytes are consumed so that the stream stands behind the field, though bytes 4 to 7
        // are dropped. Low bytes of FF FF FF FF give -1, which loadIndex refuses as an offset or
        // length.
        std::uint8_t bytes[8];
        if (in.read (bytes, 8) != 8)
            return false;
        value = (int) (std::uint32_t) (bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | ((std::uint32_t) bytes[3] << 24));
        return true;
    }

    KvResourcePack::Group readGroup (const juce::String& name, const juce::String& value)
    {
        KvResourcePack::Group group;
        group.name = name;

        const auto xml = KvPropertySet::parseXmlText (value);
        // Text that does not parse still gives a group, with nothing but its name filled in.
        if (xml == nullptr)
            return group;

        KvPropertySet set;
        set.restoreFromXml (*xml);

        // Item keys with no entry read as empty items; a count beyond the entries the
        // group holds would only add such empty items, so it is cut there. The index
        // keeps a large count from making the reading quadratic in the entries.
        const auto count = std::min (set.getIntValue ("Count", 0), set.getAllProperties().size());
        const KvPropertyIndex entries (set);
        for (int i = 0; i < count; ++i)
        {
            const auto index = juce::String (i);
            // The three lists grow together, so one position describes the same item in each of
            // them; readItem depends on that.
            group.itemNames.add (entries.getValue ("Name" + index));
            group.itemLocations.add (entries.getIntValue ("Location" + index, 0));
            group.itemSizes.add (entries.getIntValue ("Size" + index, 0));
        }

        // A negative Count passes through std::min unchanged and skips the loop, so it is raised
        // to 0 here.
        group.itemCount = std::max (count, 0);
        return group;
    }
}

KvResourcePack::KvResourcePack (StreamOpener streamOpener)
    : opener (std::move (streamOpener))
{
}

KvResourcePack::KvResourcePack (const juce::File& packFile)
    : KvResourcePack ([packFile]() -> std::unique_ptr<juce::InputStream> { return packFile.createInputStream(); })
{
}

juce::String KvResourcePack::shortName (const juce::String& storedName)
{
    // "icons/big/knob.on.png" becomes "knob.on". A name without a slash or a dot is kept whole at
    // that step.
    return storedName.fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false);
}

void KvResourcePack::loadIndex()
{
    // The index is built in locals and swapped in at the end, so other threads never see a
    // half-read one. If the pack cannot be read, the swap still happens and leaves no groups and
    // version 0.
    juce::Array<Group> loaded;
    int loadedVersion = 0;

    if (auto in = opener != nullptr ? opener() : nullptr)
    {
        int indexOffset = 0, indexLength = 0;
        const auto total = totalLengthOf (*in);

        // The offset must leave room for the 8-byte length field. An offset of 1000 puts the
        // length at 1000 and the index itself at 1008.
        if (in->setPosition (0) && readLow32 (*in, indexOffset) && indexOffset >= 0 && indexOffset <= total - 8
             && in->setPosition (indexOffset) && readLow32 (*in, indexLength) && indexLength >= 0)
        {
            // Never more than the file still holds, whatever the length claims.
            const auto available = std::min<std::int64_t> (indexLength, total - in->getPosition());
            juce::MemoryBlock block;
            in->readIntoMemoryBlock (block, (size_t) available);

            KvPropertySet index;
            juce::MemoryInputStream indexStream (block, false);
            // The result is not checked: pairs read before any damage still become groups.
            index.readFromStream (indexStream);

            loadedVersion = index.getIntValue (versionKey, 0);
            const auto& properties = index.getAllProperties();
            // The version entry passes through here as well; its plain number is not XML, so it
            // yields a group with only a name.
            for (int i = 0; i < properties.size(); ++i)
                loaded.add (readGroup (properties.getAllKeys()[i], properties.getAllValues()[i]));
        }
    }

    // Both are replaced under one lock, because version decides how the items at these locations
    // are decoded.
    const std::lock_guard<std::recursive_mutex> guard (lock);
    groups = std::move (loaded);
    version = loadedVersion;
}

void KvResourcePack::loadIndexIfEmpty()
{
    // The lock is held across the load, so two threads cannot both start one. loadIndex locks
    // again on the same thread, which is why the mutex is recursive.
    const std::lock_guard<std::recursive_mutex> guard (lock);
    if (groups.isEmpty())
        loadIndex();
}

int KvResourcePack::getVersion() const
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    return version;
}

juce::StringArray KvResourcePack::getGroupNames() const
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    juce::StringArray names;
    for (const auto& group : groups)
        if (group.itemCount > 0)
            names.add (group.name);
    return names;
}

int KvResourcePack::getItemCount (const juce::String& groupName) const
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    for (const auto& group : groups)
        if (group.name == groupName)
            return group.itemCount;
    return 0;
}

juce::StringArray KvResourcePack::getItemNames (const juce::String& groupName, bool storedNames) const
{
    const std::lock_guard<std::recursive_mutex> guard (lock);
    juce::StringArray names;
    for (const auto& group : groups)
        if (group.name == groupName)
            for (const auto& name : group.itemNames)
                names.add (storedNames ? name : shortName (name));
    return names;
}

bool KvResourcePack::readItem (const juce::String& groupName, const juce::String& item, juce::MemoryBlock& bytes) const
{
    // Emptied first, so no failing path leaves the caller with old bytes.
    bytes.reset();
    bool found = false;
    int location = 0, size = 0, scrambled = 0;
    {
        // The lock covers only the lookup; the slower stream access below works on copies of the
        // location, size and version.
        const std::lock_guard<std::recursive_mutex> guard (lock);
        for (const auto& group : groups)
        {
            if (group.name != groupName)
                continue;

            for (int i = 0; i < group.itemNames.size() && ! found; ++i)
            {
                const auto& stored = group.itemNames[i];
                const bool usable = group.itemLocations[i] >= 0 && group.itemSizes[i] >= 0;
                // Either the stored or the short name matches, and the first usable item in index
                // order wins. An entry with a negative location or size is passed over, so a later
                // one of the same name can still be found.
                if (usable && (stored == item || shortName (stored) == item))
                {
                    found = true;
                    location = group.itemLocations[i];
                    size = group.itemSizes[i];
                }
            }

            if (found)
                break;
        }
        scrambled = version;
    }

    if (! found)
        return false;

    auto in = opener != nullptr ? opener() : nullptr;
    // The sum is made in 64 bits, as two large ints could overflow. Checking it before setSize
    // keeps a false size from allocating more than a pack of known length holds.
    if (in == nullptr || (std::int64_t) location + size > totalLengthOf (*in) || ! in->setPosition (location))
        return false;

    bytes.setSize ((size_t) size);
    if (size > 0 && in->read (bytes.getData(), size) != size)
    {
        bytes.reset();
        return false;
    }

    // A version above 0 means the item bytes are stored XORed with scrambleByte, and applying the
    // same XOR again restores them. A missing version reads as 0 and leaves them as they are.
    if (scrambled > 0)
    {
        auto* p = static_cast<std::uint8_t*> (bytes.getData());
        for (int i = 0; i < size; ++i)
            p[i] ^= scrambleByte;
    }

    return true;
}

juce::Image KvResourcePack::readImage (const juce::String& group, const juce::String& item) const
{
    juce::MemoryBlock bytes;
    // A missing item and an empty one both give a null image.
    if (! readItem (group, item, bytes) || bytes.isEmpty())
        return {};
    return KvImageDecoding::imageFromUntrustedBytes (bytes.getData(), bytes.getSize());
}

//==============================================================================
namespace
{
    std::mutex sourceLock;
    KvResourcePack::StreamOpener streamSource;

    KvResourcePack& applicationPack()
    {
        static KvResourcePack pack ([] { return openResourcePack(); });
        // While the index is empty, each call tries to load it again, so a pack that appears later
        // is picked up.
        pack.loadIndexIfEmpty();
        return pack;
    }
}

void setResourcePackStreamSource (KvResourcePack::StreamOpener source)
{
    const std::lock_guard<std::mutex> guard (sourceLock);
    // An index already loaded stays in use, while later item reads open the new source;
    // loadResourcePackIndex brings the two back together.
    streamSource = std::move (source);
}

juce::File resourcePackFile()
{
    const auto fileName = packName + ".bin";
    const auto configured = juce::SystemStats::getEnvironmentVariable ("VELTRA_RESOURCES", {});
    // The variable names a folder, not the pack file, and a relative path is ignored in favour of
    // the executable's folder.
    if (configured.isNotEmpty() && juce::File::isAbsolutePath (configured))
        return juce::File (configured).getChildFile (fileName);

    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (fileName);
}

std::unique_ptr<juce::InputStream> openResourcePack()
{
    {
        const std::lock_guard<std::mutex> guard (sourceLock);
        // The source runs with sourceLock held, and that mutex is not recursive, so it must not
        // call openResourcePack or setResourcePackStreamSource. If it returns null, the file is
        // tried next.
        if (streamSource != nullptr)
            if (auto stream = streamSource())
                return stream;
    }

    if (auto stream = resourcePackFile().createInputStream())
        return stream;

    // A missing pack reads as nothing.
    return std::make_unique<juce::MemoryInputStream> (nullptr, 0, false);
}

// Reads the index afresh even when one is already loaded, unlike the calls below.
void loadResourcePackIndex()                                   { applicationPack().loadIndex(); }
juce::StringArray resourcePackGroupNames()                     { return applicationPack().getGroupNames(); }
int resourcePackItemCount (const juce::String& group)          { return applicationPack().getItemCount (group); }

juce::StringArray resourcePackItemNames (const juce::String& group, bool storedNames)
{
    return applicationPack().getItemNames (group, storedNames);
}

bool resourcePackReadItem (const juce::String& group, const juce::String& item, juce::MemoryBlock& bytes)
{
    return applicationPack().readItem (group, item, bytes);
}

juce::Image resourcePackItemData (const juce::String& group, const juce::String& item)
{
    return applicationPack().readImage (group, item);
}

void resourcePackItemMemory (const juce::String& group, const juce::String& item, juce::MemoryBlock& block)
{
    juce::MemoryBlock bytes;
    // On failure the caller's block keeps its contents, whereas resourcePackReadItem empties it.
    if (applicationPack().readItem (group, item, bytes))
        block = std::move (bytes);
}
