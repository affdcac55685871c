#include "layers/view/GenericAppDocument.h"
#include "layers/view/GenericAppDocumentPaintCallback.h"
#include "layers/view/VeltraRulers.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    VeltraDocument a4 (bool inches = false)
    {
        VeltraDocument document;
        document.displayUnitIsInches = inches;
        return document;
    }

    /** The rulers painted into a transparent picture of the view's size. */
    juce::Image paintRulers (juce::Rectangle<float> imageRect, juce::Rectangle<int> bounds, const VeltraDocument& document)
    {
        juce::Image picture (juce::Image::ARGB, juce::jmax (1, bounds.getWidth()), juce::jmax (1, bounds.getHeight()), true);
        juce::Graphics g (picture);
        VeltraRulers::paint (g, imageRect, bounds, document);
        return picture;
    }

    bool isEmpty (const juce::Image& picture)
    {
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                if (picture.getPixelAt (x, y).getAlpha() != 0)
                    return false;
        return true;
    }
}

TEST (VeltraRulers, TheMajorStepIsOneTwoOrFiveTimesAPowerOfTen)
{
    struct Case { float imageWidth; bool inches; double step, minor; int decimals; };
    const Case cases[] = {
        { 594.0f,            false, 50.0,  10.0,  0 },   // 2 px/mm: raw 35
        { 594.0f,            true,  2.0,   0.4,   0 },   // 50.8 px/in: raw 1.378
        { 297.0f * 70.0f,    false, 1.0,   0.2,   0 },   // raw exactly 1: base itself
        { 297.0f * 233.34f,  false, 0.5,   0.1,   1 },   // raw 0.3
        { 297.0f * 1500.0f,  false, 0.05,  0.01,  2 },   // raw 0.047
        { 297.0f * 35.0f,    false, 2.0,   0.4,   0 },   // raw exactly 2
        { 297.0f * 14.0f,    false, 5.0,   1.0,   0 },   // raw exactly 5
        { 297.0f * 13.0f,    false, 10.0,  2.0,   0 },   // raw just above 5
        { 297.0f * 0.75f,    false, 100.0, 20.0,  0 },   // raw 93
    };

    for (const auto& c : cases)
    {
        const auto scale = VeltraRulers::scaleFor (c.imageWidth, 420.0f, a4 (c.inches));
        EXPECT_NEAR (scale.step, c.step, c.step * 1e-6) << c.imageWidth;
        EXPECT_NEAR (scale.minor, c.minor, c.minor * 1e-6) << c.imageWidth;
        EXPECT_EQ (scale.decimals, c.decimals) << c.imageWidth;
    }
}

TEST (VeltraRulers, TicksStartRightOfTheRulerAndStopAtTheViewOrTheImageEnd)
{
    struct Case { float imageStart; double pxPerUnit, minor, lengthUnits; int viewLength; juce::int64 first, last; };
    const Case cases[] = {
        { 100.0f,  2.0, 10.0, 297.0, 800,  0, 29 },     // the image's far edge comes first
        { 100.0f,  2.0, 10.0, 297.0, 500,  0, 20 },     // the view edge comes first
        { -100.0f, 2.0, 10.0, 297.0, 800,  7, 29 },     // scrolled under the ruler: 140 px is the first at or past 22
        { -78.0f,  2.0, 10.0, 297.0, 800,  5, 29 },     // a tick exactly at x = 22 is kept
        { 900.0f,  2.0, 10.0, 297.0, 800,  0, -1 },     // the image right of the view: none
    };

    for (const auto& c : cases)
    {
        const auto range = VeltraRulers::tickRange (c.imageStart, c.pxPerUnit, c.minor, c.lengthUnits, c.viewLength);
        if (c.last < c.first)
        {
            EXPECT_GT (range.first, range.last) << c.imageStart;
            continue;
        }
        EXPECT_EQ (range.first, c.first) << c.imageStart;
        EXPECT_EQ (range.last, c.last) << c.imageStart;
        EXPECT_GE ((double) range.first * c.minor * c.pxPerUnit + c.imageStart, 22.0);
    }
}

TEST (VeltraRulers, PaintsBandsCornerGridAndCentreLines)
{
    const juce::Rectangle<float> imageRect (100.0f, 80.0f, 594.0f, 420.0f);
    const auto picture = paintRulers (imageRect, { 0, 0, 800, 600 }, a4());

    EXPECT_EQ (picture.getPixelAt (1, 1).getARGB(), 0xFF383840u) << "corner";
    EXPECT_EQ (picture.getPixelAt (400, 0).getARGB(), 0xFF202024u) << "top band";
    EXPECT_EQ (picture.getPixelAt (0, 400).getARGB(), 0xFF202024u) << "left band";

    // The tick at 50 mm: 100 + 100 px, from y = 15 to 22, and its grid line below.
    EXPECT_EQ (picture.getPixelAt (200, 18).getARGB(), 0xFFAAAAAFu);
    EXPECT_EQ (picture.getPixelAt (200, 12).getARGB(), 0xFF202024u) << "no major tick above 15 (label aside)";
    EXPECT_GT (picture.getPixelAt (200, 300).getAlpha(), 0) << "grid line";
    // A minor tick at 10 mm only from 19.
    EXPECT_EQ (picture.getPixelAt (120, 20).getARGB(), 0xFFAAAAAFu);
    EXPECT_EQ (picture.getPixelAt (120, 17).getARGB(), 0xFF202024u);
    EXPECT_EQ (picture.getPixelAt (120, 300).getAlpha(), 0) << "no grid line at minor ticks";

    // Centre lines through the image's middle, and nothing outside the image.
    EXPECT_GT (picture.getPixelAt (397, 150).getAlpha(), 0);
    EXPECT_GT (picture.getPixelAt (150, 290).getAlpha(), 0);
    EXPECT_EQ (picture.getPixelAt (750, 290).getAlpha(), 0);
}

TEST (VeltraRulers, DrawsNothingWhenSwitchedOffOrTheImageIsEmpty)
{
    auto off = a4();
    off.showGridAndRulers = false;
    EXPECT_TRUE (isEmpty (paintRulers ({ 100, 80, 594, 420 }, { 0, 0, 300, 200 }, off)));
    EXPECT_TRUE (isEmpty (paintRulers ({ 100, 80, 0, 420 }, { 0, 0, 300, 200 }, a4())));
    EXPECT_TRUE (isEmpty (paintRulers ({ 100, 80, 594, -1 }, { 0, 0, 300, 200 }, a4())));

    auto broken = a4();
    broken.widthMM = 0.0;
    EXPECT_TRUE (isEmpty (paintRulers ({ 100, 80, 594, 420 }, { 0, 0, 300, 200 }, broken)));
}

TEST (VeltraRulers, AViewLowerThanTheRulerGetsTheTopBandOnly)
{
    const auto low = paintRulers ({ 100, 0, 594, 420 }, { 0, 0, 300, 20 }, a4());
    EXPECT_EQ (low.getPixelAt (200, 0).getARGB(), 0xFF202024u);

    const auto at22 = paintRulers ({ 100, 0, 594, 420 }, { 0, 0, 300, 23 }, a4());
    EXPECT_EQ (at22.getPixelAt (5, 22).getARGB(), 0xFF202024u) << "one row of left band at height 23";
}

TEST (VeltraRulers, PaintOverTakesThePlaceOfTheViewsImage)
{
    struct Overlay : GenericAppDocumentPaintCallback
    {
        void paintDocumentOverlay (GenericAppDocument& view, juce::Graphics& g) override
        {
            VeltraRulers::paintOver (view, g, document);
        }
        VeltraDocument document;
    };

    KvImageRgbaBytes image (1754, 1240);
    image.fill (0xFFFFFFFFu);
    GenericAppDocument view (false);
    view.setSize (800, 600);
    view.setDocumentImage (&image);
    view.setInsets (28.0f, 28.0f);
    view.fitToView (false);

    Overlay overlay;
    view.setPaintCallback (&overlay);
    const auto picture = WidgetTest::paint (view);
    EXPECT_EQ (picture.getPixelAt (1, 1).getARGB(), 0xFF383840u);
    EXPECT_EQ (picture.getPixelAt (400, 0).getARGB(), 0xFF202024u);

    overlay.document.showGridAndRulers = false;
    EXPECT_EQ (WidgetTest::paint (view).getPixelAt (1, 1).getAlpha(), 0);
    view.setPaintCallback (nullptr);
}

namespace
{
    /** The box of the label's ink (the tick colour, not the dark band) in an area of the picture. */
    juce::Rectangle<int> inkBox (const juce::Image& picture, juce::Rectangle<int> area)
    {
        juce::Rectangle<int> box;
        bool found = false;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (picture.getPixelAt (x, y).getBrightness() > 0.4f)
                {
                    const juce::Rectangle<int> pixel (x, y, 1, 1);
                    box = found ? box.getUnion (pixel) : pixel;
                    found = true;
                }
        return box;
    }
}

// The left ruler's labels read upwards; turned back they are as large as the top ruler's.
TEST (VeltraRulers, TheLeftLabelsAreAsLargeAsTheTopLabels)
{
    // A4 at 2 px per mm: major ticks every 50 mm, 100 px apart.
    const juce::Rectangle<float> imageRect (100.0f, 80.0f, 594.0f, 420.0f);
    const auto picture = paintRulers (imageRect, { 0, 0, 800, 600 }, a4());

    struct Case { const char* label; int offset; };
    for (const auto c : { Case { "50", 100 }, Case { "100", 200 } })
    {
        // Above the top ticks, right of the tick; left of the left ticks, above the tick.
        const auto top = inkBox (picture, { 100 + c.offset + 1, 0, 40, VeltraRulers::majorTickStart });
        const auto left = inkBox (picture, { 0, 80 + c.offset - 41, VeltraRulers::majorTickStart, 40 });
        ASSERT_FALSE (top.isEmpty()) << c.label;
        ASSERT_FALSE (left.isEmpty()) << c.label;

        EXPECT_NEAR (left.getWidth(), top.getHeight(), 1) << c.label << ": the height of the digits";
        EXPECT_NEAR (left.getHeight(), top.getWidth(), 1) << c.label << ": the length of the label";
        EXPECT_GE (top.getHeight(), 6) << c.label;

        // Pixel for pixel the top label turned a quarter: as sharp and as bright.
        const int tickX = 100 + c.offset, tickY = 80 + c.offset;
        int differing = 0;
        for (int y = top.getY(); y < top.getBottom(); ++y)
            for (int x = top.getX(); x < top.getRight(); ++x)
            {
                const auto a = picture.getPixelAt (x, y);
                const auto b = picture.getPixelAt (y + 1, tickY - x + tickX);
                if (std::abs (a.getRed() - b.getRed()) > 8 || std::abs (a.getGreen() - b.getGreen()) > 8
                    || std::abs (a.getBlue() - b.getBlue()) > 8)
                    ++differing;
            }
        EXPECT_EQ (differing, 0) << c.label;
    }

    WidgetTest::keepShot (picture.getClippedImage ({ 0, 0, 420, 320 }), "i46-rulers");
}
