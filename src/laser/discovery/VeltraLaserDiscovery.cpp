/*
 * Finds laser devices on USB serial ports and on the local network, and verifies single ones on
 * request. A search in run lists the USB ports unopened, tries the address passed in, then listens
 * for UDP announcements until the time is up or the search is cancelled. An announcement is only a
 * hint: its endpoint goes through checkDevice, which queries the device over HTTP, before it joins
 * the results. The callback receives the same growing Result after each step, and finished is set
 * on the last call.
 */
#include "VeltraLaserDiscovery.h"

#include "../serial/VeltraLaserSerialDriver.h"
#include "../transport/VeltraDeviceAddress.h"
#include "../transport/VeltraDeviceText.h"
#include "../transport/VeltraLaserHttp.h"
#include "foundation/KvUtilities.h"

#include <arpa/inet.h>
#include <cerrno>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace VeltraLaserDiscovery
{
namespace
{
    double nowMs()
    {
        return juce::Time::getMillisecondCounterHiRes();
    }

    // Leaves device unverified and fills message unless the port answers with an identity. A
    // message already set by greetPort is kept, since it is more specific than the ones chosen
    // here.
    void checkUsbPort (Device& device, juce::String& message, const VeltraLaserFrame::Cancel& cancel,
                       const VeltraLaserSerial::HandshakeTimes& times)
    {
        using VeltraLaserSerial::Greeting;
        auto greeting = VeltraLaserSerial::greetPort (device.endpoint, cancel, times, message);
        if (message.isNotEmpty() || VeltraLaserFrame::isCancelled (cancel))
            return;
        switch (greeting.outcome)
        {
            case Greeting::verified:
                // The greeting's device replaces the whole struct on the next line, so the
                // endpoint has to be copied into it first.
                greeting.device.endpoint = device.endpoint;
                device = greeting.device;
                break;
            case Greeting::writeFailed:
                message = "USB identity request failed.";
                break;
            case Greeting::readFailed:
            case Greeting::noIdentity:
            case Greeting::cancelled:
                message = "No GRBL identity received at 115200 baud. Check the port and close other laser apps.";
                break;
        }
    }

    void checkFalcon (Device& device, const juce::String& host, int port, juce::String& message,
                      const VeltraLaserFrame::Cancel& cancel)
    {
        auto reply = VeltraLaserHttp::httpRequest (host, port, "/system/getDeviceModel", cancel, message, {}, false);
        if (message.isNotEmpty() && ! VeltraLaserFrame::isCancelled (cancel))
        {
            // A Falcon busy with its own network traffic sometimes misses the first query.
            for (int step = 0; step < modelRetryDelayMs / 50 && ! VeltraLaserFrame::isCancelled (cancel); ++step)
                juce::Thread::sleep (50);
            if (! VeltraLaserFrame::isCancelled (cancel))
            {
                // The first failure has to be cleared, because a leftover message would skip the
                // parsing of the second reply below.
                message.clear();
                reply = VeltraLaserHttp::httpRequest (host, port, "/system/getDeviceModel", cancel, message, {}, false);
            }
        }
        if (message.isEmpty() && ! VeltraLaserFrame::isCancelled (cancel) && ! parseFalconModelReply (reply, device))
            message = "The address did not identify as a Creality Falcon.";
        // The firmware version is optional. A failed request puts its text into a throwaway
        // string, so the device stays verified and is merely reported without a version.
        if (device.verified && ! VeltraLaserFrame::isCancelled (cancel))
        {
            juce::String ignored;
            parseFalconVersionReply (VeltraLaserHttp::httpRequest (host, port, "/system/getCurVersion", cancel,
                                                                   ignored, {}, false),
                                     device);
        }
    }

    // Owns the descriptor and closes it on every way out of run, including a bindUdp that fails
    // halfway. Pass it by reference, since a copy would close the same descriptor twice.
    struct UdpSocket
    {
        int fd = -1;
        ~UdpSocket() { if (fd >= 0) ::close (fd); }
    };

    bool bindUdp (UdpSocket& socket, const SearchSettings& settings, int& boundPort)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons ((uint16_t) settings.port);
        // The range is checked because the 16-bit cast above would turn 65536 into 0. The bind
        // address has to be a numeric IPv4 address, as inet_pton resolves no host names.
        if (settings.port < 0 || settings.port > 65535
            || ::inet_pton (AF_INET, settings.bindAddress.toRawUTF8(), &address.sin_addr) != 1)
            return false;
        socket.fd = ::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (socket.fd < 0 || ::bind (socket.fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0)
            return false;
        // With port 0 the system picks a free port, so the real number is read back from the
        // socket.
        socklen_t length = sizeof (address);
        if (::getsockname (socket.fd, reinterpret_cast<sockaddr*> (&address), &length) != 0)
            return false;
        boundPort = ntohs (address.sin_port);
        return true;
    }
}

// Checks one endpoint and returns a Result that is already finished. It holds one device if that
// was verified and the check was not cancelled; otherwise devices is empty and message gives the
// reason.
Result checkDevice (int connection, const juce::String& endpoint, const VeltraLaserFrame::Cancel& cancel,
                    const VeltraLaserSerial::HandshakeTimes& times)
{
    Result result;
    result.finished = true;
    Device device;
    device.connection = connection;

    if (connection == usbSerial)
    {
        device.endpoint = endpoint.trim();
        checkUsbPort (device, result.message, cancel, times);
    }
    else if (connection == falconHttp)
    {
        juce::String host;
        int port = 0;
        if (! VeltraDeviceAddress::parseDeviceAddress (endpoint, host, port))
        {
            // A laser sits on the local network; anything else is refused, and says why.
            result.message = VeltraDeviceAddress::isOutsideLocalNetwork (endpoint)
                                 ? juce::String (VeltraDeviceAddress::notLocalMessage)
                                 : juce::String ("Enter an IPv4 address, optionally with :port (default 8080).");
            return result;
        }
        // The endpoint is rebuilt from the parsed host and port, so differently typed forms of one
        // address end up as the same text. The search compares endpoints as text to spot
        // duplicates.
        device.endpoint = VeltraDeviceAddress::endpoint (host, port);
        checkFalcon (device, host, port, result.message, cancel);
    }
    else
    {
        result.message = tcpNotAvailable;
    }

    // Cancellation is tested first, so it replaces any error left by an interrupted request and
    // also discards a device verified just before.
    if (VeltraLaserFrame::isCancelled (cancel))
    {
        result.message = "Device check stopped.";
    }
    else if (device.verified)
    {
        result.message = "Verified " + device.name
                       + (device.firmware.isNotEmpty() ? " - firmware " + device.firmware : juce::String())
                       + " at " + device.endpoint;
        // Laser mode may be unknown, and then the message leaves it out.
        if (device.controller.laserMode)
            result.message << (*device.controller.laserMode ? " - laser mode on" : " - laser mode off");
        result.devices.push_back (device);
    }
    return result;
}

void run (const VeltraLaserFrame::Cancel& cancel, const std::function<void (const Result&)>& callback,
          const juce::String& address, const SearchSettings& settings)
{
    Result result;
    result.devices = usbSerialPortsFrom (settings.readUsbRecords ? settings.readUsbRecords() : readUsbPortRecords());
    int wifiCount = 0;
    juce::StringArray found;
    std::map<juce::String, double> notBefore;

    auto report = [&] { if (callback) callback (result); };
    // Every exit after this point goes through finish, so the caller gets exactly one finished
    // result, with the devices gathered so far.
    auto finish = [&] (const juce::String& message)
    {
        result.finished = true;
        result.message = message;
        report();
    };

    juce::String host;
    int port = 0;
    // An address that doesn't parse or doesn't verify is passed over silently, and the search goes
    // on.
    if (VeltraDeviceAddress::parseDeviceAddress (address, host, port) && ! VeltraLaserFrame::isCancelled (cancel))
    {
        auto checked = checkDevice (falconHttp, address, cancel);
        if (! checked.devices.empty())
        {
            result.devices.push_back (checked.devices.front());
            found.add (checked.devices.front().endpoint);
            wifiCount = 1;
        }
    }

    result.message = "Listening for Falcon Wi-Fi announcements... USB ports are listed without opening them.";
    report();

    UdpSocket socket;
    int boundPort = 0;
    if (! bindUdp (socket, settings, boundPort))
        return finish ("Cannot listen on UDP " + juce::String (settings.port)
                       + ". Close Falcon Design Space, or enter the device IP and use Check Device.");
    if (settings.onListening)
        settings.onListening (boundPort);

    // The deadline is set after the address check, so a slow reply there takes nothing from the
    // listening time. It is tested between rounds, which means a device check already under way
    // may run past it.
    const double deadline = nowMs() + settings.listenMs;
    // The spare byte exposes oversized datagrams: recvfrom cuts them to the buffer, so a result of
    // maxAnnouncementBytes + 1 means too long, and it is dropped below.
    char datagram[maxAnnouncementBytes + 1];
    while (! VeltraLaserFrame::isCancelled (cancel) && nowMs() < deadline)
    {
        pollfd p { socket.fd, POLLIN, 0 };
        // A short timeout lets the loop look at cancel and the deadline about every 50 ms even
        // when nothing arrives. An interrupted poll counts as a timeout.
        const int r = ::poll (&p, 1, 50);
        if (r < 0 && errno != EINTR)
            return finish ("Wi-Fi discovery failed. Check local network permission or enter the device IP.");
        if (r <= 0)
            continue;

        sockaddr_storage from {};
        socklen_t fromLength = sizeof (from);
        // Linux can report a socket as readable and then discard the datagram, for example on a
        // bad checksum. MSG_DONTWAIT keeps that from blocking the search.
        const ssize_t got = ::recvfrom (socket.fd, datagram, sizeof (datagram), MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*> (&from), &fromLength);
        if (got < 1 || (size_t) got > maxAnnouncementBytes || from.ss_family != AF_INET)
            continue;
        char senderText[INET_ADDRSTRLEN] {};
        const auto* sender = reinterpret_cast<const sockaddr_in*> (&from);
        if (::inet_ntop (AF_INET, &sender->sin_addr, senderText, sizeof (senderText)) == nullptr)
            continue;

        Device announced;
        if (! parseFalconAnnouncement (VeltraDeviceText::fromDeviceBytes (datagram, (size_t) got),
                                       senderText, announced))
            continue;
        const auto& endpoint = announced.endpoint;
        // Devices repeat their announcements, so endpoints already verified are skipped, as are
        // new ones once the limit is reached.
        if (found.contains (endpoint) || found.size() >= maxNetworkDevices)
            continue;
        const auto known = notBefore.find (endpoint);
        if (known != notBefore.end() && nowMs() < known->second)
            continue;
        // Entries are never removed from this map, so its size is capped too. Once it is full,
        // unknown endpoints are ignored while known ones can still be tried again.
        if (known == notBefore.end() && (int) notBefore.size() >= maxNetworkDevices)
            continue;
        // The time is noted before the check, so an endpoint that fails is also left alone until
        // the interval has passed.
        notBefore[endpoint] = nowMs() + recheckIntervalMs;

        auto checked = checkDevice (falconHttp, endpoint, cancel);
        if (checked.devices.empty())
            continue;
        const auto& device = checked.devices.front();
        found.add (endpoint);
        result.devices.push_back (device);
        result.message = "Found " + device.name + " at " + endpoint + ". Still listening...";
        report();
        ++wifiCount;
    }

    if (VeltraLaserFrame::isCancelled (cancel))
        return finish ("Device search stopped.");
    // The device list mixes both kinds, so USB ports are what remains: 3 entries with 1 Falcon
    // give 2 ports.
    const int usbCount = (int) result.devices.size() - wifiCount;
    juce::String message = "Found " + countText (wifiCount, "Falcon Wi-Fi device", "Falcon Wi-Fi devices") + " and "
                         + countText (usbCount, "USB port", "USB ports") + ".";
    if (result.devices.empty())
        message << " Check power, the USB cable, or the same Wi-Fi network. You can also enter the device IP.";
    finish (message);
}
}
