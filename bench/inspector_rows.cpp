// Cost of the layers panel: building every row of a stack, and one drag that carries the
// top row to the bottom of the column (the arranging of rows and of the stack that each
// drag step does), for stacks of 10, 100 and 1,000 layers. Both should grow with the rows.

#include "inspector/LayerController.h"
#include "inspector/LayerItem.h"
#include "layers/LayerManager.h"
#include "layers/StaticImageLayer.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    struct Panel
    {
        explicit Panel (int layerCount)
        {
            manager.addLayer (new StaticImageLayer());

            for (int i = 0; i < layerCount; ++i)
            {
                auto* layer = new Layer();
                layer->setLayerName ("Layer " + juce::String (i));
                manager.addLayer (layer);
            }

            panel.setBounds (0, 0, 256, 600);
            panel.setLayerManager (&manager);
            panel.updateComponent();
        }

        LayerManager manager;
        LayerController panel;
    };

    void rebuildRows (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        Panel fixture (count);

        for (auto _ : state)
            fixture.panel.rebuildRows();

        state.counters["per row"] = benchmark::Counter ((double) state.iterations() * count,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    void dragTopRowToTheBottom (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        Panel fixture (count);

        for (auto _ : state)
        {
            auto& panel = fixture.panel;
            auto* top = panel.getRows().back();

            // Step by step, as the pointer passes each row on its way down.
            for (int target = count - 2; target >= 0; target -= juce::jmax (1, count / 10))
                panel.arrangeRowsForDrag (target, { top }, top);

            panel.arrangeRowsForDrag (0, { top }, top);
            state.PauseTiming();
            panel.rebuildRows();
            state.ResumeTiming();
        }

        state.counters["per row"] = benchmark::Counter ((double) state.iterations() * count,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

BENCHMARK (rebuildRows)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (dragTopRowToTheBottom)->Arg (10)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN_WITH_GUI()
