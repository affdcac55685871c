#pragma once

#include "widgets/base/KvUpdateComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The base of the in-house image buttons. It keeps its own copy of the looks given to
    setImages, so subclasses can place and draw the current image their own way, and it
    hit-tests against the place where the image was last drawn. Children are deleted
    with the button.
*/
class KvImageButton : public juce::ImageButton,
                      public KvUpdateComponent
{
public:
    explicit KvImageButton (const juce::String& name = {});
    ~KvImageButton() override;

    void updateComponent() override {}

    /** As juce::ImageButton::setImages; use this one so the looks are kept here too. */
    void setImages (bool resizeButtonNowToFitThisImage, bool rescaleImagesWhenButtonSizeChanges,
                    bool preserveImageProportions,
                    const juce::Image& normalImage, float imageOpacityWhenNormal, juce::Colour overlayColourWhenNormal,
                    const juce::Image& overImage, float imageOpacityWhenOver, juce::Colour overlayColourWhenOver,
                    const juce::Image& downImage, float imageOpacityWhenDown, juce::Colour overlayColourWhenDown,
                    float hitTestAlphaThreshold = 0.0f);

    bool hitTest (int x, int y) override;

    /** Where the image was drawn last. */
    juce::Rectangle<int> getImageBounds() const noexcept { return imageBounds; }

protected:
    /** The image of the current state: down while pressed or toggled on, over while hovered. */
    juce::Image getCurrentImage() const;

    /** Where the framework's image button would put the image: centred, scaled to fit
        when asked, with its proportions when asked. */
    juce::Rectangle<int> placeAsFramework (const juce::Image& image) const;

    /** The image scaled with its proportions and centred: fitting inside the button, or
        covering it and overhanging on the longer side. */
    juce::Rectangle<int> placeProportionally (const juce::Image& image, bool cover) const;

    /** Stores the place as the image bounds and draws the image there through the
        look-and-feel with the overlay and opacity of the state. */
    void drawImageAt (juce::Graphics& g, juce::Image& image, juce::Rectangle<int> place,
                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown);

    bool scalesImages() const noexcept         { return rescaleImages; }
    bool keepsProportions() const noexcept     { return preserveProportions; }

private:
    struct Look
    {
        float opacity = 1.0f;
        juce::Colour overlay;
    };

    Look normalLook, overLook, downLook;
    bool rescaleImages = true;
    bool preserveProportions = true;
    juce::uint8 alphaThreshold = 0;
    juce::Rectangle<int> imageBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvImageButton)
};
