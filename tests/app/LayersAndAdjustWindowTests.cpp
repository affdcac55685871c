#include "app/MainWindowTestSupport.h"
#include "app/TracePictureTestSupport.h"

#include "design/layer/DesignLayerTestSupport.h"
#include "design/layer/VeltraEffect.h"
#include "foundation/KvPropertySet.h"
#include "geometry/VeltraDesignSheet.h"
#include "inspector/LayerController.h"
#include "inspector/LayerItem.h"
#include "layers/LayerIoOptions.h"
#include "layers/LayerManager.h"
#include "support/MouseEventSupport.h"
#include "vectorize/wizard/VeltraVectorizeWizard.h"
#include "widgets/tabs/KvMainTabController.h"

using namespace AppWindowTest;

namespace
{
    /** The name a user reads for a layer: its own, else its kind's. */
    juce::String nameOf (const Layer& layer)
    {
        return layer.getLayerName().isNotEmpty() ? layer.getLayerName() : layer.getName();
    }

    /** Why LAYERS and ADJUST do not show the same selected layer; empty when they do. */
    juce::String disagreement (VeltraStudioAppComponent& main)
    {
        auto* panel = main.getLayersPanel();
        const auto& controls = main.getEffectControls();

        if (panel == nullptr || controls.tabs == nullptr || controls.adjustLabel == nullptr)
            return "the window has no layers panel or no effect panel";

        if (panel->rowsAreStale())
            return "LAYERS lists a stack that is gone";

        auto* selected = main.getLayerManager().getSelectedLayer();
        auto* row = panel->getSelectedRow();

        if (selected == nullptr)
            return "nothing is selected";

        if (row == nullptr || row->getLayer() != selected)
            return "LAYERS highlights " + (row != nullptr ? nameOf (*row->getLayer()) : juce::String ("no row"))
                   + ", the selection is " + nameOf (*selected);

        if (controls.adjustLabel->getText() != "ADJUST : " + selected->getName())
            return "ADJUST reads \"" + controls.adjustLabel->getText() + "\" for " + nameOf (*selected);

        if (controls.tabs->ownerLayer != selected || controls.tabs->getNumPages() == 0)
            return "ADJUST holds no pages of " + nameOf (*selected);

        for (int i = 0; i < controls.tabs->getNumPages(); ++i)
            if (controls.tabs->getPage (i) == nullptr)
                return "ADJUST holds a deleted page";

        return {};
    }

    /** The real window with a blank project, its panels at rest. */
    class LayersAndAdjust : public MainWindowTest
    {
    protected:
        void SetUp() override
        {
            MainWindowTest::SetUp();
            open();
            window->setSize (1400, 900);
            auto& main = component();
            main.appHasStarted();
            ASSERT_TRUE (runUntil ([&main] { return startUpSlidesEnded (main); }, 60000));
            ASSERT_TRUE (runUntil ([this] { return window->getPeer() != nullptr && window->isShowing(); }, 20000));
            newProject();
        }

        /** A new sheet as the Sheet Editor's Apply hands it over, its layer named after its item. */
        void applySheet (const juce::String& name, const juce::String& artworkId)
        {
            auto design = DesignLayerTest::makeDesign (2);
            design.items.front().name = name;
            component().applyDesignEdit (design, VeltraSheetGeometry::buildDesignSheet (design, {}, true), artworkId);
        }

        Layer* layerNamed (const juce::String& name)
        {
            for (auto* layer : component().getLayerManager().getLayers())
                if (nameOf (*layer) == name)
                    return layer;
            return nullptr;
        }

        juce::String artworkIdOf (const juce::String& name)
        {
            auto* effect = dynamic_cast<VeltraEffect*> (layerNamed (name));
            return effect != nullptr ? effect->getArtworkId() : juce::String();
        }
    };
}

TEST_F (LayersAndAdjust, ShowTheSameSelectedLayerAfterEveryChange)
{
    auto& main = component();
    const auto folder = VeltraTest::freshFolder ("layers-and-adjust");
    const auto picture = TracePictureTest::writeLandscape ("layers-and-adjust-picture");
    const auto project = folder.getChildFile ("Two Sheets.vxp");
    const auto preset = folder.getChildFile ("Stack.pre");

    // Each step's layer that should then be selected; null where any one may be.
    struct Step { const char* what; std::function<void()> act; const char* selected; };
    const Step steps[] = {
        { "a new project", [] {}, "Background" },
        { "a sheet added from the Sheet Editor", [&] { applySheet ("Alpha", {}); }, "Alpha" },
        { "a second sheet added", [&] { applySheet ("Beta", {}); }, "Beta" },
        { "the first sheet applied from the Sheet Editor", [&] { applySheet ("Alpha", artworkIdOf ("Alpha")); }, "Alpha" },
        { "undo", [&] { main.undo(); }, "Beta" },
        { "redo", [&] { main.redo(); }, "Alpha" },
        { "a preset of the stack", [&]
            {
                KvPropertySet set;
                main.getLayerManager().saveDocument (set, LayerIoOptions());
                ASSERT_TRUE (set.createXml()->writeTo (preset));
                main.presetChosen (preset);
                ASSERT_TRUE (runUntil ([&main] { return ! main.isTimerRunning (GenericAppComponentLayers::applyPresetTimer); }, 20000));
            }, nullptr },
        { "the preset undone", [&] { main.undo(); }, nullptr },
        { "Beta selected in LAYERS", [&] { main.getLayersPanel()->selectLayer (layerNamed ("Beta"), false); }, "Beta" },
        { "a project opened", [&]
            {
                ASSERT_TRUE (main.writeProjectFile (project));
                main.getLayersPanel()->selectLayer (layerNamed ("Alpha"), false);
                dialogs->saveAnswers.push_back (ProjectDialogs::SaveAnswer::no);
                main.openProject (project);
                ASSERT_EQ (main.getWindowTitle(), "Quor Veltra Studio - Two Sheets.vxp");
            }, "Beta" },
        { "a picture dropped and traced", [&]
            {
                ASSERT_TRUE (dropOnWindow (*window, { picture.getFullPathName() }));
                ASSERT_TRUE (runUntil ([&main] { return main.getVectorizeWizard() != nullptr && main.getVectorizeWizard()->isVisible()
                                                        && main.getVectorizeWizard()->getBuildButton().isEnabled(); }, 60000));
                main.getVectorizeWizard()->getBuildButton().triggerClick();
                ASSERT_TRUE (runUntil ([&main] { return ! main.getVectorizeWizard()->isVisible(); }, 20000));
            }, "Landscape" },
        { "the highlighted row clicked once while ADJUST showed another layer", [&]
            {
                main.showLayerControls (layerNamed ("Background"));
                ASSERT_EQ (main.getEffectControls().adjustLabel->getText(), "ADJUST : Background");
                auto* row = main.getLayersPanel()->findRow (layerNamed ("Landscape"));
                ASSERT_NE (row, nullptr);
                row->mouseDown (VeltraTest::mouseAt (*row, { 10.0f, 10.0f }));
                row->mouseUp (VeltraTest::mouseAt (*row, { 10.0f, 10.0f }));
            }, "Landscape" },
        { "another row clicked once", [&]
            {
                auto* row = main.getLayersPanel()->findRow (layerNamed ("Beta"));
                ASSERT_NE (row, nullptr);
                row->mouseDown (VeltraTest::mouseAt (*row, { 10.0f, 10.0f }));
                row->mouseUp (VeltraTest::mouseAt (*row, { 10.0f, 10.0f }));
            }, "Beta" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.act();

        if (::testing::Test::HasFatalFailure())
            return;

        // They may follow a moment later, never stay apart.
        EXPECT_TRUE (runUntil ([&main] { return disagreement (main).isEmpty(); }, 20000)) << disagreement (main);
        auto* selected = main.getLayerManager().getSelectedLayer();
        ASSERT_NE (selected, nullptr);
        if (step.selected != nullptr)
            EXPECT_EQ (nameOf (*selected), juce::String (step.selected));
        EXPECT_TRUE (dialogs->warnings.empty()) << dialogs->warnings.front().message;
    }
}
