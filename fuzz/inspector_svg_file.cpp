// The bytes of an SVG file a user imports as a layer's artwork: the size bound, the UTF-8
// check and the artwork gate after them. Nothing a file holds may crash them or pass
// unchecked text to the framework.
#include "VeltraFuzz.h"

#include "design/layer/VeltraSvgArtwork.h"
#include "inspector/design/VeltraSvgFile.h"

#include <cstdlib>

int veltraFuzzInspectorSvgFile (const std::uint8_t* data, std::size_t size)
{
    const auto read = VeltraSvgFile::fromBytes (data, size);

    // Too many bytes are always refused, and a refusal carries no text.
    if ((juce::int64) size > VeltraSvgFile::maxBytes && read.error != VeltraSvgFile::tooLargeMessage)
        std::abort();
    if (read.error.isNotEmpty() && read.text.isNotEmpty())
        std::abort();
    if (read.error.isNotEmpty())
        return 0;

    juce::String error;
    const auto drawable = loadSvgDrawable (read.text, error);

    if ((drawable == nullptr) == error.isEmpty())
        std::abort();

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzInspectorSvgFile)
