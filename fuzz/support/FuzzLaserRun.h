#pragma once

#include "laser/VeltraLaserFrame.h"
#include "laser/transport/VeltraLaserRequest.h"

#include <algorithm>

/** What the laser flow targets share: simulated time, so that waits and time limits cost
    nothing, and a small valid plan. */
struct FuzzLaserRun
{
    double clock = 0.0;

    VeltraLaserFrame::Timing timing()
    {
        VeltraLaserFrame::Timing simulated;
        simulated.now = [this] { return clock; };
        simulated.wait = [this] (int milliseconds) { clock += std::max (1, milliseconds); };
        return simulated;
    }

    /** Cancels a simulated minute in. */
    VeltraLaserFrame::Cancel cancel()    { return [this] { return clock > 60000.0; }; }

    static VeltraLaserFrame::Plan plan (bool isSheet)
    {
        VeltraLaserFrame::Plan plan;
        plan.x = plan.y = 10.0;
        plan.width = plan.height = 40.0;
        plan.isSheet = isSheet;
        plan.gcode = "G90\nG0 X10 Y10\nM4 S0\nG1 X50 F3000\nG1 Y50\nG1 X10\nG1 Y10\nM5\n";
        return plan;
    }
};
