#pragma once

#include "foundation/KvPixelRect.h"
#include "foundation/KvPoint.h"

/** A rotated rectangle on the canvas: centre, width and height, orientation, with its
    corners and the coefficients of the map between it and the unit square.

    Coordinates are canvas pixels with y downwards. The orientation is in radians and
    turns counter-clockwise on screen: the own x axis is (cos, -sin), the own y axis
    (sin, cos). Corners are 0 top-left, 1 bottom-left, 2 top-right, 3 bottom-right.
    Whoever changes center, scale or orientation calls recomputeCorners() before using
    the corners or the maps.
*/
class KvTransform
{
public:
    /** Fit modes of fitTo() and of loading placements. */
    enum FitMode
    {
        fitStretch = 1,
        fitCover = 2,
        fitContain = 3,
        fitContainCentred = 4
    };

    KvTransform();
    virtual ~KvTransform() = default;
    KvTransform (const KvTransform&) = default;
    KvTransform& operator= (const KvTransform&) = default;

    /** Recomputes the corners and the map coefficients from center, scale and orientation. */
    virtual void recomputeCorners();

    /** Applies a fit mode for a frame that changed from oldFrame to newFrame (sizes in
        x and y) to the centre, as a position, and the scale, as a size. The corners are
        not recomputed. */
    virtual void fitTo (const KvPoint& newFrame, const KvPoint& oldFrame, int mode);

    /** The bilinear map from the unit square: (0, 0) is corner 0, (1, 0) corner 2,
        (0, 1) corner 1 and (1, 1) corner 3. */
    KvPoint mapToQuad (float u, float v) const;

    /** The inverse of mapToQuad(): (u, v) in x and y. */
    KvPoint mapFromQuad (const KvPoint& point) const;

    /** mapFromQuad() with both perspective quotients taken from the undivided values, as
        the coverage test and frame following use it; for rectangles the two agree. */
    KvPoint mapFromQuadUndivided (const KvPoint& point) const;

    /** The integer bounding box of the corners, right and bottom inclusive. */
    KvPixelRect pixelBounds() const;

    /** Handles 0 to 3 are the corners; 4 top, 5 bottom, 6 left and 7 right edge midpoints. */
    KvPoint handlePoint (int handle) const;

    /** Resizes so that the handle follows the point. A corner keeps the opposite corner in
        place (the centre too when sizeOnly is set); keepAspect keeps the width-to-height
        ratio for corners and grows an edge symmetrically about the centre. The corners
        are not recomputed. */
    void moveHandle (int handle, const KvPoint& point, bool keepAspect, bool sizeOnly, const KvPoint& minimumSize);

    /** 1 inside and 0 outside; the soft form falls from 1 to 0 across one pixel outside
        each edge. */
    float coverage (const KvPoint& point, bool soft) const;

    /** True inside and up to, but not including, one pixel outside. */
    bool containsPoint (const KvPoint& point) const;

    /** Whether the rectangle (marquee) meets the quad. */
    bool intersectsRect (const KvPixelRect& rect) const;

    //==============================================================================
    KvPoint center;
    double orientation = 0.0;
    KvPoint scale;
    KvPoint corners[4];

    float shear = 0.0f, perspectiveU = 0.0f, perspectiveV = 0.0f;
    KvPoint origin;
    float invEdgeLength = 0.0f;
    float edgeAxis[2] = { 0.0f, 0.0f };
    float invCross = 0.0f;
};
