/*
 * Compares settings by value through tuples of references, so equality covers just the fields
 * listed in the two helpers; a new field must be added there or operator== ignores it.
 */
#include "laser/LaserSheetSettings.h"

#include <tuple>

namespace
{
    auto fields (const LaserOperationSettings& o)
    {
        return std::tie (o.item, o.mode, o.enabled, o.engraveOnly, o.allArtwork, o.speed, o.power, o.passes, o.interval);
    }

    auto fields (const LaserSheetSettings& s)
    {
        return std::tie (s.id, s.scalePercent, s.enabled, s.simple, s.engraveWithCut, s.autoScale, s.operations);
    }
}

bool LaserOperationSettings::operator== (const LaserOperationSettings& other) const
{
    return fields (*this) == fields (other);
}

bool LaserSheetSettings::operator== (const LaserSheetSettings& other) const
{
    return fields (*this) == fields (other);
}
