#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    The one walk over folders the user or another program can put files in (User Shapes,
    the preset folders, an export folder). Linux names are bytes, and the framework's
    directory iterators write past a buffer on a name that is not UTF-8: here such a name
    is skipped with one line in the log, so no caller ever meets it.

    Children are made from the folder's path and the name as it is, so a name like "~"
    or "~user" stays inside the folder.
*/
namespace KvFolderWalk
{
    /** One entry of a folder ("." and ".." are never entries). */
    struct Entry
    {
        juce::File file;
        juce::String name;
        bool isFolder = false;      // a link to a folder counts, unless links are skipped
        bool isRegularFile = false; // not a folder, device, pipe or socket
        bool isLink = false;
        bool isHidden = false;      // the name starts with "."
    };

    struct Options
    {
        bool files = true;
        bool folders = false;
        bool hidden = true;
        bool links = true;          // false: symbolic links are not entries at all
        bool recursive = false;     // into sub-folders, never through a link
        juce::String wildcard = "*";    // matched against names, case-sensitive as Linux is
    };

    /** Calls visit with each entry the options take, in the order the file system gives;
        stops as soon as visit returns false. False when the folder, or a sub-folder walked
        into, could not be opened. */
    bool forEach (const juce::File& folder, const Options& options, const std::function<bool (const Entry&)>& visit);

    /** The entries' files sorted by path; empty when the folder cannot be read. */
    juce::Array<juce::File> list (const juce::File& folder, const Options& options);

    /** The files (not folders) directly in the folder, hidden ones too. */
    juce::Array<juce::File> filesIn (const juce::File& folder, const juce::String& wildcard = "*");

    /** The folders directly in the folder, hidden ones too. */
    juce::Array<juce::File> foldersIn (const juce::File& folder);
}
