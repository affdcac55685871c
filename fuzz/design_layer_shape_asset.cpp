// Shape assets and the other SVG entries for a fuzzing engine. The first byte picks the
// way in: 0 the bytes as a shape asset of the pack (an SVG, else a picture to trace), 1 the
// text as a user's SVG made into outline and engraving, 2 the text as the outline of an
// existing item, 3 every path the SVG holds. Each stops a second in.

#include "VeltraFuzz.h"

#include "design/layer/VeltraShapeImport.h"
#include "foundation/KvTextDecoding.h"

#include <chrono>
#include <cstdlib>

int veltraFuzzDesignLayerShapeAsset (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    const int way = data[0] % 4;
    const juce::MemoryBlock bytes (data + 1, size - 1);
    const auto text = stringFromUntrustedUtf8 (bytes.getData(), bytes.getSize());

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (1);
    const VeltraShapeImport::CancelCallback cancel = [deadline] { return std::chrono::steady_clock::now() > deadline; };

    VeltraDesignItem item;
    juce::String error;
    bool ok = false;

    switch (way)
    {
        case 0: ok = VeltraShapeImport::loadShapeAssetBytes (item, bytes, "Essentials/fuzz", 40.0, 30.0, error, cancel); break;
        case 1:
        {
            juce::Path outline, engrave;
            ok = VeltraShapeImport::svgToOutlineAndEngrave (text, outline, engrave, error, cancel);
            break;
        }
        case 2: ok = VeltraShapeImport::setOutlineFromSvg (item, text, error, cancel); break;
        default:
        {
            std::vector<juce::Path> all, grey, other;
            ok = VeltraShapeImport::collectSVGPaths (text, all, grey, error, cancel, &other);
            break;
        }
    }

    // Every refusal says why.
    if (! ok && error.isEmpty())
        std::abort();

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzDesignLayerShapeAsset)
