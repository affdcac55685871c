#pragma once

#include "editor/VeltraDesignEditor.h"
#include "geometry/VeltraDesignSheet.h"

#include <atomic>
#include <functional>
#include <memory>

/**
    The editor's sheet geometry thread. It takes one job at a time (a copy of the design
    with the loads it asks for), builds the cut sheet and, for draft builds, paints the
    live picture; it hands back one result. It never touches the editor: everything it
    needs travels in the job. A newer job replaces a queued one, a newer result a waiting
    one; a job whose generation is no longer the target delivers nothing.
*/
class VeltraDesignEditor::Worker : private juce::Thread
{
public:
    /** What the canvas's picture painter needs of the canvas: shared pictures, only read. */
    struct PictureContext
    {
        juce::Image base;               // what lies below the sheet, for the backdrop area
        juce::Image below;              // the layers below, as given to the editor
        juce::Image overlay;            // the layers above, when shown
        juce::Image surface;            // the sheet's material surface, or none for a plain colour
        float overlayOpacity = 1.0f;
        std::array<float, 6> sheetTransform {};     // sheet millimetres to base pixels
        std::array<int, 4> area {};                 // backdrop area in view pixels: x, y, w, h
        std::array<float, 4> scales {};             // display scale, view px per mm, sheet width and height in mm

        juce::AffineTransform transform() const noexcept
        {
            return { sheetTransform[0], sheetTransform[1], sheetTransform[2],
                     sheetTransform[3], sheetTransform[4], sheetTransform[5] };
        }

        bool operator== (const PictureContext& other) const noexcept;
        bool operator!= (const PictureContext& other) const noexcept   { return ! operator== (other); }
    };

    struct Job
    {
        VeltraDesign design;
        juce::uint32 generation = 0;
        SvgRequest svgRequest;
        ResourceRequest resourceRequest;
        VeltraDesignItem stampDraft;
        bool fullBuild = true;
        PictureContext pictureContext;
        std::vector<SupportSegment> supportsAbove;
        bool reuseSupports = false;
        std::vector<VeltraSheetBridge> cachedSupports;
        int cachedInternalSupports = 0;
        int cachedPieces = 0;
        bool verifyCachedSupports = false;
    };

    struct Result
    {
        VeltraDesign design;
        VeltraSheetResult sheet;
        juce::uint32 generation = 0;
        juce::String contentMessage;
        juce::String selectId;
        bool woodLoaded = false;
        bool stampLoaded = false;
        VeltraDesignItem stampDraft;
        PictureContext pictureContext;
        juce::Image picture;
        bool supportsRebuilt = false;
    };

    /** The sheet build: the design, the cancel test, with supports, reused supports, guides. */
    using BuildFunction = std::function<VeltraSheetResult (VeltraDesign&, const VeltraSheetGeometry::CancelCallback&, bool,
                                                           const VeltraSheetGeometry::SolvedSupports*,
                                                           const std::vector<VeltraSheetBridge>*)>;

    /** Starts the thread unless start is false (tests queue jobs first, then call start). */
    explicit Worker (std::function<void()> notifyFunction, bool start = true);
    ~Worker() override;

    void start();

    /** Replaces the queued job by this one and wakes the thread. */
    void postJob (const Job& job);
    /** Deletes the queued job and the waiting result. */
    void clearJobAndResult();
    /** The waiting result, moved out; busy is cleared. */
    std::unique_ptr<Result> takeResult();

    /** Makes every running build stale and empties both slots. */
    void dropPending (juce::uint32 newTargetGeneration);

    /** Replaces the sheet build (tests inject theirs); null restores the real one. */
    void setBuildFunction (BuildFunction function);

    static constexpr const char* threadName = "Design sheet geometry";
    static constexpr const char* woodFailedMessage = "This wood could not be loaded.";

    std::atomic<juce::uint32> targetGeneration { 0 };
    std::atomic<juce::uint32> finishedGeneration { 0 };
    std::atomic<bool> busy { false };

private:
    void run() override;
    void process (Job& job);

    std::function<void()> notify;
    juce::CriticalSection lock;
    std::unique_ptr<Job> queuedJob;
    std::unique_ptr<Result> waitingResult;
    BuildFunction build;
    juce::WaitableEvent wake;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Worker)
};
