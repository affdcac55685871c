/*
 * Lists folders by reading the directory stream directly. walk does the work and calls itself for
 * sub-folders; forEach starts it with a fresh stop flag, list collects the files through it and
 * sorts them, and filesIn and foldersIn are list with preset options. An entry passes the same
 * gates in turn (name encoding, link, hidden, then kind and wildcard) before visit sees it.
 */
#include "foundation/KvFolderWalk.h"

#include "foundation/KvTextDecoding.h"

#include <cstring>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace KvFolderWalk
{
namespace
{
    struct FolderCloser
    {
        void operator() (DIR* dir) const noexcept    { ::closedir (dir); }
    };

    // The result and stopped tell different things: the result is false once a folder failed to
    // open, while stopped is set when visit asked to end, so that the calling levels return as
    // well.
    bool walk (const juce::File& folder, const Options& options, const std::function<bool (const Entry&)>& visit, bool& stopped)
    {
        const auto folderPath = folder.getFullPathName();
        std::unique_ptr<DIR, FolderCloser> dir (::opendir (folderPath.toRawUTF8()));

        if (dir == nullptr)
            return false;

        bool allOpened = true;

        // The root folder's path already ends in a slash; others get one.
        const auto prefix = folderPath.endsWithChar ('/') ? folderPath : folderPath + "/";

        while (auto* item = ::readdir (dir.get()))
        {
            const char* raw = item->d_name;

            if (std::strcmp (raw, ".") == 0 || std::strcmp (raw, "..") == 0)
                continue;

            if (! isValidUtf8 (raw, std::strlen (raw)))
            {
                juce::Logger::writeToLog ("Skipped a file whose name is not UTF-8: "
                                          + prefix + stringFromUntrustedUtf8 (raw, std::strlen (raw)));
                continue;
            }

            Entry entry;
            entry.name = juce::String::fromUTF8 (raw);
            entry.file = juce::File (prefix + entry.name);
            entry.isHidden = entry.name.startsWithChar ('.');

            struct stat linkInfo {};
            const auto path = prefix + entry.name;

            // An entry can vanish between readdir and lstat; it is then passed over without making
            // the result false.
            if (::lstat (path.toRawUTF8(), &linkInfo) != 0)
                continue;

            entry.isLink = S_ISLNK (linkInfo.st_mode);

            if (entry.isLink && ! options.links)
                continue;

            struct stat info = linkInfo;
            if (entry.isLink && ::stat (path.toRawUTF8(), &info) != 0)
                info = linkInfo;    // a dangling link counts as a file, as the framework's walk does

            entry.isFolder = S_ISDIR (info.st_mode);
            entry.isRegularFile = S_ISREG (info.st_mode);

            if (entry.isHidden && ! options.hidden)
                continue;

            // Whatever is not a folder, devices and pipes included, goes by options.files.
            const bool wanted = (entry.isFolder ? options.folders : options.files)
                             && entry.name.matchesWildcard (options.wildcard, false);

            if (wanted && ! visit (entry))
            {
                stopped = true;
                return allOpened;
            }

            // A folder that failed the wildcard or the folders option is still entered, but a
            // skipped hidden one is not. Links are left out, so a link to a parent cannot make the
            // walk endless.
            if (options.recursive && entry.isFolder && ! entry.isLink)
            {
                // walk stands first in the && so that an earlier failure does not keep later
                // sub-folders from being visited.
                allOpened = walk (entry.file, options, visit, stopped) && allOpened;

                if (stopped)
                    return allOpened;
            }
        }

        return allOpened;
    }
}

bool forEach (const juce::File& folder, const Options& options, const std::function<bool (const Entry&)>& visit)
{
    bool stopped = false;
    return walk (folder, options, visit, stopped);
}

juce::Array<juce::File> list (const juce::File& folder, const Options& options)
{
    juce::Array<juce::File> files;
    forEach (folder, options, [&files] (const Entry& entry)
    {
        files.add (entry.file);
        return true;
    });

    files.sort();
    return files;
}

juce::Array<juce::File> filesIn (const juce::File& folder, const juce::String& wildcard)
{
    Options options;
    options.wildcard = wildcard;
    return list (folder, options);
}

juce::Array<juce::File> foldersIn (const juce::File& folder)
{
    Options options;
    options.files = false;
    options.folders = true;
    return list (folder, options);
}
}
