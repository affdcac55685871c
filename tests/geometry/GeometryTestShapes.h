#pragma once

#include "design/VeltraDesign.h"
#include "design/VeltraDesignItemGeometry.h"
#include "geometry/VeltraSheetGeometry.h"

#include <cmath>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>

/** Shapes and checks shared by the geometry tests. */
namespace GeometryTestShapes
{
    using VeltraSheetGeometry::PathD;
    using VeltraSheetGeometry::PathsD;

    /** An axis-aligned rectangle as a polygon; counter-clockwise (positive area) unless reversed. */
    inline PathD rectangle (double x, double y, double w, double h, bool reversed = false)
    {
        if (reversed)
            return { { x, y }, { x, y + h }, { x + w, y + h }, { x + w, y } };

        return { { x, y }, { x + w, y }, { x + w, y + h }, { x, y + h } };
    }

    /** The length of every outline, closing edges included. */
    inline double perimeterOf (const PathsD& polygons)
    {
        double sum = 0.0;

        for (const auto& polygon : polygons)
            for (size_t i = 0; i < polygon.size(); ++i)
            {
                const auto& p = polygon[i];
                const auto& q = polygon[(i + 1) % polygon.size()];
                sum += std::hypot (q.x - p.x, q.y - p.y);
            }

        return sum;
    }

    inline juce::Path rectanglePath (float x, float y, float w, float h)
    {
        juce::Path path;
        path.addRectangle (x, y, w, h);
        return path;
    }

    inline juce::Path ellipsePath (float x, float y, float w, float h)
    {
        juce::Path path;
        path.addEllipse (x, y, w, h);
        return path;
    }

    /** A ring centred on (cx, cy), round or square, as one even-odd path: cutting it out leaves its middle loose. */
    inline juce::Path ringPath (float cx, float cy, float outerSide, float innerSide, bool round)
    {
        juce::Path path;
        path.setUsingNonZeroWinding (false);

        for (const auto side : { outerSide, innerSide })
        {
            if (round)
                path.addEllipse (cx - side / 2, cy - side / 2, side, side);
            else
                path.addRectangle (cx - side / 2, cy - side / 2, side, side);
        }

        return path;
    }

    /** Adds every polygon as a closed sub-path. */
    inline void addPolygons (juce::Path& path, const PathsD& polygons)
    {
        for (const auto& polygon : polygons)
        {
            path.startNewSubPath ((float) polygon[0].x, (float) polygon[0].y);

            for (size_t i = 1; i < polygon.size(); ++i)
                path.lineTo ((float) polygon[i].x, (float) polygon[i].y);

            path.closeSubPath();
        }
    }

    /** A path of closed straight-edged sub-paths with the given fill rule. */
    inline juce::Path pathOf (const PathsD& polygons, bool nonZero = true)
    {
        juce::Path path;
        path.setUsingNonZeroWinding (nonZero);
        addPolygons (path, polygons);
        return path;
    }

    /** A square ring of outer side `outer` at the origin with a centred square hole, in one path. */
    inline PathsD ring (double outer, double hole)
    {
        const auto inset = (outer - hole) / 2.0;
        return { rectangle (0, 0, outer, outer), rectangle (inset, inset, hole, hole, true) };
    }

    /** The sum of the signed areas of a polygon list. */
    inline double signedArea (const PathsD& polygons)
    {
        double sum = 0.0;

        for (const auto& polygon : polygons)
            sum += VeltraSheetGeometry::area (polygon);

        return sum;
    }

    inline bool hasCurves (const juce::Path& path)
    {
        for (juce::Path::Iterator it (path); it.next();)
            if (it.elementType == juce::Path::Iterator::quadraticTo
                 || it.elementType == juce::Path::Iterator::cubicTo)
                return true;

        return false;
    }

    inline int subPathCount (const juce::Path& path)
    {
        int count = 0;

        for (juce::Path::Iterator it (path); it.next();)
            if (it.elementType == juce::Path::Iterator::startNewSubPath)
                ++count;

        return count;
    }

    /** The text of the std::runtime_error that work throws, or "" when it throws none. */
    inline std::string runtimeErrorOf (const std::function<void()>& work)
    {
        try
        {
            work();
        }
        catch (const std::runtime_error& error)
        {
            return error.what();
        }

        return {};
    }

    constexpr double areaTolerance = 2e-3;

    /** A shape with curves, a hole and overlapping parts in a unit box, and a piece of its
        own: what a traced outline looks like to the combination. */
    inline juce::Path curvedOutline()
    {
        juce::Path path;
        path.addEllipse (0.05f, 0.1f, 0.5f, 0.45f);

        // Wound the other way, the inner ellipse is a hole under the non-zero rule.
        juce::Path hole;
        hole.addEllipse (0.2f, 0.25f, 0.2f, 0.15f);
        hole.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (0.6f, 0.0f));
        path.addPath (hole);

        path.addRoundedRectangle (0.35f, 0.4f, 0.3f, 0.3f, 0.08f);
        path.addStar ({ 0.8f, 0.8f }, 7, 0.06f, 0.15f, 0.4f);
        return path;
    }

    /** Traced-style artwork inside a bordered sheet of 300 x 200 mm, held to the border by
        automatic supports: the curved outline, a part cut away from it and one added over
        that, as a traced picture's layers lie. */
    inline VeltraDesign tracedStyleDesign()
    {
        VeltraDesign design;
        design.widthMM = 300.0;
        design.heightMM = 200.0;
        design.fullSheet = false;
        design.textSheet.autoSupports = true;

        auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, design.widthMM, design.heightMM);
        item.shape = 99;
        item.outline = curvedOutline();
        item.placement.center = KvPoint::at (0.45f, 0.5f);
        item.placement.scale = KvPoint::at (0.4f, 0.45f);
        item.placement.recomputeCorners();

        auto cut = item;
        cut.id = item.id + "-cut";
        cut.outline.clear();
        cut.outline.addStar ({ 0.5f, 0.5f }, 6, 0.1f, 0.3f);
        cut.subtract = true;

        auto added = item;
        added.id = item.id + "-added";
        added.outline.clear();
        added.outline.addEllipse (0.3f, 0.3f, 0.3f, 0.2f);

        design.items = { item, cut, added };
        return design;
    }
}
