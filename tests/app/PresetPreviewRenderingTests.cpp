/*
 * Checks the background rendering of preset pictures, driven through the app component with a list
 * of the test's own presets. Each test writes presets, rebuilds the list so that it has buttons
 * for them, starts the rendering directly or through its timer callback, and runs the message loop
 * until the awaited state is reached. The component holds only a plain pointer to the list, so the
 * fixture stops the rendering and clears that pointer before the list is destroyed. The checks
 * cover what is delivered, what stays untouched, and which calls must have ended the thread by the
 * time they return.
 */
#include "app/MainWindowTestSupport.h"

#include "foundation/KvImageRgbaBytes.h"
#include "layers/LayerManager.h"
#include "presets/RenderPresetImagePreviewsThread.h"
#include "presets/lists/PresetImageList.h"

using namespace AppWindowTest;

namespace
{
    /** A list of the test's own preset folder. */
    class FolderList final : public PresetImageListCategory
    {
    public:
        explicit FolderList (juce::File folderToList) : PresetImageListCategory ("presetImageList"), listed (std::move (folderToList)) {}

        juce::String getPresetFolder (const juce::String&) override         { return listed.getFullPathName() + "/"; }
        // The fixture never creates this subfolder, so no layer presets are added to the files of
        // the listed folder.
        juce::String getLayerPresetFolder (const juce::String&) override    { return listed.getChildFile ("none").getFullPathName() + "/"; }

        juce::File listed;
    };

    /** The product component with a preset list standing in for the preset bar's. */
    class PreviewTestApp final : public VeltraStudioAppComponent
    {
    public:
        PreviewTestApp (std::unique_ptr<ProjectDialogs> dialogs, const juce::File& settings, const juce::File& presets)
            : VeltraStudioAppComponent (std::move (dialogs), settings), presetFolder (presets)
        {
            // Replaced by a function that returns an empty array, so no factory group names reach
            // the test.
            factoryPresetPack.groupNames = [] { return juce::StringArray(); };
        }

        juce::File presetSaveFolder() const override        { return presetFolder; }
        PresetImageList* presetPreviewList() const override { return list; }
        bool rendersPresetPreviews() const override         { return true; }

        void presetPreviewRendered (const juce::String& path, KvImageRgbaBytes* picture) override
        {
            // Paths are kept in order of arrival and repeats are kept too, so a preset rendered
            // twice would show up as an extra entry.
            delivered.add (path);
            VeltraStudioAppComponent::presetPreviewRendered (path, picture);
        }

        juce::File presetFolder;
        // Not owned. It is null until the fixture sets it, and null again before the list goes.
        PresetImageList* list = nullptr;
        juce::StringArray delivered;
    };
}

class PresetPreviewRendering : public ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        presets = folder.getChildFile ("presets");
        presets.createDirectory();
        auto recording = std::make_unique<RecordingDialogs>();
        app = std::make_unique<PreviewTestApp> (std::move (recording), folder.getChildFile ("Settings.xml"), presets);
        app->initialiseHostSession();
        newProject (200.0, 100.0);
        settle();

        list = std::make_unique<FolderList> (presets);
        list->setSize (800, 152);
        product().list = list.get();
    }

    void TearDown() override
    {
        // Stopping comes first, because the rendering may still use the list that the next two
        // lines detach and destroy.
        app->stopPresetPreviewRendering();
        product().list = nullptr;
        list.reset();
        ProjectTest::TearDown();
    }

    // The cast holds because SetUp puts a PreviewTestApp into app.
    PreviewTestApp& product()   { return static_cast<PreviewTestApp&> (*app); }
    int layerCount() const      { return app->getLayerManager().getNumLayers(); }

    void settle()
    {
        EXPECT_TRUE (runUntil ([this] { return ! app->isRenderPending(); }, 10000));
    }

    /** Presets of the current stack under the names. */
    void savePresets (const juce::StringArray& names)
    {
        for (const auto& name : names)
            ASSERT_TRUE (app->writePreset (name, false)) << name;
    }

    juce::File presets;
    std::unique_ptr<FolderList> list;
};

TEST_F (PresetPreviewRendering, RendersThePresetsWithoutAPictureOffTheMessageThreadAndTouchesNothingElse)
{
    addDesignLayer (2);
    settle();
    savePresets ({ "Alder", "Birch", "Cedar" });
    list->rebuild();
    ASSERT_EQ (list->getButtons().size(), 3);

    KvImageRgbaBytes cached (20, 20);
    // Birch has its picture before the rendering starts, so of the three presets only two are left
    // to render.
    list->setRenderedPicture (presets.getChildFile ("Birch.pre").getFullPathName(), &cached);

    const auto undoPosition = app->getUndoStore().getCurrentPosition();
    const auto undoLast = app->getUndoStore().getLastPosition();
    const auto layers = layerCount();

    app->presetPreviewTimerFired();
    ASSERT_NE (app->getPresetPreviewThread(), nullptr);
    ASSERT_TRUE (runUntil ([this] { return product().delivered.size() == 2; }, 60000));

    const juce::StringArray expected { presets.getChildFile ("Alder.pre").getFullPathName(),
                                       presets.getChildFile ("Cedar.pre").getFullPathName() };
    EXPECT_EQ (product().delivered, expected);
    // One picture was set by hand and two were rendered: 1 + 2 = 3.
    EXPECT_EQ (list->getRenderedPictures().size(), 3u);
    EXPECT_EQ (app->getUndoStore().getCurrentPosition(), undoPosition);
    EXPECT_EQ (app->getUndoStore().getLastPosition(), undoLast);
    EXPECT_EQ (layerCount(), layers);
    EXPECT_FALSE (app->isRenderPending());
}

TEST_F (PresetPreviewRendering, WaitsForABusyRenderRatherThanDroppingThePreviews)
{
    addDesignLayer (1);
    settle();
    savePresets ({ "Alder" });
    list->rebuild();

    app->refreshWholePreview();
    ASSERT_TRUE (app->isRenderPending());
    // The message loop has not run since the refresh, so the render is still pending when the
    // callback is reached.
    app->presetPreviewTimerFired();
    EXPECT_EQ (app->getPresetPreviewThread(), nullptr);
    // The timer that is still running is what brings the later attempt, which the next wait looks
    // for.
    EXPECT_TRUE (app->isTimerRunning (GenericAppComponentLayers::presetPreviewTimer));
    EXPECT_TRUE (runUntil ([this] { return app->getPresetPreviewThread() != nullptr; }, 10000));
    app->stopPresetPreviewRendering();
}

TEST_F (PresetPreviewRendering, AnythingThatReplacesTheStackJoinsTheRenderFirst)
{
    addDesignLayer (2);
    settle();
    savePresets ({ "A1", "A2", "A3", "A4", "A5", "A6" });
    const auto project = folder.getChildFile ("Saved.vxp");
    ASSERT_TRUE (app->writeProjectFile (project));

    struct Case
    {
        const char* what;
        int action;
    };

    const Case cases[] = { { "undo", 0 }, { "redo", 1 }, { "open project", 2 }, { "new document", 3 }, { "close project", 4 } };

    for (const auto& c : cases)
    {
        // The previous action may have left a stack with no effect layer, so the document is built
        // again before the next round.
        if (app->getLayerManager().getFirstEffectLayer() == nullptr)
        {
            newProject (200.0, 100.0);
            addDesignLayer (2);
        }

        settle();
        list->rebuild();
        app->startPresetPreviewRendering();
        ASSERT_NE (app->getPresetPreviewThread(), nullptr) << c.what;

        switch (c.action)
        {
            case 0:  app->undo(); break;
            case 1:  app->redo(); break;
            case 2:  app->readProject (project); break;
            case 3:  newProject (200.0, 100.0); break;
            default: app->closeProject(); break;
        }

        // A thread still present here could be reading a stack that the action has just replaced.
        EXPECT_EQ (app->getPresetPreviewThread(), nullptr) << c.what;
        runFor (20);
    }

    // A save stops it too, before it writes.
    newProject (200.0, 100.0);
    addDesignLayer (1);
    settle();
    app->startPresetPreviewRendering();
    ASSERT_TRUE (app->writePreset ("A7", false));
    EXPECT_EQ (app->getPresetPreviewThread(), nullptr);
}
