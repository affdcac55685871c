#pragma once

#include "foundation/KvImageRgbaBytes.h"

#include <juce_core/juce_core.h>

/** Colour conversions between embedded ICC profiles and sRGB, on pictures in the
    alpha-first layout of KvImageRgbaBytes. Alpha passes unchanged. */
namespace KvColourProfiles
{
    /** Converts the picture from the profile to sRGB, perceptual intent. False, with the
        picture untouched, when the profile cannot be read or is not an RGB or grey
        profile. */
    bool convertToSrgb (KvImageRgbaBytes& image, const juce::MemoryBlock& profile);

    /** Converts the picture from sRGB to the profile; false as above. */
    bool convertFromSrgb (KvImageRgbaBytes& image, const juce::MemoryBlock& profile);
}
