/*
 * Turns text received from a device into Device fields, and a Device into the dialog's line of
 * text. Both HTTP replies pass one shared check of their JSON envelope before their payload is
 * read. An announcement supplies only an endpoint and resets the rest of the device, so it has to
 * be parsed before the model and version replies. A parser that rejects its input leaves the
 * device as it was.
 */
#include "VeltraLaserDiscovery.h"

#include "../transport/VeltraDeviceAddress.h"
#include "../transport/VeltraDeviceText.h"
#include "../transport/VeltraLaserHttp.h"

namespace VeltraLaserDiscovery
{
namespace
{
    // The reply must be a JSON object whose errorcode is the integer 0.
    bool successfulReply (const juce::String& reply, juce::var& payload)
    {
        if (reply.length() > (int) VeltraLaserHttp::maxBodyBytes)
            return false;
        juce::var parsed;
        if (! VeltraDeviceText::parseJson (reply, parsed) || ! parsed.isObject())
            return false;
        const auto code = parsed.getProperty ("errorcode", {});
        // The type test comes first because a missing or textual code would also convert to 0 and
        // pass as success.
        if (! code.isInt() || (int) code != 0)
            return false;
        // The payload may still be void or not an object here, so each caller tests it before
        // reading.
        payload = parsed.getProperty ("payload", {});
        return true;
    }
}

bool parseFalconModelReply (const juce::String& reply, Device& device)
{
    juce::var payload;
    if (! successfulReply (reply, payload) || ! payload.isObject())
        return false;
    const auto model = payload.getProperty ("deviceModel", {}).toString().trim();
    // The prefix ends in a space and the text is already trimmed, so a bare "Creality Falcon"
    // without a model after it is refused.
    if (! model.startsWithIgnoreCase ("Creality Falcon "))
        return false;
    device.name = VeltraDeviceText::label (model);
    device.verified = true;
    return true;
}

void parseFalconVersionReply (const juce::String& reply, Device& device)
{
    juce::var payload;
    if (successfulReply (reply, payload) && payload.isObject())
        device.firmware = VeltraDeviceText::label (payload.getProperty ("curversion", {}).toString());
}

bool parseGrblIdentity (const juce::String& received, Device& device)
{
    if (received.length() > maxIdentityCharacters)
        return false;
    juce::StringArray lines;
    lines.addTokens (received, "\n", {});
    for (auto line : lines)
    {
        // Trimming also removes the carriage return left by splitting at line feeds; without that
        // the closing bracket would not be last.
        line = line.trim();
        if (! line.startsWith ("[VER:") || ! line.endsWithChar (']'))
            continue;
        // Cuts the five characters of "[VER:" and the closing bracket: "[VER:1.1f.20170801:]"
        // gives "1.1f.20170801:".
        device.firmware = VeltraDeviceText::label (line.substring (5, line.length() - 1));
        const bool falcon = line.containsIgnoreCase ("CV40mini-MASTER") || line.containsIgnoreCase ("Falcon A1C");
        device.name = falcon ? "Creality Falcon A1C" : "GRBL controller";
        device.verified = true;
        return true;
    }
    return false;
}

bool parseFalconAnnouncement (const juce::String& datagram, const juce::String& sender, Device& device)
{
    if (datagram.length() > (int) maxAnnouncementBytes || ! VeltraDeviceAddress::isIPv4Address (sender))
        return false;
    juce::var parsed;
    if (! VeltraDeviceText::parseJson (datagram, parsed) || ! parsed.isObject())
        return false;
    if (! parsed.getProperty ("devName", {}).toString().startsWith ("cv_laser_"))
        return false;
    // Reading the port as text accepts both 8080 and "8080"; a missing port becomes empty and is
    // refused below.
    const auto portText = parsed.getProperty ("port", {}).toString();
    if (portText.isEmpty())
        return false;
    juce::String host;
    int port = 0;
    // The address rule also keeps announcements from outside the local network out.
    if (! VeltraDeviceAddress::parseDeviceAddress (sender + ":" + portText, host, port))
        return false;

    // Clears the name, firmware and verified flag of an earlier use, but only after every check
    // has passed.
    device = Device();
    device.connection = falconHttp;
    device.endpoint = VeltraDeviceAddress::endpoint (host, port);
    return true;
}

juce::String describeDevice (const Device& device)
{
    juce::String line = device.name.isNotEmpty() ? device.name : juce::String ("USB serial");
    if (! device.verified)
        line << " (unverified)";
    // Any connection other than usbSerial gets the Wi-Fi label. An unchecked port reads like "USB
    // serial (unverified) - USB: /dev/ttyUSB0".
    line << " - " << (device.connection == usbSerial ? "USB: " : "Wi-Fi / HTTP: ") << device.endpoint;
    return line;
}
}
