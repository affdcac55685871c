/*
 * Checks that the save panel keeps the file name, the format menu and the written file's extension
 * in step. A name given at the start picks the format, and a choice in the menu rewrites the name
 * and filters the file list. URL then joins the folder, the typed name and, where needed, the
 * format's extension. In the menu, 1 is JPEG, 2 is JPEG2000, 3 is PNG and 4 is TIFF. The last test
 * changes formats and closes panels while the folder is still being scanned.
 */
#include "platform/ui/ImageSavePanel.h"

#include <gtest/gtest.h>

TEST (ImageSavePanel, TheNameChoosesTheFormatAndTheFormatRewritesTheName)
{
    struct Case { const char* given; KvImageFormat format; const char* shown; bool quality; };
    // Case is ignored, and .tif is shown as .tiff. An extension that stands for none of the
    // formats falls back to JPEG and is replaced, while a name without one also means JPEG but
    // stays as it is. Only the two JPEG formats show the quality controls.
    const Case cases[] = {
        { "Picture.tif", KvImageFormat::tiff, "Picture.tiff", false },
        { "Picture.TIFF", KvImageFormat::tiff, "Picture.tiff", false },
        { "Picture.bmp", KvImageFormat::jpeg, "Picture.jpg", true },
        { "Picture.PNG", KvImageFormat::png, "Picture.png", false },
        { "Picture.jp2", KvImageFormat::jpeg2000, "Picture.jp2", true },
        { "Picture", KvImageFormat::jpeg, "Picture", true },
    };
    for (const auto& c : cases)
    {
        ImageSavePanel panel;
        panel.setNameFieldStringValue (c.given);
        // The format is known as soon as the name is set; the name shown is tidied by the
        // configureSavePanel call after it.
        EXPECT_EQ (panel.imageType(), c.format) << c.given;
        panel.configureSavePanel();
        EXPECT_EQ (panel.getNameFieldText(), juce::String (c.shown)) << c.given;
        EXPECT_EQ (panel.qualityControlsShown(), c.quality) << c.given;
    }
}

TEST (ImageSavePanel, ChoosingFormatsKeepsTheSliderAndTheLabels)
{
    ImageSavePanel panel;
    panel.setNameFieldStringValue ("Picture.jpg");
    panel.configureSavePanel();
    EXPECT_EQ (panel.bestLabelText(), "Best");
    // The slider runs from 0 to 100 and the quality from 0 to 1, so 35 has to come back as 0.35
    // after the visits to JPEG2000 and PNG below.
    panel.qualitySlider().setValue (35.0);

    // The synchronous notification runs the panel's handler before the call returns, so the checks
    // can follow without a message loop.
    panel.formatPopUp().setSelectedId (2, juce::sendNotificationSync);   // JPEG2000
    EXPECT_EQ (panel.getNameFieldText(), "Picture.jp2");
    EXPECT_EQ (panel.bestLabelText(), "Lossless");
    EXPECT_EQ (panel.allowedFileType(), "jp2");

    panel.formatPopUp().setSelectedId (3, juce::sendNotificationSync);   // PNG
    EXPECT_FALSE (panel.qualityControlsShown());
    EXPECT_EQ (panel.getImageProperties().format, KvImageFormat::png);

    panel.formatPopUp().setSelectedId (1, juce::sendNotificationSync);   // JPEG
    EXPECT_TRUE (panel.qualityControlsShown());
    EXPECT_EQ (panel.bestLabelText(), "Best");
    EXPECT_FLOAT_EQ (panel.getImageProperties().quality, 0.35f);

    panel.qualitySlider().setValue (0.0);
    EXPECT_FLOAT_EQ (panel.getImageProperties().quality, 0.0f);
    panel.qualitySlider().setValue (100.0);
    EXPECT_FLOAT_EQ (panel.getImageProperties().quality, 1.0f);
    EXPECT_EQ (panel.getImageProperties().tiffCompression, 5);
}

TEST (ImageSavePanel, TheFolderIsKeptWithTheName)
{
    ImageSavePanel panel;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // The name is set before the folder, so choosing the folder must not lose it.
    panel.setNameFieldStringValue ("card.png");
    panel.setDirectoryURL (folder);
    EXPECT_EQ (panel.URL(), folder.getChildFile ("card.png"));
}

TEST (ImageSavePanel, TheChosenFileCarriesTheChosenFormatsExtension)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    struct Case { int formatId; const char* typed; const char* written; };
    // An extension that fits the chosen format stays as typed, .jpeg and .tif included. One that
    // belongs to another format is replaced: "Box.PNG" saved as JPEG2000 becomes "Box.jp2".
    const Case cases[] = {
        { 3, "Box.jpg",  "Box.png" },      // PNG chosen, then a JPEG name typed
        { 3, "Box",      "Box.png" },
        { 3, "Box.png",  "Box.png" },
        { 1, "Box.jpeg", "Box.jpeg" },
        { 1, "Box.bmp",  "Box.bmp.jpg" },  // not a picture extension: kept, the format's added
        { 2, "Box.PNG",  "Box.jp2" },
        { 4, "Box.tif",  "Box.tif" },
    };

    for (const auto& c : cases)
    {
        ImageSavePanel panel;
        panel.setDirectoryURL (folder);
        panel.setNameFieldStringValue ("Picture.jpg");
        panel.configureSavePanel();
        panel.formatPopUp().setSelectedId (c.formatId, juce::sendNotificationSync);
        ASSERT_NE (panel.getNameField(), nullptr);
        // Passing true makes the field report the change, as it does when someone types.
        panel.getNameField()->setText (c.typed, true);

        // The typed text is left alone; the extension is only settled when URL is asked for.
        EXPECT_EQ (panel.getNameFieldText(), juce::String (c.typed)) << "the name shown is the name typed";
        EXPECT_EQ (panel.URL(), folder.getChildFile (c.written)) << c.typed << " as format " << c.formatId;
    }
}

namespace
{
    // Searches the children depth first and returns the first file list, or null when there is
    // none. The list belongs to the browser inside the panel, so the pointer is only good while
    // the panel lives.
    juce::DirectoryContentsList* fileList (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            // The display class is not itself a Component, so a dynamic cast is needed to reach it
            // from the child.
            if (auto* display = dynamic_cast<juce::DirectoryContentsDisplayComponent*> (child))
                return &display->directoryContentsList;
            if (auto* found = fileList (*child))
                return found;
        }
        return nullptr;
    }

    // Waits for the scan to end, but for 20 seconds at most. After that it returns the count so
    // far, so a stuck scan shows up as a wrong number and not as a test that hangs.
    int listedOnceScanned (const juce::DirectoryContentsList& list)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;
        while (list.isStillLoading() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (5);
        return list.getNumFiles();
    }
}

// The browser scans its folder on another thread while the format changes and the panel closes.
TEST (ImageSavePanel, TheListFollowsTheFormatWhileTheFolderIsBeingScanned)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("image-save-scan", "");
    ASSERT_TRUE (folder.createDirectory());
    // Makes 800 files, 400 of each kind, so a scan has real work to do and a filter that lets both
    // kinds through would show.
    for (int i = 0; i < 400; ++i)
    {
        folder.getChildFile ("p" + juce::String (i) + ".png").create();
        folder.getChildFile ("j" + juce::String (i) + ".jpg").create();
    }

    // Each panel is destroyed at the end of its round, possibly in the middle of a scan. Rounds 0,
    // 3, 6 and 9 close on PNG and the others on JPEG.
    for (int round = 0; round < 10; ++round)
    {
        ImageSavePanel panel;
        panel.setDirectoryURL (folder);
        panel.formatPopUp().setSelectedId (3, juce::sendNotificationSync);   // PNG
        panel.formatPopUp().setSelectedId (1, juce::sendNotificationSync);   // JPEG
        if (round % 3 == 0)
            panel.formatPopUp().setSelectedId (3, juce::sendNotificationSync);
    }

    ImageSavePanel panel;
    panel.setDirectoryURL (folder);
    // The list is looked up once and used across three format changes, so the panel has to keep
    // the same list and only refilter it.
    auto* list = fileList (panel);
    ASSERT_NE (list, nullptr);
    panel.formatPopUp().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (listedOnceScanned (*list), 400) << "only the PNG files";
    panel.formatPopUp().setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (listedOnceScanned (*list), 0) << "no TIFF files";
    panel.formatPopUp().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (listedOnceScanned (*list), 400) << "only the JPEG files";

    folder.deleteRecursively();
}
