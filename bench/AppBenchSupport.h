/*
 * Gives an application benchmark its dialogs, its test layers and its main. QuietDialogs answers
 * each question inside the call that asks it, so project code runs on without a user.
 * addDesignLayers builds each layer through the app's own layer manager and hands over a sheet
 * computed from the finished design. runBenchmarks keeps the framework alive around the whole run.
 */
#pragma once

// What the application benchmarks share: dialogs that never wait for anyone, and design
// layers of four rectangular openings each put on an open project.

#include "app/ProjectDialogs.h"
#include "app/VeltraStudioApp.h"
#include "app/VeltraStudioAppComponent.h"
#include "design/VeltraDesignItemGeometry.h"
#include "design/layer/VeltraEffect.h"
#include "geometry/VeltraDesignSheet.h"
#include "layers/LayerManager.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace AppBench
{
    struct QuietDialogs : public ProjectDialogs
    {
        void showWarning (const juce::String& title, const juce::String& message) override
        {
            // Goes to stderr, which keeps warnings out of the benchmark results on stdout.
            std::fprintf (stderr, "%s: %s\n", title.toRawUTF8(), message.toRawUTF8());
        }

        // The callback runs before this returns, and unsaved changes are dropped.
        void askToSaveChanges (std::function<void (SaveAnswer)> answer) override { answer (SaveAnswer::no); }
        // An empty file stands for a dialog closed without a choice.
        void chooseFileToOpen (const juce::String&, const juce::File&, const juce::String&,
                               std::function<void (const juce::File&)> chosen) override { chosen ({}); }
        void chooseFileToSave (const juce::String&, const juce::File&, const juce::String&,
                               std::function<void (const juce::File&)> chosen) override { chosen ({}); }
    };

    /** Puts count design layers on the project; answers the top one. */
    inline VeltraEffect* addDesignLayers (VeltraStudioAppComponent& app, int count)
    {
        // Stays null when count is zero or less.
        VeltraEffect* top = nullptr;

        for (int layerIndex = 0; layerIndex < count; ++layerIndex)
        {
            auto* layer = new VeltraEffect (VeltraEffect::kindDesign);
            layer->setLayerManager (&app.getLayerManager());
            layer->setLayerCallback (&app);
            app.getLayerManager().insertLayer (layer);
            layer->releaseRenderResults (app.workingImage(), false);

            VeltraDesign design;
            design.fullSheet = true;

            for (int i = 0; i < 4; ++i)
            {
                auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, design.widthMM, design.heightMM);
                item.subtract = true;
                // Centres fall at 0.2, 0.4, 0.6 and 0.8, twice the 0.1 scale apart.
                item.placement.center.x = 0.2f * (float) (i + 1);
                item.placement.center.y = 0.5f;
                item.placement.scale.x = 0.1f;
                item.placement.scale.y = 0.3f;
                // Comes after centre and scale are set, since the corners follow from them, and
                // before the item is copied into the design.
                item.placement.recomputeCorners();
                design.items.push_back (item);
            }

            layer->applyDesign (design, VeltraSheetGeometry::buildDesignSheet (design, {}, true), true);
            top = layer;
        }

        return top;
    }

    /** The benchmarks' main: the framework and the layer classes up, then every benchmark. */
    inline int runBenchmarks (int argc, char** argv)
    {
        // Lives until this function returns, so it outlasts every benchmark run below.
        juce::ScopedJuceInitialiser_GUI juce;
        VeltraStudioApp::registerLayerClasses();

        return VeltraBench::runBenchmarks (argc, argv);
    }
}
