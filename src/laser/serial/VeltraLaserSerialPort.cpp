/*
 * Moves raw bytes between a worker thread and a serial device, cutting each wait into short polls
 * so that deadlines and, for reads, cancelling take effect. Opening goes through descriptor,
 * process-wide registry, exclusive use, saved settings and raw mode, and sets a flag after each
 * step that needs its own undoing. Closing undoes only what the flags name, so it serves a
 * half-finished opening as well as a finished session. Received bytes pass through a carry-over
 * buffer, so a character split between two reads is decoded once it is complete.
 */
#include "VeltraLaserSerialPort.h"

#include "../transport/VeltraDeviceText.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VeltraLaserSerial
{
namespace
{
    const char* const cannotOpen
        = "Cannot open USB port. Close other laser apps and check the cable or port permissions.";

    using DeviceKey = std::pair<unsigned long long, unsigned long long>;

    // TIOCEXCL does not stop the superuser, so the ports this process holds are also
    // recorded here: a second Port on the same device fails whoever runs us.
    struct OpenDevices
    {
        std::mutex lock;
        std::set<DeviceKey> held;
    };

    OpenDevices& openDevices()
    {
        static OpenDevices devices;
        return devices;
    }

    // Keys on the device number, not the path, so two paths to one device number collide as they
    // must. The first half is 0 for character devices and st_dev + 1 for the rest, which keeps the
    // two kinds apart.
    DeviceKey keyOf (const struct stat& info)
    {
        if (S_ISCHR (info.st_mode))
            return { 0ULL, (unsigned long long) info.st_rdev };
        return { (unsigned long long) info.st_dev + 1ULL, (unsigned long long) info.st_ino };
    }

    double nowMs()
    {
        return juce::Time::getMillisecondCounterHiRes();
    }

    // The ".." test is needed because "/dev/../tmp/x" also begins with "/dev/".
    bool isAcceptablePath (const juce::String& path)
    {
        return path.startsWith ("/dev/") && ! path.contains ("..")
            && ! path.containsChar ('\r') && ! path.containsChar ('\n');
    }

    // Length of the incomplete UTF-8 sequence at the end of the bytes (0 when the end is whole).
    size_t incompleteTail (const char* bytes, size_t size)
    {
        // Steps back over continuation bytes to the lead byte, three bytes at most. For a tail of
        // E2 82 the lead is found at back = 2 and needs 3, so 2 bytes are held; with E2 82 AC it
        // is found at back = 3 and nothing is held.
        for (size_t back = 1; back <= 3 && back <= size; ++back)
        {
            const auto c = (unsigned char) bytes[size - back];
            if ((c & 0xc0) == 0x80)
                continue;
            const size_t needed = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
            return needed > back ? back : 0;
        }
        return 0;
    }
}

Port::Port() = default;

Port::~Port()
{
    close();
}

bool Port::failOpen (juce::String& error, const char* message)
{
    error = message;
    close();
    return false;
}

bool Port::open (const juce::String& path, juce::String& error)
{
    // A Port being reopened must drop its own registry entry first, or its own key would refuse it
    // below.
    close();
    if (! isAcceptablePath (path))
    {
        error = "Enter a serial device path under /dev/.";
        return false;
    }

    fd = ::open (path.toRawUTF8(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failOpen (error, cannotOpen);

    struct stat info {};
    if (::fstat (fd, &info) != 0)
        return failOpen (error, cannotOpen);
    {
        auto& devices = openDevices();
        const std::lock_guard<std::mutex> guard (devices.lock);
        deviceKey = keyOf (info);
        // registered is still false here, so the close() inside failOpen neither locks the mutex
        // already held in this block nor erases the entry of the Port that owns the device.
        if (! devices.held.insert (deviceKey).second)
            return failOpen (error, cannotOpen);
        registered = true;
    }

    if (::ioctl (fd, TIOCEXCL) != 0)
        return failOpen (error, "Cannot reserve the USB serial port.");
    exclusive = true;

    if (::tcgetattr (fd, &saved) != 0)
        return failOpen (error, "This is not a serial port.");
    restore = true;

    termios settings = saved;
    ::cfmakeraw (&settings);
    ::cfsetispeed (&settings, B115200);
    ::cfsetospeed (&settings, B115200);
    // CSIZE is a multi-bit field and has to be cleared before CS8 is set. Without CRTSCTS and with
    // CLOCAL, the modem control lines do not hold up the traffic.
    settings.c_cflag &= ~(tcflag_t) (CSIZE | CSTOPB | PARENB | HUPCL | CRTSCTS);
    settings.c_cflag |= CS8 | CREAD | CLOCAL;
    // Reads never block: the waits are our own 20 ms polls.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (::tcsetattr (fd, TCSANOW, &settings) != 0)
        return failOpen (error, "Cannot configure serial port.");
    partial.clear();
    return true;
}

void Port::close()
{
    if (fd >= 0)
    {
        if (restore)
            ::tcsetattr (fd, TCSANOW, &saved);
        // Exclusive use is a property of the device, so only the holder gives it up.
        if (exclusive)
            ::ioctl (fd, TIOCNXCL);
        ::close (fd);
    }
    // The entry goes after the descriptor is closed, so no other Port here can register the device
    // while this one still has it open.
    if (registered)
    {
        auto& devices = openDevices();
        const std::lock_guard<std::mutex> guard (devices.lock);
        devices.held.erase (deviceKey);
    }
    fd = -1;
    restore = exclusive = registered = false;
    partial.clear();
}

bool Port::write (const juce::String& text)
{
    if (fd < 0)
        return false;
    const char* bytes = text.toRawUTF8();
    size_t remaining = text.getNumBytesAsUTF8();
    const double deadline = nowMs() + writeTimeLimitMs;
    while (remaining > 0)
    {
        const ssize_t written = ::write (fd, bytes, remaining);
        if (written > 0)
        {
            bytes += written;
            remaining -= (size_t) written;
            continue;
        }
        // False can come after part of the text has gone out, so a caller must not take it to mean
        // that nothing was sent.
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        if (nowMs() >= deadline)
            return false;
        pollfd p { fd, POLLOUT, 0 };
        const int r = ::poll (&p, 1, pollStepMs);
        if (r < 0 && errno != EINTR)
            return false;
        if (r > 0 && (p.revents & (POLLERR | POLLNVAL | POLLHUP)) != 0)
            return false;
    }
    return true;
}

void Port::appendDecoded (juce::String& text, const char* bytes, size_t size)
{
    partial.append (bytes, size);
    const size_t tail = incompleteTail (partial.data(), partial.size());
    text += VeltraDeviceText::fromDeviceBytes (partial.data(), partial.size() - tail);
    partial.erase (0, partial.size() - tail);
}

bool Port::read (juce::String& text, int timeLimitMs, const VeltraLaserFrame::Cancel& cancel)
{
    if (fd < 0)
        return false;

    // The first poll comes before any deadline check, so a limit of 0 still picks up waiting
    // bytes. The limit can be overrun by about one step: with 50 ms and silence, the polls end
    // near 20, 40 and 60, and the last one returns.
    const double deadline = nowMs() + timeLimitMs;
    pollfd p { fd, POLLIN, 0 };
    int r = ::poll (&p, 1, pollStepMs);
    if (r < 0 && errno != EINTR)
        return false;

    for (;;)
    {
        if (r > 0)
        {
            if ((p.revents & (POLLERR | POLLNVAL)) != 0)
                return false;
            // Input is taken before the hang-up is looked at, so bytes that arrived ahead of a
            // disconnect are still delivered. After POLLIN, a read of 0 bytes means end of file.
            if ((p.revents & POLLIN) != 0)
            {
                char piece[readPieceBytes];
                const ssize_t got = ::read (fd, piece, sizeof (piece));
                if (got > 0)
                {
                    appendDecoded (text, piece, (size_t) got);
                    return true;
                }
                if (got == 0 || (errno != EAGAIN && errno != EINTR))
                    return false;
            }
            if ((p.revents & POLLHUP) != 0)
                return false;
        }
        if (VeltraLaserFrame::isCancelled (cancel))
            return true;
        if (nowMs() >= deadline)
            return true;
        p.revents = 0;
        r = ::poll (&p, 1, pollStepMs);
        if (r < 0 && errno != EINTR)
            return false;
    }
}
}
