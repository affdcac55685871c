/*
 * Moves a viewport's content by pointer drag, by a glide after release and by an eased scroll, and
 * draws the matching scroll bars. Presses and drags on the content arrive through ChildEvents and
 * run the same handlers as those on the scroller itself. Each drag event records a velocity and
 * direction, which mouseUp hands to the glide timer. Both timers work as single shots that their
 * tick functions start again while motion remains. A press that may drag stops both motions, so
 * they do not pull against the pointer.
 */
#include "widgets/scroller/KvScroller.h"

#include "widgets/animation/KvEasing.h"
#include "widgets/base/KvRelativeBounds.h"

#include <cmath>

//==============================================================================
void KvScrollerLookAndFeel::drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int, int, int, bool, bool, bool)
{
}

void KvScrollerLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                           bool vertical, int thumbStart, int thumbSize, bool, bool)
{
    g.fillAll (bar.findColour (juce::ScrollBar::backgroundColourId));

    if (thumbSize <= 0)
        return;

    // Bars thicker than 15 px get a wider margin: a 16 px bar has an indent of 2 and a thumb 12 px
    // thick, a 10 px bar an indent of 1 and a thumb 8 px thick. The corner radius is half the
    // thumb's thickness, which makes the ends round.
    const int slotIndent = juce::jmin (width, height) > 15 ? 1 : 0;
    const auto indent = (float) (slotIndent + 1);

    juce::Path thumb;
    if (vertical)
        thumb.addRoundedRectangle ((float) x + indent, (float) thumbStart + indent,
                                   (float) width - indent * 2.0f, (float) thumbSize - indent * 2.0f,
                                   ((float) width - indent * 2.0f) * 0.5f);
    else
        thumb.addRoundedRectangle ((float) thumbStart + indent, (float) y + indent,
                                   (float) thumbSize - indent * 2.0f, (float) height - indent * 2.0f,
                                   ((float) height - indent * 2.0f) * 0.5f);

    g.setColour (bar.findColour (juce::ScrollBar::thumbColourId));
    g.fillPath (thumb);

    // A soft shade on the far half gives the thumb some depth.
    {
        // The saved state ends with this block, so the clip to half the bar does not cut the
        // outline stroked afterwards.
        juce::Graphics::ScopedSaveState state (g);
        const auto thickness = (float) (vertical ? width : height);
        if (vertical)
        {
            g.reduceClipRegion (x + width / 2, y, width - width / 2, height);
            g.setGradientFill ({ juce::Colour (0x10000000), (float) x + thickness * 0.6f, 0.0f,
                                 juce::Colours::transparentBlack, (float) (x + width), 0.0f, false });
        }
        else
        {
            g.reduceClipRegion (x, y + height / 2, width, height - height / 2);
            g.setGradientFill ({ juce::Colour (0x10000000), 0.0f, (float) y + thickness * 0.6f,
                                 juce::Colours::transparentBlack, 0.0f, (float) (y + height), false });
        }
        g.fillPath (thumb);
    }

    g.setColour (juce::Colour (0x4c000000));
    g.strokePath (thumb, juce::PathStrokeType (0.4f));
}

int KvScrollerLookAndFeel::getMinimumScrollbarThumbSize (juce::ScrollBar& bar)
{
    // The thumb stays at least twice as long as the bar is thick, so a 10 px bar never shrinks it
    // below 20 px however long the content is.
    return 2 * juce::jmin (bar.getWidth(), bar.getHeight());
}

int KvScrollerLookAndFeel::getDefaultScrollbarWidth()
{
    return 0;
}

int KvScrollerLookAndFeel::getScrollbarButtonSize (juce::ScrollBar& bar)
{
    return (bar.isVertical() ? bar.getWidth() : bar.getHeight()) + 2;
}

//==============================================================================
/** Hands the scroller the mouse events of its content, which the framework sends to
    the content's own components; the scroller's own events reach it directly. */
class KvScroller::ChildEvents final : public juce::MouseListener
{
public:
    explicit ChildEvents (KvScroller& s) : scroller (s) {}

    void mouseDown (const juce::MouseEvent& e) override   { if (fromChild (e)) scroller.mouseDown (e); }
    void mouseDrag (const juce::MouseEvent& e) override   { if (fromChild (e)) scroller.mouseDrag (e); }
    void mouseUp (const juce::MouseEvent& e) override     { if (fromChild (e)) scroller.mouseUp (e); }

private:
    // The listener is registered on the scroller with its nested children, so it also hears the
    // scroller's own events. Without this test those would be handled twice.
    bool fromChild (const juce::MouseEvent& e) const      { return e.eventComponent != &scroller; }

    KvScroller& scroller;
};

KvScroller::KvScroller (const juce::String& name)
    : juce::Viewport (juce::String()),
      childEvents (std::make_unique<ChildEvents> (*this))
{
    setName (name);
    setLookAndFeel (&lookAndFeel);
    // Touch dragging is done here for every pointer; the framework's own would double it.
    setScrollOnDragMode (juce::Viewport::ScrollOnDragMode::never);
    addMouseListener (childEvents.get(), true);
}

KvScroller::~KvScroller()
{
    setPositioner (nullptr);  // owners delete it while its expression still names the parent
    stopTimer (glideTimer);
    stopTimer (easeTimer);
    removeMouseListener (childEvents.get());

    // Only the children of the content are deleted here; the content component itself is left to
    // the viewport.
    if (auto* content = getViewedComponent())
        kvDeleteAllChildren (*content);

    // The look and feel is a member and is destroyed before the viewport base, which must not keep
    // pointing at it.
    setLookAndFeel (nullptr);
}

juce::Point<int> KvScroller::limitedContentPosition (juce::Point<int> view) const
{
    auto* content = getViewedComponent();
    if (content == nullptr)
        return {};

    // Content smaller than the view gives a limit of 0 and cannot scroll; content 500 px wide in a
    // 200 px view allows x from 0 to 300.
    const int maxX = juce::jmax (0, content->getWidth() - getMaximumVisibleWidth());
    const int maxY = juce::jmax (0, content->getHeight() - getMaximumVisibleHeight());
    return { juce::jlimit (0, maxX, view.x), juce::jlimit (0, maxY, view.y) };
}

bool KvScroller::animateScrollTo (juce::Point<int> target, bool keepX, bool keepY)
{
    stopTimer (glideTimer);

    const auto view = getViewPosition();
    if (! keepX)
    {
        startX = (float) view.x;
        changeX = (float) (target.x - view.x);
    }
    if (! keepY)
    {
        startY = (float) view.y;
        changeY = (float) (target.y - view.y);
    }

    // Both ends are limited before they are compared, so a target beyond the edge does not start a
    // motion without effect. With a largest x of 300, a view at 300 and a target of 400 both give
    // 300.
    const juce::Point<int> destination (view.x + (int) changeX, view.y + (int) changeY);
    if (limitedContentPosition (view) == limitedContentPosition (destination))
        return false;

    // Zero means not started yet: the first tick takes its own time as the start, so a late first
    // tick does not skip part of the motion.
    easeStartTime = 0;
    easeElapsed = 0;
    easeDuration = easeDurationMs;
    startTimer (easeTimer, tickMs);
    return true;
}

void KvScroller::visibleAreaChanged (const juce::Rectangle<int>& area)
{
    if (callback != nullptr)
        callback->scrollerMoved (this, area);
}

void KvScroller::timerCallback (int timerId)
{
    // A MultiTimer timer repeats until stopped. Stopping it first lets the tick decide whether
    // another one follows.
    stopTimer (timerId);

    if (timerId == easeTimer)
        easeTick();
    else if (timerId == glideTimer)
        glideTick();
}

void KvScroller::easeTick()
{
    const auto now = juce::Time::getMillisecondCounter();
    if (easeStartTime == 0)
        easeStartTime = now;

    // The limit makes the last tick use the exact end of the curve: a tick 410 ms after the start
    // counts as 400, and no further tick is started.
    easeElapsed = juce::jmin ((int) (now - easeStartTime), easeDuration);

    const auto t = (float) easeElapsed;
    const float x = changeX != 0.0f ? easeValue (KvEaseKind::sineOut, t, startX, changeX, (float) easeDuration) : startX;
    const float y = changeY != 0.0f ? easeValue (KvEaseKind::sineOut, t, startY, changeY, (float) easeDuration) : startY;

    setViewPosition ((int) x, (int) y);
    repaint();

    if (easeElapsed < easeDuration)
        startTimer (easeTimer, tickMs);
}

void KvScroller::glideTick()
{
    // Each tick takes 7 percent off the velocity, but at least 0.005 px per ms: 1.0 falls to 0.93,
    // while 0.05 falls to 0.045. Without the minimum the velocity would only creep towards zero
    // and the timer would run on long after the motion could be seen.
    const auto share = (float) (0.07 * (double) velocity);
    velocity = juce::jmax (0.0f, velocity - juce::jmax (share, 0.005f));

    // Velocity is in px per ms, so 0.93 over a 30 ms tick is a step of 27.9 px.
    auto step = velocity * (float) tickMs;
    if (glideDirection == -1)
        step = -step;

    const auto view = getViewPosition();
    if (horizontal)
        setViewPosition ((int) ((float) view.x + step), view.y);
    else
        setViewPosition (view.x, (int) ((float) view.y + step));

    if (velocity > 0.0f)
        startTimer (glideTimer, tickMs);
}

bool KvScroller::isOnScrollBar (const juce::MouseEvent& e)
{
    // The parts inside a bar count as the bar too, since events name the innermost component that
    // was hit.
    const auto onBar = [&e] (juce::ScrollBar& bar) { return e.eventComponent == &bar || bar.isParentOf (e.eventComponent); };
    return onBar (getHorizontalScrollBar()) || onBar (getVerticalScrollBar());
}

void KvScroller::mouseDown (const juce::MouseEvent& e)
{
    // A scroll bar moves the view itself: its drags must not move the content as well.
    if (! dragScrollEnabled || isOnScrollBar (e))
        return;

    stopTimer (glideTimer);
    stopTimer (easeTimer);
    setViewPosition (getViewPosition());

    dragging = false;
    // Positions are taken relative to the scroller, because a child's own coordinates move along
    // with the content during the drag.
    lastDragPosition = e.getEventRelativeTo (this).getPosition();
    lastEventTime = e.eventTime.toMilliseconds();
}

void KvScroller::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragScrollEnabled || isOnScrollBar (e))
        return;

    dragging = false;
    const auto p = e.getEventRelativeTo (this).getPosition();

    if (! lastDragPosition.has_value())
        return;

    auto& last = *lastDragPosition;
    // The view moves against the pointer so that the content goes with it: from 120 to 100 the
    // distance is 20, the direction 1, and x grows by 20.
    const int distance = horizontal ? last.x - p.x : last.y - p.y;
    glideDirection = distance < 0 ? -1 : 1;

    const auto time = e.eventTime.toMilliseconds();
    auto timeStep = time - lastEventTime;
    // Two events can carry the same millisecond; counting it as 1 avoids a division by zero.
    if (timeStep == 0)
        timeStep = 1;
    lastEventTime = time;
    velocity = std::abs ((float) distance / (float) timeStep);

    const auto view = getViewPosition();
    // Inside the dead zone the last position on the drag axis stays where it was, so no travel is
    // lost: the first move at 9 px from the press shifts the view by all 9.
    if (horizontal && std::abs (e.getDistanceFromDragStartX()) > dragDeadZone)
    {
        setViewPosition (view.x + last.x - p.x, view.y);
        last.x = p.x;
        dragging = true;
    }
    else if (! horizontal && std::abs (e.getDistanceFromDragStartY()) > dragDeadZone)
    {
        setViewPosition (view.x, view.y + last.y - p.y);
        last.y = p.y;
        dragging = true;
    }

    // The child under the pointer must not take this drag's release as a click.
    if (e.eventComponent != this && dragging)
        setInterceptsMouseClicks (false, false);
}

void KvScroller::mouseUp (const juce::MouseEvent& e)
{
    if (! dragScrollEnabled || isOnScrollBar (e))
        return;

    // Undoes what mouseDrag switched off, or the content would get no more clicks. It comes before
    // the dragging test because a drag that returned to the dead zone also needs it.
    if (e.eventComponent != this)
        setInterceptsMouseClicks (true, true);

    if (dragging)
    {
        lastDragPosition = e.getEventRelativeTo (this).getPosition();
        if (velocity > glideThreshold)
            startTimer (glideTimer, tickMs);
    }
}

void KvScroller::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! wheelScrollEnabled)
    {
        juce::Viewport::mouseWheelMove (e, wheel);
        return;
    }

    auto* content = getViewedComponent();
    if (e.eventComponent != this || ! dragScrollEnabled || content == nullptr)
        return;

    // The stronger wheel axis drives x, so an ordinary vertical wheel scrolls sideways.
    const float delta = std::abs (wheel.deltaY) > std::abs (wheel.deltaX) ? wheel.deltaY : wheel.deltaX;
    if (delta == 0.0f)
        return;

    // A delta of 0.1 gives 22.4 and moves the view 22 px. A delta of 0.002 gives 0.448, which
    // would round to nothing, so it is raised to a whole pixel.
    auto amount = delta * 14.0f * 16.0f;
    if (amount > -1.0f && amount < 0.0f)
        amount = -1.0f;
    else if (amount > 0.0f && amount < 1.0f)
        amount = 1.0f;

    const auto view = getViewPosition();
    const int maxX = juce::jmax (0, content->getWidth() - getViewWidth());
    const int x = juce::jlimit (0, maxX, view.x - juce::roundToInt (amount));

    stopTimer (glideTimer);
    stopTimer (easeTimer);
    setViewPosition (x, view.y);
}
