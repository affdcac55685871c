/*
 * Turns a set of flat outlines into a scene ready for tracing: pieces are measured, laid in
 * centred rows, rasterised as thin slabs and framed by a tilted camera. preparePieces drives the
 * work and hands the measured sizes to flatLayGap and arrangeOnShelves, which tries a list of row
 * widths and keeps the arrangement with the lowest score. Pieces, sizes and arranged positions
 * share one index, so an outline that is skipped must be left out of both lists. The camera comes
 * last, because its distance depends on the final area, the mat and the slab thickness.
 */
#include "render/VeltraAssemblyRender_FlatLay.h"

#include "render/VeltraAssemblyRender_Develop.h"

#include <algorithm>
#include <cmath>

namespace VeltraAssemblyRender
{
namespace
{
    using Vector = VeltraRenderVector;

    constexpr int minPixelSize = 64, maxPixelSize = 8192;
    constexpr int maxSamplesPerAxis = 16;
    constexpr double sideRatio = 2.2;
    constexpr double rowHeightRatio = 0.55;
    constexpr double matAspect = 1.43, matMinWidth = 304.0, matHeight = 14.0;
    constexpr juce::uint32 matColour = 0xff4a4b50;
    constexpr double degrees = 3.141592653589793 / 180.0;

    // Directions point from the scene towards the light. The two axes are unit vectors at right
    // angles to it and to each other, so the tracer can spread shadow rays over a disc without
    // skewing it.
    const Vector sunDirection { -0.7319967290770819, -0.389209564795637, 0.5591929034707469 };
    const Vector sunAxisU { 0.46947156278589114, -0.8829475928589269, 0.0 };
    const Vector sunAxisV { 0.49373802806329026, 0.2625251662911915, 0.8290375725550417 };
    const Vector sunColour { 1.55, 1.24, 0.868 };
    const Vector fillDirection { -0.427674397204104, -0.5473982660046119, 0.7193398003386511 };
    const Vector fillAxisU { 0.7880107536067219, -0.6156614753256583, 0.0 };
    const Vector fillAxisV { 0.4428698027369584, 0.5668474981641693, 0.6946583704589973 };
    const Vector fillColour { 0.62, 0.5766, 0.5208 };
    const Vector woodFallback { 0.4, 0.21, 0.09 };

    bool finiteRectangle (const juce::Rectangle<float>& b) noexcept
    {
        return std::isfinite (b.getX()) && std::isfinite (b.getY()) && std::isfinite (b.getWidth()) && std::isfinite (b.getHeight());
    }

    /** Picture margins as shares of the picture, and the camera's tilt above the table. */
    struct Framing
    {
        // The side share also serves as the bottom margin, and wallSpace is extra height kept free
        // above the top margin.
        double side = 0.07, top = 0.06, wallSpace = 0.0, tilt = 64.0 * degrees;
    };

    Framing framingFor (int tableStyle, double margin) noexcept
    {
        // A margin above zero wins but is capped at 0.4, which keeps the free shares positive: 1 -
        // 2 * 0.4 leaves 0.2 of the width. Otherwise the style decides, and style 0 yields 0.0,
        // which selects the 0.07 and 0.06 defaults below. A NaN margin fails the comparison and is
        // treated as unset.
        const auto m = margin > 0.0 ? std::min (margin, 0.4) : (tableStyle == 1 ? 0.07 : (tableStyle >= 2 ? 0.17 : 0.0));
        Framing f;
        f.side = m > 0.0 ? m : 0.07;
        f.top = m > 0.0 ? m : 0.06;
        f.wallSpace = tableStyle <= 1 ? 0.07 : 0.0;
        f.tilt = (tableStyle <= 1 ? 64.0 : 76.0) * degrees;
        return f;
    }

    Vector decode (const float* table, juce::Colour c) noexcept
    {
        return { table[c.getRed()], table[c.getGreen()], table[c.getBlue()] };
    }

    /** Lays one arrangement out for a row width; false when a piece cannot be placed at all. */
    ShelfArrangement shelvesForWidth (const std::vector<juce::Point<double>>& sizes, double gap, double rowWidth)
    {
        struct Row { double used = 0.0, height = 0.0; std::vector<size_t> pieces; };
        std::vector<Row> rows;
        ShelfArrangement result;
        result.rows.resize (sizes.size());
        result.positions.resize (sizes.size());

        for (size_t i = 0; i < sizes.size(); ++i)
        {
            const auto w = sizes[i].x, h = sizes[i].y;
            // A piece opens a new row when it would overrun the width or when its height and the
            // row's differ too much either way. In a row 100 high, a piece 50 high is below 55 and
            // moves on, and so does one 200 high, since 100 is below 110. The small slack keeps a
            // width summed from these same pieces from failing by rounding.
            const bool newRow = rows.empty() || rows.back().used + gap + w > rowWidth + 1e-6
                                || rows.back().height < rowHeightRatio * h || h < rowHeightRatio * rows.back().height;

            if (newRow)
                rows.push_back ({});

            auto& row = rows.back();
            // The gap counts between neighbours but not before the first piece: widths 100 and 50
            // with gap 10 use 160.
            row.used += row.pieces.empty() ? w : gap + w;
            row.height = std::max (row.height, h);
            row.pieces.push_back (i);
            result.rows[i] = (int) rows.size() - 1;
        }

        for (const auto& row : rows)
            result.width = std::max (result.width, row.used);

        double y = 0.0;

        for (size_t r = 0; r < rows.size(); ++r)
        {
            const auto& row = rows[r];
            // Rows narrower than the widest one are centred, and below, each piece is centred on
            // its row's height.
            auto x = 0.5 * (result.width - row.used);

            for (auto i : row.pieces)
            {
                result.positions[i] = { x, y + 0.5 * (row.height - sizes[i].y) };
                x += sizes[i].x + gap;
            }

            y += row.height + (r + 1 < rows.size() ? gap : 0.0);
        }

        result.height = std::max (0.0, y);
        return result;
    }
}

//==============================================================================
double flatLayGap (const std::vector<juce::Point<double>>& sizes)
{
    // Without this exit the median lookup would read an empty list; the value is the lower limit
    // of the clamp below.
    if (sizes.empty())
        return 4.0;

    std::vector<double> longer;
    for (const auto& s : sizes)
        longer.push_back (std::max (s.x, s.y));

    std::sort (longer.begin(), longer.end());
    // With an even count this takes the upper of the two middle values. Longer sides of 50, 100
    // and 200 give 7, while a median of 400 would give 28 and is cut to 24.
    return std::clamp (0.07 * longer[longer.size() / 2], 4.0, 24.0);
}

bool turnsOnItsSide (double width, double height) noexcept
{
    // The comparison is one-sided: a 100 by 230 piece turns, a 230 by 100 piece is already lying
    // down and stays.
    return height > sideRatio * width;
}

ShelfArrangement arrangeOnShelves (const std::vector<juce::Point<double>>& sizes, double gap, double targetAspect)
{
    ShelfArrangement best;

    if (sizes.empty())
        return best;

    double widest = 0.0, pieceArea = 0.0;
    for (const auto& s : sizes)
    {
        widest = std::max (widest, s.x);
        pieceArea += s.x * s.y;
    }

    std::vector<double> candidates;
    double sum = 0.0;

    for (size_t k = 1; k <= sizes.size(); ++k)
    {
        // Each k offers two row widths: one that just holds the first k pieces, and one that holds
        // k pieces of the widest size. For widths 100, 60, 80 and gap 10, k = 2 offers 170 and
        // 210. No candidate is narrower than the widest piece.
        sum += sizes[k - 1].x;
        candidates.push_back (std::max (widest, sum + (double) (k - 1) * gap));
        candidates.push_back ((double) k * widest + (double) (k - 1) * gap);
    }

    bool found = false;

    for (const auto w : candidates)
    {
        auto a = shelvesForWidth (sizes, gap, w);

        // Keeps the logarithm and the division below away from zero sizes. If no candidate passes,
        // the result has no positions, which preparePieces detects by comparing counts.
        if (! (a.width > 0.0 && a.height > 0.0))
            continue;

        // The logarithm makes twice too wide cost the same as twice too narrow, about 0.69. Empty
        // room adds up to 0.6 more: pieces filling 75 % of the area add 0.15.
        a.score = std::abs (std::log ((a.width / a.height) / targetAspect)) + 0.6 * (1.0 - pieceArea / (a.width * a.height));

        // The tolerance leaves near ties with the earlier candidate, so rounding noise does not
        // switch the layout.
        if (! found || a.score < best.score - 1e-9)
        {
            best = std::move (a);
            found = true;
        }
    }

    return best;
}

//==============================================================================
std::shared_ptr<Prepared> preparePieces (const VeltraPieceSet& set, int pixelSize, int samplesPerAxis)
{
    struct Piece
    {
        // Points into the caller's set, which therefore has to stay unchanged until the pieces
        // have been copied into layers.
        const VeltraShapeFill* source;
        juce::AffineTransform placement;
        juce::Point<double> size;
    };

    std::vector<Piece> pieces;
    std::vector<juce::Point<double>> sizes;

    for (const auto& shape : set.pieces)
    {
        const auto b = shape.outline.getBounds();

        if (shape.outline.isEmpty() || ! finiteRectangle (b) || ! (b.getWidth() > 0.0f && b.getHeight() > 0.0f))
            continue;

        auto turn = juce::AffineTransform();

        if (turnsOnItsSide (b.getWidth(), b.getHeight()))
            turn = juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi);

        // The turn swings the outline away from its old corner, so the bounds are measured again.
        // A 10 by 40 outline at the origin ends up between x = -40 and 0, and the shift of +40 in
        // the placement brings its corner back to zero.
        const auto turned = shape.outline.getBoundsTransformed (turn);

        if (! finiteRectangle (turned) || ! (turned.getWidth() > 0.0f && turned.getHeight() > 0.0f))
            continue;

        pieces.push_back ({ &shape, turn.translated (-turned.getX(), -turned.getY()),
                            { (double) turned.getWidth(), (double) turned.getHeight() } });
        sizes.push_back (pieces.back().size);
    }

    if (pieces.empty())
        return nullptr;

    const auto tableStyle = std::clamp (set.tableStyle, 0, 3);
    const auto frame = framingFor (tableStyle, set.margin);
    // This is the aspect of the free part of the picture, corrected for the tilt, which shortens
    // depth by its sine. With style 0 and no margin it is 1.5 * 0.86 / 0.8 * 0.899, about 1.45.
    const auto targetAspect = 1.5 * (1.0 - 2.0 * frame.side) / (1.0 - frame.wallSpace - frame.top - frame.side) * std::sin (frame.tilt);

    const auto gap = flatLayGap (sizes);
    const auto arrangement = arrangeOnShelves (sizes, gap, targetAspect);

    if (arrangement.positions.size() != pieces.size())
        return nullptr;

    auto area = juce::Rectangle<double> (0.0, 0.0, arrangement.width, arrangement.height);
    double base = 0.0;

    if (tableStyle == 1)
    {
        // The mat is at least 1.8 times the arrangement in both directions. An arrangement of 200
        // by 100 asks for 257.4, 360 and 304, so the mat becomes 360 wide and about 252 deep.
        const auto mw = std::max ({ 1.8 * matAspect * area.getHeight(), 1.8 * area.getWidth(), matMinWidth });
        const auto mh = mw / matAspect;
        // The mat is shifted off centre by 12 % and 6 % of its size. As the pieces take at most 1
        // / 1.8 of its width, about 10 % of it still shows on the narrower side.
        area = { 0.5 * (arrangement.width - mw) - 0.12 * mw, 0.5 * (arrangement.height - mh) - 0.06 * mh, mw, mh };
        base = matHeight;
    }

    auto prepared = std::make_shared<Prepared>();
    prepared->flatLayScene = std::make_unique<FlatLay>();
    auto& scene = *prepared->flatLayScene;

    scene.samplesPerAxis = std::clamp (samplesPerAxis, 1, maxSamplesPerAxis);
    scene.thickness = std::isfinite (set.thickness) ? std::clamp (set.thickness, 0.2, 20.0) : 3.0;

    const auto size = std::clamp (pixelSize, minPixelSize, maxPixelSize);
    // Estimates how many picture pixels one unit covers and adds 30 % so the rasters stay sharp. A
    // 1200 pixel picture with side margin 0.07 and an area of 300 by 200 gives about 4.5.
    const auto pixelsPerUnit = std::clamp (size * 1.3 * (1.0 - 2.0 * frame.side) / std::max (1.5 * area.getHeight(), area.getWidth()), 2.0, 14.0);

    scene.tableStyle = tableStyle;
    scene.surfaceKind = std::clamp (set.surfaceKind, 0, 2);
    scene.wall = tableStyle <= 1;
    scene.sun = tableStyle <= 1;
    scene.flatColour = set.pieceColour.getAlpha() != 0;
    scene.srgbToLinear = srgbToLinearTable();
    scene.pieceColour = decode (scene.srgbToLinear, set.pieceColour);
    scene.seed = set.seed;

    {
        // Each scene number is a hash of the seed and its own index, so equal seeds repeat the
        // backdrop and one number can change without disturbing the others.
        const std::uint32_t s = (std::uint32_t) set.seed * 0x9E3779B1u;
        const auto u = [s] (std::uint32_t d) { return hashUnit (s ^ (0xD7781ACEu + d * 0x85EBCA77u)); };
        scene.offsetX = 40.0 * u (0);
        scene.offsetY = 40.0 * u (1);
        scene.horizon = 0.3 + 0.24 * u (2);
        scene.cellSize = 0.045 + 0.04 * u (3);
        scene.dotDensity = 0.1 + 0.14 * u (4);
        scene.groundColour = u (5) >= 0.75 ? Vector { 0.24, 0.13 + 0.05 * u (8), 0.03 }
                                           : Vector { 0.08 + 0.05 * u (6), 0.17 + 0.05 * u (7), 0.05 };
    }

    const auto addLayer = [&] (const VeltraAssemblyPart& part, double front, double back)
    {
        PreparedLayer layer;
        layer.raster = makePartRaster (part, pixelsPerUnit);
        const auto& raster = *layer.raster;
        layer.front = front;
        layer.back = back;
        layer.x0 = raster.originX;
        // The far edges come from the raster's pixel size rather than the outline, so the box
        // matches the pixels exactly: 100 pixels at 4 per unit reach 25 units.
        layer.y0 = raster.originY;
        layer.x1 = raster.originX + raster.width / raster.pixelsPerUnit;
        layer.y1 = raster.originY + raster.height / raster.pixelsPerUnit;
        scene.layers.push_back (std::move (layer));
    };

    for (size_t i = 0; i < pieces.size(); ++i)
    {
        const auto& piece = pieces[i];
        const auto& at = arrangement.positions[i];
        // Turn and shift to the origin come first, then the move to the arranged slot. Outline,
        // engraving and fill must share this transform or the artwork slides off its piece.
        const auto transform = piece.placement.translated (at.x, at.y);

        VeltraAssemblyPart part;
        part.outline = piece.source->outline;
        part.outline.applyTransform (transform);
        part.engraving = piece.source->engraving;
        part.engraving.applyTransform (transform);
        part.fill = piece.source->fill.transformed (transform);
        addLayer (part, base, base + scene.thickness);
    }

    if (set.tablePicture.isValid())
    {
        const juce::Image::BitmapData pixels (set.tablePicture, juce::Image::BitmapData::readOnly);
        scene.textureWidth = set.tablePicture.getWidth();
        scene.textureHeight = set.tablePicture.getHeight();
        scene.texture.reserve ((size_t) scene.textureWidth * (size_t) scene.textureHeight * 3);

        for (int y = 0; y < scene.textureHeight; ++y)
            for (int x = 0; x < scene.textureWidth; ++x)
            {
                const auto c = pixels.getPixelColour (x, y);
                scene.texture.push_back (scene.srgbToLinear[c.getRed()]);
                scene.texture.push_back (scene.srgbToLinear[c.getGreen()]);
                scene.texture.push_back (scene.srgbToLinear[c.getBlue()]);
            }
    }
    else
    {
        // A single texel lets the tracer sample the table the same way whether or not there is a
        // picture.
        scene.textureWidth = scene.textureHeight = 1;
        scene.texture = { (float) woodFallback.x, (float) woodFallback.y, (float) woodFallback.z };
    }

    scene.sunDirection = sunDirection;
    scene.sunAxisU = sunAxisU;
    scene.sunAxisV = sunAxisV;
    scene.sunColour = sunColour;
    scene.fillDirection = fillDirection;
    scene.fillAxisU = fillAxisU;
    scene.fillAxisV = fillAxisV;
    scene.fillColour = fillColour;
    // The sun's direction flattened onto the table and brought to unit length; the blind's patch
    // is measured along it and across it.
    scene.blindX = -0.8829475928589269;
    scene.blindY = -0.46947156278589114;

    scene.centreX = area.getCentreX();
    scene.centreY = area.getCentreY();
    scene.extent = std::max (area.getWidth(), area.getHeight());

    if (tableStyle == 1)
    {
        VeltraAssemblyPart mat;
        mat.outline.addRectangle (area.toFloat());
        mat.fill = juce::FillType (juce::Colour (matColour));
        // The index is taken before addLayer appends the mat, so it names the mat's own slot
        // behind the pieces.
        scene.matLayer = (int) scene.layers.size();
        addLayer (mat, 0.0, matHeight);
    }

    // The camera looks down the table at the tilt, the picture 3:2 with a vertical view of 30 degrees.
    const auto cosTilt = std::cos (frame.tilt), sinTilt = std::sin (frame.tilt);
    scene.forward = { 0.0, -cosTilt, -sinTilt };
    scene.right = { 1.0, 0.0, 0.0 };
    scene.up = { 0.0, -sinTilt, cosTilt };
    scene.halfHeight = std::tan (15.0 * degrees);
    scene.halfWidth = 1.5 * scene.halfHeight;

    const auto top = base + scene.thickness;
    std::vector<Vector> corners;
    for (const auto z : { 0.0, top })
        for (const auto& c : { area.getTopLeft(), area.getTopRight(), area.getBottomLeft(), area.getBottomRight() })
            corners.push_back ({ c.x, c.y, z });

    const Vector centre { scene.centreX, scene.centreY, 0.0 };

    struct Span { double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300; };
    // Projects the box's corners from an eye d away from the centre, with y growing downwards like
    // pixel rows. The floor on depth avoids division by zero for corners at or behind the eye;
    // their spread becomes huge and the search moves back.
    const auto project = [&] (double d)
    {
        Span span;
        const auto eye = centre - scene.forward * d;

        for (const auto& p : corners)
        {
            const auto rel = p - eye;
            const auto depth = std::max (rel.dot (scene.forward), 1e-6);
            const auto x = rel.dot (scene.right) / depth, y = -rel.dot (scene.up) / depth;
            span.minX = std::min (span.minX, x);
            span.maxX = std::max (span.maxX, x);
            span.minY = std::min (span.minY, y);
            span.maxY = std::max (span.maxY, y);
        }

        return span;
    };

    const auto allowedWidth = 2.0 * scene.halfWidth * (1.0 - 2.0 * frame.side);
    const auto allowedHeight = 2.0 * scene.halfHeight * (1.0 - frame.wallSpace - frame.top - frame.side);
    const auto diagonal = std::sqrt (area.getWidth() * area.getWidth() + area.getHeight() * area.getHeight()) + 1.0;
    auto low = 0.3 * diagonal, high = 100.0 * diagonal;

    // Bisection for the nearest distance at which the box fits: a fit lowers high, a miss raises
    // low. Fifty halvings shrink the interval to under 1e-13 diagonals.
    for (int i = 0; i < 50; ++i)
    {
        const auto d = 0.5 * (low + high);
        const auto span = project (d);

        if (span.maxX - span.minX <= allowedWidth && span.maxY - span.minY <= allowedHeight)
            high = d;
        else
            low = d;
    }

    const auto distance = high;
    const auto span = project (distance);
    scene.eye = { scene.centreX, scene.centreY + distance * cosTilt, distance * sinTilt };
    scene.viewCentreX = 0.5 * (span.minX + span.maxX);
    // The free room above differs from that below, so the view centre moves up by the difference.
    // For the default style 0 that is 0.07 + 0.06 - 0.07 = 0.06 of the half height.
    scene.viewCentreY = 0.5 * (span.minY + span.maxY) - (frame.wallSpace + frame.top - frame.side) * scene.halfHeight;
    scene.focusDistance = distance;
    scene.aperture = 0.0035 * distance;

    if (scene.wall)
    {
        // The wall rises where the top of the picture meets the table, and never under the pieces.
        const auto through = (scene.right * scene.viewCentreX - scene.up * (scene.viewCentreY - 0.86 * scene.halfHeight)
                              + scene.forward).normalisedOr ({ 0.0, 0.0, 1.0 });
        // Smaller y lies farther from the camera. A ray that does not fall towards the table gets
        // a huge length instead of a division by nearly zero, and the limit keeps the wall at
        // least three thicknesses behind y = 0.
        const auto t = through.z < -1e-9 ? -scene.eye.z / through.z : 1e9;
        scene.wallLine = std::min (scene.eye.y + t * through.y, -3.0 * scene.thickness);
    }

    scene.imageWidth = size;
    scene.imageHeight = std::max (1, (int) std::nearbyint (size / 1.5));
    prepared->imageWidth = scene.imageWidth;
    prepared->imageHeight = scene.imageHeight;
    prepared->samplesPerAxis = scene.samplesPerAxis;
    return prepared;
}
}
