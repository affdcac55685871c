#pragma once

#include "render/VeltraAssemblyRender_BoxRays.h"

#include <array>
#include <cstdint>
#include <vector>

/*
    The photograph of a baked box scene: camera rays through a thin lens, each point lit by
    the lights, the glow on the table and the baked panels. The steps are public so that the
    tests can shade one hit without tracing a whole picture.
*/
namespace VeltraAssemblyRender
{
    /** The random pairs one sample of one pixel draws, each in [0, 1). */
    struct PhotoSample
    {
        std::uint32_t seed = 0;
        /** The sample's number within its pixel. */
        int k = 0;
        /** Where in its pixel the sample lies, 0 ... 1 across and down: its column and row of the n x n grid. */
        double subX = 0.5, subY = 0.5;
        double lens[2] = {}, direct[2] = {}, glow[2] = {}, hemisphere[2] = {}, reflection[2] = {};
    };

    /** A pixel's seed and the ten offsets of its sample pairs, drawn once for all its samples. */
    struct PixelOffsets
    {
        std::uint32_t seed = 0;
        double r[10] = {};
    };

    /** The strata of the five pairs of every sample of a pixel: the same in every pixel. */
    struct SampleStrata
    {
        int n = 1;
        std::vector<std::array<std::uint32_t, 5>> strata;
        /** radicalInverse of each stratum index, the same for every pixel. */
        std::vector<std::array<double, 5>> inverses;
        /** Each sample's place in its pixel, the same for every pixel. */
        std::vector<std::array<double, 2>> places;
    };

    namespace PhotoSteps
    {
        /** The seed and offsets of pixel (x, y). */
        PixelOffsets pixelOffsets (int x, int y) noexcept;

        /** The pairs of sample k of a pixel with n samples per axis. */
        PhotoSample samplePairs (const PixelOffsets& pixel, int k, int n);

        /** The strata of every sample with n samples per axis. */
        SampleStrata sampleStrata (int n);

        /** The pairs of sample k of a pixel, its strata worked out before. */
        PhotoSample samplePairs (const PixelOffsets& pixel, const SampleStrata& strata, int k) noexcept;

        /**
            The stratum sample k of N visits for a use of the given stride and start: stride
            and start as the sampling scheme gives them when the stride is coprime with N,
            otherwise the next larger stride that is, so no use collapses onto a few strata.
        */
        std::uint32_t strataIndex (std::uint32_t k, std::uint32_t N, std::uint32_t stride, std::uint32_t start) noexcept;

        /** The pairs of sample k of pixel (x, y) with n samples per axis. */
        PhotoSample samplePairs (int x, int y, int k, int n);

        /** The eye ray of a sample through its place in pixel (x, y): its lens point and unit direction. */
        void eyeRay (const Photographer& scene, int x, int y, const PhotoSample& sample,
                     VeltraRenderVector& origin, VeltraRenderVector& direction) noexcept;

        /** What a ray that meets nothing sees: the sky, brighter looking up. */
        VeltraRenderVector skyColour (const Photographer& scene, VeltraRenderVector direction) noexcept;

        /** The colour of a table-dressing triangle met along D. */
        VeltraRenderVector shadeMesh (const Photographer& scene, const SceneHit& hit, VeltraRenderVector D,
                                      const PhotoSample& sample) noexcept;

        /** The colour of a layer, the table or the back wall met along D. */
        VeltraRenderVector shadeSurface (const Photographer& scene, const SceneHit& hit, VeltraRenderVector D,
                                         const PhotoSample& sample) noexcept;

        /** The colour one sample of pixel (x, y) sees. */
        VeltraRenderVector shadeSample (const Photographer& scene, int x, int y, const PhotoSample& sample) noexcept;

        /** Row y of the light buffer: the mean of each pixel's samples. */
        void photographRow (const Photographer& scene, int y, float* row) noexcept;
    }

    /** Shoots the camera's rays through the baked scene into a light buffer of imageWidth x imageHeight x 3. */
    std::vector<float> photograph (const Photographer& scene, VeltraRenderProgress* progress = nullptr);

    /**
        Everything of the box branch of trace before the photograph: prepares the rasters,
        tints the layers, bakes the light and shows the table dressing to every ray.
    */
    void lightBox (Photographer& scene, VeltraRenderProgress* progress = nullptr);

    /**
        The box branch of trace: prepares the rasters, tints the layers, bakes the light, shows
        the table dressing to every ray and photographs, developed at the scene's exposure.
        A second trace of the same scene gives the same picture. progress, when given, hears
        the bake's passes and the photograph's rows.
    */
    juce::Image traceBox (Photographer& scene, VeltraRenderProgress* progress = nullptr);

    /** The passes of a box trace, with their shares of the work, planned into progress. */
    void planBoxProgress (const Photographer& scene, VeltraRenderProgress& progress);
}
