/*
 * Keeps a straight-alpha pixel buffer and converts it to and from the framework's premultiplied
 * images, mask bytes, property sets and cache files. The buffer, its size and the ownership flag
 * change together: allocate and freePixels handle the ordinary cases, while takePixelsFrom and
 * loadFromPropertySet move a finished buffer in. An empty image has null pixels and 0 x 0, which
 * the drawing and copying methods treat as nothing to do. Replacing the buffer invalidates
 * pointers obtained from rowPointer or getPixels.
 */
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/ImageRGBAPixelData.h"
#include "foundation/KvImageAlphaByte.h"
#include "foundation/KvImageStoredForm.h"
#include "foundation/KvParallelFor.h"
#include "foundation/KvPixelMath.h"
#include "foundation/KvPixelRectClamp.h"
#include "foundation/KvSupportFolder.h"

#include <algorithm>
#include <cstring>

using namespace KvPixelMath;

KvImageRgbaBytes::KvImageRgbaBytes() = default;

KvImageRgbaBytes::KvImageRgbaBytes (int w, int h)
{
    allocate (w, h);
}

// The base is default-constructed, so the copy does not take over the other's reference state. The
// copy owns its buffer even when the other only borrows one.
KvImageRgbaBytes::KvImageRgbaBytes (const KvImageRgbaBytes& other)
    : KvSmartPtr()
{
    allocate (other.width, other.height);
    if (pixels != nullptr)
        std::memcpy (pixels, other.pixels, getNumBytes());
}

KvImageRgbaBytes::KvImageRgbaBytes (const juce::Image& image)
{
    allocate (image.getWidth(), image.getHeight());
    copyFromImage (image, { 0, 0, width, height });
}

void KvImageRgbaBytes::copyFromImage (const juce::Image& image, juce::Rectangle<int> area) noexcept
{
    // Clipped to both pictures, so neither the reads nor the writes below can leave their buffers.
    area = area.getIntersection ({ 0, 0, std::min (width, image.getWidth()), std::min (height, image.getHeight()) });
    if (pixels == nullptr || area.isEmpty())
        return;

    const auto format = image.getFormat();
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    // Bands receive row numbers relative to the area: with the area's top at 10, the band 5 to 10
    // handles rows 15 to 19. Each row is written by one band, so no locking is needed.
    KvParallelFor::forEachBand (area.getHeight(), area.getWidth(), [&] (int first, int end)
    {
        for (int y = area.getY() + first; y < area.getY() + end; ++y)
            copyRowFromImage (data, format, y, area.getX(), area.getRight());
    });
}

void KvImageRgbaBytes::copyRowFromImage (const juce::Image::BitmapData& data, juce::Image::PixelFormat format,
                                         int y, int left, int right) noexcept
{
    auto* out = rowPointer (y) + (size_t) left * 4;

    // Only tightly packed ARGB pixels can be read as whole words; other strides and formats take
    // the loop further down.
    if (format == juce::Image::ARGB && data.pixelStride == 4)
    {
        // Whole words and no branches, so the compiler vectorises the row. A float quotient
        // truncates to the integer one here: c * 255 / a is exact when whole, and otherwise
        // at least 1 / 255 from the next whole number, far beyond a float's rounding.
        const auto* in = data.getPixelPointer (left, y);

        for (int x = 0; x < right - left; ++x)
        {
            std::uint32_t word;
            std::memcpy (&word, in + 4 * x, 4);

            // The input word holds alpha in the top byte, then red, green and blue; the output has
            // alpha lowest and blue highest. For 0x80402010 alpha is 128, red 64 * 255 / 128 =
            // 127, green 63 and blue 31, which gives 0x1F3F7F80.
            const auto a = word >> 24;
            // All ones for a visible pixel and zero for a clear one, so the final mask clears the
            // word without a branch.
            const auto seen = 0u - (std::uint32_t) (a != 0u);
            // At least 1, which avoids dividing by zero for clear pixels; their result is masked
            // away anyway.
            const auto divisor = (float) std::max (a, 1u);
            const auto straight = [word, divisor] (int shift)
            {
                // Capped because a channel may exceed its alpha in badly premultiplied data: 200
                // under alpha 100 would give 510 and spill into the neighbouring byte.
                return std::min ((std::uint32_t) ((float) (((word >> shift) & 255u) * 255u) / divisor), 255u);
            };

            const auto converted = (a | (straight (16) << 8) | (straight (8) << 16) | (straight (0) << 24)) & seen;
            std::memcpy (out + 4 * x, &converted, 4);
        }

        return;
    }

    // Handles one pixel at a time through its own pointer, so it works for any stride. A format
    // that is none of the three below leaves the row as it was.
    for (int x = left; x < right; ++x, out += 4)
    {
        const auto* in = data.getPixelPointer (x, y);

        if (format == juce::Image::RGB)
        {
            const auto* p = reinterpret_cast<const juce::PixelRGB*> (in);
            writeWord (out, makeWord (255, p->getRed(), p->getGreen(), p->getBlue()));
        }
        else if (format == juce::Image::ARGB)
        {
            const auto* p = reinterpret_cast<const juce::PixelARGB*> (in);
            const int a = p->getAlpha();
            // With full alpha the division would change nothing, so the channels are taken as they
            // are.
            if (a == 255)
                writeWord (out, makeWord (255, p->getRed(), p->getGreen(), p->getBlue()));
            else if (a != 0)
                writeWord (out, makeWord (a, std::min (255, p->getRed() * 255 / a),
                                             std::min (255, p->getGreen() * 255 / a),
                                             std::min (255, p->getBlue() * 255 / a)));
            else
                writeWord (out, 0);
        }
        else if (format == juce::Image::SingleChannel)
        {
            // A single channel becomes opaque grey; it is not taken as alpha.
            writeWord (out, makeWord (255, in[0], in[0], in[0]));
        }
    }
}

KvImageRgbaBytes::~KvImageRgbaBytes()
{
    freePixels();
}

KvImageRgbaBytes* KvImageRgbaBytes::clone() const
{
    return new KvImageRgbaBytes (*this);
}

// The old buffer goes first, so a failed allocation throws with this image empty rather than
// unchanged. A side of zero or less also ends in an empty image, without an exception.
void KvImageRgbaBytes::allocate (int newWidth, int newHeight)
{
    freePixels();
    ownsPixels = true;

    if (newWidth <= 0 || newHeight <= 0)
        return;

    // calloc supplies the zeroed, fully clear pixels that reset promises, and checks the
    // multiplication by 4 for overflow. With a 64-bit size_t the product of two int sides always
    // fits.
    pixels = static_cast<std::uint8_t*> (std::calloc ((size_t) newWidth * (size_t) newHeight, 4));
    if (pixels == nullptr)
        throw std::bad_alloc();

    // Set only once the buffer exists, so the size never describes memory that is not there.
    width = newWidth;
    height = newHeight;
}

void KvImageRgbaBytes::freePixels() noexcept
{
    // A borrowed buffer is merely forgotten; its owner releases it.
    if (ownsPixels)
        std::free (pixels);

    pixels = nullptr;
    width = height = 0;
    ownsPixels = false;
}

void KvImageRgbaBytes::reset (int newWidth, int newHeight)
{
    allocate (newWidth, newHeight);
}

void KvImageRgbaBytes::takePixelsFrom (KvImageRgbaBytes& other) noexcept
{
    // Without this test freePixels would release the very buffer that is to be taken over.
    if (&other == this)
        return;

    freePixels();
    pixels = std::exchange (other.pixels, nullptr);
    width = std::exchange (other.width, 0);
    height = std::exchange (other.height, 0);
    // The flag travels with the buffer, so borrowed pixels stay borrowed and owned ones are freed
    // once.
    ownsPixels = std::exchange (other.ownsPixels, false);
}

//==============================================================================
std::uint32_t KvImageRgbaBytes::getPixel (int x, int y) const noexcept
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    return readWord (rowPointer (y) + (size_t) x * 4);
}

void KvImageRgbaBytes::setPixel (int x, int y, std::uint32_t word) noexcept
{
    if (x >= 0 && y >= 0 && x < width && y < height)
        writeWord (rowPointer (y) + (size_t) x * 4, word);
}

juce::Rectangle<float> KvImageRgbaBytes::getBounds() const noexcept
{
    return { 0.0f, 0.0f, (float) width, (float) height };
}

void KvImageRgbaBytes::clear() noexcept
{
    if (pixels != nullptr)
        std::memset (pixels, 0, getNumBytes());
}

void KvImageRgbaBytes::fill (std::uint32_t word) noexcept
{
    for (int y = 0; y < height; ++y)
    {
        auto* p = rowPointer (y);
        for (int x = 0; x < width; ++x, p += 4)
            writeWord (p, word);
    }
}

void KvImageRgbaBytes::fillRect (const KvPixelRect& rect, std::uint32_t word) noexcept
{
    const auto span = KvPixelRectClamp::visitRange (rect, width, height);

    // The span's right and bottom are inclusive, hence the <= in both loops.
    for (int y = span.top; y <= span.bottom; ++y)
    {
        auto* p = rowPointer (y) + (size_t) span.left * 4;
        for (int x = span.left; x <= span.right; ++x, p += 4)
            writeWord (p, word);
    }
}

void KvImageRgbaBytes::copyFromAlpha (const KvImageAlphaByte& mask) noexcept
{
    // Only the mask's values are used: 200 becomes grey 200 with alpha 255, and pixels beyond the
    // shared region are kept.
    const auto w = std::min (width, mask.getWidth());
    const auto h = std::min (height, mask.getHeight());

    for (int y = 0; y < h; ++y)
    {
        const auto* in = mask.rowPointer (y);
        auto* out = rowPointer (y);
        for (int x = 0; x < w; ++x, out += 4)
            writeWord (out, makeWord (255, in[x], in[x], in[x]));
    }
}

void KvImageRgbaBytes::copyPixelsFrom (const KvImageRgbaBytes& other) noexcept
{
    // Rows have no gaps, so equal sizes allow one copy of the whole buffer. Two images on the same
    // buffer are skipped, as memcpy must not be given overlapping memory.
    if (other.width == width && other.height == height)
    {
        if (pixels != nullptr && pixels != other.pixels)
            std::memcpy (pixels, other.pixels, getNumBytes());
        return;
    }

    const auto w = std::min (width, other.width);
    const auto h = std::min (height, other.height);
    for (int y = 0; y < h; ++y)
        std::memmove (rowPointer (y), other.rowPointer (y), (size_t) w * 4);
}

void KvImageRgbaBytes::blit (const KvImageRgbaBytes& source, const KvPixelRect& sourceRect, juce::Point<float> position) noexcept
{
    // The run is in this image's coordinates, and subtracting its offsets gives the source's. A
    // source corner at (10, 10) placed at (30, 40) has offsets 20 and 30, so column 30 here reads
    // column 10 there.
    const auto run = KvPixelRectClamp::blitRange (sourceRect, position, width, height, source.width, source.height);
    if (run.isEmpty())
        return;

    // If the run covers this whole image and the source is equally large, the offsets can only be
    // zero, so the buffers match byte for byte.
    if (run.coversWhole (width, height) && source.width == width && source.height == height)
    {
        if (pixels != source.pixels)
            std::memcpy (pixels, source.pixels, getNumBytes());
        return;
    }

    // Both ends of the run are inclusive, hence the + 1.
    const auto bytes = (size_t) (run.right - run.left + 1) * 4;
    for (int y = run.top; y <= run.bottom; ++y)
        std::memmove (rowPointer (y) + (size_t) run.left * 4,
                      source.rowPointer (y - run.offsetY) + (size_t) (run.left - run.offsetX) * 4,
                      bytes);
}

//==============================================================================
juce::Image KvImageRgbaBytes::toImage() const
{
    if (pixels == nullptr)
        return {};
    return juce::Image (new ImageRGBAPixelData (*this));
}

juce::Image KvImageRgbaBytes::toImageNoCopy()
{
    if (pixels == nullptr)
        return {};

    // Source and destination are the same buffer, so the straight colours are lost. Call this once
    // for given pixels: a second call multiplies by alpha again, taking a red of 200 under alpha
    // 128 to about 100 and then 50.
    ImageRGBAPixelData::premultiply (pixels, pixels, (size_t) width * (size_t) height);
    return juce::Image (new ImageRGBAPixelDataNoCopy (*this));
}

void KvImageRgbaBytes::writeToImage (juce::Image& image, const KvPixelRect* rect, bool notify) const
{
    if (image.getFormat() != juce::Image::ARGB || pixels == nullptr)
        return;

    // The caller promises a target at least this large; clipping to it costs nothing.
    const auto span = KvPixelRectClamp::visitRange (rect, std::min (width, image.getWidth()), std::min (height, image.getHeight()));
    if (span.isEmpty())
        return;

    // In the framework's software images, opening for readWrite tells listeners that the pixels
    // changed, and readOnly does not. That is all notify selects; the rows are written either way.
    const juce::Image::BitmapData data (image, notify ? juce::Image::BitmapData::readWrite
                                                      : juce::Image::BitmapData::readOnly);

    // The same conversion as the whole-image writer, so a region update and a full one
    // agree byte for byte (an opaque pixel stays 255). Rows stand alone: bands on every core.
    KvParallelFor::forEachBand (span.bottom - span.top + 1, span.right - span.left + 1, [&] (int first, int end)
    {
        for (int y = span.top + first; y < span.top + end; ++y)
            ImageRGBAPixelData::premultiply (rowPointer (y) + (size_t) span.left * 4, data.getPixelPointer (span.left, y),
                                             (size_t) (span.right - span.left + 1));
    });
}

void KvImageRgbaBytes::readFromImage (const juce::Image& image, const KvPixelRect* rect)
{
    if (image.getFormat() != juce::Image::ARGB)
        return;

    // A change of size discards the old pixels, so with a rectangle everything outside it is then
    // clear. With equal sizes the pixels outside the rectangle are kept.
    if (image.getWidth() != width || image.getHeight() != height)
        allocate (image.getWidth(), image.getHeight());

    const auto span = KvPixelRectClamp::visitRange (rect, width, height);
    if (span.isEmpty())
        return;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

    for (int y = span.top; y <= span.bottom; ++y)
    {
        auto* out = rowPointer (y) + (size_t) span.left * 4;

        for (int x = span.left; x <= span.right; ++x, out += 4)
        {
            const auto* p = reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
            const int a = p->getAlpha();
            // Clear pixels are handled apart because the division needs a non-zero alpha.
            // Elsewhere the quotient is cut down, so 100 under alpha 128 gives 199, and a trip
            // through a premultiplied image can shift colours slightly.
            if (a == 0)
                writeWord (out, 0);
            else
                writeWord (out, makeWord (a, std::min (255, p->getRed() * 255 / a),
                                             std::min (255, p->getGreen() * 255 / a),
                                             std::min (255, p->getBlue() * 255 / a)));
        }
    }
}

//==============================================================================
bool KvImageRgbaBytes::save (juce::PropertySet& set, const juce::String& key) const
{
    return KvImageStoredForm::write (set, key, width, height, pixels, getNumBytes());
}

KvImageRgbaBytes* KvImageRgbaBytes::loadFromPropertySet (const juce::PropertySet& set, const juce::String& key)
{
    KvImageStoredForm::Content content;
    // The 4 is the number of bytes per pixel, the layout this class expects back.
    if (! KvImageStoredForm::read (set, key, 4, content))
        return nullptr;

    auto* image = new KvImageRgbaBytes();
    image->ownsPixels = true;
    // Ownership moves from content to the image. freePixels later passes this buffer to std::free,
    // so it has to come from the malloc family.
    image->pixels = content.bytes.release();
    image->width = content.width;
    image->height = content.height;
    return image;
}

juce::File KvImageRgbaBytes::cacheFileFor (const juce::String& name)
{
    return KvSupportFolder::location().getChildFile (name);
}

bool KvImageRgbaBytes::saveCacheFile (const juce::String& name) const
{
    return saveCacheFile (cacheFileFor (name));
}

bool KvImageRgbaBytes::loadCacheFile (const juce::String& name, bool deleteAfterRead)
{
    return loadCacheFile (cacheFileFor (name), deleteAfterRead);
}

bool KvImageRgbaBytes::deleteCacheFile (const juce::String& name)
{
    return cacheFileFor (name).deleteFile();
}

bool KvImageRgbaBytes::saveCacheFile (const juce::File& file) const
{
    // Larger sides do not fit the stored 16-bit sizes. The folder must exist already, since it is
    // not created here.
    if (width > maxStoredSide || height > maxStoredSide || ! file.getParentDirectory().isDirectory())
        return false;

    // Written beside the old file and renamed over it, so a failed write keeps the old one.
    juce::TemporaryFile temporary (file);
    {
        // The inner scope closes the stream before the rename below, so the finished file is
        // complete and no longer held open.
        juce::FileOutputStream out (temporary.getFile(), 16384);
        if (out.failedToOpen())
            return false;

        // An empty image writes its sizes alone, and loadCacheFile turns such a file down.
        const bool written = KvImageStoredForm::writeSize (out, width, height)
                          && (pixels == nullptr || out.write (pixels, getNumBytes()));
        // Up to 16384 bytes wait in the stream's buffer, so a full disk may show only now; the
        // status is therefore checked after the flush.
        out.flush();
        if (! written || out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

bool KvImageRgbaBytes::loadCacheFile (const juce::File& file, bool deleteAfterRead)
{
    // Emptied before anything can fail, so the early returns leave no old picture behind.
    allocate (0, 0);

    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return false;

    const auto w = KvImageStoredForm::readSide (in);
    const auto h = w != 0 ? KvImageStoredForm::readSide (in) : 0;
    if (w <= 0 || h <= 0)
        return false;

    // The pixels are stored raw: a file whose length differs from the one its sizes give
    // is damaged, and nothing is allocated for it.
    if (in.getTotalLength() - in.getPosition() != (std::int64_t) w * h * 4)
        return false;

    try
    {
        allocate (w, h);
    }
    catch (const std::bad_alloc&)
    {
        // A damaged or too large file; the file itself stays for another try.
        return false;
    }

    const auto before = in.getPosition();
    KvImageStoredForm::readPixels (in, pixels, getNumBytes());
    // Progress is judged by the stream's position; the length was already matched against the
    // sizes above.
    const bool gotPixels = in.getPosition() > before;

    if (! gotPixels)
    {
        // Drops the zeroed buffer, so a failed read is not mistaken for a clear picture.
        allocate (0, 0);
        return false;
    }

    // Deleted only once the pixels are in memory. A failed deletion is ignored and the load still
    // counts as successful.
    if (deleteAfterRead)
        file.deleteFile();

    return true;
}

//==============================================================================
float randomFloat()
{
    // The generator is shared by the whole process and does no locking, so calls from several
    // threads need ordering by the callers.
    return juce::Random::getSystemRandom().nextFloat();
}
