/*
 * Drives the view's zoom, fit, scroll and animation commands over a large canvas and checks the
 * zoom and scroll offset they leave. Tests use setViewState to start from known values, and a view
 * point v shows the image point (v - scroll) / zoom. Animated commands return at once and need the
 * message loop to run until isAnimating turns false; the others have taken effect when they
 * return. A tool set on the view hears of zoom changes, including each animation frame.
 */
#include "layers/view/ViewTestSupport.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using ViewTest::filledImage;

    /** An 800 x 600 view over a 1754 x 1240 canvas, as the application starts. */
    struct ZoomFixture : ::testing::Test
    {
        ZoomFixture()
        {
            view.setSize (800, 600);
            view.setDocumentImage (image.get());
        }

        std::unique_ptr<KvImageRgbaBytes> image = filledImage (1754, 1240, 0xFFFFFFFFu);
        GenericAppDocument view { false };
    };

    /** The image point under the view's centre. */
    KvPoint centrePoint (const GenericAppDocument& view)
    {
        return view.viewToImage (KvPoint::at (view.getWidth() / 2.0f, view.getHeight() / 2.0f));
    }
}

// zoomIn goes to the nearest level above the current zoom and stops at 8; zoomOut goes to the
// nearest below and stops at 0.125. So 0.6 steps in to 0.75 and 0.26 steps out to 0.25, while 0.1,
// below the lowest level, comes up to 0.125 both ways.
TEST_F (ZoomFixture, StepsThroughTheZoomLevelsKeepingTheCentre)
{
    struct Case { float from; bool in; float expected; };
    const Case cases[] = {
        { 16.0f,   true,  8.0f },    // 16 is only reached from above; zooming in leaves it
        { 0.1f,    true,  0.125f },
        { 0.125f,  true,  0.25f },
        { 0.6f,    true,  0.75f },
        { 1.0f,    true,  2.0f },
        { 3.99f,   true,  4.0f },
        { 4.0f,    true,  8.0f },
        { 8.0f,    true,  8.0f },
        { 0.125f,  false, 0.125f },
        { 0.1f,    false, 0.125f },
        { 0.25f,   false, 0.125f },
        { 0.26f,   false, 0.25f },
        { 1.0f,    false, 0.75f },
        { 1.01f,   false, 1.0f },
        { 16.0f,   false, 8.0f },
        { 20.0f,   false, 16.0f },
    };

    for (const auto& c : cases)
    {
        view.setViewState (c.from, -37.0f, 12.0f);
        const auto before = centrePoint (view);
        c.in ? view.zoomIn() : view.zoomOut();

        EXPECT_FLOAT_EQ (view.getZoom(), c.expected) << (c.in ? "in from " : "out from ") << c.from;
        const auto after = centrePoint (view);
        EXPECT_NEAR (after.x, before.x, 1e-3f) << c.from;
        EXPECT_NEAR (after.y, before.y, 1e-3f) << c.from;
    }
}

TEST_F (ZoomFixture, FitsTheImageInsideTheInsetsAndCentresIt)
{
    view.setInsets (28.0f, 28.0f);
    view.fitToView (false);

    // 800 and 600 less the 28 inset leave 772 x 572. The ratios come to about 0.418 and 0.438, so
    // the width decides, and 5 percent of it stays free.
    const float expected = std::min (0.95f * 772.0f / 1754.0f, 0.95f * 572.0f / 1240.0f);
    EXPECT_FLOAT_EQ (view.getZoom(), expected);
    EXPECT_FLOAT_EQ (view.getScrollX(), (772.0f - 1754.0f * expected) / 2.0f + 28.0f);
    EXPECT_FLOAT_EQ (view.getScrollY(), (572.0f - 1240.0f * expected) / 2.0f + 28.0f);

    // Centred in the area right of and below the insets.
    const auto rect = view.getImageRectInView();
    EXPECT_NEAR ((rect.left - 28.0f) - (800.0f - 1.0f - rect.right), 0.0f, 2.0f);

    view.zoomToActualSize();
    EXPECT_FLOAT_EQ (view.getZoom(), 1.0f);
    // The canvas is larger than the view, so the offsets are negative: (772 - 1754) / 2 + 28 =
    // -463 and (572 - 1240) / 2 + 28 = -306.
    EXPECT_FLOAT_EQ (view.getScrollX(), (772.0f - 1754.0f) / 2.0f + 28.0f);
    EXPECT_FLOAT_EQ (view.getScrollY(), (572.0f - 1240.0f) / 2.0f + 28.0f);
}

// Fitting has no picture size to divide by here, so the view state stays as set, and the animated
// call must not start an animation either.
TEST (GenericAppDocumentNoImage, ZoomCommandsThatNeedTheImageDoNothing)
{
    GenericAppDocument view (false);
    view.setSize (800, 600);
    view.setViewState (0.5f, 10.0f, 20.0f);

    view.fitToView (false);
    view.fitToView (true);
    view.zoomToActualSize();
    auto delta = KvPoint::at (100.0f, 100.0f);
    view.scrollBy (delta);

    EXPECT_FALSE (view.isAnimating());
    EXPECT_FLOAT_EQ (view.getZoom(), 0.5f);
    EXPECT_FLOAT_EQ (view.getScrollX(), 10.0f);
    EXPECT_FLOAT_EQ (view.getScrollY(), 20.0f);
    EXPECT_EQ (view.colourAtViewPoint (KvPoint::at (50.0f, 50.0f)), 0u);
    EXPECT_FLOAT_EQ (view.getPreviewScale(), 1.0f);
    EXPECT_FLOAT_EQ (view.getDocumentSize().x, 0.0f);
}

TEST_F (ZoomFixture, ScrollingStopsWhere45PixelsOfTheImageRemain)
{
    // The offset runs from 45 - 438.5 = -393.5 to 755 across and from 45 - 310 = -265 to 555 down.
    // Landing exactly on a limit counts as stopped, so 700 + 55 does and 700 + 54 does not.
    struct Case { float startX, startY, dx, dy; float expectX, expectY; bool xStopped, yStopped; };
    // At zoom 0.25 the image is 438.5 x 310 view pixels.
    const Case cases[] = {
        { 100.0f, 100.0f,   10.0f,   -5.0f,  110.0f,  95.0f,  false, false },
        { 700.0f, 100.0f,   54.0f,    0.0f,  754.0f, 100.0f,  false, false },   // one short of 800 - 45
        { 700.0f, 100.0f,   55.0f,    0.0f,  755.0f, 100.0f,  true,  false },   // exactly at the limit
        { 700.0f, 100.0f,  500.0f,    0.0f,  755.0f, 100.0f,  true,  false },
        { 100.0f, 500.0f,    0.0f,  500.0f,  100.0f, 555.0f,  false, true  },
        { 100.0f, 100.0f, -600.0f,    0.0f,   45.0f - 438.5f, 100.0f, true, false },
        { 100.0f, 100.0f,    0.0f, -900.0f,  100.0f,  45.0f - 310.0f, false, true },
    };

    for (const auto& c : cases)
    {
        view.setViewState (0.25f, c.startX, c.startY);
        auto delta = KvPoint::at (c.dx, c.dy);
        delta.w = 1.0f;
        delta.extra[0] = 7.0f;
        // scrollBy changes its argument: a stopped axis is set to 0, so the caller can see where
        // the movement ended. The extra value must come through untouched.
        view.scrollBy (delta);

        EXPECT_FLOAT_EQ (view.getScrollX(), c.expectX) << c.dx << "," << c.dy;
        EXPECT_FLOAT_EQ (view.getScrollY(), c.expectY) << c.dx << "," << c.dy;
        EXPECT_EQ (delta.x == 0.0f, c.xStopped || c.dx == 0.0f);
        EXPECT_EQ (delta.y == 0.0f, c.yStopped || c.dy == 0.0f);
        EXPECT_FLOAT_EQ (delta.extra[0], 7.0f);
    }
}

// setZoom accepts 0.125 to 16 without snapping, a wider range than zoomIn, which stops at 8.
TEST_F (ZoomFixture, SetZoomTakesThePinchValueWithinTheRangeAndKeepsTheLimits)
{
    struct Case { float requested; float expected; };
    const Case cases[] = {
        { 0.6f, 0.6f },        // not rounded up to the next level
        { 1.0f, 1.0f },
        { 2.9f, 2.9f },
        { 16.0f, 16.0f },
        { 16.5f, 16.0f },
        { 0.125f, 0.125f },
        { 0.1f, 0.125f },
        { 0.0f, 0.125f },
        { -3.0f, 0.125f },
    };
    for (const auto& c : cases)
    {
        view.setViewState (0.5f, 100.0f, 50.0f);
        view.setZoom (c.requested);
        EXPECT_FLOAT_EQ (view.getZoom(), c.expected) << c.requested;
    }

    for (const float bad : { std::nanf (""), INFINITY, -INFINITY })
    {
        view.setViewState (0.5f, 100.0f, 50.0f);
        view.setZoom (bad);
        EXPECT_FLOAT_EQ (view.getZoom(), 0.5f);
    }

    // Far off to the right, a zoom change pulls the image back to the limit.
    view.setViewState (0.5f, 790.0f, 50.0f);
    // The zoom itself does not change, yet the limit is applied: 790 comes back to 755.
    view.setZoom (0.5f);
    EXPECT_FLOAT_EQ (view.getScrollX(), 800.0f - 45.0f);
}

TEST_F (ZoomFixture, ScrollOffsetForZoomKeepsTheCentre)
{
    view.setViewState (0.5f, 30.0f, -20.0f);
    // Works out to (30 - 400) * 4 + 400 = -1080 across and (-20 - 300) * 4 + 300 = -980 down,
    // which keeps the centre (400, 300) on the same image point.
    const auto offset = view.scrollOffsetForZoom (2.0f);
    EXPECT_FLOAT_EQ (offset.x, (30.0f - 400.0f) / 0.5f * 2.0f + 400.0f);
    EXPECT_FLOAT_EQ (offset.y, (-20.0f - 300.0f) / 0.5f * 2.0f + 300.0f);
}

TEST_F (ZoomFixture, TheAnimationReachesItsTargetAfter400Milliseconds)
{
    view.setInsets (28.0f, 28.0f);
    view.setViewState (2.0f, -500.0f, -300.0f);

    const auto started = juce::Time::getMillisecondCounter();
    view.fitToView (true);
    EXPECT_TRUE (view.isAnimating());
    EXPECT_FLOAT_EQ (view.getZoom(), 2.0f);   // nothing moves before the first tick

    ASSERT_TRUE (WidgetTest::runLoopUntil ([this] { return ! view.isAnimating(); }));
    EXPECT_GE (juce::Time::getMillisecondCounter() - started, (juce::uint32) GenericAppDocument::animationDurationMs);

    const float target = std::min (0.95f * 772.0f / 1754.0f, 0.95f * 572.0f / 1240.0f);
    EXPECT_FLOAT_EQ (view.getZoom(), target);
    // The animation ends on whole pixels, unlike the direct fit: 47.3 becomes 47 and about 54.8
    // becomes 54.
    EXPECT_FLOAT_EQ (view.getScrollX(), std::trunc ((772.0f - 1754.0f * target) / 2.0f + 28.0f));
    EXPECT_FLOAT_EQ (view.getScrollY(), std::trunc ((572.0f - 1240.0f * target) / 2.0f + 28.0f));
}

TEST_F (ZoomFixture, ANewAnimationContinuesFromWhereTheRunningOneIs)
{
    view.setViewState (0.25f, 0.0f, 0.0f);
    view.zoomAroundPoint (KvPoint::at (400.0f, 300.0f), 1.0f);

    // Let it run part of the way, then turn round.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([this] { return view.getZoom() > 0.4f; }));
    ASSERT_TRUE (view.isAnimating());
    // Read while the first animation runs, because the second has to start from this value and not
    // from 0.25.
    const float midway = view.getZoom();
    EXPECT_LT (midway, 1.0f);

    view.zoomAroundPoint (KvPoint::at (400.0f, 300.0f), 0.5f);
    WidgetTest::runLoop (35);
    // The zoom may approach 0.5 from either side, so the lower of the two values is the bound; a
    // jump back to 0.25 falls below it.
    EXPECT_GE (view.getZoom(), std::min (midway, 0.5f) - 1e-4f)
        << "the second animation must not jump back to the first one's start";

    ASSERT_TRUE (WidgetTest::runLoopUntil ([this] { return ! view.isAnimating(); }));
    EXPECT_FLOAT_EQ (view.getZoom(), 0.5f);
}

TEST_F (ZoomFixture, ZoomingAroundAPointAimsAtTheHalfwayFormula)
{
    // Doubling the zoom keeps the clicked image point under the pointer.
    view.setViewState (0.5f, 40.0f, 30.0f);
    const auto anchor = KvPoint::at (200.0f, 150.0f);
    // Image point (320, 240): (200 - 40) / 0.5 and (150 - 30) / 0.5. It has to be taken before the
    // zoom changes.
    const auto imagePoint = view.viewToImage (anchor);

    view.zoomAroundPoint (anchor, 1.0f);
    ASSERT_TRUE (WidgetTest::runLoopUntil ([this] { return ! view.isAnimating(); }));

    EXPECT_FLOAT_EQ (view.getZoom(), 1.0f);
    const auto after = view.imageToView (imagePoint);
    // One pixel is allowed because the animation leaves whole scroll offsets.
    EXPECT_NEAR (after.x, anchor.x, 1.0f);
    EXPECT_NEAR (after.y, anchor.y, 1.0f);
}

TEST_F (ZoomFixture, ResizingKeepsTheImageAtItsPlaceAroundTheCentre)
{
    view.setViewState (1.0f, 100.0f, 50.0f);
    view.setSize (900, 500);
    // Half the change in size goes into the offset: 100 wider adds 50 and 100 shorter takes 50
    // off.
    EXPECT_FLOAT_EQ (view.getScrollX(), 150.0f);
    EXPECT_FLOAT_EQ (view.getScrollY(), 0.0f);
}

TEST_F (ZoomFixture, ZoomButtonsAreKnownByTheirIds)
{
    juce::TextButton in, out, other;
    in.setComponentID ("zoomInButton");
    out.setComponentID ("zoomOutButton");
    other.setComponentID ("zoomButton");

    view.setViewState (1.0f, 0.0f, 0.0f);
    view.buttonClicked (&in);
    EXPECT_FLOAT_EQ (view.getZoom(), 2.0f);
    // Two steps out from 2 pass 1 and end at 0.75; the unknown id below then changes nothing.
    view.buttonClicked (&out);
    view.buttonClicked (&out);
    EXPECT_FLOAT_EQ (view.getZoom(), 0.75f);
    view.buttonClicked (&other);
    EXPECT_FLOAT_EQ (view.getZoom(), 0.75f);
}

TEST_F (ZoomFixture, EveryZoomChangeButNotScrollingTellsTheTool)
{
    ViewTest::RecordingTool tool;
    view.setCurrentTool (&tool);

    view.zoomIn();
    view.zoomOut();
    view.setZoom (0.3f);
    view.fitToView (false);
    view.zoomToActualSize();
    EXPECT_EQ (tool.log.size(), 5u);

    tool.log.clear();
    auto delta = KvPoint::at (3.0f, 3.0f);
    view.scrollBy (delta);
    EXPECT_TRUE (tool.log.empty());

    view.fitToView (true);
    ASSERT_TRUE (WidgetTest::runLoopUntil ([this] { return ! view.isAnimating(); }));
    EXPECT_GE (tool.log.size(), 2u) << "each frame of the animation tells the tool";
    // The tool is a local and the view outlives it.
    view.setCurrentTool (nullptr);
}
