/*
 * Keeps the built sheet in step with the design through a worker that takes one job at a time. A
 * request raises the generation number and marks an update pending; the timer callback later posts
 * the job, takes its result back and refreshes the canvas, status text and buttons. Comparing
 * generations tells a current result from a drag's own draft or a stale one. Solved supports are
 * cached between builds, and while bridges are on hold the builds are drafts until the user asks
 * for bridges.
 */
#include "editor/VeltraDesignEditor.h"

#include "design/VeltraDesignItemGeometry.h"
#include "editor/VeltraDesignEditorPanels.h"
#include "widgets/activity/VeltraActivity.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/buttons/KvThreeImageButton.h"

namespace
{
    // Wait before a request made without a pressed button is posted, so edits close together share
    // one build.
    constexpr double requestDelayMs = 20.0;
    // A support solve that ends within this time shows no spinner.
    constexpr double spinnerDelayMs = 300.0;

    constexpr const char* generatingText = "Generating bridges...";
    constexpr const char* bridgeDragText = "The sheet updates when you release the bridge.";
    constexpr const char* pausedText = "Bridges are paused while you arrange the sheet. Press Generate Bridges to add them.";
    constexpr const char* dragEndText = "Bridges update when dragging ends.";
    constexpr const char* applyQuestionTitle = "Generate Bridges";
    constexpr const char* applyQuestion = "Bridges have not been generated for the latest changes.\n\n"
                                          "Generate them now and apply the sheet?";
}

std::function<double()>& VeltraDesignEditor::clockOverride()
{
    // Starts out empty and is returned by reference, so a caller can install or remove a clock for
    // the whole process.
    static std::function<double()> clock;
    return clock;
}

bool VeltraDesignEditor::canApplySheet (const VeltraSheetResult& sheet)
{
    // More than one component still passes here; isConnectedSheet is the stricter test that asks
    // for exactly one.
    return sheet.resolved && sheet.error.isEmpty() && sheet.components >= 1 && ! sheet.material.isEmpty();
}

bool VeltraDesignEditor::isConnectedSheet (const VeltraSheetResult& sheet)
{
    return canApplySheet (sheet) && sheet.components == 1;
}

bool VeltraDesignEditor::bridgesOnHold() const
{
    // The paused flag alone is not enough: cutout mode and switched-off automatic supports both
    // lift the hold without clearing the flag.
    return bridgesPaused && ! cutoutMode && design.textSheet.autoSupports;
}

juce::String VeltraDesignEditor::sheetStatusText() const
{
    // The first match wins, so a content message hides whatever the sheet itself would report.
    if (contentMessage.isNotEmpty())
        return "Content: " + contentMessage;

    if (cutoutMode)
    {
        if (sheetResult.material.isEmpty())
            return "No cutout. The finished design keeps the full sheet.";

        const auto pieces = (int) sheetResult.components;
        return "Cutout shape  |  " + juce::String (pieces) + (pieces == 1 ? " piece" : " pieces")
             + ". Every sheet is cut to this outline.";
    }

    // Example: 12 automatic supports, 2 drawn by hand and 3 internal give "12 automatic supports +
    // 2 hand-drawn + 3 internal links". Parts that are zero are left out, except the leading
    // count.
    if (sheetResult.resolved && isConnectedSheet (sheetResult))
    {
        const auto handDrawn = (int) design.textSheet.bridges.size();
        const auto internal = (int) sheetResult.internalSupports;
        const auto internalPart = internal > 0 ? " + " + juce::String (internal) + " internal links" : juce::String();

        if (design.textSheet.autoSupports)
            return "Connected sheet  |  " + juce::String ((int) sheetResult.supports) + " automatic supports"
                 + (handDrawn > 0 ? " + " + juce::String (handDrawn) + " hand-drawn" : juce::String()) + internalPart;

        return "Connected sheet  |  " + juce::String (handDrawn) + " hand-drawn supports" + internalPart;
    }

    // Resolved but not one connected piece: the error comes before the warning.
    if (sheetResult.resolved)
        return sheetResult.error.isNotEmpty() ? sheetResult.error : sheetResult.warning;

    // An unresolved sheet comes from a draft, and the text names what will complete it: the button
    // or the end of the drag.
    return bridgesOnHold() ? pausedText : dragEndText;
}

//==============================================================================
void VeltraDesignEditor::requestSheetUpdate (bool immediate, bool dropSupports)
{
    // From here on, results of jobs posted earlier no longer count as current.
    ++generation;

    if (dropSupports)
    {
        haveCachedSupports = false;

        // Tools 4 and 5 are left out, so work on the bridges themselves does not pause them. A new
        // pause also cancels an apply that was waiting for bridges.
        if (! cutoutMode && design.textSheet.autoSupports && currentTool != 4 && currentTool != 5)
        {
            bridgesPaused = true;
            applyAfterBridges = false;
        }
    }

    // Panning and marquee selection hold the button down too, but they do not edit the design.
    const auto pressed = canvas->buttonDown && ! canvas->panning && ! canvas->marquee;
    const auto draft = (pressed && (currentTool == 1 || currentTool == 3 || currentTool == 8)) || bridgesOnHold();

    // While a drag goes on in the same mode, the running draft build may finish.
    if (! (pressed && draft == draftBuild))
        worker->targetGeneration = generation;

    // Read twice later: the next request compares against it, and timerCallback turns it into the
    // job's fullBuild flag.
    draftBuild = draft;

    if (generateBridgesButton->isVisible() != bridgesOnHold())
    {
        // Showing or hiding this button changes the layout, hence the resized() call, made just
        // when the state flips.
        generateBridgesButton->setVisible (bridgesOnHold());
        resized();
    }

    const auto now = nowMs();

    // The due time is set by the first request of a burst and not pushed back by later ones. With
    // requests at 100, 110 and 118 ms the build is due at 120 ms, so steady editing cannot
    // postpone it forever.
    if (! updatePending)
        updateDue = pressed ? now : now + requestDelayMs;

    updatePending = true;
    applyButton->setEnabled (false);
    status->setText (updatingText, juce::dontSendNotification);

    // An immediate request also closes the undo step and runs the timer's work through the async
    // update, without waiting for the next tick.
    if (immediate)
    {
        updateDue = now;
        recordUndoStep();
        triggerAsyncUpdate();
    }
    else if (draft)
    {
        triggerAsyncUpdate();
    }

    canvas->repaint();
}

void VeltraDesignEditor::beginBridgeDrag()
{
    // Raising both numbers makes the result of a running build stale, so it cannot replace the
    // sheet under the dragged bridge. No update is marked pending here.
    ++generation;
    worker->targetGeneration = generation;
    bridgeBuildStart = 0.0;
    verifyCachedSupports = false;
    canvas->bridgeDragged = true;
    applyButton->setEnabled (false);
    status->setText (bridgeDragText, juce::dontSendNotification);
    canvas->repaint();
}

void VeltraDesignEditor::generateBridges (bool applyWhenDone)
{
    if (bridgesOnHold())
    {
        // The pause must end before the request, which asks bridgesOnHold() to choose between
        // draft and full build. Passing false for dropSupports keeps it from pausing again; the
        // cache is dropped here by hand to force a new solve.
        bridgesPaused = false;
        haveCachedSupports = false;
        requestSheetUpdate (false, false);
        applyAfterBridges = applyWhenDone;
        // Set after the request, which writes its own status text.
        status->setText (generatingText, juce::dontSendNotification);
    }
    else if (applyWhenDone && applyButton->isEnabled())
    {
        finish (true);
    }
}

void VeltraDesignEditor::applyRequested()
{
    if (! bridgesOnHold())
    {
        finish (true);
        return;
    }

    auto* host = KvWidgetHost::current();

    if (host == nullptr)
        return;

    // The answer may arrive after the editor is gone, so the callback checks a SafePointer before
    // using it.
    host->askOkCancel (applyQuestionTitle, applyQuestion, this,
                       [safe = juce::Component::SafePointer<VeltraDesignEditor> (this)] (bool ok)
                       {
                           if (ok && safe != nullptr)
                               safe->generateBridges (true);
                       });
}

//==============================================================================
void VeltraDesignEditor::handleAsyncUpdate()
{
    timerCallback();
}

void VeltraDesignEditor::timerCallback()
{
    if (layersPanelDirty)
    {
        layersPanelDirty = false;
        layersPanel->rebuildLayers();
        layersPanel->refreshRows();
    }

    if (undoDue > 0.0 && nowMs() >= undoDue)
        recordUndoStep();

    const auto pressed = canvas->buttonDown && ! canvas->panning && ! canvas->marquee;

    // The waiting result: current, live (a drag's own draft) or stale.
    auto taken = worker->takeResult();

    if (auto* result = taken.get())
    {
        // Any finished job, even a stale one, ends the timing for the spinner.
        bridgeBuildStart = 0.0;

        // Done before the stale check, so a result that gets dropped still invalidates the cached
        // supports.
        if (result->supportsRebuilt)
            haveCachedSupports = false;

        const auto current = result->generation == generation;
        // A live result must match the worker's target generation. Results that carry a loaded
        // stamp, wood or a new selection are excluded, because their design changes are applied in
        // the current branch alone.
        const auto live = ! current && pressed && result->generation == worker->targetGeneration.load()
                       && ! result->woodLoaded && ! result->stampLoaded && result->selectId.isEmpty();

        if (! current && ! live)
            taken.reset();      // stale: dropped without a trace, posting goes on
    }

    if (auto result = std::move (taken))
    {
        const auto current = result->generation == generation;

        if (current)
        {
            if (result->selectId.isNotEmpty() || result->woodLoaded)
            {
                // The worker's copy may replace the design because equal generations mean no
                // request has been made since that job was posted.
                design = std::move (result->design);

                if (result->selectId.isNotEmpty())
                {
                    selectItemsById ({ result->selectId });
                    layersPanelDirty = true;
                }

                recordUndoStep();
            }

            const auto stampWasLoading = loadingShape || result->stampLoaded;
            loadingShape = false;
            // The loads are done, so the next job must not repeat them. A stale result leaves the
            // requests standing and they go out again.
            resourceRequest = {};
            svgRequest.svgText.clear();
            svgRequest.itemId.clear();
            contentMessage = result->contentMessage;

            if (stampWasLoading || result->woodLoaded || result->selectId.isNotEmpty() || contentMessage.isNotEmpty())
                refreshInspector();

            // A loaded stamp becomes an item, which asks for its own build.
            if (result->stampLoaded)
            {
                addItem (result->stampDraft);
                return;
            }
        }

        sheetResult = std::move (result->sheet);
        canvas->sheetChanged();
        canvas->acceptWorkerPicture (result->pictureContext, result->picture);

        if (current)
        {
            verifyCachedSupports = false;

            // Supports are cached from a current, resolved and error-free sheet, so a draft or
            // failed build cannot feed later jobs.
            if (! cutoutMode && design.textSheet.autoSupports && sheetResult.resolved && sheetResult.error.isEmpty())
            {
                cachedSupports = sheetResult.solvedBridges;
                cachedInternalSupports = sheetResult.internalSupports;
                cachedPieces = sheetResult.components;
                haveCachedSupports = true;
            }
        }

        // Three sheets may be applied: a usable one, an error-free cutout even when empty, and an
        // error-free draft with material while bridges are on hold. A pending update or pressed
        // button blocks them all.
        const auto enable = current && ! updatePending && ! pressed
                         && (canApplySheet (sheetResult) || (cutoutMode && sheetResult.error.isEmpty())
                             || (bridgesOnHold() && sheetResult.error.isEmpty() && ! sheetResult.material.isEmpty()));
        applyButton->setEnabled (enable);

        const auto& sheet = design.textSheet;
        resetBridgesButton->setEnabled (! sheet.bridges.empty() || ! sheet.setAsideBridges.empty()
                                        || (sheet.autoSupports && ! sheetResult.solvedBridges.empty()));

        if (current)
            status->setText (sheetStatusText(), juce::dontSendNotification);

        canvas->repaint();

        if (current && ! updatePending && applyAfterBridges && sheetResult.resolved)
        {
            // Cleared before the check, so a sheet with an error or warning cancels the waiting
            // apply and leaves the user to decide.
            applyAfterBridges = false;

            if (canApplySheet (sheetResult) && sheetResult.warning.isEmpty())
            {
                finish (true);
                return;
            }
        }
    }

    // Posting: one build at a time, never while a bridge is dragged.
    const auto bridgeDrag = pressed && (currentTool == 4 || currentTool == 5);

    if (updatePending && ! worker->busy.load() && ! bridgeDrag && nowMs() >= updateDue)
    {
        updatePending = false;
        // Naming the posted generation as target lets a drag's draft be recognised as live after
        // the generation has moved on.
        worker->targetGeneration = generation;

        Worker::Job job;
        job.design = design;
        job.generation = generation;
        job.svgRequest = svgRequest;
        job.resourceRequest = resourceRequest;
        job.stampDraft = stampDraft;
        job.fullBuild = ! draftBuild;

        // A draft also carries the canvas placement for its picture; it returns with the result
        // and goes to acceptWorkerPicture.
        if (draftBuild)
            job.pictureContext = canvas->picturePlacement();

        job.supportsAbove = supportsAbove;
        job.reuseSupports = haveCachedSupports;
        job.cachedSupports = cachedSupports;
        job.cachedInternalSupports = cachedInternalSupports;
        job.cachedPieces = cachedPieces;
        job.verifyCachedSupports = verifyCachedSupports;
        worker->postJob (job);

        // Timing starts just for a full build that must solve automatic supports without the
        // cache; 0 means no timing.
        bridgeBuildStart = job.fullBuild && design.textSheet.autoSupports && ! job.reuseSupports ? nowMs() : 0.0;
        bridgeBuildGeneration = generation;
    }

    // A long support solve gets a modal spinner.
    if (bridgeBuildStart > 0.0 && ! spinnerShowing && worker->busy.load() && nowMs() - bridgeBuildStart >= spinnerDelayMs)
    {
        // Guards against a second spinner if a timer tick arrives during the wait.
        spinnerShowing = true;
        status->setText (generatingText, juce::dontSendNotification);
        auto* w = worker.get();
        const auto target = bridgeBuildGeneration;
        // A later generation counts as done too: with target 12, finishing 13 ends the wait, and
        // so does an idle worker.
        auto done = [w, target] { return w->finishedGeneration.load() >= target || ! w->busy.load(); };

        if (showSpinner != nullptr)
            showSpinner (generatingText, done);
        else
            VeltraActivity::waitWithSpinner (generatingText, done, *this);

        spinnerShowing = false;
        bridgeBuildStart = 0.0;
    }
}
