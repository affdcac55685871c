#include "design/fit/VeltraFitTrace.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    constexpr const char* traceVariable = "VELTRA_FIT_DEBUG";

    // Non-blocking, so that a pipe at the path cannot stall the fit before it is refused.
    constexpr int appendFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

    int openForAppending (const char* filePath)
    {
        // Opening an existing file and creating a new one are tried twice, in case the file
        // appears or vanishes between the two.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            const auto fd = ::open (filePath, appendFlags);

            if (fd >= 0 || errno != ENOENT)
                return fd;

            const auto created = ::open (filePath, appendFlags | O_CREAT | O_EXCL, 0600);

            if (created >= 0 || errno != EEXIST)
                return created;
        }

        return -1;
    }
}

VeltraFitTrace::VeltraFitTrace()
{
    if (const auto* value = std::getenv (traceVariable))
        path = value;
}

void VeltraFitTrace::append (const juce::String& block) const
{
    if (! isOn())
        return;

    const auto bytes = block.toStdString();
    appendToRegularFile (path.c_str(), bytes.data(), bytes.size());
}

bool VeltraFitTrace::appendToRegularFile (const char* filePath, const void* data, size_t size)
{
    if (filePath == nullptr || *filePath == 0)
        return false;

    const auto fd = openForAppending (filePath);

    if (fd < 0)
        return false;

    struct stat info {};
    auto written = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode);

    for (size_t done = 0; written && done < size;)
    {
        const auto n = ::write (fd, static_cast<const char*> (data) + done, size - done);

        if (n > 0)
            done += (size_t) n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            written = false;
    }

    ::close (fd);
    return written;
}
