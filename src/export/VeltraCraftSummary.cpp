/*
 * Words the short description of a craft export and holds the size rules behind it. craftSummary
 * chooses the text by style, with printSummary covering the printed pieces. Printed sizes are
 * measured on printOutline, the cut line that the photo scene also uses, and the other styles
 * quote the document size. Limits are compared in millimetres, and lengthText converts measured
 * lengths to the view's display unit.
 */
#include "export/VeltraCraftSummary.h"

#include "export/VeltraExportNames.h"
#include "export/VeltraLedBase.h"
#include "export/VeltraSvgExportOptions.h"
#include "geometry/VeltraSheetGeometry.h"

#include <stdexcept>

double VeltraCraftSizes::printBorder (double borderMM)
{
    // A NaN would pass through the clamp, so non-finite values become 0, meaning no border.
    // Negative borders also end at 0.
    return std::isfinite (borderMM) ? juce::jlimit (0.0, maximumBorder, borderMM) : 0.0;
}

bool VeltraCraftSizes::fitsEitherWay (double w, double h, double fw, double fh)
{
    const auto fits = [] (double a, double b, double fa, double fb)
    { return a <= fa + sizeTolerance && b <= fb + sizeTolerance; };

    // Tries the piece upright and turned. 250 x 200 mm fails against 203.2 x 254 upright but fits
    // turned, since 250 is within 254 and 200 within 203.2.
    return fits (w, h, fw, fh) || fits (w, h, fh, fw);
}

juce::Path printOutline (const VeltraExportStack& stack, double borderMM)
{
    const auto b = VeltraCraftSizes::printBorder (borderMM);

    // Below the minimum border the shape itself is the cut line, which skips the geometry step.
    if (b < VeltraCraftSizes::minimumBorder || stack.backgroundShape.isEmpty())
        return stack.backgroundShape;

    try
    {
        // The border is added on each side, so a 3 mm border makes a 100 mm wide shape 106 mm
        // wide.
        return VeltraSheetGeometry::offset (stack.backgroundShape, b);
    }
    catch (const std::exception&)
    {
        // If offsetting fails, the cut line falls back to the bare shape, so callers still have an
        // outline to cut.
        return stack.backgroundShape;
    }
}

juce::String shadowBoxFrameSize (double widthMM, double heightMM)
{
    struct Frame { int a, b; double w, h; };
    static constexpr Frame frames[] {
        { 5, 5, 127.0, 127.0 },     { 5, 7, 127.0, 177.8 },     { 6, 6, 152.4, 152.4 },
        { 8, 8, 203.2, 203.2 },     { 8, 10, 203.2, 254.0 },    { 9, 9, 228.6, 228.6 },
        { 10, 10, 254.0, 254.0 },   { 11, 14, 279.4, 355.6 },   { 12, 12, 304.8, 304.8 },
        { 16, 20, 406.4, 508.0 },
    };

    // The first fit wins, so the order of the table decides: small frames must stay ahead of
    // larger ones. 210 x 180 mm is too long for 8 x 8 and fits 8 x 10 when turned.
    for (const auto& f : frames)
        if (VeltraCraftSizes::fitsEitherWay (widthMM, heightMM, f.w, f.h))
            return juce::String (f.a) + " x " + juce::String (f.b) + " in";

    // Empty means that no listed frame is large enough; craftSummary then leaves out the frame
    // line.
    return {};
}

namespace
{
    juce::String countText (int n, const char* one, const char* many)
    {
        return juce::String (n) + (n == 1 ? one : many);
    }

    juce::String printSummary (const VeltraExportStack& stack, const VeltraSvgExportOptions& options, int unit)
    {
        using namespace VeltraCraftSizes;
        const auto L = [unit] (double mm) { return lengthText (unit, mm); };

        const auto bounds = printOutline (stack, options.borderMM).getBounds();
        const double bw = bounds.getWidth(), bh = bounds.getHeight();

        auto text = "Prints " + L (bw) + " x " + L (bh) + " at 300 DPI";
        // Uses the same clamp and threshold as printOutline, so a border too thin to be applied
        // isn't mentioned.
        const auto b = printBorder (options.borderMM);

        if (b >= minimumBorder)
            text << " with a " << L (b) << " white border";

        text << ", transparent outside its cut line, plus the cut line as an SVG.";

        if (options.style == VeltraSvgExportOptions::styleWindowCling && options.mirrorCling)
            text << " Mirrored, to read through the glass.";

        // The bounds already include the border. The inches in the message are fixed text and must
        // be changed together with the two constants.
        if (! fitsEitherWay (bw, bh, printThenCutWidth, printThenCutHeight))
            text << "\nLarger than Cricut Print Then Cut's 6.75 x 9.25 in: scale it down in Design Space, "
                    "or print and cut it by hand.";

        return text;
    }
}

juce::String craftSummary (const VeltraExportView& view, const VeltraExportStack& stack,
                           const VeltraSvgExportOptions& options, int layerCount)
{
    using Options = VeltraSvgExportOptions;
    const int s = options.style;
    const int unit = view.displayUnit();
    const auto L = [unit] (double mm) { return lengthText (unit, mm); };

    // Has to come before the layer count check, because printed pieces are described without
    // counting layers.
    if (s >= Options::styleSticker && s <= Options::styleWindowCling)
        return printSummary (stack, options, unit);

    const int n = layerCount;

    if (n <= 0)
        return "Add a visible Design sheet to export its layers.";

    const double W = stack.docWidth, H = stack.docHeight;
    const auto size = L (W) + " x " + L (H);

    if (s == Options::styleImageTransfer)
        return countText (n, " layer", " layers") + " of iron-on vinyl, mirrored"
             + (options.knockOut ? ", each cut only where it shows" : "")
             + ", and a mirrored 300 DPI sublimation print, " + size + ". Engraving is cut out of the vinyl.";

    if (s == Options::stylePapercut)
    {
        auto text = countText (n, " layer", " layers") + " of cardstock"
                  + (stack.hasBackground ? " on a Background card" : "")
                  + ", " + size + ", set apart with foam tape. Engraving is cut out.";

        const double matLimit = VeltraCraftSizes::matCutSide + VeltraCraftSizes::sizeTolerance;
        // Either side over the limit is enough, and turning the piece can't help on a square mat.
        if (W > matLimit || H > matLimit)
            text << "\nLarger than a 12 x 12 in mat cuts (11.5 in): use a 12 x 24 in mat or scale it down.";

        const auto frame = shadowBoxFrameSize (W, H);
        if (frame.isNotEmpty())
            text << "\nFits a " << frame << " shadow box frame.";

        return text;
    }

    if (s == Options::styleEdgeLit)
    {
        auto text = juce::String (n)
                  + (n == 1 ? " clear acrylic panel, " : " clear acrylic panels, one per layer, ")
                  + size + " with a " + L (juce::jlimit (3.0, 30.0, options.baseTabMM))
                  + " tab for the LED base, engraved on the back (mirrored) and cut from "
                  + L (materialThickness (options)) + " acrylic.";

        if (options.edgeLitBase)
        {
            // n is at least 1 here thanks to the early return above, so the base gets at least one
            // slot.
            const auto base = ledBaseParts (stack, options, n);
            text << "\nWooden base " << L (base.length) << " x " << L (base.depth) << " x " << L (base.height)
                 << " tall, cut from " << L (base.woodThickness) << " wood: "
                 << countText (n, " slot", " slots") << ", an LED strip inside, a cord hole at the back.";
        }

        return text;
    }

    // Styles not handled above get an empty text.
    return {};
}
