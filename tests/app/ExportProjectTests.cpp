#include "app/ProjectTestSupport.h"

#include "export/VeltraSvgExportDialog.h"
#include "export/VeltraSvgExportOptions.h"
#include "export/VeltraSvgExporter.h"
#include "layers/LayerManager.h"
#include "widgets/WidgetTestSupport.h"

namespace
{
    struct ExportProjectTest : public ProjectTest
    {
        void SetUp() override
        {
            ProjectTest::SetUp();
            app->exportPictureSize = 64;
            app->exportFinished = [this] (bool written) { results.push_back (written); };
        }

        VeltraSvgExportDialog& openDialog()
        {
            app->startExportProject();
            auto* dialog = app->getExportDialog();
            EXPECT_NE (dialog, nullptr);
            return *dialog;
        }

        std::vector<bool> results;
    };
}

TEST_F (ExportProjectTest, ExportSavesTheOptionsThenWritesTheChosenFolder)
{
    newProject();
    addDesignLayer (3);
    addDesignLayer (5);

    auto& dialog = openDialog();
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_TRUE (app->isModalActive());
    EXPECT_EQ (dialog.getParentComponent(), app.get());
    EXPECT_EQ (dialog.getPlan().sheetCount, 2);

    // A second click while the dialog is up opens nothing new.
    app->exportProject();
    EXPECT_EQ (app->getExportDialog(), &dialog);

    // "Lamp.svg" names the folder "Lamp".
    dialogs->folderToSave = folder.getChildFile ("Out").getChildFile ("Lamp.svg");
    ASSERT_TRUE (folder.getChildFile ("Out").createDirectory());
    dialog.getStyleBox().setSelectedId (VeltraSvgExportOptions::styleLightbox + 1, juce::sendNotificationSync);
    WidgetTest::clickButton (dialog.getExportButton());

    ASSERT_EQ (results, std::vector<bool> { true }) << warningTexts();
    EXPECT_FALSE (app->getExportDialog()->isVisible());
    EXPECT_FALSE (app->isModalActive());

    ASSERT_EQ (dialogs->choosers.size(), 1u);
    EXPECT_EQ (dialogs->choosers[0].title, "Export Project Folder");
    EXPECT_EQ (dialogs->proposedSaveFiles[0].getFileName(), "Veltra");

    const auto lamp = folder.getChildFile ("Out/Lamp");
    EXPECT_TRUE (lamp.getChildFile ("SVG Files/Lamp.svg").existsAsFile());
    EXPECT_TRUE (lamp.getChildFile ("Lamp Assembly Instructions.txt").existsAsFile());
    EXPECT_TRUE (lamp.getChildFile ("Lamp Preview.png").existsAsFile());
    EXPECT_TRUE (lamp.getChildFile ("Lamp Assembled.png").existsAsFile());
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (lamp.getChildFile ("Lamp Pieces - Layers.jpg")).isValid());
    EXPECT_FALSE (folder.getChildFile ("Out/Lamp.svg").exists());
    EXPECT_EQ (app->getSettings().getValue ("LastDirectoryForSave"), folder.getChildFile ("Out").getFullPathName());
    EXPECT_TRUE (app->getSettings().containsKey ("VeltraSvgStyle"));
}

TEST_F (ExportProjectTest, TheOptionsAreKeptWhenTheChooserIsCancelledAndNothingIsWritten)
{
    newProject();
    addDesignLayer (3);
    app->getSettings().setValue ("LastDirectoryForSave", "/nowhere");

    auto& dialog = openDialog();
    dialog.getStyleBox().setSelectedId (VeltraSvgExportOptions::styleSticker + 1, juce::sendNotificationSync);
    EXPECT_EQ (dialog.getOptions().style, VeltraSvgExportOptions::styleSticker);

    dialogs->folderToSave = juce::File();
    WidgetTest::clickButton (dialog.getExportButton());

    EXPECT_TRUE (results.empty());
    EXPECT_EQ (app->getSettings().getIntValue ("VeltraSvgStyle"), VeltraSvgExportOptions::styleSticker);
    EXPECT_EQ (app->getSettings().getValue ("LastDirectoryForSave"), "/nowhere");

    // Cancel saves nothing.
    app->getSettings().setValue ("VeltraSvgStyle", 0);
    auto& again = openDialog();
    again.getStyleBox().setSelectedId (VeltraSvgExportOptions::styleMagnet + 1, juce::sendNotificationSync);
    again.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (again.isVisible());
    EXPECT_EQ (app->getSettings().getIntValue ("VeltraSvgStyle"), 0);
}

TEST_F (ExportProjectTest, WhatCannotBeExportedIsSaidAndTheLastFolderStays)
{
    // Without a project nothing opens.
    app->startExportProject();
    EXPECT_EQ (app->getExportDialog(), nullptr);

    newProject();
    auto& sheet = addDesignLayer (3);
    app->getSettings().setValue ("LastDirectoryForSave", "/nowhere");

    // A sheet saved after a failed build stops the command before the dialog.
    {
        KvPropertySet set;
        sheet.saveSettings (set, {});
        const auto kept = set;
        set.setString ("DesignError", "broken");
        sheet.loadSettings (set, {});

        app->startExportProject();
        EXPECT_EQ (app->getExportDialog(), nullptr);
        ASSERT_EQ (dialogs->warnings.size(), 1u);
        EXPECT_EQ (dialogs->warnings[0].title, "Design Sheet");
        EXPECT_TRUE (dialogs->warnings[0].message.contains ("could not build")) << dialogs->warnings[0].message;
        sheet.loadSettings (kept, {});
    }

    // A file where the folder would go: nothing is written, and the user is told.
    const auto blocked = folder.getChildFile ("Lamp");
    ASSERT_TRUE (blocked.replaceWithText ("mine"));
    VeltraSvgExportOptions options;
    EXPECT_FALSE (app->writeExportFolder (blocked, options));
    EXPECT_EQ (blocked.loadFileAsString(), "mine");
    ASSERT_FALSE (dialogs->warnings.empty());
    EXPECT_EQ (dialogs->warnings.back().title, "Export Project");
    EXPECT_TRUE (dialogs->warnings.back().message.startsWith (VeltraSvgExporter::writeFailedMessage));
    EXPECT_EQ (app->getSettings().getValue ("LastDirectoryForSave"), "/nowhere");
}
