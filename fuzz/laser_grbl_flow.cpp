// Entry of the GRBL serial driver's run and stop for a fuzzing engine: the first byte picks
// the flow (frame run, sheet run, stop after a sheet, stop after a frame), the rest is what
// the controller answers, delivered in pieces of growing size and then silence. Time is
// simulated, and a run is cancelled a simulated minute in, so every input ends quickly.

#include "VeltraFuzz.h"

#include "support/FuzzLaserRun.h"

#include "laser/serial/VeltraLaserSerialDriver.h"
#include "laser/transport/VeltraDeviceText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

int veltraFuzzLaserGrblFlow (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    const int flow = data[0] % 4;
    const std::string replies (reinterpret_cast<const char*> (data + 1), size - 1);

    FuzzLaserRun simulated;
    auto& clock = simulated.clock;
    const auto timing = simulated.timing();

    size_t at = 0, piece = 1;
    const VeltraLaserSerial::Link link {
        [] (const juce::String&) { return true; },
        [&] (juce::String& buffer, int timeLimitMs)
        {
            const auto part = replies.substr (std::min (at, replies.size()), piece);
            at += part.size();
            piece = piece * 2 + 1;

            if (part.empty())
                clock += std::max (1, timeLimitMs);
            else
                buffer += VeltraDeviceText::fromDeviceBytes (part);

            return true;
        } };

    if (flow >= 2)
    {
        if (! VeltraLaserSerial::stop (link, flow == 2, timing).finished)
            std::abort();
        return 0;
    }

    const auto plan = FuzzLaserRun::plan (flow == 1);

    int finished = 0;
    VeltraLaserSerial::run (plan, simulated.cancel(),
                            [&finished] (const VeltraLaserFrame::Update& update) { finished += update.finished ? 1 : 0; },
                            link, timing);

    // Exactly one finished update, whatever the controller said.
    if (finished != 1)
        std::abort();

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzLaserGrblFlow)
