#pragma once

#include "editor/DesignEditorTestSupport.h"
#include "geometry/VeltraSheetGeometry.h"
#include "editor/VeltraShapeShelf.h"
#include "geometry/scene/VeltraSheetMerge.h"

namespace LassoTest
{
    /** A sheet of 297 x 210 mm with a 4 mm border and no items. */
    inline VeltraDesign emptySheet (bool fullSheet = false)
    {
        VeltraDesign design;
        design.fullSheet = fullSheet;
        return design;
    }

    inline juce::Path rectanglePath (juce::Rectangle<float> mm)
    {
        juce::Path path;
        path.addRectangle (mm);
        return path;
    }

    inline juce::Path ellipsePath (juce::Rectangle<float> mm)
    {
        juce::Path path;
        path.addEllipse (mm);
        return path;
    }

    enum Role
    {
        adding,
        cut,
        engraving
    };

    /** An outline item covering exactly the path (sheet millimetres). */
    inline VeltraDesignItem artwork (const VeltraDesign& design, const juce::Path& mm, const juce::String& name,
                                     Role role = adding, const juce::Path& engrave = {})
    {
        auto item = VeltraSheetGeometry::artworkItemFromPath (mm, design, engrave);
        item.name = name;
        item.subtract = role == cut;
        item.engraveLayer = role == engraving;
        return item;
    }

    /** The area the two paths do not share. */
    inline double differenceArea (const juce::Path& a, const juce::Path& b)
    {
        return VeltraSheetGeometry::area (VeltraSheetGeometry::subtract (a, b))
             + VeltraSheetGeometry::area (VeltraSheetGeometry::subtract (b, a));
    }

    /** A closed stroke around a box given in sheet millimetres, as sheet fractions, with many points per side. */
    inline juce::Array<juce::Point<float>> strokeAround (const VeltraDesign& design, juce::Rectangle<float> mm,
                                                         int pointsPerSide = 20)
    {
        juce::Array<juce::Point<float>> stroke;
        const juce::Point<float> corners[] { mm.getTopLeft(), mm.getTopRight(), mm.getBottomRight(), mm.getBottomLeft() };

        for (int side = 0; side < 4; ++side)
            for (int i = 0; i < pointsPerSide; ++i)
            {
                const auto p = corners[side] + (corners[(side + 1) % 4] - corners[side]) * ((float) i / (float) pointsPerSide);
                stroke.add ({ (float) (p.x / design.widthMM), (float) (p.y / design.heightMM) });
            }

        stroke.add (stroke.getFirst());
        return stroke;
    }

    /** The item's outline on the sheet. */
    inline juce::Path placed (VeltraDesignItem item, const VeltraDesign& design)
    {
        return VeltraDesignItemGeometry::sheetOutline (item, design.widthMM, design.heightMM);
    }

    inline juce::String statusText (DesignEditorTest::Fixture& f)
    {
        return f.find<juce::Label> ("designStatus")->getText();
    }

    inline int undoSteps (const VeltraDesignEditor& editor)
    {
        return editor.undoPosition;
    }
}
