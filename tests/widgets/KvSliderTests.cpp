/*
 * Checks the sliders from text conversion up to whole rows with captions: how values are shown and
 * read, when a bound float or byte is written, what the look draws and where the parts sit. A
 * target is a plain pointer set on the slider. Changes made with a notification go from the slider
 * to the target, while updateFromTarget and updateComponent bring the value the other way without
 * reporting it. Tests that count reports run the posted messages first, because a report may come
 * after the call that caused it.
 */
#include "WidgetTestSupport.h"

#include "widgets/lookandfeel/KvSliderLookAndFeel.h"
#include "widgets/sliders/KvLabelSlider.h"
#include "widgets/sliders/KvLabelTwoSliders.h"
#include "widgets/sliders/KvSlider.h"
#include "widgets/sliders/KvSliderBase.h"

#include <gtest/gtest.h>

namespace
{
    // Keeps each reported value, so a test can check the number of reports as well as the last
    // result.
    struct CountingListener : public juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider* s) override { values.push_back (s->getValue()); }
        std::vector<double> values;
    };

    // The event and its press share one time, and the modifiers are left empty; the state of the
    // buttons is set separately in drag().
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::Point<float> down)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 1.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now, 1, position != down);
    }

    /** Presses at the first value's position, drags through the others and releases at the last. */
    void drag (KvSliderBase& s, std::initializer_list<double> values)
    {
        std::vector<juce::Point<float>> points;
        for (double v : values)
            points.push_back ({ s.getPositionOfValue (v), (float) s.getHeight() * 0.5f });

        WidgetTest::ScopedMouseButtons held (true);
        s.mouseDown (mouseAt (s, points.front(), points.front()));
        for (size_t i = 1; i < points.size(); ++i)
            s.mouseDrag (mouseAt (s, points[i], points.front()));
        // The button has to be up before mouseUp is called, as it is when a real release arrives.
        WidgetTest::ScopedMouseButtons::set (false);
        s.mouseUp (mouseAt (s, points.back(), points.front()));
        // A change reported only on release comes as a message.
        EXPECT_TRUE (WidgetTest::runPostedMessages()) << "the release's messages never arrived";
    }
}

TEST (KvSliderBase, FormatsWholePercentsOnNarrowRangesWithHalvesToEven)
{
    // On a range below 3 the text is the value times 100, on wider ones the value itself, both
    // rounded to whole numbers. Halves go to the even neighbour: 0.125 is 12.5 and gives 12, 0.135
    // is 13.5 and gives 14, 42.5 gives 42 and -3.5 gives -4.
    struct Case { double min, max; const char* suffix; double value; const char* text; };
    const Case cases[] = {
        { 0, 1,   "",    0.126, "13" },
        { 0, 1,   "",    0.125, "12" },
        { 0, 1,   "",    0.135, "14" },
        { 0, 1,   " %",  0.5,   "50 %" },
        { 0, 100, "",    42.6,  "43" },
        { 0, 100, "",    42.5,  "42" },
        { 0, 2.99, "",   1.0,   "100" },   // just under the limit: percent
        { 0, 3,   "",    1.0,   "1" },     // at the limit: the value itself
        { -50, 50, " mm", -3.5, "-4 mm" },
    };
    for (const auto& c : cases)
    {
        KvSliderBase s ("s");
        // An interval of 0 means no snapping, so the rounding seen here comes from the text
        // conversion alone.
        s.setRange (c.min, c.max, 0.0);
        s.setTextValueSuffix (c.suffix);
        EXPECT_EQ (s.getTextFromValue (c.value), juce::String (c.text)) << c.value << " on " << c.min << ".." << c.max;
    }
}

TEST (KvSliderBase, ReadsTypedTextLikeATolerantNumberParser)
{
    // Leading spaces and plus signs are skipped, the number is read up to the first character that
    // does not fit, and text without a number gives 0. On the range up to 1 the result is divided
    // by 100, so "13" becomes 0.13. The range does not limit the result: "-20" stays -20 although
    // the minimum is 0.
    struct Case { double max; const char* suffix; const char* text; double value; };
    const Case cases[] = {
        { 1,   "",   "13",          0.13 },
        { 1,   " %", "  + 45 %",    0.45 },
        { 1,   " %", "++ 7",        0.07 },
        { 1,   "",   "12ab",        0.12 },
        { 100, "",   "12ab",        12.0 },
        { 1,   "",   "ab",          0.0 },
        { 100, "",   "",            0.0 },
        { 100, " %", "45 %",        45.0 },
        { 100, " %", "45 %x",       45.0 },   // suffix not at the end: the digits still read
        { 100, "PX", "30px",        30.0 },   // the suffix test is case-sensitive; digits read anyway
        { 100, "",   "-20",         -20.0 },
        { 100, "",   "2.5",         2.5 },
    };
    for (const auto& c : cases)
    {
        KvSliderBase s ("s");
        s.setRange (0, c.max, 0.0);
        s.setTextValueSuffix (c.suffix);
        EXPECT_NEAR (s.getValueFromText (c.text), c.value, 1e-9) << "'" << c.text << "'";
    }
}

TEST (KvSliderBase, WritesTargetsOnlyWhenTheValueChangesWithNotification)
{
    struct Case { double value; int byte; };
    // The byte is cut off, not rounded: 255.9 gives 255 and 0.99 gives 0. The range goes up to 300
    // so that 255.9 is not limited before it reaches the target.
    const Case cases[] = { { 255.9, 255 }, { 0.99, 0 }, { 255.0, 255 }, { 1.0, 1 }, { 128.5, 128 } };
    for (const auto& c : cases)
    {
        KvSliderBase s ("s");
        s.setRange (0, 300, 0.0);
        // Start values that no case expects, so a target that was not written shows up.
        float f = -1.0f;
        juce::uint8 b = 77;
        s.floatTarget = &f;
        s.byteTarget = &b;
        s.setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ ((int) b, c.byte) << c.value;
        EXPECT_FLOAT_EQ (f, (float) c.value);
    }

    KvSliderBase s ("s");
    s.setRange (0, 255, 0.0);
    float f = 10.0f;
    juce::uint8 b = 200;
    s.floatTarget = &f;
    s.byteTarget = &b;
    // The two targets differ on purpose. The slider takes 200 from the byte, and had the change
    // been reported, the float would have become 200 too.
    s.updateFromTarget();
    EXPECT_EQ (s.getValue(), 200.0);   // the byte wins
    EXPECT_EQ (f, 10.0f);              // and nothing was written back
    EXPECT_EQ (b, 200);
}

TEST (KvSlider, ADragWritesTheBoundFloatOnceOnReleaseAndADragBackWritesNothing)
{
    juce::Component parent;
    parent.setSize (400, 100);
    KvSlider row ("amount", &parent);
    parent.addAndMakeVisible (row);
    row.setBounds (0, 0, 305, 20);
    auto& s = *row.slider;
    ASSERT_EQ (s.getWidth(), 300);

    float bound = -1.0f;
    s.floatTarget = &bound;
    CountingListener listener;
    row.addSliderListener (&listener);
    // A second registration would show below as two entries for one drag.
    row.addSliderListener (&listener);   // registered once only
    // Puts the thumb where the drag begins, so the press itself changes nothing, and does so
    // silently to keep the listener's list empty.
    s.setValue (0.2, juce::dontSendNotification);

    // The value passes 0.5 on the way, but a single report with 0.8 is expected, made at the
    // release.
    drag (s, { 0.2, 0.5, 0.8 });
    EXPECT_NEAR (bound, 0.8f, 1e-6);
    ASSERT_EQ (listener.values.size(), 1u);
    EXPECT_NEAR (listener.values[0], 0.8, 1e-9);

    // Set back to a value the drag cannot produce, so that even writing the same 0.8 again would
    // be noticed. The drag goes to 0.3 and returns to where it began, which counts as no change.
    bound = -1.0f;
    drag (s, { 0.8, 0.3, 0.8 });
    EXPECT_EQ (bound, -1.0f);
    EXPECT_EQ (listener.values.size(), 1u);
    // The listener is destroyed before the row, so the slider must let go of it first.
    s.removeListener (&listener);
}

TEST (KvSlider, UpdateComponentReadsTheModelAndWritesNothing)
{
    KvSlider row ("amount", nullptr);
    float bound = 0.37f;
    row.slider->floatTarget = &bound;
    CountingListener listener;
    row.addSliderListener (&listener);
    row.updateComponent();
    // A notification could also be waiting as a message; running the messages first makes the
    // empty list below mean that none was sent.
    ASSERT_TRUE (WidgetTest::runPostedMessages());
    // The target is a float, so the slider's double is 0.37 only to about seven digits.
    EXPECT_NEAR (row.slider->getValue(), 0.37, 1e-6);
    EXPECT_TRUE (listener.values.empty());
    row.slider->removeListener (&listener);
}

TEST (KvSliderLookAndFeel, DrawsTheTrackFillAndThumbWhereTheyBelong)
{
    KvSliderBase s ("s");
    s.setSize (200, 20);
    auto* lnf = KvSliderLookAndFeel::getSharedInstance();

    // The picture is 20 wider on the left, so the fill's start at -3.5 is visible.
    auto drawn = [&] (bool enabled)
    {
        s.setEnabled (enabled);
        juce::Image image (juce::Image::ARGB, 240, 20, true);
        juce::Graphics g (image);
        g.setOrigin (20, 0);
        lnf->drawLinearSliderBackground (g, 0, 0, 200, 20, 100.0f, 0.0f, 200.0f, juce::Slider::LinearHorizontal, s);
        return image;
    };

    for (bool enabled : { true, false })
    {
        const auto image = drawn (enabled);
        const juce::Colour fill (enabled ? KvSliderLookAndFeel::fillColour : KvSliderLookAndFeel::disabledFillColour);
        const juce::Colour track (enabled ? KvSliderLookAndFeel::trackColour : KvSliderLookAndFeel::disabledTrackColour);
        // Takes slider coordinates and adds the 20 px by which the drawing was moved, which lets x
        // be negative.
        auto at = [&] (int x, int y) { return image.getPixelAt (x + 20, y); };

        // The track is two pixels high: rows 8 and 9 are coloured, 7 and 10 stay empty. With the
        // thumb at 100 the fill is expected up to 102 and the track from 105; the pixels between
        // are left out because the edge may be blended there.
        for (int y : { 8, 9 })
        {
            EXPECT_EQ (at (-2, y), fill) << enabled;
            EXPECT_EQ (at (50, y), fill);
            EXPECT_EQ (at (102, y), fill);
            EXPECT_EQ (at (105, y), track);
            EXPECT_EQ (at (205, y), track);
        }
        EXPECT_EQ (at (-5, 8).getAlpha(), 0);
        EXPECT_EQ (at (208, 8).getAlpha(), 0);
        EXPECT_EQ (at (50, 7).getAlpha(), 0);
        EXPECT_EQ (at (50, 10).getAlpha(), 0);
    }

    // The thumb: 19 x 19 at (90, 0), half transparent when disabled.
    auto thumb = [&] (bool enabled)
    {
        s.setEnabled (enabled);
        juce::Image image (juce::Image::ARGB, 200, 20, true);
        juce::Graphics g (image);
        lnf->drawLinearSliderThumb (g, 0, 0, 200, 20, 100.0f, 0.0f, 200.0f, juce::Slider::LinearHorizontal, s);
        return image;
    };
    const auto on = thumb (true);
    const auto off = thumb (false);
    // Finds the box around all pixels that are not fully transparent. The start values lie outside
    // the picture, so if nothing were drawn, minX would stay at 1000 and the checks below would
    // fail.
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
            if (on.getPixelAt (x, y).getAlpha() > 0)
            {
                minX = juce::jmin (minX, x); maxX = juce::jmax (maxX, x);
                minY = juce::jmin (minY, y); maxY = juce::jmax (maxY, y);
            }
    EXPECT_GE (minX, 90);
    EXPECT_LE (maxX, 108);
    EXPECT_GE (minY, 0);
    EXPECT_LE (maxY, 18);
    // The image may have up to two clear columns at its left and right edges, so the box only has
    // to come close to 90 and 108.
    EXPECT_LE (minX, 92);
    EXPECT_GE (maxX, 106);
    const int centreAlpha = on.getPixelAt (99, 9).getAlpha();
    EXPECT_EQ (centreAlpha, 255);
    // Half of 255 is 127.5, and the tolerance of 2 allows for rounding while blending.
    EXPECT_NEAR (off.getPixelAt (99, 9).getAlpha(), 128, 2);

    // A rotary slider is the base class's, untouched: no thumb image.
    const auto rotary = [&]
    {
        juce::Image image (juce::Image::ARGB, 200, 20, true);
        juce::Graphics g (image);
        lnf->drawLinearSliderThumb (g, 0, 0, 200, 20, 100.0f, 0.0f, 200.0f, juce::Slider::Rotary, s);
        return image;
    }();
    EXPECT_EQ (rotary.getPixelAt (99, 9).getAlpha(), 0);
}

TEST (KvSliderLookAndFeel, EnablingPutsTheSharedLookBackAndTheValueBoxIgnoresTheWheel)
{
    KvSliderBase s ("s");
    auto* shared = KvSliderLookAndFeel::getSharedInstance();
    EXPECT_EQ (&s.getLookAndFeel(), shared);

    // Takes the slider's own look away, so finding the shared one afterwards shows that the next
    // call put it back. The two calls switch off and then on, so each is a real change of state.
    s.setLookAndFeel (nullptr);
    s.setEnabled (false);
    EXPECT_EQ (&s.getLookAndFeel(), shared);

    s.setLookAndFeel (nullptr);
    s.setSliderEnabled (true);
    EXPECT_EQ (&s.getLookAndFeel(), shared);
    EXPECT_TRUE (s.isEnabled());

    // The look hands over a new label that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<juce::Label> box (shared->createSliderTextBox (s));
    ASSERT_NE (dynamic_cast<KvSliderLabelComp*> (box.get()), nullptr);
    EXPECT_EQ (box->getFont().getHeight(), 11.0f);
    EXPECT_EQ (shared->getSliderPopupPlacement (s), 15);
    EXPECT_EQ (shared->findColour (juce::ColourSelector::labelTextColourId), juce::Colours::white);
}

TEST (KvLabelSlider, CaptionAboveOrBesideTheSlider)
{
    juce::Component parent;
    parent.setSize (300, 200);

    KvLabelSlider above ("a", &parent, "Opacity", 0);
    parent.addAndMakeVisible (above);
    // The row takes the parent's full width. The slider starts at 5, 10 and fills the rest: 5 +
    // 295 = 300 and 10 + 34 = 44.
    EXPECT_EQ (above.getBounds(), juce::Rectangle<int> (0, 0, 300, 44));
    EXPECT_EQ (above.slider->getBounds(), juce::Rectangle<int> (5, 10, 295, 34));
    EXPECT_EQ (above.label->getPosition(), juce::Point<int> (0, 0));
    // Both start as true, so a false can only come from the label. With both off, clicks on the
    // caption go to whatever lies beneath it.
    bool clicks = true, childClicks = true;
    above.label->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);

    KvLabelSlider compact ("c", &parent, "Size", KvLabelSlider::compactLayout);
    parent.addAndMakeVisible (compact);
    EXPECT_EQ (compact.getHeight(), 34);
    EXPECT_EQ (compact.label->getPosition(), juce::Point<int> (0, 5));
    // The slider begins where the caption's text ends and runs to the parent's right edge, so its
    // width depends on the font; that is why the text width is measured and not written as a
    // number.
    const int w = compact.label->getTextWidth();
    EXPECT_EQ (compact.slider->getX(), w);
    EXPECT_EQ (compact.slider->getRight(), 300);

    KvLabelTwoSliders two ("t", &parent, "Width", "Height");
    parent.addAndMakeVisible (two);
    // The 300 px are split at 150. The first slider loses 5 px at its left, giving 145, and the
    // second keeps the full half. The second caption starts at 145, 5 px left of its slider, just
    // as the first does.
    EXPECT_EQ (two.slider->getBounds(), juce::Rectangle<int> (5, 10, 145, 34));
    EXPECT_EQ (two.secondSlider->getBounds(), juce::Rectangle<int> (150, 10, 150, 34));
    EXPECT_EQ (two.secondaryLabel->getX(), 145);
    EXPECT_EQ (two.secondSlider->getName(), "t");

    juce::uint8 a = 40, b = 60;
    two.slider->setRange (0, 255, 1);
    two.secondSlider->setRange (0, 255, 1);
    two.slider->byteTarget = &a;
    two.secondSlider->byteTarget = &b;
    // One call has to reach both sliders; the different bytes 40 and 60 would show a mix-up of the
    // two targets.
    two.updateComponent();
    EXPECT_EQ (two.slider->getValue(), 40.0);
    EXPECT_EQ (two.secondSlider->getValue(), 60.0);
    two.setSliderEnabled (false);
    EXPECT_FALSE (two.slider->isEnabled());
    EXPECT_FALSE (two.secondSlider->isEnabled());
}
