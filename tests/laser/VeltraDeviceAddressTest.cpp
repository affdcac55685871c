#include "laser/transport/VeltraDeviceAddress.h"

#include <gtest/gtest.h>

namespace
{
struct AddressCase
{
    // Host and port count only in accepted rows; in refused rows they are fillers that the loop
    // does not compare.
    const char* text;
    bool accepted;
    const char* host;
    int port;
};

TEST (VeltraDeviceAddress, ParsesAddressTextsIntoHostAndPort)
{
    // Outer white space, the http scheme in either case and one trailing slash are dropped, and a
    // missing port becomes 8080. A given port must lie in 1 to 65535 without a sign, space or
    // leading zero.
    const AddressCase cases[] = {
        { " HTTP://192.168.1.20 ", true, "192.168.1.20", 8080 },
        { "http://192.168.1.20/", true, "192.168.1.20", 8080 },
        { "192.168.1.20:80", true, "192.168.1.20", 80 },
        { "192.168.1.20:65535", true, "192.168.1.20", 65535 },
        { "192.168.1.20:1", true, "192.168.1.20", 1 },
        { "\t10.0.0.7:8080\n", true, "10.0.0.7", 8080 },
        { "http://192.168.1.20//", false, "", 0 },
        { "192.168.1.20/work", false, "", 0 },
        { "http://192.168.1.20/work/state", false, "", 0 },
        { "192.168.1.20:", false, "", 0 },
        { "192.168.1.20:0", false, "", 0 },
        { "192.168.1.20:65536", false, "", 0 },
        { "192.168.1.20:100000", false, "", 0 },
        { "192.168.1.20:008080", false, "", 0 },
        { "192.168.1.20:80:81", false, "", 0 },
        { "192.168.1.20:+80", false, "", 0 },
        { "192.168.1.20: 80", false, "", 0 },
        { "https://192.168.1.20", false, "", 0 },
        { "falcon.local", false, "", 0 },
        { "", false, "", 0 },
        // Only the local network: a spoofed announcement must not aim requests outside it.
        { "8.8.8.8", false, "", 0 },
        { "223.1.1.1:8080", false, "", 0 },
        { "172.15.0.1", false, "", 0 },
        { "172.32.0.1", false, "", 0 },
        { "172.16.0.1", true, "172.16.0.1", 8080 },
        { "172.31.255.254", true, "172.31.255.254", 8080 },
        { "169.254.10.2:81", true, "169.254.10.2", 81 },
        { "127.0.0.1:5000", true, "127.0.0.1", 5000 },
    };
    for (const auto& c : cases)
    {
        // Start values that no row expects, so an accepted text that failed to set them would show
        // up.
        juce::String host = "unchanged";
        int port = -7;
        EXPECT_EQ (VeltraDeviceAddress::parseDeviceAddress (c.text, host, port), c.accepted) << c.text;
        if (c.accepted)
        {
            EXPECT_EQ (host, juce::String (c.host)) << c.text;
            EXPECT_EQ (port, c.port) << c.text;
        }
    }
}

TEST (VeltraDeviceAddress, TellsAddressesRefusedOnlyForLyingOffTheLocalNetwork)
{
    const std::pair<const char*, bool> cases[] = {
        { "100.64.0.1", true }, { "8.8.8.8:80", true }, { "http://172.32.0.1/", true }, { "169.255.0.1", true },
        { "11.0.0.1", true }, { "192.169.0.1", true },
        { "10.0.0.1", false }, { "172.31.255.255", false }, { "169.254.1.1:8080", false }, { "127.0.0.1", false },
        { "8.8.8.8:0", false }, { "8.8.8", false }, { "falcon.local", false }, { "", false },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (VeltraDeviceAddress::isOutsideLocalNetwork (text), expected) << text;
}

TEST (VeltraDeviceAddress, TellsDottedIPv4Addresses)
{
    // The first number runs from 1 to 223 and the others from 0 to 255. Leading zeros are refused,
    // though a lone 0 is fine, and nothing is trimmed here, unlike in parseDeviceAddress.
    const std::pair<const char*, bool> cases[] = {
        { "192.168.1.20", true },
        { "223.255.255.255", true },
        { "1.0.0.0", true },
        { "8.8.8.8", true },
        { "255.1.1.1", false },
        { "224.0.0.1", false },
        { "0.1.2.3", false },
        { "192.168.1.256", false },
        { "192.168.1.255", true },
        { "192.168.01.2", false },
        { "192.168.001.2", false },
        { "192.168.0.2", true },
        { "192.168.1", false },
        { "192.168.1.2.3", false },
        { "192.168..2", false },
        { "192.168.1.1234", false },
        { " 192.168.1.2", false },
        { "192.168.1.2 ", false },
        { "192.168.1.-2", false },
        { "١٩٢.168.1.2", false },
    };
    // Decoded as UTF-8 because the last row holds digits from outside ASCII, which must not pass
    // as numbers.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (VeltraDeviceAddress::isIPv4Address (juce::String::fromUTF8 (text)), expected) << text;
}
}
