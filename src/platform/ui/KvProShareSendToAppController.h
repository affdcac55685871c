#pragma once

#include "foundation/KvSmartPtr.h"
#include "platform/KvProShareApplicationFinder.h"
#include "platform/ui/KvSendToHost.h"
#include "widgets/base/KvComponent.h"

#include <functional>
#include <memory>
#include <vector>

class KvImageRgbaBytes;

/**
    The applications the picture can be sent to, found once in the background after
    start-up, and the sending itself: the document is rendered at full size, written as
    a PNG into the user's Pictures folder under "Quorvane" (never over an existing file)
    and opened in the chosen application.

    The lists grow only when the search has finished, all at once, on the message thread.
*/
class KvProShareSendToAppController : public KvComponent,
                                      private juce::AsyncUpdater
{
public:
    using Search = KvProShareApplicationFinder::Search;

    /** Starts the search (GIO's when search is empty) for every application but ownId. */
    KvProShareSendToAppController (KvSendToHost* host, const juce::String& ownId, Search search = {});
    ~KvProShareSendToAppController() override;

    /** Desktop entry IDs, in list order. */
    const juce::StringArray& getApplicationPaths() const noexcept   { return applicationPaths; }
    const juce::StringArray& getApplicationNames() const noexcept   { return applicationNames; }

    /** The icon of an entry, or an empty image. */
    juce::Image iconForApplication (const juce::String& path) const;

    /** Sends the picture to the application at itemId - firstItemId; other ids do nothing.
        True when the application was asked to open the written file. */
    bool sendToApplication (int itemId);

    /** Whether the search has published its lists. */
    bool isSearchFinished() const noexcept                          { return searchFinished; }

    /** Called once the lists have been published. */
    std::function<void()> onApplicationsFound;

    /** The folder files are written to: Pictures/Quorvane. */
    juce::File picturesFolder = juce::File::getSpecialLocation (juce::File::userPicturesDirectory);
    juce::File sendFolder() const                                   { return picturesFolder.getChildFile (folderName); }

    /** The last file written. */
    const juce::File& getLastWrittenFile() const noexcept           { return lastWritten; }

    /** Writes the PNG bytes as folder/baseName.png, or baseName(1).png, (2)... when taken.
        Empty, with the reason in error, when nothing could be written. */
    static juce::File writeUnderFreeName (const juce::File& folder, const juce::String& baseName,
                                          const juce::MemoryBlock& png, juce::String& error);

    static constexpr int firstItemId = 100;
    static constexpr int lastItemId = 199;
    static constexpr const char* folderName = "Quorvane";
    static constexpr const char* untitledName = "Untitled";
    static constexpr const char* savingMessage = "Saving...";
    static constexpr int saveStopTimeoutMs = 10000;
    static constexpr const char* writeFailedMessage =
        "The picture could not be written to your Pictures folder, so it was not sent. Check that the folder "
        "exists and that you may write to it, then try again.";

private:
    class FindQuorvaneAppsThread;
    class SaveFileActivityWindow;

    void handleAsyncUpdate() override;

    KvSendToHost* host;
    juce::StringArray applicationPaths, applicationNames;
    juce::StringArray iconPaths;
    juce::Array<juce::Image> icons;
    std::unique_ptr<FindQuorvaneAppsThread> finderThread;
    bool searchFinished = false;
    juce::File lastWritten;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvProShareSendToAppController)
};
