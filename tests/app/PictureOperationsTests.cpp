/*
 * Tests saving, opening and handing back pictures through the whole app, with the picture dialogs
 * replaced by a fake that answers at once. A test sets the answers in the fake, calls the app, and
 * then reads back the written files, the settings, the recorded warnings or the count of quits. An
 * ordinary save may still be writing when saveImage returns, so waitForPictureWrites comes before
 * the look at the file. The host tests fill in the session's fields by hand and check the results
 * straight after saveImage.
 */
#include "app/ProjectTestSupport.h"

#include "foundation/KvImageFileLoading.h"
#include "layers/LayerManager.h"
#include "layers/VeltraCanvasRule.h"
#include "platform/KvImageDestination.h"
#include "widgets/WidgetTestSupport.h"

namespace
{
    /** Answers the picture dialogs from fields and records what was asked. */
    struct RecordingPictureDialogs : public PictureDialogs
    {
        void chooseImageFile (juce::PropertySet&, std::function<void (const juce::File&)> chosen) override
        {
            chosen (imageToOpen);
        }

        void choosePictureDestination (const juce::File& startFolder, const juce::String& suggestedName,
                                       std::function<void (const juce::File&, const KvImageWriteProperties&)> chosen) override
        {
            startFolders.push_back (startFolder);
            suggestedNames.add (suggestedName);
            chosen (saveAs, properties);
        }

        void choosePrinter (const juce::StringArray&, const juce::String&, std::function<void (const juce::String&)> chosen) override
        {
            chosen ({});
        }

        // Answers handed out by the dialogs; a default-constructed File plays the cancelled
        // dialog.
        juce::File imageToOpen, saveAs;
        KvImageWriteProperties properties;
        std::vector<juce::File> startFolders;
        juce::StringArray suggestedNames;
    };

    struct PictureOperations : public ProjectTest
    {
        void SetUp() override
        {
            ProjectTest::SetUp();
            auto recording = std::make_unique<RecordingPictureDialogs>();
            // The plain pointer is taken before the move, because the unique_ptr is handed to app
            // on the next line and is empty afterwards.
            pictures = recording.get();
            app->setPictureDialogs (std::move (recording));
            // Counts the quits that follow a returned picture in place of carrying them out.
            app->quitAfterHostReturn = [this] { ++quits; };
        }

        /** A transparent square in the middle of the canvas, seen through a hidden stack. */
        void punchHole (bool hideLayers = true)
        {
            // Clears columns and rows 100 to 199, so the point 150, 150 that the tests sample lies
            // 50 pixels inside the edge. The canvas has to be at least 200 pixels each way to hold
            // the whole square.
            auto* canvas = app->canvasImage();
            for (int y = 100; y < 200; ++y)
                for (int x = 100; x < 200; ++x)
                    canvas->setPixel (x, y, 0);

            // Starts at 1 to leave the bottom layer, the canvas picture, as it is. The others are
            // set either way: punchHole() hides them so the hole shows through, punchHole (false)
            // makes them visible so the hole is covered.
            const auto layers = app->getLayerManager().getLayers();
            for (size_t i = 1; i < layers.size(); ++i)
                layers[i]->setVisible (! hideLayers);
        }

        RecordingPictureDialogs* pictures = nullptr;
        int quits = 0;
    };

    std::array<int, 4> argbAt (const KvImageRgbaBytes& image, int x, int y)
    {
        // Four bytes per pixel; the first is alpha, which is why the tests look at element 0 for
        // transparency. For x = 150 the pixel starts 600 bytes into the row.
        const auto* p = image.rowPointer (y) + x * 4;
        return { p[0], p[1], p[2], p[3] };
    }

    std::vector<std::uint8_t> bytesOf (const juce::File& file)
    {
        // A file that cannot be read gives an empty vector, since the block then stays empty.
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        const auto* data = static_cast<const std::uint8_t*> (block.getData());
        return { data, data + block.getSize() };
    }
}

TEST_F (PictureOperations, SavedPicturesCarryTheDocumentsResolutionAndJpegGetsWhiteBehind)
{
    // At 150 pixels per inch, 297 / 25.4 * 150 = 1753.9 and 210 / 25.4 * 150 = 1240.2, which gives
    // the 1754 x 1240 expected below.
    newProject (297.0, 210.0);
    punchHole();

    struct Case { const char* name; KvImageFormat format; bool transparentHole; };
    const Case cases[] = { { "card.jpg", KvImageFormat::jpeg, false }, { "card.png", KvImageFormat::png, true },
                           { "card.tiff", KvImageFormat::tiff, true } };
    for (const auto& c : cases)
    {
        pictures->saveAs = folder.getChildFile (c.name);
        pictures->properties.format = c.format;
        // Full quality, and a sample point deep inside a flat square, keep JPEG compression from
        // shifting the white that is compared exactly below.
        pictures->properties.quality = 1.0f;
        app->saveImage();
        app->waitForPictureWrites();

        KvImageFileInfo info;
        const auto saved = loadImageFileRgba (pictures->saveAs, &info);
        ASSERT_TRUE (saved) << c.name;
        EXPECT_EQ (saved->getWidth(), 1754) << c.name;
        EXPECT_EQ (saved->getHeight(), 1240) << c.name;
        // The tolerance leaves room for rounding in the formats: PNG stores whole pixels per
        // metre, so 150 ppi becomes 5906 per metre, which reads back as 150.012.
        EXPECT_NEAR (info.ppiX, 150.0, 0.02) << c.name;
        const auto hole = argbAt (*saved, 150, 150);
        if (c.transparentHole)
            EXPECT_EQ (hole[0], 0) << c.name;
        else
            EXPECT_EQ (hole, (std::array<int, 4> { 255, 255, 255, 255 })) << c.name;
    }
    EXPECT_EQ (app->getSettings().getValue ("LastDirectoryForSave"), folder.getFullPathName());
    EXPECT_EQ (pictures->startFolders.back(), folder);
    EXPECT_TRUE (dialogs->warnings.empty());
}

TEST_F (PictureOperations, TheSavePanelSuggestsThePicturesNameAndFormat)
{
    newProject (297.0, 210.0);
    // Takes what follows the first " - " and strips trailing spaces and asterisks, so a title
    // ending in "Untitled *" gives "Untitled". Without the separator the result is empty, which
    // the assertion catches.
    const auto documentName = app->getWindowTitle().fromFirstOccurrenceOf (" - ", false, false).trimCharactersAtEnd (" *");
    ASSERT_TRUE (documentName.isNotEmpty()) << app->getWindowTitle();

    struct Case { juce::String imagePath; bool seeThrough; juce::String suggested; };
    // A remembered picture keeps its name and extension, letter case included. With no path, or
    // with a project's .vxp, the extension follows transparency: .png when the hole shows through,
    // .jpg when it does not.
    const Case cases[] = {
        { {},                                            false, documentName + ".jpg" },
        { {},                                            true,  documentName + ".png" },
        { folder.getChildFile ("Cat.png").getFullPathName(),   false, "Cat.png" },
        { folder.getChildFile ("Rocket.TIF").getFullPathName(), false, "Rocket.TIF" },
        { folder.getChildFile ("Card.vxp").getFullPathName(),  false, "Card.jpg" },
        { folder.getChildFile ("Card.vxp").getFullPathName(),  true,  "Card.png" },
    };

    pictures->saveAs = juce::File();   // cancelled: only the suggestion is looked at

    for (const auto& c : cases)
    {
        // The hole stays in the canvas once punched, so the opaque cases after it depend on the
        // layers being made visible again to cover it.
        if (c.seeThrough)
            punchHole();
        else
            for (auto* layer : app->getLayerManager().getLayers())
                layer->setVisible (true);

        app->getSettings().setValue ("ImagePath", c.imagePath);
        app->saveImage();
        ASSERT_FALSE (pictures->suggestedNames.isEmpty());
        EXPECT_EQ (pictures->suggestedNames[pictures->suggestedNames.size() - 1], c.suggested) << c.imagePath;
    }
}

TEST_F (PictureOperations, TheSavedPictureIsTheCompositedStackNotTheBareCanvas)
{
    newProject (297.0, 210.0);
    // The layers stay visible here, so file and canvas must differ at the hole: alpha 255 in the
    // picture, 0 in the canvas.
    punchHole (false);

    pictures->saveAs = folder.getChildFile ("stack.png");
    pictures->properties.format = KvImageFormat::png;
    app->saveImage();
    app->waitForPictureWrites();

    const auto saved = loadImageFileRgba (pictures->saveAs, nullptr);
    ASSERT_TRUE (saved);
    EXPECT_EQ (saved->getWidth(), app->canvasImage()->getWidth());
    // The Background layer's material covers the hole the canvas has there.
    EXPECT_EQ (argbAt (*saved, 150, 150)[0], 255);
    EXPECT_EQ (argbAt (*app->canvasImage(), 150, 150)[0], 0);
    EXPECT_TRUE (dialogs->warnings.empty());
}

TEST_F (PictureOperations, TheSaveCallOutsSaveAndSaveProjectWriteThePictureAndTheProject)
{
    newProject (297.0, 210.0);
    pictures->saveAs = folder.getChildFile ("chosen.png");
    pictures->properties.format = KvImageFormat::png;
    dialogs->fileToSave = folder.getChildFile ("chosen.vxp");

    app->menuItemChosen (GenericAppComponentLayers::saveImageItem);
    app->waitForPictureWrites();
    app->menuItemChosen (GenericAppComponentLayers::saveProjectItem);

    const auto picture = loadImageFileRgba (pictures->saveAs, nullptr);
    ASSERT_TRUE (picture);
    EXPECT_EQ (picture->getWidth(), app->canvasImage()->getWidth());
    EXPECT_TRUE (dialogs->fileToSave.existsAsFile());
    EXPECT_TRUE (dialogs->warnings.empty());
}

TEST_F (PictureOperations, AFailedSaveIsReportedAndACancelWritesNothing)
{
    newProject (100.0, 100.0);
    pictures->saveAs = folder.getChildFile ("missing/folder/card.png");
    pictures->properties.format = KvImageFormat::png;
    app->saveImage();
    app->waitForPictureWrites();
    // The writer reports its failure through the message loop.
    WidgetTest::runLoopUntil ([this] { return ! dialogs->warnings.empty(); });
    ASSERT_EQ (dialogs->warnings.size(), 1u);
    EXPECT_EQ (dialogs->warnings[0].title, "Save Photo");

    // The list is not cleared, so a count still at 1 means the cancelled save added no warning.
    pictures->saveAs = juce::File();
    app->saveImage();
    app->waitForPictureWrites();
    EXPECT_EQ (dialogs->warnings.size(), 1u);
}

TEST_F (PictureOperations, OpeningAPictureRemembersItsPathForTheNextProjectSave)
{
    const auto photo = folder.getChildFile ("photo.png");
    // The content is no readable image; remembering the path does not depend on it.
    photo.replaceWithText ("x");
    pictures->imageToOpen = photo;
    app->chooseImageToOpen();
    EXPECT_EQ (app->getSettings().getValue ("ImagePath"), photo.getFullPathName());

    // A cancelled choice clears the remembered path. The last step relies on that: with
    // useImageLocation off, choosing the same photo must leave the path empty.
    pictures->imageToOpen = juce::File();
    app->chooseImageToOpen();
    EXPECT_EQ (app->getSettings().getValue ("ImagePath"), "");

    app->getSettings().setValue ("useImageLocation", false);
    pictures->imageToOpen = photo;
    app->chooseImageToOpen();
    EXPECT_EQ (app->getSettings().getValue ("ImagePath"), "");
}

TEST_F (PictureOperations, AnExchangeHostGetsItsPictureThenTheCompletionFlag)
{
    newProject (10.0, 10.0);   // 64 x 64 pixels
    auto& host = app->getHostSession();
    host.kind = 2;
    host.exchangeFolder = folder;
    host.header.mode = KvHostExchange::HostImageHeader::rgb8;
    // Planes 0 to 3 make four bytes per pixel, and the rectangle has the canvas size, so the
    // picture data is 64 * 64 * 4 = 16384 bytes.
    host.header.firstPlane = 0;
    host.header.lastPlane = 3;
    host.header.right = 64;
    host.header.bottom = 64;
    host.header.bytesPerRow = 64 * 4;

    app->saveImage();
    EXPECT_EQ (quits, 1);
    EXPECT_EQ (bytesOf (folder.getChildFile (".QuorData.dat")), (std::vector<std::uint8_t> { 0x20, 0, 0, 0 }));

    juce::MemoryBlock image;
    ASSERT_TRUE (folder.getChildFile (".QuorImg.dat").loadFileAsData (image));
    juce::MemoryInputStream in (image, false);
    // The name's length counts its terminating zero: 18 characters plus 1 is 19. readInt takes
    // little-endian byte order, and readString stops after the zero, which leaves the stream at
    // the next length.
    EXPECT_EQ (in.readInt(), 19);
    EXPECT_EQ (in.readString(), "Quor Veltra Studio");
    const auto actionLength = in.readInt();
    ASSERT_GT (actionLength, 1);
    juce::MemoryBlock action;
    in.readIntoMemoryBlock (action, actionLength);
    EXPECT_TRUE (action.toString().contains ("EffectName"));
    EXPECT_EQ (in.readInt(), 64 * 64 * 4);
    // Nothing may follow the pixels: the bytes left equal the announced length.
    EXPECT_EQ (in.getNumBytesRemaining(), 64 * 64 * 4);
}

TEST_F (PictureOperations, AResizedCanvasIsRefusedByTheHostAndNothingIsWritten)
{
    newProject (10.0, 10.0);
    auto& host = app->getHostSession();
    host.kind = 10;
    host.exchangeFolder = folder;
    // Only the width disagrees: the canvas is 64 x 64 and the host expects 80 x 64.
    host.header.right = 80;
    host.header.bottom = 64;
    host.header.bytesPerRow = 80 * 3;

    app->saveImage();
    EXPECT_EQ (quits, 0);
    ASSERT_EQ (dialogs->warnings.size(), 1u);
    EXPECT_EQ (dialogs->warnings[0].title, "Pellura Studio Plugin");
    EXPECT_EQ (dialogs->warnings[0].message,
               "The host requires the original image dimensions. Undo the crop or resize before applying.");
    EXPECT_FALSE (folder.getChildFile (".QuorImg.dat").exists());
    EXPECT_FALSE (folder.getChildFile (".QuorData.dat").exists());
}

TEST_F (PictureOperations, WriteBackHostsGetTheirFileReplacedAndPhotosTheLayers)
{
    newProject (10.0, 10.0);
    auto& host = app->getHostSession();

    host.kind = 8;
    app->saveImage();
    EXPECT_EQ (quits, 0);   // nothing to write back to: said, and no quit
    EXPECT_EQ (dialogs->warnings.size(), 1u);

    const auto photo = folder.getChildFile ("Container").getChildFile ("PhotosPlugin").getChildFile ("photo.JPG");
    photo.getParentDirectory().createDirectory();
    // Text in place of a picture, so the file loading as an image 64 pixels wide proves that it
    // was replaced.
    photo.replaceWithText ("old");
    host.writeBackTarget = photo;
    host.photosDataPath = photo.getParentDirectory().getChildFile ("edit.photosData");
    app->saveImage();
    EXPECT_EQ (quits, 1);

    const auto back = loadImageFileRgba (photo);
    ASSERT_TRUE (back);
    EXPECT_EQ (back->getWidth(), 64);
    const auto side = bytesOf (host.photosDataPath);
    ASSERT_GT (side.size(), 4u);
    EXPECT_EQ (std::string (side.begin(), side.begin() + 4), "VER2");
}

TEST_F (PictureOperations, OnlyPhotosPluginPathsInAContainerStartAPhotosSession)
{
    // Has a PhotosPlugin folder but no container folder above it.
    app->openLaunchFiles ({ "/Users/x/PhotosPlugin/photo.jpg" });
    EXPECT_FALSE (app->isHostSession());
    EXPECT_EQ (app->findChildWithID ("savePhotoButton"), nullptr);

    const auto side = folder.getChildFile ("container/photosplugin/a.photosData");
    side.getParentDirectory().createDirectory();
    side.replaceWithText ("VER2");

    // The side file alone is no photo to edit.
    app->openLaunchFiles ({ side.getFullPathName() });
    EXPECT_FALSE (app->isHostSession());

    const auto photo = side.getSiblingFile ("a.png");
    KvImageRgbaBytes pixels (80, 80);
    pixels.fill (0xff204060u);
    KvImageWriteProperties png;
    png.format = KvImageFormat::png;
    ASSERT_EQ (KvImageDestination::write (pixels, photo, png), juce::String());
    app->openLaunchFiles ({ side.getFullPathName(), photo.getFullPathName() });
    EXPECT_TRUE (app->isHostSession());
    EXPECT_EQ (app->getHostSession().photosDataPath, side);
}
