/*
 * Opens altered project files and checks what the user is told and which document is left. The
 * fixture writes one small valid project, keeps its payload, and then builds a second document to
 * protect; a test changes bytes or payload keys, writes the result to a new file and opens it. A
 * refused file gives one warning and leaves canvas, layers and title alone, whereas a failure
 * while layers are loading leaves a closed document. Two component subclasses override the canvas
 * decoding, one to run out of memory and one to sample the heap. After a case that opens, the
 * protected document and canvasBefore have to be made anew.
 */
#include "support/AllocationPeak.h"
#include "support/HostileXmlTexts.h"
#include "app/ProjectTestSupport.h"

#include "app/ProjectMessages.h"
#include "app/VeltraProjectReader.h"

#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvMemoryBlockText.h"
#include "foundation/KvTextDecoding.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "layers/LayerRegistry.h"
#include "layers/ProjectContainer.h"

#include <new>

/** A layer whose stored settings cannot be taken in, as when a picture inside them is too large. */
class AllocationFailingLayer : public Layer
{
public:
    // Registration is given no name, and the test stores this class's name as text under
    // ClassName2, so the class and that text have to be renamed together.
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<AllocationFailingLayer>(); }
    void loadSettings (const KvPropertySet&, const LayerIoOptions&) override { throw std::bad_alloc(); }
};

namespace
{
    /** The main component with its canvas decoder replaced by one that runs out of memory. */
    class OutOfMemoryComponent : public VeltraStudioAppComponent
    {
    public:
        using VeltraStudioAppComponent::VeltraStudioAppComponent;

    protected:
        // Throws before there is a new canvas, so the failure comes while the old document is
        // still in place.
        KvRetained<KvImageRgbaBytes> decodeCanvasImage (const KvPropertySet&) override { throw std::bad_alloc(); }
    };

    /** The main component reading the heap while the canvas it decoded is held. */
    class MeasuredComponent : public VeltraStudioAppComponent
    {
    public:
        // The peak is kept by reference and has to outlive the component; the test declares it
        // outside the component's scope.
        MeasuredComponent (std::unique_ptr<ProjectDialogs> dialogs, const juce::File& settings, VeltraTest::AllocationPeak& peakToUse)
            : VeltraStudioAppComponent (std::move (dialogs), settings), peak (peakToUse) {}

    protected:
        KvRetained<KvImageRgbaBytes> decodeCanvasImage (const KvPropertySet& payload) override
        {
            auto canvas = VeltraStudioAppComponent::decodeCanvasImage (payload);
            // Sampled while the local variable still holds the canvas. After openProject returns,
            // a refused canvas would already be released and its memory would not show.
            peak.sample();
            return canvas;
        }

    private:
        VeltraTest::AllocationPeak& peak;
    };

    /** The stored form of a canvas claiming the sides, holding the pixel bytes given
        uncompressed: enough of them, and a stream that small is believed to hold the picture. */
    juce::String storedCanvas (int width, int height, size_t pixelBytes)
    {
        juce::MemoryOutputStream stream;
        {
            // The inner scope ends the compressor before the stream is read, so the encoded block
            // holds the complete data. Level 0 stores the bytes without shrinking them.
            juce::GZIPCompressorOutputStream zipper (stream, 0);
            zipper.writeByte (0);
            // Each side is written as a signed 16-bit number, so 32767 is the largest that does
            // not turn negative.
            zipper.writeShort ((short) width);
            zipper.writeShort ((short) height);
            const std::vector<char> zeros (1 << 20, 0);

            // Writes in pieces of 1 MiB: 4,200,000 bytes become four full pieces and a last one of
            // 5,696. The counter may step past the total, which simply ends the loop.
            for (size_t done = 0; done < pixelBytes; done += zeros.size())
                zipper.write (zeros.data(), std::min (zeros.size(), pixelBytes - done));

            zipper.flush();
        }

        return KvMemoryBlockText::encode (stream.getMemoryBlock());
    }

    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }
}

class ProjectOpenFaults : public ProjectTest
{
protected:
    void SetUp() override
    {
        // The base class comes first, because app, folder and dialogs are used from here on.
        ProjectTest::SetUp();

        // A small valid project to damage.
        newProject (20, 20);
        addDesignLayer (1);
        good = folder.getChildFile ("good.vxp");
        // A fatal failure in SetUp keeps the test body from running, so no test works with a
        // project that was not written.
        ASSERT_TRUE (app->writeProjectFile (good));
        goodPayload = payloadOf (good);

        // The document that every refused open must leave alone.
        makeComponent();
        newProject();
        addTextLayer ("keep me");
        // Kept only to compare identity. The pointer is stale once makeComponent replaces the
        // component, so a test that does so must take it again before calling expectUntouched.
        canvasBefore = app->canvasImage();
        layersBefore = app->getLayerManager().getNumLayers();
    }

    void expectUntouched()
    {
        EXPECT_EQ (app->canvasImage(), canvasBefore);
        EXPECT_EQ (app->getLayerManager().getNumLayers(), layersBefore);
        // The title has no star because the fixture leaves the fresh flag alone; that is also why
        // opening over this document brings up no question about saving.
        EXPECT_EQ (app->getWindowTitle(), "Quor Veltra Studio - Untitled");
    }

    juce::File withPayload (const char* name, const KvPropertySet& payload)
    {
        // The name matters to the caller, since it appears in the title after a successful open:
        // "version" gives version.vxp.
        const auto file = folder.getChildFile (juce::String (name) + ".vxp");
        writeContainer (file, payload);
        return file;
    }

    juce::File good;
    KvPropertySet goodPayload;
    KvImageRgbaBytes* canvasBefore = nullptr;
    int layersBefore = 0;
};

TEST_F (ProjectOpenFaults, DamagedFilesGiveTheirMessageAndLeaveTheOpenProject)
{
    const auto valid = bytesOf (good);
    const auto header = ProjectContainer::readHeader (good);

    struct Case
    {
        juce::String name;
        juce::MemoryBlock bytes;
        const char* message;
    };

    std::vector<Case> cases;

    // The magic takes four bytes, so with 0, 1 or 3 of them the file is not recognised as a
    // project at all.
    for (size_t cut : { 0, 1, 3 })
        cases.push_back ({ "cut in the magic at " + juce::String ((int) cut), juce::MemoryBlock (valid.getData(), cut), "This is not a Veltra project." });

    // From four bytes on the magic is whole and the message changes. Two integers follow at 4 and
    // 8 and the payload mark at 12, so 6 and 10 cut inside an integer and 13 leaves one byte of
    // the mark.
    for (size_t cut : { 4, 6, 8, 10, 12, 13 })
        cases.push_back ({ "cut after the magic at " + juce::String ((int) cut), juce::MemoryBlock (valid.getData(), cut), "The project has invalid canvas data." });

    auto wrongMagic = valid;
    static_cast<char*> (wrongMagic.getData())[3] = '2';
    cases.push_back ({ "wrong magic", wrongMagic, "This is not a Veltra project." });

    // The payload lies before the thumbnail, so half the thumbnail's offset falls inside the
    // payload.
    auto cutPayload = juce::MemoryBlock (valid.getData(), (size_t) header.thumbnailOffset / 2);
    cases.push_back ({ "payload cut in the picture", cutPayload, "The project has invalid canvas data." });

    juce::MemoryBlock garbage;
    {
        // While the stream lives, the block can be larger than what was written. Closing the scope
        // trims it to the real size before it is copied into the cases.
        juce::MemoryOutputStream out (garbage, false);
        out.writeInt ((int) ProjectContainer::magic);
        out.writeInt (0);
        out.writeInt (0);
        out.write ("CPRP", 4);
        // A fixed seed gives the same bytes on every run, so a failure can be repeated.
        juce::Random random (7);

        for (int i = 0; i < 4000; ++i)
            out.writeByte ((char) random.nextInt (256));
    }
    cases.push_back ({ "zlib garbage", garbage, "The project has invalid canvas data." });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        dialogs->warnings.clear();
        const auto file = folder.getChildFile ("damaged.vxp");
        // appendData adds to what is there, so the file of the previous case has to go first.
        // Creating it explicitly also makes the case of 0 bytes an existing, empty file.
        file.deleteFile();
        ASSERT_TRUE (file.create().wasOk());
        file.appendData (c.bytes.getData(), c.bytes.getSize());

        app->openProject (file);

        ASSERT_EQ (dialogs->warnings.size(), 1u);
        EXPECT_EQ (dialogs->warnings[0].title, "Open Project");
        EXPECT_EQ (dialogs->warnings[0].message, c.message);
        expectUntouched();
    }
}

TEST_F (ProjectOpenFaults, AHeaderPointingPastTheEndStillOpensTheIntactPayload)
{
    // These are the byte positions of the two header integers. Each round starts from a new copy
    // of the good bytes, so only one of them is wrong at a time.
    for (const auto field : { 4, 8 })
    {
        auto bytes = bytesOf (good);
        // This is 2,147,483,632, still positive when read as a signed 32-bit number, so it tests
        // an offset past the end and not a negative one.
        const std::uint32_t huge = 0x7ffffff0u;
        std::memcpy (static_cast<char*> (bytes.getData()) + field, &huge, 4);
        const auto file = folder.getChildFile ("header.vxp");
        file.replaceWithData (bytes.getData(), bytes.getSize());

        makeComponent();
        app->openProject (file);
        EXPECT_TRUE (dialogs->warnings.empty()) << warningTexts();
        ASSERT_NE (app->canvasImage(), nullptr);
        EXPECT_EQ (app->getLayerManager().getNumLayers(), 3);
    }
}

TEST_F (ProjectOpenFaults, VersionsAndCanvasSizesOutsideTheRules)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> keys;
        const char* message;   // none: opens
    };

    // Each case overwrites a few keys in a copy of the good payload. Version 5 opens and 6 does
    // not, while 0 and -1 get the same message as a version that is too new. The two cases with
    // nullptr must open, which keeps the rules from being tightened unnoticed.
    const Case cases[] = {
        { "version 6", { { "VeltraProjectVersion", "6" } }, "This project needs a newer version of Veltra Studio." },
        { "version 0", { { "VeltraProjectVersion", "0" } }, "This project needs a newer version of Veltra Studio." },
        { "version -1", { { "VeltraProjectVersion", "-1" } }, "This project needs a newer version of Veltra Studio." },
        { "10000 x 1 mm", { { "VeltraWidthMM", "10000" }, { "VeltraHeightMM", "1" } }, "The project has invalid canvas data." },
        { "width not a number", { { "VeltraWidthMM", "nan" }, { "VeltraHeightMM", "0.5" } }, "The project has invalid canvas data." },
        { "no canvas picture", { { "ORIG_IMAGE_data", "" } }, "The project has invalid canvas data." },
        { "5000 x 100 mm", { { "VeltraWidthMM", "5000" }, { "VeltraHeightMM", "100" } }, nullptr },
        { "version 5", { { "VeltraProjectVersion", "5" } }, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto payload = goodPayload;

        for (const auto& [key, value] : c.keys)
            payload.setValue (key, value);

        const auto file = withPayload ("version", payload);
        // Refused cases go on with the same component, so its earlier warnings would otherwise be
        // counted again.
        dialogs->warnings.clear();
        app->openProject (file);

        if (c.message != nullptr)
        {
            ASSERT_EQ (dialogs->warnings.size(), 1u);
            EXPECT_EQ (dialogs->warnings[0].message, c.message);
            expectUntouched();
        }
        else
        {
            EXPECT_TRUE (dialogs->warnings.empty()) << warningTexts();
            EXPECT_EQ (app->getWindowTitle(), "Quor Veltra Studio - version.vxp");

            // Back to a document to protect for the next case.
            makeComponent();
            newProject();
            addTextLayer ("keep me");
            // The old pointer belonged to the replaced component. The rebuilt document has the
            // same layers as the one from SetUp, so layersBefore still holds.
            canvasBefore = app->canvasImage();
        }
    }
}

TEST_F (ProjectOpenFaults, APictureTooLargeToAllocateIsToldAndLeavesTheOpenProject)
{
    auto recording = std::make_unique<RecordingDialogs>();
    // Ownership moves into the component on the next line, so the plain pointer is taken first; it
    // can be used while the component lives.
    auto* seen = recording.get();
    OutOfMemoryComponent small (std::move (recording), folder.getChildFile ("Other.xml"));

    VeltraDocument document;
    // A blank project is made without the failing decoder, which gives this component a document
    // to lose.
    small.createBlankProject ({ 64, 64 }, document);
    ASSERT_NE (small.canvasImage(), nullptr);
    const auto* before = small.canvasImage();

    small.openProject (good);
    ASSERT_EQ (seen->warnings.size(), 1u);
    EXPECT_EQ (seen->warnings[0].title, "Open Project");
    EXPECT_EQ (seen->warnings[0].message, "The project is too large to open on this computer.");
    EXPECT_EQ (small.canvasImage(), before);
    EXPECT_EQ (small.getLayerManager().getNumLayers(), 2);
}

TEST_F (ProjectOpenFaults, ALayerThatRunsOutOfMemoryLeavesAClosedDocumentNotHalfAProject)
{
    registerLayerPrototype (new AllocationFailingLayer());

    auto payload = goodPayload;
    payload.setInt ("LayerCount", 2);
    // Only the second stored layer fails. The first one is still valid, so the error strikes when
    // loading is already under way.
    payload.setString ("ClassName2", "AllocationFailingLayer");
    // An empty but well-formed dictionary gets past the parsing, so that loadSettings is reached
    // and throws.
    payload.setString ("EffectDictionary2", "<?xml version=\"1.0\"?><plist><dict></dict></plist>");
    const auto file = withPayload ("failing", payload);

    app->openProject (file);
    ASSERT_EQ (dialogs->warnings.size(), 1u) << warningTexts();
    EXPECT_EQ (dialogs->warnings[0].message, "The project is too large to open on this computer.");
    // Unlike the failed canvas decoding above, this error comes after the old document has been
    // given up. It cannot be kept, so everything is emptied instead of leaving some of the layers.
    EXPECT_EQ (app->canvasImage(), nullptr);
    EXPECT_EQ (app->workingImage(), nullptr);
    EXPECT_EQ (app->getLayerManager().getNumLayers(), 0);
    EXPECT_EQ (app->getDocumentViewImage(), nullptr);

    // Nothing is left to be saved over the maker's file.
    const auto before = bytesOf (file);
    app->saveProject (false);
    EXPECT_EQ (bytesOf (file), before);
    EXPECT_TRUE (dialogs->choosers.empty());
}

TEST_F (ProjectOpenFaults, DeclaredEntitiesInALayerDictionaryNeverExpand)
{
    // Each level names the one below ten times: fully expanded, 10^8 copies of the text.
    juce::String doctype = "<!DOCTYPE plist [<!ENTITY a0 \"0123456789\">";

    // Level 1 stands for ten copies of a0, or 100 characters, and each level multiplies that by
    // ten: a8 would be 1,000,000,000 characters from a few hundred bytes of declarations.
    for (int level = 1; level <= 8; ++level)
    {
        doctype << "<!ENTITY a" << level << " \"";

        for (int i = 0; i < 10; ++i)
            doctype << "&a" << (level - 1) << ";";

        doctype << "\">";
    }

    doctype << "]>";

    auto payload = goodPayload;
    const auto dictionary = payload.getValue ("EffectDictionary1");
    // The document type has to stand after the XML declaration and before the root element; adding
    // 2 steps over the "?>" itself. This relies on the declaration being there, as indexOf gives
    // -1 without it.
    const auto declarationEnd = dictionary.indexOf ("?>") + 2;
    auto hostile = dictionary.substring (0, declarationEnd) + doctype + dictionary.substring (declarationEnd);
    // The declarations alone would expand nothing, so the layer's name is made to refer to the top
    // level.
    hostile = hostile.replace ("<key>layerName</key><string>", "<key>layerName</key><string>&a8;");
    payload.setString ("EffectDictionary1", hostile);

    const auto file = withPayload ("entities", payload);
    app->openProject (file);

    ASSERT_EQ (dialogs->warnings.size(), 1u) << warningTexts();
    EXPECT_EQ (dialogs->warnings[0].message, "The project is damaged and cannot be opened.");
    expectUntouched();
}

TEST_F (ProjectOpenFaults, EntitiesOfItsOwnAreDamageAndThePlainDocumentTypeLineIsNot)
{
    // The stored forms the fuzzers replay, each made from the good project's dictionary.
    const auto stored = goodPayload.getValue ("EffectDictionary1");
    const auto declarationEnd = stored.indexOf ("?>") + 2;
    const auto withDoctype = [&] (const juce::String& doctype)
    {
        return stored.substring (0, declarationEnd) + doctype + stored.substring (declarationEnd);
    };
    // Puts the text in front of the stored name. If the dictionary were ever written differently,
    // the search would find nothing and return it unchanged, which the EXPECT_NE in the loop
    // reports.
    const auto named = [&] (const juce::String& text, const juce::String& name)
    {
        return text.replace ("<key>layerName</key><string>", "<key>layerName</key><string>" + name);
    };

    struct Case { const char* what; juce::String dictionary; bool damaged; };
    // The five predefined names and numeric references belong to XML itself: &#233; and &#xE9; are
    // the same character, as 0xE9 is 233. &e9; looks similar but is a name that needs a
    // definition. An empty internal subset is refused as well, although it defines nothing.
    const Case cases[] = {
        { "a plain plist document type line",
          withDoctype ("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"), false },
        { "predefined and numeric references", named (stored, "Fish &amp; Chips &#233;&#xE9; &lt;&gt;&quot;&apos;"), false },
        { "an internal subset defining an entity", withDoctype ("<!DOCTYPE plist [<!ENTITY e9 \"nine\">]>"), true },
        { "an empty internal subset", withDoctype ("<!DOCTYPE plist []>"), true },
        { "a reference to an entity XML does not define", named (stored, "&e9;"), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_NE (c.dictionary, stored) << "the case changes nothing";
        auto payload = goodPayload;
        payload.setString ("EffectDictionary1", c.dictionary);
        const auto file = withPayload ("own-entities", payload);

        // The document is rebuilt before each case, so it does not matter whether the previous one
        // opened or was refused.
        makeComponent();
        newProject();
        addTextLayer ("keep me");
        canvasBefore = app->canvasImage();
        dialogs->warnings.clear();
        app->openProject (file);

        if (c.damaged)
        {
            ASSERT_EQ (dialogs->warnings.size(), 1u) << warningTexts();
            EXPECT_EQ (dialogs->warnings[0].message, "The project is damaged and cannot be opened.");
            expectUntouched();
        }
        else
        {
            EXPECT_TRUE (dialogs->warnings.empty()) << warningTexts();
            EXPECT_EQ (app->getWindowTitle(), "Quor Veltra Studio - own-entities.vxp");
        }
    }

    // The same two faults in whole files, as the fuzzers replay them.
    for (const auto* name : { "doctype-internal-subset-defining-e9.vxp", "layer-named-with-undefined-entity-e9.vxp" })
    {
        VeltraProjectReader::Result read;
        // Calls the reader directly, without a component or dialogs, so the outcome and the
        // problem text can be checked on their own.
        const auto outcome = VeltraProjectReader::read (juce::File (VELTRA_TEST_DATA_DIR).getChildFile ("fuzz/app_project_file").getChildFile (name), read);
        EXPECT_EQ (outcome, VeltraProjectReader::Outcome::refused) << name;
        EXPECT_STREQ (read.problem, ProjectMessages::damaged) << name;
    }
}

TEST_F (ProjectOpenFaults, HostileLayerDictionariesAreToldAsDamagedOrOpenWithoutGrowing)
{
    // A dictionary the reader cannot take in whole refuses the project and leaves the
    // open one; one that reads opens, naming nothing an entity could grow.
    auto cases = VeltraTest::hostileXmlTexts();
    const auto stored = goodPayload.getValue ("EffectDictionary1").toStdString();
    // Half of a valid dictionary ends before its elements are closed, so it counts as not parsing
    // and must be refused.
    cases.push_back ({ "dictionary cut short", stored.substr (0, stored.size() / 2), false, nullptr });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto payload = goodPayload;
        payload.setValue ("EffectDictionary1", c.text());
        const auto file = withPayload ("hostile", payload);

        dialogs->warnings.clear();
        app->openProject (file);

        // The payload reader handles invalid UTF-8 before any dictionary is parsed.
        if (! isValidUtf8 (c.bytes.data(), c.bytes.size()))
        {
            makeComponent();
            newProject();
            addTextLayer ("keep me");
            canvasBefore = app->canvasImage();
            continue;
        }

        if (! c.parses || c.ownEntities)
        {
            ASSERT_EQ (dialogs->warnings.size(), 1u);
            EXPECT_EQ (dialogs->warnings[0].title, "Open Project");
            EXPECT_EQ (dialogs->warnings[0].message, "The project is damaged and cannot be opened.");
            expectUntouched();
            continue;
        }

        EXPECT_TRUE (dialogs->warnings.empty()) << warningTexts();
        EXPECT_EQ (app->getWindowTitle(), "Quor Veltra Studio - hostile.vxp");

        for (auto* layer : app->getLayerManager().getLayers())
            EXPECT_LT (layer->getLayerName().length(), 1000);

        // Back to a document to protect for the next case.
        makeComponent();
        newProject();
        addTextLayer ("keep me");
        canvasBefore = app->canvasImage();
    }
}

TEST_F (ProjectOpenFaults, AStoredCanvasBreakingTheCanvasRuleIsDamagedAndNeverAllocated)
{
    // 32,767 x 32,767 pixels are 4.3 GB; 4.2 MB of stored bytes make a stream that could hold them.
    struct Case { const char* what; int width, height; size_t bytes; bool opens; };
    // Deflate shrinks by at most about 1032 to 1, so 256,000 bytes could just stand for the
    // 256,000,000 of an 8000 x 8000 canvas, and a check of stream length alone would let it pass.
    // The other four hold all their pixels and sit on the limits: 6000 opens and 6001 does not, 64
    // opens and 63 does not.
    const Case cases[] = {
        { "32767 x 32767", 32767, 32767, 4200000, false },
        { "8000 x 8000", 8000, 8000, 256000, false },
        { "6001 x 64", 6001, 64, 4 * 6001 * 64, false },
        { "6000 x 64", 6000, 64, 4 * 6000 * 64, true },
        { "63 x 400", 63, 400, 4 * 63 * 400, false },
        { "64 x 400", 64, 400, 4 * 64 * 400, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto payload = goodPayload;
        payload.setString ("ORIG_IMAGE_data", storedCanvas (c.width, c.height, c.bytes));
        const auto file = withPayload ("canvas", payload);

        VeltraTest::AllocationPeak peak;
        auto recording = std::make_unique<RecordingDialogs>();
        auto* seen = recording.get();
        {
            // A component of its own for each case starts without a document, so a null canvas
            // afterwards shows that nothing was taken over.
            MeasuredComponent measured (std::move (recording), folder.getChildFile ("Measured.xml"), peak);
            measured.openProject (file);

            if (c.opens)
            {
                EXPECT_TRUE (seen->warnings.empty());
                continue;
            }

            ASSERT_EQ (seen->warnings.size(), 1u);
            EXPECT_EQ (seen->warnings[0].message, "The project is damaged and cannot be opened.");
            EXPECT_EQ (measured.canvasImage(), nullptr);
        }
        // 100 MiB is well under the 256,000,000 bytes of the 8000 x 8000 canvas, so decoding
        // either of the two large cases would exceed it. The small refused ones would fit in any
        // case and depend on the checks above.
        EXPECT_LT (peak.bytes(), 100u * 1024 * 1024);
    }
}

TEST_F (ProjectOpenFaults, ATextSheetOfFourThousandOpeningsAndBridgesOpensPromptly)
{
    // A 4 KB file claiming 4,096 openings, bridges and set-aside bridges, none of them
    // stored: each was read, then saved into the undo cache, by a search of the whole
    // list, and the open took minutes.
    constexpr int count = 4096;
    auto dictionary = KvPropertySet::parseXmlText (goodPayload.getValue ("EffectDictionary1"));
    ASSERT_NE (dictionary, nullptr);
    KvPropertySet layer;
    // The good dictionary is read back into a property set, so that only the three counts differ
    // from a layer that is known to open.
    ASSERT_TRUE (layer.restoreFromXml (*dictionary));

    for (const auto* claim : { "TextOpeningCount", "TextBridgeCount", "TextSetAsideBridgeCount" })
        layer.setInt (claim, count);

    auto payload = goodPayload;
    // The element made by createXml lives until the end of this statement, so its content has to
    // be taken over within the call.
    payload.setValue ("EffectDictionary1", layer.createXml().get());
    const auto file = withPayload ("openings", payload);

    makeComponent();
    // The clock starts after the file and the component are made, so it covers the open alone.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    app->openProject (file);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;

    EXPECT_TRUE (dialogs->warnings.empty()) << warningTexts();
    EXPECT_EQ (app->getWindowTitle(), "Quor Veltra Studio - openings.vxp");
    // The property lookups are bounded by their own test; this only catches a search per
    // entry coming back, which took minutes here, on a machine however loaded.
    EXPECT_LT (seconds, 60.0);
}
