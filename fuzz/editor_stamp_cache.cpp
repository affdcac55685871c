// A file in the stamp thumbnail cache, which anyone may write: the bytes are put where the
// cache keeps a shape's thumbnail, then the shape's thumbnail is asked for. Whatever the
// file holds, the answer is a 200 x 200 thumbnail, and the file is then a thumbnail.
#include "VeltraFuzz.h"

#include "editor/VeltraStampImageList.h"

#include <cstdlib>
#include <unistd.h>

int veltraFuzzEditorStampCache (const std::uint8_t* data, std::size_t size)
{
    static const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("veltra-fuzz-stamp-cache-" + juce::String ((int) ::getpid()));
    static const juce::String svg ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><rect width=\"8\" height=\"6\"/></svg>");
    static const juce::MemoryBlock shape (svg.toRawUTF8(), svg.getNumBytesAsUTF8());

    folder.createDirectory();
    const auto file = stampThumbnailCacheFile (folder, {}, "Shape", shape);

    if (! file.replaceWithData (data, size))
        return 0;

    const auto thumbnail = renderShapeThumbnail (-1, "Shape", shape, folder);

    if (thumbnail.getWidth() != VeltraStampImageList::thumbnailSize || thumbnail.getHeight() != VeltraStampImageList::thumbnailSize)
        std::abort();

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzEditorStampCache)
