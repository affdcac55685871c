#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KvCallOutBox;

/**
    The one large picture preview of the process: a call-out over a thumbnail that shows
    while the pointer rests on it, closes when the pointer leaves, on release, and by
    itself after ten seconds. Both picture lists share it, so that only one is ever open.
*/
namespace ImageListHover
{
    constexpr int timerId = 1;
    constexpr int showMs = 10000;

    /** Shows content (not owned) in a call-out pointing at button; closes any other first. */
    void show (juce::Component& button, juce::Component& content);

    /** Closes the preview when one is showing; true when there was one. */
    bool dismiss();

    /** Whether the preview is showing, and whether it shows that content. */
    bool isShowing() noexcept;
    bool isShowing (const juce::Component& content) noexcept;
}
