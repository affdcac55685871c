/*
 * Writes a resource pack in memory, with the same small PNG under each given name, and makes it
 * the pack source until the object is destroyed.
 */
#pragma once

#include "foundation/KvResourcePack.h"
#include "foundation/KvResourcePackWriter.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

/** Serves a pack of a few wood textures while it lives. */
struct ScopedWoods
{
    explicit ScopedWoods (std::initializer_list<const char*> names)
    {
        juce::Image texture (juce::Image::RGB, 4, 4, true);
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (texture, png);

        KvResourcePackWriter writer;

        for (auto* name : names)
            writer.addItem ("WoodTextures", juce::String (name) + ".png", png.getMemoryBlock());

        juce::MemoryOutputStream out;
        EXPECT_TRUE (writer.writeTo (out));
        /* The streams read this block without copying it, so the source function shares its
           ownership and keeps it alive after the constructor ends. */
        auto bytes = std::make_shared<juce::MemoryBlock> (out.getMemoryBlock());
        setResourcePackStreamSource ([bytes] { return std::make_unique<juce::MemoryInputStream> (*bytes, false); });
        loadResourcePackIndex();
    }

    ~ScopedWoods()
    {
        /* Clears the source and does not bring back an earlier one, so two of these must not
           overlap. The index is reloaded afterwards to drop the woods. */
        setResourcePackStreamSource (nullptr);
        loadResourcePackIndex();
    }
};
