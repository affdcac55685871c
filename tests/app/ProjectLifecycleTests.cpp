/*
 * Drives a whole application component through the life of a project: blank, saved, opened,
 * closed, and reset to its basic layers. Each test acts on the fixture's app, with settings and
 * scripted dialogs taking the place of the user. The fresh flag marks whether there are unsaved
 * changes, and the setting NeedsToLoadImagePath holds a request that waits for a save. Answers and
 * files for the dialogs have to be set before the call that uses them, and a flag cleared by hand
 * stands for an edit.
 */
#include "app/ProjectTestSupport.h"

#include "foundation/KvImageRgbaBytes.h"
#include "layers/LayerManager.h"

using ProjectLifecycle = ProjectTest;
using Answer = ProjectDialogs::SaveAnswer;

TEST_F (ProjectLifecycle, ABlankProjectHasItsCanvasWorkingImageAndOneBackground)
{
    newProject();
    EXPECT_EQ (app->canvasImage()->getWidth(), 1754);
    EXPECT_EQ (app->canvasImage()->getHeight(), 1240);
    // The working image is about 1.25 times the canvas on each side (2201 / 1754 and 1555 / 1240),
    // so the two sizes cannot stand in for each other.
    EXPECT_EQ (app->workingImage()->getWidth(), 2201);
    EXPECT_EQ (app->workingImage()->getHeight(), 1555);
    // A blank project already counts two layers, so one added layer makes three in the tests
    // below.
    EXPECT_EQ (app->getLayerManager().getNumLayers(), 2);
    EXPECT_EQ (app->getWindowTitle(), "Quor Veltra Studio - Untitled");
    EXPECT_EQ (app->getCanvasLabel(), "Canvas: 297.00 x 210.00 mm");
    // 1754 * 25.4 / 297 is about 150.005; the tolerance of 0.001 is tight enough that a resolution
    // rounded to 150 would fail.
    EXPECT_NEAR (app->getPixelsPerInchX(), 1754 * 25.4 / 297, 1e-3);
    EXPECT_EQ (app->getUndoStore().getCurrentPosition(), 0);
    EXPECT_TRUE (app->isFreshProject (false));
    EXPECT_EQ (juce::String (GenericAppComponent::comparisonCacheName), "origBeforeEdit.tmp");
    EXPECT_TRUE (KvImageRgbaBytes::cacheFileFor ("origBeforeEdit.tmp").existsAsFile());

    auto* background = dynamic_cast<VeltraEffect*> (app->getLayerManager().getSelectedLayer());
    // The cast gives null when the selected layer is of another class, so the test has to stop
    // here before the pointer is used.
    ASSERT_NE (background, nullptr);
    EXPECT_TRUE (background->isBackground());

    // Sizes outside the rules change nothing.
    const auto* canvas = app->canvasImage();
    VeltraDocument tooThin;
    tooThin.widthMM = 10000;
    tooThin.heightMM = 1;
    // Each call breaks one rule only: 6000 x 64 pixels are allowed but the page of 10000 x 1 mm is
    // not, then the default page is fine but 63 pixels are one too few.
    app->createBlankProject ({ 6000, 64 }, tooThin);
    app->createBlankProject ({ 63, 64 }, VeltraDocument());
    EXPECT_EQ (app->canvasImage(), canvas);
}

TEST_F (ProjectLifecycle, NewProjectWithUnsavedChangesAsksAndFollowsTheAnswer)
{
    newProject();
    // A new project counts as fresh and would give no reason to ask, so the flag is cleared first.
    app->setFreshProject (false);

    dialogs->saveAnswers = { Answer::cancel };
    app->requestNewProject();
    EXPECT_EQ (dialogs->prompts, 1);
    EXPECT_FALSE (app->isNewProjectWizardShowing());

    // Yes in a project never saved: the chooser; cancelling it keeps the request waiting.
    dialogs->saveAnswers = { Answer::yes };
    app->requestNewProject();
    EXPECT_EQ (dialogs->choosers.back().title, "Save Veltra Project");
    EXPECT_FALSE (app->isNewProjectWizardShowing());
    // The setting that otherwise carries the path of a waiting project holds the word newProject
    // here. It is emptied once the save has gone through and the wizard shows.
    EXPECT_EQ (app->getSettings().getValue ("NeedsToLoadImagePath"), "newProject");

    // Yes again, and a file chosen: saved (as .vxp), then the wizard.
    dialogs->saveAnswers = { Answer::yes };
    dialogs->fileToSave = folder.getChildFile ("card.png");
    app->requestNewProject();
    EXPECT_TRUE (folder.getChildFile ("card.vxp").existsAsFile());
    EXPECT_TRUE (app->isNewProjectWizardShowing());
    EXPECT_EQ (app->getSettings().getValue ("NeedsToLoadImagePath"), "");

    // A showing wizard ignores further requests; No shows it without saving.
    const auto prompts = dialogs->prompts;
    app->requestNewProject();
    EXPECT_EQ (dialogs->prompts, prompts);
    app->hideNewProjectWizard();
    // The save above left nothing unsaved, so the flag is cleared again before the No answer is
    // tried.
    app->setFreshProject (false);
    dialogs->saveAnswers = { Answer::no };
    app->requestNewProject();
    EXPECT_TRUE (app->isNewProjectWizardShowing());
}

TEST_F (ProjectLifecycle, OpeningWithUnsavedChangesSavesFirstOnYesAndDiscardsOnNo)
{
    newProject();
    const auto other = folder.getChildFile ("other.vxp");
    ASSERT_TRUE (app->writeProjectFile (other));

    makeComponent();
    // The canvas is deliberately unlike the one in other.vxp: a width of 1754 after the open can
    // only come from that file, not from this document of 100 x 100.
    newProject (100, 100);
    addTextLayer ("unsaved");
    app->setFreshProject (false);
    const auto mine = folder.getChildFile ("mine.vxp");
    // The path names a file that does not exist yet. It gives the project a place of its own, so
    // the Yes below writes there although no file was set for a chooser.
    app->getSettings().setValue ("ImagePath", mine.getFullPathName());

    dialogs->saveAnswers = { Answer::yes };
    app->openProject (other);
    EXPECT_EQ (dialogs->prompts, 1) << "the open after the save asks no second time";
    ASSERT_TRUE (mine.existsAsFile());
    EXPECT_EQ (app->getWindowTitle(), "Quor Veltra Studio - other.vxp");
    EXPECT_EQ (app->canvasImage()->getWidth(), 1754);
    EXPECT_EQ (app->getSettings().getValue ("LastDirectoryForOpen"), folder.getFullPathName());
    EXPECT_EQ (app->getSettings().getValue ("ImagePath"), other.getFullPathName());

    // The saved project holds the change.
    KvPropertySet saved = payloadOf (mine);
    // The stored count is one below the layer manager's: 2 in the file, 3 when the same project is
    // opened further down.
    EXPECT_EQ (saved.getValue ("LayerCount"), "2");

    app->setFreshProject (false);
    dialogs->saveAnswers = { Answer::no };
    app->openProject (mine);
    EXPECT_EQ (app->getWindowTitle(), "Quor Veltra Studio - mine.vxp");
    EXPECT_EQ (app->getLayerManager().getNumLayers(), 3);
    EXPECT_TRUE (app->isFreshProject (false));
}

TEST_F (ProjectLifecycle, SavingAnOpenedProjectWritesBackWithoutAsking)
{
    newProject();
    const auto file = folder.getChildFile ("card.vxp");
    dialogs->fileToSave = file;
    app->saveProject (false);
    ASSERT_EQ (dialogs->choosers.size(), 1u);

    // The new component comes with a new record of dialogs, so the empty list of choosers below
    // speaks for the second save alone.
    makeComponent();
    app->openProject (file);
    addTextLayer ("more");
    app->saveProject (false);
    EXPECT_TRUE (dialogs->choosers.empty());
    EXPECT_EQ (payloadOf (file).getValue ("LayerCount"), "2");
    EXPECT_EQ (app->getWindowTitle(), "Quor Veltra Studio - card.vxp");
}

TEST_F (ProjectLifecycle, OnlyProjectFilesAreOpened)
{
    newProject();
    const auto* canvas = app->canvasImage();

    const auto png = folder.getChildFile ("photo.png");
    // The content begins with VER3, yet the .png name alone is enough for the file to be passed
    // over without a warning.
    png.replaceWithText ("VER3 but a picture by name");
    app->openProject (png);
    app->openProject (folder.getChildFile ("missing.vxp"));
    const auto aFolder = folder.getChildFile ("folder.vxp");
    aFolder.createDirectory();
    app->openProject (aFolder);
    // A wrong extension, a missing file and a folder are all ignored silently; only an existing
    // .vxp file with foreign content, as below, earns a warning.
    EXPECT_TRUE (dialogs->warnings.empty());

    const auto fake = folder.getChildFile ("fake.vxp");
    fake.replaceWithText ("PK\x03\x04 something else");
    app->openProject (fake);
    ASSERT_EQ (dialogs->warnings.size(), 1u);
    EXPECT_EQ (dialogs->warnings[0].message, "This is not a Veltra project.");
    EXPECT_EQ (app->canvasImage(), canvas);
}

TEST_F (ProjectLifecycle, ProposedFilesAndFolders)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    documents.createDirectory();
    EXPECT_EQ (app->defaultSaveFile ("Untitled.vxp"), documents.getChildFile ("Untitled.vxp"));

    const auto projects = folder.getChildFile ("projects");
    // The taken names are folders, not files, so anything of that name counts as taken:
    // Untitled.vxp and Untitled (2).vxp exist, which leaves (3).
    projects.getChildFile ("Untitled.vxp").createDirectory();
    projects.getChildFile ("Untitled (2).vxp").createDirectory();
    app->getSettings().setValue ("ImagePath", projects.getChildFile ("last.vxp").getFullPathName());
    EXPECT_EQ (app->defaultSaveFile ("Untitled.vxp").getFileName(), "Untitled (3).vxp");

    // With this setting off, the folder of ImagePath no longer decides and the last save folder is
    // used instead.
    app->getSettings().setValue ("useImageLocation", false);
    app->getSettings().setValue ("LastDirectoryForSave", folder.getFullPathName());
    EXPECT_EQ (app->defaultSaveFile ("Untitled.vxp"), folder.getChildFile ("Untitled.vxp"));

    // No folder for opening is stored yet, so the last save folder is offered. A stored one takes
    // over while it exists; a stored one that is gone leads to the documents folder, not back to
    // the save folder.
    EXPECT_EQ (app->lastOpenDirectory (juce::File::userDocumentsDirectory), folder);
    app->getSettings().setValue ("LastDirectoryForOpen", projects.getFullPathName());
    EXPECT_EQ (app->lastOpenDirectory (juce::File::userDocumentsDirectory), projects);
    app->getSettings().setValue ("LastDirectoryForOpen", folder.getChildFile ("gone").getFullPathName());
    EXPECT_EQ (app->lastOpenDirectory (juce::File::userDocumentsDirectory), documents);

    dialogs->fileToOpen = juce::File();
    app->chooseProjectToOpen();
    EXPECT_EQ (dialogs->choosers.back().title, "Open Veltra Project");
}

TEST_F (ProjectLifecycle, CloseEmptiesTheDocument)
{
    newProject();
    addTextLayer ("x");
    // Cleared so that the fresh state checked below must come from closing.
    app->setFreshProject (false);
    app->closeProject();
    EXPECT_EQ (app->canvasImage(), nullptr);
    EXPECT_EQ (app->workingImage(), nullptr);
    EXPECT_EQ (app->getLayerManager().getNumLayers(), 0);
    EXPECT_EQ (app->getDocumentViewImage(), nullptr);
    EXPECT_TRUE (app->isFreshProject (false));
    EXPECT_EQ (app->getCanvasLabel(), "Canvas Size");

    // Without a document, saving does nothing and opening asks nothing.
    app->saveProject (false);
    EXPECT_TRUE (dialogs->choosers.empty());
}

TEST_F (ProjectLifecycle, ResettingLayersLeavesTheSourceAndOneBackgroundWithOneSnapshot)
{
    newProject();
    addDesignLayer (2);
    addTextLayer ("x");
    // Two more snapshots move the undo position on, so the zeros below must come from the reset.
    app->cacheUndo();
    app->cacheUndo();

    app->setUpDocument (true);
    EXPECT_EQ (app->getLayerManager().getNumLayers(), 2);
    EXPECT_TRUE (app->getLayerManager().getLayers().back()->isBackground());
    EXPECT_EQ (app->getUndoStore().getCurrentPosition(), 0);
    // Current and last position both being 0 means that no later snapshot is left to redo.
    EXPECT_EQ (app->getUndoStore().getLastPosition(), 0);
}

TEST_F (ProjectLifecycle, AProjectWaitingBehindASaveOpensOnlyWhenTheSaveResumes)
{
    newProject();
    const auto other = folder.getChildFile ("other.vxp");
    ASSERT_TRUE (app->writeProjectFile (other));

    const auto mine = folder.getChildFile ("mine.vxp");
    // With a path already set, both saves below go to mine.vxp and need no chooser.
    app->getSettings().setValue ("ImagePath", mine.getFullPathName());

    // A save without resuming clears the waiting request without acting on it.
    app->getSettings().setValue ("NeedsToLoadImagePath", other.getFullPathName());
    app->saveProject (false);
    EXPECT_EQ (app->getSettings().getValue ("NeedsToLoadImagePath"), "");
    EXPECT_EQ (app->getWindowTitle(), "Quor Veltra Studio - mine.vxp");

    // The first save emptied the setting, so the path is stored again. Passing true makes the save
    // go on to the waiting project, and the title moves from mine.vxp to other.vxp.
    app->getSettings().setValue ("NeedsToLoadImagePath", other.getFullPathName());
    app->saveProject (true);
    EXPECT_EQ (app->getWindowTitle(), "Quor Veltra Studio - other.vxp");
}

TEST_F (ProjectLifecycle, TheTitleHasOneFormAfterSaveAndOpenAndMarksUnsavedChanges)
{
    newProject();
    EXPECT_EQ (app->getWindowTitle(), "Quor Veltra Studio - Untitled");

    addTextLayer ("edit");
    app->setFreshProject (false);
    EXPECT_EQ (app->getWindowTitle(), "Quor Veltra Studio - Untitled *");

    const auto file = folder.getChildFile ("p1.vxp");
    dialogs->fileToSave = file;
    app->saveProject (false);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (app->getWindowTitle(), "Quor Veltra Studio - p1.vxp");

    // Nothing is edited here: the star follows the flag alone.
    app->setFreshProject (false);
    EXPECT_EQ (app->getWindowTitle(), "Quor Veltra Studio - p1.vxp *");

    makeComponent();
    app->openProject (file);
    EXPECT_EQ (app->getWindowTitle(), "Quor Veltra Studio - p1.vxp");
}
