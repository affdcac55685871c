#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

/**
    What the X server shows on the screen, read through a connection of its own, so a
    test sees the pixels a user sees and not a fresh painting of the component. The X
    library is loaded at run time, as the framework loads it.
*/
class ScreenPixels
{
public:
    ScreenPixels();
    ~ScreenPixels();

    bool isAvailable() const noexcept;

    /** The screen's pixels in the area (screen coordinates); empty when they cannot be read. */
    juce::Image grab (juce::Rectangle<int> area) const;

    /** The share of pixels in which any channel differs by more than the tolerance. */
    static double differingShare (const juce::Image& a, const juce::Image& b, int tolerance = 12);

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
