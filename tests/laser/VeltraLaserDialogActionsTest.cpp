// The laser dialog's actions and states: what is enabled when, the status line, and whole
// device actions run through the dialog against the fake GRBL board and the fake Falcon.

#include "ScriptedFalcon.h"
#include "LaserDialogSheets.h"
#include "laser/dialog/VeltraLaserDialog.h"
#include "laser/fakes/FakeGrbl.h"
#include "laser/serial/VeltraLaserSerialDriver.h"
#include "export/VeltraSheetLayerList.h"
#include "platform/KvKeepAwake.h"
#include "widgets/WidgetTestSupport.h"
#include "widgets/buttons/KvThreeImageButton.h"

#include "support/KeepShot.h"

#include <gtest/gtest.h>

namespace
{
using LaserDevice = VeltraLaserSetup::LaserDevice;

// Counts the requests to keep the computer awake instead of making them, so tests can check that
// each one is given back.
struct CountingKeepAwake : KvKeepAwake
{
    void begin (const juce::String& why) override
    {
        ++begins;
        reason = why;
    }
    void end() override              { ++ends; }
    // Held while more begins than ends were seen, so an end that is missing after any action would
    // keep this true.
    bool isHeld() const override      { return begins > ends; }
    int begins = 0, ends = 0;
    juce::String reason;
};

/** A setup that cuts the sheet (and engraves with it when asked) at the given values. */
juce::String setupFor (const std::vector<VeltraLaserSheetSource>& sources, const juce::String& speed,
                       bool engraveToo = false, const juce::String& engraveInterval = "0.5")
{
    std::vector<LaserSheetSettings> sheets;
    for (const auto& source : sources)
    {
        LaserSheetSettings settings;
        settings.id = source.artworkId;
        settings.simple = true;
        settings.scalePercent = "100";
        // Set together with the fill operation's own enabled flag below, so that the sheet and its
        // operation agree on whether it is engraved.
        settings.engraveWithCut = engraveToo;
        LaserOperationSettings cut;
        cut.speed = speed;
        cut.power = "60";
        LaserOperationSettings fill;
        fill.mode = LaserOperationSettings::fillEngrave;
        fill.enabled = engraveToo;
        fill.speed = "3000";
        fill.power = "30";
        fill.interval = engraveInterval;
        // The order matters: the tests below read operations[0] as the cut and operations[1] as
        // the engraving.
        settings.operations = { cut, fill };
        sheets.push_back (settings);
    }
    return VeltraLaserSetup::writeLaserSetup (sheets);
}

juce::String deviceText (int profile, int connection, const juce::String& endpoint = {})
{
    // Fields not set here, such as the bed size and the origin, keep the defaults of LaserDevice,
    // and the positions expected in the tests rest on them.
    LaserDevice device;
    device.profile = profile;
    device.connection = connection;
    device.endpoint = endpoint;
    return VeltraLaserSetup::writeLaserDevice (device);
}

// Tests that must catch a job while it is running pass 1.0 instead of the default speed factor.
FakeGrbl::Options quickBoard (double speedFactor = 0.05)
{
    FakeGrbl::Options options;
    options.speedFactor = speedFactor;
    // Boots quickly and says so, so no handshake waits for a banner that never comes.
    options.resetOnOpenMs = 50.0;
    // Laser mode is on by default, so that no warning question comes between a click and its
    // action. Tests of that warning set it to "0".
    options.settings[32] = "1";
    return options;
}

// Holds one dialog at a time and drives it by calling its listener methods directly. What the
// dialog hands back through its callbacks is recorded in the members at the end, where a test
// compares it with what was given. Work in the background is reported through the message loop, so
// a test must wait with runUntil and not merely sleep.
struct LaserDialogActions : public ::testing::Test
{
    void SetUp() override    { KvKeepAwake::setCurrent (&keepAwake); }
    void TearDown() override
    {
        // The dialog goes first, because it may still release the keep-awake while being
        // destroyed. Clearing the pointer before that would lose the call.
        dialog.reset();
        KvKeepAwake::setCurrent (nullptr);
    }

    VeltraLaserDialog& open (std::vector<VeltraLaserSheetSource> sources, const juce::String& device,
                             const juce::String& setup = {})
    {
        givenSetup = setup;
        // The new dialog is built before the old one is destroyed by the assignment, so for a
        // moment both exist. References from an earlier open() are dead afterwards.
        dialog = std::make_unique<VeltraLaserDialog> (
            std::move (sources), setup, device,
            [this] (const juce::String& setupText, const juce::String& deviceText)
            {
                savedSetup = setupText;
                savedDevice = deviceText;
                ++saves;
            },
            [this] { ++closes; }, juce::String(), nullptr);
        // Answers at once with continueAnswer instead of showing a question, so the action has
        // started or been dropped by the time click() returns.
        dialog->setContinueQuestion ([this] (const juce::String& message, std::function<void (bool)> answer)
        {
            questions.add (message);
            answer (continueAnswer);
        });
        dialog->setSize (1000, 900);
        // The preview is computed in the background, and the legend and the frame rectangle depend
        // on it. Checks made before it is ready would see the state of an unprepared sheet.
        EXPECT_TRUE (runUntil ([this] { return ! dialog->getPreview().updating; }));
        return *dialog;
    }

    template <typename Type = juce::Component>
    Type& get (const juce::String& id)
    {
        // Looks in the settings body, then in the dialog itself, then in the overlay's panel, and
        // takes the first match.
        juce::Component* found = dialog->getBody().findChildWithID (id);
        if (found == nullptr)
            found = dialog->findChildWithID (id);
        if (found == nullptr)
            found = dialog->getProcessOverlay().getPanel().findChildWithID (id);
        auto* typed = dynamic_cast<Type*> (found);
        // Covers both a missing control and one of another type, as a cast of null gives null.
        // Throwing ends the test with the id in the text, where a null reference would crash the
        // whole run.
        if (typed == nullptr)
            throw std::runtime_error (("no control " + id).toStdString());
        return *typed;
    }

    juce::String deviceStatus()  { return get<juce::Label> ("laserDeviceStatus").getText(); }
    juce::String statusLine()    { return get<juce::Label> ("laserStatus").getText(); }
    juce::String legend()        { return get<juce::Label> ("laserLegend").getText(); }
    bool enabled (const juce::String& id)    { return get (id).isEnabled(); }

    template <typename Condition>
    static bool runUntil (Condition done, int limitMs = 30000)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
        // The condition is tested before the deadline, so one that already holds returns true
        // without running any messages.
        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;
            // Running the loop in short slices is what delivers updates from the background work;
            // without it the condition could never become true.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        return true;
    }

    /** Types into a field as the user does: the dialog hears of it through its listener. */
    void type (const juce::String& id, const juce::String& text)
    {
        auto& field = get<juce::TextEditor> (id);
        field.setText (text, true);
        // The editor tells its listeners later through the message loop. This direct call makes
        // the dialog react before the next line of the test, even if the text is the same as
        // before.
        dialog->textEditorTextChanged (field);
    }

    // Calls the listener directly, so it works on a disabled button too. Whether the user could
    // press it has to be checked with enabled().
    void click (const juce::String& id)      { dialog->buttonClicked (&get<juce::Button> (id)); }

    bool waitForFinished()
    {
        // Needs both a last update marked as final and no action still running, so that a test may
        // start the next action straight away.
        return runUntil ([this] { return ! dialog->isActionRunning() && dialog->getLastUpdate().finished; }, 60000);
    }

    /** Check Device on the typed address, until the discovery is over. */
    bool checkDevice()
    {
        click ("laserConnect");
        return runUntil ([this] { return ! dialog->isDiscovering(); });
    }

    // Declared before the dialog, so that it is destroyed after it: members go in reverse order.
    CountingKeepAwake keepAwake;
    std::unique_ptr<VeltraLaserDialog> dialog;
    // givenSetup is the very text passed to open(), kept so that a test can tell an untouched
    // project setup from a rewritten one.
    juce::String givenSetup, savedSetup, savedDevice;
    int saves = 0, closes = 0;
    juce::StringArray questions;
    // The answer to the next question: true stands for going on, false for Cancel.
    bool continueAnswer = true;
};
}

//==============================================================================
TEST_F (LaserDialogActions, AGenericGrblOnNetworkTcpCanNeverBeVerified)
{
    auto& d = open ({ laserTestSheet ("a", 100, 50) },
                    deviceText (LaserDevice::genericGrbl, LaserDevice::networkTcp, "192.168.1.20:23"));
    // A valid address is typed in, so it is the pair of generic GRBL and network TCP that disables
    // all four and not an empty field.
    for (auto* id : { "laserConnect", "laserFrame", "laserAutoFocus", "laserStart" })
        EXPECT_FALSE (enabled (id)) << id;
    EXPECT_FALSE (d.isDeviceVerified());
    EXPECT_FALSE (get ("laserAutoFocus").isVisible());
    // With AutoFocus hidden the start button moves left into its place; with it shown, as on the
    // Falcon, it sits at 296.
    EXPECT_EQ (get ("laserStart").getX(), 172);
}

TEST_F (LaserDialogActions, TheStatusLineNamesTheFirstProblem)
{
    const auto grbl = deviceText (LaserDevice::genericGrbl, LaserDevice::usbSerial);
    // No sheets at all: the hint about adding one must win over the remark that the device is
    // unchecked.
    open ({}, grbl);
    EXPECT_EQ (statusLine(), "Add a Design sheet to prepare operations. You can discover devices without a sheet.");

    const std::vector<VeltraLaserSheetSource> sheets { laserTestSheet ("a", 100, 50) };
    auto& d = open (sheets, grbl, setupFor (sheets, "1200"));
    EXPECT_EQ (statusLine(), "Select a layer, choose its operation, then Frame or Start Sheet.");

    // The dialog's own limits, each at the value and one past.
    const juce::String passes ("Sheet a: passes must be a whole number from 1 to 1,000.");
    // The cases run in order on one dialog, and only the first problem is reported. A bad value is
    // therefore always followed by a good one for the same field before the next field is tried;
    // otherwise the old message would hide the new one.
    const struct { const char* field; const char* value; juce::String message; } cases[] = {
        { "laserBedWidth", "10000", {} },
        { "laserBedWidth", "10001", "Bed dimensions must be between 1 and 10,000 mm." },
        { "laserBedWidth", "0.9", "Bed dimensions must be between 1 and 10,000 mm." },
        { "laserBedWidth", "150", {} },
        { "laserSpeed", "60000", {} },
        { "laserSpeed", "60000.1", "Sheet a: enter a speed up to 60,000 mm/min, or leave it blank." },
        { "laserSpeed", "", {} },
        { "laserSpeed", "1200", {} },
        { "laserPower", "100", {} },
        { "laserPower", "100.1", "Sheet a: power must be 0-100%, or blank." },
        { "laserPower", "60", {} },
        { "laserPasses", "1000", {} },
        { "laserPasses", "1001", passes },
        { "laserPasses", "0", passes },
        { "laserPasses", "1", {} },
        { "laserScalePercent", "0.1", {} },
        { "laserScalePercent", "0.09", "Sheet a: scale must be between 0.1 and 100%." },
        { "laserScalePercent", "100", {} },
    };
    for (const auto& c : cases)
    {
        type (c.field, c.value);
        EXPECT_EQ (d.validateSettings(), c.message) << c.field << "=" << c.value;
        // For valid values only validateSettings is checked, because the status line then shows
        // other hints.
        if (c.message.isNotEmpty())
            EXPECT_EQ (statusLine(), c.message) << c.field << "=" << c.value;
    }
}

TEST_F (LaserDialogActions, TheLegendGivesTheFrameRectangleAndItsOrigin)
{
    const std::vector<VeltraLaserSheetSource> sheets { laserTestSheet ("a", 100, 50) };
    auto& d = open (sheets, deviceText (LaserDevice::genericGrbl, LaserDevice::usbSerial), setupFor (sheets, "1200"));
    // The numbers fit a bed of 150 x 150 mm: (150 - 100) / 2 = 25 and (150 - 50) / 2 = 50. The
    // sheet is centred, so Y is 50 whether counted from the top or from the bottom.
    EXPECT_EQ (legend(), "Start Sheet cuts every cyan edge, inside and outside.\n"
                         "Dashed: Frame positioning guide (laser off).\n"
                         "X25.0 Y50.0; 100.0 x 50.0 mm. Origin: bottom left.");
    EXPECT_EQ (d.getPreview().frameBoundsMM, juce::Rectangle<double> (25.0, 50.0, 100.0, 50.0));

    // Not ready: no preview yet.
    type ("laserScalePercent", "0.09");
    // One step below the smallest scale makes the settings invalid. The legend must then fall back
    // to its general text and not keep the numbers of the last valid preview.
    EXPECT_EQ (legend(), "Centered on bed. Cyan: cut. Orange: engrave.\nEngraving is clipped to the finished material.");
    EXPECT_TRUE (d.getPreview().frameBoundsMM.isEmpty());
}

TEST_F (LaserDialogActions, ABottomLeftMachineFlipsTheLegendButNotThePreview)
{
    // The sheet is centred either way; its material, only the top 30 of 40 mm, shows the flip.
    auto source = laserTestSheet ("a", 100, 40);
    // On the 200 mm high bed the 40 mm sheet starts (200 - 40) / 2 = 80 mm from the top, so its 30
    // mm of material runs from 80 to 110. Counted from the bottom, its lower edge is at 200 - 110
    // = 90, which is the Y in the legend, while the preview keeps 80.
    source.sheet.material.clear();
    source.sheet.material.addRectangle (0.0f, 0.0f, 100.0f, 30.0f);
    const std::vector<VeltraLaserSheetSource> sheets { source };
    LaserDevice stored;
    stored.profile = LaserDevice::genericGrbl;
    stored.width = "150";
    stored.height = "200";
    stored.origin = VeltraLaserFrame::BedOrigin::bottomLeft;
    auto& d = open (sheets, VeltraLaserSetup::writeLaserDevice (stored), setupFor (sheets, "1200"));
    EXPECT_TRUE (legend().endsWith ("X25.0 Y90.0; 100.0 x 30.0 mm. Origin: bottom left.")) << legend();
    EXPECT_EQ (d.getPreview().frameBoundsMM, juce::Rectangle<double> (25.0, 80.0, 100.0, 30.0));
    EXPECT_EQ (d.makeJobInput().machine.origin, VeltraLaserFrame::BedOrigin::bottomLeft);

    // The user may set it right: the legend, the job and the stored profile follow.
    auto& originChoice = get<juce::ComboBox> ("laserOrigin");
    EXPECT_EQ (originChoice.getText(), "Bottom left");
    originChoice.setSelectedId (1, juce::dontSendNotification);
    // The selection above was made without a notification, so the dialog learns of it only through
    // this call. In the origin list, id 1 is top left and id 2 is bottom left.
    d.comboBoxChanged (&originChoice);
    EXPECT_TRUE (legend().endsWith ("X25.0 Y80.0; 100.0 x 30.0 mm. Origin: top left.")) << legend();
    EXPECT_EQ (d.makeJobInput().machine.origin, VeltraLaserFrame::BedOrigin::topLeft);
    // Reads the origin back from the text that would be stored, so both the writing and the
    // parsing are covered.
    EXPECT_EQ (VeltraLaserSetup::parseLaserDevice (d.writeLaserDevice()).origin, VeltraLaserFrame::BedOrigin::topLeft);
}

TEST_F (LaserDialogActions, EachListEntryPickedIsStoredAndShown)
{
    const std::vector<VeltraLaserSheetSource> sheets { laserTestSheet ("a", 100, 40) };
    auto& d = open (sheets, deviceText (LaserDevice::genericGrbl, LaserDevice::usbSerial), setupFor (sheets, "1200"));

    // A connection of -1 and a null address or origin mean that the case does not check that
    // value. The cases share one dialog, so each starts from what the one before it left behind.
    struct Case { const char* box; const char* entry; int profile, connection; const char* address; bool cut;
                  const char* origin; };
    // Every entry from another one; the origin is picked after the device, which brings its own.
    const Case cases[] = {
        { "laserConnection", "Network / TCP", LaserDevice::genericGrbl, LaserDevice::networkTcp, "192.168.1.20:port", true, nullptr },
        { "laserConnection", "USB / Serial", LaserDevice::genericGrbl, LaserDevice::usbSerial, "Choose a found port or enter its path", true, nullptr },
        { "laserConnection", "Falcon HTTP / Wi-Fi", LaserDevice::genericGrbl, LaserDevice::falconHttp, "192.168.1.20:8080",
          true, nullptr },
        { "laserDevice", "Creality Falcon A1C", LaserDevice::falconA1C, -1, nullptr, true, nullptr },
        { "laserDevice", "Generic GRBL", LaserDevice::genericGrbl, -1, nullptr, true, nullptr },
        { "laserOrigin", "Top left", LaserDevice::genericGrbl, -1, nullptr, true, "top left" },
        { "laserOrigin", "Bottom left", LaserDevice::genericGrbl, -1, nullptr, true, "bottom left" },
        { "laserMode", "Engrave", LaserDevice::genericGrbl, -1, nullptr, false, nullptr },
        { "laserMode", "Cut", LaserDevice::genericGrbl, -1, nullptr, true, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.box) + " " + c.entry);
        auto& box = get<KvComboBox> (c.box);
        // Picks through the list as the user does, so the entry's text must lead to the right id,
        // which setting the id directly would not show.
        ASSERT_TRUE (WidgetTest::pickEntry (box, c.entry));
        EXPECT_EQ (box.getText(), c.entry);

        // Parsed from the text to be stored, so an entry that is shown but not saved fails here.
        const auto device = VeltraLaserSetup::parseLaserDevice (d.writeLaserDevice());
        EXPECT_EQ (device.profile, c.profile);
        if (c.connection >= 0)
            EXPECT_EQ (device.connection, c.connection);
        if (c.address != nullptr)
            EXPECT_EQ (get<juce::TextEditor> ("laserEndpoint").getTextToShowWhenEmpty(), c.address);
        if (c.origin != nullptr)
        {
            const auto bottom = juce::String (c.origin) == "bottom left";
            EXPECT_EQ (device.origin, bottom ? VeltraLaserFrame::BedOrigin::bottomLeft : VeltraLaserFrame::BedOrigin::topLeft);
            EXPECT_EQ (d.makeJobInput().machine.origin, device.origin);
            EXPECT_TRUE (legend().endsWith (juce::String ("Origin: ") + c.origin + ".")) << legend();
        }

        ASSERT_EQ (d.getSheetSettings().size(), 1u);
        // In this dialog choosing a mode switches one operation on and the other off, so the two
        // flags must always be opposite.
        const auto& sheet = d.getSheetSettings().front();
        EXPECT_EQ (sheet.operations[0].enabled, c.cut);
        EXPECT_EQ (sheet.operations[1].enabled, ! c.cut);
        EXPECT_EQ (get ("laserEngrave").isVisible(), c.cut) << "the engrave-too box belongs to cutting";
    }

    // Closed with Save, the project keeps the last choices.
    d.requestClose (true);
    // The closing save hands over both texts, and the origin in the second is the last one picked
    // above.
    ASSERT_EQ (saves, 1);
    const auto stored = VeltraLaserSetup::parseLaserSetup (savedSetup);
    ASSERT_EQ (stored.size(), 1u);
    EXPECT_TRUE (stored.front().operations[0].enabled);
    EXPECT_EQ (VeltraLaserSetup::parseLaserDevice (savedDevice).origin, VeltraLaserFrame::BedOrigin::bottomLeft);
}

//==============================================================================
// End to end on the fake GRBL board over its pseudo-terminal.
namespace
{
// Adds a fake board that the dialog reaches through a real port path, so checking, streaming and
// stopping all pass through the serial driver.
struct LaserDialogOnGrbl : LaserDialogActions
{
    /** The dialog on "USB / Serial" with the board's path typed and checked. */
    VeltraLaserDialog& openChecked (FakeGrbl& grbl, std::vector<VeltraLaserSheetSource> sheets, const juce::String& speed)
    {
        // Built before the sheets are moved into open(); afterwards the vector could no longer be
        // relied on.
        const auto setup = setupFor (sheets, speed);
        auto& d = open (std::move (sheets), deviceText (LaserDevice::genericGrbl, LaserDevice::usbSerial), setup);
        // Typing the path makes the device unverified, so the check that follows is what enables
        // the actions.
        type ("laserEndpoint", grbl.devicePath());
        EXPECT_TRUE (enabled ("laserConnect"));
        EXPECT_TRUE (checkDevice());
        return d;
    }

    /** Engrave only, with the engraving beside the sheet: the planner finds nothing to engrave. */
    VeltraLaserDialog& openNothingToEngrave (FakeGrbl& grbl)
    {
        auto source = laserTestSheet ("a", 100, 50);
        source.sheet.materialEngrave.clear();
        // The engraving starts at 300, 300 while the sheet is 100 x 50, so nothing of it is left
        // once it is clipped to the material. The settings stay valid, which is why the failure
        // appears only during planning.
        source.sheet.materialEngrave.addRectangle (300.0f, 300.0f, 10.0f, 10.0f);
        auto& d = openChecked (grbl, { source }, "1200");
        auto& mode = get<juce::ComboBox> ("laserMode");
        // Switched after the check, so the device is already verified and the start button can be
        // enabled.
        mode.setSelectedId (LaserOperationSettings::fillEngrave, juce::dontSendNotification);
        d.comboBoxChanged (&mode);
        return d;
    }
};
}

TEST_F (LaserDialogOnGrbl, ChecksFramesAndRunsASheet)
{
    FakeGrbl grbl (quickBoard());
    auto& d = openChecked (grbl, { laserTestSheet ("a", 100, 50) }, "1200");

    // The firmware and the laser mode in this text come from the board's own replies, so they also
    // prove that its settings were read.
    EXPECT_EQ (deviceStatus(), "Verified GRBL controller - firmware 1.1h.20190825 at " + grbl.devicePath()
                                   + " - laser mode on");
    EXPECT_TRUE (d.isDeviceVerified());
    EXPECT_EQ (d.getFoundDevices().size(), 1u);
    // What the check learned must reach the job's input, since the planned power and times depend
    // on the controller's settings.
    EXPECT_EQ (d.makeJobInput().machine.controller.laserMode, std::optional<bool> (true));
    EXPECT_TRUE (enabled ("laserFrame"));
    EXPECT_TRUE (enabled ("laserStart")) << get ("laserStart").getTitle();
    EXPECT_FALSE (get ("laserAutoFocus").isVisible());

    click ("laserFrame");
    // The click returns while the action is still running, so the overlay and the disabled body
    // can be checked before any message is run.
    EXPECT_TRUE (d.isActionRunning());
    EXPECT_TRUE (get ("laserProcessOverlay").isVisible());
    EXPECT_EQ (get<juce::Button> ("laserFrame").getButtonText(), "Stop Frame");
    EXPECT_FALSE (enabled ("laserCancel"));
    EXPECT_FALSE (enabled ("laserSpeed")) << "the body is disabled under the overlay";
    ASSERT_TRUE (waitForFinished());
    EXPECT_EQ (d.getLastUpdate().message, "Frame finished. Device is idle.");
    EXPECT_FALSE (get ("laserProcessOverlay").isVisible());
    EXPECT_TRUE (enabled ("laserSpeed"));

    // The frame traces the sheet's rectangle on the bed: 25..125 by 50..100.
    const auto lines = grbl.receivedLines();
    // Each corner may be in any received line; the order in which they are visited is not checked.
    for (auto* corner : { "X25.000 Y50.000", "X125.000 Y50.000", "X125.000 Y100.000", "X25.000 Y100.000" })
        EXPECT_NE (std::find_if (lines.begin(), lines.end(),
                                 [corner] (const std::string& line) { return line.find (corner) != std::string::npos; }),
                   lines.end())
            << corner;

    click ("laserStart");
    // The frame button serves as the stop button for whichever action is running, so its text
    // names the sheet here.
    EXPECT_EQ (get<juce::Button> ("laserFrame").getButtonText(), "Stop Sheet");
    ASSERT_TRUE (waitForFinished());
    EXPECT_EQ (d.getLastUpdate().message, "Sheet finished. Device is idle.");
    EXPECT_GT (grbl.gcodeLinesAccepted(), 10);

    // One begin and one end for each of the two actions, frame and sheet. More begins than ends
    // would keep the computer awake after the job.
    EXPECT_EQ (keepAwake.begins, 2);
    EXPECT_EQ (keepAwake.ends, 2);
    EXPECT_EQ (keepAwake.reason, "Laser job in progress");
    EXPECT_TRUE (questions.isEmpty()) << "laser mode is on";
}

TEST_F (LaserDialogOnGrbl, EditingACheckedAddressAsksForANewCheck)
{
    FakeGrbl grbl (quickBoard());
    auto& d = openChecked (grbl, { laserTestSheet ("a", 100, 50) }, "1200");
    ASSERT_TRUE (d.isDeviceVerified());

    // One more character makes it another port, and the verification of the old one must not carry
    // over to it.
    type ("laserEndpoint", grbl.devicePath() + "x");
    EXPECT_EQ (deviceStatus(), "Device has not been checked. Use Check Device to verify its identity.");
    EXPECT_FALSE (d.isDeviceVerified());
    EXPECT_FALSE (enabled ("laserFrame"));
    EXPECT_FALSE (enabled ("laserStart"));

    // Typed back, it still needs its check.
    type ("laserEndpoint", grbl.devicePath());
    // The verification belongs to the check and not to the text: in between, another device could
    // have been connected at the same path.
    EXPECT_FALSE (d.isDeviceVerified());
}

TEST_F (LaserDialogOnGrbl, ABlankSpeedPassesTheDialogButNotThePlanner)
{
    FakeGrbl grbl (quickBoard());
    auto& d = openChecked (grbl, { laserTestSheet ("a", 100, 50) }, "");
    ASSERT_TRUE (d.isDeviceVerified());
    EXPECT_EQ (d.validateSettings(), "");
    EXPECT_FALSE (enabled ("laserStart"));
    // The expected tooltip is taken from the planner itself, so the test holds whatever the
    // wording is, as long as the button gives the planner's reason.
    const auto plannerSays = VeltraLaserJob::validate (d.makeJobInput());
    EXPECT_TRUE (plannerSays.isNotEmpty());
    EXPECT_EQ (get<KvThreeImageButton> ("laserStart").getTooltip(), plannerSays);
    EXPECT_TRUE (enabled ("laserFrame")) << "framing needs no speed";
}

TEST_F (LaserDialogOnGrbl, StopDuringAJobStopsTheDevice)
{
    // Full speed factor and a slow 300 mm/min, so that the job is still running when Stop is
    // pressed.
    FakeGrbl grbl (quickBoard (1.0));
    auto& d = openChecked (grbl, { laserTestSheet ("a", 100, 50) }, "300");
    click ("laserStart");
    // Waits for real progress, so the stop meets a job that is being streamed and the overlay
    // already shows its bar and times.
    ASSERT_TRUE (runUntil ([&] { return d.getLastUpdate().progress >= 0.02; }));

    auto& overlay = d.getProcessOverlay();
    EXPECT_EQ (overlay.getTitle().getText(), "Current Process");
    EXPECT_TRUE (overlay.getProgressBar().isVisible());
    EXPECT_EQ (overlay.getPanel().getBounds().getHeight(), 390);
    EXPECT_TRUE (overlay.getEstimate().getText().startsWith ("Estimated progress: "));
    EXPECT_TRUE (overlay.getTimes().getText().contains ("\nElapsed: "));
    keepShotPng (d.createComponentSnapshot (d.getLocalBounds()), "laser-dialog-process-overlay");

    overlay.buttonClicked (&overlay.getStopButton());
    // The text changes at once, while the device is only being asked to stop. The job counts as
    // ended when its last update arrives.
    EXPECT_EQ (deviceStatus(), "Stopping device...");
    ASSERT_TRUE (waitForFinished());
    EXPECT_EQ (d.getLastUpdate().message, "Sheet stopped. Device is idle.");
    EXPECT_FALSE (d.isBusy());
    // Stop ends only the job. Closing as well needs Escape or the overlay's other button.
    EXPECT_EQ (closes, 0);
    EXPECT_EQ (keepAwake.begins, 1);
    EXPECT_EQ (keepAwake.ends, 1);
    EXPECT_NE (grbl.realtimeBytes().find ('\x18'), std::string::npos) << "a soft reset stops the board";
}

TEST_F (LaserDialogOnGrbl, EscapeDuringAJobStopsThenClosesKeepingOnlyTheDevice)
{
    // Escape and the overlay's "Stop & Close" alike; hiding the dialog stops without closing.
    enum class Way { escape, stopAndClose, hide };
    for (auto way : { Way::escape, Way::stopAndClose, Way::hide })
    {
        // The counters belong to the fixture and would otherwise still hold the saves and closes
        // of the previous way.
        closes = saves = 0;
        FakeGrbl grbl (quickBoard (1.0));
        auto& d = openChecked (grbl, { laserTestSheet ("a", 100, 50) }, "300");
        // A component starts out hidden, and hiding it again would change nothing. It must be
        // shown first for the later setVisible (false) to count as hiding.
        if (way == Way::hide)
        {
            // Shown for the first time, the dialog checks the typed port again by itself.
            d.setVisible (true);
            ASSERT_TRUE (d.isDiscovering());
            ASSERT_TRUE (runUntil ([&] { return ! d.isDiscovering(); }));
            ASSERT_TRUE (d.isDeviceVerified()) << deviceStatus();
        }
        click ("laserStart");
        // Waits for the first update that carries a progress value, so that there is a job to
        // stop.
        ASSERT_TRUE (runUntil ([&] { return d.getLastUpdate().progress >= 0.0; }));

        auto& overlay = d.getProcessOverlay();
        if (way == Way::escape)
            EXPECT_TRUE (d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        else if (way == Way::stopAndClose)
            overlay.buttonClicked (&overlay.getCloseButton());
        else
            d.setVisible (false);

        if (way != Way::hide)
        {
            EXPECT_EQ (deviceStatus(), "Stopping device before closing...");
            // The close callback may destroy the dialog in the product, so it must not come while
            // the device is still being stopped.
            EXPECT_EQ (closes, 0) << "not before the device stopped";
            ASSERT_TRUE (runUntil ([&] { return closes > 0; }));
        }
        ASSERT_TRUE (waitForFinished());
        EXPECT_EQ (closes, way == Way::hide ? 0 : 1);
        // The device settings are kept; the project keeps its setup as it was.
        EXPECT_EQ (saves, way == Way::hide ? 0 : 1);
        if (way != Way::hide)
        {
            // Leaving in the middle of a job saves the device text with the address just typed,
            // but hands back the project's setup exactly as it was given.
            EXPECT_EQ (savedSetup, givenSetup);
            EXPECT_EQ (VeltraLaserSetup::parseLaserDevice (savedDevice).endpoint, grbl.devicePath());
        }
        EXPECT_EQ (d.getLastUpdate().message, "Sheet stopped. Device is idle.");
        EXPECT_EQ (keepAwake.ends, keepAwake.begins);
    }
}

TEST_F (LaserDialogOnGrbl, AFailedPreparationWithACloseRequestedClosesInstead)
{
    FakeGrbl grbl (quickBoard());
    auto& d = openNothingToEngrave (grbl);

    // The test runs no messages between this click and the key, so the close is requested before
    // the failed planning can be reported. When the failure arrives, the dialog must close and not
    // wait on the failure panel for a press.
    click ("laserStart");
    EXPECT_TRUE (d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (runUntil ([&] { return closes > 0; }));
    EXPECT_FALSE (d.isPreparationFailed());
    EXPECT_EQ (saves, 1);
    EXPECT_EQ (savedSetup, givenSetup) << "only the device settings are kept";
}

TEST_F (LaserDialogActions, EngraveOnlyKeepsTheCutValuesForLater)
{
    const std::vector<VeltraLaserSheetSource> sheets { laserTestSheet ("a", 100, 50) };
    auto& d = open (sheets, deviceText (LaserDevice::genericGrbl, LaserDevice::usbSerial), setupFor (sheets, "1200"));
    auto& mode = get<juce::ComboBox> ("laserMode");
    // Selects without a notification and then calls the listener, so the dialog handles each
    // choice exactly once and before the next check.
    const auto choose = [&] (int id)
    {
        mode.setSelectedId (id, juce::dontSendNotification);
        d.comboBoxChanged (&mode);
    };

    choose (LaserOperationSettings::fillEngrave);
    EXPECT_FALSE (d.getSheetSettings()[0].operations[0].enabled);
    EXPECT_TRUE (d.getSheetSettings()[0].operations[1].enabled);
    // Both operations keep their own speed, and the one field shows that of the chosen mode. Going
    // back to cutting below must bring 1200 back and not 3000.
    EXPECT_EQ (get<juce::TextEditor> ("laserSpeed").getText(), "3000") << "the engraving's own values";
    EXPECT_TRUE (get ("laserInterval").isVisible());
    EXPECT_FALSE (get ("laserEngrave").isVisible());
    EXPECT_FALSE (d.getPreview().cutEnabled);
    EXPECT_TRUE (legend().startsWith ("Orange: engraving. Gray edges are not cut.")) << legend();

    choose (LaserOperationSettings::cut);
    EXPECT_EQ (get<juce::TextEditor> ("laserSpeed").getText(), "1200");
    EXPECT_FALSE (d.getSheetSettings()[0].operations[1].enabled);
    EXPECT_FALSE (get ("laserInterval").isVisible());
}

TEST_F (LaserDialogOnGrbl, QuittingStopsTheRunningJobAndLetsTheComputerSleep)
{
    FakeGrbl grbl (quickBoard (1.0));
    auto& d = openChecked (grbl, { laserTestSheet ("a", 100, 50) }, "300");
    click ("laserStart");
    ASSERT_TRUE (runUntil ([&] { return d.getLastUpdate().progress >= 0.0; }));
    ASSERT_TRUE (keepAwake.isHeld());

    // Blocks until the device has stopped. The checks after it run no message loop on purpose,
    // because a quitting program may not run one either.
    d.stopRunningActionForQuit();
    EXPECT_FALSE (keepAwake.isHeld());
    EXPECT_FALSE (d.isActionRunning());
    EXPECT_EQ (d.getLastUpdate().message, "Sheet stopped. Device is idle.") << "stopped before returning";
    EXPECT_NE (grbl.realtimeBytes().find ('\x18'), std::string::npos);
    EXPECT_EQ (keepAwake.begins, 1);
    // The release during the quit is the only one; a late final update must not end the hold a
    // second time.
    EXPECT_EQ (keepAwake.ends, 1);

    // Should the quit not happen, the dialog still works.
    click ("laserFrame");
    EXPECT_TRUE (d.isActionRunning());
    // A whole frame after the quit shows that the stop request was cleared and the port was given
    // back.
    ASSERT_TRUE (waitForFinished());
    EXPECT_EQ (d.getLastUpdate().message, "Frame finished. Device is idle.");
}

TEST_F (LaserDialogOnGrbl, LaserModeOffIsWarnedOnceAndTheUserMayGoOn)
{
    auto options = quickBoard();
    options.settings[32] = "0";
    FakeGrbl grbl (options);
    auto& d = openChecked (grbl, { laserTestSheet ("a", 100, 50) }, "1200");
    ASSERT_TRUE (d.isDeviceVerified());
    EXPECT_TRUE (deviceStatus().endsWith (" - laser mode off")) << deviceStatus();

    // The first action is refused at the question, so nothing may run and the computer need not be
    // kept awake.
    continueAnswer = false;
    click ("laserFrame");
    ASSERT_EQ (questions.size(), 1);
    EXPECT_EQ (questions[0], "Laser mode is off on this controller ($32=0): it will stop at every power change. "
                             "Turn it on with $32=1.");
    EXPECT_FALSE (d.isActionRunning()) << "Cancel runs nothing";
    EXPECT_EQ (keepAwake.begins, 0);

    // continueAnswer is still false here. The action runs all the same because the question was
    // used up for this device, so no answer is asked for.
    click ("laserStart");
    EXPECT_EQ (questions.size(), 1) << "said once for the device";
    EXPECT_TRUE (d.isActionRunning());
    ASSERT_TRUE (waitForFinished());
    EXPECT_EQ (d.getLastUpdate().message, "Sheet finished. Device is idle.");
}

TEST_F (LaserDialogOnGrbl, ContinueAfterTheWarningRunsTheAction)
{
    auto options = quickBoard();
    options.settings[32] = "0";
    FakeGrbl grbl (options);
    auto& d = openChecked (grbl, { laserTestSheet ("a", 100, 50) }, "1200");
    // The first action on this device, so the question does come up, and the default answer lets
    // the start go on.
    click ("laserStart");
    EXPECT_EQ (questions.size(), 1);
    EXPECT_TRUE (d.isActionRunning());
    ASSERT_TRUE (waitForFinished());
    EXPECT_EQ (d.getLastUpdate().message, "Sheet finished. Device is idle.");
}

TEST_F (LaserDialogOnGrbl, APlanningFailureWaitsForBackToSettings)
{
    FakeGrbl grbl (quickBoard());
    auto& d = openNothingToEngrave (grbl);
    // The start button has to be enabled, or the test would not reach the planning step whose
    // failure it is about.
    ASSERT_TRUE (enabled ("laserStart")) << get<KvThreeImageButton> ("laserStart").getTooltip();

    click ("laserStart");
    // A failed preparation is also reported as a finished action; isPreparationFailed() is what
    // tells it from a job that ended.
    ASSERT_TRUE (waitForFinished());
    EXPECT_TRUE (d.isPreparationFailed());
    EXPECT_TRUE (d.getLastUpdate().message.startsWith ("There is no engravable artwork on the material.")) << d.getLastUpdate().message;
    auto& overlay = d.getProcessOverlay();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getTitle().getText(), "Could not prepare sheet");
    EXPECT_EQ (overlay.getMessage().getText(), d.getLastUpdate().message);
    EXPECT_EQ (overlay.getStopButton().getButtonText(), "Back to Settings");
    EXPECT_FALSE (overlay.getCloseButton().isVisible());
    EXPECT_EQ (overlay.getStopButton().getWidth(), 160);
    // The single button is centred in the 540 wide panel: 270 less half of its width of 160 gives
    // 190.
    EXPECT_EQ (overlay.getStopButton().getX(), 540 / 2 - 80);
    EXPECT_EQ (grbl.gcodeLinesAccepted(), 0);

    // Escape goes back to the settings too; the dialog stays open.
    EXPECT_TRUE (d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // During a failure Escape only dismisses the panel. During a job the same key stops the device
    // and closes the dialog.
    EXPECT_FALSE (d.isPreparationFailed());
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (closes, 0);

    click ("laserStart");
    ASSERT_TRUE (waitForFinished());
    ASSERT_TRUE (d.isPreparationFailed());
    overlay.buttonClicked (&overlay.getStopButton());
    EXPECT_FALSE (d.isPreparationFailed());
    EXPECT_FALSE (overlay.isVisible());
    // The computer is kept awake during planning too, so two failed starts give two begins, each
    // with its end.
    EXPECT_EQ (keepAwake.begins, 2);
    EXPECT_EQ (keepAwake.ends, 2);
}

TEST_F (LaserDialogOnGrbl, StopWhilePlanningIsNoPreparationFailure)
{
    FakeGrbl grbl (quickBoard());
    // A fine fill over most of the sheet takes a while to plan.
    auto source = laserTestSheet ("a", 140, 140);
    source.sheet.materialEngrave.clear();
    // 136 mm of fill at an interval of 0.02 mm is about 6800 rows, enough planning for the stop
    // below to come before it is done.
    source.sheet.materialEngrave.addRectangle (2.0f, 2.0f, 136.0f, 136.0f);
    const std::vector<VeltraLaserSheetSource> sheets { source };
    // Opened by hand and not with openChecked(), because that builds a setup without engraving.
    auto& d = open (sheets, deviceText (LaserDevice::genericGrbl, LaserDevice::usbSerial),
                    setupFor (sheets, "1200", true, "0.02"));
    type ("laserEndpoint", grbl.devicePath());
    ASSERT_TRUE (checkDevice());
    ASSERT_TRUE (enabled ("laserStart")) << get<KvThreeImageButton> ("laserStart").getTooltip();

    click ("laserStart");
    auto& overlay = d.getProcessOverlay();
    // Pressed with no messages run since the start, so the action is still being prepared. The
    // result must read as canceled and leave no failure panel behind.
    overlay.buttonClicked (&overlay.getStopButton());
    ASSERT_TRUE (waitForFinished());
    EXPECT_EQ (d.getLastUpdate().message, "Job preparation canceled.");
    EXPECT_FALSE (d.isPreparationFailed());
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (grbl.gcodeLinesAccepted(), 0);
}

TEST_F (LaserDialogActions, TheOverlayPanelIs540By330And390WithProgress)
{
    auto& d = open ({ laserTestSheet ("a", 100, 50) }, deviceText (LaserDevice::genericGrbl, LaserDevice::usbSerial));
    auto& overlay = d.getProcessOverlay();

    VeltraLaserFrame::Update running;
    running.message = "Streaming sheet...";
    running.progress = 0.257;
    running.elapsedSeconds = 61.0;
    running.remainingSeconds = 0.0;
    // The update is made by hand and shown directly, so the layout can be checked without a
    // device. The progress appears because the status text is the same as the update's message.
    overlay.showStatus ("Streaming sheet...", false, running);
    // Centred in the 1000 x 900 dialog: (1000 - 540) / 2 = 230 and (900 - 390) / 2 = 255.
    EXPECT_EQ (overlay.getPanel().getBounds(), juce::Rectangle<int> (230, 255, 540, 390));
    // 0.257 is shown as 25 and not 26, so the percentage is rounded down and cannot reach 100 too
    // early.
    EXPECT_EQ (overlay.getEstimate().getText(), "Estimated progress: 25%");
    EXPECT_EQ (overlay.getTimes().getText(), "Taking longer than estimated. Still processing.\nElapsed: 1m 1s");
    // Two buttons of 132 with a gap of 12 take 276 of the 540, which leaves 132 on each side. The
    // second one therefore starts at 132 + 132 + 12 = 276.
    EXPECT_EQ (overlay.getCloseButton().getBounds(), juce::Rectangle<int> (132, 294, 132, 32));
    EXPECT_EQ (overlay.getStopButton().getBounds(), juce::Rectangle<int> (276, 294, 132, 32));

    running.remainingSeconds = 3600.0;
    overlay.showStatus ("Streaming sheet...", false, running);
    EXPECT_TRUE (overlay.getTimes().getText().startsWith ("Estimated time left: 1h 0m 0s\n"));

    // An update about something else shows no progress; the panel shrinks back.
    overlay.showStatus ("Stopping device...", false, running);
    // The status text no longer matches the update's message, so the progress it still carries is
    // left out. The lower panel is centred again: (900 - 330) / 2 = 285.
    EXPECT_FALSE (overlay.getProgressBar().isVisible());
    EXPECT_EQ (overlay.getPanel().getBounds(), juce::Rectangle<int> (230, 285, 540, 330));
    EXPECT_EQ (overlay.getMessage().getHeight(), 330 - 206);

    // The second argument marks an unconfirmed stop and changes both the title and the button.
    overlay.showStatus ("Stop could not be confirmed.", true, running);
    EXPECT_EQ (overlay.getTitle().getText(), "Stop not confirmed");
    EXPECT_EQ (overlay.getStopButton().getButtonText(), "Retry Stop");

    // Narrower than the panel: the panel takes the whole width.
    d.setSize (500, 900);
    // Resizing the dialog must lay the overlay out again without another showStatus(), and its
    // contents follow the panel's new width.
    EXPECT_EQ (overlay.getPanel().getWidth(), 500);
    EXPECT_EQ (overlay.getTitle().getWidth(), 500 - 108);
}

//==============================================================================
// End to end on the fake networked laser over HTTP.
namespace
{
// The same fixture against a fake device spoken to over HTTP. The address typed in is that of the
// fake's own endpoint.
struct LaserDialogOnFalcon : LaserDialogActions
{
    VeltraLaserDialog& openChecked (ScriptedFalcon& falcon, std::vector<VeltraLaserSheetSource> sheets)
    {
        // Built before the sheets are moved away, as in the GRBL fixture.
        const auto setup = setupFor (sheets, "1200");
        auto& d = open (std::move (sheets), deviceText (LaserDevice::falconA1C, LaserDevice::falconHttp), setup);
        type ("laserEndpoint", falcon.falcon.endpoint());
        EXPECT_TRUE (checkDevice());
        return d;
    }
};
}

TEST_F (LaserDialogOnFalcon, FocusesRunsAndStops)
{
    ScriptedFalcon falcon;
    // Each action on the fake lasts 300 ms, so the three below run to their end quickly. Later the
    // time is raised to a minute, so that a job lasts until it is stopped.
    falcon.actionMs = 300.0;
    auto& d = openChecked (falcon, { laserTestSheet ("a", 100, 50) });
    EXPECT_TRUE (d.isDeviceVerified()) << deviceStatus();
    EXPECT_TRUE (deviceStatus().startsWith ("Verified Creality Falcon A1C")) << deviceStatus();
    EXPECT_TRUE (get ("laserAutoFocus").isVisible());
    // The visible AutoFocus button takes its place in the row, so the start button is 124 further
    // right than the 172 of a device without it.
    EXPECT_EQ (get ("laserStart").getX(), 296);
    EXPECT_TRUE (enabled ("laserAutoFocus"));

    click ("laserAutoFocus");
    EXPECT_EQ (get<juce::Button> ("laserFrame").getButtonText(), "Stop Focus");
    ASSERT_TRUE (waitForFinished());
    EXPECT_EQ (d.getLastUpdate().message, "AutoFocus finished. Device is idle.");
    // Exactly one probe: the focus must be requested once and not again with every status poll.
    EXPECT_EQ (falcon.falcon.countRequests ("/work/probe"), 1);

    click ("laserFrame");
    ASSERT_TRUE (waitForFinished());
    EXPECT_EQ (d.getLastUpdate().message, "Frame finished. Device is idle.");

    click ("laserStart");
    ASSERT_TRUE (waitForFinished());
    EXPECT_EQ (d.getLastUpdate().message, "Sheet finished. Tray lowered 30.0 mm. Device is idle.");
    EXPECT_EQ (keepAwake.begins, 3);
    EXPECT_EQ (keepAwake.ends, 3);

    // Stop during a job: the device confirms it.
    falcon.actionMs = 60000.0;
    falcon.stopHonoured = true;
    click ("laserStart");
    // The count runs over the whole test. The finished sheet above was the first start, so this
    // job is the second, and the ones after it are the third and fourth.
    ASSERT_TRUE (runUntil ([&] { return falcon.falcon.countRequests ("/work/start") == 2; }));
    d.getProcessOverlay().buttonClicked (&d.getProcessOverlay().getStopButton());
    ASSERT_TRUE (waitForFinished());
    EXPECT_EQ (d.getLastUpdate().message, "Sheet stopped. Device is idle.");
    EXPECT_EQ (closes, 0);

    // Escape during a job: stopped, then closed keeping the device but not the setup.
    click ("laserStart");
    ASSERT_TRUE (runUntil ([&] { return falcon.falcon.countRequests ("/work/start") == 3; }));
    EXPECT_TRUE (d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The fixture's close callback only counts, so the dialog still exists afterwards and the test
    // can go on using it.
    ASSERT_TRUE (runUntil ([&] { return closes > 0; }));
    EXPECT_EQ (d.getLastUpdate().message, "Sheet stopped. Device is idle.");
    EXPECT_EQ (saves, 1);
    EXPECT_EQ (savedSetup, givenSetup);
    EXPECT_EQ (VeltraLaserSetup::parseLaserDevice (savedDevice).endpoint, falcon.falcon.endpoint());
    // Cleared so that the check for an unconfirmed stop below can demand that no close has
    // happened since.
    saves = 0;
    closes = 0;

    // A stop the device does not confirm keeps the dialog busy until a retry confirms it.
    falcon.stopHonoured = false;
    click ("laserStart");
    ASSERT_TRUE (runUntil ([&] { return falcon.falcon.countRequests ("/work/start") == 4; }));
    EXPECT_TRUE (d.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The action does finish, although the device never confirmed the stop. That state is kept
    // apart in isStopUnconfirmed(), and it must hold back the close that Escape asked for.
    ASSERT_TRUE (waitForFinished());
    EXPECT_TRUE (d.isStopUnconfirmed());
    EXPECT_EQ (closes, 0) << "an unconfirmed stop keeps the dialog open";
    EXPECT_EQ (d.getProcessOverlay().getTitle().getText(), "Stop not confirmed");
    EXPECT_EQ (d.getProcessOverlay().getStopButton().getButtonText(), "Retry Stop");
    // The keep-awake is given back even though the stop is unconfirmed, because no action is
    // running while the dialog waits for the user.
    EXPECT_FALSE (keepAwake.isHeld());
    // Nothing else may be started, and the dialog may not be left with Cancel, while the laser
    // could still be on. Retry Stop is the way on.
    for (auto* id : { "laserStart", "laserAutoFocus", "laserFrame", "laserCancel" })
        EXPECT_FALSE (enabled (id)) << id;
    EXPECT_FALSE (get<VeltraSheetLayerList> ("laserLayers").canSelectRow()) << "rows stay as they are";

    falcon.stopHonoured = true;
    auto& overlay = d.getProcessOverlay();
    overlay.buttonClicked (&overlay.getStopButton());
    // The retry is an action of its own, so it takes the keep-awake again and gives it back at the
    // end.
    EXPECT_TRUE (keepAwake.isHeld());
    ASSERT_TRUE (waitForFinished());
    EXPECT_FALSE (d.isStopUnconfirmed());
    EXPECT_EQ (d.getLastUpdate().message, "Sheet stopped. Device is idle.");
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (keepAwake.begins, keepAwake.ends);
}

TEST_F (LaserDialogOnFalcon, ASheetLargerThanTheBedLeavesOnlyAutoFocus)
{
    ScriptedFalcon falcon;
    auto& d = openChecked (falcon, { laserTestSheet ("a", 200, 100) });
    ASSERT_TRUE (d.isDeviceVerified()) << deviceStatus();
    // At 100 % the sheet is its full 200 x 100 mm and no longer fits. Framing and cutting would
    // leave the bed, while focusing does not depend on the sheet's size.
    type ("laserScalePercent", "100");
    EXPECT_EQ (statusLine(), "Sheet exceeds the bed size. Reduce Scale (%) to fit it on the bed.");
    EXPECT_TRUE (enabled ("laserAutoFocus"));
    EXPECT_FALSE (enabled ("laserFrame"));
    EXPECT_FALSE (enabled ("laserStart"));
}

//==============================================================================
// Find Devices against a fake USB list and the fake networked laser.
namespace
{
VeltraLaserDiscovery::SearchSettings quickSearch (std::vector<juce::String> usbPaths)
{
    // Port 0 lets the system choose a free one, and the loopback address keeps the search on this
    // computer, so real devices nearby cannot change the result.
    VeltraLaserDiscovery::SearchSettings settings;
    settings.bindAddress = "127.0.0.1";
    settings.port = 0;
    settings.listenMs = 300;
    // The list is captured by copy, because the search calls this after quickSearch() has
    // returned.
    settings.readUsbRecords = [usbPaths]
    {
        std::vector<VeltraLaserDiscovery::UsbPortRecord> records;
        for (const auto& path : usbPaths)
        {
            VeltraLaserDiscovery::UsbPortRecord record;
            record.devicePath = path;
            record.vendorId = 0x1A86;
            records.push_back (record);
        }
        return records;
    };
    return settings;
}
}

TEST_F (LaserDialogActions, FindDevicesListsPortsAndAppliesTheFirstWhenNoneIsChecked)
{
    auto& d = open ({ laserTestSheet ("a", 100, 50) }, deviceText (LaserDevice::genericGrbl, LaserDevice::usbSerial, "/dev/old"));
    // Given in the wrong order on purpose: the list must be sorted, so that ttyUSB0 becomes the
    // first entry and is the one applied.
    d.setSearchSettings (quickSearch ({ "/dev/ttyUSB1", "/dev/ttyUSB0" }));

    click ("laserFindDevices");
    EXPECT_EQ (get<juce::Button> ("laserFindDevices").getButtonText(), "Stop Search");
    EXPECT_EQ (deviceStatus(), "Looking for USB ports and Falcon Wi-Fi devices...");
    // A check and a search must not run at the same time, so the check button is off until the
    // search ends.
    EXPECT_FALSE (enabled ("laserConnect"));
    ASSERT_TRUE (runUntil ([&] { return ! d.isDiscovering(); }));

    auto& list = get<juce::ComboBox> ("laserFoundDevices");
    EXPECT_TRUE (list.isEnabled());
    ASSERT_EQ (list.getNumItems(), 2);
    EXPECT_EQ (list.getSelectedId(), 1) << "only unverified ports: the first, once the search is over";
    EXPECT_EQ (get<juce::TextEditor> ("laserEndpoint").getText(), "/dev/ttyUSB0");
    EXPECT_EQ (deviceStatus(), "USB port found. Use Check Device to read its model and firmware at 115200 baud.");
    // Finding a port shows only that something is plugged in. Its identity is not known until it
    // has been checked.
    EXPECT_FALSE (d.isDeviceVerified());
    EXPECT_EQ (get<juce::Button> ("laserFindDevices").getButtonText(), "Find Devices");

    // A port new to the profile brings the usual origin of a GRBL board, and is kept with it.
    EXPECT_EQ (d.getBedOrigin(), VeltraLaserFrame::BedOrigin::bottomLeft);
    EXPECT_EQ (VeltraLaserSetup::parseLaserDevice (d.writeLaserDevice()).origin, VeltraLaserFrame::BedOrigin::bottomLeft);
}

TEST_F (LaserDialogActions, FindDevicesPrefersTheCheckedFalconAndStopSearchStops)
{
    ScriptedFalcon falcon;
    auto& d = open ({ laserTestSheet ("a", 100, 50) },
                    deviceText (LaserDevice::falconA1C, LaserDevice::falconHttp, falcon.falcon.endpoint()));
    d.setSearchSettings (quickSearch ({ "/dev/ttyUSB0" }));

    click ("laserFindDevices");
    ASSERT_TRUE (runUntil ([&] { return ! d.isDiscovering(); }));
    auto& list = get<juce::ComboBox> ("laserFoundDevices");
    ASSERT_EQ (list.getNumItems(), 2);
    // The USB port is entry 1 and the Falcon entry 2. A device that answered the check wins over
    // the first in the list.
    EXPECT_EQ (list.getSelectedId(), 2) << "the verified Falcon at the typed address";
    EXPECT_TRUE (d.isDeviceVerified());
    EXPECT_TRUE (deviceStatus().startsWith ("Verified Creality Falcon A1C")) << deviceStatus();
    EXPECT_EQ (d.getBedOrigin(), VeltraLaserFrame::BedOrigin::topLeft) << "the networked laser's own";

    // Choosing the port instead: not verified, and the port's origin comes with it.
    list.setSelectedId (1, juce::dontSendNotification);
    d.comboBoxChanged (&list);
    // Applying another entry must drop the verification, which belonged to the Falcon's address.
    EXPECT_FALSE (d.isDeviceVerified());
    EXPECT_EQ (get<juce::ComboBox> ("laserConnection").getSelectedId(), (int) LaserDevice::usbSerial);
    // The usual origin of a GRBL board replaces the Falcon's top left, so the job for the new
    // device is not planned upside down.
    EXPECT_EQ (d.getBedOrigin(), VeltraLaserFrame::BedOrigin::bottomLeft);

    // A long search stops on a second press.
    auto slow = quickSearch ({});
    slow.listenMs = 20000;
    d.setSearchSettings (slow);
    click ("laserFindDevices");
    ASSERT_TRUE (d.isDiscovering());
    click ("laserFindDevices");
    // Checked straight after the click with no messages run, so the stop has to take effect at
    // once and not when the 20 s of listening are over.
    EXPECT_FALSE (d.isDiscovering());
    EXPECT_EQ (deviceStatus(), "Device search stopped.");
    EXPECT_EQ (get<juce::Button> ("laserFindDevices").getButtonText(), "Find Devices");
}

//==============================================================================
TEST_F (LaserDialogActions, ClosingWithoutAChangeLeavesTheProjectAsItWas)
{
    const std::vector<VeltraLaserSheetSource> sheets { laserTestSheet ("a", 100, 50), laserTestSheet ("b", 80, 60) };
    // An empty setup (a new project), and one stored in an older form: either comes back as it was.
    juce::String older = setupFor (sheets, "1200").replace ("version=\"3\"", "version=\"2\"");
    // The stored text must come back character for character. A dialog that wrote its setup out
    // anew would turn the older version number into the current one or fill the empty text, and
    // the project would look changed.
    for (const auto& stored : { juce::String(), setupFor (sheets, "1200"), older })
    {
        saves = 0;
        open (sheets, deviceText (LaserDevice::genericGrbl, LaserDevice::usbSerial, "/dev/ttyACM0"), stored);
        click ("laserCancel");
        // Closing always saves once, as the device text belongs to the computer's settings and is
        // kept even when the project is not touched.
        ASSERT_EQ (saves, 1);
        EXPECT_EQ (savedSetup, stored);
        EXPECT_EQ (VeltraLaserSetup::parseLaserDevice (savedDevice).endpoint, "/dev/ttyACM0");
    }

    // A change is handed over; changed back, nothing is.
    for (const char* scale : { "50", "100" })
    {
        saves = 0;
        open (sheets, deviceText (LaserDevice::genericGrbl, LaserDevice::usbSerial), setupFor (sheets, "1200"));
        type ("laserScalePercent", "50");
        // The first round leaves the scale at 50 and the second sets it back to 100, so only the
        // second may hand back the given text. It is the values that are compared, not whether
        // something was typed.
        type ("laserScalePercent", scale);
        click ("laserCancel");
        ASSERT_EQ (saves, 1);
        EXPECT_EQ (savedSetup == givenSetup, juce::String (scale) == "100") << scale;
    }
}

TEST_F (LaserDialogActions, QuittingKeepsTheDeviceSettings)
{
    const std::vector<VeltraLaserSheetSource> sheets { laserTestSheet ("a", 100, 50) };
    auto& d = open (sheets, deviceText (LaserDevice::genericGrbl, LaserDevice::usbSerial), setupFor (sheets, "1200"));
    type ("laserEndpoint", "/dev/ttyUSB7");
    type ("laserBedWidth", "300");
    // No action is running here, so the call has nothing to stop, yet it must still save what was
    // typed. The project's setup is passed back unchanged.
    d.stopRunningActionForQuit();
    ASSERT_EQ (saves, 1);
    EXPECT_EQ (savedSetup, givenSetup);
    const auto kept = VeltraLaserSetup::parseLaserDevice (savedDevice);
    EXPECT_EQ (kept.endpoint, "/dev/ttyUSB7");
    EXPECT_EQ (kept.width, "300");
}

TEST_F (LaserDialogActions, EachProfileShowsAndUsesItsOwnOrigin)
{
    using VeltraLaserFrame::BedOrigin;
    const std::vector<VeltraLaserSheetSource> sheets { laserTestSheet ("a", 100, 40) };
    // Stored while a GRBL session showed "Bottom left": the networked laser still counts from top left.
    LaserDevice stored;
    // The profile and the stored origin disagree. The profile must win, or the job would be
    // mirrored on a machine that counts from the top.
    stored.profile = LaserDevice::falconA1C;
    stored.connection = LaserDevice::falconHttp;
    stored.endpoint = "192.168.1.20:8080";
    stored.origin = BedOrigin::bottomLeft;
    auto& d = open (sheets, VeltraLaserSetup::writeLaserDevice (stored), setupFor (sheets, "1200"));
    auto& origin = get<juce::ComboBox> ("laserOrigin");
    EXPECT_EQ (d.getBedOrigin(), BedOrigin::topLeft);
    EXPECT_EQ (origin.getText(), "Top left");
    EXPECT_EQ (d.makeJobInput().machine.origin, BedOrigin::topLeft);
    EXPECT_TRUE (d.makeJobInput().machine.networked);

    // Switching to a GRBL board on USB: bottom left, shown and used by the job and the legend.
    auto& profile = get<juce::ComboBox> ("laserDevice");
    auto& connection = get<juce::ComboBox> ("laserConnection");
    // A switch takes two steps, the profile and then the connection, and the origin is checked
    // only after both.
    profile.setSelectedId (LaserDevice::genericGrbl, juce::dontSendNotification);
    d.comboBoxChanged (&profile);
    connection.setSelectedId (LaserDevice::usbSerial, juce::dontSendNotification);
    d.comboBoxChanged (&connection);
    EXPECT_EQ (origin.getText(), "Bottom left");
    EXPECT_EQ (d.makeJobInput().machine.origin, BedOrigin::bottomLeft);
    EXPECT_FALSE (d.makeJobInput().machine.networked);
    EXPECT_TRUE (legend().endsWith ("Origin: bottom left.")) << legend();

    // The user's own choice belongs to its device: back on the Falcon it is top left again,
    // and on returning, the choice is there.
    origin.setSelectedId (1, juce::dontSendNotification);
    d.comboBoxChanged (&origin);
    EXPECT_EQ (d.getBedOrigin(), BedOrigin::topLeft);
    profile.setSelectedId (LaserDevice::falconA1C, juce::dontSendNotification);
    d.comboBoxChanged (&profile);
    connection.setSelectedId (LaserDevice::falconHttp, juce::dontSendNotification);
    d.comboBoxChanged (&connection);
    EXPECT_EQ (origin.getText(), "Top left");
    // Bottom left is chosen on the Falcon just before going back. If the two devices shared one
    // origin, the GRBL board would now show this value and not its own top left.
    origin.setSelectedId (2, juce::dontSendNotification);
    d.comboBoxChanged (&origin);
    profile.setSelectedId (LaserDevice::genericGrbl, juce::dontSendNotification);
    d.comboBoxChanged (&profile);
    connection.setSelectedId (LaserDevice::usbSerial, juce::dontSendNotification);
    d.comboBoxChanged (&connection);
    EXPECT_EQ (origin.getText(), "Top left") << "the choice made for this board";
    const auto kept = VeltraLaserSetup::parseLaserDevice (d.writeLaserDevice());
    EXPECT_EQ (kept.origin, BedOrigin::topLeft);
    // The flag marks the origin as the user's decision. Without it a stored top left would count
    // as a mere default and could be replaced by the board's usual origin.
    EXPECT_TRUE (kept.originChosen);
}

TEST_F (LaserDialogOnGrbl, ATypedAFoundAndAStoredPortEachGetTheirBoardsOrigin)
{
    using VeltraLaserFrame::BedOrigin;
    FakeGrbl grbl (quickBoard());
    const std::vector<VeltraLaserSheetSource> sheets { laserTestSheet ("a", 100, 40) };

    // Typed: a profile stored showing "Top left" (before the choice was recorded).
    LaserDevice legacy;
    legacy.profile = LaserDevice::genericGrbl;
    legacy.origin = BedOrigin::topLeft;
    // Removes the attribute entirely, as in a text written before it existed, so the parser has to
    // cope with its absence and not just with a 0.
    auto text = VeltraLaserSetup::writeLaserDevice (legacy).replace (" originChosen=\"0\"", "");
    auto& d = open (sheets, text, setupFor (sheets, "1200"));
    type ("laserEndpoint", grbl.devicePath());
    ASSERT_TRUE (checkDevice());
    ASSERT_TRUE (d.isDeviceVerified()) << deviceStatus();
    // The stored top left was never marked as chosen, so the usual origin of a GRBL board takes
    // its place.
    EXPECT_EQ (get<juce::ComboBox> ("laserOrigin").getText(), "Bottom left");
    EXPECT_EQ (d.makeJobInput().machine.origin, BedOrigin::bottomLeft);
    // The frame the device gets is the one the legend names: bottom left counts Y upwards.
    ASSERT_TRUE (enabled ("laserFrame"));
    // The 40 mm sheet is centred on 150 mm: (150 - 40) / 2 = 55, which is the same from either
    // side.
    EXPECT_TRUE (legend().endsWith ("X25.0 Y55.0; 100.0 x 40.0 mm. Origin: bottom left.")) << legend();
    const auto device = d.writeLaserDevice();

    // Stored: the same profile opened again, and checked on showing.
    auto& reopened = open (sheets, device, setupFor (sheets, "1200"));
    EXPECT_EQ (reopened.getBedOrigin(), BedOrigin::bottomLeft);
    // The dialog opened first may still be closing its port when the second one is shown. A check
    // made too early would find the port taken and fail.
    ASSERT_TRUE (runUntil ([&] { return ! grbl.portHeld(); })) << "the board must see the port closed first";
    reopened.setVisible (true);
    ASSERT_TRUE (runUntil ([&] { return ! reopened.isDiscovering(); }));
    ASSERT_TRUE (reopened.isDeviceVerified()) << deviceStatus();
    EXPECT_EQ (reopened.getBedOrigin(), BedOrigin::bottomLeft);

    // Found: picked from Find Devices, an Arduino listed by its vendor.
    auto& found = open (sheets, deviceText (LaserDevice::falconA1C, LaserDevice::falconHttp), setupFor (sheets, "1200"));
    // Starts from the Falcon's top left, so the bottom left expected below can only have come with
    // the port that is found.
    EXPECT_EQ (found.getBedOrigin(), BedOrigin::topLeft);
    auto settings = VeltraLaserDiscovery::SearchSettings();
    settings.bindAddress = "127.0.0.1";
    settings.port = 0;
    settings.listenMs = 100;
    const auto path = grbl.devicePath();
    // The record holds the path with a vendor and a product number, so the board's own port is
    // what the search lists. The path is captured by copy because the search calls this later.
    settings.readUsbRecords = [path] { return std::vector<VeltraLaserDiscovery::UsbPortRecord> { { path, 0x2341, 0x0043 } }; };
    found.setSearchSettings (settings);
    click ("laserFindDevices");
    ASSERT_TRUE (runUntil ([&] { return ! found.isDiscovering(); }));
    EXPECT_EQ (get<juce::TextEditor> ("laserEndpoint").getText(), path);
    EXPECT_EQ (found.getBedOrigin(), BedOrigin::bottomLeft);
    EXPECT_EQ (found.makeJobInput().machine.origin, BedOrigin::bottomLeft);
}

TEST_F (LaserDialogOnGrbl, ALaserThatCannotBeConfirmedOffOffersRetryStop)
{
    auto options = quickBoard();
    // Laser mode is off here, so the warning question comes up first and is answered with the
    // default, which goes on.
    options.settings[32] = "0";
    options.faults.laserStuckOn = true;
    FakeGrbl grbl (options);
    auto& d = openChecked (grbl, { laserTestSheet ("a", 100, 50) }, "1200");
    ASSERT_TRUE (d.isDeviceVerified()) << deviceStatus();
    click ("laserStart");
    ASSERT_TRUE (waitForFinished());

    // The job itself was completed, so the message says both things: that the sheet finished and
    // that the laser was not confirmed off.
    EXPECT_EQ (d.getLastUpdate().message, "Sheet finished. " + juce::String (VeltraLaserSerial::laserNotConfirmedOff));
    EXPECT_TRUE (d.isStopUnconfirmed());
    auto& overlay = d.getProcessOverlay();
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getTitle().getText(), "Stop not confirmed");
    EXPECT_EQ (overlay.getStopButton().getButtonText(), "Retry Stop");
    EXPECT_TRUE (overlay.getMessage().getText().contains ("The laser could not be confirmed off."));
    keepShotPng (d.createComponentSnapshot (d.getLocalBounds()), "laser-dialog-laser-not-confirmed-off");

    // Retry Stop tries again on the board and still will not claim the laser is off.
    overlay.buttonClicked (&overlay.getStopButton());
    ASSERT_TRUE (waitForFinished());
    EXPECT_TRUE (d.isStopUnconfirmed());
    // The retry was only a stop, so the message now stands alone without the part about the
    // finished sheet.
    EXPECT_EQ (d.getLastUpdate().message, VeltraLaserSerial::laserNotConfirmedOff);
}

TEST_F (LaserDialogOnGrbl, AnAirPumpLeftRunningIsNamedWithRetryStop)
{
    auto options = quickBoard();
    options.faults.airStuckOn = true;
    FakeGrbl grbl (options);
    auto& d = openChecked (grbl, { laserTestSheet ("a", 100, 50) }, "1200");
    ASSERT_TRUE (d.isDeviceVerified()) << deviceStatus();
    click ("laserStart");
    ASSERT_TRUE (waitForFinished());

    // Only the first of the two flags is set, and the text must then name the air assist alone.
    const auto airNotOff = VeltraLaserSerial::outputsNotConfirmedOff (true, false);
    EXPECT_EQ (d.getLastUpdate().message, "Sheet finished. " + airNotOff);
    EXPECT_TRUE (d.isStopUnconfirmed());
    auto& overlay = d.getProcessOverlay();
    EXPECT_EQ (overlay.getTitle().getText(), "Stop not confirmed");
    EXPECT_EQ (overlay.getStopButton().getButtonText(), "Retry Stop");
    EXPECT_TRUE (overlay.getMessage().getText().contains ("The air assist could not be confirmed off."));

    overlay.buttonClicked (&overlay.getStopButton());
    ASSERT_TRUE (waitForFinished());
    // The fault is still there, so a retry may not clear the state just because it ran to its end.
    EXPECT_TRUE (d.isStopUnconfirmed());
    EXPECT_EQ (d.getLastUpdate().message, airNotOff);
}

TEST_F (LaserDialogOnGrbl, AStuckBoardIsAskedAboutKeepWaitingGoesOnAndStopStops)
{
    auto options = quickBoard();
    // The board takes a few lines and then neither answers nor moves, so the job has started but
    // cannot end by itself.
    options.faults.freezeAfterLine = 9;
    FakeGrbl grbl (options);
    // A fast 6000 mm/min keeps the planned line times short, and with them the bound, so the test
    // need not wait long for each question.
    auto& d = openChecked (grbl, { laserTestSheet ("a", 100, 50) }, "6000");
    ASSERT_TRUE (d.isDeviceVerified()) << deviceStatus();
    // The product waits at least a minute; the bound here is the longest planned line's twice.
    VeltraLaserSerial::StreamTimes times;
    times.minimumStallMs = 1500.0;
    // Set before the start, so that the job about to run uses the shorter minimum.
    d.setStreamTimes (times);
    click ("laserStart");

    auto& overlay = d.getProcessOverlay();
    ASSERT_TRUE (runUntil ([&] { return d.isAskingAboutStall(); })) << deviceStatus();
    EXPECT_EQ (overlay.getTitle().getText(), "Device not responding");
    EXPECT_TRUE (overlay.getMessage().getText().startsWith ("The device has neither answered nor moved for "))
        << overlay.getMessage().getText();
    EXPECT_TRUE (overlay.getKeepWaitingButton().isVisible());
    // Closing is not offered while the question is open: the choice is between waiting and
    // stopping.
    EXPECT_FALSE (overlay.getCloseButton().isVisible());
    EXPECT_EQ (overlay.getStopButton().getButtonText(), "Stop");
    keepShotPng (d.createComponentSnapshot (d.getLocalBounds()), "laser-dialog-device-not-responding");

    // Keep Waiting: the job goes on, and the question comes back after another bound.
    const int asked = d.getLastUpdate().stallCount;
    // Keep Waiting only dismisses the question. The count was noted before it, because a second
    // question is proved by a higher number and not by the panel appearing again.
    overlay.buttonClicked (&overlay.getKeepWaitingButton());
    EXPECT_FALSE (d.isAskingAboutStall());
    EXPECT_TRUE (d.isActionRunning());
    EXPECT_EQ (overlay.getTitle().getText(), "Current Process");
    EXPECT_TRUE (overlay.getCloseButton().isVisible());
    EXPECT_FALSE (overlay.getKeepWaitingButton().isVisible());
    ASSERT_TRUE (runUntil ([&] { return d.isAskingAboutStall(); })) << deviceStatus();
    EXPECT_GT (d.getLastUpdate().stallCount, asked);
    // Read after two reports and before Stop, so any hold or reset in it would have been sent
    // without the user asking for it.
    EXPECT_EQ (grbl.realtimeBytes().find_first_of ("!\x18"), std::string::npos) << "nothing stopped it yet";

    // Stop stops.
    overlay.buttonClicked (&overlay.getStopButton());
    ASSERT_TRUE (waitForFinished());
    EXPECT_EQ (d.getLastUpdate().message, "Sheet stopped. Device is idle.");
    EXPECT_FALSE (d.isStopUnconfirmed());
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_NE (grbl.realtimeBytes().find ('\x18'), std::string::npos);
}

//==============================================================================
namespace
{
/** A generic GRBL on a 300 x 300 mm bed with a 600 x 300 mm sheet at 10 %: a bed under
    60 mm wide would lower that scale. */
struct LaserDialogBedTyping : LaserDialogActions
{
    VeltraLaserDialog& openAtTenPercent()
    {
        const std::vector<VeltraLaserSheetSource> sheets { laserTestSheet ("a", 600, 300) };
        auto settings = VeltraLaserSetup::parseLaserSetup (setupFor (sheets, "1200"));
        // 10 % of 600 x 300 mm is 60 x 30 mm, which fits the bed with room to spare. A typed width
        // must fall below 60 mm, or a height below 30 mm, before the scale has to give way.
        settings.front().scalePercent = "10";
        LaserDevice bed;
        bed.profile = LaserDevice::genericGrbl;
        bed.width = bed.height = "300";
        auto& d = open (sheets, VeltraLaserSetup::writeLaserDevice (bed), VeltraLaserSetup::writeLaserSetup (settings));
        // Makes sure that opening did not already change the scale, on which the expected values
        // of the steps rest.
        EXPECT_EQ (scaleNow(), "10");
        return d;
    }

    /** One keystroke's result in the field, heard by the dialog as from the field. */
    void key (const juce::String& id, const juce::String& textAfterKey)
    {
        auto& field = get<juce::TextEditor> (id);
        // Set without a notification from the field, so the dialog hears of the key exactly once,
        // through the call below. A second, later message could start the pause anew.
        field.setText (textAfterKey, false);
        dialog->textEditorTextChanged (field);
    }

    /** The sheet's scale, after checking that the field shows it. */
    juce::String scaleNow()
    {
        // The kept value and the field must agree at every step, since a scale lowered by the
        // dialog has to be shown to the user as well.
        const auto kept = dialog->getSheetSettings().front().scalePercent;
        EXPECT_EQ (get<juce::TextEditor> ("laserScalePercent").getText(), kept);
        return kept;
    }

    // The bed size in use, which differs from the text in the field while a value is typed but not
    // yet committed.
    juce::Point<double> bedNow() const   { return dialog->getPreview().bedSizeMM; }
};
}

TEST_F (LaserDialogBedTyping, ABedSizeChangesTheScaleOnlyOnceTheValueIsCommitted)
{
    // What follows the typing. All but nothing commit the value; a pause does so by itself after a
    // while, without ending the edit.
    enum class Then { nothing, returnKey, focusLeaves, pause, otherControl, close };
    struct Step { const char* field; const char* text; Then then; const char* scale; double bedWidth, bedHeight; };
    struct Case { const char* what; std::vector<Step> steps; };

    const auto w = "laserBedWidth", h = "laserBedHeight";
    // The scale is the smallest of the scale before the edit, bed width / 600 and bed height /
    // 300. A width of 3 gives 0.5 %, 30 gives 5 %, and a height of 3 gives 1 %. A width of 1 gives
    // 0.1666, cut to 0.16, since 0.17 % would be 1.02 mm. After a pause the edit goes on, so 300
    // brings the 10 % back; after Return the lowered scale is the new starting point.
    const Case cases[] = {
        { "300 digit by digit, Return",
          { { w, "3", Then::nothing, "10", 300, 300 }, { w, "30", Then::nothing, "10", 300, 300 },
            { w, "300", Then::nothing, "10", 300, 300 }, { w, "300", Then::returnKey, "10", 300, 300 } } },
        { "3, Return: a 3 mm bed is meant",
          { { w, "3", Then::nothing, "10", 300, 300 }, { w, "3", Then::returnKey, "0.5", 3, 300 } } },
        { "30, focus leaves",
          { { w, "3", Then::nothing, "10", 300, 300 }, { w, "30", Then::focusLeaves, "5", 30, 300 } } },
        { "3 in the height",
          { { h, "3", Then::nothing, "10", 300, 300 }, { h, "3", Then::returnKey, "1", 300, 3 } } },
        { "a pause on 3, then 300: the scale comes back",
          { { w, "3", Then::pause, "0.5", 3, 300 }, { w, "30", Then::nothing, "0.5", 3, 300 },
            { w, "300", Then::nothing, "0.5", 3, 300 }, { w, "300", Then::returnKey, "10", 300, 300 } } },
        { "a pause on 30, then 3 committed: fitted from the scale before the edit",
          { { w, "30", Then::pause, "5", 30, 300 }, { w, "3", Then::pause, "0.5", 3, 300 },
            { w, "3", Then::focusLeaves, "0.5", 3, 300 } } },
        { "a larger bed never raises the scale",
          { { w, "6000", Then::returnKey, "10", 6000, 300 } } },
        { "1 mm, the smallest bed, then 10,000 mm: what was committed stays",
          { { w, "1", Then::returnKey, "0.16", 1, 300 }, { w, "10000", Then::returnKey, "0.16", 10000, 300 } } },
        { "10,001 mm is no bed size: 150 mm is used",
          { { w, "10001", Then::returnKey, "10", 150, 300 } } },
        { "0.9 mm is no bed size either",
          { { w, "0.9", Then::focusLeaves, "10", 150, 300 } } },
        { "another control commits",
          { { w, "3", Then::otherControl, "0.5", 3, 300 } } },
        { "closing commits",
          { { w, "30", Then::close, "5", 30, 300 } } },
    };

    for (const auto& c : cases)
    {
        auto& d = openAtTenPercent();
        // The values in use before each step, needed by the pause case to show that they hold
        // until the pause is over.
        juce::String scaleBefore ("10");
        juce::Point<double> bedBefore (300, 300);
        for (const auto& s : c.steps)
        {
            key (s.field, s.text);
            auto& field = get<juce::TextEditor> (s.field);
            switch (s.then)
            {
                case Then::nothing:      break;
                case Then::returnKey:    d.textEditorReturnKeyPressed (field); break;
                case Then::focusLeaves:  d.textEditorFocusLost (field); break;
                // Any change in another control ends the edit. The origin list is used because
                // notifying it without a new choice alters neither the bed nor the scale.
                case Then::otherControl: d.comboBoxChanged (&get<juce::ComboBox> ("laserOrigin")); break;
                case Then::close:        click ("laserCancel"); break;
                case Then::pause:
                    // Until the pause has passed, the value typed is not in use.
                    EXPECT_EQ (scaleNow(), scaleBefore) << c.what << ": " << s.text;
                    EXPECT_EQ (bedNow(), bedBefore) << c.what << ": " << s.text;
                    // Runs messages until the dialog's own delay has passed and the typed size is
                    // in use. A dialog that never commits on a pause fails here after the time
                    // limit.
                    EXPECT_TRUE (runUntil ([&] { return bedNow() == juce::Point<double> (s.bedWidth, s.bedHeight); }))
                        << c.what << ": " << s.text;
                    break;
            }
            EXPECT_EQ (scaleNow(), s.scale) << c.what << ": " << s.text;
            EXPECT_EQ (bedNow(), juce::Point<double> (s.bedWidth, s.bedHeight)) << c.what << ": " << s.text;
            scaleBefore = s.scale;
            bedBefore = { s.bedWidth, s.bedHeight };
        }

        if (c.steps.back().then == Then::close)
        {
            ASSERT_EQ (closes, 1) << c.what;
            // The commit must come before the save: both the narrow bed and the scale fitted to it
            // have to be in the saved texts.
            EXPECT_EQ (VeltraLaserSetup::parseLaserDevice (savedDevice).width, "30");
            EXPECT_EQ (VeltraLaserSetup::parseLaserSetup (savedSetup).front().scalePercent, "5");
            closes = 0;
        }
    }
}

TEST_F (LaserDialogBedTyping, TheBedInUseIsTheCommittedOneForTheJobAndTheDeviceText)
{
    auto& d = openAtTenPercent();
    key ("laserBedWidth", "3");

    // A discovery ending or a check refreshes the device controls: the typed value stays typed.
    d.stopDiscovery();
    EXPECT_EQ (scaleNow(), "10");
    // The job must be planned for the bed last committed, so the half-typed 3 does not count: the
    // width stays 300 and the sheet is 10 % of 600 = 60 mm wide.
    EXPECT_EQ (d.makeJobInput().bedWidthMM, 300.0);
    EXPECT_DOUBLE_EQ (d.makeJobInput().widthMM, 60.0);

    // Quitting takes what was typed, as a close does.
    d.stopRunningActionForQuit();
    // The last value typed is committed before the device text is written, and the scale is fitted
    // with it: 3 / 600 = 0.5 %.
    EXPECT_EQ (VeltraLaserSetup::parseLaserDevice (savedDevice).width, "3");
    EXPECT_EQ (scaleNow(), "0.5");
    EXPECT_EQ (d.makeJobInput().bedWidthMM, 3.0);
}

TEST_F (LaserDialogActions, EscapeInAnyFieldClosesTheDialogWithoutSaving)
{
    const std::vector<VeltraLaserSheetSource> sheets { laserTestSheet ("a", 100, 50) };
    const char* const fields[] = { "laserSpeed", "laserPower", "laserPasses", "laserEngraveSpeed", "laserEngravePower",
                                   "laserEngravePasses", "laserInterval", "laserEndpoint", "laserBedWidth",
                                   "laserBedHeight", "laserScalePercent" };
    for (const auto* id : fields)
    {
        closes = saves = 0;
        // Engraving is switched on along with the cut, so that the engrave fields can be used; a
        // disabled field would not take the key.
        open (sheets, deviceText (LaserDevice::genericGrbl, LaserDevice::usbSerial), setupFor (sheets, "1200", true));
        // A real change to the setup, so that the unchanged text checked at the end proves it was
        // thrown away and not that there was nothing to save.
        type ("laserScalePercent", "40");

        // The field takes the key as the window would hand it over; it tells its listeners later.
        auto& field = get<juce::TextEditor> (id);
        ASSERT_TRUE (field.isEnabled()) << id;
        field.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        // The field passes Escape on through the message loop, so the close can be seen only after
        // messages have run. Exactly one close is expected, even if the key reaches the dialog in
        // more than one way.
        EXPECT_TRUE (runUntil ([this] { return closes == 1; }, 10000)) << id;
        EXPECT_EQ (saves, 1) << id;
        // The save callback did run, for the device text. What it hands over for the project is
        // the setup as it was before the scale was typed.
        EXPECT_EQ (savedSetup, givenSetup) << id;
    }
}
