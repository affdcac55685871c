/*
 * Checks the short summary shown for a craft export, along with the helpers behind its numbers:
 * the print outline, the shadow box frame and the LED base. The summary takes its sizes from an
 * export stack, which these tests fill in by hand, and needs the project for the display unit.
 * Sentences depend on style, layer count and options, and size warnings are added on lines of
 * their own at the end. Many expectations are therefore exact strings, while the rest look only at
 * the start or end.
 */
#include "ExportTestProject.h"

#include "export/VeltraCraftSummary.h"
#include "export/VeltraExportNames.h"
#include "export/VeltraLedBase.h"
#include "export/VeltraSvgExportOptions.h"

#include <gtest/gtest.h>

namespace
{
    // The outline fills the whole page, so the expected print or panel size is simply the size
    // passed in, plus the border where there is one.
    VeltraExportStack plainStack (double w, double h, bool background = false)
    {
        VeltraExportStack stack;
        stack.docWidth = w;
        stack.docHeight = h;
        stack.backgroundShape = ExportTest::rectangle (0, 0, w, h);
        stack.hasBackground = background;
        return stack;
    }

    VeltraSvgExportOptions styled (int style, double border = 3.0)
    {
        VeltraSvgExportOptions o;
        o.style = style;
        o.borderMM = border;
        return o;
    }

    // The warnings start with their own line break, so they can be matched with endsWith or joined
    // straight onto an expected sentence.
    const juce::String printThenCutLine = "\nLarger than Cricut Print Then Cut's 6.75 x 9.25 in: scale it down in Design Space, "
                                          "or print and cut it by hand.";
    const juce::String matLine = "\nLarger than a 12 x 12 in mat cuts (11.5 in): use a 12 x 24 in mat or scale it down.";
}

TEST (VeltraCraftSummary, StickerPrintSizeIncludesTheBorder)
{
    ExportTestProject project (100, 150);
    // The border lies on both sides of the page: 100 + 2 x 3 = 106 and 150 + 2 x 3 = 156.
    const auto text = craftSummary (project, plainStack (100, 150), styled (VeltraSvgExportOptions::styleSticker, 3.0), 1);
    EXPECT_EQ (text, "Prints 106.0 mm x 156.0 mm at 300 DPI with a 3.0 mm white border, transparent outside its cut line, "
                     "plus the cut line as an SVG.");

    // Under 0.05 mm the border vanishes from the size as well as from the wording, so the two
    // cannot disagree.
    const auto thin = craftSummary (project, plainStack (100, 150), styled (VeltraSvgExportOptions::styleSticker, 0.04), 1);
    EXPECT_EQ (thin, "Prints 100.0 mm x 150.0 mm at 300 DPI, transparent outside its cut line, plus the cut line as an SVG.");

    const auto atLimit = craftSummary (project, plainStack (100, 150), styled (VeltraSvgExportOptions::styleSticker, 0.05), 1);
    EXPECT_TRUE (atLimit.contains ("with a 0.1 mm white border")) << atLimit;

    // Unit 1 is inches, shown to two decimals. The stack is still in millimetres: 25.4 mm reads as
    // 1.00 in. The layer count of 0 does not matter to a printed style.
    project.unit = 1;
    const auto inches = craftSummary (project, plainStack (25.4, 50.8), styled (VeltraSvgExportOptions::styleMagnet, 0.0), 0);
    EXPECT_TRUE (inches.startsWith ("Prints 1.00 in x 2.00 in at 300 DPI,")) << inches;
}

TEST (VeltraCraftSummary, PrintThenCutLimitCountsTheBorderEitherWayRound)
{
    struct Case { double w, h, border; bool warned; };
    // The limit is 171.45 x 234.95 mm in either orientation. 170 x 234 fits bare, but a 1 mm
    // border makes it 172 x 236, which does not. The last two rows lie on the limit and 0.01 mm
    // past it.
    const Case cases[] {
        { 180, 240, 0, true },
        { 170, 234, 0, false },
        { 234, 170, 0, false },
        { 170, 234, 1, true },
        { 171.45, 234.95, 0, false },
        { 171.46, 234.95, 0, true },
    };

    ExportTestProject project;
    for (const auto& c : cases)
    {
        const auto text = craftSummary (project, plainStack (c.w, c.h), styled (VeltraSvgExportOptions::styleSticker, c.border), 2);
        EXPECT_EQ (text.endsWith (printThenCutLine), c.warned) << c.w << " x " << c.h << " border " << c.border;
    }
}

TEST (VeltraCraftSummary, OnlyAMirroredWindowClingSaysSo)
{
    ExportTestProject project;
    const juce::String mirrored = " Mirrored, to read through the glass.";

    auto cling = styled (VeltraSvgExportOptions::styleWindowCling);
    cling.mirrorCling = true;
    EXPECT_TRUE (craftSummary (project, plainStack (100, 100), cling, 1).endsWith (mirrored));

    // The copy keeps the mirror option on, which shows that the option has no effect on the text
    // of a sticker.
    auto sticker = cling;
    sticker.style = VeltraSvgExportOptions::styleSticker;
    EXPECT_FALSE (craftSummary (project, plainStack (100, 100), sticker, 1).contains (mirrored));

    cling.mirrorCling = false;
    EXPECT_FALSE (craftSummary (project, plainStack (100, 100), cling, 1).contains (mirrored));
}

TEST (VeltraCraftSummary, ShadowBoxFramesAreTriedInOrder)
{
    struct Case { double w, h; const char* frame; };
    // The first frame in the list that holds the piece wins, turned if need be. 220 x 220 is too
    // wide for 8 x 10 in (203.2 mm), so it gets 9 x 9 in (228.6 mm).
    const Case cases[] {
        { 120, 170, "5 x 7 in" },
        { 170, 120, "5 x 7 in" },
        { 200, 250, "8 x 10 in" },
        { 220, 220, "9 x 9 in" },
        { 127, 127, "5 x 5 in" },
        { 127.000001, 127, "5 x 5 in" },
        { 127.00001, 127, "5 x 7 in" },
        { 290, 290, "12 x 12 in" },
        { 406.4, 508, "16 x 20 in" },
        { 420, 520, "" },
        { 508.1, 100, "" },
        { 406.5, 407, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (shadowBoxFrameSize (c.w, c.h), juce::String (c.frame)) << c.w << " x " << c.h;
}

TEST (VeltraCraftSummary, PapercutNamesTheMatAndTheFrame)
{
    ExportTestProject project;
    const auto papercut = styled (VeltraSvgExportOptions::stylePapercut);

    // 290 mm is within the 292.1 mm a 12 in mat cuts, so no mat warning stands between the
    // description and the frame.
    EXPECT_EQ (craftSummary (project, plainStack (290, 290, true), papercut, 3),
               "3 layers of cardstock on a Background card, 290.0 mm x 290.0 mm, set apart with foam tape. "
               "Engraving is cut out.\nFits a 12 x 12 in shadow box frame.");

    // 293 mm is just past the mat limit. 11 x 14 in is tried before 12 x 12 in, so it is named
    // although both would hold the piece.
    EXPECT_EQ (craftSummary (project, plainStack (293, 200), papercut, 1),
               "1 layer of cardstock, 293.0 mm x 200.0 mm, set apart with foam tape. Engraving is cut out." + matLine
               + "\nFits a 11 x 14 in shadow box frame.");

    // Too big for the largest frame, so the mat warning comes last and no frame line follows it.
    const auto huge = craftSummary (project, plainStack (420, 520), papercut, 2);
    EXPECT_TRUE (huge.endsWith (matLine)) << huge;

    EXPECT_EQ (craftSummary (project, plainStack (292.1, 100), papercut, 2).contains (matLine), false);
    EXPECT_EQ (craftSummary (project, plainStack (292.2, 100), papercut, 2).contains (matLine), true);
}

TEST (VeltraCraftSummary, NoLayersAskForASheetExceptInPrintStyles)
{
    ExportTestProject project;
    const juce::String ask = "Add a visible Design sheet to export its layers.";

    // These styles are made of sheets, so without layers the summary is only the request to add
    // one, with no size in front.
    for (int style : { 2, 3, 7 })
        EXPECT_EQ (craftSummary (project, plainStack (100, 100), styled (style), 0), ask) << style;

    EXPECT_TRUE (craftSummary (project, plainStack (100, 100), styled (VeltraSvgExportOptions::styleSticker), 0).startsWith ("Prints "));
    // A lightbox gets no craft summary even when it has layers.
    EXPECT_TRUE (craftSummary (project, plainStack (100, 100), styled (VeltraSvgExportOptions::styleLightbox), 2).isEmpty());
}

TEST (VeltraCraftSummary, ImageTransferSaysWhetherItKnocksOut)
{
    ExportTestProject project;
    auto o = styled (VeltraSvgExportOptions::styleImageTransfer);
    // Knock-out adds only the phrase about cutting where it shows. The mirrored wording stays in
    // both cases, and the default 3 mm border does not enlarge this print.
    o.knockOut = true;
    EXPECT_EQ (craftSummary (project, plainStack (200, 100), o, 2),
               "2 layers of iron-on vinyl, mirrored, each cut only where it shows, and a mirrored 300 DPI sublimation "
               "print, 200.0 mm x 100.0 mm. Engraving is cut out of the vinyl.");
    o.knockOut = false;
    EXPECT_EQ (craftSummary (project, plainStack (200, 100), o, 1),
               "1 layer of iron-on vinyl, mirrored, and a mirrored 300 DPI sublimation "
               "print, 200.0 mm x 100.0 mm. Engraving is cut out of the vinyl.");
}

TEST (VeltraCraftSummary, EdgeLitSignDescribesPanelsAndBase)
{
    ExportTestProject project;
    auto o = styled (VeltraSvgExportOptions::styleEdgeLit);
    // Longer than allowed on purpose: the tab is held to 30 mm, which is what the text must show.
    // The tab is not counted in the 200 x 100 mm panel size.
    o.baseTabMM = 50.0;
    o.materialMM = 3.0;
    EXPECT_EQ (craftSummary (project, plainStack (200, 100), o, 1),
               "1 clear acrylic panel, 200.0 mm x 100.0 mm with a 30.0 mm tab for the LED base, engraved on the back "
               "(mirrored) and cut from 3.0 mm acrylic.");

    o.baseTabMM = 8.0;
    o.edgeLitBase = true;
    const auto stack = plainStack (200, 100);
    // The expected size comes from the same function that lays out the base parts, called with the
    // same stack, options and layer count. This ties the summary to the parts; it does not check
    // the measurements themselves.
    const auto base = ledBaseParts (stack, o, 3);
    const auto text = craftSummary (project, stack, o, 3);
    EXPECT_TRUE (text.startsWith ("3 clear acrylic panels, one per layer, 200.0 mm x 100.0 mm with a 8.0 mm tab")) << text;
    EXPECT_TRUE (text.endsWith ("\nWooden base " + lengthText (0, base.length) + " x " + lengthText (0, base.depth)
                                + " x " + lengthText (0, base.height) + " tall, cut from 3.0 mm wood: 3 slots, "
                                "an LED strip inside, a cord hole at the back.")) << text;
    // One panel needs one slot, and the comma after the word rejects a plural.
    EXPECT_TRUE (craftSummary (project, stack, o, 1).contains (": 1 slot, ")) << craftSummary (project, stack, o, 1);
}

TEST (VeltraCraftSummary, PrintOutlineFallsBackToTheShapeOnBadBorders)
{
    const auto stack = plainStack (100, 50);
    struct Case { double border; double width; };
    // Each border widens the 100 mm page twice, so 5 gives 110. It is held to 10, so 25 also gives
    // 120. Tiny, negative and NaN borders leave the bare shape; NaN needs care because every
    // ordered comparison with it is false.
    const Case cases[] { { 0.0, 100 }, { 0.049, 100 }, { 5.0, 110 }, { 10.0, 120 }, { 25.0, 120 },
                         { -3.0, 100 }, { std::numeric_limits<double>::quiet_NaN(), 100 } };

    // The tolerance allows for curves and float coordinates in the widened path.
    for (const auto& c : cases)
        EXPECT_NEAR (printOutline (stack, c.border).getBounds().getWidth(), c.width, 0.01) << c.border;

    // A stack without a shape must give an empty path, not a border drawn around nothing.
    EXPECT_TRUE (printOutline (VeltraExportStack {}, 3.0).isEmpty());
}
