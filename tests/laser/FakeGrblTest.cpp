// The fake controller stands in for real hardware in the driver tests and benchmarks, so its
// own behaviour is pinned here through the real serial port.

#include "laser/fakes/FakeGrbl.h"
#include "laser/serial/VeltraLaserSerialPort.h"

#include <gtest/gtest.h>

namespace
{
const VeltraLaserFrame::Cancel never = [] { return false; };
double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

// A report asked for straight after an event shows the state the event began, unless the
// machine was so slow that the state's time had run out by the time the report came.
bool showsUnlessOver (const juce::String& report, const juce::String& state, double since, double forMs)
{
    return report.startsWith (state) || nowMs() - since >= forMs;
}

struct Connected
{
    explicit Connected (FakeGrbl::Options options = FakeGrbl::Options()) : grbl (options)
    {
        juce::String error;
        opened = port.open (grbl.devicePath(), error);
    }

    // Sends the text and collects what comes back until it holds the expected text, or the
    // wait is over: generous by default, as a loaded machine may answer late.
    juce::String exchange (const juce::String& text, const juce::String& expected, int waitMs = 20000)
    {
        if (text.isNotEmpty())
            port.write (text);
        juce::String received;
        const double start = nowMs();
        while (! received.contains (expected) && nowMs() - start < waitMs)
            if (! port.read (received, 20, never))
                break;
        return received;
    }

    FakeGrbl grbl;
    VeltraLaserSerial::Port port;
    bool opened = false;
};

TEST (FakeGrbl, AnswersLinesStatusAndIdentity)
{
    Connected c;
    ASSERT_TRUE (c.opened);
    EXPECT_EQ (c.exchange ("?", ">"), "<Idle|MPos:0.000,0.000,0.000|FS:0,0|Ov:100,100,100>\r\n");
    EXPECT_EQ (c.exchange ("$I\n", "ok"), "[VER:1.1h.20190825:]\r\n[OPT:V,15,128]\r\nok\r\n");
    EXPECT_EQ (c.exchange ("G21 G90 ; units\n", "ok"), "ok\r\n");
    EXPECT_EQ (c.exchange ("G0 X1.5 Y-0.25\n", "\n"), "ok\r\n");
    EXPECT_EQ (c.exchange ("G0 X1.5.2\n", "\n"), "error:1\r\n");
    EXPECT_EQ (c.exchange ("G5\n", "\n"), "error:20\r\n");
    EXPECT_EQ (c.exchange ("X\n", "\n"), "error:2\r\n");
    EXPECT_EQ (c.exchange ("G1 X1\n", "\n"), "error:22\r\n");
    EXPECT_EQ (c.grbl.comments(), std::vector<std::string> { "G21 G90 ; units" });
    EXPECT_EQ (c.grbl.realtimeBytes(), "?");
}

TEST (FakeGrbl, ReportsItsOutputsAsGrblDoes)
{
    // Laser mode off ($32=0, as shipped): M4 burns at its power even standing still.
    Connected c;
    ASSERT_TRUE (c.opened);
    EXPECT_EQ (c.exchange ("?", ">"), "<Idle|MPos:0.000,0.000,0.000|FS:0,0|Ov:100,100,100>\r\n");
    EXPECT_EQ (c.exchange ("?", ">"), "<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n") << "the outputs every tenth report";
    c.exchange ("M4 S128\n", "ok");
    c.exchange ("M8\n", "ok");
    EXPECT_EQ (c.exchange ("?", ">"), "<Idle|MPos:0.000,0.000,0.000|FS:0,128|Ov:100,100,100|A:CF>\r\n")
        << "a change is reported at once";
    EXPECT_EQ (c.grbl.spindleWord(), "M4");
    EXPECT_EQ (c.grbl.coolantWord(), "M8");
    c.exchange ("M5\n", "ok");
    c.exchange ("M9\n", "ok");
    EXPECT_EQ (c.exchange ("?", ">"), "<Idle|MPos:0.000,0.000,0.000|FS:0,0|Ov:100,100,100>\r\n");
    EXPECT_EQ (c.grbl.spindleWord(), "M5");
    EXPECT_EQ (c.grbl.coolantWord(), "M9");
}

TEST (FakeGrbl, BurnsAtThePowerScaledByActualOverProgrammedFeedInLaserMode)
{
    // $110 caps X at 500 mm/min: programmed at 600, M4 burns at 5/6 of S.
    FakeGrbl::Options options;
    options.speedFactor = 1.0;
    options.settings[32] = "1";
    options.settings[110] = "500";
    Connected c (options);
    ASSERT_TRUE (c.opened);
    c.exchange ("M4 S0\n", "ok");
    c.exchange ("G1 X100 S128 F600\n", "ok");   // 12 s of motion
    const auto running = c.exchange ("?", ">");
    EXPECT_NE (running.indexOf ("|FS:500,107"), -1) << running;
    EXPECT_EQ (c.grbl.burningPowersReported(), std::vector<int> { 107 });
    c.exchange ("\x18", "]\r\n");
    EXPECT_EQ (c.grbl.spindleWord(), "M5") << "a reset switches the laser off";
}

TEST (FakeGrbl, RunsHoldsResumesAndAlarmsOnAResetInMotion)
{
    FakeGrbl::Options options;
    options.speedFactor = 1.0;
    Connected c (options);
    ASSERT_TRUE (c.opened);
    EXPECT_EQ (c.exchange ("G1 X100 F600\n", "ok"), "ok\r\n");   // 10 s of motion
    EXPECT_TRUE (c.exchange ("?", ">").startsWith ("<Run|"));
    EXPECT_TRUE (c.exchange ("!?", ">").startsWith ("<Hold:1|"));
    juce::Thread::sleep (80);
    EXPECT_TRUE (c.exchange ("?", ">").startsWith ("<Hold:0|"));
    EXPECT_TRUE (c.exchange ("~?", ">").startsWith ("<Run|"));
    const auto reset = c.exchange ("\x18", "unlock]");
    EXPECT_TRUE (reset.startsWith ("ALARM:3\r\n\r\nGrbl 1.1h ['$' for help]\r\n")) << reset;
    EXPECT_TRUE (c.exchange ("?", ">").startsWith ("<Alarm|"));
    EXPECT_EQ (c.exchange ("G0 X1\n", "\n"), "error:9\r\n");
    EXPECT_TRUE (c.exchange ("$X\n", "ok").endsWith ("ok\r\n"));
    EXPECT_TRUE (c.exchange ("?", ">").startsWith ("<Idle|"));
}

TEST (FakeGrbl, FinishesBlocksByDistanceOverFeed)
{
    FakeGrbl::Options options;
    options.speedFactor = 0.1;   // 1 s of motion takes 100 ms
    Connected c (options);
    ASSERT_TRUE (c.opened);
    const double sent = nowMs();
    c.exchange ("G1 X10 F600\n", "ok");
    const auto report = c.exchange ("?", ">");
    EXPECT_TRUE (showsUnlessOver (report, "<Run|", sent, 100.0)) << report;
    juce::Thread::sleep (150);
    EXPECT_EQ (c.exchange ("?", ">"), "<Idle|MPos:10.000,0.000,0.000|FS:0,0>\r\n");
    EXPECT_EQ (c.grbl.blocksExecuted(), 1);
}

TEST (FakeGrbl, OverflowsItsReceiveBufferWhenFlooded)
{
    FakeGrbl::Options options;
    options.speedFactor = 1000.0;   // the planner fills and stays full
    Connected c (options);
    ASSERT_TRUE (c.opened);
    juce::String flood;
    for (int i = 0; i < 40; ++i)
        flood << "G1 X" << (i + 1) << " F100\n";
    ASSERT_TRUE (c.port.write (flood));
    // A status request follows the flood down the wire: once it is answered, all has arrived.
    ASSERT_TRUE (c.exchange ("?", ">").contains (">")) << "no status report after the flood";
    EXPECT_GT (c.grbl.overflowedBytes(), 0);
    EXPECT_GT (c.grbl.peakUnacknowledgedBytes(), FakeGrbl::receiveBufferBytes);
    EXPECT_EQ (c.grbl.gcodeLinesAccepted(), FakeGrbl::plannerBlocks);
}

TEST (FakeGrbl, PlantedFaultsHappen)
{
    FakeGrbl::Options options;
    options.faults.errorAtLine = 2;
    options.faults.dropOkEvery = 3;
    options.faults.alarmAtLine = 5;
    Connected c (options);
    ASSERT_TRUE (c.opened);
    EXPECT_EQ (c.exchange ("G0 X1\n", "\n"), "ok\r\n");
    EXPECT_EQ (c.exchange ("G0 X2\n", "\n"), "error:20\r\n");
    EXPECT_EQ (c.exchange ("G0 X3\n", "\n"), "ok\r\n");
    EXPECT_EQ (c.exchange ("G0 X4\n", "\n", 200), "");    // the third "ok" is lost
    EXPECT_EQ (c.exchange ("G0 X5\n", "ALARM:1"), "ok\r\nALARM:1\r\n");

    FakeGrbl::Options door;
    door.faults.startState = FakeGrbl::StartState::door;
    door.faults.silentIdentity = true;
    door.faults.hangUpAfterLine = 1;
    Connected d (door);
    ASSERT_TRUE (d.opened);
    EXPECT_TRUE (d.exchange ("?", ">").startsWith ("<Door:0|"));
    EXPECT_EQ (d.exchange ("$I\n", "\n", 300), "");
    d.port.write ("G0 X1\n");
    juce::String rest;
    const double start = nowMs();
    bool alive = true;
    while (alive && nowMs() - start < 20000)
        alive = d.port.read (rest, 20, never);
    EXPECT_FALSE (alive);
}
}

namespace
{
TEST (FakeGrbl, RestartsHoldsAndFallsSilentMidJob)
{
    FakeGrbl::Options options;
    options.faults.bannerAtLine = 1;
    options.faults.holdAtLine = 2;
    options.faults.holdForMs = 150;
    options.faults.silentAfterLine = 3;
    options.speedFactor = 1000.0;   // the move after the hold runs for 20 s
    Connected c (options);
    ASSERT_TRUE (c.opened);
    EXPECT_EQ (c.exchange ("G0 X1\n", "help]\r\n"), "ok\r\n\r\nGrbl 1.1h ['$' for help]\r\n");
    const double sent = nowMs();
    c.exchange ("G0 X2\n", "ok");
    const auto report = c.exchange ("?", ">");
    EXPECT_TRUE (showsUnlessOver (report, "<Hold:", sent, options.faults.holdForMs)) << report;
    juce::Thread::sleep (200);
    EXPECT_TRUE (c.exchange ("?", ">").startsWith ("<Run|"));
    EXPECT_EQ (c.exchange ("G0 X3\n", "ok"), "ok\r\n");
    EXPECT_EQ (c.exchange ("?$I\n", ">", 300), "");
    EXPECT_EQ (c.grbl.receivedLines().back(), "G0 X3");
}
}
