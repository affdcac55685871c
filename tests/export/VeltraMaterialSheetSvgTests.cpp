/*
 * Checks the SVG written for material sheets and craft pages by comparing element order,
 * attributes, path coordinates and rendered pixels with fixed values. In the longest test a
 * project and its options become a plan, the plan becomes groups and items, packing turns the
 * items into placements, and the writer joins groups, items and placements into one document.
 * Pieces name their group by index, so lists that are merged must be renumbered before they reach
 * the writer. Other tests build groups by hand or check the file names of the pages.
 */
#include "ExportTestProject.h"
#include "SvgTestSupport.h"

#include "export/VeltraBoxParts.h"
#include "export/VeltraDesignWalks.h"
#include "export/VeltraMaterialSheetSvg.h"
#include "export/VeltraSvgExportOptions.h"

#include <gtest/gtest.h>

namespace
{
    // ASSERT cannot be used in a function that returns a value, so a complaint from xmllint is
    // only recorded and parsing still goes on.
    std::unique_ptr<juce::XmlElement> checked (const juce::String& text)
    {
        EXPECT_EQ (SvgTest::xmllintComplaints (text), "");
        return SvgTest::parse (text);
    }
}

TEST (VeltraMaterialSheetSvg, LayersAndPathIdsOfTheBoxParts)
{
    ExportTestProject project (100.0, 60.0);
    project.addPlainSheet ("A");
    // The second rectangle is the engraving and lies inside the outline. It gives "sheet-2" a
    // second path, while plain sheet "A" has one.
    project.addSheet ("Top", ExportTest::rectangle (10, 10, 80, 40), ExportTest::rectangle (20, 20, 5, 5));

    VeltraSvgExportOptions options;
    options.box = options.backdrop = options.jig = true;
    options.spacers = 2;
    options.materialPreset = 6;
    options.materialWidthMM = options.materialHeightMM = 2000;
    const auto plan = makeLightboxPlan (project, options);

    bool ok = false;
    auto groups = planPartGroups (project, options, plan, true, ok);
    ASSERT_TRUE (ok);
    auto designs = designSheetParts (project, options, plan, true, ok);
    ASSERT_TRUE (ok);

    // Design sheets and box parts on one large piece, in one list of groups.
    const auto offset = (int) designs.groups.size();
    auto items = designs.items;
    auto partItems = nestPartGroups (groups, plan);

    // The box pieces count their groups from 0 in their own list, which is about to follow the
    // design groups. With two designs the offset is 2, so the back panel moves from group 0 to 2
    // and the walls from 1 to 3. Unshifted, they would be drawn in the layers of the designs.
    for (auto& item : partItems)
        for (auto& piece : item.pieces)
            piece.group += offset;

    items.insert (items.end(), partItems.begin(), partItems.end());
    auto allGroups = designs.groups;
    allGroups.insert (allGroups.end(), groups.begin(), groups.end());

    const auto sheets = packOnMaterial (items, true, 2000, 2000);
    // Only sheets[0] is written below, so the full lists of labels and ids can match only if
    // everything fits on one sheet.
    ASSERT_EQ (sheets.size(), 1u);
    const auto root = checked (materialSheetSvg (allGroups, items, sheets[0], 0));
    ASSERT_NE (root, nullptr);

    juce::StringArray labels;

    for (auto* layer : root->getChildIterator())
    {
        EXPECT_FALSE (layer->hasAttribute ("id"));
        EXPECT_EQ (layer->getStringAttribute ("inkscape:groupmode"), "layer");
        labels.add (layer->getStringAttribute ("inkscape:label"));
    }

    EXPECT_EQ (labels, juce::StringArray ({ "Sheet 1 - A", "Sheet 2 - Top", "Back panel", "Walls", "Spacers", "Backdrop", "Jig" }));

    juce::StringArray ids;

    for (auto* path : SvgTest::allWithTag (*root, "path"))
        ids.add (path->getStringAttribute ("id"));

    for (auto id : { "sheet-1", "sheet-2", "sheet-2-engraving", "box-back", "box-wall-top", "box-wall-right", "spacer-1-top",
                     "spacer-1-bottom", "spacer-2-top", "backdrop", "jig-1", "jig-13" })
        EXPECT_TRUE (ids.contains (id)) << id;

    // Paths come in layer order: sheet-1 is 0, sheet-2 is 1, and its engraving follows its outline
    // as 2.
    auto* engraving = SvgTest::allWithTag (*root, "path")[2];
    EXPECT_EQ (engraving->getStringAttribute ("id"), "sheet-2-engraving");
    EXPECT_EQ (SvgTest::attributeNames (*engraving), juce::StringArray ({ "id", "d", "fill-rule", "fill", "data-engrave" }));
    EXPECT_EQ (engraving->getStringAttribute ("fill"), "#808080");

    // The back panel takes index 3, which leaves 4 for the first wall. Counted from 0, the walls
    // are group 3, which is n + 1 for n = 2.
    auto* wall = SvgTest::allWithTag (*root, "path")[4];
    EXPECT_EQ (SvgTest::attributeNames (*wall), juce::StringArray ({ "id", "inkscape:label", "d", "fill-rule", "fill" }));
    EXPECT_EQ (wall->getStringAttribute ("fill"), "#00A000");   // walls: n + 1 with two designs
}

TEST (VeltraMaterialSheetSvg, TurnedPlacementsAndInches)
{
    VeltraPartGroup group { "Sheet 1 - A", juce::Colour (0xff0000ff), {} };
    VeltraNestItem item;
    item.width = 200;
    item.height = 90;
    // The line runs between opposite corners, so a turn in the wrong direction would swap its end
    // points.
    juce::Path corner;
    corner.startNewSubPath (0, 0);
    corner.lineTo (200, 90);
    item.pieces.push_back ({ 0, "sheet-1", "A", corner, {} });

    VeltraMaterialSheet sheet;
    sheet.width = sheet.height = 300;
    // The item is turned a quarter and set 2 mm in from both edges: (x, y) lands on (2 + 90 - y, 2
    // + x). So (0, 0) becomes (92, 2) and (200, 90) becomes (2, 202).
    sheet.placements.push_back ({ 0, 2, 2, true });

    const auto mm = checked (materialSheetSvg ({ group }, { item }, sheet, 0));
    ASSERT_NE (mm, nullptr);
    EXPECT_EQ (mm->getStringAttribute ("viewBox"), "0 0 300 300");
    auto* path = SvgTest::allWithTag (*mm, "path")[0];
    EXPECT_EQ (path->getStringAttribute ("d"), "M 92.000000 2.000000 L 2.000000 202.000000");
    EXPECT_EQ (path->getStringAttribute ("fill"), "#0000FF");

    // Unit 1 divides by 25.4, in the path as well as in the page size: 300 gives 11.811024, 92
    // gives 3.622047 and 202 gives 7.952756.
    const auto inches = checked (materialSheetSvg ({ group }, { item }, sheet, 1));
    ASSERT_NE (inches, nullptr);
    EXPECT_EQ (inches->getStringAttribute ("width"), "11.811024in");
    EXPECT_EQ (inches->getStringAttribute ("height"), "11.811024in");
    EXPECT_EQ (SvgTest::allWithTag (*inches, "path")[0]->getStringAttribute ("d"),
               "M 3.622047 0.078740 L 0.078740 7.952756");
}

TEST (VeltraMaterialSheetSvg, CraftPagesKeepDocumentCoordinatesAndRenderAtTrueSize)
{
    VeltraPartGroup cut { "Cut line", juce::Colour (0xff000000), {} };
    cut.parts.push_back ({ "cut", "Square", ExportTest::rectangle (20, 20, 10, 10), {} });
    // A group without parts still gets its layer, only with no children.
    VeltraPartGroup empty { "Nothing", juce::Colour (0xff0000ff), {} };

    const auto page = craftSvgDocument ({ cut, empty }, 0, { 0, 0, 100, 100 });
    const auto root = checked (page);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getNumChildElements(), 2);
    EXPECT_EQ (root->getChildElement (1)->getNumChildElements(), 0);

    // At ten pixels per millimetre the square from 20 to 30 mm covers pixels 200 to 299.
    const auto image = SvgTest::render (page, 10.0);
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getWidth(), 1000);

    for (int at : { 200, 250, 299 })
        EXPECT_GT (image.getPixelAt (at, at).getAlpha(), 200) << at;

    // Pixels 199 and 300 are left unchecked, because smoothing may tint the ones next to an edge.
    for (int at : { 198, 301 })
        EXPECT_EQ (image.getPixelAt (at, 250).getAlpha(), 0) << at;

    EXPECT_EQ (checked (craftSvgDocument ({ cut }, 0, { 10, 20, 100, 50 }))->getStringAttribute ("viewBox"), "10 20 100 50");
}

TEST (VeltraMaterialSheetSvg, HostileNamesStayWellFormed)
{
    // U+0001, U+001B and U+FFFF are not allowed in XML 1.0 even when escaped, so they have to be
    // dropped, while < and & only need escaping. "B" is a separate literal because "\x1bB" would
    // be read as one longer hex escape.
    const juce::String hostile = juce::String ("A\x01<&") + juce::String::charToString ((juce::juce_wchar) 0xffff) + "\x1b" + "B";
    VeltraPartGroup group { hostile, juce::Colour (0xff000000), {} };
    group.parts.push_back ({ hostile, hostile, ExportTest::rectangle (20, 20, 10, 10), ExportTest::rectangle (22, 22, 2, 2) });

    const auto page = craftSvgDocument ({ group }, 0, { 0, 0, 100, 100 });
    const auto root = checked (page);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("inkscape:label"), "A<&B");
    EXPECT_EQ (SvgTest::allWithTag (*root, "path")[1]->getStringAttribute ("inkscape:label"), "A<&B engraving");
    EXPECT_TRUE (SvgTest::render (page, 1.0).isValid());
}

TEST (VeltraMaterialSheetSvg, CraftFileNames)
{
    struct Case { juce::String sheetName; juce::String expected; };
    // Characters unfit for file names and control characters are removed, then outer spaces. A
    // name with nothing usable left, or made of dots alone, falls back to "Sheet".
    const Case cases[] {
        { "A/B: C?", "Proj Sheet 2 - AB C.svg" },
        { "", "Proj Sheet 2 - Sheet.svg" },
        { "..", "Proj Sheet 2 - Sheet.svg" },
        { ".", "Proj Sheet 2 - Sheet.svg" },
        { juce::String ("Sky\x01\x7f") + juce::String::charToString ((juce::juce_wchar) 0x85) + " ", "Proj Sheet 2 - Sky.svg" },
        { "  Sky  ", "Proj Sheet 2 - Sky.svg" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (craftSheetFileName ("Proj", 2, c.sheetName), c.expected) << c.sheetName;

    // Long names are cut to 255 bytes on a character boundary, keeping ".svg".
    const auto wide = juce::String::charToString ((juce::juce_wchar) 0x20ac);   // three bytes
    juce::String longName;

    for (int i = 0; i < 100; ++i)
        longName << wide;

    const auto base = juce::String::repeatedString ("b", 200);
    // The base and " Sheet 1 - " take 211 bytes and ".svg" takes 4, which leaves 40. Thirteen
    // three-byte characters fit in that, for 254 bytes in all. Cutting whole characters wastes at
    // most two bytes, hence the lower bound of 253.
    const auto name = craftSheetFileName (base, 1, longName);
    EXPECT_LE ((int) name.getNumBytesAsUTF8(), 255);
    EXPECT_GE ((int) name.getNumBytesAsUTF8(), 253);
    EXPECT_TRUE (name.endsWith (".svg"));
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (name.toRawUTF8(), (int) name.getNumBytesAsUTF8()));

    // 251 + 4 is exactly 255 and stays whole; 252 + 4 is one too many, so the stem loses a
    // character and the extension stays.
    EXPECT_EQ (VeltraExportFileNames::cappedFileName (juce::String::repeatedString ("x", 251), ".svg").length(), 255);
    EXPECT_EQ (VeltraExportFileNames::cappedFileName (juce::String::repeatedString ("x", 252), ".svg").length(), 255);
    EXPECT_EQ (singleGroupList ({ "One", {}, {} }).size(), 1u);
}
