// A file of the user's shape library, as the library loads it: the first byte picks the
// name the bytes carry (SVG, PNG, JPEG or GIF, so the header decides a picture's real
// format), the rest are the file's bytes. Each load stops a second in.
#include "VeltraFuzz.h"

#include "editor/VeltraUserShapes.h"

#include <chrono>
#include <cstdlib>

int veltraFuzzEditorUserShape (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    static const char* const names[] = { "shape.svg", "shape.png", "shape.jpg", "shape.gif" };
    const juce::File file ("/nonexistent/" + juce::String (names[data[0] % 4]));
    const juce::MemoryBlock bytes (data + 1, size - 1);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (1);
    const auto cancel = [deadline] { return std::chrono::steady_clock::now() > deadline; };

    juce::MemoryBlock accepted;
    const auto entry = VeltraUserShapes::loadShapeData (file, bytes, cancel, &accepted);

    // A refusal says why; an accepted shape has its outline, its thumbnail and its bytes.
    if (entry.error.isEmpty()
         && (entry.outline.isEmpty() || entry.thumbnail.getWidth() != VeltraUserShapes::thumbnailSize || accepted != bytes))
        std::abort();

    if (entry.error.isNotEmpty() && ! accepted.isEmpty())
        std::abort();

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzEditorUserShape)
