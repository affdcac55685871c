/*
 * Draws a dialog's backing panel from paths that are worked out ahead of painting. The constructor
 * and each resize call rebuildPaths, which derives the panel, title and footer shapes from the
 * current size and makes the shadow picture when it is first needed; paint then only fills and
 * strokes them. A changed footer height or square flag therefore shows only after another
 * rebuildPaths.
 */
#include "widgets/panels/KvRoundedComponent.h"

namespace
{
    constexpr int titleHeight = 25;
    // Smaller than shadowMargin, so the blur has room to fade out inside the component.
    constexpr int shadowRadius = 25;
    const juce::Colour titleColour (77, 77, 77);
}

KvRoundedComponent::KvRoundedComponent (const juce::String& name, bool hasTitleBar, bool roundTopOnly, bool hasShadow,
                                        bool hasFooter, float cornerSize)
    : KvComponent (name),
      cornerSetting ((int) cornerSize),
      titleBar (hasTitleBar), topCornersOnly (roundTopOnly), footer (hasFooter), shadow (hasShadow)
{
    juce::ignoreUnused (cornerSetting);  // the paths use their own corner size
    // In a constructor this runs this class's version, not a subclass's override. The size is
    // still zero, so no shadow is made yet.
    rebuildPaths();
}

juce::Rectangle<float> KvRoundedComponent::getPanelBounds() const
{
    // The outline is 3 thick and centred on the path, so it reaches 1.5 outside, which the 2 has
    // room for. With a shadow, a 400 x 300 component gets a panel of 340 x 240 at 30, 30.
    const float inset = shadow ? (float) shadowMargin : 2.0f;
    const auto local = getLocalBounds().toFloat();
    return { inset, inset,
             juce::jmax (0.0f, local.getWidth() - 2.0f * inset),
             juce::jmax (0.0f, local.getHeight() - 2.0f * inset) };
}

void KvRoundedComponent::resized()
{
    rebuildPaths();
}

void KvRoundedComponent::rebuildPaths()
{
    repaint();
    panelPath.clear();
    titlePath.clear();
    footerPath.clear();

    const auto panel = getPanelBounds();
    if (square)
        panelPath.addRectangle (panel);
    else
        panelPath.addRoundedRectangle (panel.getX(), panel.getY(), panel.getWidth(), panel.getHeight(),
                                       pathCornerSize, pathCornerSize,
                                       true, true, ! topCornersOnly, ! topCornersOnly);

    const auto title = panel.withHeight ((float) titleHeight);
    titlePath.addRoundedRectangle (title.getX(), title.getY(), title.getWidth(), title.getHeight(),
                                   pathCornerSize, pathCornerSize, true, true, false, false);

    // With a shadow at 400 x 300 and a 30-high band, this spans 25 to 375 across and 240 to 270
    // down. That is 5 wider than the panel on each side, and the clip in paint trims it to the
    // panel's shape.
    footerPath.addRectangle (25.0f, (float) (getHeight() - 30 - footerHeight), (float) (getWidth() - 50), (float) footerHeight);

    // The blurred shadow is costly: it is made once and stretched afterwards.
    if (shadow && getWidth() > 0 && getHeight() > 0 && shadowImage.isNull())
    {
        shadowImage = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics g (shadowImage);
        juce::DropShadow (juce::Colours::black, shadowRadius, {}).drawForPath (g, panelPath);
    }
}

void KvRoundedComponent::paint (juce::Graphics& g)
{
    if (shadow && shadowImage.isValid())
        g.drawImage (shadowImage, 0, 0, getWidth(), getHeight(), 0, 0, shadowImage.getWidth(), shadowImage.getHeight(), false);

    g.setColour (juce::Colour::greyLevel (0.21f));
    g.fillPath (panelPath);

    if (footer)
    {
        // The clip stays on the panel: only the inner half of the outline shows below.
        g.reduceClipRegion (panelPath);
        g.setColour (juce::Colour::greyLevel (0.24f));
        g.fillPath (footerPath);
    }

    if (titleBar)
    {
        g.setColour (titleColour);
        g.fillPath (titlePath);
    }

    // Stroked last, so the fills do not cover it. Without a footer all 3 points show; with one,
    // the clip leaves 1.5.
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.strokePath (panelPath, juce::PathStrokeType (outlineThickness));
}
