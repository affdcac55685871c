#pragma once

#include "widgets/rows/VeltraTextSegmentRow.h"

#include <functional>

/** The scene-wide bridge choice: "None", "Smart" or "Strong", sent as the support mode
    the scene's bridge generation takes (100, 24, 23). */
class VeltraBridgesRow : public VeltraTextSegmentRow
{
public:
    explicit VeltraBridgesRow (const juce::String& name);

    std::function<void (int supportMode)> onChange;

    void segmentSelected (int index) override;

    /** The support mode of segment i. */
    static int supportModeOf (int index) noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraBridgesRow)
};
