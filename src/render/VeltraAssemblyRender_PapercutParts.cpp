/*
 * Builds the stack of parts for a layered paper box, from the back card at depth zero up to the
 * frame walls. A running depth z is carried from sheet to sheet, and each sheet after the first
 * puts a spacer beneath itself. To make a spacer, the two neighbouring outlines are painted into
 * masks, and candidate cells enter the path only where both masks are paper. All measures come
 * from one PapercutSizes value, so masks, cells and frame agree on scale.
 */
#include "render/VeltraAssemblyRender_PapercutParts.h"

#include <algorithm>
#include <cmath>

namespace VeltraAssemblyRender
{
namespace
{
    constexpr double backCardDepth = 3.0, paperDepth = 0.5, frameExtraDepth = 8.0;
    // Half coverage decides: a pixel on an antialiased outline counts as paper once about half of
    // it is filled.
    constexpr juce::uint32 backCardColour = 0xffefebe3, foamColour = 0xfff1efe9;
    /** Mask pixels at or above this value are paper. */
    constexpr std::uint8_t solidMask = 128;

    /** Nearest integer, halves to even (the default rounding mode). */
    double roundEven (double v) noexcept   { return std::nearbyint (v); }

    juce::Path rectangle (double x, double y, double w, double h)
    {
        juce::Path p;
        p.addRectangle ((float) x, (float) y, (float) w, (float) h);
        return p;
    }

    /** A sheet's outline painted white on black at the masks' resolution. */
    struct Mask
    {
        // The image starts cleared to black, and the outline is scaled from mm to pixels. Anything
        // outside 0 ... W by 0 ... H falls off the mask and is lost.
        Mask (const juce::Path& outline, const PapercutSizes& s)
            : image (juce::Image::SingleChannel, s.maskWidth, s.maskHeight, true, juce::SoftwareImageType())
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.fillPath (outline, juce::AffineTransform::scale ((float) s.resolution));
        }

        juce::Image image;
    };

    /** Tests the cells of one spacer against the masks of the two sheets it joins. */
    class SpacerCells
    {
    public:
        // Keeps a reference to the sizes and reads the pixels of both masks, so the masks and
        // sizes must outlive this object.
        SpacerCells (const Mask& a, const Mask& b, const PapercutSizes& s)
            : first (a.image, juce::Image::BitmapData::readOnly), second (b.image, juce::Image::BitmapData::readOnly),
              sizes (s)
        {
        }

        /** Whether the rows y ... y + h lie inside the masks. */
        bool rowsInside (double y, double h) const noexcept
        {
            const auto r = sizes.resolution;
            // Rounds outwards, so a row that only partly leaves the mask fails. This lets the
            // caller drop a whole row of posts at once.
            return std::floor (r * y) >= 0.0 && std::ceil (r * (y + h)) <= sizes.maskHeight;
        }

        /** Adds the cell to the path when both sheets are paper under all of it. */
        void offer (double x, double y, double w, double h, juce::Path& path) const
        {
            if (accepts (x, y, w, h))
                path.addRectangle ((float) x, (float) y, (float) w, (float) h);
        }

    private:
        bool accepts (double x, double y, double w, double h) const noexcept
        {
            const auto r = sizes.resolution;
            // The first and last pixel columns the cell touches, both inclusive. At 4 pixels per
            // mm a cell from 1 mm with width 4.5 spans pixels 4 to 22, so columns 4 ... 21.
            const auto c0 = std::floor (r * x), c1 = std::ceil (r * (x + w)) - 1.0;
            const auto r0 = std::floor (r * y), r1 = std::ceil (r * (y + h)) - 1.0;

            // A cell without extent covers no pixel, so nothing can speak against it.
            if (c1 < c0 || r1 < r0)
                return true;

            // Must come before the loops, which index the pixel rows without further checks. A
            // cell that reaches past the mask counts as not paper.
            if (c0 < 0.0 || r0 < 0.0 || c1 + 1.0 > sizes.maskWidth || r1 + 1.0 > sizes.maskHeight)
                return false;

            for (auto row = (int) r0; row <= (int) r1; ++row)
            {
                const auto* p = first.getLinePointer (row);
                const auto* q = second.getLinePointer (row);

                // One open pixel in either sheet rejects the whole cell. Cells are never trimmed,
                // so foam cannot peep through an opening.
                for (auto column = (int) c0; column <= (int) c1; ++column)
                    if (p[column * first.pixelStride] < solidMask || q[column * second.pixelStride] < solidMask)
                        return false;
            }

            return true;
        }

        const juce::Image::BitmapData first, second;
        const PapercutSizes& sizes;
    };

    /** Bars of width w along the four edges and posts at pitch p, as far as the cells accept them. */
    void spacerAttempt (const SpacerCells& cells, double W, double H, double w, double p, juce::Path& path)
    {
        // The bars keep 1 mm from the edges, so two of them must fit into the length less 2 mm;
        // otherwise this attempt adds nothing.
        if (2.0 * w > W - 2.0 || 2.0 * w > H - 2.0)
            return;

        // Splits a length into cells roughly as long as w, at least two. For 148 mm and w = 4.5
        // the ratio 32.9 gives 33 cells of about 4.48 mm.
        auto count = [] (double length, double w)
        {
            const auto n = roundEven (length / w);
            return n < 3.0 ? 2 : (int) n;
        };

        const auto nx = count (W - 2.0, w);
        const auto cellW = (W - 2.0) / nx;

        for (int c = 0; c < nx; ++c)
        {
            const auto x = 1.0 + c * cellW;
            cells.offer (x, 1.0, cellW, w, path);
            cells.offer (x, H - 1.0 - w, cellW, w, path);
        }

        const auto ny = count (H - 2.0, w);
        const auto cellH = (H - 2.0) / ny;

        for (int k = 0; k < ny; ++k)
        {
            // The side bars are clipped to the space between the top and bottom bars, so corners
            // are not covered twice. With H = 150 and w = 4.5 the first cell would run from 5.5 to
            // 5.48 and is skipped below.
            const auto y0 = std::max (1.0 + k * cellH, 1.0 + w);
            const auto y1 = std::min (1.0 + (k + 1) * cellH, H - 1.0 - w);

            if (y0 >= y1)
                continue;

            cells.offer (1.0, y0, w, y1 - y0, path);
            cells.offer (W - 1.0 - w, y0, w, y1 - y0, path);
        }

        // Post centres stay half a pitch clear of the bars' inner edges.
        const auto e = w + 1.0 + p / 2.0;
        const auto iw = W - 2.0 * e, ih = H - 2.0 * e;

        if (iw < 0.0 || ih < 0.0)
            return;

        // The pitch is stretched to fill the inner area exactly. For ih = 121 and p = 18 the ratio
        // 6.7 rounds to 7, giving 8 rows about 17.3 mm apart.
        const auto px = (int) roundEven (iw / p), py = (int) roundEven (ih / p);
        const auto cx = std::max (px, 0), cy = std::max (py, 0);

        for (int j = 0; j <= cy; ++j)
        {
            // With no whole step the single row sits in the middle, which also avoids dividing by
            // zero.
            const auto centreY = e + (py > 0 ? j * ih / cy : ih / 2.0);

            if (! cells.rowsInside (centreY - w / 2.0, w))
                continue;

            for (int k = 0; k <= cx; ++k)
            {
                const auto centreX = e + (px > 0 ? k * iw / cx : iw / 2.0);
                cells.offer (centreX - w / 2.0, centreY - w / 2.0, w, w, path);
            }
        }
    }
}

PapercutSizes papercutSizes (double W, double H, double t) noexcept
{
    // Measures follow the shorter side within fixed limits: 150 mm gives a 12 mm border, 4.5 mm
    // bars and an 18 mm pitch. Resolution follows the longer side: 600 mm gives 2 pixels per mm,
    // and from 1200 mm upwards it stays at 1.
    PapercutSizes s;
    const auto m = std::min (W, H);
    s.foam = std::clamp (t, 1.0, 20.0);
    s.border = std::clamp (0.08 * m, 8.0, 20.0);
    s.bar = std::clamp (0.03 * m, 4.0, 8.0);
    s.pitch = std::clamp (0.12 * m, 14.0, 40.0);
    s.resolution = std::clamp (1200.0 / std::max (W, H), 1.0, 4.0);
    s.maskWidth = std::max (1, (int) std::ceil (W * s.resolution));
    s.maskHeight = std::max (1, (int) std::ceil (H * s.resolution));
    return s;
}

std::vector<VeltraAssemblyPart> boxPartsFromRasters (const std::vector<VeltraAssemblyPart>& sheets,
                                                     const juce::FillType& frameFill,
                                                     std::vector<VeltraBoxScene::Gap>* gaps,
                                                     double W, double H, double t)
{
    // Written as a negated test so that a size that is not a number is refused too.
    if (! (W > 0.0 && H > 0.0) || sheets.empty())
        return {};

    const auto s = papercutSizes (W, H, t);
    const auto B = s.border, T = s.foam;
    std::vector<VeltraAssemblyPart> parts;

    auto append = [&] (int kind, juce::Path outline, juce::FillType fill, double front, double back)
    {
        VeltraAssemblyPart part;
        part.kind = kind;
        part.outline = std::move (outline);
        part.fill = std::move (fill);
        part.front = front;
        part.back = back;
        parts.push_back (std::move (part));
    };

    append (0, rectangle (-B, -B, W + 2.0 * B, H + 2.0 * B), juce::FillType (juce::Colour (backCardColour)), 0.0, backCardDepth);
    auto z = backCardDepth;

    for (size_t i = 0; i < sheets.size(); ++i)
    {
        if (i > 0)
        {
            juce::Path spacer;
            {
                // Each pair of masks lives only while its spacer is made.
                const Mask front (sheets[i].outline, s), rear (sheets[i - 1].outline, s);
                const SpacerCells cells (front, rear, s);
                spacerAttempt (cells, W, H, s.bar, s.pitch, spacer);

                // Only when not one cell was accepted is a finer pattern tried, with bars of 0.55
                // and posts at half the pitch. It may stay empty too.
                if (spacer.isEmpty())
                    spacerAttempt (cells, W, H, 0.55 * s.bar, 0.5 * s.pitch, spacer);
            }

            if (! spacer.isEmpty())
                append (0, spacer, juce::FillType (juce::Colour (foamColour)), z, z + T);

            // The gap is recorded and z advances even when no foam could be placed, so the sheets
            // keep their distance.
            if (gaps != nullptr)
                gaps->push_back ({ z, z + T, s.bar + 1.5 });

            z += T;
        }

        auto sheet = sheets[i];
        // Depths and kind of the incoming sheet are overwritten; its outline and fill are kept.
        sheet.kind = 0;
        sheet.front = z;
        sheet.back = z + paperDepth;
        parts.push_back (std::move (sheet));
        z += paperDepth;
    }

    // With T = 4 and two sheets the last sheet ends at z = 8 while the walls reach 20, that is T +
    // 8 mm above it.
    const auto depth = (T + paperDepth) * (double) sheets.size() + backCardDepth + frameExtraDepth;
    // The first two walls run the full outer width and the other two fit between them, so no
    // corner is built twice.
    append (1, rectangle (-B, -B, W + 2.0 * B, B), frameFill, backCardDepth, depth);
    append (1, rectangle (-B, H, W + 2.0 * B, B), frameFill, backCardDepth, depth);
    append (1, rectangle (-B, 0.0, B, H), frameFill, backCardDepth, depth);
    append (1, rectangle (W, 0.0, B, H), frameFill, backCardDepth, depth);
    return parts;
}
}
