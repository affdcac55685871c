// SVG text from users' files: the artwork gate, the shape import that reads it, and the
// test that tells SVG from a picture. Nothing a file holds may crash them, leave an
// expanded entity or hand a refused document to the framework's reader.
#include "VeltraFuzz.h"

#include "design/layer/VeltraShapeImport.h"
#include "design/layer/VeltraSvgArtwork.h"
#include "foundation/KvTextDecoding.h"

#include <chrono>
#include <cstdlib>

int veltraFuzzDesignLayerSvg (const std::uint8_t* data, std::size_t size)
{
    VeltraShapeImport::isSvgData (data, size);

    const auto text = stringFromUntrustedUtf8 (data, size);

    juce::String error;
    const auto drawable = loadSvgDrawable (text, error);

    // Every refusal says why; every acceptance has extent.
    if ((drawable == nullptr) == error.isEmpty())
        std::abort();

    if (drawable == nullptr)
        return 0;

    // Polygon work on hostile paths may be slow: it stops after a second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (1);
    const VeltraShapeImport::CancelCallback cancel = [deadline] { return std::chrono::steady_clock::now() > deadline; };

    juce::Path outline, engrave;
    juce::String importError;

    if (! VeltraShapeImport::stampSvgToOutline (text, outline, engrave, importError, cancel) && importError.isEmpty())
        std::abort();

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzDesignLayerSvg)
