/*
 * Builds a tick box from an image button and a title label, with no separate flag for its state.
 * The constructor prepares two pictures; setChecked decides which one is the button's normal
 * image, and isChecked reads the state back by comparing that image with the stored ticked one. A
 * click arrives through the button listener and goes to toggle, which swaps the pictures and then
 * tells the callback. Giving the image button other pictures directly would therefore change what
 * isChecked answers.
 */
#include "widgets/buttons/KvCheckbox.h"

#include "foundation/KvNamedResources.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetImages.h"
#include "widgets/buttons/KvCheckboxImageButton.h"

namespace
{
    constexpr float titleFontHeight = 11.0f;

    /** The empty box with the accent outline drawn on it. */
    juce::Image makeUnchecked (const juce::Image& box)
    {
        // convertedToFormat hands back the same shared pixels when the picture is already ARGB, so
        // createCopy keeps the drawing out of the image passed in.
        auto image = box.convertedToFormat (juce::Image::ARGB).createCopy();
        juce::Graphics g (image);
        g.setColour (juce::Colour (KvCheckbox::accentColour));
        // The 2-pixel line is centred on its path, so an inset of 1 keeps it inside: in a 40-pixel
        // box the path runs from 1 to 39.
        g.drawRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (0, image.getWidth() - 2),
                                (float) juce::jmax (0, image.getHeight() - 2), 2.0f, 2.0f);
        return image;
    }

    /** The ticked box recoloured by brightness: dark parts take the accent, light parts stay white. */
    juce::Image makeChecked (const juce::Image& box)
    {
        auto image = box.convertedToFormat (juce::Image::ARGB).createCopy();
        const juce::Colour accent (KvCheckbox::accentColour);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                const float brightness = (float) juce::jmax (pixel.getRed(), pixel.getGreen(), pixel.getBlue()) / 255.0f;
                // Brightness up to 0.2 gives the pure accent and 1.0 gives white; a strongest
                // channel of 153 is 0.6, so t is 0.5, halfway between.
                const float t = juce::jlimit (0.0f, 1.0f, (brightness - 0.2f) / 0.8f);
                image.setPixelAt (x, y, accent.interpolatedWith (juce::Colours::white, t).withAlpha (pixel.getAlpha()));
            }
        return image;
    }
}

KvCheckbox::KvCheckbox (const juce::String& name, const juce::String& title, KvControlChangedCallback* callbackToUse)
    : KvComponent (juce::String()), callback (callbackToUse)
{
    setName (name);
    setBounds (0, 0, 190, 31);

    uncheckedImage = makeUnchecked (KvWidgetImages::get (KvResourceNames::checkboxUnchecked));
    checkedImage = makeChecked (KvWidgetImages::get (KvResourceNames::checkboxChecked));

    // The button covers the whole check box, so the title takes clicks too; the box is
    // drawn at the left end, where the title's place leaves room for it.
    imageButton = new KvCheckboxImageButton (name);
    imageButton->alignLeft = true;
    addAndMakeVisible (imageButton);
    kvSetRelativeBounds (*imageButton, "0,0, parent.width, parent.height");
    setChecked (false);
    imageButton->addListener (this);

    titleLabel = new juce::Label ("KvPanelComponentTitleLabel", title);
    titleLabel->setColour (juce::Label::textColourId, juce::Colour (240, 240, 240));
    titleLabel->setFont (juce::Font (titleFontHeight, juce::Font::plain));
    addAndMakeVisible (titleLabel);
    titleLabel->setSize (getWidth(), 23);
    // The cast cuts 5.5 to 5. At the default height of 31 the title starts at x = 26.15 and y =
    // 14.5 - 13 = 1.5; y is the same at other heights because parent.height cancels out.
    kvSetRelativeBounds (*titleLabel, "parent.height * 0.65 + 6, (parent.height/2-1) - (parent.height -"
                                          + juce::String ((int) (titleFontHeight / 2.0f))
                                          + ")/2 , parent.width, parent.height");
    titleLabel->setJustificationType (juce::Justification::centredLeft);
    titleLabel->setInterceptsMouseClicks (false, false);

    // Clicks go to the image button, which covers the whole box; the box itself takes none.
    imageButton->toFront (false);
    setInterceptsMouseClicks (false, true);
}

bool KvCheckbox::isChecked() const
{
    // Image equality means sharing the same pixel data, not looking alike, so this holds only
    // while the button shows the very image stored in checkedImage.
    return imageButton->getNormalImage() == checkedImage;
}

void KvCheckbox::setChecked (bool checked)
{
    const juce::Colour noOverlay (juce::Colours::transparentBlack);
    const auto& shown = checked ? checkedImage : uncheckedImage;
    const auto& preview = checked ? uncheckedImage : checkedImage;
    // The final threshold of 0 makes transparent pixels clickable too, which clicks on the title
    // depend on.
    imageButton->setImages (false, true, true,
                            shown, 1.0f, noOverlay,
                            shown, 1.0f, noOverlay,
                            preview, 1.0f, noOverlay,
                            0.0f);
}

void KvCheckbox::toggle()
{
    // The state changes before the report, so a receiver calling isChecked inside controlChanged
    // reads the new value.
    setChecked (! isChecked());
    if (callback != nullptr)
        callback->controlChanged (this);
}

void KvCheckbox::buttonClicked (juce::Button*)
{
    toggle();
}
