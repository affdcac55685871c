#pragma once

#include "foundation/KvPixelLanes.h"

namespace VeltraTest
{
    /** Allows or forbids the kernels' 32-byte vector loops for one test, allowing them again
        when it goes out of scope. */
    class ScopedPixelLanes
    {
    public:
        explicit ScopedPixelLanes (bool wide = true)      { KvPixelLanes::allowWide (wide); }
        ~ScopedPixelLanes()                               { KvPixelLanes::allowWide (true); }

        void set (bool wide) noexcept                     { KvPixelLanes::allowWide (wide); }

        ScopedPixelLanes (const ScopedPixelLanes&) = delete;
        ScopedPixelLanes& operator= (const ScopedPixelLanes&) = delete;
    };

    /** Both settings of the 32-byte loops: on (where the processor has them) and off. */
    constexpr bool laneWidths[] = { true, false };
}
