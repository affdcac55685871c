#pragma once

#include <juce_core/juce_core.h>

/** The address of a networked laser, as typed or as announced: "[http://]a.b.c.d[:port][/]". */
namespace VeltraDeviceAddress
{
    constexpr int defaultPort = 8080;

    /** Reads the address text into its host (the dotted text as written) and port. Only
        loopback, private (RFC 1918) and link-local hosts are accepted: a laser sits on the
        local network, and an announcement must never aim requests elsewhere. */
    bool parseDeviceAddress (const juce::String& text, juce::String& host, int& port);

    /** True for a well-formed address that parseDeviceAddress refuses only because its host
        lies outside the local network (a VPN's 100.64/10, a public address). */
    bool isOutsideLocalNetwork (const juce::String& text);

    /** Why such an address is refused. */
    constexpr const char* notLocalMessage = "Only addresses on the local network are accepted.";

    /** A dotted IPv4 address of four decimal parts without leading zeros, first part 1..223.
        The text is taken as it is, untrimmed. */
    bool isIPv4Address (const juce::String& text);

    /** True for 127/8, 10/8, 172.16/12, 192.168/16 and 169.254/16; the text must pass
        isIPv4Address. */
    bool isLocalNetworkAddress (const juce::String& text);

    /** host ":" port, the endpoint form discovery and the dialog keep. */
    juce::String endpoint (const juce::String& host, int port);
}
