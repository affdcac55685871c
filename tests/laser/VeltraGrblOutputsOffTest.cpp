// The end of a job and the stop on a virtual GRBL board: the laser and the air assist are
// confirmed off by a status report read after the end lines were answered, sent again one at a
// time and followed by a reset when a report does not say so, and whatever stayed unconfirmed
// is named.

#include "GrblRunSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using namespace VeltraLaserSerial;
using namespace GrblRunSupport;

/** A status report's outputs as GRBL 1.1 writes them beside its override values. */
std::string named (const std::string& on)
{
    return "|FS:0,0|Ov:100,100,100" + (on.empty() ? std::string() : "|A:" + on);
}

/** The laser (S, C) and air assist (F, M) of a virtual board, switched by the lines that
    reach it; lines named in `lose` are lost on the link (no answer, no effect) that many times. */
struct BoardOutputs
{
    std::string on;
    bool obeysLines = true;
    std::map<std::string, int> lose;

    void attach (VirtualGrbl& grbl)
    {
        grbl.outputs = named (on);
        grbl.onLine = [this, &grbl] (int n)
        {
            const auto& line = grbl.lines[(size_t) n - 1];
            if (auto found = lose.find (line); found != lose.end() && found->second > 0)
            {
                --found->second;
                return std::vector<std::string>();
            }
            if (obeysLines)
                apply (line);
            grbl.outputs = named (on);
            return std::vector<std::string> { "ok" };
        };
    }

    void apply (const std::string& line)
    {
        auto drop = [this] (const char* letters)
        {
            for (const char* c = letters; *c != 0; ++c)
                on.erase (std::remove (on.begin(), on.end(), *c), on.end());
        };
        auto add = [this] (char c) { if (on.find (c) == std::string::npos) on += c; };
        if (line == "M5") drop ("SC");
        if (line == "M9") drop ("FM");
        if (line.rfind ("M3", 0) == 0) { drop ("C"); add ('S'); }
        if (line.rfind ("M4", 0) == 0) { drop ("S"); add ('C'); }
        if (line == "M7") add ('M');
        if (line == "M8") add ('F');
    }
};

/** True when the last write of `second` on its own came after a write of `first` on its own and
    an answer to it. */
bool answeredBetween (const LaserLinkLog& log, const std::string& first, const std::string& second)
{
    const auto& pieces = log.pieces;
    auto at = pieces.size();
    while (at > 0 && ! (pieces[at - 1].fromHost && pieces[at - 1].bytes == second))
        --at;
    bool answered = false;
    for (; at > 1; --at)
    {
        const auto& piece = pieces[at - 2];
        if (! piece.fromHost && piece.bytes.find ("ok") != std::string::npos)
            answered = true;
        if (piece.fromHost && piece.bytes != "?")
            return answered && piece.bytes == first;
    }
    return false;
}

const std::vector<juce::String> job { "G21", "M8", "M4 S0", "G1 X1 Y1 S128 F600", "G1 X2 Y1 S128 F600", "M5", "M9" };

juce::String endMessage (bool laserOff, bool airOff)
{
    return laserOff && airOff ? juce::String ("Sheet finished. Device is idle.")
                              : "Sheet finished. " + outputsNotConfirmedOff (laserOff, airOff);
}

//==============================================================================
TEST (VeltraGrblOutputsOff, NamesWhatCouldNotBeConfirmedOff)
{
    EXPECT_EQ (outputsNotConfirmedOff (true, true), juce::String());
    EXPECT_EQ (outputsNotConfirmedOff (false, true), laserNotConfirmedOff);
    EXPECT_EQ (outputsNotConfirmedOff (true, false),
               "The air assist could not be confirmed off. Use the device's Stop control; you can retry Stop here.");
    EXPECT_EQ (outputsNotConfirmedOff (false, false), "The laser and the air assist could not be confirmed off. "
                                                      "Use the device's Stop control; you can retry Stop here.");
}

TEST (VeltraGrblOutputsOff, AnOutputReportedOnAfterTheEndIsSwitchedOffOrNamed)
{
    // The job's own end lines do not take (the board reports them on afterwards); M5 and M9
    // go again, one at a time; a board that still reports them on is reset.
    enum Takes { lines, onlyReset, nothing };
    struct Case { const char* on; Takes takes; bool laserOff, airOff; };
    const Case cases[] = {
        { "F", lines, true, true }, { "M", lines, true, true }, { "S", lines, true, true }, { "C", lines, true, true },
        { "CFM", lines, true, true },
        { "F", onlyReset, true, true }, { "M", onlyReset, true, true }, { "S", onlyReset, true, true },
        { "C", onlyReset, true, true },
        { "F", nothing, true, false }, { "M", nothing, true, false }, { "S", nothing, false, true },
        { "C", nothing, false, true }, { "SF", nothing, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.on) + (c.takes == lines ? " takes the lines" : c.takes == onlyReset ? " takes a reset" : " stuck"));
        GrblRun run;
        BoardOutputs board;
        board.on = c.on;
        board.obeysLines = false;
        board.attach (run.grbl);
        // Once the job is over the board obeys (or not) what the driver sends.
        auto& grbl = run.grbl;
        grbl.onTake = [&] (const std::string&) { board.obeysLines = c.takes == lines && grbl.lines.size() > job.size(); };
        grbl.outputsAfterReset = named (c.takes == nothing ? c.on : "");

        const auto result = run (planOf (job));
        EXPECT_EQ (result.message, endMessage (c.laserOff, c.airOff));
        EXPECT_EQ (result.stopUnconfirmed, ! (c.laserOff && c.airOff));
        ASSERT_GE (grbl.lines.size(), job.size() + 2);
        EXPECT_EQ (grbl.lines[job.size()], "M5");
        EXPECT_EQ (grbl.lines[job.size() + 1], "M9");
        EXPECT_TRUE (answeredBetween (run.log, "M5\n", "M9\n")) << run.log.text();
        EXPECT_EQ (grbl.written.find (resetByte) != std::string::npos, c.takes != lines);
    }
}

TEST (VeltraGrblOutputsOff, EndLinesLostOnTheLinkAreSentAgainOneByOne)
{
    // An "ok" is never taken for two lines: with M9 lost, M5's answer does not confirm it.
    // An M5 that goes unanswered again is not followed by M9: the reset comes instead.
    struct Case { const char* name; std::map<std::string, int> lose; int unconfirmed; bool reset, m9Again; };
    const Case cases[] = {
        { "only M9 lost", { { "M9", 1 } }, 1, false, true },
        { "only M9 lost, twice", { { "M9", 2 } }, 1, true, true },
        { "only M5 lost", { { "M5", 1 } }, 1, false, true },
        { "only M5 lost, twice", { { "M5", 2 } }, 1, true, false },
        { "both lost", { { "M5", 1 }, { "M9", 1 } }, 2, false, true },
        { "both lost, twice", { { "M5", 2 }, { "M9", 2 } }, 2, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GrblRun run;
        BoardOutputs board;
        board.lose = c.lose;
        board.attach (run.grbl);
        run.grbl.outputsAfterReset = named ("");

        const auto result = run (planOf (job));
        EXPECT_EQ (result.message, "Sheet ended, but " + juce::String (c.unconfirmed)
                                       + (c.unconfirmed == 1 ? " line was" : " lines were")
                                       + " never confirmed by the device - the USB link may have lost data. Check the "
                                         "work before removing the material. The laser and the air assist are off.");
        EXPECT_FALSE (result.stopUnconfirmed);
        const bool reset = run.grbl.written.find (resetByte) != std::string::npos;
        EXPECT_EQ (reset, c.reset);
        // What the board holds at the end: nothing on.
        EXPECT_TRUE (board.on.empty() || reset) << board.on;
        EXPECT_LE (run.log.peakInFlight(), controllerBufferBytes);
        EXPECT_FALSE (run.writtenAfter ("$G\n").empty()) << "the lost lines were found out by a probe";
        const auto again = run.writtenAfter ("$G\n");
        EXPECT_NE (again.find ("M5\n"), std::string::npos);
        EXPECT_EQ (again.find ("M9\n") != std::string::npos, c.m9Again);
        if (c.m9Again)
            EXPECT_TRUE (answeredBetween (run.log, "M5\n", "M9\n")) << "sent together: " << run.log.text();
    }
}

TEST (VeltraGrblOutputsOff, ABoardThatNamesNoOutputsIsConfirmedOffOnlyByItsResetBanner)
{
    // GRBL builds without the accessory field (and older firmware) never name the outputs:
    // only a reset, shown by its banner, switches them off for certain.
    struct Case { const char* name; std::string afterReset; bool banner; bool laserOff, airOff; };
    const Case cases[] = {
        { "resets with its banner", "|FS:0,0", true, true, true },
        { "reset without a banner", "|FS:0,0", false, false, false },
        { "no banner, power 0", "|FS:0,0|WCO:0,0,0", false, false, false },
        { "banner but burning", "|FS:0,255", true, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GrblRun run;
        run.grbl.outputs = "|FS:0,0";
        run.grbl.outputsAfterReset = c.afterReset;
        run.grbl.bannerAfterReset = c.banner;
        const auto result = run (planOf (job));
        EXPECT_EQ (result.message, endMessage (c.laserOff, c.airOff));
        EXPECT_EQ (result.stopUnconfirmed, ! (c.laserOff && c.airOff));
        EXPECT_NE (run.grbl.written.find (resetByte), std::string::npos) << "nothing else can confirm them";

        VirtualGrbl stopped;
        stopped.outputs = "|FS:0,0";
        stopped.outputsAfterReset = c.afterReset;
        stopped.bannerAfterReset = c.banner;
        const auto stop = VeltraLaserSerial::stop (stopped.link(), true, stopped.timing());
        EXPECT_EQ (stop.message, c.laserOff && c.airOff ? juce::String ("Sheet stopped. Device is idle.")
                                                        : outputsNotConfirmedOff (c.laserOff, c.airOff));
        EXPECT_EQ (stop.stopUnconfirmed, ! (c.laserOff && c.airOff));
    }
}

TEST (VeltraGrblOutputsOff, AStopSwitchesOffAnOutputTheResetLeftOn)
{
    enum Takes { lines, nothing };
    struct Case { const char* on; Takes takes; const char* state; juce::String message; int resets; };
    const Case cases[] = {
        { "F", lines, "Idle", "Frame stopped. Device is idle.", 1 },
        { "S", lines, "Idle", "Frame stopped. Device is idle.", 1 },
        { "F", nothing, "Idle", outputsNotConfirmedOff (true, false), 2 },
        { "CM", nothing, "Idle", outputsNotConfirmedOff (false, false), 2 },
        // In alarm GRBL refuses lines: only the reset is tried again.
        { "F", nothing, "Alarm", outputsNotConfirmedOff (true, false), 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.on) + " " + c.state);
        VirtualGrbl grbl;
        BoardOutputs board;
        board.on = c.on;
        board.obeysLines = c.takes == lines;
        board.attach (grbl);
        grbl.afterReset = c.state;
        grbl.outputsAfterReset = named (c.on);
        if (c.state == std::string ("Alarm"))
            grbl.onLine = [] (int) { return std::vector<std::string> { "error:9" }; };
        LaserLinkLog log;
        const auto result = stop (log.wrap (grbl.link(), [&grbl] { return grbl.clock; }), false, grbl.timing());
        EXPECT_EQ (result.message, c.message);
        EXPECT_EQ (result.stopUnconfirmed, c.message != "Frame stopped. Device is idle.");
        EXPECT_EQ ((int) std::count (grbl.written.begin(), grbl.written.end(), '\x18'), c.resets);
        if (c.state == std::string ("Idle"))
            EXPECT_TRUE (answeredBetween (log, "M5\n", "M9\n")) << log.text();
        else
            EXPECT_EQ (grbl.written.find ("M5"), std::string::npos);
    }
}
}
