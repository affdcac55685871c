#pragma once

// Designs the editor benchmarks share.

#include "design/VeltraDesignItemGeometry.h"

#include <cmath>

namespace VeltraBench
{
    /** Default shape items, all at the middle of a framed sheet. */
    inline VeltraDesign shapesDesign (int count)
    {
        VeltraDesign design;
        design.fullSheet = false;

        for (int i = 0; i < count; ++i)
            design.items.push_back (VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, design.widthMM,
                                                                        design.heightMM));
        return design;
    }

    /** Shape items on a square grid over a framed sheet, each cell's side times fill wide. */
    inline VeltraDesign gridDesign (int count, float fill)
    {
        VeltraDesign design;
        design.fullSheet = false;
        const auto columns = (int) std::ceil (std::sqrt ((double) count));

        for (int i = 0; i < count; ++i)
        {
            auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, design.widthMM, design.heightMM);
            item.placement.center.x = (0.5f + (float) (i % columns)) / (float) columns;
            item.placement.center.y = (0.5f + (float) (i / columns)) / (float) columns;
            item.placement.scale.x = item.placement.scale.y = fill / (float) columns;
            item.placement.recomputeCorners();
            design.items.push_back (item);
        }

        return design;
    }
}
