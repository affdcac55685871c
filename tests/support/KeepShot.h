#pragma once

#include <juce_graphics/juce_graphics.h>

/** Writes the picture as name.png when VELTRA_SHOTS_DIR names a folder (screenshots for review). */
inline void keepShotPng (const juce::Image& picture, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("VELTRA_SHOTS_DIR", {});

    if (folder.isEmpty() || ! picture.isValid())
        return;

    const auto file = juce::File (folder).getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (picture, out);
}
