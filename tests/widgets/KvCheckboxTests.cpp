/*
 * Checks a checkbox built from an image button and a label, and a menu button that shows an icon
 * on an invisible face. The checkbox tests separate silent changes through setChecked from those
 * that report, and compare painted pixels to see its states. The menu button tests call the mouse
 * handlers directly with a hand-made event and count what reaches the fake host's log.
 */
#include "WidgetTestSupport.h"

#include "widgets/buttons/KvCheckbox.h"
#include "widgets/buttons/KvCheckboxImageButton.h"
#include "widgets/buttons/KvMainMenuButton.h"

#include <gtest/gtest.h>

namespace
{
    struct Receiver : public KvControlChangedCallback
    {
        void controlChanged (juce::Component* control) override { changed.push_back (control); }
        std::vector<juce::Component*> changed;
    };

    juce::Image iconImage()
    {
        juce::Image icon (juce::Image::ARGB, 40, 40, true);
        // The temporary context draws into the pixels that icon refers to and is gone by the end
        // of the statement, so the image is complete when returned.
        juce::Graphics (icon).fillAll (juce::Colours::orange);
        return icon;
    }
}

TEST (KvCheckbox, AClickTogglesItAndReportsOnce)
{
    Receiver receiver;
    KvCheckbox box ("showGrid", "Show grid", &receiver);
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (0, 0, 190, 31));
    EXPECT_FALSE (box.isChecked());

    // Clicks land on the image button that covers the box, not on the label.
    box.setVisible (true);
    // The second point lies over the title, so a click there must reach the image button too and
    // toggle the box.
    EXPECT_EQ (box.getComponentAt (10, 15), box.getImageButton());
    EXPECT_EQ (box.getComponentAt (120, 15), box.getImageButton());

    // The box sits at the left end, before the title.
    WidgetTest::paint (box);
    // The image spans x from 6 to 26, which is why the title may not start before 26.
    EXPECT_EQ (box.getImageButton()->getImageBounds(), juce::Rectangle<int> (6, 6, 20, 20));
    EXPECT_GE (box.getTitleLabel()->getX(), 26);

    box.setChecked (true);
    EXPECT_TRUE (box.isChecked());
    EXPECT_TRUE (receiver.changed.empty()) << "setChecked never reports";

    // triggerClick only posts the click, so nothing changes until the message loop runs. The extra
    // 20 ms afterwards gives a wrong second report time to show up.
    box.getImageButton()->triggerClick();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! receiver.changed.empty(); }));
    WidgetTest::runLoop (20);
    ASSERT_EQ (receiver.changed.size(), 1u);
    EXPECT_EQ (receiver.changed[0], &box);
    EXPECT_FALSE (box.isChecked());

    box.toggle();
    EXPECT_TRUE (box.isChecked());
    EXPECT_EQ (receiver.changed.size(), 2u);
}

TEST (KvCheckbox, APressedBoxPreviewsTheStateAClickWouldGive)
{
    KvCheckbox box ("b", "Box", nullptr);
    // At 31 by 31 the point (15, 15) falls inside the box image, so the sampled pixel depends on
    // the state and not on the title.
    box.setSize (31, 31);
    box.setChecked (true);

    auto centreOf = [&box] { return WidgetTest::paint (box).getPixelAt (15, 15); };
    const auto checkedLook = centreOf();

    // The button is only put in the down state and never clicked, so the checked value stays true
    // while the look changes to unchecked.
    box.getImageButton()->setState (juce::Button::buttonDown);
    const auto pressedLook = centreOf();
    box.getImageButton()->setState (juce::Button::buttonNormal);

    box.setChecked (false);
    const auto uncheckedLook = centreOf();
    EXPECT_NE (checkedLook, uncheckedLook);
    EXPECT_EQ (pressedLook, uncheckedLook);

    // Without a callback a toggle is silent.
    box.toggle();
    EXPECT_TRUE (box.isChecked());
}

TEST (KvCheckbox, TheCheckedBoxTakesTheAccentWhereItIsDarkAndStaysWhiteWhereItIsLight)
{
    KvCheckbox box ("b", "Box", nullptr);
    box.setChecked (true);
    const auto checked = box.getImageButton()->getNormalImage();
    ASSERT_TRUE (checked.isValid());

    bool sawAccent = false, sawWhite = false;
    for (int y = 0; y < checked.getHeight(); ++y)
        for (int x = 0; x < checked.getWidth(); ++x)
        {
            const auto p = checked.getPixelAt (x, y);
            // Skips soft edge pixels, whose blended colours would match neither the accent nor
            // white exactly.
            if (p.getAlpha() < 250)
                continue;
            sawAccent |= p == juce::Colour (KvCheckbox::accentColour);
            sawWhite |= p == juce::Colours::white;
        }
    EXPECT_TRUE (sawAccent);
    EXPECT_TRUE (sawWhite);

    box.setChecked (false);
    const auto unchecked = box.getImageButton()->getNormalImage();
    EXPECT_EQ (unchecked.getPixelAt (1, 16).getRed(), 0x51) << "the accent outline";
}

TEST (KvMainMenuButton, IsHalfItsFaceWithTheIconCentred)
{
    KvMainMenuButton button ("getPhotoButton", iconImage(), "Open a photo");
    EXPECT_EQ (button.getName(), "getPhotoButton");
    EXPECT_EQ (button.getWidth(), 51);
    EXPECT_EQ (button.getHeight(), 30);
    EXPECT_EQ (button.getTooltip(), "Open a photo");
    ASSERT_EQ (button.getNumChildComponents(), 1);
    // The 40 by 40 icon is shown at half size and centred with whole-number division: (51 - 20) /
    // 2 = 15 and (30 - 20) / 2 = 5.
    EXPECT_EQ (button.getChildComponent (0)->getBounds(), juce::Rectangle<int> (15, 5, 20, 20));

    // The face is invisible until hovered: only the icon shows.
    const auto image = WidgetTest::paint (button);
    // x = 3 lies left of the icon, so only the face could colour it; (25, 15) lies inside the
    // icon.
    EXPECT_EQ (image.getPixelAt (3, 15).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (25, 15), juce::Colours::orange);
}

TEST (KvMainMenuButton, ReportsPressReleaseAndLeaveOnlyWhenAskedAndEnabled)
{
    WidgetTest::FakeHost host;
    juce::Component window;
    window.setSize (200, 100);
    KvMainMenuButton button ("originalButton", iconImage(), {});
    window.addAndMakeVisible (button);

    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    // The event is never sent through a real mouse. Its position matters little, as the handlers
    // are called directly in the order under test.
    const juce::MouseEvent event (source, { 10.0f, 10.0f }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &button, &button,
                                  juce::Time::getCurrentTime(), { 10.0f, 10.0f }, juce::Time::getCurrentTime(), 1, false);

    button.mouseDown (event);
    button.mouseUp (event);
    button.mouseExit (event);
    EXPECT_TRUE (host.log.empty()) << "reports are off by default";

    button.reportsPressAndRelease = true;
    button.mouseDown (event);
    EXPECT_TRUE (button.hasPressReported());
    button.mouseUp (event);
    // The flag is set by a press, survives the release and is cleared by leaving. That lets the
    // leave be reported after a release, and makes the second leave find nothing to report.
    EXPECT_TRUE (button.hasPressReported()) << "a release keeps the flag";
    button.mouseExit (event);
    EXPECT_FALSE (button.hasPressReported());
    button.mouseExit (event);
    EXPECT_EQ (host.log.size(), 3u) << "press, release, leave; a second leave reports nothing";

    host.log.clear();
    // Reporting is still switched on here, so the empty log is due to the disabled state alone.
    button.setEnabled (false);
    button.mouseDown (event);
    button.mouseUp (event);
    button.mouseExit (event);
    EXPECT_TRUE (host.log.empty()) << "a disabled button reports nothing";
}
