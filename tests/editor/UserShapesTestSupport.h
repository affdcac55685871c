/*
 * Makes images, encoded bytes and SVG text in memory and writes them to files for tests. Drawn
 * images become bytes through pngOf() and text through bytesOf(), and write() stores either kind.
 * Two further helpers assemble incomplete image files byte by byte, which an encoder would not
 * produce.
 */
#pragma once

#include "editor/VeltraUserShapes.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace UserShapesTest
{
    inline juce::MemoryBlock pngOf (const juce::Image& image)
    {
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    /** A disc of one colour on a background (transparent when the background is). */
    inline juce::Image disc (int w, int h, juce::Colour ink, juce::Colour background)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        g.fillAll (background);
        g.setColour (ink);
        /* The ellipse fills the middle half of each side: at 100 x 60 it spans 25 to 75 across and
           15 to 45 down, so the corners keep the background. */
        g.fillEllipse ((float) w * 0.25f, (float) h * 0.25f, (float) w * 0.5f, (float) h * 0.5f);
        return image;
    }

    inline juce::Image plain (int w, int h, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear (image.getBounds(), colour);
        return image;
    }

    /** A PNG signature and IHDR claiming the sides; no pixel data follows. */
    inline juce::MemoryBlock pngHeader (std::uint32_t width, std::uint32_t height)
    {
        std::vector<std::uint8_t> b { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R' };
        for (auto v : { width, height })
            for (int i = 0; i < 4; ++i)
                b.push_back ((std::uint8_t) (v >> (24 - 8 * i)));
        b.insert (b.end(), { 8, 6, 0, 0, 0, 0, 0, 0, 0 });
        return { b.data(), b.size() };
    }

    /** A JPEG whose scan comes before its only frame header. */
    inline juce::MemoryBlock jpegScanFirst()
    {
        const std::uint8_t b[] { 0xff, 0xd8, 0xff, 0xda, 0, 2, 0xff, 0xc0, 0, 11, 8, 0, 10, 0, 10, 1, 1, 0x11, 0 };
        return { b, sizeof (b) };
    }

    inline juce::String svg (const juce::String& body, int w = 100, int h = 100)
    {
        /* The viewBox equals the size, so one unit in the body is one pixel. The body goes in as
           it is, without escaping. */
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + juce::String (w) + "\" height=\"" + juce::String (h)
             + "\" viewBox=\"0 0 " + juce::String (w) + " " + juce::String (h) + "\">" + body + "</svg>";
    }

    inline juce::MemoryBlock bytesOf (const juce::String& text)
    {
        /* The byte count leaves out the terminating null, so the block holds the text alone. */
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    inline void write (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        /* Lets a test write into a folder that does not exist yet. */
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    inline void write (const juce::File& file, const juce::String& text)    { write (file, bytesOf (text)); }

    inline VeltraUserShapes::CancelCallback never()     { return [] { return false; }; }
}
