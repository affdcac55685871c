#include "app/MainWindowTestSupport.h"
#include "app/TracePictureTestSupport.h"

#include "app/VeltraProjectWizard.h"
#include "layers/LayerManager.h"
#include "vectorize/wizard/VeltraVectorizeWizard.h"

using namespace AppWindowTest;

namespace
{
    class PictureToTraceWindow : public MainWindowTest
    {
    protected:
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
                auto* wizard = component().isNewProjectWizardShowing() ? component().getProjectWizard() : nullptr;
                ASSERT_TRUE (dropOnWindow (*window, { file.getFullPathName() }, wizard));
            }
        }

        /** The trace window is up, for a new layer, with the picture loaded. */
        bool traceWindowShows (const juce::File& picture)
        {
            auto* wizard = component().getVectorizeWizard();
            return wizard != nullptr && wizard->isVisible() && wizard->isCurrentlyModal (false)
                && wizard->getSourceImage().isValid() && wizard->getSourceName() == picture.getFileNameWithoutExtension()
                && component().getVectorizeTarget().isEmpty();
        }

        juce::String traceStatus()
        {
            auto* wizard = component().getVectorizeWizard();
            return wizard != nullptr ? wizard->getStatusText() : juce::String ("no trace window");
        }

        void closeTraceWindow()
        {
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
        closeTraceWindow();
        main.closeProject();

        if (c.project)
            newProject();
        else
            main.showNewProjectWizard();

        ASSERT_EQ (main.isNewProjectWizardShowing(), ! c.project);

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
            main.getProjectWizard()->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            ASSERT_TRUE (runUntil ([&main] { return main.canvasImage() != nullptr; }, 20000));
        }

        ASSERT_TRUE (runUntil ([&] { return traceWindowShows (picture); }, 60000)) << traceStatus();
        EXPECT_EQ (main.getVectorizeWizard()->getBuildButton().getButtonText(), "Build");
        EXPECT_EQ (main.getPictureAwaitingProject(), juce::File());
        EXPECT_FALSE (main.isNewProjectWizardShowing());
        EXPECT_TRUE (dialogs->warnings.empty()) << dialogs->warnings.front().message;
    }

    // Build makes the trace a new layer on top, named after the picture, and selected.
    auto* wizard = main.getVectorizeWizard();
    const auto layers = main.getLayerManager().getNumLayers();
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
        main.closeProject();
        main.hideNewProjectWizard();

        if (c.project)
            newProject();

        const auto* canvas = main.canvasImage();
        const auto layers = main.getLayerManager().getNumLayers();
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
