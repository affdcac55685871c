/*
 * Builds the photo of a finished craft piece in two steps. makeCraftPictureScene reads the view
 * and the options and gathers what the chosen style needs; craftPhoto then works from that scene
 * and a design picture, without going back to the view. Edge-lit signs and papercut boxes have
 * renderers of their own, while printed pieces and garments become a piece set lying on a table.
 * Shapes are in document millimetres, and the pictures laid on them are scaled between pixels and
 * millimetres from their actual sizes.
 */
#include "export/VeltraCraftPictures.h"

#include "export/VeltraBoxPictureOptions.h"
#include "export/VeltraCraftSummary.h"
#include "export/VeltraDesignWalks.h"
#include "export/VeltraDigitalBox.h"
#include "export/VeltraLedBase.h"
#include "export/VeltraPapercutBox.h"
#include "export/VeltraSvgExportOptions.h"
#include "geometry/VeltraSheetGeometry.h"
#include "render/VeltraAssemblyRender_EdgeLit.h"
#include "render/VeltraAssemblyRender_FlatLay.h"
#include "render/VeltraAssemblyRender_Photographer.h"
#include "render/VeltraPropSilhouette.h"

#include <cmath>
#include <stdexcept>

namespace
{
    using Options = VeltraSvgExportOptions;

    // The same wood as VeltraPieceSets::tableWood, held separately: changing one leaves the other
    // pictures on the old table.
    constexpr const char* tableWoodName = "golden_teak_t";
    constexpr const char* baseWoodName = "natural_birch_t";
    constexpr double maxDesignPixels = 4000.0;
    constexpr double maxPrintPixels = 8000.0;
    constexpr double lineArtWidth = 0.8;
    constexpr int papercutSamples = 8;
    constexpr int flatLaySamples = 6;

    // garmentColour takes its index modulo 12, so that number has to follow the length of this
    // list.
    const juce::uint32 garmentColours[] { 0xfff3f1ec, 0xffc9c8c4, 0xff1d1d1f, 0xff3d3e42, 0xff1f2a44, 0xffb3262e,
                                          0xff2a4fa0, 0xff2f4a35, 0xff5a1f2b, 0xffd8c9a8, 0xff9cbcd9, 0xffe7aeb8 };

    int pixelsFor (double mm, double perMM)
    {
        // Rounding up keeps the far edge inside the picture, and the minimum of 1 avoids an image
        // without pixels. 50.2 mm at 300 DPI is 592.9, which gives 593.
        return std::max (1, (int) std::ceil (mm * perMM));
    }

    juce::Image paintedDesign (const VeltraExportView& view, const juce::Path& shape)
    {
        const auto b = shape.getBounds().toDouble();
        // Takes the coarser of two scales: 300 DPI, or what brings the longer side to 4000 pixels.
        // A 100 mm shape stays at 300 DPI and a 500 mm shape drops to 8 pixels per mm. The 1.0
        // prevents a division by zero.
        const double e = std::min (maxDesignPixels / std::max ({ b.getWidth(), b.getHeight(), 1.0 }),
                                   VeltraCraftPictures::printPixelsPerMM);
        // Layers are asked for whole, without the Background. Painting them bottom first hides
        // what is covered, and the openings left by the engraving show the colour underneath.
        const auto layers = craftLayers (view, true, false, false);

        if (layers.empty())
            return {};

        juce::Image picture (juce::Image::ARGB, pixelsFor (b.getWidth(), e), pixelsFor (b.getHeight(), e), true);
        juce::Graphics g (picture);
        // Moves the shape's corner to the origin before scaling, so the offset is still in
        // millimetres.
        const auto toPixels = juce::AffineTransform::translation ((float) -b.getX(), (float) -b.getY()).scaled ((float) e);

        for (const auto& layer : layers)
        {
            g.setColour (layer.colour);
            g.fillPath (layer.outline, toPixels);
        }

        return picture;
    }

    void fillEdgeLit (VeltraCraftPictureScene& scene, const VeltraExportView& view, const VeltraExportStack& stack,
                      const VeltraSvgExportOptions& options)
    {
        scene.edgeLit.outline = scene.shape;

        if (options.edgeLitBase)
        {
            // The sheet count is raised to at least 1, so the base is never planned for zero
            // panels.
            const auto base = ledBaseParts (stack, options, std::max (1, (int) exportedSheets (view).size()));
            scene.edgeLit.baseLength = base.length;
            scene.edgeLit.baseHeight = base.height;
            scene.edgeLit.baseTexture = woodPicture (baseWoodName);
        }

        try
        {
            // Engraving is kept here, not cut out, because edgeLitLineArt adds it to the line art.
            for (const auto& layer : craftLayers (view, false, false, false))
                scene.edgeLit.layers.push_back (edgeLitLineArt (layer));
        }
        catch (const std::exception&)
        {
            // One failed layer removes the line art of the others too; the outline and base
            // already set remain.
            scene.edgeLit.layers.clear();
        }
    }
}

namespace VeltraCraftPictures
{
bool isPrintStyle (int style)
{
    // Works as a range test, so the print styles must keep consecutive values with sticker first
    // and window cling last.
    return style >= Options::styleSticker && style <= Options::styleWindowCling;
}

std::uint32_t pictureSeed (const juce::Image& picture)
{
    // The FNV offset basis, which is also the result for a null picture.
    std::uint32_t h = 0x811c9dc5u;
    if (! picture.isValid())
        return h;

    const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readOnly);
    // Samples sit at the inner ninths, away from the edge: a picture 900 pixels wide is read at
    // columns 100 to 800. Pictures under 9 pixels wide repeat columns but stay in range. Each step
    // mixes in a whole ARGB value instead of single bytes, and the unsigned product wraps by
    // design of the hash.
    for (int i = 1; i <= 8; ++i)
        for (int j = 1; j <= 8; ++j)
        {
            const auto c = data.getPixelColour (j * picture.getWidth() / 9, i * picture.getHeight() / 9).getARGB();
            h = (h ^ c) * 16777619u;
        }

    return h;
}

juce::Colour garmentColour (std::uint32_t seed)
{
    // Dividing by 128 drops the lowest seven bits before the colour is picked. Seed 1700 gives 13,
    // and 13 % 12 = 1 picks the second colour.
    return juce::Colour (garmentColours[(seed / 128u) % 12u]);
}
}

juce::Path edgeLitLineArt (const VeltraCraftLayer& layer)
{
    juce::Path stroked;
    // The line is centred on the outline, so 0.4 mm falls on either side of it.
    juce::PathStrokeType ((float) lineArtWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (stroked, layer.outline, {}, 1.0f);
    // Under non-zero winding, places where the stroke overlaps itself stay filled; even-odd
    // winding could turn them into holes.
    stroked.setUsingNonZeroWinding (true);

    if (layer.engraving.isEmpty())
        return VeltraSheetGeometry::unite ({ stroked }, {});

    return VeltraSheetGeometry::unite ({ stroked, layer.engraving }, {});
}

juce::Image printPicture (const juce::Image& picture, const juce::Path& clip, const juce::Path& shape, bool mirror,
                          double docWidth, double docHeight)
{
    // Written as a negated comparison so that a NaN document size is refused as well.
    if (! picture.isValid() || shape.isEmpty() || ! (docWidth > 0.0 && docHeight > 0.0))
        return {};

    const auto b = shape.getBounds().toDouble();
    // Keeps 300 DPI until the longer side would pass 8000 pixels. A 200 mm side becomes 2363
    // pixels, while a 1000 mm side is reduced to 8 pixels per mm.
    const double d = std::min (maxPrintPixels / std::max ({ b.getWidth(), b.getHeight(), 1.0 }),
                               VeltraCraftPictures::printPixelsPerMM);
    if (! std::isfinite (d))
        return {};

    juce::Image print (juce::Image::ARGB, pixelsFor (b.getWidth(), d), pixelsFor (b.getHeight(), d), true);
    auto T = juce::AffineTransform::translation ((float) -b.getX(), (float) -b.getY()).scaled ((float) d);
    // Flips x and shifts it back by the picture width: in a 1000 pixel print, x = 100 lands on
    // 900. Shape, clip and picture share T, so they mirror together.
    if (mirror)
        T = T.scaled (-1.0f, 1.0f).translated ((float) print.getWidth(), 0.0f);

    juce::Graphics g (print);
    // The white has to be filled before the clip is set, or the border between clip and shape
    // would stay transparent. Outside the shape the cleared image remains transparent.
    g.setColour (juce::Colours::white);
    g.fillPath (shape, T);
    g.reduceClipRegion (clip, T);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Goes from picture pixels to document millimetres, then through T to print pixels. A 2000
    // pixel picture on a 400 mm document counts 0.2 mm per pixel.
    g.drawImageTransformed (picture, juce::AffineTransform::scale ((float) (docWidth / picture.getWidth()),
                                                                   (float) (docHeight / picture.getHeight()))
                                         .followedBy (T));
    return print;
}

VeltraCraftPictureScene makeCraftPictureScene (const VeltraExportView& view, const VeltraSvgExportOptions& options, int size)
{
    VeltraCraftPictureScene scene;
    const auto stack = makeExportStack (view);
    scene.style = options.style;
    scene.pictureSize = juce::jlimit (VeltraCraftPictures::minimumSize, VeltraCraftPictures::maximumSize, size);
    scene.docWidth = view.documentWidthMM();
    scene.docHeight = view.documentHeightMM();
    scene.shape = stack.backgroundShape;

    // The cut line includes the white border, so it can be larger than the shape, which stays the
    // clip for the design.
    if (VeltraCraftPictures::isPrintStyle (scene.style))
        scene.printOutline = printOutline (stack, options.borderMM);

    if (scene.style == Options::styleMagnet || scene.style == Options::styleImageTransfer)
        scene.tableWood = woodPicture (tableWoodName);

    if (scene.style == Options::styleImageTransfer && ! scene.shape.isEmpty())
        scene.designPicture = paintedDesign (view, scene.shape);

    if (scene.style == Options::stylePapercut)
    {
        const auto* settings = view.settings();
        // A view without settings gets the default picture options.
        const auto picture = settings != nullptr ? loadPapercutBoxPictureOptions (*settings) : VeltraBoxPictureOptions();
        VeltraBoxScene box;
        // papercutBoxParts also receives the box scene that prepareBox reads next, so this order
        // matters. Without parts, boxScene stays null.
        const auto parts = papercutBoxParts (view, picture, box);

        if (! parts.empty())
            scene.boxScene = VeltraAssemblyRender::prepareBox (parts, box, scene.pictureSize, papercutSamples, false);
    }

    if (scene.style == Options::styleEdgeLit)
        fillEdgeLit (scene, view, stack, options);

    return scene;
}

juce::Image craftPhoto (const VeltraCraftPictureScene& scene, const juce::Image& designPicture)
{
    if (scene.style == Options::styleEdgeLit)
        return VeltraAssemblyRender::edgeLitPhoto (scene.edgeLit, scene.pictureSize);

    if (scene.style == Options::stylePapercut)
        return VeltraAssemblyRender::trace (scene.boxScene);

    const bool transfer = scene.style == Options::styleImageTransfer;
    // An image transfer needs the design picture too: its print comes from the scene, but the seed
    // that picks the garment colour is taken from this picture.
    if (! (VeltraCraftPictures::isPrintStyle (scene.style) || transfer) || ! designPicture.isValid())
        return {};

    const auto& r = transfer ? scene.shape : scene.printOutline;
    if (r.isEmpty())
        return {};

    // Nothing is mirrored here, since the photo shows the finished piece. For prints the shape is
    // the clip and the cut line the area, which leaves the white border between them.
    const auto print = transfer ? scene.designPicture.createCopy()
                                : printPicture (designPicture, scene.shape, scene.printOutline, false, scene.docWidth, scene.docHeight);
    if (! print.isValid())
        return {};

    const auto b = r.getBounds().toDouble();
    VeltraPieceSet set;
    set.thickness = 3.0;
    set.seed = (int) VeltraCraftPictures::pictureSeed (designPicture);

    if (transfer)
    {
        // The seed was stored as an int; casting it back restores the same 32 bits, so a negative
        // value still picks its proper colour.
        const auto colour = VeltraCraftPictures::garmentColour ((std::uint32_t) set.seed);
        set.pieces.push_back (drawPropSilhouette (print, colour, b.getWidth(), b.getHeight()));
        set.surfaceKind = 2;
        set.thickness = 1.2;
        set.margin = 0.1;
        // Divides each channel by 1.25 and drops the fraction, so 243 becomes 194. Alpha is passed
        // on unchanged.
        const auto darker = [] (juce::uint8 c) { return (juce::uint8) (int) (c / 1.25); };
        set.pieceColour = juce::Colour (darker (colour.getRed()), darker (colour.getGreen()), darker (colour.getBlue()), colour.getAlpha());
        set.tablePicture = scene.tableWood;
    }
    else
    {
        VeltraShapeFill piece;
        piece.outline = r;
        // Maps print pixels back onto the piece in millimetres, undoing the move to the origin in
        // printPicture. Dividing by the actual pixel size absorbs the rounding up in pixelsFor.
        piece.fill = juce::FillType (print, juce::AffineTransform::scale ((float) (b.getWidth() / print.getWidth()),
                                                                          (float) (b.getHeight() / print.getHeight()))
                                                .translated ((float) b.getX(), (float) b.getY()));
        set.pieces.push_back (piece);
        set.surfaceKind = 1;
        set.thickness = 0.2;
        set.pieceColour = juce::Colour (0xfff4f2ee);

        // A magnet lies on the wood as a thicker, dark-edged piece; stickers and window clings
        // choose another table style and have no table picture.
        if (scene.style == Options::styleMagnet)
        {
            set.tableStyle = 0;
            set.tablePicture = scene.tableWood;
            set.thickness = 2.5;
            set.pieceColour = juce::Colour (0xff201e1c);
            set.margin = 0.16;
        }
        else
        {
            set.tableStyle = scene.style == Options::styleSticker ? 1 : 3;
        }
    }

    return VeltraAssemblyRender::trace (VeltraAssemblyRender::preparePieces (set, scene.pictureSize, flatLaySamples));
}
