/*
 * Paints one button of a segment row from three picture slices, so that neighbouring buttons look
 * like one capsule. The left, centre and right classes differ only in the pieces they pass to
 * paintSegment, which picks the pictures by height and state and dims them when the owner is
 * disabled.
 */
#include "widgets/segments/KvSegmentButton.h"

#include "foundation/KvNamedResources.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetImages.h"

namespace
{
    constexpr int sliceWidth = 6;
    constexpr int tallRowHeight = 27;
    constexpr float disabledOpacity = 0.4f;
}

KvSegmentButton::KvSegmentButton (const juce::String& name, juce::Component* ownerToUse)
    : juce::Button (name), owner (ownerToUse)
{
}

KvSegmentButton::~KvSegmentButton()
{
    // Children added to a button belong to it, so they must be on the heap and deleted nowhere
    // else.
    kvDeleteAllChildren (*this);
}

bool KvSegmentButton::ownerDisabled() const
{
    // A button without an owner never counts as disabled here.
    return owner != nullptr && ! owner->isEnabled();
}

void KvSegmentButton::paintSegment (juce::Graphics& g, bool shouldDrawButtonAsDown, Piece left, Piece middle,
                                    Piece right, bool isRightEnd)
{
    using namespace KvResourceNames;
    // A row 27 px high takes the 54 pictures, and the compact one of 22 px takes the 44 pictures.
    const bool tall = getHeight() >= tallRowHeight;

    auto image = [tall] (Piece piece, bool filled) -> juce::Image
    {
        switch (piece)
        {
            case Piece::leftEnd:
                return KvWidgetImages::get (filled ? (tall ? capsuleLeftFilled54 : capsuleLeftFilled44)
                                                   : (tall ? capsuleLeftOutline54 : capsuleLeftOutline44));
            case Piece::rightEnd:
                return KvWidgetImages::get (filled ? (tall ? capsuleRightFilled54 : capsuleRightFilled44)
                                                   : (tall ? capsuleRightOutline54 : capsuleRightOutline44));
            case Piece::lines:
                return KvWidgetImages::get (filled ? (tall ? capsuleFilled54 : capsuleFilled44)
                                                   : (tall ? capsuleLines54 : capsuleLines44));
            case Piece::linesWithDivider:
                // The filled form has no divider and is the same picture as for plain lines.
                return KvWidgetImages::get (filled ? (tall ? capsuleFilled54 : capsuleFilled44)
                                                   : (tall ? capsuleLinesDivider54 : capsuleLinesDivider44));
            case Piece::filled:
            default:
                return KvWidgetImages::get (tall ? capsuleFilled54 : capsuleFilled44);
        }
    };

    float opacity = ownerDisabled() ? disabledOpacity : 1.0f;
    // A pressed button looks like a selected one while it is held.
    const bool filled = shouldDrawButtonAsDown || selected;
    if (isRightEnd && selected)
        opacity = 1.0f;

    g.setOpacity (opacity);
    const int w = getWidth(), h = getHeight();
    auto draw = [&g, h] (const juce::Image& picture, int x, int width)
    {
        if (picture.isValid() && width > 0 && h > 0)
            g.drawImage (picture, x, 0, width, h, 0, 0, picture.getWidth(), picture.getHeight());
    };
    // The ends keep a fixed width of 6 px and only the middle stretches: at 100 px wide it covers
    // 88 px from x 6, and the right end starts at 94. At 12 px or less nothing is left for the
    // middle, and draw skips it.
    draw (image (left, filled), 0, sliceWidth);
    draw (image (middle, filled), sliceWidth, w - 2 * sliceWidth);
    draw (image (right, filled), w - sliceWidth, sliceWidth);
}

void KvSegmentLeftButton::paintButton (juce::Graphics& g, bool, bool down)
{
    paintSegment (g, down, Piece::leftEnd, Piece::lines, Piece::linesWithDivider, false);
}

void KvSegmentCenterButton::paintButton (juce::Graphics& g, bool, bool down)
{
    // Each divider is drawn by the button on its left, so this one brings a divider only at its
    // right edge. Three segments therefore show two dividers, not doubled ones.
    paintSegment (g, down, Piece::lines, Piece::lines, Piece::linesWithDivider, false);
}

void KvSegmentRightButton::paintButton (juce::Graphics& g, bool, bool down)
{
    paintSegment (g, down, Piece::lines, Piece::lines, Piece::rightEnd, true);
}
