#include "ExportTestProject.h"
#include "SvgTestSupport.h"

#include "export/VeltraBoxAssembly.h"
#include "export/VeltraLightboxPlan.h"
#include "export/VeltraMaterialPacking.h"
#include "export/VeltraSvgExportOptions.h"
#include "export/VeltraSvgWriter.h"

#include <gtest/gtest.h>

TEST (VeltraBottomSheetBack, TheBottomSheetClosesTheBoxOnlyWithoutABackdrop)
{
    // Two plain sheets cut 10 mm in from a 300 x 200 document, 3 mm material: a box face is
    // the outside of the box, 306 mm wide, where a plain sheet is 280 mm.
    struct Case { bool backdrop; bool closes; };
    const Case cases[] { { false, true }, { true, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.backdrop ? "with a backdrop" : "without a backdrop");
        ExportTestProject project;
        auto& bottom = project.addPlainSheet ("L0");
        project.addPlainSheet ("L1");

        VeltraSvgExportOptions o;
        o.box = true;
        o.backdrop = c.backdrop;
        o.bottomAsBack = true;
        o.spacers = 1;
        o.materialMM = 3.0;

        const auto plan = makeLightboxPlan (project, o);
        ASSERT_TRUE (plan.bottomAsBack);
        const auto width = c.closes ? 306.0 : 280.0;

        // The sheets on the material, drawn exactly and as their boxes.
        for (const bool exact : { true, false })
        {
            bool ok = false;
            const auto parts = designSheetParts (project, o, plan, exact, ok);
            ASSERT_TRUE (ok);
            ASSERT_EQ (parts.items.size(), 2u);
            EXPECT_NEAR (parts.items[0].width, width, 0.01) << (exact ? "exact" : "boxes");
        }

        // The back of the box is too big for the usable 296 mm square only as a box face.
        juce::StringArray tooBig;
        for (const auto& entry : plan.tooBig)
            tooBig.add (entry.label);
        EXPECT_EQ (tooBig.contains ("The box back, sheet 1"), c.closes) << tooBig.joinIntoString (", ");

        // The slab of the bottom sheet in the assembled box.
        std::vector<VeltraAssemblyPart> slabs;
        ASSERT_TRUE (sheetAssemblyParts (project, o, plan, slabs));
        ASSERT_EQ (slabs.size(), 2u);
        EXPECT_NEAR (slabs[0].outline.getBounds().getWidth(), width, 0.01);

        // The bottom sheet's cut in the SVG, in its unit square: a box face reaches past it.
        const auto document = buildSvgDocument (project, o, {});
        ASSERT_TRUE (document.error.isEmpty()) << document.error;
        const auto root = SvgTest::parse (document.text);
        ASSERT_NE (root, nullptr);
        const juce::XmlElement* cut = nullptr;

        for (auto* group : SvgTest::allWithTag (*root, "g"))
            if (group->getStringAttribute ("id") == "artwork-" + bottom.getArtworkId())
                cut = group->getChildByName ("path");

        ASSERT_NE (cut, nullptr);
        const auto bounds = juce::Drawable::parseSVGPath (cut->getStringAttribute ("d")).getBounds();
        EXPECT_NEAR (bounds.getWidth() * 300.0, width, 0.1);
    }
}
