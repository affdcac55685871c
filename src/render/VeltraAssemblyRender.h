#pragma once

#include "render/VeltraAssemblyPart.h"
#include "render/VeltraAssemblyRender_Raster.h"
#include "render/VeltraRenderVector.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class VeltraRenderProgress;

/**
    The assembly renderer: photo-like pictures of the assembled box and of its parts,
    rendered on the processor from a prepared scene. A preparer builds the scene on the
    calling thread; trace renders it, spreading its passes over parallelFor. Every random
    number is a hash, so one scene always gives the same picture on any number of threads.
*/
namespace VeltraAssemblyRender
{
    /** The box scene's camera, lights and layers; drawn by the box branch of trace. */
    struct Photographer;

    /** The flat-lay scene's camera, lights and cut pieces; drawn by the flat-lay branch of trace. */
    struct FlatLay;

    /** One flat part of a scene: a sheet, a wall, a spacer or a cut piece. */
    struct PreparedLayer
    {
        std::shared_ptr<Raster> raster;
        /** The picture on the long side faces of an edge layer; null otherwise. */
        std::shared_ptr<Raster> edgeRaster;
        /** The levels of the two faces along the scene's depth axis, front <= back. */
        double front = 0.0, back = 0.0;
        /** The raster's bounds in scene units. */
        double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
        bool hasEdge = false;
        bool edgeAlongX = false;
        double edgeStart = 0.0;
        /** Set by trace from the raster's mean colour before any shading. */
        VeltraRenderVector tint;

        /** Box scene: solid over its whole bounds, without a coverage test. */
        std::uint8_t wall = 0;
        int panels[4] = { -1, -1, -1, -1 };
        /** Box scene: lies flat on the table, placed by rotation (rows = local axes) and translation. */
        std::uint8_t laidFlat = 0;
        double rotation[3][3] = {};
        VeltraRenderVector translation;
    };

    /** A scene ready to trace; which of its parts is filled tells its kind. */
    struct Prepared
    {
        Prepared();
        ~Prepared();

        std::vector<PreparedLayer> layers;
        const float* srgbToLinear = nullptr;
        VeltraRenderVector lightDirection;
        VeltraRenderVector lightAxisU, lightAxisV;
        VeltraRenderVector lightColour;
        VeltraRenderVector skyColour;
        VeltraRenderVector floorColour;
        /** Written by trace. */
        VeltraRenderVector bounceColour;
        VeltraRenderVector floorBounceColour;
        double occlusionRange = 100.0;
        VeltraRenderVector eye, forward, right, up;
        double halfWidth = 1.0, halfHeight = 1.0;
        double viewCentreX = 0.0, viewCentreY = 0.0;
        bool perspective = true;
        int imageWidth = 0, imageHeight = 0;
        int samplesPerAxis = 4;
        std::unique_ptr<Photographer> boxScene;
        std::unique_ptr<FlatLay> flatLayScene;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Prepared)
    };

    //==============================================================================
    /**
        Renders a prepared scene into a finished RGB picture; a null scene gives a null
        image. Writes derived values (tints, bounce light, raster preparation) into the
        scene, so one scene is traced by one thread at a time.
    */
    juce::Image trace (const std::shared_ptr<Prepared>& scene);

    /**
        trace, stopping soon after shouldStop answers true by throwing KvCancelled; the
        scene may then be left half prepared and is not traced again. shouldStop is asked
        from the render's threads at once and must only read something atomic.
    */
    juce::Image traceStoppable (const std::shared_ptr<Prepared>& scene, const std::function<bool()>& shouldStop);

    /**
        traceStoppable, telling onProgress how far it has come (0 ... 1, rising): the box
        scene as its bake passes and the photograph's rows end, the other scenes at their
        end. onProgress is called from the render's threads, one call at a time.
    */
    juce::Image traceStoppable (const std::shared_ptr<Prepared>& scene, const std::function<bool()>& shouldStop,
                                const std::function<void (double done)>& onProgress);

    /** The rasters of the layers, each once, in the order the layers first name them. */
    std::vector<Raster*> distinctRasters (const std::vector<PreparedLayer>& layers);

    /** Prepares each raster once, one raster per parallel index. */
    void prepareRasters (const std::vector<Raster*>& rasters);

    /**
        Prepares the layers' rasters and sets each layer's tint from its raster's mean colour
        (zero without a raster); returns the sum of those means over the layers.
    */
    VeltraRenderVector tintLayers (std::vector<PreparedLayer>& layers,
                                   VeltraRenderVector (*tintOf) (VeltraRenderVector meanColour, const void* context),
                                   const void* context = nullptr);

    //==============================================================================
    /**
        The parts scene: the assembled box lying on its back on a table, seen square-on
        from above through an orthographic camera, lit by a soft key light from the upper
        left. Null when no part has an outline and a depth.
    */
    std::shared_ptr<Prepared> prepareParts (const std::vector<VeltraAssemblyPart>& parts, int pictureSize, int samples);

    /** Least and greatest picture-plane coordinates of points seen from a camera. */
    struct ProjectedBounds
    {
        double minA = 1e30, minB = 1e30, maxA = -1e30, maxB = -1e30;
    };

    /** The points as the scene's camera sees them from target - distance x forward. */
    ProjectedBounds projectedBounds (const Prepared& scene, VeltraRenderVector target, double distance,
                                     const std::vector<VeltraRenderVector>& points);

    /** Renders a parts scene: the row pass of its path tracer, then sRGB with a light dither. */
    juce::Image traceParts (Prepared& scene);

    /** The shading of one camera ray of a parts scene, before the vignette. */
    VeltraRenderVector shadePartsRay (const Prepared& scene, VeltraRenderVector origin, VeltraRenderVector direction,
                                      const double samples[4]);

    //==============================================================================
    /**
        The slab test of one layer in its own coordinates: a box over its bounds and
        depth, solid where its raster's coverage is at least one half (or everywhere for a
        wall). A hit lies at 0 <= t <= tmax; the normal is written when asked for.
    */
    bool hitSlab (const PreparedLayer& layer, VeltraRenderVector origin, VeltraRenderVector direction,
                  double tmax, double& t, VeltraRenderVector* normal = nullptr) noexcept;

    /** The next double above v, as std::nextafter (v, infinity) gives it, without a library call. */
    double nextAbove (double v) noexcept;

    /** hitSlab in scene coordinates, for layers laid flat as well. */
    bool hitLayer (const PreparedLayer& layer, VeltraRenderVector origin, VeltraRenderVector direction,
                   double tmax, double& t, VeltraRenderVector* normal = nullptr) noexcept;

    /**
        Whether some layer of [first, last) lies on the ray within tmax: hitLayer on each in
        turn, skipping the layers whose bounds the ray plainly misses.
    */
    bool anyLayerHit (const PreparedLayer* first, const PreparedLayer* last, VeltraRenderVector origin,
                      VeltraRenderVector direction, double tmax) noexcept;

    /**
        The layer of [first, last) that the ray meets nearest before best, or null: each is
        tested in turn with hitLayer up to the nearest hit so far, the earlier layer keeping
        a tie. Lowers best to the hit and writes its normal; layers whose bounds the ray
        plainly misses are skipped.
    */
    const PreparedLayer* closestLayerHit (const PreparedLayer* first, const PreparedLayer* last, VeltraRenderVector origin,
                                          VeltraRenderVector direction, double& best, VeltraRenderVector& normal) noexcept;

    /**
        The layers of a flat scene sorted into cells over their x-y bounds, so that a ray
        crossing their depth steeply is tested only against the layers of the cells it
        passes. Layers laid flat are tested by every ray. A scene of few layers gets no
        cells, and its rays test every layer's bounds.
    */
    struct LayerGrid
    {
        double originX = 0.0, originY = 0.0, cell = 1.0;
        int columns = 0, rows = 0;
        /** The depth every layer in the cells lies within. */
        double lowZ = 0.0, highZ = 0.0;
        /** Cell c holds the layers cellLayers[cellStart[c] ... cellStart[c + 1]), in ascending order. */
        std::vector<int> cellStart, cellLayers;
        std::vector<int> everywhere;
        /** How many layers the grid was made for. */
        size_t layerCount = 0;
    };

    LayerGrid makeLayerGrid (const std::vector<PreparedLayer>& layers);

    /** anyLayerHit over all the layers the grid was made for. */
    bool anyLayerHit (const std::vector<PreparedLayer>& layers, const LayerGrid& grid, VeltraRenderVector origin,
                      VeltraRenderVector direction, double tmax) noexcept;

    /** closestLayerHit over all the layers the grid was made for. */
    const PreparedLayer* closestLayerHit (const std::vector<PreparedLayer>& layers, const LayerGrid& grid,
                                          VeltraRenderVector origin, VeltraRenderVector direction, double& best,
                                          VeltraRenderVector& normal) noexcept;

    /**
        Boxes over runs of consecutive layers of one list, made once its layers are final:
        a ray that misses the whole list's box, or a run's, skips those layers' bounds at
        once. A run holding a layer laid flat or bounds that are not numbers is always
        entered. Made for one list in one place; any other list is tested layer by layer.
    */
    struct LayerRuns
    {
        struct Run
        {
            int first = 0, end = 0;
            double low[3] = {}, high[3] = {};
            bool always = false;
        };

        /** The whole list's box, then its runs in order. */
        Run whole;
        std::vector<Run> runs;
        /**
            Each layer's bounds side by side (x0, y0, front, x1, y1, back, one array each)
            and whether it lies flat, so that a short list is swept in one tight pass.
        */
        std::array<std::vector<double>, 6> sides;
        std::vector<std::uint8_t> laidFlat;
        /** Whether the list is short enough to be swept whole and the side arrays are filled for it. */
        bool swept = false;
        const PreparedLayer* madeFor = nullptr;
        size_t layerCount = 0;
    };

    LayerRuns makeLayerRuns (const PreparedLayer* first, const PreparedLayer* last);

    /** anyLayerHit over the layers the runs were made for, skipping the runs the ray misses. */
    bool anyLayerHit (const PreparedLayer* first, const PreparedLayer* last, const LayerRuns& runs,
                      VeltraRenderVector origin, VeltraRenderVector direction, double tmax) noexcept;

    /** closestLayerHit over the layers the runs were made for, skipping the runs the ray misses. */
    const PreparedLayer* closestLayerHit (const PreparedLayer* first, const PreparedLayer* last, const LayerRuns& runs,
                                          VeltraRenderVector origin, VeltraRenderVector direction, double& best,
                                          VeltraRenderVector& normal) noexcept;

    /** A point or direction in a layer's own frame (unchanged unless the layer lies flat). */
    VeltraRenderVector intoLayerFrame (const PreparedLayer& layer, VeltraRenderVector point) noexcept;
    VeltraRenderVector directionIntoLayerFrame (const PreparedLayer& layer, VeltraRenderVector direction) noexcept;
    /** A direction of the layer's own frame in the scene (unchanged unless the layer lies flat). */
    VeltraRenderVector directionOutOfLayerFrame (const PreparedLayer& layer, VeltraRenderVector direction) noexcept;

    /** Whether the ray meets the box within 0 ... tmax. */
    bool rayMeetsBox (VeltraRenderVector boxMin, VeltraRenderVector boxMax, VeltraRenderVector origin,
                      VeltraRenderVector direction, double tmax) noexcept;
}
