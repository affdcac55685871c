/*
 * Tests saving a project as a digital box or papercut lightbox picture, driven through the
 * application component: open the picture dialog, click its button, then look at the files,
 * warnings and settings left behind. The fixture keeps renders small, and single tests replace its
 * hooks to break, stop or slow one. In place of real choosers and alerts, dialogs answers with
 * fileToSave and records what was asked and said, so tests clear those records before counting
 * them.
 */
#include "app/ProjectTestSupport.h"
#include "support/BoxSceneLightening.h"
#include "support/KeepShot.h"

#include "export/VeltraBoxPictureDialog.h"
#include "export/VeltraSvgExportDialog.h"
#include "export/VeltraSvgExportOptions.h"
#include "render/VeltraAssemblyRender_Photographer.h"
#include "widgets/popups/KvCallOutBox.h"
#include "widgets/share/KvProShareController.h"
#include "support/VeltraTestSupport.h"
#include "widgets/WidgetTestSupport.h"
#include "widgets/panels/KvActivityContainer.h"

#include <atomic>
#include <new>

namespace
{
    constexpr const char* nothingToBox = "There is nothing to put together as a box. Show at least one sheet and try again.";
    constexpr const char* nothingToFrame = "There is no papercut to frame. Show at least one sheet and try again.";
    constexpr const char* notWritten = "Could not write the picture. Choose a writable location and try again.";

    // Sets up the application for quick renders. A test that needs another size or an untouched
    // scene changes boxPictureSize or onBoxPicturePrepared after SetUp.
    struct BoxPictureTest : public ProjectTest
    {
        void SetUp() override
        {
            ProjectTest::SetUp();
            // The longer side of the picture in pixels; 0 leaves the size to the application.
            app->boxPictureSize = 64;

            app->onBoxPicturePrepared = [this] (VeltraAssemblyRender::Prepared& prepared)
            {
                lightenBoxScene (prepared);
                auto& scene = *prepared.boxScene;

                // A scene without width gives no picture, which stands for a failed render. The
                // flag is read at each preparation, so a test can switch it between saves.
                if (breakPicture)
                    scene.imageWidth = 0;
            };
        }

        // Runs the menu command of the given kind and returns the dialog it opened. The
        // application keeps the dialog, so callers must not delete it.
        VeltraBoxPictureDialog& openDialog (bool papercut)
        {
            app->saveAsBoxInteractive (papercut ? VeltraStudioAppComponent::papercutLightboxPicture
                                                : VeltraStudioAppComponent::digitalBoxPicture);
            auto* dialog = app->getBoxPictureDialog();
            EXPECT_NE (dialog, nullptr);
            return *dialog;
        }

        // Clicks the dialog's main button, which reads "Save" after a Save As command and "Done"
        // when the export dialog led here.
        void save (VeltraBoxPictureDialog& dialog)
        {
            WidgetTest::clickButton (dialog.getSaveButton());
        }

        bool breakPicture = false;
    };
}

TEST_F (BoxPictureTest, SaveAsWritesAPngOfTheChosenNameAndRemembersItsFolder)
{
    newProject();
    addDesignLayer (3);
    addDesignLayer (5);
    ASSERT_NE (app->saveAsBoxInteractive, nullptr);
    EXPECT_TRUE (app->isCommandAvailable (VeltraStudioAppComponent::saveDigitalBoxCommand));
    EXPECT_TRUE (app->isCommandAvailable (VeltraStudioAppComponent::savePapercutLightboxCommand));

    struct Case { bool papercut; const char* title; const char* proposed; };
    const Case cases[] = { { false, "Save As Digital Box", "Veltra Box.png" },
                           { true, "Save As Papercut Lightbox", "Veltra Papercut.png" } };

    for (const auto& c : cases)
    {
        const auto out = folder.getChildFile (c.papercut ? "Papercut" : "Box");
        ASSERT_TRUE (out.createDirectory());
        // The chosen name ends in .jpg on purpose: the picture must land in Box.png and no Box.jpg
        // may appear.
        dialogs->fileToSave = out.getChildFile ("Box.jpg");
        // The records are emptied in each turn so that the counts and index 0 below belong to this
        // case alone.
        dialogs->choosers.clear();
        dialogs->proposedSaveFiles.clear();

        auto& dialog = openDialog (c.papercut);
        EXPECT_TRUE (dialog.isVisible());
        EXPECT_TRUE (app->isModalActive());
        EXPECT_EQ (dialog.isPapercut(), c.papercut);
        EXPECT_EQ (dialog.getSaveButton().getLabel()->getText(), "Save");

        // A second command while the dialog is up opens nothing new.
        app->saveAsBoxInteractive (VeltraStudioAppComponent::digitalBoxPicture);
        // The same address means the papercut or box dialog already open was kept, even though the
        // second command always asks for the digital box.
        EXPECT_EQ (app->getBoxPictureDialog(), &dialog);

        save (dialog);
        EXPECT_TRUE (dialogs->warnings.empty()) << warningTexts();
        // The application still hands out the dialog after a save; it is hidden, not gone.
        EXPECT_FALSE (app->getBoxPictureDialog()->isVisible());
        EXPECT_FALSE (app->isModalActive());

        ASSERT_EQ (dialogs->choosers.size(), 1u);
        EXPECT_EQ (dialogs->choosers[0].title, c.title);
        EXPECT_EQ (dialogs->choosers[0].message, "*.png");
        EXPECT_EQ (dialogs->proposedSaveFiles[0].getFileName(), c.proposed);

        EXPECT_FALSE (out.getChildFile ("Box.jpg").exists());
        const auto picture = juce::ImageFileFormat::loadFrom (out.getChildFile ("Box.png"));
        ASSERT_TRUE (picture.isValid()) << c.title;
        // The size limits the longer side, whichever that is, so the check takes the larger of the
        // two.
        EXPECT_EQ (std::max (picture.getWidth(), picture.getHeight()), 64);
        EXPECT_EQ (app->getSettings().getValue ("LastDirectoryForSave"), out.getFullPathName());
        // Each kind stores its lights under a key of its own, so saving one does not stand in for
        // the other.
        EXPECT_TRUE (app->getSettings().containsKey (c.papercut ? "VeltraPapercutBoxLights" : "VeltraBoxLights"));
    }
}

// Prepares scenes without rendering them, so the full sizes can be checked quickly.
TEST_F (BoxPictureTest, PicturesAreTracedAtTheirOwnSizes)
{
    newProject (200, 150);
    addDesignLayer (3);
    // Both fixture shortcuts are undone here. With the 64-pixel size or the lightened scene left
    // in place, the numbers below would be the fixture's and not the application's.
    app->boxPictureSize = 0;
    app->onBoxPicturePrepared = nullptr;
    VeltraSvgExportOptions exportOptions;
    VeltraBoxPictureOptions picture;

    struct Case { bool papercut, preview; int size, samples; };
    // The kind makes no difference to the numbers, the purpose does: a preview has a longer side
    // of 840 with 4 samples per axis, the final picture 3600 with 8.
    const Case cases[] = { { false, true, 840, 4 }, { false, false, 3600, 8 }, { true, true, 840, 4 }, { true, false, 3600, 8 } };

    for (const auto& c : cases)
    {
        const auto prepared = app->prepareBoxPicture (exportOptions, picture, c.papercut, c.preview);
        ASSERT_NE (prepared, nullptr);
        const auto& scene = *prepared->boxScene;
        EXPECT_EQ (std::max (scene.imageWidth, scene.imageHeight), c.size) << c.papercut << c.preview;
        EXPECT_EQ (scene.samplesPerAxis, c.samples);
    }
}

TEST_F (BoxPictureTest, NothingVisibleOrAFailedWriteIsSaidAndTheOldFileStays)
{
    newProject();
    addDesignLayer (3);
    const auto out = folder.getChildFile ("Out");
    ASSERT_TRUE (out.createDirectory());
    // A marker no successful save here could leave behind. If it is still there at the end, no
    // failed or cancelled save has changed the remembered folder.
    app->getSettings().setValue ("LastDirectoryForSave", "/nowhere");
    dialogs->fileToSave = out.getChildFile ("Box.png");

    // All sheets hidden (the Background's too): each command says so in its own words.
    for (auto* layer : designLayers())
        layer->setVisible (false);

    for (const auto papercut : { false, true })
    {
        // Emptied per command, so a count of one means this command spoke exactly once.
        dialogs->warnings.clear();
        save (openDialog (papercut));
        ASSERT_EQ (dialogs->warnings.size(), 1u);
        EXPECT_EQ (dialogs->warnings[0].title, papercut ? "Save As Papercut Lightbox" : "Save As Digital Box");
        EXPECT_EQ (dialogs->warnings[0].message, papercut ? nothingToFrame : nothingToBox);
    }

    for (auto* layer : designLayers())
        layer->setVisible (true);

    // A picture that renders nothing, or a folder where the file would go: the old things stay.
    const auto old = out.getChildFile ("Box.png");
    // Plain text instead of a picture, so that even a partial overwrite would show when the file
    // is read back.
    ASSERT_TRUE (old.replaceWithText ("mine"));
    const auto folderTarget = out.getChildFile ("Folder.png");
    // Creating the inner file also creates Folder.png as a folder, and one that is not empty. A
    // save to that path can neither write over it nor pass unnoticed if it removed it.
    ASSERT_TRUE (folderTarget.getChildFile ("inside.txt").create());

    struct Case { juce::File chosen; bool broken; };
    // The first case fails in the render with a writable target, the second renders well but
    // cannot be put in place. Both must give the same message.
    const Case cases[] = { { old, true }, { folderTarget, false } };

    for (const auto& c : cases)
    {
        breakPicture = c.broken;
        dialogs->fileToSave = c.chosen;
        dialogs->warnings.clear();
        save (openDialog (false));
        ASSERT_EQ (dialogs->warnings.size(), 1u) << c.chosen.getFileName();
        EXPECT_EQ (dialogs->warnings[0].title, "Save As Digital Box");
        EXPECT_EQ (dialogs->warnings[0].message, notWritten);
    }

    EXPECT_EQ (old.loadFileAsString(), "mine");
    EXPECT_TRUE (folderTarget.getChildFile ("inside.txt").existsAsFile());
    EXPECT_EQ (app->getSettings().getValue ("LastDirectoryForSave"), "/nowhere");

    // Cancelling the chooser goes back to the dialog as it was left; cancelling the
    // dialog closes it. Neither writes nor says anything.
    breakPicture = false;
    // An empty File is the chooser's answer when the user cancels.
    dialogs->fileToSave = juce::File();
    dialogs->warnings.clear();
    auto& boxDialog = openDialog (false);
    save (boxDialog);
    // After the cancelled chooser the dialog must be the same object, visible and still modal, so
    // that the user can try again without setting the options anew.
    EXPECT_EQ (app->getBoxPictureDialog(), &boxDialog);
    EXPECT_TRUE (boxDialog.isVisible()) << "the chooser's Cancel closed the picture dialog";
    EXPECT_TRUE (boxDialog.isCurrentlyModal (false));
    EXPECT_TRUE (app->isModalActive());
    // Escape is the dialog's own cancel, and it also has to end the application's modal state.
    boxDialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (boxDialog.isVisible());
    EXPECT_FALSE (app->isModalActive());

    auto& dialog = openDialog (true);
    EXPECT_TRUE (dialog.isPapercut());
    dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_TRUE (dialogs->warnings.empty());
    EXPECT_EQ (old.loadFileAsString(), "mine");
}

// Covers the way from the export dialog to the picture dialog and back, where the button means
// "Done" and no file is written.
TEST_F (BoxPictureTest, TheExportDialogStepsIntoThePictureDialogOfItsStyleAndBack)
{
    newProject();
    addDesignLayer (3);

    // Each kind keeps its own options.
    auto box = loadBoxPictureOptions (app->getSettings());
    // The two kinds get different studios, 1 for the box and 0 for the papercut, so the studio
    // found in a dialog later tells whose options it loaded.
    box.studio = 1;
    saveBoxPictureOptions (box, app->getSettings());
    auto papercut = loadPapercutBoxPictureOptions (app->getSettings());
    papercut.studio = 0;
    papercut.view = 0;
    savePapercutBoxPictureOptions (papercut, app->getSettings());

    EXPECT_EQ (openDialog (true).getOptions().view, 0) << "Save As Papercut Lightbox always takes the papercut's";
    app->getBoxPictureDialog()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));

    struct Case { int style; bool papercut; int studio; };
    const Case cases[] = { { VeltraSvgExportOptions::styleLightbox, false, 1 }, { VeltraSvgExportOptions::stylePapercut, true, 0 } };

    for (const auto& c : cases)
    {
        app->startExportProject();
        auto* exportDialog = app->getExportDialog();
        ASSERT_NE (exportDialog, nullptr);
        // Combo box ids start at 1, because 0 means no selection, hence style + 1. The synchronous
        // notification makes the dialog take up the style before its options are read below.
        exportDialog->getStyleBox().setSelectedId (c.style + 1, juce::sendNotificationSync);
        ASSERT_NE (exportDialog->onDigitalBox, nullptr);
        // Calls the hook directly with the dialog's current options, in place of a click on its
        // button.
        exportDialog->onDigitalBox (exportDialog->getOptions());

        EXPECT_FALSE (exportDialog->isVisible());
        auto* dialog = app->getBoxPictureDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_TRUE (dialog->isVisible());
        EXPECT_EQ (dialog->isPapercut(), c.papercut);
        EXPECT_EQ (dialog->getOptions().studio, c.studio);
        EXPECT_EQ (dialog->getSaveButton().getLabel()->getText(), "Done");
        // A scene must be ready to prepare on this route too, not just after a Save As command.
        EXPECT_NE (dialog->prepareScene(), nullptr) << "the preview's scene";

        save (*dialog);
        EXPECT_FALSE (dialog->isVisible());
        ASSERT_NE (app->getExportDialog(), nullptr);
        EXPECT_TRUE (app->getExportDialog()->isVisible());
        EXPECT_EQ (app->getExportDialog()->getOptions().style, c.style) << "back with the options it had";
        EXPECT_TRUE (dialogs->choosers.empty()) << "Done asks for no file";
        // Closes the export dialog so that the next style starts from a fresh startExportProject.
        app->getExportDialog()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    }
}

// Checks that the call-out of the save button lists both kinds as enabled, and that a click on the
// papercut row leads to the papercut dialog.
TEST_F (BoxPictureTest, TheSaveCallOutOffersBothPictures)
{
    newProject();
    app->setSize (1200, 800);
    // The call-out is attached to a button on screen, so the component gets a size, a desktop
    // window and visibility before the button is handled.
    app->addToDesktop (0);
    app->setVisible (true);
    juce::TextButton button ("save");
    button.setComponentID ("savePhotoButton");
    app->addAndMakeVisible (button);
    button.setBounds (600, 4, 60, 25);
    app->appHasStarted();

    ASSERT_TRUE (app->handleSavePhotoButton (&button));
    auto* list = app->getShareController();
    ASSERT_NE (list, nullptr);
    EXPECT_TRUE (list->isItemEnabled (VeltraStudioAppComponent::saveDigitalBoxItem));
    EXPECT_TRUE (list->isItemEnabled (VeltraStudioAppComponent::savePapercutLightboxItem));

    if (auto* callOut = app->getSaveCallOut())
        keepShotPng (callOut->createComponentSnapshot (callOut->getLocalBounds(), true, 1.0f), "i69-save-callout");

    // The row opens the picture dialog of its kind.
    WidgetTest::clickButton (*list->getItemButton (VeltraStudioAppComponent::savePapercutLightboxItem));
    // The dialog need not exist yet when the click returns, so the message loop runs until it
    // does. The assertion after it catches a wait that ran out.
    WidgetTest::runLoopUntil ([this] { return app->getBoxPictureDialog() != nullptr; });
    ASSERT_NE (app->getBoxPictureDialog(), nullptr);
    EXPECT_TRUE (app->getBoxPictureDialog()->isPapercut());
    app->getBoxPictureDialog()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // The button is a local of this test while the application component belongs to the fixture,
    // so it is taken out before it goes.
    app->removeChildComponent (&button);
    app->removeFromDesktop();
}

TEST_F (BoxPictureTest, DialogsShowTheirRenderedPreview)
{
    newProject();
    addDesignLayer (3);
    addDesignLayer (5);

    for (bool papercut : { false, true })
    {
        auto& dialog = openDialog (papercut);
        EXPECT_EQ (dialog.getWidth(), 1148);

        // The preview arrives some time after the dialog opens, so the loop runs until there is an
        // image. The limit is generous because the wait ends as soon as the image is valid.
        WidgetTest::runLoopUntil ([&dialog] { return dialog.getPreview().image.isValid(); }, 120000);

        ASSERT_TRUE (dialog.getPreview().image.isValid());
        // A message next to a valid image would mean the preview still reports something other
        // than its result.
        EXPECT_TRUE (dialog.getPreview().message.isEmpty());
        keepShotPng (dialog.createComponentSnapshot (dialog.getLocalBounds(), true, 1.0f),
                     papercut ? "i72-papercut-lightbox-dialog" : "i72-digital-box-dialog");
        dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_FALSE (dialog.isVisible());
    }
}

// Stops a save from within the render, once by a cancel and once by an exception. Both must leave
// the old file alone, but a cancel is the user's wish and stays silent.
TEST_F (BoxPictureTest, ACancelledOrFailingRenderLeavesTheOldFileAndOnlyAFailureIsSaid)
{
    newProject();
    addDesignLayer (3);
    const auto out = folder.getChildFile ("Out");
    ASSERT_TRUE (out.createDirectory());
    const auto old = out.getChildFile ("Box.png");
    ASSERT_TRUE (old.replaceWithText ("mine"));
    app->getSettings().setValue ("LastDirectoryForSave", "/nowhere");

    // The stop (or the failure) comes from inside the render: its third question.
    struct Case { const char* what; bool throws; };
    const Case cases[] = { { "a cancel", false }, { "out of memory", true } };

    for (const auto& c : cases)
    {
        // Atomic because the question may be asked on a thread other than the test's.
        std::atomic<int> asks { 0 };
        // The hook refers to asks, which lives for one turn of the loop. The next turn replaces
        // the hook and the line after the loop clears it, so no later save uses a counter that is
        // gone.
        app->boxPictureShouldStop = [&asks, throws = c.throws]
        {
            // Questions one and two are answered with false, so the render gets under way; the
            // third one cancels or throws.
            if (++asks <= 2)
                return false;

            if (throws)
                throw std::bad_alloc();

            return true;
        };

        dialogs->fileToSave = old;
        dialogs->warnings.clear();
        save (openDialog (false));

        // Proves that the render got as far as the third question. Otherwise the untouched file
        // would say nothing about stopping.
        EXPECT_GT (asks.load(), 2) << c.what;
        EXPECT_EQ (old.loadFileAsString(), "mine") << c.what;
        // Box.png must be the folder's one entry, so an abandoned save may not leave a temporary
        // file beside it.
        EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << c.what;

        if (c.throws)
        {
            ASSERT_EQ (dialogs->warnings.size(), 1u) << c.what;
            EXPECT_EQ (dialogs->warnings[0].message, notWritten);
        }
        else
        {
            EXPECT_TRUE (dialogs->warnings.empty()) << c.what << ": " << warningTexts();
        }
    }

    EXPECT_EQ (app->getSettings().getValue ("LastDirectoryForSave"), "/nowhere");

    // Without the stop the same save goes through.
    app->boxPictureShouldStop = nullptr;
    save (openDialog (false));
    // The file held the text "mine" until now, so a valid image here shows that it was really
    // replaced.
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (old).isValid());
}

TEST_F (BoxPictureTest, OnScreenTheBarFollowsTheRowsOfA1140PixelRender)
{
    newProject();
    addDesignLayer (3);
    addDesignLayer (5);
    // Large enough to have many rows, so the progress has room for the rises counted below.
    app->boxPictureSize = 1140;

    app->setSize (1280, 800);
    juce::DocumentWindow window ("Quor Veltra Studio", juce::Colours::black, 0);
    // The window shows the component without owning it, which remains with the fixture.
    window.setContentNonOwned (app.get(), true);
    window.setVisible (true);
    ASSERT_TRUE (app->isShowing());

    std::atomic<int> looks { 0 };
    std::vector<double> shown;

    // Looks at the visible overlay with this title on each tick and notes its progress when it
    // differs from the last value noted. Readings of 0.1, 0.1 and 0.2 leave 0.1 and 0.2 in shown.
    const WidgetTest::Ticker watch ([&]
    {
        ++looks;
        for (auto* child : app->getChildren())
            if (auto* overlay = dynamic_cast<KvActivityContainer*> (child); overlay != nullptr && overlay->isVisible()
                  && overlay->getProgressBar() != nullptr && overlay->getTitleLabel()->getText() == "Rendering Box.png...")
                if (shown.empty() || overlay->getProgress() != shown.back())
                    shown.push_back (overlay->getProgress());
    });

    // Each row waits for one more look of the test's eye, so the bar is watched at the
    // render's own pace on any machine.
    app->boxPictureShouldStop = [&looks]
    {
        const auto before = looks.load();
        // Waits for the counter to pass the value read just before. The wait is limited, so a
        // missing tick slows the render but cannot hang it.
        VeltraTest::sleepUntil ([&looks, before] { return looks.load() > before; }, 2000);
        return false;
    };

    const auto target = folder.getChildFile ("Box.png");
    dialogs->fileToSave = target;
    save (openDialog (false));
    // The hook refers to locals of this test, so it is removed once the save is done.
    app->boxPictureShouldStop = nullptr;

    const auto picture = juce::ImageFileFormat::loadFrom (target);
    ASSERT_TRUE (picture.isValid()) << warningTexts();
    EXPECT_EQ (std::max (picture.getWidth(), picture.getHeight()), 1140);

    int rises = 0;
    for (size_t i = 1; i < shown.size(); ++i)
    {
        EXPECT_GE (shown[i], shown[i - 1]) << "the bar never goes back";
        // Counts the steps upwards: 0.1, 0.2, 0.4 gives 2. Ten rises therefore need at least
        // eleven values noted by the watcher.
        rises += shown[i] > shown[i - 1] ? 1 : 0;
    }

    EXPECT_GE (rises, 10) << "the bar rises with the render, not only at \"Writing\"";
    ASSERT_FALSE (shown.empty());
    EXPECT_LE (shown.back(), 0.9) << "the encode has the last part of the bar";
    // Detaches the component before the local window is destroyed, as the fixture still uses it.
    window.clearContentComponent();
}
