/*
 * Finds the applications a picture can go to on a worker thread, and writes and opens the picture
 * on request. The worker builds its lists privately, stores them under a lock and triggers an
 * async update; the message thread then takes them, fills the member lists and calls
 * onApplicationsFound. Sending looks the application up in those lists by item id, so nothing can
 * be sent before that update has run. The picture is first stored as a new PNG, and the
 * application is launched with that file last. Once the id is accepted, failures are reported
 * through the host.
 */
#include "platform/ui/KvProShareSendToAppController.h"

#include "foundation/KvFileNames.h"
#include "foundation/KvImageRgbaBytes.h"
#include "platform/KvImageDestination.h"
#include "platform/KvNoReplaceFile.h"
#include "widgets/activity/ThreadedActivityWindow.h"

namespace
{
    // Counts the plain name too: "Box.png", then "Box(1).png" up to "Box(9999).png".
    constexpr int maxNameAttempts = 10000;
}

/** Runs the search and loads the icons; hands everything over in one piece. */
class KvProShareSendToAppController::FindQuorvaneAppsThread final : public juce::Thread
{
public:
    FindQuorvaneAppsThread (KvProShareSendToAppController& ownerToUse, Search searchToUse)
        : juce::Thread ({}), owner (ownerToUse), search (std::move (searchToUse))
    {
    }

    // The wait has no time limit, because run() uses this object and its owner until it returns.
    // The stop request is noticed between applications, not during search().
    ~FindQuorvaneAppsThread() override { stopThread (-1); }

    void run() override
    {
        std::vector<KvProShareApplicationFinder::Application> found;

        // A search that throws leaves found empty, so an empty list is still published and the
        // search still counts as finished.
        try
        {
            found = search();
        }
        catch (const std::exception& e)
        {
            DBG ("Send-to search failed: " << e.what());
        }

        juce::StringArray paths, names, loadedPaths;
        juce::Array<juce::Image> loaded;

        for (const auto& app : found)
        {
            if (threadShouldExit())
                return;

            paths.add (app.id);
            names.add (app.name);

            // An id listed twice loads its icon once, which is why the icons have their own path
            // list: loadedPaths[i] belongs to loaded[i].
            if (! loadedPaths.contains (app.id))
            {
                loadedPaths.add (app.id);
                loaded.add (KvProShareApplicationFinder::loadIcon (app.iconPath));
            }
        }

        {
            const juce::ScopedLock sl (lock);
            result = { paths, names, loadedPaths, loaded };
        }

        // Comes after the result is stored, since the message thread may take it as soon as this
        // is called.
        owner.triggerAsyncUpdate();
    }

    struct Result
    {
        juce::StringArray paths, names, iconPaths;
        juce::Array<juce::Image> icons;
    };

    Result take()
    {
        const juce::ScopedLock sl (lock);
        return std::move (result);
    }

private:
    KvProShareSendToAppController& owner;
    Search search;
    juce::CriticalSection lock;
    Result result;
};

/** Encodes and writes the PNG behind "Saving...". */
class KvProShareSendToAppController::SaveFileActivityWindow final : public ThreadedActivityWindow
{
public:
    SaveFileActivityWindow (const KvImageRgbaBytes& imageToWrite, const juce::File& folderToUse, const juce::String& name)
        : ThreadedActivityWindow (savingMessage, saveStopTimeoutMs), image (imageToWrite), folder (folderToUse), baseName (name)
    {
    }

    void run() override
    {
        KvImageWriteProperties properties;
        properties.format = KvImageFormat::png;
        juce::MemoryBlock png;

        if (! KvImageDestination::encode (image, properties, png))
        {
            error = "The picture could not be encoded.";
            return;
        }

        written = writeUnderFreeName (folder, baseName, png, error);
    }

    // A reference, not a copy: sendToApplication keeps the picture alive until this window is
    // gone.
    const KvImageRgbaBytes& image;
    const juce::File folder;
    const juce::String baseName;
    juce::File written;
    juce::String error;
};

//==============================================================================
KvProShareSendToAppController::KvProShareSendToAppController (KvSendToHost* hostToUse, const juce::String& ownId, Search search)
    : KvComponent ("KvProShareSendToAppController"), host (hostToUse)
{
    // ownId is captured by value because the search may still run after the constructor's argument
    // is gone.
    if (! search)
        search = [ownId] { return KvProShareApplicationFinder::findApplications (ownId); };

    finderThread = std::make_unique<FindQuorvaneAppsThread> (*this, std::move (search));
    finderThread->startThread();
}

KvProShareSendToAppController::~KvProShareSendToAppController()
{
    // The thread is joined before the lists it fills go.
    finderThread.reset();
    // The thread may have triggered an update just before it ended, so cancelling has to follow
    // the join.
    cancelPendingUpdate();
    host = nullptr;
}

void KvProShareSendToAppController::handleAsyncUpdate()
{
    if (finderThread == nullptr || searchFinished)
        return;

    finderThread->stopThread (-1);
    auto result = finderThread->take();

    applicationPaths = result.paths;
    applicationNames = result.names;
    iconPaths = result.iconPaths;
    icons = result.icons;
    searchFinished = true;

    if (onApplicationsFound)
        onApplicationsFound();
}

juce::Image KvProShareSendToAppController::iconForApplication (const juce::String& path) const
{
    const auto index = iconPaths.indexOf (path);
    return juce::isPositiveAndBelow (index, icons.size()) ? icons[index] : juce::Image();
}

juce::File KvProShareSendToAppController::writeUnderFreeName (const juce::File& folder, const juce::String& baseName,
                                                             const juce::MemoryBlock& png, juce::String& error)
{
    if (! folder.createDirectory().wasOk())
    {
        error = writeFailedMessage;
        return {};
    }

    // The document's name may hold anything a file name cannot, or be too long for one.
    const auto stem = KvFileNames::legalName (baseName, untitledName);

    for (int n = 0; n < maxNameAttempts; ++n)
    {
        const auto name = KvFileNames::cappedFileName (stem, n == 0 ? juce::String (".png") : "(" + juce::String (n) + ").png");
        const auto target = folder.getChildFile (name);

        // Skips a name known to be taken; a file that appears after this check is caught by
        // nameTaken below.
        if (target.exists())
            continue;

        switch (KvNoReplaceFile::writeNew (target, png.getData(), png.getSize()))
        {
            case KvNoReplaceFile::Outcome::written:   return target;
            // continue belongs to the for loop, so a taken name moves on to the next number, while
            // a failed write ends the search at once.
            case KvNoReplaceFile::Outcome::nameTaken: continue;
            case KvNoReplaceFile::Outcome::failed:    error = writeFailedMessage; return {};
        }
    }

    error = writeFailedMessage;
    return {};
}

bool KvProShareSendToAppController::sendToApplication (int itemId)
{
    // Item 103 means index 3; the id range lets at most the first 100 applications be chosen.
    const auto index = itemId - firstItemId;

    if (host == nullptr || itemId < firstItemId || itemId > lastItemId || ! juce::isPositiveAndBelow (index, applicationPaths.size()))
        return false;

    const auto application = applicationPaths[index];

    // A new project was opened from no photo: its file still needs a name.
    auto baseName = host->sendBaseName().trim();
    if (baseName.isEmpty())
        baseName = untitledName;

    const auto picture = host->renderForSending();

    if (! picture)
    {
        host->sendFailed (writeFailedMessage);
        return false;
    }

    SaveFileActivityWindow save (*picture, sendFolder(), baseName);

    try
    {
        save.runThread (5);
    }
    catch (const std::exception& e)
    {
        save.error = e.what();
    }

    // written stays empty whether encoding, writing or the thread itself failed, so it decides,
    // and error supplies the words.
    if (save.written == juce::File())
    {
        host->sendFailed (save.error.isNotEmpty() ? save.error : juce::String (writeFailedMessage));
        return false;
    }

    // Noted before the launch, as the file stays on disk even when the application does not start.
    lastWritten = save.written;

    if (! KvAppLauncher::current().launch (application, save.written))
    {
        host->sendFailed ("The picture was saved as " + save.written.getFullPathName() + ", but "
                          + applicationNames[index] + " could not be started.");
        return false;
    }

    return true;
}
