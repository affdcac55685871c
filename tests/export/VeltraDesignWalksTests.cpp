/*
 * Checks how an export walks the sheets of a project and which cut colour each one gets. Colours
 * come either from a fixed order or from the sheet's own material, and in the second case they are
 * shifted until a cutting program can tell them apart. The walk tests cover which sheets are
 * listed, which are exported and which build failure is reported. Listing takes in everything,
 * whereas exporting and validation skip hidden groups.
 */
#include "ExportTestProject.h"

#include "export/VeltraDesignWalks.h"
#include "export/VeltraSvgExportOptions.h"

#include <gtest/gtest.h>

namespace
{
    // Drops the alpha and pads to six digits, since blue would otherwise come out as FF instead of
    // 0000FF. Upper case matters, because the reserved list below is compared case-sensitively.
    juce::String hex (juce::Colour c)
    {
        return juce::String::toHexString ((int) (c.getARGB() & 0xffffff)).paddedLeft ('0', 6).toUpperCase();
    }

    // Two colours count as close only when all three channels are within 6 of each other. One
    // channel that differs by 7 is enough to keep them apart.
    bool close (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 6 && std::abs (a.getGreen() - b.getGreen()) <= 6
            && std::abs (a.getBlue() - b.getBlue()) <= 6;
    }
}

TEST (VeltraCutColours, PaletteThenNumbersPastTheReservedColours)
{
    const char* palette[] { "000000", "0000FF", "FF0000", "00A000", "FF00FF", "00A0FF",
                            "FF8000", "8000FF", "808000", "008080", "800000", "804000" };

    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (hex (cutColour (i)), palette[i]) << i;
        EXPECT_EQ (cutColour (i).getAlpha(), 255);
    }

    // Past the palette the colours are plain numbers counted upwards.
    EXPECT_EQ (hex (cutColour (12)), "000002");
    EXPECT_EQ (hex (cutColour (13)), "000003");

    // The palette and the mid grey must not come up again among the numbers. Counting on from
    // 000002 at index 12, index 265 would land on 0000FF, so that value has to be skipped.
    juce::StringArray reserved (palette, 12);
    reserved.add ("808080");
    std::set<juce::uint32> seen;

    for (int i = 12; i <= 5000; ++i)
    {
        const auto c = cutColour (i);
        ASSERT_FALSE (reserved.contains (hex (c))) << i;
        // The insert reports false for a value already present, so this also catches a skip that
        // hands the next index the same colour.
        ASSERT_TRUE (seen.insert (c.getARGB()).second) << i;
    }
}

TEST (VeltraCutColours, IdentityColoursFollowTheDesignOrder)
{
    ExportTestProject project;
    project.addPlainSheet ("A");
    project.addPlainSheet ("B");

    // With default options the sheet's own colour is ignored and the position in the stack
    // decides, lowest sheet first.
    VeltraSvgExportOptions options;
    const auto colours = designCutColours (project, options);
    ASSERT_EQ (colours.size(), 2u);
    EXPECT_EQ (hex (colours[0]), "000000");
    EXPECT_EQ (hex (colours[1]), "0000FF");
}

TEST (VeltraCutColours, MaterialColoursAreNudgedApart)
{
    struct Case { int designs; };

    // Two designs show the first shift exactly; seventy identical ones force the search far beyond
    // the nearest free colours.
    for (auto c : { Case { 2 }, Case { 70 } })
    {
        ExportTestProject project;

        for (int i = 0; i < c.designs; ++i)
            project.addPlainSheet ("S" + juce::String (i)).getDesign().colour = juce::Colour (0xff336699);

        VeltraSvgExportOptions options;
        // Value 1 selects material colours, the mode in which shifting is needed.
        options.colours = 1;
        const auto colours = designCutColours (project, options);
        ASSERT_EQ ((int) colours.size(), c.designs);

        // The first design keeps its colour. The second moves by 8, just clear of the closeness
        // limit of 6: blue 0x99 + 8 = 0xA1.
        EXPECT_EQ (hex (colours[0]), "336699");
        EXPECT_EQ (hex (colours[1]), "3366A1");   // blue + 8

        for (int i = 0; i < c.designs; ++i)
        {
            // The mid grey is reserved, so material colours have to keep clear of it as well.
            EXPECT_FALSE (close (colours[(size_t) i], juce::Colour (0xff808080)));

            // The cut colours that follow the last design belong to the other parts of the box.
            // With 2 designs those are indexes 2 to 6, and no design may look like one of them.
            for (int k = 0; k < 5; ++k)
                EXPECT_FALSE (close (colours[(size_t) i], cutColour (c.designs + k))) << i;

            // Comparing with the earlier designs only is enough to cover each pair once, 2415
            // pairs for 70 designs.
            for (int j = 0; j < i; ++j)
                ASSERT_FALSE (close (colours[(size_t) i], colours[(size_t) j])) << i << " and " << j << " of " << c.designs;
        }
    }
}

// One design makes the reserved colours start at index 1, which is pure blue, so even a lone sheet
// may have to give up its own colour.
TEST (VeltraCutColours, ADesignOnAReservedBoxColourMovesAway)
{
    ExportTestProject project;
    project.addPlainSheet ("A").getDesign().colour = cutColour (1);   // the back panel's colour with one design

    VeltraSvgExportOptions options;
    options.colours = 1;
    const auto colours = designCutColours (project, options);
    ASSERT_EQ (colours.size(), 1u);
    EXPECT_EQ (hex (colours[0]), "0000F7");   // +8 clamps to 255 and stays close; -8 is clear
}

TEST (VeltraCutColours, WoodSheetsShowTheMeanOfTheirPictureTinted)
{
    VeltraDesign d;
    d.colour = juce::Colour (0xff0000ff);
    EXPECT_EQ (hex (designSheetColour (d)), "0000FF");

    d.useWood = true;
    // A picture of a single colour has that colour as its mean, so the result can be checked
    // exactly.
    d.woodImage = juce::Image (juce::Image::ARGB, 96, 96, true);
    d.woodImage.clear (d.woodImage.getBounds(), juce::Colour (0xffc08040));
    // No tint shows the wood alone; full tint shows the flat colour alone.
    d.tintStrength = 0.0f;
    EXPECT_EQ (hex (designSheetColour (d)), "C08040");

    d.tintStrength = 2.0f;   // held to 1: the flat colour
    EXPECT_EQ (hex (designSheetColour (d)), "0000FF");

    // A fully transparent picture has no colour to average, so the flat colour is used even with
    // the tint at zero.
    d.woodImage.clear (d.woodImage.getBounds(), juce::Colours::transparentBlack);
    d.tintStrength = 0.0f;
    EXPECT_EQ (hex (designSheetColour (d)), "0000FF");
}

TEST (VeltraDesignWalks, HiddenGroupsHideTheirSheetsFromExportAndValidation)
{
    ExportTestProject project;
    project.addPlainSheet ("Bottom");
    auto& group = project.addImageGroup ("Group");
    auto& inside = project.addPlainSheet ("Inside", &group);
    // An empty path and no stored error: this sheet is left out of the export but is not reported
    // as a failure.
    auto& failed = project.addSheet ("Failed", {});
    // The error is stored on the sheet inside the group, so hiding the group decides whether
    // validation sees it.
    ExportTestProject::storeSheetError (inside, "Unable to combine sheet paths.");
    group.setVisible (false);

    // These two lists ignore visibility and empty paths, so the hidden and the empty sheet are
    // both still in them.
    EXPECT_EQ (allDesignLayers (project).size(), 3u);
    EXPECT_EQ (allDesignIDs (project), juce::StringArray ({ "id-Bottom", "id-Inside", "id-Failed" }));

    const auto sheets = exportedSheets (project);
    ASSERT_EQ (sheets.size(), 1u);   // the hidden group's sheet and the empty one are left out
    EXPECT_EQ (sheets[0]->getLayerName(), "Bottom");
    EXPECT_EQ (VeltraSvgExporter::validationError (project), "");

    group.setVisible (true);
    // Inside is back in the export list despite its error. Stopping a failed sheet is left to
    // validation, not to this walk.
    EXPECT_EQ (exportedSheets (project).size(), 2u);
    EXPECT_EQ (VeltraSvgExporter::validationError (project),
               "The design sheet \"Inside\" could not build. Review it in Edit Sheet.");
    juce::ignoreUnused (failed);
}

TEST (VeltraDesignWalks, TheLowestFailingSheetIsNamed)
{
    ExportTestProject project;
    project.addPlainSheet ("Ground");
    // Sky and Stars carry the same error, so only the order from the bottom up can decide which
    // name is reported.
    ExportTestProject::storeSheetError (project.addPlainSheet ("Sky"), "Unable to combine sheet paths.");
    ExportTestProject::storeSheetError (project.addPlainSheet ("Stars"), "Unable to combine sheet paths.");

    EXPECT_EQ (VeltraSvgExporter::validationError (project),
               "The design sheet \"Sky\" could not build. Review it in Edit Sheet.");
}

TEST (VeltraDesignWalks, AFailingTextSheetIsReported)
{
    ExportTestProject project;
    auto& text = project.addTextSheet ("T");
    // The sheet is valid before the damage, so the later message can only come from the changed
    // placement.
    EXPECT_EQ (VeltraSvgExporter::validationError (project), "");

    // A placement gone bad (as a damaged project can hold) makes the text sheet's build
    // throw; validation reports it instead of letting the throw escape.
    ASSERT_FALSE (text.placementItems().empty());
    text.placementItems()[0]->scale = KvPoint::at (std::numeric_limits<float>::quiet_NaN(), 1.0f);
    // Shows that the build really throws; otherwise the check after it would prove nothing about
    // catching.
    EXPECT_THROW (text.cutPath(), std::exception);

    EXPECT_EQ (VeltraSvgExporter::validationError (project),
               "The text sheet \"T\" could not build. Review it in Sheet & Openings.");
}

TEST (VeltraDesignWalks, NoStackGivesEmptyAnswers)
{
    // A view with no layer stack at all, as opposed to an empty one. Every walk has to test the
    // pointer before using it and answer with an empty result.
    struct NoProject : VeltraExportView
    {
        LayerManager* layerStack() const override { return nullptr; }
        double documentWidthMM() const override { return 0; }
        double documentHeightMM() const override { return 0; }
        int displayUnit() const override { return 0; }
        const KvImageRgbaBytes* workingImage() const override { return nullptr; }
        juce::PropertySet* settings() const override { return nullptr; }
    } none;

    EXPECT_TRUE (allDesignLayers (none).empty());
    EXPECT_TRUE (exportedSheets (none).empty());
    EXPECT_TRUE (VeltraSvgExporter::validationError (none).isEmpty());
    EXPECT_TRUE (designCutColours (none, {}).empty());
}
