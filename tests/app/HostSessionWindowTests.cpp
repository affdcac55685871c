/*
 * Drives the real window, and in the last test a whole application object, through a Photos
 * session and through the save panel. Photos are drawn with writeLandscape(), opened by launch
 * paths or a command line, and the tests then wait with runUntil() for timers, renders and slides
 * before they look at controls or keep a snapshot. The order matters: a session must exist before
 * start-up ends for the view to be fitted, and quitting must be redirected before a quit button is
 * clicked, so that the click is counted.
 */
#include "app/MainWindowTestSupport.h"
#include "app/VeltraStudioApp.h"

#include "layers/view/GenericAppDocument.h"
#include "platform/KvImageDestination.h"
#include "platform/ui/ImageSavePanel.h"
#include "support/VeltraTestSupport.h"
#include "widgets/dialogs/KvAlertComponent.h"

using namespace AppWindowTest;

namespace
{
    /** A photo with something to see in it, at 150 pixels per inch. */
    void writeLandscape (const juce::File& file, int width, int height)
    {
        KvImageRgbaBytes pixels (width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // The upper three fifths are sky: with a height of 600, rows 0 to 359.
                const bool sky = y < height * 3 / 5;
                // Integer steps that stay within a byte. At height 600, row 300 gives 90 + 300 *
                // 80 / 600 = 130, and the last sky row gives 137.
                const auto r = (std::uint32_t) (sky ? 90 + y * 80 / height : 60 + x * 40 / width);
                const auto g = (std::uint32_t) (sky ? 150 + y * 60 / height : 120 + (x * 7 % 30));
                const auto b = (std::uint32_t) (sky ? 230 : 50);
                // The lowest byte is the opaque 0xff, followed by red, green and blue, so the
                // channels must stay below 256 or they would spill into the next one.
                pixels.setPixel (x, y, 0xffu | r << 8 | g << 16 | b << 24);
            }
        KvImageWriteProperties properties;
        properties.quality = 0.9f;
        properties.ppiX = properties.ppiY = 150.0;
        ASSERT_EQ (KvImageDestination::write (pixels, file, properties), juce::String());
    }

    // Searches depth first and returns the first button with exactly this text, or null. Hidden
    // buttons count too, so callers that care must check showing themselves.
    juce::Button* buttonWithText (juce::Component& parent, const juce::String& text)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
                return button;
            if (auto* inside = buttonWithText (*child, text))
                return inside;
        }
        return nullptr;
    }
}

TEST_F (MainWindowTest, APhotosSessionShowsApplyToPhotoAndAsksQuitOrApplyOnQuit)
{
    const auto photo = VeltraTest::freshFolder ("photos-session").getChildFile ("Library/Containers/PhotosPlugin/Data/Meadow.jpg");
    ASSERT_TRUE (photo.getParentDirectory().createDirectory());
    writeLandscape (photo, 900, 600);

    open();
    window->setSize (1280, 800);
    auto& main = component();

    // Launched by the extension: the session exists when start-up ends.
    main.openLaunchFiles ({ photo.getFullPathName() });
    main.appHasStarted();
    ASSERT_TRUE (main.isHostKind (8));
    ASSERT_TRUE (runUntil ([&] { return main.getTimerFireCount (GenericAppComponent::reloadExchangeImageTimer) > 0; }, 20000));
    // The snapshot below needs a settled window, so both the render and the start-up slides have
    // to be over.
    ASSERT_TRUE (runUntil ([&] { return ! main.isRenderPending() && startUpSlidesEnded (main); }, 20000));

    // The session's button replaces opening and saving files in the top bar.
    juce::Button* apply = nullptr;
    // Requires the button to be showing, which a lookup by ID alone would not prove.
    for (auto* child : main.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->isShowing()
                                                                 && button->getName() == "savePhotoButton")
            apply = button;
    ASSERT_NE (apply, nullptr);
    EXPECT_EQ (apply->getTooltip(), "Apply your image back to Photos.");
    // A missing button and a hidden one both satisfy this.
    EXPECT_EQ (main.findChildWithID ("getPhotoButton") != nullptr && main.findChildWithID ("getPhotoButton")->isVisible(), false);
    EXPECT_EQ (main.canvasImage()->getWidth(), 900);
    EXPECT_FALSE (main.isNewProjectWizardShowing());
    keepShot (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), "i75-photos-session");

    // A quit request asks instead of quitting, as the application's quit does.
    int quits = 0;
    // Replaced before quitting is requested: the click further down ends in this hook and would
    // otherwise end the test process.
    main.quitProcess = [&quits] { ++quits; };
    main.confirmQuit ([&main] { main.quitApplication(); });
    auto* alert = dynamic_cast<KvPluginAlertComponent*> (main.findChildWithID ("pluginQuitAlert"));
    ASSERT_NE (alert, nullptr);
    // The alert slides in, so the snapshot and the click wait until it has come to rest.
    ASSERT_TRUE (runUntil ([&] { return alert->isShowing() && ! alert->isSliding(); }, 20000));
    runFor (300);
    EXPECT_EQ (quits, 0);
    EXPECT_TRUE (main.isQuitPending());
    keepShot (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), "i75-quit-or-apply");

    // Quit in the alert ends the application through the quit path.
    alert->getQuitButton()->triggerClick();
    EXPECT_TRUE (runUntil ([&] { return quits == 1; }, 20000));
}

TEST_F (MainWindowTest, TheSavePanelShowsQualityForJpegAndNoneForPng)
{
    open();
    newProject();
    const auto folder = VeltraTest::freshFolder ("save-panel-shots");
    writeLandscape (folder.getChildFile ("Forest.jpg"), 120, 80);
    folder.getChildFile ("Lake.png").replaceWithText ("x");

    // Stands for "not answered yet", as cancelling is expected to report 0. The callback holds a
    // reference to it, so it has to outlive the panel's answer.
    int result = -1;
    auto panel = ImageSavePanel::savePanel();
    panel->setDirectoryURL (folder);
    panel->setNameFieldStringValue ("Meadow.jpg");
    panel->beginSheetModalForWindow (nullptr, [&result] (int r) { result = r; });
    auto* dialog = panel->findParentComponentOfClass<juce::DialogWindow>();
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (runUntil ([&] { return dialog->isShowing() && panel->getNameField() != nullptr; }, 20000));
    // The result is left to the checks that follow, which report a timeout as a plain failed
    // expectation.
    runUntil ([&] { return panel->qualityControlsShown(); }, 20000);

    EXPECT_TRUE (panel->qualityControlsShown());
    EXPECT_EQ (panel->bestLabelText(), "Best");
    keepShot (dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 1.0f), "i75-save-panel-jpeg");

    // The synchronous notification runs the pop-up's handler before the call returns. Choosing the
    // format must also change the typed name, from Meadow.jpg to Meadow.png.
    panel->formatPopUp().setSelectedId (3, juce::sendNotificationSync);
    runUntil ([&] { return ! panel->qualityControlsShown() && panel->getNameFieldText() == "Meadow.png"; }, 20000);
    EXPECT_FALSE (panel->qualityControlsShown());
    EXPECT_EQ (panel->getNameFieldText(), "Meadow.png");
    keepShot (dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 1.0f), "i75-save-panel-png");

    auto* cancel = buttonWithText (*panel, "Cancel");
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();
    ASSERT_TRUE (runUntil ([&] { return result == 0; }, 20000));
}

TEST_F (MainWindowTest, LaunchedByPhotosTheApplicationEditsThePhotoAndAQuitAsks)
{
    const auto inside = VeltraTest::freshFolder ("photos-launch").getChildFile ("Library/Containers/PhotosPlugin/Data");
    ASSERT_TRUE (inside.createDirectory());
    const auto photo = inside.getChildFile ("My Meadow.jpg");
    writeLandscape (photo, 300, 200);
    const auto side = inside.getChildFile ("My Meadow.photosData");
    ASSERT_TRUE (side.replaceWithText ("older"));

    VeltraStudioApp app;
    // The command line quotes one path with double and the other with single quotes, and both
    // contain a blank, so splitting at blanks or knowing one kind of quote would lose a file.
    app.GenericApplication::initialise ("\"" + photo.getFullPathName() + "\" '" + side.getFullPathName() + "'");
    auto* main = dynamic_cast<VeltraStudioAppComponent*> (app.getMainComponent());
    ASSERT_NE (main, nullptr);
    auto recording = std::make_unique<RecordingDialogs>();
    // Kept as a plain pointer because ownership moves to the component on the next line; it can be
    // used only while the component holds the dialogs.
    auto* answers = recording.get();
    main->setDialogs (std::move (recording));

    EXPECT_TRUE (main->isHostKind (8));
    ASSERT_NE (main->canvasImage(), nullptr);
    EXPECT_EQ (main->canvasImage()->getWidth(), 300);
    EXPECT_EQ (main->getHostSession().photosDataPath, side);

    // Start-up ends with the photo fitted into the view.
    EXPECT_TRUE (runUntil ([main] { return main->getTimerFireCount (GenericAppComponent::reloadExchangeImageTimer) == 1; }, 20000));

    app.systemRequestedQuit();
    EXPECT_TRUE (main->isQuitPending());
    EXPECT_NE (main->findChildWithID ("pluginQuitAlert"), nullptr);
    // The same component must still be there, since the request has been turned into a question
    // and not into an end.
    EXPECT_EQ (app.getMainComponent(), main) << "still running";
    EXPECT_EQ (answers->prompts, 0);

    // The quit was only asked about, so the application is closed by hand; main and answers are
    // not to be used after this.
    app.shutdown();
}
