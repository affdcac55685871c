// Entry of the spooler's answers for a fuzzing engine: the first line is read as the
// answer of "lpstat -d", the rest as the list of "lpstat -e", as the print dialog reads them.

#include "VeltraFuzz.h"

#include "foundation/KvTextDecoding.h"
#include "platform/KvPrinting.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

int veltraFuzzPlatformPrinters (const std::uint8_t* data, std::size_t size)
{
    const auto text = stringFromUntrustedUtf8 (data, size);
    const auto printers = KvPrinting::parsePrinters (text.fromFirstOccurrenceOf ("\n", false, false),
                                                     text.upToFirstOccurrenceOf ("\n", false, false));

    // Every name is one word, listed once; the default is one of them.
    for (const auto& name : printers.names)
        if (name.isEmpty() || name.containsAnyOf (" \t\r\n") || printers.names.indexOf (name, false, printers.names.indexOf (name) + 1) >= 0)
            std::abort();

    if (printers.defaultName.isNotEmpty() && ! printers.names.contains (printers.defaultName))
        std::abort();

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzPlatformPrinters)
