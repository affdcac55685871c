#include "app/MainWindowTestSupport.h"
#include "support/VeltraTestSupport.h"

using namespace AppWindowTest;

TEST_F (MainWindowTest, DroppedFilesOpenAsHandedOverFilesByThePictureDropRule)
{
    open();
    const auto folder = VeltraTest::freshFolder ("window-drop");
    const auto project = folder.getChildFile ("card.vxp");
    newProject();
    ASSERT_TRUE (component().writeProjectFile (project));
    component().closeProject();

    const auto picture = folder.getChildFile ("b.png");
    ASSERT_TRUE (picture.replaceWithText ("x"));
    const auto noExtension = folder.getChildFile ("photopng");
    ASSERT_TRUE (noExtension.replaceWithText ("x"));
    const auto album = folder.getChildFile ("album.png");
    ASSERT_TRUE (album.createDirectory());
    const auto notes = folder.getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("x"));
    const auto tiff = folder.getChildFile ("scan.tif");
    ASSERT_TRUE (tiff.replaceWithText ("x"));

    struct Case { const char* what; juce::StringArray files; juce::File opens; };
    const Case cases[] = {
        { "a project", { project.getFullPathName() }, project },
        { "a picture", { picture.getFullPathName() }, picture },
        { "a name without a real extension", { noExtension.getFullPathName() }, {} },
        { "a folder named like a picture", { album.getFullPathName() }, {} },
        { "a text file first", { notes.getFullPathName(), picture.getFullPathName() }, picture },
        { "a picture the trace window does not read first", { tiff.getFullPathName(), picture.getFullPathName() }, picture },
        { "a missing picture first", { folder.getChildFile ("gone.png").getFullPathName(), project.getFullPathName() }, project },
        { "a relative name", { "b.png" }, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (window->droppedFileToOpen (c.files), c.opens == juce::File() ? juce::String() : c.opens.getFullPathName())
            << c.what;

    // Nothing is asked of the files while the drag moves over the window, and any drop is
    // taken, so that one of nothing the application opens can be answered.
    EXPECT_TRUE (window->isInterestedInFileDrag (juce::StringArray (folder.getChildFile ("gone.png").getFullPathName())));
    EXPECT_TRUE (window->isInterestedInFileDrag (juce::StringArray { notes.getFullPathName(), noExtension.getFullPathName() }));
    EXPECT_FALSE (window->isInterestedInFileDrag (juce::StringArray()));

    // Through the window system's path: a drop of nothing that opens changes nothing and
    // names its first file.
    ASSERT_TRUE (runUntil ([this] { return window->getPeer() != nullptr && window->isShowing(); }, 20000));
    EXPECT_TRUE (dropOnWindow (*window, { album.getFullPathName(), noExtension.getFullPathName() }));
    ASSERT_TRUE (runUntil ([this] { return ! dialogs->warnings.empty(); }, 20000));
    EXPECT_EQ (component().canvasImage(), nullptr);
    ASSERT_EQ (dialogs->warnings.size(), 1u);
    EXPECT_TRUE (dialogs->warnings[0].message.startsWith ("\"album.png\" cannot be opened.")) << dialogs->warnings[0].message;

    // The window system's drop is delivered after it returns.
    EXPECT_TRUE (dropOnWindow (*window, { notes.getFullPathName(), project.getFullPathName() }));
    ASSERT_TRUE (runUntil ([this] { return component().canvasImage() != nullptr; }, 20000));
    EXPECT_EQ (component().getWindowTitle(), "Quor Veltra Studio - card.vxp");
    EXPECT_EQ (dialogs->warnings.size(), 1u);

    // Without a document a picture waits for the project the wizard makes.
    component().closeProject();
    component().hideNewProjectWizard();
    EXPECT_TRUE (dropOnWindow (*window, { picture.getFullPathName() }));
    EXPECT_TRUE (runUntil ([this] { return component().isNewProjectWizardShowing(); }, 20000));
    EXPECT_EQ (component().getPictureAwaitingProject(), picture);

    // A wizard closed without a project forgets it.
    component().hideNewProjectWizard();
    EXPECT_TRUE (runUntil ([this] { return component().getPictureAwaitingProject() == juce::File(); }, 20000));
    EXPECT_EQ (component().canvasImage(), nullptr);
}
