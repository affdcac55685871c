/*
 * Carries one notification from its address to a clickable picture. The description comes either
 * ready made or from the web, the picture is then fetched if it is still missing, and the button
 * is built from it last. An empty notificationID, a blacklist match or the owner having seen it
 * stops both the picture download and the button. A click goes to the link handler and then to the
 * owner.
 */
#include "platform/ui/KvQuorNotification.h"

#include "platform/KvWebFetch.h"
#include "platform/ui/KvAdvertisementClass.h"

KvQuorNotification::KvQuorNotification (const juce::String& url, KvAdvertisementCallback* handler, KvAdvertisementClass* panel)
    : linkHandler (handler), owner (panel), notificationURL (url)
{
}

KvQuorNotification::~KvQuorNotification()
{
    // The listener is this object, so it is taken off while the button still exists.
    if (button != nullptr)
        button->removeListener (this);
}

void KvQuorNotification::loadFromDescription (const KvNotificationDescription& description)
{
    notificationID = description.notificationID;

    if (notificationID.isNotEmpty() && ! description.image.isEmpty())
        picture = KvNotificationDescription::decodePicture (description.image.getData(), description.image.getSize());

    blacklist = description.blacklist;

    // An empty address keeps the one given to the constructor.
    if (description.notificationURL.isNotEmpty())
        notificationURL = description.notificationURL;

    imageURL = description.imageURL;
    navigateToURL = description.navigateToURL;
    productID = description.productID;
}

void KvQuorNotification::fetchDescription (const std::function<bool()>& shouldStop)
{
    if (notificationURL.isEmpty())
        return;

    const auto reply = KvWebFetch::get (juce::URL (notificationURL), KvNotificationDescription::maxDescriptionBytes,
                                        requestTimeoutMs, shouldStop);

    // A failed request leaves the earlier values untouched.
    if (! reply.ok)
        return;

    const auto description = KvNotificationDescription::parse (reply.body.getData(), reply.body.getSize());
    notificationID = description.notificationID;
    imageURL = description.imageURL;
    navigateToURL = description.navigateToURL;
    blacklist = description.blacklist;
    blacklistEntries = description.blacklistEntries();
}

bool KvQuorNotification::isBlacklisted() const
{
    if (blacklistEntries.isEmpty())
        return false;

    const auto identifier = linkHandler != nullptr ? linkHandler->bundleIdentifier().toLowerCase().trim() : juce::String();

    for (const auto& entry : blacklistEntries)
    {
        // An entry matches as a part of the identifier: "Photo" matches "com.example.photoeditor".
        // A blank entry is skipped, since empty text is part of any identifier.
        const auto lowered = entry.toLowerCase().trim();
        if (lowered.isNotEmpty() && identifier.contains (lowered))
            return true;
    }

    return false;
}

void KvQuorNotification::loadPicture (const std::function<bool()>& shouldStop)
{
    if (notificationID.isEmpty() || isBlacklisted() || (owner != nullptr && owner->isSeen (*this)))
        return;

    // A picture that came with the description is not downloaded again.
    if (picture.isValid() || imageURL.isEmpty())
        return;

    const auto reply = KvWebFetch::get (juce::URL (imageURL), KvNotificationDescription::maxPictureBytes,
                                        requestTimeoutMs, shouldStop);

    if (reply.ok)
        picture = KvNotificationDescription::decodePicture (reply.body.getData(), reply.body.getSize());
}

bool KvQuorNotification::prepareButton()
{
    if (notificationID.isEmpty() || isBlacklisted() || (owner != nullptr && owner->isSeen (*this)))
        return false;

    if (! picture.isValid() || (picture.getWidth() == 0 && picture.getHeight() == 0))
        return false;

    // A later call keeps the button already made, so the listener is added once.
    if (button == nullptr)
    {
        button = std::make_unique<KvImageButton> (buttonName);
        button->setImages (false, true, true,
                           picture, 1.0f, juce::Colours::transparentBlack,
                           picture, 1.0f, juce::Colours::transparentBlack,
                           picture, 1.0f, juce::Colours::transparentBlack);
        button->addListener (this);
    }

    return true;
}

void KvQuorNotification::buttonClicked (juce::Button*)
{
    if (linkHandler != nullptr)
        linkHandler->openLink (navigateToURL);

    // Comes last, so no member is used after the owner has reacted.
    if (owner != nullptr)
        owner->notificationOpened();
}
