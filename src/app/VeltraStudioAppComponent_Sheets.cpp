/*
 * Changes or reads the supports of all design layers in the scene at once. The two edits,
 * generateBridges and resizeBridges, put copies of the designs into a list, rebuild it from the
 * top sheet down so that each sheet is guided by the supports above it, apply the good results and
 * record one undo step. sceneBridgeMode and sceneBridgeWidth report the setting the sheets share.
 * Between edits a worker can build the sheets ahead to fill caches; it uses its own copies and is
 * told to stop before a rebuild.
 */
#include "app/VeltraStudioAppComponent.h"

#include "design/layer/VeltraEffect.h"
#include "geometry/VeltraDesignSheet.h"
#include "geometry/VeltraSupportModes.h"
#include "layers/LayerManager.h"
#include "widgets/activity/VeltraActivity.h"

#include <cmath>

namespace
{
    constexpr int spinnerWaitMs = 300;

    /** Canvas widths this close count as one. */
    constexpr double sameCanvasWidth = 0.005;

    /** A sheet width this close to the current one is not rebuilt. */
    constexpr double sameSheetWidth = 1.0e-6;

    /** Sheets with no size on the canvas are divided by this instead. */
    constexpr double smallestScale = 1.0e-6;

    // Setting the variable to any non-empty text makes generateBridges log a line for each rebuilt
    // sheet.
    bool timingWanted()
    {
        return juce::SystemStats::getEnvironmentVariable ("VELTRA_BRIDGE_TIMING", {}).isNotEmpty();
    }

    bool invertible (const juce::AffineTransform& t) noexcept
    {
        // A scale of 0 gives a determinant of 0, and NaN or infinity in the matrix is caught by
        // isfinite. Neither kind can be undone by an inverse.
        const auto determinant = (double) t.mat00 * t.mat11 - (double) t.mat01 * t.mat10;
        return std::isfinite (determinant) && determinant != 0.0;
    }

    juce::Line<float> mapped (const VeltraSheetBridge& bridge, const juce::AffineTransform& t)
    {
        // Worked on copies, because transformPoints overwrites the coordinates it is given.
        auto x1 = bridge.x1, y1 = bridge.y1, x2 = bridge.x2, y2 = bridge.y2;
        t.transformPoints (x1, y1, x2, y2);
        return { x1, y1, x2, y2 };
    }

    /** The sheet build of one entry; what it throws becomes the entry's error, so a failed
        boolean operation fails that sheet only. */
    VeltraSheetResult buildCaught (const std::function<void()>& before, VeltraDesign& design,
                                   const std::vector<VeltraSheetBridge>& guides)
    {
        VeltraSheetResult failed;
        failed.resolved = false;

        try
        {
            // The hook runs inside the try, so an exception from it counts as this sheet's failure
            // and the other entries go on.
            if (before)
                before();

            return VeltraSheetGeometry::buildDesignSheet (design, {}, true, nullptr, &guides);
        }
        catch (const std::exception& e)
        {
            failed.error = e.what();
        }
        catch (...)
        {
        }

        // Covers exceptions that are not std::exception and those with empty text.
        // applyRebuiltSheets takes an empty error as success, so a failure must never leave here
        // without one.
        if (failed.error.isEmpty())
            failed.error = "The sheet could not be built.";

        return failed;
    }
}

//==============================================================================
std::vector<VeltraEffect*> VeltraStudioAppComponent::sceneDesignLayers() const
{
    // Keeps the order of designLayers. rebuildSheets depends on it, treating later entries as
    // lying above earlier ones.
    std::vector<VeltraEffect*> found;

    for (auto* effect : designLayers (false))
        if (effect->getKind() == VeltraEffect::kindDesign)
            found.push_back (effect);

    return found;
}

// Unlike sceneDesignLayers it does not check the kind. Null means there is no background layer.
VeltraEffect* VeltraStudioAppComponent::firstBackgroundEffect() const
{
    for (auto* effect : designLayers (false))
        if (effect->isBackground())
            return effect;

    return nullptr;
}

// Called once per edit, after the last sheet is applied, so that several changed layers share one
// undo record.
void VeltraStudioAppComponent::finishSheetChanges()
{
    renderRequested (false, nullptr);
    cacheUndo();
}

// Shows nothing for an empty list, which lets callers pass their failures without a test.
void VeltraStudioAppComponent::warnUnrebuiltSheets (const char* title, const char* intro, const juce::StringArray& lines)
{
    if (! lines.isEmpty())
        getDialogs().showWarning (title, juce::String (intro) + lines.joinIntoString ("\n"));
}

// An entry with an error leaves its layer as it was and adds a line for the warning. changed is
// only ever set to true, so the caller must start it as false.
juce::StringArray VeltraStudioAppComponent::applyRebuiltSheets (std::vector<SheetRebuild>& list, bool& changed)
{
    juce::StringArray failures;

    for (auto& entry : list)
    {
        if (entry.result.error.isNotEmpty())
            failures.add (entry.layer->getLayerName() + ": " + entry.result.error);
        else if (entry.layer->applyDesign (entry.design, entry.result, true))
            changed = true;
    }

    return failures;
}

//==============================================================================
void VeltraStudioAppComponent::rebuildSheets (std::vector<SheetRebuild>& list, const juce::String& title)
{
    if (list.empty())
        return;

    // Warming is only a head start. It is told to stop here so that it does not go on beside the
    // real build.
    stopWarmingSheets();
    std::vector<juce::AffineTransform> toCanvas;

    // Read before the job starts; inside it the loop uses these copies and does not ask the
    // layers.
    for (const auto& entry : list)
        toCanvas.push_back (entry.layer->designToCanvasTransform());

    // The list and the transforms are captured by reference, and callers read the results straight
    // after run returns, so the job must have finished by then.
    auto job = [&list, &toCanvas, hook = beforeSheetBuild]
    {
        std::vector<juce::Line<float>> above;

        // Counts down from the top sheet: with three entries it visits 2, 1 and 0. The top one
        // finds no guides, and each lower one gets the supports of the listed sheets above it.
        // Layers left out of the list contribute none.
        for (size_t i = list.size(); i-- > 0;)
        {
            auto& entry = list[i];
            const auto& t = toCanvas[i];
            // Supports are collected in canvas positions because each sheet may be placed
            // differently. With plain scales, x = 0.5 on a sheet scaled by 300 is 150 on the
            // canvas, and a lower sheet scaled by 200 sees it at 0.75. A transform that cannot be
            // inverted is used as it stands.
            const auto toSheet = invertible (t) ? t.inverted() : t;

            std::vector<VeltraSheetBridge> guides;

            for (const auto& segment : above)
            {
                auto x1 = segment.getStartX(), y1 = segment.getStartY(), x2 = segment.getEndX(), y2 = segment.getEndY();
                toSheet.transformPoints (x1, y1, x2, y2);
                guides.push_back ({ x1, y1, x2, y2, false, 1.0f });
            }

            std::function<void()> before;

            if (hook)
                before = [&hook, &entry, &guides] { hook (entry, guides); };

            entry.result = buildCaught (before, entry.design, guides);

            // Solved bridges and those stored in the design both guide the sheets below. A sheet
            // whose build failed still passes on the stored ones.
            for (const auto& bridge : entry.result.solvedBridges)
                above.push_back (mapped (bridge, t));

            for (const auto& bridge : entry.design.textSheet.bridges)
                above.push_back (mapped (bridge, t));
        }
    };

    VeltraActivity::run (title, job, *this, spinnerWaitMs);
}

// Builds each design once on a worker and throws the result away, so that a later edit finds the
// caches filled. The designs are copied here first, and the worker does not touch the layers.
void VeltraStudioAppComponent::warmSheetCaches()
{
    stopWarmingSheets();

    std::vector<VeltraDesign> designs;

    for (auto* layer : sceneDesignLayers())
        designs.push_back (layer->designFromLayer());

    if (designs.empty())
        return;

    if (sheetWarmer == nullptr)
        sheetWarmer = std::make_unique<KvSerialWorker> ("Warm Sheets");

    // Each run gets a flag of its own. Resetting a shared one could set an older run going again
    // that had just been told to stop.
    auto stopped = std::make_shared<std::atomic<bool>> (false);
    warmingStopped = stopped;

    sheetWarmer->add ([designs = std::move (designs), stopped]() mutable
    {
        // Asked before each design and also handed to the build, so a long build can give up
        // midway.
        const std::function<bool()> cancel = [stopped] { return stopped->load(); };

        // The outlines and regions a build combines are kept for the next build; the
        // supports are left to the edit, which solves them for where the artwork goes.
        for (auto& design : designs)
        {
            if (cancel())
                return;

            try
            {
                VeltraSheetGeometry::buildDesignSheet (design, cancel, false);
            }
            catch (...)
            {
                // Only caches are lost: the edit's own build meets the fault and says so.
            }
        }
    });
}

// Two steps, because the flag reaches the run in progress while dropPending removes those still
// queued. Both pointers are null until the first warming, and the call then does nothing.
void VeltraStudioAppComponent::stopWarmingSheets()
{
    if (warmingStopped != nullptr)
        warmingStopped->store (true);

    if (sheetWarmer != nullptr)
        sheetWarmer->dropPending();
}

bool VeltraStudioAppComponent::isWarmingSheets() const
{
    return sheetWarmer != nullptr && sheetWarmer->isBusy();
}

//==============================================================================
int VeltraStudioAppComponent::sceneBridgeMode (const VeltraTextSheet** firstSettings) const
{
    // The result is 0 without design layers, 3 when no sheet has supports, 2 when all are manual,
    // 1 for any other shared mode and 4 when the sheets differ. firstSettings is filled for 1 to 3
    // only and stays null otherwise.
    if (firstSettings != nullptr)
        *firstSettings = nullptr;

    const VeltraTextSheet* first = nullptr;
    int sceneCode = 0;

    for (auto* layer : sceneDesignLayers())
    {
        const auto& settings = layer->getDesign().textSheet;
        const auto code = VeltraSheetGeometry::supportMode (settings);

        if (first == nullptr)
        {
            first = &settings;
            sceneCode = code;
        }
        else if (code != sceneCode)
        {
            return 4;
        }
    }

    if (first == nullptr)
        return 0;

    if (firstSettings != nullptr)
        *firstSettings = first;

    if (sceneCode == VeltraSheetGeometry::supportModeNone)
        return 3;

    return sceneCode == VeltraSheetGeometry::supportModeManual ? 2 : 1;
}

// Bridge width as it appears on the canvas, or 0 when there are no design layers or the widths
// differ. A bridge of 0.8 at scale 2 counts as 1.6; another layer at 1.603 agrees with it, one at
// 1.61 does not.
double VeltraStudioAppComponent::sceneBridgeWidth() const
{
    bool any = false;
    double common = 0.0;

    for (auto* layer : sceneDesignLayers())
    {
        const auto width = layer->getDesign().textSheet.bridgeMM * layer->designScale();

        if (! any)
        {
            // Later layers are compared with this first width and not with their neighbour, so
            // small differences cannot add up along the stack.
            common = width;
            any = true;
        }
        else if (! (std::abs (width - common) <= sameCanvasWidth))
        {
            // The test is written as a negated <=, which makes a NaN width count as different.
            return 0.0;
        }
    }

    return common;
}

bool VeltraStudioAppComponent::generateBridges (int mode)
{
    if (! canvas || layerManager == nullptr)
        return false;

    flushPendingEditsToUndo();

    std::vector<SheetRebuild> list;

    for (auto* layer : sceneDesignLayers())
    {
        auto design = layer->designFromLayer();

        // Only the layers for which applySupportMode returns true are rebuilt. If there are none,
        // the steps below find an empty list, and the method returns false without an undo record.
        if (VeltraSheetGeometry::applySupportMode (design.textSheet, mode))
            list.push_back ({ layer, std::move (design), {} });
    }

    rebuildSheets (list, "Generating bridges...");

    const auto timing = timingWanted();
    bool changed = false;

    if (timing)
    {
        for (const auto& entry : list)
        {
            auto line = "Bridges " + juce::String (mode) + " " + entry.layer->getLayerName()
                      + ": components " + juce::String (entry.result.components)
                      + " supports " + juce::String (entry.result.supports)
                      + " resolved " + juce::String (entry.result.resolved ? 1 : 0);

            if (entry.result.error.isNotEmpty())
                line << " error " << entry.result.error;

            juce::Logger::writeToLog (line);
        }
    }

    const auto failures = applyRebuiltSheets (list, changed);

    if (timing)
        juce::Logger::writeToLog ("Bridges " + juce::String (mode) + ": " + juce::String ((int) list.size())
                                  + " rebuilt, changed " + juce::String (changed ? 1 : 0));

    warnUnrebuiltSheets ("Bridges", "These sheets kept their previous supports because they could not be rebuilt:\n", failures);

    if (changed)
        finishSheetChanges();

    return changed;
}

bool VeltraStudioAppComponent::resizeBridges (double canvasWidthMM)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative widths.
    if (! canvas || ! (canvasWidthMM > 0.0) || layerManager == nullptr)
        return false;

    flushPendingEditsToUndo();

    std::vector<SheetRebuild> list;
    juce::StringArray failures;

    for (auto* layer : sceneDesignLayers())
    {
        try
        {
            layer->rebuildDesignSheet();
        }
        catch (const std::exception& e)
        {
            // The layer keeps the sheet it has; it is not rebuilt on a stale base.
            failures.add (layer->getLayerName() + ": " + e.what());
            continue;
        }

        auto design = layer->designFromLayer();
        const auto scale = layer->designScale();
        // The reverse of sceneBridgeWidth: a canvas width of 2 on a layer at scale 0.5 needs 4 in
        // the sheet. The lower limit keeps a scale of 0 from dividing by zero.
        const auto sheetWidth = canvasWidthMM / (scale > smallestScale ? scale : smallestScale);

        // A sheet already at this width is passed over, so asking for the same width again
        // rebuilds nothing.
        if (std::abs (sheetWidth - design.textSheet.bridgeMM) < sameSheetWidth)
            continue;

        design.textSheet.bridgeMM = sheetWidth;
        list.push_back ({ layer, std::move (design), {} });
    }

    rebuildSheets (list, "Resizing bridges...");

    bool changed = false;
    // Joins the sheets that failed before the rebuild with those that failed in it, so the user
    // gets a single warning.
    failures.addArray (applyRebuiltSheets (list, changed));

    warnUnrebuiltSheets ("Bridge width", "These sheets kept their bridges because they could not be rebuilt:\n", failures);

    if (changed)
        finishSheetChanges();

    return changed;
}
