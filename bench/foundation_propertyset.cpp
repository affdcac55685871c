#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include "foundation/KvPropertySet.h"

#include <string>
#include <vector>

namespace
{
    constexpr int entryCount = 10000;

    /** Names and values shaped like a layer's settings: keyed numbers, colours and flags. */
    KvPropertySet makeSet()
    {
        KvPropertySet set;

        for (int i = 0; i < entryCount; ++i)
        {
            const auto name = "layer" + juce::String (i / 40) + ".setting" + juce::String (i % 40);

            switch (i % 4)
            {
                case 0:  set.setDouble (name, (float) i * 0.37f); break;
                case 1:  set.setInt (name, i * 13); break;
                case 2:  set.setBool (name, (i & 8) != 0); break;
                default: set.setString (name, "Value text of entry " + juce::String (i)); break;
            }
        }

        return set;
    }

    juce::MemoryBlock written (const KvPropertySet& set, bool compressed)
    {
        juce::MemoryOutputStream out;

        if (compressed)
            set.writeToStreamCompressed (out);
        else
            set.writeToStream (out);

        return out.getMemoryBlock();
    }

    void writeBinary (benchmark::State& state)
    {
        const auto set = makeSet();
        const bool compressed = state.range (0) != 0;

        for (auto _ : state)
            benchmark::DoNotOptimize (written (set, compressed));
    }

    void readBinary (benchmark::State& state)
    {
        const auto bytes = written (makeSet(), state.range (0) != 0);

        for (auto _ : state)
        {
            KvPropertySet set;
            juce::MemoryInputStream in (bytes, false);
            benchmark::DoNotOptimize (set.readFromStream (in));
        }

        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) bytes.getSize());
    }

    void writeXml (benchmark::State& state)
    {
        const auto set = makeSet();

        for (auto _ : state)
            benchmark::DoNotOptimize (set.createXml()->toString());
    }

    void readXml (benchmark::State& state)
    {
        const auto text = makeSet().createXml()->toString();

        for (auto _ : state)
        {
            KvPropertySet set;
            const auto element = KvPropertySet::parseXmlText (text);
            benchmark::DoNotOptimize (set.restoreFromXml (*element));
        }
    }

    /** The outside-XML reader alone on a plist of the given number of pairs; time per
        element in the counter, so growth faster than the text shows at once. */
    void parseXmlText (benchmark::State& state)
    {
        const auto pairs = (int) state.range (0);
        // Built outside the framework's strings, which grow by copying the whole text.
        std::string bytes ("<?xml version=\"1.0\"?>\n<plist><dict>");

        for (int i = 0; i < pairs; ++i)
            bytes += "<key>layer" + std::to_string (i) + "</key><string>Value &amp; text " + std::to_string (i) + "</string>";

        bytes += "</dict></plist>";
        const auto text = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());

        for (auto _ : state)
            benchmark::DoNotOptimize (KvPropertySet::parseXmlText (text));

        state.counters["per element"] = benchmark::Counter ((double) state.iterations() * (2.0 * pairs + 2.0),
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    /** Numbered names set, overwritten and read back one by one, as a text sheet's
        openings are saved and loaded: time per name in the counter, which stays flat when
        each lookup costs the same at any size. */
    void setAndReadNames (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        std::vector<juce::String> names;

        for (int i = 0; i < count; ++i)
            names.push_back ("TextOpening" + juce::String (i) + "X");

        for (auto _ : state)
        {
            KvPropertySet set;

            for (const auto& name : names)
                set.setString (name, "1");

            for (const auto& name : names)
                set.setInt (name, 2);

            int sum = 0;

            for (const auto& name : names)
                sum += set.getIntValue (name, 0);

            benchmark::DoNotOptimize (sum);
        }

        state.counters["per name"] = VeltraBench::perUnit ((double) count);
    }

    /** A set claiming as many pictures as it has entries, none of them a picture. */
    void restorePictureClaims (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        // Set up through the binary form, whose reader stores new names without a search.
        juce::MemoryOutputStream plain;
        plain.writeInt (count + 1);
        plain.writeString ("propertyImageCount");
        plain.writeString (juce::String (count));

        for (int i = 0; i < count; ++i)
        {
            plain.writeString ("propertyPath" + juce::String (i));
            plain.writeString ("path");
        }

        KvPropertySet claims;
        juce::MemoryInputStream in (plain.getData(), plain.getDataSize(), false);
        claims.readFromStream (in);
        const auto plist = claims.createXml();

        for (auto _ : state)
        {
            KvPropertySet set;
            benchmark::DoNotOptimize (set.restoreFromXml (*plist));
        }
    }
}

BENCHMARK (writeBinary)->ArgName ("compressed")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (readBinary)->ArgName ("compressed")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (writeXml)->Unit (benchmark::kMillisecond);
BENCHMARK (readXml)->Unit (benchmark::kMillisecond);
BENCHMARK (parseXmlText)->ArgName ("pairs")->Arg (1000)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond);
BENCHMARK (setAndReadNames)->ArgName ("names")->Arg (4096)->Arg (40960)->Arg (409600)->Unit (benchmark::kMillisecond);
BENCHMARK (restorePictureClaims)->ArgName ("entries")->Arg (1000)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN()
