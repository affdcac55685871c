#include "geometry/VeltraSheetGeometry.h"

#include <algorithm>
#include <cmath>

namespace VeltraSheetGeometry
{
namespace
{
    using PolyNodeD = VeltraPolygonClipper::PolyNodeD;

    /**
        Depth-first, so a piece comes before the islands inside its holes. The level
        (the node's number of ancestors) is carried down rather than counted again
        at every node, which keeps deep nests linear.
    */
    void collectPieces (const PolyNodeD& node, int level, std::vector<PathsD>& result)
    {
        if (! node.polygon().empty() && level % 2 == 1)
        {
            // Every child of an outer outline is one of its holes.
            PathsD piece { node.polygon() };

            for (size_t i = 0; i < node.childCount(); ++i)
                piece.push_back (node.child (i).polygon());

            result.push_back (std::move (piece));
        }

        for (size_t i = 0; i < node.childCount(); ++i)
            collectPieces (node.child (i), level + 1, result);
    }
}

std::vector<PathsD> components (const PathsD& polygons)
{
    VeltraPolygonClipper::PolyTreeD tree;

    // A union that fails leaves the tree empty, and so no pieces.
    VeltraPolygonClipper::execute (ClipType::Union, polygons, {}, FillRule::NonZero, tree);

    return piecesOf (tree);
}

std::vector<PathsD> piecesOf (const VeltraPolygonClipper::PolyTreeD& tree)
{
    std::vector<PathsD> result;
    collectPieces (tree, tree.level(), result);

    std::sort (result.begin(), result.end(), [] (const PathsD& a, const PathsD& b)
    {
        return std::abs (area (a.front())) > std::abs (area (b.front()));
    });

    return result;
}

std::vector<juce::Path> pieces (const juce::Path& path)
{
    std::vector<juce::Path> result;

    for (const auto& piece : components (normalize (path)))
        result.push_back (toPath (piece));

    return result;
}

int pieceCount (const juce::Path& path)
{
    return (int) components (normalize (path)).size();
}
}
