// Fuzz entry for every reader of laser device bytes: HTTP replies, Falcon announcements, model,
// state, work-area and position replies, GRBL identity lines, status reports (state and
// outputs), the planner size in identity lines, the line reader and GRBL settings listings ("$$").
// The first input byte picks the reader.

#include "laser/VeltraGrblSettings.h"
#include "laser/VeltraLaserFrameDriver.h"
#include "laser/discovery/VeltraLaserDiscovery.h"
#include "laser/serial/VeltraLaserSerialDriver.h"
#include "laser/transport/VeltraDeviceText.h"
#include "laser/transport/VeltraLaserHttp.h"
#include "VeltraFuzz.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// Feeds arbitrary bytes to one laser reply parser per run. The first byte, modulo the constant
// below, selects the reader, and the remaining bytes become its input, either raw or decoded once
// into text. Most readers are only run, with their results dropped, so just a crash or a sanitizer
// report counts; the planner size and the settings listing are also checked against ranges and
// abort outside them. The constant must stay one above the highest case in the switch, whose
// default branch takes the last value, 10.
extern const int veltraFuzzLaserReaders = 11;

int veltraFuzzLaserReplies (const uint8_t* data, size_t size)
{
    // An empty input has no selector byte, and size - 1 below would wrap round to a huge length.
    if (size == 0)
        return 0;
    // A first byte of 13 gives 13 % 11 = 2, the Falcon model reply.
    const int reader = data[0] % veltraFuzzLaserReaders;
    // The explicit length keeps zero bytes inside the input, where a plain C string would end at
    // the first one.
    const std::string bytes (reinterpret_cast<const char*> (data + 1), size - 1);
    const auto text = VeltraDeviceText::fromDeviceBytes (bytes);
    VeltraLaserDiscovery::Device device;

    switch (reader)
    {
        case 0:
        {
            // Every prefix, as the client sees the reply grow, then the end of the stream.
            juce::String body, error;
            // The step grows with the length: cuts run 0, 1, 2 up to 8, then 10, 12, 14, 16, 19.
            // Long inputs therefore need far fewer parses than one per byte.
            for (size_t cut = 0; cut <= bytes.size(); cut += 1 + cut / 8)
                VeltraLaserHttp::parseHttpReply (bytes.substr (0, cut), false, body, error);
            // The loop can step past the full length, so this call always parses the whole input,
            // now with the stream marked as ended.
            VeltraLaserHttp::parseHttpReply (bytes, true, body, error);
            break;
        }
        case 1: VeltraLaserDiscovery::parseFalconAnnouncement (text, "192.168.1.20", device); break;
        case 2: VeltraLaserDiscovery::parseFalconModelReply (text, device); break;
        case 3: VeltraLaserDiscovery::parseFalconVersionReply (text, device); break;
        case 4: VeltraLaserDiscovery::parseGrblIdentity (text, device); break;
        case 5:
        {
            VeltraLaserFrame::falconReplyOk (text);
            VeltraLaserFrame::falconReplyState (text);
            VeltraLaserFrame::falconReplyError (text);
            VeltraLaserFrame::falconReplyRejected (text);
            VeltraLaserFrame::falconReplyResultIsZero (text);
            break;
        }
        case 6: { double z = 0.0; VeltraLaserFrame::parseMachinePosition (text, 148.0, z); break; }
        case 7: { double z = 0.0; VeltraLaserFrame::parseWorkArea (text, z); break; }
        case 8:
        {
            // The bytes arrive in pieces of growing size, as a serial port delivers them.
            size_t at = 0, piece = 1;
            const VeltraLaserSerial::Link link { [] (const juce::String&) { return true; },
                                                 [&] (juce::String& buffer, int)
                                                 {
                                                     // Pieces ask for 1, 3, 7, 15 bytes and so on.
                                                     // Advancing by what was really taken keeps the
                                                     // position within the input, so substr cannot throw;
                                                     // at the end it yields an empty piece.
                                                     const auto part = bytes.substr (at, piece);
                                                     at += part.size();
                                                     piece = piece * 2 + 1;
                                                     buffer += VeltraDeviceText::fromDeviceBytes (part);
                                                     return true;
                                                 } };
            juce::String buffer;
            // Stops once all bytes are handed out or the line reader returns false; the buffer
            // lives outside the loop, so it carries over between calls.
            while (at < bytes.size()
                   && VeltraLaserSerial::readLines (link, buffer, 20, [] (const juce::String& line)
                                                    {
                                                        VeltraLaserSerial::parseGrblStatus (line);
                                                        VeltraLaserSerial::parseGrblOutputs (line);
                                                        // No value is a valid answer; a value must lie in 1
                                                        // to 1024, so 1024 passes and 1025 aborts.
                                                        if (const auto blocks = VeltraLaserSerial::parsePlannerBlocks (line))
                                                            if (*blocks < 1 || *blocks > 1024)
                                                                std::abort();
                                                    }))
            {
            }
            break;
        }
        case 9: { double value = 0.0; VeltraLaserFrame::parseStrictNumber (text, value); break; }
        default:
        {
            // Whatever a listing says, what is kept lies in its range.
            const auto settings = VeltraGrblSettings::parse (text);
            // A setting that is absent passes. Zero is accepted only for the minimum power; a kept
            // maximum power, rate, acceleration or travel of 0 aborts.
            auto inRange = [] (const std::optional<double>& value, bool zeroAllowed)
            {
                return ! value || (std::isfinite (*value) && *value <= VeltraGrblSettings::maxValue
                                   && (zeroAllowed ? *value >= 0.0 : *value > 0.0));
            };
            if (! inRange (settings.maxPower, false) || ! inRange (settings.minPower, true)
                || ! inRange (settings.maxRateX, false) || ! inRange (settings.maxRateY, false)
                || ! inRange (settings.accelerationX, false) || ! inRange (settings.accelerationY, false)
                || ! inRange (settings.travelX, false) || ! inRange (settings.travelY, false))
                std::abort();
            // Runs only on settings that passed the range check; the result is dropped.
            settings.powerValue (100.0);
            break;
        }
    }
    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzLaserReplies)
