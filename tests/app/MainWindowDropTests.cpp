#include "app/MainWindowTestSupport.h"
#include "support/VeltraTestSupport.h"

using namespace AppWindowTest;

namespace
{
    /** Drops files on the window where the user would, through the window's peer. */
    bool dropOnWindow (QuorMainWindow& window, const juce::StringArray& files)
    {
        auto* peer = window.getPeer();
        if (peer == nullptr)
            return false;

        juce::ComponentPeer::DragInfo info;
        info.files = files;
        info.position = window.getLocalBounds().getCentre();
        peer->handleDragMove (info);
        return peer->handleDragDrop (info);
    }
}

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

    struct Case { const char* what; juce::StringArray files; juce::File opens; };
    const Case cases[] = {
        { "a project", { project.getFullPathName() }, project },
        { "a picture", { picture.getFullPathName() }, picture },
        { "a name without a real extension", { noExtension.getFullPathName() }, {} },
        { "a folder named like a picture", { album.getFullPathName() }, {} },
        { "a text file first", { notes.getFullPathName(), picture.getFullPathName() }, picture },
        { "a missing picture first", { folder.getChildFile ("gone.png").getFullPathName(), project.getFullPathName() }, project },
        { "a relative name", { "b.png" }, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (window->droppedFileToOpen (c.files), c.opens == juce::File() ? juce::String() : c.opens.getFullPathName())
            << c.what;

    // Nothing is asked of the files while the drag moves over the window.
    EXPECT_TRUE (window->isInterestedInFileDrag (juce::StringArray (folder.getChildFile ("gone.png").getFullPathName())));
    EXPECT_FALSE (window->isInterestedInFileDrag (juce::StringArray { notes.getFullPathName(), noExtension.getFullPathName() }));

    // Through the window system's path: the refused drop changes nothing, the project opens.
    ASSERT_TRUE (runUntil ([this] { return window->getPeer() != nullptr && window->isShowing(); }, 20000));
    dropOnWindow (*window, { album.getFullPathName(), noExtension.getFullPathName() });
    runFor (200);
    EXPECT_EQ (component().canvasImage(), nullptr);

    // The window system's drop is delivered after it returns.
    EXPECT_TRUE (dropOnWindow (*window, { notes.getFullPathName(), project.getFullPathName() }));
    ASSERT_TRUE (runUntil ([this] { return component().canvasImage() != nullptr; }, 20000));
    EXPECT_EQ (component().getWindowTitle(), "Quor Veltra Studio - card.vxp");
    EXPECT_TRUE (dialogs->warnings.empty());

    // A picture goes where a handed-over picture goes: without a document, the wizard.
    component().closeProject();
    component().hideNewProjectWizard();
    EXPECT_TRUE (dropOnWindow (*window, { picture.getFullPathName() }));
    EXPECT_TRUE (runUntil ([this] { return component().isNewProjectWizardShowing(); }, 20000));
}
