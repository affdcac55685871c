/*
 * Drives a KvScroller in two ways: with hand-made mouse events and direct timer callbacks, where
 * positions and times are exact, and through a real window, where the input passes through JUCE's
 * own mouse handling. Strip shows 200 px of a 1000 px content, so the view position runs from 0 to
 * 800 and several expected values come from those limits. Press, drags and release have to follow
 * in that order, because distance and speed are worked out from the earlier events. Tests that
 * wait for a timer run the message loop meanwhile.
 */
#include "WidgetTestSupport.h"

#include "widgets/scroller/KvScroller.h"

#include <gtest/gtest.h>

namespace
{
    /** A 200 x 100 scroller over a 1000 x 100 strip. */
    struct Strip
    {
        Strip()
        {
            scroller.setSize (200, 100);
            auto* content = new juce::Component();
            content->setSize (1000, 100);
            // The true hands the content over to the viewport, which deletes it; that is why a
            // plain new is enough above.
            scroller.setViewedComponent (content, true);
        }

        // Both x values are in the scroller's coordinates, at height 50, and are converted because
        // a MouseEvent holds positions relative to its component. The const_cast is needed since
        // this method is const but the event takes a mutable component. The event counts as
        // dragged as soon as x differs from downX.
        juce::MouseEvent event (int x, juce::int64 timeMs, int downX, juce::Component* on = nullptr) const
        {
            auto* component = on != nullptr ? on : const_cast<KvScroller*> (&scroller);
            const auto position = component->getLocalPoint (&scroller, juce::Point<int> (x, 50)).toFloat();
            const auto downPosition = component->getLocalPoint (&scroller, juce::Point<int> (downX, 50)).toFloat();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                     juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                     component, component, juce::Time (timeMs), downPosition, juce::Time (0), 1, x != downX);
        }

        /** A press at downX at time 0, then drags to each x in turn, 'step' ms apart. */
        void drag (int downX, std::initializer_list<int> xs, int step)
        {
            // The press carries the time 1000 ms and the first drag 1000 + step. A release built
            // by a test has to continue from there, such as 1010 after one step of 10.
            scroller.mouseDown (event (downX, 1000, downX));
            juce::int64 t = 1000;
            for (int x : xs)
                scroller.mouseDrag (event (x, t += step, downX));
        }

        int viewX() const { return scroller.getViewPositionX(); }

        KvScroller scroller { "strip" };
    };

    // Keeps just the latest report and a count, enough to tell where a scroll ended and whether
    // there were reports on the way.
    struct RecordingCallback : KvScrollerCallback
    {
        void scrollerMoved (KvScroller* s, juce::Rectangle<int> area) override { last = area; from = s; ++calls; }
        juce::Rectangle<int> last;
        KvScroller* from = nullptr;
        int calls = 0;
    };
}

TEST (KvScroller, StartsWithInvisibleBarsAndItsName)
{
    Strip strip;
    EXPECT_EQ (strip.scroller.getName(), "strip");
    EXPECT_TRUE (strip.scroller.horizontal);
    EXPECT_TRUE (strip.scroller.dragScrollEnabled);
    EXPECT_FALSE (strip.scroller.wheelScrollEnabled);
    EXPECT_EQ (strip.scroller.getLookAndFeel().getDefaultScrollbarWidth(), 0);
    EXPECT_EQ (strip.scroller.getScrollBarThickness(), 0);
}

TEST (KvScroller, MovesOnlyOutsideTheDeadZone)
{
    // The xs follow a press at 100. With 96 and 91 the distance grows from 4 to 9 and the view
    // moves the full 9, so the pixels spent inside the dead zone are not lost. With 80 and 95 the
    // view goes to 20 and stays there when the distance falls to 5. Going to 120 would give -20,
    // which the range cuts to 0 while the drag still counts.
    struct Case { const char* what; std::initializer_list<int> xs; int expectedView; bool dragging; };
    const Case cases[] = {
        { "8 px never moves", { 96, 92 }, 0, false },
        { "9 px moves by the step since the last event", { 96, 91 }, 9, true },
        { "back inside the dead zone it stops following", { 80, 95 }, 20, false },
        { "the other way is limited at 0", { 120 }, 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Strip strip;
        strip.drag (100, c.xs, 10);
        EXPECT_EQ (strip.viewX(), c.expectedView);
        EXPECT_EQ (strip.scroller.dragging, c.dragging);
    }
}

TEST (KvScroller, GlidesOnlyAfterAFastRelease)
{
    // The speed is distance over time and must be above 0.07 px/ms: 14 / 200 is just 0.07 and
    // stays still, 15 / 200 = 0.075 glides.
    struct Case { int distance; int ms; bool glides; };
    const Case cases[] = {
        { 14, 200, false },  // exactly 0.07 px/ms
        { 15, 200, true },
        { 50, 10, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.distance);
        Strip strip;
        // Starting at 300 leaves room in both directions, so the ends of the range do not disturb
        // the movement.
        strip.scroller.setViewPosition (300, 0);
        strip.drag (100, { 100 - c.distance }, c.ms);
        EXPECT_FLOAT_EQ (strip.scroller.getVelocity(), (float) c.distance / (float) c.ms);
        strip.scroller.mouseUp (strip.event (100 - c.distance, 1000 + c.ms, 100));
        EXPECT_EQ (strip.scroller.isTimerRunning (KvScroller::glideTimer), c.glides);
    }
}

TEST (KvScroller, AGlideLosesSevenPercentATickButAtLeastAFloor)
{
    Strip strip;
    strip.scroller.setViewPosition (300, 0);
    strip.drag (100, { 50 }, 10);  // 5 px/ms, dragging to the left: the view moves right
    strip.scroller.mouseUp (strip.event (50, 1010, 100));
    ASSERT_EQ (strip.viewX(), 350);
    // Stopped so that the ticks below come from direct calls alone. It also means that the timer
    // found running after the first tick was started again by the callback itself.
    strip.scroller.stopTimer (KvScroller::glideTimer);

    float v = 5.0f;
    int x = 350;
    for (int tick = 0; tick < 3; ++tick)
    {
        strip.scroller.timerCallback (KvScroller::glideTimer);
        // The speed is lowered first and then moves the view for 30 ms, with the position cut to
        // whole pixels at each tick. From 5.0 and 350 the speeds are 4.65, 4.3245 and about 4.02,
        // and the positions 489, 618 and 738. A fourth tick would pass the limit of 800, so three
        // are the most this start allows.
        v -= juce::jmax ((float) (0.07 * (double) v), 0.005f);
        x = (int) ((float) x + v * 30.0f);
        EXPECT_FLOAT_EQ (strip.scroller.getVelocity(), v);
        EXPECT_EQ (strip.viewX(), x);
        EXPECT_TRUE (strip.scroller.isTimerRunning (KvScroller::glideTimer));
    }

    // A slow glide ends after the floor takes the rest, the other way round too.
    Strip slow;
    slow.scroller.setViewPosition (300, 0);
    // Seven percent of 0.075 is 0.00525, just above the floor. At the next tick it would be about
    // 0.0049, so 0.005 is taken from then on, and the speed reaches 0 after some fifteen ticks
    // instead of shrinking without end.
    slow.drag (100, { 115 }, 200);  // 0.075 px/ms to the right: the view moves left
    slow.scroller.mouseUp (slow.event (115, 1200, 100));
    ASSERT_TRUE (slow.scroller.isTimerRunning (KvScroller::glideTimer));
    const int before = slow.viewX();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! slow.scroller.isTimerRunning (KvScroller::glideTimer); }));
    EXPECT_EQ (slow.scroller.getVelocity(), 0.0f);
    EXPECT_LT (slow.viewX(), before);

    // A press stops a glide where it is.
    Strip stopped;
    stopped.scroller.setViewPosition (300, 0);
    stopped.drag (100, { 50 }, 10);
    stopped.scroller.mouseUp (stopped.event (50, 1010, 100));
    stopped.scroller.mouseDown (stopped.event (60, 1020, 60));
    EXPECT_FALSE (stopped.scroller.isTimerRunning (KvScroller::glideTimer));
}

TEST (KvScroller, AnEasedScrollEndsExactlyAtItsTarget)
{
    Strip strip;
    RecordingCallback callback;
    strip.scroller.callback = &callback;
    strip.scroller.setViewPosition (100, 0);

    ASSERT_TRUE (strip.scroller.animateScrollTo ({ 437, 0 }, false, true));
    // Read after the scroll has begun, so the measured time can come out a little shorter than the
    // scroll really took.
    const auto started = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return ! strip.scroller.isTimerRunning (KvScroller::easeTimer); }));
    EXPECT_GE (juce::Time::getMillisecondCounter() - started, 380u);
    EXPECT_EQ (strip.viewX(), 437);
    EXPECT_EQ (callback.from, &strip.scroller);
    EXPECT_EQ (callback.last, juce::Rectangle<int> (437, 0, 200, 100));
    EXPECT_GT (callback.calls, 3) << "every tick reports";

    // Nothing to do: the current place, or one the content's range limits to it.
    EXPECT_FALSE (strip.scroller.animateScrollTo ({ 437, 0 }, false, true));
    strip.scroller.setViewPosition (800, 0);
    // The target 5000 is limited to 1000 - 200 = 800, where the view already is, so no scroll
    // starts and the result is false.
    EXPECT_FALSE (strip.scroller.animateScrollTo ({ 5000, 0 }, false, true));
    EXPECT_FALSE (strip.scroller.isTimerRunning (KvScroller::easeTimer));

    // An eased scroll stops a glide.
    strip.scroller.setViewPosition (300, 0);
    strip.drag (100, { 50 }, 10);
    strip.scroller.mouseUp (strip.event (50, 1010, 100));
    ASSERT_TRUE (strip.scroller.isTimerRunning (KvScroller::glideTimer));
    EXPECT_TRUE (strip.scroller.animateScrollTo ({ 0, 0 }, false, true));
    EXPECT_FALSE (strip.scroller.isTimerRunning (KvScroller::glideTimer));
    // The callback is declared after the strip and so is destroyed before it; without this line
    // the scroller would be left with a pointer to a dead object.
    strip.scroller.callback = nullptr;
}

TEST (KvScroller, TheWheelMovesAtLeastOnePixelAndStaysInRange)
{
    // One wheel unit is 224 px, and a positive delta lowers the view position. 0.5 gives 112 px,
    // so 500 becomes 388; 0.2 gives 44.8, rounded to 45, so 500 becomes 455. A delta of 0.001
    // would round to nothing but still moves 1 px, while two zero deltas move nothing. The last
    // two cases ask for 2240 px and end at the limits 0 and 800.
    struct Case { float dx, dy; int from; int expected; };
    const Case cases[] = {
        { 0.001f, 0.0f, 50, 49 },
        { -0.001f, 0.0f, 50, 51 },
        { 0.0f, 0.5f, 500, 388 },      // vertical wins when larger: 112 px
        { 0.2f, -0.1f, 500, 455 },     // horizontal wins: 44.8 -> 45
        { 0.0f, 0.0f, 50, 50 },
        { 10.0f, 0.0f, 50, 0 },
        { -10.0f, 0.0f, 50, 800 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        Strip strip;
        strip.scroller.wheelScrollEnabled = true;
        strip.scroller.setViewPosition (c.from, 0);
        juce::MouseWheelDetails wheel {};
        wheel.deltaX = c.dx;
        wheel.deltaY = c.dy;
        strip.scroller.mouseWheelMove (strip.event (100, 0, 100), wheel);
        EXPECT_EQ (strip.viewX(), c.expected);
    }

    // Off while dragging is off.
    Strip off;
    off.scroller.wheelScrollEnabled = true;
    off.scroller.dragScrollEnabled = false;
    off.scroller.setViewPosition (50, 0);
    juce::MouseWheelDetails wheel {};
    wheel.deltaX = 1.0f;
    off.scroller.mouseWheelMove (off.event (100, 0, 100), wheel);
    EXPECT_EQ (off.viewX(), 50);
}

namespace
{
    /** A window holding a scroller whose strip carries a button, for real mouse input. */
    struct Window
    {
        Window()
        {
            top.setSize (300, 120);
            top.addAndMakeVisible (strip.scroller);
            strip.scroller.setBounds (0, 0, 200, 100);
            button = new juce::TextButton ("press");
            button->setBounds (20, 20, 120, 60);
            button->onClick = [this] { ++clicks; };
            strip.scroller.getViewedComponent()->addAndMakeVisible (button);
            top.addToDesktop (0);
            top.setVisible (true);
            // Gives the system time to show the window before mouse events are sent to its peer.
            WidgetTest::runLoop (50);
        }

        ~Window()
        {
            top.removeChildComponent (&strip.scroller);
            top.removeFromDesktop();
        }

        void mouse (int x, bool down, int y = 50)
        {
            auto* peer = top.getPeer();
            const auto mods = down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
            // Code that asks for the current modifiers instead of those in the event has to see
            // the same button state, so the global copy is set as well.
            juce::ModifierKeys::currentModifiers = mods;
            // Buttons ask the system where the pointer really is: put it there.
            juce::Desktop::setMousePosition (top.localPointToGlobal (juce::Point<int> (x, y)));
            // Every event is 20 ms later than the one before, so a drag in 1 px steps runs at 0.05
            // px/ms.
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { (float) x, (float) y }, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    (time += 20));
        }

        // Moves the pointer to the start with the button up, presses, and drags pixel by pixel in
        // either direction. The loop stops short of the end point, which is then sent once on its
        // own. With from equal to to the loop does nothing and the result is a plain click.
        void pressDragRelease (int from, int to)
        {
            mouse (from, false);
            mouse (from, true);
            for (int x = from; x != to; x += (to > from ? 1 : -1))
                mouse (x, true);
            mouse (to, true);
            mouse (to, false);
        }

        juce::Component top;
        Strip strip;
        juce::TextButton* button = nullptr;
        int clicks = 0;
        juce::int64 time = juce::Time::currentTimeMillis();
    };
}

TEST (KvScroller, ASmallDragStillClicksAChildAndALargeOneDoesNot)
{
    Window window;
    ASSERT_NE (window.top.getPeer(), nullptr);

    // Eight pixels are still inside the dead zone, and x 92 is still over the button, which spans
    // 20 to 140.
    window.pressDragRelease (100, 92);
    EXPECT_EQ (window.strip.viewX(), 0);
    EXPECT_EQ (window.clicks, 1);

    // The strip follows the pointer, so the button is still under it at the release. The count
    // stays at 1 only because the scroller keeps the drag from ending as a click.
    window.pressDragRelease (100, 60);
    EXPECT_GT (window.strip.viewX(), 0);
    EXPECT_EQ (window.clicks, 1) << "the drag's release is not a click";
    EXPECT_TRUE (WidgetTest::takesClicks (&window.strip.scroller)) << "clicks are taken again after the release";

    // A glide left over from the drag would move the view away from 0 again and take the button
    // from under the next click.
    window.strip.scroller.stopTimer (KvScroller::glideTimer);
    window.strip.scroller.setViewPosition (0, 0);
    window.pressDragRelease (100, 100);
    EXPECT_EQ (window.clicks, 2);
}

TEST (KvScroller, DraggingAVisibleScrollBarMovesOnlyTheScrollBar)
{
    Window window;
    ASSERT_NE (window.top.getPeer(), nullptr);
    // The bars start with a thickness of 0, so the bar needs one before it can be seen and
    // grabbed.
    window.strip.scroller.setScrollBarThickness (12);
    window.strip.scroller.setScrollBarsShown (false, true);
    ASSERT_TRUE (window.strip.scroller.getHorizontalScrollBar().isVisible());

    // The thumb covers a fifth of the bar's track along the bottom edge: dragging it 30 px
    // to the right shows the strip further on, as far as the bar says. Had the content
    // followed the pointer too, the view would have gone back by the drag as well.
    window.mouse (20, false, 94);
    // With a thickness of 12 the bar covers y 88 to 100, so 94 is its middle, and x 20 lies on the
    // thumb while the view is at the start.
    window.mouse (20, true, 94);
    for (int x = 21; x <= 50; ++x)
        window.mouse (x, true, 94);
    window.mouse (50, false, 94);
    // The bar tells the view of its move asynchronously.
    const auto barStart = window.strip.scroller.getHorizontalScrollBar().getCurrentRangeStart();
    WidgetTest::runLoopUntil ([&] { return window.strip.viewX() == juce::roundToInt (barStart); });

    // A move of 30 px on a track of about 200 px stands for about 150 px of the content, so 100
    // leaves room for the track's exact size.
    EXPECT_GT (barStart, 100.0);
    EXPECT_EQ (window.strip.viewX(), juce::roundToInt (barStart));
    EXPECT_FALSE (window.strip.scroller.dragging);
    EXPECT_EQ (window.clicks, 0);
}
