#pragma once

#include "design/VeltraDesignItemGeometry.h"
#include "design/fit/VeltraPresetFit.h"

#include <initializer_list>

/** Items and cards for the preset fit tests, placed by their edges in card fractions. */
namespace FitTestItems
{
    inline void place (VeltraDesignItem& item, float x0, float y0, float x1, float y1)
    {
        item.placement.center.x = (x0 + x1) / 2.0f;
        item.placement.center.y = (y0 + y1) / 2.0f;
        item.placement.scale.x = x1 - x0;
        item.placement.scale.y = y1 - y0;
        item.placement.recomputeCorners();
    }

    /** A shape item (2 rectangle, 3 ellipse, 4 ring) spanning the given edges. */
    inline VeltraDesignItem shape (float x0, float y0, float x1, float y1, int shapeId = 2,
                                   const juce::String& name = "Shape")
    {
        auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, 100.0, 100.0);
        VeltraDesignItemGeometry::setShape (item, shapeId);
        item.name = name;
        place (item, x0, y0, x1, y1);
        return item;
    }

    /** An item drawn by its own unit-box outline. */
    inline VeltraDesignItem outlined (const juce::Path& unitOutline, float x0, float y0, float x1, float y1,
                                      const juce::String& name = "Art")
    {
        auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindClipArt, 100.0, 100.0);
        item.shape = VeltraDesignItemGeometry::importedShape;
        item.outline = unitOutline;
        item.name = name;
        place (item, x0, y0, x1, y1);
        return item;
    }

    /** A plate with a grid of rectangular windows, in the unit box. */
    inline juce::Path plateWithWindows (int across, int down, float windowShare)
    {
        juce::Path path;
        path.setUsingNonZeroWinding (false);
        path.addRectangle (0.0f, 0.0f, 1.0f, 1.0f);

        const auto cellW = 1.0f / (float) across, cellH = 1.0f / (float) down;

        for (int j = 0; j < down; ++j)
            for (int i = 0; i < across; ++i)
                path.addRectangle (((float) i + (1.0f - windowShare) / 2.0f) * cellW,
                                   ((float) j + (1.0f - windowShare) / 2.0f) * cellH,
                                   windowShare * cellW, windowShare * cellH);

        return path;
    }

    /** A full-sheet design of the given size holding the items. */
    inline VeltraDesign design (double widthMM, double heightMM, std::initializer_list<VeltraDesignItem> items)
    {
        VeltraDesign d;
        d.widthMM = widthMM;
        d.heightMM = heightMM;
        d.fullSheet = true;
        d.items = items;
        return d;
    }
}
