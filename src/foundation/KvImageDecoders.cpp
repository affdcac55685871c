/*
 * Turns encoded pictures held in memory into 8-bit pixels with alpha first, plus the colour
 * profile and resolution where the decoder reads them. sniff names the format from the first
 * bytes, and the declared-size functions read width and height from the headers without decoding.
 * The decoders feed their library from a small source struct or the buffer itself, then write into
 * a picture made by allocate, which asks sizeAllowed first. On failure they return false, and what
 * the result holds then is not to be used.
 */
#include "foundation/KvImageDecoders.h"

#include <juce_graphics/juce_graphics.h>

#include <csetjmp>
#include <cstring>
#include <mutex>
#include <vector>

#include <png.h>
#include <jpeglib.h>
#include <tiffio.h>
#include <libraw/libraw.h>
#include <gif_lib.h>

namespace KvImageDecoders
{
namespace
{
    // Turns a resolution into pixels per inch; 0 stands for no usable value, as for a unit that is
    // neither inch nor centimetre. 100 per centimetre gives 254. The first test is written as a
    // negation so that NaN fails it too.
    double perInch (double value, int unit, int inchUnit, int centimetreUnit)
    {
        if (! (value > 0.0) || ! std::isfinite (value))
            return 0.0;
        if (unit == inchUnit)
            return value;
        if (unit == centimetreUnit)
            return value * 2.54;
        return 0.0;
    }

    //==============================================================================
    // PNG. libpng reports errors by longjmp, so the reader keeps no C++ objects of its
    // own between setjmp and the end: everything it builds lives in the result.
    struct PngSource
    {
        const png_byte* data;
        size_t size;
        size_t position;
    };

    // Called by libpng for its input. position never passes size, so the subtraction cannot wrap,
    // and a request for more than is left ends the decoding through png_error instead of copying a
    // part.
    void readPngBytes (png_structp png, png_bytep target, png_size_t count)
    {
        auto* source = static_cast<PngSource*> (png_get_io_ptr (png));
        if (count > source->size - source->position)
            png_error (png, "truncated");
        std::memcpy (target, source->data + source->position, count);
        source->position += count;
    }

    void ignorePngWarning (png_structp, png_const_charp) {}

    // libpng requires that an error handler does not return; the jump lands at the setjmp in
    // decodePngRows, which then returns false.
    [[noreturn]] void pngFailed (png_structp png, png_const_charp)
    {
        png_longjmp (png, 1);
    }

    // Holds the libpng calls that depend on the file's content, so that one setjmp covers them,
    // and leaves freeing png and info to decodePng, which does it on success and failure alike.
    bool decodePngRows (png_structp png, png_infop info, Decoded& result)
    {
        if (setjmp (png_jmpbuf (png)))
            return false;

        png_set_user_limits (png, KvImageRgbaBytes::maxStoredSide, KvImageRgbaBytes::maxStoredSide);
        png_read_info (png, info);

        const auto width = png_get_image_width (png, info);
        const auto height = png_get_image_height (png, info);
        if (! allocate (result, (int) width, (int) height))
            return false;

        png_charp name = nullptr;
        int compression = 0;
        png_bytep profile = nullptr;
        png_uint_32 profileLength = 0;
        if (png_get_iCCP (png, info, &name, &compression, &profile, &profileLength) != 0 && profile != nullptr)
            result.iccProfile.replaceAll (profile, profileLength);

        png_uint_32 resolutionX = 0, resolutionY = 0;
        int unit = 0;
        // Only pixels per metre can be converted: 11811 x 0.0254 gives about 300. With an unknown
        // unit ppiX and ppiY stay untouched.
        if (png_get_pHYs (png, info, &resolutionX, &resolutionY, &unit) != 0 && unit == PNG_RESOLUTION_METER)
        {
            result.ppiX = resolutionX * 0.0254;
            result.ppiY = resolutionY * 0.0254;
        }

        // These transforms bring palette, grey, low-bit and 16-bit files to 8-bit colour. The info
        // structure keeps describing the file until png_read_update_info, so a tRNS chunk, which
        // the expansion turns into alpha, has to be asked for separately below.
        png_set_expand (png);
        png_set_strip_16 (png);
        png_set_gray_to_rgb (png);
        // An opaque picture gets its alpha byte in front; libpng's swap leaves a filler where
        // it was, which read the colours shifted by one byte.
        if ((png_get_color_type (png, info) & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid (png, info, PNG_INFO_tRNS) == 0)
            png_set_add_alpha (png, 0xff, PNG_FILLER_BEFORE);
        else
            png_set_swap_alpha (png);
        // An interlaced file needs several passes over the same rows, each adding pixels to what
        // the earlier ones left; other files have one pass.
        const auto passes = png_set_interlace_handling (png);
        png_read_update_info (png, info);

        // png_read_row writes as many bytes as libpng works out for a row, so anything but 4 a
        // pixel would not match the picture's rows.
        if (png_get_rowbytes (png, info) != (png_size_t) width * 4)
            return false;

        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y)
                png_read_row (png, result.image->rowPointer ((int) y), nullptr);
        return true;
    }

    //==============================================================================
    // JPEG: the same rule as PNG, since libjpeg's error handler must not return.
    struct JpegError
    {
        // Has to stay the first member: libjpeg knows only the manager's address, and jpegFailed
        // casts it back to the whole struct.
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };

    void jpegFailed (j_common_ptr info)
    {
        std::longjmp (reinterpret_cast<JpegError*> (info->err)->jump, 1);
    }

    // Keeps libjpeg's messages off the standard error stream; warnings do not stop the decoding.
    void jpegMessage (j_common_ptr) {}

    // The steps follow libjpeg's fixed order: source, markers to keep, header, output format,
    // start, rows, finish. info.err must already point into a JpegError, as decodeJpeg arranges,
    // and the caller destroys info whatever the result.
    bool decodeJpegRows (jpeg_decompress_struct& info, const void* data, size_t size, Decoded& result)
    {
        auto& error = *reinterpret_cast<JpegError*> (info.err);
        if (setjmp (error.jump))
            return false;

        jpeg_mem_src (&info, static_cast<const unsigned char*> (data), (unsigned long) size);
        // The colour profile sits in APP2 markers, which libjpeg drops unless told before the
        // header is read to keep them.
        jpeg_save_markers (&info, JPEG_APP0 + 2, 0xffff);
        jpeg_read_header (&info, TRUE);

        if (! allocate (result, (int) info.image_width, (int) info.image_height))
            return false;

        JOCTET* profile = nullptr;
        unsigned int profileLength = 0;
        if (jpeg_read_icc_profile (&info, &profile, &profileLength) && profile != nullptr)
        {
            // The profile comes from malloc and belongs to the caller once returned, so it is
            // copied and then freed.
            result.iccProfile.replaceAll (profile, profileLength);
            std::free (profile);
        }
        if (info.saw_JFIF_marker)
        {
            result.ppiX = perInch (info.X_density, info.density_unit, 1, 2);
            result.ppiY = perInch (info.Y_density, info.density_unit, 1, 2);
        }

        const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
        // libjpeg does not turn CMYK into RGB, so such files come out as four ink bytes and are
        // converted below. Both choices give 4 bytes a pixel, which is what a row of the picture
        // holds.
        info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_ARGB;
        jpeg_start_decompress (&info);
        if (info.output_width != info.image_width || info.output_components != 4)
            return false;

        while (info.output_scanline < info.output_height)
        {
            auto* row = result.image->rowPointer ((int) info.output_scanline);
            JSAMPROW rows[] = { row };
            jpeg_read_scanlines (&info, rows, 1);
            if (cmyk)
            {
                // Adobe writes inverted CMYK; others write it plain.
                for (JDIMENSION x = 0; x < info.output_width; ++x)
                {
                    auto* p = row + x * 4;
                    // The four inks are read first because the result overwrites them in place.
                    // With an Adobe marker, c = 200 and k = 128 give 200 x 128 / 255 = 100; the
                    // plain form of the same ink, c = 55 and k = 127, gives (255 - 55) x (255 -
                    // 127) / 255 = 100 as well.
                    const int c = p[0], m = p[1], y = p[2], k = p[3];
                    const auto ink = [&] (int v) { return info.saw_Adobe_marker ? v * k / 255 : (255 - v) * (255 - k) / 255; };
                    p[0] = 255;
                    p[1] = (std::uint8_t) ink (c);
                    p[2] = (std::uint8_t) ink (m);
                    p[3] = (std::uint8_t) ink (y);
                }
            }
        }
        jpeg_finish_decompress (&info);
        return true;
    }

    //==============================================================================
    struct TiffSource
    {
        const std::uint8_t* data;
        toff_t size;
        toff_t position;
    };

    tmsize_t readTiff (thandle_t handle, void* target, tmsize_t count)
    {
        auto* source = static_cast<TiffSource*> (handle);
        // seekTiff may put the position past the end; reading there gives nothing, and the test
        // keeps the subtraction from wrapping.
        if (count < 0 || source->position > source->size)
            return 0;
        const auto available = (tmsize_t) (source->size - source->position);
        const auto taken = std::min (count, available);
        std::memcpy (target, source->data + source->position, (size_t) taken);
        source->position += (toff_t) taken;
        return taken;
    }

    tmsize_t writeTiff (thandle_t, void*, tmsize_t)  { return 0; }

    toff_t seekTiff (thandle_t handle, toff_t offset, int whence)
    {
        auto* source = static_cast<TiffSource*> (handle);
        toff_t base = whence == SEEK_CUR ? source->position : whence == SEEK_END ? source->size : 0;
        source->position = base + offset;
        return source->position;
    }

    int closeTiff (thandle_t)                           { return 0; }
    toff_t sizeTiff (thandle_t handle)                  { return static_cast<TiffSource*> (handle)->size; }
    int mapTiff (thandle_t, void**, toff_t*)            { return 0; }
    void unmapTiff (thandle_t, void*, toff_t)           {}

    //==============================================================================
    // GIF
    struct GifSource
    {
        const std::uint8_t* data;
        size_t size;
        size_t position;
    };

    // Hands giflib what is left when it asks for more; the short count tells it that the data
    // ended.
    int readGifBytes (GifFileType* gif, GifByteType* target, int count)
    {
        auto* source = static_cast<GifSource*> (gif->UserData);
        if (count <= 0 || source->position >= source->size)
            return 0;
        const auto taken = std::min ((size_t) count, source->size - source->position);
        std::memcpy (target, source->data + source->position, taken);
        source->position += taken;
        return (int) taken;
    }

    /** Skips an extension's data blocks, noting a graphic control block's transparent index. */
    bool readGifExtension (GifFileType* gif, int& transparentIndex)
    {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension (gif, &code, &block) == GIF_ERROR)
            return false;

        // The first byte of a block is its length, and the control data takes 4. Without a
        // transparent colour giflib gives NO_TRANSPARENT_COLOR, which no index in a row can equal.
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
        {
            GraphicsControlBlock control {};
            if (DGifExtensionToGCB (block[0], block + 1, &control) == GIF_OK)
                transparentIndex = control.TransparentColor;
        }

        while (block != nullptr)
            if (DGifGetExtensionNext (gif, &block) == GIF_ERROR)
                return false;
        return true;
    }

    // Reads one frame into a picture of the frame's own size, not that of the GIF's screen. The
    // frame's colour map goes before the shared one, and a file with neither is refused.
    bool readGifFrame (GifFileType* gif, int transparentIndex, Decoded& result)
    {
        if (DGifGetImageDesc (gif) == GIF_ERROR)
            return false;

        const auto& descriptor = gif->Image;
        const auto* map = descriptor.ColorMap != nullptr ? descriptor.ColorMap : gif->SColorMap;
        if (map == nullptr || map->Colors == nullptr || ! allocate (result, descriptor.Width, descriptor.Height))
            return false;

        const int width = descriptor.Width, height = descriptor.Height;
        std::vector<GifByteType> indices ((size_t) width);

        auto readRow = [&] (int y)
        {
            if (DGifGetLine (gif, indices.data(), width) == GIF_ERROR)
                return false;
            auto* pixel = result.image->rowPointer (y);
            for (int x = 0; x < width; ++x, pixel += 4)
            {
                const int index = indices[(size_t) x];
                if (index == transparentIndex || index >= map->ColorCount)
                    continue;   // stays transparent black, as allocate leaves it
                const auto& colour = map->Colors[index];
                pixel[0] = 255;
                pixel[1] = colour.Red;
                pixel[2] = colour.Green;
                pixel[3] = colour.Blue;
            }
            return true;
        };

        if (descriptor.Interlace)
        {
            // Interlaced rows arrive in four passes: for a height of 10 the order is 0, 8, then 4,
            // then 2, 6, then 1, 3, 5, 7, 9. The lines are still read in file order; only their
            // place in the picture changes.
            constexpr int starts[] { 0, 4, 2, 1 }, steps[] { 8, 8, 4, 2 };
            for (int pass = 0; pass < 4; ++pass)
                for (int y = starts[pass]; y < height; y += steps[pass])
                    if (! readRow (y))
                        return false;
            return true;
        }

        for (int y = 0; y < height; ++y)
            if (! readRow (y))
                return false;
        return true;
    }

    int bigEndian16 (const std::uint8_t* p) noexcept      { return (p[0] << 8) | p[1]; }
    int littleEndian16 (const std::uint8_t* p) noexcept   { return p[0] | (p[1] << 8); }

    // Walks the blocks up to the first image descriptor and takes the size from there, since that
    // is the frame readGifFrame decodes and the screen size in the header may differ.
    bool gifDeclaredSize (const std::uint8_t* b, size_t size, juce::int64& width, juce::int64& height) noexcept
    {
        if (size < 13 || (std::memcmp (b, "GIF87a", 6) != 0 && std::memcmp (b, "GIF89a", 6) != 0))
            return false;

        size_t at = 13;
        // Bit 7 says that a global colour table follows, and the low three bits give its size: 7
        // means 3 x 256 = 768 bytes, so the blocks begin at 781.
        if ((b[10] & 0x80) != 0)
            at += 3u * (1u << ((b[10] & 7) + 1));

        while (at < size)
        {
            if (b[at] == 0x21)
            {
                at += 2;
                for (;;)
                {
                    if (at >= size)
                        return false;
                    const size_t length = b[at++];
                    if (length == 0)
                        break;
                    at += length;
                    if (at > size)
                        return false;
                }
            }
            else if (b[at] == 0x2c)
            {
                // After the separator the descriptor has 9 bytes: left, top, width and height at
                // two each, and a flag byte. That puts the width 5 bytes from at and the height 7.
                if (size - at - 1 < 9)
                    return false;
                width = littleEndian16 (b + at + 5);
                height = littleEndian16 (b + at + 7);
                return true;
            }
            else
            {
                return false;
            }
        }
        return false;
    }

    bool isJpegFrameHeader (int marker) noexcept
    {
        // C4, C8 and CC lie in the range of the frame headers but mean Huffman tables, a reserved
        // code and arithmetic coding conditions.
        return (marker >= 0xc0 && marker <= 0xcf) && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    }

    bool jpegDeclaredSize (const std::uint8_t* b, size_t size, juce::int64& width, juce::int64& height) noexcept
    {
        if (size < 6 || b[0] != 0xff || b[1] != 0xd8)
            return false;

        size_t at = 2;
        // at never passes size, as a segment is checked against what is left before it is skipped,
        // so the subtraction cannot wrap.
        while (size - at >= 4)
        {
            if (b[at] != 0xff)
                return false;
            // A marker may be preceded by any number of FF fill bytes.
            size_t m = at + 1;
            while (m < size && b[m] == 0xff)
                ++m;
            if (m >= size)
                return false;

            const int marker = b[m];
            // The frame header comes before the first scan, so at a scan or the end of the image
            // there is nothing left to find.
            if (marker == 0xd9 || marker == 0xda)
                return false;
            if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            {
                at = m + 1;
                continue;
            }
            if (size - m < 3)
                return false;
            // The length counts its own two bytes, so less than 2 is malformed, and the next
            // marker lies at m + 1 + length.
            const size_t length = (size_t) bigEndian16 (b + m + 1);
            if (length < 2 || length > size - m - 1)
                return false;
            if (isJpegFrameHeader (marker) && length >= 8)
            {
                // Behind the two length bytes comes one for the precision, so the height is at m +
                // 4 and the width at m + 6.
                height = bigEndian16 (b + m + 4);
                width = bigEndian16 (b + m + 6);
                return true;
            }
            at = m + 1 + length;
        }
        return false;
    }

    /** The raster interface hands out premultiplied pixels for files with alpha. */
    void unpremultiply (std::uint8_t* pixel) noexcept
    {
        const int alpha = pixel[0];
        if (alpha == 0 || alpha == 255)
            return;
        // Adding half the alpha rounds to nearest: alpha 128 and value 64 give (16320 + 64) / 128
        // = 128. The cap is for a value above its alpha, whose result would not fit a byte.
        for (int i = 1; i < 4; ++i)
            pixel[i] = (std::uint8_t) std::min (255, (pixel[i] * 255 + alpha / 2) / alpha);
    }
}

//==============================================================================
void silenceTiffMessages()
{
    // The handlers belong to the whole process, so they are set once however many threads decode.
    static std::once_flag once;
    std::call_once (once, []
    {
        TIFFSetErrorHandler (nullptr);
        TIFFSetWarningHandler (nullptr);
    });
}

// A refused size and a lack of memory both come back as false, so the decoders can still close
// their library handles on the normal way out.
bool allocate (Decoded& result, int width, int height)
{
    if (! sizeAllowed (width, height))
        return false;
    try
    {
        result.image = KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (width, height));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return result.image->getWidth() == width && result.image->getHeight() == height;
}

// The arguments are 64 bits wide so that a size claimed by a header arrives uncut, and the sides
// are checked before their product is formed. A TIFF width of 0xffffffff becomes -1 through the
// cast in decodeTiff and is refused by the first test.
bool sizeAllowed (juce::int64 width, juce::int64 height) noexcept
{
    return width > 0 && height > 0
            && width <= KvImageRgbaBytes::maxStoredSide && height <= KvImageRgbaBytes::maxStoredSide
            && width * height <= maxPixels;
}

Format sniff (const void* data, size_t size) noexcept
{
    const auto* b = static_cast<const std::uint8_t*> (data);
    auto startsWith = [&] (std::initializer_list<int> magic)
    {
        if (size < magic.size())
            return false;
        size_t i = 0;
        for (auto v : magic)
            if (b[i++] != v)
                return false;
        return true;
    };

    if (startsWith ({ 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a }))  return Format::png;
    if (startsWith ({ 0xff, 0xd8, 0xff }))                              return Format::jpeg;
    if (startsWith ({ 'G', 'I', 'F', '8' }))                            return Format::gif;
    // 42 in either byte order marks a classic TIFF; BigTIFF has 43 there and comes out as unknown.
    if (startsWith ({ 'I', 'I', 42, 0 }) || startsWith ({ 'M', 'M', 0, 42 }))  return Format::tiff;
    if (startsWith ({ '8', 'B', 'P', 'S' }))                            return Format::psd;
    return Format::unknown;
}

// Fetches only the header, the entry count and the directory table through read, so the pixels
// need not be loaded. On false, width or height may already be overwritten.
bool tiffDeclaredSize (const ReadAt& read, juce::int64& width, juce::int64& height)
{
    std::uint8_t header[8] {};
    if (read (0, header, sizeof (header)) != sizeof (header) || sniff (header, sizeof (header)) != Format::tiff)
        return false;

    const bool little = header[0] == 'I';
    const auto word = [little] (const std::uint8_t* p) -> std::uint32_t
    {
        return little ? (std::uint32_t) littleEndian16 (p) : (std::uint32_t) bigEndian16 (p);
    };
    const auto longWord = [little] (const std::uint8_t* p) -> std::uint32_t
    {
        return little ? ((std::uint32_t) p[3] << 24) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[1] << 8) | p[0]
                      : ((std::uint32_t) p[0] << 24) | ((std::uint32_t) p[1] << 16) | ((std::uint32_t) p[2] << 8) | p[3];
    };

    // The first directory, the one the decoder reads; writers often put it after the pixels.
    const auto directory = (std::uint64_t) longWord (header + 4);
    std::uint8_t countBytes[2] {};
    if (directory < sizeof (header) || read (directory, countBytes, 2) != 2)
        return false;

    // An entry takes 12 bytes: tag, type, count and a 4-byte value. The number of entries has 16
    // bits, so the table stays below 800 kB whatever the file claims.
    const auto entries = (size_t) word (countBytes);
    std::vector<std::uint8_t> table (entries * 12);
    if (entries == 0 || read (directory + 2, table.data(), table.size()) != table.size())
        return false;

    bool haveWidth = false, haveHeight = false;
    for (size_t i = 0; i < entries; ++i)
    {
        const auto* entry = table.data() + i * 12;
        const auto tag = word (entry), type = word (entry + 2);
        // The first of a repeated tag counts, as with the decoder.
        if ((tag != 256 && tag != 257) || (tag == 256 ? haveWidth : haveHeight) || longWord (entry + 4) != 1)
            continue;

        // SHORT or LONG, stored in the entry itself.
        juce::int64 value = 0;
        // A SHORT fills the first two of the four value bytes in both byte orders. In a big-endian
        // file 640 is stored as 02 80 00 00; read as a LONG it would be 41943040.
        if (type == 3)       value = word (entry + 8);
        else if (type == 4)  value = longWord (entry + 8);
        else                 return false;

        if (tag == 256)
        {
            width = value;
            haveWidth = true;
        }
        else
        {
            height = value;
            haveHeight = true;
        }
    }
    return haveWidth && haveHeight;
}

bool declaredSize (const void* data, size_t size, juce::int64& width, juce::int64& height) noexcept
{
    const auto* b = static_cast<const std::uint8_t*> (data);
    if (b == nullptr || size < 4)
        return false;

    // A PNG has its IHDR chunk right after the 8-byte signature and a 4-byte length, hence the
    // width at 16 and the height at 20. The bytes 00 00 07 80 read as 1920.
    if (size >= 24 && sniff (data, size) == Format::png && std::memcmp (b + 12, "IHDR", 4) == 0)
    {
        auto word = [b] (size_t at) { return ((juce::int64) b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]; };
        width = word (16);
        height = word (20);
        return true;
    }
    return gifDeclaredSize (b, size, width, height) || jpegDeclaredSize (b, size, width, height);
}

bool decodeGif (const void* data, size_t size, Decoded& result)
{
    // giflib allocates from the descriptor's claim; the claim is checked before.
    juce::int64 width = 0, height = 0;
    if (sniff (data, size) != Format::gif || ! declaredSize (data, size, width, height) || ! sizeAllowed (width, height))
        return false;

    GifSource source { static_cast<const std::uint8_t*> (data), size, 0 };
    int error = 0;
    auto* gif = DGifOpen (&source, readGifBytes, &error);
    if (gif == nullptr)
        return false;

    bool decoded = false;
    int transparentIndex = NO_TRANSPARENT_COLOR;
    for (;;)
    {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType (gif, &record) == GIF_ERROR)
            break;
        // Extensions ahead of the image are read for the transparent index; the first image ends
        // the loop, so later frames of an animation are not decoded.
        if (record == EXTENSION_RECORD_TYPE)
        {
            if (! readGifExtension (gif, transparentIndex))
                break;
            continue;
        }
        if (record == IMAGE_DESC_RECORD_TYPE)
            decoded = readGifFrame (gif, transparentIndex, result)
                       && result.image->getWidth() == width && result.image->getHeight() == height;
        break;
    }
    DGifCloseFile (gif, &error);
    // A frame that broke off midway leaves a partly filled picture, which is dropped here.
    if (! decoded)
        result.image = {};
    return decoded;
}

bool decodePng (const void* data, size_t size, Decoded& result)
{
    auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, pngFailed, ignorePngWarning);
    if (png == nullptr)
        return false;
    auto* info = png_create_info_struct (png);
    PngSource source { static_cast<const png_byte*> (data), size, 0 };
    png_set_read_fn (png, &source, readPngBytes);

    const bool decoded = info != nullptr && decodePngRows (png, info, result);
    png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
    return decoded;
}

bool decodeJpeg (const void* data, size_t size, Decoded& result)
{
    // jpeg_mem_src takes an unsigned long, which is narrower than size_t on some platforms.
    if (size > (size_t) std::numeric_limits<unsigned long>::max())
        return false;
    jpeg_decompress_struct info {};
    JpegError error {};
    info.err = jpeg_std_error (&error.manager);
    error.manager.error_exit = jpegFailed;
    error.manager.output_message = jpegMessage;
    jpeg_create_decompress (&info);
    const bool decoded = decodeJpegRows (info, data, size, result);
    jpeg_destroy_decompress (&info);
    return decoded;
}

bool decodeTiff (const void* data, size_t size, Decoded& result)
{
    silenceTiffMessages();
    TiffSource source { static_cast<const std::uint8_t*> (data), (toff_t) size, 0 };
    auto* tiff = TIFFClientOpen ("picture", "rm", &source, readTiff, writeTiff, seekTiff, closeTiff, sizeTiff, mapTiff, unmapTiff);
    if (tiff == nullptr)
        return false;

    bool decoded = false;
    uint32_t width = 0, height = 0;
    if (TIFFGetField (tiff, TIFFTAG_IMAGEWIDTH, &width) == 1 && TIFFGetField (tiff, TIFFTAG_IMAGELENGTH, &height) == 1
         && allocate (result, (int) width, (int) height))
    {
        // The profile's memory stays with libtiff, unlike the one from libjpeg, so it is copied
        // before TIFFClose and not freed here.
        uint32_t profileLength = 0;
        void* profile = nullptr;
        if (TIFFGetField (tiff, TIFFTAG_ICCPROFILE, &profileLength, &profile) == 1 && profile != nullptr)
            result.iccProfile.replaceAll (profile, profileLength);

        float resolutionX = 0.0f, resolutionY = 0.0f;
        uint16_t unit = RESUNIT_INCH;
        // A file without the unit tag counts as inches; one that says it has no unit gets 0 from
        // perInch.
        TIFFGetFieldDefaulted (tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
        if (TIFFGetField (tiff, TIFFTAG_XRESOLUTION, &resolutionX) == 1 && TIFFGetField (tiff, TIFFTAG_YRESOLUTION, &resolutionY) == 1)
        {
            result.ppiX = perInch (resolutionX, unit, RESUNIT_INCH, RESUNIT_CENTIMETER);
            result.ppiY = perInch (resolutionY, unit, RESUNIT_INCH, RESUNIT_CENTIMETER);
        }

        // The raster interface reads every layout (8 or 16 bits, grey, palette, planar).
        auto* raster = static_cast<uint32_t*> (_TIFFmalloc ((tmsize_t) width * height * sizeof (uint32_t)));
        // The last argument, 0, lets libtiff go on past read errors, so a damaged file can still
        // give a picture.
        if (raster != nullptr && TIFFReadRGBAImageOriented (tiff, width, height, raster, ORIENTATION_TOPLEFT, 0) == 1)
        {
            auto* pixel = result.image->getPixels();
            for (size_t i = 0; i < (size_t) width * height; ++i, pixel += 4)
            {
                const auto packed = raster[i];
                pixel[0] = (std::uint8_t) TIFFGetA (packed);
                pixel[1] = (std::uint8_t) TIFFGetR (packed);
                pixel[2] = (std::uint8_t) TIFFGetG (packed);
                pixel[3] = (std::uint8_t) TIFFGetB (packed);
                unpremultiply (pixel);
            }
            decoded = true;
        }
        _TIFFfree (raster);
    }
    TIFFClose (tiff);
    return decoded;
}

bool decodeRaw (const void* data, size_t size, Decoded& result)
{
    auto* raw = libraw_init (0);
    if (raw == nullptr)
        return false;

    bool decoded = false;
    raw->params.output_bps = 8;
    raw->params.use_camera_wb = 1;
    raw->params.output_color = 1;   // sRGB

    // The chain stops at the first failure, and the size is checked as soon as the file is open,
    // before the costly unpacking and developing.
    if (libraw_open_buffer (raw, const_cast<void*> (data), size) == LIBRAW_SUCCESS
         && sizeAllowed (raw->sizes.width, raw->sizes.height)
         && libraw_unpack (raw) == LIBRAW_SUCCESS
         && libraw_dcraw_process (raw) == LIBRAW_SUCCESS)
    {
        int status = 0;
        if (auto* developed = libraw_dcraw_make_mem_image (raw, &status))
        {
            // The developed picture brings its own width and height, so allocate checks them
            // again.
            const int width = developed->width, height = developed->height, colours = developed->colors;
            if (developed->type == LIBRAW_IMAGE_BITMAP && developed->bits == 8 && (colours == 3 || colours == 1)
                 && developed->data_size >= (unsigned) (width * height * colours) && allocate (result, width, height))
            {
                const auto* source = developed->data;
                auto* pixel = result.image->getPixels();
                for (int i = 0; i < width * height; ++i, pixel += 4, source += colours)
                {
                    pixel[0] = 255;
                    pixel[1] = source[0];
                    // A grey picture has one byte a pixel, which is used for all three colours.
                    pixel[2] = source[colours == 3 ? 1 : 0];
                    pixel[3] = source[colours == 3 ? 2 : 0];
                }
                decoded = true;
            }
            libraw_dcraw_clear_mem (developed);
        }
    }
    libraw_close (raw);
    return decoded;
}
}
