/*
 * Paints, draws boxes and presses keys on the vectorize wizard's preview, then checks the
 * selection mask, its overlay, the undo history and the status text. A test calls open() before it
 * uses the mouse, since the points come from the display rectangle of the loaded picture. stroke()
 * turns such points into a press, drags and a release. Brush results can be read as soon as the
 * mouse is released, while Smart Select and its hints run on and have to be waited for with
 * waitForSmartSelect().
 */
#include "vectorize/wizard/WizardTestSupport.h"

#include "support/MouseEventSupport.h"
#include "vectorize/SubjectModelFixtures.h"

using namespace WizardTest;
using Wizard = VeltraVectorizeWizard;

namespace
{
    /** A red disc on a speckled green ground, 2048 x 1024: its mask is 2048 pixels wide. */
    juce::Image discPhoto (int width = 2048, int height = 1024)
    {
        juce::Image image (juce::Image::ARGB, width, height, false);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (60, 150, 70));
        g.setColour (juce::Colour (210, 40, 40));
        // The ellipse covers 0.35 to 0.65 of the width and 0.3 to 0.7 of the height, so (0.5, 0.5)
        // is its middle and a point such as (0.1, 0.1) is on the green. The tests choose their
        // points by this.
        g.fillEllipse ((float) width * 0.35f, (float) height * 0.3f, (float) width * 0.3f, (float) height * 0.4f);
        return image;
    }

    struct WizardSelection : public ::testing::Test, public WizardFixture
    {
        /** At this size the preview shows a 2048 x 1024 picture exactly 1000 pixels wide. */
        void open (const juce::Image& image)
        {
            wizard->setSize (1334, 900);
            wizard->setupForGroup (image, VeltraTraceSettings(), "photo", false);
            ASSERT_TRUE (waitForResult());
        }

        Wizard::Preview& preview()      { return wizard->getPreview(); }
        juce::Rectangle<float> display() { return preview().getDisplayRect(); }

        /** A point of the preview at normalized picture coordinates. */
        juce::Point<float> at (float u, float v)
        {
            const auto d = display();
            return { d.getX() + u * d.getWidth(), d.getY() + v * d.getHeight() };
        }

        void useTool (int tool)
        {
            wizard->buttonClicked (wizard->getToolButton (tool));
        }

        void setBrush (double size)
        {
            // The synchronous notification lets the wizard take the size over before this returns,
            // so a dab on the next line paints with it. The size is a diameter in preview pixels,
            // not picture pixels.
            dynamic_cast<KvSlider&> (*wizard->findControl ("traceBrushSize")).slider->setValue (size, juce::sendNotificationSync);
        }

        // The list must hold at least one point, as the first and the last are read straight from
        // it. A single point gives a press, a drag and a release at the same spot.
        void stroke (std::initializer_list<juce::Point<float>> points)
        {
            const auto down = *points.begin();
            preview().mouseDown (VeltraTest::mouseAt (preview(), down));
            for (auto p : points)
                preview().mouseDrag (VeltraTest::mouseAt (preview(), p, down));
            const auto last = *(points.end() - 1);
            preview().mouseUp (VeltraTest::mouseAt (preview(), last, down));
        }

        void dab (juce::Point<float> p)     { stroke ({ p }); }

        // x and y count mask pixels, not preview pixels, and the mask must exist. It has one byte
        // per pixel: 255 keeps the picture there, 0 removes it, and values between belong to a
        // soft rim.
        int maskAt (int x, int y)
        {
            const juce::Image::BitmapData data (wizard->getSelection().mask, juce::Image::BitmapData::readOnly);
            return *data.getPixelPointer (x, y);
        }

        bool waitForSmartSelect (int timeoutMs = 60000)
        {
            // The selection run has to end before the wait for the preview result makes sense. The
            // time limit given here covers the first wait, and running out of it skips the second.
            return runUntil ([this] { return ! wizard->isSmartBusy(); }, timeoutMs) && waitForResult();
        }
    };
}

//==============================================================================
TEST_F (WizardSelection, TheToolsStandInTheirOrderWithTheirIconsAndTips)
{
    const int ids[] { 8, 9, 10, 6, 7 };
    for (int i = 0; i < 5; ++i)
    {
        auto* button = wizard->getToolButton (ids[i]);
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->getComponentID(), "traceTool" + juce::String (ids[i]));
        EXPECT_EQ (button->getX(), 36 * i);
        EXPECT_TRUE (button->getTooltip().endsWith (" Alt-drag pans in any tool; scroll to zoom."));
    }
    EXPECT_EQ (wizard->getToolButton (8)->getTooltip(),
               "Smart Select: Drag a box around the subject. Each box starts a fresh selection. "
               "Alt-drag pans in any tool; scroll to zoom.");

    for (const int tool : ids)
    {
        const auto normal = Wizard::createToolIcon (tool, false), active = Wizard::createToolIcon (tool, true);
        EXPECT_EQ (normal.getBounds(), juce::Rectangle<int> (0, 0, 64, 64));
        // The active icon sits on a teal square at alpha 0.18; the normal one has none.
        EXPECT_EQ (normal.getPixelAt (30, 60).getAlpha(), 0) << tool;
        EXPECT_NEAR (active.getPixelAt (30, 60).getAlpha(), 46, 2) << tool;
        // White when normal, teal when active.
        EXPECT_EQ (normal.getPixelAt (49, 9).getRed(), normal.getPixelAt (49, 9).getBlue()) << tool;
    }
    // The badge's upright: badge grey across the plus of Smart Keep, white in the minus badge of Smart Remove.
    EXPECT_LT (Wizard::createToolIcon (9, false).getPixelAt (49, 45).getBrightness(), 0.4f);
    EXPECT_GT (Wizard::createToolIcon (10, false).getPixelAt (49, 45).getBrightness(), 0.9f);
}

TEST_F (WizardSelection, ToolsAndButtonsFollowTheBoxTheImageAndTheRun)
{
    EXPECT_FALSE (wizard->getToolButton (8)->isEnabled()) << "no image";
    open (discPhoto (400, 200));

    EXPECT_EQ (wizard->getCurrentTool(), (int) Wizard::smartSelectTool);
    EXPECT_TRUE (wizard->getToolButton (8)->getToggleState());
    EXPECT_TRUE (wizard->getToolButton (6)->isEnabled());
    EXPECT_FALSE (wizard->getToolButton (9)->isEnabled()) << "Smart Keep needs a box";
    EXPECT_TRUE (wizard->findControl ("traceAutoSelect")->isEnabled());
    EXPECT_FALSE (wizard->findControl ("traceBrushSize")->isVisible());

    useTool (Wizard::removeBrushTool);
    EXPECT_TRUE (wizard->getToolButton (6)->getToggleState());
    EXPECT_FALSE (wizard->getToolButton (8)->getToggleState());
    EXPECT_TRUE (wizard->findControl ("traceBrushSize")->isVisible());
    EXPECT_EQ (wizard->getHelpText(), "Brush over areas to remove. Red areas are excluded. Alt-drag pans; scroll to zoom.");

    // Smart Keep without a box: nothing happens, and the help says why.
    wizard->buttonClicked (wizard->getToolButton (9));
    EXPECT_EQ (wizard->getHelpText(), "Start with Smart Select: draw a box around the subject, then add hints.");
    const auto generation = wizard->getGeneration();
    dab (at (0.5f, 0.5f));
    EXPECT_FALSE (preview().isStrokeActive());
    EXPECT_EQ (wizard->getGeneration(), generation);
    EXPECT_TRUE (wizard->getSelection().strokes.empty());
}

TEST_F (WizardSelection, ARemoveDabClearsTheDiscOfItsRadiusAndSoftensTheRim)
{
    open (discPhoto());
    ASSERT_FLOAT_EQ (display().getWidth(), 1000.0f);
    useTool (Wizard::removeBrushTool);
    setBrush (32);

    dab (at (0.5f, 0.5f));

    const auto& mask = wizard->getSelection().mask;
    ASSERT_EQ (mask.getBounds(), juce::Rectangle<int> (0, 0, 2048, 1024));
    // The brush is 32 preview pixels across, so its radius is 16, and each of those is 2048 / 1000
    // mask pixels: 16 x 2.048 = 32.768. The number holds because the display width was asserted to
    // be 1000.
    const double radius = 2048.0 * 16.0 / 1000.0;
    ASSERT_DOUBLE_EQ (radius, 32.768);

    // Each pixel of an 80 x 80 square is judged by the distance from its centre, hence the 0.5, to
    // the centre of the dab. Up to 32.268 it must be fully removed, from 33.268 on fully kept, and
    // between the two the soft values are counted. The square reaches about 40 pixels out, so kept
    // pixels are tested on all sides.
    int rim = 0;
    for (int y = 512 - 40; y < 512 + 40; ++y)
        for (int x = 1024 - 40; x < 1024 + 40; ++x)
        {
            const double d = std::hypot (x + 0.5 - 1024.0, y + 0.5 - 512.0);
            const int v = maskAt (x, y);
            if (d <= radius - 0.5)
                ASSERT_EQ (v, 0) << x << ", " << y;
            else if (d >= radius + 0.5)
                ASSERT_EQ (v, 255) << x << ", " << y;
            else
                rim += v > 0 && v < 255;
        }
    // A ring one pixel wide at this radius has an area of 2 x pi x 32.768, about 206 pixels. A
    // hard-edged brush gives 0 here, and a soft one passes with a wide margin.
    EXPECT_GT (rim, 100) << "a one-pixel antialiased rim";

    // The brush is not among the strokes without a box, but it is a step of the history.
    EXPECT_TRUE (wizard->getSelection().strokes.empty());
    EXPECT_EQ (wizard->getSelectionHistory().size(), 2u);
    EXPECT_EQ (wizard->getSelectionOverlay().getPixelAt (1024, 512).getAlpha(), 173);
}

TEST_F (WizardSelection, RestoringKeptPixelsChangesNothing)
{
    open (discPhoto (400, 200));
    useTool (Wizard::restoreBrushTool);
    setBrush (40);
    stroke ({ at (0.3f, 0.3f), at (0.6f, 0.5f) });

    const auto& mask = wizard->getSelection().mask;
    ASSERT_TRUE (mask.isValid());
    const juce::Image::BitmapData data (mask, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            ASSERT_EQ (*data.getPixelPointer (x, y), 255);

    const auto& overlay = wizard->getSelectionOverlay();
    ASSERT_TRUE (overlay.isValid());
    for (int y = 0; y < overlay.getHeight(); y += 3)
        for (int x = 0; x < overlay.getWidth(); x += 3)
            ASSERT_EQ (overlay.getPixelAt (x, y).getAlpha(), 0) << "nothing to repaint";
}

TEST_F (WizardSelection, ABoxUnderFourImagePixelsIsDroppedAndFourStartsSmartSelect)
{
    open (discPhoto (400, 200));
    const auto scale = display().getWidth() / 400.0f;

    // 3 x 3 picture pixels: the state before the press comes back, nothing runs.
    preview().mouseDown (VeltraTest::mouseAt (preview(), at (0.25f, 0.25f)));
    EXPECT_TRUE (wizard->getSelection().box.isEmpty());
    const auto small = at (0.25f, 0.25f) + juce::Point<float> (3.0f * scale, 3.0f * scale);
    preview().mouseUp (VeltraTest::mouseAt (preview(), small, at (0.25f, 0.25f)));
    EXPECT_FALSE (preview().isStrokeActive());
    EXPECT_FALSE (wizard->isSmartBusy());
    EXPECT_TRUE (wizard->getSelection().box.isEmpty());
    EXPECT_EQ (wizard->getSelectionHistory().size(), 1u);

    // A little over four, so that rounding between the mouse and the box cannot take it below the
    // limit. The box is stored in fractions of the picture, which is why its width is multiplied
    // by 400 below.
    const auto four = at (0.25f, 0.25f) + juce::Point<float> (4.2f * scale, 4.2f * scale);
    preview().mouseDown (VeltraTest::mouseAt (preview(), at (0.25f, 0.25f)));
    preview().mouseUp (VeltraTest::mouseAt (preview(), four, at (0.25f, 0.25f)));
    EXPECT_TRUE (wizard->isSmartBusy());
    EXPECT_EQ (wizard->getStatusText(), "Recognizing subject and finding edges... Escape cancels.");
    EXPECT_GE (wizard->getSelection().box.getWidth() * 400.0f, 4.0f);
    EXPECT_FALSE (wizard->getBuildButton().isEnabled());
}

TEST_F (WizardSelection, TwelveEntriesKeepElevenUndosAndANewStrokeDropsTheRedoSteps)
{
    open (discPhoto (400, 200));
    useTool (Wizard::removeBrushTool);
    setBrush (10);

    // The opened state and 13 dabs make 14 entries. Twelve fit, so the two oldest go and the
    // current index is 11. The dabs run from 0.05 to 0.05 + 12 x 0.07 = 0.89 of the width and so
    // stay on the picture.
    for (int i = 0; i < 13; ++i)
        dab (at (0.05f + 0.07f * (float) i, 0.5f));

    ASSERT_EQ (wizard->getSelectionHistory().size(), (size_t) Wizard::maxHistory);
    EXPECT_EQ (wizard->getSelectionHistoryIndex(), 11);

    // Eleven undos reach the oldest entry left, which already holds the first dab.
    for (int i = 0; i < 20; ++i)
        wizard->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_EQ (wizard->getSelectionHistoryIndex(), 0);
    EXPECT_TRUE (wizard->getSelection().mask.isValid()) << "the empty first state is gone";

    wizard->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0));
    wizard->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (wizard->getSelectionHistoryIndex(), 2);
    dab (at (0.5f, 0.8f));
    // Two redos put the index at 2. The new dab drops entries 3 to 11 and goes in as entry 3, so
    // entries 0 to 3 are left.
    EXPECT_EQ (wizard->getSelectionHistory().size(), 4u);
    EXPECT_EQ (wizard->getSelectionHistoryIndex(), 3);
    EXPECT_FALSE (wizard->findControl ("traceSelectionRedo")->isEnabled());
}

TEST_F (WizardSelection, ResetIsAStepThatUndoTakesBack)
{
    open (discPhoto (400, 200));
    useTool (Wizard::removeBrushTool);
    dab (at (0.5f, 0.5f));
    const auto painted = wizard->getSelection().mask;
    ASSERT_TRUE (painted.isValid());

    wizard->buttonClicked (dynamic_cast<juce::Button*> (wizard->findControl ("traceSelectionReset")));
    EXPECT_FALSE (wizard->getSelection().mask.isValid());
    EXPECT_EQ (wizard->getSelectionHistory().size(), 3u);

    wizard->buttonClicked (dynamic_cast<juce::Button*> (wizard->findControl ("traceSelectionUndo")));
    // Comparing two juce::Image objects asks whether they share the same pixels in memory, not
    // whether they look alike. Undo has to bring back the very mask the dab left.
    EXPECT_EQ (wizard->getSelection().mask, painted);
    EXPECT_TRUE (wizard->getSelectionOverlay().isValid());
}

TEST_F (WizardSelection, EscapeAbandonsAStrokeAndTheHistoryEntryIsUntouched)
{
    open (discPhoto (400, 200));
    useTool (Wizard::removeBrushTool);
    dab (at (0.3f, 0.5f));
    const auto kept = wizard->getSelectionHistory().back().mask;
    // kept shares its pixels with the history entry, so a stroke painted into them would change
    // both at once. The separate copy lets the comparison at the end notice that.
    juce::Image before = kept.createCopy();

    preview().mouseDown (VeltraTest::mouseAt (preview(), at (0.6f, 0.5f)));
    preview().mouseDrag (VeltraTest::mouseAt (preview(), at (0.7f, 0.5f), at (0.6f, 0.5f)));
    ASSERT_TRUE (preview().isStrokeActive());

    EXPECT_TRUE (wizard->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (preview().isStrokeActive());
    EXPECT_EQ (closes, 0);
    EXPECT_EQ (wizard->getSelection().mask, kept);

    const juce::Image::BitmapData a (kept, juce::Image::BitmapData::readOnly), b (before, juce::Image::BitmapData::readOnly);
    // Rows are compared one at a time because an image may pad its lines in memory. The length is
    // the plain width, as a mask pixel is one byte.
    for (int y = 0; y < a.height; ++y)
        ASSERT_EQ (0, std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) a.width)) << "row " << y;
}

TEST_F (WizardSelection, SelectSubjectWithoutAModelSaysSoAndUndoCancelsARun)
{
    SubjectModelFixtures::CleanLookup lookup;
    open (discPhoto (400, 200));

    wizard->buttonClicked (dynamic_cast<juce::Button*> (wizard->findControl ("traceAutoSelect")));
    EXPECT_TRUE (wizard->isSmartBusy());
    // Select Subject takes the whole picture as its box, in fractions from 0 to 1. That box is
    // what later enables the hint tools.
    EXPECT_EQ (wizard->getSelection().box, juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_TRUE (wizard->findControl ("traceSelectionUndo")->isEnabled()) << "Undo cancels the run";

    // Undo while it runs: the run is dropped and the history index stays.
    wizard->buttonClicked (dynamic_cast<juce::Button*> (wizard->findControl ("traceSelectionUndo")));
    EXPECT_FALSE (wizard->isSmartBusy());
    EXPECT_EQ (wizard->getSelectionHistoryIndex(), 0);
    ASSERT_TRUE (waitForResult());
    // A cancelled run adds no entry. The finished run below makes the history 2 long, then the
    // hint and the new detail add one each, for 3 and 4.
    EXPECT_EQ (wizard->getSelectionHistory().size(), 1u);

    wizard->buttonClicked (dynamic_cast<juce::Button*> (wizard->findControl ("traceAutoSelect")));
    ASSERT_TRUE (waitForSmartSelect());
    EXPECT_EQ (wizard->getStatusText(), "No subject model installed (u2netp.onnx). Smart Select uses your box and hints.");
    EXPECT_EQ (wizard->getSelectionHistory().size(), 2u);
    EXPECT_TRUE (wizard->getSelection().mask.isValid());

    // A hint refines the selection: the stroke is kept in the new state.
    useTool (Wizard::smartRemoveTool);
    EXPECT_TRUE (wizard->getToolButton (10)->isEnabled());
    // Both points lie on the green ground, left of the disc. Releasing the mouse starts the run,
    // and the stroke stays in the state with keep false because it came from Smart Remove.
    stroke ({ at (0.1f, 0.1f), at (0.2f, 0.12f) });
    EXPECT_TRUE (wizard->isSmartBusy());
    EXPECT_EQ (wizard->getStatusText(), "Refining subject edges... Escape cancels; Alt-drag pans.");
    ASSERT_TRUE (waitForSmartSelect());
    ASSERT_EQ (wizard->getSelection().strokes.size(), 1u);
    EXPECT_FALSE (wizard->getSelection().strokes[0].keep);
    EXPECT_EQ (wizard->getSelectionHistory().size(), 3u);

    // A new detail selects again at that detail.
    auto& detail = dynamic_cast<KvComboBox&> (*wizard->findControl ("traceDetail"));
    detail.setSelectedId (1600, juce::sendNotificationSync);
    EXPECT_TRUE (wizard->isSmartBusy());
    EXPECT_EQ (wizard->getStatusText(), "Refining subject edges... Escape cancels; Alt-drag pans.");
    ASSERT_TRUE (waitForSmartSelect());
    EXPECT_EQ (wizard->getSelectionHistory().size(), 4u);
}

TEST_F (WizardSelection, TheSubjectModelFindsTheRedDisc)
{
    VELTRA_NEED_SUBJECT_MODELS();
    SubjectModelFixtures::CleanLookup lookup;
    KvSubjectModelFile::setChosenFile (SubjectModelFixtures::file ("red.onnx"));
    open (discPhoto (400, 200));

    wizard->buttonClicked (dynamic_cast<juce::Button*> (wizard->findControl ("traceAutoSelect")));
    ASSERT_TRUE (waitForSmartSelect());
    EXPECT_EQ (wizard->getStatusText(), "Subject selected. Refine with Smart Keep / Smart Remove or the cleanup brushes.");

    const auto& mask = wizard->getSelection().mask;
    ASSERT_TRUE (mask.isValid());
    EXPECT_EQ (maskAt (mask.getWidth() / 2, mask.getHeight() / 2), 255);
    EXPECT_EQ (maskAt (5, 5), 0);
    EXPECT_EQ (wizard->getSelectionOverlay().getPixelAt (5, 5).getAlpha(), 173);
}

TEST_F (WizardSelection, TheRemoveBrushHidesThePiecesUnderItWhileItPaints)
{
    open (discPhoto (400, 200));
    ASSERT_TRUE (wizard->getCurrentResult()->hasPieces());
    preview().setViewMode (Wizard::Preview::vectorPreview);
    useTool (Wizard::removeBrushTool);
    setBrush (40);

    const auto centre = at (0.5f, 0.5f);
    auto colourAtCentre = [this, centre]
    {
        // Painting the component into an image gives its present look at once, with no wait for a
        // repaint on screen. The point is in the preview's own coordinates, which are also the
        // pixels of the snapshot.
        return preview().createComponentSnapshot (preview().getLocalBounds()).getPixelAt ((int) centre.x, (int) centre.y);
    };
    const auto before = colourAtCentre();
    EXPECT_GT (before.getRed(), 150) << "the red disc's piece";

    preview().mouseDown (VeltraTest::mouseAt (preview(), centre));
    // Taken between press and release, so it shows the brush at work and not a new trace. The disc
    // is painted with 210 red and 40 green, the ground with 60 and 150; a difference of at most 2
    // fits neither.
    const auto during = colourAtCentre();
    EXPECT_NEAR (during.getRed(), during.getGreen(), 2) << "the checkerboard shows through";
    preview().mouseUp (VeltraTest::mouseAt (preview(), centre));
}
