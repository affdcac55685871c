/*
 * Drives the image-size tile, the new-project wizard and the text field directly, with hand-built
 * mouse events and painted images in place of a real pointer. Callbacks land in small recorders
 * that keep the reported pointers in order, so a test can check both who reported and how often.
 * The tile tests send a press, sometimes a drag, then a release, and read the state between the
 * steps. The wizard tests check when a close reaches the owner, and the last test reads colours
 * and pixels of the field.
 */
#include <gtest/gtest.h>

#include "widgets/WidgetTestSupport.h"
#include "widgets/base/KvColorComponent.h"
#include "widgets/text/VeltraTextEditor.h"
#include "widgets/wizard/KvNewProjectImageSizeButton.h"
#include "widgets/wizard/KvNewProjectWizard.h"

#include <vector>

namespace
{
    // Keeps plain pointers in call order and owns nothing; a report made twice shows up as a
    // second entry.
    struct RecordingReceiver : public KvControlChangedCallback
    {
        void controlChanged (juce::Component* control) override   { reported.push_back (control); }
        std::vector<juce::Component*> reported;
    };

    struct RecordingOwner : public KvNewProjectWizardCallback
    {
        void wizardClosed (KvNewProjectWizard* wizard) override     { closed.push_back (wizard); }
        std::vector<KvNewProjectWizard*> closed;
    };

    // Builds an event with no buttons or modifiers, one click and the dragged flag off. The given
    // position also serves as the mouse-down position, so a drag or release made here carries no
    // trace of where the press began.
    juce::MouseEvent mouseAt (juce::Component& on, juce::Point<int> position)
    {
        const auto now = juce::Time::getCurrentTime();
        const auto p = position.toFloat();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &on, &on, now, p, now, 1, false);
    }

    // Alpha is left out, so a translucent pixel still matches an opaque constant with the same
    // red, green and blue.
    bool sameRgb (juce::Colour a, juce::Colour b)
    {
        return a.getRed() == b.getRed() && a.getGreen() == b.getGreen() && a.getBlue() == b.getBlue();
    }
}

//==============================================================================
TEST (KvNewProjectImageSizeButton, AClickInsideSelectsAndReportsOnce)
{
    RecordingReceiver receiver;
    KvNewProjectImageSizeButton tile ("Wide", &receiver);
    tile.setBounds (0, 0, 75, 55);

    EXPECT_EQ (tile.getName(), "");
    ASSERT_NE (tile.label, nullptr);
    EXPECT_EQ (tile.label->getText(), "Wide");
    EXPECT_EQ (tile.label->getName(), "kvNewProjectImageSizeButtonLabel");
    EXPECT_EQ (tile.label->getBounds(), tile.getLocalBounds());
    EXPECT_FALSE (WidgetTest::takesClicks (tile.label));

    tile.mouseDown (mouseAt (tile, { 10, 10 }));
    EXPECT_TRUE (tile.isPressed());
    // A press alone reports nothing, because the user may still drag out; the report belongs to
    // the release.
    EXPECT_TRUE (receiver.reported.empty());

    // The pixels run from 0 to 74 and from 0 to 54, so (75, 55) is one past the last on both axes.
    tile.mouseUp (mouseAt (tile, { 75, 55 }));  // the far edge still counts as inside
    EXPECT_TRUE (tile.isSelected());
    EXPECT_FALSE (tile.isPressed());
    ASSERT_EQ (receiver.reported.size(), 1u);
    EXPECT_EQ (receiver.reported[0], &tile);

    // A selected tile ignores clicks.
    tile.mouseDown (mouseAt (tile, { 10, 10 }));
    tile.mouseUp (mouseAt (tile, { 10, 10 }));
    EXPECT_FALSE (tile.isPressed());
    EXPECT_EQ (receiver.reported.size(), 1u);
}

TEST (KvNewProjectImageSizeButton, APressDraggedOutAndReleasedSelectsNothing)
{
    struct Case { juce::Point<int> releasedAt; bool selects; };
    // The tile is 55 by 55 and both 0 and 55 count as inside. Each rejected point breaks one limit
    // by a single pixel while the other axis stays at 20, so a failure points at one edge.
    const Case cases[] = {
        { { 0, 0 }, true },
        { { 55, 55 }, true },
        { { 56, 20 }, false },
        { { 20, -1 }, false },
        { { -1, 20 }, false },
        { { 20, 56 }, false },
    };

    for (const auto& c : cases)
    {
        RecordingReceiver receiver;
        KvNewProjectImageSizeButton tile ("Square", &receiver);
        tile.setBounds (0, 0, 55, 55);

        tile.mouseDown (mouseAt (tile, { 20, 20 }));
        tile.mouseDrag (mouseAt (tile, c.releasedAt));
        // The drag already updates the pressed state, so a tile left by the pointer drops its
        // pressed look before the button is released.
        EXPECT_EQ (tile.isPressed(), c.selects) << c.releasedAt.toString();
        tile.mouseUp (mouseAt (tile, c.releasedAt));

        EXPECT_EQ (tile.isSelected(), c.selects) << c.releasedAt.toString();
        EXPECT_EQ (receiver.reported.size(), c.selects ? 1u : 0u) << c.releasedAt.toString();
        EXPECT_FALSE (tile.isPressed());
    }
}

TEST (KvNewProjectImageSizeButton, PaintsPressedGreySelectedTurquoiseAndAlwaysTheOutline)
{
    // The empty text keeps the label from covering the centre pixel, and the null receiver means
    // that state changes must work with nobody to tell.
    KvNewProjectImageSizeButton tile ({}, nullptr);
    tile.setBounds (0, 0, 60, 60);

    // Paints afresh on each call, so the pair shows the tile's state at that moment: the middle of
    // the fill, then the left border.
    auto centreAndEdge = [&tile]
    {
        const auto image = WidgetTest::paint (tile);
        return std::make_pair (image.getPixelAt (30, 30), image.getPixelAt (0, 30));
    };

    auto [idleCentre, idleEdge] = centreAndEdge();
    EXPECT_EQ (idleCentre.getAlpha(), 0);
    EXPECT_TRUE (sameRgb (idleEdge, KvNewProjectImageSizeButton::accent));

    tile.setSelected (true, true);
    EXPECT_TRUE (sameRgb (centreAndEdge().first, KvNewProjectImageSizeButton::accent));

    // Deselect first: a selected tile ignores the press, and the pressed colour would not appear.
    tile.setSelected (false, false);
    tile.mouseDown (mouseAt (tile, { 5, 5 }));
    auto [pressedCentre, pressedEdge] = centreAndEdge();
    EXPECT_TRUE (sameRgb (pressedCentre, KvNewProjectImageSizeButton::pressedColour));
    EXPECT_TRUE (sameRgb (pressedEdge, KvNewProjectImageSizeButton::accent));
}

//==============================================================================
TEST (KvNewProjectWizard, StartsWideWhitePlainColourAndClosesOnlyWhileOpen)
{
    RecordingOwner owner;
    KvNewProjectWizard wizard (&owner);

    EXPECT_EQ (wizard.sizeMode, KvNewProjectWizard::wideSize);
    EXPECT_EQ (wizard.backgroundMode, NewProjectRequest::plainColourBackground);
    EXPECT_EQ (wizard.backgroundColour, KvColorComponent::wordFromColour (juce::Colours::white));
    // With a plain colour background there is no use for an image, so even a file with an image
    // extension is refused.
    EXPECT_FALSE (wizard.isInterestedInFileDrag ({ "/tmp/photo.png" }));

    wizard.setVisible (false);
    wizard.close();
    EXPECT_TRUE (owner.closed.empty());

    wizard.show();
    EXPECT_TRUE (wizard.isOpen());

    // A wizard faded out to nothing counts as closed.
    wizard.setAlpha (0.0f);
    EXPECT_FALSE (wizard.isOpen());
    wizard.close();
    EXPECT_TRUE (owner.closed.empty());

    // Neither earlier close left an entry, so the single one found below must come from this
    // close.
    wizard.setAlpha (1.0f);
    wizard.close();
    EXPECT_FALSE (wizard.isVisible());
    ASSERT_EQ (owner.closed.size(), 1u);
    EXPECT_EQ (owner.closed[0], &wizard);
}

TEST (KvNewProjectWizard, ButtonsReportThroughControlChanged)
{
    // Overrides controlChanged to catch what buttonClicked passes on, and gives the base a null
    // owner for the quiet close further down.
    struct Page : public KvNewProjectWizard
    {
        Page() : KvNewProjectWizard (nullptr) {}
        void controlChanged (juce::Component* control) override   { reported.push_back (control); }
        std::vector<juce::Component*> reported;
    };

    Page page;
    juce::TextButton button ("b");
    page.buttonClicked (&button);
    ASSERT_EQ (page.reported.size(), 1u);
    EXPECT_EQ (page.reported[0], &button);

    // Without an owner, closing is quiet.
    page.show();
    page.close();
    EXPECT_FALSE (page.isOpen());
}

//==============================================================================
TEST (VeltraTextEditor, DarkGreyFieldWithLightTextAndItsOwnLook)
{
    VeltraTextEditor field ("Canvas width");
    field.setBounds (0, 0, 120, 28);
    field.setText ("297");

    EXPECT_EQ (field.getName(), "Canvas width");
    EXPECT_EQ (field.findColour (juce::TextEditor::backgroundColourId), juce::Colour (65, 65, 65));
    EXPECT_EQ (field.findColour (juce::TextEditor::textColourId), juce::Colour (250, 250, 250));
    EXPECT_NE (dynamic_cast<VeltraTextEditor::Look*> (&field.getLookAndFeel()), nullptr);

    // Every field shares one look.
    VeltraTextEditor other ("Canvas height");
    EXPECT_EQ (&other.getLookAndFeel(), &field.getLookAndFeel());

    // At x 110 of 120 the pixel lies well to the right of the three digits, so it shows the bare
    // background.
    const auto image = WidgetTest::paint (field);
    EXPECT_TRUE (sameRgb (image.getPixelAt (110, 14), juce::Colour (65, 65, 65)));

    // The digits are drawn in light pixels on the grey.
    int light = 0;
    // The grey background has a brightness of about 0.25 (65 of 255) and the text colour about
    // 0.98, so only text pixels pass 0.8. The low count of 10 leaves room for differences between
    // fonts.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < 60; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.8f)
                ++light;
    EXPECT_GT (light, 10);
}
