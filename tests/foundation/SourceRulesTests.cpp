/*
 * Scans the project's own source text for calls that are banned in favour of a guarded
 * replacement. One test walks src/, skips comment lines, looks for each banned name in the others
 * and reports every hit that has no entry in the table of exceptions. The second test works the
 * other way round and checks that each exception still matches its file. The search is purely
 * textual, so the tables must spell names and paths just as the sources do.
 */
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstring>

// Outside bytes reach pictures and folder listings only through the project's guarded
// readers. These calls crash or write past a buffer on hostile input, so they may appear
// in src/ only where the listed reason holds.
namespace
{
    struct Forbidden
    {
        const char* call;
        const char* instead;
    };

    // Names are matched as plain text, with nothing checked in front of them, so
    // "DirectoryIterator" also catches RangedDirectoryIterator and "directory_iterator" catches
    // the recursive form.
    const Forbidden forbiddenCalls[] = {
        { "ImageFileFormat::loadFrom",          "KvImageDecoding::imageFromUntrustedBytes" },
        { "findImageFormatForStream",           "KvImageDecoding::imageFromUntrustedBytes" },
        { "findImageFormatForFileExtension",    "KvImageDecoding::imageFromUntrustedBytes" },
        { "decodeImage",                        "KvImageDecoding::imageFromUntrustedBytes" },
        { "ImageCache::getFromMemory",          "KvImageDecoding::imageFromUntrustedBytes" },
        { "ImageCache::getFromFile",            "loadImageFileRgba" },
        { "DirectoryIterator",                  "KvFolderWalk" },
        { "findChildFiles",                     "KvFolderWalk" },
        { "getNumberOfChildFiles",              "KvFolderWalk" },
        { "containsSubDirectories",             "KvFolderWalk" },
        { "directory_iterator",                 "KvFolderWalk" },
    };

    // An exception covers one call in one file, but every use of that call there; the reason is
    // shown when the entry goes stale.
    struct Allowed
    {
        const char* file;   // below src/
        const char* call;
        const char* reason;
    };

    const Allowed allowedUses[] = {
        { "app/GenericAppComponentLayers.cpp",     "ImageFileFormat::loadFrom", "the program's own embedded icon" },
        { "app/GenericAppComponent_Commands.cpp",  "ImageCache::getFromMemory", "the program's own embedded icon" },
        { "app/QuorMainWindow.cpp",                "ImageCache::getFromMemory", "the program's own embedded icon" },
        { "layers/view/GenericAppDocument.cpp",    "ImageCache::getFromMemory", "the program's own embedded icon" },
        { "widgets/base/KvWidgetImages.cpp",       "ImageCache::getFromMemory", "the program's own embedded widget pictures" },
    };

    bool isAllowed (const juce::String& file, const char* call)
    {
        // Both the path below src/ and the call have to match exactly. Wrapping the call in a
        // String compares the characters instead of the two pointers.
        for (const auto& allowed : allowedUses)
            if (file == allowed.file && juce::String (call) == allowed.call)
                return true;
        return false;
    }

    /** The call as a whole name: "decodeImage" is not found in "decodeImageBytesRgba". */
    bool callsIn (const juce::String& line, const char* call)
    {
        const auto length = (int) std::strlen (call);

        // The search goes on one character after a rejected hit, so a longer name does not hide a
        // real call later in the line: in "decodeImageBytes (decodeImage (x))" the first hit is
        // followed by B and passed over, the second by a space and counted.
        for (int at = line.indexOf (call); at >= 0; at = line.indexOf (at + 1, call))
        {
            // At the end of the line this reads the terminating zero, which is no name character,
            // so a call ending the line is still found.
            const auto next = line[at + length];
            if (! (juce::CharacterFunctions::isLetterOrDigit (next) || next == '_'))
                return true;
        }

        return false;
    }

    // Looks just at how the line begins, so a banned name in a comment after code is still
    // reported.
    bool isCommentLine (const juce::String& line)
    {
        const auto trimmed = line.trimStart();
        return trimmed.startsWith ("//") || trimmed.startsWith ("/*") || trimmed.startsWith ("*");
    }

    // Goes up two levels from the test data folder to the project root and from there into src, so
    // the data folder has to stay at that depth.
    juce::File sourceFolder()
    {
        return juce::File (VELTRA_TEST_DATA_DIR).getParentDirectory().getParentDirectory().getChildFile ("src");
    }

    juce::StringArray forbiddenUsesIn (const juce::File& source)
    {
        juce::StringArray found;

        // Walks all subfolders, but reads just .cpp and .h files.
        for (const auto& entry : juce::RangedDirectoryIterator (source, true, "*.cpp;*.h", juce::File::findFiles))
        {
            const auto file = entry.getFile();
            const auto relative = file.getRelativePathFrom (source);
            juce::StringArray lines;
            lines.addLines (file.loadFileAsString());

            for (int i = 0; i < lines.size(); ++i)
            {
                if (isCommentLine (lines[i]))
                    continue;

                for (const auto& forbidden : forbiddenCalls)
                    if (callsIn (lines[i], forbidden.call) && ! isAllowed (relative, forbidden.call))
                        found.add (relative + ":" + juce::String (i + 1) + ": " + forbidden.call
                                   + " (use " + forbidden.instead + ")");
            }
        }

        // The order in which a folder is listed is up to the file system; sorting keeps the report
        // the same between machines.
        found.sort (false);
        return found;
    }
}

TEST (SourceRules, PicturesAndFolderListingsGoThroughTheGuardedReaders)
{
    const auto source = sourceFolder();
    // With a wrong path the walk would find no files and the test would pass without checking
    // anything, so a file known to exist is required first.
    ASSERT_TRUE (source.getChildFile ("foundation/KvFolderWalk.cpp").existsAsFile()) << source.getFullPathName();

    const auto found = forbiddenUsesIn (source);
    EXPECT_TRUE (found.isEmpty()) << found.joinIntoString ("\n");
}

TEST (SourceRules, EveryAllowedUseIsStillThere)
{
    // A stale entry would let a new use in that file pass unseen.
    const auto source = sourceFolder();

    // A file that was moved or deleted loads as an empty string and fails here too, so its entry
    // has to follow it.
    for (const auto& allowed : allowedUses)
        EXPECT_TRUE (source.getChildFile (allowed.file).loadFileAsString().contains (allowed.call))
            << allowed.file << " no longer calls " << allowed.call << " (" << allowed.reason << ")";
}
