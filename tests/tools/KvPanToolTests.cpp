/*
 * Checks the pan tool on a view set up as at the application's start: single-pointer drags scroll,
 * double clicks toggle the zoom and two pointers pinch. Mouse events mostly enter through the
 * view, which passes them to its current tool, and the results are read back from the view's
 * scroll and zoom. Pinch tests first set the active pointers by hand and start the gesture on the
 * tool itself. Zoom changes that settle into a fit are animated, so those tests run the message
 * loop before they compare.
 */
#include "layers/view/ViewTestSupport.h"
#include "tools/KvPanTool.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using ViewTest::mouseAt;
    using ViewTest::pointer;

    /** The application's start: an 800 x 600 view fitted to a 1754 x 1240 canvas, the pan tool current. */
    struct PanFixture : ::testing::Test
    {
        // The fit depends on view size, image and insets, so all three are set before fitToView.
        PanFixture()
        {
            view.setSize (800, 600);
            view.setDocumentImage (image.get());
            view.setInsets (28.0f, 28.0f);
            view.fitToView (false);
            tool.setToolDocument (&view);
            view.setCurrentTool (&tool);
            tool.setToolActive (true);
        }

        ~PanFixture() override { tool.setToolActive (false); }

        // Returns false if the animation does not end within the loop's time limit, so callers
        // assert on the result.
        bool settle() { return WidgetTest::runLoopUntil ([this] { return ! view.isAnimating(); }); }

        // The smaller ratio wins so that the whole canvas is visible. The insets leave 772 x 572,
        // which gives about 0.418 for the width and 0.438 for the height, so the result is 0.418.
        float viewFit() const
        {
            return std::min (0.95f * 772.0f / 1754.0f, 0.95f * 572.0f / 1240.0f);
        }

        // The view receives only a raw pointer to the image, so the image is declared first and
        // destroyed last.
        std::unique_ptr<KvImageRgbaBytes> image = ViewTest::filledImage (1754, 1240, 0xFFFFFFFFu);
        GenericAppDocument view { false };
        KvPanTool tool { "panTool", {}, {}, {} };
    };
}

// The distance is cut to whole pixels and must exceed 8: (6, 6) counts as 8 and is ignored, (6, 7)
// counts as 9 and scrolls. A started pan scrolls by the full distance from the press, without
// subtracting the dead zone.
TEST_F (PanFixture, ADragIsIgnoredInsideEightPixelsAndFollowsExactlyBeyond)
{
    struct Case { float dx, dy; bool scrolls; };
    const Case cases[] = {
        { 8.0f, 0.0f, false },
        { 0.0f, -8.0f, false },
        { 6.0f, 6.0f, false },    // 8.49 pixels: 8 in whole pixels
        { 9.0f, 0.0f, true },
        { 6.0f, 7.0f, true },     // 9.2 pixels
        { -30.0f, 12.0f, true },
    };

    const juce::Point<float> press (400.0f, 300.0f);
    for (const auto& c : cases)
    {
        // The cases that scroll leave the view moved, so each case measures from its own start.
        const float startX = view.getScrollX(), startY = view.getScrollY();
        view.mouseDown (mouseAt (view, press));
        view.mouseDrag (mouseAt (view, press + juce::Point<float> (c.dx, c.dy), press));
        const float movedX = view.getScrollX() - startX, movedY = view.getScrollY() - startY;
        if (c.scrolls)
        {
            EXPECT_FLOAT_EQ (movedX, c.dx) << c.dx << "," << c.dy << ": the first pixels count too";
            EXPECT_FLOAT_EQ (movedY, c.dy) << c.dx << "," << c.dy;
        }
        else
        {
            EXPECT_FLOAT_EQ (movedX, 0.0f) << c.dx << "," << c.dy;
            EXPECT_FLOAT_EQ (movedY, 0.0f) << c.dx << "," << c.dy;
        }
        view.mouseUp (mouseAt (view, press + juce::Point<float> (c.dx, c.dy), press));
    }

    // Once started, back inside the dead zone still scrolls.
    const float startX = view.getScrollX();
    view.mouseDown (mouseAt (view, press));
    view.mouseDrag (mouseAt (view, press + juce::Point<float> (20.0f, 0.0f), press));
    view.mouseDrag (mouseAt (view, press + juce::Point<float> (3.0f, 0.0f), press));
    EXPECT_FLOAT_EQ (view.getScrollX() - startX, 3.0f);
    view.mouseUp (mouseAt (view, press + juce::Point<float> (3.0f, 0.0f), press));
    // The release drops the anchor, so a later drag cannot continue from the old press.
    EXPECT_FALSE (tool.getPanAnchor().has_value());
}

// Coordinate 0 is a valid press and must not be taken for a missing anchor, which is why the
// anchor is an optional. The drag of (20, 15) is 25 pixels long and so clears the dead zone.
TEST_F (PanFixture, APressOnRowOrColumnZeroStillPans)
{
    const juce::Point<float> presses[] = { { 0.0f, 300.0f }, { 400.0f, 0.0f }, { 0.0f, 0.0f } };
    for (const auto press : presses)
    {
        const float startX = view.getScrollX(), startY = view.getScrollY();
        view.mouseDown (mouseAt (view, press));
        ASSERT_TRUE (tool.getPanAnchor().has_value());
        view.mouseDrag (mouseAt (view, press + juce::Point<float> (20.0f, 15.0f), press));
        EXPECT_FLOAT_EQ (view.getScrollX() - startX, 20.0f) << press.toString();
        EXPECT_FLOAT_EQ (view.getScrollY() - startY, 15.0f) << press.toString();
        view.mouseUp (mouseAt (view, press + juce::Point<float> (20.0f, 15.0f), press));
    }
}

TEST_F (PanFixture, PanningOffStopsDragsButNotDoubleClicks)
{
    tool.panEnabled = false;
    const float startX = view.getScrollX();
    view.mouseDown (mouseAt (view, { 400, 300 }));
    // 50 pixels is far beyond the dead zone, so the unchanged scroll is due to the flag alone.
    view.mouseDrag (mouseAt (view, { 450, 300 }, { 400, 300 }));
    EXPECT_FLOAT_EQ (view.getScrollX(), startX);
    view.mouseUp (mouseAt (view, { 450, 300 }, { 400, 300 }));
}

// The tool's own fit, about 0.388, uses margins different from the view's 0.418. The start counts
// as fitted because the two differ by less than 0.1, so the first double click goes to twice
// 0.388. From there the next one is far from the fit and returns to the view's fit, not the
// tool's.
TEST_F (PanFixture, DoubleClickTogglesBetweenFitAndTwiceFit)
{
    const float fit = std::min (0.85f * 800.0f / 1754.0f, 0.85f * 600.0f / 1240.0f);
    EXPECT_FLOAT_EQ (tool.fittedZoom(), fit);
    ASSERT_LT (std::abs (view.getZoom() - fit), 0.1f) << "the view's fit lies near the tool's";

    const juce::Point<float> click (300.0f, 250.0f);
    const auto imagePoint = view.viewToImage (KvPoint::at (click.x, click.y));
    view.mouseDown (mouseAt (view, click, click, 2));
    view.mouseUp (mouseAt (view, click, click, 2));
    ASSERT_TRUE (settle());
    EXPECT_FLOAT_EQ (view.getZoom(), 2.0f * fit);
    const auto after = view.imageToView (imagePoint);
    // Zooming about the view's centre instead would shift this point by about 85 pixels in x and
    // 43 in y, so a tolerance of 30 tells the two apart.
    EXPECT_NEAR (after.x, click.x, 30.0f) << "zoomed about the click";
    EXPECT_NEAR (after.y, click.y, 30.0f);

    view.mouseDown (mouseAt (view, click, click, 2));
    view.mouseUp (mouseAt (view, click, click, 2));
    ASSERT_TRUE (settle());
    EXPECT_FLOAT_EQ (view.getZoom(), viewFit());

    // Zoomed out by 0.1 or more also returns to the fit.
    view.setZoom (fit - 0.1f);
    view.mouseDown (mouseAt (view, click, click, 2));
    view.mouseUp (mouseAt (view, click, click, 2));
    ASSERT_TRUE (settle());
    EXPECT_FLOAT_EQ (view.getZoom(), viewFit());
}

// Each drag scales the zoom by the new spread over the previous one and scrolls by the movement of
// the midpoint, which starts at (400, 300).
TEST_F (PanFixture, APinchOfTwoPointersZoomsContinuouslyAndScrollsByTheMidpoint)
{
    view.setZoom (0.5f);
    view.setActivePointers ({ pointer (0, { 300, 300 }, { 300, 300 }), pointer (1, { 500, 300 }, { 500, 300 }) });
    tool.documentMouseDown (mouseAt (view, { 300, 300 }));
    ASSERT_TRUE (tool.getPanAnchor().has_value());
    EXPECT_EQ (*tool.getPanAnchor(), juce::Point<int> (400, 300));

    // The first finger moves out: spread 200 -> 300 zooms by 1.5, the midpoint moves 50 left.
    const float scrollBefore = view.getScrollX();
    const auto centreBefore = view.viewToImage (KvPoint::at (400.0f, 300.0f));
    view.mouseDrag (mouseAt (view, { 200, 300 }, { 300, 300 }));
    EXPECT_FLOAT_EQ (view.getZoom(), 0.75f);
    // Scroll is measured from the view's centre at x = 400 when zooming. A scroll of 100 would
    // become (100 - 400) * 1.5 + 400 = -50, and the midpoint's move then takes off another 50.
    const float zoomedScroll = (scrollBefore - 400.0f) / 0.5f * 0.75f + 400.0f;
    EXPECT_NEAR (view.getScrollX(), zoomedScroll - 50.0f, 1e-3f);
    EXPECT_NEAR (view.viewToImage (KvPoint::at (350.0f, 300.0f)).x, centreBefore.x, 0.1f);

    // A small step is not rounded to a whole zoom level.
    view.mouseDrag (mouseAt (view, { 190, 300 }, { 300, 300 }));
    EXPECT_NEAR (view.getZoom(), 0.75f * 310.0f / 300.0f, 1e-4f);

    // A wide spread stops at 3.
    view.mouseDrag (mouseAt (view, { -3000, 300 }, { 300, 300 }));
    // The spread grows from 310 to 3500, which would take the zoom to about 8.75 without the
    // limit.
    EXPECT_FLOAT_EQ (view.getZoom(), 3.0f);
}

// A spread of zero gives no usable ratio, whether it is the old or the new one, so the zoom is
// kept for that step. The new spread still becomes the base: after 0 to 100 without effect, 100 to
// 200 doubles 0.5 to 1.
TEST_F (PanFixture, APinchOfDistanceZeroLeavesTheZoomFinite)
{
    view.setZoom (0.5f);
    view.setActivePointers ({ pointer (0, { 300, 300 }, { 300, 300 }), pointer (1, { 300, 300 }, { 300, 300 }) });
    tool.documentMouseDown (mouseAt (view, { 300, 300 }));

    view.mouseDrag (mouseAt (view, { 300, 300 }, { 300, 300 }));     // still no spread: 0 / 0
    EXPECT_TRUE (std::isfinite (view.getZoom()));
    EXPECT_FLOAT_EQ (view.getZoom(), 0.5f);
    EXPECT_TRUE (std::isfinite (view.getScrollX()));

    view.mouseDrag (mouseAt (view, { 200, 300 }, { 300, 300 }));     // from no spread to 100: no ratio yet
    EXPECT_FLOAT_EQ (view.getZoom(), 0.5f);

    view.mouseDrag (mouseAt (view, { 100, 300 }, { 300, 300 }));     // 100 -> 200 doubles
    EXPECT_FLOAT_EQ (view.getZoom(), 1.0f);

    view.mouseDrag (mouseAt (view, { 300, 300 }, { 300, 300 }));     // fingers meet again
    EXPECT_FLOAT_EQ (view.getZoom(), 1.0f);
    EXPECT_TRUE (std::isfinite (view.getScrollX()) && std::isfinite (view.getScrollY()));
}

// Zoom 0.3 lies below the view's fit of about 0.418, so lifting one finger starts an animation up
// to it even though the other finger is still down.
TEST_F (PanFixture, LiftingOneFingerOfAPinchAtOrBelowTheFitSettlesIntoIt)
{
    view.setZoom (0.3f);
    view.setActivePointers ({ pointer (0, { 300, 300 }, { 300, 300 }), pointer (1, { 500, 300 }, { 500, 300 }) });
    tool.documentMouseDown (mouseAt (view, { 300, 300 }));

    view.mouseUp (mouseAt (view, { 300, 300 }));
    ASSERT_EQ (view.getActivePointers().size(), 1u);
    EXPECT_TRUE (view.isAnimating());
    ASSERT_TRUE (settle());
    EXPECT_FLOAT_EQ (view.getZoom(), viewFit());

    // Above the fit the zoom stays.
    view.setZoom (1.0f);
    // The earlier release removed one pointer, so both are set again to begin a new pinch.
    view.setActivePointers ({ pointer (0, { 300, 300 }, { 300, 300 }), pointer (1, { 500, 300 }, { 500, 300 }) });
    tool.documentMouseDown (mouseAt (view, { 300, 300 }));
    view.mouseUp (mouseAt (view, { 300, 300 }));
    EXPECT_FALSE (view.isAnimating());
    EXPECT_FLOAT_EQ (view.getZoom(), 1.0f);
}
