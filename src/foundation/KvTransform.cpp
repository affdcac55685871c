/*
 * Turns a centre, size and angle into a quad on the canvas, maps points to and from the unit
 * square, and resizes and hit-tests the quad. recomputeCorners() derives the corners and map
 * coefficients; the maps, bounds, handle positions and hit tests read those stored results.
 * fitTo() and moveHandle() change only centre and scale, so recomputeCorners() has to run after
 * them before anything else is read. For hit tests, mapFromQuadUndivided() feeds coverage(), which
 * decides containsPoint() and one of the three tests in intersectsRect().
 */
#include "foundation/KvTransform.h"
#include "foundation/KvSegment.h"
#include "foundation/KvUtilities.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    // Caps left and top in pixelBounds(). std::fmin returns its other argument for a not-a-number,
    // so a broken left or top edge also ends up here.
    constexpr float pixelBoundsLimit = 50000.0f;

    // Zero for parallel vectors; swapping a and b flips the sign, so the argument order matters to
    // the callers.
    float cross (float ax, float ay, float bx, float by) noexcept   { return ax * by - ay * bx; }

    // Starts from a copy of the centre so that whatever else a KvPoint holds carries over to the
    // corner; only x, y and w are replaced.
    KvPoint cornerLike (const KvPoint& center, double x, double y) noexcept
    {
        auto p = center;
        p.x = (float) x;
        p.y = (float) y;
        p.w = 1.0f;
        return p;
    }

    /** Per-axis scale and shift of a fit mode; false for a mode that changes nothing. */
    bool fitFactors (const KvPoint& newFrame, const KvPoint& oldFrame, int mode,
                     double& kx, double& ky, double& shiftX, double& shiftY)
    {
        // Both sides of oldFrame must be non-zero. From 100 x 100 to 200 x 100, rx is 2 and ry is
        // 1: stretch gives 2 and 1, cover 2 on both axes, contain 1 on both. The centred form adds
        // shiftX = (200 - 1 * 100) / 2 = 50 and shiftY = 0.
        const auto rx = (double) newFrame.x / (double) oldFrame.x;
        const auto ry = (double) newFrame.y / (double) oldFrame.y;
        shiftX = shiftY = 0.0;

        switch (mode)
        {
            case KvTransform::fitStretch:   kx = rx; ky = ry; return true;
            case KvTransform::fitCover:     kx = ky = std::max (rx, ry); return true;
            case KvTransform::fitContain:   kx = ky = std::min (rx, ry); return true;
            case KvTransform::fitContainCentred:
                kx = ky = std::min (rx, ry);
                shiftX = ((double) newFrame.x - kx * (double) oldFrame.x) / 2.0;
                shiftY = ((double) newFrame.y - ky * (double) oldFrame.y) / 2.0;
                return true;
            default:
                return false;
        }
    }
}

KvTransform::KvTransform()
{
    // Only the size is set here. Until recomputeCorners() runs, the coefficients are zero and
    // every finite point maps to (0, 0), which coverage() counts as inside.
    scale = KvPoint::at (100.0f, 100.0f);
}

// Needs a non-zero width and height: the coefficients divide by the length of the top edge and by
// the cross product of the top and left edges.
void KvTransform::recomputeCorners()
{
    const auto s = std::sin (orientation);
    const auto c = std::cos (orientation);
    const auto width = (double) scale.x;
    const auto height = (double) scale.y;

    // Half the height towards the top and half the width towards the right.
    const auto ax = (double) (float) (-height * s / 2.0), ay = (double) (float) (-height * c / 2.0);
    const auto bx = (double) (float) (width * c / 2.0),   by = (double) (float) (-width * s / 2.0);
    const auto cx = (double) center.x, cy = (double) center.y;

    // With centre (0, 0), size 100 x 100 and orientation 0, a is (0, -50) and b is (50, 0), giving
    // (-50, -50), (-50, 50), (50, -50) and (50, 50). The handle numbers and the maps rely on this
    // order.
    corners[0] = cornerLike (center, cx + ax - bx, cy + ay - by);
    corners[1] = cornerLike (center, cx - ax - bx, cy - ay - by);
    corners[2] = cornerLike (center, cx + ax + bx, cy + ay + by);
    corners[3] = cornerLike (center, cx - ax + bx, cy - ay + by);

    origin = corners[0];
    // From corner 0: e runs along the top edge, f down the left edge and g along the diagonal.
    const float ex = corners[2].x - origin.x, ey = corners[2].y - origin.y;
    const float fx = corners[1].x - origin.x, fy = corners[1].y - origin.y;
    const float gx = corners[3].x - origin.x, gy = corners[3].y - origin.y;

    invEdgeLength = 1.0f / std::sqrt (ex * ex + ey * ey);
    edgeAxis[0] = ex * invEdgeLength;
    edgeAxis[1] = ey * invEdgeLength;

    const auto crossF = cross (edgeAxis[0], edgeAxis[1], fx, fy);
    const auto dotF = fx * edgeAxis[0] + fy * edgeAxis[1];
    const auto dotG = gx * edgeAxis[0] + gy * edgeAxis[1];
    // q compares how far corners 3 and 1 lie from the top edge's line. In a rectangle they lie
    // equally far, so q is 1, dotF is 0 and, rounding aside, shear and both perspective terms
    // vanish.
    const auto q = cross (edgeAxis[0], edgeAxis[1], gx, gy) / crossF;

    shear = -dotF * invEdgeLength;
    perspectiveU = ((dotG - q * dotF) * invEdgeLength - 1.0f) / q;
    perspectiveV = q - 1.0f;
    invCross = 1.0f / crossF;
}

void KvTransform::fitTo (const KvPoint& newFrame, const KvPoint& oldFrame, int mode)
{
    double kx = 1.0, ky = 1.0, shiftX = 0.0, shiftY = 0.0;

    if (! fitFactors (newFrame, oldFrame, mode, kx, ky, shiftX, shiftY))
        return;

    center.x = (float) ((double) center.x * kx + shiftX);
    center.y = (float) ((double) center.y * ky + shiftY);
    scale.x = (float) ((double) scale.x * kx);
    scale.y = (float) ((double) scale.y * ky);
}

// Walks down the left and right edges by v, then across between the two points by u. For the 100 x
// 100 square about (0, 0), (0.25, 0.5) gives (-50, 0) and (50, 0), then (-25, 0). Values outside 0
// to 1 extrapolate past the edges.
KvPoint KvTransform::mapToQuad (float u, float v) const
{
    const auto leftX = corners[0].x + v * (corners[1].x - corners[0].x);
    const auto leftY = corners[0].y + v * (corners[1].y - corners[0].y);
    const auto rightX = corners[2].x + v * (corners[3].x - corners[2].x);
    const auto rightY = corners[2].y + v * (corners[3].y - corners[2].y);
    return KvPoint::at (leftX + u * (rightX - leftX), leftY + u * (rightY - leftY));
}

KvPoint KvTransform::mapFromQuad (const KvPoint& point) const
{
    // Projects onto the top edge for u and measures the distance from it for v. In the same
    // square, (-25, 0) has dx 25 and dy 50, so u is 25 * 0.01 = 0.25 and v is 50 * 0.01 = 0.5.
    const auto dx = point.x - origin.x, dy = point.y - origin.y;
    auto u = (dx * edgeAxis[0] + dy * edgeAxis[1]) * invEdgeLength;
    auto v = cross (edgeAxis[0], edgeAxis[1], dx, dy) * invCross;

    u += shear * v;
    // The order matters: u is divided first, and the quotient for v then uses the divided u.
    u /= v * perspectiveU + 1.0f;
    v /= u * perspectiveV + 1.0f;
    return KvPoint::at (u, v);
}

KvPoint KvTransform::mapFromQuadUndivided (const KvPoint& point) const
{
    const auto dx = point.x - origin.x, dy = point.y - origin.y;
    auto u = (dx * edgeAxis[0] + dy * edgeAxis[1]) * invEdgeLength;
    const auto v = cross (edgeAxis[0], edgeAxis[1], dx, dy) * invCross;

    u += shear * v;
    return KvPoint::at (u / (v * perspectiveU + 1.0f), v / (u * perspectiveV + 1.0f));
}

KvPixelRect KvTransform::pixelBounds() const
{
    auto minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;

    for (const auto& corner : corners)
    {
        minX = std::min (minX, corner.x);
        maxX = std::max (maxX, corner.x);
        minY = std::min (minY, corner.y);
        maxY = std::max (maxY, corner.y);
    }

    // Truncation stays in floating point: a far or broken corner must not overflow an int.
    return { std::fmin (std::trunc (minX), pixelBoundsLimit),
             std::fmin (std::trunc (minY), pixelBoundsLimit),
             std::fmax (std::trunc (maxX), 0.0f) - 1.0f,
             std::fmax (std::trunc (maxY), 0.0f) - 1.0f };
}

// A handle outside 0 to 7 gives a default-constructed point, not an error.
KvPoint KvTransform::handlePoint (int handle) const
{
    const auto midpoint = [this] (int a, int b)
    {
        KvPoint p;
        segmentMidpointTransform (p, corners[a], corners[b]);
        return p;
    };

    switch (handle)
    {
        case 0: case 1: case 2: case 3:  return corners[handle];
        case 4:  return midpoint (0, 2);
        case 5:  return midpoint (1, 3);
        case 6:  return midpoint (0, 1);
        case 7:  return midpoint (2, 3);
        default: return {};
    }
}

void KvTransform::moveHandle (int handle, const KvPoint& point, bool keepAspect, bool sizeOnly,
                              const KvPoint& minimumSize)
{
    if (handle < 0 || handle > 7)
        return;

    const auto s = std::sin (orientation);
    const auto c = std::cos (orientation);
    const auto oldW = (double) scale.x, oldH = (double) scale.y;
    const auto minW = (double) minimumSize.x, minH = (double) minimumSize.y;

    // Own axes: x along (c, -s), y along (s, c).
    const auto along = [&] (double anchorX, double anchorY, double& du, double& dv)
    {
        // Projects the offset from the anchor onto the own axes, so the rest can work as if
        // unrotated. At a quarter turn s is 1 and c is 0, so du is -dy: dragging up the screen
        // widens.
        const auto dx = (double) point.x - anchorX, dy = (double) point.y - anchorY;
        du = dx * c - dy * s;
        dv = dx * s + dy * c;
    };

    const auto moveCenter = [this] (double x, double y)
    {
        center.x = (float) ((double) center.x + x);
        center.y = (float) ((double) center.y + y);
    };

    if (handle < 4)
    {
        // The diagonally opposite corner, read from the stored corners, which must therefore be
        // current.
        static constexpr int anchorOf[] { 3, 2, 1, 0 };
        const auto& anchor = corners[anchorOf[handle]];
        double du = 0, dv = 0;
        along (anchor.x, anchor.y, du, dv);

        // The signs make the size positive when the handle is on its own side of the anchor;
        // dragging past the anchor turns it negative and the minimum takes over.
        const double fx = handle < 2 ? -1.0 : 1.0;
        const double fy = (handle == 0 || handle == 2) ? -1.0 : 1.0;
        auto newW = std::max (fx * du, minW);
        auto newH = std::max (fy * dv, minH);

        if (keepAspect)
        {
            // The larger change drives.
            const auto aspect = oldW / oldH;

            // Either branch only enlarges the other side, so the minimum applied above still
            // holds. copysign keeps that side's own sign. Both old sides must be non-zero.
            if (std::abs (newW) > std::abs (aspect * newH))
                newH = std::copysign (newW / aspect, newH);
            else
                newW = std::copysign (aspect * newH, newW);
        }

        scale.x = (float) newW;
        scale.y = (float) newH;

        if (sizeOnly)
            return;

        // Moving the centre by half the change, along the own axes, keeps the anchor still. For
        // the square about (0, 0), dragging handle 3 to (80, 60) gives 130 x 110 and moves the
        // centre by (15, 5).
        const auto dW = newW - oldW, dH = newH - oldH;
        moveCenter (fx * (dW / 2) * c + fy * (dH / 2) * s,
                    fx * (dW / 2) * -s + fy * (dH / 2) * c);
        return;
    }

    // Edge handles: the opposite edge's midpoint is the anchor.
    const bool vertical = handle == 4 || handle == 5;
    const double sign = (handle == 5 || handle == 7) ? 1.0 : -1.0;
    const auto half = vertical ? oldH / 2 : oldW / 2;
    const auto axisX = vertical ? s : c, axisY = vertical ? c : -s;
    double du = 0, dv = 0;
    along ((double) center.x - sign * half * axisX, (double) center.y - sign * half * axisY, du, dv);

    const auto oldSize = vertical ? oldH : oldW;
    auto newSize = std::max (sign * (vertical ? dv : du), vertical ? minH : minW);

    // With the ratio flag the edge moves as far from the centre as its opposite. Height 100 about
    // y = 0 with handle 5 at y = 70 measures 120 from the anchor, so the height becomes 2 * 120 -
    // 100 = 140 and the centre stays; without the flag it becomes 120 and the centre moves down
    // 10.
    if (keepAspect)
        newSize = 2 * newSize - oldSize;
    else
        moveCenter (sign * ((newSize - oldSize) / 2) * axisX, sign * ((newSize - oldSize) / 2) * axisY);

    (vertical ? scale.y : scale.x) = (float) newSize;
}

float KvTransform::coverage (const KvPoint& point, bool soft) const
{
    const auto uv = mapFromQuadUndivided (point);
    const auto u = uv.x, v = uv.y;
    // Half-open, so the left and top edges belong to the quad and the right and bottom ones do
    // not.
    const float hard = (u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f) ? 1.0f : 0.0f;

    if (! soft)
        return hard;

    // Outside an edge, the distance in pixels along that axis; one pixel fades it out.
    const auto fade = [] (float t, float size)
    {
        if (t < 0.0f)  return std::min (-t * size, 1.0f);
        if (t > 1.0f)  return std::min ((t - 1.0f) * size, 1.0f);
        return 0.0f;
    };

    // Scale turns unit-square distance into pixels, so it must match the stored corners. With
    // width 100, u = -0.005 is half a pixel out and gives 0.5; beyond a corner the two axes
    // multiply.
    const auto r = (1.0f - fade (u, scale.x)) * (1.0f - fade (v, scale.y));
    return r < 1.0f ? r : hard;
}

bool KvTransform::containsPoint (const KvPoint& point) const
{
    return coverage (point, true) != 0.0f;
}

bool KvTransform::intersectsRect (const KvPixelRect& rect) const
{
    // Without this guard the missing rectangle (0, 0, 0, 0) would match a corner lying exactly at
    // the origin. The later tests still run for it.
    if (! isNullRect (rect))
    {
        for (const int index : { 0, 2, 1, 3 })
        {
            const auto& p = corners[index];

            if (p.x >= rect.left && p.x <= rect.right && p.y >= rect.top && p.y <= rect.bottom)
                return true;
        }
    }

    const KvPoint rectCorners[] { KvPoint::at (rect.left, rect.top), KvPoint::at (rect.left, rect.bottom),
                                  KvPoint::at (rect.right, rect.top), KvPoint::at (rect.right, rect.bottom) };

    // Covers a marquee lying within the quad, where no quad corner is inside it and no edges
    // cross.
    if (std::all_of (std::begin (rectCorners), std::end (rectCorners),
                     [this] (const KvPoint& p) { return coverage (p, true) != 0.0f; }))
        return true;

    const KvSegment rectEdges[] {
        { rectCorners[1], rectCorners[0] }, { rectCorners[1], rectCorners[3] },
        { rectCorners[3], rectCorners[2] }, { rectCorners[2], rectCorners[0] },
    };

    // Covers shapes that cross with no corner of either inside the other, such as a marquee from
    // (-100, -10) to (100, 10) over the square about (0, 0): the outlines meet only at x = -50 and
    // 50.
    std::vector<KvPoint> crossings;

    // The outline in drawing order: corner 0, 1, 3, 2 and back.
    static constexpr int outline[][2] { { 0, 1 }, { 1, 3 }, { 3, 2 }, { 2, 0 } };

    for (const auto& step : outline)
    {
        const KvSegment edge (corners[step[0]], corners[step[1]]);

        for (const auto& rectEdge : rectEdges)
        {
            KvPoint crossing;

            if (edge.intersect (rectEdge, crossing))
                crossings.push_back (crossing);
        }
    }

    if (crossings.empty())
        return false;

    // Every number of crossings counts, eight included (a rotated square over a similar one).
    KvPixelRect box { crossings[0].x, crossings[0].y, crossings[0].x, crossings[0].y };

    for (const auto& p : crossings)
    {
        box.left = std::min (box.left, p.x);
        box.top = std::min (box.top, p.y);
        box.right = std::max (box.right, p.x);
        box.bottom = std::max (box.bottom, p.y);
    }

    return ! isNullRect (box);
}
