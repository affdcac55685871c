// Fuzz entry: a folder listing's names against an export's name, as the stale-file sweep
// reads them. Bytes are "folder NUL file NUL export name". A name taken as the export's
// must begin with the export name (the jig's fixed STL name aside) and never match a
// folder the export does not write.

#include "VeltraFuzz.h"

#include "export/VeltraExportStaging.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

int veltraFuzzExportStaleNames (const std::uint8_t* data, std::size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);

    // The sweep passes over names that are not UTF-8.
    if (! juce::CharPointer_UTF8::isValidString (text, (int) size))
        return 0;

    juce::StringArray parts;
    const char* start = text;
    for (std::size_t i = 0; i <= size; ++i)
        if (i == size || data[i] == 0)
        {
            parts.add (juce::String::fromUTF8 (start, (int) (text + i - start)));
            start = text + i + 1;
        }

    while (parts.size() < 3)
        parts.add ({});

    const auto& folder = parts[0];
    const auto& file = parts[1];
    const auto& name = parts[2];

    if (! isExportFileName (folder, file, name))
        return 0;

    const bool jigModel = folder == "Assembly Jig" && file.endsWith (".stl");
    const bool knownFolder = folder.isEmpty() || folder == "SVG Files" || folder == "Single Layers"
                          || folder == "SVG Files/Single Layers" || folder == "Assembly Jig";

    if (! knownFolder || (! jigModel && (name.isEmpty() || ! file.startsWith (name))))
        std::abort();

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzExportStaleNames)
