/*
 * Paints the panel's row backgrounds, dots, lock, title bar buttons and drag shadow with
 * juce::Graphics. Most functions pick an index and pass a drawing lambda to drawn(), which adds
 * the index to keyBase and leaves the caching to KvWidgetImages. The exception is withoutGrip(),
 * which returns a changed copy of whatever picture it gets and uses no key of its own. Indices 0
 * to 8, 16 to 24, 32, 40 and 41 are taken, so a new picture needs one outside those.
 */
#include "inspector/LayerPanelImages.h"

#include "widgets/base/KvWidgetImages.h"

namespace
{
    const juce::Colour selectedFill (141, 210, 219);
    const juce::Colour plainFill (230, 230, 230);

    // Keys of this panel's pictures in the image cache; far from the widget set's own.
    constexpr juce::int64 keyBase = 0x4c6179657250616eLL;

    // An index has to stand for one exact drawing. Whatever changes the pixels, such as selected,
    // must also change the index, or two different pictures would share a key.
    juce::Image drawn (int index, const std::function<juce::Image()>& draw)
    {
        return KvWidgetImages::drawnOnce (keyBase + index, draw);
    }

    // The last argument clears the pixels, so whatever a drawing leaves untouched stays
    // transparent.
    juce::Image blank (int w, int h)
    {
        return juce::Image (juce::Image::ARGB, w, h, true);
    }

    // The eight dots run from x 225 to 289.5 (the last starts at 225 + 7 * 8.5 = 284.5). They must
    // stay inside the rectangle that withoutGrip() paints over, x 218 to 296 and y 2 to 16.
    void drawGrip (juce::Graphics& g, int top)
    {
        g.setColour (juce::Colours::white);
        for (int i = 0; i < 8; ++i)
            g.fillEllipse ((float) (225 + i * 8.5f), (float) top, 5.0f, 5.0f);
    }

    juce::Image rowPicture (int w, int h, bool selected, bool sub)
    {
        auto image = blank (w, h);
        juce::Graphics g (image);
        g.fillAll (selected ? selectedFill : plainFill);

        if (sub)
        {
            g.setColour (juce::Colour (77, 77, 77));
            g.fillRect (0, 0, w, 2);
        }

        g.setColour (juce::Colours::white);
        g.fillRect (sub ? 62 : 64, 0, sub ? 2 : 3, h);
        drawGrip (g, sub ? 7 : 6);
        return image;
    }

    juce::Image dot (juce::Colour colour, bool ring)
    {
        auto image = blank (40, 40);
        juce::Graphics g (image);
        g.setColour (colour);
        g.fillEllipse (4.0f, 4.0f, 32.0f, 32.0f);

        // The ring spans 11 to 29 and the disc 4 to 36, so both are centred on 20.
        if (ring)
        {
            g.setColour (juce::Colours::white);
            g.drawEllipse (11.0f, 11.0f, 18.0f, 18.0f, 3.0f);
        }

        return image;
    }
}

namespace LayerPanelImages
{
    juce::Image row (bool selected)
    {
        return drawn (selected ? 0 : 1, [selected] { return rowPicture (512, 82, selected, false); });
    }

    juce::Image subRow (bool selected)
    {
        return drawn (selected ? 2 : 3, [selected] { return rowPicture (508, 52, selected, true); });
    }

    juce::Image namePlate()
    {
        return drawn (4, []
        {
            auto image = blank (184, 36);
            juce::Graphics g (image);
            g.setColour (juce::Colour (65, 65, 65));
            g.fillRoundedRectangle (0.0f, 0.0f, 184.0f, 36.0f, 12.0f);
            return image;
        });
    }

    juce::Image visibleDot()    { return drawn (5, [] { return dot ({ 81, 196, 212 }, true); }); }
    juce::Image hiddenDot()     { return drawn (6, [] { return dot ({ 85, 85, 85 }, false); }); }
    juce::Image dimmedDot()     { return drawn (7, [] { return dot ({ 142, 144, 143 }, false); }); }

    juce::Image backgroundLock()
    {
        return drawn (8, []
        {
            auto image = blank (40, 40);
            juce::Graphics g (image);
            const juce::Colour colour (96, 99, 102);
            g.setColour (colour);
            g.fillRoundedRectangle (8.0f, 18.0f, 24.0f, 18.0f, 3.0f);
            juce::Path shackle;
            shackle.addCentredArc (20.0f, 18.0f, 8.0f, 9.0f, 0.0f, -juce::MathConstants<float>::halfPi,
                                   juce::MathConstants<float>::halfPi, true);
            g.strokePath (shackle, juce::PathStrokeType (4.0f));
            return image;
        });
    }

    juce::Image panelButton (int which, int state)
    {
        // Clamping keeps the index between 16 and 24 (16 + 2 * 3 + 2), so a bad argument cannot
        // reach another picture's key.
        which = juce::jlimit (0, 2, which);
        state = juce::jlimit (0, 2, state);

        return drawn (16 + which * 3 + state, [which, state]
        {
            auto image = blank (70, 88);
            juce::Graphics g (image);
            const auto base = state == 0 ? juce::Colour (220, 220, 220)
                                         : state == 1 ? juce::Colours::white : juce::Colour (141, 210, 219);
            g.setColour (base);
            const float cx = 35.0f, cy = 44.0f;

            if (which == 0)            // plus
            {
                g.fillRect (cx - 14.0f, cy - 2.5f, 28.0f, 5.0f);
                g.fillRect (cx - 2.5f, cy - 14.0f, 5.0f, 28.0f);
            }
            else if (which == 1)       // minus
            {
                g.fillRect (cx - 14.0f, cy - 2.5f, 28.0f, 5.0f);
            }
            else                       // two stacked sheets
            {
                // The outline starts at (21, 30) and the filled sheet at (29, 38), so they overlap
                // by 12 pixels each way.
                g.drawRect (juce::Rectangle<float> (cx - 14.0f, cy - 14.0f, 20.0f, 20.0f), 3.0f);
                g.fillRect (juce::Rectangle<float> (cx - 6.0f, cy - 6.0f, 20.0f, 20.0f));
            }

            return image;
        });
    }

    juce::Image dragShadow()
    {
        return drawn (32, []
        {
            auto image = blank (512, 30);
            juce::Graphics g (image);
            g.setGradientFill ({ juce::Colour (0xa0000000), 0.0f, 0.0f, juce::Colours::transparentBlack, 0.0f, 30.0f, false });
            g.fillRect (0, 0, 512, 30);
            return image;
        });
    }

    juce::Image rowWithoutGrip (bool selected)
    {
        // The inner row() call goes through the cache under its own key, and the painted-over copy
        // is kept under 40 or 41.
        return drawn (selected ? 40 : 41, [selected] { return withoutGrip (row (selected)); });
    }

    juce::Image withoutGrip (const juce::Image& rowPicture)
    {
        if (! rowPicture.isValid())
            return {};

        // A juce::Image shares its pixels with its other handles, so painting without this copy
        // would also wipe the grip from the cached row.
        auto copy = rowPicture.createCopy();
        // The coordinates below are for a 512 pixel wide row. A 256 wide picture gives s = 0.5, so
        // the colour is read at (100, 4) and the patch is 39 x 7 at (109, 1).
        const double s = copy.getWidth() / 512.0;
        const auto fill = copy.getPixelAt (juce::roundToInt (200 * s), juce::roundToInt (8 * s));
        juce::Graphics g (copy);
        g.setColour (fill);
        g.fillRect (juce::roundToInt (218 * s), juce::roundToInt (2 * s), juce::roundToInt (78 * s), juce::roundToInt (14 * s));
        return copy;
    }
}
