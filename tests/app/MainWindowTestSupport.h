#pragma once

#include <gtest/gtest.h>

#include "app/ProjectTestSupport.h"
#include "app/QuorMainWindow.h"
#include "foundation/KvSupportFolder.h"
#include "layers/VeltraCanvasRule.h"
#include "presets/bar/PresetManager.h"
#include "widgets/WidgetTestSupport.h"

#include <cstdlib>
#include <functional>

/** The main window on fresh settings files, as the window tests open it. */
namespace AppWindowTest
{
    using WidgetTest::keepShot;

    inline juce::File userSettings()     { return KvSupportFolder::location().getChildFile ("Quor Veltra Studio.plist"); }
    inline juce::File layerSettings()    { return KvSupportFolder::location().getChildFile ("Quor Veltra Studio_DefaultLayerSettings.plist"); }

    inline KvPropertySet readSettings (const juce::File& file)
    {
        KvPropertySet set;
        if (auto xml = KvPropertySet::parseXmlText (file.loadFileAsString()))
            set.restoreFromXml (*xml);
        return set;
    }

    inline void runFor (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** True in the child that runUnderWindowManager starts. */
    inline bool runningInsideWindowManagerChild()
    {
        return juce::SystemStats::getEnvironmentVariable ("VELTRA_WM_CHILD", {}) == "1";
    }

    /** Under a window manager, lets the framework read X events that a round trip left
        queued inside the X library. */
    void wakeWindowSystem();

    /** True once the condition has held. Conditions that ask the X server can change
        from one question to the next while the window manager works: the answer seen is
        the one given, not a second one asked afterwards. */
    inline bool runUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        for (;;)
        {
            if (condition())
                return true;

            if (juce::Time::getMillisecondCounter() >= end)
                return false;

            // Elsewhere the tests keep the framework's own pace, which the focus tests rely on.
            if (runningInsideWindowManagerChild())
                wakeWindowSystem();

            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
    }

    /** Whether the start-up slides have ended where the layout rests: the effect panel at
        the right edge, the preset bar (where there is one) on the bottom edge, no slide
        pending. Before start-up the panel stands beyond the edge, so this is false then. */
    inline bool startUpSlidesEnded (VeltraStudioAppComponent& app)
    {
        auto* panel = app.getEffectPanel();
        auto* bar = app.getPresetManager();
        return panel != nullptr && panel->getRight() == app.getWidth() && ! app.isEffectPanelSliding()
            && (bar == nullptr || (! bar->isTimerRunning (PresetManager::slideInTimer)
                                   && ! bar->isTimerRunning (PresetManager::slideOutTimer)
                                   && bar->animatedComponent()->getBottom() == app.getHeight()));
    }

    /** The first window other than the main one that shows (a pop-up menu), pictured with
        where it stands relative to the main window; false while none shows. Windows no
        taller than minimumHeight (tooltips) are passed over. */
    inline bool takeMenuPicture (juce::Component& mainWindow, juce::Image& picture, juce::Point<int>& where,
                                 int minimumHeight = 20)
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* menu = desktop.getComponent (i); menu != &mainWindow && menu->isShowing() && menu->getHeight() > minimumHeight)
            {
                picture = menu->createComponentSnapshot (menu->getLocalBounds());
                where = menu->getScreenPosition() - mainWindow.getScreenPosition();
                return true;
            }

        return false;
    }

    inline juce::String findProgram (const juce::String& name)
    {
        for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"), ":", {}))
        {
            const auto candidate = juce::File (folder).getChildFile (name);
            if (folder.isNotEmpty() && candidate.existsAsFile())
                return candidate.getFullPathName();
        }
        return {};
    }

    /** Why a test cannot run under a window manager here, or empty when it can. */
    inline juce::String windowManagerMissing()
    {
        if (findProgram ("openbox").isEmpty())
            return "openbox is not installed (scripts/install-deps installs it): the case needs a window manager";
        if (findProgram ("xvfb-run").isEmpty())
            return "xvfb-run is not installed";
        return {};
    }

    /** Runs one (disabled) test of this program on a display of its own where openbox
        frames the windows, and expects it to pass. */
    inline void runUnderWindowManager (const juce::String& testName)
    {
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
        const auto script = "\"$1\" --sm-disable >/dev/null 2>&1 & wm=$!; shift; "
                            "VELTRA_WM_CHILD=1 \"$@\"; rc=$?; kill $wm 2>/dev/null; wait $wm 2>/dev/null; exit $rc";

        juce::ChildProcess child;
        ASSERT_TRUE (child.start (juce::StringArray { findProgram ("xvfb-run"), "-a", "-s", "-screen 0 1920x1080x24", "sh", "-c",
                                                      script, "sh", findProgram ("openbox"), self,
                                                      "--gtest_also_run_disabled_tests", "--gtest_filter=" + testName }));
        const auto output = child.readAllProcessOutput();
        EXPECT_TRUE (child.waitForProcessToFinish (600000));
        EXPECT_EQ (child.getExitCode(), 0u) << output;
        EXPECT_TRUE (output.contains ("[  PASSED  ] 1 test")) << output;
    }

    /** Drops files on the window where the user would, through the window's peer: on the
        component given, or else in the middle of the window. */
    inline bool dropOnWindow (QuorMainWindow& window, const juce::StringArray& files, juce::Component* onto = nullptr)
    {
        auto* peer = window.getPeer();
        if (peer == nullptr)
            return false;

        juce::ComponentPeer::DragInfo info;
        info.files = files;
        info.position = onto != nullptr ? window.getLocalPoint (onto, onto->getLocalBounds().getCentre())
                                        : window.getLocalBounds().getCentre();
        peer->handleDragMove (info);
        return peer->handleDragDrop (info);
    }

    /** A blank A4 landscape project. */
    inline void blankProject (VeltraStudioAppComponent& component)
    {
        makeBlankProject (component, VeltraDocument());
        ASSERT_NE (component.canvasImage(), nullptr);
    }

    /** A window on fresh settings files, without OpenGL, with recording dialogs. */
    class MainWindowTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ::setenv ("VELTRA_NO_OPENGL", "1", 1);
            userSettings().deleteFile();
            layerSettings().deleteFile();
            QuorMainWindow::setStateSaveDelay (10000);
        }

        void TearDown() override
        {
            window.reset();
            QuorMainWindow::setStateSaveDelay (10000);
        }

        void open()
        {
            window = std::make_unique<QuorMainWindow>();
            auto recording = std::make_unique<RecordingDialogs>();
            dialogs = recording.get();
            component().setDialogs (std::move (recording));
        }

        VeltraStudioAppComponent& component()
        {
            return dynamic_cast<VeltraStudioAppComponent&> (window->getMainComponent());
        }

        void newProject()   { blankProject (component()); }

        std::unique_ptr<QuorMainWindow> window;
        RecordingDialogs* dialogs = nullptr;
    };
}
