/*
 * Runs sheet jobs on a background thread: postJob() fills a one-place queue, run() empties it, and
 * process() loads content, builds the sheet, paints draft pictures and leaves the result for
 * takeResult(). One lock guards the queue, the waiting result and the build function, and is not
 * held during a build. A job goes on only while targetGeneration equals its own number, so the
 * caller must set the target to match. The notify function is called on this thread, even after a
 * job that delivered nothing.
 */
#include "editor/VeltraDesignEditorWorker.h"

#include "design/VeltraDesignItemGeometry.h"
#include "design/VeltraSheetSurface.h"
#include "design/layer/VeltraShapeImport.h"
#include "editor/VeltraDesignEditorCanvas.h"

#include <new>

namespace
{
    // Turns support segments into the bridges the sheet build takes as guides. A kind other than 0
    // marks the bridge automatic, and strength becomes the width, held between 0.1 and 1.0: 0.02
    // gives 0.1 and 1.6 gives 1.0.
    std::vector<VeltraSheetBridge> guideBridges (const std::vector<VeltraDesignEditor::SupportSegment>& segments)
    {
        std::vector<VeltraSheetBridge> guides;
        guides.reserve (segments.size());

        for (const auto& s : segments)
        {
            VeltraSheetBridge b;
            b.x1 = s.x1;
            b.y1 = s.y1;
            b.x2 = s.x2;
            b.y2 = s.y2;
            b.automatic = s.kind != 0;
            b.width = juce::jlimit (0.1f, 1.0f, s.strength);
            guides.push_back (b);
        }

        return guides;
    }
}

//==============================================================================
bool VeltraDesignEditor::Worker::PictureContext::operator== (const PictureContext& other) const noexcept
{
    return base == other.base && below == other.below && overlay == other.overlay && surface == other.surface
        && overlayOpacity == other.overlayOpacity && sheetTransform == other.sheetTransform && area == other.area
        && scales == other.scales;
}

//==============================================================================
VeltraDesignEditor::Worker::Worker (std::function<void()> notifyFunction, bool startNow)
    : juce::Thread (threadName), notify (std::move (notifyFunction))
{
    if (startNow)
        start();
}

VeltraDesignEditor::Worker::~Worker()
{
    // The exit flag must be set before wake is signalled, so that an idle run() wakes, sees it and
    // leaves. The flag also cancels a running job; stopThread (-1) then waits without limit, since
    // the thread uses this object's members to the end.
    signalThreadShouldExit();
    wake.signal();
    stopThread (-1);
    notify = nullptr;
}

void VeltraDesignEditor::Worker::start()
{
    startThread (juce::Thread::Priority::low);
}

void VeltraDesignEditor::Worker::setBuildFunction (BuildFunction function)
{
    const juce::ScopedLock sl (lock);
    build = std::move (function);
}

void VeltraDesignEditor::Worker::postJob (const Job& job)
{
    {
        const juce::ScopedLock sl (lock);
        busy = true;
        queuedJob = std::make_unique<Job> (job);
    }

    wake.signal();
}

void VeltraDesignEditor::Worker::clearJobAndResult()
{
    const juce::ScopedLock sl (lock);

    if (queuedJob != nullptr || waitingResult != nullptr)
        busy = false;

    queuedJob.reset();
    waitingResult.reset();
}

std::unique_ptr<VeltraDesignEditor::Worker::Result> VeltraDesignEditor::Worker::takeResult()
{
    const juce::ScopedLock sl (lock);
    auto result = std::move (waitingResult);

    if (result != nullptr)
        busy = false;

    return result;
}

void VeltraDesignEditor::Worker::dropPending (juce::uint32 newTargetGeneration)
{
    // The target changes before the slots are emptied. A job that passed its last check just
    // before the change has its result deleted here; one that checks later stores nothing. In the
    // other order an old result could slip in after the clearing.
    targetGeneration = newTargetGeneration;
    clearJobAndResult();
}

//==============================================================================
void VeltraDesignEditor::Worker::run()
{
    while (! threadShouldExit())
    {
        std::unique_ptr<Job> job;

        {
            const juce::ScopedLock sl (lock);
            job = std::move (queuedJob);
        }

        if (job == nullptr)
        {
            // The event keeps a signal sent before this wait, so a job posted in between is picked
            // up at once; the timeout makes the loop look again after 100 ms at the latest.
            wake.wait (100);
            continue;
        }

        process (*job);
    }
}

void VeltraDesignEditor::Worker::process (Job& job)
{
    const auto generation = job.generation;
    // True once the thread is to exit or the target is another number: with job 7 running, setting
    // the target to 8 stops it at its next check. Posting a newer job does not cancel it by
    // itself.
    const VeltraSheetGeometry::CancelCallback cancel = [this, generation]
    {
        return threadShouldExit() || targetGeneration.load() != generation;
    };
    const auto current = [&cancel] { return ! cancel(); };

    BuildFunction buildSheet;
    {
        const juce::ScopedLock sl (lock);
        // Copied so that the build runs without the lock; a setBuildFunction() call made meanwhile
        // takes effect with the next job.
        buildSheet = build;
    }

    if (buildSheet == nullptr)
        buildSheet = [] (VeltraDesign& d, const VeltraSheetGeometry::CancelCallback& c, bool withSupports,
                         const VeltraSheetGeometry::SolvedSupports* solved, const std::vector<VeltraSheetBridge>* guides)
        {
            return VeltraSheetGeometry::buildDesignSheet (d, c, withSupports, solved, guides);
        };

    auto result = std::make_unique<Result>();
    auto& design = job.design;
    auto& stampDraft = job.stampDraft;

    // Nothing thrown by a load or a build may end the thread: it becomes the result's text.
    const auto guarded = [&result] (const std::function<void()>& step, bool intoSheet)
    {
        juce::String failure;

        try
        {
            step();
            return;
        }
        catch (const std::bad_alloc&)
        {
            failure = "There is not enough memory to build the sheet.";
        }
        catch (const std::exception& e)
        {
            failure = e.what();
        }
        catch (...)
        {
            failure = "The sheet could not be built.";
        }

        // A failed sheet step discards any partial sheet and keeps just the error. A failed load
        // only leaves a message, and the steps after it still run on the design as it stands.
        if (intoSheet)
        {
            result->sheet = {};
            result->sheet.error = failure;
        }
        else
        {
            result->contentMessage = failure;
        }
    };

    // SVG outline for an item, or a new item.
    guarded ([&]
    {
        const auto& svg = job.svgRequest;

        if (svg.svgText.isEmpty() || ! current())
            return;

        juce::String error;

        if (svg.asNewItem)
        {
            if ((int) design.items.size() >= VeltraDesign::maxItems)
            {
                result->contentMessage = itemLimitMessage;
                return;
            }

            auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindClipArt, design.widthMM, design.heightMM);
            item.id = svg.itemId.isNotEmpty() ? svg.itemId : VeltraDesignItem::newId();
            item.name = svg.itemName;

            // The item joins the design only after its outline has loaded, so a failed import
            // leaves the list as it was.
            if (VeltraShapeImport::setOutlineFromSvg (item, svg.svgText, error, cancel))
            {
                design.items.push_back (item);
                result->selectId = item.id;
            }
            else
            {
                result->contentMessage = error;
            }

            return;
        }

        for (auto& item : design.items)
        {
            if (item.id != svg.itemId)
                continue;

            if (VeltraShapeImport::setOutlineFromSvg (item, svg.svgText, error, cancel))
                result->selectId = item.id;
            else
                result->contentMessage = error;
        }
    }, false);

    // A wood or a stamp.
    guarded ([&]
    {
        const auto& request = job.resourceRequest;

        if (request.name.isEmpty() || ! current())
            return;

        if (request.group == "WoodTextures")
        {
            result->woodLoaded = loadSheetWood (design, request.name);

            if (! result->woodLoaded)
                result->contentMessage = woodFailedMessage;
        }
        else if (request.group == "StampShapes")
        {
            juce::String error;

            if (VeltraShapeImport::loadShapeAsset (stampDraft, request.name, design.widthMM, design.heightMM, error, cancel))
            {
                stampDraft.kind = VeltraDesignItem::kindClipArt;
                stampDraft.name = request.name.fromLastOccurrenceOf ("/", false, false);
                VeltraDesignItemGeometry::effectiveOutline (stampDraft);
                result->stampLoaded = true;
            }
            else
            {
                result->contentMessage = error;
            }
        }
    }, false);

    // The sheet, then a check of reused supports.
    guarded ([&]
    {
        const auto guides = guideBridges (job.supportsAbove);
        const auto reuse = job.fullBuild && job.reuseSupports && design.textSheet.autoSupports;
        VeltraSheetGeometry::SolvedSupports solved { job.cachedSupports, job.cachedInternalSupports };

        result->sheet = buildSheet (design, cancel, job.fullBuild, reuse ? &solved : nullptr, &guides);

        // Reused supports are accepted only if the sheet has the same number of pieces as before:
        // with 3 cached and 4 now, or on an error, it is built again without the cached supports.
        if (reuse && job.verifyCachedSupports && current()
            && (result->sheet.error.isNotEmpty() || result->sheet.components != job.cachedPieces))
        {
            result->sheet = buildSheet (design, cancel, true, nullptr, &guides);
            result->supportsRebuilt = true;
        }
    }, true);

    guarded ([&]
    {
        // Only drafts get a picture. It needs the sheet just built and the design's colour, so it
        // must come before the design is moved into the result below.
        if (! job.fullBuild && current())
            result->picture = Canvas::paintSheetPicture (job.pictureContext, result->sheet, design.colour);
    }, false);

    {
        const juce::ScopedLock sl (lock);

        if (current())
        {
            result->design = std::move (design);
            result->generation = generation;
            result->stampDraft = std::move (stampDraft);
            result->pictureContext = job.pictureContext;
            waitingResult = std::move (result);
        }

        // After a stale job busy stays set only while an older result waits or a newer job is
        // queued.
        busy = waitingResult != nullptr || queuedJob != nullptr;
    }

    // Written before notify is called, so the listener already sees this job as finished.
    finishedGeneration = generation;

    if (notify != nullptr)
        notify();
}
