/*
 * Gives inspector tests an image pack held in memory and simulated mouse input for sliders. The
 * pack is written, set as the stream source and indexed on construction, then withdrawn on
 * destruction. A drag turns slider values into positions and calls the slider's mouse handlers
 * directly.
 */
#pragma once

#include "foundation/KvResourcePack.h"
#include "foundation/KvResourcePackWriter.h"
#include "presets/PresetListTestSupport.h"

#include <gtest/gtest.h>

namespace InspectorTest
{
    using Groups = std::vector<std::pair<juce::String, juce::StringArray>>;

    /** Serves an image pack with the given groups while it lives. */
    struct ScopedPack
    {
        explicit ScopedPack (const Groups& groups)
        {
            KvResourcePackWriter writer;
            for (const auto& group : groups)
                for (const auto& name : group.second)
                    writer.addItem (group.first, name, PresetListTest::pngOf (juce::Colours::sienna, 64, 64));
            juce::MemoryOutputStream out;
            EXPECT_TRUE (writer.writeTo (out));
            auto bytes = std::make_shared<juce::MemoryBlock> (out.getMemoryBlock());
            /* The stream reads the block without copying it, so the lambda shares ownership to
               keep the bytes alive while the source is set. */
            setResourcePackStreamSource ([bytes] { return std::make_unique<juce::MemoryInputStream> (*bytes, false); });
            loadResourcePackIndex();
        }

        ~ScopedPack()
        {
            setResourcePackStreamSource (nullptr);
            /* Loading again after the source is cleared keeps this pack's entries from staying in
               the index for the next test. */
            loadResourcePackIndex();
        }
    };

    /** A mouse event on a component, pressed at down. */
    inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::Point<float> down)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 1.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now, 1, position != down);
    }

    /** Presses a slider at its first value, drags through the others and releases at the last. */
    inline void drag (juce::Slider& s, std::initializer_list<double> values)
    {
        std::vector<juce::Point<float>> points;
        for (double v : values)
            points.push_back ({ s.getPositionOfValue (v), (float) s.getHeight() * 0.5f });

        WidgetTest::ScopedMouseButtons held (true);
        /* Needs at least one value, as front() on an empty list is undefined. A single value
           presses and releases without dragging. */
        s.mouseDown (mouseAt (s, points.front(), points.front()));
        for (size_t i = 1; i < points.size(); ++i)
            s.mouseDrag (mouseAt (s, points[i], points.front()));
        s.mouseUp (mouseAt (s, points.back(), points.front()));
    }
}
