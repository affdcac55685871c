#pragma once

#include "vectorize/VeltraVectorizer.h"
#include "vectorize/wizard/PreviewJob.h"
#include "vectorize/wizard/VeltraVectorizeWizard.h"

#include <atomic>
#include <memory>

/**
    The wizard's background thread: loads the chosen file, proposes settings for it,
    prepares the trace input and traces it, always for the newest job only. A job and a
    result wait in one slot each; a newer one replaces the waiting one. A job whose
    generation no longer matches stops at its next cancel check and never publishes.

    The prepared input and the colour analysis survive between jobs, so a change that
    touches neither the selection nor the detail only traces again.
*/
class VeltraVectorizeWizard::Worker : public juce::Thread
{
public:
    Worker();
    ~Worker() override;

    /** Replaces the waiting job, if any, and wakes the thread. */
    void submitJob (std::unique_ptr<PreviewJob> job);

    /** Drops the waiting job and result, and asks the thread to drop its caches. */
    void discardAll();

    /** Moves the waiting result out; null when there is none. */
    std::unique_ptr<PreviewResult> takeResult();

    /** Whether a result waits in its slot. */
    bool hasWaitingResult() const;

    /** The wizard's request number; running work for another one is stale. */
    void setGeneration (juce::int32 newGeneration) noexcept    { generation.exchange (newGeneration); }
    juce::int32 getGeneration() const noexcept                 { return generation.load(); }

    /** How often the input was prepared afresh and the colour analysis made afresh. */
    int getInputPreparations() const noexcept                  { return inputPreparations.load(); }
    int getAnalysisBuilds() const noexcept                     { return analysisBuilds.load(); }

    /** How many jobs the thread has taken up and begun. */
    int getJobsStarted() const noexcept                        { return jobsStarted.load(); }

    void run() override;

    /** The source cut to the crop, at most detail pixels on its long side, with the mask
        applied as alpha; the image itself when there is no mask and no crop. Null when
        cancelled. */
    static juce::Image prepareTraceInput (const juce::Image& image, const juce::Image& mask,
                                          juce::Rectangle<float> crop, juce::int32 detail,
                                          const VeltraVectorizer::CancelCallback& cancel);

    /** Loads a picture for tracing. Empty text on success, else the user's message. */
    static juce::String loadSourceFile (const juce::String& path, juce::Image& image, juce::String& name);

    static constexpr juce::int64 maxFileBytes = (juce::int64) 64 * 1024 * 1024;
    static constexpr juce::int64 maxPixels = 32000000;
    static constexpr int idleWaitMs = 250;

private:
    std::unique_ptr<PreviewResult> process (PreviewJob& job);
    bool isStale (juce::int32 jobGeneration) const;

    std::atomic<juce::int32> generation { 0 };
    mutable juce::CriticalSection lock;
    std::unique_ptr<PreviewJob> jobSlot;
    std::unique_ptr<PreviewResult> resultSlot;
    bool clearCaches = false;

    // Touched by the worker thread only.
    juce::Image cachedInput, cachedSource, cachedMask;
    juce::Rectangle<float> cachedCrop;
    juce::int32 cachedDetail = 0;
    std::shared_ptr<VeltraVectorizer::Analysis> analysisCache;

    std::atomic<int> inputPreparations { 0 }, analysisBuilds { 0 }, jobsStarted { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Worker)
};
