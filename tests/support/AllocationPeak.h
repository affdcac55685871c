#pragma once

// The most heap a piece of work held at once, for tests that bound what a hostile file
// may make the program allocate.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
 #define VELTRA_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer)
  #define VELTRA_TEST_ADDRESS_SANITIZER 1
 #endif
#endif

#if VELTRA_TEST_ADDRESS_SANITIZER
 #if __has_include(<sanitizer/allocator_interface.h>)
  #include <sanitizer/allocator_interface.h>
 #else
  // The runtime has them; GCC's compiler does not install the header that declares them.
  extern "C"
  {
      int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                     void (*) (const volatile void*));
      std::size_t __sanitizer_get_current_allocated_bytes();
      std::size_t __sanitizer_get_allocated_size (const volatile void*);
  }
 #endif
#endif

namespace VeltraTest
{
    /** Watches the heap from construction on. Under AddressSanitizer every allocation and
        release is seen through its hooks; elsewhere the heap in use is read from the C
        library at construction and at every sample(), so a test samples where it expects
        the most to be held. Bytes released that were allocated before are not counted
        against the peak. */
    class AllocationPeak
    {
    public:
        AllocationPeak()
        {
           #if VELTRA_TEST_ADDRESS_SANITIZER
            static const bool installed = __sanitizer_install_malloc_and_free_hooks (onAllocate, onRelease) != 0;
            hooked = installed;
            held().store (0);
            peak().store (0);
            watching().store (true);
           #endif
            start = inUse();
        }

        ~AllocationPeak()
        {
           #if VELTRA_TEST_ADDRESS_SANITIZER
            watching().store (false);
           #endif
        }

        /** Reads the heap in use now. */
        void sample()
        {
            const auto now = inUse();
            sampledPeak = now > start ? std::max (sampledPeak, now - start) : sampledPeak;
        }

        /** The most bytes held at once beyond what was held at construction. */
        std::uint64_t bytes()
        {
            sample();
           #if VELTRA_TEST_ADDRESS_SANITIZER
            if (hooked)
                return std::max (sampledPeak, (std::uint64_t) std::max<std::int64_t> (0, peak().load()));
           #endif
            return sampledPeak;
        }

    private:
        static std::uint64_t inUse()
        {
           #if VELTRA_TEST_ADDRESS_SANITIZER
            return (std::uint64_t) __sanitizer_get_current_allocated_bytes();
           #else
            const auto info = mallinfo2();
            return (std::uint64_t) info.uordblks + (std::uint64_t) info.hblkhd;
           #endif
        }

       #if VELTRA_TEST_ADDRESS_SANITIZER
        static std::atomic<std::int64_t>& held()      { static std::atomic<std::int64_t> value { 0 }; return value; }
        static std::atomic<std::int64_t>& peak()      { static std::atomic<std::int64_t> value { 0 }; return value; }
        static std::atomic<bool>& watching()          { static std::atomic<bool> value { false }; return value; }

        static void onAllocate (const volatile void*, std::size_t size)
        {
            if (! watching().load (std::memory_order_relaxed))
                return;

            const auto now = held().fetch_add ((std::int64_t) size) + (std::int64_t) size;
            auto seen = peak().load();

            while (now > seen && ! peak().compare_exchange_weak (seen, now)) {}
        }

        static void onRelease (const volatile void* pointer)
        {
            if (watching().load (std::memory_order_relaxed) && pointer != nullptr)
                held().fetch_sub ((std::int64_t) __sanitizer_get_allocated_size (const_cast<const void*> (pointer)));
        }

        bool hooked = false;
       #endif

        std::uint64_t start = 0;
        std::uint64_t sampledPeak = 0;
    };
}
