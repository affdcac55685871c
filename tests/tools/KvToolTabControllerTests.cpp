/*
 * Exercises the tool strip: how it lays out application and layer tools, which tool it treats as
 * current, whose panel it shows, and what happens when it is disabled or when it or a tool is
 * destroyed. The fixture plays the surrounding program, with a host offering application tools and
 * a selection of layers offering their own. Tests change those fakes and then call rebuildStrip to
 * make the strip take them up. Activating a tool needs no rebuild, because it reaches the strip
 * through the tool's callback. The fixture owns the tools, so the strip only borrows them.
 */
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "tools/KvTool.h"
#include "tools/KvToolHost.h"
#include "tools/KvToolTabController.h"
#include "widgets/WidgetTestSupport.h"
#include "widgets/base/KvRelativeBounds.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    // The faces are 48 x 48 while the placement test expects tools of 24 x 24, so a tool's size in
    // the strip cannot simply be that of its image.
    juce::Image face (juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, 48, 48, true);
        image.clear (image.getBounds(), colour);
        return image;
    }

    std::unique_ptr<KvTool> makeTool (const juce::String& name)
    {
        return std::make_unique<KvTool> (name, face (juce::Colours::grey), face (juce::Colours::white), face (juce::Colours::black));
    }

    /** The main component's side: its tools, its default tool, and the current tool. */
    struct StripHost : KvToolHost
    {
        // Registers itself as the single current host, and the destructor clears that again so the
        // next test does not inherit a dead one.
        StripHost()  { KvToolHost::setCurrent (this); }
        ~StripHost() override { KvToolHost::setCurrent (nullptr); }

        // Only records the request and activates nothing, so a tool can be the strip's current one
        // while still being inactive.
        void setCurrentTool (KvTool* tool) override { made.push_back (tool); }
        std::vector<KvTool*> applicationTools() override { return tools; }
        KvTool* defaultTool() override { return fallback; }

        std::vector<KvTool*> tools;
        KvTool* fallback = nullptr;
        std::vector<KvTool*> made;
    };

    /** A layer whose tools the test owns. */
    struct ToolLayer : Layer
    {
        std::vector<KvTool*> getTools() const override { return tools; }
        KvTool* getDefaultTool() const override { return defaultTool; }
        std::vector<KvTool*> tools;
        KvTool* defaultTool = nullptr;
    };

    /** A manager whose selection the test sets. */
    struct Selection : LayerManager
    {
        std::vector<Layer*> getSelectedLayers() const override { return selected; }
        Layer* getSelectedLayer() const override { return selected.empty() ? nullptr : selected.front(); }
        std::vector<Layer*> selected;
    };

    // Member order matters: the strip is declared last and the host first, so tools, layers and
    // selection outlive the strip, and the host is still registered while the tools are destroyed.
    struct Strip : ::testing::Test
    {
        Strip()
        {
            for (auto name : { "panTool", "zoomTool" })
                appTools.push_back (makeTool (name));
            for (auto name : { "moveTool", "cutTool", "bridgeTool" })
                layerTools.push_back (makeTool (name));
            // The tools live on the heap, so these raw pointers stay valid even when the owning
            // vectors move their elements.
            for (auto& t : appTools)
                host.tools.push_back (t.get());
            for (auto& t : layerTools)
                layer.tools.push_back (t.get());
            host.fallback = appTools[0].get();
            // Nothing is rebuilt here; each test sets its selection first and then calls
            // rebuildStrip itself.
            strip = std::make_unique<KvToolTabController> (&selection);
            strip->setSize (600, 30);
        }

        ~Strip() override
        {
            // Does nothing when a test has already destroyed the strip.
            strip.reset();
        }

        StripHost host;
        std::vector<std::unique_ptr<KvTool>> appTools, layerTools;
        ToolLayer layer, other;
        Selection selection;
        std::unique_ptr<KvToolTabController> strip;
    };
}

TEST_F (Strip, PlacesApplicationThenLayerToolsThenSeparatorAndPanel)
{
    selection.selected = { &layer };
    strip->rebuildStrip (true, true);

    // Tools start 39 pixels apart, so the fifth is at 4 x 39 = 156 and the separator at 5 x 39 + 3
    // = 198.
    const int xs[] = { 0, 39, 78, 117, 156 };
    KvTool* order[] = { appTools[0].get(), appTools[1].get(), layerTools[0].get(), layerTools[1].get(), layerTools[2].get() };
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (order[i]->getParentComponent(), strip.get());
        EXPECT_EQ (order[i]->getBounds(), juce::Rectangle<int> (xs[i], 3, 24, 24));
        EXPECT_EQ (order[i]->toolCallback, strip.get());
        // The fixture's unique_ptrs own the tools, so the strip has to report each one as a
        // foreign child.
        EXPECT_TRUE (strip->isForeignChild (order[i]));
    }

    ASSERT_NE (strip->getSeparator(), nullptr);
    EXPECT_EQ (strip->getSeparator()->getBounds(), juce::Rectangle<int> (198, 3, 2, 23));
    auto* panel = strip->getToolPanelArea();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getName(), "toolInsideUIComponent");
    // The panel begins 20 pixels after the separator's left edge, 198 + 20 = 218, and has the
    // strip's full width of 600 rather than the width left over.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (218, 0, 600, 27));
    EXPECT_TRUE (panel->isVisible());

    // No layer default: the pan tool, made current through the main component, its panel shown.
    EXPECT_EQ (strip->getCurrentTool(), appTools[0].get());
    EXPECT_EQ (host.made, std::vector<KvTool*> { appTools[0].get() });
    EXPECT_EQ (appTools[0]->getToolUIComponent().getParentComponent(), panel);

    // The second argument decides only whether the panel area is visible; the area still exists
    // when it is false.
    strip->rebuildStrip (true, false);
    EXPECT_FALSE (strip->getToolPanelArea()->isVisible());
}

TEST_F (Strip, ShowsOnlyApplicationToolsUnlessOneLayerIsSelected)
{
    // The cases share one strip, so every rebuild after the first starts from what the previous
    // case left behind.
    struct Case { const char* what; std::vector<Layer*> selected; bool showLayerTools; bool layerToolsShown; };
    const Case cases[] = {
        { "several layers", { &layer, &other }, true, false },
        { "no layer", {}, true, false },
        { "one layer, layer tools off", { &layer }, false, false },
        { "one layer", { &layer }, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        selection.selected = c.selected;
        strip->rebuildStrip (c.showLayerTools, true);
        EXPECT_EQ (appTools[1]->getParentComponent(), strip.get());
        for (auto& t : layerTools)
        {
            EXPECT_EQ (t->getParentComponent() == strip.get(), c.layerToolsShown);
            EXPECT_EQ (t->toolCallback == strip.get(), c.layerToolsShown) << "a tool left out is no longer listened to";
        }
        // With two tools the separator is at 2 x 39 + 3 = 81, with five at 198.
        EXPECT_EQ (strip->getSeparator()->getX(), (c.layerToolsShown ? 5 : 2) * 39 + 3);
    }
}

// The steps trace the order of choice in a rebuild: an active current tool stays; otherwise the
// layer's default wins; without one, an inactive current tool stays unless it is the layer's last;
// then comes the host's default, and finally the layer's first tool.
TEST_F (Strip, KeepsOrReplacesTheCurrentTool)
{
    selection.selected = { &layer };

    // A layer's default tool wins over an inactive current tool.
    layer.defaultTool = layerTools[1].get();
    strip->rebuildStrip (true, true);
    EXPECT_EQ (strip->getCurrentTool(), layerTools[1].get());

    // An active current tool is kept...
    appTools[1]->setToolActive (true);
    EXPECT_EQ (strip->getCurrentTool(), appTools[1].get()) << "an application tool that becomes active becomes current";
    strip->rebuildStrip (true, true);
    EXPECT_EQ (strip->getCurrentTool(), appTools[1].get());
    // Made inactive again so that the next rebuild is free to pick the layer's default.
    appTools[1]->setToolActive (false);

    // A layer tool other than its last one is kept...
    layer.defaultTool = layerTools[1].get();
    strip->rebuildStrip (true, true);
    layer.defaultTool = nullptr;
    strip->rebuildStrip (true, true);
    EXPECT_EQ (strip->getCurrentTool(), layerTools[1].get());

    // ...but the layer's last tool never is: the default replaces it, or the pan tool without one.
    struct Case { KvTool* layerDefault; KvTool* expected; };
    const Case cases[] = {
        { layerTools[0].get(), layerTools[0].get() },
        { nullptr, appTools[0].get() },
    };
    for (const auto& c : cases)
    {
        // Each case first makes the last of the three layer tools current by way of the default,
        // then changes the default and rebuilds.
        layer.defaultTool = layerTools[2].get();
        strip->rebuildStrip (true, true);
        ASSERT_EQ (strip->getCurrentTool(), layerTools[2].get());
        layer.defaultTool = c.layerDefault;
        strip->rebuildStrip (true, true);
        EXPECT_EQ (strip->getCurrentTool(), c.expected);
    }

    // Without any application tool, the layer's first tool.
    host.tools.clear();
    // The last case left the pan tool current. The fixture still owns it, but the host no longer
    // lists it, so it must not be kept.
    host.fallback = nullptr;
    layer.defaultTool = nullptr;
    strip->rebuildStrip (true, true);
    EXPECT_EQ (strip->getCurrentTool(), layerTools[0].get());
}

// Which tool is current and whose panel is shown are separate states: activating a layer tool
// changes only the second.
TEST_F (Strip, ALayerToolShowsItsPanelWithoutBecomingCurrent)
{
    selection.selected = { &layer };
    strip->rebuildStrip (true, true);
    auto* area = strip->getToolPanelArea();

    layerTools[1]->setToolActive (true);
    EXPECT_EQ (strip->getCurrentTool(), appTools[0].get());
    EXPECT_EQ (layerTools[1]->getToolUIComponent().getParentComponent(), area);
    EXPECT_EQ (appTools[0]->getToolUIComponent().getParentComponent(), nullptr) << "one panel at a time";
    EXPECT_EQ (area->getNumChildComponents(), 1);

    // Deactivating leaves the area empty; the pan tool's panel does not come back by itself.
    layerTools[1]->setToolActive (false);
    EXPECT_EQ (area->getNumChildComponents(), 0);
    EXPECT_EQ (layerTools[1]->getToolUIComponent().getParentComponent(), nullptr);
}

TEST_F (Strip, StaysEmptyWithNothingToShow)
{
    // The host's fallback still points to the pan tool, yet a strip with no tools to show must not
    // make it current.
    host.tools.clear();
    selection.selected = { &layer, &other };
    strip->rebuildStrip (true, true);
    EXPECT_EQ (strip->getNumChildComponents(), 0);
    EXPECT_EQ (strip->getCurrentTool(), nullptr);
    EXPECT_TRUE (host.made.empty());
}

TEST_F (Strip, ABlockingComponentCoversTheDisabledStrip)
{
    selection.selected = { &layer };
    strip->rebuildStrip (true, true);

    // Counts by name instead of asking getBlockingComponent, which returns one pointer and could
    // not reveal a duplicate.
    auto blockers = [this]
    {
        int count = 0;
        for (auto* child : strip->getChildren())
            count += child->getName() == "blockingComponent" ? 1 : 0;
        return count;
    };

    // Disabling twice must not stack a second cover.
    strip->setEnabled (false);
    strip->setEnabled (false);
    EXPECT_EQ (blockers(), 1);
    EXPECT_FALSE (strip->isEnabled());
    ASSERT_NE (strip->getBlockingComponent(), nullptr);
    EXPECT_EQ (strip->getBlockingComponent()->getBounds(), strip->getLocalBounds());
    EXPECT_EQ (strip->getChildren().getLast(), strip->getBlockingComponent()) << "on top";

    // JUCE puts newly added children in front by default, so the cover has to end up last again
    // after the tools are placed.
    strip->rebuildStrip (true, true);
    EXPECT_EQ (blockers(), 1) << "a rebuild keeps a disabled strip covered";
    EXPECT_EQ (strip->getChildren().getLast(), strip->getBlockingComponent());

    strip->setEnabled (true);
    EXPECT_EQ (blockers(), 0);
    EXPECT_EQ (strip->getBlockingComponent(), nullptr);
    EXPECT_TRUE (strip->isEnabled());
}

TEST_F (Strip, ToolsAndPanelsOutliveTheStripAndTheStripOutlivesLayerTools)
{
    selection.selected = { &layer };
    strip->rebuildStrip (true, true);
    // Activated so that its panel is in the area when the tool is deleted below.
    layerTools[0]->setToolActive (true);

    // A layer's tool deleted while shown simply leaves.
    selection.selected = {};
    layerTools[0].reset();
    // Drops the raw pointer to the deleted tool. The check that follows runs before any rebuild,
    // so the panel must have left the area together with its tool.
    layer.tools.erase (layer.tools.begin());
    EXPECT_EQ (strip->getToolPanelArea()->getNumChildComponents(), 0);
    strip->rebuildStrip (true, true);

    strip.reset();
    for (auto& t : appTools)
    {
        EXPECT_EQ (t->getParentComponent(), nullptr);
        EXPECT_EQ (t->toolCallback, nullptr) << "no listener left behind";
        EXPECT_EQ (t->getToolUIComponent().getParentComponent(), nullptr);
        t->setToolActive (true);  // would reach a deleted strip
        t->setToolActive (false);
    }
}
