/*
 * Builds G-code plans and streams them through VeltraLaserSerial::run into a simulated controller,
 * returning the finished update once the recorder has checked it. One object serves one run:
 * controller, recorder and log keep their state, so a second call would add a second finished
 * update and fail the recorder's check.
 */
#pragma once

#include "LaserDriverRecorder.h"
#include "LaserLinkLog.h"
#include "VirtualGrbl.h"

#include <string>
#include <vector>

/** A GRBL driver run against the virtual controller, with the traffic of its link logged. */
namespace GrblRunSupport
{
    inline const VeltraLaserFrame::Cancel never = [] { return false; };
    inline const std::string resetByte (1, '\x18');

    inline VeltraLaserFrame::Plan planOf (const std::vector<juce::String>& gcode, bool sheet = true, double estimate = 0.0)
    {
        VeltraLaserFrame::Plan plan;
        plan.width = plan.height = 10.0;
        plan.isSheet = sheet;
        plan.estimatedSeconds = estimate;
        for (const auto& line : gcode)
            plan.gcode << line << "\n";
        return plan;
    }

    inline std::vector<juce::String> moves (int count)
    {
        std::vector<juce::String> gcode;
        for (int i = 0; i < count; ++i)
            gcode.push_back ("G1 X" + juce::String (i % 100) + ".125 Y" + juce::String ((i * 7) % 100) + ".5 S400 F3000");
        return gcode;
    }

    struct GrblRun
    {
        VeltraLaserFrame::Update operator() (const VeltraLaserFrame::Plan& plan, const VeltraLaserFrame::Cancel& cancel = never,
                                             const VeltraLaserSerial::StreamTimes& streamTimes = {})
        {
            /* The log reads the controller's own clock at each crossing, so its times are
               simulated milliseconds. */
            VeltraLaserSerial::run (plan, cancel, recorder.callback(), log.wrap (grbl.link(), [this] { return grbl.clock; }),
                                    grbl.timing(), {}, {}, streamTimes);
            return recorder.finished();
        }

        /** What the driver wrote after the given text first appeared; empty when it never did. */
        std::string writtenAfter (const std::string& text) const
        {
            const auto at = grbl.written.find (text);
            return at == std::string::npos ? std::string() : grbl.written.substr (at + text.size());
        }

        VirtualGrbl grbl;
        LaserDriverRecorder recorder;
        LaserLinkLog log;
    };
}
