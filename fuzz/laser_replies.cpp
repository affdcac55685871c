// Fuzz entry for every reader of laser device bytes: HTTP replies, Falcon announcements and
// model replies, and GRBL identity lines. The first input byte picks the reader.

#include "laser/discovery/VeltraLaserDiscovery.h"
#include "laser/transport/VeltraDeviceText.h"
#include "laser/transport/VeltraLaserHttp.h"
#include "VeltraFuzz.h"

#include <cstddef>
#include <cstdint>
#include <string>

int veltraFuzzLaserReplies (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int reader = data[0] % 5;
    const std::string bytes (reinterpret_cast<const char*> (data + 1), size - 1);
    const auto text = VeltraDeviceText::fromDeviceBytes (bytes);
    VeltraLaserDiscovery::Device device;

    switch (reader)
    {
        case 0:
        {
            // Every prefix, as the client sees the reply grow, then the end of the stream.
            juce::String body, error;
            for (size_t cut = 0; cut <= bytes.size(); cut += 1 + cut / 8)
                VeltraLaserHttp::parseHttpReply (bytes.substr (0, cut), false, body, error);
            VeltraLaserHttp::parseHttpReply (bytes, true, body, error);
            break;
        }
        case 1: VeltraLaserDiscovery::parseFalconAnnouncement (text, "192.168.1.20", device); break;
        case 2: VeltraLaserDiscovery::parseFalconModelReply (text, device); break;
        case 3: VeltraLaserDiscovery::parseFalconVersionReply (text, device); break;
        default: VeltraLaserDiscovery::parseGrblIdentity (text, device); break;
    }
    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzLaserReplies)
