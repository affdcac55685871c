// Tracing speed on 1600 x 1200 pictures.
//
// blackAndWhiteAgainstPotraceTool: a bitmap of disks and blobs traced in black and white,
// and in the same run the potrace command-line tool on the same bitmap written as PBM with
// the same turdsize, alphamax and opttolerance. The counters give both times per run and
// their ratio (ours / tool); the tool's time includes starting the process and writing SVG.
//
// colourTraceCold / colourTraceWarm: a synthetic photograph traced in 12 colours, first
// without a cached analysis, then with the analysis cached and only the colour count changed.

#include "vectorize/VeltraVectorizer.h"
#include "vectorize/VeltraLuma.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace
{
    constexpr int width = 1600;
    constexpr int height = 1200;

    using Clock = std::chrono::steady_clock;

    double secondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double> (Clock::now() - start).count();
    }

    // Calls colourAt once per pixel, row by row from the left. The order is part of the contract:
    // syntheticPhoto draws a random number in each call, so another order or parallel calls would
    // change its picture.
    juce::Image drawPixels (const std::function<juce::Colour (int, int)>& colourAt)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                data.setPixelColour (x, y, colourAt (x, y));

        return image;
    }

    // The radius is the mean one; wobble is the share of it by which the edge swings in and out,
    // and a ring leaves its inner half empty.
    struct Blob { float x, y, radius, wobble, phase; bool ring; };

    /** Disks, rings and wobbly blobs of black on white, the same every run. */
    juce::Image disksAndBlobs()
    {
        juce::Random random (1234);
        std::vector<Blob> blobs;

        // Values in a braced list are evaluated left to right, so the fixed seed gives the same
        // blobs each run. Every third blob is a plain disk and skips the wobble draw, which shifts
        // the numbers all later blobs get; every seventh is a ring.
        for (int i = 0; i < 220; ++i)
            blobs.push_back ({ random.nextFloat() * width, random.nextFloat() * height,
                               4.0f + random.nextFloat() * 60.0f, (i % 3 == 0) ? 0.0f : random.nextFloat() * 0.35f,
                               random.nextFloat() * 6.0f, i % 7 == 0 });

        return drawPixels ([&blobs] (int x, int y)
        {
            bool black = false;

            for (auto& b : blobs)
            {
                auto dx = (float) x - b.x, dy = (float) y - b.y;
                auto distance = std::sqrt (dx * dx + dy * dy);

                // The wobble stays below 0.35, so no edge reaches past 1.35 times the radius.
                // Pixels beyond 1.4 can skip the costly sine and arctangent without changing the
                // picture.
                if (distance > b.radius * 1.4f)
                    continue;

                // Five waves run round the edge: radius 20 with wobble 0.3 swings between 14 and
                // 26. The whole number of waves makes the edge close where the angle jumps from pi
                // to -pi.
                auto edge = b.radius * (1.0f + b.wobble * std::sin (5.0f * std::atan2 (dy, dx) + b.phase));

                // Each shape flips the pixel and does not just paint it, so where two overlap it
                // turns white again and where three do, black. This gives the tracers many holes
                // and nested outlines.
                if (distance <= edge && ! (b.ring && distance < edge * 0.5f))
                    black = ! black;
            }

            return black ? juce::Colours::black : juce::Colours::white;
        });
    }

    /** Smooth colour fields with soft disks and a little noise, standing in for a photograph. */
    juce::Image syntheticPhoto()
    {
        juce::Random random (99);
        std::vector<std::pair<juce::Point<float>, juce::Colour>> spots;

        for (int i = 0; i < 40; ++i)
            spots.push_back ({ { random.nextFloat() * width, random.nextFloat() * height },
                               juce::Colour::fromHSV (random.nextFloat(), 0.4f + 0.5f * random.nextFloat(), 0.3f + 0.7f * random.nextFloat(), 1.0f) });

        // The noise has a generator of its own, so the number of spots drawn above does not affect
        // it.
        juce::Random noise (7);

        return drawPixels ([&] (int x, int y)
        {
            auto sky = juce::Colour::fromFloatRGBA ((float) x / width, 0.5f + 0.3f * std::sin ((float) y * 0.01f), (float) y / height, 1.0f);

            for (auto& spot : spots)
            {
                auto d = spot.first.getDistanceFrom ({ (float) x, (float) y });

                // Up to 90 pixels from its centre a spot covers fully, then it fades out over 30:
                // at d = 105 the share is 15 / 30 = 0.5. Later spots blend over earlier ones.
                if (d < 120.0f)
                    sky = sky.interpolatedWith (spot.second, juce::jlimit (0.0f, 1.0f, (120.0f - d) / 30.0f));
            }

            // One offset from -4 to 4 goes to all three channels, so the noise changes mainly the
            // brightness. The clamp is needed because 254 + 4 would wrap to 2 in eight bits.
            auto n = noise.nextInt (9) - 4;
            return juce::Colour ((juce::uint8) juce::jlimit (0, 255, sky.getRed() + n),
                                 (juce::uint8) juce::jlimit (0, 255, sky.getGreen() + n),
                                 (juce::uint8) juce::jlimit (0, 255, sky.getBlue() + n));
        });
    }

    /** The bitmap exactly as the black-and-white trace sees it: luminance below the threshold. */
    void writePbm (const juce::Image& image, int threshold, const juce::File& file)
    {
        juce::MemoryOutputStream out;
        out << "P4\n" << width << " " << height << "\n";
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < height; ++y)
        {
            for (int x0 = 0; x0 < width; x0 += 8)
            {
                juce::uint8 byte = 0;

                // Binary PBM packs eight pixels into a byte, the leftmost in the highest bit, and
                // a set bit is black: pixel 3 sets 0x10. The width test would leave padding bits
                // at 0 in a last, partly filled byte; 1600 pixels fill 200 bytes exactly.
                for (int bit = 0; bit < 8 && x0 + bit < width; ++bit)
                {
                    auto c = data.getPixelColour (x0 + bit, y);

                    if (c.getAlpha() >= 128 && VeltraLuma::rounded (c.getRed(), c.getGreen(), c.getBlue()) < threshold)
                        byte |= (juce::uint8) (0x80 >> bit);
                }

                out.writeByte ((char) byte);
            }
        }

        file.replaceWithData (out.getData(), out.getDataSize());
    }

    void blackAndWhiteAgainstPotraceTool (benchmark::State& state)
    {
        const auto image = disksAndBlobs();

        VeltraTraceSettings settings;
        settings.mode = 2;
        settings.detail = 1600;

        auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("veltra-trace-bench");
        folder.createDirectory();
        auto pbm = folder.getChildFile ("disks.pbm");
        auto svg = folder.getChildFile ("disks.svg");
        writePbm (image, settings.threshold, pbm);

        // The tool gets its options from the same settings object as our trace, so both stay
        // comparable if the defaults change. Smoothing and simplification are held in hundredths
        // and divided here; the paths are quoted because the temporary folder may contain spaces.
        auto command = juce::String ("potrace -b svg")
                     + " -t " + juce::String (settings.speckles)
                     + " -a " + juce::String (settings.smoothing / 100.0)
                     + " -O " + juce::String (settings.simplification / 100.0)
                     + " -o " + svg.getFullPathName().quoted() + " " + pbm.getFullPathName().quoted();

        double ours = 0.0, tool = 0.0;
        int runs = 0, outlines = 0;

        for (auto _ : state)
        {
            auto start = Clock::now();
            auto result = VeltraVectorizer::trace (image, settings, [] { return false; }, nullptr);
            auto elapsed = secondsSince (start);
            ours += elapsed;
            // Only our own trace counts as the benchmark's time; the tool's run is summed
            // separately and appears just in the counters.
            state.SetIterationTime (elapsed);

            if (! result.hasPieces())
            {
                state.SkipWithError (result.error.toRawUTF8());
                break;
            }

            // Each new subpath is one outline, holes included. Only the first piece is counted.
            for (juce::Path::Iterator it (result.pieces[0].path); it.next();)
                outlines += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;

            start = Clock::now();
            // Blocks until the tool has ended, so the SVG is written within the measured time. A
            // status other than 0, as when potrace is not installed, stops the benchmark.
            auto status = std::system (command.toRawUTF8());
            tool += secondsSince (start);

            if (status != 0)
            {
                state.SkipWithError ("the potrace tool did not run");
                break;
            }

            ++runs;
        }

        // Without a completed run there is nothing to average and the division would be by zero. A
        // ratio below 1 means our trace was faster: 30 ms against 60 ms gives 0.5.
        if (runs > 0)
        {
            state.counters["ours_ms"] = 1000.0 * ours / runs;
            state.counters["potrace_tool_ms"] = 1000.0 * tool / runs;
            state.counters["ratio"] = ours / tool;
            state.counters["outlines"] = (double) outlines / runs;
        }

        // Reached after a failed run too, since the error branches only break out of the loop.
        folder.deleteRecursively();
    }

    VeltraTraceSettings colourSettings (int colours)
    {
        VeltraTraceSettings settings;
        settings.mode = 0;
        settings.colors = colours;
        settings.detail = 1600;
        return settings;
    }

    void reportPieces (benchmark::State& state, const VeltraTraceResult& result)
    {
        if (! result.hasPieces())
            state.SkipWithError (result.error.toRawUTF8());

        state.counters["pieces"] = result.pieceCount;
    }

    void colourTraceCold (benchmark::State& state)
    {
        const auto photo = syntheticPhoto();
        VeltraTraceResult result;

        // The null cache pointer means no analysis is passed from one iteration to the next, so
        // each one pays for it in full.
        for (auto _ : state)
            result = VeltraVectorizer::trace (photo, colourSettings (12), [] { return false; }, nullptr);

        reportPieces (state, result);
    }

    void colourTraceWarm (benchmark::State& state)
    {
        const auto photo = syntheticPhoto();
        std::shared_ptr<VeltraVectorizer::Analysis> cache;
        // Fills the cache before the timed loop starts, with 12 colours. The loop then begins at
        // 11 and alternates, so each timed call asks for another count than the call before it and
        // cannot just repeat the last request.
        VeltraVectorizer::trace (photo, colourSettings (12), [] { return false; }, &cache);

        VeltraTraceResult result;
        int colours = 11;

        for (auto _ : state)
        {
            result = VeltraVectorizer::trace (photo, colourSettings (colours), [] { return false; }, &cache);
            colours = colours == 11 ? 12 : 11;
        }

        reportPieces (state, result);
    }
}

// Manual time makes the library use the value given to SetIterationTime; otherwise the tool's run
// would be counted as well.
BENCHMARK (blackAndWhiteAgainstPotraceTool)->UseManualTime()->Iterations (3)->Unit (benchmark::kMillisecond);
BENCHMARK (colourTraceCold)->Iterations (2)->Unit (benchmark::kMillisecond);
BENCHMARK (colourTraceWarm)->Iterations (4)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN()
