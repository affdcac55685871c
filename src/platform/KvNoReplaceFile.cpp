/*
 * Creates a file under a name only if that name is free. The data is written and synced to a
 * hidden temporary file in the same folder, then moved by an operation that fails if the target
 * exists.
 */
#include "platform/KvNoReplaceFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    /** Moves from onto to unless to exists; falls back to a hard link on file systems that
        cannot rename without replacing. */
    int moveWithoutReplacing (const char* from, const char* to)
    {
        if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
            return 0;

        // Only these errors mean that the file system or kernel lacks the flag; others, such as
        // EEXIST, are final.
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return errno;

        // link also fails with EEXIST when the name is taken, so the fallback keeps the same
        // promise.
        if (::link (from, to) != 0)
            return errno;

        ::unlink (from);
        return 0;
    }
}

namespace KvNoReplaceFile
{
Outcome writeNew (const juce::File& target, const void* data, size_t numBytes)
{
    if (target.exists())
        return Outcome::nameTaken;

    const auto folder = target.getParentDirectory();
    auto temporary = folder.getNonexistentChildFile ("." + target.getFileNameWithoutExtension() + "-writing", ".tmp", false);

    const auto path = temporary.getFullPathName();
    // O_EXCL refuses a temporary name that appeared since it was chosen.
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

    if (fd < 0)
        return Outcome::failed;

    auto remaining = numBytes;
    auto* bytes = static_cast<const char*> (data);
    bool ok = true;

    while (remaining > 0)
    {
        const auto written = ::write (fd, bytes, remaining);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
        {
            ok = false;
            break;
        }

        // A write may take only part of the data, so the rest goes in the next round.
        bytes += written;
        remaining -= (size_t) written;
    }

    // Synced before the move, so that the final name does not appear ahead of its contents.
    ok = (::fsync (fd) == 0) && ok;
    ok = (::close (fd) == 0) && ok;

    if (! ok)
    {
        ::unlink (path.toRawUTF8());
        return Outcome::failed;
    }

    const auto error = moveWithoutReplacing (path.toRawUTF8(), target.getFullPathName().toRawUTF8());

    if (error == 0)
        return Outcome::written;

    ::unlink (path.toRawUTF8());
    return error == EEXIST ? Outcome::nameTaken : Outcome::failed;
}
}
