/*
 * Drives Smart Select in the vectorize wizard of a real main window, once with a test model chosen
 * and once with none. Each test opens the wizard on a drawn flower, clicks the button, and then
 * checks the status text and the resulting overlay or mask. Results arrive while the message loop
 * runs, so the helpers wait for a longer selection history and an idle wizard before anything is
 * compared.
 */
#include "app/MainWindowTestSupport.h"

#include "design/layer/VeltraEffect.h"
#include "layers/LayerManager.h"
#include "support/MouseEventSupport.h"
#include "vectorize/SubjectModelFixtures.h"
#include "vectorize/wizard/VeltraVectorizeWizard.h"

using namespace AppWindowTest;

namespace
{
    /** A red flower on a blue-green ground: what the red test model calls the subject. */
    juce::Image flower()
    {
        // The image is created uncleared, which is fine because the gradient fill covers every
        // pixel first.
        juce::Image image (juce::Image::ARGB, 480, 320, false);
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (40, 110, 150), 0.0f, 0.0f,
                                                 juce::Colour (60, 150, 110), 0.0f, 320.0f, false));
        g.fillAll();
        g.setColour (juce::Colour (40, 120, 50));
        g.fillRect (236, 170, 8, 150);
        g.setColour (juce::Colour (215, 40, 50));
        for (int i = 0; i < 6; ++i)
        {
            // Six petals stand 60 degrees apart on a circle of radius 45 around (240, 130). Taking
            // off 35 turns a petal's centre into the corner of its 70 wide box: for i = 0 the
            // centre is (285, 130) and the box starts at (250, 95).
            const float angle = juce::MathConstants<float>::twoPi * (float) i / 6.0f;
            g.fillEllipse (240.0f + 45.0f * std::cos (angle) - 35.0f, 130.0f + 45.0f * std::sin (angle) - 35.0f, 70.0f, 70.0f);
        }
        g.setColour (juce::Colour (250, 200, 60));
        g.fillEllipse (215.0f, 105.0f, 50.0f, 50.0f);
        return image;
    }

    struct SubjectSelectionWindow : public MainWindowTest
    {
        VeltraVectorizeWizard& openWizard()
        {
            open();
            window->setSize (1400, 900);
            newProject();
            auto& main = component();

            auto* layer = new VeltraEffect (VeltraEffect::kindText);
            layer->setLayerManager (&main.getLayerManager());
            layer->setLayerCallback (&main);
            main.getLayerManager().addLayer (layer);
            layer->releaseRenderResults (main.workingImage(), false);
            layer->setArtworkText ("Flower");
            layer->rebuildTextOutline();

            main.showVectorizeWizard (layer);
            auto* wizard = main.getVectorizeWizard();
            EXPECT_NE (wizard, nullptr);

            auto file = VeltraTest::freshFolder ("subject-window").getChildFile ("Flower.png");
            // A file output stream appends to a file that already exists, so the folder must not
            // hold an earlier Flower.png.
            juce::FileOutputStream out (file);
            juce::PNGImageFormat().writeImageToStream (flower(), out);
            // The stream is still open when the wizard reads the file, so its buffer has to be
            // written out first.
            out.flush();
            wizard->loadImageFile (file, nullptr);
            EXPECT_TRUE (runUntil ([wizard] { return wizard->getStatusText().contains ("  |  Preview updated."); }, 60000))
                << wizard->getStatusText();
            return *wizard;
        }

        /** Clicks Smart Select and waits for the selection it adds: a quick one may come and go
            between two looks, so the busy spell is not waited for. */
        bool selectSubject (VeltraVectorizeWizard& wizard)
        {
            // Counted before the click, because the new selection is recognised only by the
            // history growing past this size.
            const auto steps = wizard.getSelectionHistory().size();
            dynamic_cast<juce::Button*> (wizard.findControl ("traceAutoSelect"))->triggerClick();
            return runUntil ([&wizard, steps] { return ! wizard.isSmartBusy() && wizard.getSelectionHistory().size() > steps; }, 60000);
        }

        // Paints one stroke with a tool, as a mouse drag over the preview, and waits until it has
        // added to the selection history. Both points are fractions of the picture from 0 to 1, so
        // they hold at whatever size the preview shows it.
        void hint (VeltraVectorizeWizard& wizard, int tool, juce::Point<float> from, juce::Point<float> to)
        {
            wizard.getToolButton (tool)->triggerClick();
            EXPECT_TRUE (runUntil ([&wizard, tool] { return wizard.getCurrentTool() == tool; }, 20000)) << "tool " << tool;

            auto& preview = wizard.getPreview();
            const auto d = preview.getDisplayRect();
            // In a display rectangle of 960 x 640 at (20, 10), the point (0.50, 0.35) lands on
            // (500, 234).
            auto onScreen = [d] (juce::Point<float> p) { return juce::Point<float> (d.getX() + p.x * d.getWidth(), d.getY() + p.y * d.getHeight()); };
            const auto steps = wizard.getSelectionHistory().size();

            preview.mouseDown (VeltraTest::mouseAt (preview, onScreen (from)));
            // Eight equal moves, the last of them exactly on the end point, where the button is
            // then released. Each also passes the press position, which a drag event carries along
            // with its current one.
            for (int i = 1; i <= 8; ++i)
                preview.mouseDrag (VeltraTest::mouseAt (preview, onScreen (from + (to - from) * ((float) i / 8.0f)), onScreen (from)));
            preview.mouseUp (VeltraTest::mouseAt (preview, onScreen (to), onScreen (from)));

            EXPECT_TRUE (runUntil ([&wizard, steps] { return ! wizard.isSmartBusy() && wizard.getSelectionHistory().size() > steps; }, 60000));
        }

        SubjectModelFixtures::CleanLookup lookup;
    };
}

TEST_F (SubjectSelectionWindow, SelectSubjectWithTheModelThenHintsShowsTheRedOverlay)
{
    VELTRA_NEED_SUBJECT_MODELS();
    auto& wizard = openWizard();
    // After the start, which applies the (empty) stored choice.
    KvSubjectModelFile::setChosenFile (SubjectModelFixtures::file ("red.onnx"));

    ASSERT_TRUE (selectSubject (wizard));
    EXPECT_EQ (wizard.getStatusText(), "Subject selected. Refine with Smart Keep / Smart Remove or the cleanup brushes.");

    // On the 480 x 320 picture this stroke runs from (240, 112) to about (269, 144), inside the
    // flower. The remove stroke below starts near (58, 256) and ends at (144, 272), on the ground
    // left of the stem.
    hint (wizard, VeltraVectorizeWizard::smartKeepTool, { 0.50f, 0.35f }, { 0.56f, 0.45f });
    hint (wizard, VeltraVectorizeWizard::smartRemoveTool, { 0.12f, 0.80f }, { 0.30f, 0.85f });
    ASSERT_EQ (wizard.getSelection().strokes.size(), 2u);

    // The flower stays, the ground around it is red in the overlay.
    const auto& overlay = wizard.getSelectionOverlay();
    ASSERT_TRUE (overlay.isValid());
    // The flower's centre, (240, 130) in the picture, is scaled to the overlay's own size: an
    // overlay of 960 x 640 is read at (480, 260). The corner pixel checked next is far from the
    // petals, which begin at x = 160.
    EXPECT_EQ (overlay.getPixelAt (overlay.getWidth() / 2, overlay.getHeight() * 130 / 320).getAlpha(), 0);
    EXPECT_EQ (overlay.getPixelAt (10, 10).getAlpha(), 173);

    runFor (100);
    keepShot (window->createComponentSnapshot (window->getLocalBounds()), "i64-smart-select-with-model");
}

TEST_F (SubjectSelectionWindow, WithoutAModelTheNoteSaysSoAndTheBoxStillSelects)
{
    auto& wizard = openWizard();

    // The click has to add a history entry even without a model, or this wait would run out.
    ASSERT_TRUE (selectSubject (wizard));
    EXPECT_EQ (wizard.getStatusText(), "No subject model installed (u2netp.onnx). Smart Select uses your box and hints.");
    EXPECT_TRUE (wizard.getSelection().mask.isValid());

    runFor (100);
    keepShot (window->createComponentSnapshot (window->getLocalBounds()), "i64-smart-select-without-model");
}
