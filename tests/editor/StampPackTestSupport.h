#pragma once

#include "foundation/KvResourcePack.h"
#include "foundation/KvResourcePackWriter.h"

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace StampPackTest
{
    inline juce::MemoryBlock bytesOf (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    /** A black square with a grey disc in it: the outline and its engraving. */
    inline juce::String squareWithDisc (int inset = 0)
    {
        const juce::String a (inset), side (100 - 2 * inset);
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" viewBox=\"0 0 100 100\">"
               "<rect x=\"" + a + "\" y=\"" + a + "\" width=\"" + side + "\" height=\"" + side + "\" fill=\"#000000\"/>"
               "<circle cx=\"50\" cy=\"50\" r=\"15\" fill=\"#808080\"/></svg>";
    }

    inline juce::MemoryBlock pngOf (const juce::Image& image)
    {
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    /** Serves a resource pack of stamp groups while it lives. Install it before anything
        asks for the stamp categories: they are read once per process. */
    struct ScopedStampPack
    {
        /** groups: each group's name and its number of square shapes, named "<Group> 1", ... */
        explicit ScopedStampPack (const std::vector<std::pair<juce::String, int>>& groups)
        {
            for (const auto& [group, count] : groups)
                for (int i = 1; i <= count; ++i)
                    writer.addItem (group, group + " " + juce::String (i), bytesOf (squareWithDisc (i % 20)));
        }

        void add (const juce::String& group, const juce::String& item, const juce::MemoryBlock& bytes)
        {
            writer.addItem (group, item, bytes);
        }

        /** Serves what was added so far. */
        void install()
        {
            juce::MemoryOutputStream out;
            writer.writeTo (out);
            auto bytes = std::make_shared<juce::MemoryBlock> (out.getMemoryBlock());
            setResourcePackStreamSource ([bytes] { return std::make_unique<juce::MemoryInputStream> (*bytes, false); });
            loadResourcePackIndex();
        }

        ~ScopedStampPack()
        {
            setResourcePackStreamSource (nullptr);
            loadResourcePackIndex();
        }

        KvResourcePackWriter writer;
    };
}
