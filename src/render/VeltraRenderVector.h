#pragma once

#include <cmath>

/** A point or direction of the renderer's scenes, or a linear RGB colour. */
struct VeltraRenderVector
{
    double x = 0.0, y = 0.0, z = 0.0;

    VeltraRenderVector operator+ (const VeltraRenderVector& o) const noexcept  { return { x + o.x, y + o.y, z + o.z }; }
    VeltraRenderVector operator- (const VeltraRenderVector& o) const noexcept  { return { x - o.x, y - o.y, z - o.z }; }
    VeltraRenderVector operator- () const noexcept                              { return { -x, -y, -z }; }
    VeltraRenderVector operator* (double s) const noexcept                      { return { x * s, y * s, z * s }; }
    VeltraRenderVector& operator+= (const VeltraRenderVector& o) noexcept      { x += o.x; y += o.y; z += o.z; return *this; }

    /** Channel by channel, as colours combine. */
    VeltraRenderVector times (const VeltraRenderVector& o) const noexcept      { return { x * o.x, y * o.y, z * o.z }; }

    double dot (const VeltraRenderVector& o) const noexcept                     { return x * o.x + y * o.y + z * o.z; }

    VeltraRenderVector cross (const VeltraRenderVector& o) const noexcept
    {
        return { y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x };
    }

    double length() const noexcept                                              { return std::sqrt (dot (*this)); }

    /** This direction at unit length, or the fallback when it is too short to have one. */
    VeltraRenderVector normalisedOr (const VeltraRenderVector& fallback) const noexcept
    {
        const auto l = length();
        return l > 1e-12 ? *this * (1.0 / l) : fallback;
    }
};
