#pragma once

namespace VeltraLaserSerial
{
    /** How long the opening handshake with a GRBL controller waits. The product uses these;
        tests shorten them. */
    struct HandshakeTimes
    {
        /** Most boards reset when the port opens and print their banner 1-2 s later; what is
            sent before that is lost in the boot loader. */
        int bannerWaitMs = 2500;
        /** For the answer to "$I". */
        int identityMs = 2200;
        /** For the whole "$$" listing. */
        int settingsMs = 2000;
    };
}
