#pragma once

namespace VeltraLaserSerial
{
    /** How long a running job waits on a controller that neither answers nor moves before the
        user is asked whether to go on. The product uses these; tests shorten them. */
    struct StreamTimes
    {
        /** The least bound: a minute, or twice the longest planned line when that is longer. */
        double minimumStallMs = 60000.0;
    };
}
