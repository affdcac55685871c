/*
 * Converts pictures in place between an embedded ICC profile and sRGB, using Little CMS. Both
 * public functions open the embedded profile, create an sRGB one and hand the pair to convert() in
 * opposite order. Everything that can return false is checked before the first row is written.
 */
#include "foundation/KvColourProfiles.h"

#include <lcms2.h>

namespace KvColourProfiles
{
namespace
{
    // Profiles come from files; a real one is far smaller.
    constexpr size_t maxProfileBytes = 16 * 1024 * 1024;

    struct ProfileCloser { void operator() (void* p) const { cmsCloseProfile (p); } };
    using Profile = std::unique_ptr<void, ProfileCloser>;

    Profile openEmbedded (const juce::MemoryBlock& bytes)
    {
        // The size limit also keeps the cast to a 32-bit length below from losing bits.
        if (bytes.getSize() == 0 || bytes.getSize() > maxProfileBytes)
            return {};
        return Profile (cmsOpenProfileFromMem (bytes.getData(), (cmsUInt32Number) bytes.getSize()));
    }

    /** The layout of KvImageRgbaBytes for a profile of the given colour space. */
    cmsUInt32Number formatFor (cmsHPROFILE profile)
    {
        switch (cmsGetColorSpace (profile))
        {
            case cmsSigRgbData:   return TYPE_ARGB_8;
            // Grey reads and writes the red byte; alpha, green and blue ride along as extras.
            case cmsSigGrayData:  return COLORSPACE_SH (PT_GRAY) | EXTRA_SH (3) | CHANNELS_SH (1) | BYTES_SH (1) | SWAPFIRST_SH (1);
            // Zero marks a colour space that is not handled, such as CMYK, and makes convert()
            // return false.
            default:              return 0;
        }
    }

    bool convert (KvImageRgbaBytes& image, cmsHPROFILE from, cmsHPROFILE to)
    {
        const auto inFormat = formatFor (from);
        const auto outFormat = formatFor (to);
        if (inFormat == 0 || outFormat == 0)
            return false;

        // Green and blue would otherwise keep their old sRGB values: a pixel of 200, 100, 50 whose
        // grey is 120 would end as 120, 100, 50.
        const bool greyOut = cmsGetColorSpace (to) == cmsSigGrayData;
        auto* transform = cmsCreateTransform (from, inFormat, to, outFormat, INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA);
        if (transform == nullptr)
            return false;

        const auto width = image.getWidth();
        for (int y = 0; y < image.getHeight(); ++y)
        {
            auto* row = image.rowPointer (y);
            // Input and output are the same row, which works because both formats take four bytes
            // per pixel.
            cmsDoTransform (transform, row, row, (cmsUInt32Number) width);
            // A grey result lands in the red byte only.
            if (greyOut)
                for (int x = 0; x < width; ++x)
                    row[x * 4 + 2] = row[x * 4 + 3] = row[x * 4 + 1];
        }
        cmsDeleteTransform (transform);
        return true;
    }
}

bool convertToSrgb (KvImageRgbaBytes& image, const juce::MemoryBlock& profile)
{
    auto embedded = openEmbedded (profile);
    if (embedded == nullptr)
        return false;
    Profile srgb (cmsCreate_sRGBProfile());
    return convert (image, embedded.get(), srgb.get());
}

bool convertFromSrgb (KvImageRgbaBytes& image, const juce::MemoryBlock& profile)
{
    auto embedded = openEmbedded (profile);
    if (embedded == nullptr)
        return false;
    Profile srgb (cmsCreate_sRGBProfile());
    return convert (image, srgb.get(), embedded.get());
}
}
