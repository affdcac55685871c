/*
 * Feeds malformed, random and well-formed device replies to one fuzz entry point, whose input is a
 * reader index byte followed by the bytes to parse. Fixed samples go to each reader in turn, and
 * random buffers cycle through the readers, with a return of 0 expected each time. The well-formed
 * replies are handed over as seeds instead of being run here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include "support/VeltraFuzzReplay.h"

#include <random>
#include <string>

int veltraFuzzLaserReplies (const uint8_t* data, size_t size);
extern const int veltraFuzzLaserReaders;

namespace
{
int fuzz (char reader, const std::string& bytes)
{
    // The count constructor keeps reader 0 as a real leading NUL byte, which a C string would
    // lose.
    const std::string input = std::string (1, reader) + bytes;
    return veltraFuzzLaserReplies (reinterpret_cast<const uint8_t*> (input.data()), input.size());
}

TEST (VeltraLaserFuzzEntry, EveryReaderTakesHostileBytes)
{
    // Each sample breaks a different assumption: a chunk announcing 5 bytes but holding 2, a
    // length with no body, deep nesting, invalid UTF-8, out-of-range numbers. The sample with an
    // embedded NUL passes its length, 9, because the text would otherwise end after the colon.
    const std::string samples[] = {
        "",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab",
        "HTTP/1.1 200 OK\r\nContent-Length: 99999\r\n\r\n",
        R"({"devName":"cv_laser_x","port":"8080"})",
        R"({"errorcode":0,"payload":{"deviceModel":"Creality Falcon \xff\xfe"}})",
        std::string (40000, '['),
        std::string ("[VER:\x00\xc3]\n", 9),
        "\xf4\x90\x80\x80\xed\xa0\x80\xc0\xaf",
        R"({"errorcode":123456789012345678901234567890,"payload":{"result":-99999999999999999999999}})",
        R"({"errorcode":0,"payload":{"mpos":"<1e400,-0,nan,inf>","area":"150*150*1e308mm","state":2.0}})",
        "<Idle|MPos:0,0,0>\n<Hold:0\n\n" + std::string (70000, 'x') + "\nok\r\n",
        "-.-",
        "$30=nan\n$31=-0\n$32=1.0\n$110=1e308\n$120=-\n$130=00000000000000000000000000000000000000000000000001\n$$=\n",
    };
    for (const auto& sample : samples)
        for (char reader = 0; reader < veltraFuzzLaserReaders; ++reader)
            EXPECT_EQ (fuzz (reader, sample), 0);

    // Valid replies of each reader seed the fuzzer.
    const std::pair<char, std::string> valid[] = {
        { 0, "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nContent-Length: 13\r\n\r\n{\"result\":0}\n" },
        { 0, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n" },
        { 1, R"({"devName":"CV_LASER_A1C","ip":"192.168.1.20","port":"8080"})" },
        { 2, R"({"errorcode":0,"payload":{"deviceModel":"Creality Falcon A1C"}})" },
        { 3, R"({"errorcode":0,"payload":{"version":"V1.0.9"}})" },
        { 4, "[VER:1.1h.20190825:]\n[OPT:V,15,128]\nok\n" },
        { 10, "$0=10\r\n$30=255\r\n$31=0\r\n$32=1\r\n$110=500.000\r\n$111=500.000\r\n$120=10.000\r\n"
              "$121=10.000\r\n$130=200.000\r\n$131=200.000\r\nok\r\n" },
    };
    int index = 0;
    for (const auto& [reader, bytes] : valid)
    {
        const std::string input = std::string (1, reader) + bytes;
        // The pre-increment names the seeds valid-1 to valid-7, in table order.
        VeltraTest::offerFuzzSeed ("laser_replies", &veltraFuzzLaserReplies, "valid-" + juce::String (++index),
                                   juce::MemoryBlock (input.data(), input.size()));
    }

    // The fixed seed repeats the same 500 inputs on each run, so a failure can be reproduced.
    std::mt19937 random (1234);
    for (int i = 0; i < 500; ++i)
    {
        std::string bytes (random() % 600, '\0');
        for (auto& b : bytes)
            b = (char) (random() % 256);
        EXPECT_EQ (fuzz ((char) (i % veltraFuzzLaserReaders), bytes), 0);
    }
}
}
