#include "app/VeltraStudioAppComponent.h"

#include "design/layer/VeltraEffect.h"
#include "foundation/KvImageFileLoading.h"
#include "layers/VeltraCanvasRule.h"
#include "platform/KvExifSegment.h"

bool VeltraStudioAppComponent::openSessionPhoto (const juce::File& file)
{
    const auto refuseSize = [this] (juce::int64 width, juce::int64 height)
    {
        getDialogs().showWarning (hostTitle, "The photo is " + juce::String (width) + " x " + juce::String (height)
                                             + " pixels. A project holds 64 to 6000 pixels a side and at most "
                                               "24 million pixels; resize the photo in Photos, then edit it again.");
        return false;
    };

    // A header that breaks the rule is refused before its pixels are decoded.
    juce::int64 declaredWidth = 0, declaredHeight = 0;

    if (readImageFileHeaderSize (file, declaredWidth, declaredHeight)
         && ! VeltraCanvasRule::pixelsAreUsable (declaredWidth, declaredHeight))
        return refuseSize (declaredWidth, declaredHeight);

    KvImageFileInfo info;
    auto photo = loadImageFileRgba (file, &info);

    if (! photo || photo->getWidth() <= 0 || photo->getHeight() <= 0)
    {
        getDialogs().showWarning (hostTitle, "The photo \"" + file.getFileName() + "\" could not be opened. "
                                             "Choose Revert to Original in Photos, then edit it again.");
        return false;
    }

    const auto width = photo->getWidth(), height = photo->getHeight();

    if (! VeltraCanvasRule::pixelsAreUsable (width, height))
        return refuseSize (width, height);

    // The photo keeps its own resolution, so it goes back with the one it came with.
    VeltraDocument settings;
    settings.widthMM = juce::jlimit (VeltraCanvasRule::minSideMM, VeltraCanvasRule::maxSideMM, width * 25.4 / info.ppiX);
    settings.heightMM = juce::jlimit (VeltraCanvasRule::minSideMM, VeltraCanvasRule::maxSideMM, height * 25.4 / info.ppiY);

    // The product's own first sheet would hide the photo the user came to edit; it starts
    // hidden, a click away. The user's own default layers stay as they set them.
    const bool ownDefaults = getDefaultLayerSettings().getXmlValue (startupLayerSettingsKey) != nullptr;
    auto exif = KvExifSegment::payloadOfFile (file);
    startDocumentFromCanvas (std::move (photo), settings, file.getFileName(), [this, ownDefaults]
    {
        if (auto* background = backgroundLayer(); background != nullptr && ! ownDefaults)
            background->setVisible (false);
    });
    getHostSession().exifPayload = std::move (exif);
    return true;
}
