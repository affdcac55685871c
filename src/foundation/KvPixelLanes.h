#pragma once

/**
    Whether the pixel kernels run their 32-byte vector loops. Those run only where the
    processor has the instructions; elsewhere the 16-byte loops every x86-64 processor
    runs give the same bytes. Tests turn the wide loops off to reach the others too.
*/
namespace KvPixelLanes
{
    /** True when the processor has 32-byte integer vectors and they are allowed. */
    bool useWide() noexcept;

    /** Allows (the default) or forbids the 32-byte loops for every later kernel call. */
    void allowWide (bool allowed) noexcept;
}
