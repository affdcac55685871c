// Entry of the laser address field for a fuzzing engine: the bytes are the typed text.
// An accepted address always names a host on the local network and a usable port.

#include "VeltraFuzz.h"

#include "foundation/KvTextDecoding.h"
#include "laser/transport/VeltraDeviceAddress.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

int veltraFuzzLaserDeviceAddress (const std::uint8_t* data, std::size_t size)
{
    juce::String host;
    int port = 0;

    if (! VeltraDeviceAddress::parseDeviceAddress (stringFromUntrustedUtf8 (data, size), host, port))
        return 0;

    if (! VeltraDeviceAddress::isIPv4Address (host) || ! VeltraDeviceAddress::isLocalNetworkAddress (host)
        || port < 1 || port > 65535)
        std::abort();

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzLaserDeviceAddress)
