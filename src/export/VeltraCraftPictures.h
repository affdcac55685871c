#pragma once

#include "export/VeltraCraftLayers.h"
#include "render/VeltraAssemblyRender.h"
#include "render/VeltraEdgeLitScene.h"

#include <cstdint>
#include <memory>

struct VeltraSvgExportOptions;

/** What the photo of a craft export is made from; each style fills the fields it uses. */
struct VeltraCraftPictureScene
{
    int style = 0;
    int pictureSize = 2400;
    double docWidth = 0.0, docHeight = 0.0;
    juce::Path shape;
    /** The cut line of a printed piece (sticker, magnet, window cling). */
    juce::Path printOutline;
    juce::Image tableWood;
    /** The design's layers painted in their colours (image transfer). */
    juce::Image designPicture;
    /** The papercut lightbox. */
    std::shared_ptr<VeltraAssemblyRender::Prepared> boxScene;
    VeltraEdgeLitScene edgeLit;
};

/** The scene of the project's craft photo, size pixels on its longer side (64 ... 8192). */
VeltraCraftPictureScene makeCraftPictureScene (const VeltraExportView& view, const VeltraSvgExportOptions& options, int size);

/**
    The photo of the finished craft piece: the edge-lit sign, the papercut lightbox, or the
    printed piece (or the garment it is pressed on) lying on a table. Null for styles without a
    photo, and for printed styles without the design picture.
*/
juce::Image craftPhoto (const VeltraCraftPictureScene& scene, const juce::Image& designPicture);

/**
    The print of a piece at up to 300 DPI: the shape in white, the design picture (stretched
    over the W x H mm document) on it inside the clip, left-right mirrored when asked. Null
    for a null picture or an empty shape.
*/
juce::Image printPicture (const juce::Image& picture, const juce::Path& clip, const juce::Path& shape, bool mirror,
                          double docWidth, double docHeight);

/** What a layer engraves on its acrylic panel: its outline as a 0.8 mm line, with its own engraving. */
juce::Path edgeLitLineArt (const VeltraCraftLayer& layer);

namespace VeltraCraftPictures
{
    /** 300 dots per inch. */
    constexpr double printPixelsPerMM = 11.811023622047244;
    constexpr int minimumSize = 64, maximumSize = 8192;

    /** Sticker, magnet or window cling: a printed piece with a cut line. */
    bool isPrintStyle (int style);

    /** The flat-lay seed of a design picture: FNV-1a over 8 x 8 of its pixels. */
    std::uint32_t pictureSeed (const juce::Image& picture);

    /** The garment colour a seed picks. */
    juce::Colour garmentColour (std::uint32_t seed);
}
