/*
 * Draws a design layer into its work picture: the picture below is copied in, a drop shadow
 * darkens it where a design casts one, and the artwork is composited on top. Backgrounds take a
 * path of their own, and image groups draw the pieces among their sublayers. Results are kept in
 * RenderCaches with the values they were made from, so a repeated draw redoes just the stages
 * whose inputs changed. During a group drag, placementChanged records one picture of the pieces
 * before moving them, and render transforms that picture as long as the pieces still match the
 * record.
 */
#include "design/layer/VeltraEffect.h"

#include "design/VeltraSheetSurface.h"
#include "foundation/KvBandedDrawing.h"
#include "foundation/KvMaskScaling.h"
#include "foundation/KvCompositing.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvParallelFor.h"
#include "foundation/KvPixelMath.h"
#include "foundation/KvUtilities.h"
#include "layers/LayerManager.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace
{
    // The top byte is the alpha, 0x8C or 140 of 255, so engraved areas let the sheet's own surface
    // show through.
    constexpr juce::uint32 engraveColour = 0x8C3A2410;
    constexpr double squareRootOfTwo = 1.4142135623730951;
    constexpr int shadowWorkingSide = 1024;
    constexpr float pieceCornerTolerance = 0.05f;
    constexpr int pictureMargin = 2;
    constexpr int dirtyGrowth = 3;

    using KvPixelMath::divide255;

    /** The integer pixel rectangle a float one covers, rounded outwards and cut to the image. */
    KvPixelRect roundedOutwards (const KvPixelRect& rect, int width, int height)
    {
        auto rounded = rect;

        // Rounding outwards keeps partly covered pixels: 10.3 to 20.2 becomes 10 to 21. A null
        // rectangle is not rounded, only clamped.
        if (! isNullRect (rect))
            rounded = { std::floor (rect.left), std::floor (rect.top), std::ceil (rect.right), std::ceil (rect.bottom) };

        clampRectToBounds (rounded, KvPixelRect::wholeImage (width, height));
        return rounded;
    }

    /** Columns and rows [first, end) of a dirty rectangle inside a width x height image. */
    struct Range
    {
        int left, top, right, bottom;
        bool isEmpty() const noexcept   { return right <= left || bottom <= top; }
    };

    Range rangeOf (const KvPixelRect& dirty, int width, int height)
    {
        using KvPixelMath::truncate;
        // A dirty rectangle includes its right and bottom pixels, while a Range ends one past
        // them, hence the added 1: a right edge of 20 gives an end of 21, cut to the image width.
        return { std::max (truncate (dirty.left), 0), std::max (truncate (dirty.top), 0),
                 std::min (truncate ((double) dirty.right + 1.0), width), std::min (truncate ((double) dirty.bottom + 1.0), height) };
    }

    /** The bounding box of the unit square under a transform. */
    juce::Rectangle<double> unitSquareBounds (const juce::AffineTransform& t)
    {
        double xs[4] { 0, 1, 0, 1 }, ys[4] { 0, 0, 1, 1 };
        auto lowX = 1.0e300, lowY = 1.0e300, highX = -1.0e300, highY = -1.0e300;

        for (int i = 0; i < 4; ++i)
        {
            auto x = xs[i], y = ys[i];
            t.transformPoint (x, y);
            lowX = std::min (lowX, x); highX = std::max (highX, x);
            lowY = std::min (lowY, y); highY = std::max (highY, y);
        }

        return { lowX, lowY, highX - lowX, highY - lowY };
    }

    bool sameTransform (const juce::AffineTransform& a, const juce::AffineTransform& b) noexcept
    {
        // Exact equality is wanted here, because the result decides whether a cached picture still
        // stands for the same drawing.
        return a.mat00 == b.mat00 && a.mat01 == b.mat01 && a.mat02 == b.mat02
            && a.mat10 == b.mat10 && a.mat11 == b.mat11 && a.mat12 == b.mat12;
    }

    bool nearPoint (juce::Point<float> a, juce::Point<float> b) noexcept
    {
        return std::abs (a.x - b.x) <= pieceCornerTolerance && std::abs (a.y - b.y) <= pieceCornerTolerance;
    }

    /** n / 255 rounded down, for n up to 65534, without a division the vectoriser would keep. */
    inline std::uint32_t over255 (std::uint32_t n) noexcept
    {
        return (n + 1u + (n >> 8)) >> 8;
    }

    /** The shadow darkening the colours of the pixels x0 .. x1 - 1 of a row (alpha unchanged,
        clear pixels left alone). A shade of 0 keeps 255 / 255 of a colour, so every pixel takes
        the same steps: the loop has no branches and the compiler vectorises it. */
    void darkenRow (std::uint8_t* row, const std::uint8_t* shade, int x0, int x1, int alpha) noexcept
    {
        // Works on whole pixels as 32-bit words whose low byte is the alpha, which assumes
        // little-endian storage with alpha as the first byte.
        auto* words = reinterpret_cast<std::uint32_t*> (row);

        for (int x = x0; x < x1; ++x)
        {
            const auto word = words[x];
            // All ones for a visible pixel and zero for a clear one, so the mask below turns a
            // clear pixel's keep into 255 and its colours come out unchanged.
            const auto shown = 0u - (std::uint32_t) ((word & 255u) != 0u);
            // With alpha 76 and a full shade of 255 the darkening is 76 and keep is 179, so a
            // channel of 200 becomes (200 * 179 + 127) / 255, which is 140.
            const auto keep = 255u - (over255 ((std::uint32_t) alpha * shade[x] + 127u) & shown);
            auto mixed = word & 255u;

            for (int ch = 1; ch < 4; ++ch)
                mixed |= over255 (((word >> (8 * ch)) & 255u) * keep + 127u) << (8 * ch);

            words[x] = mixed;
        }
    }

    /** The picture below brought into the layer's picture over the dirty rectangle. At full
        size it is tens of megabytes, so its rows are copied in bands on all cores. */
    void copyBelow (KvImageRgbaBytes& work, const KvImageRgbaBytes& below, const KvPixelRect& dirty)
    {
        // Both ends of the rectangle count: top 10 and bottom 19 make 10 rows.
        const auto rows = (int) (dirty.bottom - dirty.top) + 1;
        const auto columns = (int) (dirty.right - dirty.left) + 1;

        if (rows <= 0 || columns <= 0)
        {
            work.blit (below, dirty, { dirty.left, dirty.top });
            return;
        }

        KvParallelFor::forEachBand (rows, columns, [&] (int first, int end)
        {
            // The band's end is exclusive but the rectangle's bottom is not, hence end - 1. Bands
            // cover separate rows, so they can write to the same picture at once.
            auto band = dirty;
            band.top = dirty.top + (float) first;
            band.bottom = dirty.top + (float) (end - 1);
            work.blit (below, band, { band.left, band.top });
        });
    }

    std::array<juce::Point<float>, 3> unitCorners (const juce::AffineTransform& t)
    {
        // Three corners fix an affine transform completely, so the fourth need not be compared.
        return { juce::Point<float> (0.0f, 0.0f).transformedBy (t), juce::Point<float> (1.0f, 0.0f).transformedBy (t),
                 juce::Point<float> (0.0f, 1.0f).transformedBy (t) };
    }
}

juce::AffineTransform VeltraEffect::unitSquareOnto (const KvPlacement& quadPlacement)
{
    // Works on a copy, so renewing the corners leaves the caller's placement as it was. The images
    // of (0, 0), (1, 0) and (0, 1) determine the transform.
    auto quad = quadPlacement;
    quad.recomputeCorners();
    const auto p00 = quad.mapToQuad (0.0f, 0.0f);
    const auto p10 = quad.mapToQuad (1.0f, 0.0f);
    const auto p01 = quad.mapToQuad (0.0f, 1.0f);
    return juce::AffineTransform::fromTargetPoints (p00.x, p00.y, p10.x, p10.y, p01.x, p01.y);
}

//==============================================================================
struct VeltraEffect::RenderCaches
{
    // The artwork picture and what it was drawn from.
    KvRetained<KvImageRgbaBytes> artwork;
    // The fields from here to artworkIsTextSheet are the key of the artwork picture; renderArtwork
    // compares them with the current values before reusing it.
    juce::Rectangle<int> artworkRect;
    juce::AffineTransform artworkTransform;
    juce::Path artworkShape, artworkEngrave;
    juce::uint32 artworkColour = 0;
    juce::String artworkWood;
    bool artworkIsTextSheet = false;

    // The picture the artwork is drawn into, and the parts of it drawn for the current key.
    juce::Image artworkPicture;
    // In the picture's own coordinates, starting at its top left corner. Pixels outside this list
    // may be left over from an earlier key and must be redrawn before use.
    juce::RectangleList<int> artworkFresh;

    juce::Image sourcePicture;

    // The blurred outline at working size with a margin around it; maskToImage leads from its
    // pixels to those of the image, before the shadow's offset.
    juce::Image shadowMask;
    juce::AffineTransform maskToImage;
    int maskImageWidth = 0, maskImageHeight = 0;
    juce::Path maskPath;
    juce::Point<double> maskSigma;

    // The mask scaled to full image size and moved by shadowOffset. Opacity is not part of it, so
    // changing the opacity rebuilds nothing.
    juce::Image shadowImage;
    juce::Point<double> shadowOffset;

    juce::Image groupPicture;
    // Where the group stood when groupPicture was drawn; the distance moved since then is measured
    // from it.
    KvPlacement groupPlacement;
    bool groupLocked = false;
    bool groupDragging = false;

    RenderCounts counts;

    void keepArtwork (const juce::Image& image, juce::Rectangle<int> rect, const juce::Path& shape,
                      juce::uint32 colour, bool textSheet)
    {
        // Stores a complete picture, as the text sheet path needs. The buffer and the list for
        // piecewise drawing are dropped, since they belong to a different picture.
        artwork = KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (image));
        artworkPicture = {};
        artworkFresh.clear();
        artworkRect = rect;
        artworkShape = shape;
        artworkColour = colour;
        artworkIsTextSheet = textSheet;
        ++counts.artworkPictures;
    }
};

VeltraEffect::RenderCaches& VeltraEffect::caches() const
{
    // Made on first use, so a layer that is never drawn carries none. The drop methods test for
    // null instead of calling this.
    if (renderCaches == nullptr)
        renderCaches = std::make_shared<RenderCaches>();

    return *renderCaches;
}

const VeltraEffect::RenderCounts& VeltraEffect::getRenderCounts() const noexcept
{
    return caches().counts;
}

void VeltraEffect::adoptDrawing (const KeptDrawing& kept)
{
    if (kept.caches == nullptr)
        return;

    // The caches are shared with the kept drawing, not copied, so whatever either side draws
    // afterwards is seen by both.
    renderCaches = kept.caches;
    artworkCacheValid = kept.artworkValid;
}

bool VeltraEffect::hasGroupDragCache() const noexcept
{
    return renderCaches != nullptr && renderCaches->groupPicture.isValid();
}

void VeltraEffect::dropShadowCaches() noexcept
{
    if (renderCaches == nullptr)
        return;

    // A null mask makes renderDropShadow rebuild the mask and, with it, the full-size shadow.
    renderCaches->shadowMask = {};
    renderCaches->shadowImage = {};
    renderCaches->maskPath.clear();
}

void VeltraEffect::dropSourcePicture() noexcept
{
    if (renderCaches != nullptr)
        renderCaches->sourcePicture = {};

    // The group picture may show the old source picture, so it goes as well.
    dropGroupDragCache();
}

void VeltraEffect::dropGroupDragCache() noexcept
{
    // The piece records and the group picture describe the same moment and are dropped together.
    groupPieces.clear();

    if (renderCaches != nullptr)
        renderCaches->groupPicture = {};
}

//==============================================================================
void VeltraEffect::render (LayerRenderContext& context)
{
    const auto* input = context.composite;
    // Taken before Layer::render, so it tells whether the work picture of the previous draw
    // already had this size. If not, its pixels outside context.rect cannot be relied on and the
    // whole image is redrawn.
    const auto keptSize = workImage && input != nullptr
                       && workImage->getWidth() == input->getWidth() && workImage->getHeight() == input->getHeight();

    Layer::render (context);

    if (! workImage || input == nullptr)
        return;

    // A drawing failure leaves the picture below showing through; it never stops the stack.
    try
    {
        if (kind == kindBackground)
        {
            renderBackground (context);
            return;
        }

        auto& work = *workImage;
        const auto width = work.getWidth(), height = work.getHeight();
        const auto dirty = roundedOutwards (keptSize ? context.rect : KvPixelRect::wholeImage (width, height), width, height);
        copyBelow (work, *input, dirty);

        const auto layerOpacity = (double) juce::jlimit (0.0f, 1.0f, getOpacity());

        if (kind == kindDesign)
        {
            auto* background = firstBackgroundLayer();
            const auto* shadowSource = background != nullptr ? background : this;

            // The background layer's shadow settings hold for all designs; a design uses its own
            // only when there is no background. The shadow goes in before the artwork so that it
            // lies beneath it.
            if (shadowSource->shadowEnabled)
                renderDropShadow (work, dirty, false, layerOpacity);

            renderArtwork (work, dirty, layerOpacity);
        }
        else if (kind == kindImage)
        {
            // Only a drag at less than full size uses the moved group picture. When the pieces no
            // longer match the record, the call returns false before touching the work picture,
            // and the pieces are drawn one by one below.
            if (! context.fullSize && caches().groupDragging && renderGroupFromCache (work, dirty))
                return;

            for (auto* sub : subLayers)
                if (auto* piece = dynamic_cast<VeltraEffect*> (sub); piece != nullptr && piece->isVisible())
                    piece->renderArtwork (work, dirty, piece->getOpacity());
        }
        else
        {
            renderArtwork (work, dirty, layerOpacity);
        }
    }
    catch (const std::exception& e)
    {
        DBG ("Design layer not drawn: " << e.what());
    }
}

void VeltraEffect::renderBackground (LayerRenderContext& context)
{
    auto& work = *workImage;
    const auto width = work.getWidth(), height = work.getHeight();

    settleLegacySeed();
    design.colour = getFillColourValue();
    const auto canvas = canvasSizeMM();

    // The sheet follows the canvas size. Without a usable size the earlier one stays, so the scale
    // factors further down do not divide by a zero canvas.
    if (canvas.x > 0.0 && canvas.y > 0.0)
    {
        design.widthMM = canvas.x;
        design.heightMM = canvas.y;
    }

    const auto& outline = sheetOutline();
    const auto surface = sheetSurfaceImage (design);
    const auto layerOpacity = juce::jlimit (0.0f, 1.0f, getOpacity());

    // At full opacity the sheet replaces what is below (transparent outside its outline);
    // otherwise it goes over it, let through by the layer's opacity.
    KvRetained<KvImageRgbaBytes> separate;
    auto* target = &work;

    if (layerOpacity < 1.0f)
    {
        separate = KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (width, height));
        target = separate.get();
    }

    // With neither a surface nor an outline the sheet is one flat rectangle, so no drawing context
    // is needed.
    if (surface.isNull() && outline.isEmpty())
    {
        target->fill (fillColour);
    }
    else
    {
        juce::Image image (juce::Image::ARGB, width, height, true);

        {
            // The inner scope ends the drawing before the image's pixels are read.
            juce::Graphics g (image);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

            // The outline is in millimetres: on a canvas 200 mm wide and 1000 pixels across it is
            // scaled by 5. An empty outline means no clip, so the sheet fills the canvas.
            if (! outline.isEmpty())
                g.reduceClipRegion (outline, juce::AffineTransform::scale ((float) (width / canvas.x), (float) (height / canvas.y)));

            if (surface.isValid())
            {
                g.setFillType (renderSheetSurface (design, juce::AffineTransform::scale ((float) (width / design.widthMM),
                                                                                         (float) (height / design.heightMM))));
                g.fillAll();
            }
            else
            {
                g.fillAll (getFillColourValue());
            }
        }

        target->readFromImage (image, nullptr);
    }

    if (separate)
    {
        // Only a translucent sheet needs the picture below. At full opacity the target is the work
        // picture itself, already overwritten as a whole.
        work.copyPixelsFrom (*context.composite);
        compositePictureOver (work, KvPixelRect::wholeImage (width, height), *separate, 0, 0, layerOpacity);
    }
}

void VeltraEffect::renderPreview (KvImageRgbaBytes& target)
{
    const auto dirty = KvPixelRect::wholeImage (target.getWidth(), target.getHeight());

    if (kind == kindDesign)
    {
        auto* background = firstBackgroundLayer();
        const auto* shadowSource = background != nullptr ? background : this;

        // Here the shadow is laid over the target as black with its own alpha, because a preview
        // may have clear pixels that darkening alone would leave without any shadow.
        if (shadowSource->shadowEnabled)
            renderDropShadow (target, dirty, true);

        renderArtwork (target, dirty, 1.0);
    }
    else if (kind == kindImage)
    {
        for (auto* sub : subLayers)
            if (auto* piece = dynamic_cast<VeltraEffect*> (sub); piece != nullptr && piece->isVisible())
                piece->renderArtwork (target, dirty, piece->getOpacity());
    }
    else
    {
        renderArtwork (target, dirty, 1.0);
    }
}

//==============================================================================
juce::Path VeltraEffect::placedArtworkPath() const
{
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (! (placement.scale.x > 0.0f) || ! (placement.scale.y > 0.0f))
        return {};

    auto path = artworkPath;
    path.applyTransform (unitToDocument());
    return path;
}

void VeltraEffect::renderArtwork (KvImageRgbaBytes& target, const KvPixelRect& dirty, double opacityToUse)
{
    auto& c = caches();
    const auto width = target.getWidth(), height = target.getHeight();

    if (width <= 0 || height <= 0)
        return;

    if (kind == kindText && textSheet.sheet)
    {
        juce::Path path;

        // A sheet that cannot be combined draws nothing and keeps its last good result.
        try
        {
            path = cutPath().material;
        }
        catch (const std::exception&)
        {
            return;
        }

        const auto canvas = canvasSizeMM();
        // The cut path is in millimetres of the canvas and is brought to reference pixels: 1000
        // pixels for 200 mm turn 30 mm into 150.
        path.applyTransform (juce::AffineTransform::scale ((float) (referenceSize.x / canvas.x), (float) (referenceSize.y / canvas.y)));
        const juce::Rectangle<int> rect (0, 0, width, height);

        // A text sheet is cached as one picture of the whole target, so its position is part of
        // the path and the transform is not compared.
        if (! artworkCacheValid || ! c.artwork || ! c.artworkIsTextSheet || path != c.artworkShape
            || rect != c.artworkRect || fillColour != c.artworkColour)
        {
            juce::Image image (juce::Image::ARGB, width, height, true);

            {
                juce::Graphics g (image);
                g.setColour (getFillColourValue());
                g.fillPath (path);
            }

            c.keepArtwork (image, rect, path, fillColour, true);
            artworkCacheValid = true;
        }

        compositePictureOver (target, dirty, *c.artwork, 0, 0, opacityToUse);
        return;
    }

    if (! (placement.scale.x > 0.0f) || ! (placement.scale.y > 0.0f))
        return;

    const auto t = unitToDocument();
    const auto box = unitSquareBounds (t);

    if (! std::isfinite (box.getX()) || ! std::isfinite (box.getY()) || ! std::isfinite (box.getRight()) || ! std::isfinite (box.getBottom()))
        return;

    // The extra pixels on each side leave room for soft edges. Clipping to the target means that a
    // large placement reaching far outside costs no more than the visible part.
    const auto left = std::max (std::floor (box.getX()) - pictureMargin, 0.0);
    const auto top = std::max (std::floor (box.getY()) - pictureMargin, 0.0);
    const auto right = std::min (std::ceil (box.getRight()) + pictureMargin, (double) width);
    const auto bottom = std::min (std::ceil (box.getBottom()) + pictureMargin, (double) height);

    // A sheet without a size has no picture: scaling it to the placement would divide by zero.
    if (right - left <= 0.0 || bottom - top <= 0.0
        || (kind == kindDesign && ! (design.widthMM > 0.0 && design.heightMM > 0.0)))
        return;

    const juce::Rectangle<int> rect ((int) left, (int) top, (int) (right - left), (int) (bottom - top));
    const auto woodText = kind == kindDesign && design.useWood ? design.woodName : juce::String();
    const auto engrave = kind == kindDesign ? sheetResult.materialEngrave : juce::Path();
    const auto& shape = kind == kindText ? textOutline : artworkPath;

    // The source picture and the drawable are not compared, so code that changes either must clear
    // artworkCacheValid or the old drawing stays.
    const auto sameKey = artworkCacheValid && c.artwork && ! c.artworkIsTextSheet && rect == c.artworkRect
                      && sameTransform (t, c.artworkTransform) && shape == c.artworkShape && fillColour == c.artworkColour
                      && woodText == c.artworkWood && engrave == c.artworkEngrave;

    if (! sameKey)
    {
        // A new key keeps the buffers of the same size and only forgets what was drawn in them.
        if (! (c.artwork && c.artworkPicture.isValid() && ! c.artworkIsTextSheet
               && c.artworkPicture.getBounds() == rect.withZeroOrigin()))
        {
            c.artworkPicture = juce::Image (juce::Image::ARGB, rect.getWidth(), rect.getHeight(), false);
            c.artwork = KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (rect.getWidth(), rect.getHeight()));
        }

        // From here on, nothing in the buffers counts as drawn. Their old pixels need no clearing,
        // since each area is redrawn before it is composited.
        c.artworkFresh.clear();
        c.artworkRect = rect;
        c.artworkShape = shape;
        c.artworkColour = fillColour;
        c.artworkIsTextSheet = false;
        c.artworkTransform = t;
        c.artworkEngrave = engrave;
        c.artworkWood = woodText;
        ++c.counts.artworkPictures;
        artworkCacheValid = true;
    }

    // Only the part of the picture this draw shows is brought up to date, so a small change
    // on a large sheet costs its own pixels, not the sheet's.
    const auto span = compositePictureSpan (dirty, rect.getX(), rect.getY(), rect.getWidth(), rect.getHeight(), width, height);

    if (span.isEmpty())
        return;

    // The span's right and bottom are inclusive, hence the added 1. For a picture starting at x =
    // 100, a span from 120 to 129 becomes columns 20 up to 30 of the picture.
    juce::RectangleList<int> needed (juce::Rectangle<int>::leftTopRightBottom (span.left, span.top, span.right + 1, span.bottom + 1)
                                         .translated (-rect.getX(), -rect.getY()));
    // What earlier draws with this key have finished is taken out, so a repeated draw of the same
    // area goes straight to compositing.
    needed.subtract (c.artworkFresh);

    if (! needed.isEmpty())
    {
        const auto area = [] (const juce::RectangleList<int>& list)
        {
            double sum = 0.0;
            for (const auto& r : list)
                sum += (double) r.getWidth() * (double) r.getHeight();
            return sum;
        };

        // Image and gradient fills step across each span from its start, so a piece of them
        // can differ from the whole by a shade: only solid fills are drawn piece by piece.
        const auto solidFill = kind == kindDesign ? ! design.useWood : (! sourceImage && svgDrawable == nullptr);

        // Many small pieces, or more than half of the picture, cost more to manage than one full
        // drawing. In a 400 x 300 picture the limit is 60000 pixels.
        if (! solidFill || needed.getNumRectangles() > 16
            || 2.0 * area (needed) > (double) rect.getWidth() * (double) rect.getHeight())
            needed = juce::RectangleList<int> (rect.withZeroOrigin());

        // The framework's clip leaves its last column a shade short of full cover, so the
        // picture is drawn a little beyond the area and only the area is taken.
        juce::RectangleList<int> drawn;

        for (const auto& r : needed)
            drawn.add (r.expanded (2).getIntersection (rect.withZeroOrigin()));

        // One area is cleared by the bands themselves, each its own rows.
        const auto clearInBands = drawn.getNumRectangles() == 1;

        // With several areas, the bounding box handed to the bands also spans pixels that are
        // still fresh. Only the areas themselves are cleared, and the clip in paint keeps the
        // drawing inside them.
        if (! clearInBands)
            for (const auto& r : drawn)
                c.artworkPicture.clear (r);

        const auto local = t.translated ((float) -rect.getX(), (float) -rect.getY());
        // The material is in millimetres, so it is scaled to the unit square first and then takes
        // the same way into the picture as other artwork.
        const auto sheetToLocal = kind == kindDesign ? juce::AffineTransform::scale ((float) (1.0 / design.widthMM), (float) (1.0 / design.heightMM))
                                                           .followedBy (local)
                                                     : juce::AffineTransform();

        // What the bands share is made before they start.
        const auto surface = kind == kindDesign ? renderSheetSurface (design, sheetToLocal) : juce::FillType();

        // Converted once and kept, and before the bands start, because they would otherwise all
        // try to fill the same field.
        if (kind != kindDesign && sourceImage && c.sourcePicture.isNull())
            c.sourcePicture = sourceImage->toImage();

        const auto paint = [&] (juce::Graphics& g)
        {
            // Each band runs this whole function with its own context, so it may read shared state
            // but must not change it.
            g.reduceClipRegion (drawn);
            g.setColour (getFillColourValue());

            if (kind == kindDesign)
            {
                g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                g.setFillType (surface);
                g.fillPath (sheetResult.material, sheetToLocal);
                g.setColour (juce::Colour (engraveColour));
                g.fillPath (sheetResult.materialEngrave, sheetToLocal);
            }
            else if (sourceImage)
            {
                if (c.sourcePicture.isValid())
                {
                    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
                    g.drawImageTransformed (c.sourcePicture,
                                            juce::AffineTransform::scale (1.0f / (float) c.sourcePicture.getWidth(),
                                                                          1.0f / (float) c.sourcePicture.getHeight()).followedBy (local));
                }
            }
            else if (kind == kindText)
            {
                // The text outline lives in a box 1000 wide and 300 high, so the point (500, 150)
                // lands in the middle of the unit square.
                g.fillPath (textOutline, juce::AffineTransform::scale (0.001f, 1.0f / 300.0f).followedBy (local));
            }
            else if (svgDrawable != nullptr)
            {
                g.addTransform (local);
                svgDrawable->drawWithin (g, { 0.0f, 0.0f, 1.0f, 1.0f }, juce::RectanglePlacement::stretchToFit, 1.0f);
            }
            else if (! artworkPath.getBounds().isEmpty())
            {
                // The path is stretched from its own bounds to the unit square without keeping its
                // proportions; those come from the placement.
                g.fillPath (artworkPath, artworkPath.getTransformToScaleToFit (0.0f, 0.0f, 1.0f, 1.0f, false,
                                                                               juce::Justification::centred).followedBy (local));
            }
        };

        // A drawable draws through components of its own: one thread at a time.
        if (svgDrawable != nullptr && kind != kindDesign && ! sourceImage && kind != kindText)
        {
            if (clearInBands)
                c.artworkPicture.clear (drawn.getBounds());

            juce::Graphics g (c.artworkPicture);
            paint (g);
        }
        else
        {
            KvBandedDrawing::draw (c.artworkPicture, drawn.getBounds(), clearInBands, [&] (juce::Graphics& g, int, int) { paint (g); });
        }

        // Only the requested areas are copied, not the wider ones that were drawn. The copy comes
        // before they are marked fresh, so a failure in between leaves them to be drawn again.
        for (const auto& r : needed)
            c.artwork->copyFromImage (c.artworkPicture, r);

        c.artworkFresh.add (needed);
        c.artworkFresh.consolidate();
    }

    compositePictureOver (target, dirty, *c.artwork, rect.getX(), rect.getY(), opacityToUse);
}

//==============================================================================
void VeltraEffect::renderDropShadow (KvImageRgbaBytes& target, const KvPixelRect& dirty, bool over, double opacityScale)
{
    auto& c = caches();
    auto* background = firstBackgroundLayer();
    const auto& source = background != nullptr ? *background : *this;
    const auto width = target.getWidth(), height = target.getHeight();

    const auto opacityNow = juce::jlimit (0.0, 1.0, source.shadowOpacity * juce::jlimit (0.0, 1.0, opacityScale));
    // An opacity of 0.3 gives 76 of 255. When it rounds to 0 the shadow would change nothing, so
    // the blur is saved as well.
    const auto alpha = (int) std::nearbyint (255.0 * opacityNow);

    if (alpha <= 0 || width <= 0 || height <= 0)
        return;

    const auto canvas = canvasSizeMM();
    // Shadow lengths are in millimetres: with 1000 pixels for 200 mm, 1 mm is 5 pixels and a
    // softness of 1.5 mm is a sigma of 7.5. Across and down are kept apart, in case their scales
    // differ.
    const juce::Point<double> perMM (width / canvas.x, height / canvas.y);
    const auto sigma = perMM * source.shadowSoftnessMM;
    const auto distance = source.shadowDistanceMM;
    // Direction 2 goes diagonally, down and to the right, and dividing by the root of two keeps
    // the total length: 1 mm at 5 pixels per mm moves about 3.5 pixels each way. Direction 1 goes
    // straight down.
    const auto offset = source.shadowDirection == 2 ? juce::Point<double> (distance * perMM.x / squareRootOfTwo, distance * perMM.y / squareRootOfTwo)
                                                    : juce::Point<double> (0.0, distance * perMM.y);

    const auto placed = placedArtworkPath();

    if (placed.isEmpty())
        return;

    // This stage holds the costly blur. It depends on the image size, the placed outline and the
    // sigma, but not on the distance, direction or opacity.
    if (c.shadowMask.isNull() || c.maskImageWidth != width || c.maskImageHeight != height
        || c.maskPath != placed || c.maskSigma != sigma)
    {
        // The blur runs at about 1024 pixels on the long side, but never so coarse that the
        // sigma drops below one working pixel.
        const auto detail = sigma.x > 0.0 && sigma.y > 0.0 ? 1.0 / std::min (sigma.x, sigma.y) : 1.0;
        // For a 4000 x 3000 image with a sigma of 30, 1024 / 4000 gives u = 0.256, a 1024 x 768
        // mask and a working sigma of 7.68. With a sigma of 2, detail is 0.5 and wins, so the
        // working sigma is 1. A sharp shadow has detail 1 and is drawn at full size.
        const auto u = std::min (1.0, std::max ((double) shadowWorkingSide / std::max (width, height), detail));
        const int workW = std::max (1, (int) std::nearbyint (u * width)), workH = std::max (1, (int) std::nearbyint (u * height));
        const juce::Point<double> workSigma (sigma.x * workW / width, sigma.y * workH / height);
        // The margin of four sigmas, 31 pixels for a working sigma of 7.68, lets parts of the
        // outline beyond the canvas still spread their shadow into it. It is capped at the
        // picture's own size, so a huge softness cannot make a huge mask.
        const int marginX = (int) std::ceil (std::min ((double) workW, 4.0 * workSigma.x));
        const int marginY = (int) std::ceil (std::min ((double) workH, 4.0 * workSigma.y));

        juce::Image mask (juce::Image::SingleChannel, workW + 2 * marginX, workH + 2 * marginY, false);
        const auto toMask = juce::AffineTransform::scale ((float) workW / (float) width, (float) workH / (float) height)
                                .translated ((float) marginX, (float) marginY);

        KvBandedDrawing::draw (mask, mask.getBounds(), true, [&] (juce::Graphics& g, int, int)
        {
            g.setColour (juce::Colours::white);
            g.fillPath (placed, toMask);
        });

        if (source.shadowSoftnessMM > 0.0)
        {
            const juce::Image::BitmapData data (mask, juce::Image::BitmapData::readWrite);

            // A blur this wide would thin the shape out to almost nothing, so the mask is cleared
            // instead of running an enormous kernel.
            if (workSigma.x > 4.0 * workW && workSigma.y > 4.0 * workH)
            {
                for (int y = 0; y < data.height; ++y)
                    std::fill (data.getLinePointer (y), data.getLinePointer (y) + (size_t) data.width * (size_t) data.pixelStride, (juce::uint8) 0);
            }
            else
            {
                // The matrix wraps the mask's own memory, so the blur changes the mask in place. A
                // size of (0, 0) makes OpenCV choose the kernel from the sigmas, and beyond the
                // mask it reads zeros.
                cv::Mat pixels (data.height, data.width, CV_8UC1, data.data, (size_t) data.lineStride);
                cv::GaussianBlur (pixels, pixels, cv::Size (0, 0), workSigma.x, workSigma.y, cv::BORDER_CONSTANT);
            }
        }

        c.shadowMask = mask;
        // The reverse of toMask: the margin comes off first, then the scale is undone. With a
        // margin of 31 and a 1024 wide mask for 4000 pixels, column 31 goes to 0 and column 1055
        // to 4000.
        c.maskToImage = juce::AffineTransform::translation ((float) -marginX, (float) -marginY)
                            .scaled ((float) width / (float) workW, (float) height / (float) workH);
        c.maskImageWidth = width;
        c.maskImageHeight = height;
        c.maskPath = placed;
        c.maskSigma = sigma;
        // The full-size shadow was made from the old mask, so it is dropped even if the offset has
        // not changed.
        c.shadowImage = {};
        ++c.counts.shadowMasks;
    }

    // A new distance or direction alone ends up here and reuses the blurred mask.
    if (c.shadowImage.isNull() || c.shadowOffset != offset)
    {
        juce::Image shadow (juce::Image::SingleChannel, width, height, false);
        KvMaskScaling::drawScaled (shadow, c.shadowMask, c.maskToImage.translated ((float) offset.x, (float) offset.y));

        c.shadowImage = shadow;
        c.shadowOffset = offset;
        ++c.counts.shadowImages;
    }

    const auto range = rangeOf (dirty, width, height);

    if (range.isEmpty())
        return;

    const juce::Image::BitmapData shade (c.shadowImage, juce::Image::BitmapData::readOnly);

    KvParallelFor::forEachBand (range.bottom - range.top, range.right - range.left, [&] (int first, int end)
    {
        for (int y = range.top + first; y < range.top + end; ++y)
        {
            const auto* values = shade.getLinePointer (y);

            // The common layout takes the fast row loop; the code below does the same darkening
            // pixel by pixel when the mask's values are not adjacent.
            if (! over && shade.pixelStride == 1)
            {
                darkenRow (target.rowPointer (y), values, range.left, range.right, alpha);
                continue;
            }

            auto* p = target.rowPointer (y) + (size_t) range.left * 4;

            for (int x = range.left; x < range.right; ++x, p += 4)
            {
                const int v = values[(size_t) x * (size_t) shade.pixelStride];

                if (v == 0)
                    continue;

                if (! over)
                {
                    // Nothing is visible in a clear pixel, so there is nothing to darken and it
                    // stays clear.
                    if (p[0] == 0)
                        continue;

                    const int keep = 255 - (alpha * v + 127) / 255;

                    for (int ch = 1; ch < 4; ++ch)
                        p[ch] = (std::uint8_t) ((p[ch] * keep + 127) / 255);

                    continue;
                }

                const int b = (alpha * v + 127) / 255;

                // Also keeps the division below from a zero divisor, which b = 0 over a clear
                // pixel would give.
                if (b == 0)
                    continue;

                if (b == 255)
                {
                    p[0] = 255;
                    p[1] = p[2] = p[3] = 0;
                    continue;
                }

                // Black with alpha b goes over the pixel, whose colours are not multiplied by its
                // alpha. For b = 76 on an opaque pixel, e is 179, the alpha stays 255 and a
                // channel of 200 becomes 140. On a clear pixel e is 0, which leaves black with
                // alpha 76.
                const int e = divide255 (p[0] * (255 - b));
                p[0] = (std::uint8_t) (b + e);

                for (int ch = 1; ch < 4; ++ch)
                    p[ch] = (std::uint8_t) (p[ch] * e / (b + e));
            }
        }
    });
}

//==============================================================================
void VeltraEffect::placementChanged (KvPixelRect* dirtyRect, bool finished)
{
    setNeedsRender (true);

    if (kind == kindDesign || (kind == kindText && textSheet.sheet))
    {
        if (kind == kindText)
        {
            // Stays set for as long as the drag lasts; the final call, with finished true, clears
            // it.
            interactiveTextSheet = ! finished;

            if (dirtyRect != nullptr)
                *dirtyRect = KvPixelRect::wholeImage ((int) referenceSize.x, (int) referenceSize.y);
        }

        // These kinds report no partial area, so their whole picture counts as changed.
        artworkCacheValid = false;
        changed (nullptr);
        return;
    }

    if (kind == kindImage && snapshotValid)
    {
        auto& c = caches();

        // Recorded at the first step of a drag, before groupPlacementChanged moves the pieces, so
        // the picture and the piece records show the state at the start.
        if (! finished && ! hasGroupDragCache())
            cacheGroupPieces();

        c.groupDragging = ! finished;

        auto accumulated = dirtyRect != nullptr && ! isNullRect (*dirtyRect) ? *dirtyRect : unsetPixelRect;

        auto addPieceBoxes = [this, &accumulated]
        {
            for (auto* sub : subLayers)
            {
                if (auto* piece = dynamic_cast<VeltraEffect*> (sub); piece != nullptr && piece->isVisible())
                {
                    const auto box = piece->placement.pixelBounds();
                    accumulated.left = std::min (accumulated.left, box.left);
                    accumulated.top = std::min (accumulated.top, box.top);
                    accumulated.right = std::max (accumulated.right, box.right);
                    accumulated.bottom = std::max (accumulated.bottom, box.bottom);
                }
            }
        };

        // The boxes are added once before and once after the move, so the area includes both the
        // place the pieces leave, which must be cleared, and the one they reach.
        addPieceBoxes();
        groupPlacementChanged (placement, placementSnapshot);
        // Renewed at every step, so each move is measured from the last one and not added again
        // from the start of the drag.
        takePlacementSnapshot();
        addPieceBoxes();

        if (! isNullRect (accumulated))
        {
            accumulated.left -= (float) dirtyGrowth;
            accumulated.top -= (float) dirtyGrowth;
            accumulated.right += (float) dirtyGrowth;
            accumulated.bottom += (float) dirtyGrowth;
        }

        // The record is of no use after the drag, and the next one must start from the pieces as
        // they are then.
        if (finished)
            dropGroupDragCache();

        if (dirtyRect != nullptr)
            *dirtyRect = accumulated;

        changed (isNullRect (accumulated) ? nullptr : &accumulated);
        return;
    }

    changed (dirtyRect);
}

void VeltraEffect::cacheGroupPieces()
{
    auto& c = caches();
    dropGroupDragCache();

    const auto width = (int) referenceSize.x, height = (int) referenceSize.y;

    if (width < 1 || height < 1)
        return;

    // Only plain vector pieces that stay clear of the canvas edge can follow the group as
    // one picture.
    for (auto* sub : subLayers)
    {
        auto* piece = dynamic_cast<VeltraEffect*> (sub);

        // One unsuitable piece is enough to give up. No picture is kept then, and render draws the
        // pieces one by one during the drag.
        if (piece == nullptr || piece->kind != kindVector || piece->sourceImage || piece->svgDrawable != nullptr)
            return;

        if (! piece->isVisible())
            continue;

        const auto box = unitSquareBounds (piece->unitToDocument());

        // A piece cut off by the canvas edge would be cut off in the picture too, and the cut
        // would show once the group moved inwards.
        if (! (std::floor (box.getX()) >= pictureMargin && std::floor (box.getY()) >= pictureMargin
               && std::ceil (box.getRight()) + pictureMargin <= width && std::ceil (box.getBottom()) + pictureMargin <= height))
            return;
    }

    KvImageRgbaBytes picture (width, height);
    std::vector<VeltraPieceShape> pieces;

    for (auto* sub : subLayers)
    {
        // The static cast relies on the loop above, which returned if any sublayer was of another
        // type. Hidden pieces are recorded as well, so the indices keep matching subLayers.
        auto* piece = static_cast<VeltraEffect*> (sub);
        pieces.push_back ({ piece, piece->placement, piece->artworkPath, piece->getFillColourValue(),
                            piece->isVisible() ? 1 : 0, piece->getOpacity() });

        if (piece->isVisible())
            piece->renderArtwork (picture, KvPixelRect::wholeImage (width, height), piece->getOpacity());
    }

    c.groupPicture = picture.toImage();
    // By the time a drag step gets here, placement already holds the new position while the pieces
    // still stand at the old one, so the snapshot is the placement that belongs to the picture.
    c.groupPlacement = snapshotValid ? placementSnapshot : placement;
    c.groupLocked = snapshotValid ? snapshotLocked : placementItem().isCurrentlyLocked;
    groupPieces = std::move (pieces);
    ++c.counts.groupPictures;
}

bool VeltraEffect::renderGroupFromCache (KvImageRgbaBytes& target, const KvPixelRect& dirty)
{
    auto& c = caches();

    // The picture was made at the reference size, so it can stand in only for a target of the same
    // size.
    if (c.groupPicture.isNull() || groupPieces.size() != subLayers.size()
        || c.groupPicture.getWidth() != target.getWidth() || c.groupPicture.getHeight() != target.getHeight())
        return false;

    // Leads from the recorded group placement back to the unit square and on to the current one.
    // For a group dragged 40 pixels to the right, it is a shift by 40.
    const auto moved = unitSquareOnto (c.groupPlacement).inverted().followedBy (unitSquareOnto (placement));
    juce::Rectangle<float> area;
    bool anyVisible = false;

    for (size_t i = 0; i < subLayers.size(); ++i)
    {
        auto* piece = dynamic_cast<VeltraEffect*> (subLayers[i]);
        const auto& recorded = groupPieces[i];

        // Any change to a piece since the record was made, such as its colour, opacity or outline,
        // would be missing from the picture.
        if (piece == nullptr || piece != recorded.source || (piece->isVisible() ? 1 : 0) != recorded.visible
            || piece->getOpacity() != recorded.opacity || piece->artworkPath != recorded.outline
            || piece->getFillColourValue() != recorded.colour || piece->sourceImage || piece->svgDrawable != nullptr)
            return false;

        // Compares where the piece stands now with where the group's movement would have carried
        // it. A corner off by more than 0.05 pixels means the piece did not follow exactly, so the
        // picture cannot stand in for it.
        const auto now = unitCorners (piece->unitToDocument());
        const auto then = unitCorners (unitSquareOnto (recorded.placement).followedBy (moved));

        for (size_t k = 0; k < 3; ++k)
            if (! nearPoint (now[k], then[k]))
                return false;

        if (piece->isVisible())
        {
            const auto box = unitSquareBounds (piece->unitToDocument()).toFloat();
            area = anyVisible ? area.getUnion (box) : box;
            anyVisible = true;
        }
    }

    // Only the part of the canvas the pieces now touch gets a picture. If all are hidden or
    // outside, nothing is drawn, and the draw still counts as done.
    const auto drawn = area.getSmallestIntegerContainer().getIntersection ({ 0, 0, target.getWidth(), target.getHeight() });

    if (anyVisible && ! drawn.isEmpty())
    {
        juce::Image image (juce::Image::ARGB, drawn.getWidth(), drawn.getHeight(), true);

        {
            juce::Graphics g (image);
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImageTransformed (c.groupPicture, moved.translated ((float) -drawn.getX(), (float) -drawn.getY()));
        }

        const KvImageRgbaBytes picture (image);
        // The pieces' own opacities are already in the group picture, so it goes in at 1.0;
        // applying them again would make the group too faint.
        compositePictureOver (target, dirty, picture, drawn.getX(), drawn.getY(), 1.0);
    }

    ++c.counts.groupFastDraws;
    return true;
}
