/*
 * Provides what the vectorize wizard's tests share: pictures with known content, their bytes and
 * files, a bounded wait, and a wizard whose callbacks are recorded. Pictures are drawn in memory,
 * encoded to PNG and written to a folder named after the file, so a test can go through real
 * decoding. Waiting runs the message loop in short slices so that queued messages are handled
 * meanwhile, and therefore belongs on the message thread.
 */
#pragma once

#include "support/VeltraTestSupport.h"
#include "vectorize/wizard/VeltraVectorizeWizard.h"
#include "vectorize/wizard/VeltraVectorizeWizard_Worker.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Pictures, files and waiting for the vectorize wizard's tests. */
namespace WizardTest
{
    /** Runs the message loop until the condition holds or the bound passes. */
    inline bool runUntil (const std::function<bool()>& condition, int timeoutMs = 20000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        /* Asks once more, so a condition met during the last slice still counts. A condition can
           thus run again after it has held, and must then give the same answer. */
        return condition();
    }

    /** Black squares on white: black-and-white artwork on a uniform border. */
    inline juce::Image blackSquares (int count, int side = 200, bool inverted = false)
    {
        juce::Image image (juce::Image::ARGB, side, side, false);
        juce::Graphics g (image);
        g.fillAll (inverted ? juce::Colours::black : juce::Colours::white);
        g.setColour (inverted ? juce::Colours::white : juce::Colours::black);
        /* The picture is a 5 x 5 grid of cells, with squares in columns and rows 1 and 3. With
           side 200, i = 2 starts at (40, 120). Four squares fit; a fifth would start at y = 200,
           below the picture. */
        const int cell = side / 5;
        for (int i = 0; i < count; ++i)
            g.fillRect ((i % 2) * 2 * cell + cell, (i / 2) * 2 * cell + cell, cell, cell);
        return image;
    }

    /** Squares of four strong colours on white. */
    inline juce::Image colourSquares()
    {
        juce::Image image (juce::Image::ARGB, 200, 200, false);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        const juce::Colour colours[] { juce::Colour (220, 30, 30), juce::Colour (30, 160, 40), juce::Colour (30, 50, 210),
                                       juce::Colour (40, 40, 40) };
        for (int i = 0; i < 4; ++i)
        {
            /* Each square is inset by 20 in its own 100 x 100 quarter, which leaves 40 pixels of
               white between neighbours. */
            g.setColour (colours[i]);
            g.fillRect ((i % 2) * 100 + 20, (i / 2) * 100 + 20, 60, 60);
        }
        return image;
    }

    /** A small synthetic photo: soft gradients, coloured disks and a little noise. */
    inline juce::Image photo (int width, int height)
    {
        juce::Image image (juce::Image::ARGB, width, height, false);
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (90, 140, 200), 0.0f, 0.0f,
                                                 juce::Colour (230, 210, 160), (float) width, (float) height, false));
        g.fillAll();
        /* A fixed seed, so repeated calls with the same size draw the same picture. */
        juce::Random random (42);
        const juce::Colour colours[] { juce::Colour (200, 60, 50), juce::Colour (40, 120, 60), juce::Colour (250, 200, 40),
                                       juce::Colour (60, 40, 90) };
        for (int i = 0; i < 12; ++i)
        {
            g.setColour (colours[i % 4]);
            const float r = (float) juce::jmin (width, height) * (0.05f + 0.1f * random.nextFloat());
            g.fillEllipse (random.nextFloat() * (float) width - r, random.nextFloat() * (float) height - r, 2 * r, 2 * r);
        }
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                auto* p = data.getPixelPointer (x, y);
                /* One value from -4 to 4 for all three colour bytes, so the noise shifts
                   brightness rather than colour. Clamping before the cast keeps 253 + 4 at 255
                   instead of wrapping to 1. The fourth byte is left alone, so the picture stays
                   opaque. */
                const int n = random.nextInt (9) - 4;
                for (int c = 0; c < 3; ++c)
                    p[c] = (juce::uint8) juce::jlimit (0, 255, p[c] + n);
            }
        return image;
    }

    inline juce::MemoryBlock pngBytes (const juce::Image& image)
    {
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    inline juce::File writeFile (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        auto file = VeltraTest::freshFolder ("wizard-" + name).getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    inline juce::File writePng (const juce::String& name, const juce::Image& image)
    {
        return writeFile (name, pngBytes (image));
    }

    /** A PNG signature and header claiming the sides, and nothing after it. */
    inline juce::MemoryBlock pngHeaderOnly (std::uint32_t width, std::uint32_t height)
    {
        std::vector<std::uint8_t> b { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R' };
        /* PNG stores numbers with the highest byte first: 57041 is 0xDED1 and goes in as 00 00 DE
           D1. */
        for (auto v : { width, height })
            for (int i = 0; i < 4; ++i)
                b.push_back ((std::uint8_t) (v >> (24 - 8 * i)));
        /* Five bytes complete the 13 that the chunk announces (4 + 4 + 5), and four more take the
           place of its checksum. */
        b.insert (b.end(), { 8, 2, 0, 0, 0, 0, 0, 0, 0 });
        return juce::MemoryBlock (b.data(), b.size());
    }

    /** A wizard with recording callbacks, shown in a window so that it paints and takes keys. */
    struct WizardFixture
    {
        WizardFixture()
        {
            /* The callbacks hold this, so a fixture has to stay where it was constructed. */
            wizard = std::make_unique<VeltraVectorizeWizard> (
                [this] (const VeltraTraceResult& result, const juce::Image& image, const VeltraTraceSettings& settings,
                        const juce::String& name)
                {
                    /* Results of all builds are kept in order, while the image, settings and name
                       hold just the latest. */
                    builds.push_back (result);
                    builtImage = image;
                    builtSettings = settings;
                    builtName = name;
                },
                [this] { ++closes; });
        }

        /** Waits until a result with pieces, or with a message, is on show. */
        bool waitForResult (int timeoutMs = 30000)
        {
            return runUntil ([this]
            {
                /* A result alone is not enough: it may be an earlier one, with a new file or
                   preview still on its way. On timeout the answer is false. */
                auto result = wizard->getCurrentResult();
                return result != nullptr && ! wizard->isPreviewPending() && wizard->getPendingImageFile().isEmpty()
                        && wizard->getStatusText() != "Updating preview...";
            }, timeoutMs);
        }

        std::unique_ptr<VeltraVectorizeWizard> wizard;
        std::vector<VeltraTraceResult> builds;
        juce::Image builtImage;
        VeltraTraceSettings builtSettings;
        juce::String builtName;
        int closes = 0;
    };
}
