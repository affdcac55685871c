#pragma once

#include "platform/KvNotificationDescription.h"
#include "platform/ui/KvAdvertisementCallback.h"
#include "widgets/buttons/KvImageButton.h"

#include <functional>
#include <memory>

class KvAdvertisementClass;

/**
    One news notification: its description, its picture and the clickable button showing
    it. Fetching runs on the panel's thread and touches only this object; the button is
    made on the message thread.
*/
class KvQuorNotification : public juce::Button::Listener
{
public:
    KvQuorNotification (const juce::String& notificationURL, KvAdvertisementCallback* linkHandler,
                        KvAdvertisementClass* owner);
    ~KvQuorNotification() override;

    /** Takes a reminder's or a fetched description's values. */
    void loadFromDescription (const KvNotificationDescription& description);

    /** Fetches and reads the description (the panel's thread); nothing when the address is
        empty. shouldStop, when given, ends a reply that is still arriving. */
    void fetchDescription (const std::function<bool()>& shouldStop = {});

    /** Whether the application's identifier contains a fetched blacklist entry. */
    bool isBlacklisted() const;

    /** Downloads and decodes the picture when it has none yet (the panel's thread). */
    void loadPicture (const std::function<bool()>& shouldStop = {});

    /** How long a request to the maker's server may wait for an answer. */
    static constexpr int requestTimeoutMs = 10000;

    /** Makes the picture button (message thread); false when there is nothing to show. */
    bool prepareButton();

    void buttonClicked (juce::Button* button) override;

    KvAdvertisementCallback* linkHandler = nullptr;
    KvAdvertisementClass* owner = nullptr;
    juce::String notificationURL;
    juce::String notificationID;
    juce::Image picture;
    juce::String imageURL;
    juce::String navigateToURL;
    juce::String productID;
    juce::String blacklist;
    juce::StringArray blacklistEntries;
    std::unique_ptr<KvImageButton> button;

    static constexpr const char* buttonName = "mainImageButton";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvQuorNotification)
};
