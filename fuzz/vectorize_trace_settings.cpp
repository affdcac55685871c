// Trace settings as presets and projects store them, in either binary form or as XML:
// loaded values are clamped, so saving and loading them again changes nothing.
#include "VeltraFuzz.h"

#include "foundation/KvPropertySet.h"
#include "foundation/KvTextDecoding.h"
#include "vectorize/VeltraTraceSettings.h"

#include <cstdlib>

namespace
{
    void loadAndCheck (const KvPropertySet& set)
    {
        VeltraTraceSettings settings;
        settings.loadFromPropertySet (set);

        KvPropertySet saved;
        settings.saveToPropertySet (saved);
        VeltraTraceSettings reloaded;
        reloaded.loadFromPropertySet (saved);

        KvPropertySet savedAgain;
        reloaded.saveToPropertySet (savedAgain);

        if (saved.getAllProperties() != savedAgain.getAllProperties())
            std::abort();
    }
}

int veltraFuzzVectorizeTraceSettings (const std::uint8_t* data, std::size_t size)
{
    KvPropertySet set;
    juce::MemoryInputStream in (data, size, false);
    set.readFromStream (in);
    loadAndCheck (set);

    if (const auto xml = KvPropertySet::parseXmlText (stringFromUntrustedUtf8 (data, size)))
    {
        KvPropertySet restored;
        restored.restoreFromXml (*xml);
        loadAndCheck (restored);
    }

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzVectorizeTraceSettings)
