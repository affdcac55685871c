#pragma once

/** One opening cut into a text sheet; position and size are fractions of the sheet. */
struct VeltraSheetOpening
{
    bool ellipse = false;
    float x = 0.0f, y = 0.0f;
    float w = 0.0f, h = 0.0f;   // never negative
};
