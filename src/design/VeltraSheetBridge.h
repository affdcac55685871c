#pragma once

/** One bridge across a gap of the sheet: hand-drawn, fixed, or placed by the support solver.
    The ends are fractions of the sheet's width and height, so a bridge stays put when the sheet
    is resized. */
struct VeltraSheetBridge
{
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    bool automatic = false;
    float width = 1.0f;     // multiple of the sheet's bridge width, 0.1..1

    bool operator== (const VeltraSheetBridge& other) const noexcept
    {
        return x1 == other.x1 && y1 == other.y1 && x2 == other.x2 && y2 == other.y2
            && automatic == other.automatic && width == other.width;
    }

    bool operator!= (const VeltraSheetBridge& other) const noexcept   { return ! operator== (other); }
};
