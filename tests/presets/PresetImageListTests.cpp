/*
 * Exercises the strip of preset thumbnails together with the name ordering, favourites text and
 * picture decoding beneath it. A Fixture writes presets into a folder named after the test and
 * puts a list over it in a test host, and most tests then call rebuild() to fill the list from
 * disk. Gestures are played by calling the mouse, click and timer handlers directly, in the order
 * a real press would cause. Pictures load in the background, so tests that look at them first run
 * the message loop until they have arrived. Results are read from the buttons, the host's settings
 * and modal count, and the Recorder.
 */
#include "PresetListTestSupport.h"

#include "layers/PresetFolders.h"
#include "presets/PresetFile.h"
#include "presets/bar/PresetManagerCategory.h"
#include "presets/lists/PresetImageList.h"
#include "presets/lists/PresetNameOrder.h"
#include "presets/lists/PresetThumbnailLoader.h"
#include "support/VeltraFuzzReplay.h"
#include "support/VeltraTestSupport.h"
#include "widgets/scroller/KvScroller.h"

#include <gtest/gtest.h>

// Declared here because the picture test passes its address along with each seed it offers.
int veltraFuzzPresetsThumbnail (const std::uint8_t* data, std::size_t size);

using PresetListTest::Host;
using WidgetTest::runLoopUntil;

namespace
{
    // Keeps the reported paths in order of arrival, so tests can check both how often and with
    // what the list called back.
    struct Recorder : PresetImageListCallback
    {
        void presetClicked (const juce::String& path) override  { clicked.add (path); }
        void presetDeleted (const juce::String& path) override  { deleted.add (path); }
        juce::StringArray clicked, deleted;
    };

    /** A category list whose layer-preset folder is a fresh one of the test's own. */
    class TestList : public PresetImageListCategory
    {
    public:
        // Having its own layer folder keeps layer presets from elsewhere out of the counts and
        // orders that the tests expect.
        TestList (const juce::String& category, juce::File layerFolderToUse)
            : PresetImageListCategory (category), layerFolder (std::move (layerFolderToUse)) {}

        juce::String getLayerPresetFolder (const juce::String&) override
        {
            // The category argument is ignored, and the path is returned with a closing slash.
            return layerFolder.getFullPathName() + "/";
        }

        juce::File layerFolder;
    };

    juce::File writePreset (const juce::File& folder, const juce::String& fileName)
    {
        PresetFile::SaveRequest request;
        request.folder = folder;
        // The extension only chooses the kind of preset; save() gets the bare name and adds its
        // own. So Bark.prel becomes the name Bark with layerPreset set. The unchecked constructor
        // is used because a bare file name is not the absolute path that juce::File expects.
        request.name = juce::File::createFileWithoutCheckingPath (fileName).getFileNameWithoutExtension();
        request.layerPreset = fileName.endsWithIgnoreCase (".prel");
        request.payload.setString ("layerCount", "0");
        EXPECT_EQ (PresetFile::save (request), juce::String());
        return folder.getChildFile (fileName);
    }

    struct Fixture
    {
        explicit Fixture (const juce::String& name, juce::StringArray files = {}, int width = 600, int height = 152)
        {
            category = name;
            folder = PresetFolders::effectPresetsFolder().getChildFile (name);
            // The folder is emptied before and deleted after each use, so fixtures alive at the
            // same time need different names.
            folder.deleteRecursively();
            folder.createDirectory();
            layerFolder = VeltraTest::freshFolder (name + "_layers");

            for (const auto& file : files)
                writePreset (folder, file);

            host.main.setSize (1024, 768);
            list = std::make_unique<TestList> (name, layerFolder);
            list->callback = &recorder;
            host.main.addAndMakeVisible (*list);
            // The list is sized but not yet filled. Tests add or damage files first and then call
            // rebuild() themselves.
            list->setBounds (0, 0, width, height);
        }

        ~Fixture()
        {
            // The list is destroyed first, so it is gone before the files it shows are deleted.
            list.reset();
            folder.deleteRecursively();
        }

        // Matches the file name without its extension and gives nullptr if there is no such
        // button. Tests look buttons up again after a rebuild, which may have replaced them.
        PresetImageListButton* buttonNamed (const juce::String& presetName) const
        {
            for (auto* button : list->getButtons())
                if (juce::File (button->presetPath).getFileNameWithoutExtension() == presetName)
                    return button;
            return nullptr;
        }

        /** Runs the loop until the loader is idle and the pictures it posted have arrived. */
        bool picturesArrived()
        {
            return runLoopUntil ([this] { return ! list->arePicturesLoading(); }) && WidgetTest::runPostedMessages();
        }

        // Host and recorder are declared before the list, so they are destroyed after it.
        Host host;
        Recorder recorder;
        juce::String category;
        juce::File folder, layerFolder;
        std::unique_ptr<TestList> list;
    };
}

TEST (PresetNameOrder, ComparesNaturallyIgnoringCase)
{
    // Only the sign of the result counts, since compare() may return any positive or negative
    // number.
    struct Case { const char* a; const char* b; int sign; };
    // Runs of digits compare by value, so 2 comes before 10 and 007 equals 7. Where one name is
    // the start of the other, the shorter comes first.
    const Case cases[] = {
        { "preset2.pre",  "preset10.pre", -1 },
        { "Ash.pre",      "beech.pre",    -1 },
        { "Wood",         "wood 1",       -1 },
        { "oak",          "OAK",           0 },
        { "a007",         "a7",            0 },
        { "1abc",         "abc",          -1 },     // a digit sorts before a letter
        { "abc",          "1abc",          1 },
        { "x99999999999999999999999", "x1", 1 },    // runs past 64 bits saturate
        { "",             "a",            -1 },
    };

    for (const auto& c : cases)
    {
        const int got = PresetNameOrder::compare (c.a, c.b);
        // Reduces any result to -1, 0 or 1: for -7 this is 0 - 1 = -1.
        EXPECT_EQ ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    }

    // Bytes outside ASCII sort before all ASCII.
    EXPECT_LT (PresetNameOrder::compare (juce::CharPointer_UTF8 ("\xc3\xa9t\xc3\xa9"), "a"), 0);
}

TEST (PresetFavourites, StoredNamesComeBackUnchanged)
{
    struct Case { const char* stored; juce::StringArray names; const char* written; };
    // A name counts only if a semicolon follows it, so the Maple in "Oak;Maple" is dropped. Spaces
    // around a name are trimmed, and names that are then empty are left out.
    const Case cases[] = {
        { "Wood;Wood Light;", { "Wood", "Wood Light" }, "Wood;Wood Light;" },
        { "Oak;Maple",        { "Oak" },                "Oak;" },
        { "  Oak;;Maple;  ",  { "Oak", "Maple" },       "Oak;Maple;" },
        { "",                 {},                       "" },
        { "NoSeparator",      {},                       "" },
        { ";  Oak ; Maple;",  { "Oak", "Maple" },       "Oak;Maple;" },
        { " ; ;Oak;",         { "Oak" },                "Oak;" },
    };

    for (const auto& c : cases)
    {
        const auto names = PresetFavourites::parse (c.stored);
        EXPECT_EQ (names, c.names) << c.stored;
        // Joining puts a semicolon after each name, the last one included, so parsing the written
        // text gives the same names again.
        EXPECT_EQ (PresetFavourites::join (names), juce::String (c.written)) << c.stored;
    }
}

TEST (PresetImageList, ThreeThumbnailsAreCentredAndFiveFillAStripThatResizingCentres)
{
    Fixture three ("LayoutThree", { "a.pre", "b.pre", "c.pre" }, 600, 152);
    three.list->rebuild();
    // The thumbnails sit in a row with 5 pixels before, between and after them. At size 100, three
    // of them need 3 * 100 + 4 * 5 = 320 pixels, and centring that in 600 leaves (600 - 320) / 2 =
    // 140 on the left.
    EXPECT_FLOAT_EQ (three.list->getThumbnailSize(), 100.0f);
    ASSERT_NE (three.list->getInsideComponent(), nullptr);
    EXPECT_EQ (three.list->getInsideComponent()->getWidth(), 320);
    EXPECT_EQ (three.list->getViewport()->getBounds(), juce::Rectangle<int> (140, 0, 320, 152));
    // The second button starts after a gap, a thumbnail and a gap: 5 + 100 + 5 = 110. Its label is
    // centred below it at 110 + 50 = 160.
    EXPECT_EQ (three.list->getButtons()[1]->getBounds(), juce::Rectangle<int> (110, 5, 100, 100));
    EXPECT_EQ (three.list->getButtons()[1]->label->getBounds().getCentre(), juce::Point<int> (160, 124));

    Fixture five ("LayoutFive", { "a.pre", "b.pre", "c.pre", "d.pre", "e.pre" }, 600, 158);
    five.list->rebuild();
    // A height of 158 is 6 more than before and makes the thumbnails 106 pixels wide: 5 * 106 + 6
    // * 5 = 560.
    EXPECT_EQ (five.list->getInsideComponent()->getWidth(), 560);
    EXPECT_EQ (five.list->getViewport()->getBounds(), juce::Rectangle<int> (0, 0, 600, 158));

    // After a rebuild the viewport spans the full 600 pixels; only the resize narrows it to the
    // strip and centres it at (600 - 560) / 2 = 20. Its height stays 158, since resizing does not
    // lay the thumbnails out again.
    five.list->setSize (600, 160);
    EXPECT_EQ (five.list->getViewport()->getBounds(), juce::Rectangle<int> (20, 0, 560, 158));
}

TEST (PresetImageList, ListsPresetsAndLayerPresetsInNaturalOrderWithFavouritesFirst)
{
    Fixture f ("Ordering", { "preset10.pre", "preset2.pre", "beech.pre", "Ash.pre", "Wood.pre" });
    writePreset (f.layerFolder, "Bark.prel");
    // Saving writes the lower-case extension, so the file is renamed afterwards to check that
    // extensions are matched without regard to case.
    writePreset (f.layerFolder, "Moss.prel").moveFileTo (f.layerFolder.getChildFile ("Moss.PREL"));
    // The extension starts with the same letters as a preset's, so a loose prefix match would
    // wrongly list this file.
    f.folder.getChildFile ("notes.prefs").replaceWithText ("not a preset either");
    f.folder.getChildFile ("readme.txt").replaceWithText ("not a preset");
    f.host.settings.setValue (PresetFavourites::settingsKey, "Wood;preset10;");

    // The fixture's list was made before the favourites were stored, so a new one is made that has
    // them from the start.
    f.list = std::make_unique<TestList> (f.category, f.layerFolder);
    f.host.main.addAndMakeVisible (*f.list);
    f.list->setBounds (0, 0, 1400, 152);
    f.list->rebuild();

    juce::StringArray names;
    for (const auto& file : f.list->getPresetFiles())
        names.add (file.getFileName());
    SCOPED_TRACE (names.joinIntoString (","));
    // Effect and layer presets are mixed in a single order, and the two files that are not presets
    // are missing.
    EXPECT_EQ (names, juce::StringArray ({ "Ash.pre", "Bark.prel", "beech.pre", "Moss.PREL", "preset2.pre", "preset10.pre", "Wood.pre" }));

    // Favourites are placed first, in file order; the rest follow.
    juce::StringArray placed;
    auto buttons = f.list->getButtons();
    // Sorts a copy of the button array by position on screen, so the check is about what the user
    // sees and not about the order of the array.
    std::sort (buttons.begin(), buttons.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });
    for (auto* button : buttons)
        placed.add (juce::File (button->presetPath).getFileNameWithoutExtension());
    // The setting names Wood before preset10, but the strip shows preset10 first: favourites keep
    // the order of the files, not the order they were stored in.
    EXPECT_EQ (placed, juce::StringArray ({ "preset10", "Wood", "Ash", "Bark", "beech", "Moss", "preset2" }));

    // One marker each for Bark and Moss, the two presets that came from the layer folder.
    EXPECT_EQ (f.list->getLayerMarkers().size(), 2);
    EXPECT_EQ (f.list->getPresetPaths().size(), 7);
}

TEST (PresetImageList, PicturesArriveInTheBackgroundAndABadOffsetLeavesOnlyTheName)
{
    Fixture f ("Pictures", { "grey.pre", "sidecar.pre" });
    f.folder.getChildFile ("sidecar.jpg").replaceWithData (PresetListTest::jpegOf (juce::Colours::red).getData(), 0);
    {
        const auto jpeg = PresetListTest::jpegOf (juce::Colours::red, 60, 60);
        f.folder.getChildFile ("sidecar.jpg").replaceWithData (jpeg.getData(), jpeg.getSize());
    }

    // "VER3" pointing far past the end of the file.
    juce::MemoryOutputStream bad;
    // Written little-endian, this number is the bytes of "VER3". The whole file is 12 + 64 = 76
    // bytes, far short of the declared offset of 100000.
    bad.writeInt (0x33524556);
    bad.writeInt (100000);
    bad.writeInt (5000);
    bad.writeRepeatedByte (0x41, 64);
    f.folder.getChildFile ("broken.pre").replaceWithData (bad.getData(), bad.getDataSize());

    f.list->rebuild();
    // The broken preset still gets a button, because listing the files does not depend on reading
    // them.
    ASSERT_EQ (f.list->getButtons().size(), 3);
    ASSERT_TRUE (f.picturesArrived()) << "the pictures never arrived";

    VeltraTest::offerFuzzSeed ("presets_thumbnail", &veltraFuzzPresetsThumbnail, "bad_offset",
                               juce::MemoryBlock (bad.getData(), bad.getDataSize()));
    {
        juce::MemoryBlock grey;
        f.folder.getChildFile ("grey.pre").loadFileAsData (grey);
        VeltraTest::offerFuzzSeed ("presets_thumbnail", &veltraFuzzPresetsThumbnail, "ver3_preset", grey);
        // The count of 24 is the length of the text without its final zero. The last name has no
        // semicolon after it, so the seed also covers an unfinished entry.
        VeltraTest::offerFuzzSeed ("presets_thumbnail", &veltraFuzzPresetsThumbnail, "favourites",
                                   juce::MemoryBlock ("Wood;Wood Light;preset10", 24));
    }

    auto* broken = f.buttonNamed ("broken");
    ASSERT_NE (broken, nullptr);
    EXPECT_TRUE (broken->getNormalImage().isNull());
    EXPECT_EQ (broken->label->getText(), "broken");
    EXPECT_TRUE (broken->label->isVisible());

    // No picture lies beside this preset, so a valid image shows that the one stored inside it was
    // used.
    auto* grey = f.buttonNamed ("grey");
    ASSERT_TRUE (grey->getNormalImage().isValid());

    auto* sidecar = f.buttonNamed ("sidecar");
    ASSERT_TRUE (sidecar->getNormalImage().isValid());
    const auto pixel = sidecar->getNormalImage().getPixelAt (30, 30);
    // Both presets were saved the same way, so a red pixel shows that the picture beside the
    // preset wins over the one inside. The limits leave room for JPEG loss, yet a grey pixel, with
    // equal channels, could not pass both.
    EXPECT_GT (pixel.getRed(), 200);
    EXPECT_LT (pixel.getGreen(), 60);
}

TEST (PresetImageList, ADamagedJpegBesideOrInsideAPresetLeavesOnlyTheName)
{
    const auto fuzzFolder = juce::File (VELTRA_TEST_DATA_DIR).getChildFile ("fuzz/presets_thumbnail");
    juce::MemoryBlock damagedJpeg, presetWithDamagedJpeg;
    ASSERT_TRUE (fuzzFolder.getChildFile ("damaged-24-byte-jpeg.jpg").loadFileAsData (damagedJpeg));
    ASSERT_TRUE (fuzzFolder.getChildFile ("ver3-preset-holding-a-damaged-jpeg.pre").loadFileAsData (presetWithDamagedJpeg));

    // Each damaged picture alone, and a sound picture cut short after its header.
    const auto sound = PresetListTest::jpegOf (juce::Colours::red, 60, 60);
    // Keeps only the first 40 bytes, so the data starts like a real JPEG and then breaks off.
    const juce::MemoryBlock cutShort (sound.getData(), 40);

    // The list holds pointers, so the blocks themselves are not copied.
    for (const auto* bytes : std::initializer_list<const juce::MemoryBlock*> { &damagedJpeg, &cutShort })
    {
        // With an empty preset stream, the bytes in the third argument are the only possible
        // source of a picture.
        juce::MemoryInputStream noPreset (nullptr, 0, false);
        EXPECT_TRUE (PresetThumbnailLoader::decode (noPreset, 0, *bytes).isNull()) << "a damaged picture beside a preset";
    }
    {
        juce::MemoryInputStream preset (presetWithDamagedJpeg, false);
        // The reverse case: nothing is passed as the picture beside the preset, so only the one
        // inside can be tried.
        EXPECT_TRUE (PresetThumbnailLoader::decode (preset, (juce::int64) presetWithDamagedJpeg.getSize(), {}).isNull())
            << "a damaged picture inside a preset";
    }

    // "VER2" presets hold no picture of their own: only the one beside them could show.
    Fixture f ("DamagedPictures");
    // The file is just these four bytes. It still gets a button, and any picture on it could only
    // come from beside.jpg.
    f.folder.getChildFile ("beside.pre").replaceWithText ("VER2");
    f.folder.getChildFile ("beside.jpg").replaceWithData (damagedJpeg.getData(), damagedJpeg.getSize());
    f.folder.getChildFile ("inside.pre").replaceWithData (presetWithDamagedJpeg.getData(), presetWithDamagedJpeg.getSize());

    f.list->rebuild();
    ASSERT_EQ (f.list->getButtons().size(), 2);
    // Waiting matters here: before loading has finished, the images would be null for sound
    // pictures too.
    ASSERT_TRUE (f.picturesArrived()) << "the pictures never arrived";

    for (const auto* name : { "beside", "inside" })
    {
        auto* button = f.buttonNamed (name);
        ASSERT_NE (button, nullptr) << name;
        EXPECT_TRUE (button->getNormalImage().isNull()) << name;
        EXPECT_TRUE (button->label->isVisible()) << name;
    }
}

TEST (PresetImageList, FilesWhoseNamesAreNotUtf8AreSkipped)
{
    Fixture f ("BadNames", { "good.pre" });
    // The bytes ff and c0 cannot occur in valid UTF-8. One such name is used for each kind of file
    // the list deals with: a preset, its picture and a layer preset.
    const VeltraTest::ScopedBadlyNamedFile preset (f.folder, "bad\xff.pre");
    const VeltraTest::ScopedBadlyNamedFile picture (f.folder, "bad\xff.jpg");
    const VeltraTest::ScopedBadlyNamedFile layerPreset (f.layerFolder, "\xc0\xafup.prel");
    // Without this check the test would also pass where the files could not be created, having
    // skipped nothing.
    ASSERT_TRUE (preset.exists() && picture.exists() && layerPreset.exists());

    f.list->rebuild();
    ASSERT_EQ (f.list->getButtons().size(), 1);
    EXPECT_NE (f.buttonNamed ("good"), nullptr);
    EXPECT_TRUE (f.picturesArrived());

    // The sub-folders of the preset bar are walked the same way.
    EXPECT_TRUE (PresetManagerCategory::listSubFolders (f.folder.getParentDirectory()).contains (f.folder));
}

TEST (PresetImageList, ANewFavouriteMovesToTheFrontOnlyAfterEditModeEnds)
{
    Fixture f ("Favourites", { "Ash.pre", "Birch.pre", "Cedar.pre" });
    f.list->rebuild();
    f.list->toggleEditMode();
    ASSERT_TRUE (f.list->isEditing());
    EXPECT_TRUE (f.list->isModalForEditing());

    auto* cedar = f.buttonNamed ("Cedar");
    // A button's name holds its index, and the same index finds its heart here and its delete icon
    // in other tests.
    const int index = cedar->getName().getIntValue();
    auto* heart = f.list->getFavouriteButtons()[index];
    // Press, click and release are sent in the order a real tap gives them.
    f.list->mouseDown (VeltraTest::mouseAt (*heart, { 5.0f, 5.0f }));
    f.list->buttonClicked (heart);
    f.list->mouseUp (VeltraTest::mouseAt (*heart, { 5.0f, 5.0f }));

    EXPECT_TRUE (heart->getNormalImage() == PresetImageList::redHeartPicture());
    // The favourite is stored as soon as the heart is clicked; only the move waits for edit mode
    // to end.
    EXPECT_EQ (f.host.settings.getValue (PresetFavourites::settingsKey), "Cedar;");
    // Cedar is still third: 5 + 2 * (100 + 5) = 215. Moving it now would shift the icons under the
    // user's finger.
    EXPECT_EQ (f.buttonNamed ("Cedar")->getX(), 215);
    EXPECT_TRUE (f.list->isEditing());

    f.list->toggleEditMode();
    EXPECT_FALSE (f.list->isEditing());
    EXPECT_EQ (f.host.modalCount, 0);
    // Leaving edit mode starts a timer for the move, so the new order does not show at once.
    EXPECT_TRUE (f.list->isTimerRunning (PresetImageList::favouritesTimer));
    // The button is looked up on each pass because the move may replace the buttons, and a pointer
    // kept from before could then dangle.
    ASSERT_TRUE (runLoopUntil ([&] { auto* b = f.buttonNamed ("Cedar"); return b != nullptr && b->getX() == 5; }));
    // Ash gives up the first place and moves one step of 105 pixels to the right.
    EXPECT_EQ (f.buttonNamed ("Ash")->getX(), 110);
}

TEST (PresetImageList, DeletingTheLastPresetLeavesAnEmptyListThatIsNotModal)
{
    Fixture f ("DeleteLast", { "Only.pre" });
    // A loose picture with the preset's name, which has to be deleted along with it.
    f.folder.getChildFile ("Only.jpg").replaceWithText ("x");
    f.host.settings.setValue (PresetFavourites::settingsKey, "Only;");
    f.list = std::make_unique<TestList> (f.category, f.layerFolder);
    // The replacement list starts without a callback, so it has to be connected again for the
    // deletion to be recorded.
    f.list->callback = &f.recorder;
    f.host.main.addAndMakeVisible (*f.list);
    f.list->setBounds (0, 0, 600, 152);
    f.list->rebuild();

    // Without a document the icons do nothing.
    f.list->toggleEditMode();
    f.host.documentOpen = false;
    auto* icon = f.list->getDeleteButtons()[0];
    f.list->mouseDown (VeltraTest::mouseAt (*icon, { 5.0f, 5.0f }));
    // The icon is clicked in edit mode but with no document open, so the preset must survive.
    f.list->buttonClicked (icon);
    EXPECT_TRUE (f.folder.getChildFile ("Only.pre").existsAsFile());

    f.host.documentOpen = true;
    f.list->buttonClicked (icon);
    EXPECT_FALSE (f.folder.getChildFile ("Only.pre").existsAsFile());
    EXPECT_FALSE (f.folder.getChildFile ("Only.jpg").existsAsFile());
    EXPECT_EQ (f.recorder.deleted.size(), 1);
    // Deleting a preset also takes its name off the favourites.
    EXPECT_TRUE (f.list->getFavourites().isEmpty());
    EXPECT_TRUE (f.list->getButtons().isEmpty());
    // With nothing left to edit, the list has to leave edit mode by itself. If it stayed modal,
    // the host would remain blocked by an empty strip.
    EXPECT_FALSE (f.list->isEditing());
    EXPECT_FALSE (f.list->isModalForEditing());
    EXPECT_EQ (f.host.modalCount, 0);
    // The viewport has to exist even when it has no thumbnails to show.
    ASSERT_NE (f.list->getViewport(), nullptr);
}

TEST (PresetImageList, ADeleteStaysInEditModeAndNeverLeavesTheListedFolder)
{
    Fixture f ("DeleteKeep", { "Ash.pre", "Birch.pre" });
    const auto outside = VeltraTest::freshFolder ("DeleteKeepOutside");
    const auto precious = writePreset (outside, "Precious.pre");
    // The link lies in the listed folder but points to a preset outside it, so it is listed like
    // the others and makes the third button.
    ASSERT_TRUE (precious.createSymbolicLink (f.folder.getChildFile ("Link.pre"), true));

    f.list->rebuild();
    ASSERT_EQ (f.list->getButtons().size(), 3);
    f.list->toggleEditMode();

    auto* link = f.buttonNamed ("Link");
    f.list->mouseDown (VeltraTest::mouseAt (*link, { 5.0f, 5.0f }));
    // Deleting through the link must change nothing: the target still exists, the button stays and
    // no deletion is reported.
    f.list->buttonClicked (f.list->getDeleteButtons()[link->getName().getIntValue()]);
    EXPECT_TRUE (precious.existsAsFile());
    EXPECT_EQ (f.list->getButtons().size(), 3);
    EXPECT_TRUE (f.recorder.deleted.isEmpty());

    auto* ash = f.buttonNamed ("Ash");
    f.list->buttonClicked (f.list->getDeleteButtons()[ash->getName().getIntValue()]);
    // Birch and the link remain, so unlike after the last delete, edit mode and its modal state
    // carry on.
    EXPECT_EQ (f.list->getButtons().size(), 2);
    EXPECT_TRUE (f.list->isEditing());
    EXPECT_TRUE (f.list->isModalForEditing());
    // After the delete the remaining icons must be fully opaque and clickable at once, so that the
    // user can go on deleting.
    EXPECT_FLOAT_EQ (f.list->getDeleteButtons()[0]->getAlpha(), 1.0f);
    EXPECT_TRUE (WidgetTest::takesClicks (f.list->getDeleteButtons()[0]));
}

TEST (PresetImageList, ADragPastEightPixelsScrollsAndPicksNothing)
{
    struct Case { float distance; bool picks; };

    // The threshold must be passed and not just reached: 9 pixels make a scroll, while 8 still
    // count as a tap. Each case gets its own fixture, so no selection carries over.
    for (const auto& c : { Case { 9.0f, false }, Case { 8.0f, true } })
    {
        Fixture f ("Drag", { "Ash.pre", "Birch.pre" });
        f.list->rebuild();
        auto* ash = f.buttonNamed ("Ash");

        const juce::Point<float> start (20.0f, 20.0f);
        f.list->mouseDown (VeltraTest::mouseAt (*ash, start));
        f.list->mouseDrag (VeltraTest::mouseAt (*ash, start.translated (c.distance, 0.0f), start));
        EXPECT_EQ (f.list->isGestureConsumed(), ! c.picks) << c.distance;
        // The click is sent even after the long drag, because it is the list that has to ignore
        // clicks once the gesture is consumed.
        f.list->buttonClicked (ash);
        f.list->mouseUp (VeltraTest::mouseAt (*ash, start.translated (c.distance, 0.0f), start));

        EXPECT_EQ (f.recorder.clicked.size(), c.picks ? 1 : 0) << c.distance;
        EXPECT_EQ (f.list->getSelectedPath().isNotEmpty(), c.picks);
        EXPECT_FALSE (f.list->isEditing());
    }
}

TEST (PresetImageList, HoldingOneSecondWithADocumentEntersEditModeAndPicksNothing)
{
    Fixture f ("LongPress", { "Ash.pre", "Birch.pre" });
    f.list->rebuild();
    auto* ash = f.buttonNamed ("Ash");

    f.host.documentOpen = false;
    f.list->mouseDown (VeltraTest::mouseAt (*ash, { 20.0f, 20.0f }));
    EXPECT_EQ (f.list->getTimerInterval (PresetImageList::longPressTimer), PresetImageList::longPressMs);
    // The timer is fired by hand instead of waiting. Without an open document a long press must
    // not start edit mode.
    f.list->timerCallback (PresetImageList::longPressTimer);
    EXPECT_FALSE (f.list->isEditing());
    f.list->mouseUp (VeltraTest::mouseAt (*ash, { 20.0f, 20.0f }));

    f.host.documentOpen = true;
    f.list->mouseDown (VeltraTest::mouseAt (*ash, { 20.0f, 20.0f }));
    // This time the real timer runs out while the button is held down.
    ASSERT_TRUE (runLoopUntil ([&] { return f.list->isEditing(); }));
    // Letting go after a long press still produces a click on the thumbnail. It belongs to the
    // press that started edit mode, so it must neither pick the preset nor end edit mode.
    f.list->buttonClicked (ash);
    f.list->mouseUp (VeltraTest::mouseAt (*ash, { 20.0f, 20.0f }));

    EXPECT_TRUE (f.recorder.clicked.isEmpty());
    EXPECT_TRUE (f.list->isEditing());
    EXPECT_EQ (f.host.modalCount, 1);

    // A plain click on a thumbnail ends edit mode and picks it.
    f.list->mouseDown (VeltraTest::mouseAt (*ash, { 20.0f, 20.0f }));
    // This click belongs to a new press, so it counts as a pick. It also gives back the modal
    // state, which brings the count to zero.
    f.list->buttonClicked (ash);
    f.list->mouseUp (VeltraTest::mouseAt (*ash, { 20.0f, 20.0f }));
    EXPECT_FALSE (f.list->isEditing());
    EXPECT_EQ (f.recorder.clicked, juce::StringArray (ash->presetPath));
    EXPECT_EQ (f.host.modalCount, 0);
}

TEST (PresetImageList, RenderedPicturesAreKeptAndShown)
{
    Fixture f ("Rendered", { "Ash.pre", "Birch.pre" });
    f.list->rebuild();
    // The stored pictures are waited for first, so that none of them can arrive late and cover the
    // rendered one.
    ASSERT_TRUE (f.picturesArrived()) << "the pictures never arrived";

    // The width of 30 serves as a marker that tells this picture from the stored one in the checks
    // below.
    KvImageRgbaBytes picture (30, 30);
    picture.fill (0xff00ff00u);
    auto* birch = f.buttonNamed ("Birch");
    // The path is passed in upper case, so the button is found only if paths are matched without
    // regard to case.
    f.list->setRenderedPicture (birch->presetPath.toUpperCase(), &picture);

    ASSERT_EQ (f.list->getRenderedPictures().size(), 1u);
    EXPECT_EQ (birch->getNormalImage().getWidth(), 30);

    // A rebuild keeps the rendered picture in place of the stored one.
    f.list->rebuild();
    // Waits until loading is over, because a stored picture that wrongly replaced the rendered one
    // might do so only on arrival.
    ASSERT_TRUE (f.picturesArrived()) << "the pictures never arrived";
    EXPECT_EQ (f.buttonNamed ("Birch")->getNormalImage().getWidth(), 30);
}
