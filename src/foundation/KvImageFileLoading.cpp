#include "foundation/KvImageFileLoading.h"

#include "foundation/KvColourProfiles.h"
#include "foundation/KvImageDecoders.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    // Larger files are not pictures we can hold anyway.
    constexpr juce::int64 maxFileBytes = (juce::int64) 1 << 30;

    const char* const lastDirectoryKey = "LastDirectory";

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
            case Format::gif:
            case Format::unknown:  break;
        }
        return false;
    }
}

const char* const imageFilePatterns = "*.NEF;*.CR2;*.jpeg;*.jpg;*.png;*.tiff;*.tif;*.psd";

bool isCameraRawFile (const juce::File& file)
{
    const auto extension = file.getFileExtension();
    return extension.equalsIgnoreCase (".nef") || extension.equalsIgnoreCase (".cr2");
}

KvRetained<KvImageRgbaBytes> loadImageFileRgba (const juce::File& file, KvImageFileInfo* info)
{
    const bool cameraRaw = isCameraRawFile (file);
    juce::MemoryBlock bytes;
    const bool readable = file.existsAsFile() && file.getSize() <= maxFileBytes && file.loadFileAsData (bytes);
    if (! readable && ! cameraRaw)
        return {};

    KvImageDecoders::Decoded decoded;
    bool ok = false;
    try
    {
        ok = readable && decode (bytes, cameraRaw, decoded) && decoded.image;
    }
    catch (const std::bad_alloc&)
    {
        ok = false;
    }
    if (! ok)
        return KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes());

    const bool converted = ! decoded.iccProfile.isEmpty() && KvColourProfiles::convertToSrgb (*decoded.image, decoded.iccProfile);
    if (info != nullptr)
    {
        info->ppiX = decoded.ppiX > 0.0 ? decoded.ppiX : 72.0;
        info->ppiY = decoded.ppiY > 0.0 ? decoded.ppiY : 72.0;
        info->convertedFromProfile = converted;
    }
    return decoded.image;
}

juce::File imageChooserStartFolder (const juce::PropertySet& settings)
{
    const auto remembered = settings.getValue (lastDirectoryKey);
    if (remembered.isNotEmpty() && juce::File::isAbsolutePath (remembered) && juce::File (remembered).isDirectory())
        return juce::File (remembered);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void rememberChosenImageFolder (juce::PropertySet& settings, const juce::File& chosen)
{
    settings.setValue (lastDirectoryKey, chosen.getParentDirectory().getFullPathName());
}

juce::File chooseImageFile (juce::PropertySet& settings)
{
    juce::FileChooser chooser ("Open Picture", imageChooserStartFolder (settings), imageFilePatterns);
    if (! chooser.browseForFileToOpen())
        return {};
    const auto chosen = chooser.getResult();
    rememberChosenImageFolder (settings, chosen);
    return chosen;
}
