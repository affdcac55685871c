#pragma once

#include "laser/serial/VeltraLaserSerialDriver.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

/** A GRBL controller in virtual time, reached through a driver link: replies become readable
    at their virtual moment, and a read with nothing to deliver moves the clock on by its time
    limit. So the driver's long windows (24 hours, 10 seconds of silence) pass at once. */
struct VirtualGrbl
{
    // The controller.
    double lineMs = 2.0;                 // each G-code line takes this long before its answer
    std::function<double (int)> lineMsOf; // or this long for the n-th line (from 1)
    /** 0: a line is answered once done. Otherwise a line is answered as it enters a planner of
        this many moves, as GRBL does, and a line of no duration takes no place in it. */
    int plannerBlocks = 0;
    /** Lines answered only once the planner has emptied (GRBL's spindle and coolant changes). */
    std::function<bool (const std::string&)> syncs;
    /** After this many G-code lines it neither answers nor moves, still reporting Run; a
        soft reset ends it. 0: never. */
    int stallAfterLine = 0;
    double replyMs = 1.0;                // delay of identity and status replies
    double identityAfterMs = -1.0;       // identity reply delay when >= 0; replyMs otherwise
    bool silentIdentity = false;
    /** When the start-up banner comes (the board reset as the port opened); -1: never. */
    double bannerAtMs = 0.0;
    /** The "$$" listing, answered with "ok"; "error:9" instead when refuseSettings is set. */
    std::vector<std::string> settings { "$30=1000", "$31=0", "$32=1", "$110=500.000", "$111=500.000",
                                        "$120=10.000", "$121=10.000", "$130=200.000", "$131=200.000" };
    bool refuseSettings = false;
    std::string state = "Idle";          // reported while no line is being worked on
    std::string afterReset = "Idle";     // state after a soft reset; empty: falls silent
    bool answersStatus = true;
    /** What status reports say of the outputs, after the position. */
    std::string outputs = "|FS:0,0|Ov:100,100,100";
    /** Whether a soft reset prints the start-up banner. */
    bool bannerAfterReset = true;
    /** The outputs once a soft reset switched them off. */
    std::string outputsAfterReset = "|FS:0,0|Ov:100,100,100";
    /** Sees every G-code line as it arrives. */
    std::function<void (const std::string&)> onTake;
    /** Answers to the n-th G-code line (from 1) instead of "ok"; an empty list answers nothing. */
    std::function<std::vector<std::string> (int)> onLine;
    /** Overrides the reported state word at a moment (empty keeps the default). */
    std::function<std::string (double)> stateAt;

    // The link's health.
    std::function<bool (const juce::String&)> writeFails;
    std::function<bool (double)> readFailsAt;

    // What happened.
    double clock = 0.0;
    std::string written;
    std::vector<std::string> lines;
    std::vector<int> readLimits;
    std::vector<int> heldBeforeLine;     // bytes the controller held when each line arrived
    int peakHeld = 0;
    int statusRequests = 0;
    /** When each move ran: start and end. */
    std::vector<std::pair<double, double>> runs;

    /** Milliseconds of moves done by the moment. */
    double workDoneAt (double moment) const
    {
        double done = 0.0;
        for (const auto& [from, to] : runs)
            done += std::max (0.0, std::min (moment, to) - from);
        return done;
    }

    void emitAt (double at, const std::string& text)  { outgoing.emplace (at, text); }

    VeltraLaserSerial::Link link()
    {
        return { [this] (const juce::String& text) { return write (text); },
                 [this] (juce::String& buffer, int limit) { return read (buffer, limit); } };
    }

    VeltraLaserFrame::Timing timing()
    {
        VeltraLaserFrame::Timing t;
        t.now = [this] { return clock; };
        t.wait = [this] (int ms) { clock += ms; };
        return t;
    }

    std::string statusWord()
    {
        if (stateAt)
        {
            const auto word = stateAt (clock);
            if (! word.empty())
                return word;
        }
        return state == "Idle" && (busyUntil > clock || stalled) ? "Run" : state;
    }

    /** X while moving follows the clock; a stalled controller stands still. */
    std::string position() const
    {
        char text[32];
        std::snprintf (text, sizeof (text), "%.3f", busyUntil > clock && ! stalled ? clock / 1000.0 : 0.0);
        return text;
    }

private:
    bool write (const juce::String& text)
    {
        if (writeFails && writeFails (text))
            return false;
        const auto bytes = text.toStdString();
        written += bytes;
        for (char c : bytes)
        {
            if (c == '?')
            {
                ++statusRequests;
                if (answersStatus)
                    emitAt (clock + replyMs, "<" + statusWord() + "|MPos:" + position() + ",0.000,0.000" + outputs + ">\r\n");
            }
            else if (c == '!')
            {
                if (busyUntil > clock)
                    state = "Hold:0";
            }
            else if (c == 0x18)
            {
                outgoing.clear();
                pending.clear();
                busyUntil = clock;
                stateAt = nullptr;
                stalled = false;
                blockEnds.clear();
                lastEntry = clock;
                state = afterReset;
                outputs = outputsAfterReset;
                answersStatus = ! afterReset.empty();
                if (answersStatus && bannerAfterReset)
                    emitAt (clock + replyMs, "\r\nGrbl 1.1h ['$' for help]\r\n");
            }
            else if (c == '\n')
            {
                take (partial);
                partial.clear();
            }
            else
            {
                partial += c;
            }
        }
        return true;
    }

    void take (const std::string& line)
    {
        if (line == "$$")
        {
            std::string reply;
            for (const auto& setting : settings)
                reply += setting + "\r\n";
            emitAt (clock + replyMs, refuseSettings ? std::string ("error:9\r\n") : reply + "ok\r\n");
            return;
        }
        if (line == "$I")
        {
            if (! silentIdentity)
                emitAt (clock + (identityAfterMs >= 0 ? identityAfterMs : replyMs),
                        "[VER:1.1h.20190825:]\r\n[OPT:V," + std::to_string (plannerBlocks > 0 ? plannerBlocks : 15)
                            + ",128]\r\nok\r\n");
            return;
        }
        if (line == "$G")
        {
            if (stalled)
                return;
            // Answered after every line before it.
            const double at = std::max (clock, lastAnswerAt()) + replyMs;
            emitAt (at, "[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]\r\n");
            emitAt (at, "ok\r\n");
            return;
        }
        while (! pending.empty() && pending.front().first <= clock)
            pending.pop_front();
        int held = 0;
        for (const auto& p : pending)
            held += p.first > clock ? p.second : 0;
        heldBeforeLine.push_back (held);
        peakHeld = std::max (peakHeld, held + (int) line.size() + 1);
        lines.push_back (line);
        if (onTake)
            onTake (line);

        if (stalled || (stallAfterLine > 0 && (int) lines.size() > stallAfterLine))
        {
            stalled = true;
            pending.emplace_back (1.0e300, (int) line.size() + 1);
            return;
        }
        const double duration = lineMsOf ? lineMsOf ((int) lines.size()) : lineMs;
        double answerAt = 0.0;
        if (plannerBlocks <= 0)
        {
            answerAt = std::max (clock, busyUntil) + duration;
            runs.emplace_back (answerAt - duration, answerAt);
            busyUntil = answerAt;
        }
        else
        {
            // Lines enter in order; a move waits for room, a syncing line for an empty planner.
            double entry = std::max (clock, lastEntry);
            auto drop = [this] (double t) { while (! blockEnds.empty() && blockEnds.front() <= t) blockEnds.pop_front(); };
            drop (entry);
            if (syncs && syncs (line))
                entry = std::max (entry, busyUntil);
            else if (duration > 0.0 && (int) blockEnds.size() >= plannerBlocks)
                entry = blockEnds[blockEnds.size() - (size_t) plannerBlocks];
            drop (entry);
            lastEntry = entry;
            if (duration > 0.0)
            {
                const double from = std::max (entry, busyUntil);
                runs.emplace_back (from, from + duration);
                busyUntil = from + duration;
                blockEnds.push_back (busyUntil);
            }
            answerAt = entry;
        }
        pending.emplace_back (answerAt, (int) line.size() + 1);
        const auto answers = onLine ? onLine ((int) lines.size()) : std::vector<std::string> { "ok" };
        for (const auto& answer : answers)
            emitAt (answerAt, answer + "\r\n");
    }

    double lastAnswerAt() const
    {
        double last = 0.0;
        for (const auto& p : pending)
            if (p.first < 1.0e299)
                last = std::max (last, p.first);
        return last;
    }

    bool deliver (juce::String& buffer)
    {
        bool any = false;
        while (! outgoing.empty() && outgoing.begin()->first <= clock)
        {
            buffer += juce::String (outgoing.begin()->second);
            outgoing.erase (outgoing.begin());
            any = true;
        }
        return any;
    }

    bool read (juce::String& buffer, int limit)
    {
        if (! bannerQueued && bannerAtMs >= 0.0)
            emitAt (bannerAtMs, "\r\nGrbl 1.1h ['$' for help]\r\n");
        bannerQueued = true;
        readLimits.push_back (limit);
        if (readFailsAt && readFailsAt (clock))
            return false;
        if (deliver (buffer))
            return true;
        if (! outgoing.empty() && outgoing.begin()->first <= clock + limit)
            clock = outgoing.begin()->first;
        else
            clock += limit;
        deliver (buffer);
        return true;
    }

    std::multimap<double, std::string> outgoing;
    std::deque<std::pair<double, int>> pending;
    double busyUntil = 0.0;
    std::deque<double> blockEnds;
    double lastEntry = 0.0;
    bool stalled = false;
    std::string partial;
    bool bannerQueued = false;
};
