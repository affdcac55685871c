/*
 * Checks the flat parts cut for a box: back panel, walls, spacers, backdrop, cord slot and jig,
 * with their ids, names, colours and places. The tests share one path: a project gets plain
 * sheets, makeLightboxPlan turns project and options into a plan, and the plan goes to the
 * function that builds the parts. Since most builders take the plan and not the options, a changed
 * option needs a new plan. Some tests edit a copy of the plan instead, to force a width or a layer
 * count.
 */
#include "ExportTestProject.h"

#include "export/VeltraBoxParts.h"
#include "export/VeltraDesignWalks.h"
#include "export/VeltraSvgExportOptions.h"

#include <gtest/gtest.h>

namespace
{
    // A box with a backdrop. Spacer kind 1 gives whole frames, 2 strips along top and bottom, 3
    // strips along left and right.
    VeltraSvgExportOptions boxed (int spacers = 1)
    {
        VeltraSvgExportOptions o;
        o.box = o.backdrop = true;
        o.spacers = spacers;
        return o;
    }

    VeltraLightboxPlan planOf (ExportTestProject& project, const VeltraSvgExportOptions& o)
    {
        return makeLightboxPlan (project, o);
    }

    juce::Rectangle<float> boundsOf (const VeltraCutPart& part) { return part.outline.getBounds(); }

    // The tolerance of 1e-3 absorbs the rounding of float coordinates but still shows a shift of a
    // hundredth of a millimetre.
    void expectRect (juce::Rectangle<float> actual, double x, double y, double w, double h, const juce::String& what)
    {
        EXPECT_NEAR (actual.getX(), x, 1e-3) << what;
        EXPECT_NEAR (actual.getY(), y, 1e-3) << what;
        EXPECT_NEAR (actual.getWidth(), w, 1e-3) << what;
        EXPECT_NEAR (actual.getHeight(), h, 1e-3) << what;
    }

    void addSheets (ExportTestProject& project, int count)
    {
        for (int i = 0; i < count; ++i)
            project.addPlainSheet ("L" + juce::String (i));
    }
}

TEST (VeltraBoxParts, CordSlotSizeAndPlace)
{
    // Slot corners in document coordinates. In the 300 x 200 case the slot is 18 x 10, centred at
    // x 150, and ends at 193, which is 7 above the document's lower edge and 10 above the panel's.
    // The low rule gives 40 - 7 = 33 as the lower edge at height 40; at 39.9 the slot is centred
    // instead, 19.95 - 5 = 14.95.
    struct Case { double w, h; double x1, y1, x2, y2; };
    const Case cases[] {
        { 300, 200, 141, 183, 159, 193 },         // low in the back, a USB plug's size
        { 300, 30, 141, 10, 159, 20 },            // short box: centred at y 18 of the panel
        { 20, 200, 4, 183, 16, 193 },             // narrow box: 12 wide
        { 300, 40, 141, 23, 159, 33 },            // at 40 mm high the low rule starts
        { 300, 39.9, 141, 14.95, 159, 24.95 },     // one step below it stays centred
    };

    for (const auto& c : cases)
    {
        ExportTestProject project (c.w, c.h);
        addSheets (project, 1);
        const auto plan = planOf (project, boxed());
        const auto slot = lightHolePath (plan, boxed());
        expectRect (slot.getBounds(), c.x1, c.y1, c.x2 - c.x1, c.y2 - c.y1, juce::String (c.w) + " x " + juce::String (c.h));
        // A stadium: its ends are round, so the corner of its box lies outside.
        EXPECT_FALSE (slot.contains ((float) c.x1 + 0.2f, (float) c.y1 + 0.2f));
    }

    ExportTestProject project;
    addSheets (project, 1);
    auto noHole = boxed();
    noHole.lightHole = false;
    EXPECT_TRUE (lightHolePath (planOf (project, noHole), noHole).isEmpty());
}

TEST (VeltraBoxParts, BackPanelAndWallsWithTheirIdsNamesAndColours)
{
    ExportTestProject project;
    addSheets (project, 3);
    const auto o = boxed();
    const auto plan = planOf (project, o);
    const auto groups = boxWallParts (project, true, plan, 3.0);
    const auto spacers = spacerParts (project, plan, false);
    const auto backdrop = backdropParts (project, plan, false, 3.0);

    // jigParts gets no options, so the wish for a jig has to reach it through a plan made with the
    // flag set.
    auto withJig = o;
    withJig.jig = true;
    const auto jig = jigParts (project, planOf (project, withJig), 3.0);

    ASSERT_EQ (groups.size(), 2u);
    ASSERT_EQ (spacers.size(), 1u);
    ASSERT_EQ (backdrop.size(), 1u);
    ASSERT_EQ (jig.size(), 1u);

    // The entries point into the groups above, so those vectors must stay alive and unchanged
    // while the table is in use.
    struct Expected { const VeltraPartGroup* group; const char* label; int colour; std::vector<const char*> ids, names; };
    const Expected expected[] {
        { &groups[0], "Back panel", 3, { "box-back" }, { "Back panel" } },
        { &groups[1], "Walls", 4, { "box-wall-top", "box-wall-bottom", "box-wall-left", "box-wall-right" },
          { "Top wall", "Bottom wall", "Left wall", "Right wall" } },
        { &spacers[0], "Spacers", 5, { "spacer-1", "spacer-2", "spacer-3" }, { "Spacer 1", "Spacer 2", "Spacer 3" } },
        { &backdrop[0], "Backdrop", 6, { "backdrop" }, { "Backdrop" } },
        { &jig[0], "Jig", 7, { "jig-1", "jig-2" }, { "Jig step (front)", "Jig 2" } },
    };

    for (const auto& e : expected)
    {
        EXPECT_EQ (e.group->label, e.label);
        EXPECT_EQ (e.group->cutColour, cutColour (e.colour)) << e.label;
        // At least, not exactly: the jig has more layers than the two listed here. The check also
        // guards the indexing below.
        ASSERT_GE (e.group->parts.size(), e.ids.size());

        for (size_t i = 0; i < e.ids.size(); ++i)
        {
            EXPECT_EQ (e.group->parts[i].id, e.ids[i]);
            EXPECT_EQ (e.group->parts[i].name, e.names[i]);
            EXPECT_TRUE (e.group->parts[i].engraving.isEmpty());
        }
    }

    // Walls: the box depth long, one column with 5 mm gaps; the sides fit between top and bottom.
    const auto d = plan.boxDepth;
    expectRect (boundsOf (groups[1].parts[0]), 0, 0, 306, d, "top");
    expectRect (boundsOf (groups[1].parts[1]), 0, d + 5, 306, d, "bottom");
    expectRect (boundsOf (groups[1].parts[2]), 0, 2 * (d + 5), 200, d, "left");
    expectRect (boundsOf (groups[1].parts[3]), 0, 3 * (d + 5), 200, d, "right");

    // The back panel holds the cord slot as a hole.
    const auto& back = groups[0].parts[0].outline;
    // The panel is laid out from 0, 0 and not from -3, -3, so document points move by the
    // thickness: the middle of the slot, 150, 188 in the document, is at 153, 191 here.
    expectRect (back.getBounds(), 0, 0, 306, 206, "back");
    EXPECT_FALSE (back.contains (153.0f, 191.0f));
    EXPECT_TRUE (back.contains (153.0f, 100.0f));
}

TEST (VeltraBoxParts, ClosingWithTheBottomLayerDropsTheBackPanel)
{
    ExportTestProject project;
    addSheets (project, 3);
    auto o = boxed();
    // With a backdrop in the box it is the backdrop that closes it, so the back panel falls away
    // and the walls are the one group left.
    o.bottomAsBack = true;
    const auto groups = boxWallParts (project, true, planOf (project, o), 3.0);
    ASSERT_EQ (groups.size(), 1u);
    EXPECT_EQ (groups[0].label, "Walls");
    EXPECT_TRUE (boxWallParts (project, false, planOf (project, o), 3.0).empty());

    // The closing backdrop takes the outside size with the cord slot cut out.
    const auto backdrop = backdropParts (project, planOf (project, o), true, 3.0);
    ASSERT_EQ (backdrop.size(), 1u);
    // Unlike the back panel, this part keeps document coordinates: it starts at -3, and the slot's
    // middle is tested at 150, 188.
    expectRect (boundsOf (backdrop[0].parts[0]), -3, -3, 306, 206, "closing backdrop");
    EXPECT_FALSE (backdrop[0].parts[0].outline.contains (150.0f, 188.0f));
}

TEST (VeltraBoxParts, SpacerLayouts)
{
    // last is the place of the final part, with gaps of 5. Frame 5 is in column 1, row 1 counted
    // from zero, so at 300 + 5, 200 + 5. The fourth strip of 6 lies at 3 * (6 + 5) = 33, downwards
    // for top and bottom strips and across for left and right ones. With strips halved to 3 the
    // second lies at 3 + 5 = 8.
    struct Case { int sheets; int kind; double w, h; double width; std::vector<juce::String> ids; juce::Rectangle<float> last; };
    const Case cases[] {
        // Five frames in three columns: 4 and 5 on the second row.
        { 5, 1, 300, 200, 6, { "spacer-1", "spacer-2", "spacer-3", "spacer-4", "spacer-5" }, { 305, 205, 300, 200 } },
        { 2, 2, 300, 200, 6, { "spacer-1-top", "spacer-1-bottom", "spacer-2-top", "spacer-2-bottom" }, { 0, 33, 300, 6 } },
        { 2, 3, 300, 200, 6, { "spacer-1-left", "spacer-1-right", "spacer-2-left", "spacer-2-right" }, { 33, 0, 6, 200 } },
        // A 6 mm high document: the strips are half of it.
        { 1, 2, 300, 6, 6, { "spacer-1-top", "spacer-1-bottom" }, { 0, 8, 300, 3 } },
    };

    for (const auto& c : cases)
    {
        ExportTestProject project (c.w, c.h);
        addSheets (project, c.sheets);
        auto plan = planOf (project, boxed (c.kind));
        // Replaces the width the plan came with, so the expected rectangles rest on the table
        // alone.
        plan.spacerWidth = c.width;
        const auto groups = spacerParts (project, plan, false);
        ASSERT_EQ (groups.size(), 1u);
        ASSERT_EQ (groups[0].parts.size(), c.ids.size());

        for (size_t i = 0; i < c.ids.size(); ++i)
            EXPECT_EQ (groups[0].parts[i].id, c.ids[i]);

        expectRect (boundsOf (groups[0].parts.back()), c.last.getX(), c.last.getY(), c.last.getWidth(), c.last.getHeight(), c.ids.back());
    }
}

TEST (VeltraBoxParts, ExactFrameSpacersAreARingInsideTheDocument)
{
    ExportTestProject project;
    addSheets (project, 2);
    auto plan = planOf (project, boxed());
    plan.spacerWidth = 6.0;
    const auto shapes = spacerShapes (project, plan, true);
    ASSERT_EQ (shapes.shapes.size(), 1u);
    // With a width of 6, x = 3 is in the middle of the left bar, 150 in the opening and 7 just
    // past the bar's inner edge.
    EXPECT_TRUE (shapes.shapes[0].contains (3.0f, 100.0f));
    EXPECT_FALSE (shapes.shapes[0].contains (150.0f, 100.0f));
    EXPECT_FALSE (shapes.shapes[0].contains (7.0f, 100.0f));

    // Both functions go by the plan's layer count; at 0 they return nothing, although the plan
    // still holds a spacer width.
    auto none = plan;
    none.spacerLayers = 0;
    EXPECT_TRUE (spacerShapes (project, none, true).isEmpty());
    EXPECT_TRUE (spacerParts (project, none, true).empty());
}

TEST (VeltraBoxParts, JigLayersGridAndPins)
{
    ExportTestProject project;
    addSheets (project, 3);
    auto o = boxed();
    o.jig = true;
    const auto plan = planOf (project, o);
    ASSERT_EQ (plan.jigLayers, 13);

    const auto groups = jigParts (project, plan, 3.0);
    ASSERT_EQ (groups.size(), 1u);
    const auto& layers = groups[0].parts;
    ASSERT_EQ (layers.size(), 13u);
    EXPECT_EQ (layers[0].name, "Jig step (front)");
    EXPECT_EQ (layers[1].name, "Jig 2");
    EXPECT_EQ (layers[12].id, "jig-13");

    // A layer is a square of 12 + 80 = 92, and the gap of 5 makes the step from one to the next
    // 97. Index 3 therefore starts at 291, 0, and index 12 at column 0, row 3, which is 0, 291.
    const auto a = 12.0, b = 80.0, q = a + b + 5.0;
    expectRect (boundsOf (layers[0]), 0, 0, a + b, a + b, "layer 1");
    expectRect (boundsOf (layers[3]), 3 * q, 0, a + b, a + b, "layer 4");   // four columns
    expectRect (boundsOf (layers[12]), 0, 3 * q, a + b, a + b, "layer 13"); // alone on the fourth row

    // The stepped layer's inner edges stand back by one thickness; the others meet the corner.
    const auto corner = (float) a;
    // The step moves the inner edge from 12 to 12 - 3 = 9, so 11 is open and 8 is solid. In the
    // second layer the edge stays at 12: 13 is open and 11 solid.
    EXPECT_FALSE (layers[0].outline.contains (corner - 1.0f, corner + 40.0f));
    EXPECT_TRUE (layers[0].outline.contains (corner - 4.0f, corner + 40.0f));
    EXPECT_FALSE (layers[1].outline.contains ((float) q + corner + 1.0f, corner + 40.0f));
    EXPECT_TRUE (layers[1].outline.contains ((float) q + corner - 1.0f, corner + 40.0f));

    // Pin holes of 2.4 at (B - 8, -(t + A) / 2) from the inner corner, on every layer.
    for (int i : { 0, 5 })
    {
        // ox, oy is the inner corner of layer i. For i = 5, column 1 and row 1, it is 97 + 12 =
        // 109 both ways, and the hole's centre is at 109 + 72 = 181, 109 - 7.5 = 101.5.
        const auto ox = (float) ((i % 4) * q + a), oy = (float) ((i / 4) * q + a);
        const auto px = ox + (float) (b - 8.0), py = oy - 7.5f;
        EXPECT_FALSE (layers[(size_t) i].outline.contains (px, py)) << i;
        // The second hole mirrors the first across the corner's diagonal: the offsets 72 and -7.5
        // change places.
        EXPECT_FALSE (layers[(size_t) i].outline.contains (py - oy + ox, px - ox + oy)) << i;
        // The hole's radius is 1.2, so 1.5 beside its centre the layer is solid again.
        EXPECT_TRUE (layers[(size_t) i].outline.contains (px + 1.5f, py)) << i;
    }
}

TEST (VeltraBoxParts, NothingToBuildGivesNoGroups)
{
    ExportTestProject project;
    // A plan made from a project without sheets may still be passed on; the builders answer with
    // no groups, although box and backdrop are switched on.
    const auto plan = planOf (project, boxed());
    EXPECT_TRUE (boxWallParts (project, true, plan, 3.0).empty());
    EXPECT_TRUE (backdropParts (project, plan, true, 3.0).empty());
    EXPECT_TRUE (jigParts (project, plan, 3.0).empty());
}
