/*
 * Checks that progress reports rise strictly and end at 1.0, first on the progress object alone
 * and then through a whole box render. Reports hands out a listener that stores each share under a
 * lock, because rows may end on several threads. The tests read the stored shares only after the
 * work has returned. The last test renders the same scene with and without a listener and compares
 * the pixels.
 */
#include "render/VeltraRenderProgress.h"
#include "render/VeltraAssemblyRender_Photographer.h"
#include "foundation/KvParallelFor.h"

#include "BoxBakeTestScenes.h"
#include "BoxTestScenes.h"
#include "RenderTestScenes.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace VeltraAssemblyRender;

namespace
{
    /** Every share a progress reported, in the order the reports arrived. */
    struct Reports
    {
        // The returned function keeps a pointer to this object, so a Reports must outlive the
        // progress or render that calls it and must not move.
        std::function<void (double)> listener()
        {
            return [this] (double done)
            {
                const std::lock_guard<std::mutex> one (lock);
                shares.push_back (done);
            };
        }

        /** How many reports lie strictly between from and to. */
        int between (double from, double to) const
        {
            // Both ends are excluded, so the final 1.0 does not count towards between (0.0, 1.0).
            // It takes no lock, so call it once no more reports can arrive.
            int n = 0;
            for (auto s : shares)
                n += s > from && s < to ? 1 : 0;
            return n;
        }

        // A repeated share fails as well as a falling one. An empty list passes, which is why the
        // tests first assert that something was reported.
        bool rising() const
        {
            for (size_t i = 1; i < shares.size(); ++i)
                if (shares[i] <= shares[i - 1])
                    return false;
            return true;
        }

        std::mutex lock;
        std::vector<double> shares;
    };
}

TEST (VeltraRenderProgress, PassesShareTheBarByWeightAndRowsFromManyThreadsOnlyRaiseIt)
{
    struct Case { std::vector<double> weights; std::vector<int> steps; std::vector<double> passEnds; };
    // Each end is the running sum of weights over their total: 1 and 3 give 1/4 = 0.25 and 4/4 =
    // 1.0.
    const Case cases[] = {
        { { 1.0, 3.0 }, { 400, 1000 }, { 0.25, 1.0 } },
        { { 0.0, 2.0, 2.0 }, { 10, 500, 1 }, { 0.0, 0.5, 1.0 } },
        // Nothing weighed: the passes share the bar evenly.
        { { 0.0, 0.0 }, { 300, 300 }, { 0.5, 1.0 } },
    };

    for (const auto& c : cases)
    {
        Reports reports;
        VeltraRenderProgress progress (reports.listener());
        progress.plan (c.weights);

        for (size_t pass = 0; pass < c.steps.size(); ++pass)
        {
            // The pass is announced with the same count that the loop runs, so the last advance
            // lands on the pass's end whichever thread makes it.
            progress.beginPass (c.steps[pass]);
            parallelFor (c.steps[pass], [&] (int) { progress.advance(); });
            EXPECT_DOUBLE_EQ (progress.reported(), c.passEnds[pass]) << "pass " << pass;
        }

        progress.finish();
        ASSERT_FALSE (reports.shares.empty());
        EXPECT_TRUE (reports.rising());
        EXPECT_DOUBLE_EQ (reports.shares.back(), 1.0);

        // A pass of many rows moves the bar many times, by small steps.
        const auto big = c.steps[1];
        const auto from = c.passEnds[0], to = c.passEnds[1];
        // The narrowest case here spans 0.5 to 1.0 with 300 rows, so the second pass of every case
        // is held to the 50 reports.
        if (to - from > 0.2 && big >= 300)
            EXPECT_GE (reports.between (from, to), 50) << "a pass of " << big << " rows";
    }
}

TEST (VeltraRenderProgress, ABoxPictureOf1140PixelsReportsItsRowsAsTheyEnd)
{
    // The lit three-sheet box at the size a saved picture has, one sample a pixel and a
    // short bake, so that the sanitised build traces it in seconds.
    auto prepared = prepareBox (BoxTestScenes::box (60, 45, 3), BoxTestScenes::litScene(), 1140, 1, false);
    ASSERT_NE (prepared, nullptr);
    BoxBakeTestScenes::coarsenPanels (*prepared->boxScene, 8.0, 40.0);
    prepared->boxScene->bakeSamples = 4;

    Reports reports;
    const auto image = traceStoppable (prepared, [] { return false; }, reports.listener());

    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (std::max (image.getWidth(), image.getHeight()), 1140);
    ASSERT_FALSE (reports.shares.empty());
    EXPECT_TRUE (reports.rising());
    EXPECT_DOUBLE_EQ (reports.shares.back(), 1.0);
    EXPECT_GE (reports.between (0.0, 1.0), 10) << "the bar rises while the rows are traced, not only at the end";
}

TEST (VeltraRenderProgress, ReportingChangesNothingInThePicture)
{
    // Each render gets a newly prepared scene with the same settings, so the listener is the only
    // intended difference between the two.
    const auto make = []
    {
        auto prepared = prepareBox (BoxTestScenes::box (60, 45, 3), BoxTestScenes::litScene(), 96, 2, true);
        BoxBakeTestScenes::coarsenPanels (*prepared->boxScene, 8.0, 40.0);
        prepared->boxScene->bakeSamples = 4;
        return prepared;
    };

    Reports reports;
    const auto quiet = trace (make());
    const auto reported = traceStoppable (make(), [] { return false; }, reports.listener());

    EXPECT_EQ (RenderTestScenes::rgbBytes (quiet), RenderTestScenes::rgbBytes (reported));
    EXPECT_FALSE (reports.shares.empty());
}
