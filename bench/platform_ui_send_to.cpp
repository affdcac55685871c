// Writing the picture the user sends to another application: the PNG encoding and the write
// under a free name in Pictures/Quorvane, for pictures of 32,768, 327,680 and 3,276,800
// pixels. Each run reports the time per pixel; a figure that grows with the size shows
// work beyond one pass over the picture.

#include "foundation/KvImageRgbaBytes.h"
#include "platform/KvImageDestination.h"
#include "platform/ui/KvProShareSendToAppController.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace
{
    void sendPicture (benchmark::State& state)
    {
        const auto pixels = (int) state.range (0);
        const int width = (int) std::sqrt ((double) pixels * 2.0), height = pixels / width;
        KvImageRgbaBytes picture (width, height);
        auto* bytes = picture.getPixels();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                auto* p = bytes + ((size_t) y * (size_t) width + (size_t) x) * 4;
                p[0] = 255;
                p[1] = (std::uint8_t) (x * 7);
                p[2] = (std::uint8_t) (y * 13);
                p[3] = (std::uint8_t) (x ^ y);
            }

        const auto folder = juce::File::createTempFile ("send-bench");
        KvImageWriteProperties png;
        png.format = KvImageFormat::png;

        for (auto _ : state)
        {
            juce::MemoryBlock bytes;
            KvImageDestination::encode (picture, png, bytes);
            juce::String error;
            const auto written = KvProShareSendToAppController::writeUnderFreeName (folder, "Bench", bytes, error);
            state.PauseTiming();
            written.deleteFile();
            state.ResumeTiming();
        }

        folder.deleteRecursively();
        state.counters["per pixel"] = VeltraBench::perUnit ((double) width * height);
    }
}

BENCHMARK (sendPicture)->Arg (32768)->Arg (327680)->Arg (3276800)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN_WITH_GUI()
