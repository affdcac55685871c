#pragma once

#include "render/VeltraAssemblyRender_BoxRays.h"
#include "render/VeltraAssemblyRender_Develop.h"

#include <cmath>

#include <cstdint>

namespace VeltraAssemblyRender
{
    /**
        One point of an LED light as the receiver at P with unit normal N sees it, its
        shadow tested; (u, v) in [0, 1) picks the point. Black behind either surface,
        when blocked, or when the point lies on the receiver.
    */
    VeltraRenderVector sampleLedLight (const Photographer& scene, VeltraRenderVector P, VeltraRenderVector N,
                                       const AreaLight& light, VeltraRenderVector* direction, double u, double v) noexcept;

    /** One point of the room lamp, shadowed by everything and by the box's mirror image. */
    VeltraRenderVector sampleRoomLight (const Photographer& scene, VeltraRenderVector P, VeltraRenderVector N,
                                        double u, double v) noexcept;

    /**
        One point of the light that reaches P: inside the box with shadows asked for, one
        of the inner shadow lights (a blocked one keeps 1 - shadowStrength of its light and
        sets blocked to 1); otherwise the room lamp, black when blocked.
    */
    VeltraRenderVector sampleInnerLight (const Photographer& scene, VeltraRenderVector P, VeltraRenderVector N,
                                         bool shadows, VeltraRenderVector* direction, double u, double v,
                                         double* blocked = nullptr) noexcept;

    /** Whether P lies inside the box, within half a millimetre past its front. */
    bool insideBox (const Photographer& scene, VeltraRenderVector P) noexcept;

    /** A direction about the unit normal N, cosine-weighted, from the pair (a, b) in [0, 1). */
    VeltraRenderVector cosineDirection (VeltraRenderVector N, double a, double b) noexcept;

    //==============================================================================
    /**
        The box scene's random numbers: every one a hash of the pixel or texel and the
        sample, so any thread draws the same numbers in any order.
    */
    namespace SceneRandom
    {
        /** The seed of photograph pixel (x, y). */
        std::uint32_t pixelSeed (int x, int y) noexcept;

        /** Offset d (0 ... 9) of a pixel's sample pairs. */
        double pixelOffset (std::uint32_t seed, int d) noexcept;

        /** v - floor (v), the same bits, without the rounding where v lies in (0, 2) as the pairs' sums do. */
        inline double wrapped (double v) noexcept
        {
            // Zero takes the long way, which turns -0 into +0.
            if (v > 0.0 && v < 2.0)
                return v - (v >= 1.0 ? 1.0 : 0.0);

            return v - std::floor (v);
        }

        /**
            1 / n where that multiplies exactly as dividing by n does (n a power of two, as
            sample counts mostly are); otherwise 0.
        */
        inline double strataScale (std::uint32_t n) noexcept
        {
            const auto strata = n > 1u ? n : 1u;
            return (strata & (strata - 1u)) == 0u ? 1.0 / strata : 0.0;
        }

        /** samplePair with radicalInverse (i) and strataScale (n) worked out before. */
        inline void samplePair (std::uint32_t i, std::uint32_t n, double scale, double inverseOfI, double ra, double rb,
                                double& a, double& b) noexcept
        {
            const auto x = scale > 0.0 ? (i + ra) * scale : (i + ra) / (double) (n > 1u ? n : 1u);
            a = wrapped (x);
            b = wrapped (inverseOfI + rb);
        }

        /** The stratified pair of index i of n with offsets (ra, rb); inline, as every camera sample draws five. */
        inline void samplePair (std::uint32_t i, std::uint32_t n, double ra, double rb, double& a, double& b) noexcept
        {
            samplePair (i, n, strataScale (n), radicalInverse (i), ra, rb, a, b);
        }

        /** The seed of texel (column, row) of panel p. */
        std::uint32_t texelSeed (int panel, int column, int row) noexcept;

        /** The point of LED light j a texel samples. */
        void ledLightPoint (std::uint32_t texelSeed, int light, double& u, double& v) noexcept;

        /** Table-glow sample t (0 ... 3) of a texel. */
        void glowPoint (std::uint32_t texelSeed, int sample, double& u, double& v) noexcept;

        /** Ambient sample q (0 ... 3) of a texel, one in each of the 2 x 2 strata. */
        void ambientPoint (std::uint32_t texelSeed, int sample, double& u, double& v) noexcept;

        /** The four offsets r0 ... r3 of a texel in gathering pass g. */
        void gatheringOffsets (std::uint32_t texelSeed, int pass, double r[4]) noexcept;
    }
}
