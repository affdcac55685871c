/*
 * Checks the control side of a layer: how tabs and their container are made and torn down, how
 * widget events arrive, and how rows, presets and timers behave. A FakeLayerHost is declared
 * before the layers that are to use it and is not passed to them, so the order of declarations
 * decides whether a layer finds a host. The tests then compare what the host or the stub layer
 * recorded with what the layer itself reports.
 */
#include "LayerTestSupport.h"

#include "foundation/KvSupportFolder.h"

#include <gtest/gtest.h>

namespace
{
    // Answers the tab hooks from plain members and logs the pointers given to controlChanged in
    // call order. It does not own those components.
    class TabbedTestLayer : public Layer
    {
    public:
        explicit TabbedTestLayer (int count, bool style = false) : tabCount (count), styleFlag (style) {}

        int getTabCount() const override { return tabCount; }
        bool tabStyleFlag() const override { return styleFlag; }
        void controlChanged (juce::Component* control) override { changedControls.push_back (control); }
        juce::String getEffectName() const override { return effectName; }

        int tabCount;
        bool styleFlag;
        juce::String effectName { "Tabbed" };
        std::vector<juce::Component*> changedControls;
    };
}

TEST (LayerControls, BuildTabsMakesAtLeastOneAndShowsOnlyTheFirst)
{
    struct Case
    {
        int tabCount;
        int expectedTabs;
    };

    // A layer asking for 0 tabs still gets one, so index 0 exists after the tabs are built.
    const Case cases[] = { { 0, 1 }, { 1, 1 }, { 3, 3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tabCount);
        FakeLayerHost host;
        TabbedTestLayer layer (c.tabCount, true);
        layer.getMainUI();

        const auto tabs = layer.getTabs();
        // Stops here on a wrong count, since the loop indexes tabs up to expectedTabs.
        ASSERT_EQ ((int) tabs.size(), c.expectedTabs);

        for (int i = 0; i < c.expectedTabs; ++i)
        {
            EXPECT_EQ (tabs[(size_t) i]->getName(), juce::String (i));
            EXPECT_EQ (tabs[(size_t) i]->getBounds(), juce::Rectangle<int> (0, 0, 256, 1000));
            EXPECT_EQ (tabs[(size_t) i]->isVisible(), i == 0);
            EXPECT_EQ (host.tabArguments[(size_t) i], std::make_pair (0, true));
        }
    }
}

TEST (LayerControls, ControlsContainerComesFromTheHostAndGoesWithDeleteMainUI)
{
    FakeLayerHost host;
    TabbedTestLayer layer (2);
    // One request is already counted before getMainUI runs: the container is made while the layer
    // is constructed.
    EXPECT_EQ (host.containersMade, 1);
    ASSERT_NE (layer.getControls(), nullptr);
    EXPECT_EQ (layer.getControls()->getName(), "container");

    layer.getMainUI();
    auto* child = new juce::Label();
    layer.getTabs()[0]->addAndMakeVisible (child);
    // A SafePointer turns null when its component is deleted, so the last check proves the label
    // was destroyed with its tab and not just removed.
    juce::Component::SafePointer<juce::Component> watchedChild (child);

    layer.deleteMainUI();
    EXPECT_TRUE (layer.getTabs().empty());
    EXPECT_EQ (layer.getControls(), nullptr);
    EXPECT_EQ (watchedChild.getComponent(), nullptr);
}

TEST (LayerControls, ControlsContainerWithAParentIsLeftToIt)
{
    juce::Component holder;
    juce::Component::SafePointer<juce::Component> watched;

    {
        Layer layer;
        ASSERT_NE (layer.getControls(), nullptr);
        holder.addChildComponent (layer.getControls());
        watched = layer.getControls();
        layer.deleteMainUI();
        EXPECT_EQ (layer.getControls(), nullptr);
    }

    EXPECT_NE (watched.getComponent(), nullptr);
    // A juce::Component does not delete its children when destroyed, so the container left with
    // holder has to be deleted by hand.
    holder.deleteAllChildren();
}

TEST (LayerControls, DeleteMainUIReachesSubLayers)
{
    FakeLayerHost host;
    TabbedTestLayer parent (1);
    auto* sub = new KindTestSubLayer();
    parent.addSubLayer (sub);
    sub->getMainUI();
    ASSERT_EQ (sub->getTabs().size(), 1u);

    parent.deleteMainUI();
    EXPECT_TRUE (sub->getTabs().empty());
    EXPECT_EQ (sub->getControls(), nullptr);
}

TEST (LayerControls, UpdateControlsAsksTheHostForEveryTab)
{
    FakeLayerHost host;
    TabbedTestLayer layer (2);
    layer.getMainUI();
    layer.updateControls();

    const std::vector<juce::String> expected { "0", "1" };
    EXPECT_EQ (host.updatedTabs, expected);
}

TEST (LayerControls, WidgetEventsFunnelIntoControlChanged)
{
    TabbedTestLayer layer (1);
    juce::TextButton button;
    juce::Slider slider;
    juce::ComboBox combo;

    layer.buttonClicked (&button);
    layer.sliderValueChanged (&slider);
    layer.comboBoxChosen (&combo);

    const std::vector<juce::Component*> expected { &button, &slider, &combo };
    EXPECT_EQ (layer.changedControls, expected);
}

TEST (LayerControls, LayerItemsComeFromTheHostWithTheVisibilityChoice)
{
    // Created before the host below, so createLayerItem has no one to ask and gives nullptr.
    Layer withoutHost;
    EXPECT_EQ (withoutHost.createLayerItem(), nullptr);

    struct AlwaysRendered : public Layer
    {
        bool rendersWhenHidden() const override { return true; }
    };

    FakeLayerHost host;
    Layer plain;
    AlwaysRendered always;
    plain.createLayerItem();
    always.createLayerItem();

    EXPECT_EQ (host.rowsRequested, (std::vector<bool> { false, true }));
}

TEST (LayerControls, HasPresetsNeedsTwoVisibleFilesInTheLayersFolder)
{
    struct Case
    {
        const char* effectName;
        std::vector<const char*> files;
        bool expected;
    };

    const Case cases[] = {
        { "NoFolder", {}, false },
        { "EmptyFolder", {}, false },
        { "OnePreset", { "a.pre" }, false },
        { "OnePresetAndHidden", { "a.pre", ".hidden" }, false },
        { "TwoPresets", { "a.pre", "b.pre" }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.effectName);
        const auto folder = Layer::presetFolder (c.effectName);
        // Clears what an earlier run may have left; a stale second file would turn the OnePreset
        // case true.
        folder.deleteRecursively();

        // Sole difference between the first two cases, whose file lists are both empty.
        if (juce::String (c.effectName) != "NoFolder")
            ASSERT_TRUE (folder.createDirectory());

        for (auto* name : c.files)
            ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("preset"));

        TabbedTestLayer layer (1);
        layer.effectName = c.effectName;
        EXPECT_EQ (layer.hasPresets(), c.expected);
    }

    EXPECT_EQ (Layer::presetFolder ("TwoPresets"),
               KvSupportFolder::location().getChildFile ("EffectPresets/TwoPresets"));
}

TEST (LayerControls, TimersAreOneShot)
{
    Layer layer;
    // The interval of 100 seconds keeps the timer from firing by itself; the callback is called by
    // hand below.
    layer.startTimer (3, 100000);
    ASSERT_TRUE (layer.isTimerRunning (3));
    layer.timerCallback (3);
    EXPECT_FALSE (layer.isTimerRunning (3));
}
