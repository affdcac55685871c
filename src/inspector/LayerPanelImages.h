#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The pictures of the layers panels, drawn once in code at twice the size they are
    shown and kept in the framework's image cache.
*/
namespace LayerPanelImages
{
    juce::Image row (bool selected);          // 512 x 82, with the drag grip
    juce::Image subRow (bool selected);       // 508 x 52
    juce::Image namePlate();                  // 184 x 36
    juce::Image visibleDot();                 // 40 x 40
    juce::Image hiddenDot();
    juce::Image dimmedDot();
    juce::Image backgroundLock();

    /** The title bar's buttons, 70 x 88: 0 add, 1 remove, 2 duplicate; state 0 normal, 1 over, 2 down. */
    juce::Image panelButton (int which, int state);

    /** The strip under a dragged row, 512 x 30. */
    juce::Image dragShadow();

    /** The row picture of a row that cannot be dragged: made once and shared by every such row. */
    juce::Image rowWithoutGrip (bool selected);

    /** A copy of a row picture with its drag grip painted over in the colour beside it. */
    juce::Image withoutGrip (const juce::Image& rowPicture);
}
