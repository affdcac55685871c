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

    /** Why the window cannot be asked what LAYERS and ADJUST show; empty when it can. */
    juce::String panelsMissing (VeltraStudioAppComponent& main)
    {
        auto* panel = main.getLayersPanel();
        const auto& controls = main.getEffectControls();

        if (panel == nullptr || controls.tabs == nullptr || controls.adjustLabel == nullptr)
            return "the window has no layers panel or no effect panel";

        if (panel->rowsAreStale())
            return "LAYERS lists a stack that is gone";

        return {};
    }

    /** Why LAYERS and ADJUST do not show the same selected layer; empty when they do. */
    juce::String disagreement (VeltraStudioAppComponent& main)
    {
        auto* panel = main.getLayersPanel();
        const auto& controls = main.getEffectControls();

        if (auto missing = panelsMissing (main); missing.isNotEmpty())
            return missing;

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

    /** Every layer of the stack as saved, to tell whether any changed. */
    juce::String stackState (VeltraStudioAppComponent& main)
    {
        KvPropertySet set;
        main.getLayerManager().saveDocument (set, LayerIoOptions());
        auto xml = set.createXml();
        return xml != nullptr ? xml->toString() : juce::String();
    }

    /** The controls ADJUST shows that a user could change. */
    std::vector<juce::Component*> adjustControls (VeltraStudioAppComponent& main)
    {
        std::vector<juce::Component*> found;
        std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                if (! child->isShowing() || ! child->isEnabled())
                    continue;

                if (dynamic_cast<juce::Slider*> (child) != nullptr || dynamic_cast<juce::ComboBox*> (child) != nullptr
                    || dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<juce::TextEditor*> (child) != nullptr)
                    found.push_back (child);
                else
                    walk (*child);
            }
        };

        if (auto* area = main.getEffectSettingsArea())
            walk (*area);

        return found;
    }

    /** Runs every message already waiting, the window's own follow-ups among them;
        messages are handled in order, so a marker posted now comes after them. */
    bool waitingMessagesRun()
    {
        auto handled = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([handled] { *handled = true; });
        return runUntil ([handled] { return *handled; }, 20000);
    }

    /** A user's edit in each control ADJUST shows: a slider moved, a combo box set to another
        item, a text typed, a button clicked (but none that opens a window); returns once
        they have all been handled. */
    void editInAdjust (VeltraStudioAppComponent& main)
    {
        for (auto* control : adjustControls (main))
        {
            if (auto* slider = dynamic_cast<juce::Slider*> (control))
                slider->setValue (slider->getValue() != slider->getMaximum() ? slider->getMaximum() : slider->getMinimum(),
                                  juce::sendNotificationSync);
            else if (auto* box = dynamic_cast<juce::ComboBox*> (control); box != nullptr && box->getNumItems() > 1)
                box->setSelectedItemIndex ((box->getSelectedItemIndex() + 1) % box->getNumItems(), juce::sendNotificationSync);
            else if (auto* editor = dynamic_cast<juce::TextEditor*> (control))
                editor->insertTextAtCaret ("x");
            else if (auto* button = dynamic_cast<juce::Button*> (control); button != nullptr && ! button->getButtonText().endsWith ("..."))
                button->triggerClick();
        }

        // Clicks and typing are delivered as messages.
        ASSERT_TRUE (waitingMessagesRun());
    }

    /** Why LAYERS and ADJUST do not agree on a selection of none or several layers, or
        ADJUST still offers to edit some layer; empty when all is right. */
    juce::String disagreementWithout (VeltraStudioAppComponent& main, const juce::StringArray& expected)
    {
        auto* panel = main.getLayersPanel();
        const auto& controls = main.getEffectControls();

        if (auto missing = panelsMissing (main); missing.isNotEmpty())
            return missing;

        juce::StringArray selected;
        for (auto* layer : main.getLayerManager().getSelectedLayers())
            selected.add (nameOf (*layer));
        selected.sort (false);

        auto wanted = expected;
        wanted.sort (false);

        if (selected != wanted)
            return "the selection is \"" + selected.joinIntoString (", ") + "\"";

        for (auto* row : panel->getRows())
            if (row->getLayer() != nullptr && row->getLayer()->isSelected() != wanted.contains (nameOf (*row->getLayer())))
                return "LAYERS shows " + nameOf (*row->getLayer()) + (row->getLayer()->isSelected() ? " selected" : " not selected");

        if (controls.adjustLabel->getText() != "ADJUST")
            return "ADJUST reads \"" + controls.adjustLabel->getText() + "\"";

        if (controls.tabs->ownerLayer != nullptr || controls.tabs->getNumPages() != 0)
            return "ADJUST holds the pages of " + (controls.tabs->ownerLayer != nullptr ? nameOf (*controls.tabs->ownerLayer) : juce::String ("no layer"));

        if (const auto shown = adjustControls (main); ! shown.empty())
            return "ADJUST offers \"" + shown.front()->getName() + "\" (" + shown.front()->getComponentID() + ")";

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

        /** One event of the mouse through the window's peer, as the user makes it: at a
            point of the target, with the modifier keys given (a held button among them). */
        void mouse (juce::Component& target, juce::Point<int> where, juce::ModifierKeys mods)
        {
            auto* peer = window->getPeer();
            ASSERT_NE (peer, nullptr);
            const auto point = window->getLocalPoint (&target, where);
            ASSERT_TRUE (window->getLocalBounds().contains (point));

            // The framework reads the keys held from its own record, as the window system keeps it.
            juce::ModifierKeys::currentModifiers = mods;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, point.toFloat(), mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    (eventTime += 50));
            juce::ModifierKeys::currentModifiers = mods.withoutMouseButtons();
        }

        /** A click of the left button, with the modifier keys given (Ctrl extends the selection). */
        void clickAt (juce::Component& target, juce::Point<int> where, juce::ModifierKeys mods = {})
        {
            // Far apart in time, so that no two clicks make a double click.
            eventTime += 2000;
            mouse (target, where, mods.withFlags (juce::ModifierKeys::leftButtonModifier));
            mouse (target, where, mods);
            juce::ModifierKeys::currentModifiers = {};
        }

        /** A click on a layer's row in LAYERS, scrolled into view first, beside its name (a
            click on the name selects the row alone). */
        void clickRow (const juce::String& name, juce::ModifierKeys mods = {})
        {
            auto* row = component().getLayersPanel()->findRow (layerNamed (name));
            ASSERT_NE (row, nullptr) << name;
            auto* scroller = row->findParentComponentOfClass<juce::Viewport>();
            ASSERT_NE (scroller, nullptr);
            scroller->setViewPosition (0, juce::jmax (0, row->getY() - 4));

            juce::Point<int> where (-1, LayerItem::rowHeight / 2);
            for (int x = 0; x < row->getWidth() && where.x < 0; ++x)
                if (window->getComponentAt (window->getLocalPoint (row, juce::Point<int> (x, where.y))) == row)
                    where.x = x;

            ASSERT_GE (where.x, 0) << "no part of the row that takes a click: "
                                   << window->getComponentAt (window->getLocalPoint (row, juce::Point<int> (2, where.y)))->getName()
                                   << ", row at " << row->getBounds().toString() << " in " << scroller->getViewArea().toString();
            ASSERT_TRUE (scroller->getViewArea().contains (row->getBounds().getCentre()));
            clickAt (*row, where, mods);
        }

        /** A click on the part of LAYERS below the rows; LAYERS is made taller by its
            splitter first, as the user would, so that it has such a part. */
        void clickBelowRows()
        {
            auto* panel = component().getLayersPanel();
            const auto& rows = panel->getRows();
            ASSERT_FALSE (rows.empty());
            auto* container = rows.front()->getParentComponent();
            auto* scroller = container->findParentComponentOfClass<juce::Viewport>();
            ASSERT_NE (scroller, nullptr);
            int rowsHeight = 0;
            for (auto* row : rows)
                rowsHeight = juce::jmax (rowsHeight, row->getBottom());

            if (scroller->getHeight() < rowsHeight + 40)
            {
                juce::StretchableLayoutResizerBar* bar = nullptr;
                for (auto* child : component().getEffectPanel()->getChildren())
                    if (auto* found = dynamic_cast<juce::StretchableLayoutResizerBar*> (child))
                        bar = found;

                ASSERT_NE (bar, nullptr);
                const auto grip = bar->getLocalBounds().getCentre();
                const auto down = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
                const auto by = rowsHeight + 80 - scroller->getHeight();
                mouse (*bar, grip, {});
                mouse (*bar, grip, down);
                for (int step = 1; step <= 10; ++step)
                    mouse (*bar, grip + juce::Point<int> (0, by * step / 10), down);
                mouse (*bar, grip + juce::Point<int> (0, by), {});
                ASSERT_TRUE (runUntil ([&] { return scroller->getHeight() >= rowsHeight + 40; }, 20000))
                    << "LAYERS is " << scroller->getHeight() << " high, its rows " << rowsHeight;
            }

            scroller->setViewPosition (0, 0);
            clickAt (*container, { container->getWidth() / 2, rowsHeight + 20 });
        }

        juce::String artworkIdOf (const juce::String& name)
        {
            auto* effect = dynamic_cast<VeltraEffect*> (layerNamed (name));
            return effect != nullptr ? effect->getArtworkId() : juce::String();
        }

        juce::int64 eventTime = juce::Time::getCurrentTime().toMilliseconds();
    };
}

TEST_F (LayersAndAdjust, ShowTheSameSelectedLayerAfterEveryChange)
{
    auto& main = component();
    const auto folder = VeltraTest::freshFolder ("layers-and-adjust");
    const auto picture = TracePictureTest::writeLandscape ("layers-and-adjust-picture");
    const auto project = folder.getChildFile ("Two Sheets.vxp");
    const auto preset = folder.getChildFile ("Stack.pre");

    // Each step's layers that should then be selected: one, none or several; or any one.
    struct Step { const char* what; std::function<void()> act; juce::StringArray selected; bool anyOne = false; };
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    const auto escape = [&main]
    {
        // Keys wait while the preview renders, as they do for the user.
        ASSERT_TRUE (runUntil ([&main] { return ! main.isRenderPending(); }, 20000));
        main.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    };
    const auto selectAll = [&main]
    {
        const auto keys = juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0);
        const auto command = main.getCommandManager()->getKeyMappings()->findCommandForKeyPress (keys);
        ASSERT_EQ (command, GenericAppComponent::selectAllCommand);
        ASSERT_TRUE (main.getCommandManager()->invokeDirectly (command, false));
    };
    const Step steps[] = {
        { "a new project", [] {}, { "Background" } },
        { "a sheet added from the Sheet Editor", [&] { applySheet ("Alpha", {}); }, { "Alpha" } },
        { "a second sheet added", [&] { applySheet ("Beta", {}); }, { "Beta" } },
        { "the first sheet applied from the Sheet Editor", [&] { applySheet ("Alpha", artworkIdOf ("Alpha")); }, { "Alpha" } },
        // Undo and redo select the layer the step changed, so the user sees what changed.
        { "undo", [&] { main.undo(); }, { "Alpha" } },
        { "redo", [&] { main.redo(); }, { "Alpha" } },
        { "a preset of the stack", [&]
            {
                KvPropertySet set;
                main.getLayerManager().saveDocument (set, LayerIoOptions());
                ASSERT_TRUE (set.createXml()->writeTo (preset));
                main.presetChosen (preset);
                ASSERT_TRUE (runUntil ([&main] { return ! main.isTimerRunning (GenericAppComponentLayers::applyPresetTimer); }, 20000));
            }, {}, true },
        { "the preset undone", [&] { main.undo(); }, {}, true },
        { "Beta selected in LAYERS", [&] { main.getLayersPanel()->selectLayer (layerNamed ("Beta"), false); }, { "Beta" } },
        { "a project opened", [&]
            {
                ASSERT_TRUE (main.writeProjectFile (project));
                main.getLayersPanel()->selectLayer (layerNamed ("Alpha"), false);
                dialogs->saveAnswers.push_back (ProjectDialogs::SaveAnswer::no);
                main.openProject (project);
                ASSERT_EQ (main.getWindowTitle(), "Quor Veltra Studio - Two Sheets.vxp");
            }, { "Beta" } },
        { "a picture dropped and traced", [&]
            {
                ASSERT_TRUE (dropOnWindow (*window, { picture.getFullPathName() }));
                ASSERT_TRUE (runUntil ([&main] { return main.getVectorizeWizard() != nullptr && main.getVectorizeWizard()->isVisible()
                                                        && main.getVectorizeWizard()->getBuildButton().isEnabled(); }, 60000));
                main.getVectorizeWizard()->getBuildButton().triggerClick();
                ASSERT_TRUE (runUntil ([&main] { return ! main.getVectorizeWizard()->isVisible(); }, 20000));
            }, { "Landscape" } },
        { "the highlighted row clicked once while ADJUST showed another layer", [&]
            {
                main.showLayerControls (layerNamed ("Background"));
                ASSERT_EQ (main.getEffectControls().adjustLabel->getText(), "ADJUST : Background");
                auto* row = main.getLayersPanel()->findRow (layerNamed ("Landscape"));
                ASSERT_NE (row, nullptr);
                row->mouseDown (VeltraTest::mouseAt (*row, { 10.0f, 10.0f }));
                row->mouseUp (VeltraTest::mouseAt (*row, { 10.0f, 10.0f }));
            }, { "Landscape" } },
        { "another row clicked once", [&]
            {
                auto* row = main.getLayersPanel()->findRow (layerNamed ("Beta"));
                ASSERT_NE (row, nullptr);
                row->mouseDown (VeltraTest::mouseAt (*row, { 10.0f, 10.0f }));
                row->mouseUp (VeltraTest::mouseAt (*row, { 10.0f, 10.0f }));
            }, { "Beta" } },
        { "Escape", escape, {} },
        { "Escape with nothing selected", escape, {} },
        { "a row clicked after nothing", [&] { clickRow ("Alpha"); }, { "Alpha" } },
        { "a click on the empty part of LAYERS", [&] { clickBelowRows(); }, {} },
        { "a row clicked, then a second one with Ctrl", [&] { clickRow ("Alpha"); clickRow ("Beta", ctrl); }, { "Alpha", "Beta" } },
        { "a third one with Ctrl", [&] { clickRow ("Landscape", ctrl); }, { "Alpha", "Beta", "Landscape" } },
        { "the third one with Ctrl again", [&] { clickRow ("Landscape", ctrl); }, { "Alpha", "Beta" } },
        { "the second one with Ctrl again", [&] { clickRow ("Beta", ctrl); }, { "Alpha" } },
        { "a second one with Ctrl after one", [&] { clickRow ("Landscape", ctrl); }, { "Alpha", "Landscape" } },
        { "Escape with two selected", escape, {} },
        { "the only one with Ctrl", [&] { clickRow ("Beta"); clickRow ("Beta", ctrl); }, {} },
        { "two with Ctrl, then a click on the empty part", [&] { clickRow ("Alpha", ctrl); clickRow ("Beta", ctrl); clickBelowRows(); }, {} },
        { "a row clicked after two", [&] { clickRow ("Alpha"); clickRow ("Beta", ctrl); clickRow ("Landscape"); }, { "Landscape" } },
        { "Select All by its keys", selectAll, { "Background", "Alpha", "Beta", "Landscape" } },
        { "one taken out of all with Ctrl", [&] { clickRow ("Beta", ctrl); }, { "Background", "Alpha", "Landscape" } },
        { "Escape after Select All", [&] { selectAll(); escape(); }, {} },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.act();

        if (::testing::Test::HasFatalFailure())
            return;

        // They may follow a moment later, never stay apart, and no follow-up the window
        // has left waiting parts them again.
        if (step.anyOne || step.selected.size() == 1)
        {
            EXPECT_TRUE (runUntil ([&main] { return disagreement (main).isEmpty(); }, 20000)) << disagreement (main);
            ASSERT_TRUE (waitingMessagesRun());
            EXPECT_EQ (disagreement (main), juce::String()) << "once the waiting messages ran";
            auto* selected = main.getLayerManager().getSelectedLayer();
            ASSERT_NE (selected, nullptr);
            if (! step.anyOne)
                EXPECT_EQ (nameOf (*selected), step.selected[0]);
        }
        else
        {
            // Nothing or several: ADJUST shows no layer's controls, and no edit there changes a layer.
            EXPECT_TRUE (runUntil ([&] { return disagreementWithout (main, step.selected).isEmpty(); }, 20000))
                << disagreementWithout (main, step.selected);
            ASSERT_TRUE (waitingMessagesRun());
            EXPECT_EQ (disagreementWithout (main, step.selected), juce::String()) << "once the waiting messages ran";
            const auto before = stackState (main);
            editInAdjust (main);
            EXPECT_EQ (stackState (main), before) << "an edit in ADJUST changed a layer";
        }

        EXPECT_TRUE (dialogs->warnings.empty()) << dialogs->warnings.front().message;
    }
}
