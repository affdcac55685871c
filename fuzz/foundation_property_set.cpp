// Property sets as files hold them: either binary form merged into a set that already
// has entries, the XML form, and the XML texts stored as values (as layer stacks keep
// their dictionaries). Whatever the binary reader took must write and read back unchanged.
#include "VeltraFuzz.h"

#include "foundation/KvPropertySet.h"
#include "foundation/KvTextDecoding.h"

#include <cstdlib>

namespace
{
    KvPropertySet nonEmptySet()
    {
        KvPropertySet set;
        set.setString ("name", "value");
        set.setInt ("LayerCount", 2);
        set.setString ("unicode", juce::CharPointer_UTF8 ("caf\xc3\xa9"));
        return set;
    }

    void expectRoundTrip (const KvPropertySet& set)
    {
        juce::MemoryOutputStream out;
        set.writeToStreamCompressed (out);

        KvPropertySet reread;
        juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);

        if (! reread.readFromStream (in)
             || const_cast<KvPropertySet&> (set).getAllProperties() != reread.getAllProperties())
            std::abort();
    }

    void readStoredXmlValues (const KvPropertySet& set)
    {
        const auto& values = const_cast<KvPropertySet&> (set).getAllProperties().getAllValues();

        for (int i = 0; i < values.size() && i < 64; ++i)
        {
            if (const auto xml = KvPropertySet::parseXmlText (values[i]))
            {
                KvPropertySet nested;
                nested.restoreFromXml (*xml);
            }
        }
    }
}

int veltraFuzzFoundationPropertySet (const std::uint8_t* data, std::size_t size)
{
    {
        auto set = nonEmptySet();
        juce::MemoryInputStream in (data, size, false);
        set.readFromStream (in);
        expectRoundTrip (set);
        readStoredXmlValues (set);
    }

    if (const auto xml = KvPropertySet::parseXmlText (stringFromUntrustedUtf8 (data, size)))
    {
        auto set = nonEmptySet();
        set.restoreFromXml (*xml);
        readStoredXmlValues (set);

        if (const auto written = set.createXml())
        {
            KvPropertySet reread;
            reread.restoreFromXml (*written);
        }
    }

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzFoundationPropertySet)
