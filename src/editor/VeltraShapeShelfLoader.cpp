/*
 * Runs the disk work of the user shape library on one background thread and holds the list that
 * shows the outcome. A request stores its data under the lock, sets pending and wakes run(), which
 * does an import if one is stored, then scans the folder and leaves a single Result. The next job
 * starts only after takeResult() has emptied that slot. UserList then shows the scanned entries
 * after an import tile, so its item numbers are one ahead of the entries.
 */
#include "editor/VeltraShapeShelfLoader.h"

#include <new>

namespace VeltraShapeShelf
{
Loader::Loader (const juce::File& libraryFolder)
    : juce::Thread ("User shape library"), folder (libraryFolder)
{
    startThread (juce::Thread::Priority::low);
    requestRescan();
}

Loader::~Loader()
{
    signalThreadShouldExit();
    // Ends a wait() in run() at once; a running scan or import sees the exit signal through its
    // cancel callback. The -1 below waits without a time limit, so the thread is gone before the
    // members it uses.
    notify();
    stopThread (-1);
}

void Loader::requestRescan()
{
    {
        const juce::ScopedLock sl (lock);
        pending = true;
    }

    notify();
}

void Loader::requestImport (const juce::File& source, const juce::MemoryBlock& data, const juce::File& target)
{
    {
        const juce::ScopedLock sl (lock);
        importSource = source;
        // Clears the bytes of an earlier import that has not started, so that they cannot be
        // paired with the new source.
        importData.reset();

        // The framework copies an empty block with a null memcpy.
        if (! data.isEmpty())
            importData = data;
        importFolder = target;
        pending = true;
    }

    notify();
}

std::unique_ptr<Loader::Result> Loader::takeResult()
{
    std::unique_ptr<Result> taken;

    {
        const juce::ScopedLock sl (lock);
        taken = std::move (result);
    }

    // The thread may be holding back a pending request because the slot was full; this lets it
    // start without sitting out its wait.
    notify();
    return taken;
}

bool Loader::hasResult()
{
    const juce::ScopedLock sl (lock);
    return result != nullptr;
}

bool Loader::importWaiting()
{
    const juce::ScopedLock sl (lock);
    // A default File stands for "no import", so run() resets importSource when it takes the job.
    return importSource != juce::File();
}

void Loader::run()
{
    VeltraUserShapes::Scanner scanner;

    while (! threadShouldExit())
    {
        juce::File source, target;
        juce::MemoryBlock data;

        {
            const juce::ScopedLock sl (lock);

            if (! pending || result != nullptr)
            {
                // The lock is released while waiting; otherwise every request from the shelf could
                // block for up to 100 ms.
                const juce::ScopedUnlock su (lock);
                wait (100);
                continue;
            }

            // Cleared together with taking the data, so a request that arrives during the job sets
            // it again and gets a job of its own.
            pending = false;
            source = importSource;
            data.swapWith (importData);
            target = importFolder;
            importSource = juce::File();
        }

        auto job = std::make_unique<Result>();

        if (source != juce::File())
        {
            job->wasImport = true;
            runImport (*job, scanner, source, data, target);
        }

        if (threadShouldExit())
            break;

        // A plain rescan gives way to an import asked for meanwhile: the import and its own
        // rescan follow at once, and the shapes loaded so far stay in the scanner's cache.
        bool gaveWay = false;
        auto scan = scanner.scan (folder, [this, &gaveWay, plainRescan = ! job->wasImport]
        {
            if (threadShouldExit())
                return true;

            gaveWay = plainRescan && importWaiting();
            return gaveWay;
        });

        if (threadShouldExit())
            break;

        // No Result is posted here. The import that interrupted the scan has set pending, so the
        // next pass picks it up.
        if (gaveWay)
            continue;

        // Replaces only the ScanResult part; importedPath, importError and wasImport from
        // runImport() stay as they are.
        static_cast<VeltraUserShapes::ScanResult&> (*job) = std::move (scan);

        const juce::ScopedLock sl (lock);
        result = std::move (job);
    }
}

void Loader::runImport (Result& into, VeltraUserShapes::Scanner& scanner, const juce::File& source,
                        const juce::MemoryBlock& data, const juce::File& target)
{
    const auto cancel = [this] { return threadShouldExit(); };
    juce::MemoryBlock accepted;
    VeltraUserShapes::Entry entry;

    try
    {
        entry = data.getSize() > 0 ? VeltraUserShapes::loadShapeData (source, data, cancel, &accepted)
                                   : VeltraUserShapes::loadShapeFile (source, cancel, &accepted);
    }
    catch (const std::bad_alloc&)
    {
        entry.error = VeltraUserShapes::Messages::outOfMemory;
    }

    // Every failure ends in importError and a return, and run() still scans afterwards, so the
    // shelf gets the error together with a current list.
    if (! entry.isUsable())
    {
        into.importError = source.getFileName() + ": "
                         + (entry.error.isNotEmpty() ? entry.error : juce::String (VeltraUserShapes::Messages::noOutline));
        return;
    }

    if (threadShouldExit())
        return;

    // Counting opens no file, so an import never waits for a cold library to load.
    if (scanner.countFiles (folder, cancel) >= VeltraUserShapes::maxLibraryFiles)
    {
        into.importError = fullMessage;
        return;
    }

    if (! target.isDirectory() && ! target.createDirectory().wasOk())
    {
        into.importError = notWritableMessage;
        return;
    }

    const auto stem = VeltraUserShapes::libraryFileStem (source.getFileNameWithoutExtension(), importedShapeName);
    juce::File saved;

    if (! VeltraUserShapes::saveNewLibraryFile (target, stem, source.getFileExtension(), accepted, saved))
    {
        into.importError = saveFailedMessage;
        return;
    }

    // Built from the file really written, not from the stem, and with "/" on every platform.
    into.importedPath = saved.getRelativePathFrom (folder).replaceCharacter ('\\', '/');
}

//==============================================================================
UserList::UserList() : GenericImageList (false, false, {}, false)
{
    setComponentID ("designUserShapes");
}

UserList::~UserList()
{
    // The items go first, while the entries and the tile that itemImage() reads still exist.
    clearContent();
    entries.clear();
    importTile = {};
}

void UserList::setEntries (std::vector<VeltraUserShapes::Entry> shapes)
{
    clearContent();
    entries = std::move (shapes);
    // One more for the import tile: three shapes make four items, and item 3 shows entries[2]. An
    // empty library still has its tile.
    setItemCount ((int) entries.size() + 1);
}

juce::Image UserList::itemImage (int index)
{
    if (index == 0)
        return importTile;

    if (index < 1 || index > (int) entries.size())
        return {};

    return entries[(size_t) index - 1].thumbnail;
}
}
