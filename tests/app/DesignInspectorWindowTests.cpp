/*
 * Checks which controls the inspector shows for the selected layer, in a real main window. The
 * fixture builds a project with one design sheet over the Background; the tests then select a
 * layer and find its controls by component id. Changing a layer can rebuild the page, so a control
 * is looked up after the change rather than before it. The last test puts in its own
 * openDesignEditor callback and counts the openings instead of showing the editor.
 */
#include "app/MainWindowTestSupport.h"

#include "design/layer/DesignLayerTestSupport.h"
#include "geometry/VeltraDesignSheet.h"
#include "inspector/LayerController.h"
#include "inspector/design/VeltraLayerItem.h"
#include "inspector/design/VeltraMaterialControls.h"
#include "layers/LayerManager.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/rows/VeltraBridgesRow.h"
#include "widgets/segments/KvSegmentButton.h"
#include "widgets/tabs/KvMainTabController.h"
#include "widgets/WidgetTestSupport.h"

namespace
{
    using AppWindowTest::runFor;
    using WidgetTest::keepShot;
    using WidgetTest::runLoopUntil;

    // Searches depth first, the root included, and returns the first match or null. Hidden
    // components are found too, so a test that cares about visibility asks isShowing as well.
    juce::Component* findById (juce::Component& root, const juce::String& id)
    {
        if (root.getComponentID() == id)
            return &root;
        for (auto* child : root.getChildren())
            if (auto* found = findById (*child, id))
                return found;
        return nullptr;
    }

    /** The real window with a project of one design sheet over the Background. */
    struct InspectorWindow : public AppWindowTest::MainWindowTest
    {
        void SetUp() override
        {
            MainWindowTest::SetUp();
            open();
            window->setSize (1280, 860);
            main().appHasStarted();   // the effect panel and the preset bar slide in
            ASSERT_TRUE (runLoopUntil ([this] { return AppWindowTest::startUpSlidesEnded (main()); }))
                << "the effect panel and the preset bar never came to rest";
            makeBlankProject (main(), VeltraDocument(), juce::Colour (226, 214, 190));

            // Leaves the new design layer selected, which is how the next line gets hold of it.
            main().applyEffectAt (0, true);
            sheet = dynamic_cast<VeltraEffect*> (main().getLayerManager().getSelectedLayer());
            ASSERT_NE (sheet, nullptr);
            auto design = DesignLayerTest::makeDesign (3);
            design.colour = juce::Colour (58, 125, 140);
            sheet->applyDesign (design, VeltraSheetGeometry::buildDesignSheet (design, {}, true), true);
            sheet->setLayerName ("Night Sky");
            main().refreshWholePreview();
            // Two rows are the Background and the sheet; waiting for the preview as well lets each
            // test start with no update outstanding.
            ASSERT_TRUE (runLoopUntil ([this] { return ! main().isPreviewUpdatePending() && rowCount() == 2; }));
        }

        VeltraStudioAppComponent& main()    { return component(); }
        LayerController* panel()            { return main().getLayersPanel(); }
        // Gives -1 while there is no panel, so a wait for a row count goes on instead of reading
        // through a null pointer.
        int rowCount()                      { return panel() != nullptr ? (int) panel()->getRows().size() : -1; }
        juce::Component* control (const juce::String& id) { return findById (main(), id); }

        // Both calls are made: the first changes the manager's selection, the second tells the
        // main component about it.
        void select (Layer* layer)
        {
            main().getLayerManager().selectLayer (layer, true);
            main().layerSelected (layer);
        }

        VeltraEffect* sheet = nullptr;
    };
}

TEST_F (InspectorWindow, TheBackgroundShowsMaterialBridgesAndShadow)
{
    auto* background = main().backgroundLayer();
    ASSERT_NE (background, nullptr);
    select (background);

    auto* material = dynamic_cast<VeltraMaterialControls*> (control ("veltraMaterialControls"));
    ASSERT_NE (material, nullptr);
    ASSERT_TRUE (material->isShowing());
    ASSERT_GT (material->woodImageList()->getItemCount(), 0) << "the application's wood library";

    // Wood, as the user picks it: the page is rebuilt taller with the wood in place.
    material->style.segmentController->buttonClicked (material->style.segmentController->getButton (1));
    ASSERT_TRUE (runLoopUntil ([this]
    {
        // The page with the old control is replaced, so the control is looked up by id on each
        // pass; the earlier pointer is not used after the click.
        auto* now = dynamic_cast<VeltraMaterialControls*> (control ("veltraMaterialControls"));
        return now != nullptr && now->useWood && now->getHeight() == VeltraMaterialControls::woodModeHeight;
    }));
    EXPECT_TRUE (background->getDesign().useWood);

    auto* bridges = dynamic_cast<VeltraBridgesRow*> (control ("veltraSheetBridges"));
    ASSERT_NE (bridges, nullptr);
    EXPECT_TRUE (bridges->isEnabled()) << "a design sheet is on the canvas";
    ASSERT_NE (control ("veltraShadow"), nullptr);
    ASSERT_NE (control ("veltraShadowOpacity"), nullptr);

    // The Design layer's row carries the editor button; the Background's does not show one.
    auto* sheetRow = dynamic_cast<VeltraLayerItem*> (panel()->findRow (sheet));
    auto* backgroundRow = dynamic_cast<VeltraLayerItem*> (panel()->findRow (background));
    ASSERT_NE (sheetRow, nullptr);
    ASSERT_NE (backgroundRow, nullptr);
    EXPECT_TRUE (sheetRow->editButton->isVisible());
    EXPECT_FALSE (backgroundRow->editButton->isVisible());

    runFor (400);
    keepShot (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), "i52-background-inspector");
}

TEST_F (InspectorWindow, ATextLayerShowsItsTextControls)
{
    auto* text = new VeltraEffect (VeltraEffect::kindText);
    text->setLayerName ("Title");
    text->setLayerCallback (&main());
    main().getLayerManager().addLayer (text);
    text->releaseRenderResults (main().workingImage(), false);
    ASSERT_TRUE (runLoopUntil ([this] { return rowCount() == 3; }));
    select (text);

    auto* editor = dynamic_cast<juce::TextEditor*> (control ("Veltra text"));
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->isShowing());
    // A new text layer starts with the word Veltra, as nothing here has set a text.
    EXPECT_EQ (editor->getText(), "Veltra");
    EXPECT_NE (control ("veltraFont"), nullptr);
    EXPECT_NE (control ("veltraLetterSpacing"), nullptr);

    main().refreshWholePreview();
    runLoopUntil ([this] { return ! main().isPreviewUpdatePending(); });
    runFor (300);
    keepShot (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), "i52-text-inspector");
}

TEST_F (InspectorWindow, TheRowButtonAndEditSheetOpenTheDesignEditor)
{
    juce::StringArray opened;
    // Takes the place of the real opening, so each click only adds the artwork id of the layer to
    // be edited to the list.
    main().openDesignEditor = [&opened, this] (const VeltraStudioAppComponent::DesignEditorOpening&)
    {
        opened.add (main().getDesignEditorTarget());
    };

    auto* background = main().backgroundLayer();
    select (background);
    // The sheet must not be selected here: the click has to reach the sheet through the row the
    // button stands in, not through the selection.
    ASSERT_FALSE (sheet->isSelected());

    auto* row = dynamic_cast<VeltraLayerItem*> (panel()->findRow (sheet));
    ASSERT_NE (row, nullptr);
    ASSERT_TRUE (WidgetTest::clickButton (*row->editButton));
    ASSERT_EQ (opened.size(), 1);
    EXPECT_EQ (opened[0], sheet->getArtworkId());

    select (sheet);
    auto* edit = dynamic_cast<juce::Button*> (control ("veltraDesignEditor"));
    ASSERT_NE (edit, nullptr);
    ASSERT_TRUE (WidgetTest::clickButton (*edit));
    // The list grows from one to two, so the inspector's button goes through the same callback as
    // the row's.
    EXPECT_EQ (opened.size(), 2);
}
