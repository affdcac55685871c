/*
 * Checks how notification descriptions are parsed, how their pictures are decoded, how seen
 * identifiers are recorded on disk, and which addresses may be fetched. describe() writes values
 * through KvPropertySet, and the helpers and tests build on it, so most parser input is real
 * property list text and the limits can be met to the byte. Input that is refused shows up as an
 * empty value, an invalid image or false. Some of the input is also offered as seeds to the fuzz
 * target.
 */
#include "foundation/KvMemoryBlockText.h"
#include "foundation/KvPropertySet.h"
#include "platform/KvNotificationDescription.h"
#include "platform/KvWebFetch.h"
#include "support/VeltraFuzzReplay.h"

#include <gtest/gtest.h>

// Declared outside the unnamed namespace on purpose: inside it, this would name a different
// function, private to these tests. The parameter types must match the definition or the program
// does not link.
int veltraFuzzPlatformNotification (const std::uint8_t* data, std::size_t size);

namespace
{
    juce::MemoryBlock describe (const juce::StringPairArray& values)
    {
        KvPropertySet set;
        for (const auto& key : values.getAllKeys())
            set.setValue (key, values[key]);

        juce::MemoryOutputStream out;
        set.createXml()->writeTo (out);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock notification (const juce::String& id, const juce::String& blacklist = {})
    {
        juce::StringPairArray values;
        values.set ("notificationID", id);
        values.set ("imageURL", "https://www.quorvane.com/news/picture.png");
        values.set ("navigateToURL", "https://www.quorvane.com/news");
        values.set ("blacklist", blacklist);
        return describe (values);
    }

    juce::MemoryBlock png (int width, int height)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        image.clear (image.getBounds(), juce::Colours::teal);
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    // The limit defaults to the one for descriptions; reminders carry a picture inside the text
    // and pass their own.
    KvNotificationDescription parse (const juce::MemoryBlock& bytes, size_t maxBytes = KvNotificationDescription::maxDescriptionBytes)
    {
        return KvNotificationDescription::parse (bytes.getData(), bytes.getSize(), maxBytes);
    }
}

TEST (KvNotificationDescription, ReadsTheFourValuesOfADescription)
{
    const auto bytes = notification ("spring-sale_2", " com.other , ,QUORVANE.Studio ");
    const auto d = parse (bytes);
    EXPECT_EQ (d.notificationID, "spring-sale_2");
    EXPECT_EQ (d.imageURL, "https://www.quorvane.com/news/picture.png");
    EXPECT_EQ (d.navigateToURL, "https://www.quorvane.com/news");
    // Entries are split at commas and trimmed, the blank one in the middle is dropped, and upper
    // and lower case are kept as written.
    EXPECT_EQ (d.blacklistEntries(), juce::StringArray ({ "com.other", "QUORVANE.Studio" }));

    VeltraTest::offerFuzzSeed ("platform_notification", veltraFuzzPlatformNotification, "description.xml", bytes);
}

TEST (KvNotificationDescription, TakesOnlyIdentifiersThatCanNameAFile)
{
    struct Case { juce::String id; bool accepted; };
    // The length limit is 64 characters. Single dots are fine, but two in a row are refused even
    // inside a name, as are slashes, spaces and letters beyond ASCII.
    const Case cases[] = {
        { "a", true }, { "Spring.Sale-2024_1", true }, { juce::String::repeatedString ("x", 64), true },
        { juce::String::repeatedString ("x", 65), false }, { "", false }, { "../x", false }, { "a..b", false },
        { "a/b", false }, { "a b", false }, { "..", false }, { juce::CharPointer_UTF8 ("caf\xc3\xa9"), false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (KvNotificationDescription::isAcceptableId (c.id), c.accepted) << c.id;
        // The same identifiers go through the whole parser too, which shows that it applies the
        // rule and not only that the rule exists.
        const auto d = parse (notification (c.id));
        EXPECT_EQ (d.notificationID.isNotEmpty(), c.accepted) << c.id;
        if (! c.accepted)
            EXPECT_TRUE (d.navigateToURL.isEmpty()) << "nothing of a refused description is kept";
    }
}

TEST (KvNotificationDescription, DescriptionsLongerThan64KiBAreDropped)
{
    // Padding inside a value brings the text to exactly the limit, then one byte more.
    auto sized = [] (size_t total)
    {
        juce::StringPairArray values;
        values.set ("notificationID", "n1");
        values.set ("navigateToURL", "");
        auto bytes = describe (values);
        // The first describe() measures the text around an empty value, and the rest is filled
        // with letters that take one byte each and need no escaping. If the frame took 300 bytes,
        // a total of 65536 would need 65236 letters.
        values.set ("navigateToURL", juce::String::repeatedString ("a", (int) (total - bytes.getSize())));
        return describe (values);
    };

    const auto atLimit = sized (KvNotificationDescription::maxDescriptionBytes);
    // Guards the sizing above, which only adds up if an empty value is written with the same tags
    // as a filled one.
    ASSERT_EQ (atLimit.getSize(), KvNotificationDescription::maxDescriptionBytes);
    EXPECT_EQ (parse (atLimit).notificationID, "n1");

    const auto over = sized (KvNotificationDescription::maxDescriptionBytes + 1);
    ASSERT_EQ (over.getSize(), KvNotificationDescription::maxDescriptionBytes + 1);
    EXPECT_TRUE (parse (over).notificationID.isEmpty());
}

TEST (KvNotificationDescription, DamagedTextGivesAnEmptyNotification)
{
    // In order: no text, no XML, tags left open, a UTF-16 mark before 8-bit text, and an
    // identifier given through an entity. Expanded, that entity would read aaaa, a plain
    // identifier, so the empty result shows that it is not taken over.
    const std::string cases[] = { "", "not xml", "<plist><dict><key>notificationID</key>", "\xff\xfe<plist/>",
                                  "<!DOCTYPE x [<!ENTITY a \"aaaa\">]><plist><dict><key>notificationID</key><string>&a;</string></dict></plist>" };
    for (const auto& text : cases)
    {
        const auto d = KvNotificationDescription::parse (text.data(), text.size());
        EXPECT_TRUE (d.notificationID.isEmpty()) << text;
    }
}

TEST (KvNotificationDescription, ReminderPicturesTravelInTheirBase64Form)
{
    // The sides differ so that the width of 8 checked at the end cannot be mistaken for the
    // height.
    const auto picture = png (8, 4);
    juce::StringPairArray values;
    values.set ("notificationID", "r1");
    values.set ("image", KvMemoryBlockText::encode (picture));
    values.set ("productID", "p");
    const auto reminder = describe (values);
    const auto d = parse (reminder, KvNotificationDescription::maxReminderBytes);
    // The picture bytes must survive encoding, XML and decoding unchanged.
    EXPECT_EQ (d.image, picture);
    VeltraTest::offerFuzzSeed ("platform_notification", veltraFuzzPlatformNotification, "reminder.xml", reminder);
    VeltraTest::offerFuzzSeed ("platform_notification", veltraFuzzPlatformNotification, "picture.png", picture);
    EXPECT_EQ (d.productID, "p");
    EXPECT_EQ (KvNotificationDescription::decodePicture (d.image.getData(), d.image.getSize()).getWidth(), 8);
}

TEST (KvNotificationDescription, PicturesUpTo4096PixelsASideAreDecoded)
{
    // Each side is tested alone at 4096 and 4097. The other stays at 16, so only the long side can
    // decide the result and the pictures stay small.
    struct Case { int w, h; bool shown; };
    for (const auto& c : { Case { 4096, 16, true }, Case { 16, 4096, true }, Case { 4097, 16, false }, Case { 16, 4097, false } })
    {
        const auto bytes = png (c.w, c.h);
        const auto image = KvNotificationDescription::decodePicture (bytes.getData(), bytes.getSize());
        EXPECT_EQ (image.isValid(), c.shown) << c.w << " x " << c.h;
    }

    // One byte over the limit and filled with zeros, with a complete PNG at the front. A PNG
    // reader stops at the end chunk and would not mind the zeros, so only the length can cause the
    // refusal.
    juce::MemoryBlock tooMany (KvNotificationDescription::maxPictureBytes + 1, true);
    const auto small = png (4, 4);
    tooMany.copyFrom (small.getData(), 0, small.getSize());
    EXPECT_FALSE (KvNotificationDescription::decodePicture (tooMany.getData(), tooMany.getSize()).isValid());
    EXPECT_FALSE (KvNotificationDescription::decodePicture ("junk", 4).isValid());
}

TEST (KvNotificationSeenList, RecordsIdentifiersThroughAReplacedFile)
{
    // createTempFile() only picks an unused name. The folder and its Notifications subfolder do
    // not exist yet, so a missing list must read as not seen and the first markSeen() must create
    // the folders.
    const auto folder = juce::File::createTempFile ("seen");
    const auto list = folder.getChildFile ("Notifications/notification.plist");

    EXPECT_FALSE (KvNotificationSeenList::isSeen (list, "a"));
    EXPECT_TRUE (KvNotificationSeenList::markSeen (list, "a"));
    // The second entry must join the first, not replace it: both are looked up afterwards.
    EXPECT_TRUE (KvNotificationSeenList::markSeen (list, "b"));
    EXPECT_TRUE (KvNotificationSeenList::isSeen (list, "a"));
    EXPECT_TRUE (KvNotificationSeenList::isSeen (list, "b"));
    EXPECT_FALSE (KvNotificationSeenList::isSeen (list, "c"));
    EXPECT_TRUE (list.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The list turns down an identifier that the parser would not accept either.
    EXPECT_FALSE (KvNotificationSeenList::markSeen (list, "../x"));

    // A damaged list counts as empty and is written again with the new entry only.
    list.replaceWithText ("<plist><dict>");
    EXPECT_FALSE (KvNotificationSeenList::isSeen (list, "a"));
    EXPECT_TRUE (KvNotificationSeenList::markSeen (list, "c"));
    EXPECT_TRUE (KvNotificationSeenList::isSeen (list, "c"));
    EXPECT_FALSE (KvNotificationSeenList::isSeen (list, "a"));

    // Nothing is left beside it.
    EXPECT_EQ (list.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 1);
    // Counted again with hidden files included, because a temporary file left under a name with a
    // leading dot would escape the first count.
    EXPECT_EQ (list.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    // A failed EXPECT does not leave the test, so this clean-up still runs.
    folder.deleteRecursively();
}

TEST (KvWebFetch, OnlyHttpsAndLoopbackHttpAreFetched)
{
    struct Case { const char* address; bool allowed; };
    const Case cases[] = {
        { "https://www.quorvane.com/notify/MacOS.quorNotification", true },
        { "https://cdn.example.org/a.png", true },
        { "http://127.0.0.1:8080/x", true }, { "http://localhost/x", true }, { "http://[::1]:80/x", true },
        { "http://www.quorvane.com/x", false }, { "http://127.0.0.1.evil.com/x", false },
        { "http://user@127.0.0.1/x", false }, { "https://", false }, { "file:///etc/passwd", false },
        { "ftp://127.0.0.1/x", false }, { "https://a b", false }, { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (KvWebFetch::isAllowedAddress (c.address), c.allowed) << c.address;

    EXPECT_TRUE (KvWebFetch::makerServer().startsWith ("https://"));
}
