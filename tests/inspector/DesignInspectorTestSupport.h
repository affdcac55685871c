/*
 * Stands in for the main component, so that inspector pages can be built and worked without the
 * application. While a host lives it is the current layer host and inspector host; it records the
 * commands it receives as text and answers questions from plain fields that a test sets
 * beforehand. Its show function rebuilds a layer's controls and puts the first page in a panel,
 * and find then looks up a control there by component ID. Since each show rebuilds the controls, a
 * test must call find again afterwards.
 */
#pragma once

#include "InspectorTestSupport.h"

#include "design/layer/VeltraEffect.h"
#include "inspector/design/VeltraDesignInspector.h"
#include "inspector/design/VeltraInspectorHost.h"
#include "layers/LayerCallback.h"
#include "layers/LayerHost.h"
#include "widgets/tabs/KvMainTabComponent.h"

#include <gtest/gtest.h>

namespace DesignInspectorTest
{
    /** The main component as the inspector and the layers reach it. */
    struct Host : public PresetListTest::Host,
                  public LayerHost,
                  public VeltraInspectorHost,
                  public LayerCallback
    {
        // The current hosts are global, so only one Host should live at a time: a second would
        // take over, and the destructor of either clears both.
        Host()
        {
            LayerHost::setCurrent (this);
            VeltraInspectorHost::setCurrent (this);
            VeltraDesignInspector::install();
        }

        ~Host() override
        {
            // Undone in reverse order, and before the members are destroyed, so that no global
            // pointer is left to a host that has gone.
            VeltraEffectInspector::install (nullptr);
            VeltraInspectorHost::setCurrent (nullptr);
            LayerHost::setCurrent (nullptr);
        }

        // LayerHost
        std::unique_ptr<juce::Component> createControlsContainer() override  { return std::make_unique<juce::Component>(); }
        std::unique_ptr<juce::Component> createTab (int, bool) override        { return std::make_unique<KvMainTabComponent> (0, 1); }
        void updateTab (juce::Component&) override {}
        LayerItem* createLayerItem (Layer&, bool) override                      { return nullptr; }

        // LayerCallback: a finished edit is an undo snapshot.
        void cacheUndo() override                   { finished.push_back (juce::Time::getMillisecondCounter()); }
        void markProjectChanged() override          { ++projectChanges; }

        // VeltraInspectorHost
        void showLayerControls (Layer* layer) override
        {
            // Counted before the type check, so a null layer or one of another kind counts as a
            // rebuild too, though nothing is shown for it.
            ++rebuilds;
            if (auto* effect = dynamic_cast<VeltraEffect*> (layer))
                show (*effect);
        }
        void showDesignEditor (VeltraEffect* layer) override        { calls.add ("designEditor " + name (layer)); }
        void showCutoutEditor() override                            { calls.add ("cutoutEditor"); }
        void showVectorizeWizard (VeltraEffect* layer) override     { calls.add ("vectorize " + name (layer)); }
        int sceneBridgeMode (const VeltraTextSheet** first) override
        {
            // The caller may pass null if it wants just the mode. The pointer handed out is to a
            // member, so it is valid while the host lives.
            if (first != nullptr)
                *first = &firstSheet;
            return bridgeMode;
        }
        double sceneBridgeWidth() override                          { return bridgeWidth; }
        void generateBridges (int mode) override                    { calls.add ("generateBridges " + juce::String (mode)); }
        void resizeBridges (double mm) override                     { calls.add ("resizeBridges " + juce::String (mm)); }
        int displayUnit() override                                  { return unit; }
        void chooseFileToOpen (const juce::String& title, const juce::String& pattern,
                               std::function<void (const juce::File&)> chosen) override
        {
            calls.add ("choose " + title + " " + pattern);
            // Answers at once, inside the call, with the file the test has set; without one that
            // is an empty juce::File.
            chosen (fileToOpen);
        }
        void showWarning (const juce::String& title, const juce::String& message) override
        {
            warnings.add (title + " | " + message);
        }
        juce::Component* activityParent() override                 { return nullptr; }

        static juce::String name (VeltraEffect* layer)              { return layer != nullptr ? layer->getLayerName() : "none"; }

        /** Builds the layer's controls and shows its first page in the panel. */
        KvMainTabComponent& show (VeltraEffect& layer)
        {
            layer.setLayerCallback (this);
            // Deleting first makes getMainUI build the controls anew from the layer's stored
            // values.
            layer.deleteMainUI();
            layer.getMainUI();
            auto* tab = dynamic_cast<KvMainTabComponent*> (layer.getTabs().front());
            panel.setSize (256, 400);
            // addAndMakeVisible doesn't take ownership, so the panel only displays the tab.
            panel.addAndMakeVisible (tab);
            tab->setBounds (panel.getLocalBounds());
            return *tab;
        }

        // One time stamp for each finished edit, so the size gives the number of undo snapshots.
        std::vector<juce::uint32> finished;
        int projectChanges = 0, rebuilds = 0;
        // Commands in the order they came, each as its name followed by its arguments, such as
        // "generateBridges 24".
        juce::StringArray calls, warnings;
        int bridgeMode = 0, unit = 0;
        double bridgeWidth = 0.0;
        VeltraTextSheet firstSheet;
        juce::File fileToOpen;
        juce::Component panel;
    };

    /** A control of the layer's page, or of its Background container, by component ID. */
    template <typename Control = juce::Component>
    Control* find (VeltraEffect& layer, const juce::String& id)
    {
        // The Background container is searched first, and the first tab only if the container is
        // missing or has no such ID. A control found there with another type gives null; the
        // search doesn't go on to the tab.
        if (auto* container = layer.backgroundControls.getComponent())
            if (auto* c = container->findChildWithID (id))
                return dynamic_cast<Control*> (c);
        const auto tabs = layer.getTabs();
        if (tabs.empty())
            return nullptr;
        return dynamic_cast<Control*> (tabs.front()->findChildWithID (id));
    }
}
