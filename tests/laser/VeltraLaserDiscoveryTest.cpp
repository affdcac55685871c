#include "laser/discovery/VeltraLaserDiscovery.h"
#include "laser/fakes/FakeFalcon.h"
#include "laser/fakes/FakeGrbl.h"
#include "laser/serial/VeltraLaserSerialPort.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
using namespace VeltraLaserDiscovery;

const VeltraLaserFrame::Cancel never = [] { return false; };

/** The fake prints no banner unless it resets on open: a short banner wait keeps the tests quick. */
VeltraLaserSerial::HandshakeTimes quick()
{
    // Only the banner wait is shortened; the other handshake times keep their defaults, and the
    // silent-controller test below measures them.
    VeltraLaserSerial::HandshakeTimes times;
    times.bannerWaitMs = 100;
    return times;
}

// This has to be the clock FakeFalcon stamps its requests with, because tests subtract one from
// the other.
double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

// The advice after the counts belongs to an empty result only. With five ports listed, the message
// stops after "5 USB ports."
const char* const nothingFound = "Found 0 Falcon Wi-Fi devices and 0 USB ports. Check power, the USB cable, "
                                 "or the same Wi-Fi network. You can also enter the device IP.";

TEST (VeltraLaserCheckDevice, VerifiesAGrblControllerAndLeavesThePortAsItWas)
{
    FakeGrbl grbl;
    const auto before = grbl.terminalSettings();
    // The spaces around the path are deliberate: the check must trim them, and the reported
    // endpoint must be the bare path.
    const auto result = checkDevice (usbSerial, " " + grbl.devicePath() + " ", never, quick());
    EXPECT_TRUE (result.finished);
    EXPECT_EQ (result.message, "Verified GRBL controller - firmware 1.1h.20190825 at " + grbl.devicePath()
                                 + " - laser mode off");
    ASSERT_EQ (result.devices.size(), 1u);
    EXPECT_EQ (result.devices[0].connection, usbSerial);
    EXPECT_EQ (result.devices[0].endpoint, grbl.devicePath());
    EXPECT_TRUE (result.devices[0].verified);
    // These are the identity and settings queries and nothing else. A reset, unlock or motion byte
    // sent during a check would show up here.
    EXPECT_EQ (grbl.receivedBytes(), "$I\n$$\n");
    EXPECT_EQ (result.devices[0].origin, VeltraLaserFrame::BedOrigin::bottomLeft);
    EXPECT_EQ (result.devices[0].controller.maxPower, 1000.0);
    const auto after = grbl.terminalSettings();
    // The check has to switch the terminal to its own mode and speed to talk to the controller.
    // Both must be put back for the next program that opens the port.
    EXPECT_EQ (after.c_lflag, before.c_lflag);
    EXPECT_EQ (cfgetospeed (&after), cfgetospeed (&before));
}

TEST (VeltraLaserCheckDevice, UsbFailuresGiveTheirMessages)
{
    FakeGrbl::Options silent;
    silent.faults.silentIdentity = true;
    FakeGrbl quiet (silent);
    const double start = nowMs();
    auto result = checkDevice (usbSerial, quiet.devicePath(), never, quick());
    // The bound includes the 100 ms banner wait from quick(), so it shows that a silent controller
    // got about two more seconds to identify itself before the check gave up.
    EXPECT_GE (nowMs() - start, 2100.0);
    EXPECT_EQ (result.message, "No GRBL identity received at 115200 baud. Check the port and close other laser apps.");
    EXPECT_TRUE (result.devices.empty());
    EXPECT_TRUE (result.finished);

    // A path outside /dev/ gets its own message, not the one for a port that cannot be opened.
    result = checkDevice (usbSerial, "/tmp/not-a-port", never);
    EXPECT_EQ (result.message, "Enter a serial device path under /dev/.");

    FakeGrbl busy;
    // Keeps the port open until the end of the test, so the check's own attempt to open it must
    // fail.
    VeltraLaserSerial::Port holder;
    juce::String error;
    ASSERT_TRUE (holder.open (busy.devicePath(), error));
    result = checkDevice (usbSerial, busy.devicePath(), never, quick());
    EXPECT_EQ (result.message, "Cannot open USB port. Close other laser apps and check the cable or port permissions.");

    FakeGrbl cancelled;
    // A cancel that is true from the first poll wins even though this controller would have
    // answered, and nothing is listed.
    result = checkDevice (usbSerial, cancelled.devicePath(), [] { return true; });
    EXPECT_EQ (result.message, "Device check stopped.");
    EXPECT_TRUE (result.devices.empty());

    result = checkDevice (networkTcp, "192.168.1.20", never);
    EXPECT_EQ (result.message, "TCP identification is not available. For Falcon A1C, choose Falcon HTTP / Wi-Fi.");
}

TEST (VeltraLaserCheckDevice, VerifiesAFalconWithItsFirmware)
{
    FakeFalcon falcon;
    falcon.actAsFalcon ("Creality Falcon A1C", "V1.0.9");
    // The scheme is accepted on input but left out of the reported endpoint.
    const auto result = checkDevice (falconHttp, "http://" + falcon.endpoint(), never);
    EXPECT_EQ (result.message, "Verified Creality Falcon A1C - firmware V1.0.9 at " + falcon.endpoint());
    ASSERT_EQ (result.devices.size(), 1u);
    EXPECT_EQ (result.devices[0].connection, falconHttp);
    EXPECT_EQ (result.devices[0].firmware, "V1.0.9");
    EXPECT_EQ (falcon.countRequests ("/system/getDeviceModel"), 1);
    EXPECT_EQ (falcon.countRequests ("/system/getCurVersion"), 1);

    // A version query that fails leaves the firmware out, not the device.
    FakeFalcon noVersion;
    // Only the model query is scripted here. The version path keeps the fake's default reply,
    // which must not yield a firmware version for the shorter message below to appear.
    noVersion.setReply ("/system/getDeviceModel",
                        FakeFalcon::Reply::json (R"({"errorcode":0,"payload":{"deviceModel":"Creality Falcon A1C"}})"));
    EXPECT_EQ (checkDevice (falconHttp, noVersion.endpoint(), never).message,
               "Verified Creality Falcon A1C at " + noVersion.endpoint());
}

TEST (VeltraLaserCheckDevice, RetriesAModelQueryThatTimedOutOnce)
{
    FakeFalcon falcon;
    falcon.actAsFalcon();
    // A queued reply is used up by one request. The second model query gets the normal answer
    // again, so the check succeeds on its retry.
    falcon.queueReply ("/system/getDeviceModel", FakeFalcon::Reply::silence());
    const double start = nowMs();
    const auto result = checkDevice (falconHttp, falcon.endpoint(), never);
    EXPECT_EQ (result.message, "Verified Creality Falcon A1C - firmware V1.2.3 at " + falcon.endpoint());
    const auto requests = falcon.requests();
    ASSERT_GE (requests.size(), 2u);
    EXPECT_EQ (requests[0].path, "/system/getDeviceModel");
    EXPECT_EQ (requests[1].path, "/system/getDeviceModel");
    // 2.2 s of waiting for the reply, then half a second before the second try. Timed from
    // before the first request went out: its arrival may come late on a loaded machine.
    EXPECT_GE (requests[1].timeMs - start, 2200.0 + 500.0);

    // Failing twice reports the client's error.
    FakeFalcon mute;
    // Unlike a queued reply, this one stays, so both tries get the 500. The count of 2 below shows
    // there is no third try.
    mute.setReply ("/system/getDeviceModel", FakeFalcon::Reply::bytes ("HTTP/1.1 500 Oops\r\n\r\n"));
    EXPECT_EQ (checkDevice (falconHttp, mute.endpoint(), never).message, "Device did not return HTTP 200.");
    EXPECT_EQ (mute.countRequests ("/system/getDeviceModel"), 2);
}

TEST (VeltraLaserCheckDevice, RefusesWhatIsNotAFalcon)
{
    FakeFalcon other;
    other.actAsFalcon ("Other Laser 5");
    auto result = checkDevice (falconHttp, other.endpoint(), never);
    EXPECT_EQ (result.message, "The address did not identify as a Creality Falcon.");
    EXPECT_TRUE (result.devices.empty());
    // The model decides first: a device that is not a Falcon is not asked for its version.
    EXPECT_EQ (other.countRequests ("/system/getCurVersion"), 0);

    for (const char* address : { "192.168.1.20:0", "falcon.local", "100.64.0.1:99999", "" })
        EXPECT_EQ (checkDevice (falconHttp, address, never).message,
                   "Enter an IPv4 address, optionally with :port (default 8080).") << address;
    // Well typed but off the local network (a VPN's shared range, a public address): refused
    // for what it is, and nothing is asked of it.
    for (const char* address : { "8.8.8.8", "100.64.0.1:8080", "http://172.32.0.1/" })
        EXPECT_EQ (checkDevice (falconHttp, address, never).message,
                   "Only addresses on the local network are accepted.") << address;
}

// Sends announcements to the search's socket on 127.0.0.1.
struct Announcer
{
    // Opens a UDP socket that the destructor closes. Pass an Announcer by reference, since a copy
    // would share the descriptor and close it too.
    Announcer() { fd = ::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); }
    ~Announcer() { ::close (fd); }
    // Sends one announcement per datagram. The result of the send is not checked; a lost datagram
    // shows up as a device missing from the reports.
    void send (int toPort, const std::string& datagram) const
    {
        sockaddr_in to {};
        to.sin_family = AF_INET;
        // Port and address go into the structure in network byte order.
        to.sin_port = htons ((uint16_t) toPort);
        to.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        ::sendto (fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*> (&to), sizeof (to));
    }
    // The announcement carries a name and an HTTP port but no address, so the search has to take
    // the address from the datagram's sender.
    static std::string falcon (int port) { return R"({"devName":"cv_laser_A1C","port":)" + std::to_string (port) + "}"; }
    int fd = -1;
};

// Runs a search on 127.0.0.1 at an ephemeral port; announce is called once it listens.
std::vector<Result> search (int listenMs, const std::function<void (int port)>& announce,
                            const juce::String& address = {}, std::vector<UsbPortRecord> usb = {},
                            const VeltraLaserFrame::Cancel& cancel = never)
{
    std::vector<Result> reports;
    SearchSettings settings;
    settings.bindAddress = "127.0.0.1";
    settings.port = 0;
    settings.listenMs = listenMs;
    settings.readUsbRecords = [usb] { return usb; };
    // Stays null if the search ends before it listens, for example when the port cannot be bound.
    std::unique_ptr<std::thread> sender;
    // run() blocks this thread while it listens, so announcements need a thread of their own.
    // Starting it from onListening gives it the actual port and ensures that nothing is sent
    // before the socket is bound.
    settings.onListening = [&] (int port) { sender = std::make_unique<std::thread> ([announce, port] { announce (port); }); };
    run (cancel, [&] (const Result& r) { reports.push_back (r); }, address, settings);
    // announce may refer to the calling test's local variables, so the thread must have ended
    // before this function returns.
    if (sender)
        sender->join();
    return reports;
}

TEST (VeltraLaserSearch, NothingFoundEndsWithAdvice)
{
    const auto reports = search (300, [] (int) {});
    // One report when listening begins and one at the end; nothing comes in between without a
    // find.
    ASSERT_EQ (reports.size(), 2u);
    EXPECT_EQ (reports[0].message, "Listening for Falcon Wi-Fi announcements... USB ports are listed without opening them.");
    EXPECT_FALSE (reports[0].finished);
    EXPECT_TRUE (reports[1].finished);
    EXPECT_EQ (reports[1].message, nothingFound);
}

TEST (VeltraLaserSearch, ListsTheArduinoStm32TeensyAndMapleBoardsUdevNames)
{
    const std::vector<UsbPortRecord> udev = {
        { "/dev/ttyACM0", 0x2341, 0x0043 },   // Arduino Uno
        { "/dev/ttyACM1", 0x2A03, 0x0042 },   // Arduino Mega (arduino.org)
        { "/dev/ttyACM2", 0x0483, 0x5740 },   // STM32 virtual COM port
        { "/dev/ttyACM3", 0x16C0, 0x0483 },   // Teensy
        { "/dev/ttyACM4", 0x1EAF, 0x0004 },   // Maple
        { "/dev/ttyACM5", 0x046D, 0xC52B },   // a mouse receiver: not a laser
    };
    const auto reports = search (100, [] (int) {}, {}, udev);
    ASSERT_FALSE (reports.empty());
    const auto& found = reports.back().devices;
    // The sixth record has a vendor and product that do not belong to a known board, so it is left
    // out. The others keep the order in which they were given.
    ASSERT_EQ (found.size(), 5u);
    for (size_t i = 0; i < found.size(); ++i)
    {
        EXPECT_EQ (found[i].endpoint, "/dev/ttyACM" + juce::String ((int) i));
        // "Unverified" because a search lists ports without opening them; only checkDevice() talks
        // to the controller.
        EXPECT_EQ (describeDevice (found[i]), "USB serial (unverified) - USB: /dev/ttyACM" + juce::String ((int) i));
    }
    EXPECT_EQ (reports.back().message, "Found 0 Falcon Wi-Fi devices and 5 USB ports.");
}

TEST (VeltraLaserSearch, ChecksAnnouncingFalconsOnceAndIgnoresBadAnnouncements)
{
    FakeFalcon falcon;
    falcon.actAsFalcon();
    FakeFalcon decoy;
    decoy.actAsFalcon();
    // The USB records go through the identity table: the 303A port with another product is left out.
    const std::vector<UsbPortRecord> usb = { { "/dev/ttyUSB0", 0x1A86, 0x7523 }, { "/dev/ttyACM0", 0x303A, 0x1001 } };

    // The search listens long enough for a loaded machine to check what was announced.
    const auto reports = search (5000, [&] (int port)
    {
        Announcer a;
        // The decoy would pass the HTTP check, so only the capitals in its name can keep it from
        // being asked. The name has to match exactly.
        a.send (port, R"({"devName":"CV_LASER_A1C","port":)" + std::to_string (decoy.port()) + "}");
        // This port and the next lie just below and well above the range 1 to 65535.
        a.send (port, R"({"devName":"cv_laser_A1C","port":0})");
        a.send (port, R"({"devName":"cv_laser_A1C","port":70000})");
        a.send (port, "{not json");
        // 5001 opening brackets: nesting that a recursive parser would follow all the way down.
        // The search must drop it and still handle the good announcement that follows.
        a.send (port, "[" + std::string (5000, '[') );
        a.send (port, Announcer::falcon (falcon.port()));
        // Lets the first announcement be picked up before the repeats, so that repeats of a known
        // device are tested as well as bursts.
        juce::Thread::sleep (200);
        a.send (port, Announcer::falcon (falcon.port()));
        a.send (port, Announcer::falcon (falcon.port()));
    }, {}, usb);

    EXPECT_EQ (decoy.requests().size(), 0u);
    EXPECT_EQ (falcon.countRequests ("/system/getDeviceModel"), 1);
    // The opening report, one find and the final report. Ignored and repeated announcements add
    // none.
    ASSERT_EQ (reports.size(), 3u);
    EXPECT_EQ (reports[1].message, "Found Creality Falcon A1C at " + falcon.endpoint() + ". Still listening...");
    EXPECT_FALSE (reports[1].finished);
    const auto& last = reports.back();
    EXPECT_TRUE (last.finished);
    // Both counts are 1 here, so this also covers the singular forms.
    EXPECT_EQ (last.message, "Found 1 Falcon Wi-Fi device and 1 USB port.");
    ASSERT_EQ (last.devices.size(), 2u);
    // USB ports come first, then the networked devices.
    EXPECT_EQ (last.devices[0].endpoint, "/dev/ttyUSB0");
    EXPECT_EQ (last.devices[0].name, "USB serial");
    EXPECT_EQ (last.devices[1].endpoint, falcon.endpoint());
    EXPECT_TRUE (last.devices[1].verified);
}

TEST (VeltraLaserSearch, AFailedCheckIsRepeatedOnlyAfterThreeSeconds)
{
    FakeFalcon other;
    other.actAsFalcon ("Other Laser");
    const auto checks = [&] { return other.countRequests ("/system/getDeviceModel"); };
    // Announced every 200 ms, until a second of announcements has followed the second check.
    std::atomic<bool> over { false };
    // The sender thread writes the first value and the cancel callback the second. Both are read
    // after search() has joined the sender.
    double firstAnnouncedAt = 0.0, secondCheckAt = 0.0;
    search (20000, [&] (int port)
    {
        Announcer a;
        firstAnnouncedAt = nowMs();
        // 100 announcements 200 ms apart fill the 20 seconds of listening, so the search does not
        // run out of announcements before it ends.
        for (int i = 0; i < 100 && ! over; ++i)
        {
            a.send (port, Announcer::falcon (other.port()));
            juce::Thread::sleep (200);
        }
    }, {}, {}, [&]
    {
        // Called repeatedly as the cancel check. It holds the search open until the second check
        // has been seen, then one second more; a third check that came without its own
        // three-second pause would be counted in that time.
        if (checks() < 2)
            return false;
        if (secondCheckAt == 0.0)
            secondCheckAt = nowMs();
        over = over || nowMs() - secondCheckAt > 1000.0;
        return over.load();
    });
    const auto requests = other.requests();
    // A refused model is not asked for its version, so requests[1] below is the second model
    // query.
    ASSERT_EQ (other.countRequests ("/system/getDeviceModel"), 2);
    // Timed from before the first check began: its request may arrive late on a loaded machine.
    EXPECT_GE (requests[1].timeMs - firstAnnouncedAt, 3000.0);
}

TEST (VeltraLaserSearch, VerifiesAtMostSixteenDevices)
{
    std::vector<std::unique_ptr<FakeFalcon>> falcons;
    // One more than the limit of sixteen.
    for (int i = 0; i < 17; ++i)
    {
        falcons.push_back (std::make_unique<FakeFalcon>());
        falcons.back()->actAsFalcon();
    }
    // Sixteen checks, one after another: long enough for them on a loaded machine.
    const auto reports = search (10000, [&] (int port)
    {
        Announcer a;
        for (const auto& f : falcons)
        {
            // Announced in order with a pause between, so the last fake is the one that finds the
            // list full.
            a.send (port, Announcer::falcon (f->port()));
            juce::Thread::sleep (20);
        }
    });
    EXPECT_EQ (reports.back().devices.size(), 16u);
    EXPECT_EQ (reports.back().message, "Found 16 Falcon Wi-Fi devices and 0 USB ports.");
    // Once the list is full, a further device is not even contacted.
    EXPECT_EQ (falcons.back()->requests().size(), 0u);
}

TEST (VeltraLaserSearch, EnteredAddressIsListedBeforeAnyAnnouncement)
{
    FakeFalcon falcon;
    falcon.actAsFalcon();
    const auto reports = search (600, [&] (int port)
    {
        Announcer().send (port, Announcer::falcon (falcon.port()));
    }, falcon.endpoint());
    // The entered device is already in the opening report, so its later announcement brings no
    // report of its own.
    ASSERT_EQ (reports.size(), 2u);
    ASSERT_EQ (reports[0].devices.size(), 1u);
    EXPECT_EQ (reports[0].devices[0].endpoint, falcon.endpoint());
    // Its announcement is not checked again.
    EXPECT_EQ (falcon.countRequests ("/system/getDeviceModel"), 1);
    EXPECT_EQ (reports[1].message, "Found 1 Falcon Wi-Fi device and 0 USB ports.");
}

TEST (VeltraLaserSearch, BusyPortAndCancelEndTheSearch)
{
    Announcer holder;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // The port is left at 0, so the system picks one when binding. getsockname() then reads back
    // which port is taken.
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);
    ASSERT_EQ (::bind (holder.fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    ::getsockname (holder.fd, reinterpret_cast<sockaddr*> (&address), &length);
    const int busyPort = ntohs (address.sin_port);

    std::vector<Result> reports;
    SearchSettings settings;
    settings.bindAddress = "127.0.0.1";
    // The search must fail on a port known to be in use, so this calls run() directly; search()
    // would use port 0.
    settings.port = busyPort;
    settings.listenMs = 5000;
    settings.readUsbRecords = [] { return std::vector<UsbPortRecord>(); };
    run (never, [&] (const Result& r) { reports.push_back (r); }, {}, settings);
    ASSERT_EQ (reports.size(), 2u);
    EXPECT_TRUE (reports[1].finished);
    EXPECT_EQ (reports[1].message, "Cannot listen on UDP " + juce::String (busyPort)
                                   + ". Close Falcon Design Space, or enter the device IP and use Check Device.");

    // A cancel ends the search long before its minute of listening is up.
    const double start = nowMs();
    // The cancel turns true after 150 ms. The 20-second bound below leaves room for a loaded
    // machine and is still far under the 60 seconds of listening.
    const auto cancelled = search (60000, [] (int) {}, {}, {}, [start] { return nowMs() - start > 150; });
    EXPECT_LT (nowMs() - start, 20000.0);
    EXPECT_EQ (cancelled.back().message, "Device search stopped.");
    EXPECT_TRUE (cancelled.back().finished);
}
}
