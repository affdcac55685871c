#pragma once

#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvSmartPtr.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class Layer;

/**
    Renders a picture of every effect preset of the preset bar that has none yet: each
    preset is applied to a 300 x 300 copy of the document with a private layer stack,
    off screen, and the pictures are handed to the message thread one by one.

    Everything the thread reads of the main component (the working image, a new layer of
    the class of its first effect layer, the list's paths and cached pictures) is taken
    on the message thread when it is created, so the visible stack can change while it
    runs. A posted picture whose thread was deleted before it arrived is dropped.
*/
class RenderPresetImagePreviewsThread : public juce::Thread
{
public:
    /** Receives one picture on the message thread; the thread deletes it afterwards. */
    using Delivery = std::function<void (const juce::String& presetPath, KvImageRgbaBytes* picture)>;

    struct Inputs
    {
        KvRetained<KvImageRgbaBytes> workingImage;
        std::unique_ptr<Layer> effectLayerPrototype;    // of the class of the first effect layer
        juce::StringArray presetPaths;
        juce::StringArray cachedPaths;                  // presets that have a rendered picture
        Delivery delivery;
        std::function<void()> deliveryFinished;         // after each message, e.g. a repaint
    };

    explicit RenderPresetImagePreviewsThread (Inputs inputs);

    /** Asks the thread to stop and waits for it; undelivered pictures are dropped. */
    ~RenderPresetImagePreviewsThread() override;

    void run() override;

    /** The 300 x 300 source cut from the middle of a working image. */
    static KvRetained<KvImageRgbaBytes> makeSource (const KvImageRgbaBytes& workingImage);

    /** max (width, height) of the source over 1024. */
    static float renderScaleFor (const KvImageRgbaBytes& source);

    /** Layer presets and presets that already have a picture get none here. */
    static bool isSkipped (const juce::String& presetPath, const juce::StringArray& cachedPaths);

    /** Hands every finished picture to the delivery; on the message thread. */
    int deliverFinished();

    /** How many pictures this thread has rendered so far. */
    int getRenderedCount() const;

    static constexpr int sourceSide = 300;

private:
    struct Shared;

    Inputs inputs;
    std::shared_ptr<Shared> shared;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderPresetImagePreviewsThread)
};
