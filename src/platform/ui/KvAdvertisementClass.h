#pragma once

#include "platform/ui/KvQuorNotification.h"
#include "widgets/base/KvComponent.h"
#include "widgets/base/KvControlChangedCallback.h"

#include <memory>

class KvCallOutBox;
class KvSetupQuorNotifications;

/**
    The news panel: a zero-size child of the main component that fetches the maker's
    current notification in the background and shows its picture once, in a call-out
    pointing at the top bar's "productsButton". Stored reminders are shown first and
    consumed. Every notification shown is recorded in the seen list and never shown again.

    A check while a fetch runs or a call-out is open is ignored.
*/
class KvAdvertisementClass : public juce::Component,
                             public juce::Button::Listener,
                             private juce::AsyncUpdater,
                             public KvControlChangedCallback
{
public:
    KvAdvertisementClass();
    ~KvAdvertisementClass() override;

    /** Opens links and names the application; set by the main component (not owned). */
    KvAdvertisementCallback* linkHandler = nullptr;

    /** Where the reminders and the seen list live; the application's folder. */
    juce::File applicationFolder;

    juce::File reminderFolder() const       { return applicationFolder.getChildFile ("RemindNotifications"); }
    juce::File seenListFile() const         { return applicationFolder.getChildFile ("Notifications/notification.plist"); }

    /** Looks for a notification to show; see the class comment. */
    virtual void checkForNotifications();

    virtual juce::Array<juce::File> findReminderFiles() const;
    virtual void loadReminders();
    virtual void showCallout (KvQuorNotification& notification);
    virtual void removeCalloutContent();
    virtual void notificationOpened();
    virtual void dismiss();
    void controlChanged (juce::Component* control) override;
    virtual bool isSeen (const KvQuorNotification& notification) const;
    virtual void markSeen (const KvQuorNotification& notification);

    /** The address of the maker's current description. */
    virtual juce::String descriptionUrl() const;

    void buttonClicked (juce::Button* button) override;

    bool isFetching() const noexcept                        { return fetchThread != nullptr; }
    KvQuorNotification* getCurrent() const noexcept         { return current.get(); }
    KvCallOutBox* getCallout() const noexcept               { return callout.get(); }
    juce::Component* getCalloutContent() const noexcept     { return calloutContent.get(); }
    int getReminderCount() const noexcept                   { return reminders.size(); }

    /** The picture's box in the call-out: 512 on its longer side (integer division). */
    static juce::Rectangle<int> pictureBox (int pictureWidth, int pictureHeight);

    static constexpr const char* descriptionPath = "/notify/MacOS.quorNotification";
    static constexpr const char* anchorId = "productsButton";
    static constexpr int boxSide = 512;

private:
    friend class KvSetupQuorNotifications;
    void handleAsyncUpdate() override;
    void closeCallout (bool deleteNow = false);

    std::unique_ptr<KvQuorNotification> current;
    juce::OwnedArray<KvQuorNotification> reminders;
    bool loadRemindersOnCheck = true;
    std::unique_ptr<KvSetupQuorNotifications> fetchThread;
    std::unique_ptr<KvComponent> calloutContent;
    std::unique_ptr<KvCallOutBox> callout;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvAdvertisementClass)
};
