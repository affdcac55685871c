// Entry of the udev records for a fuzzing engine: each line "path vendor product" (the
// ids in hexadecimal, as udev gives them) is one serial port with a USB device above it.
// The candidates kept are always ports that were listed, unverified, sorted by path.

#include "VeltraFuzz.h"

#include "foundation/KvTextDecoding.h"
#include "laser/discovery/VeltraLaserDiscovery.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

int veltraFuzzLaserUsbPorts (const std::uint8_t* data, std::size_t size)
{
    std::vector<VeltraLaserDiscovery::UsbPortRecord> records;
    std::set<juce::String> paths;

    for (const auto& line : juce::StringArray::fromLines (stringFromUntrustedUtf8 (data, size)))
    {
        const auto fields = juce::StringArray::fromTokens (line, " ", "");
        VeltraLaserDiscovery::UsbPortRecord record;
        record.devicePath = fields[0];
        record.vendorId = fields[1].getHexValue32();
        record.productId = fields[2].getHexValue32();
        records.push_back (record);
        paths.insert (record.devicePath);
    }

    const auto devices = VeltraLaserDiscovery::usbSerialPortsFrom (records);

    for (size_t i = 0; i < devices.size(); ++i)
        if (paths.count (devices[i].endpoint) == 0 || devices[i].verified
            || (i > 0 && devices[i].endpoint.compare (devices[i - 1].endpoint) < 0))
            std::abort();

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzLaserUsbPorts)
