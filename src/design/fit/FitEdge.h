#pragma once

/** A candidate join of two items of the preset fit, by profile index (first < second). */
struct FitEdge
{
    float score = 0.0f;
    int first = 0, second = 0;
};
