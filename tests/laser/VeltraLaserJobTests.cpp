/*
 * Checks the path from sheet settings to the G-code a laser receives. Most tests build an Input
 * with sheetInput, change one thing, and pass it through validate, makePlan or makeFramePlan. They
 * then read the written lines back as numbers, so positions, feeds and times are checked against
 * what would really be sent. Most of them count on the default 150 x 150 mm bed with the sheet
 * centred on it: a 100 x 50 mm sheet starts at X25 Y50. A failed plan must come back empty with
 * the user's message.
 */
#include "laser/VeltraLaserJob.h"

#include "design/VeltraDesignItemGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
    using VeltraLaserJob::Input;

    // Speed in mm/min and power in percent are text, as the user types them. With no item and
    // without allArtwork, the operation works on the sheet outline, where only Cut is allowed.
    LaserOperationSettings operation (int mode, const juce::String& speed = "1200", const juce::String& power = "50")
    {
        LaserOperationSettings result;
        result.mode = mode;
        result.speed = speed;
        result.power = power;
        return result;
    }

    // allArtwork points the operation at the sheet's materialEngrave path instead of one item. The
    // interval is the distance in mm between scan lines.
    LaserOperationSettings wholeSheetFill (const juce::String& interval = "1")
    {
        auto result = operation (LaserOperationSettings::fillEngrave);
        result.allArtwork = true;
        result.interval = interval;
        return result;
    }

    /** A sheet cut as drawn, its outline the whole sheet rectangle. */
    Input sheetInput (double width, double height, std::vector<LaserOperationSettings> operations)
    {
        // Bed, scale and machine keep their defaults, and many expected coordinates depend on
        // them.
        Input input;
        input.widthMM = width;
        input.heightMM = height;
        // The design carries its own size, which validation checks as well, so both have to be
        // filled in.
        input.design.widthMM = width;
        input.design.heightMM = height;
        input.outline.addRectangle (0.0f, 0.0f, (float) width, (float) height);
        input.settings.operations = std::move (operations);
        return input;
    }

    // Dropping empty strings removes the piece after the last line feed, but would also hide blank
    // lines inside a job. A test that cares about those has to search the G-code itself.
    juce::StringArray jobLines (const VeltraLaserFrame::Plan& plan)
    {
        juce::StringArray lines;
        lines.addTokens (plan.gcode, "\n", {});
        lines.removeEmptyStrings();
        return lines;
    }

    // Finds the space-separated token that starts with the given letter and reads the number after
    // it: X in "G1 X25.000 Y50.000" gives 25. A missing word gives NaN, which fails equality,
    // order and nearness checks instead of passing as 0.
    double wordValue (const juce::String& line, juce::juce_wchar word)
    {
        auto tokens = juce::StringArray::fromTokens (line, " ", {});
        for (auto& token : tokens)
            if (token[0] == word)
                return token.substring (1).getDoubleValue();
        return std::nan ("");
    }

    // Keeps the job's order. Callers looking for moves pass "G1 " with the space, because "G1"
    // alone would also match the G17 line in the heading.
    juce::StringArray linesStartingWith (const juce::StringArray& lines, const juce::String& prefix)
    {
        juce::StringArray result;
        for (auto& line : lines)
            if (line.startsWith (prefix))
                result.add (line);
        return result;
    }

    // A failure is recorded but does not stop the caller, which then goes on with whatever plan
    // came back. Tests that index into the lines check their count first.
    VeltraLaserFrame::Plan planOrFail (const Input& input)
    {
        VeltraLaserFrame::Plan plan;
        juce::String error;
        EXPECT_TRUE (VeltraLaserJob::makePlan (input, plan, error)) << error;
        return plan;
    }

    // Also holds each failing case to the same promise: no G-code, no width and no sheet flag are
    // left in the plan.
    juce::String planError (const Input& input, const VeltraLaserJob::CancelCheck& cancel = {})
    {
        VeltraLaserFrame::Plan plan;
        juce::String error;
        EXPECT_FALSE (VeltraLaserJob::makePlan (input, plan, error, cancel));
        EXPECT_TRUE (plan.gcode.isEmpty());
        EXPECT_EQ (plan.width, 0.0);
        EXPECT_FALSE (plan.isSheet);
        return error;
    }
}

TEST (VeltraLaserJob, NumberRuleAcceptsPlainDecimalsOnly)
{
    struct Case { const char* text; double minimum, maximum; bool expected; };
    // Digits with at most one point are accepted, and both ends of the range count as inside.
    // Signs, exponents, spaces, percent signs and commas are refused whatever the value: "-1"
    // fails although the range runs from -5 to 5.
    const Case cases[] = {
        { "100", 0.1, 100.0, true },   { "0.1", 0.1, 100.0, true },   { ".5", 0.1, 100.0, true },
        { "5.", 0.1, 100.0, true },    { "1e2", 0.1, 100.0, false },  { " 100", 0.1, 100.0, false },
        { "100%", 0.1, 100.0, false }, { "", 0.1, 100.0, false },     { ".", 0.1, 100.0, false },
        { "-1", -5.0, 5.0, false },    { "1,000", 0.0, 5000.0, false }, { "1.2.3", 0.0, 5.0, false },
        { "100.001", 0.1, 100.0, false }, { "0.09", 0.1, 100.0, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (VeltraLaserJob::isNumberInRange (c.text, c.minimum, c.maximum), c.expected) << c.text;
}

TEST (VeltraLaserJob, FitScaleNeverGrowsASheet)
{
    // The width needs 150 / 300 = 0.5 while the height would allow 1.5, and the smaller factor
    // wins.
    EXPECT_DOUBLE_EQ (VeltraLaserJob::fitScale (true, 300.0, 100.0, 150.0, 150.0), 0.5);
    // Both sides would allow 1.5, but the factor stops at 1.
    EXPECT_DOUBLE_EQ (VeltraLaserJob::fitScale (true, 100.0, 100.0, 150.0, 150.0), 1.0);
    EXPECT_DOUBLE_EQ (VeltraLaserJob::fitScale (false, 300.0, 100.0, 150.0, 150.0), 1.0);
    // A zero or NaN size has no usable ratio, so the scale stays at 1.
    EXPECT_DOUBLE_EQ (VeltraLaserJob::fitScale (true, 0.0, 100.0, 150.0, 150.0), 1.0);
    EXPECT_DOUBLE_EQ (VeltraLaserJob::fitScale (true, std::nan (""), 100.0, 150.0, 150.0), 1.0);
}

TEST (VeltraLaserJob, ValidationReportsTheFirstFailingRule)
{
    auto cutOnly = [] (double width = 100.0, double height = 50.0)
    {
        return sheetInput (width, height, { operation (LaserOperationSettings::cut) });
    };

    struct Case { const char* name; std::function<void (Input&)> change; const char* expected; };
    // Each row breaks one rule of an otherwise valid sheet, and an empty expected text means that
    // it must still pass. Where a row breaks two rules, it fixes which message comes first. "2.0"
    // is a valid pass count because its value is whole, while 1000.5 is not.
    const Case cases[] = {
        { "valid", [] (Input&) {}, "" },
        { "scale 1e2", [] (Input& i) { i.settings.scalePercent = "1e2"; }, "Scale must be between 0.1 and 100%." },
        { "scale with a space", [] (Input& i) { i.settings.scalePercent = " 100"; }, "Scale must be between 0.1 and 100%." },
        { "scale 0.1", [] (Input& i) { i.settings.scalePercent = "0.1"; }, "" },
        { "disabled sheet", [] (Input& i) { i.settings.enabled = false; }, "Enable this sheet to process it." },
        { "bed 0.5", [] (Input& i) { i.bedWidthMM = 0.5; }, "Bed dimensions must be between 1 and 10,000 mm." },
        { "bed 10001", [] (Input& i) { i.bedHeightMM = 10001.0; }, "Bed dimensions must be between 1 and 10,000 mm." },
        { "empty outline", [] (Input& i) { i.outline.clear(); }, "The complete sheet outline must fit the 150.0 x 150.0 mm bed." },
        { "no operations", [] (Input& i) { i.settings.operations.clear(); }, "Enable at least one operation." },
        { "only disabled, bad numbers", [] (Input& i)
            {
                // The speed is no number at all, yet the message is about enabling an operation,
                // because the values of disabled operations are not examined.
                i.settings.operations[0].enabled = false;
                i.settings.operations[0].speed = "fast";
            }, "Enable at least one operation." },
        { "speed 60000.5", [] (Input& i) { i.settings.operations[0].speed = "60000.5"; },
            "Set each enabled operation's speed between 0.01 and 60,000 mm/min." },
        { "power 0", [] (Input& i) { i.settings.operations[0].power = "0"; },
            "Set each enabled operation's power between 0.1 and 100%." },
        { "passes 1000", [] (Input& i) { i.settings.operations[0].passes = "1000"; }, "" },
        { "passes 2.0", [] (Input& i) { i.settings.operations[0].passes = "2.0"; }, "" },
        { "passes 1000.5", [] (Input& i) { i.settings.operations[0].passes = "1000.5"; }, "Set whole-number passes between 1 and 1,000." },
        { "passes 1001", [] (Input& i) { i.settings.operations[0].passes = "1001"; }, "Set whole-number passes between 1 and 1,000." },
        { "line engrave ignores its interval", [] (Input& i)
            {
                i.settings.operations.push_back (operation (LaserOperationSettings::lineEngrave));
                i.settings.operations.back().item = "a";
                // This interval is below the 0.01 mm minimum, but the rule applies to fills alone,
                // so the sheet stays valid.
                i.settings.operations.back().interval = "0.005";
            }, "" },
        { "fill interval 0.005", [] (Input& i)
            {
                i.settings.operations.push_back (wholeSheetFill ("0.005"));
            }, "Set fill interval between 0.01 and 10 mm." },
        { "whole sheet must fill", [] (Input& i)
            {
                i.settings.operations[0].allArtwork = true;
            }, "Whole-sheet engraving must use Engrave." },
        { "outline must cut", [] (Input& i) { i.settings.operations[0].mode = LaserOperationSettings::fillEngrave; },
            "Sheet outlines must use Cut." },
        { "hidden item, even for Cut", [] (Input& i)
            {
                // The operation is still a Cut, which artwork does not allow either. The missing
                // artwork is reported before the wrong mode.
                i.design.items[0].visible = false;
                i.settings.operations[0].item = "a";
            }, "An enabled engraving references unavailable artwork." },
        { "unknown item", [] (Input& i) { i.settings.operations[0].item = "nope"; },
            "An enabled engraving references unavailable artwork." },
        { "placeholder item", [] (Input& i)
            {
                i.design.items[0].kind = VeltraDesignItem::kindImagePlaceholder;
                i.settings.operations[0].item = "a";
                i.settings.operations[0].mode = LaserOperationSettings::lineEngrave;
            }, "An enabled engraving references unavailable artwork." },
        { "item cut", [] (Input& i) { i.settings.operations[0].item = "a"; }, "Artwork must use Line or Fill engrave." },
        { "design without size", [] (Input& i) { i.design.widthMM = 0.0; }, "Invalid sheet dimensions." },
    };

    for (const auto& c : cases)
    {
        auto input = cutOnly();
        // The item must exist before the row's change runs, since several rows reach for items[0]
        // or refer to it by the id "a".
        input.design.items.push_back (VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, 20.0, 20.0));
        input.design.items[0].id = "a";
        c.change (input);
        EXPECT_EQ (VeltraLaserJob::validate (input), juce::String (c.expected)) << c.name;
    }
}

TEST (VeltraLaserJob, ASheetFillingTheBedFitsAndAHundredthMoreDoesNot)
{
    const auto bedMessage = juce::String ("The complete sheet outline must fit the 150.0 x 150.0 mm bed.");
    auto exact = sheetInput (150.0, 150.0, { operation (LaserOperationSettings::cut) });
    EXPECT_EQ (VeltraLaserJob::validate (exact), juce::String());

    // Here the sheet is declared a hundredth of a millimetre too wide, and its outline grows with
    // it.
    auto wider = sheetInput (150.01, 150.0, { operation (LaserOperationSettings::cut) });
    EXPECT_EQ (VeltraLaserJob::validate (wider), bedMessage);

    // The declared size still fits and only the drawn outline sticks out. Checking the size alone
    // would let this sheet run past the bed.
    auto overhang = exact;
    overhang.outline.clear();
    overhang.outline.addRectangle (0.0f, 0.0f, 150.01f, 150.0f);
    EXPECT_EQ (VeltraLaserJob::validate (overhang), bedMessage);
}

TEST (VeltraLaserJob, CutsARectangleBetweenItsBedCorners)
{
    const auto plan = planOrFail (sheetInput (100.0, 50.0, { operation (LaserOperationSettings::cut) }));
    EXPECT_TRUE (plan.isSheet);
    // The sheet is centred: (150 - 100) / 2 = 25 and (150 - 50) / 2 = 50.
    EXPECT_DOUBLE_EQ (plan.x, 25.0);
    EXPECT_DOUBLE_EQ (plan.y, 50.0);
    EXPECT_DOUBLE_EQ (plan.width, 100.0);
    EXPECT_DOUBLE_EQ (plan.height, 50.0);
    EXPECT_TRUE (plan.gcode.endsWith ("M9\n"));
    EXPECT_FALSE (plan.gcode.contains ("\n\n"));
    EXPECT_FALSE (plan.gcode.contains ("\r"));

    const auto lines = jobLines (plan);
    // Fourteen heading lines, the rapid, laser on, four edges, two laser-off lines and M9 make 23.
    // The fixed indexes below depend on this count.
    ASSERT_EQ (lines.size(), 23);
    const juce::StringArray heading { "; Veltra Studio - sheet job", "; GRBL device profile, absolute coords",
                                      "; Bounds: X25.000 Y50.000 to X125.000 Y100.000", "; Processing Mode: Plane Engraving",
                                      "G21", "G90", "G17", "G40", "G54", "M5", "M8", "; Cut outline", "; Pass 1", "M5" };
    for (int i = 0; i < heading.size(); ++i)
        EXPECT_EQ (lines[i], heading[i]) << i;

    // The laser is off from the heading's M5 and the rapid carries S0, so the head reaches the
    // first corner without burning.
    const auto rapid = lines[14];
    EXPECT_TRUE (rapid.startsWith ("G0 X")) << rapid;
    EXPECT_TRUE (rapid.endsWith (" S0 F3000.00")) << rapid;
    EXPECT_EQ (lines[15], "M4 S0");

    // Which corner comes first, and which way round the cut goes, is left open. A set compares the
    // corners without regard to order.
    std::set<std::pair<double, double>> corners { { wordValue (rapid, 'X'), wordValue (rapid, 'Y') } };
    for (int i = 16; i < 20; ++i)
    {
        EXPECT_TRUE (lines[i].startsWith ("G1 X")) << lines[i];
        // 50% of the default full scale of 1000 gives S500.
        EXPECT_TRUE (lines[i].endsWith (" S500 F1200.00")) << lines[i];
        corners.insert ({ wordValue (lines[i], 'X'), wordValue (lines[i], 'Y') });
    }
    const std::set<std::pair<double, double>> expected { { 25, 50 }, { 125, 50 }, { 125, 100 }, { 25, 100 } };
    EXPECT_EQ (corners, expected);
    // The last edge must end on exactly the text of the rapid's X and Y, so the contour closes
    // without a gap. The calls cut out the part between the first space and " S".
    EXPECT_EQ (lines[19].fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" S", false, false),
               rapid.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" S", false, false));
    // One M5 ends the contour and the second belongs to the job's closing lines.
    EXPECT_EQ (lines[20], "M5");
    EXPECT_EQ (lines[21], "M5");
    EXPECT_EQ (lines[22], "M9");

    // Design y 0 lands at the top of the placed sheet: the bed is not flipped.
    EXPECT_TRUE (plan.gcode.contains ("Y50.000 S500"));
}

TEST (VeltraLaserJob, PowerRoundsHalvesToEvenAndPassesRepeatEachContour)
{
    struct Case { const char* power; const char* speed; const char* word; };
    // Power in percent times ten gives the S value, and an exact half goes to the even neighbour:
    // 0.25% is 2.5 and becomes 2, while 0.35% is 3.5 and becomes 4.
    const Case cases[] = { { "50", "1200", " S500 F1200.00" }, { "0.25", "1200", " S2 F1200.00" },
                           { "0.35", "600.5", " S4 F600.50" }, { "100", "60000", " S1000 F60000.00" } };
    for (const auto& c : cases)
    {
        const auto plan = planOrFail (sheetInput (100.0, 50.0, { operation (LaserOperationSettings::cut, c.speed, c.power) }));
        EXPECT_EQ (linesStartingWith (jobLines (plan), "G1 ").size(), 4);
        for (auto& line : linesStartingWith (jobLines (plan), "G1 "))
            EXPECT_TRUE (line.endsWith (c.word)) << line;
    }

    // Two passes over four edges give eight burning moves, each round under its own pass heading.
    auto twice = sheetInput (100.0, 50.0, { operation (LaserOperationSettings::cut) });
    twice.settings.operations[0].passes = "2";
    const auto lines = jobLines (planOrFail (twice));
    EXPECT_EQ (linesStartingWith (lines, "; Pass").joinIntoString ("|"), "; Pass 1|; Pass 2");
    EXPECT_EQ (linesStartingWith (lines, "G1 ").size(), 8);
}

TEST (VeltraLaserJob, EngravingComesBeforeTheCutWhateverTheOrder)
{
    // The cut is listed first on purpose. Engraving has to run before it, because a piece that has
    // been cut free can shift under the laser.
    auto input = sheetInput (100.0, 50.0, { operation (LaserOperationSettings::cut), wholeSheetFill ("5") });
    input.sheet.materialEngrave.addRectangle (10.0f, 10.0f, 20.0f, 20.0f);
    const auto text = planOrFail (input).gcode;
    // indexOf gives -1 for text that is not found, which would satisfy the comparison below. This
    // line makes sure that the fill is really there.
    ASSERT_TRUE (text.contains ("; Fill engrave"));
    EXPECT_LT (text.indexOf ("; Fill engrave"), text.indexOf ("; Cut outline"));
}

TEST (VeltraLaserJob, HolesAreCutBeforeTheContourAroundThem)
{
    auto input = sheetInput (100.0, 50.0, { operation (LaserOperationSettings::cut) });
    // With even-odd winding the inner rectangle counts as a hole in the sheet, not as more
    // material.
    input.outline.setUsingNonZeroWinding (false);
    input.outline.addRectangle (40.0f, 20.0f, 20.0f, 10.0f);
    const auto lines = jobLines (planOrFail (input));
    const auto rapids = linesStartingWith (lines, "G0");
    // Each contour begins with one rapid, so two rapids stand for the hole and the outer edge, and
    // their order is the cutting order. Cutting the outer edge first would free the part before
    // its hole is made.
    ASSERT_EQ (rapids.size(), 2);
    // The hole lies at bed x 65..85, y 70..80.
    EXPECT_GE (wordValue (rapids[0], 'X'), 65.0);
    EXPECT_LE (wordValue (rapids[0], 'X'), 85.0);
    EXPECT_GE (wordValue (rapids[0], 'Y'), 70.0);
    EXPECT_LE (wordValue (rapids[0], 'Y'), 80.0);
    // The outer contour may start at any of its corners, so either X value is right.
    EXPECT_TRUE (wordValue (rapids[1], 'X') == 25.0 || wordValue (rapids[1], 'X') == 125.0) << rapids[1];
}

TEST (VeltraLaserJob, FillScansEveryLineAlternatingDirection)
{
    auto input = sheetInput (10.0, 10.0, { wholeSheetFill ("1") });
    input.sheet.materialEngrave.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    const auto lines = jobLines (planOrFail (input));
    const auto rapids = linesStartingWith (lines, "G0");
    // A 10 mm high area at 1 mm spacing gives ten scan lines, each with its own rapid. They lie in
    // the middle of their strips, at 0.5, 1.5 and so on, which the offset of 70 turns into 70.5
    // and up.
    ASSERT_EQ (rapids.size(), 10);

    int burnIndex = 0;
    for (int i = 0; i < lines.size(); ++i)
    {
        if (! lines[i].startsWith ("G0"))
            continue;
        // Offset on the 150 mm bed is 70 mm each way.
        EXPECT_NEAR (wordValue (lines[i], 'Y'), 70.5 + burnIndex, 1e-9) << lines[i];
        // The burning move is two lines after its rapid, with the line that switches the laser on
        // between them.
        const auto end = lines[i + 2];
        ASSERT_TRUE (end.startsWith ("G1")) << end;
        // Even scan lines run from left to right and odd ones back, so the head does not return
        // empty after each line.
        if (burnIndex % 2 == 0)
            EXPECT_LT (wordValue (lines[i], 'X'), wordValue (end, 'X')) << "line " << burnIndex;
        else
            EXPECT_GT (wordValue (lines[i], 'X'), wordValue (end, 'X')) << "line " << burnIndex;
        ++burnIndex;
    }
}

TEST (VeltraLaserJob, TwoPartsOnOneScanlineAreWrittenInScanOrder)
{
    // A 10 mm interval on a 10 mm high sheet leaves a single scan line that crosses both parts.
    auto input = sheetInput (100.0, 10.0, { wholeSheetFill ("10") });
    // The right-hand part is added first, so the expected order must come from sorting along the
    // scan line and not from the order in the path.
    input.sheet.materialEngrave.addRectangle (60.0f, 0.0f, 10.0f, 10.0f);
    input.sheet.materialEngrave.addRectangle (10.0f, 0.0f, 10.0f, 10.0f);
    const auto rapids = linesStartingWith (jobLines (planOrFail (input)), "G0");
    ASSERT_EQ (rapids.size(), 2);
    EXPECT_NEAR (wordValue (rapids[0], 'X'), 25.0 + 10.0, 1e-9);
    EXPECT_NEAR (wordValue (rapids[1], 'X'), 25.0 + 60.0, 1e-9);
}

TEST (VeltraLaserJob, ItemEngravingsFollowTheItemOutline)
{
    auto input = sheetInput (100.0, 50.0, { operation (LaserOperationSettings::lineEngrave) });
    // The engraving finds its artwork through the id, so the operation's item has to match the
    // text set here.
    auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, 20.0, 20.0);
    item.id = "star";
    input.design.items.push_back (item);
    input.settings.operations[0].item = "star";
    const auto lines = jobLines (planOrFail (input));
    EXPECT_TRUE (lines.contains ("; Line engrave"));
    EXPECT_FALSE (linesStartingWith (lines, "G1 ").isEmpty());
}

TEST (VeltraLaserJob, FailuresLeaveAnEmptyPlanWithTheUsersMessage)
{
    // The artwork lies wholly outside the 100 x 50 mm sheet, so nothing is left to engrave on the
    // material.
    auto outside = sheetInput (100.0, 50.0, { wholeSheetFill ("1") });
    outside.sheet.materialEngrave.addRectangle (200.0f, 200.0f, 10.0f, 10.0f);
    EXPECT_EQ (planError (outside), "There is no engravable artwork on the material. "
                                    "Choose Cut without Engrave or adjust the artwork/fill interval.");

    // A single infinite point has to make the plan fail. The message is left open here and only
    // has to exist.
    auto broken = sheetInput (100.0, 50.0, { operation (LaserOperationSettings::cut) });
    broken.outline.lineTo (std::numeric_limits<float>::infinity(), 3.0f);
    EXPECT_FALSE (planError (broken).isEmpty());

    auto invalidArtwork = sheetInput (100.0, 50.0, { wholeSheetFill ("1") });
    invalidArtwork.sheet.materialEngrave.startNewSubPath (1.0f, 1.0f);
    // The NaN point sits between two valid ones, so checking just the ends of the path would miss
    // it.
    invalidArtwork.sheet.materialEngrave.lineTo (std::nanf (""), 5.0f);
    invalidArtwork.sheet.materialEngrave.lineTo (3.0f, 5.0f);
    EXPECT_EQ (planError (invalidArtwork), "Artwork has invalid coordinates.");

    // 100 mm at 0.01 mm spacing means 10,000 scan lines, which leaves plenty of work to interrupt.
    auto fill = sheetInput (100.0, 100.0, { wholeSheetFill ("0.01") });
    fill.sheet.materialEngrave.addRectangle (0.0f, 0.0f, 100.0f, 100.0f);
    int asked = 0;
    // The callback answers no 500 times and yes from then on. The message can therefore only
    // appear if the planner keeps asking while it works, not just at the start.
    EXPECT_EQ (planError (fill, [&asked] { return ++asked > 500; }), "Job preparation canceled.");

    // A 300 mm outline at 0.01 mm/min takes 30,000 minutes, or 500 hours.
    auto tooLong = sheetInput (100.0, 50.0, { operation (LaserOperationSettings::cut, "0.01", "50") });
    EXPECT_EQ (planError (tooLong), "This job exceeds the 12-hour processing limit. Reduce passes or split the work.");
}

TEST (VeltraLaserJob, TheTwelveHourLimitCountsTheWrittenTravel)
{
    // At 1 mm/min a 100 x 50 mm outline takes 300 minutes per pass; the estimate
    // must match the moves the job writes.
    auto input = sheetInput (100.0, 50.0, { operation (LaserOperationSettings::cut, "1", "50") });
    // Two passes make 600 minutes, or 36,000 s, which stays below the limit of 43,200 s.
    input.settings.operations[0].passes = "2";
    const auto plan = planOrFail (input);

    // Replays the job from the machine's zero point, so the first rapid across the bed counts too.
    // Distance in mm times 60 over a feed in mm/min gives seconds.
    double expected = 0.0, x = 0.0, y = 0.0;
    for (auto& line : jobLines (plan))
    {
        if (! line.startsWith ("G"))
            continue;
        // "G1 X" leaves out setup lines such as G17 and G21, which carry no position.
        if (line.startsWith ("G0") || line.startsWith ("G1 X"))
        {
            const auto nx = wordValue (line, 'X'), ny = wordValue (line, 'Y');
            expected += std::hypot (nx - x, ny - y) * 60.0 / wordValue (line, 'F');
            x = nx;
            y = ny;
        }
    }
    EXPECT_NEAR (plan.estimatedSeconds, expected, 1e-6);
    EXPECT_LT (plan.estimatedSeconds, 43200.0);

    input.settings.operations[0].passes = "3";   // 54,000 s of burning
    EXPECT_EQ (planError (input), "This job exceeds the 12-hour processing limit. Reduce passes or split the work.");
}

TEST (VeltraLaserJob, TheFramePlanTracesThePlacedRectangle)
{
    VeltraLaserFrame::Plan plan;
    juce::String error;
    // Takes the outline's bounds, then the sheet size and the bed size. The frame is centred just
    // like the job, so the guide shows where the cut will land.
    ASSERT_TRUE (VeltraLaserJob::makeFramePlan ({ 0.0f, 0.0f, 100.0f, 50.0f }, plan, error, 100.0, 50.0, 150.0, 150.0));
    EXPECT_TRUE (error.isEmpty());
    // A frame is told apart from a sheet job by this flag, and it carries no time estimate.
    EXPECT_FALSE (plan.isSheet);
    EXPECT_EQ (plan.estimatedSeconds, 0.0);
    // The whole text is compared because the laser must stay off throughout: M5 comes before the
    // first move and each move has S0. Five moves are needed, one to reach the first corner and
    // four to go round.
    EXPECT_EQ (plan.gcode,
               "; Frequency: single\n"
               "; Veltra Studio - laser-off frame\n"
               "; GRBL device profile, absolute coords\n"
               "; Bounds: X25.000 Y50.000 to X125.000 Y100.000\n"
               "; Feed speed: F3000.00\n"
               "G21\nG90\nG17\nG40\nG54\nM5\n"
               "G1 X25.000 Y50.000 S0 F3000\n"
               "G1 X125.000 Y50.000 S0 F3000\n"
               "G1 X125.000 Y100.000 S0 F3000\n"
               "G1 X25.000 Y100.000 S0 F3000\n"
               "G1 X25.000 Y50.000 S0 F3000\n"
               "M5\n");

    // The plan still holds the good frame from above, so this also shows that a failure clears
    // what was there before.
    EXPECT_FALSE (VeltraLaserJob::makeFramePlan ({ 0.0f, 0.0f, 100.0f, 50.0f }, plan, error, 100.0, 50.0, 0.5, 150.0));
    EXPECT_EQ (error, "Bed dimensions must be between 1 and 10,000 mm.");
    EXPECT_TRUE (plan.gcode.isEmpty());
}

TEST (VeltraLaserJob, ABottomLeftOriginFlipsYInThePlanAndTheFrame)
{
    using VeltraLaserFrame::BedOrigin;
    // A strip along the top edge of a 100 x 50 mm sheet, so the flip shows.
    auto input = sheetInput (100.0, 50.0, { operation (LaserOperationSettings::cut) });
    // A full-sheet outline is centred on the bed and would look the same after a flip. The strip
    // at sheet Y 0 to 10 lands at 50 to 60 from the top, or at 150 - 60 = 90 to 100 from the
    // bottom.
    input.outline.clear();
    input.outline.addRectangle (0.0f, 0.0f, 100.0f, 10.0f);

    struct Case
    {
        BedOrigin origin;
        double y;
        const char* bounds;
        std::set<std::pair<double, double>> corners;
    };
    const Case cases[] = {
        { BedOrigin::topLeft, 50.0, "; Bounds: X25.000 Y50.000 to X125.000 Y60.000",
          { { 25, 50 }, { 125, 50 }, { 125, 60 }, { 25, 60 } } },
        { BedOrigin::bottomLeft, 90.0, "; Bounds: X25.000 Y90.000 to X125.000 Y100.000",
          { { 25, 100 }, { 125, 100 }, { 125, 90 }, { 25, 90 } } },
    };
    // Carries the first Y of the top-left run over to the bottom-left one, so the top-left row has
    // to stay first in the table.
    double firstTopLeftY = 0.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (VeltraLaserFrame::originLegend (c.origin));
        input.machine.origin = c.origin;
        const auto plan = planOrFail (input);
        EXPECT_DOUBLE_EQ (plan.y, c.y);
        EXPECT_DOUBLE_EQ (plan.height, 10.0);
        const auto lines = jobLines (plan);
        EXPECT_EQ (lines[2], c.bounds);
        std::set<std::pair<double, double>> corners;
        // The closing edge returns to the start, so the G1 lines alone visit all four corners.
        for (auto& line : linesStartingWith (lines, "G1 "))
            corners.insert ({ wordValue (line, 'X'), wordValue (line, 'Y') });
        EXPECT_EQ (corners, c.corners);
        // Every point lands at bed height - y of where the top-left origin puts it.
        const auto first = wordValue (linesStartingWith (lines, "G0 ")[0], 'Y');
        if (c.origin == BedOrigin::topLeft)
            firstTopLeftY = first;
        else
            EXPECT_EQ (first, 150.0 - firstTopLeftY);

        // The frame gets the same machine as the job. If it ignored the origin, the guide would
        // trace a strip at the wrong end of the bed.
        VeltraLaserFrame::Plan frame;
        juce::String error;
        ASSERT_TRUE (VeltraLaserJob::makeFramePlan (input.outline.getBounds(), frame, error, 100.0, 50.0, 150.0, 150.0,
                                                    input.machine));
        EXPECT_DOUBLE_EQ (frame.y, c.y);
        // Skips the "; " at the start of the expected line and searches for the rest.
        EXPECT_TRUE (frame.gcode.contains (juce::String (c.bounds).substring (2)));
        std::set<std::pair<double, double>> frameCorners;
        for (auto& line : linesStartingWith (jobLines (frame), "G1 "))
            frameCorners.insert ({ wordValue (line, 'X'), wordValue (line, 'Y') });
        EXPECT_EQ (frameCorners, c.corners);
    }

    // The legend is built from the plan's four numbers, the cut flag and the origin, so a plan
    // filled by hand is enough.
    VeltraLaserFrame::Plan frame;
    frame.x = 25.0;
    frame.y = 90.0;
    frame.width = 100.0;
    frame.height = 10.0;
    EXPECT_EQ (VeltraLaserJob::frameLegend (frame, true, BedOrigin::bottomLeft),
               "Start Sheet cuts every cyan edge, inside and outside.\n"
               "Dashed: Frame positioning guide (laser off).\n"
               "X25.0 Y90.0; 100.0 x 10.0 mm. Origin: bottom left.");
    EXPECT_TRUE (VeltraLaserJob::frameLegend (frame, false, BedOrigin::topLeft)
                   .startsWith ("Orange: engraving. Gray edges are not cut.\n"));
    EXPECT_TRUE (VeltraLaserJob::frameLegend (frame, false, BedOrigin::topLeft).endsWith (" mm. Origin: top left."));
}

TEST (VeltraLaserJob, TheControllersSettingsSetPowerAndTravel)
{
    auto input = sheetInput (100.0, 50.0, { operation (LaserOperationSettings::cut, "1200", "50") });
    // $30 is GRBL's S value for full power. 50% of 255 is 127.5, and the half goes to the even
    // 128.
    input.machine.controller = VeltraGrblSettings::parse ("$30=255");
    for (auto& line : linesStartingWith (jobLines (planOrFail (input)), "G1 "))
        EXPECT_TRUE (line.endsWith (" S128 F1200.00")) << line;

    // The sheet reaches X125 on the 150 mm bed: a travel of 125 holds it, 124.9 does not.
    struct Case
    {
        const char* listing;
        VeltraLaserFrame::BedOrigin origin;
        juce::String error;
    };
    // $130 and $131 are GRBL's travel in X and Y, and each tightens its own side of the bed. The
    // sheet stays centred on the 150 mm bed, so it is its far edge, at X125 or Y100, that must be
    // within reach, not merely its size. An edge exactly at the limit passes.
    const Case cases[] = {
        { "$130=125\n$131=100", VeltraLaserFrame::BedOrigin::topLeft, {} },
        { "$130=124.9", VeltraLaserFrame::BedOrigin::topLeft,
          "The complete sheet outline must fit the 124.9 x 150.0 mm bed." },
        { "$131=99.9", VeltraLaserFrame::BedOrigin::topLeft,
          "The complete sheet outline must fit the 150.0 x 99.9 mm bed." },
        { "$131=99.9", VeltraLaserFrame::BedOrigin::bottomLeft,
          "The complete sheet outline must fit the 150.0 x 99.9 mm bed." },
    };
    // validate, makeFramePlan and makePlan must agree on each row, or the user could frame a sheet
    // that then fails to start.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.listing);
        input.machine.controller = VeltraGrblSettings::parse (c.listing);
        input.machine.origin = c.origin;
        EXPECT_EQ (VeltraLaserJob::validate (input), c.error);
        VeltraLaserFrame::Plan frame;
        juce::String error;
        EXPECT_EQ (VeltraLaserJob::makeFramePlan (input.outline.getBounds(), frame, error, 100.0, 50.0, 150.0, 150.0,
                                                  input.machine),
                   c.error.isEmpty());
        EXPECT_EQ (error, c.error);
        if (c.error.isNotEmpty())
            EXPECT_EQ (planError (input), c.error);
    }
}

TEST (VeltraLaserJob, TheEstimateRunsAtTheControllersLimits)
{
    auto input = sheetInput (100.0, 50.0, { operation (LaserOperationSettings::cut, "1200", "50") });
    // With no controller settings, moves are timed at their written feeds with no allowance for
    // speeding up, which gives the baseline.
    const auto plain = planOrFail (input).estimatedSeconds;

    // 500 mm/min caps the rapid from the origin and the 1200 mm/min cut; at 10 mm/s² (GRBL as
    // shipped) each move starts and ends at rest, as the laser switches and right-angled corners
    // leave it: a move of length L at speed v takes L / v + v / a.
    input.machine.controller = VeltraGrblSettings::parse ("$110=500\n$111=500\n$120=10\n$121=10");
    const auto capped = planOrFail (input);
    const auto rapid = linesStartingWith (jobLines (capped), "G0 ")[0];
    const double rx = wordValue (rapid, 'X'), ry = wordValue (rapid, 'Y'), length = std::hypot (rx, ry);
    // The share of the path that the busier axis covers. If the rapid goes to X25 Y50, its length
    // is 55.9 mm and the share 0.894, so the path may run at 8.33 / 0.894 = 9.32 mm/s before Y
    // reaches its limit.
    const double along = std::max (rx, ry) / length;   // the busier axis sets both limits
    const double rapidSpeed = 500.0 / 60.0 / along, rapidAcceleration = 10.0 / along;
    // The outline's edges run along one axis each, so the limit applies to them undivided.
    const double cutSpeed = 500.0 / 60.0;
    // The rapid's time plus that of the four edges: 300 mm at 8.33 mm/s takes 36 s, and four
    // starts and stops add about 3.3 s.
    const double restToRest = length / rapidSpeed + rapidSpeed / rapidAcceleration
                            + 300.0 / cutSpeed + 4.0 * cutSpeed / 10.0;
    // Full stops are the slowest case, so the estimate may not exceed it. The next line allows it
    // to be less than half a second shorter.
    EXPECT_LE (capped.estimatedSeconds, restToRest + 1e-9);
    EXPECT_GT (capped.estimatedSeconds, restToRest - 0.5) << "the corners pass at under 0.5 mm/s";
    EXPECT_GT (capped.estimatedSeconds, 2.0 * plain);
    // No written feed passes either axis's limit; the rapid still runs at the controller's own
    // rate along its direction, as G0 does.
    EXPECT_EQ (wordValue (rapid, 'F'), 500.0);
    for (auto& line : linesStartingWith (jobLines (capped), "G1 "))
        EXPECT_EQ (wordValue (line, 'F'), 500.0) << line;
}

TEST (VeltraLaserJob, FeedsAreCappedAtTheControllersLimitAlongEachMove)
{
    // A 100 x 50 sheet cut on a 150 mm bed: the cut runs X25..125 and Y50..100.
    struct Case { const char* listing; const char* speed; double alongX, alongY; };
    // alongX and alongY are the feeds expected on edges in each direction: the smaller of the set
    // speed and that axis's limit. An axis without a known limit keeps the set speed.
    const Case cases[] = {
        { "", "600", 600.0, 600.0 },                              // limits unknown: as set
        { "$110=500\n$111=300", "600", 500.0, 300.0 },
        { "$110=500\n$111=300", "500", 500.0, 300.0 },             // at the limit
        { "$110=500\n$111=300", "500.01", 500.0, 300.0 },          // a hundredth past it
        { "$110=500\n$111=300", "400", 400.0, 300.0 },
        { "$110=500", "600", 500.0, 600.0 },                      // one axis known
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.listing) + " at " + c.speed);
        auto input = sheetInput (100.0, 50.0, { operation (LaserOperationSettings::cut, c.speed, "50") });
        input.machine.controller = VeltraGrblSettings::parse (c.listing);
        const auto plan = planOrFail (input);
        // Tracks the head's position, since the direction of a move shows only in the difference
        // from the line before.
        double x = 0.0, y = 0.0;
        for (auto& line : jobLines (plan))
        {
            if (! (line.startsWith ("G0 ") || line.startsWith ("G1 ")))
                continue;
            const double toX = wordValue (line, 'X'), toY = wordValue (line, 'Y'), feed = wordValue (line, 'F');
            // The outline has no diagonals, so an unchanged Y means that the edge runs along X.
            if (line.startsWith ("G1 "))
                EXPECT_EQ (feed, toY == y ? c.alongX : c.alongY) << line;
            // No written feed passes the limit of an axis the move runs along.
            const auto& controller = input.machine.controller;
            // The limits are optional: one the listing does not name is not checked, and an axis
            // that stands still sets no bound on the feed.
            if (controller.maxRateX && toX != x)
                EXPECT_LE (feed, *controller.maxRateX) << line;
            if (controller.maxRateY && toY != y)
                EXPECT_LE (feed, *controller.maxRateY) << line;
            // The rapid updates the position as well, otherwise the first edge would be judged
            // from the wrong starting point.
            x = toX;
            y = toY;
        }
    }

    // A diagonal takes the tighter of its axes, however little it moves along that one.
    VeltraGrblSettings limits = VeltraGrblSettings::parse ("$110=500\n$111=300");
    EXPECT_EQ (limits.feedLimit (10.0, 10.0), 300.0);
    // One hundredth of a millimetre in Y is enough to bring in the lower limit, and the sign of
    // the move plays no part.
    EXPECT_EQ (limits.feedLimit (100.0, -0.01), 300.0);
    EXPECT_EQ (limits.feedLimit (-10.0, 0.0), 500.0);
    EXPECT_EQ (limits.feedLimit (0.0, 7.0), 300.0);
    EXPECT_EQ (limits.feedLimit (0.0, 0.0), 300.0) << "a move without a direction takes the tighter limit";
    // With no settings read there is no limit, so the result is not a finite number and cannot cap
    // a feed.
    EXPECT_FALSE (std::isfinite (VeltraGrblSettings().feedLimit (3.0, 4.0)));
}

TEST (VeltraLaserJob, EachLineCarriesItsShareOfTheEstimate)
{
    auto input = sheetInput (100.0, 50.0, { wholeSheetFill ("5"), operation (LaserOperationSettings::cut, "600", "50") });
    input.sheet.materialEngrave.addRectangle (10.0f, 10.0f, 80.0f, 30.0f);
    // The shares must add up both with plain feed times and with the controller's rates and
    // accelerations, so the job is planned once each way.
    for (const char* listing : { "", "$110=500\n$111=500\n$120=10\n$121=10" })
    {
        SCOPED_TRACE (listing);
        input.machine.controller = VeltraGrblSettings::parse (listing);
        const auto plan = planOrFail (input);
        // Comment lines have no entry in lineSeconds; each of the others has exactly one.
        int sent = 0;
        for (auto& line : jobLines (plan))
            sent += line.startsWithChar (';') ? 0 : 1;
        // Stops here on a mismatch, because the loop below uses its own counter to index
        // lineSeconds.
        ASSERT_EQ ((int) plan.lineSeconds.size(), sent);
        double sum = 0.0;
        for (size_t i = 0; i < plan.lineSeconds.size(); ++i)
            sum += plan.lineSeconds[i];
        // The tolerance grows with the estimate, as rounding does when many small times are added
        // up.
        EXPECT_NEAR (sum, plan.estimatedSeconds, 1e-6 * plan.estimatedSeconds);
        // Only moves take time: the lines that switch the laser take none.
        const auto lines = jobLines (plan);
        // Moves on with the lines that are not comments, which keeps it level with lineSeconds
        // while the loop walks the whole text.
        size_t index = 0;
        for (auto& line : lines)
        {
            if (line.startsWithChar (';'))
                continue;
            if (line.startsWith ("M"))
                EXPECT_EQ (plan.lineSeconds[index], 0.0) << line;
            ++index;
        }
    }

    // A frame has no shares, in keeping with its estimate of zero.
    VeltraLaserFrame::Plan frame;
    juce::String error;
    ASSERT_TRUE (VeltraLaserJob::makeFramePlan (input.outline.getBounds(), frame, error, 100.0, 50.0, 150.0, 150.0));
    EXPECT_TRUE (frame.lineSeconds.empty());
}

TEST (VeltraLaserJob, TheNetworkedLaserGetsItsOwnHeading)
{
    auto input = sheetInput (100.0, 50.0, { operation (LaserOperationSettings::cut) });
    // The profile line is the second line of a job but the third of a frame, which starts with its
    // frequency line.
    EXPECT_EQ (jobLines (planOrFail (input))[1], "; GRBL device profile, absolute coords");
    input.machine.networked = true;
    EXPECT_EQ (jobLines (planOrFail (input))[1], "; Creality Falcon A1C networked profile, absolute coords");

    VeltraLaserFrame::Plan frame;
    juce::String error;
    ASSERT_TRUE (VeltraLaserJob::makeFramePlan (input.outline.getBounds(), frame, error, 100.0, 50.0, 150.0, 150.0,
                                                input.machine));
    EXPECT_EQ (jobLines (frame)[2], "; Creality Falcon A1C networked profile, absolute coords");
}

TEST (VeltraLaserJob, TheFrameRunsNoFasterThanTheController)
{
    auto input = sheetInput (100.0, 50.0, { operation (LaserOperationSettings::cut) });
    // The frame's usual 3000 mm/min is over both limits, so edges along X drop to 2500 and edges
    // along Y to 800.
    input.machine.controller = VeltraGrblSettings::parse ("$110=2500\n$111=800");
    VeltraLaserFrame::Plan frame;
    juce::String error;
    ASSERT_TRUE (VeltraLaserJob::makeFramePlan (input.outline.getBounds(), frame, error, 100.0, 50.0, 150.0, 150.0,
                                                input.machine));
    const auto moves = linesStartingWith (jobLines (frame), "G1 ");
    // The first move only reaches the starting corner, so the edges begin at index 1, with X and Y
    // taking turns.
    ASSERT_EQ (moves.size(), 5);
    EXPECT_TRUE (moves[1].endsWith (" S0 F2500")) << moves[1];   // along X
    EXPECT_TRUE (moves[2].endsWith (" S0 F800")) << moves[2];    // along Y
    // The heading names the faster of the two feeds, with two decimals, while the moves write
    // whole numbers.
    EXPECT_TRUE (frame.gcode.contains ("; Feed speed: F2500.00\n"));
}

TEST (VeltraLaserJob, FixedDecimalsIgnoreTheUsersLocale)
{
    // G-code needs a point as its decimal mark, whatever the user's language writes.
    EXPECT_EQ (VeltraLaserJob::fixedDecimals (2.5, 3), "2.500");
    // Negative zero must lose its sign, or a coordinate could be written as -0.000.
    EXPECT_EQ (VeltraLaserJob::fixedDecimals (-0.0, 3), "0.000");
    EXPECT_EQ (VeltraLaserJob::fixedDecimals (1200.0, 2), "1200.00");
    EXPECT_EQ (VeltraLaserJob::fixedDecimals (150.0, 1), "150.0");
}
