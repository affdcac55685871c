/*
 * Tests that stamp thumbnails are rendered once, kept as PNG files in a cache folder and read back
 * from there afterwards. Some tests put a list in a window and run the message loop until its
 * pending work settles, telling a filled button from a placeholder by one pixel. The others call
 * the naming and rendering functions directly and check file names, pixels and the reported
 * source. Where a stamp pack is used, it is installed before the list is created or a category is
 * looked up, because both depend on it.
 */
#include <gtest/gtest.h>

#include "design/layer/VeltraStampCategories.h"
#include "editor/DesignEditorTestSupport.h"
#include "editor/StampPackTestSupport.h"
#include "editor/VeltraStampImageList.h"
#include "support/VeltraFuzzReplay.h"
#include "support/VeltraTestSupport.h"

#include <juce_cryptography/juce_cryptography.h>
#include "widgets/scroller/KvScroller.h"

// The last test hands this function's address to offerFuzzSeed. The parameter types must match
// those of the definition, as C++ links functions by them.
int veltraFuzzEditorStampCache (const std::uint8_t* data, std::size_t size);

namespace
{
    using StampPackTest::ScopedStampPack;

    /** The list as the shelf shows it: a 112-pixel strip in a window on screen. */
    struct ShownList
    {
        // Leaves the list without a category. show() has to run before buttons are counted or
        // sampled, because it also gives the scroller its size. The width decides how many buttons
        // fit in the single row.
        ShownList (const juce::File& cache, int width = 600)
        {
            window.setBounds (40, 40, width, 112);
            window.setOpaque (true);
            window.addToDesktop (0);
            window.setVisible (true);
            list = std::make_unique<VeltraStampImageList> (cache);
            list->showsNumbers = false;
            list->insetsCells = true;
            list->rows = 1;
            list->setBounds (0, 0, width, 112);
            window.addAndMakeVisible (*list);
        }

        ~ShownList()
        {
            // The list is a child of the window, so it goes first, while its parent still exists.
            list.reset();
            window.removeFromDesktop();
        }

        // May be called again to change category, as the switch test does after clearContent().
        // The scroller gets its bounds last, and visibleCount() measures against the view area
        // that results.
        void show (int category)
        {
            list->setCategory (category);
            list->setColumns (1);
            list->getScroller()->setBounds (list->getLocalBounds());
        }

        /** The buttons the view shows, in index order. */
        int visibleCount() const
        {
            int n = 0;
            const auto area = list->getScroller()->getViewArea();
            // The walk ends at the first index that has no button. A button partly inside the view
            // counts as visible too.
            for (int i = 0; auto* b = list->getItemButton (i); ++i)
                if (b->getBounds().intersects (area))
                    ++n;
            return n;
        }

        /** The centre pixel of a button's picture: black while it shows the placeholder. */
        juce::Colour centreOf (int index) const
        {
            // The index must be that of an existing ImageButton, since the cast gives null for
            // anything else.
            auto* button = dynamic_cast<juce::ImageButton*> (list->getItemButton (index));
            const auto picture = button->getNormalImage();
            // In a 200 x 200 picture this samples the point (100, 70), 30 rows above the middle.
            return picture.getPixelAt (picture.getWidth() / 2, picture.getHeight() / 2 - 30);
        }

        // Opaque black is the only colour that counts as unfilled, so a stamp used with this
        // helper has to draw something else at the sampled point.
        bool filled (int index) const       { return centreOf (index) != juce::Colours::black; }

        juce::Component window;
        std::unique_ptr<VeltraStampImageList> list;
    };

    juce::Array<juce::File> pngsIn (const juce::File& folder)
    {
        // Takes the files of this folder alone, without subfolders. The sort is there because a
        // directory listing has no fixed order.
        auto files = folder.findChildFiles (juce::File::findFiles, false, "*.png");
        files.sort();
        return files;
    }

    // The byte count leaves out the terminating zero, so the hash covers the text alone.
    juce::String md5 (const juce::String& text)    { return juce::MD5 (text.toRawUTF8(), text.getNumBytesAsUTF8()).toHexString(); }
}

TEST (VeltraStampImageList, AColdCacheFillsTheVisibleButtonsInOrderThenARestartOnlyReads)
{
    // Twelve stamps are more than the strip can show, so some buttons stay out of view. The two
    // bounds on visible below confirm this before the rest relies on it.
    ScopedStampPack pack ({ { "Essentials", 12 }, { "Animals", 2 } });
    pack.install();
    const auto cache = VeltraTest::freshFolder ("stamp-cold").getChildFile ("Shapes-v2");
    int visible = 0;

    {
        ShownList shown (cache);
        shown.show (0);
        visible = shown.visibleCount();
        ASSERT_GT (visible, 2);
        ASSERT_LT (visible, 12);

        // The filled buttons are always the first ones: requests go out in index order.
        bool prefix = true;
        // Each poll counts the filled buttons from the left, then looks for a filled one after the
        // first gap. With 0, 1 and 3 filled, the count is 2 and button 3 clears prefix, which
        // stays false from then on.
        ASSERT_TRUE (DesignEditorTest::runUntil ([&]
        {
            int filled = 0;
            while (filled < 12 && shown.filled (filled))
                ++filled;
            for (int i = filled; i < 12; ++i)
                prefix = prefix && ! shown.filled (i);
            // Waiting for the list to be idle as well lets a surplus request finish, so that it
            // would show up in the render count.
            return filled == visible && ! shown.list->isBusy();
        }));
        EXPECT_TRUE (prefix);
        EXPECT_EQ (shown.list->getRenderCount(), visible);
        EXPECT_EQ (shown.list->getCacheReadCount(), 0);

        // Buttons out of view were never asked for.
        for (int i = visible; i < 12; ++i)
            EXPECT_FALSE (shown.filled (i)) << i;
    }

    const auto files = pngsIn (cache);
    ASSERT_EQ (files.size(), visible);

    for (int i = 1; i <= visible; ++i)
    {
        const auto item = "Essentials " + juce::String (i);
        // The name joins two hashes: one of the folder and item name, one of the stamp's own
        // bytes. For i = 3 these are "Essentials/Essentials 3" and the bytes of squareWithDisc
        // (3). A stamp with changed artwork therefore gets a new cache file.
        const auto name = md5 ("Essentials/" + item) + "-" + juce::MD5 (StampPackTest::bytesOf (StampPackTest::squareWithDisc (i % 20))).toHexString() + ".png";
        const auto file = cache.getChildFile (name);
        ASSERT_TRUE (file.existsAsFile()) << item;
        const auto picture = juce::ImageFileFormat::loadFrom (file);
        EXPECT_EQ (picture.getWidth(), 200);
        EXPECT_EQ (picture.getHeight(), 200);
    }

    // No temporary file is left beside them.
    EXPECT_EQ (cache.getNumberOfChildFiles (juce::File::findFiles), visible);

    // The times are taken before the second list exists, so a file it writes again can be told
    // from one it only reads.
    std::map<juce::String, juce::Time> written;
    for (const auto& f : files)
        written[f.getFileName()] = f.getLastModificationTime();

    {
        // A new list on the same folder stands for the restart: it has its own counters and no
        // thumbnails in memory, so its pictures must come from disk.
        ShownList shown (cache);
        shown.show (0);
        ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return shown.list->getCacheReadCount() == visible && ! shown.list->isBusy(); }));
        EXPECT_EQ (shown.list->getRenderCount(), 0);

        for (int i = 0; i < visible; ++i)
            EXPECT_TRUE (shown.filled (i)) << i;
    }

    const auto after = pngsIn (cache);
    ASSERT_EQ (after.size(), visible);
    // A file name that was not there before also fails here, because the map then supplies a
    // default time.
    for (const auto& f : after)
        EXPECT_EQ (f.getLastModificationTime(), written[f.getFileName()]) << f.getFileName();
}

TEST (VeltraStampImageList, ARenderFinishedAfterACategorySwitchIsKeptButNotShown)
{
    ScopedStampPack pack ({ { "Essentials", 1 }, { "Animals", 1 } });
    pack.install();
    // The steps below switch by index, so index 1 must really be Animals.
    ASSERT_EQ (stampCategoryAt (1).folder, "Animals");
    ShownList shown (VeltraTest::freshFolder ("stamp-switch"));

    shown.show (0);
    ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return shown.list->isBusy(); }));

    // The Essentials render is under way or waiting: switch before the next tick takes it.
    shown.list->clearContent();
    shown.show (1);
    // thumbnailFor() takes the asset name, which has no folder for category 0. The check on the
    // button follows at once, before the loop runs again and can deliver the Animals picture.
    ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return shown.list->thumbnailFor ("Essentials 1").isValid(); }));
    EXPECT_FALSE (shown.filled (0));

    // Then the category's own thumbnail arrives, and coming back shows the kept one at once.
    ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return shown.filled (0); }));
    EXPECT_TRUE (shown.list->thumbnailFor ("Animals/Animals 1").isValid());
    shown.list->clearContent();
    shown.show (0);
    // There is no wait between show() and this check: a thumbnail already in memory has to be on
    // the button when show() returns.
    EXPECT_TRUE (shown.filled (0));
}

TEST (VeltraStampImageList, AssetNamesAndCacheNamesFollowTheGroup)
{
    ScopedStampPack pack ({ { "Essentials", 1 }, { "Animals", 1 } });
    pack.install();

    // asset is the expected name within the pack and hashed is the text behind the cache file
    // name. They differ for category 0, whose folder is left out of the first but kept in the
    // second. Category 7 is not one of the two in the pack and is expected to have an empty
    // folder, which leaves "/Owl".
    struct Case { int category; const char* item; const char* asset; const char* hashed; };
    const Case cases[] {
        { 0, "Heart", "Heart", "Essentials/Heart" },
        { 1, "Owl", "Animals/Owl", "Animals/Owl" },
        { 7, "Owl", "/Owl", "/Owl" },
    };

    // Only the file name is compared, so this folder need not exist.
    const juce::File folder ("/tmp/shapes");
    const auto bytes = StampPackTest::bytesOf ("x");

    for (const auto& c : cases)
    {
        EXPECT_EQ (stampAssetName (c.category, c.item), c.asset);
        EXPECT_EQ (stampThumbnailCacheFile (folder, stampCategoryAt (c.category).folder, c.item, bytes).getFileName(),
                   md5 (c.hashed) + "-" + juce::MD5 (bytes).toHexString() + ".png");
    }
}

TEST (VeltraStampImageList, TheCacheFolderFollowsXdgCacheHome)
{
    ::setenv ("XDG_CACHE_HOME", "/tmp/xdg-cache", 1);
    // An absolute value is used as the base folder.
    EXPECT_EQ (stampThumbnailCacheFolder().getFullPathName(), "/tmp/xdg-cache/Quor Veltra Studio/ThumbnailCache/Shapes-v2");
    ::setenv ("XDG_CACHE_HOME", "relative", 1);
    // A relative value is ignored in favour of .cache. Only the end of the path is compared,
    // because the home folder differs between machines.
    EXPECT_TRUE (stampThumbnailCacheFolder().getFullPathName().endsWith ("/.cache/Quor Veltra Studio/ThumbnailCache/Shapes-v2"));
    ::unsetenv ("XDG_CACHE_HOME");
}

TEST (VeltraStampImageList, OnlyAWholeTwoHundredSquarePngInTheCacheIsUsed)
{
    ScopedStampPack pack ({ { "Essentials", 1 } });
    pack.install();
    const auto cache = VeltraTest::freshFolder ("stamp-sizes");
    const auto bytes = StampPackTest::bytesOf (StampPackTest::squareWithDisc());
    // The planted file must have exactly the name that renderShapeThumbnail() looks up, so folder,
    // item and bytes are the same as in the call below.
    const auto file = stampThumbnailCacheFile (cache, "Essentials", "Essentials 1", bytes);

    const auto marked = [] (int w, int h)
    {
        // Red marks a picture that came from the cache, because a fresh render of this stamp is
        // grey at the centre.
        juce::Image image (juce::Image::RGB, w, h, true);
        image.clear (image.getBounds(), juce::Colours::red);
        return StampPackTest::pngOf (image);
    };

    auto truncated = marked (200, 200);
    // Half the bytes keep the start of a valid PNG but not its end.
    truncated.setSize (truncated.getSize() / 2);

    struct Case { const char* what; juce::MemoryBlock cached; StampThumbnailSource source; };
    const Case cases[] {
        { "200 x 200", marked (200, 200), StampThumbnailSource::cache },
        { "100 x 100", marked (100, 100), StampThumbnailSource::rendered },
        { "200 x 201", marked (200, 201), StampThumbnailSource::rendered },
        { "cut short", truncated, StampThumbnailSource::rendered },
        { "a JPEG", [] { juce::MemoryOutputStream o; juce::JPEGImageFormat().writeImageToStream (juce::Image (juce::Image::RGB, 200, 200, true), o); return o.getMemoryBlock(); }(), StampThumbnailSource::rendered },
    };

    for (const auto& c : cases)
    {
        // Every case overwrites what the previous one left, including its fresh render.
        ASSERT_TRUE (file.replaceWithData (c.cached.getData(), c.cached.getSize()));
        auto source = StampThumbnailSource::none;
        const auto thumbnail = renderShapeThumbnail (0, "Essentials 1", bytes, cache, &source);

        EXPECT_EQ (source, c.source) << c.what;
        ASSERT_EQ (thumbnail.getWidth(), 200) << c.what;
        EXPECT_EQ (thumbnail.getHeight(), 200) << c.what;
        // Compares two truths: the centre is red exactly when the cache was the expected source.
        EXPECT_EQ (thumbnail.getPixelAt (100, 100) == juce::Colours::red, c.source == StampThumbnailSource::cache) << c.what;

        // A file that was not used is replaced by the fresh render.
        const auto stored = juce::ImageFileFormat::loadFrom (file);
        EXPECT_EQ (stored.getWidth(), 200) << c.what;
        EXPECT_EQ (stored.getHeight(), 200) << c.what;
    }
}

TEST (VeltraStampImageList, AnSvgIsAWhiteOutlineWithGreyEngravingAndAPictureIsFittedWhole)
{
    ScopedStampPack pack ({ { "Essentials", 1 } });
    pack.install();
    const auto cache = VeltraTest::freshFolder ("stamp-look");

    const auto svg = renderShapeThumbnail (0, "Square", StampPackTest::bytesOf (StampPackTest::squareWithDisc()), cache);
    ASSERT_EQ (svg.getWidth(), 200);
    EXPECT_EQ (svg.getPixelAt (100, 100).getARGB(), 0xff808080u);    // the engraved disc
    EXPECT_EQ (svg.getPixelAt (20, 20).getARGB(), 0xffffffffu);      // the outline, 8 pixels in
    EXPECT_EQ (svg.getPixelAt (3, 3).getARGB(), 0xff000000u);        // the margin
    EXPECT_FALSE (svg.hasAlphaChannel());

    // 50 x 25 is enlarged four times to 200 x 100 and centred, so it covers rows 50 to 149. Row 60
    // is therefore red, while rows 40 and 160 are black.
    juce::Image wide (juce::Image::ARGB, 50, 25, true);
    wide.clear (wide.getBounds(), juce::Colours::red);
    const auto picture = renderShapeThumbnail (0, "Wide", StampPackTest::pngOf (wide), cache);
    ASSERT_EQ (picture.getWidth(), 200);
    EXPECT_EQ (picture.getPixelAt (1, 100), juce::Colours::red);     // enlarged to the full width
    EXPECT_EQ (picture.getPixelAt (198, 60), juce::Colours::red);
    EXPECT_EQ (picture.getPixelAt (100, 40), juce::Colours::black);  // centred: black above and below
    EXPECT_EQ (picture.getPixelAt (100, 160), juce::Colours::black);

    // Nothing usable gives no thumbnail and leaves nothing on disk.
    const auto before = cache.getNumberOfChildFiles (juce::File::findFiles);
    struct Case { const char* what; juce::MemoryBlock bytes; };
    const Case bad[] {
        { "no bytes", {} },
        { "not a picture", StampPackTest::bytesOf ("hello") },
        { "an empty svg", StampPackTest::bytesOf ("<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>") },
    };
    for (const auto& c : bad)
        EXPECT_TRUE (renderShapeThumbnail (0, c.what, c.bytes, cache).isNull()) << c.what;
    EXPECT_EQ (cache.getNumberOfChildFiles (juce::File::findFiles), before);
}

TEST (VeltraStampImageList, OffersCachedThumbnailsToTheFuzzer)
{
    const auto png = [] (int w, int h)
    {
        juce::Image image (juce::Image::RGB, w, h, true);
        image.clear (image.getBounds(), juce::Colours::white);
        return StampPackTest::pngOf (image);
    };

    // One seed has the size the cache accepts and the other a size it turns down, so both outcomes
    // have a starting point.
    VeltraTest::offerFuzzSeed ("editor_stamp_cache", &veltraFuzzEditorStampCache, "thumbnail", png (200, 200));
    VeltraTest::offerFuzzSeed ("editor_stamp_cache", &veltraFuzzEditorStampCache, "small", png (100, 100));
}
