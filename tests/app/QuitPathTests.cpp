/*
 * Drives the laser dialog against a simulated Grbl board, starts a frame and quits the application
 * while it is still moving. The replaced quitProcess records the state at the moment the process
 * would end: reset byte sent, keep-awake released, action stopped. QuitPath installs a counting
 * keep-awake for the test, so that the hold on the machine can be read.
 */
#include "app/MainWindowTestSupport.h"

#include "laser/VeltraLaserSetup.h"
#include "laser/dialog/VeltraLaserDialog.h"
#include "laser/fakes/FakeGrbl.h"
#include "platform/KvKeepAwake.h"

#include <gtest/gtest.h>

using AppWindowTest::runUntil;

namespace
{
    struct CountingKeepAwake : KvKeepAwake
    {
        void begin (const juce::String&) override  { ++begins; }
        void end() override                        { ++ends; }
        // Two begins and one end still count as held; it takes as many ends as begins to release
        // it.
        bool isHeld() const override               { return begins > ends; }
        int begins = 0, ends = 0;
    };


    struct QuitPath : public ProjectTest
    {
        void SetUp() override
        {
            ProjectTest::SetUp();
            KvKeepAwake::setCurrent (&keepAwake);
        }

        void TearDown() override
        {
            // The component goes while the counter is still installed, so an end called by its
            // destruction reaches a live object.
            ProjectTest::TearDown();
            KvKeepAwake::setCurrent (nullptr);
        }

        template <typename Type>
        Type& control (VeltraLaserDialog& dialog, const juce::String& id)
        {
            auto* found = dynamic_cast<Type*> (dialog.getBody().findChildWithID (id));
            if (found == nullptr)
                found = dynamic_cast<Type*> (dialog.findChildWithID (id));
            // A reference cannot be null, so a missing control, or one of another type, throws,
            // which gtest reports as a failure.
            if (found == nullptr)
                throw std::runtime_error (("no control " + id).toStdString());
            return *found;
        }

        CountingKeepAwake keepAwake;
    };
}

TEST_F (QuitPath, QuittingWithAFrameRunningOnGrblSendsTheStopBeforeTheProcessEnds)
{
    FakeGrbl::Options board;
    board.speedFactor = 1.0;        // a frame that takes its real time
    board.resetOnOpenMs = 50.0;
    board.settings[32] = "1";
    FakeGrbl grbl (board);

    VeltraLaserSetup::LaserDevice device;
    device.profile = VeltraLaserSetup::LaserDevice::genericGrbl;
    device.connection = VeltraLaserSetup::LaserDevice::usbSerial;
    app->getSettings().setValue ("VeltraLaserDevice", VeltraLaserSetup::writeLaserDevice (device));

    newProject();
    addDesignLayer (2);
    app->showLaserDialog();
    auto* dialog = app->getLaserDialog();
    ASSERT_NE (dialog, nullptr);

    auto& endpoint = control<juce::TextEditor> (*dialog, "laserEndpoint");
    endpoint.setText (grbl.devicePath(), true);
    // setText only posts its change message, so the listener is called directly to tell the dialog
    // of the endpoint before the connect click.
    dialog->textEditorTextChanged (endpoint);
    dialog->buttonClicked (&control<juce::Button> (*dialog, "laserConnect"));
    ASSERT_TRUE (runUntil ([&] { return ! dialog->isDiscovering(); }, 30000));

    auto& frame = control<juce::Button> (*dialog, "laserFrame");
    ASSERT_TRUE (frame.isEnabled());
    dialog->buttonClicked (&frame);
    // Moving: the frame's motion lines have reached the board.
    ASSERT_TRUE (runUntil ([&]
    {
        for (const auto& line : grbl.receivedLines())
            if (line.rfind ("G1", 0) == 0 || line.rfind ("G0", 0) == 0)
                return dialog->isActionRunning();
        return false;
    }, 30000));
    ASSERT_TRUE (keepAwake.isHeld());

    // What the process would see at its very end.
    int ends = 0;
    // Each starts opposite to the expected result, so a callback that never runs fails the test.
    bool stopSent = false, keptAwake = true, running = true;
    app->quitProcess = [&]
    {
        ++ends;
        // 0x18 is Grbl's soft reset, a realtime byte that is handled outside the line stream.
        stopSent = grbl.realtimeBytes().find ('\x18') != std::string::npos;
        keptAwake = keepAwake.isHeld();
        running = dialog->isActionRunning();
    };
    app->getSettings().setValue ("quitMarker", "written");

    // A fresh project is not asked about; with no answer queued, a question would be answered with
    // cancel and the quit would not come.
    app->setFreshProject (true);
    app->confirmQuit ([this] { app->quitApplication(); });

    EXPECT_EQ (ends, 1);
    EXPECT_TRUE (stopSent) << "the board is reset before the process ends";
    EXPECT_FALSE (keptAwake);
    EXPECT_FALSE (running);
    EXPECT_TRUE (folder.getChildFile ("Settings.xml").loadFileAsString().contains ("quitMarker"));
}
