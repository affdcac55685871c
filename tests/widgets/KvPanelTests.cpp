/*
 * Checks the panel widgets by geometry and by pixels: a test sets a size, then reads bounds,
 * shadow images and painted colours. Several results depend on order, as a shadow needs a size, a
 * title label exists after buildPanel, and a changed corner style needs its paths rebuilt. The
 * strips of the panel are found by name or by child index, so renaming or reordering them breaks
 * these tests. The activity indicator is mostly stepped by calling its timer callback directly,
 * which makes the frame numbers exact, while one test lets the real timer run.
 */
#include "WidgetTestSupport.h"

#include "widgets/panels/ActivityIndicator.h"
#include "widgets/panels/ColorComponent.h"
#include "widgets/panels/KvActivityContainer.h"
#include "widgets/panels/KvPanelComponent.h"
#include "widgets/panels/KvRoundedComponent.h"
#include "widgets/panels/WhiteTurquoiseBorderComponent.h"

#include <gtest/gtest.h>

namespace
{
    // Searches depth first and returns the first match, testing a child before its own
    // descendants. The parent itself is not tested, and null comes back when nothing matches.
    juce::Component* childNamed (juce::Component& parent, const juce::String& name)
    {
        for (auto* child : parent.getChildren())
        {
            if (child->getName() == name)
                return child;
            if (auto* found = childNamed (*child, name))
                return found;
        }
        return nullptr;
    }
}

TEST (KvRoundedComponent, ThePanelSitsInsideTheShadowMarginOrTwoPixelsIn)
{
    struct Case { bool shadow; int w, h; juce::Rectangle<float> expected; };
    // The margin is 30 on each side with a shadow and 2 without, so 400 by 300 leaves 340 by 240
    // or 396 by 296. Sizes below zero are held at zero: 50 - 60 gives a width of 0, and 3 - 4 a
    // height of 0.
    const Case cases[] = {
        { true, 400, 300, { 30, 30, 340, 240 } },
        { false, 400, 300, { 2, 2, 396, 296 } },
        { true, 50, 300, { 30, 30, 0, 240 } },
        { true, 60, 61, { 30, 30, 0, 1 } },
        { false, 4, 3, { 2, 2, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        KvRoundedComponent panel ("panel", false, false, c.shadow, true, 4.5f);
        panel.setSize (c.w, c.h);
        EXPECT_EQ (panel.getPanelBounds(), c.expected) << c.w << "x" << c.h << (c.shadow ? " shadow" : "");
    }
}

TEST (KvRoundedComponent, MakesItsShadowOnceAndStretchesIt)
{
    KvRoundedComponent panel ("panel", false, false, true, true, 4.5f);
    EXPECT_TRUE (panel.getShadowImage().isNull()) << "no size yet";

    panel.setSize (400, 300);
    // A juce::Image shares its pixel data when copied, so this copy still refers to the first
    // shadow after the panel has been resized.
    const auto shadow = panel.getShadowImage();
    ASSERT_TRUE (shadow.isValid());
    EXPECT_EQ (shadow.getBounds(), juce::Rectangle<int> (0, 0, 400, 300));
    // The panel begins at x 30, so alpha at x 24 can come only from the shadow.
    EXPECT_GT (shadow.getPixelAt (24, 150).getAlpha(), 20) << "the shadow reaches into the margin";
    EXPECT_EQ (shadow.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_GT (WidgetTest::paint (panel).getPixelAt (24, 150).getAlpha(), 20);

    panel.setSize (800, 600);
    // Equal pixel data pointers prove that no second image was made, although the panel doubled in
    // size. The panel bounds still follow the new size: 800 - 60 = 740.
    EXPECT_EQ (panel.getShadowImage().getPixelData(), shadow.getPixelData()) << "the first shadow is kept";
    EXPECT_EQ (panel.getPanelBounds(), juce::Rectangle<float> (30, 30, 740, 540));
}

TEST (KvRoundedComponent, PaintsPanelFooterTitleAndOutline)
{
    KvRoundedComponent withFooter ("a", true, false, false, true, 4.5f);
    // Without a shadow the panel spans (2, 2) to (198, 148), which is why column 0 must stay
    // transparent below.
    withFooter.setSize (200, 150);
    const auto image = WidgetTest::paint (withFooter);

    EXPECT_EQ (image.getPixelAt (100, 80), juce::Colour::greyLevel (0.21f));
    EXPECT_EQ (image.getPixelAt (100, 105), juce::Colour::greyLevel (0.24f)) << "footer band";
    EXPECT_EQ (image.getPixelAt (100, 15), juce::Colour (77, 77, 77)) << "title strip";
    EXPECT_EQ (image.getPixelAt (0, 75).getAlpha(), 0) << "outside the panel";

    // The clipped outline shows only its inside half with a footer.
    KvRoundedComponent noFooter ("b", false, false, false, false, 4.5f);
    noFooter.setSize (200, 150);
    const auto plain = WidgetTest::paint (noFooter);
    // The panel edge is at x 2, so column 1 falls on the outer half of the outline: drawn here,
    // clipped away in the image with the footer.
    EXPECT_GT (plain.getPixelAt (1, 75).getAlpha(), 100);
    EXPECT_EQ (image.getPixelAt (1, 75).getAlpha(), 0);
}

TEST (KvRoundedComponent, SquareTakesEffectAtTheNextLayout)
{
    KvRoundedComponent panel ("tips", false, true, false, false, 4.5f);
    panel.setSize (100, 100);
    // (3, 3) lies beyond the rounded corner but on a square one.
    EXPECT_LT (WidgetTest::paint (panel).getPixelAt (3, 3).getAlpha(), 10) << "rounded corner";

    panel.square = true;
    // Painting uses paths kept from the last layout. Setting the field alone changes nothing on
    // screen until rebuildPaths has run.
    EXPECT_LT (WidgetTest::paint (panel).getPixelAt (3, 3).getAlpha(), 10) << "not yet rebuilt";
    panel.rebuildPaths();
    EXPECT_GT (WidgetTest::paint (panel).getPixelAt (3, 3).getAlpha(), 100);

    // Top corners only: the bottom corners are square.
    KvRoundedComponent topOnly ("top", false, true, false, false, 4.5f);
    topOnly.setSize (100, 100);
    const auto image = WidgetTest::paint (topOnly);
    EXPECT_LT (image.getPixelAt (3, 3).getAlpha(), 10);
    // The point (3, 96) mirrors (3, 3) in a height of 100, so both corners are tested at the same
    // distance from their edges.
    EXPECT_GT (image.getPixelAt (3, 96).getAlpha(), 100);
}

TEST (ActivityIndicator, TurnsASixteenthPerTickAndWrapsAfterFifteen)
{
    juce::Component parent;
    ActivityIndicator indicator;
    parent.addAndMakeVisible (indicator);
    // A component's transform works in its parent's space, so the pivot is the centre as the
    // parent sees it: 65 + 50 = 115 and 15 + 50 = 65.
    indicator.setBounds (65, 15, 100, 100);

    indicator.start();
    EXPECT_TRUE (indicator.isTurning());
    for (int i = 0; i < 15; ++i)
        indicator.timerCallback();
    EXPECT_EQ (indicator.getFrame(), 15);
    // A tick turns by the current frame and then advances it. This sixteenth tick therefore
    // rotates by 15 steps and leaves the frame at 0.
    indicator.timerCallback();
    EXPECT_EQ (indicator.getFrame(), 0);

    // The last tick turned by 15 sixteenths about the centre (115, 65) in the parent.
    const auto centre = juce::Point<float> (115.0f, 65.0f);
    // The centre must map onto itself, or the indicator would wander while it turns.
    EXPECT_NEAR (centre.transformedBy (indicator.getTransform()).getDistanceFrom (centre), 0.0f, 1.0e-3f);
    const auto top = juce::Point<float> (115.0f, 15.0f).transformedBy (indicator.getTransform());
    // One step is a sixteenth of a turn, about 0.3927 radians, so 15 steps make 337.5 degrees. The
    // topmost point is compared because, unlike the centre, it moves with the angle.
    const auto expected = juce::Point<float> (115.0f, 15.0f).rotatedAboutOrigin (0.0f)
                              .transformedBy (juce::AffineTransform::rotation (15 * 0.3926991f, 115.0f, 65.0f));
    EXPECT_NEAR (top.x, expected.x, 1.0e-3f);
    EXPECT_NEAR (top.y, expected.y, 1.0e-3f);

    // Still: ticks change nothing.
    indicator.timerCallback();
    // The tick just above moved the frame from 0 to 1. The three ticks made while still must leave
    // both the frame and this transform exactly as they are.
    const auto turned = indicator.getTransform();
    indicator.setStill (true);
    for (int i = 0; i < 3; ++i)
        indicator.timerCallback();
    EXPECT_EQ (indicator.getFrame(), 1);
    EXPECT_TRUE (indicator.getTransform() == turned);

    indicator.stop();
    EXPECT_FALSE (indicator.isTurning());
    // The frame stood at 1 before this restart, so the 0 read below shows that start resets it.
    indicator.setStill (false);
    indicator.start();
    EXPECT_EQ (indicator.getFrame(), 0) << "a new start begins at frame 0";
    indicator.stop();
}

TEST (ActivityIndicator, TurnsOnItsTimer)
{
    ActivityIndicator indicator;
    indicator.setBounds (0, 0, 100, 100);
    indicator.start();
    // JUCE delivers timer callbacks through the message loop, so the loop has to run here. Frame 2
    // is awaited because the first tick turns by zero and would leave the transform at identity.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return indicator.getFrame() >= 2; }));
    indicator.stop();
    EXPECT_FALSE (indicator.getTransform().isIdentity());
}

TEST (KvPanelComponent, BuildsItsStripsAndFollowsItsSize)
{
    KvPanelComponent panel;
    panel.setSize (400, 200);
    EXPECT_EQ (panel.getNumChildComponents(), 0) << "nothing before buildPanel";
    EXPECT_TRUE (WidgetTest::paint (panel).isValid());

    panel.buildPanel();
    ASSERT_NE (panel.getTitleLabel(), nullptr);
    EXPECT_EQ (panel.getTitleLabel()->getText(), "") << "built with an empty title";
    panel.setTitle ("Name the preset");
    EXPECT_EQ (panel.getTitleLabel()->getText(), "Name the preset");
    // The label is 190 wide and centred: (400 - 190) / 2 = 105. At a width of 500 the same sum
    // gives 155.
    EXPECT_EQ (panel.getTitleLabel()->getBounds(), juce::Rectangle<int> (105, 3, 190, 23));

    auto* container = childNamed (panel, "mainContainer");
    ASSERT_NE (container, nullptr);
    ASSERT_EQ (container->getNumChildComponents(), 6);
    // Bottom to top: title bar, top inset, centre inset, body, bottom bar, fill.
    auto* bottomBar = container->getChildComponent (4);
    // Child order is also drawing order in JUCE, so index 5 is the topmost of the six strips.
    auto* fill = dynamic_cast<ColorComponent*> (container->getChildComponent (5));
    ASSERT_NE (fill, nullptr);
    EXPECT_EQ (fill->colour, juce::Colour (32, 32, 32));
    EXPECT_EQ (bottomBar->getBounds(), juce::Rectangle<int> (0, 173, 400, 27));
    // The fill keeps 5 pixels free at each side and 27 above and below: 400 - 10 = 390 and 200 -
    // 54 = 146. It ends at y 173, exactly where the bottom bar starts.
    EXPECT_EQ (fill->getBounds(), juce::Rectangle<int> (5, 27, 390, 146));
    EXPECT_EQ (childNamed (panel, "topInsetImgComp")->getBounds(), juce::Rectangle<int> (3, 30, 394, 27));

    // Resizing alone must move the strips; buildPanel is not called again, and the pointers taken
    // above stay valid.
    panel.setSize (500, 300);
    EXPECT_EQ (bottomBar->getBounds(), juce::Rectangle<int> (0, 273, 500, 27));
    EXPECT_EQ (fill->getBounds(), juce::Rectangle<int> (5, 27, 490, 246));
    EXPECT_EQ (panel.getTitleLabel()->getX(), 155);

    const auto image = WidgetTest::paint (panel);
    EXPECT_EQ (image.getPixelAt (250, 150), juce::Colour (32, 32, 32));
    EXPECT_EQ (image.getPixelAt (250, 13).getAlpha(), 255) << "title bar";
}

TEST (KvPanelComponent, TitleSetBeforeBuildingIsShownByTheLabel)
{
    KvDialogPanelComponent panel;
    panel.setSize (300, 120);
    // No label exists yet, so the panel has to keep the title itself and hand it over when
    // buildPanel makes the label.
    panel.setTitle ("Rename");
    EXPECT_EQ (panel.getTitleLabel(), nullptr);
    panel.buildPanel();
    EXPECT_EQ (panel.getTitleLabel()->getText(), "Rename");
}

TEST (KvActivityContainer, IsHalfItsBackgroundWithTheIndicatorAndTitleInPlace)
{
    KvActivityContainer box;
    // No size is set by the test; the box takes its own in the constructor. The title is centred
    // on half that width, 118.
    EXPECT_EQ (box.getWidth(), 236);
    EXPECT_EQ (box.getHeight(), 169);
    ASSERT_NE (box.getIndicator(), nullptr);
    EXPECT_EQ (box.getIndicator()->getBounds(), juce::Rectangle<int> (65, 15, 100, 100));
    EXPECT_FALSE (box.getIndicator()->isTurning());
    EXPECT_EQ (box.getTitleLabel()->getName(), "KvActivityContainerTitleLabel");
    EXPECT_EQ (box.getTitleLabel()->getBounds().getCentre(), juce::Point<int> (118, 135));

    box.setTitle ("Saving project");
    EXPECT_EQ (box.getTitleLabel()->getText(), "Saving project");
    box.startIndicator();
    EXPECT_TRUE (box.getIndicator()->isTurning());
    box.setIndicatorStill (true);
    EXPECT_TRUE (box.getIndicator()->isStill());
    box.stopIndicator();
    EXPECT_FALSE (box.getIndicator()->isTurning());
}

TEST (WhiteTurquoiseBorderComponent, FramesWhiteOutsideAndTurquoiseInside)
{
    const juce::Colour turquoise (78, 191, 208);

    WhiteTurquoiseBorderComponent thin;
    thin.setSize (20, 20);
    auto image = WidgetTest::paint (thin);
    // Row 10 is halfway down, clear of the corners, so stepping through the columns reads the left
    // border from the outside in: one white, one turquoise, then nothing.
    EXPECT_EQ (image.getPixelAt (0, 10), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (1, 10), turquoise);
    EXPECT_EQ (image.getPixelAt (2, 10).getAlpha(), 0);

    WhiteTurquoiseThickBorderComponent thick;
    thick.setSize (20, 20);
    image = WidgetTest::paint (thick);
    // Here each band is twice as thick, so the white reaches column 1, turquoise fills 2 and 3,
    // and column 4 is already clear.
    EXPECT_EQ (image.getPixelAt (1, 10), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (2, 10), turquoise);
    EXPECT_EQ (image.getPixelAt (3, 10), turquoise);
    EXPECT_EQ (image.getPixelAt (4, 10).getAlpha(), 0);
    // The last pixel of a 20 by 20 component is (19, 19), so this checks that the frame reaches
    // the far corner.
    EXPECT_EQ (image.getPixelAt (19, 19), juce::Colours::white);
}
