#pragma once

#include "widgets/base/KvControlChangedCallback.h"
#include "widgets/segments/KvLabelSegmentController.h"

#include <array>
#include <functional>

/** The drop-shadow direction of the Design layers as three picture segments:
    none (0), straight down (1), down and to the right (2). */
class VeltraShadowRow : public juce::Component,
                        public KvControlChangedCallback
{
public:
    explicit VeltraShadowRow (const juce::String& name);
    ~VeltraShadowRow() override;

    std::function<void (int direction)> onChange;
    KvLabelSegmentController segments;

    void enablementChanged() override;
    void resized() override;
    void controlChanged (juce::Component* control) override;

    /** The icon of segment i (owned by segments). */
    juce::ImageComponent* icon (int index) const noexcept { return icons[(size_t) index]; }

    /** The 48 x 48 picture of a direction. */
    static juce::Image iconImage (int direction);

private:
    std::array<juce::ImageComponent*, 3> icons {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraShadowRow)
};
