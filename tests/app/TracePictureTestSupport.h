#pragma once

#include "support/VeltraTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Pictures the trace window is tested with. */
namespace TracePictureTest
{
    /** A small synthetic photo: a sky gradient, a sun, hills and a house. */
    inline juce::Image landscape()
    {
        juce::Image image (juce::Image::ARGB, 480, 320, false);
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (70, 130, 210), 0.0f, 0.0f,
                                                 juce::Colour (200, 225, 245), 0.0f, 200.0f, false));
        g.fillAll();
        g.setColour (juce::Colour (250, 200, 60));
        g.fillEllipse (360.0f, 30.0f, 70.0f, 70.0f);
        g.setColour (juce::Colour (60, 140, 70));
        g.fillEllipse (-120.0f, 190.0f, 460.0f, 260.0f);
        g.setColour (juce::Colour (40, 110, 55));
        g.fillEllipse (180.0f, 210.0f, 420.0f, 240.0f);
        g.setColour (juce::Colour (190, 70, 50));
        g.fillRect (120, 170, 90, 70);
        juce::Path roof;
        roof.addTriangle (110.0f, 172.0f, 165.0f, 125.0f, 220.0f, 172.0f);
        g.setColour (juce::Colour (90, 50, 40));
        g.fillPath (roof);
        return image;
    }

    /** The landscape as "Landscape.png" in a fresh folder of the name. */
    inline juce::File writeLandscape (const juce::String& folderName)
    {
        auto file = VeltraTest::freshFolder (folderName).getChildFile ("Landscape.png");
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (landscape(), out);
        return file;
    }
}
