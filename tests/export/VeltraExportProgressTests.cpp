/*
 * Runs whole exports and checks what they report, how they stop and what they leave on disk. The
 * fixture records each progress step and can raise a stop flag when a chosen text appears; the
 * export sees that flag through shouldStop, which can also throw to imitate a failing render.
 * Tests compare a snapshot of an earlier export with the folder afterwards, so a cancelled or
 * failed run must change nothing and leave no staging folder. The last test uses the plain folder
 * fixture to check that a project without a visible sheet is refused.
 */
#include "ExportFolderTestSupport.h"

#include "export/VeltraExportStaging.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace
{
    /** Two sheets and the digital box: five pictures, every phase of an export. */
    struct ExportProgressTest : public ExportFolderTest
    {
        void SetUp() override
        {
            ExportFolderTest::SetUp();
            project.addPlainSheet ("Ground");
            project.addPlainSheet ("Trees");
            options.box = true;

            // The step is recorded before stopWhen is asked, so the step that triggers a stop is
            // in the list as well. The flag is only ever raised here; a test that exports again
            // must lower it itself.
            onProgress = [this] (const juce::String& text, double done)
            {
                steps.push_back ({ text, done });

                if (stopWhen != nullptr && stopWhen (text))
                    stop = true;
            };

            shouldStop = [this]
            {
                // The exception leaves from inside the question, so it surfaces in whatever code
                // happens to ask next, such as a render in progress.
                if (throwWhenStopped && stop.load())
                    throw std::bad_alloc();

                return stop.load();
            };
        }

        /** The earlier export the failed or cancelled ones must leave as it is. */
        juce::File exportEarlier()
        {
            // Clearing the steps afterwards keeps this run's progress, including its final 1.0,
            // out of the counts the calling test makes.
            const auto written = exportTo ("Lamp");
            EXPECT_TRUE (written.written) << written.message;
            steps.clear();
            return scratch.getChildFile ("Lamp");
        }

        struct Step { juce::String text; double done; };
        std::vector<Step> steps;
        std::function<bool (const juce::String& text)> stopWhen;
        // Atomic, so the flag may be raised by the progress callback on one thread and read by
        // shouldStop on another.
        std::atomic<bool> stop { false };
        bool throwWhenStopped = false;
    };

    // Uses the exporter's own formatter, so the tests match the progress text exactly without
    // repeating its wording.
    juce::String rendering (const juce::String& name, int index, int count)
    {
        return VeltraExportSteps::renderingText (name, index, count);
    }

    // The order matters: the picture at position i is expected to be reported as number i + 1 of
    // 5.
    const juce::StringArray lampPictures { "Lamp Preview.png", "Lamp Assembled.png", "Lamp Pieces - Layers.jpg",
                                           "Lamp Pieces - Box.jpg", "Lamp Digital Box.jpg" };
}

TEST_F (ExportProgressTest, ProgressNamesEachPictureAndReachesTheEndOnce)
{
    const auto result = exportTo ("Lamp");
    ASSERT_TRUE (result.written) << result.message;
    ASSERT_FALSE (steps.empty());

    int ends = 0;
    double last = 0.0;

    // Progress may stand still between steps but not go back, and exactly one step may reach 1.0.
    // That step must also be the last one.
    for (const auto& step : steps)
    {
        EXPECT_GE (step.done, last) << step.text;
        EXPECT_LE (step.done, 1.0) << step.text;
        last = step.done;
        ends += step.done >= 1.0 ? 1 : 0;
    }

    EXPECT_EQ (ends, 1);
    EXPECT_EQ (steps.back().done, 1.0);
    EXPECT_EQ (steps.front().text, VeltraSvgExporter::makingFilesText);

    // Each picture is named, in the writer's order, with its number of all of them.
    juce::StringArray named;
    // One picture can report several steps with the same text, so each text is taken once, at its
    // first appearance.
    for (const auto& step : steps)
        if (step.text.startsWith ("Rendering ") && ! named.contains (step.text))
            named.add (step.text);

    const auto count = lampPictures.size();
    ASSERT_EQ (named.size(), count) << named.joinIntoString ("\n");

    for (int i = 0; i < count; ++i)
        EXPECT_EQ (named[i], rendering (lampPictures[i], i + 1, count));

    // A second export starts again from nothing and ends once more.
    steps.clear();
    ASSERT_TRUE (exportTo ("Lamp").written);
    EXPECT_EQ (steps.front().done, 0.0);
    EXPECT_EQ (std::count_if (steps.begin(), steps.end(), [] (const Step& s) { return s.done >= 1.0; }), 1);
}

TEST_F (ExportProgressTest, ACancelInAnyPhaseLeavesTheEarlierFolderAsItWasAndNoStagingFolder)
{
    // The snapshot is taken after a file of the user's own is added, so that file must survive
    // each cancel along with the exported ones.
    const auto folder = exportEarlier();
    writeFile (folder.getChildFile ("notes.txt"), "mine");
    const auto before = snapshot (folder);

    // The new export would differ in every file: a third sheet.
    project.addPlainSheet ("Sky");

    // Each case uses one of three triggers. An empty function leaves the text trigger off, and 0
    // leaves a counter off because the counts start at 1.
    struct Case
    {
        const char* phase;
        std::function<bool (const juce::String& text)> stopAtText;
        int stopAtWrite, stopAtMove;
    };

    const Case cases[] = {
        { "making the SVG files", [] (const juce::String& t) { return t == VeltraSvgExporter::makingFilesText; }, 0, 0 },
        { "writing the files", {}, 2, 0 },
        { "the preview render", [] (const juce::String& t) { return t == rendering ("Lamp Preview.png", 1, 5); }, 0, 0 },
        { "a picture render", [] (const juce::String& t) { return t == rendering ("Lamp Pieces - Layers.jpg", 3, 5); }, 0, 0 },
        { "the last picture", [] (const juce::String& t) { return t == rendering ("Lamp Digital Box.jpg", 5, 5); }, 0, 0 },
        { "the first move", {}, 0, 1 },
        { "a middle move", {}, 0, 4 },
    };

    for (const auto& c : cases)
    {
        // The flag from the previous case would otherwise still be up and cancel this export at
        // its first question.
        stop = false;
        steps.clear();
        stopWhen = c.stopAtText;
        int writes = 0, moves = 0;

        // The staging hooks raise the cancel at the chosen file and let it go on as usual:
        // the export must notice it by itself at its next step.
        const auto atStep = [&] (VeltraExportStaging& staging)
        {
            // The counter goes up before it is compared, so with stopAtWrite 2 the first write
            // gives 1 and passes, and the second raises the flag. Once it is up, the short circuit
            // stops the counting. Returning true lets the file itself go on.
            staging.beforeWrite = [&] (const juce::String&) { stop = stop || ++writes == c.stopAtWrite; return true; };
            staging.beforeMove = [&] (const juce::String&) { stop = stop || ++moves == c.stopAtMove; return true; };
        };

        const auto result = exportTo ("Lamp", atStep);

        // Guards against a case whose trigger no longer occurs, for example when fewer files are
        // moved than stopAtMove asks for.
        EXPECT_TRUE (stop.load()) << c.phase << ": the cancel was never raised";
        EXPECT_TRUE (result.cancelled) << c.phase << ": " << result.message;
        EXPECT_FALSE (result.written) << c.phase;
        EXPECT_TRUE (result.message.isEmpty()) << c.phase;
        EXPECT_TRUE (snapshot (folder) == before) << c.phase;
        EXPECT_TRUE (leftoverStaging().isEmpty()) << c.phase;
        // A cancelled export must not have reported completion at any step, not even when the stop
        // comes among the moves.
        EXPECT_EQ (std::count_if (steps.begin(), steps.end(), [] (const Step& s) { return s.done >= 1.0; }), 0) << c.phase;
    }

    // Once the cancel is taken back the same export goes through.
    stop = false;
    stopWhen = {};
    ASSERT_TRUE (exportTo ("Lamp").written);
    // One file for each of the three sheets, so the sheet added after the earlier export has
    // arrived in the folder.
    EXPECT_TRUE (scratch.getChildFile ("Lamp/SVG Files/Single Layers").getNumberOfChildFiles (juce::File::findFiles) == 3);
}

TEST_F (ExportProgressTest, ACancelDuringARenderStopsTheRenderItself)
{
    // The cancel is raised by the render's own first question, after the writer's last
    // check before the picture: only the render can notice it.
    std::atomic<int> asks { 0 };
    std::atomic<bool> insideBox { false };
    // Returns false throughout, so the fixture's own flag stays down; the callback serves only to
    // note when the last picture begins.
    stopWhen = [&] (const juce::String& t) { insideBox = t == rendering ("Lamp Digital Box.jpg", 5, 5); return false; };
    shouldStop = [&]
    {
        if (! insideBox.load())
            return false;

        // The first two questions inside the picture are answered no, the third and later ones
        // yes. A count above 2 afterwards therefore proves that a yes was given.
        return ++asks > 2;
    };

    const auto result = exportTo ("Lamp");
    EXPECT_TRUE (result.cancelled) << result.message;
    EXPECT_GT (asks.load(), 2);
    EXPECT_FALSE (scratch.getChildFile ("Lamp").exists());
    EXPECT_TRUE (leftoverStaging().isEmpty());
}

TEST_F (ExportProgressTest, APictureRenderThatThrowsEndsTheExportWithItsMessage)
{
    const auto folder = exportEarlier();
    const auto before = snapshot (folder);
    project.addPlainSheet ("Sky");

    // Out of memory inside the render of one picture, as a 3600 px scene can be.
    throwWhenStopped = true;

    // The name is copied into the callback because stopWhen is a member and outlives the loop
    // variable. Only the start of the text is compared, as the picture's number follows the name.
    for (const auto& name : { juce::String ("Lamp Assembled.png"), juce::String ("Lamp Digital Box.jpg") })
    {
        stop = false;
        stopWhen = [name] (const juce::String& t) { return t.startsWith ("Rendering " + name); };

        const auto result = exportTo ("Lamp");
        EXPECT_FALSE (result.written) << name;
        // An exception is a failure, not a cancel: the result must carry a title and a message
        // naming the picture, where a cancel leaves the message empty.
        EXPECT_FALSE (result.cancelled) << name;
        EXPECT_EQ (result.title, "Export Project");
        EXPECT_TRUE (result.message.startsWith (VeltraSvgExporter::writeFailedMessage)) << result.message;
        EXPECT_TRUE (result.message.contains ("\"" + name + "\"")) << result.message;
        EXPECT_TRUE (result.message.contains ("memory")) << result.message;
        EXPECT_TRUE (snapshot (folder) == before) << name;
        EXPECT_TRUE (leftoverStaging().isEmpty()) << name;
    }
}

TEST_F (ExportFolderTest, ALightboxWithoutAVisibleDesignSheetIsRefusedAndNothingIsCreated)
{
    struct Case { const char* what; int sheets; bool hidden; bool written; };
    const Case cases[] = {
        { "no sheet", 0, false, false },
        { "one hidden sheet", 1, true, false },
        { "one sheet", 1, false, true },
    };

    for (const auto& c : cases)
    {
        ExportTestProject own { 120.0, 90.0 };

        for (int i = 0; i < c.sheets; ++i)
            own.addPlainSheet ("Ground").setVisible (! c.hidden);

        VeltraExportRun run;
        run.withPreview = preview;
        run.pictureSize = pictureSize;
        // Each case has its own target folder, so the folder written by the successful case cannot
        // affect the check that a refused one created nothing.
        const auto target = scratch.getChildFile (juce::String ("Lamp ") + c.what);
        const auto result = VeltraSvgExporter::exportToFolder (own, target, options, run);

        EXPECT_EQ (result.written, c.written) << c.what << ": " << result.message;

        if (! c.written)
        {
            EXPECT_EQ (result.title, "Export Project") << c.what;
            EXPECT_EQ (result.message, VeltraSvgExporter::noDesignSheetMessage) << c.what;
            EXPECT_FALSE (target.exists()) << c.what;
            EXPECT_TRUE (leftoverStaging().isEmpty()) << c.what;
        }
    }
}
