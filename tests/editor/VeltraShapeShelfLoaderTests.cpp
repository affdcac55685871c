/*
 * Checks the background shape loader against real folders, down to the files it leaves in the
 * library. Building a Loader starts a scan at once, so a test that wants an import first takes the
 * scan's result and then calls requestImport; a result left untaken holds later requests back.
 * Tests that must catch a scan at work watch VeltraUserShapes::fileLoadCount and compare
 * differences, because the count may already be above zero when they begin. The last two tests
 * leave the loader aside: one writes library files under free names, the other scans directly and
 * paints the list.
 */
#include "UserShapesTestSupport.h"

#include "editor/VeltraShapeShelfLoader.h"
#include "platform/KvNoReplaceFile.h"
#include "support/VeltraTestSupport.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

using namespace UserShapesTest;
using VeltraShapeShelf::Loader;

namespace
{
    // Imports compare the saved file with this same text, so an import that rewrote the SVG on its
    // way into the library would fail.
    const juce::String star = svg ("<polygon points=\"50,5 61,40 98,40 68,62 79,96 50,75 21,96 32,62 2,40 39,40\"/>");

    /** The next result, with the message loop running: reading an SVG takes the message
        thread's lock for a moment. */
    std::unique_ptr<Loader::Result> nextResult (Loader& loader, int timeoutMs = 60000)
    {
        // The null check keeps the first result: the condition may be evaluated again after it
        // succeeds, and another takeResult would then replace what was taken. On a timeout this
        // stays null, so callers assert on it before use.
        std::unique_ptr<Loader::Result> taken;
        WidgetTest::runLoopUntil ([&] { if (taken == nullptr) taken = loader.takeResult(); return taken != nullptr; }, timeoutMs);
        return taken;
    }

    juce::File sourceFile (const juce::String& name, const juce::String& text)
    {
        const auto file = VeltraTest::freshFolder ("ShelfSources").getChildFile (name);
        write (file, text);
        return file;
    }

    /** A library of raster shapes, slow enough to load that a scan can be caught running. */
    void fillWithPictures (const juce::File& library, int count)
    {
        // One picture is encoded once and written count times. The files differ only in name, yet
        // each still has to be loaded by the scan.
        const auto picture = pngOf (disc (400, 400, juce::Colours::black, juce::Colours::white));
        for (int i = 0; i < count; ++i)
            write (library.getChildFile ("disc" + juce::String (i) + ".png"), picture);
    }
}

TEST (ShapeShelfLoader, ImportsUnderAFreeNameAndReportsIt)
{
    const auto library = VeltraTest::freshFolder ("ShelfImport");
    Loader loader (library);
    // Takes the result of the scan started by the constructor, so that the next one belongs to the
    // import.
    ASSERT_NE (nextResult (loader), nullptr);

    const auto source = sourceFile ("star.svg", star);
    // The same source goes in twice. The second time star.svg is taken, so the copy gets the
    // number 2 and the first stays as it was.
    for (const auto* expected : { "star.svg", "star(2).svg" })
    {
        loader.requestImport (source, {}, library);
        const auto result = nextResult (loader);
        ASSERT_NE (result, nullptr);
        EXPECT_TRUE (result->wasImport);
        EXPECT_EQ (result->importError, "");
        EXPECT_EQ (result->importedPath, expected);
        EXPECT_EQ (library.getChildFile (expected).loadFileAsString(), star);
    }

    // Bytes of a traced shape are saved under the name they are given, cleaned so the file is
    // never hidden and never nameless.
    struct Case { const char* name; const char* saved; };
    // The first name loses its leading dot and becomes star.svg; that and star(2).svg exist by
    // now, so it gets 3. The second has nothing left before its extension and falls back to a
    // fixed name. The third only loses its tab.
    const Case cases[] { { ".star.svg", "star(3).svg" }, { " .. .svg", "Imported Shape.svg" }, { "a\tb.svg", "ab.svg" } };
    for (const auto& c : cases)
    {
        // With bytes given, the path supplies just the name; no file of that name exists in the
        // library.
        loader.requestImport (library.getChildFile (c.name), bytesOf (star), library);
        const auto result = nextResult (loader);
        ASSERT_NE (result, nullptr);
        EXPECT_EQ (result->importedPath, c.saved) << c.name;

        // An import's result also lists the library, and the new file must already be in that
        // list.
        juce::StringArray listed;
        for (const auto& entry : result->entries)
            listed.add (entry.relativePath);
        EXPECT_TRUE (listed.contains (c.saved)) << c.name;
    }

    const auto bad = sourceFile ("wide.png", {});
    // 9000 by 100 is only 900,000 pixels, far below 16 megapixels, so it is the limit per side
    // that refuses this image.
    write (bad, pngHeader (9000, 100));
    loader.requestImport (bad, {}, library);
    const auto refused = nextResult (loader);
    ASSERT_NE (refused, nullptr);
    EXPECT_EQ (refused->importError, "wide.png: Image exceeds 8192 pixels per side or 16 megapixels. Resize it first.");
    EXPECT_EQ (refused->importedPath, "");
}

TEST (ShapeShelfLoader, TakesTheTwoHundredFiftySixthFileButNotTheNext)
{
    for (const int present : { 255, 256 })
    {
        const auto library = VeltraTest::freshFolder ("ShelfFull");
        // Text files are no shapes but still count towards the limit. With 255 of them the star
        // becomes file 256 and is accepted; with 256 it is refused and nothing is written.
        for (int i = 0; i < present; ++i)
            library.getChildFile ("n" + juce::String (i) + ".txt").replaceWithText ("x");

        Loader loader (library);
        ASSERT_NE (nextResult (loader), nullptr);
        loader.requestImport (sourceFile ("star.svg", star), {}, library);
        const auto result = nextResult (loader);
        ASSERT_NE (result, nullptr);

        if (present == 255)
        {
            EXPECT_EQ (result->importedPath, "star.svg");
            EXPECT_EQ (result->fileCount, 256);
        }
        else
        {
            EXPECT_EQ (result->importError, Loader::fullMessage);
            EXPECT_FALSE (library.getChildFile ("star.svg").exists());
        }
    }
}

TEST (ShapeShelfLoader, RequestsWaitingBehindAResultCollapseIntoTheLast)
{
    const auto library = VeltraTest::freshFolder ("ShelfCollapse");
    Loader loader (library);

    // Two imports asked for while the first scan's result waits: only the second runs.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return loader.hasResult(); }));
    // The scan's result is seen through hasResult but not taken, which keeps the loader from
    // starting either import. The second request then replaces the first.
    loader.requestImport (sourceFile ("first.svg", star), {}, library);
    loader.requestImport (sourceFile ("second.svg", star), {}, library);

    const auto scan = nextResult (loader);
    ASSERT_NE (scan, nullptr);
    EXPECT_FALSE (scan->wasImport);

    const auto result = nextResult (loader);
    ASSERT_NE (result, nullptr);
    EXPECT_TRUE (result->wasImport);
    EXPECT_EQ (result->importedPath, "second.svg");
    EXPECT_FALSE (library.getChildFile ("first.svg").exists());
}

TEST (ShapeShelfLoader, AnImportDuringAColdScanFinishesFirst)
{
    const auto library = VeltraTest::freshFolder ("ShelfColdImport");
    fillWithPictures (library, 40);

    // Read before the loader exists, since its scan may load a file as soon as it is built.
    const auto loadsBefore = VeltraUserShapes::fileLoadCount();
    Loader loader (library);
    const auto end = juce::Time::getMillisecondCounter() + 30000;
    // The first counted load shows that the scan is under way. After 30 seconds the wait ends
    // anyway, so a stuck loader cannot hang the test here.
    while (VeltraUserShapes::fileLoadCount() == loadsBefore && juce::Time::getMillisecondCounter() < end)
        juce::Thread::yield();

    loader.requestImport (sourceFile ("star.svg", star), {}, library);

    // The plain scan gave way: the first result is the import's, with the whole library after it.
    const auto result = nextResult (loader, 120000);
    ASSERT_NE (result, nullptr);
    EXPECT_TRUE (result->wasImport);
    EXPECT_EQ (result->importedPath, "star.svg");
    // The 40 pictures and the imported star.
    EXPECT_EQ (result->entries.size(), (size_t) 41);

    // What the interrupted scan loaded was kept: each picture is opened once (the one cut
    // short twice), the star twice (its check on import, then the scan).
    EXPECT_LE (VeltraUserShapes::fileLoadCount() - loadsBefore, 40 + 1 + 2);
}

TEST (ShapeShelfLoader, StopsWithinOneFileWhenDestroyedMidScan)
{
    const auto library = VeltraTest::freshFolder ("ShelfDestroy");
    fillWithPictures (library, 30);

    const auto loadsBefore = VeltraUserShapes::fileLoadCount();
    auto loader = std::make_unique<Loader> (library);
    const auto end = juce::Time::getMillisecondCounter() + 30000;
    while (VeltraUserShapes::fileLoadCount() == loadsBefore && juce::Time::getMillisecondCounter() < end)
        juce::Thread::yield();

    // Destroying the loader may let the file being read at that moment finish, hence the allowance
    // of one.
    const auto atStop = VeltraUserShapes::fileLoadCount();
    loader.reset();
    EXPECT_LE (VeltraUserShapes::fileLoadCount() - atStop, 1);
    // Shows that the scan really was cut short; a scan that had already finished would pass the
    // check above as well.
    EXPECT_LT (VeltraUserShapes::fileLoadCount() - loadsBefore, 30);
}

TEST (ShapeShelfLoader, NeverOverwritesAFileThatAppearsUnderTheName)
{
    const auto folder = VeltraTest::freshFolder ("NoReplace");
    const auto target = folder.getChildFile ("star.svg");
    const char fresh[] = "new";

    // The length is passed separately and leaves out the array's closing zero: 3 bytes of 4.
    EXPECT_EQ (KvNoReplaceFile::writeNew (target, fresh, 3), KvNoReplaceFile::Outcome::written);
    EXPECT_EQ (target.loadFileAsString(), "new");

    const char other[] = "other";
    EXPECT_EQ (KvNoReplaceFile::writeNew (target, other, 5), KvNoReplaceFile::Outcome::nameTaken);
    EXPECT_EQ (target.loadFileAsString(), "new");

    juce::File saved;
    ASSERT_TRUE (VeltraUserShapes::saveNewLibraryFile (folder, "star", ".svg", bytesOf ("x"), saved));
    EXPECT_EQ (saved.getFileName(), "star(2).svg");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 2);     // no temporary left

    // Names are capped at 200 bytes on a character boundary, the number and extension kept.
    ASSERT_TRUE (VeltraUserShapes::saveNewLibraryFile (folder, juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 150),
                                                       ".svg", bytesOf ("x"), saved));
    // The name asked for is 150 characters of two bytes each, 300 bytes before the extension, so
    // it has to be cut.
    EXPECT_LE (saved.getFileName().getNumBytesAsUTF8(), (size_t) 200);
    EXPECT_TRUE (saved.getFileName().endsWith (".svg"));
}

TEST (ShapeShelfUserList, ShowsTheImportTileThenEachShapesThumbnail)
{
    const auto library = VeltraTest::freshFolder ("UserListShots");
    write (library.getChildFile ("Animals/cat.svg"), svg ("<path d=\"M20 90 L20 30 L35 45 L65 45 L80 30 L80 90 Z\"/>"));
    write (library.getChildFile ("leaf.png"), pngOf (disc (300, 200, juce::Colours::darkgreen, juce::Colours::transparentBlack)));
    // These are PNG bytes under a .jpg name, and the count of five below requires the file to be
    // accepted all the same.
    write (library.getChildFile ("logo.jpg"), pngOf (disc (240, 240, juce::Colours::white, juce::Colours::black)));
    write (library.getChildFile ("sign.svg"), svg ("<rect x=\"0\" y=\"20\" width=\"100\" height=\"60\"/>"
                                                   "<rect x=\"15\" y=\"35\" width=\"70\" height=\"30\" fill=\"#808080\"/>"));
    write (library.getChildFile ("star.svg"), star);

    VeltraUserShapes::Scanner scanner;
    auto scan = scanner.scan (library, never());
    ASSERT_EQ (scan.entries.size(), (size_t) 5) << scan.messages.joinIntoString ("\n");

    VeltraShapeShelf::UserList list;
    list.importTile = plain (200, 200, juce::Colour (0xff3a7bd5));
    list.setEntries (scan.entries);
    // The import tile is item 0, so entry n is item n + 1. Five entries make six items, and index
    // 6 is already past the end.
    EXPECT_EQ (list.getItemCount(), 6);
    EXPECT_EQ (list.itemImage (0), list.importTile);
    EXPECT_EQ (list.itemImage (1), scan.entries[0].thumbnail);
    EXPECT_TRUE (list.itemImage (6).isNull());

    juce::Component window;
    window.setSize (440, 330);
    window.addAndMakeVisible (list);
    list.setBounds (window.getLocalBounds());
    list.setColumns (3);

    ASSERT_NE (list.getItemButton (5), nullptr);
    const auto shot = WidgetTest::paint (window);
    auto* button = list.getItemButton (5);
    // In three columns item 5 ends the second row. The middle of the star's polygon lies inside
    // it, so this pixel belongs to the drawn shape and must be nearly white.
    const auto star = window.getLocalPoint (button, button->getLocalBounds().getCentre());
    EXPECT_GT (shot.getPixelAt (star.x, star.y).getBrightness(), 0.9f);
    WidgetTest::keepShot (shot, "i56-user-shapes-list");
}
