/*
 * Drives the main window through a bridge rebuild that fails on one of two sheets and checks how
 * the failure reaches the user. Two design layers are built by hand, one of them gets an absurd
 * scale, and the bridges are then generated once. The warning is followed along two paths: the
 * recorded copy gives its exact words, and the drop-down alert over the main component is pictured
 * and closed. The test swaps in its own notifier at the start and puts the previous one back after
 * the window is gone.
 */
#include <gtest/gtest.h>

#include "app/ProjectTestSupport.h"
#include "app/QuorMainWindow.h"
#include "app/VeltraStudioApp.h"
#include "design/layer/DesignLayerTestSupport.h"
#include "geometry/VeltraDesignSheet.h"
#include "geometry/VeltraSupportModes.h"
#include "layers/LayerManager.h"
#include "layers/VeltraCanvasRule.h"
#include "support/VeltraTestSupport.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/dialogs/KvAlertComponent.h"
#include "widgets/dialogs/KvAlertNotifier.h"
#include "widgets/WidgetTestSupport.h"

#include <cstdlib>

namespace
{
    /** The platform's boxes, with a record of the warnings they showed. */
    struct ShownPlatformDialogs : public RecordingDialogs
    {
        // Recorded first and then shown, so the test can compare the exact words while the box
        // still comes up.
        void showWarning (const juce::String& title, const juce::String& message) override
        {
            RecordingDialogs::showWarning (title, message);
            platform.showWarning (title, message);
        }

        PlatformProjectDialogs platform;
    };

    /** The drop-down alert the application shows over its main component, once it has settled. */
    KvAlertComponent* visibleAlert (juce::Component& main)
    {
        // An alert that is still sliding is passed over, so the result stays null until it rests
        // and can serve as a wait condition.
        for (auto* child : main.getChildren())
            if (auto* alert = dynamic_cast<KvAlertComponent*> (child); alert != nullptr && alert->isVisible() && ! alert->isSliding())
                return alert;

        return nullptr;
    }

    // left and right are shares of the reference width: 0.05 and 0.55 put the centre at 0.3 of the
    // width and make the scale half of it. The sheet is centred vertically at half the height.
    VeltraEffect& addSheet (VeltraStudioAppComponent& main, const juce::String& name, int items, float left, float right)
    {
        auto* layer = new VeltraEffect (VeltraEffect::kindDesign);
        layer->setLayerManager (&main.getLayerManager());
        layer->setLayerCallback (&main);
        main.getLayerManager().addLayer (layer);
        layer->releaseRenderResults (main.workingImage(), false);

        auto design = DesignLayerTest::makeDesign (items);
        layer->applyDesign (design, VeltraSheetGeometry::buildDesignSheet (design, {}, true), true);
        layer->setLayerName (name);

        const auto size = layer->getReferenceSize();
        // Taken by reference, so the writes land in the layer itself. The corners are recomputed
        // last because they must match both the new centre and the new scale.
        auto& placement = layer->getPlacement();
        placement.center = KvPoint::at (size.x * (left + right) * 0.5f, size.y * 0.5f);
        placement.scale = KvPoint::at (size.x * (right - left), size.y * (right - left));
        placement.recomputeCorners();
        return *layer;
    }
}

TEST (SceneSheetsWindow, AFailedBridgeRebuildIsNamedInAWarningOverTheMainWindow)
{
    ::setenv ("VELTRA_NO_OPENGL", "1", 1);
    VeltraStudioApp::registerLayerClasses();

    // Declared before the window, so it is still there while the window is being destroyed.
    KvAlertNotifier notifier;
    auto* previousNotifier = VeltraUserNotifier::current();
    VeltraUserNotifier::setCurrent (&notifier);

    auto window = std::make_unique<QuorMainWindow>();
    auto& main = dynamic_cast<VeltraStudioAppComponent&> (window->getMainComponent());
    auto shown = std::make_unique<ShownPlatformDialogs>();
    // The component takes ownership in the next line; this plain pointer is kept only to read the
    // recorded warnings.
    auto* dialogs = shown.get();
    main.setDialogs (std::move (shown));

    VeltraDocument document;
    // The request's pixels are worked out from the document's millimetres, so the two sizes agree.
    const auto pixels = VeltraCanvasRule::pixelSize (document.widthMM, document.heightMM);
    ASSERT_TRUE (pixels.has_value());
    NewProjectRequest request;
    request.widthPixels = pixels->x;
    request.heightPixels = pixels->y;
    main.createBlankProject (request, document);
    window->setSize (1280, 800);
    window->setTopLeftPosition (0, 0);

    addSheet (main, "Meadow", 3, 0.05f, 0.55f);
    auto& sky = addSheet (main, "Night Sky", 2, 0.45f, 0.95f);

    // The sky's first item is so large that every boolean operation of its build fails.
    auto* item = dynamic_cast<VeltraEffect*> (sky.getSubLayers().front());
    ASSERT_NE (item, nullptr);
    // 1.0e28 still fits a float, which ends near 3.4e38, but the product of two such lengths does
    // not.
    item->getDesignItem().placement.scale = KvPoint::at (1.0e28f, 1.0e28f);
    item->getDesignItem().placement.recomputeCorners();
    main.renderRequested (false, nullptr);
    // The requested render has to end first, so that the bridges are generated from a settled
    // scene.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&main] { return ! main.isRenderPending() && ! main.isPreviewUpdatePending(); }));

    // The call returns true although one sheet fails; the failure shows in the warning.
    EXPECT_TRUE (main.generateBridges (VeltraSheetGeometry::supportModeNone));

    ASSERT_EQ (dialogs->warnings.size(), 1u);
    EXPECT_EQ (dialogs->warnings[0].title, "Bridges");
    EXPECT_EQ (dialogs->warnings[0].message,
               "These sheets kept their previous supports because they could not be rebuilt:\nNight Sky: Unable to combine sheet paths.");

    // The result is not checked here, since the alert is fetched again and asserted below.
    WidgetTest::runLoopUntil ([&main] { return visibleAlert (main) != nullptr; });
    auto* alert = visibleAlert (main);
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "projectWarning");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

    // The alert is a child of the main component, so the window's picture holds it.
    auto picture = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);

    const auto folder = juce::SystemStats::getEnvironmentVariable ("VELTRA_SHOTS_DIR", {});
    const auto file = (folder.isNotEmpty() ? juce::File (folder) : VeltraTest::freshFolder ("shots"))
                          .getChildFile ("i33-bridges-warning.png");
    // A file output stream appends to a file that exists, so an older picture has to go first.
    file.deleteFile();
    {
        // The block closes the stream, so the picture is complete before the test goes on.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }

    // The click is delivered through the message loop, which therefore has to run before the
    // window is destroyed.
    alert->getOkButton()->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (800);
    window.reset();
    VeltraUserNotifier::setCurrent (previousNotifier);
}
