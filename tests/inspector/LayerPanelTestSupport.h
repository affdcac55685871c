#pragma once

#include <gtest/gtest.h>

#include "inspector/LayerController.h"
#include "inspector/LayerControllerModel.h"
#include "inspector/LayerItem.h"
#include "inspector/SubLayerItem.h"
#include "layers/Layer.h"
#include "layers/LayerCallback.h"
#include "layers/LayerChangedDelegate.h"
#include "layers/LayerControllerDelegate.h"
#include "layers/LayerManager.h"
#include "layers/LayerManagerCallback.h"
#include "layers/StaticImageLayer.h"
#include "layers/SubLayer.h"
#include "widgets/WidgetTestSupport.h"
#include "widgets/popups/KvPopoverComboBox.h"

#include <memory>
#include <vector>

/** A small layer that lists sub-layers of both kinds in the panel, unless told not to. */
class PanelTestLayer : public Layer
{
public:
    /* Carries both flags over, so an instance made from a background layer is one as well. Name
       and sub-layers are not set here. */
    std::unique_ptr<Layer> createInstance() const override
    {
        auto made = std::make_unique<PanelTestLayer>();
        made->background = background;
        made->listsSubs = listsSubs;
        return made;
    }

    /* The type name, which the panel falls back on for a copy when the layer has no name of its
       own. */
    juce::String getName() const override                       { return "Panel"; }
    bool isBackground() const override                          { return background; }
    bool acceptsAfterSubLayer (const Layer*) const override     { return true; }
    bool acceptsBeforeSubLayer (const Layer*) const override    { return true; }
    bool acceptsPanelSubLayers() const override                 { return listsSubs; }

    /* Set by the tests after construction and read on each call to isBackground(), so a change
       takes effect without telling the layer. */
    bool background = false;
    bool listsSubs = true;
};

class PanelTestSubLayer : public SubLayer
{
public:
    explicit PanelTestSubLayer (int kindToUse = subLayerAfter) : kind (kindToUse) {}

    /* Passes the kind on, so that a copy belongs to the same block of sub-rows as its source. */
    std::unique_ptr<Layer> createInstance() const override     { return std::make_unique<PanelTestSubLayer> (kind); }
    int subLayerKind() const override                           { return kind; }
    void applyGroupPlacementChange (const KvPlacement&, const KvPlacement&) override {}

    int kind;
};

namespace PanelTest
{
    /** The main component as the panel reaches it through the widget host. */
    struct Host : public WidgetTest::FakeHost
    {
        /* Tests clear this to see that the panel then ignores clicks and presses. */
        bool hasDocumentImage() const override                  { return document; }
        void skipNextRenderIndicator() override                 { ++skips; }
        void resetLayersToDefaults() override                   { ++resets; }

        void askOkCancel (const juce::String& title, const juce::String& message, juce::Component*,
                          std::function<void (bool)> answerWith) override
        {
            /* Title and message are kept as one string with a bar between them, and are recorded
               whatever the answer is. */
            questions.add (title + " | " + message);
            /* Answers before returning, so the outcome can be checked without running the loop.
               Set the answer before the call that asks. */
            answerWith (answer);
        }

        bool document = true;
        int skips = 0;
        int resets = 0;
        bool answer = true;
        juce::StringArray questions;
    };

    struct Callback : public LayerCallback
    {
        /* Each call stands for one undo step, so tests use the count to see that an edit commits
           exactly once. */
        void cacheUndo() override               { ++undos; }
        void repaintDocumentView() override     { ++repaints; }
        int undos = 0;
        int repaints = 0;
    };

    /* Takes the manager's render requests and only counts them; nothing is drawn. */
    struct Renders : public LayerManagerCallback
    {
        void renderRequested (bool, const KvPixelRect*) override { ++requests; }
        int requests = 0;
    };

    struct Delegate : public LayerControllerDelegate
    {
        /* Null is recorded too, which is how a test sees that the selection has become empty. */
        void layerSelected (Layer* layer) override              { selected.push_back (layer); }
        void saveLayerPreset() override                         { ++presets; }
        /* These names follow the panel's own entries in the duplicate popover, and their indices
           start again from 0 when one is performed. */
        juce::StringArray layerActionNames() override           { return extras; }
        bool canPerformLayerAction (int) override               { return extraEnabled; }
        void performLayerAction (int index) override            { performed.push_back (index); }

        void fillAddLayerPopover (KvPopoverComboBox* popover) override
        {
            /* A single entry, so index 0 is the only valid choice. */
            popover->addItem ("Design", 14, juce::Colours::white);
        }

        void addLayerChosen (KvPopoverComboBox*, int index) override { added.push_back (index); }

        std::vector<Layer*> selected;
        std::vector<int> performed, added;
        int presets = 0;
        juce::StringArray extras;
        bool extraEnabled = true;
    };

    struct Listener : public LayerChangedDelegate
    {
        void layerChanged (Layer* layer) override               { changes.push_back (layer); }
        std::vector<Layer*> changes;
    };

    /** A model over its own layers, recording what the panel asks of it. */
    struct Model : public LayerControllerModel
    {
        std::vector<Layer*> getLayers() override                { return layers; }

        void selectOnly (Layer* layer) override
        {
            /* Logged before the selection changes. The log is what tests compare, so its wording
               and order matter. */
            calls.add ("selectOnly " + layer->getLayerName());
            for (auto* each : layers)
                each->setSelected (each == layer);
        }

        void select (Layer* layer, bool extend) override
        {
            /* A null layer is logged as "none". Without extend it clears the whole selection; with
               extend it changes nothing. */
            calls.add ("select " + (layer != nullptr ? layer->getLayerName() : juce::String ("none")) + (extend ? " extend" : ""));
            for (auto* each : layers)
                if (each == layer)
                    each->setSelected (extend ? ! each->isSelected() : true);
                else if (! extend)
                    each->setSelected (false);
        }

        void setLayerVisible (Layer* layer, bool visible) override  { layer->setVisible (visible); calls.add ("visible"); }
        void renameLayer (Layer* layer, const juce::String& name) override { layer->setLayerName (name); calls.add ("rename " + name); }

        /* Only writes the order down, bottom to top. The layers list stays as it was, so the panel
           finds the old order at its next update. */
        void reorderLayers (const std::vector<Layer*>& order, Layer* moved) override
        {
            juce::String text = "reorder";
            for (auto* each : order)
                text << " " << each->getLayerName();
            calls.add (text + " moved " + moved->getLayerName());
        }

        /* Recorded but not carried out, so the layers are still there afterwards. */
        void deleteSelection() override                         { calls.add ("deleteSelection"); }
        void duplicateSelection() override                      { calls.add ("duplicateSelection"); }
        int extraRowHeight (Layer*) override                    { return extra; }

        /* Plain pointers in row order, bottom first; the list below owns the same layers and keeps
           them alive. */
        std::vector<Layer*> layers;
        std::vector<std::unique_ptr<Layer>> owned;
        juce::StringArray calls;
        int extra = 0;
    };

    /** A mouse event on a component at a point of its own, pressed at another. */
    inline juce::MouseEvent event (juce::Component& on, juce::Point<int> at, juce::Point<int> downAt,
                                   juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                   juce::int64 timeMs = 1000)
    {
        /* Both points are relative to the component, which is event component and originator in
           one. The press is stamped 0 and counts as a single click, and the event counts as
           dragged only when the two points differ. */
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods, 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &on, &on, juce::Time (timeMs), downAt.toFloat(), juce::Time (0), 1, at != downAt);
    }

    /* Press and current point are the same, so it never counts as dragged. Unlike event(), it
       carries no button unless one is passed. */
    inline juce::MouseEvent click (juce::Component& on, juce::Point<int> at, juce::ModifierKeys mods = {})
    {
        return event (on, at, at, mods);
    }

    /** The names of the manager's layers above the source, bottom to top. */
    inline juce::StringArray stackNames (const LayerManager& manager)
    {
        juce::StringArray names;
        const auto layers = manager.getLayers();
        /* Starts at 1 to leave out the source layer. An empty manager gives an empty list. */
        for (size_t i = 1; i < layers.size(); ++i)
            names.add (layers[i]->getLayerName());
        return names;
    }

    /** The names of the panel's rows, bottom to top. */
    inline juce::StringArray rowNames (const LayerController& panel)
    {
        juce::StringArray names;
        for (auto* row : panel.getRows())
            names.add (row->getLayer()->getLayerName());
        return names;
    }

    /** The main window's panel over a stack of a Background and named layers. */
    struct MainPanel : public ::testing::Test
    {
        void build (const juce::StringArray& names, bool withBackground = true)
        {
            /* Set before the first layer goes in, so requests made while the stack is built
               already have a receiver. */
            manager.setCallback (&renders);
            /* Has to be added first: stackNames() and the counts in the tests rely on the source
               being at index 0. */
            manager.addLayer (new StaticImageLayer());

            if (withBackground)
            {
                auto* background = new PanelTestLayer();
                background->background = true;
                background->setLayerName ("Background");
                manager.addLayer (background);
            }

            /* Added bottom to top, so { "A", "B", "C" } puts C in the top row. */
            for (auto& name : names)
                add (name);

            /* Created after the stack is complete; the update at the end then builds all the rows
               in one go. */
            panel = std::make_unique<LayerController>();
            panel->setBounds (0, 0, 256, 600);
            panel->setDelegate (&delegate);
            panel->setLayerManager (&manager);
            panel->setLayerCallback (&callback);
            panel->addListener (&listener);
            panel->updateComponent();
        }

        /* Can also be called after build(). It changes the manager only, so the panel's rows are
           then out of date until they are rebuilt. */
        PanelTestLayer* add (const juce::String& name)
        {
            auto* layer = new PanelTestLayer();
            layer->setLayerName (name);
            layer->setLayerCallback (&callback);
            manager.addLayer (layer);
            return layer;
        }

        Layer* layerNamed (const juce::String& name) const
        {
            /* Searches from the bottom and returns the first match, so names should be unique
               within a test. Gives null when there is none. */
            for (auto* layer : manager.getLayers())
                if (layer->getLayerName() == name)
                    return layer;
            return nullptr;
        }

        /* Looks the row up anew on each call. Keep the pointer only while the rows are not
           rebuilt. */
        LayerItem* rowOf (const juce::String& name) const    { return panel->findRow (layerNamed (name)); }

        void TearDown() override
        {
            /* The panel was given plain pointers to the manager and the recorders, so it goes
               first, while they all still exist. */
            panel.reset();
        }

        Host host;
        Renders renders;
        LayerManager manager;
        Callback callback;
        Delegate delegate;
        Listener listener;
        std::unique_ptr<LayerController> panel;
    };
}
