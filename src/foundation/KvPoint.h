#pragma once

/** A point as the canvas, the tools and the document view exchange it: x and y, a
    weight w and three further components. Only x and y take part in the geometry; the
    others are carried unchanged by whatever copies the point. */
struct KvPoint
{
    float x = 0.0f, y = 0.0f;
    float w = 1.0f;
    float extra[3] = { 0.0f, 0.0f, 0.0f };

    /** A point at (x, y) with w = 1 and the further components 0. */
    static constexpr KvPoint at (float x, float y) noexcept
    {
        KvPoint p;
        p.x = x;
        p.y = y;
        return p;
    }
};
