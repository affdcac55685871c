/*
 * Moves a placement from one frame to another and stores it as XML text inside a property set.
 * Centre, scale and orientation are the primary state and the corners follow from them, so
 * followQuad, load and placementFromSegments finish with recomputeCorners. save and load mirror
 * each other: with fitStretch the numbers are scaled to a 1000 x 1000 frame and fitted back from
 * it, in other modes the pixel values go out with the size of their frame.
 */
#include "foundation/KvPlacement.h"
#include "foundation/KvPropertySet.h"
#include "foundation/KvSegment.h"

#include <cmath>

namespace
{
    /** Mode 1 stores thousandths of the frame; loading takes the old frame as 1000 x 1000. */
    constexpr float thousandths = 1000.0f;
}

void KvPlacement::recomputeCorners()
{
    KvTransform::recomputeCorners();
}

void KvPlacement::fitTo (const KvPoint& newFrame, const KvPoint& oldFrame, int mode)
{
    KvTransform::fitTo (newFrame, oldFrame, mode);
}

void KvPlacement::followQuad (const KvTransform& newFrame, const KvTransform& oldFrame)
{
    // The size grows with the frame: 50 in a frame that goes from 200 to 300 becomes 75. The old
    // frame's scale must not be zero.
    scale.x = scale.x * newFrame.scale.x / oldFrame.scale.x;
    scale.y = scale.y * newFrame.scale.y / oldFrame.scale.y;

    const auto uv = oldFrame.mapFromQuadUndivided (center);
    const auto moved = newFrame.mapToQuad (uv.x, uv.y);
    center.x = moved.x;
    center.y = moved.y;

    orientation += newFrame.orientation - oldFrame.orientation;
    recomputeCorners();
}

void KvPlacement::save (KvPropertySet& set, const juce::String& key, const KvPoint& frameSize, int mode) const
{
    auto storedCenter = center;
    auto storedScale = scale;

    if (mode == fitStretch)
    {
        // In a frame 500 wide kx is 2, so a centre at 250 is stored as 500, half of 1000. Both
        // frame sides must be nonzero.
        const auto kx = thousandths / frameSize.x, ky = thousandths / frameSize.y;
        storedCenter.x *= kx;
        storedCenter.y *= ky;
        storedScale.x *= kx;
        storedScale.y *= ky;
    }

    KvPropertySet values;
    values.setDouble ("origImageSize.x", frameSize.x);
    values.setDouble ("origImageSize.y", frameSize.y);
    values.setDouble ("transform.center.x", storedCenter.x);
    values.setDouble ("transform.center.y", storedCenter.y);
    values.setDouble ("transform.scale.x", storedScale.x);
    values.setDouble ("transform.scale.y", storedScale.y);
    values.setDouble ("transform.orientation", (float) orientation);
    values.setInt ("isSelected", isSelected ? 1 : 0);

    const auto element = values.createXml();
    set.setValue (key, element.get());
}

void KvPlacement::load (const KvPropertySet& set, const juce::String& key, const KvPoint& frameSize, int mode)
{
    KvPropertySet values;

    if (const auto element = set.getXmlValue (key))
        values.restoreFromXml (*element);

    const auto number = [&values] (const char* name) { return (float) values.getDoubleValue (name, 0.0); };

    center = KvPoint::at (number ("transform.center.x"), number ("transform.center.y"));
    scale = KvPoint::at (number ("transform.scale.x"), number ("transform.scale.y"));
    const auto storedOrientation = values.getDoubleValue ("transform.orientation", 0.0);
    const auto storedFrame = KvPoint::at (number ("origImageSize.x"), number ("origImageSize.y"));
    isSelected = values.getIntValue ("isSelected", 0) != 0;

    // A stored frame side of 0, as read from a missing entry, cannot serve as the old frame, so
    // such values take the other branch.
    if (mode != fitStretch && storedFrame.x != 0.0f && storedFrame.y != 0.0f)
    {
        // Pixels of the stored frame, fitted into the new one contained and centred.
        fitTo (frameSize, storedFrame, fitContainCentred);
    }
    else
    {
        fitTo (frameSize, KvPoint::at (thousandths, thousandths), mode);
    }

    center = KvPoint::at (center.x, center.y);
    scale = KvPoint::at (scale.x, scale.y);
    // Assigned after fitTo, so the stored angle holds whatever the fitting did; the corners then
    // have to be computed again.
    orientation = storedOrientation;
    recomputeCorners();
}

void placementFromSegments (KvPlacement& placement, const KvTransform& newFrame, const KvTransform& oldFrame)
{
    KvPoint carried[4];

    for (int i = 0; i < 4; ++i)
    {
        const auto uv = oldFrame.mapFromQuadUndivided (placement.corners[i]);
        carried[i] = newFrame.mapToQuad (uv.x, uv.y);
    }

    KvPoint center;
    segmentMidpointTransform (center, carried[0], carried[3]);
    placement.center = center;

    // Corners 0 and 1 share the left edge, 2 and 3 the right one; 0 and 3 lie on a diagonal.
    const auto height = segmentDistance ({ carried[0], carried[2] }, { carried[1], carried[3] });
    const auto width = segmentDistance ({ carried[1], carried[0] }, { carried[3], carried[2] });
    placement.scale = KvPoint::at (width, height);

    // The longer direction sets the angle. With x first, atan2 measures from the y axis: a level
    // line from the left midpoint to the centre gives half pi, less half pi is 0. An upright edge
    // from corner 2 to 3 gives 0 as well, so both branches agree.
    if (width > height)
    {
        KvPoint leftMidpoint;
        segmentMidpointTransform (leftMidpoint, carried[0], carried[1]);
        placement.orientation = (double) std::atan2 (center.x - leftMidpoint.x, center.y - leftMidpoint.y)
                                  - juce::MathConstants<double>::halfPi;
    }
    else
    {
        placement.orientation = (double) std::atan2 (carried[3].x - carried[2].x, carried[3].y - carried[2].y);
    }

    placement.recomputeCorners();
}
