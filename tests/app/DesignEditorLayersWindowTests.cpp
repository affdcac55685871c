// The Sheet Editor's layers panel, supports pop-up and capture dialog in the running application.

#include "app/MainWindowTestSupport.h"

#include "design/layer/DesignLayerTestSupport.h"
#include "design/layer/VeltraEffect.h"
#include "editor/VeltraDesignEditor.h"
#include "editor/VeltraDesignEditorPanels.h"
#include "editor/VeltraDesignEditorWorker.h"
#include "geometry/VeltraDesignSheet.h"
#include "inspector/LayerItem.h"
#include "layers/LayerManager.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/sliders/KvSliderBase.h"
#include "widgets/text/VeltraTextEditor.h"

using namespace AppWindowTest;

namespace
{
    // Adds a design layer to the open project and stores the design in it together with the sheet
    // geometry built from it, so that the two agree. The manager and the callback are set before
    // the layer is added. The reference returned is to the object handed to the layer manager;
    // nothing here deletes it.
    VeltraEffect& addSheet (VeltraStudioAppComponent& main, VeltraDesign design)
    {
        auto* layer = new VeltraEffect (VeltraEffect::kindDesign);
        layer->setLayerManager (&main.getLayerManager());
        layer->setLayerCallback (&main);
        main.getLayerManager().addLayer (layer);
        layer->releaseRenderResults (main.workingImage(), false);
        layer->applyDesign (design, VeltraSheetGeometry::buildDesignSheet (design, {}, true), true);
        return *layer;
    }

    /** Three items, one of each role: a text that adds, a shape that cuts, an engraved one. */
    VeltraDesign threeRoles()
    {
        auto design = DesignLayerTest::makeDesign (3);
        design.fullSheet = false;
        design.items[0].name = "Leaf";
        design.items[0].subtract = false;
        design.items[1].name = "Window";
        design.items[1].subtract = true;
        design.items[2].name = "Signature";
        design.items[2].subtract = false;
        // Engraving has a flag of its own while subtract stays false, so both flags are needed to
        // tell the three roles apart.
        design.items[2].engraveLayer = true;
        design.textSheet.autoSupports = true;
        // The test below expects entry 24 to be selected in the supports box for this setting, so
        // pattern numbers and entry ids must not be mixed up.
        design.textSheet.supportPattern = 22;
        return design;
    }

    /** The window with any pop-up menu over it painted in, as the screen shows them. */
    juce::Image windowWithMenus (juce::Component& window)
    {
        auto picture = window.createComponentSnapshot (window.getLocalBounds());
        auto* modals = juce::ModalComponentManager::getInstance();
        juce::Graphics g (picture);

        // Index 0 is the front-most modal component, so counting down paints the back ones first
        // and the front one over them, as on the screen.
        for (int i = modals->getNumModalComponents(); --i >= 0;)
        {
            auto* menu = modals->getModalComponent (i);
            // The editor is modal too, but as a child of the window it is already in the snapshot;
            // only components with a desktop window of their own have to be added.
            if (menu == nullptr || ! menu->isOnDesktop())
                continue;

            // Both positions are in screen coordinates, so their difference is the place in the
            // picture: a menu at (500, 300) over a window at (160, 90) is painted at (340, 210).
            const auto at = menu->getScreenPosition() - window.getScreenPosition();
            g.drawImageAt (menu->createComponentSnapshot (menu->getLocalBounds()), at.x, at.y);
        }

        return picture;
    }

    class DesignEditorLayersWindow : public MainWindowTest {};
}

TEST_F (DesignEditorLayersWindow, TheLayersPanelShowsEachRoleAndTheSupportsPopupOpensOverIt)
{
    open();
    window->setSize (1200, 800);
    newProject();
    auto& main = component();
    auto& sheet = addSheet (main, threeRoles());
    // A second sheet above the edited one, which gives the panel something to show as Layers
    // Above.
    addSheet (main, DesignLayerTest::makeDesign (1));

    main.showDesignEditor (&sheet);
    auto* editor = main.getDesignEditor (false);
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (runUntil ([&] { return editor->isShowing() && ! editor->layersPanelDirty; }, 10000));

    // Sheet, three items and the layers above the edited sheet, bottom to top.
    auto& panel = *editor->layersPanel;
    juce::StringArray names;
    for (const auto& row : panel.getDraftLayers())
        names.add (row->getLayerName());
    EXPECT_EQ (names.joinIntoString (", "), "Background, Leaf, Window, Signature, Layers Above");

    struct Case { int row; juce::Image mode; };
    const Case cases[] {
        { 0, VeltraDesignEditor::LayersPanel::cutModeImage() },       // a frame
        { 1, VeltraDesignEditor::LayersPanel::addModeImage() },
        { 2, VeltraDesignEditor::LayersPanel::cutModeImage() },
        { 3, VeltraDesignEditor::LayersPanel::engraveModeImage() },
    };

    // getPixelData returns a pointer, so this asks whether both images share the same pixel data,
    // not whether they look alike. It holds only while the mode image functions hand out one
    // shared image each.
    for (const auto& c : cases)
        EXPECT_TRUE (panel.getModeImage (panel.getDraftLayers()[(size_t) c.row].get()).getPixelData()
                     == c.mode.getPixelData()) << c.row;

    auto* aboveRow = panel.getRows().back();
    ASSERT_NE (aboveRow->opacitySlider, nullptr);
    EXPECT_FALSE (aboveRow->modeButton != nullptr && aboveRow->modeButton->isVisible());

    // Room for every row, the layers above at half strength.
    editor->setAboveOpacity (0.5f);
    panel.refreshRows();
    editor->splitter.setItemPosition (1, 250);
    editor->resized();
    EXPECT_EQ (aboveRow->opacitySlider->getTextFromValue (aboveRow->opacitySlider->getValue()), "50%");

    // The supports pop-up, opened as a click opens it, lies over the editor.
    auto* supports = editor->supports;
    editor->chooseItem (-1, false);
    EXPECT_EQ (supports->getSelectedId(), 24);
    ASSERT_TRUE (runUntil ([&] { return supports->isShowing(); }, 5000));
    // Waits for an update still to start as well as one the worker is running, so that no late
    // result changes the picture taken below.
    ASSERT_TRUE (runUntil ([&] { return ! editor->updatePending && ! editor->worker->busy.load(); }, 60000));
    supports->showSupportPopup();
    // The editor itself counts as one modal component, so the pop-up makes it two.
    ASSERT_TRUE (runUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() >= 2; }, 5000));
    ASSERT_TRUE (supports->popupShowing);

    keepShot (windowWithMenus (*window), "i63-layers-panel-supports-popup");

    juce::PopupMenu::dismissAllActiveMenus();
    // The menus close through the message loop, so the editor is finished only after popupShowing
    // has dropped.
    ASSERT_TRUE (runUntil ([&] { return ! supports->popupShowing; }, 5000));
    editor->finish (false);
}

TEST_F (DesignEditorLayersWindow, ALassoCaptureOpensTheSaveAsUserShapeDialog)
{
    open();
    window->setSize (1200, 800);
    newProject();
    auto& main = component();
    auto& sheet = addSheet (main, threeRoles());

    main.showDesignEditor (&sheet);
    auto* editor = main.getDesignEditor (false);
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (runUntil ([&] { return editor->isShowing(); }, 10000));

    // A loop around the whole sheet, in sheet fractions.
    juce::Array<juce::Point<float>> stroke;
    // 65 points, the last falling on the first, so the loop is closed. A radius of 0.48 keeps it
    // between 0.02 and 0.98 of the sheet: step 0 gives (0.98, 0.5), step 16 gives (0.5, 0.98).
    for (int i = 0; i <= 64; ++i)
    {
        const auto a = juce::MathConstants<float>::twoPi * (float) i / 64.0f;
        stroke.add ({ 0.5f + 0.48f * std::cos (a), 0.5f + 0.48f * std::sin (a) });
    }

    editor->setTool (10);
    editor->lassoCapture (stroke);
    ASSERT_NE (editor->captureDialog, nullptr) << editor->status->getText();
    auto& dialog = *editor->captureDialog;
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_TRUE (dialog.isCurrentlyModal (false));
    EXPECT_EQ (dialog.getWidth(), 500);
    EXPECT_EQ (dialog.getHeight(), 580);
    EXPECT_EQ (dialog.getBounds().getCentre(), editor->getLocalBounds().getCentre());
    EXPECT_EQ (dialog.nameBox->getText(), "Captured Shape");
    EXPECT_TRUE (dialog.size->getText().matchesWildcard ("* x * mm*", false)) << dialog.size->getText();

    keepShot (window->createComponentSnapshot (window->getLocalBounds()), "i63-capture-dialog");

    dialog.cancel();
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_FALSE (dialog.isCurrentlyModal (false));
    editor->finish (false);
}
