/*
 * Builds the laser dialog from test sheets at a chosen size and reads its child components back by
 * ID, checking exact layout rectangles, the initial selection, the effect of stored device
 * settings and what closing hands over. Apart from the closing test, the tests go through the
 * fixture's factory, which sizes the dialog before boundsOf reads it. Stored devices go in as text
 * from writeLaserDevice, and the closing test parses the text it gets back. The preview's answer
 * and the close arrive later, so those tests run the message loop before asserting.
 */
#include "LaserDialogSheets.h"
#include "laser/dialog/VeltraLaserDialog.h"

#include "support/KeepShot.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    struct LaserDialogTest : public ::testing::Test
    {
        // Only the sheets and the device text vary; the other strings are empty and the callbacks
        // null. The size is set before returning because JUCE lays children out when a component
        // is resized, so their bounds mean nothing earlier.
        std::unique_ptr<VeltraLaserDialog> make (std::vector<VeltraLaserSheetSource> sources, int width, int height,
                                                 const juce::String& deviceText = {})
        {
            auto dialog = std::make_unique<VeltraLaserDialog> (std::move (sources), juce::String(), deviceText,
                                                               nullptr, nullptr, juce::String(), nullptr);
            dialog->setSize (width, height);
            return dialog;
        }

        // findChildWithID searches direct children only, hence one lookup in the scrolled body and
        // one in the dialog. The rectangle is relative to whichever parent held the control, so
        // body and dialog positions can't be compared directly. An unknown id records a non-fatal
        // failure and yields an empty rectangle; an ASSERT macro can't be used in a function that
        // returns a value.
        static juce::Rectangle<int> boundsOf (VeltraLaserDialog& dialog, const juce::String& id)
        {
            if (auto* c = dialog.getBody().findChildWithID (id))
                return c->getBounds();
            if (auto* c = dialog.findChildWithID (id))
                return c->getBounds();
            ADD_FAILURE() << "no control " << id;
            return {};
        }

        /** Lets the preview worker's answer arrive. */
        static bool waitForPreview (VeltraLaserDialog& dialog)
        {
            return WidgetTest::runLoopUntil ([&dialog] { return ! dialog.getPreview().updating; });
        }
    };
}

TEST_F (LaserDialogTest, WideDialogHasTwoColumnsAndNarrowOneHasOne)
{
    auto wide = make ({ laserTestSheet ("a", 100, 50), laserTestSheet ("b", 80, 60) }, 1000, 900);
    // B = 890, Half = 435: sheets on the right from y 58, device row across the body.
    EXPECT_EQ (boundsOf (*wide, "laserLayers"), juce::Rectangle<int> (455, 80, 435, 336));
    // The device row has its own split with a 12 px gap: (890 - 12) / 2 = 439, so the second box
    // starts at 451 and ends at 890. The sheet columns use a 20 px gap instead: (890 - 20) / 2 =
    // 435.
    EXPECT_EQ (boundsOf (*wide, "laserDevice"), juce::Rectangle<int> (0, 22, 439, 28));
    EXPECT_EQ (boundsOf (*wide, "laserConnection"), juce::Rectangle<int> (451, 22, 439, 28));
    // In dialog coordinates: 48 px margins leave 1000 - 96 = 904, which is 14 px more than the 890
    // the body lays out in.
    EXPECT_EQ (boundsOf (*wide, "laserBodyViewport"), juce::Rectangle<int> (48, 84, 904, 678));
    EXPECT_EQ (boundsOf (*wide, "laserCancel"), juce::Rectangle<int> (840, 822, 112, 28));
    // The origin beside the scale, as wide as the column leaves it.
    EXPECT_EQ (boundsOf (*wide, "laserOrigin"), juce::Rectangle<int> (308, 256, 127, 28));

    // One column takes the whole body width: 700 - 96 - 14 = 590.
    auto narrow = make ({ laserTestSheet ("a", 100, 50), laserTestSheet ("b", 80, 60) }, 700, 900);
    const auto preview = narrow->getPreview().getBounds();
    const auto layers = boundsOf (*narrow, "laserLayers");
    EXPECT_EQ (layers.getX(), 0);
    EXPECT_EQ (layers.getWidth(), 590);
    EXPECT_GT (layers.getY(), preview.getBottom()) << "the sheets follow the preview";

    // The switch to two columns lies exactly between these widths: 729 leaves a body of 619, 730
    // one of 620.
    auto edge = make ({ laserTestSheet ("a", 100, 50) }, 729, 900);
    EXPECT_EQ (boundsOf (*edge, "laserLayers").getX(), 0);
    auto firstWide = make ({ laserTestSheet ("a", 100, 50) }, 730, 900);
    EXPECT_GT (boundsOf (*firstWide, "laserLayers").getX(), 0);
}

// The column is (width - 110 - 20) / 2, so 394 is the narrowest that keeps the buttons beside the
// other controls. There they end flush with the column: 394 - 108 = 286 for the second, and 232 =
// 114 + 10 + 108 places the first. In the compact form they drop 38 px and start from the left, at
// 0 and 114 + 12 = 126.
TEST_F (LaserDialogTest, ANarrowColumnPutsTheDeviceButtonsOnTheirOwnRow)
{
    // 916 wide: column 393 (compact); 918 wide: column 394.
    const struct { int width; int buttonY; int findX; int checkX; } cases[] = {
        { 916, 118, 0, 126 },
        { 918, 80, 394 - 232, 394 - 108 },
    };
    for (const auto& c : cases)
    {
        auto dialog = make ({ laserTestSheet ("a", 100, 50) }, c.width, 900);
        EXPECT_EQ (boundsOf (*dialog, "laserFindDevices"), juce::Rectangle<int> (c.findX, c.buttonY, 114, 28)) << c.width;
        EXPECT_EQ (boundsOf (*dialog, "laserConnect"), juce::Rectangle<int> (c.checkX, c.buttonY, 108, 28)) << c.width;
    }
}

// Both the profile and the connection must match, so each of the two failing cases breaks just one
// of them. Hiding the button gives back 124 px: 296 - 172.
TEST_F (LaserDialogTest, StartSheetMovesLeftWhenAutoFocusIsHidden)
{
    // AutoFocus shows only for the Falcon A1C over Wi-Fi.
    const struct { int profile; int connection; bool autoFocus; int startX; } cases[] = {
        { VeltraLaserSetup::LaserDevice::falconA1C, VeltraLaserSetup::LaserDevice::falconHttp, true, 296 },
        { VeltraLaserSetup::LaserDevice::falconA1C, VeltraLaserSetup::LaserDevice::usbSerial, false, 172 },
        { VeltraLaserSetup::LaserDevice::genericGrbl, VeltraLaserSetup::LaserDevice::falconHttp, false, 172 },
    };
    for (const auto& c : cases)
    {
        VeltraLaserSetup::LaserDevice stored;
        stored.profile = c.profile;
        stored.connection = c.connection;
        auto dialog = make ({ laserTestSheet ("a", 100, 50) }, 1000, 900, VeltraLaserSetup::writeLaserDevice (stored));
        // The button exists even when hidden, so the null check holds in all three cases and only
        // its visibility differs.
        auto* autoFocus = dialog->findChildWithID ("laserAutoFocus");
        ASSERT_NE (autoFocus, nullptr);
        EXPECT_EQ (autoFocus->isVisible(), c.autoFocus) << c.profile << " " << c.connection;
        EXPECT_EQ (boundsOf (*dialog, "laserStart").getX(), c.startX) << c.profile << " " << c.connection;
    }
}

// The dialog shrinks to fit but keeps its wanted size: after being cut to 700 high it returns to
// 900 once the parent allows it. The odd leftover rounds down, (1001 - 900) / 2 = 50.
TEST_F (LaserDialogTest, TheDialogCentresItselfInItsParent)
{
    juce::Component parent;
    parent.setSize (1200, 700);
    auto dialog = make ({ laserTestSheet ("a", 100, 50) }, 1000, 900);
    // Adding by reference leaves ownership with the unique_ptr.
    parent.addChildComponent (*dialog);
    dialog->parentSizeChanged();
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (100, 0, 1000, 700));
    parent.setSize (801, 1001);
    dialog->parentSizeChanged();
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (0, 50, 801, 900));
}

// With no visible sheet the selection falls back to index 0; -1 is kept for a dialog without
// sheets, where the per-sheet controls must be disabled.
TEST_F (LaserDialogTest, TheFirstVisibleSheetStartsSelected)
{
    const struct { std::vector<bool> visible; int selected; } cases[] = {
        { { false, true, true }, 1 },
        { { false, false, false }, 0 },
        { { true, false, true }, 0 },
    };
    for (const auto& c : cases)
    {
        std::vector<VeltraLaserSheetSource> sources;
        for (size_t i = 0; i < c.visible.size(); ++i)
            sources.push_back (laserTestSheet (juce::String ((int) i), 100, 50, c.visible[i]));
        auto dialog = make (std::move (sources), 1000, 900);
        EXPECT_EQ (dialog->getSelectedSheet(), c.selected);
    }

    auto empty = make ({}, 1000, 900);
    EXPECT_EQ (empty->getSelectedSheet(), -1);
    for (auto* id : { "laserMode", "laserScalePercent", "laserSpeed", "laserPower", "laserPasses" })
        EXPECT_FALSE (empty->getBody().findChildWithID (id)->isEnabled()) << id;
}

// The stored values contradict the profile on purpose: the width of 400 must give way to 150, and
// the TCP connection to USB.
TEST_F (LaserDialogTest, TheFalconProfileFixesTheBedAndRefusesNetworkTcp)
{
    VeltraLaserSetup::LaserDevice stored;
    stored.profile = VeltraLaserSetup::LaserDevice::falconA1C;
    stored.connection = VeltraLaserSetup::LaserDevice::networkTcp;
    stored.width = "400";
    auto dialog = make ({ laserTestSheet ("a", 100, 50) }, 1000, 900, VeltraLaserSetup::writeLaserDevice (stored));

    auto& body = dialog->getBody();
    auto* width = dynamic_cast<juce::TextEditor*> (body.findChildWithID ("laserBedWidth"));
    auto* connection = dynamic_cast<juce::ComboBox*> (body.findChildWithID ("laserConnection"));
    ASSERT_NE (width, nullptr);
    ASSERT_NE (connection, nullptr);
    EXPECT_EQ (width->getText(), "150");
    EXPECT_FALSE (width->isEnabled());
    // The connection constants double as the combo box's item IDs.
    EXPECT_EQ (connection->getSelectedId(), (int) VeltraLaserSetup::LaserDevice::usbSerial);
    EXPECT_FALSE (connection->isItemEnabled (VeltraLaserSetup::LaserDevice::networkTcp));
}

TEST_F (LaserDialogTest, ScreenshotsOfBothLayouts)
{
    for (int width : { 1000, 700 })
    {
        auto dialog = make ({ laserTestSheet ("a", 100, 50), laserTestSheet ("b", 120, 90) }, width, 900);
        ASSERT_TRUE (waitForPreview (*dialog));
        EXPECT_FALSE (dialog->getPreview().sheetPath.isEmpty());
        // Missing engrave regions are accepted only if the first sheet's operation 1 is switched
        // off.
        EXPECT_FALSE (dialog->getPreview().engraveRegions.empty() && dialog->getSheetSettings()[0].operations[1].enabled);
        keepShotPng (dialog->createComponentSnapshot (dialog->getLocalBounds()),
                     "laser-dialog-" + juce::String (width));
    }
}

TEST_F (LaserDialogTest, CloseHandsOverTheSetupAndEscapeOnlyTheDevice)
{
    for (bool escape : { false, true })
    {
        // Declared before the dialog because its callbacks capture them by reference, so they must
        // outlive it.
        juce::String savedSetup, savedDevice;
        int closes = 0;
        VeltraLaserDialog dialog ({ laserTestSheet ("a", 100, 50), laserTestSheet ("b", 80, 60) }, {}, {},
                                  [&] (const juce::String& setup, const juce::String& device)
                                  {
                                      savedSetup = setup;
                                      savedDevice = device;
                                  },
                                  [&] { ++closes; }, {}, nullptr);

        // A scale typed for one sheet is every sheet's scale.
        auto* scale = dynamic_cast<juce::TextEditor*> (dialog.getBody().findChildWithID ("laserScalePercent"));
        ASSERT_NE (scale, nullptr);
        // Passing false suppresses the text-change notification, so the 50 expected in both sheets
        // below has to reach the saved setup without one.
        scale->setText ("50", false);

        if (escape)
            EXPECT_TRUE (dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        else
            dynamic_cast<juce::Button*> (dialog.findChildWithID ("laserCancel"))->triggerClick();
        // triggerClick only posts the click, so nothing has closed until the loop runs. The count
        // of exactly 1 then catches both a close that never came and a double one.
        WidgetTest::runLoopUntil ([&closes] { return closes > 0; });

        EXPECT_EQ (closes, 1);
        // Escape leaves the project's (empty) setup as it was, but keeps the device settings.
        EXPECT_EQ (savedSetup.isEmpty(), escape);
        EXPECT_EQ (VeltraLaserSetup::parseLaserDevice (savedDevice).connection, (int) VeltraLaserSetup::LaserDevice::usbSerial);
        EXPECT_TRUE (savedDevice.startsWith ("<LaserDevice ")) << savedDevice;
        if (! escape)
        {
            const auto sheets = VeltraLaserSetup::parseLaserSetup (savedSetup);
            // Fatal on a mismatch, since the next lines index both entries.
            ASSERT_EQ (sheets.size(), 2u);
            EXPECT_EQ (sheets[0].scalePercent, "50");
            EXPECT_EQ (sheets[1].scalePercent, "50");
            EXPECT_EQ (VeltraLaserSetup::parseLaserDevice (savedDevice).connection, (int) VeltraLaserSetup::LaserDevice::usbSerial);
        }
    }
}
