#pragma once

#include "editor/VeltraDesignEditorWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace DesignWorkerTest
{
    /** Polls until the test holds, within a generous bound; false when it never did. The
        message loop runs meanwhile: SVG loads on the worker lock the message thread. */
    template <typename Test>
    bool waitFor (Test test, int boundMs = 20000)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + boundMs;

        while (! test())
        {
            if (juce::Time::getMillisecondCounterHiRes() > end)
                return false;

            if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
                mm->runDispatchLoopUntil (1);
            else
                juce::Thread::sleep (1);
        }

        return true;
    }

    /** A sheet build stand-in: counts its calls, can hold a build until released, and
        answers with the sheet the test sets. */
    struct FakeBuild
    {
        struct Call
        {
            double widthMM = 0.0;
            size_t items = 0;
            bool withSupports = false;
            bool reused = false;
        };

        VeltraDesignEditor::Worker::BuildFunction function()
        {
            return [this] (VeltraDesign& design, const VeltraSheetGeometry::CancelCallback& cancel, bool withSupports,
                           const VeltraSheetGeometry::SolvedSupports* solved, const std::vector<VeltraSheetBridge>*)
            {
                VeltraSheetResult sheet;
                {
                    std::unique_lock<std::mutex> l (mutex);
                    calls.push_back ({ design.widthMM, design.items.size(), withSupports, solved != nullptr });
                    sheet = solved != nullptr ? reusedSheet : freshSheet;
                    ++started;
                    changed.notify_all();

                    // A held build ends early only when cancelled, as the real one does.
                    while (hold && ! cancel())
                        changed.wait_for (l, std::chrono::milliseconds (1));
                }

                if (cancel())
                {
                    VeltraSheetResult cancelled;
                    cancelled.error = "Cancelled";
                    return cancelled;
                }

                if (throwBadAlloc)
                    throw std::bad_alloc();

                return sheet;
            };
        }

        void release()
        {
            std::lock_guard<std::mutex> l (mutex);
            hold = false;
            changed.notify_all();
        }

        size_t callCount()
        {
            std::lock_guard<std::mutex> l (mutex);
            return calls.size();
        }

        Call call (size_t i)
        {
            std::lock_guard<std::mutex> l (mutex);
            return calls.at (i);
        }

        std::mutex mutex;
        std::condition_variable changed;
        std::vector<Call> calls;
        std::atomic<int> started { 0 };
        bool hold = false;
        std::atomic<bool> throwBadAlloc { false };
        VeltraSheetResult freshSheet, reusedSheet;
    };

    /** A connected sheet of some pieces: resolved, an outline, no error. */
    inline VeltraSheetResult sheetOf (int pieces, int supports = 0)
    {
        VeltraSheetResult sheet;
        sheet.material.addRectangle (0.0f, 0.0f, 100.0f, 50.0f);
        sheet.components = pieces;
        sheet.supports = supports;
        sheet.resolved = true;
        return sheet;
    }

    constexpr const char* squareSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                                      "<rect x=\"1\" y=\"1\" width=\"8\" height=\"8\"/></svg>";
}
