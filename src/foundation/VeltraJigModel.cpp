#include "foundation/VeltraJigModel.h"

#include <array>

namespace VeltraJigModel
{
namespace
{
    struct Vertex { float x, y, z; };

    // The jig as cells of one grid: every face between a solid cell and an empty one becomes
    // two facets whose corners are grid points, so neighbouring facets always share whole
    // edges and the surface closes without seams.
    const std::array<double, 4> gridX { 0.0, armWidthMM - stepMM, armWidthMM, sizeMM };
    const std::array<double, 4>& gridY = gridX;
    const std::array<double, 3> gridZ { 0.0, heightMM - stepMM, heightMM };

    bool solid (int i, int j, int k)
    {
        if (i < 0 || j < 0 || k < 0 || i > 2 || j > 2 || k > 1)
            return false;

        // Columns 0 and 1 hold the arms' inner edge; the step layer leaves column 1 open.
        const auto inArm = [k] (int column) { return column == 0 || (column == 1 && k == 0); };
        return inArm (i) || inArm (j);
    }

    void writeFacet (juce::MemoryOutputStream& out, Vertex normal, Vertex a, Vertex b, Vertex c)
    {
        for (const auto& v : { normal, a, b, c })
        {
            out.writeFloat (v.x);
            out.writeFloat (v.y);
            out.writeFloat (v.z);
        }

        out.writeShort (0);
    }
}

juce::MemoryBlock stlBytes()
{
    juce::MemoryOutputStream facets;
    int count = 0;

    const auto point = [] (int i, int j, int k) { return Vertex { (float) gridX[(size_t) i], (float) gridY[(size_t) j], (float) gridZ[(size_t) k] }; };

    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 2; ++k)
            {
                if (! solid (i, j, k))
                    continue;

                // Each face of the cell that meets empty space, its corners counter-clockwise
                // seen from outside.
                struct Face { int di, dj, dk; Vertex normal; std::array<std::array<int, 3>, 4> corners; };
                const Face faces[] = {
                    { -1, 0, 0, { -1, 0, 0 }, {{ { 0, 0, 0 }, { 0, 0, 1 }, { 0, 1, 1 }, { 0, 1, 0 } }} },
                    {  1, 0, 0, {  1, 0, 0 }, {{ { 1, 0, 0 }, { 1, 1, 0 }, { 1, 1, 1 }, { 1, 0, 1 } }} },
                    { 0, -1, 0, { 0, -1, 0 }, {{ { 0, 0, 0 }, { 1, 0, 0 }, { 1, 0, 1 }, { 0, 0, 1 } }} },
                    { 0,  1, 0, { 0,  1, 0 }, {{ { 0, 1, 0 }, { 0, 1, 1 }, { 1, 1, 1 }, { 1, 1, 0 } }} },
                    { 0, 0, -1, { 0, 0, -1 }, {{ { 0, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 }, { 1, 0, 0 } }} },
                    { 0, 0,  1, { 0, 0,  1 }, {{ { 0, 0, 1 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 1, 1 } }} },
                };

                for (const auto& face : faces)
                {
                    if (solid (i + face.di, j + face.dj, k + face.dk))
                        continue;

                    Vertex v[4];
                    for (size_t c = 0; c < 4; ++c)
                        v[c] = point (i + face.corners[c][0], j + face.corners[c][1], k + face.corners[c][2]);

                    writeFacet (facets, face.normal, v[0], v[1], v[2]);
                    writeFacet (facets, face.normal, v[0], v[2], v[3]);
                    count += 2;
                }
            }

    juce::MemoryOutputStream out;
    for (int i = 0; i < 80; ++i)
        out.writeByte (0);

    out.writeInt (count);
    out.write (facets.getData(), facets.getDataSize());
    return out.getMemoryBlock();
}
}
