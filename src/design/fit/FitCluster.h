#pragma once

#include "design/fit/AxisMap.h"

#include <vector>

/** Items that the preset fit spreads with one map. */
struct FitCluster
{
    std::vector<int> members;   // profile indices
    bool stretch = false;       // a band item standing alone
    AxisMap map;
};
