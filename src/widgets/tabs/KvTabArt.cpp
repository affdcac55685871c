/*
 * Draws the tab row's pictures in code on cleared, transparent images. Each public function passes
 * a key and a drawing function to KvWidgetImages::drawnOnce, so a new picture needs a key of its
 * own. The two house pictures share one outline, which keeps the icon in place when a tab changes
 * state.
 */
#include "widgets/tabs/KvTabArt.h"

#include "widgets/base/KvWidgetImages.h"

namespace
{
    const juce::Colour accent (79, 195, 212);

    // The points mirror each other about x = 24: 40 and 8 for the eaves, 35 and 13 for the walls,
    // 28 and 20 for the door, which is 8 wide and 10 high.
    juce::Path house()
    {
        juce::Path p;
        p.startNewSubPath (24.0f, 8.0f);
        p.lineTo (40.0f, 22.0f);
        p.lineTo (35.0f, 22.0f);
        p.lineTo (35.0f, 39.0f);
        p.lineTo (28.0f, 39.0f);
        p.lineTo (28.0f, 29.0f);
        p.lineTo (20.0f, 29.0f);
        p.lineTo (20.0f, 39.0f);
        p.lineTo (13.0f, 39.0f);
        p.lineTo (13.0f, 22.0f);
        p.lineTo (8.0f, 22.0f);
        p.closeSubPath();
        return p;
    }

    juce::Image drawHouse (bool filled)
    {
        juce::Image image (juce::Image::ARGB, 48, 48, true);
        juce::Graphics g (image);
        const auto outline = house();
        if (filled)
        {
            g.setColour (accent);
            g.fillPath (outline);
        }
        else
        {
            g.setColour (juce::Colour (150, 150, 150));
            g.strokePath (outline, juce::PathStrokeType (2.5f, juce::PathStrokeType::curved));
        }
        return image;
    }
}

namespace KvTabArt
{
juce::Image homeNormal()
{
    return KvWidgetImages::drawnOnce (0x4b76546162000001, [] { return drawHouse (false); });
}

juce::Image homeSelected()
{
    return KvWidgetImages::drawnOnce (0x4b76546162000002, [] { return drawHouse (true); });
}

juce::Image tabMessage()
{
    return KvWidgetImages::drawnOnce (0x4b76546162000003, []
    {
        juce::Image picture (juce::Image::ARGB, 190, 104, true);
        juce::Graphics g (picture);
        // The rim is 2 wide and centred on the box's edge, so 1 pixel of it falls outside the box;
        // the inset of 2 keeps that inside the image.
        const auto box = picture.getBounds().toFloat().reduced (2.0f);
        g.setColour (juce::Colours::white.withAlpha (0.4f));
        g.fillRoundedRectangle (box, 20.0f);
        g.setColour (juce::Colours::black.withAlpha (0.15f));
        g.drawRoundedRectangle (box, 20.0f, 2.0f);
        return picture;
    });
}

juce::Image separator()
{
    return KvWidgetImages::drawnOnce (0x4b76546162000004, []
    {
        juce::Image picture (juce::Image::ARGB, 4, 46, true);
        juce::Graphics g (picture);
        g.setColour (juce::Colour (40, 40, 40));
        // Columns 0 and 3 stay transparent; the dark and the lighter line between them make the
        // groove.
        g.fillRect (1, 0, 1, 46);
        g.setColour (juce::Colour (110, 110, 110));
        g.fillRect (2, 0, 1, 46);
        return picture;
    });
}
}
