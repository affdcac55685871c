// The laser texts of a project and of the settings file: the setup, the device profile and
// the remembered speeds and powers, read as the laser dialog reads them when it opens.
#include "VeltraFuzz.h"

#include "foundation/KvTextDecoding.h"
#include "laser/VeltraLaserSetup.h"

#include <cstdlib>

int veltraFuzzLaserSetup (const std::uint8_t* data, std::size_t size)
{
    using namespace VeltraLaserSetup;
    const auto text = stringFromUntrustedUtf8 (data, size);

    std::vector<VeltraLaserSheetSource> sources (2);
    sources[0].artworkId = "a";
    sources[1].artworkId = "b";
    sources[1].widthMM = sources[1].heightMM = 400.0;

    Defaults defaults (text, {});
    auto sheets = defaults.openSheets (sources, text);
    fitSharedScale (sheets, sources, "150", "150");
    for (auto& sheet : sheets)
        if (sheet.operations.size() != 2)
            std::abort();   // every opened sheet is in the two-operation form

    // What is written reads back as itself.
    if (parseLaserSetup (writeLaserSetup (sheets)) != sheets)
        std::abort();

    // The device's origin survives writing; a profile without one reads "top left".
    const auto device = parseLaserDevice (text);
    if (parseLaserDevice (writeLaserDevice (device)).origin != device.origin)
        std::abort();
    defaults.rememberLayerDefaults (sheets[0], "1200", "50", false, true);
    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzLaserSetup)
