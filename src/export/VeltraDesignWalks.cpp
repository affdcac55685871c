/*
 * Walks the layer stack to find a project's design sheets, checks that the visible ones built, and
 * picks their cut colours. The list walks and the validation share one scheme: walkStack visits
 * the top level, and a visitor that meets an image group hands itself to forEachSubLayer to go
 * deeper. allDesignLayers sets the order that allDesignIDs and designCutColours follow, so index i
 * means the same layer in all three. exportedSheets leaves layers out, so its positions do not
 * match those indexes. Cut colours come either straight from cutColour or from the sheet's visible
 * colour, nudged until it is clear of the colours already in use.
 */
#include "export/VeltraDesignWalks.h"

#include "design/layer/VeltraEffect.h"
#include "export/VeltraSvgExportOptions.h"
#include "layers/LayerManager.h"

#include <algorithm>
#include <array>
#include <functional>

namespace
{
    using Visitor = std::function<void (VeltraEffect&)>;

    /** Calls the visitor on every product layer above the source image, bottom to top. */
    void walkStack (const VeltraExportView& view, const Visitor& visit)
    {
        auto* stack = view.layerStack();

        if (stack == nullptr)
            return;

        const auto layers = stack->getLayers();

        // Index 0 is the source image, so a stack with only that entry visits nothing.
        for (size_t i = 1; i < layers.size(); ++i)
            if (auto* effect = dynamic_cast<VeltraEffect*> (layers[i]))
                visit (*effect);
    }

    // Visits direct children only. Deeper groups are reached because the visitors call this again
    // with themselves, which is why they are named Visitor variables captured by reference and not
    // plain auto lambdas.
    void forEachSubLayer (VeltraEffect& group, const Visitor& visit)
    {
        for (auto* sub : group.getSubLayers())
            if (auto* effect = dynamic_cast<VeltraEffect*> (sub))
                visit (*effect);
    }

    /** A build that throws has failed too: the user is told, and the export does not go on. */
    bool textSheetBuilds (VeltraEffect& layer)
    {
        try
        {
            return layer.cutPath().error.isEmpty();
        }
        catch (const std::exception&)
        {
            return false;
        }
    }

    juce::String quoted (const juce::String& name)
    {
        return "\"" + name + "\"";
    }
}

// Gives the lowest background layer whether or not it is visible, or null when there is no stack
// or no such layer. Groups are not searched.
VeltraEffect* backgroundLayer (const VeltraExportView& view)
{
    if (auto* stack = view.layerStack())
    {
        const auto layers = stack->getLayers();

        for (size_t i = 1; i < layers.size(); ++i)
            if (auto* effect = dynamic_cast<VeltraEffect*> (layers[i]); effect != nullptr
                    && effect->getKind() == VeltraEffect::kindBackground)
                return effect;
    }

    return nullptr;
}

std::vector<VeltraEffect*> allDesignLayers (const VeltraExportView& view)
{
    std::vector<VeltraEffect*> result;
    // Visibility is not tested here, so hiding a sheet neither shifts the indexes of the others
    // nor changes their palette colours.
    Visitor visit = [&] (VeltraEffect& layer)
    {
        if (layer.getKind() == VeltraEffect::kindImage)
            forEachSubLayer (layer, visit);
        else if (layer.getKind() == VeltraEffect::kindDesign)
            result.push_back (&layer);
    };

    walkStack (view, visit);
    return result;
}

std::vector<VeltraEffect*> exportedSheets (const VeltraExportView& view)
{
    std::vector<VeltraEffect*> result;
    Visitor visit = [&] (VeltraEffect& layer)
    {
        // A hidden group hides the sheets inside it.
        if (! layer.isVisible())
            return;

        // The visibility test above runs before this descent, so a visible sheet inside a hidden
        // group is never reached.
        if (layer.getKind() == VeltraEffect::kindImage)
            forEachSubLayer (layer, visit);
        else if (layer.getKind() == VeltraEffect::kindDesign && ! layer.getSheetResult().material.isEmpty())
            result.push_back (&layer);
    };

    walkStack (view, visit);
    return result;
}

juce::StringArray allDesignIDs (const VeltraExportView& view)
{
    juce::StringArray ids;

    for (auto* layer : allDesignLayers (view))
        ids.add (layer->getArtworkId());

    return ids;
}

// Uses one visitor for the top level and for groups, skipping hidden layers and whatever they
// contain. A design sheet reports the error stored in its result, while a text sheet has its cut
// path asked for here.
juce::String VeltraSvgExporter::validationError (const VeltraExportView& view)
{
    juce::String message;
    Visitor visit = [&] (VeltraEffect& layer)
    {
        // The walk cannot be stopped early, so once a message is set the remaining visits return
        // at once. This keeps the first failure, counted from the bottom.
        if (! layer.isVisible() || message.isNotEmpty())
            return;

        switch (layer.getKind())
        {
            case VeltraEffect::kindDesign:
                if (layer.getSheetResult().error.isNotEmpty())
                    message = "The design sheet " + quoted (layer.getDisplayName()) + " could not build. Review it in Edit Sheet.";
                break;

            case VeltraEffect::kindImage:
                forEachSubLayer (layer, visit);
                break;

            case VeltraEffect::kindText:
                if (layer.getTextSheet().sheet && ! textSheetBuilds (layer))
                    message = "The text sheet " + quoted (layer.getDisplayName()) + " could not build. Review it in Sheet & Openings.";
                break;

            default:
                break;
        }
    };

    walkStack (view, visit);
    return message;
}

//==============================================================================
namespace
{
    // The position in this table is the index given to cutColour, so reordering entries changes
    // the colours of existing exports.
    constexpr std::array<juce::uint32, 12> cutPalette { 0x000000, 0x0000FF, 0xFF0000, 0x00A000, 0xFF00FF, 0x00A0FF,
                                                        0xFF8000, 0x8000FF, 0x808000, 0x008080, 0x800000, 0x804000 };
    constexpr juce::uint32 engravingGrey = 0x808080;

    // The palette and the engraving grey in ascending order. cutColour counts past them in one
    // pass and needs that order.
    std::array<juce::uint32, 13> reservedColours()
    {
        std::array<juce::uint32, 13> reserved {};
        std::copy (cutPalette.begin(), cutPalette.end(), reserved.begin());
        reserved.back() = engravingGrey;
        std::sort (reserved.begin(), reserved.end());
        return reserved;
    }

    // Compares channel by channel, not by overall distance: all three must differ by at most 6.
    // Blue 100 and 106 are close, 100 and 107 are not.
    bool areClose (juce::Colour a, juce::Colour b)
    {
        constexpr int closeness = 6;
        return std::abs ((int) a.getRed() - (int) b.getRed()) <= closeness
            && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= closeness
            && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= closeness;
    }

    // The engraving grey is refused even when it is not in the used list, so a cut never looks
    // like an engraving.
    bool isFree (juce::Colour candidate, const std::vector<juce::Colour>& used)
    {
        if (areClose (candidate, juce::Colour (0xff000000 | engravingGrey)))
            return false;

        return std::none_of (used.begin(), used.end(), [&] (juce::Colour c) { return areClose (candidate, c); });
    }

    /** The nudge of attempt a: +8, -8, +16, -16, ... */
    int nudge (int attempt)
    {
        // Masking with 126 clears the lowest bit, so attempts pair up: 1 and 2 both give 8, 3 and
        // 4 both give 16. Attempt 63 gives 64 * 4 = 256, enough to push any channel to its end.
        const auto step = ((attempt + 1) & 126) * 4;
        return (attempt % 2 == 1) ? step : -step;
    }

    juce::uint8 shifted (juce::uint8 channel, int delta)
    {
        // Clamping instead of wrapping keeps the colour near its base, though several large nudges
        // can then give the same value.
        return (juce::uint8) juce::jlimit (0, 255, (int) channel + delta);
    }

    // Tries the base colour first, then small changes of blue, and from attempt 32 changes green
    // by the same amount. Red stays as it was until the last resort. The smallest nudge, 8, is
    // larger than the closeness of 6, so a single step already clears an exact duplicate.
    juce::Colour distinctColour (juce::Colour base, const std::vector<juce::Colour>& used)
    {
        constexpr int nudgeAttempts = 63;
        constexpr int greenFromAttempt = 32;

        auto candidate = base.withAlpha ((juce::uint8) 255);

        for (int attempt = 1; attempt <= nudgeAttempts; ++attempt)
        {
            if (isFree (candidate, used))
                return candidate;

            const auto d = nudge (attempt);
            candidate = juce::Colour (base.getRed(),
                                      attempt >= greenFromAttempt ? shifted (base.getGreen(), d) : base.getGreen(),
                                      shifted (base.getBlue(), d), (juce::uint8) 255);
        }

        // The loop tests a candidate before making the next one, so the one made in its last round
        // is still untested here.
        if (isFree (candidate, used))
            return candidate;

        // Two sheets sharing a colour would become one laser operation, so the search goes
        // on: every blue step at each green step, then the first free identity colour.
        for (int greenAttempt = 0; greenAttempt <= nudgeAttempts; ++greenAttempt)
        {
            // Attempt 0 means no change on this axis, so the grid also covers blue changes with
            // green left alone.
            const auto dg = greenAttempt == 0 ? 0 : nudge (greenAttempt);

            for (int blueAttempt = 0; blueAttempt <= nudgeAttempts; ++blueAttempt)
            {
                const auto db = blueAttempt == 0 ? 0 : nudge (blueAttempt);
                const juce::Colour c (base.getRed(), shifted (base.getGreen(), dg), shifted (base.getBlue(), db), (juce::uint8) 255);

                if (isFree (c, used))
                    return c;
            }
        }

        // A used colour blocks at most 13 * 13 * 13 = 2197 of the 16.7 million colours, so this
        // ends for any realistic number of sheets.
        for (int index = 0;; ++index)
            if (const auto c = cutColour (index); isFree (c, used))
                return c;
    }
}

juce::Colour cutColour (int index)
{
    // A negative index is treated as 0 and gives black.
    index = std::max (0, index);

    if (index < (int) cutPalette.size())
        return juce::Colour (0xff000000 | cutPalette[(size_t) index]);

    static const auto reserved = reservedColours();
    // Index 12 starts at 1, and passing black makes it 0x000002. Index 265 starts at 254, becomes
    // 255 after black, which is the reserved blue, and so moves on to 0x000100. A step can land on
    // the next reserved value, hence the ascending order.
    auto v = (juce::uint32) (index - 11);

    for (auto r : reserved)
        if (v >= r)
            ++v;

    return juce::Colour (0xff000000 | (v & 0xffffff));
}

std::vector<juce::Colour> designCutColours (const VeltraExportView& view, const VeltraSvgExportOptions& options)
{
    const auto layers = allDesignLayers (view);
    const auto n = (int) layers.size();
    std::vector<juce::Colour> result;

    if (options.colours == 0)
    {
        for (int i = 0; i < n; ++i)
            result.push_back (cutColour (i));

        return result;
    }

    // The box parts keep their identity colours, so sheets stay clear of them.
    std::vector<juce::Colour> used;

    // Box parts take the five indexes after the sheets. With three sheets these are 3 to 7, from
    // 0x00A000 to 0x8000FF.
    for (int i = 0; i < 5; ++i)
        used.push_back (cutColour (n + i));

    for (auto* layer : layers)
    {
        // Lower sheets choose first, and each choice joins the used list before the next sheet is
        // handled. Two sheets of the same colour therefore come out apart.
        const auto taken = distinctColour (designSheetColour (layer->designFromLayer()), used);
        used.push_back (taken);
        result.push_back (taken);
    }

    return result;
}

juce::Colour designSheetColour (const VeltraDesign& design)
{
    const auto flat = design.colour.withAlpha ((juce::uint8) 255);

    if (! design.useWood || ! design.woodImage.isValid())
        return flat;

    const juce::Image::BitmapData pixels (design.woodImage, juce::Image::BitmapData::readOnly);
    // Samples a grid instead of every pixel: a longer side of 480 gives a step of 10. Below 48 the
    // division gives 0, which would never advance the loops, so the step is raised to 1.
    auto step = std::max (pixels.width, pixels.height) / 48;

    if (step < 2)
        step = 1;

    juce::int64 red = 0, green = 0, blue = 0, count = 0;

    for (int y = 0; y < pixels.height; y += step)
        for (int x = 0; x < pixels.width; x += step)
        {
            const auto c = pixels.getPixelColour (x, y);

            // Mostly transparent pixels are left out so that they do not distort the mean.
            if (c.getAlpha() < 128)
                continue;

            red += c.getRed();
            green += c.getGreen();
            blue += c.getBlue();
            ++count;
        }

    // A picture with no opaque enough sample has no mean, and dividing by the count would fail.
    if (count == 0)
        return flat;

    auto mean = [count] (juce::int64 sum) { return (juce::uint8) juce::roundToInt ((double) sum / (double) count); };
    const juce::Colour wood (mean (red), mean (green), mean (blue));
    // Strength 0 leaves the wood's mean, 1 gives the flat colour, and 0.25 moves a quarter of the
    // way to it.
    return wood.interpolatedWith (flat, juce::jlimit (0.0f, 1.0f, design.tintStrength));
}
