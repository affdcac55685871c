/*
 * Checks where a file handed to the application ends up. A picture is passed on to the new project
 * wizard when no document is open and to the trace window when a project is, leaving canvas, title
 * and stored path alone; a project replaces the open document once the unsaved-changes question
 * lets it. Both tests first save a project file, then walk a table of cases, making the component
 * again for each row so that no row starts from the document of the one before.
 */
#include "app/ProjectTestSupport.h"

#include "foundation/KvImageRgbaBytes.h"
#include "layers/LayerManager.h"
#include "layers/VeltraCanvasRule.h"
#include "vectorize/wizard/VeltraVectorizeWizard.h"

using HandedOverFiles = ProjectTest;
using Answer = ProjectDialogs::SaveAnswer;

TEST_F (HandedOverFiles, APictureGoesToTheTraceWindowAndNeverBecomesTheCanvasOrTheSaveTarget)
{
    newProject();
    const auto project = folder.getChildFile ("earlier.vxp");
    ASSERT_TRUE (app->writeProjectFile (project));

    const auto photo = folder.getChildFile ("photo.png");
    // Plain text under a picture's name cannot be decoded, so the empty warnings list below holds
    // only while the file is passed on by its path.
    ASSERT_TRUE (photo.replaceWithText ("not read"));

    struct Case { const char* name; bool documentOpen; bool throughHostSession; bool wizard; bool traceWindow; };

    const Case cases[] = {
        { "no document", false, false, true, false },
        { "no document, from a host session", false, true, true, false },
        { "a project open", true, false, false, true },
        { "a project open, from a host session", true, true, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeComponent();

        if (c.documentOpen)
            app->openProject (project);

        // Set after the project has opened, so that the comparison below shows whether the
        // picture's path was written over it.
        app->getSettings().setValue ("ImagePath", project.getFullPathName());
        const auto* canvas = app->canvasImage();
        const auto title = app->getWindowTitle();

        // The cast picks the base class's openImageFile, which takes a number here where the other
        // call passes a bool.
        if (c.throughHostSession)
            static_cast<GenericAppComponent&> (*app).openImageFile (photo, 1);
        else
            app->openImageFile (photo, true);

        EXPECT_EQ (app->isNewProjectWizardShowing(), c.wizard);
        EXPECT_EQ (app->getPictureAwaitingProject(), c.wizard ? photo : juce::File());
        auto* traceWindow = app->getVectorizeWizard();
        EXPECT_EQ (traceWindow != nullptr && traceWindow->isVisible(), c.traceWindow);
        if (c.traceWindow && traceWindow != nullptr)
            EXPECT_EQ (traceWindow->getPendingImageFile(), photo.getFullPathName());
        EXPECT_EQ (app->canvasImage(), canvas);
        EXPECT_EQ (app->getWindowTitle(), title);
        EXPECT_EQ (app->getSettings().getValue ("ImagePath"), project.getFullPathName());
        EXPECT_EQ (dialogs->prompts, 0);
        EXPECT_TRUE (dialogs->warnings.empty());
    }
}

TEST_F (HandedOverFiles, AProjectOpensAfterTheUnsavedChangesQuestion)
{
    newProject();
    const auto project = folder.getChildFile ("other.vxp");
    ASSERT_TRUE (app->writeProjectFile (project));

    struct Case { const char* name; bool unsaved; Answer answer; int prompts; bool opens; };

    // The first row's answer would stop the opening if the question were asked, so a needless
    // question shows.
    const Case cases[] = {
        { "nothing unsaved", false, Answer::cancel, 0, true },
        { "unsaved, no", true, Answer::no, 1, true },
        { "unsaved, cancel", true, Answer::cancel, 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeComponent();
        newProject (100, 100);
        app->setFreshProject (! c.unsaved);
        dialogs->saveAnswers = { c.answer };

        app->openImageFile (project, true);

        EXPECT_EQ (dialogs->prompts, c.prompts);
        EXPECT_EQ (app->getWindowTitle() == "Quor Veltra Studio - other.vxp", c.opens);
        // The width tells which document is on the canvas: 1754 for the saved project, otherwise
        // what the canvas rule makes of 100 x 100.
        EXPECT_EQ (app->canvasImage()->getWidth(), c.opens ? 1754 : VeltraCanvasRule::pixelSize (100, 100)->x);
    }
}
