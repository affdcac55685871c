/*
 * Checks how pictures listed in a property set are shared, written and read back. A set holds a
 * reference to each picture under a path; its XML form adds entries for the count, the pixel data
 * and the path, and restoring turns these back into lists, while the binary form carries only the
 * set's entries. The helpers make pictures with varying pixels and send sets through one form or
 * the other. The tests keep their own references through a scope guard, so reference counts can be
 * checked exactly and the pictures outlive the sets that share them.
 */
#include "foundation/KvImageAlphaByte.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvPixelMath.h"
#include "foundation/KvPropertySet.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    /** A heap picture with one reference, the test's, given back at the end of the scope. */
    template <typename Picture>
    struct Owned
    {
        // Must not be null, and the guard must not be copied, since each copy would release the
        // same reference again.
        Picture* picture;
        ~Owned()     { picture->release(); }
    };

    // Mixes position and seed into the pixel components, so that rows or columns out of place show
    // up in a comparison. The caller owns the first reference.
    KvImageRgbaBytes* makeImage (int w, int h, int seed)
    {
        auto* image = new KvImageRgbaBytes (w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image->setPixel (x, y, KvPixelMath::makeWord (x + seed, y * 3, x * y, seed));
        return image;
    }

    KvImageAlphaByte* makeMask (int w, int h, int seed)
    {
        auto* mask = new KvImageAlphaByte (w, h);
        // The cast keeps the low byte: with seed 4, byte 0 is 4, byte 1 is 11, and byte 36 would
        // be 256 and is stored as 0.
        for (size_t i = 0; i < mask->getNumBytes(); ++i)
            mask->getData()[i] = (std::uint8_t) (i * 7 + (size_t) seed);
        return mask;
    }

    // Compares sizes first, then one run of bytes starting at row 0, so it relies on the rows
    // lying one after another in memory. A picture without width is not asked for a row pointer.
    template <typename Picture>
    bool samePixels (const Picture& a, const Picture& b)
    {
        return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight()
            && std::memcmp (a.getWidth() > 0 ? (const void*) a.rowPointer (0) : "", b.getWidth() > 0 ? (const void*) b.rowPointer (0) : "", a.getNumBytes()) == 0;
    }

    KvPropertySet throughXml (const KvPropertySet& set)
    {
        // Goes through text rather than handing the element tree over, so escaping and parsing
        // take part in the round trip.
        const auto text = set.createXml()->toString();
        KvPropertySet restored;
        restored.restoreFromXml (*juce::parseXML (text));
        return restored;
    }

    using Entries = std::vector<std::pair<const char*, juce::String>>;

    /** The XML form of the entries, in their order. */
    std::unique_ptr<juce::XmlElement> plistOf (const Entries& entries)
    {
        auto plist = std::make_unique<juce::XmlElement> ("plist");
        auto* dict = plist->createNewChildElement ("dict");
        for (const auto& e : entries)
        {
            // Restoring reads the children two by two, so each key must be followed at once by its
            // string.
            dict->createNewChildElement ("key")->addTextElement (e.first);
            dict->createNewChildElement ("string")->addTextElement (e.second);
        }
        return plist;
    }

    KvPropertySet throughBinary (const KvPropertySet& set)
    {
        juce::MemoryOutputStream out;
        set.writeToStream (out);
        juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
        KvPropertySet read;
        read.readFromStream (in);
        return read;
    }
}

TEST (KvPropertySetPictures, SetsKeepAReferenceAndAPathListsOnePicture)
{
    Owned<KvImageRgbaBytes> first { makeImage (3, 2, 1) };
    Owned<KvImageRgbaBytes> second { makeImage (3, 2, 2) };
    {
        KvPropertySet set;
        set.addImage (first.picture, "layers/photo");
        // The path is already listed, so this picture is refused and its count stays 1.
        set.addImage (second.picture, "layers/photo");
        set.addImage (nullptr, "nothing");
        ASSERT_EQ (set.getNumImages(), 1);
        EXPECT_EQ (set.getImage (0), first.picture);
        EXPECT_EQ (first.picture->getReferenceCount(), 2);
        EXPECT_EQ (second.picture->getReferenceCount(), 1);

        {
            const KvPropertySet copy (set);
            EXPECT_EQ (copy.getImage (0), first.picture) << "copies share, not duplicate";
            EXPECT_EQ (first.picture->getReferenceCount(), 3);

            KvPropertySet assigned;
            assigned.addImage (second.picture, "other");
            // The assignment drops the reference to second and takes one on first: test, set, copy
            // and assigned make 4.
            assigned = copy;
            EXPECT_EQ (second.picture->getReferenceCount(), 1) << "assignment gives back what was listed";
            EXPECT_EQ (assigned.getImagePath (0), "layers/photo");
            EXPECT_EQ (first.picture->getReferenceCount(), 4);
        }
        EXPECT_EQ (first.picture->getReferenceCount(), 2);
    }
    EXPECT_EQ (first.picture->getReferenceCount(), 1);
}

TEST (KvPropertySetPictures, PicturesTravelAsEntriesOfTheXmlForm)
{
    Owned<KvImageRgbaBytes> image { makeImage (6, 4, 9) };
    Owned<KvImageAlphaByte> mask { makeMask (5, 3, 4) };

    KvPropertySet set;
    set.setString ("name", "value");
    set.addImage (image.picture, "P");
    set.addAlphaImage (mask.picture, "cut mask");

    const auto xml = set.createXml();
    KvPropertySet written;
    written.restoreFromXml (*xml);
    EXPECT_EQ (set.getAllProperties().size(), 1) << "writing leaves the set itself alone";

    // The written element holds the entries in order after the set's own.
    const auto* dict = xml->getFirstChildElement();
    juce::StringArray keys;
    // Children alternate between key and string, so every second one, from 0, is a key.
    for (int i = 0; i < dict->getNumChildElements(); i += 2)
        keys.add (dict->getChildElement (i)->getAllSubText());
    EXPECT_EQ (keys, juce::StringArray ({ "name", "propertyImageCount", "propertyImage0_data", "propertyPath0",
                                          "propertyAlphaImageCount", "propertyAlphaImage0_data", "propertyAlphaPath0" }));

    const auto restored = throughXml (set);
    ASSERT_EQ (restored.getNumImages(), 1);
    EXPECT_EQ (restored.getImagePath (0), "P");
    EXPECT_TRUE (samePixels (*restored.getImage (0), *image.picture));
    ASSERT_EQ (restored.getNumAlphaImages(), 1);
    EXPECT_EQ (restored.getAlphaImagePath (0), "cut mask");
    EXPECT_TRUE (samePixels (*restored.getAlphaImage (0), *mask.picture));

    // Restoring takes the path entries out but leaves the count and the pixel data among the
    // entries.
    EXPECT_EQ (restored.getValue ("propertyImageCount"), "1");
    EXPECT_TRUE (restored.containsKey ("propertyImage0_data"));
    EXPECT_FALSE (restored.containsKey ("propertyPath0"));
    EXPECT_FALSE (restored.containsKey ("propertyAlphaPath0"));

    // Written again, the restored set lists the same pictures.
    const auto again = throughXml (restored);
    // The kept count and data entries must not make the picture appear twice when the set is
    // written and restored again.
    ASSERT_EQ (again.getNumImages(), 1);
    EXPECT_EQ (again.getImagePath (0), "P");
    EXPECT_TRUE (samePixels (*again.getImage (0), *image.picture));
}

TEST (KvPropertySetPictures, TheBinaryFormCarriesEntriesButNoLists)
{
    Owned<KvImageRgbaBytes> image { makeImage (4, 4, 3) };
    KvPropertySet set;
    set.addImage (image.picture, "P");

    EXPECT_EQ (throughBinary (set).getNumImages(), 0) << "a listed picture is not written in binary";

    // A set read from XML keeps the picture's own entry, and that survives the binary form.
    const auto binary = throughBinary (throughXml (set));
    EXPECT_EQ (binary.getNumImages(), 0);
    // The loader is given the name without its _data suffix. The picture comes back with a
    // reference of its own, so it is handed to release instead of delete.
    std::unique_ptr<KvImageRgbaBytes, void (*) (KvImageRgbaBytes*)> back (KvImageRgbaBytes::loadFromPropertySet (binary, "propertyImage0"),
                                                                         [] (KvImageRgbaBytes* p) { if (p != nullptr) p->release(); });
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (samePixels (*back, *image.picture));
}

TEST (KvPropertySetPictures, DamagedPictureEntriesAddOnlyWhatLoads)
{
    Owned<KvImageRgbaBytes> image { makeImage (2, 2, 5) };
    KvPropertySet source;
    // Saving under propertyImage1 yields the entry propertyImage1_data, whose text the cases reuse
    // for index 0 as well.
    image.picture->save (source, "propertyImage1");
    const auto goodData = source.getValue ("propertyImage1_data");

    struct Case { const char* what; Entries entries; juce::StringArray expectedPaths; };
    // The count is only an upper bound on the pictures found. With 3 and data at index 1 alone,
    // indexes 0 and 2 give nothing and b is listed; with 2,000,000,000 picture 0 must still load;
    // with -1 none does. A second picture under a listed path is refused, and a missing path is
    // read as empty text.
    const Case cases[] = {
        { "count larger than the pictures", { { "propertyImageCount", "3" }, { "propertyImage1_data", goodData }, { "propertyPath1", "b" } }, { "b" } },
        { "huge count", { { "propertyImageCount", "2000000000" }, { "propertyImage0_data", goodData }, { "propertyPath0", "a" } }, { "a" } },
        { "negative count", { { "propertyImageCount", "-1" }, { "propertyImage0_data", goodData } }, {} },
        { "damaged picture", { { "propertyImageCount", "2" }, { "propertyImage0_data", "12.ABC" }, { "propertyImage1_data", goodData }, { "propertyPath1", "b" } }, { "b" } },
        { "same path twice", { { "propertyImageCount", "2" }, { "propertyImage0_data", goodData }, { "propertyPath0", "a" }, { "propertyImage1_data", goodData }, { "propertyPath1", "a" } }, { "a" } },
        { "missing path", { { "propertyImageCount", "1" }, { "propertyImage0_data", goodData } }, { "" } },
    };

    for (const auto& c : cases)
    {
        KvPropertySet set;
        set.restoreFromXml (*plistOf (c.entries));
        juce::StringArray paths;
        for (int i = 0; i < set.getNumImages(); ++i)
        {
            paths.add (set.getImagePath (i));
            EXPECT_TRUE (samePixels (*set.getImage (i), *image.picture)) << c.what;
        }
        EXPECT_EQ (paths, c.expectedPaths) << c.what;
    }
}

TEST (KvPropertySetPictures, TakenEntriesLeaveTheOthersInTheirOrder)
{
    Owned<KvImageRgbaBytes> image { makeImage (2, 1, 6) };
    Owned<KvImageAlphaByte> mask { makeMask (3, 1, 2) };
    KvPropertySet source;
    image.picture->save (source, "propertyImage0");
    mask.picture->save (source, "propertyAlphaImage1");

    const Entries entries = {
        { "a", "1" },
        { "propertyImageCount", "2" },
        { "propertyImage0_data", source.getValue ("propertyImage0_data") },
        { "b", "2" },
        { "propertyPath0", "photo" },
        { "propertyImage0", "stray entry under the picture's own name" },
        { "propertyAlphaImageCount", "2" },
        { "propertyAlphaPath0", "no mask here" },
        { "c", "3" },
        { "propertyAlphaImage1_data", source.getValue ("propertyAlphaImage1_data") },
        { "propertyPath1", "no image here" },
        { "propertyAlphaPath1", "cut" },
        { "d", "4" },
    };

    KvPropertySet set;
    set.restoreFromXml (*plistOf (entries));

    ASSERT_EQ (set.getNumImages(), 1);
    EXPECT_EQ (set.getImagePath (0), "photo");
    EXPECT_TRUE (samePixels (*set.getImage (0), *image.picture));
    // The mask stored at index 1 becomes the list's entry 0, because index 0 has no data and takes
    // up no place.
    ASSERT_EQ (set.getNumAlphaImages(), 1);
    EXPECT_EQ (set.getAlphaImagePath (0), "cut");
    EXPECT_TRUE (samePixels (*set.getAlphaImage (0), *mask.picture));

    // Of the 13 entries 5 are gone: the four path entries, including those whose picture has no
    // data, and the stray propertyImage0. Counts and pixel data stay.
    EXPECT_EQ (set.getAllProperties().getAllKeys(),
               juce::StringArray ({ "a", "propertyImageCount", "propertyImage0_data", "b", "propertyAlphaImageCount",
                                    "c", "propertyAlphaImage1_data", "d" }));
    // Names and values sit in parallel lists, so a removal that touched only one of them would
    // show as b or d with another's value.
    EXPECT_EQ (set.getAllProperties().getAllValues()[3], "2");
    EXPECT_EQ (set.getAllProperties().getAllValues()[7], "4");
}

TEST (KvPropertySetPictures, APictureBeyondTheAllocationLimitFailsTheRestoreAndKeepsItsEntries)
{
    Owned<KvImageRgbaBytes> image { makeImage (4, 3, 1) };   // 48 pixel bytes
    Owned<KvImageAlphaByte> mask { makeMask (5, 2, 3) };     // 10
    KvPropertySet source;
    source.addImage (image.picture, "photo");
    source.addAlphaImage (mask.picture, "cut");
    const auto xml = source.createXml();

    // The entries as stored, no picture taken.
    juce::StringArray storedKeys, storedValues;
    // Steps from key to key over the string between them, which needs an even number of children.
    for (auto* e = xml->getFirstChildElement()->getFirstChildElement(); e != nullptr; e = e->getNextElement()->getNextElement())
    {
        storedKeys.add (e->getAllSubText());
        storedValues.add (e->getNextElement()->getAllSubText());
    }

    struct Case { std::int64_t limit; bool whole; bool imageTaken; bool maskTaken; };
    // The image needs 4 x 3 x 4 = 48 bytes and the mask 5 x 2 = 10, together 58. At 57 the image
    // leaves 9, too few for the mask. At 47 the image is refused without using up anything, so the
    // mask still gets its 10.
    const Case cases[] {
        { std::numeric_limits<std::int64_t>::max(), true, true, true },
        { 58, true,  true,  true },    // at the limit
        { 57, false, true,  false },   // one past: the mask no longer fits
        { 47, false, false, true },
        { 0,  false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.limit);
        KvPropertySet::ReadLimits limits;
        limits.pictureBytes = c.limit;

        KvPropertySet set;
        EXPECT_EQ (set.restoreFromXml (*xml, limits), c.whole);
        EXPECT_EQ (set.getNumImages(), c.imageTaken ? 1 : 0);
        EXPECT_EQ (set.getNumAlphaImages(), c.maskTaken ? 1 : 0);

        // A refused picture stays as its entries: storing the set again loses nothing.
        EXPECT_EQ (set.containsKey ("propertyPath0"), ! c.imageTaken);
        EXPECT_EQ (set.containsKey ("propertyAlphaPath0"), ! c.maskTaken);

        // Restored without the tight limit, the set must give both pictures, whichever of them was
        // refused before.
        KvPropertySet again;
        again.restoreFromXml (*set.createXml());
        ASSERT_EQ (again.getNumImages(), 1);
        ASSERT_EQ (again.getNumAlphaImages(), 1);
        EXPECT_TRUE (samePixels (*again.getImage (0), *image.picture));
        EXPECT_TRUE (samePixels (*again.getAlphaImage (0), *mask.picture));
    }

    // With no room for pictures the restored entries must equal the stored ones in names, values
    // and order.
    KvPropertySet::ReadLimits none;
    none.pictureBytes = 0;
    KvPropertySet set;
    set.restoreFromXml (*xml, none);
    EXPECT_EQ (set.getAllProperties().getAllKeys(), storedKeys);
    EXPECT_EQ (set.getAllProperties().getAllValues(), storedValues);
}
