/*
 * Checks that performing the pen-gesture command on the app calls the pen-gesture hook of the
 * selected layer, and leaves the layer alone while nothing is selected.
 */
#include "app/ProjectTestSupport.h"

#include "layers/Layer.h"
#include "layers/LayerManager.h"

namespace
{
    /** A layer that counts the calls of its pen-gesture hook. */
    struct GestureCountingLayer : public Layer
    {
        void penGesture() override    { ++gestures; }
        int gestures = 0;
    };
}

using PenGestureCommand = ProjectTest;

TEST_F (PenGestureCommand, ReachesTheSelectedLayersHook)
{
    newProject();
    auto* layer = new GestureCountingLayer();
    app->getLayerManager().addLayer (layer);

    const juce::ApplicationCommandTarget::InvocationInfo gesture (GenericAppComponent::penGestureCommand);
    // Clears any selection left by adding the layer, since the zero count below depends on there
    // being none.
    app->getLayerManager().deselectLayers (nullptr, true);
    ASSERT_TRUE (app->perform (gesture));
    EXPECT_EQ (layer->gestures, 0) << "no layer is selected";

    app->getLayerManager().selectLayer (layer, true);
    ASSERT_TRUE (app->perform (gesture));
    EXPECT_EQ (layer->gestures, 1);
}
