#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    One news notification as the maker's web server describes it, or as a stored reminder
    file holds it: a property set in its XML form with the text values "notificationID",
    "imageURL", "navigateToURL" and "blacklist" (reminders add "image", "notificationURL"
    and "productID").

    The identifier names files and seen-list keys, so only [A-Za-z0-9_.-]{1,64} without
    ".." is taken; any other makes the whole notification empty.
*/
struct KvNotificationDescription
{
    juce::String notificationID;
    juce::String imageURL;
    juce::String navigateToURL;
    juce::String blacklist;
    juce::String notificationURL;
    juce::String productID;
    /** A reminder's own picture file, as bytes; empty for a fetched description. */
    juce::MemoryBlock image;

    /** The biggest description read from the server; a longer reply is dropped. */
    static constexpr size_t maxDescriptionBytes = 64 * 1024;
    /** A reminder file may carry its picture, base-64 encoded. */
    static constexpr size_t maxReminderBytes = 12 * 1024 * 1024;
    /** The biggest picture read, and its widest and tallest side. */
    static constexpr size_t maxPictureBytes = 8 * 1024 * 1024;
    static constexpr int maxPictureSide = 4096;
    static constexpr int maxIdLength = 64;

    /** The description the bytes hold; an empty one (no identifier) when they are longer
        than maxBytes, not UTF-8, not XML, or name no acceptable identifier. */
    static KvNotificationDescription parse (const void* data, size_t size, size_t maxBytes = maxDescriptionBytes);

    /** Whether an identifier may name a file and a key. */
    static bool isAcceptableId (const juce::String& id);

    /** The blacklist split at commas, each entry trimmed; empty entries dropped. */
    juce::StringArray blacklistEntries() const;

    /** The picture the bytes hold, or a null image when they exceed the byte or side
        limits or are no picture. */
    static juce::Image decodePicture (const void* data, size_t size);
};

/** The notifications already shown: a property set in XML, one true value per identifier. */
namespace KvNotificationSeenList
{
    bool isSeen (const juce::File& list, const juce::String& id);

    /** Records the identifier; the list is written beside itself and moved over the old
        one, so a failed write keeps what was recorded. False when it could not be written. */
    bool markSeen (const juce::File& list, const juce::String& id);

    /** Bytes of seen list read; a bigger file counts as empty. */
    constexpr juce::int64 maxListBytes = 4 * 1024 * 1024;
}
