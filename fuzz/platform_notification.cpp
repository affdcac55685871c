// Entry of the news description reader for a fuzzing engine: the bytes are read as a reply
// of the maker's web server (and as a reminder file, with its larger limit).

#include "VeltraFuzz.h"

#include "platform/KvNotificationDescription.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

int veltraFuzzPlatformNotification (const std::uint8_t* data, std::size_t size)
{
    for (const auto limit : { KvNotificationDescription::maxDescriptionBytes, KvNotificationDescription::maxReminderBytes })
    {
        const auto description = KvNotificationDescription::parse (data, size, limit);

        // An identifier read is always one that may name a file.
        if (description.notificationID.isNotEmpty() && ! KvNotificationDescription::isAcceptableId (description.notificationID))
            std::abort();

        if (description.image.getSize() > KvNotificationDescription::maxPictureBytes)
            std::abort();

        const auto picture = KvNotificationDescription::decodePicture (description.image.getData(), description.image.getSize());

        if (picture.isValid() && (picture.getWidth() > KvNotificationDescription::maxPictureSide
                                  || picture.getHeight() > KvNotificationDescription::maxPictureSide))
            std::abort();
    }

    const auto picture = KvNotificationDescription::decodePicture (data, size);

    if (picture.isValid() && (picture.getWidth() > KvNotificationDescription::maxPictureSide
                              || picture.getHeight() > KvNotificationDescription::maxPictureSide))
        std::abort();

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzPlatformNotification)
