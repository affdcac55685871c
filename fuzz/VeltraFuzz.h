#pragma once

#include <cstddef>
#include <cstdint>

/** Turns a target's entry function into libFuzzer's entry point. The fuzz build defines
    VELTRA_FUZZ_MAIN for the target's own executable; the area's test binary compiles the
    same file without it and replays the stored inputs through the entry function. */
#if VELTRA_FUZZ_MAIN
 #define VELTRA_FUZZ_TARGET(entryFunction) \
    extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size) \
    { \
        return entryFunction (data, size); \
    }
#else
 #define VELTRA_FUZZ_TARGET(entryFunction)
#endif
