#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/**
    The pictures of the widget set, drawn at twice screen size: panel strips, insets,
    check boxes, menu-button faces, the activity box and indicator, dialog button faces,
    pop-over rows, and the capsule
    pieces of capsule buttons and segment rows. Run by hand through the pack tool; the
    PNG files it writes are embedded in the program.
*/
namespace VeltraWidgetArt
{
    struct Picture
    {
        juce::String fileName;
        juce::Image image;
    };

    /** Every widget picture with the file name it is embedded under. */
    std::vector<Picture> drawAll();
}
