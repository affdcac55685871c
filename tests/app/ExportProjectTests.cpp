/*
 * Drives the export of a project into a folder, from the options dialog and the folder chooser to
 * the files on disk, and checks what the user is told on the way. A test either opens the dialog
 * and presses its controls, or calls writeExportFolder directly with a target and options. The
 * outcome is then read from the results the fixture collects, the warnings, infos and choosers
 * recorded by dialogs, the application's settings and the folder itself. Where an export must not
 * get through, the target's bytes are compared before and after. The on-screen tests also put the
 * main component in a real window and detach it again at the end.
 */
#include "app/ProjectTestSupport.h"

#include "export/VeltraSvgExportDialog.h"
#include "export/VeltraSvgExportOptions.h"
#include "export/VeltraSvgExporter.h"
#include "layers/LayerManager.h"
#include "layers/view/GenericAppDocument.h"
#include "platform/RecordingDesktopOpener.h"
#include "support/VeltraTestSupport.h"
#include "widgets/WidgetTestSupport.h"
#include "widgets/panels/KvActivityContainer.h"

#include <map>
#include <set>
#include <new>

namespace
{
    // Tells three outcomes apart through results: { true } is a written export, { false } one that
    // started and ended without writing, and an empty list means exportFinished was not called at
    // all, as when the chooser is cancelled.
    struct ExportProjectTest : public ProjectTest
    {
        void SetUp() override
        {
            // The base goes first, so that the two assignments below are made on top of whatever
            // it sets up.
            ProjectTest::SetUp();
            app->exportPictureSize = 64;
            app->exportFinished = [this] (bool written) { results.push_back (written); };
        }

        // Goes through startExportProject and hands back the dialog the application holds. Tests
        // that expect a refusal call startExportProject themselves, since this one counts a
        // missing dialog as a failure.
        VeltraSvgExportDialog& openDialog()
        {
            app->startExportProject();
            auto* dialog = app->getExportDialog();
            EXPECT_NE (dialog, nullptr);
            return *dialog;
        }

        /** Puts the main component on screen in a window of its own, as the application does. */
        void showInWindow (juce::DocumentWindow& window)
        {
            // The size is set before the component goes into the window, because the true passed
            // below makes the window fit itself to its content.
            app->setSize (1280, 800);
            // The window does not own the component, so a test calls clearContentComponent before
            // its window goes out of scope.
            window.setContentNonOwned (app.get(), true);
            window.setVisible (true);
        }

        std::vector<bool> results;
    };

    /** Every file below the folder with its bytes. */
    std::map<juce::String, juce::MemoryBlock> filesBelow (const juce::File& folder)
    {
        // Keyed by the path relative to the folder, so two snapshots are equal only when the same
        // files hold the same bytes. A missing, extra, renamed or altered file makes them differ,
        // while an empty subfolder does not show.
        std::map<juce::String, juce::MemoryBlock> files;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
            entry.getFile().loadFileAsData (files[entry.getFile().getRelativePathFrom (folder)]);

        return files;
    }

    /** Staging folders an export left beside its target. */
    juce::StringArray stagingLeftIn (const juce::File& folder)
    {
        juce::StringArray names;

        // Looks only directly inside the folder, not below it. Hidden entries are not filtered
        // out, which matters because the names begin with a dot.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, ".veltra-export-*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());

        return names;
    }
}

// Follows one export all the way: two design layers give a plan of two sheets, the dialog takes a
// style, the chooser a name, and the files appear under that name.
TEST_F (ExportProjectTest, ExportSavesTheOptionsThenWritesTheChosenFolder)
{
    newProject();
    addDesignLayer (3);
    addDesignLayer (5);

    auto& dialog = openDialog();
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_TRUE (app->isModalActive());
    // The dialog is a child of the main component rather than a window of its own.
    EXPECT_EQ (dialog.getParentComponent(), app.get());
    EXPECT_EQ (dialog.getPlan().sheetCount, 2);

    // A second click while the dialog is up opens nothing new.
    app->exportProject();
    EXPECT_EQ (app->getExportDialog(), &dialog);

    // "Lamp.svg" names the folder "Lamp".
    dialogs->folderToSave = folder.getChildFile ("Out").getChildFile ("Lamp.svg");
    ASSERT_TRUE (folder.getChildFile ("Out").createDirectory());
    // Item ids are the style value plus one, because a ComboBox takes id 0 to mean that nothing is
    // selected. The synchronous notification lets the dialog take up the style before the button
    // is clicked.
    dialog.getStyleBox().setSelectedId (VeltraSvgExportOptions::styleLightbox + 1, juce::sendNotificationSync);
    WidgetTest::clickButton (dialog.getExportButton());

    // The export has ended by the time the click returns, so the outcome can be read at once. A
    // failure stops the test here and prints the warnings, instead of listing each missing file.
    ASSERT_EQ (results, std::vector<bool> { true }) << warningTexts();
    // After the export the dialog is hidden, yet the application still holds it.
    EXPECT_FALSE (app->getExportDialog()->isVisible());
    EXPECT_FALSE (app->isModalActive());

    ASSERT_EQ (dialogs->choosers.size(), 1u);
    EXPECT_EQ (dialogs->choosers[0].title, "Export Project Folder");
    EXPECT_EQ (dialogs->proposedSaveFiles[0].getFileName(), "Veltra");

    const auto lamp = folder.getChildFile ("Out/Lamp");
    EXPECT_TRUE (lamp.getChildFile ("SVG Files/Lamp.svg").existsAsFile());
    EXPECT_TRUE (lamp.getChildFile ("Lamp Assembly Instructions.txt").existsAsFile());
    EXPECT_TRUE (lamp.getChildFile ("Lamp Preview.png").existsAsFile());
    EXPECT_TRUE (lamp.getChildFile ("Lamp Assembled.png").existsAsFile());
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (lamp.getChildFile ("Lamp Pieces - Layers.jpg")).isValid());
    EXPECT_FALSE (folder.getChildFile ("Out/Lamp.svg").exists());
    // What is remembered is the folder that holds the export, "Out", and not "Out/Lamp", so the
    // next chooser can start beside the earlier export.
    EXPECT_EQ (app->getSettings().getValue ("LastDirectoryForSave"), folder.getChildFile ("Out").getFullPathName());
    EXPECT_TRUE (app->getSettings().containsKey ("VeltraSvgStyle"));
}

TEST_F (ExportProjectTest, TheOptionsAreKeptWhenTheChooserIsCancelledAndNothingIsWritten)
{
    newProject();
    addDesignLayer (3);
    // A marker that no export here would store, so a change to this setting can be noticed below.
    app->getSettings().setValue ("LastDirectoryForSave", "/nowhere");

    auto& dialog = openDialog();
    dialog.getStyleBox().setSelectedId (VeltraSvgExportOptions::styleSticker + 1, juce::sendNotificationSync);
    EXPECT_EQ (dialog.getOptions().style, VeltraSvgExportOptions::styleSticker);

    // An empty File stands for a chooser closed without a choice.
    dialogs->folderToSave = juce::File();
    WidgetTest::clickButton (dialog.getExportButton());

    EXPECT_TRUE (results.empty());
    // The style is stored although no folder was chosen, so the options have to be saved without
    // waiting for the chooser's answer.
    EXPECT_EQ (app->getSettings().getIntValue ("VeltraSvgStyle"), VeltraSvgExportOptions::styleSticker);
    EXPECT_EQ (app->getSettings().getValue ("LastDirectoryForSave"), "/nowhere");

    // Cancel saves nothing.
    app->getSettings().setValue ("VeltraSvgStyle", 0);
    auto& again = openDialog();
    again.getStyleBox().setSelectedId (VeltraSvgExportOptions::styleMagnet + 1, juce::sendNotificationSync);
    // The key goes straight to the dialog's handler, so the test does not depend on keyboard
    // focus.
    again.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (again.isVisible());
    EXPECT_EQ (app->getSettings().getIntValue ("VeltraSvgStyle"), 0);
}

// Covers three refusals in turn: no project, a sheet whose design failed to build, and a target
// that cannot become a folder. None of them may touch the remembered folder.
TEST_F (ExportProjectTest, WhatCannotBeExportedIsSaidAndTheLastFolderStays)
{
    // Without a project nothing opens.
    app->startExportProject();
    EXPECT_EQ (app->getExportDialog(), nullptr);

    newProject();
    auto& sheet = addDesignLayer (3);
    app->getSettings().setValue ("LastDirectoryForSave", "/nowhere");

    // A sheet saved after a failed build stops the command before the dialog.
    {
        // The failed build is imitated through the sheet's own settings: they are saved, given an
        // error and loaded back.
        KvPropertySet set;
        sheet.saveSettings (set, {});
        // Copied before the error is added, so that loading it later brings the sheet back to a
        // working state for the last part of the test.
        const auto kept = set;
        set.setString ("DesignError", "broken");
        sheet.loadSettings (set, {});

        app->startExportProject();
        EXPECT_EQ (app->getExportDialog(), nullptr);
        ASSERT_EQ (dialogs->warnings.size(), 1u);
        EXPECT_EQ (dialogs->warnings[0].title, "Design Sheet");
        EXPECT_TRUE (dialogs->warnings[0].message.contains ("could not build")) << dialogs->warnings[0].message;
        sheet.loadSettings (kept, {});
    }

    // A file where the folder would go: nothing is written, and the user is told.
    const auto blocked = folder.getChildFile ("Lamp");
    ASSERT_TRUE (blocked.replaceWithText ("mine"));
    VeltraSvgExportOptions options;
    // Called directly, without dialog or chooser, so the blocked path reaches the writer exactly
    // as given.
    EXPECT_FALSE (app->writeExportFolder (blocked, options));
    EXPECT_EQ (blocked.loadFileAsString(), "mine");
    ASSERT_FALSE (dialogs->warnings.empty());
    // The last warning is the one to read, since the sheet's warning from the block above is still
    // first in the list.
    EXPECT_EQ (dialogs->warnings.back().title, "Export Project");
    EXPECT_TRUE (dialogs->warnings.back().message.startsWith (VeltraSvgExporter::writeFailedMessage));
    EXPECT_EQ (app->getSettings().getValue ("LastDirectoryForSave"), "/nowhere");
}

TEST_F (ExportProjectTest, AWrittenExportNamesItsFolderAndItsButtonOpensIt)
{
    newProject();
    addDesignLayer (3);
    RecordingDesktopOpener opener;
    const auto lamp = folder.getChildFile ("Lamp");

    ASSERT_TRUE (app->writeExportFolder (lamp, VeltraSvgExportOptions())) << warningTexts();
    EXPECT_TRUE (dialogs->warnings.empty());
    ASSERT_EQ (dialogs->infos.size(), 1u);
    EXPECT_EQ (dialogs->infos[0].title, "Export Project");
    // The expected text comes from the application's own function, so this line alone would accept
    // any wording. The two lines after it check that the text really names the folder and where it
    // lies.
    EXPECT_EQ (dialogs->infos[0].message, VeltraStudioAppComponent::exportedText (lamp));
    EXPECT_TRUE (dialogs->infos[0].message.contains ("\"Lamp\"")) << dialogs->infos[0].message;
    EXPECT_TRUE (dialogs->infos[0].message.contains (folder.getFullPathName())) << dialogs->infos[0].message;
    EXPECT_EQ (dialogs->actionTexts, juce::StringArray ("Show Folder"));

    // Writing the export must not open the folder by itself; that happens only when the action
    // behind the button is run below.
    EXPECT_TRUE (opener.opened.isEmpty());
    ASSERT_NE (dialogs->lastAction, nullptr);
    dialogs->lastAction();
    EXPECT_EQ (opener.opened, juce::StringArray (lamp.getFullPathName()));
}

TEST_F (ExportProjectTest, ACancelledOrFailingExportLeavesTheEarlierFolderAndOnlyAFailureIsSaid)
{
    newProject();
    addDesignLayer (3);
    const auto lamp = folder.getChildFile ("Lamp");
    ASSERT_TRUE (app->writeExportFolder (lamp, VeltraSvgExportOptions())) << warningTexts();
    // The project changes after the first export, so a second one that got through would write
    // something different. Without this, an untouched folder could not be told from one replaced
    // by an equal copy.
    addDesignLayer (5);

    const auto before = filesBelow (lamp);

    enum class Ending { cancel, throwWhileMaking, outOfMemoryInAPicture };
    // A null says means that the ending must pass without a warning; otherwise it is a piece of
    // text the warning has to contain.
    struct Case { const char* what; Ending ending; const char* says; };
    const Case cases[] = {
        { "a cancel during a picture", Ending::cancel, nullptr },
        { "a failure while making the files", Ending::throwWhileMaking, "the writer broke" },
        { "out of memory in a picture", Ending::outOfMemoryInAPicture, "memory" },
    };

    for (const auto& c : cases)
    {
        // The recorders add up over the whole test, so they are emptied to let each case count its
        // own messages.
        dialogs->warnings.clear();
        dialogs->infos.clear();
        results.clear();
        // Made afresh for each case and shared by both callbacks, whose copies stay in
        // prepareExportRun after this round of the loop has ended. Being atomic, it may be set and
        // read on different threads.
        auto stop = std::make_shared<std::atomic<bool>> (false);

        app->prepareExportRun = [&c, stop] (VeltraExportRun& run)
        {
            run.onProgress = [&c, stop] (const juce::String& text, double)
            {
                if (c.ending == Ending::throwWhileMaking && text == VeltraSvgExporter::makingFilesText)
                    throw std::runtime_error ("the writer broke");

                // Raises the flag when a pieces picture is announced, so the run is stopped at its
                // next question rather than before it has begun.
                if (text.contains ("Pieces - "))
                    *stop = true;
            };

            run.shouldStop = [&c, stop]
            {
                // Throws out of the question whether to stop, which puts the failure in the middle
                // of the work on a picture. With the same flag the cancel case merely gets true.
                if (c.ending == Ending::outOfMemoryInAPicture && stop->load())
                    throw std::bad_alloc();

                return stop->load();
            };
        };

        // Both exceptions have to be caught inside writeExportFolder and turned into false; one
        // that escaped would fail the test.
        EXPECT_FALSE (app->writeExportFolder (lamp, VeltraSvgExportOptions())) << c.what;
        EXPECT_EQ (results, std::vector<bool> { false }) << c.what;
        EXPECT_TRUE (dialogs->infos.empty()) << c.what;

        if (c.says == nullptr)
        {
            EXPECT_TRUE (dialogs->warnings.empty()) << c.what << ": " << warningTexts();
        }
        else
        {
            ASSERT_EQ (dialogs->warnings.size(), 1u) << c.what;
            EXPECT_EQ (dialogs->warnings[0].title, "Export Project") << c.what;
            EXPECT_TRUE (dialogs->warnings[0].message.startsWith (VeltraSvgExporter::writeFailedMessage)) << c.what;
            EXPECT_TRUE (dialogs->warnings[0].message.contains (c.says)) << c.what << ": " << dialogs->warnings[0].message;
        }

        // The new files must not have replaced any of the old ones, and the staging folder beside
        // the target must be gone as well.
        EXPECT_TRUE (filesBelow (lamp) == before) << c.what;
        EXPECT_TRUE (stagingLeftIn (folder).isEmpty()) << c.what;
    }
}

// No design layer is added here, so the default options have no sheet to work from and must be
// refused.
TEST_F (ExportProjectTest, AProjectWithoutADesignSheetIsNotExportedAsALightbox)
{
    newProject();
    const auto out = folder.getChildFile ("Out");
    ASSERT_TRUE (out.createDirectory());

    EXPECT_FALSE (app->writeExportFolder (out.getChildFile ("Lamp"), VeltraSvgExportOptions()));
    ASSERT_EQ (dialogs->warnings.size(), 1u) << warningTexts();
    EXPECT_EQ (dialogs->warnings[0].title, "Export Project");
    EXPECT_EQ (dialogs->warnings[0].message, VeltraSvgExporter::noDesignSheetMessage);
    // "Out" was created empty and has to stay so, which rules out both a "Lamp" folder and a
    // forgotten staging folder.
    EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    EXPECT_TRUE (dialogs->infos.empty());
}

TEST_F (ExportProjectTest, OnScreenTheExportShowsItsProgressAndItsCancelLeavesTheEarlierFolder)
{
    newProject();
    addDesignLayer (3);
    addDesignLayer (5);

    juce::DocumentWindow window ("Quor Veltra Studio", juce::Colours::black, 0);
    showInWindow (window);
    ASSERT_TRUE (app->isShowing());

    const auto chelsea = folder.getChildFile ("Chelsea");
    // The first export runs undisturbed and leaves the folder that the cancelled one must not
    // change.
    ASSERT_TRUE (app->writeExportFolder (chelsea, VeltraSvgExportOptions())) << warningTexts();
    ASSERT_EQ (dialogs->infos.size(), 1u);
    EXPECT_TRUE (dialogs->infos[0].message.contains ("\"Chelsea\""));

    const auto before = filesBelow (chelsea);

    // The export holds at the flat-lay picture until the window has shown it and its
    // Cancel has been clicked, so the picture is taken mid-export on any machine.
    app->prepareExportRun = [] (VeltraExportRun& run)
    {
        // Wraps the run's own callbacks instead of replacing them. Both are copied into the lambda
        // before the assignment takes effect, so the window still gets its progress and the wait
        // still notices its Cancel.
        run.onProgress = [shown = run.onProgress, stop = run.shouldStop] (const juce::String& text, double done)
        {
            // The progress is passed on before the wait; the other way round, the title the
            // watcher looks for would not appear while the export is held.
            shown (text, done);

            if (text.startsWith ("Rendering Chelsea Pieces - "))
                VeltraTest::sleepUntil (stop, 60000);
        };
    };

    bool clicked = false;
    juce::String titleSeen;
    double doneSeen = 0.0;

    // Looks at the window repeatedly while writeExportFolder is still busy below. It is declared
    // after the variables it writes to, so it is destroyed before them.
    const WidgetTest::Ticker watch ([&]
    {
        for (auto* child : app->getChildren())
            if (auto* overlay = dynamic_cast<KvActivityContainer*> (child); overlay != nullptr && overlay->isVisible()
                  && overlay->getProgressBar() != nullptr && ! clicked
                  && overlay->getTitleLabel()->getText().startsWith ("Rendering Chelsea Pieces - "))
            {
                // Set first, so that later ticks skip the window and Cancel is clicked just once.
                clicked = true;
                titleSeen = overlay->getTitleLabel()->getText();
                doneSeen = overlay->getProgress();
                WidgetTest::keepShot (window.createComponentSnapshot (window.getLocalBounds()), "export-progress-window");
                // triggerClick posts the click instead of running it here, so the button acts
                // after this tick has returned.
                overlay->getCancelButton()->triggerClick();
            }
    });

    // Drops the message of the first export, so that the empty list expected below speaks for the
    // cancelled one alone.
    dialogs->infos.clear();
    EXPECT_FALSE (app->writeExportFolder (chelsea, VeltraSvgExportOptions()));
    EXPECT_TRUE (clicked);
    EXPECT_TRUE (titleSeen.startsWith ("Rendering Chelsea Pieces - Layers.jpg (3 of ")) << titleSeen;
    // Strictly between the two steps, the progress shows that the cancel came while pictures were
    // being rendered and before the files were moved into place.
    EXPECT_GT (doneSeen, VeltraExportSteps::pictures);
    EXPECT_LT (doneSeen, VeltraExportSteps::moving);
    EXPECT_TRUE (dialogs->warnings.empty()) << warningTexts();
    EXPECT_TRUE (dialogs->infos.empty());
    EXPECT_FALSE (app->isModalActive());

    EXPECT_TRUE (filesBelow (chelsea) == before);
    EXPECT_TRUE (stagingLeftIn (folder).isEmpty());

    window.clearContentComponent();
}

// The dialog may open without a sheet, but the lightbox is refused on export. The refusal must
// come before the chooser and before the options are saved.
TEST_F (ExportProjectTest, WithoutAVisibleSheetTheLightboxIsRefusedAtExportBeforeAnyChooserAndNothingIsRemembered)
{
    newProject();
    auto& settings = app->getSettings();
    settings.setValue ("VeltraSvgStyle", VeltraSvgExportOptions::styleLightbox);
    for (auto* key : { "VeltraSvgBox", "VeltraSvgBackdrop", "VeltraSvgLightHole", "VeltraSvgJig" })
        settings.setValue (key, true);
    settings.setValue ("VeltraSvgSpacers", 1);
    // The whole set is kept for comparison, so a change to any setting is noticed, not just to
    // those written above.
    const auto stored = settings.getAllProperties();

    auto& dialog = openDialog();
    // A usable answer lies ready, so an export that wrongly got as far as the chooser would go on
    // to create "Lamp" and be caught below.
    dialogs->folderToSave = folder.getChildFile ("Lamp");
    EXPECT_EQ (dialog.getSummaryLabel().getText(), "Add a visible Design sheet to include a box or spacers.");

    // Three ways to ask for the export, pressed in turn on the same dialog, which works because
    // each refusal leaves it open.
    struct Case { const char* how; std::function<void()> press; };
    const Case cases[] = {
        { "the Export button", [&dialog] { WidgetTest::clickButton (dialog.getExportButton()); } },
        { "Return", [&dialog] { dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); } },
        { "Return in the layer list", [&dialog] { dialog.getLayerList().onReturnKey(); } },
    };

    for (const auto& c : cases)
    {
        dialogs->warnings.clear();
        c.press();

        EXPECT_TRUE (dialogs->choosers.empty()) << c.how;
        ASSERT_EQ (dialogs->warnings.size(), 1u) << c.how;
        EXPECT_EQ (dialogs->warnings[0].title, "Export Project") << c.how;
        EXPECT_EQ (dialogs->warnings[0].message, VeltraSvgExporter::noDesignSheetMessage) << c.how;
        EXPECT_TRUE (dialog.isVisible()) << c.how << ": the dialog stays for another choice";
        EXPECT_TRUE (app->isModalActive()) << c.how;
        EXPECT_TRUE (settings.getAllProperties() == stored) << c.how << ": " << settings.getAllProperties().getDescription();
        EXPECT_TRUE (results.empty()) << c.how;
        EXPECT_FALSE (folder.getChildFile ("Lamp").exists()) << c.how;
    }

    // A style that cuts round the Background goes on to the folder; the box, backdrop and
    // spacers the dialog switched off for want of a sheet stay remembered as they were.
    dialog.getStyleBox().setSelectedId (VeltraSvgExportOptions::styleSticker + 1, juce::sendNotificationSync);
    // The chooser is cancelled this time: the options are saved, as the checks below need, but
    // nothing is written.
    dialogs->folderToSave = juce::File();
    dialogs->warnings.clear();
    WidgetTest::clickButton (dialog.getExportButton());

    ASSERT_EQ (dialogs->choosers.size(), 1u);
    EXPECT_TRUE (dialogs->warnings.empty()) << warningTexts();
    EXPECT_EQ (settings.getIntValue ("VeltraSvgStyle"), VeltraSvgExportOptions::styleSticker);
    EXPECT_TRUE (settings.getBoolValue ("VeltraSvgBox"));
    EXPECT_TRUE (settings.getBoolValue ("VeltraSvgBackdrop"));
    EXPECT_EQ (settings.getIntValue ("VeltraSvgSpacers"), 1);
}

namespace
{
    /** Counts the activity windows put into the parents while it lives. */
    struct ActivityWindowCount : private juce::ComponentListener
    {
        explicit ActivityWindowCount (std::vector<juce::Component*> watched)
        {
            // A main component without a document view puts its windows on itself.
            for (auto* parent : watched)
                if (parent != nullptr)
                    parents.push_back (parent);

            // Listens to each parent for as long as the counter lives, so the parents have to
            // outlive it.
            for (auto* parent : parents)
                parent->addComponentListener (this);
            // Windows already there when counting starts are taken as known and do not add to the
            // count.
            shown = current();
        }

        // Unregisters from the same list, so no parent is left calling a listener that is gone.
        ~ActivityWindowCount() override
        {
            for (auto* parent : parents)
                parent->removeComponentListener (this);
        }

        int added = 0;

    private:
        std::set<juce::Component*> current() const
        {
            std::set<juce::Component*> overlays;
            for (auto* parent : parents)
                for (auto* child : parent->getChildren())
                    if (dynamic_cast<KvActivityContainer*> (child) != nullptr)
                        overlays.insert (child);
            return overlays;
        }

        void componentChildrenChanged (juce::Component&) override
        {
            // Called for any change of children, so the windows are gathered anew and compared by
            // address. With A known and A and B found, added grows by one; when a window only
            // leaves, it stays as it is.
            const auto now = current();
            for (auto* overlay : now)
                added += shown.count (overlay) == 0 ? 1 : 0;
            // Forgets windows that have left, so one that is taken off and put back later counts
            // again.
            shown = now;
        }

        std::vector<juce::Component*> parents;
        std::set<juce::Component*> shown;
    };
}

TEST_F (ExportProjectTest, OnScreenAnExportShowsOneActivityWindowFromStartToEnd)
{
    newProject();
    addDesignLayer (3);
    addDesignLayer (5);

    juce::DocumentWindow window ("Quor Veltra Studio", juce::Colours::black, 0);
    showInWindow (window);
    ASSERT_TRUE (app->isShowing());

    struct Case { const char* what; VeltraSvgExportOptions options; };
    VeltraSvgExportOptions boxed;
    boxed.box = boxed.backdrop = true;
    VeltraSvgExportOptions sticker;
    sticker.style = VeltraSvgExportOptions::styleSticker;
    const Case cases[] = { { "a lightbox", boxed }, { "a sticker", sticker } };

    for (const auto& c : cases)
    {
        dialogs->infos.clear();
        // A new counter for each case starts again from zero. Both components are watched, since
        // the activity window may be put on either.
        const ActivityWindowCount windows (std::vector<juce::Component*> { app.get(), app->getDocumentView() });
        ASSERT_TRUE (app->writeExportFolder (folder.getChildFile (c.what), c.options)) << c.what << ": " << warningTexts();
        EXPECT_EQ (windows.added, 1) << c.what << ": the full-size preview must not bring a window of its own";
        EXPECT_EQ (dialogs->infos.size(), 1u) << c.what;
        EXPECT_FALSE (app->isModalActive()) << c.what;
        // The case's description also names the folder, and the files take their names from it: "a
        // lightbox" gives "a lightbox Preview.png".
        EXPECT_TRUE (folder.getChildFile (c.what).getChildFile (juce::String (c.what) + " Preview.png").existsAsFile()) << c.what;
    }

    window.clearContentComponent();
}
