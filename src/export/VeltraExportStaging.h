#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/**
    A new export gathered in a hidden folder beside its target, on the same file system (inside
    it when the target is a mount point of its own), and
    moved into place only once every file has been written. Into a new folder the staging
    folder is renamed whole; into an earlier export each file is renamed over its old self,
    the old one kept aside until all have moved, so a failure puts the earlier export back
    as it was. Only then are the earlier export's files that the new one did not write
    removed. Whatever is left of the staging folder goes with this object.

    The pictures and later kinds of file plug in by writing below folder() before commit.
*/
class VeltraExportStaging
{
public:
    /** Nothing is created until open. */
    VeltraExportStaging (const juce::File& target, const juce::String& exportName);
    ~VeltraExportStaging();

    /** Creates the staging folder; false, with the reason in failure(), when it cannot. */
    bool open();

    /** Where files are written, laid out as they are to stand in the target. */
    const juce::File& folder() const noexcept                  { return files; }

    /** The text as UTF-8 without a byte-order mark, every line ending in CR LF. */
    bool writeText (const juce::String& relativePath, const juce::String& text);
    bool writeData (const juce::String& relativePath, const void* data, size_t size);

    /** Notes a failure of a file written below folder() by other means. */
    void failedToWrite (const juce::String& relativePath);

    /** Moves everything into the target; false leaves the target as it was before. */
    bool commit();

    /** What went wrong, in plain words; empty while nothing has. */
    const juce::String& failure() const noexcept               { return failureText; }

    /** Asked before each file is written and before each is moved into place; false fails
        that step as the file system would (tests). */
    std::function<bool (const juce::String& relativePath)> beforeWrite, beforeMove;

    /** Asked before each file is moved into place; true stops the commit and puts back
        what had moved, as a failure does. */
    std::function<bool()> shouldStop;

    /** Whether commit stopped because shouldStop asked it to. */
    bool wasStopped() const noexcept                            { return stopped; }

private:
    struct Move
    {
        juce::String path;
        bool replacedOld = false;
    };

    bool prepareFile (const juce::String& relativePath, juce::File& file);
    bool fail (const juce::String& message);
    bool stopRequested();
    bool checkTargetPaths (const juce::StringArray& paths);
    bool moveIntoExistingFolder (const juce::StringArray& paths);
    void putBack (const std::vector<Move>& moves, const juce::Array<juce::File>& madeFolders);
    void removeStaleFiles (const juce::StringArray& written) const;

    juce::File target, root, files, replaced;
    juce::String name, failureText;
    bool committed = false, stopped = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraExportStaging)
};

/** Stores text as every text file of an export is stored: UTF-8 without a byte-order mark,
    CR LF line ends, through a temporary file that then replaces the target. */
bool writeTextFile (const juce::File& file, const juce::String& text);

/** The text with every line end, LF, CR or CR LF, made CR LF. */
juce::String crlfText (const juce::String& text);

/**
    Deletes what an earlier export named N left in the folder: its sheet, layer, part, jig
    and pieces files and its fixed names, then its sub-folders that are left empty. Names
    are matched literally in the shapes the exports make, never as wildcards, so a name
    such as "*" matches only itself; only regular files are deleted, no link is followed
    and no folder is entered but the export's own. Names in keep stay.
*/
void removeStaleExportFiles (const juce::File& folder, const juce::String& exportName, const juce::StringArray& keep = {});

/** Whether a file name is one an export named N writes, in the folder given relative to
    the export folder ("", "SVG Files", "SVG Files/Single Layers", ...). */
bool isExportFileName (const juce::String& relativeFolder, const juce::String& fileName, const juce::String& exportName);
