/*
 * Paints an image so that it covers the button, and filters files dragged onto it. During a drag
 * only the names are checked; on the drop firstDroppedFile also looks on disk, and at most one
 * path goes to the listener. A drag can therefore be accepted and still lead to no report.
 */
#include "widgets/buttons/KvScaleToFillImageButton.h"

namespace
{
    // Written without the dot and compared without regard to case.
    const char* const acceptedExtensions[] = { "jpg", "png", "jpeg", "tif", "tiff", "nef", "cr2", "psd", "bmp" };
}

KvScaleToFillImageButton::KvScaleToFillImageButton (const juce::String& name)
    : KvImageButton (name)
{
}

juce::Rectangle<int> KvScaleToFillImageButton::placeToFill (const juce::Image& image) const
{
    const int iw = image.getWidth(), ih = image.getHeight();
    const int w = getWidth(), h = getHeight();

    if (! scalesImages())
        return { (w - iw) / 2, (h - ih) / 2, w, h };

    // The image height is checked here too, unlike in placeAsFramework, because covering divides
    // by the height ratio, which would be zero.
    if (! keepsProportions() || iw <= 0 || ih <= 0 || w <= 0)
        return { 0, 0, w, h };

    // A 300 x 200 image on a 90 x 90 button becomes 135 x 90 at x = -22, so the sides are cropped.
    return placeProportionally (image, true);
}

void KvScaleToFillImageButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (! isEnabled())
        shouldDrawButtonAsHighlighted = shouldDrawButtonAsDown = false;

    auto image = getCurrentImage();
    if (image.isNull())
        return;

    drawImageAt (g, image, placeToFill (image), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

bool KvScaleToFillImageButton::hasAcceptedExtension (const juce::String& fileName, const juce::StringArray& extraExtensions)
{
    // Only a real extension counts: "photo.png" does, "photopng" and "photo.png.zip" do not.
    const int dot = fileName.lastIndexOfChar ('.');
    if (dot < 0)
        return false;

    const auto extension = fileName.substring (dot + 1);
    for (auto* accepted : acceptedExtensions)
        if (extension.equalsIgnoreCase (accepted))
            return true;
    // A name ending in a dot has an empty extension and is refused, even if the extra list holds
    // an empty string.
    return extension.isNotEmpty() && extraExtensions.contains (extension, true);
}

juce::String KvScaleToFillImageButton::firstDroppedFile (const juce::StringArray& files, const juce::StringArray& extraExtensions)
{
    // The first image file of the drop, and only a real file: a folder named like a
    // picture, or a text file dropped together with a picture, is never handed on.
    for (const auto& path : files)
    {
        // juce::File expects an absolute path, so other strings are skipped before one is built.
        if (! juce::File::isAbsolutePath (path))
            continue;
        const juce::File file (path);
        // The name is tested first, so the disk is asked only about files with an accepted
        // extension.
        if (hasAcceptedExtension (file.getFileName(), extraExtensions) && file.existsAsFile())
            return file.getFullPathName();
    }
    return {};
}

bool KvScaleToFillImageButton::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (! acceptsFileDrops || files.isEmpty())
        return false;

    // One acceptable name is enough, so a mixed drop is let in and sorted out in filesDropped.
    for (const auto& file : files)
        if (hasAcceptedExtension (juce::File::createFileWithoutCheckingPath (file).getFileName()))
            return true;
    return false;
}

void KvScaleToFillImageButton::filesDropped (const juce::StringArray& files, int, int)
{
    if (! acceptsFileDrops || dropListener == nullptr)
        return;

    const auto path = firstDroppedFile (files);
    if (path.isNotEmpty())
        dropListener->imageFileDropped (path);
}
