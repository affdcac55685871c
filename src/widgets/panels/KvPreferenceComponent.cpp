/*
 * Shows the user's preferences as checkboxes, a colour chip and buttons, and stores each change as
 * it is made. The constructor fills the controls from the host's settings, with fallbacks where
 * there is no host or no store. Checkbox and colour changes go through controlChanged, which
 * writes the settings, tells the host, saves and repaints the main component; the subject model
 * row goes straight to saveSettings. Button clicks go through buttonClicked to the host. Several
 * controls are recognised by component name, so those names must match in the constructor and the
 * handlers.
 */
#include "widgets/panels/KvPreferenceComponent.h"

#include "foundation/KvNamedResources.h"
#include "foundation/VeltraUserNotifier.h"
#include "widgets/base/KvColorComponent.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/base/KvWidgetImages.h"
#include "widgets/buttons/KvCheckbox.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/colour/KvColorPicker.h"
#include "widgets/colour/KvLabelColorPicker.h"
#include "widgets/panels/KvSubjectModelRow.h"
#include "foundation/KvPropertySet.h"

#include <cstring>

namespace
{
    const juce::Colour captionColour (250, 250, 250);

    // Looked up afresh at each call, so it follows the current host. The result is null without a
    // host or when the host has no settings, and callers must check it.
    juce::PropertySet* settings()
    {
        auto* host = KvWidgetHost::current();
        return host != nullptr ? host->userSettings() : nullptr;
    }

    bool readBool (const char* key, bool fallback)
    {
        auto* s = settings();
        return s != nullptr ? KvPropertySet::boolIn (*s, key, fallback) : fallback;
    }

    juce::uint8 readByte (const char* key, int fallback)
    {
        auto* s = settings();
        // Clamped before the cast, because a plain cast would wrap: a stored 300 becomes 255 here,
        // not 44, and -5 becomes 0.
        return (juce::uint8) juce::jlimit (0, 255, s != nullptr ? KvPropertySet::intIn (*s, key, fallback) : fallback);
    }

    void write (const char* key, const juce::var& value)
    {
        // Without a settings store the value is dropped silently.
        if (auto* s = settings())
            s->setValue (key, value);
    }

    // Returns a label that nothing owns yet; the caller adds it to a parent or holds it. The 190 x
    // 23 size is repeated in the relative bounds of the callers, so change them together.
    juce::Label* caption (const juce::String& name, const juce::String& text)
    {
        auto* label = new juce::Label (name, text);
        label->setFont (juce::Font (12.0f, juce::Font::plain));
        label->setColour (juce::Label::textColourId, captionColour);
        label->setSize (190, 23);
        return label;
    }
}

KvPreferenceComponent::KvPreferenceComponent() : KvComponent (juce::String())
{
    backgroundColour = 0;
    setSize (panelWidth, panelHeight);

    auto* frame = new KvColorComponent();
    addAndMakeVisible (frame);
    kvSetRelativeBounds (*frame, "0, 0, left + parent.width, top + parent.height");
    frame->setColor (0x2d2d2dffu);

    auto* body = new KvColorComponent();
    addAndMakeVisible (body);
    // Added after the frame and therefore drawn over it. At 450 x 235 the body spans 4 to 446
    // across and 0 to 231 down, which leaves a 4-point border of the frame at the left, right and
    // bottom but none at the top.
    kvSetRelativeBounds (*body, "4, 0, left + parent.width - 8, top + parent.height - 4");
    body->setColor (0x414141ffu);

    auto* saveInfo = caption ("KvPreferenceComponentLabel", "Save Info:");
    addAndMakeVisible (saveInfo);
    kvSetRelativeBounds (*saveInfo, "5, 30, left + 190, top + 23");
    saveInfo->setJustificationType (juce::Justification::centredLeft);

    const bool useImageLocation = readBool ("useImageLocation", true);

    useImageLocationCheckbox = new KvCheckbox ("useImageLocationCheckbox", "Use Image Location", this);
    addAndMakeVisible (useImageLocationCheckbox);
    useImageLocationCheckbox->setBounds (25, 55, 180, 15);

    lastSavedLocationCheckbox = new KvCheckbox ("useSaveLocationCheckbox", "Last Saved Location", this);
    addAndMakeVisible (lastSavedLocationCheckbox);
    lastSavedLocationCheckbox->setBounds (25, 73, 180, 15);

    // One stored bool drives both boxes, so they start out as opposites.
    useImageLocationCheckbox->setChecked (useImageLocation);
    lastSavedLocationCheckbox->setChecked (! useImageLocation);

    // The component name "showTooltips" is what controlChanged compares, while the settings key is
    // spelled "showToolTips"; the two are not interchangeable.
    showTooltipsCheckbox = new KvCheckbox ("showTooltips", "Show Tooltips", this);
    showTooltipsCheckbox->setBounds (25, 100, 180, 15);
    addAndMakeVisible (showTooltipsCheckbox);
    showTooltipsCheckbox->setChecked (readBool ("showToolTips", true));

    // Loaded before the chip is created and updated below, so that the chip starts with the stored
    // colour. With nothing stored, the result is white with alpha 0, fully transparent.
    backgroundColour = KvColorComponent::wordFromBytes (readByte ("backgroundColor.alpha", 0),
                                                        readByte ("backgroundColor.red", 255),
                                                        readByte ("backgroundColor.green", 255),
                                                        readByte ("backgroundColor.blue", 255));

    // The chip is given the address of the member, so the member has to stay in place while the
    // chip exists. controlChanged looks for this component name.
    colourChip = new KvLabelColorPicker ("backgroundColorChip", "Background Color", &backgroundColour, false, false);
    colourChip->picker->setAlphaEnabled (true);
    // Wide enough that its caption, drawn left of the chip, is not cut at its left end.
    colourChip->setBounds (130, 52, 160, 35);
    addAndMakeVisible (colourChip);
    colourChip->changeCallback = this;
    colourChip->updateComponent();

    subjectModelRow = std::make_unique<KvSubjectModelRow>();
    subjectModelRow->setBounds (25, 125, 410, 23);
    // The row only asks for a save here; this panel writes none of the row's values itself.
    subjectModelRow->onChange = [this] { saveSettings(); };
    addAndMakeVisible (*subjectModelRow);

    rebuildButton = new juce::ImageButton ("rebuildButton");
    addAndMakeVisible (rebuildButton);
    const auto face = KvWidgetImages::get (KvResourceNames::wideButton);
    const auto pressed = KvWidgetImages::get (KvResourceNames::wideButtonPressed);
    const int buttonWidth = face.getWidth() / 2, buttonHeight = face.getHeight() / 2;
    rebuildButton->setSize (buttonWidth, buttonHeight);
    // The first false stops the button from taking the picture's full pixel size, which would undo
    // the half size set above; the picture is scaled to the button instead, with its proportions
    // kept.
    rebuildButton->setImages (false, true, true,
                              face, 0.9f, juce::Colours::transparentBlack,
                              face, 1.0f, juce::Colours::transparentBlack,
                              pressed, 1.0f, juce::Colours::transparentBlack);
    kvSetRelativeBounds (*rebuildButton, "(parent.width / 2) - (width / 2), parent.height - 72, left + "
                                         + juce::String (buttonWidth) + ", top + " + juce::String (buttonHeight));
    rebuildButton->setTooltip ("Click to rebuild the default presets, will not overwrite custom ones.");
    rebuildButton->addListener (this);

    rebuildLabel.reset (caption ("rebuildLabel", "Rebuild Default Presets"));
    rebuildButton->addAndMakeVisible (*rebuildLabel);
    // 95 and 11.5 are half the label's 190 x 23, so it is centred across the button and, at 0.45
    // of the height, slightly above the middle.
    kvSetRelativeBounds (*rebuildLabel, "(parent.width * 0.5) - 95, (parent.height * 0.45) - 11.5, left + 190, top + 23");
    rebuildLabel->setJustificationType (juce::Justification::centred);
    // The label lies over the button, so it has to let clicks through or they would not reach the
    // button.
    rebuildLabel->setInterceptsMouseClicks (false, false);

    // Dimmed until the application can rebuild its presets.
    auto* host = KvWidgetHost::current();
    rebuildButton->setEnabled (host != nullptr && host->canRebuildDefaultPresets());

    doneButton = new KvThreeImageButton ("savePreferenceDoneButton", "Done", false);
    addAndMakeVisible (doneButton);
    kvSetRelativeBounds (*doneButton, "(parent.width / 2) - (width / 2), parent.height - 33, left + 92, top + 23");
    doneButton->addListener (this);
}

KvPreferenceComponent::~KvPreferenceComponent()
{
    // The positioner goes while the label is still a whole child of the button. Deleting the label
    // then takes it out of the button's child list, while the button still exists.
    rebuildLabel->setPositioner (nullptr);
    rebuildLabel.reset();
}

// Handles a change according to which control reports it. A null or unrecognised control matches
// no branch, but the save and the repaint at the end still run.
void KvPreferenceComponent::controlChanged (juce::Component* control)
{
    auto* host = KvWidgetHost::current();
    const auto name = control != nullptr ? control->getName() : juce::String();

    if (name == "showTooltips")
    {
        write ("showToolTips", showTooltipsCheckbox->isChecked());
        if (host != nullptr)
        {
            if (readBool ("showToolTips", true))
                host->createTooltipWindow();
            else
                host->deleteTooltipWindow();
        }
    }
    else if (control == useImageLocationCheckbox || control == lastSavedLocationCheckbox)
    {
        // A pair of radio buttons: a click on the checked one leaves it checked.
        const bool useImage = control == useImageLocationCheckbox;
        // Both boxes are set from the same bool, whatever state the click left them in. A click on
        // "Last Saved Location" gives false: the first box is cleared, the second checked, and
        // false is stored.
        useImageLocationCheckbox->setChecked (useImage);
        lastSavedLocationCheckbox->setChecked (! useImage);
        if (host != nullptr)
            host->setUseImageLocation (useImage);
        write ("useImageLocation", useImage);
    }
    else if (name == "backgroundColorChip")
    {
        juce::uint8 bytes[4];
        // Copying the bytes in memory order gives alpha, red, green, blue on any processor, where
        // shifting the word would depend on its byte order. Bytes 128, 255, 64, 0 are stored as
        // alpha 128, red 255, green 64, blue 0. The writes below are not in index order, so keep
        // each key with its index.
        std::memcpy (bytes, &backgroundColour, sizeof (bytes));
        write ("backgroundColor.red", (int) bytes[1]);
        write ("backgroundColor.blue", (int) bytes[3]);
        write ("backgroundColor.green", (int) bytes[2]);
        write ("backgroundColor.alpha", (int) bytes[0]);
        if (host != nullptr)
            host->documentBackgroundChanged (KvColorComponent::colourFromWord (backgroundColour));
    }

    // Runs once after the writes, so the four colour values share a single save.
    saveSettings();

    if (host != nullptr)
        if (auto* main = host->mainComponent())
            main->repaint();
}

void KvPreferenceComponent::saveSettings()
{
    auto* host = KvWidgetHost::current();
    // The tests run left to right: no host or no settings means there is nothing to save, and a
    // true result means the save worked. Only a failed save gets as far as the message below.
    if (host == nullptr || host->userSettings() == nullptr || host->saveUserSettings())
        return;

    VeltraUserNotifier::tell ("preferencesSaveFailed", saveFailedTitle,
                              "Your preferences could not be saved. Check that the disk has free space "
                              "and that your settings folder can be written to.");
}

void KvPreferenceComponent::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    auto* host = KvWidgetHost::current();
    if (button->getName() == "savePreferenceDoneButton")
    {
        // Nothing is stored here, since each change was already saved when it was made; the host
        // alone acts on the click.
        if (host != nullptr)
            host->buttonClicked (button);
    }
    else if (button->getName() == "rebuildButton")
    {
        // Asked again at the click, because the button's enabled state came from the answer at
        // construction.
        if (host != nullptr && host->canRebuildDefaultPresets())
            host->rebuildDefaultPresets();
    }
}
