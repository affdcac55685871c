/*
 * Checks the SVG export dialog against a plan function supplied here, so the real planning code
 * does not decide what it shows. Each test sets the fixture's options, stack or plan inputs, opens
 * a dialog with open(), changes controls, and compares getOptions(), the shown controls, the layer
 * rows, the preview and the summary. The dialog asks planFor for a plan through a callback, while
 * exports and cancels come back through two more and are recorded in the fixture. Inputs must be
 * set before open(), or be followed by a control change that makes the dialog plan again.
 */
#include "export/VeltraSvgExportDialog.h"

#include "export/VeltraBoxParts.h"
#include "widgets/WidgetTestSupport.h"
#include "widgets/base/KvLabel.h"
#include "widgets/segments/KvSegmentButton.h"

#include <gtest/gtest.h>

namespace
{
    /** A stack of sheets of w x h mm, each with an engraved square, and its background shape. */
    VeltraExportStack makeStack (int sheets, double w = 300.0, double h = 200.0)
    {
        // Used with 0 sheets and size 0 x 0 too: the background flag is still set then, with an
        // empty shape, so "no sheet" and "no background" stay separate cases.
        VeltraExportStack stack;
        stack.docWidth = w;
        stack.docHeight = h;
        stack.backgroundShape.addRectangle (0.0f, 0.0f, (float) w, (float) h);
        stack.backgroundOutline = stack.backgroundShape;
        stack.hasBackground = true;

        for (int i = 0; i < sheets; ++i)
        {
            VeltraExportStack::Sheet sheet;
            // Names run against the index: with 3 sheets, index 0 is "Sheet 3" and index 2 is
            // "Sheet 1". Index 0 is the box front and the last index the bottom sheet, so an
            // expected "Sheet 1" means the back of the stack.
            sheet.name = "Sheet " + juce::String (sheets - i);
            // The preview test looks for exactly this colour in the middle of the drawn sheet;
            // change both together.
            sheet.surface = juce::FillType (juce::Colour (0xff20a040));
            sheet.outline.addRectangle (0.0f, 0.0f, (float) w, (float) h);
            // A square from 10 to 30 mm on both axes, centred at (20, 20). It stays clear of the
            // middle of a 300 x 200 sheet, so one pixel there shows bare material and one at (20,
            // 20) shows engraving.
            sheet.engraving.addRectangle (10.0f, 10.0f, 20.0f, 20.0f);
            stack.sheets.push_back (sheet);
        }

        return stack;
    }

    // Holds the inputs and the recorded results of one test. GoogleTest builds a new fixture for
    // each test, so counters and options start fresh in each, but cases looped inside one test
    // share them.
    struct DialogTest : public ::testing::Test
    {
        VeltraSvgExportOptions options;
        VeltraDocument document;
        VeltraExportStack stack = makeStack (3);
        // Inputs of planFor that a test may change at any time; a dialog already open sees the new
        // value at its next plan call.
        bool squareCorners = true;
        int engravedSheets = 1;
        std::vector<juce::String> tooBig;
        // Counts plan requests, which lets a test prove that a change did or did not cause a new
        // plan.
        int planCalls = 0;
        // One entry per export, holding the options as handed over, which can differ from what
        // getOptions() reports while a control is forced off.
        std::vector<VeltraSvgExportOptions> exported;
        int cancels = 0;

        /** What the plan function of the application works out, as far as the dialog reads it. */
        VeltraLightboxPlan planFor (const VeltraSvgExportOptions& o)
        {
            ++planCalls;
            VeltraLightboxPlan plan;
            // Style 0 is the lightbox. The backdrop and the bottom as back depend on it below; the
            // spacer and jig values are filled for other styles as well.
            const bool lightbox = o.style == 0;
            plan.sheetCount = (int) stack.sheets.size();
            plan.docWidth = stack.docWidth;
            plan.docHeight = stack.docHeight;
            plan.engravedSheets = plan.sheetCount > 0 ? engravedSheets : 0;
            plan.hasBackdrop = lightbox && o.box && o.backdrop && plan.sheetCount > 0;
            plan.lightHole = plan.hasBackdrop && o.lightHole;
            // The back needs a layer of its own behind the front: one sheet without a backdrop
            // gives false, while one sheet with a backdrop, or two sheets, gives true.
            plan.bottomAsBack = lightbox && o.box && o.bottomAsBack && (plan.sheetCount >= 2 || plan.hasBackdrop);
            plan.spacerKind = o.spacers;
            // One spacer between neighbouring layers, the backdrop counting as a layer: 3 sheets
            // and a backdrop give 3 - 1 + 1 = 3, one sheet alone gives 0. The max keeps an empty
            // stack at 0 instead of -1.
            plan.spacerLayers = o.spacers != 0 ? std::max (1, plan.sheetCount) - 1 + (plan.hasBackdrop ? 1 : 0) : 0;
            plan.spacerWidth = 10.0;
            // The summary adds the material at front and back: 30 plus twice 3 mm is the 36.0 mm
            // expected there.
            plan.boxDepth = 30.0;
            plan.bottomSheetName = plan.sheetCount > 0 ? stack.sheets.back().name : juce::String();
            // Filled whether or not the jig is asked for, so the dialog can tell a jig that is
            // switched off from one that cannot be built.
            plan.jigCornersSquare = plan.sheetCount > 0 && squareCorners;
            if (plan.jigCornersSquare && o.jig)
            {
                plan.jig = true;
                // Fixed figures that come back word for word in the expected jig line of the
                // summary test.
                plan.jigLayers = 13;
                plan.jigArmLength = 80.0;
                plan.jigPerNest = 3;
            }
            plan.materialWidth = plan.materialHeight = 300.0;
            plan.layerSheets = plan.sheetCount;
            // Each name becomes a 400 x 400 part, larger than the 300 x 300 material set above.
            // Tests use a long list of them to lengthen the summary.
            for (const auto& name : tooBig)
                plan.tooBig.push_back ({ name, 400.0, 400.0 });
            return plan;
        }

        // The callbacks capture this fixture, so a dialog must not outlive it; tests keep theirs
        // in local variables. The plan callback reads the fixture's members when called, not when
        // the dialog is opened.
        std::unique_ptr<VeltraSvgExportDialog> open()
        {
            return std::make_unique<VeltraSvgExportDialog> (
                options, document, stack, [this] (const VeltraSvgExportOptions& o) { return planFor (o); },
                [this] (const VeltraSvgExportOptions& o) { exported.push_back (o); }, [this] { ++cancels; });
        }

        // Flips the box and then calls controlChanged on the dialog directly. This skips the mouse
        // and the enabled state, so a test can also change a dimmed checkbox. The dialog is found
        // by walking up the parents; without one, just the box changes.
        static void click (KvCheckbox& box)
        {
            box.setChecked (! box.isChecked());
            if (auto* dialog = box.findParentComponentOfClass<VeltraSvgExportDialog>())
                dialog->controlChanged (&box);
        }

        static juce::String caption (VeltraSvgExportDialog& d)  { return d.getLayerCaption().getText(); }
    };
}

// Stored values outside the offered choices are moved to offered ones when the dialog opens. Style
// 1 lies inside the range but is not offered and becomes 0; 9 becomes 7 and -3 becomes 0, while a
// valid 3 is kept.
TEST_F (DialogTest, StoredStylesOpenAsOfferedOnes)
{
    struct Case { int stored; int style; const char* shown; };
    const Case cases[] = {
        { 1, 0, "Laser Cut Lightbox" },
        { 9, 7, "Image Transfer (Iron-on / Sublimation)" },
        { -3, 0, "Laser Cut Lightbox" },
        { 3, 3, "Papercut Layers (Cricut)" },
    };

    for (const auto& c : cases)
    {
        options.style = c.stored;
        // Too large for each list, so they end at its last entry: spacers 9 becomes 3, preset 12
        // becomes 7 and engraving 5 becomes segment 2.
        options.spacers = 9;
        options.materialPreset = 12;
        options.engraving = 5;
        auto dialog = open();
        SCOPED_TRACE (c.stored);
        EXPECT_EQ (dialog->getWidth(), 776);
        EXPECT_EQ (dialog->getOptions().style, c.style);
        EXPECT_EQ (dialog->getStyleBox().getText(), c.shown);
        EXPECT_EQ (dialog->getOptions().spacers, 3);
        EXPECT_EQ (dialog->getSpacersBox().getText(), "Left/Right");
        EXPECT_EQ (dialog->getOptions().materialPreset, 7);
        EXPECT_EQ (dialog->getMaterialSizeBox().getText(), "150 x 150 mm square");
        EXPECT_EQ (dialog->getEngravingControl().segmentController->getSelectedSegment(), 2);
    }
}

// An empty stack forces box, backdrop and spacers off in the working options and on screen, yet
// keeps what was stored for the export.
TEST_F (DialogTest, WithoutASheetBoxBackdropAndSpacersAreOffAndDimmed)
{
    stack = makeStack (0, 0.0, 0.0);
    options.box = options.backdrop = true;
    options.spacers = 2;
    auto dialog = open();

    for (auto* box : { &dialog->getBoxCheckbox(), &dialog->getBackdropCheckbox() })
    {
        EXPECT_FALSE (box->isChecked());
        EXPECT_FALSE (box->isEnabled());
        EXPECT_NEAR (box->getAlpha(), 0.45f, 0.005f);
    }

    EXPECT_EQ (dialog->getSpacersBox().getText(), "None");
    EXPECT_FALSE (dialog->getSpacersBox().isEnabled());
    EXPECT_NEAR (dialog->getSpacersLabel().getAlpha(), 0.45f, 0.005f);
    // The working options read as off here, although the export further down carries the stored
    // values. Code that needs the user's choice cannot rely on getOptions() in this state.
    EXPECT_FALSE (dialog->getOptions().box || dialog->getOptions().backdrop);
    EXPECT_EQ (dialog->getOptions().spacers, 0);

    EXPECT_EQ (dialog->getSummaryLabel().getText(), "Add a visible Design sheet to include a box or spacers.");
    EXPECT_TRUE (dialog->getRowEntries().empty());

    // Switched off only for want of a sheet: Export hands them on as they were stored.
    ASSERT_TRUE (WidgetTest::clickButton (dialog->getExportButton()));
    ASSERT_EQ (exported.size(), 1u);
    EXPECT_TRUE (exported[0].box && exported[0].backdrop);
    EXPECT_EQ (exported[0].spacers, 2);
    EXPECT_EQ (dialog->getPreview().message, "Add a visible Design sheet to see its layers here.");
    EXPECT_EQ (caption (*dialog), "");

    // A stack of width 0 lays out and draws at width 1.
    EXPECT_EQ (dialog->getPreview().sheetWidth, 1.0);
    EXPECT_EQ (dialog->getPreview().getHeight(), 140);
    // With the message gone and an outline of 1 x 1 put in by hand, the snapshot goes through
    // drawing at the smallest width. The pixel near the corner must still have the frame colour.
    dialog->getPreview().message.clear();
    dialog->getPreview().outline.addRectangle (0.0f, 0.0f, 1.0f, 1.0f);
    const auto picture = dialog->getPreview().createComponentSnapshot (dialog->getPreview().getLocalBounds());
    EXPECT_EQ (picture.getPixelAt (2, 2), juce::Colour (0xff292929));
}

// Which controls are visible depends on the style, and for some also on the material preset, the
// box or the edge-lit base.
TEST_F (DialogTest, ControlsFollowTheStyle)
{
    struct Case { int style; int preset; bool box; bool edgeBase; bool material, customSize, border, mirror, knockOut, baseTab, baseWood, lightbox; };
    // Rows come in contrasting pairs. Preset 6 shows the size sliders for styles 0 and 2 but not
    // for 4 or 3, which have no material controls; a stored box brings up the backdrop for style 0
    // but not for 3.
    const Case cases[] = {
        { 0, 0, false, false, true, false, false, false, false, false, false, true },
        { 0, 6, true, false, true, true, false, false, false, false, false, true },
        { 2, 6, false, true, true, false, false, false, false, true, true, false },
        { 2, 0, false, false, true, false, false, false, false, true, false, false },
        { 4, 6, false, false, false, false, true, false, false, false, false, false },
        { 6, 0, false, false, false, false, true, true, false, false, false, false },
        { 7, 0, false, false, false, false, false, false, true, false, false, false },
        { 3, 6, true, false, false, false, false, false, false, false, false, false },
    };

    for (const auto& c : cases)
    {
        options.style = c.style;
        options.materialPreset = c.preset;
        options.box = c.box;
        options.edgeLitBase = c.edgeBase;
        auto dialog = open();
        SCOPED_TRACE (c.style);

        EXPECT_EQ (dialog->getMaterialSlider().isVisible(), c.material);
        EXPECT_EQ (dialog->getMaterialWidthSlider().isVisible(), c.customSize);
        EXPECT_EQ (dialog->getMaterialHeightSlider().isVisible(), c.customSize);
        EXPECT_EQ (dialog->getBorderSlider().isVisible(), c.border);
        EXPECT_EQ (dialog->getMirrorClingCheckbox().isVisible(), c.mirror);
        EXPECT_EQ (dialog->getKnockOutCheckbox().isVisible(), c.knockOut);
        EXPECT_EQ (dialog->getBaseTabSlider().isVisible(), c.baseTab);
        EXPECT_EQ (dialog->getBaseWoodSlider().isVisible(), c.baseWood);
        EXPECT_EQ (dialog->getBoxCheckbox().isVisible(), c.lightbox);
        EXPECT_EQ (dialog->getSpacersBox().isVisible(), c.lightbox);
        EXPECT_EQ (dialog->getJigCheckbox().isVisible(), c.lightbox);
        EXPECT_EQ (dialog->getBackdropCheckbox().isVisible(), c.lightbox && c.box);
        EXPECT_EQ (dialog->getEngravingControl().isVisible(), c.lightbox);
        // No onDigitalBox is set in this test, so the button stays hidden even for style 3 and for
        // a lightbox with a box, where it would otherwise appear.
        EXPECT_FALSE (dialog->getPictureButton().isVisible());
    }

    // The custom size rows push the rest of the lightbox section down by 96.
    options.style = 0;
    options.materialPreset = 6;
    auto dialog = open();
    // The rows share the right edge 446: 54 + 392, 78 + 368 and 176 + 270. The two size sliders
    // are indented by 24.
    EXPECT_EQ (dialog->getMaterialSlider().getBounds(), juce::Rectangle<int> (54, 166, 392, 44));
    EXPECT_EQ (dialog->getMaterialWidthSlider().getBounds(), juce::Rectangle<int> (78, 250, 368, 44));
    EXPECT_EQ (dialog->getColoursBox().getBounds(), juce::Rectangle<int> (176, 346, 270, 28));
    dialog->getMaterialSizeBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (dialog->getMaterialWidthSlider().isVisible());
    // Without the size rows the list moves up to 250, from 346, which is the 96 they take.
    EXPECT_EQ (dialog->getColoursBox().getBounds(), juce::Rectangle<int> (176, 250, 270, 28));
}

// A control can show off and dimmed because the plan cannot do what is stored. The stored choice
// survives and shows again once the plan allows it.
TEST_F (DialogTest, ShownStatesLeaveTheStoredOptionsAlone)
{
    // One sheet without a backdrop rules out the bottom as back and the light hole; corners that
    // are not square rule out the jig.
    stack = makeStack (1);
    squareCorners = false;
    options.box = true;
    options.bottomAsBack = true;
    options.jig = true;
    options.lightHole = true;
    auto dialog = open();

    auto& bottom = dialog->getBottomAsBackCheckbox();
    EXPECT_FALSE (bottom.isChecked());
    EXPECT_FALSE (bottom.isEnabled());
    EXPECT_NEAR (bottom.getAlpha(), 0.45f, 0.005f);
    EXPECT_FALSE (dialog->getLightHoleCheckbox().isChecked());
    EXPECT_FALSE (dialog->getLightSpaceSlider().isEnabled());

    // A jig the plan cannot build shows off while Jig stays stored.
    EXPECT_FALSE (dialog->getJigCheckbox().isChecked());
    EXPECT_FALSE (dialog->getJigCheckbox().isEnabled());
    EXPECT_TRUE (dialog->getOptions().jig);
    EXPECT_TRUE (dialog->getSummaryLabel().getText().contains ("The cutout shape has no square corners for the assembly jig."));

    // The backdrop makes the bottom layer available again, as stored.
    click (dialog->getBackdropCheckbox());
    EXPECT_TRUE (dialog->getOptions().backdrop);
    EXPECT_TRUE (bottom.isChecked());
    EXPECT_TRUE (bottom.isEnabled());
    EXPECT_FLOAT_EQ (bottom.getAlpha(), 1.0f);
    EXPECT_TRUE (dialog->getLightHoleCheckbox().isChecked());
    EXPECT_TRUE (dialog->getLightSpaceSlider().isEnabled());
}

// The colour choice is stored without asking for a new plan, as neither the summary nor the layout
// depends on it. The spacer choice is the counterpart that does need one.
TEST_F (DialogTest, ColoursChangeNothingOnScreen)
{
    options.box = true;
    auto dialog = open();
    const auto summary = dialog->getSummaryLabel().getText();
    const auto bounds = dialog->getBounds();
    // Taken after opening, since opening already asks for plans; the checks below count from here.
    const int calls = planCalls;

    // Entry id 2 stores 1: the ids of this list start at 1, the stored values at 0.
    dialog->getColoursBox().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (dialog->getOptions().colours, 1);
    EXPECT_EQ (planCalls, calls);
    EXPECT_EQ (dialog->getSummaryLabel().getText(), summary);
    EXPECT_EQ (dialog->getBounds(), bounds);

    dialog->getSpacersBox().setSelectedId (2, juce::sendNotificationSync);
    // Exactly one more plan for one change, so a handler that planned twice would fail here.
    EXPECT_EQ (planCalls, calls + 1);
    EXPECT_NE (dialog->getSummaryLabel().getText(), summary);
}

// The picture button needs a handler, and either style 3 or a lightbox with its box on; its
// caption follows which of the two applies.
TEST_F (DialogTest, ThePictureButtonAndTheKeysReachTheOwner)
{
    options.style = 3;
    auto dialog = open();
    std::vector<int> pictures;
    dialog->onDigitalBox = [&] (const VeltraSvgExportOptions& o) { pictures.push_back (o.style); };
    // The handler was set after the dialog was built, so refresh() is needed before the button can
    // appear.
    dialog->refresh();

    auto& picture = dialog->getPictureButton();
    EXPECT_TRUE (picture.isVisible());
    EXPECT_EQ (picture.getBounds(), juce::Rectangle<int> (54, 128, 200, 28));
    EXPECT_EQ (picture.getLabel()->getText(), "Papercut Lightbox...");
    picture.triggerClick();
    // The click arrives through the message loop, so the test runs the loop until the handler has
    // recorded it.
    WidgetTest::runLoopUntil ([&pictures] { return ! pictures.empty(); });
    EXPECT_EQ (pictures, std::vector<int> { 3 });

    // Style 0 with the box off has no picture to offer, so the button goes until the box is
    // switched on.
    dialog->getStyleBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FALSE (picture.isVisible());
    click (dialog->getBoxCheckbox());
    EXPECT_TRUE (picture.isVisible());
    EXPECT_EQ (picture.getLabel()->getText(), "Digital Box...");

    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_EQ (exported.size(), 1u);
    EXPECT_TRUE (exported[0].box);
    // Return must also export while the list has the focus, where the list box receives the key
    // first.
    EXPECT_TRUE (dialog->getLayerList().listBox.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (exported.size(), 2u);
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (cancels, 1);
    // A key the dialog does not use is reported as not handled, so it can travel on to other
    // components.
    EXPECT_FALSE (dialog->keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (exported.size(), 2u);
}

// The list is sized for at least 3 and at most 7 rows of 42 pixels plus 2. One or two sheets thus
// give 128 and nine give 296, with the other rows reached by scrolling.
TEST_F (DialogTest, TheListKeepsThreeRowsAndALongSummaryGrowsTheDialogUpwards)
{
    for (int sheets : { 1, 2 })
    {
        stack = makeStack (sheets);
        auto dialog = open();
        EXPECT_EQ (dialog->getLayerList().getHeight(), 42 * 3 + 2);
        EXPECT_EQ (dialog->getPreview().getY(), 42 * 3 + 160);
    }

    stack = makeStack (9);
    juce::Component parent;
    parent.setSize (1200, 900);
    auto dialog = open();
    EXPECT_EQ (dialog->getLayerList().getHeight(), 42 * 7 + 2);
    parent.addAndMakeVisible (*dialog);
    dialog->centreInParent();
    const int shortHeight = dialog->getHeight();
    EXPECT_EQ (dialog->getY(), (900 - shortHeight) / 2);

    // The names alone change nothing yet. The spacer change after the loop makes the dialog plan
    // again, and the new plan carries the 120 parts into the summary.
    for (int i = 0; i < 120; ++i)
        tooBig.push_back ("A part with a rather long name " + juce::String (i));
    dialog->getSpacersBox().setSelectedId (2, juce::sendNotificationSync);

    // Taller than the window, it stops at the window's height and its options scroll.
    EXPECT_GT (dialog->getWantedHeight(), 900);
    EXPECT_EQ (dialog->getHeight(), 900);
    EXPECT_TRUE (dialog->getBody().isScrolling());
    EXPECT_EQ (dialog->getY(), 0);
    EXPECT_EQ (dialog->getExportButton().getY(), dialog->getHeight() - 75);
    // Compares x, width and height; the y is set to 0 because it moves with the dialog's height.
    EXPECT_EQ (dialog->getCancelButton().getBounds().withY (0), juce::Rectangle<int> (518, 0, 96, 28));
    parent.removeChildComponent (dialog.get());
}

// Compares the whole summary, line order included, with sizes worked out from the plan and the 3
// mm material.
TEST_F (DialogTest, TheSummarySaysThePlanInTheDocumentsUnit)
{
    struct Case { bool inches; bool box, backdrop, bottomAsBack, jig; int spacers, engraving, sheets; juce::StringArray lines; };
    // Outside sizes add the material on both sides: 300 + 2 x 3 = 306, 200 + 2 x 3 = 206 and 30 +
    // 2 x 3 = 36 deep. In inches, 306 / 25.4 gives 12.05. Asked to use the bottom as the back, the
    // second case names the backdrop and the third, without one, the sheet at the last index,
    // "Sheet 1".
    const Case cases[] = {
        { false, true, false, false, false, 0, 0, 3,
          { "Box outside: 306.0 mm x 206.0 mm x 36.0 mm deep. The top sheet grows 3.0 mm on every side to cover the walls.",
            "Without a backdrop the box has no lights and ends at sheet 1.",
            "Material sheets of 300.0 mm x 300.0 mm: layers on 3." } },
        { true, true, true, true, false, 1, 1, 3,
          { "Box outside: 12.05 in x 8.11 in x 1.42 in deep. The top sheet grows 0.12 in on every side to cover the walls, "
            "and so does the backdrop, closing the back in place of a back panel.",
            "3 spacers, 0.39 in wide.",
            "Backdrop panel 11.81 in x 7.87 in behind sheet 1.",
            "Material sheets of 11.81 in x 11.81 in: layers on 3.",
            "Engraved areas are cut out as openings." } },
        { false, true, false, true, true, 2, 2, 2,
          { "Box outside: 306.0 mm x 206.0 mm x 36.0 mm deep. The top sheet grows 3.0 mm on every side to cover the walls, "
            "and so does the bottom sheet (Sheet 1), closing the back in place of a back panel.",
            "1 spacer, a pair of top and bottom strips 10.0 mm wide.",
            "Without a backdrop the box has no lights and ends at sheet 1.",
            "Assembly jig: 13 L layers at the reusable size, 80.0 mm arms, nested 3 deep.",
            "Material sheets of 300.0 mm x 300.0 mm: layers on 2.",
            "Engraving is left out." } },
        { false, false, false, false, false, 3, 0, 1,
          { "One sheet needs no spacer unless the backdrop is included.",
            "Material sheets of 300.0 mm x 300.0 mm: layers on 1." } },
    };

    for (const auto& c : cases)
    {
        document.displayUnitIsInches = c.inches;
        options.box = c.box;
        options.backdrop = c.backdrop;
        options.bottomAsBack = c.bottomAsBack;
        options.jig = c.jig;
        options.spacers = c.spacers;
        options.engraving = c.engraving;
        stack = makeStack (c.sheets);
        auto dialog = open();
        EXPECT_EQ (dialog->getSummaryLabel().getText(), c.lines.joinIntoString ("\n"));
    }

    document.displayUnitIsInches = true;
    EXPECT_EQ (open()->formatLength (300.0), "11.81 in");
    document.displayUnitIsInches = false;
    auto dialog = open();
    EXPECT_EQ (dialog->formatLength (300.0), "300.0 mm");
    // Millimetres get one decimal and 0.05 rounds up, so this length does not read as 0.0 mm.
    // Inches get two decimals: 297 / 25.4 = 11.69.
    EXPECT_EQ (dialog->formatLength (0.05), "0.1 mm");
    EXPECT_EQ (dialog->formatSize (297.0, 210.0), "297.0 x 210.0 mm");
    document.displayUnitIsInches = true;
    EXPECT_EQ (open()->formatSize (297.0, 210.0), "11.69 x 8.27 in");

    // Nothing to say: the plain sentence.
    engravedSheets = 0;
    document.displayUnitIsInches = false;
    // The loop above leaves the last case's spacers in the options, and their line would come
    // before the material sentence.
    options = {};
    stack = makeStack (1);
    auto plain = open();
    dialog.reset();
    EXPECT_TRUE (plain->getSummaryLabel().getText().startsWith ("Material sheets"));
}

// Follows the rows of a full box, then the selection as the thickness, the selected row and the
// number of rows change.
TEST_F (DialogTest, TheBoxFrontAndBackAreMarkedAndPreviewed)
{
    options.box = true;
    options.backdrop = true;
    options.lightHole = true;
    auto dialog = open();
    const double t = 3.0;

    // Three sheets, the backdrop, and a back panel behind it all.
    const std::vector<VeltraSvgExportDialog::RowEntry> expected {
        { 0, 0, true, false }, { 0, 1, false, false }, { 0, 2, false, false }, { 1, -1, false, false }, { 2, -1, false, true } };
    ASSERT_EQ (dialog->getRowEntries(), expected);

    auto& list = dialog->getLayerList();
    const auto& rows = list.getRows();
    EXPECT_TRUE (rows[0].roleImage.isValid());
    EXPECT_FALSE (rows[1].roleImage.isValid());
    EXPECT_TRUE (rows[4].roleImage.isValid());
    EXPECT_EQ (rows[0].tooltip, "Box front: this sheet grows by the material thickness on every side to cover the walls.");
    EXPECT_EQ (rows[3].tooltip, "The backdrop sits behind the bottom sheet, lit from the light space behind it.");
    EXPECT_EQ (rows[4].name, "Back Panel");

    EXPECT_EQ (list.listBox.getSelectedRow(), 0);
    EXPECT_EQ (caption (*dialog), "Sheet 3 - box front\n306.0 x 206.0 mm");
    EXPECT_FALSE (dialog->getPreview().boxRing.isEmpty());
    EXPECT_EQ (dialog->getPreview().boxThickness, t);

    list.listBox.selectRow (4);
    EXPECT_EQ (caption (*dialog), "Back Panel - box back\n306.0 x 206.0 mm");
    auto& preview = dialog->getPreview();
    // The back panel starts at -3, -3 because the preview keeps the sheet's own origin and the
    // panel grows by the material on every side.
    EXPECT_EQ (preview.outline.getBounds(), juce::Rectangle<float> (-3.0f, -3.0f, 306.0f, 206.0f));
    EXPECT_TRUE (preview.boxRing.isEmpty());
    // The expected opening comes from lightHolePath with the dialog's own plan and options, so
    // this checks that the preview shows that shape in the same coordinates, not where the slot
    // lies.
    const auto slot = lightHolePath (dialog->getPlan(), dialog->getOptions()).getBounds();
    ASSERT_FALSE (slot.isEmpty());
    EXPECT_EQ (preview.openings.getBounds(), slot);

    // Only the material thickness: the rows stay, the preview and caption follow.
    const auto* firstRow = &list.getRows()[0];
    const auto rowsBefore = list.getRows().size();
    dialog->getMaterialSlider().slider->setValue (5.0, juce::sendNotificationSync);
    EXPECT_EQ (dialog->getOptions().materialMM, 5.0);
    EXPECT_EQ (list.getRows().size(), rowsBefore);
    EXPECT_EQ (&list.getRows()[0], firstRow);
    EXPECT_EQ (list.listBox.getSelectedRow(), 4);
    // 300 + 2 x 5 = 310 and 200 + 2 x 5 = 210, with the outline now starting at -5.
    EXPECT_EQ (caption (*dialog), "Back Panel - box back\n310.0 x 210.0 mm");
    EXPECT_EQ (preview.outline.getBounds(), juce::Rectangle<float> (-5.0f, -5.0f, 310.0f, 210.0f));

    // A cleared selection asks for one.
    list.listBox.deselectAllRows();
    EXPECT_EQ (preview.message, "Select a layer to preview it.");
    EXPECT_EQ (caption (*dialog), "");

    // A selection past the new rows moves to the last one.
    list.listBox.selectRow (4);
    click (dialog->getBoxCheckbox());
    // Without the box the plan drops the backdrop too, so five rows become three and row 4 moves
    // to index 2. No part grows any more, hence the plain 300 x 200 in spite of the 5 mm material.
    EXPECT_EQ (dialog->getRowEntries().size(), 3u);
    EXPECT_EQ (list.listBox.getSelectedRow(), 2);
    EXPECT_EQ (caption (*dialog), "Sheet 1\n300.0 x 200.0 mm");
}

// Goes through the ways a stack of one sheet can be closed: by a back panel, by the backdrop, and
// by the sheet itself when the plan says so.
TEST_F (DialogTest, ASingleRowIsFrontAndBackWithTheCordSlot)
{
    stack = makeStack (1);
    options.box = true;
    options.backdrop = false;
    options.bottomAsBack = true;
    auto dialog = open();

    // One sheet and no backdrop: the bottom cannot be the back, so a back panel follows.
    ASSERT_EQ (dialog->getRowEntries().size(), 2u);

    // With the backdrop as the back, the backdrop row closes the box.
    click (dialog->getBackdropCheckbox());
    const std::vector<VeltraSvgExportDialog::RowEntry> two { { 0, 0, true, false }, { 1, -1, false, true } };
    ASSERT_EQ (dialog->getRowEntries(), two);
    EXPECT_EQ (dialog->getLayerList().getRows()[1].tooltip,
               "Box back: the backdrop closes the box in place of a back panel, at the box's outside size.");

    // Asking for the bottom sheet as the back with one sheet and no backdrop: the plan refuses,
    // so the back panel row stays.
    options.backdrop = false;
    options.bottomAsBack = false;
    auto single = open();
    // The checkbox is dimmed here, but click() changes it all the same. The wish is stored, while
    // the screen goes on showing what the plan answers.
    click (single->getBottomAsBackCheckbox());
    EXPECT_TRUE (single->getOptions().bottomAsBack);
    EXPECT_FALSE (single->getBottomAsBackCheckbox().isChecked());
    EXPECT_EQ (single->getRowEntries().size(), 2u);

    // A plan whose one sheet closes the back itself (with its light hole): the single entry is both.
    options.lightHole = true;
    // This plan function overrides planFor, which gives bottomAsBack as false for one sheet
    // without a backdrop. The stored option is false as well, so the rows prove that the dialog
    // follows the plan and not the option.
    auto dialogOne = std::make_unique<VeltraSvgExportDialog> (
        options, document, stack,
        [this] (const VeltraSvgExportOptions& o)
        {
            auto plan = planFor (o);
            plan.bottomAsBack = true;
            plan.lightHole = true;
            return plan;
        },
        [] (const VeltraSvgExportOptions&) {}, [] {});

    const std::vector<VeltraSvgExportDialog::RowEntry> both { { 0, 0, true, true } };
    ASSERT_EQ (dialogOne->getRowEntries(), both);
    // When one sheet is both front and back, the front decides the caption and the tooltip.
    EXPECT_EQ (caption (*dialogOne), "Sheet 1 - box front\n306.0 x 206.0 mm");
    EXPECT_EQ (dialogOne->getLayerList().getRows()[0].tooltip,
               "Box front: this sheet grows by the material thickness on every side to cover the walls.");
    const auto slot = lightHolePath (dialogOne->getPlan(), dialogOne->getOptions()).getBounds();
    ASSERT_FALSE (slot.isEmpty());
    EXPECT_TRUE (dialogOne->getPreview().openings.getBounds().contains (slot));
}

// The engraving choice counts for the lightbox: 0 engraves, 1 opens and 2 leaves it out. Styles 3
// and 7 show openings even with choice 0, and style 4 shows engraving even with choice 1.
TEST_F (DialogTest, EngravingShowsAsTheStyleCutsIt)
{
    struct Case { int style, engraving; bool engraved, opened; };
    const Case cases[] = {
        { 0, 0, true, false }, { 0, 1, false, true }, { 0, 2, false, false },
        { 3, 0, false, true }, { 7, 0, false, true }, { 2, 0, true, false }, { 4, 1, true, false },
    };

    for (const auto& c : cases)
    {
        options.style = c.style;
        options.engraving = c.engraving;
        auto dialog = open();
        SCOPED_TRACE (juce::String (c.style) + "/" + juce::String (c.engraving));
        EXPECT_EQ (! dialog->getPreview().engraving.isEmpty(), c.engraved);
        EXPECT_EQ (! dialog->getPreview().openings.isEmpty(), c.opened);
    }
}

TEST_F (DialogTest, CraftStylesSayWhatTheyMake)
{
    options.style = 3;
    auto dialog = open();
    // The count is that of the fixture's three sheets; the full text is printed on failure because
    // just its start is compared.
    EXPECT_TRUE (dialog->getSummaryLabel().getText().startsWith ("3 layers of cardstock")) << dialog->getSummaryLabel().getText();
}

// Reads pixels from a snapshot, so the scale and margins worked out below must match those of the
// preview's own drawing.
TEST_F (DialogTest, ThePreviewDrawsTheSelectedPartToScale)
{
    options.box = true;
    auto dialog = open();
    dialog->setSize (776, dialog->getHeight());
    auto& preview = dialog->getPreview();
    const auto picture = preview.createComponentSnapshot (preview.getLocalBounds());

    // The sheet's material in the middle, the engraving grey at its place, the frame round it.
    const auto centre = preview.getLocalBounds().getCentre();
    EXPECT_EQ (picture.getPixelAt (centre.x, centre.y), juce::Colour (0xff20a040));
    EXPECT_EQ (picture.getPixelAt (2, 2), juce::Colour (0xff292929));

    // Fits the grown 306 x 206 sheet into the 256 wide preview with 12 pixels free on each side,
    // taking the smaller of the two scales. When the width decides, s is 232 / 306, about 0.758,
    // and x0 is 12.
    const float s = (float) std::min ((256.0 - 24.0) / 306.0, (preview.getHeight() - 24.0) / 206.0);
    const float x0 = 128.0f - 306.0f * s / 2.0f, y0 = preview.getHeight() / 2.0f - 206.0f * s / 2.0f;
    // The square's centre lies at 20 mm on the sheet, and the sheet starts 3 mm inside the grown
    // outline, so the pixel is 23 mm from the drawn corner.
    const auto engraved = picture.getPixelAt ((int) (x0 + (3.0f + 20.0f) * s), (int) (y0 + (3.0f + 20.0f) * s));
    EXPECT_EQ (engraved, juce::Colour (0xff808080));
}

// Takes each entry through the full round: picked by its text, stored, exported, and shown again
// by a dialog opened with the exported options.
TEST_F (DialogTest, EachListEntryPickedIsExportedAndShownAgain)
{
    using Box = KvComboBox& (VeltraSvgExportDialog::*)();
    using Field = int (*) (const VeltraSvgExportOptions&);
    struct Case { Box box; const char* entry; Field field; int stored; };
    const Field style = [] (const VeltraSvgExportOptions& o) { return o.style; };
    const Field preset = [] (const VeltraSvgExportOptions& o) { return o.materialPreset; };
    const Field colours = [] (const VeltraSvgExportOptions& o) { return o.colours; };
    const Field spacers = [] (const VeltraSvgExportOptions& o) { return o.spacers; };
    const Box styleBox = &VeltraSvgExportDialog::getStyleBox, sizeBox = &VeltraSvgExportDialog::getMaterialSizeBox,
              coloursBox = &VeltraSvgExportDialog::getColoursBox, spacersBox = &VeltraSvgExportDialog::getSpacersBox;

    // The lightbox style goes last, so each list is picked while the dialog offers it.
    const Case cases[] = {
        { sizeBox, "150 x 150 mm square", preset, 7 },
        { sizeBox, "3 x 24 in strip", preset, 1 },
        { sizeBox, "4 x 24 in strip", preset, 2 },
        { sizeBox, "4 x 36 in strip", preset, 3 },
        { sizeBox, "6 x 24 in sheet", preset, 4 },
        { sizeBox, "12 x 12 in sheet", preset, 5 },
        { sizeBox, "Custom size", preset, 6 },
        { sizeBox, "300 x 300 mm square", preset, 0 },
        { coloursBox, "Sheet material colors", colours, 1 },
        { coloursBox, "Sheet identities", colours, 0 },
        { spacersBox, "Square", spacers, 1 },
        { spacersBox, "Top/Bottom", spacers, 2 },
        { spacersBox, "Left/Right", spacers, 3 },
        { spacersBox, "None", spacers, 0 },
        { styleBox, "Edge-Lit Acrylic Sign", style, 2 },
        { styleBox, "Papercut Layers (Cricut)", style, 3 },
        { styleBox, "Sticker", style, 4 },
        { styleBox, "Magnet", style, 5 },
        { styleBox, "Window Cling", style, 6 },
        { styleBox, "Image Transfer (Iron-on / Sublimation)", style, 7 },
        { styleBox, "Laser Cut Lightbox", style, 0 },
    };

    options.box = true;
    auto dialog = open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entry);
        // The inner parentheses are needed, as a call binds tighter than the member pointer
        // operator.
        auto& box = ((*dialog).*c.box)();
        ASSERT_TRUE (WidgetTest::pickEntry (box, c.entry));

        EXPECT_EQ (c.field (dialog->getOptions()), c.stored);
        EXPECT_EQ (box.getText(), c.entry);

        exported.clear();
        ASSERT_TRUE (WidgetTest::clickButton (dialog->getExportButton()));
        ASSERT_EQ (exported.size(), 1u);
        EXPECT_EQ (c.field (exported.back()), c.stored);

        // Opened again with what was exported, the dialog shows the entry.
        const auto kept = options;
        options = exported.back();
        auto again = open();
        EXPECT_EQ (((*again).*c.box)().getText(), c.entry);
        options = kept;
    }
}

// Clicks the real segment buttons and follows the choice into the export.
TEST_F (DialogTest, EachEngravingSegmentClickedIsExported)
{
    auto dialog = open();
    auto& row = dialog->getEngravingControl();
    ASSERT_TRUE (row.isVisible());

    // Each click differs from the one before, so each is a real change, and 0 is reached from 2
    // and not from the opening state.
    for (int segment : { 1, 2, 0, 2, 1 })
    {
        SCOPED_TRACE (segment);
        ASSERT_TRUE (WidgetTest::clickButton (*row.segmentController->getButton (segment)));
        EXPECT_EQ (dialog->getOptions().engraving, segment);
        EXPECT_EQ (row.segmentController->getSelectedSegment(), segment);

        exported.clear();
        ASSERT_TRUE (WidgetTest::clickButton (dialog->getExportButton()));
        ASSERT_EQ (exported.size(), 1u);
        EXPECT_EQ (exported.back().engraving, segment);
    }
}

// A dialog taller than its parent takes the parent's height and scrolls its options, while the two
// buttons stay outside the scrolled part.
TEST_F (DialogTest, InAParentTooSmallTheOptionsScrollAndTheButtonsStayInside)
{
    stack = makeStack (5);
    options.box = options.backdrop = options.lightHole = options.jig = true;
    options.spacers = 1;
    options.materialPreset = 6;
    auto dialog = open();
    dialog->onDigitalBox = [] (const VeltraSvgExportOptions&) {};
    dialog->refresh();
    // Measured after the handler and refresh() have brought in the picture button. The cases need
    // this height to be above 560 and at most 1000, so added option rows may call for new numbers.
    const auto wanted = dialog->getWantedHeight();
    ASSERT_EQ (dialog->getHeight(), wanted);

    struct Case { int width, height; bool cut; };
    const Case cases[] = {
        { 1024, wanted - 1, true },      // one pixel short already scrolls
        { 1024, 560, true },
        { 1024, wanted, false },
        { 1400, 1000, false },
    };

    // The same dialog goes through the cases in turn, so the third one also proves that it grows
    // back to its wanted height after being cut to 560.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        juce::Component parent;
        parent.setSize (c.width, c.height);
        parent.addAndMakeVisible (*dialog);
        // The parent had its size before the dialog was added, so no resize tells the dialog about
        // it; the call does.
        dialog->parentSizeChanged();

        EXPECT_EQ (dialog->getHeight(), c.cut ? c.height : wanted);
        EXPECT_EQ (dialog->getWidth(), VeltraSvgExportDialog::dialogWidth);
        EXPECT_TRUE (parent.getLocalBounds().contains (dialog->getBounds()));
        EXPECT_EQ (dialog->getBody().isScrolling(), c.cut);

        for (auto* button : { &dialog->getExportButton(), &dialog->getCancelButton() })
        {
            EXPECT_EQ (button->getParentComponent(), dialog.get());
            EXPECT_TRUE (dialog->getLocalBounds().contains (button->getBounds()));
            // On the band under the panel's body, never under the scrolled options.
            EXPECT_GE (button->getY(), dialog->getBody().getBottom());
        }

        // The controls keep the dialog's own coordinates inside the body.
        EXPECT_EQ (dialog->getStyleBox().getParentComponent(), &dialog->getBody().getContent());
        EXPECT_EQ (dialog->getStyleBox().getBounds(), juce::Rectangle<int> (176, 90, 270, 28));
        // Checked just for the uncut dialog, where the content is not scrolling and its
        // coordinates must match the dialog's.
        if (! c.cut)
            EXPECT_EQ (dialog->getLocalArea (&dialog->getStyleBox(), dialog->getStyleBox().getLocalBounds()),
                       juce::Rectangle<int> (176, 90, 270, 28));
        // The dialog outlives this parent, so it is taken out before the parent goes out of scope.
        parent.removeChildComponent (dialog.get());
    }
}
