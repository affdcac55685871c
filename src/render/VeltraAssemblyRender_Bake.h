#pragma once

#include "render/VeltraAssemblyRender_BoxRays.h"
#include "foundation/KvParallelFor.h"

#include <utility>
#include <vector>

/*
    Baking light into the box scene's panels. Photographer::bake runs bakeLightMap with
    an observer that does nothing; the observer is a template parameter so that the tests
    can count the rays of every pass without the application paying for it.
*/
namespace VeltraAssemblyRender
{
    /** The buffers of a panel: direct light, bounced light, the gathering passes' work. */
    enum PanelBuffer { directLight = 0, bouncedLight = 1, gatheringWork = 2 };

    /** The light leaving a hit point back along its ray, as the gathering passes see it. */
    VeltraRenderVector hitRadiance (const Photographer& scene, const SceneHit& hit) noexcept;

    /** The panel that carries the baked light at a hit point; -1 for none. */
    int panelOfHit (const Photographer& scene, const SceneHit& hit) noexcept;

    /** A panel buffer at a scene point, bilinear between texel centres, held at the grid's edges. */
    VeltraRenderVector panelLookup (const LightPanel& panel, const std::vector<float>& buffer, VeltraRenderVector point) noexcept;

    /** Where a scene point falls on a panel's grid: its four texels and their weights. */
    struct PanelSpot
    {
        bool valid = false;
        size_t topLeft = 0, topRight = 0, bottomLeft = 0, bottomRight = 0;
        double fx = 0.0, fy = 0.0;
    };

    /** The spot of a scene point on a panel; not valid on a panel without texels. */
    PanelSpot panelSpot (const LightPanel& panel, VeltraRenderVector point) noexcept;

    /** panelLookup at a spot found before, so that several buffers share the finding. */
    VeltraRenderVector panelLookup (const LightPanel& panel, const std::vector<float>& buffer, const PanelSpot& spot) noexcept;

    /**
        Fills texels outside the panel's mask with the mean of their filled neighbours, up to
        six rounds outwards, so lookups near an outline do not blend in black.
    */
    void dilatePanel (const LightPanel& panel, std::vector<float>& buffer);

    //==============================================================================
    /** What one row of a gathering pass did. */
    struct BakeRowTally
    {
        /** Texels computed, directions drawn, rays cast into the scene. */
        int texels = 0, samples = 0, rays = 0;
    };

    namespace BakeSteps
    {
        /** Gathering passes, the last one the photograph shows. */
        constexpr int gatheringPasses = 4;

        /** Rays per texel of gathering pass g (the table panel draws twice as many). */
        int gatheringRays (int bakeSamples, int pass) noexcept;

        /** The (panel, row) pairs every row pass runs over. */
        std::vector<std::pair<int, int>> rowJobs (const Photographer& scene);

        /** Picks the table-glow light that most of the table in front of the box can see. */
        void chooseGlowLight (Photographer& scene);

        /** Sets every panel's buffers to the right size, zero. */
        void clearPanels (Photographer& scene);

        /** Direct, glow and ambient light of one row's texels into the three buffers. */
        void directRow (Photographer& scene, int panel, int row) noexcept;

        /** Scales the LEDs to the brightness target and folds the direct light into the first buffer. */
        void normaliseLedLight (Photographer& scene);

        /**
            One gathering pass over one row: the bounce light into the working buffer. The
            early passes only light the later ones, which blur what they read, so they
            gather every other texel along each axis (and any texel with none of those
            around it); finishGatheringPass fills the rest. The last pass, which the
            photograph shows, gathers every texel the camera may see and treats the others
            as the early passes do.
        */
        void gatherRow (Photographer& scene, int pass, int panel, int row, BakeRowTally& tally) noexcept;

        /**
            After a pass: the texels the pass left between the gathered ones are filled with
            their gathered neighbours' mean, then the new bounce light becomes the second
            buffer, dilated (smoothed after the last).
        */
        void finishGatheringPass (Photographer& scene, int pass);
    }

    /** The steps a bake reports to a progress bar: each gathering row its rays, the
        last pass's rows four times over (the early passes gather a quarter of the texels). */
    int bakeProgressSteps (const Photographer& scene);
    int bakeRowSteps (const Photographer& scene, int pass) noexcept;

    /** Does nothing: what the application bakes with. */
    struct NoBakeObserver
    {
        void rowGathered (int, int, int, const BakeRowTally&) noexcept {}
    };

    /**
        The bake: the glow choice, the direct pass, the LED normalisation and the gathering
        passes. Row passes run over parallelFor, each job writing only its own panel row;
        the steps between them run one panel per job, except the LED sum, which runs in
        order on the caller so that it adds up the same on any number of threads.
        observer.rowGathered (pass, panel, row, tally) hears of every gathering row, from
        the thread that ran it.
    */
    template <typename Observer>
    void bakeLightMap (Photographer& scene, Observer& observer)
    {
        BakeSteps::chooseGlowLight (scene);
        BakeSteps::clearPanels (scene);
        const auto jobs = BakeSteps::rowJobs (scene);

        scene.ledScale = 1.0;
        parallelFor ((int) jobs.size(), [&] (int k) { BakeSteps::directRow (scene, jobs[(size_t) k].first, jobs[(size_t) k].second); });
        BakeSteps::normaliseLedLight (scene);

        for (int pass = 0; pass < BakeSteps::gatheringPasses; ++pass)
        {
            parallelFor ((int) jobs.size(), [&] (int k)
            {
                BakeRowTally tally;
                BakeSteps::gatherRow (scene, pass, jobs[(size_t) k].first, jobs[(size_t) k].second, tally);
                observer.rowGathered (pass, jobs[(size_t) k].first, jobs[(size_t) k].second, tally);
            });

            BakeSteps::finishGatheringPass (scene, pass);
        }
    }
}
