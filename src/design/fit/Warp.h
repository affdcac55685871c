#pragma once

#include <vector>

/**
    The smooth edge-preserving map of the spare axis: its density is the fit scale k at the
    card's centre and in a band at either edge, so shapes there keep their physical size, and
    rises in a ring between them, which takes up all the extra length. Tabulated once, so a
    lookup allocates nothing. Immutable.
*/
class Warp
{
public:
    static constexpr int tableSteps = 2048;

    /** The warp of scale k (0..1] with an edge band of the given width (a fraction of the
        half-extent, clamped to 0.08..0.5). */
    Warp (float scale, float bandWidth);

    float map (float x) const noexcept;
    float slope (float x) const noexcept;

    /** The density profile w(t) over the distance t from the centre (1 at the card edge). */
    float profile (float t) const noexcept;

    const float scale;
    const float band;
    const float gain;
    const std::vector<float> table;     // tableSteps + 1 entries, 0 to 1

private:
    float computeGain() const noexcept;
    std::vector<float> computeTable() const;
};
