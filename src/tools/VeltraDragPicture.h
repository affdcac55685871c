#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

class KvImageRgbaBytes;
class Layer;
class LayerManager;

/**
    What the canvas shows while layers are dragged, taken from the stack's last composite
    when the drag starts: the picture below the dragged layers, what the dragged layers draw
    over it (each drawn by itself where it can be) and what the layers above them draw. A drag step then repaints by drawing
    those three with the dragged part moved or scaled, without rendering or building anything.
*/
class VeltraDragPicture
{
public:
    VeltraDragPicture() = default;

    /** Takes the pictures from what the stack last rendered at the document's size; false,
        and empty, when it has not rendered the layers involved at that size. When itemsArea
        (document pixels) is not empty, only what the dragged layers draw in and near it
        moves: the rest of their drawing (a design's border) stays where it is. */
    bool capture (const LayerManager& stack, const std::vector<Layer*>& dragged, int documentWidth, int documentHeight,
                  juce::Rectangle<float> itemsArea = {});

    void clear();
    bool isValid() const noexcept                           { return below.isValid(); }

    /** Document pixels the dragged layers drew over the picture below; empty when they drew nothing. */
    juce::Rectangle<int> getMovingBounds() const noexcept   { return moving.isValid() ? moving.getBounds() + movingOrigin : juce::Rectangle<int>(); }

    /** Paints the document as it looks with the dragged part taken through drag (document
        pixels to document pixels), over the view area it covered before and covers now.
        documentToView maps document pixels to where the view draws them; paintBoard paints
        what the view lays under its picture. */
    void paint (juce::Graphics& g, const juce::AffineTransform& drag, const juce::AffineTransform& documentToView,
                const std::function<void (juce::Graphics&)>& paintBoard);

    /** The part of a picture that differs from the one below it, premultiplied, cut to the
        box of the differing pixels, whose top-left it writes to origin; null when they are alike. */
    static juce::Image differenceOver (const KvImageRgbaBytes& picture, const KvImageRgbaBytes& below, juce::Point<int>& origin);

    /** View pixels a picture scaled once for the view may have; larger ones are scaled at every paint. */
    static constexpr int maximumViewPixels = 4096 * 4096;

private:
    /** A picture scaled for the view once, so that a drag step draws it pixel for pixel. */
    struct ViewPicture
    {
        juce::Image image;
        juce::Point<int> origin;
    };

    static ViewPicture scaledForView (const juce::Image& picture, juce::Point<int> origin, const juce::AffineTransform& documentToView);
    void drawPicture (juce::Graphics& g, const juce::Image& picture, juce::Point<int> origin, const ViewPicture& scaled,
                      const juce::AffineTransform& drag, const juce::AffineTransform& documentToView) const;

    juce::Image below, moving, above;
    juce::Point<int> movingOrigin, aboveOrigin;

    juce::AffineTransform scaledFor;
    bool scaled = false;
    ViewPicture viewBelow, viewMoving, viewAbove;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraDragPicture)
};
