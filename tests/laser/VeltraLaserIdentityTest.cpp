/*
 * Checks how replies, broadcasts and USB records turn into entries of the device list. The parsers
 * for GRBL's version line and the Falcon's model reply fill a Device and mark it verified. An
 * announcement or a USB port gives an endpoint but stays unverified, since neither proves which
 * controller answers there. The input is text from outside, so many rows hold malformed, oversized
 * or near-miss values that must be refused. The last test shows how describeDevice words an entry
 * from its name, connection and verified flag.
 */
#include "laser/discovery/VeltraLaserDiscovery.h"

#include <gtest/gtest.h>

namespace
{
using namespace VeltraLaserDiscovery;

TEST (VeltraLaserIdentity, ReadsGrblIdentityLines)
{
    struct Case { const char* received; bool found; const char* name; const char* firmware; };
    // The tag must be upper case and closed by a bracket on its line, but may be indented and may
    // follow other output. Colons, angle brackets, semicolons and dollar signs drop out of the
    // firmware text, while dots, hyphens and spaces stay: "1.1h<script>;$" becomes "1.1hscript".
    // The version text also picks the name, so "CV40mini-MASTER" or "my falcon a1c" gives the
    // Falcon and other versions the general GRBL name.
    const Case cases[] = {
        { "[VER:1.1h.20190825:]\r\n[OPT:V,15,128]\r\nok\r\n", true, "GRBL controller", "1.1h.20190825" },
        { "Grbl 1.1h ['$' for help]\r\n  [VER:1.1f.20170801:CV40mini-MASTER]  \nok\n", true, "Creality Falcon A1C", "1.1f.20170801CV40mini-MASTER" },
        { "[VER:2.0:my falcon a1c]\n", true, "Creality Falcon A1C", "2.0my falcon a1c" },
        { "[VER:1.1h<script>;$]\n", true, "GRBL controller", "1.1hscript" },
        { "[VER:1.1h\n", false, "", "" },
        { "[ver:1.1h]\n", false, "", "" },
        { "ok\r\n[OPT:V,15,128]\r\n", false, "", "" },
        { "", false, "", "" },
    };
    for (const auto& c : cases)
    {
        // A fresh Device for each row lets the refused rows show that name, firmware and verified
        // keep their empty defaults.
        Device device;
        EXPECT_EQ (parseGrblIdentity (c.received, device), c.found) << c.received;
        EXPECT_EQ (device.verified, c.found);
        EXPECT_EQ (device.name, juce::String (c.name)) << c.received;
        EXPECT_EQ (device.firmware, juce::String (c.firmware)) << c.received;
    }

    // Up to 8,192 characters are read; more are not.
    const auto padding = juce::String::repeatedString ("x", 8192 - 22) + "\n";
    Device device;
    // The identity line is 20 characters plus a line feed, and the padding is 8170 plus a line
    // feed, which makes exactly 8192.
    EXPECT_TRUE (parseGrblIdentity (padding + "[VER:1.1h.20190825:]\n", device));
    // One more character makes 8193 and the whole text is refused, although the identity line
    // still lies within the first 8192.
    EXPECT_FALSE (parseGrblIdentity (padding + "[VER:1.1h.20190825:]\nx", device));

    // Long versions are cut to 120 characters.
    EXPECT_TRUE (parseGrblIdentity ("[VER:" + juce::String::repeatedString ("9", 300) + "]", device));
    EXPECT_EQ (device.firmware.length(), 120);
}

TEST (VeltraLaserIdentity, ReadsFalconModelAndVersionReplies)
{
    struct Case { const char* reply; bool falcon; const char* name; };
    // The error code must be the integer 0. Text, 0.0 and a missing code are refused, and so is
    // 4294967296, which would turn into 0 if it were cut to 32 bits. The model must start with
    // "Creality Falcon" in any case and have something after it. Outer spaces and angle brackets
    // are removed, but the device's own spelling is kept.
    const Case cases[] = {
        { R"({"errorcode":0,"payload":{"deviceModel":"Creality Falcon A1C"}})", true, "Creality Falcon A1C" },
        { R"({"errorcode":0,"payload":{"deviceModel":"  creality falcon a1c "}})", true, "creality falcon a1c" },
        { R"({"errorcode":0,"payload":{"deviceModel":"Creality Falcon A1 <b>Pro</b>"}})", true, "Creality Falcon A1 bPro/b" },
        { R"({"errorcode":0,"payload":{"deviceModel":"Creality Falcon"}})", false, "" },
        { R"({"errorcode":0,"payload":{"deviceModel":"Other Laser"}})", false, "" },
        { R"({"errorcode":1,"payload":{"deviceModel":"Creality Falcon A1C"}})", false, "" },
        { R"({"errorcode":0.0,"payload":{"deviceModel":"Creality Falcon A1C"}})", false, "" },
        { R"({"errorcode":"0","payload":{"deviceModel":"Creality Falcon A1C"}})", false, "" },
        { R"({"errorcode":4294967296,"payload":{"deviceModel":"Creality Falcon A1C"}})", false, "" },
        { R"({"payload":{"deviceModel":"Creality Falcon A1C"}})", false, "" },
        { R"({"errorcode":0,"payload":"Creality Falcon A1C"})", false, "" },
        { R"([{"errorcode":0}])", false, "" },
        { R"({"errorcode":0,"payload":{"deviceModel":"Creality Falcon A1C")", false, "" },
        { "not json", false, "" },
        { "", false, "" },
    };
    for (const auto& c : cases)
    {
        Device device;
        EXPECT_EQ (parseFalconModelReply (c.reply, device), c.falcon) << c.reply;
        EXPECT_EQ (device.name, juce::String (c.name)) << c.reply;
        EXPECT_EQ (device.verified, c.falcon);
    }

    // Nesting deeper than 32 levels is refused.
    auto nested = [] (int depth)
    {
        // The outer object and the payload are the first two levels, so depth - 2 arrays supply
        // the rest: 30 of them for a depth of 32.
        return R"({"errorcode":0,"payload":{"deviceModel":"Creality Falcon A1C","x":)"
             + juce::String::repeatedString ("[", depth - 2) + juce::String::repeatedString ("]", depth - 2) + "}}";
    };
    Device device;
    EXPECT_TRUE (parseFalconModelReply (nested (32), device));
    EXPECT_FALSE (parseFalconModelReply (nested (33), device));
    // A parser that calls itself for each bracket could run out of stack on this, so depth has to
    // be limited before such nesting is followed.
    EXPECT_FALSE (parseFalconModelReply (juce::String::repeatedString ("[", 100000), device));
    // Brackets inside strings do not count; strings in single quotes are not JSON.
    EXPECT_TRUE (parseFalconModelReply (R"({"errorcode":0,"payload":{"deviceModel":"Creality Falcon [[[[","x":"]]]]"}})", device));
    EXPECT_FALSE (parseFalconModelReply (R"({"errorcode":0,"payload":{"deviceModel":"Creality Falcon [[[[","x":']]]]'}})", device));

    // The version text is cleaned as in the GRBL line: "V1.0.9:<x>" loses its colon and angle
    // brackets.
    Device verified;
    parseFalconVersionReply (R"({"errorcode":0,"payload":{"curversion":"V1.0.9:<x>"}})", verified);
    EXPECT_EQ (verified.firmware, "V1.0.9x");
    Device other;
    // A nonzero error code leaves the firmware empty even though the payload carries a version.
    parseFalconVersionReply (R"({"errorcode":3,"payload":{"curversion":"V1"}})", other);
    EXPECT_TRUE (other.firmware.isEmpty());
}

TEST (VeltraLaserIdentity, ReadsAnnouncementsFromTheLocalNetworkOnly)
{
    struct Case { const char* datagram; const char* sender; bool valid; const char* endpoint; };
    const Case cases[] = {
        { R"({"devName":"cv_laser_A1C_1234","port":8080})", "192.168.1.20", true, "192.168.1.20:8080" },
        { R"({"devName":"cv_laser_x","port":"81"})", "10.1.2.3", true, "10.1.2.3:81" },
        { R"({"devName":"cv_laser_x","port":65535})", "127.0.0.1", true, "127.0.0.1:65535" },
        { R"({"devName":"CV_LASER_x","port":8080})", "192.168.1.20", false, "" },
        { R"({"devName":"xcv_laser_","port":8080})", "192.168.1.20", false, "" },
        { R"({"devName":"cv_laser_x","port":0})", "192.168.1.20", false, "" },
        { R"({"devName":"cv_laser_x","port":70000})", "192.168.1.20", false, "" },
        { R"({"devName":"cv_laser_x","port":""})", "192.168.1.20", false, "" },
        { R"({"devName":"cv_laser_x","port":80.5})", "192.168.1.20", false, "" },
        { R"({"devName":"cv_laser_x","port":"80:81"})", "192.168.1.20", false, "" },
        { R"({"devName":"cv_laser_x"})", "192.168.1.20", false, "" },
        { R"({"devName":"cv_laser_x","port":8080})", "8.8.8.8", false, "" },
        { R"({"devName":"cv_laser_x","port":8080})", "fe80::1", false, "" },
        { R"({"devName":"cv_laser_x","port":8080)", "192.168.1.20", false, "" },
        { "cv_laser_", "192.168.1.20", false, "" },
    };
    for (const auto& c : cases)
    {
        Device device;
        EXPECT_EQ (parseFalconAnnouncement (c.datagram, c.sender, device), c.valid) << c.datagram << " " << c.sender;
        // A refused datagram promises nothing about the Device's fields, so they are compared for
        // valid rows alone.
        if (c.valid)
        {
            EXPECT_EQ (device.connection, falconHttp);
            EXPECT_EQ (device.endpoint, juce::String (c.endpoint));
            // An announcement leaves the name empty and the device unverified. Both are set by a
            // good model reply.
            EXPECT_FALSE (device.verified);
            EXPECT_TRUE (device.name.isEmpty());
        }
    }
    // The text stops inside an open string. Subtracting its length and the two closing characters
    // from 4096 gives the number of fill characters for a datagram of exactly that size; the
    // second call goes one over.
    const juce::String limit = R"({"devName":"cv_laser_x","port":8080,"p":")";
    Device device;
    EXPECT_TRUE (parseFalconAnnouncement (limit + juce::String::repeatedString ("a", 4096 - limit.length() - 2) + "\"}",
                                          "192.168.1.2", device));
    EXPECT_FALSE (parseFalconAnnouncement (limit + juce::String::repeatedString ("a", 4097 - limit.length() - 2) + "\"}",
                                           "192.168.1.2", device));
}

TEST (VeltraLaserIdentity, ListsUsbPortsByTheirIdentity)
{
    // The records are out of order on purpose. Five of the twelve must vanish: two with a known
    // vendor but the wrong product, one without USB numbers, one with an empty path and one whose
    // path is too long. "/dev/" and 1018 letters make 1023 characters, which pass; 1024 do not.
    const std::vector<UsbPortRecord> records = {
        { "/dev/ttyUSB3", 0x1A86, 0x7523 },
        { "/dev/ttyUSB1", 0x1A86, 0x1234 },
        { "/dev/ttyACM0", 0x303A, 0x4001 },
        { "/dev/ttyACM1", 0x303A, 0x1001 },
        { "/dev/ttyACM2", 0x1D6B, 0x0104 },
        { "/dev/ttyACM3", 0x1D6B, 0x0002 },
        { "/dev/ttyUSB0", 0x0403, 0x6001 },
        { "/dev/ttyUSB2", 0x10C4, 0xEA60 },
        { "/dev/ttyS0", 0, 0 },
        { "", 0x0403, 0x6001 },
        { "/dev/" + juce::String::repeatedString ("p", 1018), 0x0403, 1 },
        { "/dev/" + juce::String::repeatedString ("q", 1019), 0x0403, 1 },
    };
    const auto devices = usbSerialPortsFrom (records);
    // The list is sorted by path, so the long name starting with p comes before the tty names.
    const std::vector<std::pair<juce::String, juce::String>> expected = {
        { "/dev/" + juce::String::repeatedString ("p", 1018), "USB serial" },
        { "/dev/ttyACM0", "Falcon USB candidate" },
        { "/dev/ttyACM2", "Falcon USB candidate" },
        { "/dev/ttyUSB0", "USB serial" },
        { "/dev/ttyUSB1", "USB serial" },
        { "/dev/ttyUSB2", "USB serial" },
        { "/dev/ttyUSB3", "USB serial" },
    };
    // Stops the test on a size mismatch, since the loop uses one index for both lists.
    ASSERT_EQ (devices.size(), expected.size());
    for (size_t i = 0; i < devices.size(); ++i)
    {
        EXPECT_EQ (devices[i].endpoint, expected[i].first);
        EXPECT_EQ (devices[i].name, expected[i].second);
        EXPECT_EQ (devices[i].connection, usbSerial);
        EXPECT_FALSE (devices[i].verified);
    }

    // The machine's own list never carries a port outside the table.
    for (const auto& device : listUsbSerialPorts())
        EXPECT_TRUE (device.endpoint.startsWith ("/dev/"));
}

TEST (VeltraLaserIdentity, ListsTheBoardsGrblRunsOn)
{
    // Each converter or board maker ships several products, and each of them carries GRBL:
    // a row that lists a vendor must take every one. Their neighbours in the vendor range are
    // not lasers; the Falcon's rows take one product only.
    struct Case { int vendor, product; const char* listedAs; };
    // A null listedAs means that the port must not be listed at all.
    const Case cases[] = {
        // FTDI: FT232R, FT2232, FT232H, FT-X
        { 0x0403, 0x6001, "USB serial" }, { 0x0403, 0x6010, "USB serial" }, { 0x0403, 0x6014, "USB serial" },
        { 0x0403, 0x6015, "USB serial" },
        // Silicon Labs: CP210x, CP2105, CP2108
        { 0x10C4, 0xEA60, "USB serial" }, { 0x10C4, 0xEA70, "USB serial" }, { 0x10C4, 0xEA71, "USB serial" },
        // WCH: CH340, CH341 in serial mode, CH9102, CH343
        { 0x1A86, 0x7523, "USB serial" }, { 0x1A86, 0x5523, "USB serial" }, { 0x1A86, 0x55D4, "USB serial" },
        { 0x1A86, 0x55D3, "USB serial" },
        // Arduino: Uno, Mega 2560, Uno R3, Leonardo, Nano Every
        { 0x2341, 0x0001, "USB serial" }, { 0x2341, 0x0043, "USB serial" }, { 0x2341, 0x0042, "USB serial" },
        { 0x2341, 0x8036, "USB serial" }, { 0x2341, 0x0058, "USB serial" },
        // Arduino boards made by arduino.org: Uno, Mega
        { 0x2A03, 0x0043, "USB serial" }, { 0x2A03, 0x0042, "USB serial" }, { 0x2A03, 0x003D, "USB serial" },
        // STMicroelectronics: the virtual COM port, and ST-LINK/V2-1 and V3 bridges of Nucleo boards
        { 0x0483, 0x5740, "USB serial" }, { 0x0483, 0x374B, "USB serial" }, { 0x0483, 0x3752, "USB serial" },
        { 0x0483, 0x374E, "USB serial" },
        // Teensy: serial, serial with keyboard, dual serial
        { 0x16C0, 0x0483, "USB serial" }, { 0x16C0, 0x0487, "USB serial" }, { 0x16C0, 0x048B, "USB serial" },
        // Maple: serial and its boot loader's serial
        { 0x1EAF, 0x0004, "USB serial" }, { 0x1EAF, 0x0003, "USB serial" },
        // The Falcon's own ports, and other products of the same vendors.
        { 0x303A, 0x4001, "Falcon USB candidate" }, { 0x1D6B, 0x0104, "Falcon USB candidate" },
        { 0x303A, 0x1001, nullptr }, { 0x303A, 0x4002, nullptr }, { 0x1D6B, 0x0002, nullptr }, { 0x1D6B, 0x0105, nullptr },
        // Neighbours.
        { 0x0402, 0x6001, nullptr }, { 0x0404, 0x6001, nullptr }, { 0x10C3, 0xEA60, nullptr }, { 0x1A85, 0x7523, nullptr },
        { 0x1A87, 0x7523, nullptr }, { 0x2340, 0x0043, nullptr }, { 0x2A04, 0x0043, nullptr }, { 0x0484, 0x5740, nullptr },
        { 0x16C1, 0x0483, nullptr }, { 0x1EB0, 0x0004, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.vendor) + ":" + juce::String::toHexString (c.product));
        // The path is the same for each row, so the vendor and product numbers alone decide the
        // outcome.
        const auto devices = usbSerialPortsFrom ({ { "/dev/ttyACM0", c.vendor, c.product } });
        ASSERT_EQ (devices.size(), c.listedAs != nullptr ? 1u : 0u);
        if (c.listedAs != nullptr)
        {
            EXPECT_EQ (devices[0].name, c.listedAs);
            // Any listed USB port starts with its origin at the bottom left, the Falcon candidates
            // included. This decides whether Y is flipped when a job is planned.
            EXPECT_EQ (devices[0].origin, VeltraLaserFrame::BedOrigin::bottomLeft);
        }
    }
}

TEST (VeltraLaserIdentity, DescribesDevicesForTheList)
{
    // With no name set, the text falls back to "USB serial", and "(unverified)" is added until
    // verified is true.
    Device usb;
    usb.connection = usbSerial;
    usb.endpoint = "/dev/ttyUSB0";
    EXPECT_EQ (describeDevice (usb), "USB serial (unverified) - USB: /dev/ttyUSB0");
    usb.name = "GRBL controller";
    usb.verified = true;
    EXPECT_EQ (describeDevice (usb), "GRBL controller - USB: /dev/ttyUSB0");
    // The connection is left at its default, which the expected text shows to be the Wi-Fi one.
    Device falcon;
    falcon.endpoint = "192.168.1.20:8080";
    falcon.name = "Creality Falcon A1C";
    falcon.verified = true;
    EXPECT_EQ (describeDevice (falcon), "Creality Falcon A1C - Wi-Fi / HTTP: 192.168.1.20:8080");
}
}
