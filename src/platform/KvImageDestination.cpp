/*
 * Turns a picture held as rows of alpha, red, green, blue bytes into PNG, JPEG, JPEG 2000 or TIFF
 * data. encode picks the encoder by format and fills a memory block; write puts that block, or a
 * TIFF written directly, into a temporary file and then swaps it over the target. PNG and JPEG are
 * split in two: an inner function holds the setjmp and returns false when the library reports an
 * error, and the outer one owns the library handles and releases them either way. JPEG 2000 goes
 * into a growable buffer that supports seeking, TIFF through a real file.
 */
#include "platform/KvImageDestination.h"

#include "foundation/KvImageDecoders.h"
#include "foundation/KvParallelFor.h"
#include "platform/KvExifSegment.h"
#include "platform/KvTemporaryFolder.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include <png.h>
#include <jpeglib.h>
#include <tiffio.h>
#include <openjpeg.h>

namespace KvImageDestination
{
namespace
{
    // The encoders report errors by longjmp, so these functions keep no C++ objects
    // of their own between setjmp and the end.

    struct PngTarget
    {
        // Not owned: it points at the caller's block, which has to outlive the writes.
        juce::MemoryBlock* bytes;
    };

    // libpng calls this whenever it has output ready, so the block grows piece by piece while the
    // rows are still being encoded.
    void writePngBytes (png_structp png, png_bytep data, png_size_t count)
    {
        auto* target = static_cast<PngTarget*> (png_get_io_ptr (png));
        target->bytes->append (data, count);
    }

    // Memory needs no flushing, but the function must exist: given null, libpng falls back to its
    // own flush, which takes the io pointer for a FILE.
    void flushPng (png_structp) {}

    // libpng requires that its error handler does not return. The jump lands at the setjmp in
    // encodePngRows, and the message text is dropped.
    [[noreturn]] void pngFailed (png_structp png, png_const_charp)
    {
        png_longjmp (png, 1);
    }

    void ignorePngWarning (png_structp, png_const_charp) {}

    bool encodePngRows (png_structp png, png_infop info, const KvImageRgbaBytes& image, double ppiX, double ppiY)
    {
        // Returns 0 on the direct call and 1 when pngFailed jumps back, so an error in any libpng
        // call below ends here as false.
        if (setjmp (png_jmpbuf (png)))
            return false;

        png_set_IHDR (png, info, (png_uint_32) image.getWidth(), (png_uint_32) image.getHeight(), 8,
                      PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // PNG stores pixels per metre, and an inch is 0.0254 m: 72 ppi gives 72 / 0.0254 = 2834.6,
        // stored as 2835.
        png_set_pHYs (png, info, (png_uint_32) std::lround (ppiX / 0.0254), (png_uint_32) std::lround (ppiY / 0.0254),
                      PNG_RESOLUTION_METER);
        png_write_info (png, info);
        // This changes how the rows are read, not the file, which still holds red, green, blue,
        // alpha. It has to be set before the first row is written.
        png_set_swap_alpha (png);   // our rows are alpha first
        for (int y = 0; y < image.getHeight(); ++y)
            png_write_row (png, image.rowPointer (y));
        png_write_end (png, info);
        return true;
    }

    // Owns the PNG structures around encodePngRows. Bytes are appended as they are produced, so a
    // failed encode may already have added some.
    bool encodePng (const KvImageRgbaBytes& image, double ppiX, double ppiY, juce::MemoryBlock& bytes)
    {
        auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, pngFailed, ignorePngWarning);
        if (png == nullptr)
            return false;
        auto* info = png_create_info_struct (png);
        // Lives in this frame because libpng keeps only its address and uses it until the last
        // write in encodePngRows.
        PngTarget target { &bytes };
        png_set_write_fn (png, &target, writePngBytes, flushPng);
        const bool encoded = info != nullptr && encodePngRows (png, info, image, ppiX, ppiY);
        // Runs after success and failure alike, also when the info struct could not be made;
        // libpng then takes null in its place.
        png_destroy_write_struct (&png, info != nullptr ? &info : nullptr);
        return encoded;
    }

    struct JpegError
    {
        // Must stay the first member: libjpeg hands back a pointer to the manager only, and the
        // casts in jpegFailed and encodeJpegRows turn that same address into a JpegError.
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };

    // Replaces libjpeg's default error exit, which would end the whole process.
    void jpegFailed (j_common_ptr info)
    {
        std::longjmp (reinterpret_cast<JpegError*> (info->err)->jump, 1);
    }

    // The buffer and its size belong to encodeJpeg and are passed by address, so they are still
    // reachable there after this function has returned.
    bool encodeJpegRows (jpeg_compress_struct& info, const KvImageRgbaBytes& image, const KvImageWriteProperties& properties,
                         unsigned char** buffer, unsigned long* size)
    {
        if (setjmp (reinterpret_cast<JpegError*> (info.err)->jump))
            return false;

        jpeg_mem_dest (&info, buffer, size);
        info.image_width = (JDIMENSION) image.getWidth();
        info.image_height = (JDIMENSION) image.getHeight();
        info.input_components = 4;
        // A libjpeg-turbo colour space for four-byte pixels with alpha first. The alpha byte is
        // skipped, so a transparent pixel is saved with whatever colour it carries.
        info.in_color_space = JCS_EXT_ARGB;
        // Derives its settings from the input colour space, so that must be set before. It also
        // resets quality and density, so those must be set after.
        jpeg_set_defaults (&info);
        // Maps 0..1 to libjpeg's 0..100, so 0.8 becomes 80; values outside are clamped. TRUE keeps
        // the quantisation values within the 8 bits that baseline JPEG allows.
        jpeg_set_quality (&info, juce::jlimit (0, 100, juce::roundToInt (properties.quality * 100.0f)), TRUE);
        info.write_JFIF_header = TRUE;
        info.density_unit = 1;   // dots per inch
        // The JFIF density fields are whole 16-bit numbers, hence the rounding and the clamp:
        // 299.6 ppi is stored as 300, and 0 as 1.
        info.X_density = (UINT16) juce::jlimit (1, 65535, juce::roundToInt (properties.ppiX));
        info.Y_density = (UINT16) juce::jlimit (1, 65535, juce::roundToInt (properties.ppiY));
        jpeg_start_compress (&info, TRUE);
        // Right after the JFIF header, where readers look for it.
        if (KvExifSegment::isWritablePayload (properties.exifPayload))
            jpeg_write_marker (&info, JPEG_APP0 + 1, properties.exifPayload.data(), (unsigned int) properties.exifPayload.size());
        // next_scanline is advanced by jpeg_write_scanlines itself, so the loop needs no counter
        // of its own.
        while (info.next_scanline < info.image_height)
        {
            JSAMPROW rows[] = { image.rowPointer ((int) info.next_scanline) };
            jpeg_write_scanlines (&info, rows, 1);
        }
        jpeg_finish_compress (&info);
        return true;
    }

    bool encodeJpeg (const KvImageRgbaBytes& image, const KvImageWriteProperties& properties, juce::MemoryBlock& bytes)
    {
        jpeg_compress_struct info {};
        JpegError error {};
        // The error manager must be in place before jpeg_create_compress, which can already report
        // errors through it.
        info.err = jpeg_std_error (&error.manager);
        error.manager.error_exit = jpegFailed;
        jpeg_create_compress (&info);
        // Null and zero make jpeg_mem_dest allocate the output itself with malloc, which is why it
        // is released with free and not delete.
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        const bool encoded = encodeJpegRows (info, image, properties, &buffer, &size);
        jpeg_destroy_compress (&info);
        if (encoded)
            bytes.append (buffer, size);
        std::free (buffer);
        return encoded;
    }

    // Writes straight to the named file, one row at a time. On failure a partial file may stay
    // behind, so both callers pass a temporary or scratch file rather than the final target.
    bool writeTiff (const KvImageRgbaBytes& image, const juce::File& file, const KvImageWriteProperties& properties)
    {
        KvImageDecoders::silenceTiffMessages();
        auto* tiff = TIFFOpen (file.getFullPathName().toRawUTF8(), "w");
        if (tiff == nullptr)
            return false;

        const auto width = image.getWidth();
        // Declares the fourth sample as straight alpha, meaning that readers should not take the
        // colours as premultiplied.
        const uint16_t extra[] = { EXTRASAMPLE_UNASSALPHA };
        TIFFSetField (tiff, TIFFTAG_IMAGEWIDTH, (uint32_t) width);
        TIFFSetField (tiff, TIFFTAG_IMAGELENGTH, (uint32_t) image.getHeight());
        TIFFSetField (tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField (tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
        TIFFSetField (tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
        TIFFSetField (tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField (tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField (tiff, TIFFTAG_COMPRESSION, properties.tiffCompression);
        TIFFSetField (tiff, TIFFTAG_XRESOLUTION, (float) properties.ppiX);
        TIFFSetField (tiff, TIFFTAG_YRESOLUTION, (float) properties.ppiY);
        TIFFSetField (tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        // Passing 0 asks libtiff for its default strip height. That is worked out from the size of
        // a row, so width, bit depth and sample count have to be set before this.
        TIFFSetField (tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize (tiff, 0));

        bool written = true;
        // One row is reused for the whole picture, which leaves the source image untouched while
        // its bytes are reordered.
        std::vector<std::uint8_t> row ((size_t) width * 4);
        for (int y = 0; y < image.getHeight() && written; ++y)
        {
            const auto* source = image.rowPointer (y);
            for (int x = 0; x < width; ++x)
            {
                // Moves alpha from first to last: the bytes 255, 10, 20, 30 become 10, 20, 30,
                // 255.
                row[(size_t) x * 4 + 0] = source[x * 4 + 1];
                row[(size_t) x * 4 + 1] = source[x * 4 + 2];
                row[(size_t) x * 4 + 2] = source[x * 4 + 3];
                row[(size_t) x * 4 + 3] = source[x * 4 + 0];
            }
            written = TIFFWriteScanline (tiff, row.data(), (uint32_t) y, 0) == 1;
        }
        // The last strip and the directory are written here; a full disk shows only now.
        written = written && TIFFFlush (tiff) == 1;
        TIFFClose (tiff);
        return written;
    }

    // The codec writes through callbacks; the JP2 wrapper seeks back to fill in box lengths.
    struct Jpeg2000Output
    {
        std::vector<std::uint8_t> bytes;
        // Where the next write goes. It can lie before the end of bytes after a seek back, and
        // moveTo and write never leave it beyond the end.
        size_t position = 0;

        static OPJ_SIZE_T write (void* data, OPJ_SIZE_T count, void* user)
        {
            auto& out = *static_cast<Jpeg2000Output*> (user);
            // Grows only when the write passes the end; after a seek back the existing bytes are
            // overwritten in place. With 100 bytes held and position 4, writing 4 bytes changes
            // bytes 4 to 7 and the size stays 100.
            if (out.position + count > out.bytes.size())
                out.bytes.resize (out.position + count);
            std::memcpy (out.bytes.data() + out.position, data, count);
            out.position += count;
            return count;
        }

        // Moves relative to the current position. OpenJPEG expects the number of bytes skipped, or
        // -1 on failure.
        static OPJ_OFF_T skip (OPJ_OFF_T count, void* user)
        {
            auto& out = *static_cast<Jpeg2000Output*> (user);
            return out.moveTo ((OPJ_OFF_T) out.position + count) ? count : -1;
        }

        static OPJ_BOOL seek (OPJ_OFF_T target, void* user)
        {
            return static_cast<Jpeg2000Output*> (user)->moveTo (target) ? OPJ_TRUE : OPJ_FALSE;
        }

        // Shared by skip and seek. A target past the end grows the buffer, and the gap is filled
        // with zeros; a negative one is refused and the position stays.
        bool moveTo (OPJ_OFF_T target)
        {
            if (target < 0)
                return false;
            position = (size_t) target;
            if (position > bytes.size())
                bytes.resize (position);
            return true;
        }
    };

    void ignoreCodecMessage (const char*, void*) {}

    bool encodeJpeg2000 (const KvImageRgbaBytes& image, float quality, juce::MemoryBlock& bytes)
    {
        const auto width = (OPJ_UINT32) image.getWidth();
        const auto height = (OPJ_UINT32) image.getHeight();

        opj_cparameters_t parameters;
        // The default is six resolutions, which the loop below may lower. For a short side of 20
        // pixels, 20 >> 5 is 0, so one is dropped; 20 >> 4 is 1, so five remain.
        opj_set_default_encoder_parameters (&parameters);
        // Quality is a compression ratio from 1:1 (quality 1) to 1000:1, in one layer.
        parameters.tcp_numlayers = 1;
        // Makes the encoder allocate its bits by the rates given in tcp_rates.
        parameters.cp_disto_alloc = 1;
        // Quality 0.8 gives 1000 / 800, a ratio of 1.25:1. The lower limit of 1 keeps quality 0
        // from dividing by zero and makes it 1000:1.
        parameters.tcp_rates[0] = 1000.0f / (float) juce::jlimit (1, 1000, juce::roundToInt (quality * 1000.0f));
        // Each wavelet level halves the picture: a small one gets fewer levels rather than no file.
        while (parameters.numresolution > 1 && (std::min (width, height) >> (parameters.numresolution - 1)) == 0)
            --parameters.numresolution;

        opj_image_cmptparm_t components[4];
        // Clears the fields that the loop does not set, such as the component offsets.
        std::memset (components, 0, sizeof (components));
        for (auto& component : components)
        {
            component.dx = component.dy = 1;
            component.w = width;
            component.h = height;
            component.prec = 8;
            component.sgnd = 0;
        }
        std::unique_ptr<opj_image_t, void (*) (opj_image_t*)> picture (opj_image_create (4, components, OPJ_CLRSPC_SRGB),
                                                                      opj_image_destroy);
        if (picture == nullptr)
            return false;
        picture->x0 = picture->y0 = 0;
        picture->x1 = width;
        picture->y1 = height;
        // Marks the fourth plane as opacity, so that readers do not take it for another colour.
        picture->comps[3].alpha = 1;

        // Our bytes are alpha, red, green, blue; the codec takes one plane per channel.
        for (OPJ_UINT32 y = 0; y < height; ++y)
        {
            const auto* source = image.rowPointer ((int) y);
            // Computed as size_t, so that the index of a large picture does not wrap at 32 bits.
            const auto rowStart = (size_t) y * width;
            for (OPJ_UINT32 x = 0; x < width; ++x)
            {
                picture->comps[0].data[rowStart + x] = source[x * 4 + 1];
                picture->comps[1].data[rowStart + x] = source[x * 4 + 2];
                picture->comps[2].data[rowStart + x] = source[x * 4 + 3];
                picture->comps[3].data[rowStart + x] = source[x * 4 + 0];
            }
        }

        std::unique_ptr<opj_codec_t, void (*) (opj_codec_t*)> codec (opj_create_compress (OPJ_CODEC_JP2), opj_destroy_codec);
        if (codec == nullptr)
            return false;
        opj_set_error_handler (codec.get(), ignoreCodecMessage, nullptr);
        opj_set_warning_handler (codec.get(), ignoreCodecMessage, nullptr);
        opj_set_info_handler (codec.get(), ignoreCodecMessage, nullptr);
        if (! opj_setup_encoder (codec.get(), &parameters, picture.get()))
            return false;
        // Code blocks are independent: every core encodes, and the bytes stay the same.
        opj_codec_set_threads (codec.get(), parallelThreadCount (std::numeric_limits<int>::max()));

        // Declared before the stream, and so destroyed after it: the stream holds a plain pointer
        // to it and, with no free function given, does not own it.
        Jpeg2000Output output;
        std::unique_ptr<opj_stream_t, void (*) (opj_stream_t*)> stream (opj_stream_default_create (OPJ_FALSE),
                                                                       opj_stream_destroy);
        if (stream == nullptr)
            return false;
        opj_stream_set_user_data (stream.get(), &output, nullptr);
        opj_stream_set_write_function (stream.get(), Jpeg2000Output::write);
        opj_stream_set_skip_function (stream.get(), Jpeg2000Output::skip);
        opj_stream_set_seek_function (stream.get(), Jpeg2000Output::seek);

        if (! opj_start_compress (codec.get(), picture.get(), stream.get())
            || ! opj_encode (codec.get(), stream.get())
            || ! opj_end_compress (codec.get(), stream.get()))
            return false;
        // Copied only once opj_end_compress has succeeded, because box lengths near the start are
        // still filled in at that point. A failure before this adds nothing.
        bytes.append (output.bytes.data(), output.bytes.size());
        return true;
    }
}

bool encode (const KvImageRgbaBytes& image, const KvImageWriteProperties& properties, juce::MemoryBlock& bytes)
{
    // Cleared first, so a refused picture leaves an empty block. The contents count only when the
    // result is true.
    bytes.reset();
    if (image.getWidth() <= 0 || image.getHeight() <= 0)
        return false;
    switch (properties.format)
    {
        case KvImageFormat::jpeg:      return encodeJpeg (image, properties, bytes);
        case KvImageFormat::jpeg2000:  return encodeJpeg2000 (image, properties.quality, bytes);
        case KvImageFormat::png:       return encodePng (image, properties.ppiX, properties.ppiY, bytes);
        case KvImageFormat::tiff:
        {
            // The encoder writes only to files: a scratch file in our own folder, not the shared one.
            const auto scratch = KvTemporaryFolder::makeFile (".tiff");
            // Loaded into a block of its own, so the caller's stays empty if writing or reading
            // the scratch file fails.
            juce::MemoryBlock written;
            if (! writeTiff (image, scratch->getFile(), properties) || ! scratch->getFile().loadFileAsData (written))
                return false;
            bytes = std::move (written);
            return true;
        }
    }
    return false;
}

juce::String write (const KvImageRgbaBytes& image, const juce::File& file, const KvImageWriteProperties& properties)
{
    const juce::String failed ("The picture could not be saved. Choose a writable location and try again.");
    if (image.getWidth() <= 0 || image.getHeight() <= 0)
        return "There is no picture to save.";

    // Picks a name in the target's folder, which lets the last step be a rename. If that step is
    // not reached, the destructor deletes the temporary file.
    juce::TemporaryFile temporary (file);
    bool written = false;
    if (properties.format == KvImageFormat::tiff)
    {
        // Goes directly to the temporary file, sparing the scratch file and the copy in memory
        // that encode would need.
        written = writeTiff (image, temporary.getFile(), properties);
    }
    else
    {
        juce::MemoryBlock bytes;
        written = encode (image, properties, bytes) && temporary.getFile().replaceWithData (bytes.getData(), bytes.getSize());
    }
    return written && temporary.overwriteTargetFileWithTemporary() ? juce::String() : failed;
}
}
