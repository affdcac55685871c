/*
 * Turns PNG or JPEG bytes held in memory into a juce::Image, picking the decoder by the leading
 * bytes. Both decoders follow the same path: put the library's state in a heap object, set a jump
 * point, read the header, check the size, allocate, then read the rows. A library error jumps back
 * to that point, and the state's destructor frees what was built so far. Library errors, refused
 * sizes and unknown formats come back as a null image. PNG gives a premultiplied ARGB image, JPEG
 * an RGB one.
 */
#include "foundation/KvImageDecoding.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <png.h>
#include <jpeglib.h>

namespace
{
    // Takes long long so that the libraries' unsigned sizes widen without turning negative. The
    // sides are tested first, so the product is only worked out for sides within maxSide.
    bool sizeAllowed (long long width, long long height) noexcept
    {
        return width > 0 && height > 0 && width <= KvImageDecoding::maxSide && height <= KvImageDecoding::maxSide
            && width * height <= KvImageDecoding::maxPixels;
    }

    /** Premultiplies a row of B, G, R, A bytes in place, as the framework's ARGB images hold them. */
    void premultiplyRow (std::uint8_t* p, int width) noexcept
    {
        for (int x = 0; x < width; ++x, p += 4)
        {
            // Opaque pixels stay as they are, since scaling by 255/255 changes nothing.
            const unsigned alpha = p[3];
            if (alpha == 255)
                continue;

            // Adding 127 rounds to the nearest value instead of down: colour 200 at alpha 128
            // gives (25600 + 127) / 255 = 100. Alpha 0 turns every colour to 0.
            for (int c = 0; c < 3; ++c)
                p[c] = (std::uint8_t) ((p[c] * alpha + 127) / 255);
        }
    }

    //==============================================================================
    // Everything that must survive a longjmp lives in one heap object whose pointer is
    // never changed after setjmp.
    struct PngState
    {
        const std::uint8_t* data = nullptr;
        size_t size = 0, position = 0;
        png_structp png = nullptr;
        png_infop info = nullptr;
        juce::Image image;
        std::unique_ptr<juce::Image::BitmapData> pixels;
        std::vector<png_bytep> rows;

        // Runs on every way out of decodePng, early returns included, so png may still be null, or
        // info may be null when only the first create call worked.
        ~PngState()
        {
            pixels.reset();
            if (png != nullptr)
                png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
        }
    };

    // libpng requires its error handler not to return. The jump lands at the setjmp in decodePng,
    // which must still be running.
    void pngError (png_structp png, png_const_charp)
    {
        png_longjmp (png, 1);
    }

    void pngWarning (png_structp, png_const_charp) {}

    void pngRead (png_structp png, png_bytep out, png_size_t length)
    {
        auto* state = static_cast<PngState*> (png_get_io_ptr (png));

        // Compares with what is left rather than adding to position, so a huge length cannot wrap:
        // with size 100 and position 90, a length of 20 exceeds the 10 left and fails. position
        // therefore never passes size. png_error does not return, so the copy is not reached.
        if (length > state->size - state->position)
            png_error (png, "truncated");

        std::memcpy (out, state->data + state->position, length);
        state->position += length;
    }

    juce::Image decodePng (const std::uint8_t* data, size_t size)
    {
        const auto state = std::make_unique<PngState>();
        state->data = data;
        state->size = size;
        state->png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
        if (state->png == nullptr)
            return {};

        state->info = png_create_info_struct (state->png);
        if (state->info == nullptr)
            return {};

        // Comes before the first read, so that errors from the libpng calls below end here. After
        // a jump only state is used, to free everything.
        if (setjmp (png_jmpbuf (state->png)) != 0)
            return {};

        auto* png = state->png;
        auto* info = state->info;
        png_set_read_fn (png, state.get(), pngRead);
        // Makes png_read_info fail on an oversized side; sizeAllowed then adds the limit on the
        // total pixel count.
        png_set_user_limits (png, KvImageDecoding::maxSide, KvImageDecoding::maxSide);
        png_read_info (png, info);

        const auto width = png_get_image_width (png, info);
        const auto height = png_get_image_height (png, info);
        if (! sizeAllowed (width, height))
            return {};

        // Every kind of PNG becomes 8-bit B, G, R, A.
        png_set_expand (png);
        png_set_strip_16 (png);
        png_set_gray_to_rgb (png);
        // Adds an opaque alpha byte only where the picture has no alpha of its own.
        png_set_filler (png, 0xff, PNG_FILLER_AFTER);
        png_set_bgr (png);
        png_set_interlace_handling (png);
        png_read_update_info (png, info);

        // The rows are written straight into the image, so a row must be exactly four bytes a
        // pixel: 400 bytes for a width of 100. Anything else would not fit the layout
        // premultiplyRow expects.
        if (png_get_rowbytes (png, info) != (size_t) width * 4)
            return {};

        try
        {
            state->image = juce::Image (juce::Image::ARGB, (int) width, (int) height, false);
            state->pixels = std::make_unique<juce::Image::BitmapData> (state->image, juce::Image::BitmapData::writeOnly);
            state->rows.resize (height);
        }
        catch (const std::bad_alloc&)
        {
            return {};
        }

        for (png_uint_32 y = 0; y < height; ++y)
            state->rows[y] = state->pixels->getLinePointer ((int) y);

        // Takes all row pointers at once because an interlaced PNG visits the rows in several
        // passes. Premultiplying has to wait until the last pass is done.
        png_read_image (png, state->rows.data());

        for (png_uint_32 y = 0; y < height; ++y)
            premultiplyRow (state->rows[y], (int) width);

        // Ends the write access before the image is handed to the caller.
        state->pixels.reset();
        return state->image;
    }

    //==============================================================================
    struct JpegState
    {
        jpeg_decompress_struct decoder {};
        jpeg_error_mgr errors {};
        std::jmp_buf jump;
        bool created = false;
        juce::Image image;
        std::vector<std::uint8_t> row;

        ~JpegState()
        {
            if (created)
                jpeg_destroy_decompress (&decoder);
        }
    };

    // Replaces libjpeg's default handler, which would exit the whole process.
    void jpegError (j_common_ptr decoder)
    {
        std::longjmp (static_cast<JpegState*> (decoder->client_data)->jump, 1);
    }

    void jpegMessage (j_common_ptr) {}

    juce::Image decodeJpeg (const std::uint8_t* data, size_t size)
    {
        const auto state = std::make_unique<JpegState>();
        auto& decoder = state->decoder;
        decoder.err = jpeg_std_error (&state->errors);
        // Must follow jpeg_std_error, which fills in the default handlers and would overwrite
        // these.
        state->errors.error_exit = jpegError;
        state->errors.output_message = jpegMessage;
        decoder.client_data = state.get();

        if (setjmp (state->jump) != 0)
            return {};

        jpeg_create_decompress (&decoder);
        // Set only once creation has returned, so the destructor does not destroy a decoder that
        // was never set up.
        state->created = true;
        jpeg_mem_src (&decoder, data, (unsigned long) size);
        jpeg_read_header (&decoder, TRUE);

        if (! sizeAllowed (decoder.image_width, decoder.image_height))
            return {};

        // Grey and YCbCr pictures are converted to RGB by libjpeg; a colour space it cannot
        // convert raises an error and ends at the setjmp.
        decoder.out_color_space = JCS_RGB;
        jpeg_start_decompress (&decoder);

        const auto width = (int) decoder.output_width;
        const auto height = (int) decoder.output_height;
        // The row buffer holds three bytes a pixel, so any other component count would not match
        // it.
        if (decoder.output_components != 3 || ! sizeAllowed (width, height))
            return {};

        try
        {
            state->image = juce::Image (juce::Image::RGB, width, height, false);
            state->row.resize ((size_t) width * 3);
        }
        catch (const std::bad_alloc&)
        {
            return {};
        }

        {
            juce::Image::BitmapData pixels (state->image, juce::Image::BitmapData::writeOnly);

            while (decoder.output_scanline < decoder.output_height)
            {
                // Read before the call below, which advances output_scanline.
                const auto y = (int) decoder.output_scanline;
                auto* rowPointer = state->row.data();
                if (jpeg_read_scanlines (&decoder, &rowPointer, 1) != 1)
                    break;

                // Pixel x starts at byte x * 3, so pixel 2 uses bytes 6, 7 and 8. Going through
                // juce::Colour leaves the image's own byte order to the framework.
                for (int x = 0; x < width; ++x)
                    pixels.setPixelColour (x, y, juce::Colour (state->row[(size_t) x * 3],
                                                               state->row[(size_t) x * 3 + 1],
                                                               state->row[(size_t) x * 3 + 2]));
            }
        }

        return state->image;
    }
}

namespace KvImageDecoding
{
    juce::Image imageFromUntrustedBytes (const void* data, size_t numBytes)
    {
        const auto* bytes = static_cast<const std::uint8_t*> (data);

        // Also guarantees that the two bytes tested for JPEG exist.
        if (bytes == nullptr || numBytes < 4)
            return {};

        static constexpr std::uint8_t pngSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

        if (numBytes >= sizeof (pngSignature) && std::memcmp (bytes, pngSignature, sizeof (pngSignature)) == 0)
            return decodePng (bytes, numBytes);

        // FF D8 is the start-of-image marker; libjpeg judges the rest of the data.
        if (bytes[0] == 0xff && bytes[1] == 0xd8)
            return decodeJpeg (bytes, numBytes);

        return {};
    }
}
