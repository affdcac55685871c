/*
 * Runs the vectorize wizard inside a real main window, through one long session: cancel, rebuild
 * an existing layer from a photo, then build a new layer with none given. The same wizard object
 * serves all three openings, so each part also checks that the previous one left nothing behind.
 * Tracing and closing finish while messages are dispatched, so the test waits with runUntil()
 * before it looks at the results.
 */
#include "app/MainWindowTestSupport.h"
#include "app/TracePictureTestSupport.h"

#include "design/layer/VeltraEffect.h"
#include "layers/LayerManager.h"
#include "support/VeltraTestSupport.h"
#include "vectorize/wizard/VeltraVectorizeWizard.h"
#include "widgets/combo/KvComboBox.h"

using namespace AppWindowTest;

namespace
{
    VeltraEffect& addTextLayer (VeltraStudioAppComponent& main)
    {
        // The layer gets its manager and callback before it joins the stack. The artwork text has
        // to be set before rebuildTextOutline(), which makes the outline from it.
        auto* layer = new VeltraEffect (VeltraEffect::kindText);
        layer->setLayerManager (&main.getLayerManager());
        layer->setLayerCallback (&main);
        main.getLayerManager().addLayer (layer);
        layer->releaseRenderResults (main.workingImage(), false);
        layer->setArtworkText ("Trace me");
        layer->rebuildTextOutline();
        return *layer;
    }

    class VectorizeWizardWindow : public MainWindowTest {};
}

TEST_F (VectorizeWizardWindow, OpensModallyOverTheWindowAndBuildsIntoTheLayer)
{
    open();
    window->setSize (1400, 900);
    newProject();
    auto& main = component();
    auto& layer = addTextLayer (main);

    main.showVectorizeWizard (&layer);
    auto* wizard = main.getVectorizeWizard();
    ASSERT_NE (wizard, nullptr);
    EXPECT_TRUE (wizard->isVisible());
    EXPECT_EQ (wizard->getParentComponent(), &main);
    EXPECT_EQ (wizard->getBounds(), main.getLocalBounds());
    EXPECT_TRUE (wizard->isCurrentlyModal (false));
    // The button says "Rebuild Group" when a layer was passed in and "Build" when none was.
    EXPECT_EQ (wizard->getBuildButton().getButtonText(), "Rebuild Group");

    // Cancel leaves the layer as it was.
    wizard->getCancelButton().triggerClick();
    ASSERT_TRUE (runUntil ([&] { return ! wizard->isVisible(); }, 20000));
    EXPECT_FALSE (wizard->isCurrentlyModal (false));
    EXPECT_EQ (layer.getKind(), VeltraEffect::kindText);

    // Opened again on a photo, shown in Compare view.
    main.showVectorizeWizard (&layer);
    ASSERT_EQ (main.getVectorizeWizard(), wizard);
    const auto photo = TracePictureTest::writeLandscape ("vectorize-window");
    wizard->loadImageFile (photo, nullptr);
    EXPECT_EQ (main.lastOpenDirectory (juce::File::userHomeDirectory), photo.getParentDirectory());
    // The synchronous notification lets the wizard react to the view change before the wait for
    // the trace begins.
    dynamic_cast<KvComboBox*> (wizard->findControl ("traceView"))->setSelectedId (VeltraVectorizeWizard::Preview::compare,
                                                                                   juce::sendNotificationSync);
    ASSERT_TRUE (runUntil ([&] { return wizard->getStatusText().contains ("  |  Preview updated."); }, 60000))
        << wizard->getStatusText();
    EXPECT_TRUE (wizard->getStatusText().contains (" color shapes  |  Preview updated. "));
    EXPECT_EQ (wizard->getPreview().getViewMode(), VeltraVectorizeWizard::Preview::compare);

    runFor (100);
    keepShot (window->createComponentSnapshot (window->getLocalBounds()), "i53-vectorize-compare");

    // Read before the build, so that the number of sub-layers can be checked against the trace
    // that was on show.
    const auto pieces = wizard->getCurrentResult()->pieceCount;
    wizard->getBuildButton().triggerClick();
    ASSERT_TRUE (runUntil ([&] { return ! wizard->isVisible(); }, 20000));
    EXPECT_EQ (layer.getKind(), VeltraEffect::kindImage);
    EXPECT_EQ ((int) layer.getSubLayers().size(), pieces);
    EXPECT_EQ (layer.getLayerName(), "Landscape");

    // Without a layer the wizard starts empty, and its trace becomes a new layer on top.
    const auto layers = main.getLayerManager().getNumLayers();
    main.showVectorizeWizard (nullptr);
    ASSERT_TRUE (wizard->isVisible());
    // The photo from the previous opening must be gone although the wizard object is the same.
    EXPECT_FALSE (wizard->getSourceImage().isValid());
    EXPECT_EQ (wizard->getBuildButton().getButtonText(), "Build");
    EXPECT_EQ (wizard->getStatusText(), "Choose an image or drop it onto the preview.");
    wizard->loadImageFile (photo, nullptr);
    // Build becomes available once there is a trace to build from, so its enabled state serves as
    // the signal here.
    ASSERT_TRUE (runUntil ([&] { return wizard->getBuildButton().isEnabled(); }, 60000)) << wizard->getStatusText();
    wizard->getBuildButton().triggerClick();
    ASSERT_TRUE (runUntil ([&] { return ! wizard->isVisible(); }, 20000));
    ASSERT_EQ (main.getLayerManager().getNumLayers(), layers + 1);
    auto* added = dynamic_cast<VeltraEffect*> (main.getLayerManager().getLayers().back());
    ASSERT_NE (added, nullptr);
    EXPECT_NE (added, &layer);
    EXPECT_EQ (added->getKind(), VeltraEffect::kindImage);
}
