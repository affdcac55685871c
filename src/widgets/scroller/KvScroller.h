#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

class KvScroller;

/** Hears every move of a scroller's visible area. */
class KvScrollerCallback
{
public:
    virtual void scrollerMoved (KvScroller* scroller, juce::Rectangle<int> visibleArea) = 0;

protected:
    ~KvScrollerCallback() = default;
};

/** Draws only the thumb of a scroll bar, and gives bars no default thickness. */
class KvScrollerLookAndFeel : public juce::LookAndFeel_V2
{
public:
    void drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int width, int height,
                              int buttonDirection, bool isScrollbarVertical,
                              bool isMouseOverButton, bool isButtonDown) override;
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;
    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override;
    int getDefaultScrollbarWidth() override;
    int getScrollbarButtonSize (juce::ScrollBar&) override;
};

/**
    A viewport whose content follows the mouse like a sheet on a table: dragged content
    moves once the pointer has left an 8-pixel dead zone, keeps gliding after a quick
    release and slows down, and can be scrolled to a place with an eased motion.

    A drag that moved the content is not a click: the child under the pointer is kept
    from taking the release as one. The scroller deletes the children of its viewed
    component when it goes.
*/
class KvScroller : public juce::Viewport,
                   public juce::MultiTimer
{
public:
    explicit KvScroller (const juce::String& name);
    ~KvScroller() override;

    /** Told of every move of the visible area; not owned. */
    KvScrollerCallback* callback = nullptr;
    /** The axis of dragging and gliding. */
    bool horizontal = true;
    /** Whether the last drag event moved the view. */
    bool dragging = false;
    /** Mouse dragging, gliding and the own wheel handling work only while this is set. */
    bool dragScrollEnabled = true;
    /** When set the scroller scrolls along x on the wheel itself, else the viewport does. */
    bool wheelScrollEnabled = false;

    /** Starts an eased scroll to the view position; false when the view would not move. */
    bool animateScrollTo (juce::Point<int> target, bool keepX, bool keepY);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;
    void timerCallback (int timerId) override;

    static constexpr int glideTimer = 100;
    static constexpr int easeTimer = 1000;
    static constexpr int tickMs = 30;
    static constexpr int dragDeadZone = 8;
    static constexpr float glideThreshold = 0.07f;  // px per ms
    static constexpr int easeDurationMs = 400;

    float getVelocity() const noexcept      { return velocity; }

private:
    class ChildEvents;

    KvScrollerLookAndFeel lookAndFeel;
    std::unique_ptr<ChildEvents> childEvents;

    float velocity = 0.0f;
    juce::int64 lastEventTime = 0;
    int glideDirection = 1;
    std::optional<juce::Point<int>> lastDragPosition;

    float startX = 0.0f, changeX = 0.0f, startY = 0.0f, changeY = 0.0f;
    juce::uint32 easeStartTime = 0;
    int easeElapsed = 0;
    int easeDuration = easeDurationMs;

    bool isOnScrollBar (const juce::MouseEvent& e);
    void glideTick();
    void easeTick();
    juce::Point<int> limitedContentPosition (juce::Point<int> viewPosition) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvScroller)
};
