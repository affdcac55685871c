/*
 * Keeps the settings passed to setImages and offers subclasses the steps for painting: choose the
 * current image, work out its place, then draw it there. drawImageAt records that place, and
 * hitTest later uses it to map a click to an image pixel. A subclass that paints without
 * drawImageAt leaves the bounds empty or out of date for clicks with a non-zero alpha threshold.
 */
#include "widgets/buttons/KvImageButton.h"

#include "widgets/base/KvRelativeBounds.h"

KvImageButton::KvImageButton (const juce::String& name)
    : juce::ImageButton (juce::String())
{
    setName (name);
}

KvImageButton::~KvImageButton()
{
    // juce::Component only detaches its children when destroyed, so children added with new are
    // deleted here and must have no other owner.
    kvDeleteAllChildren (*this);
}

// The base method is not virtual, so a call made through a juce::ImageButton reference would
// bypass this one and leave the stored looks and flags unchanged.
void KvImageButton::setImages (bool resizeButtonNowToFitThisImage, bool rescaleImagesWhenButtonSizeChanges,
                               bool preserveImageProportions,
                               const juce::Image& normalImage, float imageOpacityWhenNormal, juce::Colour overlayColourWhenNormal,
                               const juce::Image& overImage, float imageOpacityWhenOver, juce::Colour overlayColourWhenOver,
                               const juce::Image& downImage, float imageOpacityWhenDown, juce::Colour overlayColourWhenDown,
                               float hitTestAlphaThreshold)
{
    normalLook = { imageOpacityWhenNormal, overlayColourWhenNormal };
    overLook = { imageOpacityWhenOver, overlayColourWhenOver };
    downLook = { imageOpacityWhenDown, overlayColourWhenDown };
    rescaleImages = rescaleImagesWhenButtonSizeChanges;
    preserveProportions = preserveImageProportions;
    // An opacity from 0 to 1 becomes an alpha from 0 to 255, for example 0.2 gives 51; values
    // outside that range are clamped.
    alphaThreshold = (juce::uint8) juce::jlimit (0, 0xff, juce::roundToInt (255.0f * hitTestAlphaThreshold));

    juce::ImageButton::setImages (resizeButtonNowToFitThisImage, rescaleImagesWhenButtonSizeChanges,
                                  preserveImageProportions,
                                  normalImage, imageOpacityWhenNormal, overlayColourWhenNormal,
                                  overImage, imageOpacityWhenOver, overlayColourWhenOver,
                                  downImage, imageOpacityWhenDown, overlayColourWhenDown,
                                  hitTestAlphaThreshold);
}

juce::Image KvImageButton::getCurrentImage() const
{
    // Down is tested before over because a pressed button is usually hovered as well. JUCE itself
    // falls back from a null down image to the over image, and from a null over image to the
    // normal one.
    if (isDown() || getToggleState())
        return getDownImage();
    if (isOver())
        return getOverImage();
    return getNormalImage();
}

juce::Rectangle<int> KvImageButton::placeAsFramework (const juce::Image& image) const
{
    const int iw = image.getWidth(), ih = image.getHeight();
    const int w = getWidth(), h = getHeight();

    if (! rescaleImages)
        return { (w - iw) / 2, (h - ih) / 2, iw, ih };

    // The two width checks also protect placeProportionally, which divides by both widths.
    if (! preserveProportions || iw <= 0 || w <= 0)
        return { 0, 0, w, h };

    return placeProportionally (image, false);
}

juce::Rectangle<int> KvImageButton::placeProportionally (const juce::Image& image, bool cover) const
{
    const int w = getWidth(), h = getHeight();
    const float imRatio = (float) image.getHeight() / (float) image.getWidth();
    const float destRatio = (float) h / (float) w;

    // A 200 x 100 image on a 100 x 100 button has ratios 0.5 and 1. Fitting takes the full width
    // and gives 100 x 50 at y = 25; covering takes the full height and gives 200 x 100 at x = -50.
    const bool fullHeight = cover ? destRatio > imRatio : imRatio > destRatio;
    const int newW = fullHeight ? juce::roundToInt ((float) h / imRatio) : w;
    const int newH = fullHeight ? h : juce::roundToInt ((float) w * imRatio);
    return { (w - newW) / 2, (h - newH) / 2, newW, newH };
}

void KvImageButton::drawImageAt (juce::Graphics& g, juce::Image& image, juce::Rectangle<int> place,
                                 bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    imageBounds = place;

    // A toggled-on button keeps the down look even under the mouse, matching the order in
    // getCurrentImage.
    const bool useDown = shouldDrawButtonAsDown || getToggleState();
    const auto& look = useDown ? downLook : (shouldDrawButtonAsHighlighted ? overLook : normalLook);

    getLookAndFeel().drawImageButton (g, &image, place.getX(), place.getY(), place.getWidth(), place.getHeight(),
                                      look.overlay, look.opacity, *this);
}

bool KvImageButton::hitTest (int x, int y)
{
    if (! juce::Component::hitTest (x, y))
        return false;

    if (alphaThreshold == 0)
        return true;

    const auto image = getCurrentImage();
    if (image.isNull())
        return true;
    // The bounds are empty until the first draw; returning here also avoids dividing by zero
    // below.
    if (imageBounds.isEmpty())
        return false;

    // Scales the click from the drawn place to the image: with the place at x = 10, 40 wide, and
    // an image 80 wide, x = 30 reads column 40. The alpha must exceed the threshold, not just
    // equal it.
    return alphaThreshold < image.getPixelAt (((x - imageBounds.getX()) * image.getWidth()) / imageBounds.getWidth(),
                                              ((y - imageBounds.getY()) * image.getHeight()) / imageBounds.getHeight()).getAlpha();
}
