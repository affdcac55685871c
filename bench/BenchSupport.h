#pragma once

// What every benchmark shares: the time-per-unit counter, and a main that prints the machine's
// load average again after the run (the library prints it before), since figures taken on a
// machine that got busy meanwhile mean little.

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>

namespace VeltraBench
{
    /** A counter that reads as the time one unit took, for count units done in each iteration. */
    inline benchmark::Counter perUnit (double count)
    {
        return benchmark::Counter (count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }

    /** The 1, 5 and 15 minute load averages, or "unknown" where the system does not say. */
    inline std::string loadAverage()
    {
        std::ifstream in ("/proc/loadavg");
        std::string one, five, fifteen;

        if (! (in >> one >> five >> fifteen))
            return "unknown";

        return one + " " + five + " " + fifteen;
    }

    /** A fresh folder in the temporary folder, named prefix + a random number; removed with everything in it. */
    struct TemporaryFolder
    {
        explicit TemporaryFolder (const juce::String& prefix)
        {
            root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile (prefix + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
            root.createDirectory();
        }

        ~TemporaryFolder() { root.deleteRecursively(); }

        juce::File root;
    };

    /** The one-minute load average, or -1 where the system does not say. */
    inline double oneMinuteLoad()
    {
        std::ifstream in ("/proc/loadavg");
        double one = -1.0;
        return (in >> one) ? one : -1.0;
    }

    /** User and system CPU-seconds of the whole process so far, every thread included. */
    inline double processCpuSeconds()
    {
        rusage usage {};

        if (getrusage (RUSAGE_SELF, &usage) != 0)
            return 0.0;

        const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
        return seconds (usage.ru_utime) + seconds (usage.ru_stime);
    }

    /** A scratch home for benchmarks whose code reads or writes the user's folders: HOME and
        the configuration folder point into it while it lives, and it goes afterwards. */
    class ScratchHome
    {
    public:
        ScratchHome()
        {
            char pattern[] = "/tmp/veltra-bench-home-XXXXXX";

            if (const char* made = ::mkdtemp (pattern))
            {
                folder = made;
                ::setenv ("HOME", folder.c_str(), 1);
                ::setenv ("XDG_CONFIG_HOME", (folder + "/.config").c_str(), 1);
            }
        }

        ~ScratchHome()
        {
            std::error_code ignored;

            if (! folder.empty())
                std::filesystem::remove_all (folder, ignored);
        }

        bool isReady() const noexcept   { return ! folder.empty(); }

    private:
        std::string folder;
    };

    inline int runBenchmarks (int argc, char** argv)
    {
        benchmark::Initialize (&argc, argv);

        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            return 1;

        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();

        // The load after the run shows whether something else started while it ran.
        std::fprintf (stderr, "load average after the run: %s\n", loadAverage().c_str());
        return 0;
    }
}

#define VELTRA_BENCH_MAIN() \
    int main (int argc, char** argv) { return VeltraBench::runBenchmarks (argc, argv); }

// Layers, images and components want the framework running.
#define VELTRA_BENCH_MAIN_WITH_GUI() \
    int main (int argc, char** argv) \
    { \
        juce::ScopedJuceInitialiser_GUI framework; \
        return VeltraBench::runBenchmarks (argc, argv); \
    }
