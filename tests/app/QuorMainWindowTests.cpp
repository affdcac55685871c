/*
 * Tests the main window and the application around it: size rule, hosts, saved state, file
 * opening, timers, overlay, quitting and OpenGL. Most tests open a window through the fixture and
 * act on it; where timers, rendering or start-up messages matter, they let the message loop run
 * with runUntil or runFor. The saved window state is checked in the settings file itself. Two
 * tests make a VeltraStudioApp of their own instead of using the fixture's window.
 */
#include <gtest/gtest.h>

#include "widgets/tabs/KvMainTabComponent.h"

#include "app/MainWindowTestSupport.h"
#include "app/ProjectTestSupport.h"
#include "app/QuorMainWindow.h"
#include "app/VeltraStudioApp.h"

#include <juce_opengl/juce_opengl.h>
#include "app/VeltraStudioAppComponent.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvSupportFolder.h"
#include "layers/LayerHost.h"
#include "layers/VeltraCanvasRule.h"
#include "layers/view/GenericAppDocument.h"
#include "layers/view/GenericAppDocumentTool.h"
#include "support/VeltraTestSupport.h"
#include "tools/KvPanTool.h"
#include "tools/KvTool.h"
#include "tools/KvToolHost.h"
#include "widgets/lookandfeel/KvMainLookAndFeel.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/panels/KvActivityContainer.h"

#include <cstdlib>

namespace
{
    using namespace AppWindowTest;

    juce::Array<juce::Rectangle<int>> areas (std::initializer_list<juce::Rectangle<int>> list)
    {
        juce::Array<juce::Rectangle<int>> result;
        for (const auto& r : list)
            result.add (r);
        return result;
    }
}

TEST (QuorMainWindow, InitialSizeFollowsTheWidthOfAllDisplays)
{
    struct Case { int displayWidth; int width; int height; };
    // Width is 0.3 of the displays, held between 1024 and 1920; height is 0.65 of the width before
    // that clamping, truncated, and at least 601. So 2560 gives 768 and 499.2, raised to 1024 and
    // 601, while 7680 gives 2304 and 1497.6, which become 1920 and 1497.
    const Case cases[] = {
        { 1280, 1024, 601 },  // 0.3 of the width is below the minimum: clamped, height from 384
        { 1440, 1024, 601 },
        { 2560, 1024, 601 },
        { 3840, 1152, 748 },  // 1152 x 0.65 = 748.8, truncated
        { 5120, 1536, 998 },
        { 7680, 1920, 1497 },
        { 8000, 1920, 1560 }, // width clamped; height from the unclamped 2400
    };

    for (const auto& c : cases)
    {
        const auto size = QuorMainWindow::initialSize (c.displayWidth);
        EXPECT_EQ (size.getWidth(), c.width) << c.displayWidth;
        EXPECT_EQ (size.getHeight(), c.height) << c.displayWidth;
    }

    // Side by side the widths add up; one above the other they do not.
    EXPECT_EQ (QuorMainWindow::enclosingWidth (areas ({ { 0, 0, 2560, 1415 }, { 2560, 0, 2560, 1415 } })), 5120);
    EXPECT_EQ (QuorMainWindow::initialSize (QuorMainWindow::enclosingWidth (areas ({ { 0, 0, 2560, 1415 }, { 2560, 0, 2560, 1415 } }))),
               juce::Rectangle<int> (1536, 998));
    // Both displays span x from 0 to 1920, so the gap of 30 between them in y has no effect on the
    // width.
    EXPECT_EQ (QuorMainWindow::enclosingWidth (areas ({ { 0, 0, 1920, 1050 }, { 0, 1080, 1920, 1050 } })), 1920);
    // With no displays the width falls back to the minimum instead of 0.
    EXPECT_EQ (QuorMainWindow::enclosingWidth ({}), QuorMainWindow::minimumWidth);
}

TEST_F (MainWindowTest, OpensWithTheProductComponentSettingsViewAndMenus)
{
    open();

    EXPECT_EQ (window->getName(), "Quor Veltra Studio");
    EXPECT_TRUE (window->isResizable());
    ASSERT_NE (window->getConstrainer(), nullptr);
    EXPECT_EQ (window->getConstrainer()->getMinimumWidth(), QuorMainWindow::minimumWidth);
    EXPECT_EQ (window->getConstrainer()->getMinimumHeight(), QuorMainWindow::minimumHeight);
    EXPECT_EQ (window->getConstrainer()->getMaximumWidth(), QuorMainWindow::maximumSize);
    EXPECT_TRUE (window->isVisible());

    // The product component, reachable from everywhere, installed as every lower host.
    auto& main = component();
    EXPECT_EQ (GenericAppComponent::instance(), &main);
    EXPECT_EQ (window->getContentComponent(), &main);
    EXPECT_EQ (main.getApplicationTitle(), "Quor Veltra Studio");
    EXPECT_EQ (main.getProjectExtension(), "vxp");
    EXPECT_EQ (main.getResourcePackName(), "Veltra");
    EXPECT_EQ (main.getMaximumLayerCount(), -1);
    ASSERT_NE (LayerHost::current(), nullptr);
    EXPECT_EQ (LayerHost::current()->maximumLayerCount(), -1);
    ASSERT_NE (KvWidgetHost::current(), nullptr);
    EXPECT_EQ (KvWidgetHost::current()->mainComponent(), &main);
    // The widget host hands out the component through mainComponent, while the tool host is the
    // component itself.
    EXPECT_EQ (KvToolHost::current(), &main);

    // Layers get tab pages of the effect panel, and the tool strip offers the pan and placement tools everywhere.
    auto page = LayerHost::current()->createTab (0, false);
    EXPECT_NE (dynamic_cast<KvMainTabComponent*> (page.get()), nullptr);
    ASSERT_EQ (main.applicationTools().size(), 2u);
    EXPECT_EQ (main.applicationTools()[0], (KvTool*) main.getPanTool());
    EXPECT_EQ (main.applicationTools()[1], main.getDefaultTool());
    EXPECT_EQ (&juce::Desktop::getInstance().getDefaultLookAndFeel(), &main.getLookAndFeel());

    // Settings files in the configuration folder.
    ASSERT_TRUE (userSettings().existsAsFile());
    ASSERT_TRUE (layerSettings().existsAsFile());
    // Read from disk, so the values must have been written by now, not just held in memory.
    const auto stored = readSettings (userSettings());
    EXPECT_EQ (stored.getIntValue ("lastVersionNumber"), 65536);
    // The default is false, so true can only come from the file.
    EXPECT_TRUE (stored.getBoolValue ("freshProject", false));
    // The file already holds the new number, but the getter still gives 0: it does not pick up the
    // value stored during this start.
    EXPECT_EQ (main.getLastVersionNumber(), 0);

    // The document view, with the pan tool current.
    auto* view = window->getDocumentView();
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->getParentComponent(), &main);
    EXPECT_EQ (GenericAppDocument::mainDocument(), view);
    ASSERT_NE (view->getCurrentTool(), nullptr);
    EXPECT_EQ (main.getCurrentTool(), (KvTool*) main.getPanTool());
    EXPECT_TRUE (main.getCurrentTool()->isToolActive());

    // The in-window menu bar and its commands.
    ASSERT_NE (window->getMenuBar(), nullptr);
    EXPECT_EQ (main.getMenuBarNames(), juce::StringArray ({ "File", "Edit", "Window", "Help" }));
    auto* commands = main.getCommandManager();
    ASSERT_NE (commands, nullptr);
    ASSERT_NE (commands->getCommandForID (juce::StandardApplicationCommandIDs::quit), nullptr);
    EXPECT_EQ (commands->getNameOfCommand (juce::StandardApplicationCommandIDs::quit), "Quit");
    const auto quitKeys = commands->getKeyMappings()->getKeyPressesAssignedToCommand (juce::StandardApplicationCommandIDs::quit);
    ASSERT_EQ (quitKeys.size(), 1);
    // commandModifier is Ctrl on Linux and Windows and Cmd on macOS.
    EXPECT_EQ (quitKeys[0], juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ (commands->getNameOfCommand (GenericAppComponent::aboutCommand), "About Quor Veltra Studio");

    // The size comes from the displays, within the limits.
    EXPECT_GE (main.getWidth(), 1024);
    EXPECT_GE (main.getHeight(), 601);
}

TEST_F (MainWindowTest, HostsAreRemovedWhenTheComponentGoes)
{
    open();
    // The hosts are reached through static functions, so one left set by the destruction would
    // hand later callers a freed object.
    window.reset();

    EXPECT_EQ (LayerHost::current(), nullptr);
    EXPECT_EQ (KvWidgetHost::current(), nullptr);
    EXPECT_EQ (KvToolHost::current(), nullptr);
    EXPECT_EQ (GenericAppComponent::instance(), nullptr);
    // getDefaultLookAndFeel returns a reference, so there is no null to test; the cast checks that
    // the default is of another class again.
    EXPECT_EQ (dynamic_cast<KvMainLookAndFeel*> (&juce::Desktop::getInstance().getDefaultLookAndFeel()), nullptr)
        << "the freed look must not stay the default";
}

TEST_F (MainWindowTest, TenResizesWriteTheLastStateOnce)
{
    // Each resize starts the delay again, so a write can come only in a pause longer than
    // the delay (after the opening, or between two resizes): none on a quiet machine, and
    // no more than such pauses on an overloaded one.
    QuorMainWindow::setStateSaveDelay (3000);
    const auto delay = (juce::uint32) QuorMainWindow::getStateSaveDelay();
    // Taken before the window opens, so a slow opening counts as a pause too.
    auto lastStart = juce::Time::getMillisecondCounter();
    int longPauses = 0;

    open();
    runFor (50);

    for (int i = 0; i < 10; ++i)
    {
        runFor (10);
        // Unsigned subtraction stays right when the counter wraps: from 0xfffffff0 to 0x10 gives
        // 32.
        const auto now = juce::Time::getMillisecondCounter();
        longPauses += now - lastStart > delay ? 1 : 0;
        // The time from before the resize makes a measured pause at least as long as the one the
        // save delay sees, so longPauses is an upper bound.
        lastStart = now;
        // The last round, i = 9, gives 1190 x 745, the size looked for below.
        window->setSize (1100 + 10 * i, 700 + 5 * i);
    }

    // Judged at once after the last resize.
    const auto earlyWrites = window->getStateWriteCount();
    EXPECT_TRUE (window->isStateSavePending());
    EXPECT_LE (earlyWrites, longPauses);
    // The key is there exactly when a write has happened, so an early write must show and a
    // missing one must not.
    EXPECT_EQ (readSettings (userSettings()).containsKey ("windowSavedState"), earlyWrites > 0);

    ASSERT_TRUE (runUntil ([this] { return ! window->isStateSavePending(); }, 20000));
    runFor (700);
    // One write more than before the wait: 0 becomes 1, or 1 becomes 2 after one long pause.
    EXPECT_EQ (window->getStateWriteCount(), earlyWrites + 1);

    const auto saved = readSettings (userSettings()).getValue ("windowSavedState");
    EXPECT_EQ (saved, window->getWindowStateAsString());
    EXPECT_TRUE (saved.contains ("1190 745")) << saved;

    // A new window comes back where the last one was.
    window.reset();
    open();
    EXPECT_EQ (window->getWidth(), 1190);
    EXPECT_EQ (window->getHeight(), 745);
}

TEST_F (MainWindowTest, OpensQuotedProjectsAndIgnoresFolders)
{
    open();
    newProject();

    const auto folder = VeltraTest::freshFolder ("window-open");
    // The space gives the quotes a purpose, and the upper-case extension must be accepted like
    // vxp.
    const auto project = folder.getChildFile ("my card.VXP");
    ASSERT_TRUE (component().writeProjectFile (project));
    // With no canvas left, an image that appears later must come from openFile.
    component().closeProject();
    ASSERT_EQ (component().canvasImage(), nullptr);

    window->openFile (folder.getFullPathName());
    window->openFile ("\"" + folder.getFullPathName() + "\"");
    EXPECT_EQ (component().canvasImage(), nullptr);
    EXPECT_TRUE (dialogs->warnings.empty());

    window->openFile ("\"" + project.getFullPathName() + "\"");
    ASSERT_NE (component().canvasImage(), nullptr);
    // The stored path is the bare one, without the quotes given to openFile.
    EXPECT_EQ (component().getSettings().getValue ("ImagePath"), project.getFullPathName());
    EXPECT_TRUE (dialogs->warnings.empty());

    // A plain file that is not a project shows the wizard only without a document.
    const auto picture = folder.getChildFile ("photo.png");
    picture.replaceWithText ("x");
    // Hidden first, while the project is still open, so a wizard that shows afterwards can only
    // have been brought up by openFile.
    component().hideNewProjectWizard();
    window->openFile (picture.getFullPathName());
    EXPECT_FALSE (component().isNewProjectWizardShowing());
    component().closeProject();
    window->openFile (picture.getFullPathName());
    EXPECT_TRUE (component().isNewProjectWizardShowing());
}

TEST_F (MainWindowTest, TimersOfTheHubFireOnce)
{
    open();
    auto& main = component();

    main.startTimer (4242, 5);
    main.startTimer (GenericAppComponent::documentFocusTimer, 5);
    ASSERT_TRUE (runUntil ([&main] { return main.getTimerFireCount (4242) > 0
                                         && main.getTimerFireCount (GenericAppComponent::documentFocusTimer) > 0; }, 20000));
    runFor (300);   // time for a second firing, which must not come

    EXPECT_EQ (main.getTimerFireCount (4242), 1);
    EXPECT_FALSE (main.isTimerRunning (4242));
    EXPECT_EQ (main.getTimerFireCount (GenericAppComponent::documentFocusTimer), 1);

    // The start-up hand-off: 100 ms after the application has started.
    main.appHasStarted();
    // Checked before the message loop runs again, so the timer cannot have fired yet.
    EXPECT_TRUE (main.isTimerRunning (GenericAppComponent::appStartedTimer));
    ASSERT_TRUE (runUntil ([&main] { return main.getTimerFireCount (GenericAppComponent::appStartedTimer) > 0; }, 20000));
    runFor (300);
    EXPECT_EQ (main.getTimerFireCount (GenericAppComponent::appStartedTimer), 1);
    EXPECT_FALSE (main.isTimerRunning (GenericAppComponent::appStartedTimer));
}

TEST_F (MainWindowTest, ActivityOverlayAndMenuButtons)
{
    open();
    auto& main = component();

    main.hideActivity();
    EXPECT_EQ (main.getActivityOverlay(), nullptr);
    // Counted with no overlay, to prove at the end that hiding removes the child from the view and
    // does not just make it invisible.
    const auto viewChildren = window->getDocumentView()->getNumChildComponents();

    main.showActivity ("Loading", true, false);
    ASSERT_NE (main.getActivityOverlay(), nullptr);
    EXPECT_FALSE (main.getActivityOverlay()->isVisible());

    // Kept to show that later calls reuse the overlay and change its text, instead of adding
    // another.
    auto* overlay = main.getActivityOverlay();
    main.showActivity ("Saving Project...", false, true);
    EXPECT_EQ (main.getActivityOverlay(), overlay);
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_EQ (overlay->getParentComponent(), window->getDocumentView());
    EXPECT_EQ (overlay->getTitleLabel()->getText(), "Saving Project...");
    EXPECT_EQ (overlay->getBounds().getCentre(), window->getDocumentView()->getLocalBounds().getCentre());

    main.showActivity ("Rendering", true, true);
    EXPECT_EQ (main.getActivityOverlay(), overlay);
    EXPECT_EQ (overlay->getTitleLabel()->getText(), "Rendering");

    main.hideActivity();
    EXPECT_EQ (main.getActivityOverlay(), nullptr);
    EXPECT_EQ (window->getDocumentView()->getNumChildComponents(), viewChildren);

    // Without a document the buttons stay off; a lock keeps them off.
    main.enableMenuButtons();
    EXPECT_FALSE (main.areMenuButtonsEnabled());
    newProject();
    EXPECT_TRUE (main.areMenuButtonsEnabled()) << "a new document enables them";
    main.disableMenuButtons();
    // While locked, enabling has no effect; after unlocking, the test enables again before it
    // expects them on.
    main.setMenuButtonsLocked (true);
    main.enableMenuButtons();
    EXPECT_FALSE (main.areMenuButtonsEnabled());
    main.setMenuButtonsLocked (false);
    main.enableMenuButtons();
    EXPECT_TRUE (main.areMenuButtonsEnabled());

    // A modal child turns them off until the last one has gone.
    juce::Component first, second;
    KvWidgetHost::current()->enterModalComponent (&first, true);
    KvWidgetHost::current()->enterModalComponent (&second, false);
    EXPECT_FALSE (main.areMenuButtonsEnabled());
    // The first to enter leaves first, so it is not enough to look at the latest modal child: the
    // second still holds the buttons off.
    KvWidgetHost::current()->exitModalComponent (&first);
    EXPECT_FALSE (main.areMenuButtonsEnabled());
    KvWidgetHost::current()->exitModalComponent (&second);
    EXPECT_TRUE (main.areMenuButtonsEnabled());
    EXPECT_FALSE (main.alertSoundAllowed());
}

TEST_F (MainWindowTest, QuitAsksAboutUnsavedChangesAndCancelKeepsRunning)
{
    open();
    newProject();
    auto& main = component();
    const auto cache = KvSupportFolder::location().getChildFile (GenericAppComponent::comparisonCacheName);

    struct Case { ProjectDialogs::SaveAnswer answer; bool quits; bool saved; };
    const Case cases[] = {
        { ProjectDialogs::SaveAnswer::cancel, false, false },
        { ProjectDialogs::SaveAnswer::no,     true,  false },
        { ProjectDialogs::SaveAnswer::yes,    true,  true },
    };

    const auto folder = VeltraTest::freshFolder ("window-quit");

    for (const auto& c : cases)
    {
        // A file per answer, so a save in one round cannot pass for a save in another.
        const auto target = folder.getChildFile (juce::String ((int) c.answer) + ".vxp");
        dialogs->fileToSave = target;
        dialogs->saveAnswers.push_back (c.answer);
        main.setFreshProject (false);
        // Written anew each round, as a quit that goes through deletes it.
        cache.replaceWithText ("cached");
        const auto promptsBefore = dialogs->prompts;

        bool quit = false;
        main.confirmQuit ([&quit] { quit = true; });

        EXPECT_EQ (dialogs->prompts, promptsBefore + 1) << (int) c.answer;
        EXPECT_EQ (quit, c.quits) << (int) c.answer;
        EXPECT_EQ (cache.existsAsFile(), ! c.quits) << "the cache goes only when quitting";
        EXPECT_EQ (target.existsAsFile(), c.saved) << (int) c.answer;
    }

    // Nothing unsaved: no question.
    main.setFreshProject (true);
    bool quit = false;
    const auto promptsBefore = dialogs->prompts;
    // The answer queue is empty, so a question would be answered with cancel and quit would stay
    // false.
    main.confirmQuit ([&quit] { quit = true; });
    EXPECT_TRUE (quit);
    EXPECT_EQ (dialogs->prompts, promptsBefore);
}

TEST_F (MainWindowTest, ApplicationMakesOneComponentStartsItAndStoresTheFullScreenFlag)
{
    {
        VeltraStudioApp app;
        auto* first = app.createMainComponent();
        EXPECT_EQ (app.createMainComponent(), first);
        EXPECT_NE (dynamic_cast<VeltraStudioAppComponent*> (first), nullptr);
        // The test deletes the component here, and the application must notice: getMainComponent
        // gives null rather than the freed pointer.
        delete first;
        EXPECT_EQ (app.getMainComponent(), nullptr);
    }

    VeltraStudioApp app;
    // The qualified name calls the GenericApplication version directly, past any override in
    // VeltraStudioApp.
    app.GenericApplication::initialise ({});
    ASSERT_NE (app.getMainWindow(), nullptr);
    auto* main = dynamic_cast<VeltraStudioAppComponent*> (app.getMainComponent());
    ASSERT_NE (main, nullptr);
    EXPECT_EQ (&app.getMainWindow()->getMainComponent(), main);
    EXPECT_EQ (app.createMainComponent(), main);
    EXPECT_EQ (app.getMainWindow()->getName(), "Quor Veltra Studio");
    EXPECT_EQ (app.getNextCommandTarget(), main);

    // The initialise-complete message starts the component's deferred start-up.
    ASSERT_TRUE (runUntil ([main] { return main->getTimerFireCount (GenericAppComponent::appStartedTimer) == 1; }, 20000));
    EXPECT_EQ (GenericApplication::sharedOpenGLContext (false), nullptr) << "switched off for this run";

    auto recording = std::make_unique<RecordingDialogs>();
    // Kept before the move; the recorder must be in place before the quit question, or the
    // component's own dialogs would be asked.
    auto* answers = recording.get();
    main->setDialogs (std::move (recording));
    blankProject (*main);
    main->setFreshProject (false);

    // Cancel at the question: still running, flag written.
    answers->saveAnswers.push_back (ProjectDialogs::SaveAnswer::cancel);
    app.systemRequestedQuit();
    EXPECT_EQ (answers->prompts, 1);
    EXPECT_FALSE (main->isQuitPending());
    EXPECT_EQ (app.getMainComponent(), main);
    const auto stored = readSettings (userSettings());
    ASSERT_TRUE (stored.containsKey ("windowSavedStateFullScreen"));
    // The default is true, so false has to come from the file and not from a missing key.
    EXPECT_FALSE (stored.getBoolValue ("windowSavedStateFullScreen", true));

    // No JUCE start-up macro runs this application object, so the test must call shutdown itself.
    app.shutdown();
}

TEST_F (MainWindowTest, ScreenshotOfTheStartedWindow)
{
    open();
    newProject();
    window->setSize (1280, 800);
    auto& main = component();
    // A snapshot taken with a render or preview update pending could show an unfinished picture.
    ASSERT_TRUE (runUntil ([&main] { return ! main.isRenderPending() && ! main.isPreviewUpdatePending(); }, 20000));

    auto* view = window->getDocumentView();
    ASSERT_NE (view, nullptr);
    ASSERT_NE (view->getDocumentImage(), nullptr);
    EXPECT_EQ (view->getDocumentImage()->getWidth(), main.workingImage()->getWidth());

    // At scale 1 over the window's own bounds, a pixel of the picture is a point of the window;
    // inWindow below converts the children's coordinates to it.
    const auto picture = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
    keepShot (picture, "issue-22-main");

    // Grey main component right of the view, the dark menu bar above it, the view's ruler.
    const auto inWindow = [&] (juce::Component& c, juce::Point<int> p) { return window->getLocalPoint (&c, p); };
    const auto grey = inWindow (main, { main.getWidth() - 20, main.getHeight() / 2 });
    EXPECT_EQ (picture.getPixelAt (grey.x, grey.y).getARGB(), juce::Colour (120, 120, 120).getARGB());
    const auto bar = window->getMenuBar();
    ASSERT_NE (bar, nullptr);
    const auto barPoint = inWindow (*bar, { bar->getWidth() - 5, bar->getHeight() / 2 });
    EXPECT_EQ (picture.getPixelAt (barPoint.x, barPoint.y).getARGB(), juce::Colour (40, 40, 40).getARGB());
    const auto ruler = inWindow (*view, { view->getWidth() / 2, 1 });
    EXPECT_EQ (picture.getPixelAt (ruler.x, ruler.y).getARGB(), 0xFF202024u);
    const auto centre = inWindow (*view, view->getLocalBounds().getCentre());
    // Asks only that the grey behind the view is covered; the exact canvas colour is left open.
    EXPECT_NE (picture.getPixelAt (centre.x, centre.y).getARGB(), juce::Colour (120, 120, 120).getARGB()) << "the canvas";
}

// Lifts VELTRA_NO_OPENGL for its own run and sets it again at the end, since the application test
// above expects OpenGL to be off.
TEST_F (MainWindowTest, OpenGLIsAttachedAfterTheStartMessageAndDetachedWithTheWindow)
{
    // Needs a GL driver (Mesa under Xvfb); runs only when asked for.
    if (juce::SystemStats::getEnvironmentVariable ("VELTRA_TEST_OPENGL", {}).isEmpty())
        GTEST_SKIP() << "set VELTRA_TEST_OPENGL=1 to run";

    ::unsetenv ("VELTRA_NO_OPENGL");

    {
        VeltraStudioApp app;
        app.GenericApplication::initialise ({});
        auto* context = GenericApplication::sharedOpenGLContext (false);
        // A context may exist already, but it must not be attached before the message loop has
        // run.
        EXPECT_TRUE (context == nullptr || ! context->isAttached()) << "never during initialise";

        ASSERT_TRUE (runUntil ([] { auto* c = GenericApplication::sharedOpenGLContext (false);
                                    return c != nullptr && c->isAttached(); }, 20000));
        EXPECT_EQ (GenericApplication::sharedOpenGLContext (false)->getTargetComponent(), app.getMainWindow());
        runFor (300);
        app.shutdown();
    }

    // Checked after the block, when the application object has been destroyed as well as shut
    // down.
    EXPECT_EQ (GenericApplication::sharedOpenGLContext (false), nullptr) << "released with the application";
    ::setenv ("VELTRA_NO_OPENGL", "1", 1);
}
