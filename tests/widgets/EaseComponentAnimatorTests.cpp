/*
 * Runs component animations on the real message loop and checks where they land, what is visible
 * meanwhile and when the task is gone. The usual pattern is to start an animation, check what must
 * hold at once, then run the loop until isAnimating turns false and compare the final state.
 * Components sit in a parent that is not on the desktop, except in the fade-out test, which opens
 * a window. Tick times vary between runs, so the checks rest on end states and counts, not on
 * exact places along the way.
 */
#include "WidgetTestSupport.h"

#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/animation/EaseComponentAnimatorLinkedBottomToTopComponent.h"
#include "widgets/animation/KvEasing.h"
#include "widgets/base/KvRelativeBounds.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    // Counts deliveries, not sends: change messages arrive later through the message loop, and
    // several sent before one delivery arrive as one.
    struct ChangeCounter : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
        int changes = 0;
    };

    struct Scene
    {
        Scene()
        {
            parent.setSize (800, 600);
            parent.addAndMakeVisible (child);
            child.setBounds (10, 20, 100, 50);
        }
        juce::Component parent;
        juce::Component child;
    };
}

TEST (EaseComponentAnimator, LandsOnItsTargetAndStopsWhenDone)
{
    Scene scene;
    EaseComponentAnimator animator;
    ChangeCounter counter;
    animator.addChangeListener (&counter);

    const juce::Rectangle<int> target (300, 200, 140, 60);
    animator.animateComponent (&scene.child, target, 120, false, KvEaseKind::backOut, 1.0f, 0.5, 0.5);
    EXPECT_TRUE (animator.isAnimating (&scene.child));

    juce::Array<juce::Rectangle<int>> seen;
    // Each distinct place seen is kept. The start and the target account for two, so more than two
    // proves that there was movement between them.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&]
    {
        seen.addIfNotAlreadyThere (scene.child.getBounds());
        return ! animator.isAnimating (&scene.child);
    }));
    // The last change message may still be on its way when the task is gone. The return value is
    // not needed, as the count is checked below.
    WidgetTest::runLoopUntil ([&] { return counter.changes >= 2; });

    EXPECT_EQ (scene.child.getBounds(), target);
    EXPECT_TRUE (scene.child.isVisible());
    EXPECT_GT (seen.size(), 2) << "it moved through intermediate places";
    EXPECT_EQ (counter.changes, 2) << "one message when the task came, one when it went";
    // The counter is destroyed before the animator, so it has to leave the listener list first.
    animator.removeChangeListener (&counter);
}

TEST (EaseComponentAnimator, ASecondCallOnTheSameComponentRedirectsItsOneTask)
{
    Scene scene;
    EaseComponentAnimator animator;
    ChangeCounter counter;
    animator.addChangeListener (&counter);

    const auto start = scene.child.getBounds();
    animator.animateComponent (&scene.child, { 500, 400, 100, 50 }, 2000, false, KvEaseKind::backIn, 1.0f, 0.5, 0.5);
    // The second call must hit a task already under way; the 2000 ms duration leaves ample time
    // for it to still be running.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return scene.child.getBounds() != start; })) << "it never set off";
    ASSERT_TRUE (animator.isAnimating (&scene.child)) << "the first task ended before the second came";
    const juce::Rectangle<int> second (0, 0, 100, 50);
    animator.animateComponent (&scene.child, second, 100, false, 3, 0.5f, 0.5, 0.5);

    // The destination changes with the call itself, before another tick.
    EXPECT_EQ (animator.getComponentDestination (&scene.child), second);
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! animator.isAnimating (&scene.child); }));
    WidgetTest::runLoopUntil ([&] { return counter.changes >= 2; });
    EXPECT_EQ (scene.child.getBounds(), second);
    // Components keep their alpha in 8 bits, so 0.5 may be off by up to one step.
    EXPECT_NEAR (scene.child.getAlpha(), 0.5f, 1.0f / 255.0f);
    EXPECT_EQ (counter.changes, 2) << "still one task: one added, one removed";
    animator.removeChangeListener (&counter);
}

TEST (EaseComponentAnimator, AComponentDeletedMidAnimationEndsItsTaskQuietly)
{
    juce::Component parent;
    parent.setSize (400, 400);
    for (bool proxy : { false, true })
    {
        auto child = std::make_unique<juce::Component>();
        parent.addAndMakeVisible (*child);
        child->setBounds (0, 0, 50, 50);

        EaseComponentAnimator animator;
        animator.animateComponent (child.get(), { 200, 200, 50, 50 }, 500, proxy, 0, 1.0f, 0.5, 0.5);
        // Only 40 ms of 500, so the child is deleted well before its animation would end.
        WidgetTest::runLoop (40);
        child.reset();

        // Deleting the child already takes it out of the parent. With a proxy there is a second
        // child, which must go too, so the count reaches zero only once the proxy has been
        // removed.
        ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return parent.getNumChildComponents() == 0; })) << proxy;
    }
}

TEST (EaseComponentAnimator, AProxyMovesInPlaceOfTheHiddenComponent)
{
    Scene scene;
    EaseComponentAnimator animator;
    animator.animateComponent (&scene.child, { 400, 20, 100, 50 }, 150, true, KvEaseKind::sineOut, 1.0f, 0.5, 0.5);

    EXPECT_FALSE (scene.child.isVisible());
    ASSERT_EQ (scene.parent.getNumChildComponents(), 2);
    EXPECT_EQ (scene.parent.getChildComponent (1), &scene.child) << "the proxy sits just behind the component";
    auto* proxy = scene.parent.getChildComponent (0);
    EXPECT_NE (proxy, &scene.child);
    // Both start as true so that a false can come only from the call.
    bool clicksOnProxy = true, clicksOnChildren = true;
    proxy->getInterceptsMouseClicks (clicksOnProxy, clicksOnChildren);
    EXPECT_FALSE (clicksOnProxy);

    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! animator.isAnimating (&scene.child); }));
    EXPECT_EQ (scene.child.getBounds(), juce::Rectangle<int> (400, 20, 100, 50));
    EXPECT_TRUE (scene.child.isVisible());
    EXPECT_EQ (scene.parent.getNumChildComponents(), 1) << "the proxy went with its task";
}

TEST (EaseComponentAnimator, FadesStartOnlyWhenThereIsSomethingToFade)
{
    Scene scene;
    EaseComponentAnimator animator;

    animator.fadeIn (&scene.child, 100);
    EXPECT_FALSE (animator.isAnimating (&scene.child)) << "visible at alpha 1 already";

    scene.child.setVisible (false);
    animator.fadeOut (&scene.child, 100);
    EXPECT_FALSE (animator.isAnimating (&scene.child)) << "hidden: nothing to fade out";
    EXPECT_FALSE (scene.child.isVisible());

    // Fading in makes the component visible at once but at alpha 0, so it does not flash at full
    // strength before the first tick.
    animator.fadeIn (&scene.child, 100);
    EXPECT_TRUE (animator.isAnimating (&scene.child));
    EXPECT_TRUE (scene.child.isVisible());
    EXPECT_FLOAT_EQ (scene.child.getAlpha(), 0.0f);
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! animator.isAnimating (&scene.child); }));
    EXPECT_FLOAT_EQ (scene.child.getAlpha(), 1.0f);
    EXPECT_EQ (scene.child.getBounds(), juce::Rectangle<int> (10, 20, 100, 50));
}

TEST (EaseComponentAnimator, AFadeOutNeedsAComponentOnScreen)
{
    // A component only shows inside a window, so this one needs the display.
    juce::Component window;
    window.setSize (300, 200);
    window.addToDesktop (0);
    window.setVisible (true);
    juce::Component child;
    window.addAndMakeVisible (child);
    child.setBounds (10, 10, 40, 40);

    EaseComponentAnimator animator;
    animator.fadeOut (&child, 80);
    EXPECT_TRUE (animator.isAnimating (&child));
    // The component itself is hidden as soon as the fade begins, so isVisible cannot tell when the
    // fade is over; isAnimating does.
    EXPECT_FALSE (child.isVisible());
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! animator.isAnimating (&child); }));
    EXPECT_FALSE (child.isVisible());
    EXPECT_FLOAT_EQ (child.getAlpha(), 0.0f);
    // Nothing added for the fade may stay behind in the window.
    EXPECT_EQ (window.getNumChildComponents(), 1);
}

TEST (EaseComponentAnimator, AnimatingToWhereItIsEndsAtTheFirstTickAndShortDurationsAtOnce)
{
    Scene scene;
    EaseComponentAnimator animator;
    // Well before the second of the duration is over: the first tick ends it.
    auto endsWithin = [&] (int ms) { return WidgetTest::runLoopUntil ([&] { return ! animator.isAnimating (&scene.child); }, ms); };

    animator.animateComponent (&scene.child, scene.child.getBounds(), 1000, false, 0, 1.0f, 0.5, 0.5);
    EXPECT_TRUE (endsWithin (500));

    for (int duration : { 0, 1, 2 })
    {
        animator.animateComponent (&scene.child, { 5, 5, 20, 20 }, duration, false, 0, 1.0f, 0.5, 0.5);
        EXPECT_TRUE (endsWithin (500)) << duration;
        EXPECT_EQ (scene.child.getBounds(), juce::Rectangle<int> (5, 5, 20, 20));
        // Back to the start, so the next duration again has a distance to cover.
        scene.child.setBounds (10, 20, 100, 50);
    }
}

TEST (EaseComponentAnimator, CancellingMovesToTheEndOnlyWhenAsked)
{
    Scene scene;
    juce::Component other;
    scene.parent.addAndMakeVisible (other);
    other.setBounds (0, 0, 10, 10);

    EaseComponentAnimator animator;
    animator.animateComponent (&scene.child, { 300, 300, 100, 50 }, 5000, false, 0, 1.0f, 0.5, 0.5);
    animator.animateComponent (&other, { 100, 100, 10, 10 }, 5000, false, 0, 1.0f, 0.5, 0.5);

    // The loop has not run since the animations began, so the child is still in its first place.
    // Cancelling with false leaves it there and must not touch the other task.
    animator.cancelAnimation (&scene.child, false);
    EXPECT_EQ (scene.child.getBounds(), juce::Rectangle<int> (10, 20, 100, 50));
    EXPECT_FALSE (animator.isAnimating (&scene.child));
    EXPECT_TRUE (animator.isAnimating (&other));

    // With true, the component jumps to the destination of its unfinished animation.
    animator.cancelAllAnimations (true);
    EXPECT_EQ (other.getBounds(), juce::Rectangle<int> (100, 100, 10, 10));
    EXPECT_FALSE (animator.isAnimating (&other));
}

TEST (EaseComponentAnimator, AnimationTakesThePlaceOfARelativeRectangle)
{
    Scene scene;
    // The four parts are left, top, right and bottom, so the width follows the parent: 0 + 800.
    kvSetRelativeBounds (scene.child, "0, 0, left + parent.width, top + 30");
    EXPECT_EQ (scene.child.getWidth(), 800);

    EaseComponentAnimator animator;
    animator.animateComponent (&scene.child, { 0, 100, 200, 30 }, 50, false, 0, 1.0f, 0.5, 0.5);
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! animator.isAnimating (&scene.child); }));
    // If the relative rectangle were still active, the wider parent would stretch the child to
    // 900.
    scene.parent.setSize (900, 600);
    EXPECT_EQ (scene.child.getBounds(), juce::Rectangle<int> (0, 100, 200, 30));
}

TEST (EaseComponentAnimatorLinkedBottomToTopComponent, KeepsTheBottomOnTheLinkedTopAtEveryTick)
{
    juce::Component parent;
    parent.setSize (400, 600);
    juce::Component panel, bar;
    parent.addAndMakeVisible (panel);
    parent.addAndMakeVisible (bar);
    panel.setBounds (0, 0, 400, 300);
    bar.setBounds (0, 300, 400, 40);

    EaseComponentAnimator barAnimator;
    EaseComponentAnimatorLinkedBottomToTopComponent panelAnimator;
    // The bar lands first, so the panel's last tick sees it in its final place.
    barAnimator.animateComponent (&bar, { 0, 500, 400, 40 }, 120, false, KvEaseKind::backOut, 1.0f, 0.5, 0.5);
    // The target's bottom is 40 + 460 = 500, the bar's final top, so both animations agree on the
    // end.
    panelAnimator.animateComponentLinked (&panel, { 0, 40, 400, 460 }, 200, false, KvEaseKind::backOut, 1.0f,
                                          0.5, 0.5, &bar);
    EXPECT_EQ (panelAnimator.getLinkedComponent(), &bar);

    // The panel's animator may tick before or after the bar's within one round of the
    // loop, so the panel's bottom is checked as its own task leaves it.
    struct BottomWatcher : public juce::ComponentListener
    {
        // Listens for exactly as long as it lives. It is declared after the panel and so destroyed
        // before it, which keeps the reference valid in the destructor.
        BottomWatcher (juce::Component& p, juce::Component& b) : panel (p), bar (b) { panel.addComponentListener (this); }
        ~BottomWatcher() override { panel.removeComponentListener (this); }
        void componentMovedOrResized (juce::Component&, bool, bool) override
        {
            ++moves;
            // This runs inside the panel's own change of bounds, so the bar's top is read as it
            // was when the panel was placed, before the bar can tick again.
            if (panel.getBottom() != bar.getY())
                ++mismatches;
        }
        juce::Component& panel;
        juce::Component& bar;
        int moves = 0, mismatches = 0;
    } watcher (panel, bar);

    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! panelAnimator.isAnimating (&panel) && ! barAnimator.isAnimating (&bar); }));
    // Without several moves, zero mismatches would prove nothing.
    EXPECT_GT (watcher.moves, 3);
    EXPECT_EQ (watcher.mismatches, 0);
    EXPECT_EQ (bar.getY(), 500);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 40, 400, 460));
}
