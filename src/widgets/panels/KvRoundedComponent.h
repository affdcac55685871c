#pragma once

#include "widgets/base/KvComponent.h"

/**
    The panel the large dialogs stand on: dark, rounded, with a white outline, optionally
    on a soft black drop shadow, with a grey title strip and a lighter button band along
    the bottom. Subclasses place their own children on top.
*/
class KvRoundedComponent : public KvComponent
{
public:
    KvRoundedComponent (const juce::String& name, bool titleBar, bool topCornersOnly, bool shadow, bool footer,
                        float cornerSize);

    /** Set before the first layout for a plain rectangle; takes effect at the next rebuildPaths. */
    bool square = false;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Rebuilds the panel, title and footer paths, and the shadow at the first layout with a size. */
    virtual void rebuildPaths();

    /** The height of the button band; the next rebuildPaths draws it. */
    void setFooterHeight (int height) noexcept   { footerHeight = height; }
    int getFooterHeight() const noexcept         { return footerHeight; }

    /** The rectangle of the panel inside the component: in by 2 without a shadow, by 30 with one. */
    juce::Rectangle<float> getPanelBounds() const;

    const juce::Image& getShadowImage() const noexcept { return shadowImage; }

    static constexpr int shadowMargin = 30;
    static constexpr float pathCornerSize = 10.0f;

private:
    float outlineThickness = 3.0f;
    int footerHeight = 30;
    int cornerSetting;
    bool titleBar, topCornersOnly, footer, shadow;
    juce::Path panelPath, titlePath, footerPath;
    juce::Image shadowImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvRoundedComponent)
};
