#pragma once

#include "render/VeltraAssemblyRender.h"
#include "render/VeltraAssemblyRender_Develop.h"
#include "render/VeltraPieceSet.h"

namespace VeltraAssemblyRender
{
    /** The flat-lay scene: cut pieces of one material laid out on a table or mat. */
    struct FlatLay
    {
        /** One per piece, then the mat when there is one. */
        std::vector<PreparedLayer> layers;
        const float* srgbToLinear = nullptr;
        /** Linear RGB of the table's wood picture, row after row. */
        int textureWidth = 0, textureHeight = 0;
        std::vector<float> texture;
        /** y of the wall behind the table; -1e9 when there is none. */
        double wallLine = -1e9;
        double thickness = 3.0;
        VeltraRenderVector wallColour { 0.66, 0.63, 0.59 };
        VeltraRenderVector backgroundColour { 0.2, 0.186, 0.172 };
        int tableStyle = 0, surfaceKind = 0;
        bool wall = false, sun = false;
        bool flatColour = false;
        int matLayer = -1;
        VeltraRenderVector pieceColour;
        VeltraRenderVector sunDirection, sunAxisU, sunAxisV, sunColour;
        VeltraRenderVector fillDirection, fillAxisU, fillAxisV, fillColour;
        double centreX = 0.0, centreY = 0.0, extent = 1.0;
        int seed = 0;
        double offsetX = 0.0, offsetY = 0.0, horizon = 0.4, cellSize = 0.06, dotDensity = 0.1;
        VeltraRenderVector groundColour;
        double blindX = 0.0, blindY = 0.0;
        /** Written by trace. */
        VeltraRenderVector bounceLight;
        VeltraRenderVector eye, forward, right, up;
        double halfWidth = 1.0, halfHeight = 1.0;
        double viewCentreX = 0.0, viewCentreY = 0.0;
        double aperture = 0.0, focusDistance = 1.0;
        int imageWidth = 0, imageHeight = 0, samplesPerAxis = 6;
    };

    /** What a flat-lay ray met: kind -1 nothing, 0 a piece or the mat, 1 the table, 2 the wall. */
    struct FlatLayHit
    {
        double t = 1e30;
        VeltraRenderVector point, normal;
        const PreparedLayer* layer = nullptr;
        int kind = -1;
    };

    //==============================================================================
    /** Where the shelf arrangement put each piece (top left, in the arranged area) and its size. */
    struct ShelfArrangement
    {
        std::vector<juce::Point<double>> positions;
        std::vector<int> rows;
        double width = 0.0, height = 0.0;
        double score = 1e300;
    };

    /** The gap between laid-out pieces: 7 % of the median longer side, 4 ... 24 mm. */
    double flatLayGap (const std::vector<juce::Point<double>>& sizes);

    /** Whether a piece of that size is laid on its side before it is arranged. */
    bool turnsOnItsSide (double width, double height) noexcept;

    /** The rows that bring the pieces' area nearest the target aspect with little empty room. */
    ShelfArrangement arrangeOnShelves (const std::vector<juce::Point<double>>& sizes, double gap, double targetAspect);

    /**
        The flat-lay scene of one material: its qualifying pieces arranged in rows, on the
        set's table, with lights and a camera that frames them. Null when no piece has an
        outline with a finite, positive size. The pixel size is limited to 64 ... 8192.
    */
    std::shared_ptr<Prepared> preparePieces (const VeltraPieceSet& set, int pixelSize, int samplesPerAxis);

    /** The colour a flat-lay hit has before any light. */
    VeltraRenderVector flatLayAlbedo (const FlatLay& scene, const FlatLayHit& hit) noexcept;

    /** The painted sky, horizon and dotted ground of table style 3 at a table point. */
    VeltraRenderVector paintedBackdrop (const FlatLay& scene, double x, double y) noexcept;

    /** Whether cell (i, j) of the painted ground holds a dot, for that seed and density. */
    bool backdropCellHasDot (int seed, int i, int j, double density) noexcept;

    double backdropNoise (double x, double y) noexcept;
    double reliefHeight (double x, double y) noexcept;

    /** The shading normal of a piece's top face at a point: the relief its surface kind gives. */
    VeltraRenderVector flatLayReliefNormal (const FlatLay& scene, const PreparedLayer& layer, VeltraRenderVector p) noexcept;

    /**
        Whether sunlight through the window blind reaches a point, before shadows: the point is
        projected onto the table along the sun and must fall in the window patch on a lit stripe.
        The jitter numbers (0 ... 1, 0.5 for none) shake the patch's edges and the stripes.
    */
    bool sunlightPasses (const FlatLay& scene, VeltraRenderVector point, double edgeJitter, double stripeJitter) noexcept;

    /**
        A texel coordinate wrapped into the texture's size, as std::fmod and one added size
        would give it, bit for bit (size at least 1): the remainder by one division where that
        is exact, which is far cheaper than fmod.
    */
    double wrapTexel (double v, int size) noexcept;

    /** What one sample of a pixel takes from its index alone: its strata, place and angle numbers. */
    struct FlatLaySampleStep
    {
        /** The camera's stratum, then the bounce's, the sun's, the fill's and the jitter's. */
        int strata[5] {};
        /** The sample's place within the pixel, 0 ... 1 both ways. */
        double qx = 0.5, qy = 0.5;
        /** The radical inverse of each stratum. */
        double inverse[5] {};
        /** The turns by the camera's, the bounce's, the sun's and the fill's radical inverse. */
        UnitTurn turns[4];
    };

    /** The steps of the n x n samples of a pixel, in their order. */
    std::vector<FlatLaySampleStep> flatLaySampleSteps (int n);

    /** The first piece, table or wall the ray meets. */
    FlatLayHit flatLayFirstHit (const FlatLay& scene, VeltraRenderVector origin, VeltraRenderVector direction) noexcept;

    /** The flat-lay renderer: tints, bounce light, the row pass and developing. */
    juce::Image traceFlatLay (FlatLay& scene);
}
