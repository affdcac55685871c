#pragma once

#include "laser/VeltraLaserFrame.h"
#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

/** Collects what a driver reports and checks the rules every run keeps: exactly one finished
    update, sent last, and no progress of 1 or more before it. */
struct LaserDriverRecorder
{
    VeltraLaserFrame::UpdateCallback callback()
    {
        return [this] (const VeltraLaserFrame::Update& update)
        {
            const std::lock_guard<std::mutex> guard (lock);
            updates.push_back (update);
        };
    }

    /** The finished update, after checking the rules. */
    VeltraLaserFrame::Update finished() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        int count = 0;
        for (size_t i = 0; i < updates.size(); ++i)
        {
            if (updates[i].finished)
            {
                ++count;
                EXPECT_EQ (i + 1, updates.size()) << "an update followed the finished one";
            }
            else
            {
                EXPECT_LT (updates[i].progress, 1.0) << updates[i].message;
            }
        }
        EXPECT_EQ (count, 1) << "finished updates sent";
        return updates.empty() ? VeltraLaserFrame::Update() : updates.back();
    }

    std::vector<juce::String> messages() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        std::vector<juce::String> texts;
        for (const auto& u : updates)
            texts.push_back (u.message);
        return texts;
    }

    bool saw (const juce::String& message) const
    {
        for (const auto& m : messages())
            if (m == message)
                return true;
        return false;
    }

    /** From another thread than the driver's: waits up to 20 s for the message; answers whether it came. */
    bool waitToSee (const juce::String& message) const
    {
        return VeltraTest::sleepUntil ([&] { return saw (message); });
    }

    std::vector<VeltraLaserFrame::Update> all() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return updates;
    }

    mutable std::mutex lock;
    std::vector<VeltraLaserFrame::Update> updates;
};
