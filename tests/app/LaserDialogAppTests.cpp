/*
 * Takes the laser dialog from opening to closing, both directly on the app component and through
 * the real window's button and keyboard. Two stores carry the state between steps: the sheets'
 * settings go into the document's laserSetup text, the laser device into the app settings under
 * VeltraLaserDevice. The checks read both back after a close, and a reopened dialog must show the
 * kept sheets. A project comes first, as the button stays disabled without one. The last test
 * installs a counting keep-awake to watch a quit during a job.
 */
#include "app/MainWindowTestSupport.h"
#include "app/ProjectTestSupport.h"

#include "app/SheetEditorWindowTestSupport.h"
#include "app/VeltraProjectWizard.h"
#include "laser/VeltraLaserSetup.h"
#include "laser/dialog/VeltraLaserDialog.h"
#include "platform/KvKeepAwake.h"
#include "widgets/buttons/KvThreeImageButton.h"

#include <gtest/gtest.h>

using LaserDialogApp = ProjectTest;

TEST_F (LaserDialogApp, OpensWithOneSheetPerDesignLayerAndKeepsWhatCloseHandsBack)
{
    newProject();
    addDesignLayer (2);
    addDesignLayer (3);

    app->showLaserDialog();
    auto* dialog = app->getLaserDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_EQ (dialog->getParentComponent(), app.get());
    EXPECT_EQ (dialog->getSheetSettings().size(), 2u);
    EXPECT_EQ (dialog->getSelectedSheet(), 0);
    EXPECT_EQ (app->visibleProductPanel(), dialog);

    auto* scale = dynamic_cast<juce::TextEditor*> (dialog->getBody().findChildWithID ("laserScalePercent"));
    ASSERT_NE (scale, nullptr);
    // The false keeps the field from announcing the change, so the 40 can reach the document only
    // if closing reads the field.
    scale->setText ("40", false);
    dialog->requestClose (true);

    EXPECT_FALSE (dialog->isVisible());
    const auto sheets = VeltraLaserSetup::parseLaserSetup (app->getDocument().laserSetup);
    ASSERT_EQ (sheets.size(), 2u);
    EXPECT_EQ (sheets[0].scalePercent, "40");
    EXPECT_TRUE (app->getSettings().getValue ("VeltraLaserDevice").isNotEmpty());

    // Opened again, the dialog shows the kept setup.
    app->showLaserDialog();
    auto* again = app->getLaserDialog();
    ASSERT_NE (again, nullptr);
    // The 40 was typed with sheet 0 selected and found in sheets[0] above; looking at sheet 1 here
    // shows that the scale reached the other sheet as well.
    EXPECT_EQ (again->getSheetSettings()[1].scalePercent, "40");
    again->requestClose (false);
    EXPECT_FALSE (again->isVisible());
}

using LaserButtonWindow = AppWindowTest::MainWindowTest;

TEST_F (LaserButtonWindow, TheLaserButtonWaitsForAProject)
{
    open();
    auto& main = component();
    main.getProjectWizard()->close();
    ASSERT_NE (main.getLaserButton(), nullptr);
    EXPECT_FALSE (main.getLaserButton()->isEnabled());

    newProject();
    EXPECT_TRUE (main.getLaserButton()->isEnabled());
    main.getLaserButton()->triggerClick();
    // triggerClick() only posts the click, so the dialog appears once messages run; the null test
    // comes first because there may be no dialog until then.
    ASSERT_TRUE (AppWindowTest::runUntil ([&] { return main.getLaserDialog() != nullptr && main.getLaserDialog()->isVisible(); }, 10000));
}

TEST_F (LaserButtonWindow, ABedWidthTypedKeyByKeyKeepsTheScaleAndEscapeInTheFieldCloses)
{
    open();
    auto& main = component();
    main.getProjectWizard()->close();
    newProject();

    // One design sheet, on a generic laser whose bed is 400 mm square.
    AppWindowTest::addDesignLayerOfTwoItems (main);
    VeltraLaserSetup::LaserDevice bed;
    bed.profile = VeltraLaserSetup::LaserDevice::genericGrbl;
    bed.width = bed.height = "400";
    main.getSettings().setString ("VeltraLaserDevice", VeltraLaserSetup::writeLaserDevice (bed));

    main.getLaserButton()->triggerClick();
    ASSERT_TRUE (AppWindowTest::runUntil ([&] { return main.getLaserDialog() != nullptr && main.getLaserDialog()->isShowing(); }, 10000));
    auto& dialog = *main.getLaserDialog();
    ASSERT_EQ (dialog.getSheetSettings().size(), 1u);
    // A copy taken before any key: typing 300 passes through 3 and 30, and a scale refitted to a 3
    // mm bed on the way would no longer match it.
    const auto scale = dialog.getSheetSettings().front().scalePercent;
    auto* width = dynamic_cast<juce::TextEditor*> (dialog.getBody().findChildWithID ("laserBedWidth"));
    ASSERT_NE (width, nullptr);
    width->grabKeyboardFocus();
    ASSERT_TRUE (AppWindowTest::runUntil ([&] { return width->hasKeyboardFocus (false); }, 20000));

    // Keys as the window system hands them over; the field tells the dialog through messages.
    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto press = [peer] (const juce::KeyPress& key) { peer->handleKeyPress (key); };
    press (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
    for (auto c : juce::String ("300"))
        press (juce::KeyPress ((int) c, 0, c));
    press (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (AppWindowTest::runUntil ([&] { return dialog.getPreview().bedSizeMM.x == 300.0; }, 10000));
    EXPECT_EQ (dialog.getSheetSettings().front().scalePercent, scale);

    press (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (AppWindowTest::runUntil ([&] { return ! dialog.isVisible(); }, 10000));
    // The settings held 400 when the dialog opened, so 300 here shows that closing with Escape
    // stores the device too.
    EXPECT_EQ (VeltraLaserSetup::parseLaserDevice (main.getSettings().getValue ("VeltraLaserDevice")).width, "300");
}

TEST_F (LaserDialogApp, QuittingWithTheLaserDialogOpenLeavesTheComputerFreeToSleep)
{
    struct CountingKeepAwake : KvKeepAwake
    {
        void begin (const juce::String&) override { ++begins; }
        void end() override                      { ++ends; }
        // Held while begins outnumber ends: 1 begin and 0 ends is held, 1 and 1 is free.
        bool isHeld() const override              { return begins > ends; }
        int begins = 0, ends = 0;
    } keepAwake;
    KvKeepAwake::setCurrent (&keepAwake);

    app->stopRunningLaserActionForQuit();   // no dialog yet: nothing to do

    newProject();
    addDesignLayer (2);
    app->showLaserDialog();
    auto* dialog = app->getLaserDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->setLaserJobActivity (true);
    // Without this check the test could pass idly: had begin() never been called, isHeld() would
    // be false after the quit as well.
    ASSERT_TRUE (keepAwake.isHeld());

    app->stopRunningLaserActionForQuit();
    // No messages are run in between, so the quit has to release the computer and end the action
    // before it returns.
    EXPECT_FALSE (keepAwake.isHeld());
    EXPECT_FALSE (dialog->isActionRunning());
    KvKeepAwake::setCurrent (nullptr);
}
