/*
 * Checks what the strong solver writes about itself: trace lines, one timing line and a pair of
 * pictures per solve. Two environment variables switch these on, and the tests set them through
 * scoped guards, run a solve, then count the lines caught by a log capture. The debug variable has
 * a double role, since a value naming an existing folder also makes the solver write its pictures
 * there. Pictures are numbered by a count that runs on from solve to solve, so each test compares
 * it with a reading taken beforehand and never expects a fixed number.
 */
#include "geometry/supports/VeltraStrongDiagnostics.h"
#include "geometry/supports/VeltraStrongSupports.h"
#include "StrongTestSupport.h"
#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace VeltraSheetGeometry;
using GeometryTestShapes::rectangle;
using StrongTestSupport::LogCapture;
using StrongTestSupport::ScopedVariable;

namespace
{
    /** One strong solve of the material with the options of pattern 20 at scale 1. */
    std::vector<SupportJoin> solve (const PathsD& material)
    {
        std::vector<SupportJoin> bars;
        strongSupports (bars, material, {}, {}, components (material), strongerOptions (1.0), 1.5, 1.0, {});
        return bars;
    }

    // One rectangle gives one piece and one region, so a solve places no bar. The texts and
    // picture sizes expected below follow from its 100 x 50 size.
    const PathsD plainSheet { rectangle (0, 0, 100, 50) };
}

// Exact halves tell the rounding rule apart: 0.25 gives 0.3 and 0.125 gives 0.13, where rounding
// half to even would give 0.2 and 0.12. A value that rounds to zero loses its sign, so -0.04 reads
// 0.0. The first piece line has necks of 100 on an outline of 300, or 33.3333%; with an outline of
// 0 the second still gets a finite share, 0.5 reading as 50%, as if divided by 1.
TEST (StrongDiagnostics, NumberTexts)
{
    struct Case { juce::String text, expected; };
    const Case cases[] = {
        { rectText (12.0, 30.5, 40.0, 20.0), "12.0,30.5 40.0x20.0" },
        { rectText (-0.04, 0.05, 0.25, -1.25), "0.0,0.1 0.3x-1.3" },          // halves away from zero
        { pointText ({ 12.5f, 40.0f }), "(12.5,40.0)" },
        { plainNumber (2.0), "2" },
        { plainNumber (12.345678), "12.3457" },
        { plainNumber (1234567.0), "1.23457e+06" },
        { plainNumber (100.0 / 3.0), "33.3333" },
        { fixedNumber (0.125, 2), "0.13" },
        { fixedNumber (-2.5, 0), "-3" },
        { pieceLine (3, 2, 100.0, 0.0, 300.0, -2),
          "  piece 3: 2 fragments, necks 33.3333% of the outline, thin members 0%, frame owner -2" },
        { pieceLine (0, 4, 0.5, 0.5, 0.0, -1),
          "  piece 0: 4 fragments, necks 50% of the outline, thin members 50%, frame owner -1" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.text, c.expected);
}

TEST (StrongDiagnostics, TheSwitchesDecideWhatIsWritten)
{
    struct Case
    {
        // nullopt stands for a variable that is not set at all, which the cases keep apart from
        // one set to an empty string.
        std::optional<std::string> debug, timing;
        bool trace, timingLine;
    };

    const Case cases[] = {
        { std::nullopt, std::nullopt, false, false },
        { std::string(), std::string(), false, false },     // set but empty counts as off
        { std::string ("1"), std::nullopt, true, false },
        { std::nullopt, std::string ("1"), false, true },
        { std::string ("yes"), std::string ("1"), true, true },
    };

    for (const auto& c : cases)
    {
        ScopedVariable debug (bridgeDebugVariable, c.debug);
        ScopedVariable timing (bridgeTimingVariable, c.timing);
        const int dumpsBefore = occupancyDumpCount();

        LogCapture log;
        solve (plainSheet);

        const int traceLines = log.countStartingWith ("Strong debug: 1 pieces, 1 regions")
                             + log.countStartingWith ("  region 0 piece 0 area 5000 box 0.0,0.0 100.0x50.0 edges 402 starts 402");
        EXPECT_EQ (traceLines, c.trace ? 2 : 0) << log.lines.joinIntoString ("\n");
        EXPECT_EQ (log.countStartingWith ("Strong supports: erode "), c.timingLine ? 1 : 0);
        // The total is exact, so a stray line fails the test too: with both switches on it is 2 +
        // 1 = 3.
        EXPECT_EQ (log.lines.size(), (c.trace ? 2 : 0) + (c.timingLine ? 1 : 0)) << log.lines.joinIntoString ("\n");
        // None of these debug values names a folder, so even the traced cases must leave the count
        // alone.
        EXPECT_EQ (occupancyDumpCount(), dumpsBefore);

        if (c.timingLine)
        {
            // The timing line comes last, after any trace. Its times differ from run to run, so
            // only the fixed words between them are compared.
            const auto& line = log.lines[log.lines.size() - 1];
            EXPECT_TRUE (line.contains (" ms, regions ") && line.contains (" ms (parts ") && line.contains (", grids ")
                          && line.contains (") ms, reach ")) << line;
            EXPECT_TRUE (line.endsWith (" ms; 1 regions, 0 bars")) << line;
        }
    }
}

TEST (StrongDiagnostics, AnEmptyPieceListWritesNothing)
{
    // Both switches are on, so the silence can only come from the empty piece list.
    ScopedVariable debug (bridgeDebugVariable, std::string ("1"));
    ScopedVariable timing (bridgeTimingVariable, std::string ("1"));
    LogCapture log;

    // Starts with one bar to show that the solve clears the list it is given, even when there is
    // nothing to solve.
    std::vector<SupportJoin> bars { SupportJoin() };
    strongSupports (bars, {}, {}, {}, {}, strongOptions(), 1.5, 1.0, {});
    EXPECT_TRUE (bars.empty());
    EXPECT_TRUE (log.lines.isEmpty());
}

TEST (StrongDiagnostics, AFolderGetsTwoPicturesPerSolveNumberedInTurn)
{
    const auto folder = VeltraTest::freshFolder ("strong-dump");
    ScopedVariable debug (bridgeDebugVariable, folder.getFullPathName().toStdString());
    ScopedVariable timing (bridgeTimingVariable, std::nullopt);
    LogCapture log;

    // The number the next solve will take: if the count stands at 4, the two solves write 5 and 6,
    // and the count ends at first + 1 = 6.
    const int first = occupancyDumpCount() + 1;
    solve (plainSheet);
    solve (plainSheet);
    EXPECT_EQ (occupancyDumpCount(), first + 1);

    for (int n : { first, first + 1 })
        for (auto plane : { "solid", "detail" })
        {
            const auto file = folder.getChildFile ("occupancy-" + juce::String (n) + "-" + plane + ".png");
            const auto picture = juce::ImageFileFormat::loadFrom (file);
            ASSERT_TRUE (picture.isValid()) << file.getFullPathName();
            // Matches 8 pixels per unit plus one: 100 * 8 + 1 = 801 across and 50 * 8 + 1 = 401
            // down.
            EXPECT_EQ (picture.getWidth(), 801);
            EXPECT_EQ (picture.getHeight(), 401);

            // The sheet is all material and no detail: white and black inside the rectangle.
            const auto middle = picture.getPixelAt (400, 200);
            EXPECT_EQ (middle.getRed(), juce::String (plane) == "solid" ? 255 : 0) << plane;
            EXPECT_EQ (middle.getGreen(), middle.getRed());
        }

    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 4);   // no temporary left over
    EXPECT_EQ (log.countStartingWith ("Strong debug: "), 2);
}

TEST (StrongDiagnostics, NoFolderMeansTraceWithoutPicturesAndNoNumberUsed)
{
    const auto parent = VeltraTest::freshFolder ("strong-no-dump");
    const std::string values[] = { parent.getChildFile ("missing").getFullPathName().toStdString(),
                                   parent.getChildFile ("a-file").getFullPathName().toStdString(),
                                   "1" };
    // Must exist before the first solve, or the second value would be just another missing path.
    parent.getChildFile ("a-file").replaceWithText ("not a folder");

    for (const auto& value : values)
    {
        ScopedVariable debug (bridgeDebugVariable, value);
        LogCapture log;
        const int before = occupancyDumpCount();

        solve (plainSheet);

        EXPECT_EQ (occupancyDumpCount(), before) << value;
        EXPECT_EQ (log.countStartingWith ("Strong debug: "), 1) << value;
    }

    EXPECT_EQ (parent.findChildFiles (juce::File::findFiles, false, "*").size(), 1);
}

TEST (StrongDiagnostics, APlantedLinkIsReplacedNotFollowed)
{
    const auto folder = VeltraTest::freshFolder ("strong-link");
    const auto victim = VeltraTest::freshFolder ("strong-link-victim").getChildFile ("precious.txt");
    ASSERT_TRUE (victim.replaceWithText ("keep me"));

    // Read right before the solve, because both names below must be the ones it is about to use.
    const int next = occupancyDumpCount() + 1;
    const auto solidName = folder.getChildFile ("occupancy-" + juce::String (next) + "-solid.png");
    const auto detailName = folder.getChildFile ("occupancy-" + juce::String (next) + "-detail.png");
    ASSERT_EQ (::symlink (victim.getFullPathName().toRawUTF8(), solidName.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (detailName.replaceWithText ("an older picture"));

    {
        ScopedVariable debug (bridgeDebugVariable, folder.getFullPathName().toStdString());
        LogCapture log;
        solve (plainSheet);
    }

    // Had the picture been written through the link, this text in the other folder would be gone.
    EXPECT_EQ (victim.loadFileAsString(), "keep me");
    EXPECT_FALSE (solidName.isSymbolicLink());
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (solidName).isValid());
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (detailName).isValid());    // an existing picture is replaced
}

TEST (StrongDiagnostics, APictureThatCannotBeWrittenIsSkipped)
{
    // A folder standing where the picture should go cannot be renamed over: nothing is written
    // for it, nothing is left behind, and no exception leaves.
    const auto folder = VeltraTest::freshFolder ("strong-blocked");
    const auto blocked = folder.getChildFile ("blocked.png");
    // Creating the inner file also makes blocked.png a folder, and one that is not empty, so it
    // cannot simply be replaced.
    ASSERT_TRUE (blocked.getChildFile ("inside").create());

    const juce::Image plane (juce::Image::SingleChannel, 4, 4, true, juce::SoftwareImageType());
    EXPECT_FALSE (writePlanePicture (plane, blocked));
    EXPECT_TRUE (blocked.isDirectory());
    // Looks only at files directly in the folder, so the inner file does not count and a leftover
    // temporary would.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 0);

    // A missing parent folder is not created on the way; the write just reports false.
    EXPECT_FALSE (writePlanePicture (plane, folder.getChildFile ("missing/picture.png")));
    EXPECT_TRUE (writePlanePicture (plane, folder.getChildFile ("picture.png")));
}
