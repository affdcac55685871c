/*
 * Drives the main window with files, chosen in the photo chooser or dropped, and checks where each
 * one ends up. With a project open, a readable picture goes to the trace window; while the
 * new-project wizard shows, it waits until the wizard gives a project, and is forgotten if the
 * wizard closes without one. Files that cannot be opened end in a single warning. Much of this
 * happens through the message loop, so the tests poll with runUntil before they check. The answers
 * to project dialogs are set in dialogs before the step that asks for them.
 */
#include "app/MainWindowTestSupport.h"
#include "app/TracePictureTestSupport.h"

#include "app/VeltraProjectWizard.h"
#include "design/layer/DesignLayerTestSupport.h"
#include "foundation/KvPropertySet.h"
#include "geometry/VeltraDesignSheet.h"
#include "layers/LayerIoOptions.h"
#include "layers/LayerManager.h"
#include "vectorize/wizard/VeltraVectorizeWizard.h"

using namespace AppWindowTest;

namespace
{
    class PictureToTraceWindow : public MainWindowTest
    {
    protected:
        // An ASSERT in this and the other helpers ends only the helper, not the test that called
        // it, so the test goes on after such a failure.
        void openWindow()
        {
            open();
            window->setSize (1400, 900);
            ASSERT_TRUE (runUntil ([this] { return window->getPeer() != nullptr && window->isShowing(); }, 20000));
        }

        enum class Way { getPhoto, drop };

        /** Hands the file over as the user would: chosen in "Get Photo..." or dropped on the
            window, or on the new-project wizard while that shows. */
        void hand (Way way, const juce::File& file)
        {
            if (way == Way::getPhoto)
            {
                dialogs->fileToOpen = file;
                ASSERT_TRUE (component().perform (juce::ApplicationCommandTarget::InvocationInfo (GenericAppComponent::getPhotoCommand)));
            }
            else
            {
                // Null while no wizard shows, which makes the window itself the drop target.
                auto* wizard = component().isNewProjectWizardShowing() ? component().getProjectWizard() : nullptr;
                ASSERT_TRUE (dropOnWindow (*window, { file.getFullPathName() }, wizard));
            }
        }

        /** The trace window is up, for a new layer, with the picture loaded. */
        bool traceWindowShows (const juce::File& picture)
        {
            // Loading runs on after the file is handed over, so callers poll this. The wizard is
            // fetched anew each time, as it may not exist yet. isCurrentlyModal (false) accepts
            // the window as modal even when another modal component lies on top of it, and the
            // empty target is what marks a new layer.
            auto* wizard = component().getVectorizeWizard();
            return wizard != nullptr && wizard->isVisible() && wizard->isCurrentlyModal (false)
                && wizard->getSourceImage().isValid() && wizard->getSourceName() == picture.getFileNameWithoutExtension()
                && component().getVectorizeTarget().isEmpty();
        }

        juce::String traceStatus()
        {
            // Serves as failure text for waits that time out; what follows << is evaluated only
            // when the assertion fails.
            auto* wizard = component().getVectorizeWizard();
            return wizard != nullptr ? wizard->getStatusText() : juce::String ("no trace window");
        }

        /** What the open project is made of, as a text to compare: its size, settings,
            title, unsaved state and every layer as saved. */
        juce::String projectState()
        {
            // Layers are compared in their saved form, as the XML of a property set. Without a
            // canvas the size reads 0 x 0. A refresh still changing the layers would show up as a
            // difference, so the preview has to be idle before a state is taken.
            auto& main = component();
            const auto* canvas = main.canvasImage();
            const auto& document = main.getDocument();
            KvPropertySet layers;
            main.getLayerManager().saveDocument (layers, LayerIoOptions());
            auto xml = layers.createXml();

            return juce::String (canvas != nullptr ? canvas->getWidth() : 0) + " x " + juce::String (canvas != nullptr ? canvas->getHeight() : 0)
                   + " px, " + juce::String (document.widthMM) + " x " + juce::String (document.heightMM) + " mm"
                   + (document.displayUnitIsInches ? " in inches" : "") + (document.showGridAndRulers ? ", rulers" : "")
                   + ", \"" + main.getWindowTitle() + "\"" + (main.isFreshProject (true) ? "" : ", unsaved")
                   + "\n" + (xml != nullptr ? xml->toString() : juce::String());
        }

        /** Where two states part, with some of each around it; empty when they are the same. */
        static juce::String difference (const juce::String& now, const juce::String& before)
        {
            if (now == before)
                return {};

            // Walks to the first index where the texts part, or to the end of the shorter one.
            // With a difference at 10 the excerpts cover 0 to 69, at 200 they cover 140 to 259;
            // jmax keeps the start from going below 0.
            int at = 0;
            while (at < now.length() && at < before.length() && now[at] == before[at])
                ++at;

            return "now \"" + now.substring (juce::jmax (0, at - 60), at + 60) + "\"\nbefore \""
                   + before.substring (juce::jmax (0, at - 60), at + 60) + "\"";
        }

        /** The names of the open project's layers above its canvas picture, bottom first. */
        juce::StringArray layerNames()
        {
            juce::StringArray names;
            const auto layers = component().getLayerManager().getLayers();
            // Index 0 is the canvas picture and is skipped. A layer whose layer name is empty is
            // listed under getName().
            for (size_t i = 1; i < layers.size(); ++i)
                names.add (layers[i]->getLayerName().isNotEmpty() ? layers[i]->getLayerName() : layers[i]->getName());
            return names;
        }

        /** The wizard's control of that name. */
        static juce::Component* wizardControl (juce::Component& wizard, const juce::String& name)
        {
            // Depth first: a child is tested before its own children and the first match wins, so
            // a name has to be unique in the wizard for the result to be certain. Null when
            // nothing matches.
            for (auto* child : wizard.getChildren())
            {
                if (child->getName() == name)
                    return child;
                if (auto* found = wizardControl (*child, name))
                    return found;
            }
            return nullptr;
        }

        /** A sheet as the Sheet Editor's Apply adds it, its layer named after its item. */
        void addSheet (const juce::String& name)
        {
            auto design = DesignLayerTest::makeDesign (2);
            design.items.front().name = name;
            component().applyDesignEdit (design, VeltraSheetGeometry::buildDesignSheet (design, {}, true), {});
        }

        void closeTraceWindow()
        {
            // Does nothing when the window was never made or is already hidden, so it can start
            // every round of a loop. triggerClick acts through the message loop, hence the wait.
            if (auto* wizard = component().getVectorizeWizard(); wizard != nullptr && wizard->isVisible())
            {
                wizard->getCancelButton().triggerClick();
                ASSERT_TRUE (runUntil ([wizard] { return ! wizard->isVisible(); }, 20000));
            }
        }
    };
}

TEST_F (PictureToTraceWindow, APictureChosenOrDroppedOpensTheTraceWindowWithOrWithoutAProject)
{
    openWindow();
    auto& main = component();
    const auto picture = TracePictureTest::writeLandscape ("picture-to-trace");

    // Without a project the new-project wizard shows, as it does on the empty window at start.
    struct Case { const char* what; Way way; bool project; };
    const Case cases[] = {
        { "Get Photo... with a project open",   Way::getPhoto, true },
        { "Get Photo... with no project",       Way::getPhoto, false },
        { "a drop with a project open",         Way::drop,     true },
        { "a drop on the new-project wizard",   Way::drop,     false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Closes the window the previous round left open, before its project goes.
        closeTraceWindow();
        main.closeProject();

        if (c.project)
            newProject();
        else
            main.showNewProjectWizard();

        ASSERT_EQ (main.isNewProjectWizardShowing(), ! c.project);

        // The list keeps the choosers of earlier rounds, so the check is for one more than before.
        const auto choosers = dialogs->choosers.size();
        hand (c.way, picture);

        if (c.way == Way::getPhoto)
        {
            ASSERT_EQ (dialogs->choosers.size(), choosers + 1);
            EXPECT_EQ (dialogs->choosers.back().title, "Open Photo or Project");
            EXPECT_TRUE (dialogs->choosers.back().message.endsWith (" *.png;*.jpg;*.jpeg;*.gif;*.vxp"))
                << dialogs->choosers.back().message;
        }

        if (! c.project)
        {
            // The new-project wizard first; the picture waits for the project it makes.
            ASSERT_TRUE (runUntil ([&] { return main.getPictureAwaitingProject() == picture; }, 20000));
            EXPECT_TRUE (main.isNewProjectWizardShowing());
            EXPECT_EQ (main.getVectorizeWizard() != nullptr && main.getVectorizeWizard()->isVisible(), false);
            // Return accepts the wizard's proposal as it stands; a canvas appearing is the sign
            // that the project exists.
            main.getProjectWizard()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            ASSERT_TRUE (runUntil ([&main] { return main.canvasImage() != nullptr; }, 20000));
        }

        ASSERT_TRUE (runUntil ([&] { return traceWindowShows (picture); }, 60000)) << traceStatus();
        EXPECT_EQ (main.getVectorizeWizard()->getBuildButton().getButtonText(), "Build");
        EXPECT_EQ (main.getPictureAwaitingProject(), juce::File());
        EXPECT_FALSE (main.isNewProjectWizardShowing());
        // front() is reached only when the list holds a warning, because the message is evaluated
        // on failure alone.
        EXPECT_TRUE (dialogs->warnings.empty()) << dialogs->warnings.front().message;
    }

    // Build makes the trace a new layer on top, named after the picture, and selected.
    auto* wizard = main.getVectorizeWizard();
    // The last round left its trace window open, and that is the one built here.
    const auto layers = main.getLayerManager().getNumLayers();
    // Build may still be disabled when the picture has only just loaded, so the click waits for
    // it.
    ASSERT_TRUE (runUntil ([wizard] { return wizard->getBuildButton().isEnabled(); }, 60000)) << traceStatus();
    wizard->getBuildButton().triggerClick();
    ASSERT_TRUE (runUntil ([wizard] { return ! wizard->isVisible(); }, 20000));
    ASSERT_EQ (main.getLayerManager().getNumLayers(), layers + 1);
    auto* added = main.getLayerManager().getLayers().back();
    EXPECT_EQ (added->getLayerName(), "Landscape");
    EXPECT_EQ (main.getLayerManager().getSelectedLayer(), added);
}

TEST_F (PictureToTraceWindow, ADroppedPictureShowsInTheTraceWindowOverTheProject)
{
    openWindow();
    auto& main = component();
    newProject();
    const auto picture = TracePictureTest::writeLandscape ("picture-drop-shot");

    hand (Way::drop, picture);
    ASSERT_TRUE (runUntil ([&] { return traceWindowShows (picture); }, 60000)) << traceStatus();

    // The picture and its first trace, as the user sees them.
    auto* wizard = main.getVectorizeWizard();
    // All three conditions are needed: a result can be there while a newer preview is still
    // pending, and the status text tells that the update was reported.
    ASSERT_TRUE (runUntil ([wizard] { return wizard->getCurrentResult() != nullptr && ! wizard->isPreviewPending()
                                                 && wizard->getStatusText().contains ("Preview updated."); }, 60000))
        << traceStatus();
    EXPECT_EQ (wizard->getBounds(), main.getLocalBounds());
    runFor (100);
    keepShot (window->createComponentSnapshot (window->getLocalBounds()), "trace-window-from-drop");
}

TEST_F (PictureToTraceWindow, AFileNeitherProjectNorReadablePictureIsNamedWithWhatOpens)
{
    openWindow();
    auto& main = component();
    const auto folder = VeltraTest::freshFolder ("picture-refused");
    const auto notes = folder.getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("x"));
    const auto tiff = folder.getChildFile ("scan.tif");
    ASSERT_TRUE (tiff.replaceWithText ("x"));
    // The directory has a picture's extension and gone.jpg is never created, so a check by
    // extension alone would let both through.
    const auto album = folder.getChildFile ("album.png");
    ASSERT_TRUE (album.createDirectory());
    const auto gone = folder.getChildFile ("gone.jpg");

    struct Case { const char* what; Way way; bool project; juce::File file; };
    const Case cases[] = {
        { "a text file chosen, a project open",     Way::getPhoto, true,  notes },
        { "a text file chosen, no project",         Way::getPhoto, false, notes },
        { "a text file dropped, a project open",    Way::drop,     true,  notes },
        { "a text file dropped, no project",        Way::drop,     false, notes },
        { "a picture the trace window cannot read", Way::drop,     true,  tiff },
        { "a folder named like a picture",          Way::drop,     true,  album },
        { "a picture typed that is not there",      Way::getPhoto, true,  gone },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Closing the project and hiding the wizard gives each round the same start. With the
        // wizard hidden a drop goes to the window, and the later check that no wizard shows means
        // the file did not bring it up.
        main.closeProject();
        main.hideNewProjectWizard();

        if (c.project)
            newProject();

        // Null in the rounds without a project, where the comparison below then says that no
        // project appeared.
        const auto* canvas = main.canvasImage();
        const auto layers = main.getLayerManager().getNumLayers();
        // Cleared after the set-up, so the single warning expected below comes from handing over
        // this file.
        dialogs->warnings.clear();

        hand (c.way, c.file);
        ASSERT_TRUE (runUntil ([this] { return ! dialogs->warnings.empty(); }, 20000));
        ASSERT_EQ (dialogs->warnings.size(), 1u);
        EXPECT_EQ (dialogs->warnings[0].title, "Open File");
        EXPECT_EQ (dialogs->warnings[0].message, "\"" + c.file.getFileName() + "\" cannot be opened. Quor Veltra Studio opens "
                                                 "Veltra projects (.vxp) and PNG, JPEG and GIF pictures.");

        // Nothing else happened.
        EXPECT_EQ (main.canvasImage(), canvas);
        EXPECT_EQ (main.getLayerManager().getNumLayers(), layers);
        EXPECT_FALSE (main.isNewProjectWizardShowing());
        EXPECT_EQ (main.getPictureAwaitingProject(), juce::File());
        EXPECT_FALSE (main.getVectorizeWizard() != nullptr && main.getVectorizeWizard()->isVisible());
    }
}

TEST_F (PictureToTraceWindow, APictureDroppedOnTheWizardOverAProjectGoesToTheProjectTheWizardGivesOnly)
{
    openWindow();
    auto& main = component();
    const auto folder = VeltraTest::freshFolder ("picture-over-a-project");
    const auto picture = TracePictureTest::writeLandscape ("picture-over-a-project-picture");

    // The project that is open: square, so that the wizard's A4 project differs from it.
    const auto square = folder.getChildFile ("Square.vxp");
    // At 150 pixels per inch 250 mm is 1476 pixels, so neither 1754 x 1240 nor 1240 x 1754 can be
    // mistaken for this project.
    makeBlankProject (main, documentOf (250.0, 250.0));
    addSheet ("Alpha");
    addSheet ("Beta");
    ASSERT_TRUE (main.writeProjectFile (square));
    // Reads the file afresh on each call; savedSquare keeps the bytes from before the rounds, to
    // be compared at the end of each round that builds a trace.
    const auto squareBytes = [&] { juce::MemoryBlock bytes; square.loadFileAsData (bytes); return bytes; };
    const auto savedSquare = squareBytes();

    // Another project the wizard can open instead.
    const auto portrait = folder.getChildFile ("Portrait.vxp");
    makeBlankProject (main, documentOf (210.0, 297.0));
    addSheet ("Gamma");
    ASSERT_TRUE (main.writeProjectFile (portrait));

    enum class Close { newProjectButton, returnKey, openProject, cancelButton, escapeKey };

    // Which project the picture goes to: the wizard's new one, the one it opened, or none
    // when the wizard closed without a project; the square one it was shown over, never.
    struct Case { const char* what; bool unsaved; Close close; juce::StringArray layers; const char* title; int width, height; };
    // A null title marks the rounds in which the wizard gives no project; layers, width and height
    // are not read there. At 150 pixels per inch 210 mm is 1240 pixels and 297 mm is 1754, so the
    // wizard's project is landscape and the opened one portrait.
    const Case cases[] = {
        { "New Project over a saved project",       false, Close::newProjectButton, { "Background" }, "Untitled", 1754, 1240 },
        { "Return over a project left unsaved",     true,  Close::returnKey,        { "Background" }, "Untitled", 1754, 1240 },
        { "Open Project over a project left unsaved", true, Close::openProject,     { "Background", "Gamma" }, "Portrait.vxp", 1240, 1754 },
        { "Cancel over a saved project",            false, Close::cancelButton,     {}, nullptr, 0, 0 },
        { "Cancel over a project left unsaved",     true,  Close::cancelButton,     {}, nullptr, 0, 0 },
        { "Escape over a project left unsaved",     true,  Close::escapeKey,        {}, nullptr, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        closeTraceWindow();
        // The project from the round before may have unsaved changes, such as a built trace, and
        // the "no" lets them go when the square one opens. Clearing the list afterwards drops an
        // answer that was not needed, which would otherwise be there for a later question.
        dialogs->saveAnswers.assign ({ ProjectDialogs::SaveAnswer::no });
        main.openProject (square);
        ASSERT_EQ (main.getWindowTitle(), "Quor Veltra Studio - Square.vxp");
        dialogs->saveAnswers.clear();

        if (c.unsaved)
            addSheet ("Unsaved");

        // "New Project" over it: the wizard shows with the project still open behind it.
        if (c.unsaved)
            dialogs->saveAnswers.assign ({ ProjectDialogs::SaveAnswer::no });
        main.newProject (true);
        ASSERT_TRUE (main.isNewProjectWizardShowing());
        ASSERT_NE (main.canvasImage(), nullptr);

        // A project opened fits its sheets to its card in the first refresh of the view.
        ASSERT_TRUE (runUntil ([&main] { return ! main.isPreviewUpdatePending(); }, 20000));
        const auto before = projectState();
        const auto* squareCanvas = main.canvasImage();

        // The drop waits for the wizard and leaves the open project as it was.
        hand (Way::drop, picture);
        ASSERT_TRUE (runUntil ([&] { return main.getPictureAwaitingProject() == picture; }, 20000));
        EXPECT_TRUE (main.isNewProjectWizardShowing());
        EXPECT_FALSE (main.getVectorizeWizard() != nullptr && main.getVectorizeWizard()->isVisible());
        // Comparing the difference with an empty text makes a failure print the spot where the
        // states part.
        EXPECT_EQ (difference (projectState(), before), "");

        auto* wizard = main.getProjectWizard();
        ASSERT_NE (wizard, nullptr);
        // Hands the control found by name straight to controlChanged, with no mouse event
        // involved. The ASSERT leaves only the lambda, so after a missing button the test still
        // goes on to the waits below.
        auto click = [wizard] (const char* name)
        {
            auto* control = wizardControl (*wizard, name);
            ASSERT_NE (control, nullptr) << name;
            wizard->controlChanged (control);
        };

        switch (c.close)
        {
            case Close::newProjectButton: click ("projectWizardDoneButton"); break;
            case Close::returnKey:        wizard->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)); break;
            case Close::cancelButton:     click ("cancelProjectButton"); break;
            case Close::escapeKey:        wizard->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); break;
            case Close::openProject:
                // File and answer have to be in place before the click, since opening a project
                // asks which file to open and, in this round, may ask about the unsaved sheet.
                dialogs->fileToOpen = portrait;
                dialogs->saveAnswers.assign ({ ProjectDialogs::SaveAnswer::no });
                click ("openProjectButton");
                break;
        }

        if (c.title == nullptr)
        {
            // Closed without a project: the picture is forgotten, the square project stays
            // open as it was, unsaved changes and all.
            ASSERT_TRUE (runUntil ([&] { return main.getPictureAwaitingProject() == juce::File(); }, 20000));
            // The wait above gives these checks their meaning: while the picture was still
            // waiting, a hidden trace window proved nothing.
            EXPECT_FALSE (main.isNewProjectWizardShowing());
            EXPECT_FALSE (main.getVectorizeWizard() != nullptr && main.getVectorizeWizard()->isVisible())
                << "the picture went to the project the wizard was shown over";
            EXPECT_EQ (main.canvasImage(), squareCanvas);
            // Waits again for the view to be idle, so a refresh in progress is not taken for a
            // change to the project.
            ASSERT_TRUE (runUntil ([&main] { return ! main.isPreviewUpdatePending(); }, 20000));
            EXPECT_EQ (difference (projectState(), before), "");
            continue;
        }

        // The trace window shows over the project the wizard gave, and Build puts the
        // picture there.
        ASSERT_TRUE (runUntil ([&] { return traceWindowShows (picture); }, 60000)) << traceStatus();
        EXPECT_EQ (main.getWindowTitle(), "Quor Veltra Studio - " + juce::String (c.title));
        ASSERT_NE (main.canvasImage(), nullptr);
        EXPECT_EQ (main.canvasImage()->getWidth(), c.width);
        EXPECT_EQ (main.canvasImage()->getHeight(), c.height);
        // Checked before Build too, so the picture is known to have added no layer by merely being
        // loaded.
        EXPECT_EQ (layerNames(), c.layers);

        auto* trace = main.getVectorizeWizard();
        ASSERT_TRUE (runUntil ([trace] { return trace->getBuildButton().isEnabled(); }, 60000)) << traceStatus();
        trace->getBuildButton().triggerClick();
        ASSERT_TRUE (runUntil ([trace] { return ! trace->isVisible(); }, 20000));
        // The trace goes last because layerNames() lists from the bottom up: for the opened
        // project that makes Background, Gamma, Landscape.
        auto withTrace = c.layers;
        withTrace.add ("Landscape");
        EXPECT_EQ (layerNames(), withTrace);

        // The square project on disk is as it was saved.
        EXPECT_TRUE (squareBytes() == savedSquare);
        EXPECT_TRUE (dialogs->warnings.empty()) << dialogs->warnings.front().message;
    }
}
