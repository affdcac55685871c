// Resource packs: the index (offsets, a binary property set of XML groups) and the items
// it points at, read and decoded as pictures the way the application asks for them.
#include "VeltraFuzz.h"

#include "foundation/KvResourcePack.h"

int veltraFuzzFoundationResourcePack (const std::uint8_t* data, std::size_t size)
{
    KvResourcePack pack ([data, size]() -> std::unique_ptr<juce::InputStream>
                         {
                             return std::make_unique<juce::MemoryInputStream> (data, size, false);
                         });
    pack.loadIndex();
    pack.getVersion();

    int itemsRead = 0;

    for (const auto& group : pack.getGroupNames())
    {
        pack.getItemCount (group);

        for (const auto& item : pack.getItemNames (group, true))
        {
            if (++itemsRead > 32)
                return 0;

            juce::MemoryBlock bytes;
            pack.readItem (group, item, bytes);
            pack.readImage (group, KvResourcePack::shortName (item));
        }
    }

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzFoundationResourcePack)
