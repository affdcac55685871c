/*
 * Derives the size of a slotted wooden base from the background's width, the panel count and the
 * clamped options, then draws its six parts. The sizes are settled first, as the outlines are
 * built from them, and the parts are laid out side by side in three groups.
 */
#include "export/VeltraLedBase.h"

#include "export/VeltraDesignWalks.h"
#include "export/VeltraPartShapes.h"
#include "export/VeltraSvgExportOptions.h"

namespace
{
    constexpr double partGapMM = 5.0;
    constexpr double slotMarginMM = 12.0;
    constexpr double slotOverhangMM = 0.2;

    VeltraCutPart makePart (const char* id, const char* name, juce::Path outline, double dx, double dy)
    {
        outline.applyTransform (juce::AffineTransform::translation ((float) dx, (float) dy));
        return { id, name, std::move (outline), {} };
    }
}

VeltraLedBase ledBaseParts (const VeltraExportStack& stack, const VeltraSvgExportOptions& options, int panelCount)
{
    VeltraLedBase base;

    if (panelCount <= 0 || stack.backgroundShape.isEmpty())
        return base;

    const auto t = juce::jlimit (1.0, 10.0, options.materialMM);
    const auto tab = juce::jlimit (3.0, 30.0, options.baseTabMM);
    base.woodThickness = juce::jlimit (2.0, 6.0, options.edgeLitBaseWoodMM);

    const auto panelWidth = (double) stack.backgroundShape.getBounds().getWidth();
    base.slotWidth = t + 0.2;
    // A 15 mm tab in 3 mm wood gives 18 mm. The minimum of 10 leaves room for the cord hole, which
    // is then 7 mm high and starts 1.5 mm down.
    base.wallHeight = std::max (tab - base.woodThickness + 6.0, 10.0);
    base.slotPitch = std::max (t + 6.0, 8.0);
    base.slotLength = 0.7 * panelWidth + 0.4;
    // Runs from the near side of the first slot to the far side of the last. Three panels of 3 mm
    // give a pitch of 9 and a span of 2 * 9 + 3.2 = 21.2, so the depth is 45.2.
    const auto span = base.slotPitch * (panelCount - 1) + base.slotWidth;
    base.length = base.slotLength + 2.0 * slotMarginMM;
    base.depth = span + 2.0 * slotMarginMM;
    base.height = 2.0 * base.woodThickness + base.wallHeight;

    auto top = VeltraPartShapes::rectangle (0.0, 0.0, base.length, base.depth);
    // Even-odd filling makes a rectangle inside the outline a hole whatever its direction; the
    // back wall relies on the same for its cord hole.
    top.setUsingNonZeroWinding (false);

    for (int i = 0; i < panelCount; ++i)
        top.addRectangle ((float) (slotMarginMM - slotOverhangMM), (float) (slotMarginMM + i * base.slotPitch),
                          (float) base.slotLength, (float) base.slotWidth);

    const auto holeWidth = std::min (0.5 * base.length, 14.0);
    const auto holeHeight = std::min (base.wallHeight - 3.0, 8.0);
    auto back = VeltraPartShapes::rectangle (0.0, 0.0, base.length, base.wallHeight);
    back.setUsingNonZeroWinding (false);
    back.addRoundedRectangle ((float) ((base.length - holeWidth) / 2.0), (float) (base.wallHeight - holeHeight - 1.5),
                              (float) holeWidth, (float) holeHeight, (float) (holeHeight / 2.0));

    const auto wallsY = base.depth + partGapMM;
    const auto sidesY = wallsY + base.wallHeight + partGapMM;
    const auto front = VeltraPartShapes::rectangle (0.0, 0.0, base.length, base.wallHeight);
    // Shorter than the depth by two wood thicknesses, so that the side walls fit between the front
    // and back walls.
    const auto side = VeltraPartShapes::rectangle (0.0, 0.0, base.depth - 2.0 * base.woodThickness, base.wallHeight);

    base.groups.push_back ({ "Base top", cutColour (panelCount), { makePart ("base-top", "Base top (slots)", top, 0.0, 0.0) } });
    base.groups.push_back ({ "Base bottom", cutColour (panelCount + 1),
                             { makePart ("base-bottom", "Base bottom", VeltraPartShapes::rectangle (0.0, 0.0, base.length, base.depth),
                                         base.length + partGapMM, 0.0) } });
    base.groups.push_back ({ "Base walls", cutColour (panelCount + 2),
                             { makePart ("base-front", "Front wall", front, 0.0, wallsY),
                               makePart ("base-back", "Back wall (cord hole)", back, base.length + partGapMM, wallsY),
                               makePart ("base-left", "Left wall", side, 0.0, sidesY),
                               makePart ("base-right", "Right wall", side, base.depth + partGapMM, sidesY) } });
    return base;
}
