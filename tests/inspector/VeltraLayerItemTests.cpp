/*
 * Checks when a row of the layer panel shows its sheet editor button, and which layer a click on
 * it opens. Tests on the fixture add layers to a manager, then call build() to make a panel over
 * it, and find each row by its layer. The last test feeds its own panel from a model instead.
 */
#include "DesignInspectorTestSupport.h"
#include "LayerPanelTestSupport.h"

#include "inspector/design/VeltraLayerItem.h"
#include "widgets/buttons/KvImageButton.h"

#include <gtest/gtest.h>

namespace
{
    struct Rows : public ::testing::Test
    {
        DesignInspectorTest::Host host;
        LayerManager manager;
        PanelTest::Delegate delegate;
        std::unique_ptr<LayerController> panel;

        VeltraEffect* add (int kind, const juce::String& name)
        {
            auto* layer = new VeltraEffect (kind);
            layer->setLayerName (name);
            layer->setLayerCallback (&host);
            manager.addLayer (layer);
            return layer;
        }

        // Call this after the test has added and selected its layers, so that the closing
        // updateComponent() sees them.
        void build()
        {
            panel = std::make_unique<LayerController>();
            panel->setBounds (0, 0, 256, 600);
            panel->setDelegate (&delegate);
            panel->setLayerManager (&manager);
            panel->setLayerCallback (&host);
            panel->updateComponent();
        }

        // Null both when no row is found and when the row is of another type, so assert on it
        // before use.
        VeltraLayerItem* rowOf (Layer* layer) { return dynamic_cast<VeltraLayerItem*> (panel->findRow (layer)); }

        // The panel was given the addresses of host, manager and delegate, so it goes while they
        // still exist.
        void TearDown() override { panel.reset(); }
    };
}

TEST_F (Rows, OnlyADesignLayerShowsTheEditorButtonInTheMainPanel)
{
    manager.addLayer (new StaticImageLayer());
    auto* background = add (VeltraEffect::kindBackground, "Background");
    auto* text = add (VeltraEffect::kindText, "Text");
    auto* vector = add (VeltraEffect::kindVector, "Vector");
    auto* design = add (VeltraEffect::kindDesign, "Sheet");
    build();

    struct Case { Layer* layer; bool shown; };
    for (auto c : { Case { background, false }, Case { text, false }, Case { vector, false }, Case { design, true } })
    {
        auto* row = rowOf (c.layer);
        ASSERT_NE (row, nullptr) << c.layer->getLayerName();
        ASSERT_NE (row->editButton, nullptr);
        EXPECT_EQ (row->editButton->isVisible(), c.shown) << c.layer->getLayerName();
        // Checked for hidden buttons too: the place doesn't depend on the layer's kind.
        EXPECT_EQ (row->editButton->getBounds(), juce::Rectangle<int> (52, 11, 20, 20));
        EXPECT_EQ (row->editButton->getTooltip(), "Open Sheet Editor");
    }

    // A layer that becomes a Design layer shows the button at the next refresh.
    vector->setKind (VeltraEffect::kindDesign);
    rowOf (vector)->refresh();
    EXPECT_TRUE (rowOf (vector)->editButton->isVisible());
}

TEST_F (Rows, TheButtonOfAnUnselectedRowOpensThatRowsLayer)
{
    manager.addLayer (new StaticImageLayer());
    add (VeltraEffect::kindBackground, "Background");
    auto* first = add (VeltraEffect::kindDesign, "First");
    auto* second = add (VeltraEffect::kindDesign, "Second");
    // With the first layer selected, a button that opened the selection would report "First" and
    // fail below.
    manager.selectLayer (first, true);
    build();
    ASSERT_FALSE (second->isSelected());

    ASSERT_TRUE (WidgetTest::clickButton (*rowOf (second)->editButton));

    EXPECT_EQ (host.calls, juce::StringArray ("designEditor Second"));
}

TEST_F (Rows, APanelOnAModelNeverShowsTheButton)
{
    // Declared before the panel that points to it, so it is destroyed after the panel.
    PanelTest::Model model;
    auto* design = new VeltraEffect (VeltraEffect::kindDesign);
    design->setLayerName ("Sheet");
    model.owned.emplace_back (design);
    model.layers = { design };

    LayerController modelPanel;
    modelPanel.setModel (&model);
    modelPanel.setBounds (0, 0, 256, 600);
    modelPanel.updateComponent();

    auto* row = dynamic_cast<VeltraLayerItem*> (modelPanel.findRow (design));
    ASSERT_NE (row, nullptr);
    ASSERT_NE (row->editButton, nullptr);
    EXPECT_FALSE (row->editButton->isVisible());
}
