/*
 * Renders preset pictures on a worker thread and passes them to the message thread through a
 * mutex-guarded block held by shared pointer. run builds one source picture and one private layer
 * stack, then for each path adds a fresh effect layer, loads the preset over it, renders, queues
 * the picture and posts a message. The message calls deliverFinished, which empties the whole
 * queue at once, so a later message may find nothing left to do. The destructor waits for the
 * worker before it marks the block dead.
 */
#include "presets/RenderPresetImagePreviewsThread.h"

#include "foundation/KvPixelRect.h"
#include "foundation/KvUtilities.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "layers/PresetFolders.h"
#include "layers/PresetRenderingLayerCallback.h"
#include "layers/StaticImageLayer.h"
#include "presets/PresetFile.h"

#include <mutex>
#include <vector>

// lock guards the other fields once the thread runs: the worker appends to results, and
// deliverFinished swaps them out.
struct RenderPresetImagePreviewsThread::Shared
{
    std::mutex lock;
    bool alive = true;
    int rendered = 0;
    std::vector<std::pair<juce::String, KvRetained<KvImageRgbaBytes>>> results;
    Delivery delivery;
    std::function<void()> deliveryFinished;
};

RenderPresetImagePreviewsThread::RenderPresetImagePreviewsThread (Inputs inputsToUse)
    : juce::Thread ({}), inputs (std::move (inputsToUse)), shared (std::make_shared<Shared>())
{
    shared->delivery = inputs.delivery;
    shared->deliveryFinished = inputs.deliveryFinished;
}

RenderPresetImagePreviewsThread::~RenderPresetImagePreviewsThread()
{
    // -1 waits without a time limit, so run has returned before the inputs it reads are destroyed.
    stopThread (-1);

    std::lock_guard<std::mutex> guard (shared->lock);
    shared->alive = false;
    shared->results.clear();
    shared->delivery = nullptr;
    shared->deliveryFinished = nullptr;
}

KvRetained<KvImageRgbaBytes> RenderPresetImagePreviewsThread::makeSource (const KvImageRgbaBytes& workingImage)
{
    // The resize works on a copy, so the caller's working image keeps its size.
    auto source = KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (workingImage));
    KvPixelRect target;
    target.left = 0.0f;
    target.top = 0.0f;
    // Right and bottom are the index of the last pixel, 299, for a side of 300.
    target.right = (float) (sourceSide - 1);
    target.bottom = (float) (sourceSide - 1);
    source->resizeToFill (target, 1);
    return source;
}

float RenderPresetImagePreviewsThread::renderScaleFor (const KvImageRgbaBytes& source)
{
    // A 300 x 300 source gives 300 / 1024, about 0.29.
    return (float) juce::jmax (source.getWidth(), source.getHeight()) / 1024.0f;
}

bool RenderPresetImagePreviewsThread::isSkipped (const juce::String& presetPath, const juce::StringArray& cachedPaths)
{
    const juce::File file (presetPath);

    // Either sign is enough: the extension, compared without case, or the name of the folder the
    // file lies in, compared exactly.
    if (file.getFileExtension().equalsIgnoreCase (PresetFolders::layerPresetExtension)
        || file.getParentDirectory().getFileName() == PresetFolders::layerPresetsName)
        return true;

    // true ignores case, so a cached path spelled with other capitals still counts.
    return cachedPaths.contains (presetPath, true);
}

int RenderPresetImagePreviewsThread::getRenderedCount() const
{
    std::lock_guard<std::mutex> guard (shared->lock);
    return shared->rendered;
}

int RenderPresetImagePreviewsThread::deliverFinished()
{
    std::vector<std::pair<juce::String, KvRetained<KvImageRgbaBytes>>> finished;
    Delivery delivery;
    std::function<void()> after;

    {
        // The lock covers only the swap and the copies. The delivery runs after it is released, so
        // the worker can go on queuing, and a delivery may call getRenderedCount without blocking
        // on the same non-recursive mutex.
        std::lock_guard<std::mutex> guard (shared->lock);

        if (! shared->alive)
            return 0;

        finished.swap (shared->results);
        delivery = shared->delivery;
        after = shared->deliveryFinished;
    }

    // The pictures belong to the local list and are let go when the method returns.
    for (auto& [path, picture] : finished)
        if (delivery)
            delivery (path, picture.get());

    // Runs once for a batch, however many pictures it held, and not for an empty one.
    if (after && ! finished.empty())
        after();

    return (int) finished.size();
}

void RenderPresetImagePreviewsThread::run()
{
    markTotalStart();

    if (! inputs.workingImage || inputs.effectLayerPrototype == nullptr
        || inputs.workingImage->getWidth() <= 0 || inputs.workingImage->getHeight() <= 0)
        return;

    auto source = makeSource (*inputs.workingImage);
    PresetRenderingLayerCallback renderingCallback (source.get(), renderScaleFor (*source));

    // The private stack never hears of the main component.
    LayerManager manager;
    manager.setCallback (&renderingCallback);

    LayerIoOptions options;
    options.presetPreview = true;

    for (const auto& path : inputs.presetPaths)
    {
        if (threadShouldExit())
            break;

        if (isSkipped (path, inputs.cachedPaths))
            continue;

        // Puts the source picture at the bottom of the stack when the front layer is not a static
        // image, as in the first pass; otherwise the layer already there is used again.
        if (manager.getNumLayers() == 0 || dynamic_cast<StaticImageLayer*> (manager.getLayers().front()) == nullptr)
        {
            auto* sourceLayer = new StaticImageLayer();
            sourceLayer->setSourceImage (source.get());
            sourceLayer->setLayerManager (&manager);
            sourceLayer->setLayerCallback (&renderingCallback);
            manager.addLayer (sourceLayer);
        }

        // A new layer for each preset keeps the settings of the previous one out of this picture.
        auto layer = inputs.effectLayerPrototype->createInstance();

        if (layer == nullptr)
            break;

        layer->settingsApplied();
        layer->setLayerManager (&manager);
        layer->setLayerCallback (&renderingCallback);
        // release ends the unique_ptr's ownership, so leaving the scope does not delete a layer
        // the stack still holds.
        auto* added = layer.release();
        manager.addLayer (added);
        manager.selectLayer (added, true);
        added->setNeedsRender (true);

        // An unreadable preset still gets a picture of the default effect.
        const auto contents = PresetFile::read (juce::File (path), false);

        // A file that was read but holds no properties is treated like an unreadable one.
        if (contents.wasRead() && const_cast<KvPropertySet&> (contents.set).getAllProperties().size() > 0)
            manager.loadDocument (contents.set, &renderingCallback, options, true);

        LayerRenderContext context;
        context.scale = renderingCallback.renderScale();
        context.presetPreview = true;
        manager.setPendingRenderContext (context);
        auto picture = KvRetained<KvImageRgbaBytes>::adopt (manager.render (nullptr, false, true));

        manager.removeAllLayers (false, true);
        markTotalStart();

        {
            // The picture is queued before the message is posted, so the message finds it.
            std::lock_guard<std::mutex> guard (shared->lock);
            shared->results.emplace_back (path, std::move (picture));
            ++shared->rendered;
        }

        if (threadShouldExit())
            break;

        std::weak_ptr<Shared> weak (shared);
        auto* self = this;

        juce::MessageManager::callAsync ([weak, self]
        {
            // The shared state outlives the thread only while a message is in flight;
            // once the thread is gone its pictures are not delivered.
            if (auto state = weak.lock())
            {
                bool alive;
                {
                    // Released again before deliverFinished, which locks the same mutex.
                    std::lock_guard<std::mutex> guard (state->lock);
                    alive = state->alive;
                }

                if (alive)
                    self->deliverFinished();
            }
        });
    }

    manager.removeAllLayers (true, true);
}
