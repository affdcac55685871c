/*
 * Follows the preference panel from stored settings to its controls, and from clicks back to the
 * settings and the host. The panel is built without arguments and reads its values while it is
 * constructed, so each test creates the host first and stores any values before the panel exists.
 * A later click writes its keys, asks the host to save and calls it for the visible effect, such
 * as a tooltip window or a new background. The host counts and logs these calls, which lets the
 * tests check what was stored, what is shown and how often a save was asked for.
 */
#include "WidgetTestSupport.h"

#include "foundation/VeltraUserNotifier.h"
#include "widgets/base/KvColorComponent.h"
#include "widgets/buttons/KvCheckbox.h"
#include "widgets/buttons/KvCheckboxImageButton.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/colour/KvColorPicker.h"
#include "widgets/colour/KvLabelColorPicker.h"
#include "widgets/panels/KvPreferenceComponent.h"

#include <gtest/gtest.h>

namespace
{
    /** A main component stand-in with settings, whose saves can be made to fail. */
    struct SettingsHost : public WidgetTest::FakeHost
    {
        // Hands out the host's own member, so a test reads the very set that the panel wrote to.
        juce::PropertySet* userSettings() override                 { return &settings; }
        // The attempt is counted even when it is set to fail, so the count means saves asked for,
        // not saves that worked.
        bool saveUserSettings() override                           { ++saves; return saveWorks; }
        void setUseImageLocation (bool use) override               { useImageLocation = use; }
        void createTooltipWindow() override                        { log.push_back ("createTooltipWindow"); }
        void deleteTooltipWindow() override                        { log.push_back ("deleteTooltipWindow"); }
        void documentBackgroundChanged (juce::Colour c) override   { background = c; }
        bool canRebuildDefaultPresets() const override             { return rebuildable; }
        void rebuildDefaultPresets() override                      { ++rebuilds; }

        juce::PropertySet settings;
        int saves = 0, rebuilds = 0;
        bool saveWorks = true, rebuildable = false;
        // An int rather than a bool: -1 means the panel has not reported a location choice, while
        // 0 and 1 are the last one reported.
        int useImageLocation = -1;
        juce::Colour background;
    };

    // Gathers the text of every juce::Label under the root, a parent before its children, so
    // captions can be checked without knowing where they sit.
    juce::StringArray texts (juce::Component& root)
    {
        juce::StringArray found;
        // The lambda calls itself through the captured variable, which needs a named std::function
        // type rather than auto.
        std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
        {
            if (auto* label = dynamic_cast<juce::Label*> (&c))
                found.add (label->getText());
            for (auto* child : c.getChildren())
                walk (*child);
        };
        walk (root);
        return found;
    }

    // Packs alpha into the lowest byte, then red, green and blue upwards: word (128, 255, 0, 64)
    // is 0x4000FF80. Each argument must lie in 0 to 255, or it would spill into the next byte. The
    // casts come before the shifts so that blue does not run into the sign bit of an int.
    constexpr std::uint32_t word (int a, int r, int g, int b)
    {
        return (std::uint32_t) a | ((std::uint32_t) r << 8) | ((std::uint32_t) g << 16) | ((std::uint32_t) b << 24);
    }
}

TEST (KvPreferenceComponent, AnEmptySettingsFileShowsTheDefaults)
{
    // Not passed to the panel, yet it has to exist first: the panel gets its settings from it.
    SettingsHost host;
    KvPreferenceComponent panel;
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 450, 235));

    const auto shown = texts (panel);
    for (const char* t : { "Save Info:", "Use Image Location", "Last Saved Location", "Show Tooltips",
                           "Background Color", "Rebuild Default Presets", "Done" })
        EXPECT_TRUE (shown.contains (t)) << t;

    EXPECT_TRUE (panel.useImageLocationCheckbox->isChecked());
    EXPECT_FALSE (panel.lastSavedLocationCheckbox->isChecked());
    EXPECT_TRUE (panel.showTooltipsCheckbox->isChecked());
    // The default is white with an alpha of 0, so it is fully transparent; the picker must show
    // the same value, alpha included.
    EXPECT_EQ (panel.backgroundColour, word (0, 255, 255, 255));
    EXPECT_EQ (panel.getColourChip()->getName(), "backgroundColorChip");
    EXPECT_TRUE (panel.getColourChip()->picker->isAlphaEnabled());
    EXPECT_EQ (panel.getColourChip()->picker->getColour(), juce::Colour::fromRGBA (255, 255, 255, 0));
    EXPECT_EQ (panel.getRebuildButton()->getBounds(), juce::Rectangle<int> (128, 163, 193, 31));
    EXPECT_EQ (panel.getDoneButton()->getBounds(), juce::Rectangle<int> (179, 202, 92, 23));
    EXPECT_FALSE (panel.getRebuildButton()->isEnabled());
    // Showing the defaults must not write them back, so no save has been asked for.
    EXPECT_EQ (host.saves, 0);
}

TEST (KvPreferenceComponent, StoredSettingsAreShown)
{
    SettingsHost host;
    host.settings.setValue ("useImageLocation", false);
    host.settings.setValue ("showToolTips", false);
    host.settings.setValue ("backgroundColor.red", 10);
    host.settings.setValue ("backgroundColor.green", 20);
    host.settings.setValue ("backgroundColor.blue", 30);
    host.settings.setValue ("backgroundColor.alpha", 400);   // out of range: held at 255
    KvPreferenceComponent panel;
    EXPECT_FALSE (panel.useImageLocationCheckbox->isChecked());
    // This box has no key of its own: it shows the opposite of "useImageLocation", stored as false
    // above.
    EXPECT_TRUE (panel.lastSavedLocationCheckbox->isChecked());
    EXPECT_FALSE (panel.showTooltipsCheckbox->isChecked());
    // Alpha is the first argument of word, so the stored 400 appears here as 255, followed by red,
    // green and blue.
    EXPECT_EQ (panel.backgroundColour, word (255, 10, 20, 30));
}

TEST (KvPreferenceComponent, TheLocationBoxesActAsRadioButtonsAndSaveAtOnce)
{
    SettingsHost host;
    KvPreferenceComponent panel;

    panel.lastSavedLocationCheckbox->toggle();
    // The fallback is the opposite of the expected value, so a key that was not written would fail
    // the check.
    EXPECT_FALSE (host.settings.getBoolValue ("useImageLocation", true));
    EXPECT_TRUE (host.settings.containsKey ("useImageLocation"));
    EXPECT_EQ (host.saves, 1);
    EXPECT_EQ (host.useImageLocation, 0);
    EXPECT_TRUE (panel.lastSavedLocationCheckbox->isChecked());
    EXPECT_FALSE (panel.useImageLocationCheckbox->isChecked());

    // Clicking the checked box again keeps it checked and the choice stands.
    panel.lastSavedLocationCheckbox->toggle();
    // The toggle on its own would have cleared the box, leaving neither location chosen; the panel
    // has to set it again.
    EXPECT_TRUE (panel.lastSavedLocationCheckbox->isChecked());
    EXPECT_FALSE (panel.useImageLocationCheckbox->isChecked());
    EXPECT_FALSE (host.settings.getBoolValue ("useImageLocation", true));

    panel.useImageLocationCheckbox->toggle();
    EXPECT_TRUE (host.settings.getBoolValue ("useImageLocation", false));
    EXPECT_TRUE (panel.useImageLocationCheckbox->isChecked());
    EXPECT_FALSE (panel.lastSavedLocationCheckbox->isChecked());
    EXPECT_EQ (host.useImageLocation, 1);
    // Three toggles make three saves, so the click that changed nothing was saved as well.
    EXPECT_EQ (host.saves, 3);

    // "Done" hands the click on and changes nothing further.
    panel.buttonClicked (panel.getDoneButton());
    // The click reaches the host as a log entry, while the save count stays where the last toggle
    // left it.
    EXPECT_EQ (host.log.back(), "released");
    EXPECT_EQ (host.saves, 3);
}

TEST (KvPreferenceComponent, TooltipsComeAndGoWithTheBox)
{
    SettingsHost host;
    KvPreferenceComponent panel;
    // The box starts checked, so the first toggle switches tooltips off and the second brings them
    // back. The window must follow at once, not at the next start.
    panel.showTooltipsCheckbox->toggle();
    EXPECT_FALSE (host.settings.getBoolValue ("showToolTips", true));
    EXPECT_EQ (host.log.back(), "deleteTooltipWindow");
    panel.showTooltipsCheckbox->toggle();
    EXPECT_TRUE (host.settings.getBoolValue ("showToolTips", false));
    EXPECT_EQ (host.log.back(), "createTooltipWindow");
    EXPECT_EQ (host.saves, 2);
}

TEST (KvPreferenceComponent, EveryBoxClickedStoresItsOwnSettingAndShowsIt)
{
    SettingsHost host;
    KvPreferenceComponent panel;

    // The values index the boxes array below, so both must keep the same order.
    enum Box { useImage, lastSaved, tooltips };
    struct Case { Box clicked; bool imageLocation; bool tooltipsShown; const char* tooltipCall; };
    // The rows run one after another on the same panel, so each gives the full state after its
    // click and all those before it. In the third row, for example, the image location is still
    // false from the first two. A null call means that the click must not touch the tooltip
    // window.
    const Case cases[] = {
        { lastSaved, false, true,  nullptr },
        { lastSaved, false, true,  nullptr },     // the checked one of the pair stays checked
        { tooltips,  false, false, "deleteTooltipWindow" },
        { useImage,  true,  false, nullptr },
        { tooltips,  true,  true,  "createTooltipWindow" },
        { useImage,  true,  true,  nullptr },
    };

    KvCheckbox* boxes[] = { panel.useImageLocationCheckbox, panel.lastSavedLocationCheckbox, panel.showTooltipsCheckbox };
    int saves = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (boxes[c.clicked]->getName());
        // Remembers the log's length before the click, so that only entries added by this click
        // are looked at.
        const auto calls = host.log.size();
        // Clicks the image button inside the checkbox, so the whole route from button to setting
        // is covered, which calling toggle would skip.
        ASSERT_TRUE (WidgetTest::clickButton (*boxes[c.clicked]->getImageButton()));

        // Every click asks for exactly one save, even one on the box of the pair that was already
        // checked.
        EXPECT_EQ (host.saves, ++saves);
        // Read with the panel's own defaults: a key not yet written reads as the box shows it.
        EXPECT_EQ (host.settings.getBoolValue ("useImageLocation", true), c.imageLocation);
        EXPECT_EQ (panel.useImageLocationCheckbox->isChecked(), c.imageLocation);
        EXPECT_EQ (panel.lastSavedLocationCheckbox->isChecked(), ! c.imageLocation);
        // The location reported to the host is compared only after a click on one of the location
        // boxes, as a tooltip click is not expected to report one.
        if (c.clicked != tooltips)
            EXPECT_EQ (host.useImageLocation, c.imageLocation ? 1 : 0);

        EXPECT_EQ (host.settings.getBoolValue ("showToolTips", true), c.tooltipsShown);
        EXPECT_EQ (panel.showTooltipsCheckbox->isChecked(), c.tooltipsShown);
        std::vector<juce::String> tooltipCalls;
        // The host's log also receives entries of other kinds, so only those naming the tooltip
        // window are kept.
        for (auto i = calls; i < host.log.size(); ++i)
            if (host.log[i].contains ("Tooltip"))
                tooltipCalls.push_back (host.log[i]);
        EXPECT_EQ (tooltipCalls, c.tooltipCall != nullptr ? std::vector<juce::String> { c.tooltipCall }
                                                          : std::vector<juce::String>());
    }
}

TEST (KvPreferenceComponent, AChosenColourWritesTheFourKeysAndReachesTheView)
{
    SettingsHost host;
    KvPreferenceComponent panel;
    auto* chip = panel.getColourChip();
    // Calls the chip as its picker would once a colour is chosen: alpha 128, red 255, green 0,
    // blue 64.
    chip->colourPicked (chip->picker, word (128, 255, 0, 64));

    EXPECT_EQ (panel.backgroundColour, word (128, 255, 0, 64));
    // A fallback of -1 lies outside the range of a colour part, so a missing key cannot be
    // mistaken for the green value of 0.
    EXPECT_EQ (host.settings.getIntValue ("backgroundColor.red", -1), 255);
    EXPECT_EQ (host.settings.getIntValue ("backgroundColor.green", -1), 0);
    EXPECT_EQ (host.settings.getIntValue ("backgroundColor.blue", -1), 64);
    EXPECT_EQ (host.settings.getIntValue ("backgroundColor.alpha", -1), 128);
    // fromRGBA takes alpha last while word takes it first, so the same colour is written in a
    // different order here.
    EXPECT_EQ (host.background, juce::Colour::fromRGBA (255, 0, 64, 128));
    EXPECT_EQ (host.saves, 1);

    // The same colour again is no change.
    chip->colourPicked (chip->picker, word (128, 255, 0, 64));
    EXPECT_EQ (host.saves, 1);
}

TEST (KvPreferenceComponent, AFailedSaveIsReported)
{
    SettingsHost host;
    host.saveWorks = false;
    VeltraRecordingNotifier notifier;
    // Installed before the panel exists, so that a failed save is recorded instead of being shown
    // to a user.
    VeltraUserNotifier::setCurrent (&notifier);
    {
        // The scope destroys the panel while the notifier is still in place, so a message sent
        // during its destruction would also be counted below.
        KvPreferenceComponent panel;
        panel.lastSavedLocationCheckbox->toggle();
    }
    // The notifier is a local variable, so it must be taken out of use before this test returns,
    // or the pointer would outlive it.
    VeltraUserNotifier::setCurrent (nullptr);
    const auto messages = notifier.messages();
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0].title, KvPreferenceComponent::saveFailedTitle);
    EXPECT_TRUE (messages[0].text.contains ("could not be saved"));
    EXPECT_FALSE (host.settings.getBoolValue ("useImageLocation", true));   // kept for a later save
}

TEST (KvPreferenceComponent, RebuildIsDimmedUntilTheApplicationCanAndRunsOnEveryPress)
{
    SettingsHost host;
    // Set before the panel is created, so that the button comes up enabled.
    host.rebuildable = true;
    KvPreferenceComponent panel;
    ASSERT_TRUE (panel.getRebuildButton()->isEnabled());
    EXPECT_EQ (panel.getRebuildButton()->getTooltip(), "Click to rebuild the default presets, will not overwrite custom ones.");
    // Pressed twice in a row: the first rebuild must neither disable the button nor swallow the
    // second press.
    panel.buttonClicked (panel.getRebuildButton());
    panel.buttonClicked (panel.getRebuildButton());
    EXPECT_EQ (host.rebuilds, 2);
}

TEST (KvPreferenceComponent, PaintsOverTheMainWindow)
{
    SettingsHost host;
    host.settings.setValue ("backgroundColor.alpha", 255);
    host.settings.setValue ("backgroundColor.red", 81);
    host.settings.setValue ("backgroundColor.green", 196);
    host.settings.setValue ("backgroundColor.blue", 212);
    host.main.setBounds (0, 0, 1000, 600);
    // addAndMakeVisible does not take ownership, so the test has to delete the panel itself.
    auto* panel = new KvPreferenceComponent();
    host.main.addAndMakeVisible (panel);
    panel->setBounds (275, -26, 450, 235);   // where the slide ends: top at -26

    juce::Image shot (juce::Image::ARGB, 1000, 600, true);
    {
        juce::Graphics g (shot);
        g.fillAll (juce::Colour (50, 50, 50));
        g.setColour (juce::Colour (120, 120, 120));
        // Gives the panel something to cover. Both grey test points below lie on this rectangle,
        // so a panel that failed to paint would leave 120 there instead of 45 or 65.
        g.fillRect (120, 60, 760, 500);
        g.fillCheckerBoard (juce::Rectangle<float> (300, 200, 400, 300), 8.0f, 8.0f,
                            juce::Colour (230, 230, 230), juce::Colour (128, 128, 128));
        host.main.paintEntireComponent (g, false);
    }
    WidgetTest::keepShot (shot, "preferences");
    EXPECT_EQ (shot.getPixelAt (277, 100), juce::Colour (45, 45, 45));      // the frame
    EXPECT_EQ (shot.getPixelAt (300, 150), juce::Colour (65, 65, 65));      // the body
    // Adds up the offsets from picker to chip, chip to panel and panel to window, because the
    // pixel is read in window coordinates. The panel's y of -26 moves the result up.
    const auto chip = panel->getColourChip()->picker->getBounds() + panel->getColourChip()->getPosition() + panel->getPosition();
    // The stored alpha is 255, so the chip shows the stored red, green and blue with no backdrop
    // mixed in.
    EXPECT_EQ (shot.getPixelAt (chip.getCentreX(), chip.getCentreY()), juce::Colour (81, 196, 212));
    // Must come before the host goes, since the panel is still a child of its main component; a
    // JUCE component leaves its parent when it is destroyed.
    delete panel;
}

TEST (KvPreferenceComponentLayout, TheBackgroundColourCaptionIsNotCut)
{
    SettingsHost host;
    KvPreferenceComponent panel;
    auto* chip = panel.getColourChip();
    ASSERT_NE (chip, nullptr);

    for (auto* child : chip->getChildren())
        if (auto* caption = dynamic_cast<juce::Label*> (child))
        {
            // The width is measured with the label's own font, so the check follows the font that
            // is really used instead of relying on fixed pixel positions.
            const auto textWidth = caption->getFont().getStringWidthFloat (caption->getText());
            // Right-justified: the text starts this far into the label, which must lie inside the chip.
            const auto textLeft = (float) caption->getRight() - (float) caption->getBorderSize().getRight() - textWidth;
            // The label's position is relative to the chip, so a negative start would mean that
            // the first letters fall outside the chip and are cut off.
            EXPECT_GE (textLeft, 0.0f) << caption->getText();
        }
}
