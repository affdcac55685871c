#pragma once

#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvPropertySet.h"
#include "layers/Layer.h"
#include "layers/LayerCallback.h"
#include "layers/LayerHost.h"
#include "layers/LayerManager.h"
#include "layers/LayerManagerCallback.h"
#include "layers/StaticImageLayer.h"
#include "layers/SubLayer.h"

#include <memory>
#include <vector>

// The layer classes below live at namespace scope on purpose: the stored class
// name is taken from the run-time type name, as for the product's own layers.

/** Copies the composite below and fills the render rectangle with its colour. */
class PaintTestLayer : public Layer
{
public:
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<PaintTestLayer>(); }
    juce::String getName() const override { return "Paint"; }

    void render (LayerRenderContext& context) override;

    void saveSettings (KvPropertySet& set, const LayerIoOptions& options) const override;
    void loadSettings (const KvPropertySet& set, const LayerIoOptions& options) override;

    std::uint32_t colour = 0xff0000ffu;     // opaque red as a pixel word
    bool paintsOwnArea = false;             // fill ownArea instead of the render rectangle
    KvPixelRect ownArea {};
    int renderCount = 0;
    int workImagesInStack = 0;              // work images held across the stack while this one rendered
    KvPixelRect lastRect {};
    LayerRenderContext lastContext {};
    LayerIoOptions lastLoadOptions {};
    LayerCallback* callbackSeenOnLoad = nullptr;
    LayerManager* managerSeenOnLoad = nullptr;
    bool background = false;

    bool isBackground() const override { return background; }
    bool acceptsAfterSubLayer (const Layer*) const override { return true; }
    bool acceptsBeforeSubLayer (const Layer*) const override { return false; }
};

/** A sub-layer of a chosen kind that records what reaches it. */
class KindTestSubLayer : public SubLayer
{
public:
    explicit KindTestSubLayer (int kindToUse = subLayerAfter) : kind (kindToUse) {}

    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<KindTestSubLayer> (kind); }
    int subLayerKind() const override { return kind; }

    void applyGroupPlacementChange (const KvPlacement& newPlacement, const KvPlacement&) override
    {
        followedCentres.push_back (newPlacement.center.x);
    }

    void imageSwapStarted (KvImageRgbaBytes* oldImage, KvImageRgbaBytes* newImage) override
    {
        events.push_back ("started");
        Layer::imageSwapStarted (oldImage, newImage);
    }

    void imageSwapEnded (KvImageRgbaBytes* oldImage, KvImageRgbaBytes* newImage) override
    {
        events.push_back ("ended");
        Layer::imageSwapEnded (oldImage, newImage);
    }

    void saveSettings (KvPropertySet& set, const LayerIoOptions& options) const override
    {
        Layer::saveSettings (set, options);
        set.setInt ("kind", kind);
    }

    void loadSettings (const KvPropertySet& set, const LayerIoOptions& options) override
    {
        Layer::loadSettings (set, options);
        kind = set.getIntValue ("kind", subLayerAfter);
    }

    bool acceptsAfterSubLayer (const Layer*) const override { return true; }
    bool acceptsBeforeSubLayer (const Layer*) const override { return true; }

    int kind;
    std::vector<float> followedCentres;
    std::vector<juce::String> events;
};

/** A top-level layer whose result does not depend on the layers below. */
class IndependentTestLayer : public Layer
{
public:
    IndependentTestLayer() { setDependsOnLayersBelow (false); }
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<IndependentTestLayer>(); }
};

//==============================================================================
struct RecordingManagerCallback : public LayerManagerCallback
{
    struct Request
    {
        bool flag;
        bool hasRect;
        KvPixelRect rect;
    };

    void renderRequested (bool flag, const KvPixelRect* rect) override
    {
        requests.push_back ({ flag, rect != nullptr, rect != nullptr ? *rect : KvPixelRect {} });
    }

    float renderScale() override { return scale; }
    void selectionChanged() override { ++selectionChanges; }

    std::vector<Request> requests;
    int selectionChanges = 0;
    float scale = 1.0f;
};

struct FakeLayerCallback : public LayerCallback
{
    KvImageRgbaBytes* workingImage() override { return working; }
    KvImageRgbaBytes* working = nullptr;
};

/** Stands in for the main component and the widget set. */
struct FakeLayerHost : public LayerHost
{
    FakeLayerHost() { LayerHost::setCurrent (this); }
    ~FakeLayerHost() override { LayerHost::setCurrent (nullptr); }

    int maximumLayerCount() override { return layerLimit; }

    std::unique_ptr<juce::Component> createControlsContainer() override
    {
        ++containersMade;
        return std::make_unique<juce::Component> ("container");
    }

    std::unique_ptr<juce::Component> createTab (int kind, bool styleFlag) override
    {
        tabArguments.push_back ({ kind, styleFlag });
        return std::make_unique<juce::Component>();
    }

    void updateTab (juce::Component& tab) override { updatedTabs.push_back (tab.getName()); }

    LayerItem* createLayerItem (Layer&, bool hideVisibilityButton) override
    {
        rowsRequested.push_back (hideVisibilityButton);
        return nullptr;
    }

    int layerLimit = -1;
    int containersMade = 0;
    std::vector<std::pair<int, bool>> tabArguments;
    std::vector<juce::String> updatedTabs;
    std::vector<bool> rowsRequested;
};

//==============================================================================
namespace LayerTest
{
    /** Gives a reference to an image back. */
    struct ReleaseImage
    {
        void operator() (KvImageRgbaBytes* image) const { if (image != nullptr) image->release(); }
    };

    using HeldImage = std::unique_ptr<KvImageRgbaBytes, ReleaseImage>;

    /** A picture of one colour. */
    HeldImage makePicture (int width, int height, std::uint32_t word);

    /** A manager over a source image layer showing the picture. */
    std::unique_ptr<LayerManager> makeManager (KvImageRgbaBytes& picture, LayerManagerCallback* callback = nullptr);

    /** Registers the test layer classes in the process-wide registry once. */
    void registerTestLayers();
}
