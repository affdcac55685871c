#pragma once

#include "foundation/KvParallelFor.h"

namespace VeltraTest
{
    /** Sets the process-wide thread limit of parallel loops for one test, and puts the
        previous limit back when it goes out of scope. */
    class ScopedThreadLimit
    {
    public:
        explicit ScopedThreadLimit (int limit = 0) : saved (renderThreadLimit())   { setRenderThreadLimit (limit); }
        ~ScopedThreadLimit()                                                        { setRenderThreadLimit (saved); }

        void set (int limit) noexcept                                               { setRenderThreadLimit (limit); }

        ScopedThreadLimit (const ScopedThreadLimit&) = delete;
        ScopedThreadLimit& operator= (const ScopedThreadLimit&) = delete;

    private:
        const int saved;
    };
}
