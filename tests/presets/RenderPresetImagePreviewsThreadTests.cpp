/*
 * Runs the preview thread on real preset files and checks which ones get a picture, in what order
 * and with what colour. A test layer fills its picture with one colour, so one pixel tells which
 * preset was rendered, and it calls back to the main side during each render so that a leak would
 * be counted. Presets are written through the layer manager, handed to the thread by path, and
 * come back through the delivery callback. Deliveries arrive by way of the message loop, so the
 * tests must run that loop before they look at the results.
 */
#include "PresetListTestSupport.h"

#include "layers/LayerCallback.h"
#include "layers/LayerManager.h"
#include "layers/LayerManagerCallback.h"
#include "layers/LayerRegistry.h"
#include "foundation/KvPixelMath.h"
#include "layers/StaticImageLayer.h"
#include "presets/PresetFile.h"
#include "presets/RenderPresetImagePreviewsThread.h"
#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
    std::atomic<int> renders { 0 };

    /** An effect that fills the picture with its colour and, while rendering, asks for
        everything a visible layer would: a render, a repaint and an undo step. */
    class TintTestLayer : public Layer
    {
    public:
        // A new instance starts with the default colour, not with this one's, so a preset's colour
        // gets in only through loadSettings().
        std::unique_ptr<Layer> createInstance() const override { return std::make_unique<TintTestLayer>(); }
        juce::String getName() const override { return "Tint"; }

        void render (LayerRenderContext& context) override
        {
            Layer::render (context);
            ++renders;
            lastScale = context.scale;

            // Whatever callback the rendered layer still holds gets called here, and MainSide
            // would count it. The null check lets a layer without one render normally.
            if (auto* callback = getLayerCallback())
            {
                callback->cacheUndo();
                callback->repaintDocumentView();
            }

            if (auto* manager = getLayerManager(); manager != nullptr && manager->getCallback() != nullptr)
                manager->getCallback()->renderRequested (false, nullptr);

            if (workImage && context.composite != nullptr)
            {
                // The fill that follows covers the copied pixels, so the whole picture has one
                // colour and a single pixel is enough to identify it.
                workImage->copyPixelsFrom (*context.composite);
                workImage->fill (colour);
            }
        }

        void saveSettings (KvPropertySet& set, const LayerIoOptions& options) const override
        {
            Layer::saveSettings (set, options);
            // Widening the unsigned value to 64 bits keeps it positive, so 0xff0000ff is written
            // as ff0000ff and getHexValue64() reads the same number back.
            set.setString ("tint", juce::String::toHexString ((juce::int64) colour));
        }

        void loadSettings (const KvPropertySet& set, const LayerIoOptions& options) override
        {
            Layer::loadSettings (set, options);
            // The fallback is the same grey as the member's initial value, so a preset without a
            // tint looks like an untouched layer.
            colour = (std::uint32_t) set.getValue ("tint", "ff808080").getHexValue64();
        }

        std::uint32_t colour = 0xff808080u;
        float lastScale = 0.0f;
    };

    /** The main component's side: counts everything that reaches it. */
    struct MainSide : LayerCallback, LayerManagerCallback
    {
        void cacheUndo() override                                       { ++calls; }
        void repaintDocumentView() override                             { ++calls; }
        void renderRequested (bool, const KvPixelRect*) override        { ++calls; }
        // Atomic because a stray call could come from the render thread while the test reads the
        // count on its own.
        std::atomic<int> calls { 0 };
    };

    // Both the helper that writes presets and the one that builds the thread's inputs call this,
    // so the order of tests does not matter. The static flag keeps it to one registration per
    // process.
    void registerTint()
    {
        static bool done = false;
        if (! done)
            registerLayerPrototype (new TintTestLayer());
        done = true;
    }

    /** The stack [source, tint] saved in the file form. */
    KvPropertySet stackWithTint (std::uint32_t colour)
    {
        registerTint();
        KvImageRgbaBytes picture (8, 8);
        LayerManager manager;
        auto* source = new StaticImageLayer();
        source->setSourceImage (&picture);
        manager.addLayer (source);
        auto* tint = new TintTestLayer();
        // Must be set before saveDocument(), which writes the colour into the set.
        tint->colour = colour;
        manager.addLayer (tint);

        KvPropertySet set;
        LayerIoOptions options;
        options.presetFile = true;
        manager.saveDocument (set, options);
        return set;
    }

    // Expects an empty string from save(), which stands for success. The check is an EXPECT
    // because gtest's ASSERT macros cannot be used in a function that returns a value.
    juce::File writeVer3 (const juce::File& folder, const juce::String& name, std::uint32_t colour)
    {
        PresetFile::SaveRequest request;
        request.folder = folder;
        request.name = name;
        request.payload = stackWithTint (colour);
        EXPECT_EQ (PresetFile::save (request), juce::String());
        return PresetFile::fileFor (folder, name, false);
    }

    struct Delivered
    {
        juce::StringArray paths;
        std::vector<std::uint32_t> centres;
        int finishedCalls = 0;
    };

    // The callbacks keep a reference to the Delivered object and the prototype a pointer to the
    // MainSide, so both must outlive the thread. The tests declare them before it for that reason.
    RenderPresetImagePreviewsThread::Inputs inputsFor (const juce::StringArray& paths, const juce::StringArray& cached,
                                                       Delivered& delivered, MainSide& main, int width = 400, int height = 200)
    {
        registerTint();
        RenderPresetImagePreviewsThread::Inputs inputs;
        inputs.workingImage = KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (width, height));
        // Opaque white matches none of the tints used, so a tint found in a delivered picture must
        // come from the test layer.
        inputs.workingImage->fill (KvPixelMath::makeWord (255, 255, 255, 255));

        auto prototype = std::make_unique<TintTestLayer>();
        // Gives the prototype a live path to the main side. Without it, a count of zero calls
        // would prove nothing.
        prototype->setLayerCallback (&main);
        inputs.effectLayerPrototype = std::move (prototype);
        inputs.presetPaths = paths;
        inputs.cachedPaths = cached;
        inputs.delivery = [&delivered] (const juce::String& path, KvImageRgbaBytes* picture)
        {
            delivered.paths.add (path);
            // Byte offset of the centre pixel at 4 bytes per pixel. For a 300 x 300 picture that
            // is (150 * 300 + 150) * 4 = 180600.
            const auto* p = picture->getPixels() + ((size_t) (picture->getHeight() / 2) * (size_t) picture->getWidth()
                                                    + (size_t) picture->getWidth() / 2) * 4;
            // Only the pixel's value is kept, so nothing here depends on the picture after the
            // callback returns.
            delivered.centres.push_back (KvPixelMath::readWord (p));
        };
        inputs.deliveryFinished = [&delivered] { ++delivered.finishedCalls; };
        return inputs;
    }
}

TEST (RenderPresetImagePreviewsThread, TheSourceIsTheMiddleSquareAtAScaleOf300Over1024)
{
    KvImageRgbaBytes working (1000, 500);
    working.fill (KvPixelMath::makeWord (255, 255, 0, 0));
    KvPixelRect middle;
    // The middle square of a 1000 x 500 picture is 500 wide and starts at (1000 - 500) / 2 = 250.
    // Right and bottom name the last column and row, 749 and 499.
    middle.left = 250.0f; middle.top = 0.0f; middle.right = 749.0f; middle.bottom = 499.0f;
    working.fillRect (middle, KvPixelMath::makeWord (255, 0, 255, 0));

    const auto source = RenderPresetImagePreviewsThread::makeSource (working);
    ASSERT_EQ (source->getWidth(), 300);
    ASSERT_EQ (source->getHeight(), 300);
    // 300 / 1024 = 0.29296875.
    EXPECT_FLOAT_EQ (RenderPresetImagePreviewsThread::renderScaleFor (*source), 0.29296875f);

    // Every pixel comes from the green middle (edge pixels may blend a little).
    for (int y = 0; y < 300; y += 37)
        for (int x : { 2, 150, 297 })
        {
            // In these pixels p[1] is red and p[2] is green, so anything taken from the red sides
            // would raise p[1] and lower p[2].
            const auto* p = source->getPixels() + ((size_t) y * 300 + (size_t) x) * 4;
            EXPECT_LT (p[1], 40) << x << "," << y;
            EXPECT_GT (p[2], 215) << x << "," << y;
        }
}

TEST (RenderPresetImagePreviewsThread, LayerPresetsAndCachedPresetsAreSkipped)
{
    // The rows show that the extension and the cached paths are compared without regard to case,
    // while the folder name Layer_Presets must match exactly.
    struct Case { const char* path; bool skipped; };
    const Case cases[] = {
        { "/p/EffectPresets/Wood/Oak.pre",      false },
        { "/p/EffectPresets/Wood/Oak.prel",     true },
        { "/p/EffectPresets/Wood/Oak.PREL",     true },
        { "/p/Layer_Presets/Bark.pre",          true },
        { "/p/layer_presets/Bark.pre",          false },
        { "/p/EffectPresets/Wood/Cached.pre",   true },
        { "/p/EffectPresets/Wood/CACHED.PRE",   true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (RenderPresetImagePreviewsThread::isSkipped (c.path, { "/p/EffectPresets/Wood/cached.pre" }), c.skipped) << c.path;
}

TEST (RenderPresetImagePreviewsThread, RendersOnlyPresetsWithoutAPictureAndNothingReachesTheMainSide)
{
    const auto folder = VeltraTest::freshFolder ("PreviewRender");
    const auto blueWord = KvPixelMath::makeWord (255, 0, 0, 255);
    const auto redWord = KvPixelMath::makeWord (255, 255, 0, 0);
    const auto blue = writeVer3 (folder, "Blue", blueWord);
    const auto cached = writeVer3 (folder, "Cached", KvPixelMath::makeWord (255, 0, 255, 0));
    const auto layerPreset = folder.getChildFile ("Layer.prel");
    // The copy has the content of a valid preset, so only its extension can be the reason it is
    // skipped.
    cached.copyFileTo (layerPreset);

    // The plain XML form of older versions.
    const auto xml = folder.getChildFile ("Old.pre");
    xml.replaceWithText (stackWithTint (redWord).createXml()->toString());

    // Garbage still gets a picture of the default effect.
    const auto garbage = folder.getChildFile ("Garbage.pre");
    garbage.replaceWithText ("GIF89a not a preset");

    Delivered delivered;
    MainSide main;
    const juce::StringArray paths { blue.getFullPathName(), cached.getFullPathName(), layerPreset.getFullPathName(),
                                    xml.getFullPathName(), garbage.getFullPathName() };
    // Of the five paths one is cached and one is a layer preset, which leaves three to render.
    RenderPresetImagePreviewsThread thread (inputsFor (paths, { cached.getFullPathName() }, delivered, main));
    thread.startThread();

    // Blocking on the thread alone would deliver nothing, so the loop runs until the third picture
    // has arrived or 20 seconds have passed.
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return delivered.paths.size() == 3; }, 20000));
    // The third picture can arrive while the thread is still finishing. Joining it first makes the
    // counts below final, and the next line then handles its last messages.
    thread.waitForThreadToExit (-1);
    ASSERT_TRUE (WidgetTest::runPostedMessages()) << "what the thread posted never arrived";

    const juce::StringArray expected { blue.getFullPathName(), xml.getFullPathName(), garbage.getFullPathName() };
    // Pictures must arrive in the order of the given paths, with the skipped ones left out.
    EXPECT_EQ (delivered.paths, expected);
    ASSERT_EQ (delivered.centres.size(), 3u);
    EXPECT_EQ (delivered.centres[0], blueWord);
    EXPECT_EQ (delivered.centres[1], redWord);
    EXPECT_EQ (delivered.centres[2], TintTestLayer().colour);
    EXPECT_GE (delivered.finishedCalls, 1);
    EXPECT_EQ (thread.getRenderedCount(), 3);
    // Every render of the test layer tries to reach its callbacks, so zero means the rendered
    // layers were cut off from the main side.
    EXPECT_EQ (main.calls.load(), 0);
}

TEST (RenderPresetImagePreviewsThread, AReplacedThreadDeliversNothing)
{
    const auto folder = VeltraTest::freshFolder ("PreviewReplace");
    juce::StringArray paths;
    for (int i = 0; i < 6; ++i)
        paths.add (writeVer3 (folder, "P" + juce::String (i), KvPixelMath::makeWord (255, 0, 0, 255)).getFullPathName());

    // Two separate records tell the threads apart: whatever lands in the first came from the
    // thread that was replaced.
    Delivered first, second;
    MainSide main;
    auto thread = std::make_unique<RenderPresetImagePreviewsThread> (inputsFor (paths, {}, first, main));
    thread->startThread();

    // Let it post at least one message, then replace it before the loop delivers.
    while (thread->getRenderedCount() == 0)
        juce::Thread::sleep (1);

    // The new object is built first, and the assignment then destroys the old thread. The message
    // loop does not run in between, so anything the old thread posted is still waiting at that
    // point.
    thread = std::make_unique<RenderPresetImagePreviewsThread> (inputsFor ({ paths[0] }, {}, second, main));
    thread->startThread();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return second.paths.size() == 1; }, 20000));
    // Gives late messages of the first thread another 50 ms to show up before its record is
    // checked.
    WidgetTest::runLoop (50);

    EXPECT_TRUE (first.paths.isEmpty());
    EXPECT_EQ (second.paths, juce::StringArray (paths[0]));
}

TEST (RenderPresetImagePreviewsThread, NothingIsRenderedWithoutAnEffectLayerOrAPicture)
{
    Delivered delivered;
    MainSide main;
    auto inputs = inputsFor ({ "/nowhere/A.pre" }, {}, delivered, main);
    inputs.effectLayerPrototype.reset();
    RenderPresetImagePreviewsThread withoutLayer (std::move (inputs));
    withoutLayer.startThread();
    // Once the thread has ended it can post nothing more, so the single run of the queue below
    // covers everything it sent.
    withoutLayer.waitForThreadToExit (-1);

    auto noPicture = inputsFor ({ "/nowhere/A.pre" }, {}, delivered, main);
    // Here the layer is present and only the picture is missing, so each of the two conditions is
    // tested on its own.
    noPicture.workingImage = {};
    RenderPresetImagePreviewsThread withoutPicture (std::move (noPicture));
    withoutPicture.startThread();
    withoutPicture.waitForThreadToExit (-1);

    ASSERT_TRUE (WidgetTest::runPostedMessages()) << "what the threads posted never arrived";
    // Neither count can be negative, so a sum of 0 means that both are 0.
    EXPECT_EQ (withoutLayer.getRenderedCount() + withoutPicture.getRenderedCount(), 0);
    EXPECT_TRUE (delivered.paths.isEmpty());
}
