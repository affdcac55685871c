// Cost of the layer stack: rendering a preview-sized stack after its bottom layer changed
// against rendering it unchanged (every layer hands back its cached image), and saving and
// loading a stack in the undo form (nested sets) against the file form (XML text), and
// loading a large file that claims the most layers a stack may hold.

#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvPropertySet.h"
#include "layers/LayerManager.h"
#include "layers/LayerRegistry.h"
#include "layers/StaticImageLayer.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

// At namespace scope: stored class names come from the run-time type name.
class BenchFillLayer : public Layer
{
public:
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<BenchFillLayer>(); }

    void render (LayerRenderContext& context) override
    {
        Layer::render (context);

        if (workImage && context.composite != nullptr)
        {
            workImage->copyPixelsFrom (*context.composite);
            workImage->fillRect ({ 0.0f, 0.0f, 63.0f, 63.0f }, 0xff0000ffu);
        }
    }
};

namespace
{
    constexpr int width = 2200;
    constexpr int height = 1650;

    struct Stack
    {
        explicit Stack (int layerCount)
        {
            picture->fill (0xffffffffu);
            auto source = std::make_unique<StaticImageLayer>();
            source->setSourceImage (picture.get());
            manager.addLayer (source.release());

            for (int i = 0; i < layerCount; ++i)
            {
                auto* layer = new BenchFillLayer();
                layer->setLayerName ("Layer " + juce::String (i));
                manager.addLayer (layer);
            }
        }

        KvRetained<KvImageRgbaBytes> picture = KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (width, height));
        LayerManager manager;
    };

    void renderAfterBottomLayerChanged (benchmark::State& state)
    {
        Stack stack ((int) state.range (0));

        for (auto _ : state)
        {
            stack.manager.getLayers()[1]->changed (nullptr);
            benchmark::DoNotOptimize (stack.manager.render (nullptr, false, false));
        }
    }

    void renderUnchanged (benchmark::State& state)
    {
        Stack stack ((int) state.range (0));
        stack.manager.render (nullptr, false, false);

        for (auto _ : state)
            benchmark::DoNotOptimize (stack.manager.render (nullptr, false, false));
    }

    void saveAndLoad (benchmark::State& state, bool undoForm)
    {
        static const bool registered = [] { registerLayerPrototype (new BenchFillLayer()); return true; }();
        juce::ignoreUnused (registered);

        Stack stack ((int) state.range (0));
        LayerIoOptions options;
        options.undoSnapshot = undoForm;

        for (auto _ : state)
        {
            KvPropertySet saved;
            stack.manager.saveDocument (saved, options);
            stack.manager.loadDocument (saved, nullptr, options, false);
        }
    }

    /** A file-form set of many entries claiming the most layers a stack may load, each
        with a known class and a dictionary that is not XML, so every layer is dropped. */
    void loadClaimedStack (benchmark::State& state)
    {
        static const bool registered = [] { registerLayerPrototype (new BenchFillLayer()); return true; }();
        juce::ignoreUnused (registered);

        const auto entryCount = (int) state.range (0);
        const auto layerCount = juce::jmin (entryCount / 2, LayerManager::maxStoredLayers);

        // Written as the plain binary form, whose reader stores new names without a search.
        juce::MemoryOutputStream plain;
        plain.writeInt (entryCount + 1);
        plain.writeString ("LayerCount");
        plain.writeString (juce::String (layerCount));

        for (int i = 0; i < entryCount; ++i)
        {
            const auto layer = juce::String (i / 2 + 1);
            plain.writeString ((i % 2 == 0 ? "ClassName" : "EffectDictionary") + layer);
            plain.writeString (i % 2 == 0 ? "BenchFillLayer" : "not XML");
        }

        KvPropertySet claims;
        juce::MemoryInputStream in (plain.getData(), plain.getDataSize(), false);
        claims.readFromStream (in);

        Stack stack (0);

        for (auto _ : state)
            stack.manager.loadDocument (claims, nullptr, {}, false);
    }

    void saveAndLoadUndoForm (benchmark::State& state) { saveAndLoad (state, true); }
    void saveAndLoadFileForm (benchmark::State& state) { saveAndLoad (state, false); }
}

BENCHMARK (renderAfterBottomLayerChanged)->Arg (1)->Arg (4)->Arg (16)->Unit (benchmark::kMillisecond);
BENCHMARK (renderUnchanged)->Arg (1)->Arg (4)->Arg (16)->Unit (benchmark::kMicrosecond);
BENCHMARK (saveAndLoadUndoForm)->Arg (10)->Arg (100)->Unit (benchmark::kMicrosecond);
BENCHMARK (saveAndLoadFileForm)->Arg (10)->Arg (100)->Unit (benchmark::kMicrosecond);
BENCHMARK (loadClaimedStack)->ArgName ("entries")->Arg (1000)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN_WITH_GUI()
