/*
 * Gathers named groups of items in memory and writes them as one pack: an 8-byte slot, the items'
 * bytes back to back, then the length and bytes of the compressed index. The stream overload
 * builds each group's index entries while it writes that group's items, and goes back to fill the
 * slot once the index offset is known, so the stream must be able to seek. The file overload runs
 * it on a temporary file.
 */
#include "foundation/KvResourcePackWriter.h"
#include "foundation/KvPropertySet.h"
#include "foundation/KvResourcePack.h"

KvResourcePackWriter::Group& KvResourcePackWriter::groupNamed (const juce::String& name)
{
    // The returned reference points into the vector and holds only until another group is
    // appended.
    for (auto& group : groups)
        if (group.name == name)
            return group;

    groups.push_back ({ name, {} });
    return groups.back();
}

void KvResourcePackWriter::addGroup (const juce::String& group)
{
    groupNamed (group);
}

void KvResourcePackWriter::addItem (const juce::String& group, const juce::String& storedName, const juce::MemoryBlock& bytes)
{
    groupNamed (group).items.push_back ({ storedName, bytes });
}

bool KvResourcePackWriter::writeTo (juce::OutputStream& out) const
{
    // Offsets count from here, so the pack may begin partway through a stream.
    const auto start = out.getPosition();
    if (! out.writeInt64 (0))
        return false;

    KvPropertySet index;
    index.setInt ("binaryFileVersion", version);

    for (const auto& group : groups)
    {
        KvPropertySet entries;
        entries.setInt ("Count", (int) group.items.size());

        for (size_t i = 0; i < group.items.size(); ++i)
        {
            const auto& item = group.items[i];
            // The slot puts the first item at 8; if that has 100 bytes, the next lies at 108.
            const auto location = out.getPosition() - start;
            if (location + (std::int64_t) item.bytes.getSize() > std::numeric_limits<int>::max())
                return false;

            const auto suffix = juce::String ((int) i);
            entries.setString ("Name" + suffix, item.name);
            entries.setInt ("Location" + suffix, (int) location);
            entries.setInt ("Size" + suffix, (int) item.bytes.getSize());

            // Scrambling works on a copy, so the stored items stay plain for a further write.
            juce::MemoryBlock bytes (item.bytes);
            if (version > 0)
            {
                auto* p = static_cast<std::uint8_t*> (bytes.getData());
                for (size_t k = 0; k < bytes.getSize(); ++k)
                    p[k] ^= KvResourcePack::scrambleByte;
            }

            if (! out.write (bytes.getData(), bytes.getSize()))
                return false;
        }

        const auto xml = entries.createXml();
        index.setValue (group.name, xml.get());
    }

    juce::MemoryOutputStream indexBytes;
    index.writeToStreamCompressed (indexBytes);

    const auto indexOffset = out.getPosition() - start;
    if (indexOffset > std::numeric_limits<int>::max())
        return false;

    if (! (out.writeInt64 ((juce::int64) indexBytes.getDataSize()) && out.write (indexBytes.getData(), indexBytes.getDataSize())))
        return false;

    const auto end = out.getPosition();
    return out.setPosition (start) && out.writeInt64 (indexOffset) && out.setPosition (end);
}

juce::Result KvResourcePackWriter::writeTo (const juce::File& file) const
{
    juce::TemporaryFile temporary (file);
    {
        // The inner scope closes the stream before the temporary file replaces the target.
        juce::FileOutputStream out (temporary.getFile());
        if (out.failedToOpen())
            return juce::Result::fail ("Could not write " + temporary.getFile().getFullPathName());

        const bool written = writeTo (out);
        // Flushing first lets a failure of buffered bytes show in the status.
        out.flush();
        if (! written || out.getStatus().failed())
            return juce::Result::fail ("Could not write the pack " + file.getFullPathName());
    }

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("Could not replace " + file.getFullPathName());

    return juce::Result::ok();
}
