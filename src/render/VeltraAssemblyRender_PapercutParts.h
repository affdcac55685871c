#pragma once

#include "render/VeltraAssemblyPart.h"
#include "render/VeltraBoxScene.h"

#include <vector>

namespace VeltraAssemblyRender
{
    /** The measures of a papercut shadow box for a document of W x H mm and a foam depth t. */
    struct PapercutSizes
    {
        /** Foam thickness, frame wall width, spacer bar width and post pitch (first attempt), mm. */
        double foam = 1.0, border = 8.0, bar = 4.0, pitch = 14.0;
        /** Mask pixels per mm and the masks' size. */
        double resolution = 1.0;
        int maskWidth = 1, maskHeight = 1;
    };

    PapercutSizes papercutSizes (double width, double height, double spacerDepth) noexcept;

    /**
        The papercut lightbox: a back card, the paper sheets (rearmost first, 0.5 mm each) with a
        foam spacer between neighbours, and a frame of four walls. A spacer is made of bars along
        the edges and a grid of posts, each kept only where both neighbouring sheets are paper,
        so no foam shows through an opening. One gap per spacer goes into gaps when given.
        Empty, gaps untouched, when the document has no size or there are no sheets.
    */
    std::vector<VeltraAssemblyPart> boxPartsFromRasters (const std::vector<VeltraAssemblyPart>& sheets,
                                                         const juce::FillType& frameFill,
                                                         std::vector<VeltraBoxScene::Gap>* gaps,
                                                         double width, double height, double spacerDepth);
}
