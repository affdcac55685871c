/*
 * Turns picture files and byte blocks into KvImageRgbaBytes, reads declared sizes without
 * decoding, and keeps the picture chooser's last folder in a property set. Both loaders end in
 * decodeWithProfile, which has decode pick a decoder, converts an embedded profile in place and
 * fills in the caller's info. The two header readers skip that path and ask KvImageDecoders for
 * the size alone. Nothing here keeps state between calls.
 */
#include "foundation/KvImageFileLoading.h"

#include "foundation/KvColourProfiles.h"
#include "foundation/KvImageDecoders.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cerrno>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Larger files are not pictures we can hold anyway.
    constexpr juce::int64 maxFileBytes = (juce::int64) 1 << 30;

    const char* const lastDirectoryKey = "LastDirectory";

    // The raw flag wins over the content because NEF and CR2 are themselves built on TIFF, so
    // sniffing could take one for a plain TIFF.
    bool decode (const juce::MemoryBlock& bytes, bool cameraRaw, KvImageDecoders::Decoded& decoded)
    {
        using namespace KvImageDecoders;
        const auto* data = bytes.getData();
        const auto size = bytes.getSize();
        if (cameraRaw)
            return decodeRaw (data, size, decoded);

        switch (sniff (data, size))
        {
            case Format::png:      return decodePng (data, size, decoded);
            case Format::jpeg:     return decodeJpeg (data, size, decoded);
            case Format::tiff:     return decodeTiff (data, size, decoded);
            case Format::psd:      return decodePsd (data, size, decoded);
            case Format::gif:      return decodeGif (data, size, decoded);
            case Format::unknown:  break;
        }
        return false;
    }
}

// GIF is decoded by content although it is not offered here.
const char* const imageFilePatterns = "*.NEF;*.CR2;*.jpeg;*.jpg;*.png;*.tiff;*.tif;*.psd";

bool isCameraRawFile (const juce::File& file)
{
    const auto extension = file.getFileExtension();
    return extension.equalsIgnoreCase (".nef") || extension.equalsIgnoreCase (".cr2");
}

namespace
{
    // Gives a 0 x 0 picture on failure, never null, and leaves info untouched then.
    KvRetained<KvImageRgbaBytes> decodeWithProfile (const juce::MemoryBlock& bytes, bool readable, bool cameraRaw,
                                                    KvImageFileInfo* info)
    {
        KvImageDecoders::Decoded decoded;
        bool ok = false;
        try
        {
            // The order matters: unreadable bytes never reach a decoder, and the last test guards
            // the dereference of decoded.image below.
            ok = readable && decode (bytes, cameraRaw, decoded) && decoded.image;
        }
        catch (const std::bad_alloc&)
        {
            // Running out of memory counts as undecodable; other exceptions pass through to the
            // caller.
            ok = false;
        }
        if (! ok)
            return KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes());

        const bool converted = ! decoded.iccProfile.isEmpty() && KvColourProfiles::convertToSrgb (*decoded.image, decoded.iccProfile);
        if (info != nullptr)
        {
            // Each axis falls back by itself: 300 and 0 become 300 x 72.
            info->ppiX = decoded.ppiX > 0.0 ? decoded.ppiX : 72.0;
            info->ppiY = decoded.ppiY > 0.0 ? decoded.ppiY : 72.0;
            info->convertedFromProfile = converted;
        }
        return decoded.image;
    }
}

KvRetained<KvImageRgbaBytes> loadImageFileRgba (const juce::File& file, KvImageFileInfo* info)
{
    const bool cameraRaw = isCameraRawFile (file);
    juce::MemoryBlock bytes;
    // The size is tested before loading, so a file over 1 GiB is never brought into memory.
    const bool readable = file.existsAsFile() && file.getSize() <= maxFileBytes && file.loadFileAsData (bytes);
    // An unreadable camera raw file goes on and comes back as an empty picture, not as null.
    if (! readable && ! cameraRaw)
        return {};

    return decodeWithProfile (bytes, readable, cameraRaw, info);
}

KvRetained<KvImageRgbaBytes> decodeImageBytesRgba (const juce::MemoryBlock& bytes, KvImageFileInfo* info)
{
    return decodeWithProfile (bytes, ! bytes.isEmpty(), false, info);
}

bool readImageHeaderSize (const juce::MemoryBlock& bytes, int& width, int& height)
{
    juce::int64 declaredWidth = 0, declaredHeight = 0;
    if (! KvImageDecoders::declaredSize (bytes.getData(), bytes.getSize(), declaredWidth, declaredHeight))
        return false;

    // A PNG's 32-bit sides would not fit; anything past 8192 is refused by its readers anyway.
    constexpr juce::int64 largestSide = 8192;
    // One side too large replaces both, so 9000 x 10 reports 8193 x 8193, and the casts below
    // cannot overflow an int.
    if (declaredWidth > largestSide || declaredHeight > largestSide)
        declaredWidth = declaredHeight = largestSide + 1;

    width = (int) declaredWidth;
    height = (int) declaredHeight;
    return true;
}

bool readImageFileHeaderSize (const juce::File& file, juce::int64& width, juce::int64& height)
{
    constexpr int headerBytes = 1 << 20;
    juce::FileInputStream input (file);

    if (! input.openedOk())
        return false;

    juce::MemoryBlock bytes;
    input.readIntoMemoryBlock (bytes, headerBytes);

    if (KvImageDecoders::sniff (bytes.getData(), bytes.getSize()) == KvImageDecoders::Format::tiff)
    {
        // A TIFF's directory may lie beyond the first megabyte, so the size reader gets a callback
        // that seeks in the open file.
        return KvImageDecoders::tiffDeclaredSize ([&input] (std::uint64_t offset, void* into, size_t count) -> size_t
        {
            // Compared as unsigned before the cast, so a huge offset cannot turn into a negative
            // position.
            if (offset > (std::uint64_t) input.getTotalLength() || ! input.setPosition ((juce::int64) offset))
                return 0;
            // The stream counts in int, so a larger request is cut short and the callback returns
            // fewer bytes than asked.
            const auto got = input.read (into, (int) std::min<size_t> (count, (size_t) std::numeric_limits<int>::max()));
            return got > 0 ? (size_t) got : 0;
        }, width, height);
    }

    return KvImageDecoders::declaredSize (bytes.getData(), bytes.getSize(), width, height);
}

KvFileBytes readRegularFileBytes (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes)
{
    // Emptied first, so the early returns below leave no bytes from a previous call.
    bytes.reset();

    // Opened without blocking and checked on the open descriptor: a FIFO put in the
    // file's place after a check by name would otherwise hang the reader.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return KvFileBytes::unavailable;

    struct stat status {};
    if (::fstat (fd, &status) != 0 || ! S_ISREG (status.st_mode))
    {
        ::close (fd);
        return KvFileBytes::unavailable;
    }
    if ((juce::int64) status.st_size > maxBytes)
    {
        ::close (fd);
        return KvFileBytes::tooLarge;
    }

    juce::MemoryOutputStream out (bytes, false);
    std::vector<char> chunk (1 << 16);
    juce::int64 total = 0;
    auto result = KvFileBytes::read;

    for (;;)
    {
        // Asks for at most one byte past the limit, which is enough to notice a file that has
        // grown. With maxBytes 100000 the first request is 65536 and, if that is filled, the
        // second 34465. Since total never exceeds maxBytes here, wanted is at least 1, and a
        // result of 0 really means the end of the file.
        const auto wanted = (size_t) std::min<juce::int64> ((juce::int64) chunk.size(), maxBytes + 1 - total);
        const auto got = ::read (fd, chunk.data(), wanted);
        // A signal interrupted the read before any byte arrived; errno means something only after
        // a negative result.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            result = KvFileBytes::unavailable;
            break;
        }
        if (got == 0)
            break;
        total += got;
        if (total > maxBytes)
        {
            result = KvFileBytes::tooLarge;
            break;
        }
        out.write (chunk.data(), (size_t) got);
    }
    ::close (fd);
    // The stream grows the block in larger steps than it writes; flushing trims it to the bytes
    // written.
    out.flush();

    if (result != KvFileBytes::read)
        bytes.reset();
    return result;
}

juce::File imageChooserStartFolder (const juce::PropertySet& settings)
{
    const auto remembered = settings.getValue (lastDirectoryKey);
    // The absolute path test comes first because juce::File expects a full path; a stale or
    // hand-edited setting ends in no folder.
    if (remembered.isNotEmpty() && juce::File::isAbsolutePath (remembered) && juce::File (remembered).isDirectory())
        return juce::File (remembered);
    return {};
}

void rememberChosenImageFolder (juce::PropertySet& settings, const juce::File& chosen)
{
    settings.setValue (lastDirectoryKey, chosen.getParentDirectory().getFullPathName());
}

