/*
 * Tests the Simplify Scene commands, from the menu's enabled items to the generated items they
 * leave in the sheets. Scenes are stacked from back to front, an action is sent through the menu's
 * own handler, and the result is read from the layers, the recorded boxes and the number of undo
 * snapshots. Together the tests hold the commands to a few rules: a change is one undo step, an
 * action that finds nothing to do takes no snapshot, and a failure on one sheet leaves all of them
 * as they were.
 */
#include "app/SceneCommandTestSupport.h"

#include "geometry/scene/VeltraSceneSimplify.h"
#include "geometry/scene/VeltraSheetMerge.h"

#include <map>

using namespace VeltraSceneSimplify;

namespace
{
    /** Item id to (text, enabled) of a menu. */
    std::map<int, std::pair<juce::String, bool>> itemsOf (const juce::PopupMenu& menu)
    {
        // Keyed by id and not by place in the menu, so the checks do not depend on the order of
        // the items. Separators are left out of the count.
        std::map<int, std::pair<juce::String, bool>> items;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (! it.getItem().isSeparator)
                items[it.getItem().itemID] = { it.getItem().text, it.getItem().isEnabled };

        return items;
    }

    int countGenerated (const VeltraEffect& layer, int generated)
    {
        int count = 0;

        for (const auto& item : layer.designFromLayer().items)
            count += item.generated == generated ? 1 : 0;

        return count;
    }

    // A total of zero shows that a kind of generated item is gone from the whole scene, not just
    // from one sheet.
    int countAllGenerated (const std::vector<VeltraEffect*>& layers, int generated)
    {
        int count = 0;

        for (auto* layer : layers)
            count += countGenerated (*layer, generated);

        return count;
    }
}

class SimplifySceneTest : public SceneCommandTest
{
protected:
    /** A solid back sheet, a middle sheet with a hole the front covers, a front sheet with two windows. */
    std::vector<VeltraEffect*> threeSheets()
    {
        // Later sheets lie in front of earlier ones. The rectangles are x, y, width and height as
        // shares of the sheet: the middle's hole spans 0.6 to 0.8 downwards, while the front's
        // windows end at 0.45, so solid material of the front covers the hole.
        auto& back = addSheet (solidSheet ({}), "Back");
        auto& middle = addSheet (solidSheet ({ { 0.1f, 0.6f, 0.2f, 0.2f } }), "Middle");
        auto& front = addSheet (solidSheet ({ { 0.2f, 0.2f, 0.2f, 0.25f }, { 0.6f, 0.2f, 0.2f, 0.25f } }), "Front");
        return { &back, &middle, &front };
    }

    void choose (int action)
    {
        // Goes through the static handler that the menu calls, so the boxes shown to the user are
        // tested too and not only the change itself.
        VeltraStudioAppComponent::simplifyMenuChosen (action, app.get());
    }

    // Joins all the boxes into one string, so a single comparison checks both their words and that
    // there are no others.
    juce::String infoTexts() const
    {
        juce::StringArray texts;

        for (const auto& info : dialogs->infos)
            texts.add (info.title + ": " + info.message);

        return texts.joinIntoString (" | ");
    }
};

TEST_F (SimplifySceneTest, MenuItemsFollowTheVisibleSheets)
{
    struct Case
    {
        int visible, hidden;
        bool generatedOnHidden;
        // The expected state of the menu: one flag for the first two items, which are enabled
        // together, and one each for the other two.
        bool removeAndClose, subtract, restore;
    };

    // Hidden sheets do not count towards the first two flags: one visible and one hidden sheet
    // enable neither. Restoring is the opposite case, as a generated item on a hidden sheet is
    // enough.
    const Case cases[] = {
        { 0, 0, false, false, false, false },
        { 1, 1, false, false, false, false },
        { 2, 0, false, true, false, false },
        { 2, 1, false, true, false, false },
        { 3, 0, false, true, true, false },
        { 1, 1, true, false, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.visible) + " visible, " + juce::String (c.hidden) + " hidden");
        startProject();

        for (int i = 0; i < c.visible; ++i)
            addSheet (solidSheet ({}));

        for (int i = 0; i < c.hidden; ++i)
        {
            auto design = solidSheet ({});

            // The item is made by hand from the sheet's own frame, so there is something to
            // restore without running a command first.
            if (c.generatedOnHidden)
                design.items.push_back (makeSimplificationItem (VeltraSheetGeometry::sheetFrameOutline (design),
                                                                { design, {}, false, {}, {} }, removeHiddenMaterial));

            addSheet (design).setVisible (false);
        }

        const auto items = itemsOf (app->makeSimplifySceneMenu());
        ASSERT_EQ (items.size(), 4u);
        EXPECT_EQ (items.at (1), std::make_pair (juce::String ("Remove Hidden Material"), c.removeAndClose));
        EXPECT_EQ (items.at (2), std::make_pair (juce::String ("Close Up Hidden Cuts"), c.removeAndClose));
        EXPECT_EQ (items.at (4), std::make_pair (juce::String ("Subtract Layer in Front"), c.subtract));
        EXPECT_EQ (items.at (3), std::make_pair (juce::String ("Restore Sheets"), c.restore));
        EXPECT_EQ (app->canRestoreSheets(), c.restore);
    }
}

TEST_F (SimplifySceneTest, RemoveThenCloseThenRestore)
{
    const auto sheets = threeSheets();
    auto& front = *sheets[2];

    // Remove Hidden Material: the sheets behind lose what the front hides, in one undo step.
    choose (removeHiddenMaterial);
    EXPECT_TRUE (dialogs->warnings.empty()) << warningTexts();
    EXPECT_TRUE (dialogs->infos.empty()) << infoTexts();
    // Two sheets change, yet there is one snapshot, so a single undo takes back the whole command.
    EXPECT_EQ (counting->snapshots, 1);
    EXPECT_EQ (countGenerated (*sheets[0], VeltraDesignItem::hiddenMaterial), 1);
    EXPECT_EQ (countGenerated (*sheets[1], VeltraDesignItem::hiddenMaterial), 1);
    EXPECT_EQ (countGenerated (front, VeltraDesignItem::hiddenMaterial), 0) << "nothing is in front of the front";
    EXPECT_TRUE (app->canRestoreSheets());

    for (auto* layer : { sheets[0], sheets[1] })
    {
        // Taking out material could cut a sheet apart; one component means that it still holds
        // together.
        EXPECT_EQ (layer->getSheetResult().components, 1) << layer->getLayerName() << " stays in one piece";
        EXPECT_TRUE (itemNames (*layer).contains ("Hidden Material"));
    }

    // Again: the same items come out, nothing changes, and the user is told.
    choose (removeHiddenMaterial);
    // The second run arrives at the items already there, so the count stays at one and only the
    // message is new.
    EXPECT_EQ (counting->snapshots, 1);
    ASSERT_EQ (dialogs->infos.size(), 1u);
    EXPECT_EQ (dialogs->infos[0].title, "Simplify Scene");
    EXPECT_EQ (dialogs->infos[0].message, "Nothing changed: no sheet has material to take out under the sheets in front of it.");

    // Close Up Hidden Cuts replaces them: the middle sheet's covered hole closes.
    choose (closeHiddenCuts);
    EXPECT_EQ (counting->snapshots, 2);
    // The commands do not pile up: items from the earlier removal are taken out of all the sheets
    // before the covered hole is closed.
    EXPECT_EQ (countAllGenerated (sheets, VeltraDesignItem::hiddenMaterial), 0);
    EXPECT_EQ (countGenerated (*sheets[1], VeltraDesignItem::closedHiddenCuts), 1);
    EXPECT_TRUE (itemNames (*sheets[1]).contains ("Closed Hidden Cuts"));

    // Restore Sheets reaches hidden sheets too, and says nothing.
    sheets[1]->setVisible (false);
    choose (restoreSheets);
    EXPECT_EQ (counting->snapshots, 3);
    EXPECT_EQ (countAllGenerated (sheets, VeltraDesignItem::closedHiddenCuts), 0);
    EXPECT_FALSE (app->canRestoreSheets());
    // The one box is still the message from the repeated removal.
    EXPECT_EQ (dialogs->infos.size(), 1u);
    EXPECT_TRUE (dialogs->warnings.empty()) << warningTexts();

    // Nothing left to restore: no change, no box.
    EXPECT_FALSE (app->simplifyScene (restoreSheets));
    choose (restoreSheets);
    EXPECT_EQ (dialogs->infos.size(), 1u);
}

TEST_F (SimplifySceneTest, LayerInFrontReachesOnlySheetsBehindTheFrontTwo)
{
    struct Case
    {
        const char* name;
        int sheets;
        bool supports;
        bool changed;
        // Expected number of generated items in the whole scene; it can be zero although the
        // command changed something.
        int layerInFrontItems;
    };

    // With two sheets nothing lies behind the front two, so no item is made; automatic supports
    // still change, which makes the second case an undo step. A third sheet puts the first one
    // behind the front two, and it gets the single item.
    const Case cases[] = {
        { "two sheets without supports", 2, false, false, 0 },
        { "two sheets with automatic supports", 2, true, true, 0 },
        { "three sheets", 3, false, true, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        startProject();
        std::vector<VeltraEffect*> layers;

        for (int i = 0; i < c.sheets; ++i)
        {
            // The holes stand side by side, at 0.1 to 0.25, 0.35 to 0.5 and 0.6 to 0.75 across, so
            // none lies over another.
            auto design = solidSheet ({ { 0.1f + 0.25f * (float) i, 0.3f, 0.15f, 0.3f } });
            design.textSheet.autoSupports = c.supports;
            layers.push_back (&addSheet (design, "Sheet " + juce::String (i + 1)));
        }

        choose (subtractLayerInFront);
        EXPECT_TRUE (dialogs->warnings.empty()) << warningTexts();
        EXPECT_EQ (counting->snapshots, c.changed ? 1 : 0);
        EXPECT_EQ (countAllGenerated (layers, VeltraDesignItem::layerInFront), c.layerInFrontItems);

        if (c.layerInFrontItems > 0)
            EXPECT_EQ (countGenerated (*layers[0], VeltraDesignItem::layerInFront), 1);

        // The command also switches each sheet with automatic supports to the strong pattern, even
        // where no material is taken out.
        if (c.supports)
            for (auto* layer : layers)
                EXPECT_EQ (layer->designFromLayer().textSheet.supportPattern, strongSupportPattern);

        if (c.changed)
            EXPECT_TRUE (dialogs->infos.empty()) << infoTexts();
        else
            EXPECT_EQ (infoTexts(), "Simplify Scene: Nothing changed: no sheet behind the front two has material under the sheet in front of it.");
    }
}

TEST_F (SimplifySceneTest, AFailedSheetLeavesEverySheetAndSaysWhyOnce)
{
    const auto sheets = threeSheets();
    // A width of zero makes the back sheet impossible to build. It is set directly in the layer's
    // design, so the failure appears only when the command runs.
    sheets[0]->getDesign().widthMM = 0.0;
    std::vector<juce::StringArray> before;

    // Item names are noted for all the sheets, because the ones that could be built must stay
    // unchanged too.
    for (auto* layer : sheets)
        before.push_back (itemNames (*layer));

    choose (removeHiddenMaterial);
    ASSERT_EQ (dialogs->warnings.size(), 1u);
    EXPECT_EQ (dialogs->warnings[0].title, "Simplify Scene");
    EXPECT_EQ (dialogs->warnings[0].message, "The sheets were left as they are: Invalid sheet dimensions.");
    EXPECT_TRUE (dialogs->infos.empty()) << "the warning already said why: " << infoTexts();
    // No snapshot is taken for a failed command, so the user finds no empty undo step.
    EXPECT_EQ (counting->snapshots, 0);

    for (size_t i = 0; i < sheets.size(); ++i)
        EXPECT_EQ (itemNames (*sheets[i]), before[i]);
}

TEST_F (SimplifySceneTest, NothingRunsWithoutADocumentOrForOtherActions)
{
    // These sheets would give a valid action work to do, so the silence below is due to the action
    // numbers alone.
    threeSheets();

    // A popup menu returns 0 when it is dismissed; 5 and -1 lie just outside the menu's ids, 1 to
    // 4.
    for (const int action : { 0, 5, -1 })
    {
        SCOPED_TRACE (action);
        EXPECT_FALSE (app->simplifyScene (action));
        choose (action);
    }

    EXPECT_TRUE (dialogs->infos.empty() && dialogs->warnings.empty());
    EXPECT_EQ (counting->snapshots, 0);

    // One visible sheet has nothing in front of it.
    startProject();
    addSheet (solidSheet ({}));
    choose (closeHiddenCuts);
    EXPECT_EQ (infoTexts(), "Simplify Scene: Nothing changed: no sheet has a cut that the sheets in front of it hide.");

    app->closeProject();
    EXPECT_FALSE (app->simplifyScene (removeHiddenMaterial));
    // The handler must accept a null component, as the menu's answer can come after the component
    // is gone.
    VeltraStudioAppComponent::simplifyMenuChosen (removeHiddenMaterial, nullptr);
    // The one box is the message about the single sheet; neither call after closing the project
    // adds another.
    EXPECT_EQ (dialogs->infos.size(), 1u) << "a component that is gone shows nothing";
}

TEST_F (SimplifySceneTest, ButtonIsEnabledWithADocumentAndTheWizardClosed)
{
    juce::TextButton button ("Simplify Scene");
    app->setSimplifySceneButton (&button);
    // Handing over the button already sets its state; the later changes are followed by an
    // explicit update.
    EXPECT_TRUE (button.isEnabled());

    app->showNewProjectWizard();
    app->updateSimplifySceneButton();
    EXPECT_FALSE (button.isEnabled());

    // With the wizard closed again, the missing document is the only thing left to disable the
    // button.
    app->hideNewProjectWizard();
    app->closeProject();
    app->updateSimplifySceneButton();
    EXPECT_FALSE (button.isEnabled());

    // The button is local to this test while the component belongs to the fixture, so it is
    // detached before it is destroyed.
    app->setSimplifySceneButton (nullptr);
}

TEST_F (SimplifySceneTest, RemovingHiddenMaterialKeepsTheSupportsThatStillHold)
{
    // At the back a framed sheet whose loose shape hangs on automatic supports; in front a
    // solid sheet with a window onto the shape's middle. Between them a sheet without supports.
    auto& back = addSupportedSheet ("Back");
    // A copy taken before the command, to compare with the supports after it.
    const auto bridges = back.getSheetResult().solvedBridges;
    ASSERT_EQ (back.getSheetResult().components, 1);

    // The window spans 0.45 to 0.55 and lies inside the plain sheet's hole of 0.4 to 0.6, so the
    // middle of the back sheet stays in view through both.
    const auto window = juce::Rectangle<float> (0.45f, 0.45f, 0.1f, 0.1f);
    auto& plain = addSheet (solidSheet ({ { 0.4f, 0.4f, 0.2f, 0.2f } }), "Plain");
    addSheet (solidSheet ({ window }), "Front");

    std::vector<VeltraSceneSimplify::SimplifyJob> jobs;
    // Set before the command runs, so that the finished job is caught; it is the only view the
    // test has of what the job was given.
    app->simplifyJobFinished = [&jobs] (const VeltraSceneSimplify::SimplifyJob& job) { jobs.push_back (job); };
    choose (removeHiddenMaterial);
    EXPECT_TRUE (dialogs->warnings.empty()) << warningTexts();

    // The job gets the back sheet's last solution and piece count, and nothing for the plain one.
    ASSERT_EQ (jobs.size(), 1u);
    // One entry per sheet in the order they were added: 0 is the back, 1 the plain sheet and 2 the
    // front.
    ASSERT_EQ (jobs[0].stored.size(), 3u);
    EXPECT_EQ (jobs[0].stored[0].bridges, bridges);
    EXPECT_EQ (jobs[0].storedPieces[0], 1);
    EXPECT_TRUE (jobs[0].stored[1].bridges.empty());
    // Zero stands for a sheet with no stored solution, as against the one piece recorded for the
    // back sheet.
    EXPECT_EQ (jobs[0].storedPieces[1], 0);

    // The back sheet loses what the front hides and keeps its supports.
    EXPECT_EQ (countGenerated (back, VeltraDesignItem::hiddenMaterial), 1);
    EXPECT_EQ (back.getSheetResult().components, 1);
    // Equal to the copy taken at the start: the supports were carried over unchanged although the
    // sheet around them lost material.
    EXPECT_EQ (back.getSheetResult().solvedBridges, bridges);
    EXPECT_EQ (plain.getSheetResult().solvedBridges.size(), 0u);
}
