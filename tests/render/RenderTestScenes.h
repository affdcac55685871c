#pragma once

#include "render/VeltraAssemblyPart.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdint>
#include <vector>

/** Scenes for the renderer's tests and benchmarks, built by hand. */
namespace RenderTestScenes
{
    /** A small wood picture: streaks along x with a few darker rings. */
    inline juce::Image woodGrain()
    {
        juce::Image image (juce::Image::ARGB, 64, 64, false, juce::SoftwareImageType());

        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const auto ring = 0.5 + 0.5 * std::sin (0.45 * y + 1.7 * std::sin (0.11 * x));
                image.setPixelAt (x, y, juce::Colour::fromFloatRGBA ((float) (0.72 - 0.12 * ring), (float) (0.52 - 0.1 * ring),
                                                                     (float) (0.3 - 0.08 * ring), 1.0f));
            }

        return image;
    }

    /** The red, green and blue bytes of every pixel, row after row: what two pictures compare by. */
    inline std::vector<std::uint8_t> rgbBytes (const juce::Image& image)
    {
        std::vector<std::uint8_t> bytes;

        if (! image.isValid())
            return bytes;

        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = data.getPixelColour (x, y);
                bytes.insert (bytes.end(), { c.getRed(), c.getGreen(), c.getBlue() });
            }

        return bytes;
    }

    inline juce::Path rectangle (double x, double y, double w, double h)
    {
        juce::Path p;
        p.addRectangle ((float) x, (float) y, (float) w, (float) h);
        return p;
    }

    /** A rectangle with openings cut out of it (the openings wind the other way). */
    inline juce::Path withOpenings (juce::Path outer, const juce::Path& openings)
    {
        outer.setUsingNonZeroWinding (false);
        outer.addPath (openings);
        return outer;
    }

    inline VeltraAssemblyPart part (int kind, juce::Path outline, juce::FillType fill, double front, double back,
                                    juce::Path engraving = {})
    {
        VeltraAssemblyPart p;
        p.kind = kind;
        p.outline = std::move (outline);
        p.engraving = std::move (engraving);
        p.fill = std::move (fill);
        p.front = front;
        p.back = back;
        return p;
    }

    /**
        The assembled lightbox of three design sheets on a w x h document, in the order a
        box is stacked: 3 mm material, a backdrop 20 mm in front of the back panel, frame
        spacers between the sheets and in front of the backdrop, and four walls. The front
        sheet is grown by the material on every side and closes the box.
    */
    inline std::vector<VeltraAssemblyPart> threeSheetBox (double w = 120.0, double h = 90.0)
    {
        const double t = 3.0, spacerWidth = 6.0;
        const juce::FillType wood (woodGrain(), juce::AffineTransform::scale ((float) (w / 64.0), (float) (h / 64.0)));
        const juce::FillType wallWood (woodGrain(), juce::AffineTransform (0.0f, (float) (h / 64.0), 0.0f, (float) (w / 64.0), 0.0f, 0.0f));

        juce::Path window;
        window.addEllipse ((float) (w * 0.3), (float) (h * 0.25), (float) (w * 0.4), (float) (h * 0.5));
        juce::Path engraving;
        engraving.addRectangle ((float) (w * 0.1), (float) (h * 0.82), (float) (w * 0.3), 2.5f);
        const auto front = withOpenings (rectangle (-t, -t, w + 2 * t, h + 2 * t), window);

        juce::Path hills;
        hills.startNewSubPath ((float) (w * 0.2), (float) (h * 0.7));
        hills.quadraticTo ((float) (w * 0.45), (float) (h * 0.2), (float) (w * 0.8), (float) (h * 0.7));
        hills.closeSubPath();
        const auto middle = withOpenings (rectangle (0, 0, w, h), hills);

        juce::Path stars;
        for (int i = 0; i < 3; ++i)
            stars.addStar ({ (float) (w * (0.3 + 0.2 * i)), (float) (h * 0.3) }, 5, 2.5f, 6.0f);
        const auto bottom = withOpenings (rectangle (0, 0, w, h), stars);

        const auto spacer = withOpenings (rectangle (0, 0, w, h), rectangle (spacerWidth, spacerWidth, w - 2 * spacerWidth, h - 2 * spacerWidth));
        const auto wallBack = 41.0;

        return {
            part (0, rectangle (-t, -t, w + 2 * t, h + 2 * t), wood, 0, t),
            part (0, front, wood, 41, 44, engraving),
            part (0, spacer, wood, 38, 41),
            part (0, middle, juce::FillType (juce::Colour (0xff3f7fb5)), 35, 38),
            part (0, spacer, wood, 32, 35),
            part (0, bottom, juce::FillType (juce::Colour (0xfff0e0c0)), 29, 32),
            part (0, spacer, wood, 26, 29),
            part (0, rectangle (0, 0, w, h), juce::FillType (juce::Colour (0xff555555)), 23, 26),
            part (1, rectangle (-t, -t, w + 2 * t, t), wallWood, t, wallBack),
            part (1, rectangle (-t, h, w + 2 * t, t), wallWood, t, wallBack),
            part (1, rectangle (-t, 0, t, h), wallWood, t, wallBack),
            part (1, rectangle (w, 0, t, h), wallWood, t, wallBack),
        };
    }

    /**
        An ellipse off the pixel grid with a star and a hairline cut out of it: curves,
        points and a stroke thinner than a pixel, for tests that look along outlines.
    */
    inline juce::Path cutEllipse()
    {
        juce::Path outline;
        outline.addEllipse (0.05f, 0.3f, 23.0f, 17.0f);
        juce::Path cuts;
        cuts.addStar ({ 12.0f, 9.0f }, 7, 2.0f, 6.5f);
        cuts.addRectangle (2.0f, 8.0f, 19.0f, 0.08f);
        return withOpenings (outline, cuts);
    }

    /** Numbers in 0 ... 1 from a fixed seed, the same on every platform. */
    struct SeededNumbers
    {
        std::uint32_t state;

        double next() noexcept
        {
            state = state * 1664525u + 1013904223u;
            return (double) (state >> 8) / 16777216.0;
        }
    };
}
