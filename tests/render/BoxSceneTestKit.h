#pragma once

#include "render/VeltraAssemblyRender_BoxRays.h"
#include "render/VeltraAssemblyRender_BoxSteps.h"
#include "render/VeltraAssemblyRender_Develop.h"

#include "render/RenderTestScenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

/** Small box scenes and layers built by hand for the box renderer's tests. */
namespace BoxSceneTestKit
{
    using Vector = VeltraRenderVector;
    using namespace VeltraAssemblyRender;

    /** A prepared sheet slab over the outline, z from front to back, at the given pixels per mm. */
    inline PreparedLayer sheetLayer (const juce::Path& outline, double front, double back, double pixelsPerMM = 14,
                                     juce::Colour colour = juce::Colours::white)
    {
        PreparedLayer layer;
        layer.raster = makePartRaster (RenderTestScenes::part (0, outline, juce::FillType (colour), front, back), pixelsPerMM);
        prepareRaster (*layer.raster);
        layer.tint = layer.raster->meanColour;
        layer.front = front;
        layer.back = back;
        layer.x0 = layer.raster->originX;
        layer.y0 = layer.raster->originY;
        layer.x1 = layer.x0 + layer.raster->width / layer.raster->pixelsPerUnit;
        layer.y1 = layer.y0 + layer.raster->height / layer.raster->pixelsPerUnit;
        return layer;
    }

    /** A solid wall slab over the box, without pictures. */
    inline PreparedLayer wallLayer (double x0, double y0, double x1, double y1, double front, double back)
    {
        PreparedLayer layer;
        layer.wall = 1;
        layer.hasEdge = true;
        layer.edgeAlongX = (y1 - y0) <= (x1 - x0);
        layer.edgeStart = layer.edgeAlongX ? x0 : y0;
        layer.x0 = x0; layer.y0 = y0; layer.x1 = x1; layer.y1 = y1;
        layer.front = front;
        layer.back = back;
        return layer;
    }

    /** A scene with nothing in it: the table at y 0, the back wall far behind, no mesh shown. */
    inline std::unique_ptr<Photographer> emptyScene()
    {
        auto scene = std::make_unique<Photographer>();
        scene->srgbToLinear = srgbToLinearTable();
        scene->tableY = 0.0;
        scene->backdropZ = -1000.0;
        return scene;
    }

    inline MeshTriangle triangle (Vector a, Vector b, Vector c, Vector colour = { 0.5, 0.4, 0.3 })
    {
        MeshTriangle t;
        t.vertex = a;
        t.edge1 = b - a;
        t.edge2 = c - a;
        const auto n = t.edge1.cross (t.edge2).normalisedOr ({ 0, 0, 1 });
        t.normals[0] = t.normals[1] = t.normals[2] = n;
        t.colour[0] = (float) colour.x;
        t.colour[1] = (float) colour.y;
        t.colour[2] = (float) colour.z;
        return t;
    }

    inline void expectNear (Vector expected, Vector actual, double tolerance, const std::string& what)
    {
        EXPECT_NEAR (expected.x, actual.x, tolerance) << what;
        EXPECT_NEAR (expected.y, actual.y, tolerance) << what;
        EXPECT_NEAR (expected.z, actual.z, tolerance) << what;
    }

    inline bool finite (Vector v)
    {
        return std::isfinite (v.x) && std::isfinite (v.y) && std::isfinite (v.z);
    }
}
