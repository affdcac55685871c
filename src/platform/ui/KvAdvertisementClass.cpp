/*
 * Shows the maker's current notification once, as a picture in a call-out, without holding up the
 * message thread. A check takes a stored reminder if there is one and otherwise starts a thread
 * that fills the notification; both paths end in an async update, whose handler opens the
 * call-out. A click on the picture, an opened link and the call-out's own dismissal all end in
 * dismiss, which records the id before it closes the box. The notification being worked on is
 * shared with the fetch thread without a lock, so the thread must be joined before the panel reads
 * or replaces it.
 */
#include "platform/ui/KvAdvertisementClass.h"

#include "foundation/KvFolderWalk.h"
#include "foundation/KvSupportFolder.h"
#include "platform/KvWebFetch.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/popups/KvCallOutBox.h"

namespace
{
    // Searches depth first in child order, root included, and returns the first match or nullptr.
    juce::Component* findById (juce::Component& root, const juce::String& id)
    {
        if (root.getComponentID() == id)
            return &root;

        for (auto* child : root.getChildren())
            if (auto* found = findById (*child, id))
                return found;

        return nullptr;
    }
}

/** Fetches the current notification's description and picture. */
class KvSetupQuorNotifications final : public juce::Thread
{
public:
    KvSetupQuorNotifications (KvQuorNotification& notificationToFetch, KvAdvertisementClass& panelToTell)
        : juce::Thread ({}), notification (notificationToFetch), panel (panelToTell)
    {
    }

    // A timeout of -1 waits without limit, because run uses the notification and the panel by
    // reference until it returns.
    ~KvSetupQuorNotifications() override { stopThread (-1); }

    void run() override
    {
        // Handed to both fetch steps as their way to learn that stopThread has asked for an end.
        const auto shouldStop = [this] { return threadShouldExit(); };
        notification.fetchDescription (shouldStop);

        if (! threadShouldExit())
            notification.loadPicture (shouldStop);

        // Triggered after a stop request too; the handler runs later on the message thread, where
        // components may be touched.
        panel.triggerAsyncUpdate();
    }

private:
    KvQuorNotification& notification;
    KvAdvertisementClass& panel;
};

//==============================================================================
KvAdvertisementClass::KvAdvertisementClass()
    : applicationFolder (KvSupportFolder::location())
{
    // Neither the panel nor its children take clicks, so these reach whatever lies underneath.
    setInterceptsMouseClicks (false, false);
}

KvAdvertisementClass::~KvAdvertisementClass()
{
    // The thread works on current: it is joined before anything goes.
    fetchThread.reset();
    // Comes after the join, since the thread posts its update as its last act and could otherwise
    // post one after the cancel.
    cancelPendingUpdate();
    // The box was built around the content, so it is deleted first and at once, with nothing left
    // for a later message.
    closeCallout (true);
    removeCalloutContent();
}

juce::String KvAdvertisementClass::descriptionUrl() const
{
    // Without a server the address is empty, and checkForNotifications then returns before it
    // takes a reminder.
    const auto server = KvWebFetch::makerServer();
    return server.isEmpty() ? juce::String() : server + descriptionPath;
}

juce::Array<juce::File> KvAdvertisementClass::findReminderFiles() const
{
    KvFolderWalk::Options options;
    options.recursive = true;
    options.wildcard = "*.quorNotification";
    return KvFolderWalk::list (reminderFolder(), options);
}

void KvAdvertisementClass::loadReminders()
{
    for (const auto& file : findReminderFiles())
    {
        // The size is tested on disk, so an oversized file is never read into memory.
        if (file.getSize() > (juce::int64) KvNotificationDescription::maxReminderBytes)
            continue;

        juce::MemoryBlock bytes;

        if (! file.loadFileAsData (bytes))
            continue;

        const auto description = KvNotificationDescription::parse (bytes.getData(), bytes.getSize(),
                                                                   KvNotificationDescription::maxReminderBytes);
        // The id names the reminder's files and its entry in the seen list, so a description
        // without one is dropped.
        if (description.notificationID.isEmpty())
            continue;

        auto* reminder = reminders.add (new KvQuorNotification ({}, linkHandler, this));
        reminder->loadFromDescription (description);
    }
}

void KvAdvertisementClass::checkForNotifications()
{
    // One check at a time: the running fetch owns current, and a shown call-out its button.
    if (fetchThread != nullptr || callout != nullptr)
        return;

    // The folder is read once in the panel's life; later checks use up what is left in the list.
    if (loadRemindersOnCheck)
    {
        loadRemindersOnCheck = false;
        loadReminders();
    }

    const auto address = descriptionUrl();

    if (address.isEmpty())
        return;

    current = std::make_unique<KvQuorNotification> (address, linkHandler, this);

    if (! reminders.isEmpty())
    {
        // The array gives up ownership here, last entry first: with three reminders, index 2 is
        // taken and two wait for later checks.
        current.reset (reminders.removeAndReturn (reminders.size() - 1));
        const auto id = current->notificationID;
        const auto pictureFile = reminderFolder().getChildFile (id + ".quorPicture");

        if (pictureFile.existsAsFile() && pictureFile.getSize() <= (juce::int64) KvNotificationDescription::maxPictureBytes)
        {
            juce::MemoryBlock bytes;
            if (pictureFile.loadFileAsData (bytes))
                if (auto decoded = KvNotificationDescription::decodePicture (bytes.getData(), bytes.getSize()); decoded.isValid())
                    current->picture = decoded;
        }

        // Both files go whether or not the picture could be decoded, so these files cannot bring
        // the reminder back.
        reminderFolder().getChildFile (id + ".quorNotification").deleteFile();
        pictureFile.deleteFile();

        // A reminder without a valid picture ends the check with nothing shown; the next check
        // moves on to the next one.
        if (current->picture.isValid())
            triggerAsyncUpdate();

        return;
    }

    if (! isSeen (*current))
    {
        fetchThread = std::make_unique<KvSetupQuorNotifications> (*current, *this);
        fetchThread->startThread();
    }
}

void KvAdvertisementClass::handleAsyncUpdate()
{
    // The update comes from the thread's last step, so this join is short. A reminder's update
    // arrives with no thread at all. Clearing the pointer also lets the next check start.
    if (fetchThread != nullptr)
    {
        fetchThread->stopThread (-1);
        fetchThread.reset();
    }

    // Seen is tested again because the id may have been filled in by the fetch since the check
    // began.
    if (current == nullptr || current->notificationID.isEmpty() || isSeen (*current))
        return;

    if (! current->prepareButton())
        return;

    showCallout (*current);
}

// Scales to 512 on the longer side, trying the width first. A 1024 x 256 picture gives 512 x 128.
// For 300 x 600 the height comes to 1024, over the limit, so it becomes 512 and the width 300 *
// 512 / 600 = 256. Smaller pictures grow: 100 x 50 gives 512 x 256.
juce::Rectangle<int> KvAdvertisementClass::pictureBox (int w, int h)
{
    if (w <= 0 || h <= 0)
        return {};

    int boxW = boxSide, boxH = h * boxSide / w;

    if (boxH > boxSide)
    {
        boxH = boxSide;
        boxW = w * boxSide / h;
    }

    return { boxW, boxH };
}

void KvAdvertisementClass::showCallout (KvQuorNotification& notification)
{
    auto* parent = getParentComponent();

    if (parent == nullptr || notification.button == nullptr || callout != nullptr)
        return;

    const auto box = pictureBox (notification.picture.getWidth(), notification.picture.getHeight());
    calloutContent = std::make_unique<KvComponent> (juce::String());
    calloutContent->setSize (box.getWidth() + 1, box.getHeight() + 1);
    // The button is only lent to the content; the notification keeps ownership, which is why
    // removeCalloutContent takes it out again.
    calloutContent->addAndMakeVisible (*notification.button);
    kvSetRelativeBounds (*notification.button, "0, 0, left + parent.width, top + parent.height");
    notification.button->setBounds (calloutContent->getLocalBounds());

    // Without an anchor the call-out points at the middle of the top edge, x = 450 in a parent 900
    // wide. An anchor's bounds are relative to its own parent, so they are converted first.
    juce::Rectangle<int> target (parent->getWidth() / 2, 0, 1, 1);
    if (auto* anchor = findById (*parent, anchorId); anchor != nullptr && anchor != parent)
        target = parent->getLocalArea (anchor->getParentComponent(), anchor->getBounds());

    callout = std::make_unique<KvCallOutBox> (*calloutContent, target, parent, 0);
    callout->dismissCallback = this;

    if (auto* host = KvWidgetHost::current())
        host->enterModalComponent (callout.get(), false);
}

void KvAdvertisementClass::removeCalloutContent()
{
    if (calloutContent == nullptr)
        return;

    if (current != nullptr && current->button != nullptr)
        calloutContent->removeChildComponent (current->button.get());

    // After a dismissal the box lives on until a later message, so the content must leave it
    // before being deleted.
    if (auto* parent = calloutContent->getParentComponent())
        parent->removeChildComponent (calloutContent.get());

    calloutContent.reset();
}

void KvAdvertisementClass::closeCallout (bool deleteNow)
{
    if (callout == nullptr)
        return;

    // Emptying the member and the callback first means that a dismissal reported while the box
    // closes finds nothing left to do.
    auto box = std::move (callout);
    box->dismissCallback = nullptr;

    if (auto* host = KvWidgetHost::current())
        host->exitModalComponent (box.get());

    box->setVisible (false);

    // Returning here lets the local pointer delete the box.
    if (deleteNow)
        return;

    // The box may be inside its own dismissal, or the button inside its click.
    juce::MessageManager::callAsync ([owned = std::shared_ptr<KvCallOutBox> (box.release())] {});
}

void KvAdvertisementClass::notificationOpened()
{
    dismiss();
}

void KvAdvertisementClass::dismiss()
{
    if (current != nullptr)
        markSeen (*current);

    closeCallout();
    removeCalloutContent();
}

void KvAdvertisementClass::controlChanged (juce::Component* control)
{
    // Once closeCallout has emptied the pointer, a late report from the old box no longer matches.
    if (control != nullptr && control == callout.get())
        dismiss();
}

void KvAdvertisementClass::buttonClicked (juce::Button*)
{
    dismiss();
}

bool KvAdvertisementClass::isSeen (const KvQuorNotification& notification) const
{
    return KvNotificationSeenList::isSeen (seenListFile(), notification.notificationID);
}

void KvAdvertisementClass::markSeen (const KvQuorNotification& notification)
{
    const auto id = notification.notificationID;

    // The id becomes part of two file names, so an unacceptable one deletes nothing and is not
    // recorded either.
    if (! KvNotificationDescription::isAcceptableId (id))
        return;

    reminderFolder().getChildFile (id + ".quorPicture").deleteFile();
    reminderFolder().getChildFile (id + ".quorNotification").deleteFile();
    KvNotificationSeenList::markSeen (seenListFile(), id);
}
