/*
 * Paints a document view into images and checks the pixels, the pointer list and the coordinate
 * mappings. The fixture puts its picture at (50, 40) at zoom 1, so picture pixel (x, y) is found
 * at view pixel (50 + x, 40 + y). The view paints from a cached copy: a changed picture shows
 * after updateDocumentRegion or after it is set again. Tests on the fixture detach their own
 * tools, callbacks and document pictures, since the view outlives those locals. Later tests change
 * pictures from a worker while painting and compare two views exactly.
 */
#include "foundation/KvPlacement.h"
#include "layers/view/GenericAppDocumentMouseInterceptCallback.h"
#include "layers/view/GenericAppDocumentPaintCallback.h"
#include "layers/view/ViewTestSupport.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    using ViewTest::filledImage;
    using ViewTest::word;

    constexpr auto opaqueRed = word (255, 255, 0, 0);
    constexpr auto opaqueGreen = word (255, 0, 255, 0);
    constexpr auto opaqueBlue = word (255, 0, 0, 255);

    /** A 200 x 150 view showing a 40 x 30 picture at zoom 1 with its corner at (50, 40). */
    struct PaintFixture : ::testing::Test
    {
        // The size is set before the scroll offset because a resize moves the offset by half the
        // change in size.
        PaintFixture()
        {
            view.setSize (200, 150);
            view.setDocumentImage (image.get());
            view.setViewState (1.0f, 50.0f, 40.0f);
        }

        // Paints the whole view afresh on each call, so a test that reads pixels between changes
        // also runs the view's repaint after a change.
        juce::Colour pixelAt (int x, int y) { return WidgetTest::paint (view).getPixelAt (x, y); }

        // Declared before the view so that it is destroyed after it; the view may still be showing
        // it when the fixture ends.
        std::unique_ptr<KvImageRgbaBytes> image = filledImage (40, 30, opaqueRed);
        GenericAppDocument view { false };
    };

    /** Partial cache updates premultiply dividing by 256, so opaque channels may read one or two levels low. */
    ::testing::AssertionResult closeTo (juce::Colour actual, std::uint32_t expectedArgb)
    {
        const juce::Colour expected (expectedArgb);
        const auto near = [] (int a, int b) { return std::abs (a - b) <= 3; };
        if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
            && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << actual.toDisplayString (true) << " is not near "
                                             << expected.toDisplayString (true);
    }

    // Writes into a log owned by someone else, here the recording tool's, so that the order of
    // tool and overlay painting shows in one list.
    struct LoggingPaintCallback : GenericAppDocumentPaintCallback
    {
        explicit LoggingPaintCallback (std::vector<juce::String>& logToUse) : log (logToUse) {}
        void paintDocumentOverlay (GenericAppDocument&, juce::Graphics&) override { log.push_back ("overlay"); }
        std::vector<juce::String>& log;
    };

    struct CountingIntercept : GenericAppDocumentMouseInterceptCallback
    {
        void interceptMouseUp (const juce::MouseEvent&) override    { ++count; }
        void interceptMouseMove (const juce::MouseEvent&) override  { ++count; }
        void interceptMouseDown (const juce::MouseEvent&) override  { ++count; }
        void interceptMouseDrag (const juce::MouseEvent&) override  { ++count; }
        void interceptMouseEnter (const juce::MouseEvent&) override { ++count; }
        void interceptMouseExit (const juce::MouseEvent&) override  { ++count; }
        int count = 0;
    };
}

TEST_F (PaintFixture, TheImageRectangleFollowsZoomAndAspect)
{
    // The edges name the last pixel, not one past it: 50 + (40 - 1) = 89 and 40 + (30 - 1) = 69.
    const auto r = view.getImageRectInView();
    EXPECT_FLOAT_EQ (r.left, 50.0f);
    EXPECT_FLOAT_EQ (r.top, 40.0f);
    EXPECT_FLOAT_EQ (r.right, 89.0f);
    EXPECT_FLOAT_EQ (r.bottom, 69.0f);

    // One column spans no width, so left and right meet at 7. The height expected is then the
    // plain 29 rows, giving 38, and not 29 times the zoom of 3.
    auto thin = filledImage (1, 30, opaqueRed);
    view.setDocumentImage (thin.get());
    view.setViewState (3.0f, 7.0f, 9.0f);
    const auto t = view.getImageRectInView();
    EXPECT_FLOAT_EQ (t.left, 7.0f);
    EXPECT_FLOAT_EQ (t.right, 7.0f);
    EXPECT_FLOAT_EQ (t.top, 9.0f);
    EXPECT_FLOAT_EQ (t.bottom, 9.0f + 29.0f);
    view.setDocumentImage (nullptr);
}

TEST_F (PaintFixture, ColourQueriesReadThePixelUnderTheViewPoint)
{
    // No region update follows, so the query has to read the picture itself and not the painted
    // copy.
    image->setPixel (3, 4, opaqueBlue);
    view.setViewState (2.0f, 50.0f, 40.0f);

    struct Case { float x, y; std::uint32_t expected; };
    // At zoom 2 the offset into the picture is halved and rounded down: (6.5, 8.5) gives pixel (3,
    // 4), and 79.9 gives column 39, the last. An offset of -0.1 must count as outside rather than
    // round to column 0, and NaN answers 0 too.
    const Case cases[] = {
        { 50.0f + 6.5f, 40.0f + 8.5f, opaqueBlue },
        { 50.0f, 40.0f, opaqueRed },
        { 49.9f, 60.0f, 0 },                       // just left of the image
        { 60.0f, 39.9f, 0 },
        { 50.0f + 79.9f, 40.0f + 59.9f, opaqueRed },
        { 50.0f + 80.0f, 60.0f, 0 },               // one past the last column
        { 60.0f, 40.0f + 60.0f, 0 },
        { std::nanf (""), 60.0f, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (view.colourAtViewPoint (KvPoint::at (c.x, c.y)), c.expected) << c.x << "," << c.y;
}

TEST_F (PaintFixture, PaintsTheImageOverAShadowAndLaysTheOtherPicturesOverIt)
{
    // View pixel (60, 50) is picture pixel (10, 10). The picture covers columns 50 to 89 and rows
    // 40 to 69, so 95 and 75 fall in the shadow.
    const auto inside = pixelAt (60, 50);
    EXPECT_EQ (inside.getARGB(), 0xFFFF0000u);
    EXPECT_GT (pixelAt (95, 55).getAlpha(), 10) << "shadow right of the image";
    EXPECT_GT (pixelAt (60, 75).getAlpha(), 10) << "shadow below the image";
    EXPECT_EQ (pixelAt (130, 55).getAlpha(), 0) << "nothing far from the image";
    EXPECT_EQ (pixelAt (10, 10).getAlpha(), 0);

    auto overlay = ViewTest::countedImage (40, 30, 0);
    overlay->setPixel (10, 10, opaqueBlue);
    view.setOverlayImage (overlay.get());
    EXPECT_EQ (pixelAt (60, 50).getARGB(), 0xFF0000FFu);
    EXPECT_EQ (pixelAt (61, 50).getARGB(), 0xFFFF0000u);

    // A mask lays its red tint over: on green it shows as a reddish green.
    auto alternate = ViewTest::countedImage (40, 30, opaqueGreen);
    view.setAlternateImage (alternate.get());
    // Rectangle edges are inclusive: columns 0 to 4 are masked, which is 50 to 54 in the view.
    // Pixel 52 is inside and pixel 80, column 30, is outside.
    auto mask = ViewTest::countedMask (40, 30);
    mask->fillRect ({ 0.0f, 0.0f, 4.0f, 29.0f }, 255);
    view.setMaskOverlay (mask.get());
    const auto tinted = pixelAt (52, 45);
    EXPECT_GT (tinted.getRed(), 60);
    EXPECT_GT (tinted.getGreen(), 100);
    EXPECT_EQ (pixelAt (80, 45).getARGB(), 0xFF00FF00u) << "alternate image without tint";

    view.setMaskOverlay (nullptr);
    view.setOverlayImage (nullptr);
    view.setAlternateImage (nullptr);
    EXPECT_EQ (pixelAt (60, 50).getARGB(), 0xFFFF0000u);
}

TEST_F (PaintFixture, ATransparentImageShowsTheCheckerboardAndTheBackgroundColour)
{
    auto clear = filledImage (40, 30, 0);
    view.setDocumentImage (clear.get());
    // Columns 2 and 10 of the same row lie in the first and second square. Full alpha shows that
    // the board closes the hole a clear picture would leave.
    const auto a = pixelAt (52, 42), b = pixelAt (60, 42);
    EXPECT_EQ (a.getAlpha(), 255);
    EXPECT_NE (a.getARGB(), b.getARGB()) << "neighbouring 8-pixel squares differ";

    view.setBackgroundColour (juce::Colours::white);
    EXPECT_EQ (pixelAt (52, 42).getARGB(), 0xFFFFFFFFu);
    view.setDocumentImage (nullptr);
}

TEST_F (PaintFixture, TheCheckerboardIsTheBoardOfEightPixelChecksAcrossTheWholeImage)
{
    // A picture that does not fall on whole tiles, so the board's last checks are cut.
    auto clear = filledImage (45, 37, 0);
    view.setDocumentImage (clear.get());
    const auto shown = WidgetTest::paint (view);

    juce::Image board (juce::Image::ARGB, shown.getWidth(), shown.getHeight(), true);
    {
        juce::Graphics g (board);
        // One pixel wider and taller than the picture; the comparison stops at 45 x 37, so the
        // extra column and row do not count.
        const juce::Rectangle<int> area (50, 40, 46, 38);
        g.setColour (juce::Colour (120, 120, 120));
        g.fillRect (area);
        g.fillCheckerBoard (area.toFloat(), 8.0f, 8.0f, juce::Colour::fromFloatRGBA (0.9f, 0.9f, 0.9f, 0.4f),
                            juce::Colour::fromFloatRGBA (0.5f, 0.5f, 0.5f, 0.4f));
    }

    // Counted rather than checked one by one, so a wrong board gives a single failure instead of
    // up to 45 * 37 = 1665.
    int differing = 0;
    for (int y = 40; y < 40 + 37; ++y)
        for (int x = 50; x < 50 + 45; ++x)
            if (shown.getPixelAt (x, y) != board.getPixelAt (x, y))
                ++differing;

    EXPECT_EQ (differing, 0);
    view.setDocumentImage (nullptr);
}

TEST_F (PaintFixture, UpdatingARegionRedrawsOnlyWhatItNames)
{
    // The whole picture turns blue but only a part is named below, so a red pixel afterwards is
    // one the cache still holds.
    image->fillRect ({ 0.0f, 0.0f, 39.0f, 29.0f }, opaqueBlue);
    // Has to be cut to the picture: of 30 to 400 only columns 30 to 39 exist, and of 20 to 300
    // only rows 20 to 29.
    const KvPixelRect region { 30.0f, 20.0f, 400.0f, 300.0f };   // runs off the image
    view.updateDocumentRegion (region);

    EXPECT_TRUE (closeTo (pixelAt (50 + 35, 40 + 25), 0xFF0000FFu));
    EXPECT_TRUE (closeTo (pixelAt (50 + 5, 40 + 5), 0xFFFF0000u)) << "outside the region the cache is as it was";

    const KvPixelRect outside { -500.0f, -500.0f, -400.0f, -400.0f };
    view.updateDocumentRegion (outside);
    // Setting the picture the view already has rebuilds the whole cache, so pixel (5, 5), red
    // above, is blue now.
    view.setDocumentImage (image.get());
    EXPECT_TRUE (closeTo (pixelAt (55, 45), 0xFF0000FFu));
}

TEST_F (PaintFixture, TheSameAlternateImageTwiceRefreshesWithoutTakingASecondReference)
{
    auto* alternate = new KvImageRgbaBytes (40, 30);
    alternate->fill (opaqueGreen);
    view.setAlternateImage (alternate);
    EXPECT_EQ (alternate->getReferenceCount(), 2);

    alternate->fill (opaqueBlue);
    // The same pointer must still redraw the cache, but must not add a reference, which would
    // leave the count at 3.
    view.setAlternateImage (alternate);
    EXPECT_EQ (alternate->getReferenceCount(), 2);
    EXPECT_EQ (view.getAlternateImage(), alternate);
    EXPECT_TRUE (closeTo (pixelAt (60, 50), 0xFF0000FFu));

    view.setDocumentImage (image.get());   // a new document image drops the alternate
    EXPECT_EQ (alternate->getReferenceCount(), 1);
    EXPECT_TRUE (closeTo (pixelAt (60, 50), 0xFFFF0000u));
    // Gives back the test's own reference, the last one, so the pointer must not be used after
    // this.
    alternate->release();
}

TEST_F (PaintFixture, MaskUpdatesRepaintOnlyTheirRectangle)
{
    auto mask = ViewTest::countedMask (40, 30);
    view.setMaskOverlay (mask.get());
    EXPECT_TRUE (closeTo (pixelAt (60, 50), 0xFFFF0000u));

    // The same mask again, with a rectangle: only that part of the tint is redrawn.
    auto green = ViewTest::countedImage (40, 30, opaqueGreen);
    // Green, because a red tint would not show on the red document picture.
    view.setAlternateImage (green.get());
    mask->fillRect ({ 0.0f, 0.0f, 39.0f, 29.0f }, 255);
    const KvPixelRect part { 0.0f, 0.0f, 9.0f, 9.0f };
    view.setMaskOverlay (mask.get(), &part);
    // View pixel (55, 45) is picture pixel (5, 5), inside the rectangle; (75, 60) is (25, 20),
    // outside, and keeps the old untinted look although the mask there is now full.
    EXPECT_FALSE (closeTo (pixelAt (55, 45), 0xFF00FF00u));
    EXPECT_TRUE (closeTo (pixelAt (75, 60), 0xFF00FF00u));

    view.setMaskOverlay (mask.get());
    EXPECT_FALSE (closeTo (pixelAt (75, 60), 0xFF00FF00u));
    view.setMaskOverlay (nullptr);
    EXPECT_EQ (view.getMaskOverlay(), nullptr);
}

// suppressToolPaint and an inactive tool both silence only the tool; the callback goes on
// painting. Without a picture the callback is silent as well.
TEST_F (PaintFixture, TheActiveToolPaintsUnderAndOverAndTheOverlayCallbackComesLast)
{
    ViewTest::RecordingTool tool;
    LoggingPaintCallback callback (tool.log);
    view.setCurrentTool (&tool);
    view.setPaintCallback (&callback);

    WidgetTest::paint (view);
    EXPECT_EQ (tool.log, (std::vector<juce::String> { "under", "over", "overlay" }));
    EXPECT_EQ (tool.document, &view);

    tool.log.clear();
    view.suppressToolPaint = true;
    WidgetTest::paint (view);
    EXPECT_EQ (tool.log, (std::vector<juce::String> { "overlay" }));

    tool.log.clear();
    view.suppressToolPaint = false;
    tool.active = false;
    WidgetTest::paint (view);
    EXPECT_EQ (tool.log, (std::vector<juce::String> { "overlay" }));

    tool.log.clear();
    view.setDocumentImage (nullptr);
    WidgetTest::paint (view);
    EXPECT_TRUE (tool.log.empty()) << "nothing at all is painted without an image";

    view.setPaintCallback (nullptr);
    view.setCurrentTool (nullptr);
}

TEST_F (PaintFixture, MouseEventsReachOnlyAnActiveToolAndTheInterceptTakesThemFirst)
{
    ViewTest::RecordingTool tool;
    view.setCurrentTool (&tool);
    const auto at = [this] (float x, float y) { return ViewTest::mouseAt (view, { x, y }); };

    view.mouseEnter (at (1, 1));
    view.mouseMove (at (2, 2));
    view.mouseDown (at (3, 3));
    // The second point is where the button went down; the pointer entry has to keep it apart from
    // the current position.
    view.mouseDrag (ViewTest::mouseAt (view, { 9, 4 }, { 3, 3 }));
    ASSERT_EQ (view.getActivePointers().size(), 1u);
    EXPECT_EQ (view.getActivePointers()[0].position, juce::Point<float> (9, 4));
    EXPECT_EQ (view.getActivePointers()[0].downPosition, juce::Point<float> (3, 3));
    view.mouseUp (at (9, 4));
    view.mouseExit (at (0, 0));
    EXPECT_EQ (tool.log, (std::vector<juce::String> { "enter", "move", "down", "drag", "up", "exit" }));
    EXPECT_TRUE (view.getActivePointers().empty());

    // Inactive: the pointer list still works, the tool hears nothing.
    tool.log.clear();
    tool.active = false;
    view.mouseDown (at (3, 3));
    EXPECT_EQ (view.getActivePointers().size(), 1u);
    view.mouseUp (at (3, 3));
    EXPECT_TRUE (tool.log.empty());

    // No image: the same.
    tool.active = true;
    view.setDocumentImage (nullptr);
    view.mouseDown (at (3, 3));
    view.mouseUp (at (3, 3));
    EXPECT_TRUE (tool.log.empty());
    view.setDocumentImage (image.get());

    // The intercept takes every event; no pointer is recorded, the tool hears nothing.
    CountingIntercept intercept;
    view.setMouseInterceptCallback (&intercept);
    view.mouseEnter (at (1, 1));
    view.mouseMove (at (2, 2));
    view.mouseDown (at (3, 3));
    view.mouseDrag (at (4, 4));
    view.mouseUp (at (4, 4));
    view.mouseExit (at (0, 0));
    EXPECT_EQ (intercept.count, 6);
    EXPECT_TRUE (view.getActivePointers().empty());
    EXPECT_TRUE (tool.log.empty());

    view.setMouseInterceptCallback (nullptr);
    view.setCurrentTool (nullptr);
}

// The mouse events made here count as source 0. The list is planted directly so that a second
// source can be held at the same time.
TEST_F (PaintFixture, ReleasingOnePointerOfTwoRemovesOnlyItsOwnEntries)
{
    using ViewTest::pointer;

    // The main pointer (source 0) lifts while another source still holds.
    view.setActivePointers ({ pointer (0, { 1, 1 }, { 1, 1 }), pointer (3, { 5, 5 }, { 5, 5 }) });
    view.mouseUp (ViewTest::mouseAt (view, { 1, 1 }));
    ASSERT_EQ (view.getActivePointers().size(), 1u);
    EXPECT_EQ (view.getActivePointers()[0].source, 3);

    // With one entry left, any release empties the list.
    view.mouseUp (ViewTest::mouseAt (view, { 1, 1 }));
    EXPECT_TRUE (view.getActivePointers().empty());

    // A drag replaces only the first entry of its source.
    view.setActivePointers ({ pointer (3, { 5, 5 }, { 5, 5 }), pointer (0, { 1, 1 }, { 1, 1 }) });
    view.mouseDrag (ViewTest::mouseAt (view, { 20, 30 }, { 1, 1 }));
    EXPECT_EQ (view.getActivePointers()[0].position, juce::Point<float> (5, 5));
    EXPECT_EQ (view.getActivePointers()[1].position, juce::Point<float> (20, 30));
}

TEST (GenericAppDocumentMain, TheMainDocumentShowsAPlaceholderUntilAnImageArrives)
{
    // Lives outside the block so that the view, which still shows it, is destroyed first.
    auto image = filledImage (10, 10, opaqueRed);
    {
        GenericAppDocument view (true);
        view.setSize (800, 600);
        EXPECT_EQ (GenericAppDocument::mainDocument(), &view);
        EXPECT_TRUE (view.hasPlaceholder());

        view.setDocumentImage (image.get());
        EXPECT_FALSE (view.hasPlaceholder());
        EXPECT_EQ (view.getNumChildComponents(), 0);
    }
    EXPECT_EQ (GenericAppDocument::mainDocument(), nullptr);

    GenericAppDocument other (false);
    EXPECT_FALSE (other.hasPlaceholder());
    EXPECT_EQ (other.getName(), "GenericAppDocument");
}

// Runs the setters on a worker against painting on the test's thread. There are no pixel checks;
// the test passes by coming through with a picture still set.
TEST (GenericAppDocumentThreads, ImageSettersFromAWorkerWhileTheViewPaints)
{
    GenericAppDocument view (false);
    view.setSize (300, 200);
    view.setViewState (0.5f, 20.0f, 10.0f);

    // The two pictures differ in size, so the picture's dimensions change again and again while
    // the view paints.
    auto first = filledImage (320, 240, opaqueRed);
    auto second = filledImage (160, 120, opaqueBlue);
    auto overlay = ViewTest::countedImage (320, 240, word (128, 0, 255, 0));
    auto alternate = ViewTest::countedImage (320, 240, opaqueGreen);
    auto mask = ViewTest::countedMask (320, 240);
    mask->fillRect ({ 10.0f, 10.0f, 100.0f, 100.0f }, 200);

    std::atomic<bool> done { false };
    std::thread worker ([&]
    {
        for (int i = 0; i < 60; ++i)
        {
            // Every third round shows the small picture, and the overlay and mask, made for 320 x
            // 240, are taken off for it.
            auto* shown = (i % 3 == 2) ? second.get() : first.get();
            view.setDocumentImage (shown);
            // The left edge runs from 0 to 49 and the right edge from 40 to 89, inside even the
            // smaller picture's 160 columns.
            const KvPixelRect region { (float) (i % 50), 5.0f, (float) (i % 50) + 40.0f, 60.0f };
            view.updateDocumentRegion (region);
            view.setOverlayImage (shown == first.get() ? overlay.get() : nullptr, &region);
            view.setMaskOverlay (shown == first.get() ? mask.get() : nullptr, &region);
            view.setAlternateImage (i % 4 == 0 ? alternate.get() : nullptr);
        }
        done = true;
    });

    int paints = 0;
    while (! done)
    {
        WidgetTest::paint (view);
        ++paints;
        WidgetTest::runLoop (1);
    }
    // The worker uses these locals by reference, and a std::thread destroyed while joinable ends
    // the program.
    worker.join();

    EXPECT_GT (paints, 0);
    EXPECT_NE (view.getDocumentImage(), nullptr);
    view.setOverlayImage (nullptr);
    view.setMaskOverlay (nullptr);
    view.setAlternateImage (nullptr);
}

TEST_F (PaintFixture, PlacementsMapOntoTheViewAroundTheirCentre)
{
    view.setViewState (2.0f, 5.0f, 7.0f);
    KvImageRgbaBytes picture (10, 5);

    // The centre and scale are in document pixels, so the 10 x 5 picture is stretched to 20 x 10
    // around (50, 40).
    KvPlacement placement;
    placement.center = KvPoint::at (50.0f, 40.0f);
    placement.scale = KvPoint::at (20.0f, 10.0f);

    struct Case { double orientation; float px, py; float expectX, expectY; };
    const float halfPi = juce::MathConstants<float>::halfPi;
    // A document point maps to 2 * x + 5 and 2 * y + 7: the centre lands at (105, 87) and the
    // corner (40, 35) at (85, 77). After the quarter turn the corner's view offset (-20, -10)
    // becomes (-10, 20).
    const Case cases[] = {
        { 0.0, 0.0f, 0.0f, 85.0f, 77.0f },       // top-left corner: (40, 35) in the document
        { 0.0, 10.0f, 5.0f, 125.0f, 97.0f },     // bottom-right corner: (60, 45)
        { 0.0, 5.0f, 2.5f, 105.0f, 87.0f },      // the centre
        { halfPi, 5.0f, 2.5f, 105.0f, 87.0f },   // turning keeps the centre
        { halfPi, 0.0f, 0.0f, 105.0f - 10.0f, 87.0f + 20.0f },   // a counter-clockwise quarter turn on the y-down canvas
    };
    for (const auto& c : cases)
    {
        placement.orientation = c.orientation;
        float x = c.px, y = c.py;
        view.placementTransform (placement, picture).transformPoint (x, y);
        EXPECT_NEAR (x, c.expectX, 1e-3f) << c.orientation << " " << c.px << "," << c.py;
        EXPECT_NEAR (y, c.expectY, 1e-3f) << c.orientation << " " << c.px << "," << c.py;
    }

    // An empty picture has no width or height to scale by, so the answer is the identity.
    EXPECT_TRUE (view.placementTransform (placement, KvImageRgbaBytes()).isIdentity());
}

TEST_F (PaintFixture, ThePreviewScaleIsTheLongerSideOver1024)
{
    // The longer side is 40 here and 2048 in the tall picture, where 2048 / 1024 = 2.
    EXPECT_FLOAT_EQ (view.getPreviewScale(), 40.0f / 1024.0f);
    auto tall = filledImage (1000, 2048, opaqueRed);
    view.setDocumentImage (tall.get());
    EXPECT_FLOAT_EQ (view.getPreviewScale(), 2.0f);
    EXPECT_FLOAT_EQ (view.getDocumentSize().y, 2048.0f);
    // Bounds name the last pixel, so 1000 x 2048 ends at (999, 2047), while the size above is the
    // full 2048. Without a picture the right edge is 0 and not -1.
    const auto bounds = view.getDocumentBounds();
    EXPECT_FLOAT_EQ (bounds.right, 999.0f);
    EXPECT_FLOAT_EQ (bounds.bottom, 2047.0f);
    view.setDocumentImage (nullptr);
    EXPECT_FLOAT_EQ (view.getDocumentBounds().right, 0.0f);
}

// Several cache updates with paints in between must end in the same pixels as one first paint with
// the same changes behind it.
TEST (GenericAppDocumentPaintedPicture, RepaintsAfterEveryKindOfChangeShowWhatAFirstPaintShows)
{
    // A half-transparent gradient, so the board and the background show through it.
    const auto gradient = []
    {
        auto image = std::make_unique<KvImageRgbaBytes> (120, 80);

        // Alpha runs from 60 to 249 and so is never opaque; red reaches 2 * 119 = 238 and green 3
        // * 79 = 237, which stay within a byte.
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                image->fillRect ({ (float) x, (float) y, (float) x, (float) y },
                                 word ((std::uint32_t) (60 + (x + y) % 190), (std::uint32_t) (2 * x), (std::uint32_t) (3 * y), 90));

        return image;
    };

    const auto sameBytes = [] (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    };

    struct Case { float zoom, scrollX, scrollY; };
    // The zooms cover plain, shrunk and enlarged drawing. At 2.4 the picture spills over all sides
    // of the view, and at 1.7 only its top-left part shows, from (150, 100).
    const Case cases[] = { { 1.0f, 10.0f, 12.0f }, { 0.63f, -7.0f, 5.0f }, { 2.4f, -30.0f, -20.0f }, { 1.7f, 150.0f, 100.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.zoom) + " at " + juce::String (c.scrollX) + ", " + juce::String (c.scrollY));

        // One view is painted after every change; the other only once, at the end.
        auto shownPicture = gradient(), freshPicture = gradient();
        GenericAppDocument shown { false }, fresh { false };
        shown.setSize (200, 150);
        fresh.setSize (200, 150);
        shown.setDocumentImage (shownPicture.get());
        fresh.setDocumentImage (freshPicture.get());
        shown.setViewState (c.zoom, c.scrollX, c.scrollY);
        WidgetTest::paint (shown);

        // Part of the picture changes, twice; the background colour; then the view scrolls.
        for (auto* picture : { shownPicture.get(), freshPicture.get() })
            picture->fillRect ({ 20.0f, 10.0f, 61.0f, 33.0f }, word (255, 0, 200, 40));

        shown.updateDocumentRegion ({ 20.0f, 10.0f, 61.0f, 33.0f });
        // The fresh view gets the same region updates, without a paint, since a partial update may
        // round differently from a full rebuild and the comparison is exact.
        fresh.updateDocumentRegion ({ 20.0f, 10.0f, 61.0f, 33.0f });
        WidgetTest::paint (shown);

        for (auto* picture : { shownPicture.get(), freshPicture.get() })
            picture->fillRect ({ 90.0f, 50.0f, 119.0f, 79.0f }, word (40, 250, 250, 0));

        shown.updateDocumentRegion ({ 90.0f, 50.0f, 119.0f, 79.0f });
        fresh.updateDocumentRegion ({ 90.0f, 50.0f, 119.0f, 79.0f });
        WidgetTest::paint (shown);

        shown.setBackgroundColour (juce::Colour (30, 60, 90).withAlpha (0.5f));
        fresh.setBackgroundColour (juce::Colour (30, 60, 90).withAlpha (0.5f));
        WidgetTest::paint (shown);

        fresh.setViewState (c.zoom, c.scrollX, c.scrollY);
        // This is the first paint of the fresh view and the fifth of the shown one.
        EXPECT_TRUE (sameBytes (WidgetTest::paint (shown), WidgetTest::paint (fresh)));

        shown.setViewState (c.zoom, c.scrollX + 3.0f, c.scrollY - 2.0f);
        fresh.setViewState (c.zoom, c.scrollX + 3.0f, c.scrollY - 2.0f);
        EXPECT_TRUE (sameBytes (WidgetTest::paint (shown), WidgetTest::paint (fresh))) << "after a scroll";
    }
}
