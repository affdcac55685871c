/*
 * Draws a capsule from three stretched pictures, using either an outline set or a filled set.
 * loadImages picks the normal set from the alternate flag and the enabled state, so it runs at
 * construction and again whenever enablement changes. paintButton then chooses between the normal
 * and filled sets and an opacity. The highlighted field is read only while painting, so whoever
 * changes it must also repaint the button.
 */
#include "widgets/buttons/KvThreeImageButton.h"

#include "foundation/KvNamedResources.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetImages.h"
#include "widgets/buttons/KvButtonLabel.h"

namespace
{
    constexpr int middleInset = 12;
}

KvThreeImageButton::KvThreeImageButton (const juce::String& name, const juce::String& text, bool isAlternate)
    : juce::Button (name), alternate (isAlternate), labelText (text)
{
    loadImages();

    if (labelText.isNotEmpty())
        label = kvAddButtonLabel (*this, name, labelText);
    repaint();
}

KvThreeImageButton::~KvThreeImageButton()
{
    kvDeleteAllChildren (*this);
}

void KvThreeImageButton::loadImages()
{
    using namespace KvResourceNames;
    // A disabled alternate button falls back to the outline set, like an ordinary one.
    normalIsFilled = alternate && isEnabled();

    leftHighlightImage   = KvWidgetImages::get (capsuleLeftFilled54);
    middleHighlightImage = KvWidgetImages::get (capsuleFilled54);
    rightHighlightImage  = KvWidgetImages::get (capsuleRightFilled54);

    if (normalIsFilled)
    {
        leftImage = leftHighlightImage;
        middleImage = middleHighlightImage;
        rightImage = rightHighlightImage;
    }
    else
    {
        leftImage   = KvWidgetImages::get (capsuleLeftOutline54);
        middleImage = KvWidgetImages::get (capsuleLines54);
        rightImage  = KvWidgetImages::get (capsuleRightOutline54);
    }
}

void KvThreeImageButton::enablementChanged()
{
    juce::Button::enablementChanged();
    loadImages();
    repaint();
}

juce::Rectangle<int> KvThreeImageButton::leftCapBounds() const
{
    return { 0, 0, leftImage.getWidth() / 2, getHeight() };
}

juce::Rectangle<int> KvThreeImageButton::middleBounds() const
{
    // With a left picture 24 pixels wide on a 100-pixel button, the cap covers 0 to 12 and the
    // middle 12 to 100, running under the right cap.
    return { leftImage.getWidth() / 2, 0, getWidth() - middleInset, getHeight() };
}

juce::Rectangle<int> KvThreeImageButton::rightCapBounds() const
{
    const int r = rightImage.getWidth() / 2;
    return { getWidth() - r, 0, r, getHeight() };
}

void KvThreeImageButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // A highlighted button is filled at full opacity in every mouse state. Otherwise a press gives
    // the filled set at 0.9, hovering the normal set at 1.0, and rest the normal set at 0.9.
    bool filled = highlighted;
    float opacity = 1.0f;
    if (shouldDrawButtonAsDown)
    {
        filled = true;
        opacity = highlighted ? 1.0f : 0.9f;
    }
    else if (! shouldDrawButtonAsHighlighted && ! highlighted)
    {
        opacity = 0.9f;
    }

    const auto& left = filled ? leftHighlightImage : leftImage;
    const auto& middle = filled ? middleHighlightImage : middleImage;
    const auto& right = filled ? rightHighlightImage : rightImage;

    g.setOpacity (opacity);
    auto draw = [&g] (const juce::Image& image, juce::Rectangle<int> place)
    {
        // On a button narrower than the inset the middle has a negative width, such as 10 - 12 =
        // -2; that counts as empty and is skipped.
        if (image.isValid() && ! place.isEmpty())
            g.drawImage (image, place.getX(), place.getY(), place.getWidth(), place.getHeight(),
                     0, 0, image.getWidth(), image.getHeight());
    };
    draw (left, leftCapBounds());
    draw (middle, middleBounds());
    // Drawn last, so the cap lies over the end of the middle piece where they overlap.
    draw (right, rightCapBounds());
}
