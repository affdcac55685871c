#include "app/ProjectTestSupport.h"

#include "app/ProjectMessages.h"
#include "widgets/panels/KvActivityContainer.h"
#include "widgets/WidgetTestSupport.h"

namespace
{
    /** What the message thread saw while the save was under way. */
    struct SeenDuringSave
    {
        bool saveRunning = false;
        juce::String activityTitle;
        bool quitWaited = false;
    };
}

using ProjectSaveActivity = ProjectTest;

TEST_F (ProjectSaveActivity, TheMenuCommandSavesBehindTheActivityAndAQuitWaitsForIt)
{
    newProject();
    addDesignLayer (2);

    const auto file = folder.getChildFile ("behind.vxp");
    dialogs->fileToSave = file;

    SeenDuringSave seen;
    bool quitCalled = false;

    // Handled inside the activity's modal loop, while the file is being written.
    juce::Component::SafePointer<VeltraStudioAppComponent> component (app.get());
    juce::MessageManager::callAsync ([&, component]
    {
        if (component == nullptr)
            return;

        seen.saveRunning = component->isProjectSaveRunning();

        if (auto* activity = dynamic_cast<KvActivityContainer*> (juce::Component::getCurrentlyModalComponent()))
            seen.activityTitle = activity->getTitleLabel()->getText();

        component->confirmQuit ([&quitCalled] { quitCalled = true; });
        seen.quitWaited = ! quitCalled;
    });

    ASSERT_TRUE (app->perform (juce::ApplicationCommandTarget::InvocationInfo (GenericAppComponent::saveProjectCommand)));

    ASSERT_TRUE (file.existsAsFile()) << warningTexts();
    EXPECT_TRUE (seen.saveRunning);
    EXPECT_EQ (seen.activityTitle, "Saving Project...");
    EXPECT_TRUE (seen.quitWaited) << "the quit went on while the file was half written";
    EXPECT_FALSE (app->isProjectSaveRunning());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    // The quit asked for meanwhile goes on once the save has ended: the project is saved,
    // so it quits without asking.
    WidgetTest::runLoopUntil ([&quitCalled] { return quitCalled; });
    EXPECT_TRUE (quitCalled);
    EXPECT_EQ (dialogs->prompts, 0);
}

TEST_F (ProjectSaveActivity, AFailedWriteBehindTheActivityStillWarns)
{
    newProject();

    // A plain file stands where the folder should be.
    ASSERT_TRUE (folder.getChildFile ("blocked").replaceWithText ("not a folder"));
    dialogs->fileToSave = folder.getChildFile ("blocked").getChildFile ("x.vxp");
    ASSERT_TRUE (app->perform (juce::ApplicationCommandTarget::InvocationInfo (GenericAppComponent::saveProjectCommand)));

    EXPECT_FALSE (dialogs->fileToSave.existsAsFile());
    EXPECT_TRUE (warningTexts().contains (ProjectMessages::saveFailed)) << warningTexts();
    EXPECT_FALSE (app->isProjectSaveRunning());
}
