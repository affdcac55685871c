/*
 * Exercises the layers panel inside the real window: its rows, a click, a drag with its shadow,
 * and the buttons that lead to the main component's actions. The fixture builds three overlapping
 * sheets over a Background, and the tests then compare two views of the same stack, the layer
 * manager's list and the panel's rows. Both run from the bottom layer to the top, but the
 * manager's list has one layer more, at index 0, which gets no row. Rows, pop-overs and clicks
 * follow through messages and animations, so a change is mostly followed by a wait before the next
 * check.
 */
#include "app/MainWindowTestSupport.h"

#include "design/layer/DesignLayerTestSupport.h"
#include "editor/VeltraDesignEditor.h"
#include "foundation/KvImageRgbaBytes.h"
#include "geometry/VeltraDesignSheet.h"
#include "inspector/LayerController.h"
#include "inspector/LayerItem.h"
#include "inspector/SubLayerItem.h"
#include "layers/LayerManager.h"
#include "layers/SubLayer.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/popups/KvPopoverComboBox.h"
#include "widgets/scroller/KvScroller.h"
#include "widgets/tabs/KvMainTabController.h"
#include "widgets/WidgetTestSupport.h"


/** A layer of effects above the sheets: it passes the picture below through and lists
    sub-layers of both kinds, as a glow or a tint would. */
class PanelEffectsLayer : public Layer
{
public:
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<PanelEffectsLayer>(); }
    juce::String getName() const override { return "Effects"; }
    bool acceptsAfterSubLayer (const Layer*) const override { return true; }
    bool acceptsBeforeSubLayer (const Layer*) const override { return true; }

    // The base class renders first, since the copy needs the work image in place; copying the
    // composite over it afterwards leaves the picture below unchanged. With no work image or no
    // composite, the copy is skipped.
    void render (LayerRenderContext& context) override
    {
        Layer::render (context);
        if (workImage && context.composite != nullptr)
            workImage->copyPixelsFrom (*context.composite);
    }
};

class PanelEffect : public SubLayer
{
public:
    explicit PanelEffect (int kindToUse) : kind (kindToUse) {}
    // Hands its own kind on, so an instance made from a BEFORE effect is a BEFORE effect too.
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<PanelEffect> (kind); }
    int subLayerKind() const override { return kind; }
    void applyGroupPlacementChange (const KvPlacement&, const KvPlacement&) override {}
    int kind;
};

namespace
{
    using AppWindowTest::runFor;
    using WidgetTest::keepShot;
    using WidgetTest::runLoopUntil;

    /** The real window with a project of three design layers over the Background. */
    struct LayersPanelWindow : public AppWindowTest::MainWindowTest
    {
        void SetUp() override
        {
            MainWindowTest::SetUp();
            open();
            window->setSize (1280, 800);
            main().appHasStarted();   // the effect panel and the preset bar slide in
            ASSERT_TRUE (runLoopUntil ([this] { return AppWindowTest::startUpSlidesEnded (main()); }))
                << "the effect panel and the preset bar never came to rest";

            makeBlankProject (main(), VeltraDocument(), juce::Colour (226, 214, 190));

            const juce::Colour colours[] = { { 58, 125, 140 }, { 196, 120, 62 }, { 226, 214, 190 } };
            const char* names[] = { "Night Sky", "Lantern", "Meadow" };

            for (int i = 0; i < 3; ++i)
            {
                main().applyEffectAt (0, true);
                // applyEffectAt() leaves the layer it added selected, which is how the loop gets
                // hold of it; the assertion stops the set-up if that layer is of another type.
                auto* layer = dynamic_cast<VeltraEffect*> (main().getLayerManager().getSelectedLayer());
                ASSERT_NE (layer, nullptr);
                auto design = DesignLayerTest::makeDesign (2 + 2 * i);
                design.colour = colours[i];
                layer->applyDesign (design, VeltraSheetGeometry::buildDesignSheet (design, {}, true), true);
                layer->setLayerName (names[i]);
                auto* preview = main().workingImage();
                // Each sheet sits a little further right and down: the centres are at 40, 50 and
                // 60 % of the width and 40, 48 and 56 % of the height. At 60 by 55 % of the
                // preview in scale, they overlap.
                layer->getPlacement().center = KvPoint::at (preview->getWidth() * (0.4f + 0.1f * (float) i), preview->getHeight() * (0.4f + 0.08f * (float) i));
                layer->getPlacement().scale = KvPoint::at (preview->getWidth() * 0.6f, preview->getHeight() * 0.55f);
                // The corners follow from centre and scale, so this comes after both are set.
                layer->getPlacement().recomputeCorners();
                layer->setNeedsRender (true);
                main().getLayerManager().invalidateFrom (layer, false);
            }

            main().refreshWholePreview();
            // Four rows are the Background and the three sheets. While there is no panel,
            // rowCount() gives -1, so the wait goes on instead of failing on a null pointer.
            ASSERT_TRUE (runLoopUntil ([this] { return ! main().isPreviewUpdatePending() && rowCount() == 4; }));
        }

        VeltraStudioAppComponent& main()  { return component(); }

        LayerController* panel()        { return main().getLayersPanel(); }
        int rowCount()                  { return panel() != nullptr ? (int) panel()->getRows().size() : -1; }

        juce::StringArray rowNames()
        {
            // Listed from the bottom of the stack up, the reverse of how the rows read on screen.
            // The panel must exist, as it is not tested here.
            juce::StringArray names;
            for (auto* row : panel()->getRows())
                names.add (row->getLayer()->getDisplayName());
            return names;
        }
    };
}

TEST_F (LayersPanelWindow, ShowsTheStackAndItsDragInTheEffectPanel)
{
    ASSERT_NE (panel(), nullptr);
    EXPECT_EQ (main().getLayerContainer(), panel());
    EXPECT_TRUE (panel()->isShowing());
    EXPECT_EQ (rowNames(), juce::StringArray ({ "Background", "Night Sky", "Lantern", "Meadow" }));
    EXPECT_EQ (panel()->getRows().back()->getY(), 0) << "the top layer at the top";

    // A layer of effects with a BEFORE and an AFTER effect, shown expanded.
    auto* effects = new PanelEffectsLayer();
    effects->setLayerName ("Warm Glow");
    effects->setLayerCallback (&main());
    main().getLayerManager().addLayer (effects);
    for (auto kind : { Layer::subLayerAfter, Layer::subLayerBefore })
    {
        auto* effect = new PanelEffect (kind);
        effect->setLayerName (kind == Layer::subLayerAfter ? "Tint" : "Soften");
        effects->addSubLayer (effect);
    }
    ASSERT_TRUE (runLoopUntil ([this] { return rowCount() == 5; }));
    auto* glowRow = panel()->findRow (effects);
    ASSERT_NE (glowRow, nullptr);
    // 41 for the row itself and 26 for each of the two sub-layers, 93 in all; a collapsed row
    // would be shorter.
    EXPECT_EQ (glowRow->getTotalHeight(), 41 + 2 * 26);
    ASSERT_EQ (glowRow->subRows.size(), 2u);

    // Click the middle sheet's row, as the user does: it becomes the current layer.
    auto* lantern = panel()->findRow (main().getLayerManager().getLayers()[3]);
    // Index 3 is the Lantern because layer 0 has no row: Background is 1, Night Sky 2, Lantern 3,
    // Meadow 4 and Warm Glow 5.
    ASSERT_NE (lantern, nullptr);
    // Only the release is sent, at the point of the press and marked as not dragged, so the
    // selection has to be made on mouse up.
    lantern->mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f }, {}, 1.0f, 0.0f,
                                        0.0f, 0.0f, 0.0f, lantern, lantern, juce::Time::getCurrentTime(), { 10.0f, 10.0f },
                                        juce::Time::getCurrentTime(), 1, false));
    EXPECT_TRUE (lantern->getLayer()->isSelected());
    EXPECT_EQ (main().getEffectControls().tabs->ownerLayer, lantern->getLayer());
    // The new row may still be fading in and the others sliding; positions are dependable for the
    // drag only once each row is opaque and the bottom one has reached its stacked place.
    ASSERT_TRUE (runLoopUntil ([&]
    {
        for (auto* row : panel()->getRows())
            if (row->getAlpha() < 1.0f || panel()->getRows().front()->getY() != panel()->stackedRowPositions().front())
                return false;
        return true;
    }));

    // Give the panel room for every row, as a user drags the splitter down.
    main().getSplitterLayout().setItemPosition (1, 330);
    // Setting the splitter's position only records it; resized() lays the panels out by it. At 41
    // a row plus 52 for the sub-layers, five rows take 257, which fits in the 300 waited for.
    main().resized();
    ASSERT_TRUE (runLoopUntil ([this] { return panel()->getHeight() >= 300; }));
    panel()->getScroller()->setViewPosition (0, 0);

    // Hold the Meadow row and pull it down over the Lantern row: it follows with its shadow.
    auto* meadow = panel()->findRow (main().getLayerManager().getLayers()[4]);
    // Positions are in the Meadow row's own coordinates, and the press point stays at (30, 20), so
    // an event at y = 44 means a pull of 24 down. The panel receives the events and learns the row
    // from their component.
    auto mouse = [&] (juce::Point<int> at, bool dragged)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(),
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 meadow, meadow, juce::Time::getCurrentTime(), { 30.0f, 20.0f }, juce::Time::getCurrentTime(), 1, dragged);
    };
    panel()->mouseDown (mouse ({ 30, 20 }, false));
    // A press arms the drag only after a moment's hold, so moving before this wait would not start
    // one.
    ASSERT_TRUE (runLoopUntil ([this] { return panel()->isDragArmed(); }));
    panel()->mouseDrag (mouse ({ 30, 44 }, true));
    ASSERT_NE (panel()->getDragShadow(), nullptr);
    runFor (200);

    keepShot (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), "i51-layers-panel");
    keepShot (panel()->createComponentSnapshot (panel()->getLocalBounds(), true, 2.0f), "i51-layers-panel-close");

    panel()->mouseDrag (mouse ({ 30, 44 }, true));
    panel()->mouseUp (mouse ({ 30, 44 }, true));
    EXPECT_EQ (panel()->getDragShadow(), nullptr);
    const auto layers = main().getLayerManager().getLayers();
    // Whatever the drop does among the middle rows, the Background stays lowest and Warm Glow on
    // top.
    EXPECT_EQ (layers[1]->getDisplayName(), "Background");
    EXPECT_EQ (rowNames()[rowNames().size() - 1], "Warm Glow");
}

TEST_F (LayersPanelWindow, ItsButtonsReachTheMainComponentsActions)
{
    auto& manager = main().getLayerManager();
    auto* top = manager.getLayers().back();
    panel()->selectLayer (top, false);

    // The duplicate pop-over lists the merges after its own entries.
    panel()->getDuplicateLayerButton()->triggerClick();
    ASSERT_TRUE (runLoopUntil ([this] { return panel()->getDuplicatePopover() != nullptr; }));
    auto* popover = panel()->getDuplicatePopover();
    // Entries 0 to 2 are the pop-over's own, 3 and 4 the merges. The top layer was selected above,
    // so it has a layer beneath to merge into.
    ASSERT_EQ (popover->getNumItems(), 5);
    EXPECT_EQ (popover->getItemText (3), "Merge Down");
    EXPECT_EQ (popover->getItemText (4), "Merge as Engraving");
    EXPECT_TRUE (popover->getItemButton (3)->isEnabled());
    panel()->popoverDismissed (popover);

    // Add offers the layer styles; a new Design opens the Sheet Editor on a new sheet, and
    // nothing is added until its Apply.
    panel()->selectLayer (manager.getLayers()[2], false);
    panel()->getAddLayerButton()->triggerClick();
    ASSERT_TRUE (runLoopUntil ([this] { return panel()->getAddPopover() != nullptr; }));
    EXPECT_EQ (panel()->getAddPopover()->getItemText (0), "Design");
    // Noted before the choice, to show that opening the editor records no undo step; the layer
    // count is checked again after Cancel.
    const auto undoSteps = main().getUndoStore().getCurrentPosition();
    panel()->popoverItemChosen (panel()->getAddPopover(), 0);
    auto* editor = main().getDesignEditor (false);
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->isVisible());
    EXPECT_EQ (main().getDesignEditorTarget(), juce::String());
    EXPECT_EQ (manager.getNumLayers(), 5);
    EXPECT_EQ (main().getUndoStore().getCurrentPosition(), undoSteps);
    editor->cancelButton->triggerClick();
    ASSERT_TRUE (runLoopUntil ([editor] { return ! editor->isVisible(); }));
    EXPECT_EQ (manager.getNumLayers(), 5);

    // Select All from the menu's command selects every row.
    EXPECT_TRUE (main().isCommandAvailable (GenericAppComponent::selectAllCommand));
    main().selectAll();
    // Four of the manager's five layers: the one without a row stays out of the selection.
    EXPECT_EQ ((int) manager.getSelectedLayers().size(), 4);

    // Reset Layers asks first; OK leaves the Background alone.
    dialogs->okAnswer = false;
    panel()->askToResetLayers();
    EXPECT_EQ (manager.getNumLayers(), 5);
    dialogs->okAnswer = true;
    panel()->askToResetLayers();
    // The refused question counts too: the first call asked and changed nothing, the second cut
    // the five layers to two, the rowless one and the Background.
    ASSERT_EQ (dialogs->questions.size(), 2u);
    EXPECT_EQ (dialogs->questions[0].title, "Reset Layers?");
    EXPECT_EQ (dialogs->questions[0].message, "This will clear your layers and set them to the defaults");
    EXPECT_EQ (manager.getNumLayers(), 2);
    EXPECT_EQ (rowNames(), juce::StringArray ({ "Background" }));
}
