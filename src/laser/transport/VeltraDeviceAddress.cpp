/*
 * Turns typed or announced address text into an IPv4 host and a port, and sorts hosts into local
 * and non-local ones. One parser handles the text wherever the host lies; the public functions
 * then apply the local-network test to its result, which lets a caller tell a malformed address
 * from a well-formed one that is out of bounds.
 */
#include "VeltraDeviceAddress.h"

namespace VeltraDeviceAddress
{
namespace
{
    bool isDigits (const juce::String& text)
    {
        return text.isNotEmpty() && text.containsOnly ("0123456789");
    }

    // Empty pieces are kept so that "10..0.1" or a trailing ":" shows up as an empty piece and is
    // refused by isDigits. There is at least one piece, even for empty text.
    juce::StringArray splitKeepingEmpty (const juce::String& text, juce::juce_wchar separator)
    {
        juce::StringArray pieces;
        int start = 0;
        for (;;)
        {
            const int at = text.indexOfChar (start, separator);
            if (at < 0)
            {
                pieces.add (text.substring (start));
                return pieces;
            }
            pieces.add (text.substring (start, at));
            start = at + 1;
        }
    }

    bool readParts (const juce::String& text, int parts[4])
    {
        const auto pieces = splitKeepingEmpty (text, '.');
        if (pieces.size() != 4)
            return false;
        for (int i = 0; i < 4; ++i)
        {
            const auto& piece = pieces[i];
            // The length limit comes before the conversion, so the number cannot overflow an int.
            if (! isDigits (piece) || piece.length() > 3)
                return false;
            // Some address parsers read a leading zero as octal, so "010" could mean 8 or 10.
            if (piece.length() >= 2 && piece[0] == '0')
                return false;
            parts[i] = piece.getIntValue();
            if (parts[i] > 255)
                return false;
        }
        return parts[0] >= 1 && parts[0] <= 223;
    }

    /** Host and port of an address, wherever the host lies. */
    bool parseAnyHost (const juce::String& text, juce::String& host, int& port)
    {
        auto address = text.trim();
        if (address.startsWithIgnoreCase ("http://"))
            address = address.substring (7);
        if (address.endsWithChar ('/'))
            address = address.dropLastCharacters (1);

        const auto pieces = splitKeepingEmpty (address, ':');
        if (pieces.size() > 2 || ! isIPv4Address (pieces[0]))
            return false;

        int parsedPort = defaultPort;
        if (pieces.size() == 2)
        {
            const auto& portText = pieces[1];
            if (! isDigits (portText) || portText.length() > 5)
                return false;
            parsedPort = portText.getIntValue();
            if (parsedPort < 1 || parsedPort > 65535)
                return false;
        }
        host = pieces[0];
        port = parsedPort;
        return true;
    }
}

bool isIPv4Address (const juce::String& text)
{
    int parts[4] {};
    return readParts (text, parts);
}

bool isLocalNetworkAddress (const juce::String& text)
{
    int p[4] {};
    if (! readParts (text, p))
        return false;
    // A /12 fixes the upper four bits of the second part, so 172.16 to 172.31 match and 172.32
    // does not.
    return p[0] == 127 || p[0] == 10
        || (p[0] == 172 && p[1] >= 16 && p[1] <= 31)
        || (p[0] == 192 && p[1] == 168)
        || (p[0] == 169 && p[1] == 254);
}

bool parseDeviceAddress (const juce::String& text, juce::String& host, int& port)
{
    // Parsing into locals leaves the caller's host and port untouched when the address is refused.
    juce::String parsedHost;
    int parsedPort = 0;
    if (! parseAnyHost (text, parsedHost, parsedPort) || ! isLocalNetworkAddress (parsedHost))
        return false;
    host = parsedHost;
    port = parsedPort;
    return true;
}

bool isOutsideLocalNetwork (const juce::String& text)
{
    juce::String host;
    int port = 0;
    // False also covers malformed text, so it does not mean that the address is local.
    return parseAnyHost (text, host, port) && ! isLocalNetworkAddress (host);
}

juce::String endpoint (const juce::String& host, int port)
{
    return host + ":" + juce::String (port);
}
}
