/*
 * Merges the selected design layer into the one beneath it, or simplifies the whole stack of
 * sheets from a menu. Both edits bring the layers' sheets up to date, copy what they need into a
 * job, run it through VeltraActivity and write results back only if the job reports no error. An
 * edit that changed something ends in sceneChanged, which renders and records undo. simplifyWarned
 * carries one fact from simplifyScene to the menu callback: whether the user already knows why
 * nothing changed. The Simplify Scene button gets its click handler and enabled state here as
 * well.
 */
#include "app/VeltraStudioAppComponent.h"

#include "widgets/buttons/KvThreeImageButton.h"

#include "design/layer/VeltraEffect.h"
#include "geometry/scene/VeltraSceneSimplify.h"
#include "geometry/scene/VeltraSheetMerge.h"
#include "layers/LayerManager.h"
#include "widgets/activity/VeltraActivity.h"

namespace
{
    constexpr int spinnerWaitMs = 300;

    /** Delivered after the layers panel has finished with the click that chose a merge. */
    class MergeLayerCall : public juce::CallbackMessage
    {
    public:
        MergeLayerCall (VeltraStudioAppComponent& target, bool engraveUpper)
            : component (&target), engrave (engraveUpper) {}

        // The message is delivered later from the queue, and the component may be deleted in
        // between. The safe pointer is null by then, and the merge is dropped.
        void messageCallback() override
        {
            if (component != nullptr)
                component->mergeLayerDown (engrave);
        }

    private:
        juce::Component::SafePointer<VeltraStudioAppComponent> component;
        bool engrave;
    };

    // Null counts as no design layer, so callers can pass the result of a dynamic_cast without a
    // test of their own.
    bool isDesignLayer (const VeltraEffect* effect)
    {
        return effect != nullptr && effect->getKind() == VeltraEffect::kindDesign;
    }

    /** The design layers directly in the stack (sub-layers left out), bottom first. */
    std::vector<VeltraEffect*> sheetLayers (const LayerManager& manager, bool visibleOnly)
    {
        std::vector<VeltraEffect*> found;
        const auto layers = manager.getLayers();

        // The layer at index 0 is never counted as a sheet. findMergePair keeps the same rule by
        // starting at 2 and looking one below.
        for (size_t i = 1; i < layers.size(); ++i)
        {
            auto* effect = dynamic_cast<VeltraEffect*> (layers[i]);

            if (isDesignLayer (effect) && (! visibleOnly || effect->isVisible()))
                found.push_back (effect);
        }

        return found;
    }

    /** Sheet millimetres onto the canvas; singular when the design has no size. */
    juce::AffineTransform sheetToCanvasOf (const VeltraEffect& layer, const VeltraDesign& design)
    {
        // Millimetres become fractions of the design's size, which designToCanvasTransform then
        // places on the canvas: on a design 200 mm wide, x = 50 mm becomes 0.25. A size of zero or
        // less gives a scale of 0 instead of a division by zero.
        const auto across = design.widthMM > 0.0 ? 1.0 / design.widthMM : 0.0;
        const auto down = design.heightMM > 0.0 ? 1.0 / design.heightMM : 0.0;
        return juce::AffineTransform::scale ((float) across, (float) down)
                   .followedBy (layer.designToCanvasTransform());
    }

    /** Whether the layer's last solution may be handed back to a build of its sheet. */
    bool keepsStoredSolution (const VeltraEffect& layer, const VeltraDesign& design)
    {
        // Both are needed: the layer's bridges have been solved, and its design still has
        // automatic supports switched on.
        return layer.areBridgesSolved() && design.textSheet.autoSupports;
    }

    VeltraSheetGeometry::SolvedSupports storedSolutionOf (const VeltraEffect& layer)
    {
        return { layer.getSheetResult().solvedBridges, layer.getSheetResult().internalSupports };
    }

    // Call this after rebuildDesignSheet, as mergeLayerDown does, because it reads the layer's
    // design and its last sheet result side by side.
    VeltraSheetGeometry::MergeSheet mergeSheetOf (const VeltraEffect& layer)
    {
        VeltraSheetGeometry::MergeSheet sheet;
        sheet.design = layer.designFromLayer();
        sheet.sheetToCanvas = sheetToCanvasOf (layer, sheet.design);
        sheet.layerName = layer.getLayerName();

        if (keepsStoredSolution (layer, sheet.design))
            sheet.storedBridges = layer.getSheetResult().solvedBridges;

        return sheet;
    }

    /** Runs a job that reports its own failures; a failure to run it at all becomes its error. */
    void runSceneJob (const juce::String& title, std::function<void()> job, juce::Component& parent, juce::String& error)
    {
        try
        {
            // Callers read their job as soon as this returns, and the job refers to their local
            // variables, so it has to be finished when run comes back.
            VeltraActivity::run (title, std::move (job), parent, spinnerWaitMs);
        }
        catch (const std::exception& e)
        {
            // The callers pass their job's own error field, which gives them a single place to
            // look. When nothing is thrown, it keeps whatever the job wrote there.
            error = e.what();
        }
    }
}

//==============================================================================
juce::StringArray VeltraStudioAppComponent::layerActionNames()
{
    // A name's position is its action index: performLayerAction takes 0 as a plain merge and 1 as
    // an engraving. The order must change in both places together.
    return { "Merge Down", "Merge as Engraving" };
}

// The index is ignored because both actions need the same pair of layers.
bool VeltraStudioAppComponent::canPerformLayerAction (int)
{
    return findMergePair();
}

void VeltraStudioAppComponent::performLayerAction (int index)
{
    // The merge deletes a layer, so it is posted and not run inside the panel's own click. JUCE
    // counts references to the message and frees it after delivery; nothing here has to delete it.
    if (index == 0 || index == 1)
        (new MergeLayerCall (*this, index == 1))->post();
}

// Looks for the one selected layer and its direct neighbour below. Both must be visible design
// layers; if the neighbour does not fit, no layer further down is tried. Callers that only need
// the answer leave the out pointers null.
bool VeltraStudioAppComponent::findMergePair (VeltraEffect** upperOut, VeltraEffect** lowerOut) const
{
    // Cleared before any test, so a false result leaves no stale layer behind.
    if (upperOut != nullptr)
        *upperOut = nullptr;

    if (lowerOut != nullptr)
        *lowerOut = nullptr;

    if (layerManager == nullptr || ! canvas || isNewProjectWizardShowing())
        return false;

    const auto layers = layerManager->getLayers();

    // Three layers are the least that can hold a pair: index 0, which takes no part, and two
    // sheets above it.
    if (layerManager->getSelectedLayers().size() != 1 || layers.size() < 3)
        return false;

    // With four layers and index 3 selected, upper is 3 and lower is 2. A selection at index 1 is
    // not reached, since its neighbour would be index 0, and the result is false.
    for (size_t i = 2; i < layers.size(); ++i)
    {
        if (! layers[i]->isSelected())
            continue;

        auto* upper = dynamic_cast<VeltraEffect*> (layers[i]);
        auto* lower = dynamic_cast<VeltraEffect*> (layers[i - 1]);

        if (! isDesignLayer (upper) || ! isDesignLayer (lower) || ! upper->isVisible() || ! lower->isVisible())
            return false;

        if (upperOut != nullptr)
            *upperOut = upper;

        if (lowerOut != nullptr)
            *lowerOut = lower;

        return true;
    }

    return false;
}

// Returns true only when the lower layer has taken the merged design and the upper one is gone. A
// failure, or a merge without effect, is told to the user and leaves both layers in the stack.
bool VeltraStudioAppComponent::mergeLayerDown (bool engrave)
{
    using namespace VeltraSheetGeometry;

    if (layerManager == nullptr || ! canvas)
        return false;

    // Comes before the pair is looked up, so the layers and their designs are read with pending
    // edits already in them.
    flushPendingEditsToUndo();

    VeltraEffect* upper = nullptr;
    VeltraEffect* lower = nullptr;

    if (! findMergePair (&upper, &lower))
        return false;

    MergeJob job;
    job.mode = engrave ? mergeEngraving : mergeMaterial;
    const auto title = mergeTitle (job.mode);

    try
    {
        // Either rebuild may throw. The merge then stops here, before a job exists that could be
        // applied.
        upper->rebuildDesignSheet();
        lower->rebuildDesignSheet();
    }
    catch (const std::exception& e)
    {
        tellSceneResult (title, mergeFailedMessage (e.what()), false);
        return false;
    }

    job.lower = mergeSheetOf (*lower);
    job.upper = mergeSheetOf (*upper);

    // The supports of the sheets above line up the lower sheet's new ones behind them.
    std::vector<KvSegment> above;
    const auto layers = layerManager->getLayers();

    // Starts just above the upper sheet, whose own supports are therefore not among the guides.
    // Visibility is not asked, so hidden design layers are included.
    for (auto i = (size_t) layerManager->findLayer (upper) + 1; i < layers.size(); ++i)
        if (auto* effect = dynamic_cast<VeltraEffect*> (layers[i]); isDesignLayer (effect))
            for (const auto& segment : effect->supportSegments())
                above.push_back (segment);

    job.guideBridges = guideBridgesFrom (above, lower->designToCanvasTransform());

    // Only an engraving offers the lower sheet's whole solution for reuse. A material merge leaves
    // stored and reuse as MergeJob set them up.
    if (engrave && keepsStoredSolution (*lower, job.lower.design))
    {
        job.stored = storedSolutionOf (*lower);
        job.reuse = true;
    }

    // Taken before the merge, because applyDesign hands the layer a new result later on.
    job.lastComponents = lower->getSheetResult().components;

    runSceneJob ("Merging sheets...", [&job] { runMergeJob (job); }, *this, job.error);

    // The hook sees the job before its error is looked at, so it is called for failed merges too.
    if (mergeJobFinished)
        mergeJobFinished (job);

    if (job.error.isNotEmpty())
    {
        tellSceneResult (title, mergeFailedMessage (job.error), false);
        return false;
    }

    // An upper sheet without material keeps its layer, its hidden items and its bridges.
    if (! job.changed)
    {
        tellSceneResult (title, mergeNothingChangedMessage (upper->getDisplayName()), true);
        return false;
    }

    // The upper layer is deleted only after its material has gone into the lower one. It was the
    // selected layer, so the selection moves to the lower. sceneChanged comes last and once, which
    // puts all of this into a single undo record.
    lower->applyDesign (job.lower.design, job.result, true);
    layerManager->deleteLayer (upper);
    layerManager->selectLayer (lower, true);
    sceneChanged();
    return true;
}

//==============================================================================
bool VeltraStudioAppComponent::simplifyScene (int action)
{
    using namespace VeltraSceneSimplify;

    // Reset at the start of each run, since simplifyMenuChosen reads it afterwards and must not
    // see the answer of an earlier run.
    simplifyWarned = false;

    if (! canvas || layerManager == nullptr
        || ! (action == removeHiddenMaterial || action == closeHiddenCuts || action == restoreSheets
              || action == subtractLayerInFront))
        return false;

    flushPendingEditsToUndo();

    SimplifyJob job;
    job.action = action;
    // Restoring takes hidden sheets as well; the other three actions work on visible ones only.
    const auto layers = sheetLayers (*layerManager, action != restoreSheets);

    try
    {
        // The job's lists share one index with layers: entry i in each belongs to layers[i]. Every
        // pass must therefore add to all of them, and a throw abandons the whole job instead of
        // leaving a gap.
        for (auto* layer : layers)
        {
            layer->rebuildDesignSheet();

            SimplifySheet sheet;
            sheet.design = layer->designFromLayer();
            sheet.sheetToCanvas = sheetToCanvasOf (*layer, sheet.design);
            sheet.supportSegments = layer->supportSegments();

            const auto keeps = keepsStoredSolution (*layer, sheet.design);
            job.unitToCanvas.push_back (layer->designToCanvasTransform());
            job.segments.push_back (sheet.supportSegments);
            // A layer without a reusable solution still gets an empty entry here, and a 0 in
            // storedPieces, to keep the indexes in step.
            job.stored.push_back (keeps ? storedSolutionOf (*layer) : VeltraSheetGeometry::SolvedSupports());
            job.storedPieces.push_back (keeps ? layer->getSheetResult().components : 0);
            // Moved in last, because the support segments are copied out of the sheet a few lines
            // above.
            job.sheets.push_back (std::move (sheet));
        }
    }
    catch (const std::exception& e)
    {
        tellSceneResult (simplifyTitle, VeltraSheetGeometry::mergeFailedMessage (e.what()), false);
        simplifyWarned = true;
        return false;
    }

    // No warning is shown here, so the menu callback can still give its own note.
    if (job.sheets.empty())
        return false;

    runSceneJob (action == restoreSheets ? "Restoring sheets..." : "Simplifying scene...",
                 [&job] { runSimplifyJob (job); }, *this, job.error);

    if (simplifyJobFinished)
        simplifyJobFinished (job);

    if (job.error.isNotEmpty())
    {
        tellSceneResult (simplifyTitle, VeltraSheetGeometry::mergeFailedMessage (job.error), false);
        simplifyWarned = true;
        return false;
    }

    juce::StringArray failures;
    auto applied = false;

    for (size_t i = 0; i < layers.size() && i < job.sheets.size() && i < job.results.size(); ++i)
    {
        if (! job.sheets[i].changed)
            continue;

        // A sheet that fails is only listed, and the rest are still applied. applyDesign stands
        // left of the || on purpose: the other way round, the first success would short-circuit
        // the call for the sheets after it.
        if (job.results[i].error.isNotEmpty())
            failures.add (layers[i]->getDisplayName() + ": " + job.results[i].error);
        else
            applied = layers[i]->applyDesign (job.sheets[i].design, job.results[i], true) || applied;
    }

    if (! failures.isEmpty())
    {
        tellSceneResult (simplifyTitle, "These sheets were left as they are because they could not be rebuilt:\n"
                                            + failures.joinIntoString ("\n"), false);
        // If some sheets were applied the scene did change, and the method returns true. Only when
        // none was does this warning stand in for the menu's note.
        simplifyWarned = ! applied;
    }

    if (applied)
        sceneChanged();

    return applied;
}

// The component is null if it was deleted while the menu was open, and a result of 0 means the
// menu was dismissed. Other results are the action constants themselves, used as item ids.
void VeltraStudioAppComponent::simplifyMenuChosen (int result, VeltraStudioAppComponent* component)
{
    if (component == nullptr || result == 0)
        return;

    const auto changed = component->simplifyScene (result);
    const auto note = VeltraSceneSimplify::nothingChangedMessage (result);

    // A warning already said why nothing changed.
    if (! changed && ! component->simplifyWarned && note.isNotEmpty())
        component->tellSceneResult (VeltraSceneSimplify::simplifyTitle, note, true);
}

// Looks at hidden sheets too, matching the set that simplifyScene takes for restoreSheets, and
// stops at the first sheet with generated items.
bool VeltraStudioAppComponent::canRestoreSheets() const
{
    if (layerManager == nullptr)
        return false;

    for (auto* layer : sheetLayers (*layerManager, false))
        if (hasGeneratedItems (layer->designFromLayer()))
            return true;

    return false;
}

juce::PopupMenu VeltraStudioAppComponent::makeSimplifySceneMenu() const
{
    using namespace VeltraSceneSimplify;

    // Without a layer manager the count is 0 and canRestoreSheets is false, which dims all the
    // items. With two visible sheets the first two are enabled and the subtraction, which needs
    // three, stays dimmed.
    const auto visibleSheets = layerManager != nullptr ? sheetLayers (*layerManager, true).size() : 0;

    juce::PopupMenu menu;
    menu.addItem (removeHiddenMaterial, "Remove Hidden Material", visibleSheets >= 2);
    menu.addItem (closeHiddenCuts, "Close Up Hidden Cuts", visibleSheets >= 2);
    menu.addItem (subtractLayerInFront, "Subtract Layer in Front", visibleSheets >= 3);
    menu.addSeparator();
    menu.addItem (restoreSheets, "Restore Sheets", canRestoreSheets());
    return menu;
}

void VeltraStudioAppComponent::showSimplifySceneMenu()
{
    if (simplifySceneButton == nullptr)
        return;

    auto menu = makeSimplifySceneMenu();
    // The window's menu look, so it reads as the File menu does.
    menu.setLookAndFeel (&getTopLevelComponent()->getLookAndFeel());
    // Returns at once; the choice arrives later in simplifyMenuChosen. forComponent watches this
    // component, so the callback gets null if it has gone by then.
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (simplifySceneButton.getComponent())
                            .withMinimumWidth (simplifySceneButton->getWidth())
                            .withMaximumNumColumns (1),
                        juce::ModalCallbackFunction::forComponent (simplifyMenuChosen, this));
}

// Null is accepted and simply leaves no button. The click handler holds a safe pointer, as the
// button may outlive this component.
void VeltraStudioAppComponent::setSimplifySceneButton (juce::Button* button)
{
    simplifySceneButton = button;

    if (button != nullptr)
    {
        button->onClick = [safe = juce::Component::SafePointer<VeltraStudioAppComponent> (this)]
        {
            if (safe != nullptr)
                safe->showSimplifySceneMenu();
        };
    }

    updateSimplifySceneButton();
}

void VeltraStudioAppComponent::updateSimplifySceneButton()
{
    // The same two conditions that findMergePair asks for: an open canvas and no wizard in front
    // of it.
    const bool projectInFront = canvas && ! isNewProjectWizardShowing();

    if (simplifySceneButton != nullptr)
        simplifySceneButton->setEnabled (projectInFront);

    // Canvas Size and the laser act on the open project too, by the same rule.
    if (auto* canvasSizeButton = getCanvasSizeButton())
        canvasSizeButton->setEnabled (projectInFront);
    if (auto* laser = getLaserButton())
        laser->setEnabled (projectInFront);

    // The same changes show or hide what the window says when it has no project.
    updateEmptyWindowNote();
}

//==============================================================================
void VeltraStudioAppComponent::tellSceneResult (const juce::String& title, const juce::String& message, bool info)
{
    if (info)
        getDialogs().showInfo (title, message);
    else
        getDialogs().showWarning (title, message);
}

void VeltraStudioAppComponent::sceneChanged()
{
    renderRequested (false, nullptr);
    cacheUndo();
}
