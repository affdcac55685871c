/*
 * Opens a real desktop window that counts its paints, lays a second window over it, and checks
 * that hiding or deleting the cover makes the lower one repaint. The number of watchers must
 * return to its starting value after each round. Painting comes from the platform, so each step
 * waits on the message loop.
 */
#include "WidgetTestSupport.h"

#include "widgets/base/KvUncoveredRepaint.h"

#include <gtest/gtest.h>

namespace
{
    struct CountingWindow : public juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::darkgrey);
            ++paints;
            lastClip = g.getClipBounds();
        }

        int paints = 0;
        juce::Rectangle<int> lastClip;
    };
}

// A watched window repaints what it covered once it goes, and its watcher goes with it.
TEST (KvUncoveredRepaint, TheWindowBelowRepaintsTheCoveredAreaAndTheWatcherGoes)
{
    CountingWindow below;
    below.setBounds (100, 100, 600, 400);
    below.addToDesktop (0);
    below.setVisible (true);
    // The first paint must be over before counting starts, or it could pass for the repaint under
    // test.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return below.paints > 0; }, 20000));

    const int watchedBefore = KvUncoveredRepaint::numWatched();

    struct Case { bool deleteIt; };
    for (const auto c : { Case { false }, Case { true } })
    {
        auto cover = std::make_unique<juce::Component>();
        cover->setBounds (300, 250, 200, 100);
        cover->addToDesktop (0);
        cover->setVisible (true);
        KvUncoveredRepaint::watch (*cover);
        KvUncoveredRepaint::watch (*cover);     // once is enough
        EXPECT_EQ (KvUncoveredRepaint::numWatched(), watchedBefore + 1);

        const int paintsBefore = below.paints;
        if (c.deleteIt)
            cover.reset();
        else
            cover->setVisible (false);

        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return below.paints > paintsBefore; }, 20000)) << "deleted: " << c.deleteIt;
        // The clip is in the lower window's coordinates: 300 - 100 = 200 across and 250 - 100 =
        // 150 down.
        EXPECT_TRUE (below.lastClip.contains (juce::Rectangle<int> (200, 150, 200, 100))) << below.lastClip.toString();

        // Needed for the hidden cover, which still exists; after the deleting case it does
        // nothing.
        cover.reset();
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return KvUncoveredRepaint::numWatched() == watchedBefore; }, 20000));
    }

    below.removeFromDesktop();
}
