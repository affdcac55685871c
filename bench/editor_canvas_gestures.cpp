// Cost of the Sheet Editor's pointer gestures on designs of 3, 30 and 256 items: a group
// move of every item (the press's hit test, the box capture and one mapping per item and
// step) and a marquee across the whole sheet. Both should grow with the items.

#include "editor/VeltraDesignEditor.h"
#include "editor/VeltraDesignEditorCanvas.h"

#include "BenchSupport.h"
#include "EditorBenchSupport.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    // Builds a pointer event by hand, with no modifier flags and the same moment for the press and
    // the event. The last argument marks the event as dragged once the point differs from the
    // press point, so a press passes the same point twice and a drag step passes two different
    // ones.
    juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> at, juce::Point<float> down)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, now, down, now, 1, at != down };
    }

    struct Editor
    {
        explicit Editor (int count)
        {
            // A component starts with no size, so the size is set before view() asks the canvas
            // for its sheet rectangle.
            editor.setSize (1200, 800);
            editor.openDesign (VeltraBench::gridDesign (count, 0.5f), 0, {}, {}, nullptr, {}, false, {}, false);
        }

        // Maps fractions of the sheet to canvas points: (0, 0) is the top left corner and (1, 1)
        // the bottom right. With the sheet at x = 100 and 800 wide, fx = 0.25 gives 300 and fx =
        // -0.01 gives 92, just outside.
        juce::Point<float> view (float fx, float fy) const
        {
            const auto r = editor.canvas->sheetRect();
            return { r.getX() + fx * r.getWidth(), r.getY() + fy * r.getHeight() };
        }

        VeltraDesignEditor editor { [] (const VeltraDesign&, const VeltraSheetResult&) {}, [] {} };
    };

    void groupMove (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        Editor e (count);
        auto& canvas = *e.editor.canvas;
        const auto& first = e.editor.design.items.front().placement.center;
        // Worked out once as a copy, so each round presses the same point. That point hits the
        // first item only while the items are back in place when a round starts, hence the history
        // step that ends the loop.
        const auto from = e.view (first.x, first.y);

        for (auto _ : state)
        {
            // Nothing pauses the timer here, so gathering the ids, selecting and stepping back are
            // all part of the figure.
            juce::StringArray all;
            for (const auto& item : e.editor.design.items)
                all.add (item.id);
            e.editor.selectItemsById (all);

            canvas.mouseDown (eventAt (canvas, from, from));
            // Five steps of one pixel each; the release below repeats the last position, five
            // pixels to the right.
            for (int step = 1; step <= 5; ++step)
                canvas.mouseDrag (eventAt (canvas, from + juce::Point<float> ((float) step, 0.0f), from));
            canvas.mouseUp (eventAt (canvas, from + juce::Point<float> (5.0f, 0.0f), from));
            e.editor.stepHistory (-1);
        }

        // Seconds divided by the count in millionths give microseconds per item; 256 items are
        // passed as 0.000256.
        state.counters["us_per_item"] = VeltraBench::perUnit ((double) count * 1.0e-6);
    }

    void marquee (benchmark::State& state)
    {
        const auto count = (int) state.range (0);
        Editor e (count);
        auto& canvas = *e.editor.canvas;
        // Both corners lie one percent beyond the sheet, so the press starts off the sheet and the
        // box encloses all of it.
        const auto from = e.view (-0.01f, -0.01f), to = e.view (1.01f, 1.01f);

        for (auto _ : state)
        {
            // Drops what the previous round selected, so that each marquee starts from an empty
            // selection.
            e.editor.selectItemsById ({});
            canvas.mouseDown (eventAt (canvas, from, from));
            canvas.mouseDrag (eventAt (canvas, to, from));
            canvas.mouseUp (eventAt (canvas, to, from));
        }

        state.counters["us_per_item"] = VeltraBench::perUnit ((double) count * 1.0e-6);
    }
}

BENCHMARK (groupMove)->Arg (3)->Arg (30)->Arg (256)->Unit (benchmark::kMillisecond);
BENCHMARK (marquee)->Arg (3)->Arg (30)->Arg (256)->Unit (benchmark::kMillisecond);

VELTRA_BENCH_MAIN_WITH_GUI()
