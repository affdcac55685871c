#pragma once

#include <limits>
#include <vector>

/** Index of the centre nearest to a colour under the given distance; ties go to the lower index. */
template <typename Colour, typename Distance>
int nearestCentre (const Colour& colour, const std::vector<Colour>& centres, Distance&& distance)
{
    int best = 0;
    auto bestDistance = std::numeric_limits<decltype (distance (colour, colour))>::max();

    for (int i = 0; i < (int) centres.size(); ++i)
    {
        auto d = distance (colour, centres[(size_t) i]);

        if (d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }

    return best;
}
