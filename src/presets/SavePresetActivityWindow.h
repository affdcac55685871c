#pragma once

#include "presets/PresetFile.h"
#include "widgets/activity/ThreadedActivityWindow.h"

/**
    Writes a preset on its own thread behind the modal "Saving Preset..." spinner. The
    stack and the render are taken on the message thread before it starts, so the thread
    only encodes the picture and writes the file.
*/
class SavePresetActivityWindow final : public ThreadedActivityWindow
{
public:
    explicit SavePresetActivityWindow (PresetFile::SaveRequest request);

    void run() override;

    /** Why the save failed, or empty once it succeeded. */
    const juce::String& getError() const noexcept       { return error; }

    static constexpr const char* message = "Saving Preset...";
    static constexpr int stopTimeoutMs = 10000;
    static constexpr int threadPriority = 5;

private:
    PresetFile::SaveRequest request;
    juce::String error { "The save did not run." };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavePresetActivityWindow)
};
