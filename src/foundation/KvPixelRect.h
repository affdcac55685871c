#pragma once

/** A rectangle of pixels: right and bottom are the last column and row inside. */
struct KvPixelRect
{
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;

    /** The rectangle of a whole image of the given size. */
    static KvPixelRect wholeImage (int width, int height) noexcept
    {
        return { 0.0f, 0.0f, (float) (width - 1), (float) (height - 1) };
    }
};
