/*
 * Draws linear sliders and builds their value boxes. drawLinearSlider picks the path: bar styles
 * are finished there as one filled block, while the others go on to drawLinearSliderBackground and
 * then drawLinearSliderThumb, in that order so that the thumb lies on top. Colours and the enabled
 * state are read from the slider at each call and nothing is kept between calls, which lets one
 * shared instance serve many sliders.
 */
#include "widgets/lookandfeel/KvSliderLookAndFeel.h"

#include "foundation/KvNamedResources.h"
#include "widgets/base/KvWidgetImages.h"


KvSliderLookAndFeel::KvSliderLookAndFeel()
{
    // The colour selector's slider captions sit on the dark call-out.
    setColour (juce::ColourSelector::labelTextColourId, juce::Colours::white);
}

KvSliderLookAndFeel* KvSliderLookAndFeel::getSharedInstance()
{
    // Lives until the process ends, after every component that points at it.
    static KvSliderLookAndFeel instance;
    return &instance;
}

void KvSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPos, float minSliderPos, float maxSliderPos,
                                            juce::Slider::SliderStyle style, juce::Slider& slider)
{
    g.fillAll (slider.findColour (juce::Slider::backgroundColourId));

    if (style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical)
    {
        const bool enabled = slider.isEnabled();
        // A disabled bar keeps its hue at half the saturation, and both states then lose a further
        // tenth: 0.9 of the original when enabled, 0.45 when disabled.
        auto colour = slider.findColour (juce::Slider::thumbColourId)
                          .withMultipliedSaturation (enabled ? 1.0f : 0.5f)
                          .withMultipliedSaturation (0.9f);
        if (enabled && (slider.isMouseOverOrDragging() || slider.isMouseButtonDown()))
            colour = colour.contrasting (0.2f);

        g.setColour (colour);
        g.fillRect ((float) x, (float) y, sliderPos - (float) x, (float) height);
        return;
    }

    drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void KvSliderLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height,
                                                      float sliderPos, float, float,
                                                      juce::Slider::SliderStyle, juce::Slider& slider)
{
    const float r = (float) getSliderThumbRadius (slider) - 2.0f;
    const bool enabled = slider.isEnabled();
    const auto base = slider.findColour (juce::Slider::trackColourId);
    // The four constants are opaque, so overlaying them replaces the slider's own track colour
    // completely; it would show through only if their alpha were lowered.
    const auto fill  = base.overlaidWith (juce::Colour (enabled ? fillColour : disabledFillColour));
    const auto track = base.overlaidWith (juce::Colour (enabled ? trackColour : disabledTrackColour));

    if (slider.isHorizontal())
    {
        const float iy = (float) y + (float) height * 0.5f - 2.0f;

        juce::Path fillPath;
        fillPath.addRoundedRectangle ((float) x - r * 0.5f, iy, (float) width + r, 2.0f, 1.0f);
        g.setColour (fill);
        g.fillPath (fillPath);

        juce::Path trackPath;
        // The grey is laid over the full-length accent from just past the slider position, so it
        // must be painted second. With x = 0, width = 100, r = 6 and sliderPos = 40, the accent
        // runs from -3 to 103 and the grey starts at 43.
        trackPath.addRoundedRectangle (sliderPos + r * 0.5f, iy, ((float) x + (float) width - sliderPos) + r * 0.5f, 2.0f, 1.0f);
        g.setColour (track);
        g.fillPath (trackPath);
    }
    else
    {
        // A vertical slider gets one accent band, r wide, over its full height, so the thumb alone
        // shows the value.
        juce::Path fillPath;
        fillPath.addRoundedRectangle ((float) x + (float) width * 0.5f - r * 0.5f, (float) y - r * 0.5f,
                                      r, (float) height + r, 2.0f);
        g.setColour (fill);
        g.fillPath (fillPath);
    }
}

void KvSliderLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height,
                                                 float sliderPos, float, float,
                                                 juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto thumb = KvWidgetImages::get (KvResourceNames::sliderThumb);
    // Without its picture the slider still has its track, just no thumb.
    if (thumb.isNull())
        return;

    juce::Point<float> centre;
    if (style == juce::Slider::LinearHorizontal)
        centre = { sliderPos, (float) y + (float) height * 0.5f };
    else if (style == juce::Slider::LinearVertical)
        centre = { (float) x + (float) width * 0.5f, sliderPos };
    else
        return;

    // The picture is drawn at half its pixel size, and half the drawn height centres it both ways,
    // so it needs to be square: 32 by 32 is drawn as 16 by 16, and a centre of (50, 12) puts its
    // corner at (42, 4).
    const int drawWidth = thumb.getWidth() / 2;
    const int drawHeight = thumb.getHeight() / 2;
    const float half = (float) drawHeight * 0.5f;

    g.setOpacity (slider.isEnabled() ? 1.0f : 0.5f);
    g.drawImage (thumb, (int) (centre.x - half), (int) (centre.y - half), drawWidth, drawHeight,
                 0, 0, thumb.getWidth(), thumb.getHeight());
    g.setOpacity (1.0f);
}

juce::Label* KvSliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The slider that asks for the box takes ownership of it.
    auto* box = new KvSliderLabelComp();
    box->setJustificationType (juce::Justification::centred);
    box->setFont (juce::Font (11.0f));

    const auto style = slider.getSliderStyle();
    const bool bar = style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical;

    box->setColour (juce::Label::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    // On a bar the box lies over the bar itself, so its background is clear, and the editor's
    // alpha of 0.7 below lets the bar show through while the user types.
    box->setColour (juce::Label::backgroundColourId,
                    bar ? juce::Colours::transparentBlack : slider.findColour (juce::Slider::textBoxBackgroundColourId));
    box->setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    // The editor colours are set on the label because it passes them on to the editor it opens.
    box->setColour (juce::TextEditor::textColourId, slider.findColour (juce::Slider::textBoxTextColourId));
    box->setColour (juce::TextEditor::backgroundColourId,
                    slider.findColour (juce::Slider::textBoxBackgroundColourId).withAlpha (bar ? 0.7f : 1.0f));
    box->setColour (juce::TextEditor::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    box->setColour (juce::TextEditor::highlightColourId, slider.findColour (juce::Slider::textBoxHighlightColourId));
    return box;
}

int KvSliderLookAndFeel::getSliderPopupPlacement (juce::Slider& slider)
{
    return juce::LookAndFeel_V2::getSliderPopupPlacement (slider);
}
