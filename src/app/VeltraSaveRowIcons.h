#pragma once

#include <juce_graphics/juce_graphics.h>

/** Simple pictures for the rows of the save call-out, drawn at twice their shown size. */
namespace VeltraSaveRowIcons
{
    enum class Kind
    {
        save,               // a disk with its shutter
        preset,             // a star
        social,             // two speech bubbles
        exportProject,      // a sheet with an arrow leaving it
        digitalBox,         // a box with its lid
        papercutLightbox,   // stacked paper layers in a frame
        mail                // an envelope
    };

    juce::Image draw (Kind kind);
}
