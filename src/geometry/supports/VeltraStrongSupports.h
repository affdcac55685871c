#pragma once

#include "geometry/VeltraPieceJoining.h"
#include "geometry/VeltraSupportDispatch.h"
#include "geometry/VeltraSupportOptions.h"

#include <vector>

/**
    The supports of "Automatic - Strong" and "Automatic - Stronger": bars that hold every loose
    piece and also strengthen material that is so thin it would break.
*/
namespace VeltraSheetGeometry
{
    /**
        Solves the strong supports of a sheet's material. The result is cleared first and holds
        one join per bar; a join's pieceA and pieceB are the numbers of the regions it joins,
        not piece indices. An empty piece list returns at once.

        holding are the sheet's own bridges, guide the bridges of the sheets above, both in
        millimetres. scale is the sheet's scale.

        Throws std::runtime_error "Cancelled" when cancel answers yes, and "Unable to combine
        sheet paths." when a boolean operation fails.
    */
    void strongSupports (std::vector<SupportJoin>& result, const PathsD& material,
                         const std::vector<SupportSegment>& holding, const std::vector<SupportSegment>& guide,
                         const std::vector<PathsD>& pieces, const StrongOptions& options,
                         double bridgeWidth, double scale, const CancelCallback& cancel);
}
