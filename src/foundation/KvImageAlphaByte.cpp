/*
 * Owns and edits a mask's byte buffer. allocate, behind the sizing constructor, the copy and
 * reset, is where fresh zeroed buffers come from, while takeDataFrom and loadFromPropertySet move
 * in an existing one. Whichever way it came, the buffer is released with std::free. The region
 * functions first cut their rectangle to the picture and then work row by row with inclusive ends.
 */
#include "foundation/KvImageAlphaByte.h"
#include "foundation/KvImageStoredForm.h"
#include "foundation/KvPixelRectClamp.h"

KvImageAlphaByte::KvImageAlphaByte() = default;

KvImageAlphaByte::KvImageAlphaByte (int w, int h)
{
    allocate (w, h);
}

KvImageAlphaByte::KvImageAlphaByte (const KvImageAlphaByte& other)
    : KvSmartPtr()
{
    allocate (other.width, other.height);
    if (data != nullptr)
        std::memcpy (data, other.data, getNumBytes());
}

KvImageAlphaByte::~KvImageAlphaByte()
{
    std::free (data);
}

// The old buffer goes first and the size is set last, so a failed allocation throws from a mask
// that is empty, not one whose size promises bytes it lacks. A zero or negative side gives an
// empty mask without an error.
void KvImageAlphaByte::allocate (int newWidth, int newHeight)
{
    std::free (data);
    data = nullptr;
    width = height = 0;

    if (newWidth <= 0 || newHeight <= 0)
        return;

    // The sides are widened before multiplying: 65536 x 65536 would overflow an int.
    data = static_cast<std::uint8_t*> (std::calloc ((size_t) newWidth * (size_t) newHeight, 1));
    if (data == nullptr)
        throw std::bad_alloc();

    width = newWidth;
    height = newHeight;
}

void KvImageAlphaByte::reset (int newWidth, int newHeight)
{
    allocate (newWidth, newHeight);
}

void KvImageAlphaByte::takeDataFrom (KvImageAlphaByte& other) noexcept
{
    // Taking from itself would free the buffer and then keep the dangling pointer.
    if (&other == this)
        return;

    std::free (data);
    data = std::exchange (other.data, nullptr);
    width = std::exchange (other.width, 0);
    height = std::exchange (other.height, 0);
}

std::uint8_t KvImageAlphaByte::getByte (int x, int y) const noexcept
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    return rowPointer (y)[x];
}

void KvImageAlphaByte::fillRect (const KvPixelRect& rect, std::uint8_t value) noexcept
{
    // Callers promise a rectangle inside the mask; clipping makes a broken promise harmless.
    const auto span = KvPixelRectClamp::clipRange (&rect, width, height);
    for (int y = span.top; y <= span.bottom; ++y)
        std::memset (rowPointer (y) + span.left, value, (size_t) (span.right - span.left + 1));
}

bool KvImageAlphaByte::save (juce::PropertySet& set, const juce::String& key) const
{
    return KvImageStoredForm::write (set, key, width, height, data, getNumBytes());
}

KvImageAlphaByte* KvImageAlphaByte::loadFromPropertySet (const juce::PropertySet& set, const juce::String& key)
{
    KvImageStoredForm::Content content;
    if (! KvImageStoredForm::read (set, key, 1, content))
        return nullptr;

    auto* mask = new KvImageAlphaByte();
    // The bytes are released only after new has succeeded, so content still owns them if it
    // throws. The mask frees them later with std::free, so they must come from the malloc family.
    mask->data = content.bytes.release();
    mask->width = content.width;
    mask->height = content.height;
    return mask;
}

void invertMaskRegion (KvImageAlphaByte& mask, const KvPixelRect* rect) noexcept
{
    const auto span = KvPixelRectClamp::visitRange (rect, mask.getWidth(), mask.getHeight());
    for (int y = span.top; y <= span.bottom; ++y)
    {
        auto* p = mask.rowPointer (y);
        for (int x = span.left; x <= span.right; ++x)
            p[x] = (std::uint8_t) (255 - p[x]);
    }
}

void blitAlphaImage (KvImageAlphaByte& destination, const KvImageAlphaByte& source,
                     const KvPixelRect& sourceRect, juce::Point<float> position) noexcept
{
    const auto w = destination.getWidth();
    const auto h = destination.getHeight();
    const auto run = KvPixelRectClamp::blitRange (sourceRect, position, w, h, source.getWidth(), source.getHeight());
    if (run.isEmpty())
        return;

    if (run.coversWhole (w, h) && source.getWidth() == w && source.getHeight() == h)
    {
        if (destination.getData() != source.getData())
            std::memcpy (destination.getData(), source.getData(), destination.getNumBytes());
        return;
    }

    // Destination column x takes source column x - offsetX: with offsetX 10 and left 12, the copy
    // starts at source column 2. memmove allows the two runs of a row to overlap.
    for (int y = run.top; y <= run.bottom; ++y)
        std::memmove (destination.rowPointer (y) + run.left,
                      source.rowPointer (y - run.offsetY) + (run.left - run.offsetX),
                      (size_t) (run.right - run.left + 1));
}
