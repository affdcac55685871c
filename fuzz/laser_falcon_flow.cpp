// Entry of the networked driver's run, stop and lowerTray for a fuzzing engine: the first
// byte picks the flow (frame run, sheet run, AutoFocus, stop, lower the tray), each further
// line is the body of the device's next reply; once they run out every request times out.
// Time is simulated, and a run is cancelled a simulated minute in.

#include "VeltraFuzz.h"

#include "support/FuzzLaserRun.h"

#include "laser/VeltraLaserFrameDriver.h"
#include "laser/transport/VeltraDeviceText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

int veltraFuzzLaserFalconFlow (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;

    const int flow = data[0] % 5;
    const auto replies = juce::StringArray::fromLines (VeltraDeviceText::fromDeviceBytes (
        std::string (reinterpret_cast<const char*> (data + 1), size - 1)));

    FuzzLaserRun simulated;
    auto& clock = simulated.clock;
    const auto timing = simulated.timing();

    int next = 0;
    const VeltraLaserFrame::Request request = [&] (const char*, const juce::String&, bool,
                                                   const VeltraLaserFrame::Cancel&, juce::String& error) -> juce::String
    {
        clock += 50.0;

        if (next < replies.size())
            return replies[next++];

        clock += 2000.0;
        error = "timed out";
        return {};
    };

    const auto cancel = simulated.cancel();
    int finished = 0;
    const auto update = [&finished] (const VeltraLaserFrame::Update& u) { finished += u.finished ? 1 : 0; };

    if (flow == 3)
    {
        if (! VeltraLaserFrame::stop (request, false, true, timing).finished)
            std::abort();
        return 0;
    }

    if (flow == 4)
    {
        if (! VeltraLaserFrame::lowerTray (cancel, update, request, timing).finished || finished != 0)
            std::abort();
        return 0;
    }

    const auto plan = FuzzLaserRun::plan (flow == 1);

    VeltraLaserFrame::run (plan, cancel, update, request, flow == 2, timing);

    // Exactly one finished update, whatever the device said.
    if (finished != 1)
        std::abort();

    return 0;
}

VELTRA_FUZZ_TARGET (veltraFuzzLaserFalconFlow)
