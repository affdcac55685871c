// Stored pictures: the "_data" text of a property set entry, the same text around an
// inflated body the fuzzer controls, pictures listed in a restored set, and cache files.
#include "VeltraFuzz.h"

#include "foundation/KvImageAlphaByte.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvImageStoredForm.h"
#include "foundation/KvMemoryBlockText.h"
#include "foundation/KvPropertySet.h"
#include "foundation/KvTextDecoding.h"

#include <unistd.h>
#include <vector>

namespace
{
    template <typename Picture>
    void load (const juce::PropertySet& set, const juce::String& key)
    {
        if (auto* picture = Picture::loadFromPropertySet (set, key))
            picture->release();
    }

    void loadBothKinds (const juce::String& text)
    {
        juce::PropertySet set;
        set.setValue (KvImageStoredForm::entryName ("picture"), text);
        load<KvImageRgbaBytes> (set, "picture");
        load<KvImageAlphaByte> (set, "picture");

        KvPropertySet listed;
        listed.setInt ("propertyImageCount", 1);
        listed.setValue ("propertyImage0_data", text);
        listed.setValue ("propertyPath0", "folder/picture.png");
        listed.setInt ("propertyAlphaImageCount", 1);
        listed.setValue ("propertyAlphaImage0_data", text);
        listed.setValue ("propertyAlphaPath0", "mask");

        if (const auto xml = listed.createXml())
        {
            KvPropertySet restored;
            restored.restoreFromXml (*xml);
        }
    }

    /** The bytes as the zlib body of a stored picture, so the fuzzer reaches the flag,
        the sides and the pixels without having to produce a valid zlib stream. */
    juce::String storedFormAround (const std::uint8_t* data, std::size_t size)
    {
        juce::MemoryOutputStream compressed;
        {
            juce::GZIPCompressorOutputStream deflater (compressed, 1);
            deflater.write (data, size);
        }
        return KvMemoryBlockText::encode (compressed.getMemoryBlock());
    }

    void loadCacheFile (const std::uint8_t* data, std::size_t size)
    {
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("veltra-fuzz-cache-" + juce::String ((int) ::getpid()));
        if (! file.replaceWithData (data, size))
            return;

        KvImageRgbaBytes picture;
        picture.loadCacheFile (file, false);
        file.deleteFile();
    }
}

int veltraFuzzFoundationPictureData (const std::uint8_t* data, std::size_t size)
{
    const auto text = stringFromUntrustedUtf8 (data, size);

    juce::MemoryBlock decoded;
    KvMemoryBlockText::decode (text, decoded);
    loadBothKinds (text);

    // Any two bytes read as a side claim a picture of up to 32767 x 32767, whose
    // allocation alone costs the sanitizers a second: the bodies built around the bytes
    // keep their sides below 64 (negative ones stay negative) so the fuzzer stays fast.
    // Huge sides are reached through the text form and the unit tests.
    std::vector<std::uint8_t> modest (data, data + size);
    const auto keepModest = [&modest] (size_t at)
    {
        if (at + 1 < modest.size())
        {
            const bool negative = (modest[at + 1] & 0x80) != 0;
            modest[at] = (std::uint8_t) (modest[at] & 0x3f);
            modest[at + 1] = negative ? 0xff : 0x00;
        }
    };

    keepModest (1);
    keepModest (3);
    loadBothKinds (storedFormAround (modest.data(), modest.size()));

    modest.assign (data, data + size);
    keepModest (0);
    keepModest (2);
    loadCacheFile (modest.data(), modest.size());
    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzFoundationPictureData)
