/*
 * Gives the preset list tests a host that keeps its settings in memory, and helpers that encode a
 * picture of one flat colour. A test can clear documentOpen to play a missing document and read
 * saves to see that the settings were to be stored.
 */
#pragma once

#include "support/MouseEventSupport.h"
#include "widgets/WidgetTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace PresetListTest
{
    /** The main component stand-in with a settings file and a document switch. */
    class Host : public WidgetTest::FakeHost
    {
    public:
        Host()                                          { main.setSize (1024, 768); }

        juce::PropertySet* userSettings() override      { return &settings; }
        /* Nothing is written; the count is the sole trace of a save. */
        bool saveUserSettings() override                { ++saves; return true; }
        bool hasDocumentImage() const override          { return documentOpen; }

        juce::PropertySet settings;
        int saves = 0;
        bool documentOpen = true;
    };

    /** The bytes of a plain picture in a format (PNG or JPEG). */
    inline juce::MemoryBlock encoded (juce::ImageFileFormat&& format, juce::Colour colour, int w = 40, int h = 40)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear (image.getBounds(), colour);
        juce::MemoryOutputStream out;
        format.writeImageToStream (image, out);
        /* getMemoryBlock copies the bytes, so they outlive the stream. */
        return out.getMemoryBlock();
    }

    inline juce::MemoryBlock pngOf (juce::Colour colour, int w = 40, int h = 40)  { return encoded (juce::PNGImageFormat(), colour, w, h); }
    inline juce::MemoryBlock jpegOf (juce::Colour colour, int w = 40, int h = 40) { return encoded (juce::JPEGImageFormat(), colour, w, h); }
}
