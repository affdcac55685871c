/*
 * Lists the library folder as sorted entries, messages and a signature text, and writes new files
 * into it without replacing any. Scanner::scan and countFiles both drive Walk, which descends
 * through the folders within the depth, entry and file limits. Given a cache, Walk takes a known
 * file from it and loads the others through loadShapeFile; without one it only counts. The cache
 * is keyed by fileSignature and rebuilt by scan, so two scans of one Scanner must not overlap.
 */
#include "editor/VeltraUserShapes.h"

#include "foundation/KvFileNames.h"
#include "foundation/KvFolderWalk.h"
#include "platform/KvNoReplaceFile.h"

#include <algorithm>
#include <new>

namespace VeltraUserShapes
{
namespace
{
    // Uses "/" on each platform, so that messages, folder names and the sort order do not depend
    // on the system's separator.
    juce::String relativePathOf (const juce::File& file, const juce::File& root)
    {
        return file.getRelativePathFrom (root).replaceCharacter ('\\', '/');
    }

    /** One walk of the library: the scan proper, or a count that opens no file. */
    struct Walk
    {
        // Both references point at the caller's arguments, so a Walk must not outlive the call
        // that made it.
        const juce::File& root;
        const CancelCallback& cancel;
        const std::map<juce::String, Entry>* cache = nullptr;     // null: count only
        // Holds what this walk met, apart from the cache, so that a finished scan can replace the
        // cache and thereby forget deleted files.
        std::map<juce::String, Entry> met;
        ScanResult result;
        int entryCount = 0;
        bool limitReached = false;
        bool stopped = false;       // cancelled, or the entry limit ended the whole walk

        void folder (const juce::File& dir, int depth)
        {
            // Every entry counts towards the limit, the skipped ones too.
            KvFolderWalk::Options options;
            options.folders = true;

            KvFolderWalk::forEach (dir, options, [&] (const KvFolderWalk::Entry& item)
            {
                if (stopped || cancel())
                {
                    stopped = true;
                    return false;
                }

                // The old value is compared: entry 2048 still passes, and entry 2049 ends the
                // whole walk.
                if (entryCount++ >= maxLibraryEntries)
                {
                    limitReached = true;
                    stopped = true;
                    return false;
                }

                // Following links could lead out of the library or round in a circle.
                if (item.isHidden || item.isLink)
                    return true;

                const auto& child = item.file;
                const auto path = relativePathOf (child, root);

                if (item.isFolder)
                {
                    // The library itself has depth 0, so eight nested folders are entered and a
                    // ninth is only reported.
                    if (depth >= maxFolderDepth)
                    {
                        result.messages.add (path + tooDeepSuffix);
                        return true;
                    }

                    // Folders are part of the signature, so adding or renaming even an empty one
                    // changes it.
                    result.signature << "D:" << path << "\n";
                    folder (child, depth + 1);
                    return ! stopped;
                }

                // Unlike the entry limit, this leaves stopped unset: the 257th file ends only the
                // current folder's listing, and other folders are still visited until their next
                // file. fileCount can therefore end above 256.
                if (result.fileCount++ >= maxLibraryFiles)
                {
                    limitReached = true;
                    return false;
                }

                if (cache != nullptr)
                    file (child, path, depth == 0 ? juce::String() : relativePathOf (dir, root));

                return true;
            });
        }

        void file (const juce::File& child, const juce::String& path, const juce::String& folderPath)
        {
            const auto signature = fileSignature (child);
            result.signature << signature << "\n";

            Entry entry;

            // Refused files are cached as well, so a damaged one is not opened again until its
            // path, size or time changes.
            if (const auto cached = cache->find (signature); cached != cache->end())
            {
                entry = cached->second;
            }
            else
            {
                // Running out of memory costs only this file; the walk goes on with the next one.
                try
                {
                    entry = loadShapeFile (child, cancel, nullptr);
                }
                catch (const std::bad_alloc&)
                {
                    entry = {};
                    entry.file = child;
                    entry.error = Messages::outOfMemory;
                }
            }

            // Filled in here for new entries because loadShapeFile does not know the library's
            // root.
            entry.relativePath = path;
            entry.folder = folderPath;

            // The result gets a copy, since the entry itself may be moved into met below.
            if (entry.isUsable())
                result.entries.push_back (entry);
            else
                result.messages.add (path + ": " + entry.error);

            // Unreadable files, cancelled loads and loads that ran out of memory are tried again.
            if (! entry.error.contains ("cannot be read") && entry.error != Messages::cancelled
                && entry.error != Messages::outOfMemory)
                met[signature] = std::move (entry);
        }
    };
}

//==============================================================================
juce::String fileSignature (const juce::File& file)
{
    return file.getFullPathName() + ":" + juce::String (file.getSize()) + ":"
         + juce::String (file.getLastModificationTime().toMilliseconds());
}

bool comesBefore (const juce::String& a, const juce::String& b)
{
    // Works on unsigned bytes, so UTF-8 bytes of 128 and above sort after the ASCII letters.
    auto fold = [] (unsigned char c) { return c >= 'A' && c <= 'Z' ? (unsigned char) (c - 'A' + 'a') : c; };
    const auto* p = reinterpret_cast<const unsigned char*> (a.toRawUTF8());
    const auto* q = reinterpret_cast<const unsigned char*> (b.toRawUTF8());

    for (;; ++p, ++q)
    {
        const auto x = fold (*p), y = fold (*q);

        // The closing zero is smaller than any other byte, so "ab" comes before "abc".
        if (x != y)
            return x < y;

        // Equal strings must give false, as sorting requires. "Star.svg" and "star.svg" count as
        // equal, and the stable sort leaves them in the order they were met.
        if (x == 0)
            return false;
    }
}

ScanResult Scanner::scan (const juce::File& folder, const CancelCallback& cancel)
{
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
    {
        ScanResult failed;
        failed.messages.add (unreachablePrefix + folder.getFullPathName());
        // The failure gets a signature of its own, so it differs from that of a scan that worked.
        // The cache is left as it was.
        failed.signature = failed.messages[0];
        return failed;
    }

    Walk walk { folder, cancel, &cache };
    walk.folder (folder, 0);

    // A finished scan knows every file; a stopped one keeps what earlier scans loaded too.
    if (walk.stopped && ! walk.limitReached)
        for (auto& [signature, entry] : walk.met)
            cache[signature] = std::move (entry);
    else
        cache = std::move (walk.met);

    auto result = std::move (walk.result);

    if (walk.limitReached)
        result.messages.add (limitMessage);

    std::stable_sort (result.entries.begin(), result.entries.end(),
                      [] (const Entry& a, const Entry& b) { return comesBefore (a.relativePath, b.relativePath); });

    // Messages belong to the signature because they can change while path, size and time do not,
    // as when a file becomes readable.
    result.signature << result.messages.joinIntoString ("\n");
    return result;
}

int Scanner::countFiles (const juce::File& folder, const CancelCallback& cancel) const
{
    // A cancel returns the count reached so far, and a missing folder is not created.
    Walk walk { folder, cancel, nullptr };
    walk.folder (folder, 0);
    return walk.result.fileCount;
}

//==============================================================================
juce::String libraryFileStem (const juce::String& name, const juce::String& fallback)
{
    auto stem = KvFileNames::legalName (name, {});

    // A leading dot would hide the file from the scan.
    while (stem.isNotEmpty() && (stem[0] == '.' || stem[0] == ' ' || KvFileNames::isControlCharacter (stem[0])))
        stem = stem.substring (1);

    return stem.isEmpty() ? fallback : stem;
}

bool saveNewLibraryFile (const juce::File& folder, const juce::String& stem, const juce::String& extension,
                         const juce::MemoryBlock& bytes, juce::File& saved)
{
    constexpr int maxAttempts = 10000;

    for (int number = 1; number <= maxAttempts; ++number)
    {
        // For the stem "star" and ".svg" the names tried are star.svg, star(2).svg, star(3).svg
        // and so on.
        const auto suffix = (number == 1 ? juce::String() : "(" + juce::String (number) + ")") + extension;
        const auto name = KvFileNames::cappedFileName (stem, suffix, maxLibraryNameBytes);
        const auto target = folder.getChildFile (name);

        // Only a taken name is worth another number; any other failure ends the attempts at once.
        switch (KvNoReplaceFile::writeNew (target, bytes.getData(), bytes.getSize()))
        {
            case KvNoReplaceFile::Outcome::written:     saved = target; return true;
            case KvNoReplaceFile::Outcome::nameTaken:   break;
            case KvNoReplaceFile::Outcome::failed:      return false;
        }
    }

    return false;
}
}
