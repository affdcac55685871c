#pragma once

#include "foundation/KvParallelFor.h"

/** Sets the renderer's thread limit for one scope and puts the previous one back. */
struct RenderThreadCap
{
    explicit RenderThreadCap (int cap) : previous (renderThreadLimit())  { setRenderThreadLimit (cap); }
    ~RenderThreadCap()                                                   { setRenderThreadLimit (previous); }

    const int previous;
};
