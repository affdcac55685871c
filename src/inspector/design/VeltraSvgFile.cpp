/*
 * Loads a chosen file into a string in two stages. read opens it, checks kind and size on the open
 * descriptor and collects the bytes; fromBytes then checks size and encoding. A failure comes back
 * as a message in the error field with empty text, while an empty file leaves both fields empty.
 */
#include "inspector/design/VeltraSvgFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace VeltraSvgFile
{
namespace
{
    struct Descriptor
    {
        // Without O_NONBLOCK, opening a pipe that has no writer would hang here, before fstat
        // could tell that it is no regular file.
        explicit Descriptor (const juce::File& file)
            : fd (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)) {}
        ~Descriptor()   { if (fd >= 0) ::close (fd); }
        int fd;
    };
}

Text fromBytes (const void* data, size_t size)
{
    if ((juce::int64) size > maxBytes)
        return { {}, tooLargeMessage };

    auto* bytes = static_cast<const char*> (data);
    if (size >= 3 && (juce::uint8) bytes[0] == 0xef && (juce::uint8) bytes[1] == 0xbb && (juce::uint8) bytes[2] == 0xbf)
    {
        bytes += 3;
        size -= 3;
    }

    if (size == 0)
        return {};

    // The framework's string and XML reader trust their UTF-8; outside bytes are checked first.
    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return { {}, notTextMessage };

    return { juce::String::fromUTF8 (bytes, (int) size), {} };
}

Text read (const juce::File& file)
{
    Descriptor in (file);
    if (in.fd < 0)
        return { {}, unreadableMessage };

    struct stat info {};
    if (::fstat (in.fd, &info) != 0)
        return { {}, unreadableMessage };

    // A pipe or a device is no file to import: it reads as nothing.
    if (! S_ISREG (info.st_mode))
        return fromBytes ("", 0);

    if ((juce::int64) info.st_size > maxBytes)
        return { {}, tooLargeMessage };

    // The spare byte reveals a file that grew after fstat: with 2097153 bytes collected, fromBytes
    // refuses it instead of returning cut-off text.
    std::vector<char> buffer ((size_t) maxBytes + 1);
    size_t total = 0;
    while (total < buffer.size())
    {
        const auto got = ::read (in.fd, buffer.data() + total, buffer.size() - total);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return { {}, unreadableMessage };
        }
        if (got == 0)
            break;
        total += (size_t) got;
    }

    return fromBytes (buffer.data(), total);
}
}
