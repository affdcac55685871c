/*
 * Checks how the vectorize wizard arranges its controls and how they act on its settings, its
 * preview and the overlay for removed pixels. Controls are looked up by a string id, and their
 * bounds are relative to the parent, so those in the scrolled column start again at 0. The tests
 * move the wizard between group, sheet and user-shape use through its set-up methods, which change
 * visible controls, texts and settings. Control changes are sent synchronously so that the next
 * line can read the outcome; the Fit click has to wait for the message loop.
 */
#include "vectorize/wizard/WizardTestSupport.h"

#include "support/MouseEventSupport.h"
#include "widgets/sliders/VeltraDimensionSlider.h"

using namespace WizardTest;

namespace
{
    // Uses EXPECT because ASSERT can't stand in a function that returns a value. A missing id
    // gives an empty rectangle, so the caller's comparison fails instead of a null pointer being
    // followed.
    juce::Rectangle<int> boundsOf (VeltraVectorizeWizard& wizard, const char* id)
    {
        auto* control = wizard.findControl (id);
        EXPECT_NE (control, nullptr) << id;
        return control != nullptr ? control->getBounds() : juce::Rectangle<int>();
    }

    // A control of another type makes the reference cast throw std::bad_cast, so the test can't go
    // on with the wrong kind of control.
    KvComboBox& choice (VeltraVectorizeWizard& wizard, const char* id)
    {
        return dynamic_cast<KvComboBox&> (*wizard.findControl (id));
    }

    // The control found by id is a wrapper; value and enabled state belong to the juce::Slider
    // inside it.
    juce::Slider& innerSlider (VeltraVectorizeWizard& wizard, const char* id)
    {
        return *dynamic_cast<KvSlider&> (*wizard.findControl (id)).slider;
    }

    juce::StringArray itemTexts (juce::ComboBox& box)
    {
        juce::StringArray texts;
        for (int i = 0; i < box.getNumItems(); ++i)
            texts.add (box.getItemText (i));
        return texts;
    }

    // googletest builds a new fixture object for each test, so sizes and set-ups don't carry over.
    struct WizardControls : public ::testing::Test, public WizardFixture {};
}

TEST_F (WizardControls, TheLayoutTablesHoldAt1000By750)
{
    // The tables hold for this size alone, so any other ends the test here before it reports a
    // long row of misleading failures.
    ASSERT_EQ (wizard->getBounds(), juce::Rectangle<int> (0, 0, 1000, 750));
    struct Case { const char* id; juce::Rectangle<int> bounds; };
    // The outer margin is 24, which leaves 1000 - 48 = 952 for full-width rows. Preview and
    // scroller both end at 644 (152 + 492 and 82 + 562), and the scroller and the Build button
    // share the right edge 976.
    const Case top[] {
        { "traceTitle", { 24, 20, 952, 32 } },
        { "traceHelp", { 24, 54, 952, 24 } },
        { "traceView", { 24, 82, 150, 24 } },
        { "traceFit", { 182, 82, 48, 24 } },
        { "traceAutoSelect", { 238, 82, 118, 24 } },
        { "traceSelectionUndo", { 364, 82, 52, 24 } },
        { "traceSelectionRedo", { 424, 82, 52, 24 } },
        { "traceSelectionReset", { 484, 82, 60, 24 } },
        { "traceToolBar", { 24, 110, 690, 34 } },
        { "tracePreview", { 24, 152, 690, 492 } },
        { "traceControlScroller", { 738, 82, 238, 562 } },
        { "traceStatus", { 24, 652, 952, 24 } },
        { "traceCancel", { 728, 698, 100, 28 } },
        { "traceBuild", { 840, 698, 136, 28 } },
    };
    for (const auto& c : top)
        EXPECT_EQ (boundsOf (*wizard, c.id), c.bounds) << c.id;

    // The column of a group trace: no Operation, no Add Engrave.
    const Case column[] {
        { "traceLoad", { 0, 0, 228, 28 } },
        { "traceModeLabel", { 0, 40, 228, 18 } },
        { "traceMode", { 0, 62, 228, 28 } },
        { "traceColors", { 0, 100, 228, 44 } },
        { "traceThreshold", { 0, 152, 228, 44 } },
        { "traceBackgroundLabel", { 0, 206, 228, 18 } },
        { "traceBackground", { 0, 228, 228, 28 } },
        { "traceRegions", { 0, 266, 228, 44 } },
        { "traceSpeckles", { 0, 318, 228, 44 } },
        { "traceSmoothing", { 0, 370, 228, 44 } },
        { "traceSimplify", { 0, 422, 228, 44 } },
        { "traceDetailLabel", { 0, 476, 228, 18 } },
        { "traceDetail", { 0, 498, 228, 28 } },
    };
    for (const auto& c : column)
        EXPECT_EQ (boundsOf (*wizard, c.id), c.bounds) << c.id;
    // The column reaches 6 below its last control: 498 + 28 = 526.
    EXPECT_EQ (wizard->getControlColumn().getBounds().getHeight(), 532);
    EXPECT_FALSE (wizard->findControl ("traceOperation")->isVisible());
    EXPECT_FALSE (wizard->findControl ("traceAddEngrave")->isVisible());
    EXPECT_NE (dynamic_cast<VeltraDimensionSlider*> (wizard->findControl ("traceColors")), nullptr);

    // A sheet trace shows Operation and Add to User Shapes above, and moves the rest down by 112.
    wizard->setupForSheetTrace (0, 10);
    EXPECT_TRUE (wizard->findControl ("traceOperation")->isVisible());
    EXPECT_EQ (boundsOf (*wizard, "traceOperation"), juce::Rectangle<int> (0, 62, 228, 28));
    EXPECT_EQ (boundsOf (*wizard, "traceAddToUserShapes"), juce::Rectangle<int> (0, 98, 228, 31));
    // The shift of 112 can be read off here: the label goes from 40 to 152, and traceDetail from
    // 498 to 610.
    EXPECT_EQ (boundsOf (*wizard, "traceModeLabel"), juce::Rectangle<int> (0, 152, 228, 18));
    EXPECT_EQ (boundsOf (*wizard, "traceDetail"), juce::Rectangle<int> (0, 610, 228, 28));

    // A user shape hides Separation and Colors; Simplify Regions shows only with Add Engrave.
    wizard->setupForUserShape (juce::File(), nullptr);
    EXPECT_FALSE (wizard->findControl ("traceMode")->isVisible());
    EXPECT_FALSE (wizard->findControl ("traceColors")->isVisible());
    EXPECT_FALSE (wizard->findControl ("traceRegions")->isVisible());
    // Add Engrave moves up to 40, where the hidden Separation label stood, and ends at 71, 9 above
    // the threshold.
    EXPECT_EQ (boundsOf (*wizard, "traceAddEngrave"), juce::Rectangle<int> (0, 40, 228, 31));
    EXPECT_EQ (boundsOf (*wizard, "traceThreshold"), juce::Rectangle<int> (0, 80, 228, 44));
    // Hidden rows leave no gap. Background ends at 184 in this layout, and Speckles follows 10
    // below it, where Simplify Regions would otherwise start.
    EXPECT_EQ (boundsOf (*wizard, "traceSpeckles"), juce::Rectangle<int> (0, 194, 228, 44));
}

TEST_F (WizardControls, NarrowAndLowWizardsUseTheirOwnRows)
{
    struct Case { int width, height; int viewWidth, fitX, scrollerHeight, previewWidth; };
    // The preview is 310 narrower than the wizard (830 gives 520) but at least 120, and the
    // scroller is 188 lower (600 gives 412), also at least 120: a height of 300 would give 112 and
    // is raised. Fit follows the view box with a gap of 8, so 24 + 120 + 8 = 152.
    const Case cases[] {
        { 830, 600, 150, 182, 412, 520 },   // the narrow row starts below 830
        { 829, 600, 120, 152, 412, 519 },
        { 800, 309, 120, 152, 121, 490 },   // the scroller's own height down to 309
        { 800, 300, 120, 152, 120, 490 },
        { 430, 400, 120, 152, 212, 120 },   // the preview's least width below 431
    };
    for (const auto& c : cases)
    {
        // setSize lays the controls out before it returns, so the bounds can be read at once.
        wizard->setSize (c.width, c.height);
        EXPECT_EQ (boundsOf (*wizard, "traceView").getWidth(), c.viewWidth) << c.width;
        EXPECT_EQ (boundsOf (*wizard, "traceFit").getX(), c.fitX) << c.width;
        EXPECT_EQ (boundsOf (*wizard, "traceControlScroller").getHeight(), c.scrollerHeight) << c.height;
        EXPECT_EQ (boundsOf (*wizard, "tracePreview").getWidth(), c.previewWidth) << c.width;
    }

    // The brush slider's width follows the room the tool bar leaves.
    wizard->setSize (1000, 750);
    EXPECT_EQ (boundsOf (*wizard, "traceBrushSize"), juce::Rectangle<int> (16, 0, 240, 34));
    EXPECT_EQ (boundsOf (*wizard, "traceToolSeparator"), juce::Rectangle<int> (4, 5, 2, 24));
    auto* separator = dynamic_cast<juce::ImageComponent*> (wizard->findControl ("traceToolSeparator"));
    ASSERT_NE (separator, nullptr);
    EXPECT_EQ (separator->getImage().getBounds(), juce::Rectangle<int> (0, 0, 4, 46));   // drawn stretched
    // Both start as true, so the check below can pass only if the call really writes false.
    bool clicks = true, childClicks = true;
    separator->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    wizard->setSize (380, 750);
    // At a width of 1000 the slider has 240 of the tool bar's 690 pixels; here it must shrink.
    EXPECT_EQ (boundsOf (*wizard, "traceBrushSize").getWidth(), 104);
}

TEST_F (WizardControls, SeparationDetailAndBrushSizeDriveTheirSettings)
{
    // This reference is used again after setupForGroup below, so a set-up must keep the same
    // control and not create a new one.
    auto& mode = choice (*wizard, "traceMode");
    auto& background = choice (*wizard, "traceBackground");
    auto* label = dynamic_cast<juce::Label*> (wizard->findControl ("traceBackgroundLabel"));
    ASSERT_NE (label, nullptr);

    EXPECT_EQ (itemTexts (background), (juce::StringArray { "Keep All Colors", "Remove Lightest Color" }));
    EXPECT_EQ (label->getText(), "Background");

    // Item ids are one above the mode, as a juce::ComboBox reserves id 0 for no selection: id 3
    // means mode 2.
    mode.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (wizard->getSettings().mode, 2);
    EXPECT_TRUE (innerSlider (*wizard, "traceThreshold").isEnabled());
    EXPECT_FALSE (innerSlider (*wizard, "traceColors").isEnabled());
    EXPECT_FALSE (innerSlider (*wizard, "traceRegions").isEnabled());
    EXPECT_EQ (itemTexts (background), (juce::StringArray { "Dark Shapes", "Light Shapes" }));
    EXPECT_EQ (label->getText(), "Trace");

    // The same box writes to a different setting in each mode: its second entry sets invert in
    // black and white, and removeLightest must stay as it was.
    background.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_TRUE (wizard->getSettings().invert);
    EXPECT_FALSE (wizard->getSettings().removeLightest);

    mode.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (innerSlider (*wizard, "traceThreshold").isEnabled());
    EXPECT_TRUE (innerSlider (*wizard, "traceColors").isEnabled());

    // A detail that is none of the three choices keeps its own entry and is never lost.
    VeltraTraceSettings stored;
    stored.detail = 800;
    wizard->setupForGroup (blackSquares (1), stored, "old", true);
    auto& detail = choice (*wizard, "traceDetail");
    // The item ids of this box are the pixel counts themselves, so a stored 800 can be selected
    // directly.
    EXPECT_EQ (detail.getSelectedId(), 800);
    EXPECT_EQ (detail.getText(), "Custom (800 px)");
    // Changing the separation must not write the detail back as one of the three standard choices.
    mode.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (wizard->getSettings().detail, 800);
    detail.setSelectedId (1600, juce::sendNotificationSync);
    EXPECT_EQ (wizard->getSettings().detail, 1600);
    // The custom entry stays in the list after another is chosen: three standard ones and 800.
    EXPECT_EQ (detail.getNumItems(), 4);

    // The brush size changes no setting and sends no job.
    const auto generation = wizard->getGeneration();
    const auto settings = wizard->getSettings();
    // Sent synchronously, so a job started by mistake would already show in the generation on the
    // next line.
    innerSlider (*wizard, "traceBrushSize").setValue (80, juce::sendNotificationSync);
    EXPECT_EQ (wizard->getGeneration(), generation);
    EXPECT_EQ (wizard->getSettings().colors, settings.colors);
    EXPECT_EQ (wizard->getSettings().speckles, settings.speckles);
}

TEST_F (WizardControls, TheSetUpsNameTheirPanel)
{
    // Looks the labels up again on each call and returns title, button and help in that order, so
    // one comparison covers a whole set-up.
    auto texts = [this]
    {
        auto* title = dynamic_cast<juce::Label*> (wizard->findControl ("traceTitle"));
        auto* help = dynamic_cast<juce::Label*> (wizard->findControl ("traceHelp"));
        return juce::StringArray { title->getText(), wizard->getBuildButton().getButtonText(), help->getText() };
    };

    // The last argument decides between a first build and a rebuild, and with it the button and
    // the help text.
    wizard->setupForGroup ({}, {}, {}, false);
    EXPECT_EQ (texts(), (juce::StringArray { "Vectorize Image", "Build",
                                             "Load an image and adjust the preview. Each color becomes one editable piece." }));
    wizard->setupForGroup ({}, {}, {}, true);
    EXPECT_EQ (texts(), (juce::StringArray { "Vectorize Image", "Rebuild Group",
                                             "Load an image to replace this group's pieces. You can undo the change." }));
    wizard->setupForSheetTrace (0, 5);
    EXPECT_EQ (texts(), (juce::StringArray { "Trace Image", "Use Trace",
                                             "Each color becomes a separate shape in this sheet. Choose Add or Cut, then Use Trace. "
                                             "Add to User Shapes also keeps it in the shape library." }));
    EXPECT_EQ (wizard->getOperationId(), 1);
    wizard->setupForUserShape (juce::File(), nullptr);
    EXPECT_EQ (texts(), (juce::StringArray { "Trace Image", "Save Shape",
                                             "Black is cut. With Add Engrave, gray areas are engraved and white is background. "
                                             "Save Shape adds it to User Shapes." }));
    // This set-up chooses mode, colour count and clean-up itself; Separation and Colors are hidden
    // in it, so the user couldn't set them.
    EXPECT_EQ (wizard->getSettings().mode, 2);
    EXPECT_EQ (wizard->getSettings().colors, 3);
    EXPECT_TRUE (wizard->getSettings().shapeCleanup);
}

//==============================================================================
TEST_F (WizardControls, ThePreviewZoomsBetweenFitAndEightAndRecentresAtFit)
{
    wizard->setupForGroup (photo (400, 200), VeltraTraceSettings(), "photo", false);
    auto& preview = wizard->getPreview();
    const auto fitted = preview.getDisplayRect();
    EXPECT_EQ (fitted.getWidth(), 666.0f);   // 690 - 24 wide, half as high
    // Lies on the fitted image but away from its centre, so zooming about this point has to move
    // the pan.
    const juce::Point<float> at (200.0f, 150.0f);

    // The empty braces matter, because MouseWheelDetails has no default values and the other
    // fields would be undefined.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 1.0f;
    auto roll = [&] (float deltaY, int times)
    {
        wheel.deltaY = deltaY;
        for (int i = 0; i < times; ++i)
        {
            const auto before = preview.screenToImage (at);
            preview.mouseWheelMove (VeltraTest::mouseAt (preview, at), wheel);
            // At zoom 1 the image goes back to the centre, so the point under the mouse can't be
            // kept there and is checked only above it.
            if (preview.getZoom() > 1.0)
            {
                const auto after = preview.screenToImage (at);
                EXPECT_NEAR (after.x, before.x, 1e-3);   // the point under the mouse stays
                EXPECT_NEAR (after.y, before.y, 1e-3);
            }
        }
    };

    // Five full turns run into the upper limit, and five back into the lower one. Both are
    // compared exactly because the zoom is clamped, and at 1 the pan must return to zero with it.
    roll (1.0f, 5);
    EXPECT_EQ (preview.getZoom(), 8.0);
    EXPECT_NE (preview.getPan(), juce::Point<float>());
    roll (-1.0f, 5);
    EXPECT_EQ (preview.getZoom(), 1.0);
    EXPECT_EQ (preview.getPan(), juce::Point<float>());
    EXPECT_EQ (preview.getDisplayRect(), fitted);

    // Compare puts its divider at the image's middle, the trace right of it.
    roll (0.5f, 1);
    preview.setViewMode (VeltraVectorizeWizard::Preview::compare);
    EXPECT_FLOAT_EQ (preview.getCompareDividerX(), preview.getDisplayRect().getCentreX());
    dynamic_cast<juce::Button*> (wizard->findControl ("traceFit"))->triggerClick();
    // triggerClick posts a message instead of clicking at once, so the loop has to run until Fit
    // has taken effect.
    ASSERT_TRUE (runUntil ([&] { return preview.getZoom() == 1.0; }));
    EXPECT_EQ (preview.getPan(), juce::Point<float>());
}

TEST_F (WizardControls, TheOverlayShowsRemovedPixelsRedAndKeptOnesNot)
{
    const auto& colours = VeltraVectorizeWizard::selectionOverlayColours();
    // The table is indexed by mask value: 0 is a removed pixel and gets the tint, 255 is a kept
    // one and gets nothing.
    EXPECT_EQ (colours[0].getAlpha(), 173);
    EXPECT_EQ (colours[255].getNativeARGB(), 0u);
    // Entries are premultiplied: red 239 is stored as 239 * 173 / 255, about 162. Undoing that on
    // a copy loses a little to rounding, hence the tolerance of 2.
    auto unpremultiplied = colours[0];
    unpremultiplied.unpremultiply();
    EXPECT_NEAR (unpremultiplied.getRed(), 239, 2);
    EXPECT_NEAR (unpremultiplied.getGreen(), 82, 2);
    EXPECT_NEAR (unpremultiplied.getBlue(), 82, 2);

    // White picture, its left half removed: red over white on the left, white on the right.
    juce::Image white (juce::Image::ARGB, 200, 100, false);
    white.clear (white.getBounds(), juce::Colours::white);
    wizard->setupForGroup (white, VeltraTraceSettings(), "white", false);
    juce::Image mask (juce::Image::SingleChannel, 200, 100, false);
    mask.clear (mask.getBounds(), juce::Colours::white);
    // A single-channel image keeps only the alpha, so white above wrote 255 and this writes 0 to
    // the left 100 columns.
    mask.clear ({ 0, 0, 100, 100 }, juce::Colours::transparentBlack);
    wizard->setSelectionMask (mask);

    auto& preview = wizard->getPreview();
    const auto shot = preview.createComponentSnapshot (preview.getLocalBounds());
    const auto display = preview.getDisplayRect();
    // Samples 20 pixels in from each side, clear of the image's border and of the mask's edge in
    // the middle.
    const auto left = shot.getPixelAt ((int) display.getX() + 20, (int) display.getCentreY());
    const auto right = shot.getPixelAt ((int) display.getRight() - 20, (int) display.getCentreY());
    // About (244, 137, 137): the tint covers 173 / 255 of the white, so green drops from 255 most
    // of the way to 82.
    const auto expected = juce::Colours::white.overlaidWith (juce::Colour (239, 82, 82).withAlpha ((juce::uint8) 173));
    EXPECT_NEAR (left.getRed(), expected.getRed(), 3);
    EXPECT_NEAR (left.getGreen(), expected.getGreen(), 3);
    EXPECT_NEAR (left.getBlue(), expected.getBlue(), 3);
    // No tolerance here, as a kept pixel must show the picture with no tint at all.
    EXPECT_EQ (right.getARGB(), 0xffffffffu);
}
