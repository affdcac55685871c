#pragma once

#include "../VeltraGrblSettings.h"
#include "../transport/VeltraLaserRequest.h"

#include "../serial/VeltraLaserHandshakeTimes.h"

#include <functional>
#include <vector>

/** Finding lasers and telling what they are: USB serial ports listed without opening them,
    Falcon announcements on the local network checked over HTTP, and Check Device on one
    port or address. Everything here blocks and runs on the dialog's discovery worker. */
namespace VeltraLaserDiscovery
{
    enum Connection
    {
        usbSerial = 1,
        networkTcp = 2,
        falconHttp = 3
    };

    /** One found or checked device. */
    struct Device
    {
        int connection = falconHttp;
        /** The device path under /dev/ for USB, host ":" port for Wi-Fi. */
        juce::String endpoint;
        juce::String name;
        juce::String firmware;
        /** True only when the device answered its identity query. */
        bool verified = false;
        /** Where a new profile for this device counts Y from: GRBL machines on USB usually
            grow Y away from the operator, the networked laser does not. */
        VeltraLaserFrame::BedOrigin origin = VeltraLaserFrame::BedOrigin::topLeft;
        /** What a checked GRBL controller listed in "$$". */
        VeltraGrblSettings controller;
    };

    /** The outcome of a search or a check. */
    struct Result
    {
        /** Listed USB ports (sorted), then networked devices in the order they were verified. */
        std::vector<Device> devices;
        juce::String message;
        bool finished = false;
    };

    /** A serial port as the system's device registry describes it. */
    struct UsbPortRecord
    {
        juce::String devicePath;
        int vendorId = 0;
        int productId = 0;
    };

    constexpr int announcementPort = 12345;
    constexpr int listenTimeMs = 20000;
    constexpr int recheckIntervalMs = 3000;
    /** Check Device and the laser dialog both answer a "Network / TCP" device with this. */
    constexpr const char* tcpNotAvailable
        = "TCP identification is not available. For Falcon A1C, choose Falcon HTTP / Wi-Fi.";

    constexpr int maxNetworkDevices = 16;
    constexpr size_t maxAnnouncementBytes = 4096;
    constexpr int maxIdentityCharacters = 8192;
    constexpr int modelRetryDelayMs = 500;
    constexpr int maxDevicePathBytes = 1023;

    /** Where and how long a search listens, and where it gets its USB ports from. The product
        listens on any address at port 12345 for 20 seconds. */
    struct SearchSettings
    {
        juce::String bindAddress { "0.0.0.0" };
        int port = announcementPort;
        int listenMs = listenTimeMs;
        /** Where the serial ports come from; readUsbPortRecords when empty. */
        std::function<std::vector<UsbPortRecord>()> readUsbRecords;
        /** Told the port actually bound (useful when port 0 asks for any free port). */
        std::function<void (int)> onListening;
    };

    /** Lists the USB ports, checks the entered address (if it parses), then listens for
        announcements and checks each announcing Falcon. Reports through the callback several
        times; the last report has finished set. */
    void run (const VeltraLaserFrame::Cancel& cancel, const std::function<void (const Result&)>& callback,
              const juce::String& address, const SearchSettings& settings = {});

    /** Identifies one device: a USB port by its GRBL identity, a networked Falcon by its model
        and firmware. The result is finished and holds at most one (verified) device. */
    Result checkDevice (int connection, const juce::String& endpoint, const VeltraLaserFrame::Cancel& cancel,
                        const VeltraLaserSerial::HandshakeTimes& times = {});

    /** The candidate USB serial ports, unopened and unverified, sorted by path. */
    std::vector<Device> listUsbSerialPorts();

    /** The serial ports with a USB device above them, read from udev. */
    std::vector<UsbPortRecord> readUsbPortRecords();

    /** Keeps the records whose USB identity may carry a laser, named by the identity table,
        sorted by path. */
    std::vector<Device> usbSerialPortsFrom (const std::vector<UsbPortRecord>& records);

    /** The device's line in the dialog's list of found devices. */
    juce::String describeDevice (const Device& device);

    /** Reads a UDP announcement; true when it is a valid Falcon announcement from a local
        network sender (the device then holds its endpoint). */
    bool parseFalconAnnouncement (const juce::String& datagram, const juce::String& sender, Device& device);

    /** Reads the reply of "/system/getDeviceModel"; true when it names a Creality Falcon. */
    bool parseFalconModelReply (const juce::String& reply, Device& device);

    /** Reads the reply of "/system/getCurVersion" into the firmware; anything else leaves it empty. */
    void parseFalconVersionReply (const juce::String& reply, Device& device);

    /** Reads the text received after "$I"; true when a "[VER:" line was found. */
    bool parseGrblIdentity (const juce::String& received, Device& device);
}
