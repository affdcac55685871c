/*
 * Reads notification descriptions from XML property sets, decodes their pictures within size
 * limits, and keeps a list of the ids already seen. parse and the seen list share readSet, which
 * turns bytes into a property set or null. An id is both the identity of a notification and its
 * key in the list, so isAcceptableId guards parse as well as markSeen.
 */
#include "platform/KvNotificationDescription.h"

#include "foundation/KvImageDecoders.h"
#include "foundation/KvImageDecoding.h"
#include "foundation/KvMemoryBlockText.h"
#include "foundation/KvPropertySet.h"
#include "foundation/KvTextDecoding.h"

namespace
{
    // Null stands for each kind of failure: no data, invalid UTF-8, broken XML or a set that
    // cannot be restored.
    std::unique_ptr<KvPropertySet> readSet (const void* data, size_t size)
    {
        if (data == nullptr || size == 0 || ! isValidUtf8 (data, size))
            return nullptr;

        auto xml = KvPropertySet::parseXmlText (juce::String::fromUTF8 (static_cast<const char*> (data), (int) size));

        if (xml == nullptr)
            return nullptr;

        auto set = std::make_unique<KvPropertySet>();
        KvPropertySet::ReadLimits limits;
        limits.pictureBytes = 0;

        if (! set->restoreFromXml (*xml, limits))
            return nullptr;

        return set;
    }
}

// Dots are allowed singly but not in a row: "news-1.2" passes, "news..2" does not.
bool KvNotificationDescription::isAcceptableId (const juce::String& id)
{
    if (id.isEmpty() || id.length() > maxIdLength || id.contains (".."))
        return false;

    return id.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-");
}

// Without an acceptable id the result stays as default-constructed, so callers can tell a rejected
// description by its notificationID.
KvNotificationDescription KvNotificationDescription::parse (const void* data, size_t size, size_t maxBytes)
{
    KvNotificationDescription result;

    if (size > maxBytes)
        return result;

    const auto set = readSet (data, size);

    if (set == nullptr)
        return result;

    const auto id = set->getValue ("notificationID");

    if (! isAcceptableId (id))
        return result;

    result.notificationID = id;
    result.imageURL = set->getValue ("imageURL");
    result.navigateToURL = set->getValue ("navigateToURL");
    result.blacklist = set->getValue ("blacklist");
    result.notificationURL = set->getValue ("notificationURL");
    result.productID = set->getValue ("productID");

    if (set->containsKey ("image"))
    {
        // A picture that cannot be decoded or is too large is left out, and the rest of the
        // description still stands.
        juce::MemoryBlock bytes;

        if (KvMemoryBlockText::decode (set->getValue ("image"), bytes) && bytes.getSize() <= maxPictureBytes)
            result.image = std::move (bytes);
    }

    return result;
}

// Splits at commas, trims and drops blanks: "a, ,b," gives "a" and "b".
juce::StringArray KvNotificationDescription::blacklistEntries() const
{
    juce::StringArray entries;

    for (auto entry : juce::StringArray::fromTokens (blacklist, ",", {}))
        if (entry.trim().isNotEmpty())
            entries.add (entry.trim());

    return entries;
}

juce::Image KvNotificationDescription::decodePicture (const void* data, size_t size)
{
    if (data == nullptr || size == 0 || size > maxPictureBytes)
        return {};

    // 64 bits wide, so a huge declared size is compared as it is and not cut down to a small one.
    juce::int64 width = 0, height = 0;

    // The declared size is checked before anything is decoded.
    if (! KvImageDecoders::declaredSize (data, size, width, height)
         || width < 1 || height < 1 || width > maxPictureSide || height > maxPictureSide)
        return {};

    auto picture = KvImageDecoding::imageFromUntrustedBytes (data, size);

    // Checked again on the decoded picture, whose size need not match what the header declared.
    if (! picture.isValid() || picture.getWidth() > maxPictureSide || picture.getHeight() > maxPictureSide)
        return {};

    return picture;
}

//==============================================================================
namespace
{
    // The file size is checked before loading, so an oversized list is never read into memory.
    std::unique_ptr<KvPropertySet> readSeenList (const juce::File& list)
    {
        if (! list.existsAsFile() || list.getSize() > KvNotificationSeenList::maxListBytes)
            return nullptr;

        juce::MemoryBlock bytes;

        if (! list.loadFileAsData (bytes))
            return nullptr;

        return readSet (bytes.getData(), bytes.getSize());
    }
}

bool KvNotificationSeenList::isSeen (const juce::File& list, const juce::String& id)
{
    if (id.isEmpty())
        return false;

    // A list that is missing or cannot be read counts as nothing seen.
    const auto set = readSeenList (list);
    return set != nullptr && set->getBoolValue (id, false);
}

bool KvNotificationSeenList::markSeen (const juce::File& list, const juce::String& id)
{
    if (! KvNotificationDescription::isAcceptableId (id))
        return false;

    auto set = readSeenList (list);

    // With no usable list a fresh set is started, and the file then holds just this id.
    if (set == nullptr)
        set = std::make_unique<KvPropertySet>();

    set->setValue (id, true);

    const auto xml = set->createXml();

    if (xml == nullptr || ! list.getParentDirectory().createDirectory().wasOk())
        return false;

    // The new list is written beside the old one and swapped in at the end, so a failed write
    // leaves the earlier list in place.
    juce::TemporaryFile temporary (list, juce::TemporaryFile::useHiddenFile);
    juce::XmlElement::TextFormat format;
    format.dtd = {};
    format.lineWrapLength = 60;

    if (! xml->writeTo (temporary.getFile(), format))
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}
