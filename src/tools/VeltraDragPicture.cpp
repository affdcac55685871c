/*
 * Splits the stack's last composite into three pictures, what lies below the dragged layers, what
 * they draw and what lies above them, and repaints a drag from those. capture finds the range of
 * dragged layers, takes the composites around it and cuts the parts out with differenceOver. paint
 * scales the three once for the current view mapping and draws them in stack order, only the
 * middle one taken through the drag. Since capture begins with clear, the scaled copies kept by
 * paint don't outlive the pictures they were made from.
 */
#include "tools/VeltraDragPicture.h"

#include "design/layer/VeltraEffect.h"
#include "foundation/KvCompositing.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvParallelFor.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "layers/StaticImageLayer.h"

#include <algorithm>
#include <cstring>

namespace
{
    // The three pictures are split between entries of the stack's own list, so a dragged sub-layer
    // counts as the ancestor that has no parent. Null stays null.
    Layer* topLevel (Layer* layer)
    {
        while (layer != nullptr && layer->getParent() != nullptr)
            layer = layer->getParent();
        return layer;
    }

    /** The composite the stack held after the layer at index, or after the nearest one below it that rendered. */
    const KvImageRgbaBytes* compositeUpTo (const std::vector<Layer*>& layers, int index)
    {
        // Layer 0 is left to the code after the loop. With index 3 hidden and not rendering, and
        // index 2 visible, the result is the work image of layer 2.
        for (int i = index; i >= 1; --i)
            if (layers[(size_t) i]->isVisible() || layers[(size_t) i]->rendersWhenHidden())
                return layers[(size_t) i]->getWorkImage();

        // Reached when nothing above the bottom layer rendered, or when index is 0. The list must
        // not be empty here: capture calls this only after it found a dragged layer at index 1 or
        // higher.
        if (auto* source = dynamic_cast<StaticImageLayer*> (layers.front()))
            return source->getSourceImage();

        return layers.front()->getWorkImage();
    }

    /** Draws what the layers from first to last add to the picture below them onto a clear
        picture, each by itself; false when one of them cannot draw itself apart from what
        lies below it. */
    bool drawOnClear (const std::vector<Layer*>& layers, int first, int last, KvImageRgbaBytes& target)
    {
        // capture passes the same picture for the dragged layers and again for those above, so the
        // earlier drawing, or what a refused call left half done, has to go first.
        target.clear();

        for (int i = first; i <= last; ++i)
        {
            auto* layer = layers[(size_t) i];

            if (! layer->isVisible())
            {
                // A hidden layer that still renders changes the composite in a way this function
                // can't draw, so the caller has to compare composites. Other hidden layers add
                // nothing and are skipped.
                if (layer->rendersWhenHidden())
                    return false;
                continue;
            }

            auto* effect = dynamic_cast<VeltraEffect*> (layer);

            if (effect == nullptr || effect->getKind() == VeltraEffect::kindBackground)
                return false;

            // A design's shadow darkens what lies below it; drawn alone it is the same shadow
            // in black, so the picture moves with the layer instead of carrying its background.
            const auto opacity = juce::jlimit (0.0f, 1.0f, layer->getOpacity());

            if (opacity >= 1.0f)
            {
                effect->renderPreview (target);
            }
            else
            {
                // renderPreview takes no opacity, so a translucent layer is drawn whole into a
                // picture of its own and laid over the target once. At opacity 0.5 the finished
                // drawing is halved as one, not each shape in it.
                KvImageRgbaBytes alone (target.getWidth(), target.getHeight());
                alone.clear();
                effect->renderPreview (alone);
                compositePictureOver (target, KvPixelRect::wholeImage (target.getWidth(), target.getHeight()), alone, 0, 0, opacity);
            }
        }

        return true;
    }
}

//==============================================================================
bool VeltraDragPicture::capture (const LayerManager& stack, const std::vector<Layer*>& dragged, int width, int height,
                                 juce::Rectangle<float> itemsArea)
{
    // Comes before the first return, since isValid looks at the picture below: a refused capture
    // must not leave the previous drag's picture standing.
    clear();

    const auto layers = stack.getLayers();
    // Starting values no layer can have, so the first one found replaces both. If highest is still
    // 0 after the loop, no dragged layer lies above the bottom one.
    int lowest = (int) layers.size(), highest = 0;

    for (auto* layer : dragged)
    {
        const auto index = stack.findLayer (topLevel (layer));

        if (index >= 1 && index < (int) layers.size())
        {
            lowest = std::min (lowest, index);
            highest = std::max (highest, index);
        }
    }

    if (highest == 0)
        return false;

    // With six layers and those at 2 and 3 dragged, these are the composites after layer 1, after
    // layer 3 and after layer 5.
    const auto* under = compositeUpTo (layers, lowest - 1);
    const auto* withDragged = compositeUpTo (layers, highest);
    const auto* whole = compositeUpTo (layers, (int) layers.size() - 1);

    // The three are compared pixel by pixel and drawn with one mapping, so a composite that is
    // absent or was rendered at another size ends the capture.
    for (const auto* picture : { under, withDragged, whole })
        if (picture == nullptr || picture->getWidth() != width || picture->getHeight() != height)
            return false;

    below = under->toImage();

    // Each layer's own drawing where it can give one; what it changed in the stack's picture
    // otherwise, which carries along whatever its shadow darkened below it.
    KvImageRgbaBytes clear (width, height), drawn (width, height);
    clear.clear();

    // drawOnClear draws the whole range from lowest to highest. With 2 and 4 dragged and 3 visible
    // but not dragged, layer 3 would be drawn among them, so the composites are compared instead.
    bool onlyDragged = true;
    for (int i = lowest; i <= highest; ++i)
        if (layers[(size_t) i]->isVisible()
            && std::none_of (dragged.begin(), dragged.end(), [&] (Layer* d) { return topLevel (d) == layers[(size_t) i]; }))
            onlyDragged = false;

    if (onlyDragged && drawOnClear (layers, lowest, highest, drawn))
    {
        // Compared with an all-clear picture, the difference is the layers' own drawing cut to its
        // box.
        moving = differenceOver (drawn, clear, movingOrigin);

        if (moving.isValid() && ! itemsArea.isEmpty())
        {
            // Near the items means within their shadow; a fiftieth of the document is more
            // than the shadows drawn here reach.
            const auto margin = (float) std::max (width, height) / 50.0f;
            // In a document of 2000 by 1000 pixels the margin is 40, so items from 100 to 300
            // across keep what was drawn from 60 to 340.
            const auto near = itemsArea.expanded (margin).getSmallestIntegerContainer();
            const auto own = moving;
            const auto ownOrigin = movingOrigin;
            // Worked out in document pixels: the picture's bounds start at zero, so its origin is
            // added for the intersection and taken off again for the cut.
            const auto kept = (own.getBounds() + ownOrigin).getIntersection (near);

            // getClippedImage refers to the pixels of the larger image; the copy gives the moving
            // part its own.
            moving = kept.isEmpty() ? juce::Image() : own.getClippedImage (kept - ownOrigin).createCopy();
            movingOrigin = kept.getPosition();

            // What stays behind is painted into the picture below, or it would vanish during the
            // drag. The region near the items is excluded, as that part moves and would otherwise
            // be seen twice.
            juce::Graphics g (below);
            g.excludeClipRegion (near);
            g.drawImageAt (own, ownOrigin.x, ownOrigin.y);
        }
    }
    else
    {
        moving = differenceOver (*withDragged, *under, movingOrigin);
    }

    // With the highest dragged layer on top of the stack, whole and withDragged are the same
    // picture, and the picture above stays null.
    const auto last = (int) layers.size() - 1;

    if (highest < last && drawOnClear (layers, highest + 1, last, drawn))
        above = differenceOver (drawn, clear, aboveOrigin);
    else if (whole != withDragged)
        above = differenceOver (*whole, *withDragged, aboveOrigin);

    // The moving part may be null here: dragged layers that draw nothing still count as captured.
    return below.isValid();
}

void VeltraDragPicture::clear()
{
    below = moving = above = {};
    movingOrigin = aboveOrigin = {};
    viewBelow = viewMoving = viewAbove = {};
    // Makes the next paint scale anew even when the view mapping is the same as before.
    scaled = false;
}

// Works in two passes over the rows: the first finds where each row differs, which gives the box,
// the second copies the differing pixels into an image of that size. Each row writes only its own
// entries or its own image line, so the parallel rows need no lock.
juce::Image VeltraDragPicture::differenceOver (const KvImageRgbaBytes& picture, const KvImageRgbaBytes& under, juce::Point<int>& origin)
{
    const int width = picture.getWidth(), height = picture.getHeight();
    origin = {};

    if (width != under.getWidth() || height != under.getHeight() || width <= 0 || height <= 0)
        return {};

    const auto rowBytes = (size_t) width * 4;
    auto rowOf = [rowBytes] (const KvImageRgbaBytes& image, int y) { return image.getPixels() + rowBytes * (size_t) y; };

    // The first and last differing column of every row, found on all cores.
    std::vector<int> first ((size_t) height, width), last ((size_t) height, -1);

    parallelFor (height, [&] (int y)
    {
        const auto* a = rowOf (picture, y);
        const auto* b = rowOf (under, y);

        // An equal row keeps its starting values, and last at -1 marks it as such for the loops
        // below.
        if (std::memcmp (a, b, rowBytes) == 0)
            return;

        // Neither scan needs a bounds check, because the row is known to differ somewhere. With a
        // width of 8 and differences in columns 2 and 5 they stop at 2 and 5.
        int x0 = 0, x1 = width - 1;
        while (std::memcmp (a + x0 * 4, b + x0 * 4, 4) == 0) ++x0;
        while (std::memcmp (a + x1 * 4, b + x1 * 4, 4) == 0) --x1;
        first[(size_t) y] = x0;
        last[(size_t) y] = x1;
    });

    // The box starts inside out, so the first differing row sets all four sides; right stays -1 if
    // there is none.
    int left = width, right = -1, top = height, bottom = -1;

    for (int y = 0; y < height; ++y)
        if (last[(size_t) y] >= 0)
        {
            left = std::min (left, first[(size_t) y]);
            right = std::max (right, last[(size_t) y]);
            top = std::min (top, y);
            bottom = y;
        }

    if (right < 0)
        return {};

    // Created clear, because pixels that are alike are not written below.
    juce::Image part (juce::Image::ARGB, right - left + 1, bottom - top + 1, true, juce::SoftwareImageType());
    const juce::Image::BitmapData data (part, juce::Image::BitmapData::writeOnly);

    parallelFor (bottom - top + 1, [&] (int row)
    {
        const auto y = top + row;
        if (last[(size_t) y] < 0)
            return;

        const auto* a = rowOf (picture, y);
        const auto* b = rowOf (under, y);
        auto* out = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (row));

        for (int x = first[(size_t) y]; x <= last[(size_t) y]; ++x)
        {
            const auto* p = a + x * 4;

            // A pixel inside the box that is alike stays transparent, so whatever lies under it
            // during the drag shows through.
            if (std::memcmp (p, b + x * 4, 4) != 0)
            {
                juce::PixelARGB pixel (p[0], p[1], p[2], p[3]);
                pixel.premultiply();
                out[x - left] = pixel;
            }
        }
    });

    origin = { left, top };
    return part;
}

//==============================================================================
VeltraDragPicture::ViewPicture VeltraDragPicture::scaledForView (const juce::Image& picture, juce::Point<int> origin,
                                                                 const juce::AffineTransform& documentToView)
{
    // An empty result is no failure: drawPicture then scales the picture itself at each paint.
    if (! picture.isValid())
        return {};

    const auto placed = juce::AffineTransform::translation ((float) origin.x, (float) origin.y).followedBy (documentToView);
    // A picture of 50 by 20 at (100, 40), shown at half size, covers 25 by 10 view pixels at (50,
    // 20).
    const auto area = picture.getBounds().toFloat().transformedBy (placed).getSmallestIntegerContainer();

    // Multiplied in 64 bits, as an area of 50000 by 50000 would overflow an int. An area of
    // exactly maximumViewPixels still passes.
    if (area.isEmpty() || (juce::int64) area.getWidth() * area.getHeight() > maximumViewPixels)
        return {};

    ViewPicture result { juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType()),
                         area.getPosition() };
    juce::Graphics g (result.image);
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    // The area's top-left goes to the image's zero point; result.origin keeps where it belongs in
    // the view.
    g.drawImageTransformed (picture, placed.translated ((float) -area.getX(), (float) -area.getY()));
    return result;
}

void VeltraDragPicture::drawPicture (juce::Graphics& g, const juce::Image& picture, juce::Point<int> origin, const ViewPicture& view,
                                     const juce::AffineTransform& drag, const juce::AffineTransform& documentToView) const
{
    if (! picture.isValid())
        return;

    if (! view.image.isValid())
    {
        // The unscaled picture goes the full way: to its place in the document, through the drag,
        // then to the view.
        g.drawImageTransformed (picture, juce::AffineTransform::translation ((float) origin.x, (float) origin.y)
                                             .followedBy (drag).followedBy (documentToView));
        return;
    }

    // The drag in view pixels; a move by whole pixels copies the scaled picture as it is.
    const auto inView = documentToView.inverted().followedBy (drag).followedBy (documentToView);
    // The scaled picture already lies in view pixels, so the drag is applied between undoing the
    // view mapping and doing it again. At half size a drag by 10 document pixels moves it by 5.
    const auto placed = juce::AffineTransform::translation ((float) view.origin.x, (float) view.origin.y).followedBy (inView);

    if (placed.isOnlyTranslation())
        g.drawImageAt (view.image, juce::roundToInt (placed.getTranslationX()), juce::roundToInt (placed.getTranslationY()));
    else
        g.drawImageTransformed (view.image, placed);
}

void VeltraDragPicture::paint (juce::Graphics& g, const juce::AffineTransform& drag, const juce::AffineTransform& documentToView,
                               const std::function<void (juce::Graphics&)>& paintBoard)
{
    if (! isValid())
        return;

    // Only a changed mapping, such as another zoom or scroll position, costs a new scaling; drag
    // steps reuse the copies.
    if (! scaled || scaledFor != documentToView)
    {
        viewBelow = scaledForView (below, {}, documentToView);
        viewMoving = scaledForView (moving, movingOrigin, documentToView);
        viewAbove = scaledForView (above, aboveOrigin, documentToView);
        scaledFor = documentToView;
        scaled = true;
    }

    const auto moved = juce::AffineTransform::translation ((float) movingOrigin.x, (float) movingOrigin.y)
                           .followedBy (drag).followedBy (documentToView);

    // Only where the dragged part was and is now changes; the view drew the rest already.
    juce::RectangleList<int> area;
    // Without a moving part the area stays empty and nothing is painted. The 2 pixels around each
    // box leave room for soft edges from resampling and for rounding.
    if (moving.isValid())
    {
        const auto box = moving.getBounds().toFloat();
        area.add ((box + movingOrigin.toFloat()).transformedBy (documentToView).getSmallestIntegerContainer().expanded (2));
        area.add (box.transformedBy (moved).getSmallestIntegerContainer().expanded (2));
    }

    // The stack draws nothing outside the document: artwork dragged past its edge is cut there.
    area.clipTo (below.getBounds().toFloat().transformedBy (documentToView).getSmallestIntegerContainer());

    if (area.isEmpty())
        return;

    // The clip, resampling quality and opacity set here are undone on return, so the caller goes
    // on drawing with its own.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    g.setOpacity (1.0f);

    // Where the picture below is clear, what the view drew there still shows the dragged part.
    if (paintBoard != nullptr)
        paintBoard (g);

    // Bottom to top as in the stack. An empty transform is the identity, so the pictures below and
    // above stay in place while the dragged part passes between them.
    drawPicture (g, below, {}, viewBelow, {}, documentToView);
    drawPicture (g, moving, movingOrigin, viewMoving, drag, documentToView);
    drawPicture (g, above, aboveOrigin, viewAbove, {}, documentToView);
}
