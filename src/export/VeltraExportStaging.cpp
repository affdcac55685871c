/*
 * Collects an export's files in a staging folder and brings them into the target by renaming, so
 * the target's own files stay untouched until commit. open has to succeed before anything can be
 * written; writeText and writeData then fill the files folder, and commit either renames that
 * folder whole or moves its files one by one, setting old ones aside in replaced. The first
 * failure noted is kept and makes commit refuse. The free functions store text with CR LF ends and
 * tell by name which files an earlier export left, which commit uses to clear out the stale ones.
 */
#include "export/VeltraExportStaging.h"

#include "export/VeltraExportNames.h"
#include "foundation/KvFolderWalk.h"
#include "foundation/KvTextDecoding.h"

#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{
    fs::path pathOf (const juce::File& file)
    {
        return fs::path (file.getFullPathName().toStdString());
    }

    // Gives the type of the path itself: symlink_status does not follow a link, so a link to a
    // folder is neither a real folder nor a real file to the tests below. The error_code overload
    // keeps a failed lookup from throwing.
    fs::file_type typeOf (const juce::File& file)
    {
        std::error_code error;
        return fs::symlink_status (pathOf (file), error).type();
    }

    bool isRealFolder (const juce::File& file)      { return typeOf (file) == fs::file_type::directory; }
    bool isRealFile (const juce::File& file)        { return typeOf (file) == fs::file_type::regular; }
    bool existsAtAll (const juce::File& file)       { return typeOf (file) != fs::file_type::not_found
                                                          && typeOf (file) != fs::file_type::none; }

    // On POSIX a rename replaces a file already at the destination in one step, but it fails
    // across file systems, which is why open compares devices before it picks the staging place.
    bool renameFile (const juce::File& from, const juce::File& to)
    {
        std::error_code error;
        fs::rename (pathOf (from), pathOf (to), error);
        return ! error;
    }

    // Makes one level only. create_directory answers false when the folder is already there, and
    // the second test turns that into success; a link to a folder still counts as failure.
    bool makeFolderAt (const juce::File& folder)
    {
        std::error_code error;
        return fs::create_directory (pathOf (folder), error) || isRealFolder (folder);
    }

    juce::String quoted (const juce::String& text)    { return "\"" + text + "\""; }

    // stat follows links, so a target that is a link to another disk is judged by where it leads.
    // When either path cannot be read the answer is false, and open then stages inside the target.
    bool onOneFileSystem (const juce::File& a, const juce::File& b)
    {
        struct stat sa {}, sb {};
        return ::stat (a.getFullPathName().toRawUTF8(), &sa) == 0 && ::stat (b.getFullPathName().toRawUTF8(), &sb) == 0
            && sa.st_dev == sb.st_dev;
    }

    /** Writes a new file whole; false when it cannot be made or written. */
    bool writeNewFile (const juce::File& file, const void* data, size_t size)
    {
        // FileOutputStream appends to a file that exists, so a name already taken is refused. This
        // also keeps the deletion below off a file that stood there before.
        if (existsAtAll (file))
            return false;

        bool written = false;
        {
            // The inner scope closes the stream before a failed file is deleted. Writes are
            // buffered, so an error such as a full disk may first show in the status after the
            // flush.
            juce::FileOutputStream out (file);
            written = out.openedOk() && out.write (data, size) && (out.flush(), out.getStatus().wasOk());
        }

        if (! written)
            file.deleteFile();

        return written;
    }
}

//==============================================================================
VeltraExportStaging::VeltraExportStaging (const juce::File& targetFolder, const juce::String& exportName)
    : target (targetFolder), name (exportName)
{
}

// root is still empty when open made no folder, and then nothing is deleted. After a commit into a
// new folder only the emptied shell is left. The false keeps the deletion from following links.
VeltraExportStaging::~VeltraExportStaging()
{
    // After a commit this holds the replaced files of the earlier export; before it, the
    // unfinished new one. Neither is kept.
    if (root != juce::File() && isRealFolder (root))
        root.deleteRecursively (false);
}

// Keeps the first message, so a follow-on failure does not hide the cause. The constant false lets
// callers report and leave in one statement.
bool VeltraExportStaging::fail (const juce::String& message)
{
    if (failureText.isEmpty())
        failureText = message;

    return false;
}

bool VeltraExportStaging::stopRequested()
{
    if (shouldStop == nullptr || ! shouldStop())
        return false;

    stopped = true;
    fail ("The export was cancelled.");
    return true;
}

bool VeltraExportStaging::open()
{
    if (existsAtAll (target) && ! target.isDirectory())
        return fail (quoted (target.getFileName()) + " is a file, not a folder.");

    auto parent = target.getParentDirectory();

    if (! parent.isDirectory() && ! parent.createDirectory())
        return fail ("The folder " + quoted (parent.getFullPathName()) + " could not be made.");

    // Files only rename within one file system: a folder that is a mount point of its own
    // (a card, a stick) stages inside itself.
    if (target.isDirectory() && ! onOneFileSystem (target, parent))
        parent = target;

    for (int attempt = 0; attempt < 100 && root == juce::File(); ++attempt)
    {
        const auto candidate = parent.getChildFile (".veltra-export-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
        std::error_code error;

        // When the name turns out to exist it was a clash, and another random one is tried, up to
        // 100 times. When it is still free, the folder itself could not be made, for instance for
        // want of permission, and trying on would not help.
        if (fs::create_directory (pathOf (candidate), error))
            root = candidate;
        else if (! existsAtAll (candidate))
            break;
    }

    if (root == juce::File())
        return fail ("Nothing could be written beside " + quoted (target.getFileName()) + ".");

    files = root.getChildFile ("files");
    replaced = root.getChildFile ("replaced");

    if (! makeFolderAt (files))
        return fail ("Nothing could be written beside " + quoted (target.getFileName()) + ".");

    return true;
}

bool VeltraExportStaging::prepareFile (const juce::String& relativePath, juce::File& file)
{
    file = files.getChildFile (relativePath);

    // getChildFile resolves ".." parts, so a path such as "../x" would land outside the staging
    // folder; isAChildOf turns it away. The parent folders are made before beforeWrite is asked.
    if (root == juce::File() || ! file.isAChildOf (files) || ! file.getParentDirectory().createDirectory()
          || (beforeWrite != nullptr && ! beforeWrite (relativePath)))
    {
        failedToWrite (relativePath);
        return false;
    }

    return true;
}

void VeltraExportStaging::failedToWrite (const juce::String& relativePath)
{
    fail (quoted (relativePath) + " could not be written.");
}

bool VeltraExportStaging::writeText (const juce::String& relativePath, const juce::String& text)
{
    juce::File file;

    if (! prepareFile (relativePath, file))
        return false;

    // writeTextFile renames over what is there, so a path written twice keeps the later text,
    // whereas writeData refuses a path that already exists.
    if (writeTextFile (file, text))
        return true;

    failedToWrite (relativePath);
    return false;
}

bool VeltraExportStaging::writeData (const juce::String& relativePath, const void* data, size_t size)
{
    juce::File file;

    if (! prepareFile (relativePath, file))
        return false;

    if (writeNewFile (file, data, size))
        return true;

    failedToWrite (relativePath);
    return false;
}

//==============================================================================
bool VeltraExportStaging::commit()
{
    if (root == juce::File() || failureText.isNotEmpty())
        return false;

    juce::StringArray paths;
    KvFolderWalk::Options options;
    options.links = false;
    options.recursive = true;

    const auto listed = KvFolderWalk::forEach (files, options, [&] (const KvFolderWalk::Entry& entry)
    {
        // Folders are not listed, as they are made when a file needs them. The paths are relative
        // to files, the form in which removeStaleExportFiles compares them with its keep list.
        if (entry.isRegularFile)
            paths.add (entry.file.getRelativePathFrom (files));
        return true;
    });

    if (! listed)
        return fail ("The new files could not be listed.");

    paths.sort (false);

    // With no earlier export, one rename brings everything in at once, so there is nothing to put
    // back when it fails. beforeMove gets an empty path here, standing for the whole folder.
    if (! existsAtAll (target))
    {
        if (stopRequested())
            return false;

        if ((beforeMove != nullptr && ! beforeMove ({})) || ! renameFile (files, target))
            return fail ("The new folder could not be moved into place.");

        committed = true;
        return true;
    }

    if (! checkTargetPaths (paths) || ! moveIntoExistingFolder (paths))
        return false;

    // putBack cannot undo a deletion, so this waits until every new file is in place. Passing
    // paths as the keep list spares the files just moved in.
    removeStaleExportFiles (target, name, paths);
    committed = true;
    return true;
}

bool VeltraExportStaging::checkTargetPaths (const juce::StringArray& paths)
{
    // Changes nothing, so an obstacle is found before the first move. For "SVG Files/Moon.svg",
    // "SVG Files" must be missing or a real folder and "Moon.svg" missing or a real file. A link
    // at either place is in the way, as it could lead outside the target.
    for (const auto& path : paths)
    {
        const auto parts = juce::StringArray::fromTokens (path, "/", {});
        auto place = target;

        for (int i = 0; i < parts.size(); ++i)
        {
            place = place.getChildFile (parts[i]);
            const bool last = i == parts.size() - 1;

            if (! existsAtAll (place) || (last ? isRealFile (place) : isRealFolder (place)))
                continue;

            const auto inTheWay = place.getRelativePathFrom (target);
            return fail (quoted (inTheWay) + (last ? " is in the way: it is not a plain file."
                                                   : " is in the way: it is not a plain folder."));
        }
    }

    return true;
}

// A file enters moves only once it is fully in place, so putBack deals with finished moves alone.
// A round that fails first restores its own old file and then leaves the earlier rounds to
// putBack.
bool VeltraExportStaging::moveIntoExistingFolder (const juce::StringArray& paths)
{
    std::vector<Move> moves;
    juce::Array<juce::File> madeFolders;

    for (const auto& path : paths)
    {
        if (stopRequested())
        {
            putBack (moves, madeFolders);
            return false;
        }

        const auto destination = target.getChildFile (path);
        const auto source = files.getChildFile (path);

        // The folders it goes into, outermost first, noting the new ones to take back on failure.
        juce::Array<juce::File> chain;
        // Walks from the inside out and inserts at the front: a file in "SVG Files/Single Layers"
        // gives "SVG Files" first, then "Single Layers". A file directly in the target gives an
        // empty chain.
        for (auto f = destination.getParentDirectory(); f != target && f.isAChildOf (target); f = f.getParentDirectory())
            chain.insert (0, f);

        bool placed = true;
        for (const auto& f : chain)
        {
            if (isRealFolder (f))
                continue;

            if (! makeFolderAt (f))
            {
                placed = false;
                break;
            }

            madeFolders.add (f);
        }

        Move move { path, false };

        if (placed && (beforeMove == nullptr || beforeMove (path)))
        {
            if (isRealFile (destination))
            {
                const auto aside = replaced.getChildFile (path);
                placed = aside.getParentDirectory().createDirectory() && renameFile (destination, aside);
                move.replacedOld = placed;
            }

            if (placed && ! renameFile (source, destination))
            {
                // This move is not in moves yet, so putBack would not see it: the old file has to
                // be restored here.
                if (move.replacedOld)
                    renameFile (replaced.getChildFile (path), destination);

                placed = false;
            }
        }
        else
        {
            placed = false;
        }

        if (! placed)
        {
            putBack (moves, madeFolders);
            return fail (quoted (path) + " could not be put into the folder.");
        }

        moves.push_back (move);
    }

    return true;
}

void VeltraExportStaging::putBack (const std::vector<Move>& moves, const juce::Array<juce::File>& madeFolders)
{
    // Undone last to first. The new file goes back to staging before the old one returns, since
    // the other way round the old file would overwrite the new one.
    for (auto it = moves.rbegin(); it != moves.rend(); ++it)
    {
        const auto destination = target.getChildFile (it->path);
        renameFile (destination, files.getChildFile (it->path));

        if (it->replacedOld)
            renameFile (replaced.getChildFile (it->path), destination);
    }

    // Inner folders were added after the outer ones, so going backwards removes "Single Layers"
    // before the "SVG Files" that holds it; in the other order the outer one would not be empty.
    for (int i = madeFolders.size(); --i >= 0;)
    {
        std::error_code error;
        fs::remove (pathOf (madeFolders[i]), error);   // only an empty folder goes
    }
}

//==============================================================================
bool writeTextFile (const juce::File& file, const juce::String& text)
{
    // A short name of its own, so that a target whose name is as long as names may be
    // still has a temporary beside it.
    juce::File temporary;
    // The name has at most 15 characters, 8 of them hex digits. If 100 tries find none free,
    // temporary stays empty and the write fails below.
    for (int attempt = 0; attempt < 100 && temporary == juce::File(); ++attempt)
        if (const auto candidate = file.getSiblingFile (".vx" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + ".tmp");
            ! existsAtAll (candidate))
            temporary = candidate;

    const auto bytes = crlfText (text).toStdString();

    if (temporary == juce::File())
        return false;

    if (writeNewFile (temporary, bytes.data(), bytes.size()) && renameFile (temporary, file))
        return true;

    temporary.deleteFile();
    return false;
}

juce::String crlfText (const juce::String& text)
{
    // Built as bytes: each append to a juce::String measures the whole string first, which
    // made a large SVG take seconds. A line break byte never occurs inside a UTF-8 sequence.
    const auto* in = text.toRawUTF8();
    std::string result;
    result.reserve (std::strlen (in) + 64);

    for (; *in != 0; ++in)
    {
        if (*in == '\r' || *in == '\n')
        {
            // Steps over the CR of a pair, so that two bytes give one line end, and the loop then
            // passes the LF. For example "a\rb\r\n\n" becomes "a\r\nb\r\n\r\n". Reading in[1]
            // stays within the string, which ends in a zero.
            if (*in == '\r' && in[1] == '\n')
                ++in;

            result += "\r\n";
        }
        else
        {
            result += *in;
        }
    }

    return juce::String::fromUTF8 (result.data(), (int) result.size());
}

//==============================================================================
namespace
{
    // The shapes of the names, after N: literal text, a run of digits, or any text.
    enum class Token { text, digits, any };

    struct Piece
    {
        Token token;
        const char* text = "";
    };

    // Handles one piece per call and passes the rest on to itself. With no pieces left the text
    // must be used up too, so " Layers 2 of 5.svg.bak" does not fit a shape that ends in ".svg".
    bool matches (juce::CharPointer_UTF8 p, const Piece* pieces, size_t count)
    {
        if (count == 0)
            return p.isEmpty();

        const auto& piece = pieces[0];

        switch (piece.token)
        {
            case Token::text:
            {
                const juce::String literal (piece.text);
                if (p.compareUpTo (literal.getCharPointer(), literal.length()) != 0)
                    return false;

                p += literal.length();
                return matches (p, pieces + 1, count - 1);
            }

            case Token::digits:
            {
                if (*p < '0' || *p > '9')
                    return false;

                while (*p >= '0' && *p <= '9')
                    ++p;

                return matches (p, pieces + 1, count - 1);
            }

            case Token::any:
                // Tries the remaining pieces at each position, beginning with no text at all. In
                // "Sky.svg.svg" the first ".svg" fits but leaves text over, so the search goes on
                // and the free text comes out as "Sky.svg".
                for (;; ++p)
                {
                    if (matches (p, pieces + 1, count - 1))
                        return true;

                    if (p.isEmpty())
                        return false;
                }
        }

        return false;
    }

    template <size_t n>
    bool matchesShape (const juce::String& rest, const Piece (&pieces)[n])
    {
        return matches (rest.getCharPointer(), pieces, n);
    }

    const Piece layersShape[] = { { Token::text, " Layers " }, { Token::digits }, { Token::text, " of " }, { Token::digits }, { Token::text, ".svg" } };
    const Piece partsShape[]  = { { Token::text, " Parts " }, { Token::digits }, { Token::text, " of " }, { Token::digits }, { Token::text, ".svg" } };
    const Piece sheetShape[]  = { { Token::text, " Sheet " }, { Token::digits }, { Token::text, " - " }, { Token::any }, { Token::text, ".svg" } };
    const Piece piecesShape[] = { { Token::text, " Pieces - " }, { Token::any }, { Token::text, ".jpg" } };
    const Piece jigShape[]    = { { Token::text, " Assembly Jig " }, { Token::digits }, { Token::text, " of " }, { Token::digits }, { Token::text, ".svg" } };

    const char* const topFixedNames[] = { ".svg", " Cut.svg", " Engrave.svg", " Layers.svg", " Box.svg", " Spacers.svg",
                                          " Backdrop.svg", " Jig.svg", " Layer Order.txt", " Assembled.png",
                                          " Digital Box.jpg", " Photo.jpg", " Print.png", " Sublimation Print.png" };
    const char* const svgFixedNames[] = { ".svg", " Layers.svg", " Cut Line.svg", " Iron-on Layers.svg", " Papercut.svg",
                                          " Panels.svg", " LED Base.svg" };

    template <size_t n>
    bool isOneOf (const juce::String& rest, const char* const (&names)[n])
    {
        for (const auto* fixed : names)
            if (rest == fixed)
                return true;

        return false;
    }

    const juce::String svgFolder { VeltraExportNames::svgFolder };
    const juce::String singleLayers { VeltraExportNames::singleLayersFolder };
    // Has to stay below the two strings it is made of, as globals in one file are initialised in
    // the order they are written.
    const juce::String svgSingleLayers { svgFolder + "/" + singleLayers };
    const juce::String jigFolder { VeltraExportNames::jigFolder };
}

bool isExportFileName (const juce::String& relativeFolder, const juce::String& fileName, const juce::String& exportName)
{
    // Names read from the disk may hold any bytes, and the string operations below read
    // past the end of malformed UTF-8; such a name is never one of ours.
    if (! isValidUtf8 (relativeFolder) || ! isValidUtf8 (fileName) || ! isValidUtf8 (exportName))
        return false;

    if (relativeFolder == jigFolder && fileName == VeltraExportNames::jigStlFileName)
        return true;

    if (exportName.isEmpty() || ! fileName.startsWith (exportName))
        return false;

    // For an export named Moon, "Moon Layers 2 of 5.svg" leaves " Layers 2 of 5.svg" and is
    // recognised, while "Moon Night.svg" leaves " Night.svg", which fits no shape or fixed name,
    // and is kept.
    const auto rest = fileName.substring (exportName.length());

    if (relativeFolder.isEmpty())
        return matchesShape (rest, sheetShape) || matchesShape (rest, layersShape) || matchesShape (rest, partsShape)
            || matchesShape (rest, piecesShape) || isOneOf (rest, topFixedNames);

    if (relativeFolder == svgFolder)
        return matchesShape (rest, layersShape) || matchesShape (rest, partsShape) || isOneOf (rest, svgFixedNames);

    if (relativeFolder == singleLayers || relativeFolder == svgSingleLayers)
        return matchesShape (rest, sheetShape);

    if (relativeFolder == jigFolder)
        return rest == " Assembly Jig.svg" || matchesShape (rest, jigShape);

    return false;
}

void removeStaleExportFiles (const juce::File& folder, const juce::String& exportName, const juce::StringArray& keep)
{
    for (const auto& relative : { juce::String(), svgFolder, singleLayers, svgSingleLayers, jigFolder })
    {
        const auto place = relative.isEmpty() ? folder : folder.getChildFile (relative);

        if (! relative.isEmpty() && ! isRealFolder (place))
            continue;

        // Gathered first and removed after the walk, so that the folder does not change while it
        // is being read.
        std::vector<fs::path> stale;
        KvFolderWalk::Options options;
        options.links = false;

        // A name that is not UTF-8 was never written by an export: the walk skips it.
        KvFolderWalk::forEach (place, options, [&] (const KvFolderWalk::Entry& entry)
        {
            const auto path = relative.isEmpty() ? entry.name : relative + "/" + entry.name;

            if (entry.isRegularFile && isExportFileName (relative, entry.name, exportName) && ! keep.contains (path))
                stale.push_back (pathOf (entry.file));
            return true;
        });

        std::error_code error;
        for (const auto& file : stale)
            fs::remove (file, error);
    }

    // Only empty folders go: one that still holds the user's files stays.
    for (const auto& relative : { singleLayers, svgSingleLayers, jigFolder, svgFolder })
    {
        // svgSingleLayers lies inside svgFolder and so comes before it in the list; otherwise
        // svgFolder would still hold it and be kept.
        const auto place = folder.getChildFile (relative);
        std::error_code error;

        if (isRealFolder (place) && fs::is_empty (pathOf (place), error))
            fs::remove (pathOf (place), error);
    }
}
