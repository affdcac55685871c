/*
 * Runs editing sessions started by Photos from end to end: which launch paths start one, which
 * photos are refused, what a quit request does, what is written back and how stored layers return.
 * Most tests place a photo, and often a side file, in a folder shaped like Photos' container, call
 * openLaunchFiles() and then look at the canvas, the session record, the recorded warnings and the
 * files on disk. Quitting is replaced by a counter, so a finished write-back can be seen without
 * ending the test process. Two tests also measure resident memory, to show that a refusal comes
 * before decoding.
 */
#include "app/MainWindowTestSupport.h"

#include "foundation/KvImageFileLoading.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "platform/KvExifSegment.h"
#include "platform/KvImageDestination.h"
#include "support/VeltraFuzzReplay.h"
#include "support/VeltraTestSupport.h"
#include "widgets/dialogs/KvAlertComponent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Declared by hand because its address is passed to offerFuzzSeed() further down; the signature
// has to stay in step with the definition.
int veltraFuzzAppHostSideFile (const std::uint8_t* data, std::size_t size);

using AppWindowTest::runUntil;

namespace
{
    // Compared whole after opening a photo and after writing it back, so a payload that is cut or
    // rebuilt on the way is noticed.
    const KvExifSegment::Payload photoExif { 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 1, 2, 3 };

    /** A 200 x 150 photo at 150 pixels per inch carrying photoExif, as JPEG bytes whatever its name. */
    void writePhoto (const juce::File& file)
    {
        KvImageRgbaBytes pixels (200, 150);
        pixels.fill (0xff3070a0u);
        KvImageWriteProperties properties;
        properties.quality = 1.0f;
        properties.ppiX = properties.ppiY = 150.0;
        properties.exifPayload = photoExif;
        // A failed ASSERT leaves just this helper; the calling test runs on with the failure
        // recorded.
        ASSERT_EQ (KvImageDestination::write (pixels, file, properties), juce::String());
    }

    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        // The result is not looked at: a file that does not exist leaves the block empty, which
        // then fails the comparisons made with it.
        file.loadFileAsData (block);
        return block;
    }

    bool startsWith (const juce::MemoryBlock& bytes, std::initializer_list<int> head)
    {
        size_t i = 0;
        // The cast to an unsigned byte matters where char is signed: 0xff would otherwise read as
        // -1 and not equal 255. Bytes shorter than the head give false, and reading stops at their
        // end.
        for (auto byte : head)
            if (i >= bytes.getSize() || (int) (std::uint8_t) bytes[i++] != byte)
                return false;
        return true;
    }

    /** A figure of this process from /proc/self/status, in bytes ("VmHWM", "VmRSS"). */
    juce::int64 residentBytes (const char* field)
    {
        const auto status = juce::File ("/proc/self/status").loadFileAsString();
        // For a line such as "VmRSS:   2048 kB" the text after the colon is trimmed, the number
        // ends at the blank, and 2048 * 1024 gives 2097152 bytes. A field that is not there gives
        // 0.
        return status.fromFirstOccurrenceOf (juce::String (field) + ":", false, false).trim().getLargeIntValue() * 1024;
    }

    // The largest peak this process has reached, in bytes.
    juce::int64 peakResident()
    {
        return residentBytes ("VmHWM");
    }

    /** Starts the peak over from what is resident now, so a later peak is this step's own. */
    bool restartPeakResident()
    {
        // On Linux, writing "5" to clear_refs sets VmHWM back to the current resident size. If the
        // file cannot be opened or written the answer is false, and the caller must not trust a
        // later peak as its own.
        const int fd = ::open ("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
        const bool restarted = fd >= 0 && ::write (fd, "5", 1) == 1;
        if (fd >= 0)
            ::close (fd);
        return restarted;
    }

    void writePng (const juce::File& file, int width, int height)
    {
        juce::Image image (juce::Image::RGB, width, height, true);
        juce::FileOutputStream out (file);
        // A FileOutputStream on an existing file starts at its end, so without going back and
        // truncating, the new picture would be appended to the old bytes.
        out.setPosition (0);
        out.truncate();
        EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

    /** The layer names above the source picture, bottom to top. */
    juce::StringArray layerNames (VeltraStudioAppComponent& app)
    {
        juce::StringArray names;
        const auto layers = app.getLayerManager().getLayers();
        // Starts past index 0, the source picture; with no layers at all the result is simply
        // empty.
        for (size_t i = 1; i < layers.size(); ++i)
            names.add (layers[i]->getDisplayName());
        return names;
    }


    /** The superuser writes into read-only folders: while it lives, this process acts as
        "nobody" for files (the saved set-user-ID brings the superuser back). */
    struct ScopedUnprivilegedFiles
    {
        // dropped becomes true only if the process was the superuser and the change worked, so
        // under an ordinary user both constructor and destructor leave the identity alone.
        ScopedUnprivilegedFiles()   { if (::geteuid() == 0) dropped = ::seteuid (65534) == 0; }
        ~ScopedUnprivilegedFiles()  { if (dropped) EXPECT_EQ (::seteuid (0), 0); }
        bool dropped = false;
    };

    class HostSession : public ProjectTest
    {
    protected:
        // The base class goes first because prepare() writes into app, which has to exist by then.
        void SetUp() override
        {
            ProjectTest::SetUp();
            prepare();
        }

        /** The component made again, its quit counted and not performed. */
        void renew()
        {
            makeComponent();
            prepare();
        }

        // The hooks belong to the component, so a newly made one needs them again. Both ways of
        // quitting feed one counter, which restarts at 0 here and so counts for the current
        // component alone.
        void prepare()
        {
            quits = 0;
            app->quitAfterHostReturn = [this] { ++quits; };
            app->quitProcess = [this] { ++quits; };
        }

        /** Photos' container folder for this test, below base. */
        juce::File container (const juce::File& base) const
        {
            // A folder that is already there is kept with its files, so several calls with the
            // same base share one container.
            const auto inside = base.getChildFile ("Library/Containers/PhotosPlugin/Data/tmp");
            inside.createDirectory();
            return inside;
        }

        /** A photo and the side file of an earlier edit, in Photos' container below base. */
        struct SessionFiles { juce::File inside, photo, side; };

        // The side file shares the photo's base name and holds nothing but sideText, so tests
        // choose whether it looks like stored layers. The returned paths stay valid only as long
        // as the test keeps base.
        SessionFiles sessionFiles (const juce::File& base, const juce::String& sideText) const
        {
            SessionFiles files;
            files.inside = container (base);
            files.photo = files.inside.getChildFile ("photo.jpg");
            writePhoto (files.photo);
            files.side = files.inside.getChildFile ("photo.photosData");
            EXPECT_TRUE (files.side.replaceWithText (sideText));
            return files;
        }

        int quits = 0;
    };
}

TEST_F (HostSession, HostKindsAnswerTheSessionTests)
{
    // Kind 1 stands for every external-editor session, kind 7 for the hosts 5 to 7.
    struct Case { int host; bool kind0, kind1, kind7, kind8; };
    // Kind 8 is the one row with two columns set: it answers as an external-editor session and as
    // itself. Kind 12 belongs to none of the tested groups.
    const Case cases[] = {
        { 0, true, false, false, false },
        { 1, false, true, false, false },  { 2, false, true, false, false },
        { 3, false, true, false, false },  { 4, false, true, false, false },
        { 5, false, false, true, false },  { 6, false, false, true, false },
        { 7, false, false, true, false },  { 8, false, true, false, true },
        { 9, false, true, false, false },  { 10, false, true, false, false },
        { 11, false, true, false, false }, { 12, false, false, false, false },
    };

    for (const auto& c : cases)
    {
        app->getHostSession().kind = c.host;
        EXPECT_EQ (app->hostKind(), c.host);
        EXPECT_EQ (app->isHostKind (0), c.kind0) << c.host;
        EXPECT_EQ (app->isHostKind (1), c.kind1) << c.host;
        EXPECT_EQ (app->isHostKind (7), c.kind7) << c.host;
        EXPECT_EQ (app->isHostKind (8), c.kind8) << c.host;
        // The expected value works out as true in every row: kinds 1 and 7 take it from their own
        // columns, the others from the first branch. So each kind answers to its own number,
        // including 12.
        EXPECT_EQ (app->isHostKind (c.host), c.host != 1 && c.host != 7 ? true : c.kind1 || c.kind7) << c.host;
    }
}

TEST_F (HostSession, OnlyAnExistingRegularPhotoInPhotosContainerStartsASession)
{
    // One photo and one side file serve all rows, and the refused entries differ from them in a
    // single respect such as being a link, a folder or missing.
    const auto [inside, photo, side] = sessionFiles (folder, "VER2");
    const auto lookalikeFolder = inside.getChildFile ("album.jpg");
    ASSERT_TRUE (lookalikeFolder.createDirectory());
    const auto notes = inside.getChildFile ("notes.txt");
    ASSERT_TRUE (notes.replaceWithText ("x"));
    const auto link = inside.getChildFile ("link.jpg");
    ASSERT_TRUE (photo.createSymbolicLink (link, true));
    // The same kind of photo, directly in the test folder, so that its place is what keeps it from
    // starting a session.
    const auto outside = folder.getChildFile ("photo.jpg");
    writePhoto (outside);

    struct Case { const char* what; juce::StringArray paths; bool session; };
    // The last row must stay last: the checks right after the loop read the component it leaves
    // behind.
    const Case cases[] = {
        { "a missing photo", { inside.getChildFile ("gone.jpg").getFullPathName() }, false },
        { "a folder named like a photo", { lookalikeFolder.getFullPathName() }, false },
        { "a side file alone", { side.getFullPathName() }, false },
        { "a file that is no picture", { notes.getFullPathName() }, false },
        { "a link to the photo", { link.getFullPathName() }, false },
        { "a photo outside the container", { outside.getFullPathName() }, false },
        { "a relative path", { "Containers/PhotosPlugin/photo.jpg" }, false },
        { "the photo", { photo.getFullPathName() }, true },
        { "the photo after the side file", { side.getFullPathName(), photo.getFullPathName() }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        renew();
        app->openLaunchFiles (c.paths);
        EXPECT_EQ (app->isHostKind (8), c.session);
        // The button is looked up as well as the kind, so the window and the session record have
        // to agree.
        EXPECT_EQ (app->findChildWithID ("savePhotoButton") != nullptr, c.session);
    }

    // The side file named first ends the request: that photo is not opened by it.
    EXPECT_EQ (app->getHostSession().photosDataPath, side);
    EXPECT_EQ (app->canvasImage(), nullptr);

    // The same two paths in the other order do open the photo. The session then knows the side
    // file, the file to write back to and the Exif payload, which the write-back needs later.
    renew();
    app->openLaunchFiles ({ photo.getFullPathName(), side.getFullPathName() });
    ASSERT_NE (app->canvasImage(), nullptr);
    EXPECT_EQ (app->canvasImage()->getWidth(), 200);
    EXPECT_EQ (app->getHostSession().photosDataPath, side);
    EXPECT_EQ (app->getHostSession().writeBackTarget, photo);
    EXPECT_EQ (app->getHostSession().exifPayload, photoExif);
    EXPECT_NEAR (app->getPixelsPerInchX(), 150.0, 0.01);
    EXPECT_TRUE (dialogs->warnings.empty());
}

TEST_F (HostSession, APhotoBreakingTheCanvasRuleIsRefusedFromItsHeaderBeforeDecoding)
{
    const auto inside = container (folder);

    struct Case { const char* name; int width, height; const char* refusal; };
    // 6000 passes as the long side and 6001 does not; beside 6000, a short side of 64 passes and
    // 63 does not. The two narrow refusals therefore sit one pixel away from the accepted row.
    const Case cases[] = {
        { "claims-16384-square.png", 16384, 16384, "The photo is 16384 x 16384 pixels." },
        { "one-past-the-side.png",   6001, 64,     "The photo is 6001 x 64 pixels." },
        { "at-the-side.png",         6000, 64,     nullptr },
        { "one-below-the-side.png",  6000, 63,     "The photo is 6000 x 63 pixels." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto photo = inside.getChildFile (c.name);

        // This one is copied, not drawn: writePng() would hold 16384 * 16384 * 3 = 805306368 bytes
        // and raise the very peak that the check below compares.
        if (c.width == 16384)
            ASSERT_TRUE (juce::File (VELTRA_TEST_DATA_DIR).getChildFile ("fuzz/foundation_image_header/png-of-16384-square-in-261-kb.png")
                             .copyFileTo (photo));
        else
            writePng (photo, c.width, c.height);

        renew();
        dialogs->warnings.clear();
        // Read after renew(), so that making the component is not counted. The difference below is
        // growth beyond the highest point reached so far, as the peak is not restarted in this
        // test.
        const auto peakBefore = peakResident();
        app->openLaunchFiles ({ photo.getFullPathName() });

        if (c.refusal == nullptr)
        {
            EXPECT_TRUE (dialogs->warnings.empty());
            ASSERT_NE (app->canvasImage(), nullptr);
            EXPECT_EQ (app->canvasImage()->getWidth(), c.width);
            continue;
        }

        // ASSERT rather than EXPECT, because the next line indexes the first warning and an empty
        // list has none.
        ASSERT_EQ (dialogs->warnings.size(), 1u);
        EXPECT_TRUE (dialogs->warnings[0].message.startsWith (c.refusal)) << dialogs->warnings[0].message;
        EXPECT_EQ (app->canvasImage(), nullptr);

        // Decoded whole, the 16384 x 16384 picture would take a gigabyte.
        EXPECT_LT (peakResident() - peakBefore, (juce::int64) 200 * 1024 * 1024);
    }
}

TEST_F (HostSession, PhotosOfEveryShapeAreJudgedByTheirOwnSidesAndPanoramasBeforeDecoding)
{
    // Each size at an edge of the canvas rule and one step past it, standing and lying, in
    // the formats Photos hands over. The rule reads the same both ways round, so only the
    // sides the refusal names and the shape of what opens tell a swapped reading apart.
    struct Case { const char* name; KvImageFormat format; int width, height; bool opens; };
    // 4000 x 6000 is 24000000 pixels and opens, while 4001 x 6000 is 24006000 and does not. The
    // panoramas also have 12000 * 2000 = 24000000 pixels, an accepted area, so it is their long
    // side that gets them refused.
    const Case cases[] = {
        { "portrait.jpg",                 KvImageFormat::jpeg, 4000, 6000,  true },
        { "landscape.jpg",                KvImageFormat::jpeg, 6000, 4000,  true },
        { "portrait-one-column-past.jpg", KvImageFormat::jpeg, 4001, 6000,  false },
        { "landscape-one-row-past.jpg",   KvImageFormat::jpeg, 6000, 4001,  false },
        { "tall-at-the-side.png",         KvImageFormat::png,  64,   6000,  true },
        { "tall-one-past-the-side.png",   KvImageFormat::png,  64,   6001,  false },
        { "tall-one-below-the-side.png",  KvImageFormat::png,  63,   6000,  false },
        { "wide-at-the-side.png",         KvImageFormat::png,  6000, 64,    true },
        { "wide-one-past-the-side.png",   KvImageFormat::png,  6001, 64,    false },
        { "wide-one-below-the-side.png",  KvImageFormat::png,  6000, 63,    false },
        { "tall-one-past-the-side.tif",   KvImageFormat::tiff, 64,   6001,  false },
        { "panorama.jpg",                 KvImageFormat::jpeg, 12000, 2000, false },
        { "tall-panorama.jpg",            KvImageFormat::jpeg, 2000, 12000, false },
        { "panorama.png",                 KvImageFormat::png,  12000, 2000, false },
        { "tall-panorama.png",            KvImageFormat::png,  2000, 12000, false },
        { "panorama.tif",                 KvImageFormat::tiff, 12000, 2000, false },
        { "tall-panorama.tif",            KvImageFormat::tiff, 2000, 12000, false },
    };

    const auto inside = container (folder);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The inner block below frees the drawn pixels, up to 96000000 bytes, before the baseline
        // is read; kept alive, they would be part of it and blur the measurement.
        const auto photo = inside.getChildFile (c.name);
        {
            KvImageRgbaBytes pixels (c.width, c.height);
            pixels.fill (0xff808080u);
            KvImageWriteProperties properties;
            properties.format = c.format;
            ASSERT_EQ (KvImageDestination::write (pixels, photo, properties), juce::String());
        }

        renew();
        dialogs->warnings.clear();
        ASSERT_TRUE (restartPeakResident());
        // Right after the restart the peak stands at the resident size, so the difference is this
        // opening's own growth, even when an earlier row that was decoded had reached much higher.
        // The order restart, baseline, open has to stay.
        const auto residentBefore = residentBytes ("VmRSS");
        app->openLaunchFiles ({ photo.getFullPathName() });
        const auto grown = peakResident() - residentBefore;

        if (c.opens)
        {
            EXPECT_TRUE (dialogs->warnings.empty());
            ASSERT_NE (app->canvasImage(), nullptr);
            EXPECT_EQ (app->canvasImage()->getWidth(), c.width);
            EXPECT_EQ (app->canvasImage()->getHeight(), c.height);
            // The image could be right while the document's size in millimetres is swapped: 4000 x
            // 6000 must give a width smaller than the height, and a ratio near 0.667.
            EXPECT_EQ (app->getDocument().widthMM < app->getDocument().heightMM, c.width < c.height);
            EXPECT_NEAR (app->getDocument().widthMM / app->getDocument().heightMM, (double) c.width / c.height, 0.01);
            continue;
        }

        ASSERT_EQ (dialogs->warnings.size(), 1u);
        EXPECT_TRUE (dialogs->warnings[0].message.startsWith ("The photo is " + juce::String (c.width) + " x "
                                                              + juce::String (c.height) + " pixels."))
            << dialogs->warnings[0].message;
        EXPECT_EQ (app->canvasImage(), nullptr);

        // Refused from the header, the peak stays far below the decoded pixels (96 MB for
        // the panoramas and the sizes one step past the area).
        const auto decodedBytes = (juce::int64) c.width * c.height * 4;
        // 12000 * 2000 * 4 = 96000000 is above the limit of 67108864, and growth must stay under a
        // quarter, 24000000. A size like 64 x 6001 decodes to 1536256 bytes, too little to stand
        // out from ordinary growth, so it is not measured.
        if (decodedBytes >= (juce::int64) 64 * 1024 * 1024)
            EXPECT_LT (grown, decodedBytes / 4) << "grew by " << grown / (1024 * 1024) << " MB";
    }
}

TEST_F (HostSession, AQuitRequestInASessionAsksQuitOrApplyAndDoesNotQuit)
{
    const auto photo = container (folder).getChildFile ("photo.jpg");
    writePhoto (photo);
    app->openLaunchFiles ({ photo.getFullPathName() });
    ASSERT_TRUE (app->isHostKind (8));

    int quitNow = 0;
    // Two counters are needed: quitNow sees the callback handed to confirmQuit(), quits sees the
    // component's own hooks. Neither may run while the question is open.
    app->confirmQuit ([&quitNow] { ++quitNow; });
    EXPECT_EQ (quitNow, 0);
    EXPECT_EQ (quits, 0);
    EXPECT_TRUE (app->isQuitPending());

    EXPECT_NE (dynamic_cast<KvPluginAlertComponent*> (app->findChildWithID ("pluginQuitAlert")), nullptr);

    // Asked again, still no quit and one alert.
    app->confirmQuit ([&quitNow] { ++quitNow; });
    EXPECT_EQ (quitNow, 0);
    int alerts = 0;
    // Counted over the children, since findChildWithID() returns one match and would hide a second
    // alert.
    for (auto* child : app->getChildren())
        alerts += child->getComponentID() == "pluginQuitAlert" ? 1 : 0;
    EXPECT_EQ (alerts, 1);
}

TEST_F (HostSession, TheViewIsFittedOnlyForASessionThatExistsWhenStartUpEnds)
{
    const auto photo = container (folder).getChildFile ("photo.jpg");
    writePhoto (photo);

    struct Case { const char* what; bool sessionFirst; bool reload; };
    // The rows differ just in whether the photo is opened before or after appHasStarted(), which
    // is what decides whether the reload timer is started.
    const Case cases[] = { { "session before start-up", true, true }, { "session after start-up", false, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        renew();
        if (c.sessionFirst)
            app->openLaunchFiles ({ photo.getFullPathName() });

        // The qualified name runs the base class's own version, even where a derived class
        // overrides it.
        app->GenericAppComponent::appHasStarted();

        if (! c.sessionFirst)
            app->openLaunchFiles ({ photo.getFullPathName() });

        ASSERT_TRUE (app->isHostKind (8));
        EXPECT_EQ (app->isTimerRunning (GenericAppComponent::reloadExchangeImageTimer), c.reload);
        // The fire count shows that the timer went off, beyond having been started. In the second
        // row runUntil() has to wait out its limit and answer false, which keeps a late start from
        // passing unnoticed.
        EXPECT_EQ (runUntil ([this] { return app->getTimerFireCount (GenericAppComponent::reloadExchangeImageTimer) > 0; }, 2000),
                   c.reload);
    }
}

TEST_F (HostSession, WriteBackGivesJpegOverWhiteWithDpiAndExifOrTiffByTheName)
{
    struct Case { const char* name; bool jpeg; };
    // writePhoto() puts JPEG bytes under all of these names, so a TIFF found later in x.tif or
    // x.heic must come from the write-back. The capitals in the first row check that case does not
    // matter.
    const Case cases[] = { { "PHOTO.JPG", true }, { "x.jpeg", true }, { "x.tif", false }, { "x.heic", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        renew();
        // A folder for each row, "x.tif" giving "x-tif", so that a container never holds files of
        // another row.
        const auto inside = container (folder.getChildFile (juce::String (c.name).replaceCharacter ('.', '-')));
        const auto photo = inside.getChildFile (c.name);
        writePhoto (photo);
        app->openLaunchFiles ({ photo.getFullPathName() });
        ASSERT_NE (app->canvasImage(), nullptr);

        // A transparent square seen through a hidden stack shows what is behind the picture.
        for (int y = 10; y < 30; ++y)
            for (int x = 10; x < 30; ++x)
                app->canvasImage()->setPixel (x, y, 0);
        // Index 0, the source picture, stays visible; with the layers above it hidden, nothing
        // covers the cleared square.
        const auto layers = app->getLayerManager().getLayers();
        for (size_t i = 1; i < layers.size(); ++i)
            layers[i]->setVisible (false);

        app->saveImage();
        EXPECT_EQ (quits, 1);
        EXPECT_TRUE (dialogs->warnings.empty());

        const auto written = bytesOf (photo);
        EXPECT_EQ (startsWith (written, { 0xff, 0xd8 }), c.jpeg);
        // TIFF allows two byte orders, marked "II" and "MM", and either is accepted here.
        EXPECT_EQ (startsWith (written, { 'I', 'I', 42, 0 }) || startsWith (written, { 'M', 'M', 0, 42 }), ! c.jpeg);
        // Compared as a yes or no: the JPEG has to return the very same payload, and for the TIFF
        // rows the lookup must not give it.
        EXPECT_EQ (KvExifSegment::payloadOf (written.getData(), written.getSize()) == photoExif, c.jpeg);

        KvImageFileInfo info;
        const auto back = loadImageFileRgba (photo, &info);
        ASSERT_TRUE (back);
        ASSERT_EQ (back->getWidth(), 200);
        EXPECT_NEAR (info.ppiX, 150.0, 0.5);
        EXPECT_NEAR (info.ppiY, 150.0, 0.5);
        // Pixel (20, 20), four bytes each, well inside the square that covers 10 to 29. JPEG is
        // lossy, so the colours may fall slightly short of 255, while the first byte must be
        // exactly 255 there and 0 in the TIFF.
        const auto* hole = back->rowPointer (20) + 20 * 4;
        if (c.jpeg)
            EXPECT_TRUE (hole[0] == 255 && hole[1] > 250 && hole[2] > 250 && hole[3] > 250);
        else
            EXPECT_EQ (hole[0], 0);
    }
}

TEST_F (HostSession, ReopeningAppliesTheStoredLayersAndADamagedSideFileNothing)
{
    const auto [inside, photo, side] = sessionFiles (folder, "from an older edit");

    // First edit: a text layer goes back with the photo.
    app->openLaunchFiles ({ photo.getFullPathName(), side.getFullPathName() });
    ASSERT_NE (app->canvasImage(), nullptr);
    // The older side file is no preset: said, and nothing applied.
    ASSERT_TRUE (runUntil ([this] { return ! dialogs->warnings.empty(); }, 20000));
    // Emptied so that the older file's message is not mistaken for one from the edit and
    // write-back that follow.
    dialogs->warnings.clear();
    addTextLayer ("Kept").setLayerName ("Kept");
    // Noted before saving, as the list that reopening with the stored side file has to bring back.
    const auto edited = layerNames (*app);
    app->saveImage();
    ASSERT_EQ (quits, 1);
    const auto stored = bytesOf (side);
    ASSERT_TRUE (startsWith (stored, { 'V', 'E', 'R', '2' }));
    VeltraTest::offerFuzzSeed ("app_host_side_file", &veltraFuzzAppHostSideFile, "kept-text-layer.photosData", stored);

    // Half of the bytes, still starting with the right four, so it gets past a check of the
    // beginning alone.
    juce::MemoryBlock truncated (stored.getData(), stored.getSize() / 2);
    auto damaged = stored;
    // Overwrites bytes 8, 13, 18 and so on, leaving the first eight as they were, so the damage
    // lies in the content and not in the opening bytes.
    for (size_t i = 8; i < damaged.getSize(); i += 5)
        damaged[i] = (char) 0xff;

    struct Case { const char* what; juce::MemoryBlock bytes; bool applied; };
    const Case cases[] = {
        { "stored layers", stored, true },
        { "truncated", truncated, false },
        { "damaged", damaged, false },
        { "magic only", juce::MemoryBlock ("VER2", 4), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (side.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        renew();
        app->openLaunchFiles ({ photo.getFullPathName(), side.getFullPathName() });
        ASSERT_NE (app->canvasImage(), nullptr);
        // Read straight after opening, before the side file is taken up, so a later difference in
        // the names comes from that file.
        const auto fresh = layerNames (*app);

        // The side file is taken up after the photo's first render, through the preset path.
        EXPECT_TRUE (runUntil ([&] { return layerNames (*app) != fresh || ! dialogs->warnings.empty(); }, 20000));
        EXPECT_EQ (layerNames (*app), c.applied ? edited : fresh);
        EXPECT_EQ (dialogs->warnings.empty(), c.applied);

        // Once per session.
        app->renderComplete();
        EXPECT_FALSE (app->isTimerRunning (GenericAppComponent::hostSideFileTimer));
    }
}

TEST_F (HostSession, AWriteBackIntoAReadOnlyFolderIsSaidAndKeepsBothFiles)
{
    // Outside the scratch home, which "nobody" may not enter.
    const auto base = juce::File ("/tmp").getNonexistentChildFile ("veltra-host-session", {});
    ASSERT_TRUE (base.createDirectory());
    ::chmod (base.getFullPathName().toRawUTF8(), 0755);
    const auto inside = container (base);
    // Opens the folders from the innermost up to just below base, which was done above; one closed
    // folder on the way would keep the unprivileged user out altogether.
    for (auto f = inside; f != base; f = f.getParentDirectory())
        ::chmod (f.getFullPathName().toRawUTF8(), 0755);

    const auto files = sessionFiles (base, "older layers");
    const auto& photo = files.photo;
    const auto& side = files.side;
    ::chmod (photo.getFullPathName().toRawUTF8(), 0644);
    ::chmod (side.getFullPathName().toRawUTF8(), 0644);
    // Read once for both rows: the first row must leave the photo untouched, so the second can be
    // held to the same bytes.
    const auto photoBefore = bytesOf (photo);

    struct Case { const char* what; bool withSideFile; };
    for (const auto& c : { Case { "photo and side file", true }, Case { "photo alone", false } })
    {
        SCOPED_TRACE (c.what);
        renew();
        if (c.withSideFile)
            app->openLaunchFiles ({ photo.getFullPathName(), side.getFullPathName() });
        else
            app->openLaunchFiles ({ photo.getFullPathName() });
        ASSERT_NE (app->canvasImage(), nullptr);

        // Taken away only after the photo is open, so that opening works and the write-back alone
        // meets the read-only folder. It is given back before the checks, for the next row and the
        // final deletion.
        ASSERT_EQ (::chmod (inside.getFullPathName().toRawUTF8(), 0555), 0);
        {
            // Permission bits do not hold back the superuser, so the save runs under the other
            // identity; the braces bring the old one back before the folder's mode is changed
            // again.
            ScopedUnprivilegedFiles unprivileged;
            app->saveImage();
        }
        ::chmod (inside.getFullPathName().toRawUTF8(), 0755);

        EXPECT_EQ (quits, 0);
        ASSERT_EQ (dialogs->warnings.size(), 1u);
        EXPECT_EQ (dialogs->warnings[0].title, GenericAppComponent::hostTitle);
        EXPECT_EQ (bytesOf (photo), photoBefore);
        EXPECT_EQ (side.loadFileAsString(), "older layers");
        // Two entries are the photo and the side file; a temporary file left over from the failed
        // save would make three.
        EXPECT_EQ (inside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
    }

    // Removed by hand because base lies outside the folder the fixture provides.
    base.deleteRecursively();
}
