#pragma once

#include "tools/KvTool.h"

#include <optional>

/**
    Moves the whole document view: a one-pointer drag scrolls it once it has left a small
    dead zone, a two-pointer pinch zooms and scrolls it, and a double click toggles
    between the fitted view and a closer one.
*/
class KvPanTool : public KvTool
{
public:
    KvPanTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down);
    ~KvPanTool() override;

    void documentMouseUp (const juce::MouseEvent& event) override;
    void documentMouseDown (const juce::MouseEvent& event) override;
    void documentMouseDrag (const juce::MouseEvent& event) override;

    /** View pixels a drag must move before it scrolls. */
    static constexpr int deadZone = 8;
    /** The double click's fitted zoom is this share of the ratio that fits the whole view. */
    static constexpr float fitShare = 0.85f;
    /** How far from the fitted zoom a double click counts as zoomed away from it. */
    static constexpr float fitTolerance = 0.1f;

    /** One-pointer drags scroll the view. */
    bool panEnabled = true;

    /** The zoom a double click calls fitted, for the current view and image. */
    float fittedZoom() const;

    /** The reference point of the current gesture, if one runs. */
    std::optional<juce::Point<int>> getPanAnchor() const noexcept   { return panAnchor; }

private:
    std::optional<juce::Point<int>> panAnchor;
    bool panStarted = false;
    float pinchDistance = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvPanTool)
};
