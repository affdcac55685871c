/*
 * Turns a lightbox plan into flat parts for cutting: back panel and walls, spacers, backdrop and
 * jig. A group the plan does not ask for comes back as an empty list, and the cut colours are
 * numbered on from the designs in the view. Walls, spacers and jig layers are spread out with a 5
 * mm gap, while the backdrop, the cord slot from lightHolePath and the shapes from spacerShapes
 * stay where they sit in the document. Geometry that cannot be built for spacers or backdrop
 * leaves that group out instead of failing the export.
 */
#include "export/VeltraBoxParts.h"

#include "design/layer/VeltraEffect.h"
#include "export/VeltraDesignWalks.h"
#include "export/VeltraPartShapes.h"
#include "export/VeltraSvgExportOptions.h"
#include "geometry/VeltraSheetBuild.h"
#include "geometry/VeltraSheetGeometry.h"

#include <cmath>

namespace
{
    constexpr float partGapMM = 5.0f;
    constexpr double sliverMM = 0.05;

    // Added to the number of design IDs to pick a cut colour: with 4 designs the back panel takes
    // index 4 and the jig index 8. Two groups with the same value would share a colour.
    enum GroupOffset { backOffset = 0, wallsOffset = 1, spacersOffset = 2, backdropOffset = 3, jigOffset = 4 };

    double clampedThickness (double thickness)
    {
        // A thickness of 0 becomes 1 mm and one of 25 becomes 10 mm, so walls, backdrop and jig
        // are sized from the same limited value.
        return juce::jlimit (1.0, 10.0, thickness);
    }

    juce::Colour groupColour (const VeltraExportView& view, GroupOffset offset)
    {
        return cutColour (allDesignIDs (view).size() + (int) offset);
    }

    /** The slot in the coordinates of the box's outside panel. */
    juce::Path cordSlotInPanel (double w, double h, double t)
    {
        // Both sizes follow a small box, at 60% of its side, and stop at 10 mm high and 18 mm
        // wide. A box 10 mm high gets a slot 6 mm high.
        const auto u = std::min (0.6 * h, 10.0);
        const auto slotWidth = std::min (0.6 * w, 18.0);
        const auto x = (w + 2.0 * t) / 2.0;
        // The document starts t inside the panel, so its bottom edge is at h + t. From 40 mm up,
        // the slot's centre sits 12 mm above that edge: h = 200 and t = 3 give y = 191, a slot
        // from 186 to 196. In a lower box the slot is centred.
        const auto y = h >= 40.0 ? h + t - std::max (u / 2.0 + 2.0, 12.0) : (h + 2.0 * t) / 2.0;

        juce::Path slot;
        slot.addRoundedRectangle ((float) (x - slotWidth / 2.0), (float) (y - u / 2.0), (float) slotWidth, (float) u,
                                  (float) (u / 2.0));
        return slot;
    }

    // The path is empty when the view has no background layer; callers then fall back to the plain
    // document rectangle.
    juce::Path backgroundOutline (const VeltraExportView& view)
    {
        if (auto* background = backgroundLayer (view))
            return background->sheetOutline();

        return {};
    }

    VeltraPartGroup makeGroup (const VeltraExportView& view, const juce::String& label, GroupOffset offset)
    {
        VeltraPartGroup group;
        group.label = label;
        group.cutColour = groupColour (view, offset);
        return group;
    }

    VeltraCutPart makePart (const juce::String& id, const juce::String& name, juce::Path outline)
    {
        VeltraCutPart part;
        part.id = id;
        part.name = name;
        part.outline = std::move (outline);
        return part;
    }

    /** A blank sheet of the outline's shape with equal borders: the ring just inside it. */
    juce::Path spacerFrame (double w, double h, const juce::Path& outline, double width)
    {
        return VeltraSheetGeometry::buildSheet (w, h, {}, false, VeltraPartShapes::blankSheetSettings (width), {}, true,
                                                outline.isEmpty() ? nullptr : &outline).material;
    }
}

juce::Path lightHolePath (const VeltraLightboxPlan& plan, const VeltraSvgExportOptions& options)
{
    if (! plan.lightHole)
        return {};

    const auto t = materialThickness (options);
    // Moving by -t goes from panel to document coordinates, and the thickness cancels out: in a
    // box of 300 by 200 the slot's centre is at (150, 188) for any t.
    return VeltraPartShapes::moved (cordSlotInPanel (plan.docWidth, plan.docHeight, t), -t, -t);
}

// With w = 300, h = 200 and t = 3 the back is 306 by 206, the top and bottom walls are 306 long
// and the side walls 200, so the side walls fit between the other two. These lengths depend on one
// another and must change together.
std::vector<VeltraPartGroup> boxWallParts (const VeltraExportView& view, bool box,
                                           const VeltraLightboxPlan& plan, double thickness)
{
    std::vector<VeltraPartGroup> groups;

    if (! box || plan.sheetCount <= 0)
        return groups;

    const auto t = clampedThickness (thickness);
    const auto w = plan.docWidth, h = plan.docHeight;
    const auto outerW = w + 2.0 * t, outerH = h + 2.0 * t;
    const auto depth = plan.boxDepth;

    if (! plan.bottomAsBack)
    {
        auto back = VeltraPartShapes::rectangle (0.0, 0.0, outerW, outerH);
        // Even-odd filling makes the slot added below a hole in the panel, whichever way its
        // outline runs.
        back.setUsingNonZeroWinding (false);

        if (plan.lightHole)
            back.addPath (cordSlotInPanel (w, h, t));

        auto group = makeGroup (view, "Back panel", backOffset);
        group.parts.push_back (makePart ("box-back", "Back panel", back));
        groups.push_back (std::move (group));
    }

    // The walls are stacked in one column: a depth of 40 puts them at y = 0, 45, 90 and 135.
    const auto pitch = depth + partGapMM;
    auto walls = makeGroup (view, "Walls", wallsOffset);
    walls.parts.push_back (makePart ("box-wall-top", "Top wall", VeltraPartShapes::rectangle (0.0, 0.0, outerW, depth)));
    walls.parts.push_back (makePart ("box-wall-bottom", "Bottom wall", VeltraPartShapes::rectangle (0.0, pitch, outerW, depth)));
    walls.parts.push_back (makePart ("box-wall-left", "Left wall", VeltraPartShapes::rectangle (0.0, 2.0 * pitch, h, depth)));
    walls.parts.push_back (makePart ("box-wall-right", "Right wall", VeltraPartShapes::rectangle (0.0, 3.0 * pitch, h, depth)));
    groups.push_back (std::move (walls));
    return groups;
}

// Shapes and bounds are filled in step, one entry for a frame and two for strips. A failure
// returns both empty, so a caller never gets one strip without the other.
VeltraSpacerShapes spacerShapes (const VeltraExportView& view, const VeltraLightboxPlan& plan, bool exact)
{
    VeltraSpacerShapes result;

    if (plan.spacerLayers <= 0)
        return result;

    const auto w = plan.docWidth, h = plan.docHeight;
    const auto outline = backgroundOutline (view);
    auto frame = VeltraPartShapes::rectangle (0.0, 0.0, w, h);

    try
    {
        // The real frame is needed for kind 1, and for strips that must follow a background's
        // outline. Otherwise the plain rectangle gives the strips their exact shape already.
        if (exact && (plan.spacerKind == 1 || ! outline.isEmpty()))
        {
            frame = spacerFrame (w, h, outline, plan.spacerWidth);

            if (frame.isEmpty())
                return {};
        }

        const auto box = frame.getBounds();
        const auto x = (double) box.getX(), y = (double) box.getY();
        const auto bw = (double) box.getWidth(), bh = (double) box.getHeight();

        if (plan.spacerKind == 1)
        {
            result.shapes.push_back (frame);
            result.bounds.push_back ({ x, y, bw, bh });
            return result;
        }

        const bool topBottom = plan.spacerKind == 2;
        // Limited to half the box so the two strips can meet but not overlap: a width of 60 in a
        // box 100 across becomes 50.
        const auto s = std::min (plan.spacerWidth, (topBottom ? bh : bw) / 2.0);
        const juce::Rectangle<double> strips[] {
            topBottom ? juce::Rectangle<double> (x, y, bw, s) : juce::Rectangle<double> (x, y, s, bh),
            topBottom ? juce::Rectangle<double> (x, y + bh - s, bw, s) : juce::Rectangle<double> (x + bw - s, y, s, bh)
        };

        for (const auto& strip : strips)
        {
            auto shape = VeltraPartShapes::rectangle (strip.getX(), strip.getY(), strip.getWidth(), strip.getHeight());

            if (exact && ! outline.isEmpty())
            {
                // Cutting the strip out of the frame makes it follow the outline. Fragments
                // thinner than the sliver limit are dropped, and a strip with nothing left cancels
                // the spacers altogether.
                shape = VeltraSheetGeometry::removeSlivers (VeltraSheetGeometry::intersect (frame, shape), sliverMM);

                if (shape.isEmpty())
                    return {};
            }

            result.shapes.push_back (shape);
            // The full strip is recorded, not the bounds of the clipped shape, so spacerParts can
            // place both strips by their nominal size.
            result.bounds.push_back (strip);
        }
    }
    catch (const std::exception&)
    {
        // A frame that cannot be built means no spacers; the sheet list says they are missing.
        return {};
    }

    return result;
}

std::vector<VeltraPartGroup> spacerParts (const VeltraExportView& view, const VeltraLightboxPlan& plan, bool exact)
{
    const auto shapes = spacerShapes (view, plan, exact);

    if (shapes.isEmpty())
        return {};

    const auto m = plan.spacerLayers;
    auto group = makeGroup (view, "Spacers", spacersOffset);

    if (shapes.shapes.size() == 1)
    {
        // Frames go in a nearly square grid: 5 layers give 3 columns and 2 rows.
        const auto cols = std::max (1, (int) std::ceil (std::sqrt ((double) m)));

        for (int i = 0; i < m; ++i)
        {
            const auto n = juce::String (i + 1);
            group.parts.push_back (makePart ("spacer-" + n, "Spacer " + n,
                                             VeltraPartShapes::moved (shapes.shapes[0], (plan.docWidth + partGapMM) * (i % cols),
                                                    (plan.docHeight + partGapMM) * (i / cols))));
        }
    }
    else
    {
        const bool topBottom = plan.spacerKind == 2;
        const auto& first = shapes.bounds[0];
        const auto pitch = (topBottom ? first.getHeight() : first.getWidth()) + partGapMM;
        const char* sides[2] = { topBottom ? "top" : "left", topBottom ? "bottom" : "right" };

        for (int i = 0; i < m; ++i)
            for (int strip = 0; strip < 2; ++strip)
            {
                // The two sides take turns along one line: 10 mm strips have a pitch of 15, so the
                // second strip of the second spacer lands at (2 * 1 + 1) * 15 = 45. Subtracting
                // the bounds below first takes the strip from its place in the box to the origin.
                const auto slot = (2 * i + strip) * pitch;
                const auto& bounds = shapes.bounds[(size_t) strip];
                const auto dx = (topBottom ? 0.0 : slot) - bounds.getX();
                const auto dy = (topBottom ? slot : 0.0) - bounds.getY();
                const auto n = juce::String (i + 1);
                group.parts.push_back (makePart ("spacer-" + n + "-" + sides[strip], "Spacer " + n + " " + sides[strip],
                                                 VeltraPartShapes::moved (shapes.shapes[(size_t) strip], dx, dy)));
            }
    }

    return { group };
}

std::vector<VeltraPartGroup> backdropParts (const VeltraExportView& view, const VeltraLightboxPlan& plan,
                                            bool exact, double thickness)
{
    if (! plan.hasBackdrop)
        return {};

    const auto t = clampedThickness (thickness);
    const auto w = plan.docWidth, h = plan.docHeight;
    const auto outline = backgroundOutline (view);
    // A backdrop that closes the box also covers the ends of the walls, so it starts at -t and
    // grows by t on every side.
    auto panel = plan.bottomAsBack ? VeltraPartShapes::rectangle (-t, -t, w + 2.0 * t, h + 2.0 * t) : VeltraPartShapes::rectangle (0.0, 0.0, w, h);

    if (exact && ! outline.isEmpty() && ! plan.bottomAsBack)
        panel = outline;

    if (exact && plan.bottomAsBack)
    {
        try
        {
            std::vector<juce::Path> holes;

            // Filling the outline and subtracting the original leaves just its openings. They are
            // cut from the grown rectangle, which keeps its square outer edge whatever shape the
            // background has.
            if (! outline.isEmpty())
                if (auto openings = VeltraSheetGeometry::subtract (VeltraSheetGeometry::fillOpenings (outline), outline);
                    ! openings.isEmpty())
                    holes.push_back (std::move (openings));

            if (plan.lightHole)
                holes.push_back (VeltraPartShapes::moved (cordSlotInPanel (w, h, t), -t, -t));

            if (! holes.empty())
            {
                // Several holes are united first, so an opening that overlaps the cord slot is cut
                // as one area.
                const auto cut = holes.size() == 1 ? holes[0] : VeltraSheetGeometry::unite (holes, {});
                panel = VeltraSheetGeometry::subtract (panel, cut);
            }
        }
        catch (const std::exception&)
        {
            return {};
        }
    }

    if (panel.isEmpty())
        return {};

    auto group = makeGroup (view, "Backdrop", backdropOffset);
    group.parts.push_back (makePart ("backdrop", "Backdrop", panel));
    return { group };
}

std::vector<VeltraPartGroup> jigParts (const VeltraExportView& view, const VeltraLightboxPlan& plan, double thickness)
{
    if (plan.jigLayers <= 0)
        return {};

    const auto t = (float) clampedThickness (thickness);
    const auto a = (float) plan.jigArmWidth, b = (float) plan.jigArmLength;
    const auto cols = std::max (1, (int) std::ceil (std::sqrt ((double) plan.jigLayers)));
    const auto pitch = a + b + partGapMM;
    constexpr float pinDiameter = 2.4f;
    // The pin holes lie midway between -a and -t, the middle of the narrower arm of the stepped
    // layer, so they line up through the whole stack: a = 20 and t = 3 give -11.5. Along the arm
    // they sit 8 mm back from its end.
    const auto pinAcross = -(t + a) / 2.0f, pinAlong = b - 8.0f;

    auto group = makeGroup (view, "Jig", jigOffset);

    for (int i = 0; i < plan.jigLayers; ++i)
    {
        // Only the first layer can be stepped. Its inner corner moves out to (-t, -t), which
        // leaves a recess one thickness wide against the layers stacked on it.
        const bool stepped = i == 0 && plan.jigStep;
        const auto c = stepped ? -t : 0.0f;

        juce::Path layer;
        layer.setUsingNonZeroWinding (false);
        layer.startNewSubPath (-a, -a);
        layer.lineTo (b, -a);
        layer.lineTo (b, c);
        layer.lineTo (c, c);
        layer.lineTo (c, b);
        layer.lineTo (-a, b);
        layer.closeSubPath();
        layer.addEllipse (pinAlong - pinDiameter / 2.0f, pinAcross - pinDiameter / 2.0f, pinDiameter, pinDiameter);
        layer.addEllipse (pinAcross - pinDiameter / 2.0f, pinAlong - pinDiameter / 2.0f, pinDiameter, pinDiameter);

        const auto n = juce::String (i + 1);
        // Adding a brings the outer corner at (-a, -a) to the start of its grid cell. With a = 20
        // and b = 60 the cells are 85 apart.
        group.parts.push_back (makePart ("jig-" + n, stepped ? juce::String ("Jig step (front)") : "Jig " + n,
                                         VeltraPartShapes::moved (layer, (i % cols) * pitch + a, (i / cols) * pitch + a)));
    }

    return { group };
}
