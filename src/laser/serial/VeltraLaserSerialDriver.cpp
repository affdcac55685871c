#include "VeltraLaserSerialDriver.h"

#include "VeltraGrblJobProgress.h"
#include "VeltraLaserSerialPort.h"
#include "../VeltraLaserJob.h"

#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace VeltraLaserSerial
{
namespace
{
    using VeltraLaserFrame::Update;

    constexpr int collectStepMs = 50;
    constexpr int streamReadMs = 20;
    constexpr int pauseMs = 10;
    constexpr double busyPollMs = 500.0;
    constexpr double endPollMs = 250.0;
    constexpr double progressPeriodMs = 1000.0;
    constexpr double holdWaitMs = 1500.0;
    constexpr double settleWaitMs = 2500.0;
    constexpr double stopPollMs = 100.0;
    constexpr double endAnswerWaitMs = 1000.0;
    constexpr double outputsReportWaitMs = 1500.0;

    const char* const streamingSheet = "Processing sheet - engraving first, outside cut last.";
    const char* const streamingFrame = "Framing the outline bounds - laser off.";
    const char* const holdMessage = "The device paused the job (feed hold). Resume it on the device, or press Stop.";

    juce::String kindOf (bool sheet)
    {
        return sheet ? "Sheet" : "Frame";
    }

    Update progressOnly (const juce::String& message)
    {
        Update update;
        update.message = message;
        return update;
    }

    void send (const VeltraLaserFrame::UpdateCallback& callback, const Update& update)
    {
        if (callback)
            callback (update);
    }

    /** The G-code lines the controller gets: trimmed, without blanks and comment lines. */
    std::vector<juce::String> jobLines (const juce::String& gcode)
    {
        std::vector<juce::String> lines;
        for (auto line : juce::StringArray::fromLines (gcode))
        {
            line = line.trim();
            if (line.isNotEmpty() && ! line.startsWithChar (';'))
                lines.push_back (line);
        }
        return lines;
    }

    bool isBanner (const juce::String& line)
    {
        return line.startsWithIgnoreCase ("Grbl ");
    }

    /** The answer to "$G": "[GC:...]" from GRBL 1.1, "[G0 ...]" from older firmware. */
    bool isParserState (const juce::String& line)
    {
        return line.startsWith ("[GC:") || (line.startsWith ("[G") && line.length() > 2 && juce::CharacterFunctions::isDigit (line[2]));
    }

    /** Asked when answers went missing: the controller works its lines in order, so once it
        answers this, it has taken everything sent before. */
    const char* const probeLine = "$G";

    /** The position a status report gives, as written; empty when it gives none. */
    juce::String positionOf (const juce::String& report)
    {
        const int at = report.indexOf ("Pos:");
        if (at < 0)
            return {};
        return report.substring (at).upToFirstOccurrenceOf ("|", false, false).upToFirstOccurrenceOf (">", false, false);
    }

    /** One run's flow control and what the controller has told it. */
    struct Stream
    {
        /** A line sent and not yet answered. */
        struct Sent
        {
            int bytes;
            bool jobLine;
            bool probe;
        };

        Stream (std::vector<juce::String> jobLinesToSend, bool isSheet, double startMs)
            : lines (std::move (jobLinesToSend)), kind (kindOf (isSheet)), lastHeard (startMs), lastSign (startMs)
        {
            for (const auto& line : lines)
                bytes.push_back ((int) line.getNumBytesAsUTF8() + 1);
        }

        int total() const noexcept               { return (int) lines.size(); }
        bool allAcknowledged() const noexcept    { return acknowledged >= total(); }
        /** Every line answered, and no probe still waiting for its own answer. */
        bool settled() const noexcept            { return allAcknowledged() && probesOut == 0; }

        /** A line sent before the job whose answer may still come: it is matched to it, not
            to the job's first line. */
        void awaitAnswer (int lineBytes)
        {
            sent.push_back ({ lineBytes, false, false });
            inFlight += lineBytes;
        }

        /** What to send now: the probe when one is due, else the lines that fit the window,
            each with its line feed. Nothing while a probe is out. */
        juce::String nextWrite()
        {
            if (probeDue)
            {
                probeDue = false;
                return juce::String (probeLine) + "\n";
            }
            juce::String text;
            while (probesOut == 0 && next < total())
            {
                const int length = bytes[(size_t) next];
                // A line longer than the window goes alone, once nothing else is waiting.
                if (inFlight > 0 && inFlight + length > windowBytes)
                    break;
                text << lines[(size_t) next] << "\n";
                sent.push_back ({ length, true, false });
                inFlight += length;
                ++next;
            }
            return text;
        }

        void setError (const juce::String& text)
        {
            if (error.isEmpty())
                error = text;
        }

        void handle (const juce::String& line, double now, const VeltraLaserFrame::UpdateCallback& update)
        {
            if (line == "ok")
            {
                // One answer, one line: the oldest one waiting.
                if (! sent.empty())
                {
                    const auto answered = sent.front();
                    sent.pop_front();
                    inFlight -= answered.bytes;
                    if (answered.jobLine)
                        ++acknowledged;
                    if (answered.probe && --probesOut == 0)
                        finishRecovery (update);
                    outputsSinceAnswer = {};
                }
                lastHeard = lastSign = now;
                // Answers still flow, so idle reports mean the controller is waiting for us,
                // not that answers went missing.
                idleWhileUnfinished = 0;
                return;
            }
            if (line.startsWith ("error:"))
                return setError (kind + " was rejected by the device (" + line + "). ");
            if (line.startsWith ("ALARM:"))
                return setError (kind + " raised a device alarm (" + line + "). ");
            if (isBanner (line))
                return setError ("The device reset unexpectedly. ");
            if (probesOut > 0 && isParserState (line))
            {
                // Everything sent before the oldest probe not yet answered has been taken,
                // answered or lost, and so has the probe itself; only its "ok" is to come. An
                // earlier probe whose "ok" went missing goes too.
                while (! sent.empty() && ! (sent.front().probe && sent.front().bytes > 0))
                {
                    if (sent.front().jobLine)
                    {
                        ++acknowledged;
                        ++unconfirmed;
                    }
                    if (sent.front().probe)
                        --probesOut;
                    inFlight -= sent.front().bytes;
                    sent.pop_front();
                }
                if (! sent.empty())
                {
                    inFlight -= sent.front().bytes;
                    sent.front().bytes = 0;
                }
                lastHeard = lastSign = now;
                return;
            }

            const int reported = parseGrblStatus (line);
            if (reported == VeltraLaserFrame::stateUnknown)
                return;
            state = reported;
            lastHeard = now;
            const auto said = parseGrblOutputs (line);
            if (said.laser)
                outputsSinceAnswer.laser = said.laser;
            if (said.coolant)
                outputsSinceAnswer.coolant = said.coolant;
            const auto position = positionOf (line);
            // Only a controller that says it is busy can be stuck; idle and held ones wait.
            if (position != lastPosition || state != VeltraLaserFrame::stateBusy)
                lastSign = now;
            lastPosition = position;
            if (state == VeltraLaserFrame::stateDoorOpen)
                return setError ("The device's cover was opened. ");
            if (state == VeltraLaserFrame::stateAlarm)
                return setError (kind + " status reported a device alarm. ");

            hold = state == VeltraLaserFrame::stateHold;
            if (state != VeltraLaserFrame::stateIdle)
            {
                idleWhileUnfinished = 0;
                if (settled())
                    idleAfterEnd = 0;
                return;
            }
            if (! settled())
            {
                const int before = idleWhileUnfinished++;
                if (before >= idleReportsBeforeRecovery - 1 && error.isEmpty())
                    recoverOrFail();
            }
            if (settled())
                ++idleAfterEnd;
        }

        /** The controller sits idle with lines unanswered: usually an "ok" was lost on the
            way. The probe finds out when the controller has taken every line sent; until it
            answers, the lines stay in flight and nothing more is sent. The lines taken as
            done are counted, so the end can say so instead of reporting success. A probe
            whose answer was lost is asked again; idle without any new line sent since the
            last answered probe is lost data. */
        void recoverOrFail()
        {
            const int probeBytes = (int) juce::String (probeLine).length() + 1;
            if (recoveries >= maxRecoveries || (lastRecoveryAt >= next && probesOut == 0)
                || inFlight + probeBytes > controllerBufferBytes)
            {
                error = kind + " went idle before the job finished - the USB link lost data. ";
                return;
            }
            lastRecoveryAt = next;
            ++recoveries;
            idleWhileUnfinished = 0;
            probeDue = true;
            ++probesOut;
            sent.push_back ({ probeBytes, false, true });
            inFlight += probeBytes;
        }

        void finishRecovery (const VeltraLaserFrame::UpdateCallback& update)
        {
            idleWhileUnfinished = 0;
            send (update, progressOnly (kind + " recovered the USB link and is continuing."));
        }

        const std::vector<juce::String> lines;
        std::vector<int> bytes;
        const juce::String kind;
        int next = 0;
        int acknowledged = 0;
        std::deque<Sent> sent;
        int inFlight = 0;
        int state = VeltraLaserFrame::stateIdle;
        bool hold = false;
        juce::String error;
        double lastHeard = 0.0;
        int idleWhileUnfinished = 0;
        int recoveries = 0;
        int lastRecoveryAt = -1;
        int idleAfterEnd = 0;
        int probesOut = 0;
        bool probeDue = false;
        /** Lines counted as done without an "ok" from the controller. */
        int unconfirmed = 0;
        /** The outputs as the reports since the last answer named them. */
        GrblOutputs outputsSinceAnswer;
        /** When the controller last answered a line, moved, or was not busy. */
        double lastSign = 0.0;
        juce::String lastPosition;
    };

    bool writeTo (const Link& link, const juce::String& text)
    {
        return link.write && link.write (text);
    }

    /** Which outputs are known to be off. */
    struct OutputsOff
    {
        bool laser = false, airAssist = false;

        bool all() const noexcept   { return laser && airAssist; }
    };

    OutputsOff offFrom (const GrblOutputs& outputs, bool resetSeen)
    {
        // A reset switches every output off; only a report that names one on says otherwise.
        return { outputs.laser ? ! *outputs.laser : resetSeen, outputs.coolant ? ! *outputs.coolant : resetSeen };
    }

    void merge (GrblOutputs& into, const GrblOutputs& said)
    {
        if (said.laser)
            into.laser = said.laser;
        if (said.coolant)
            into.coolant = said.coolant;
    }

    /** Asks for status until a report names both outputs or one on, or the time is up.
        GRBL names them beside its override values: in every tenth report, and in the next one
        after an output changed. False when the link failed. */
    bool readOutputs (const Link& link, juce::String& buffer, const VeltraLaserFrame::Timing& timing, GrblOutputs& outputs)
    {
        const double deadline = timing.now() + outputsReportWaitMs;
        double lastPoll = -1000.0;
        while (! (outputs.named() || outputs.anyOn()) && timing.now() < deadline)
        {
            if (timing.now() - lastPoll >= stopPollMs)
            {
                lastPoll = timing.now();
                if (! writeTo (link, "?"))
                    return false;
            }
            if (! readLines (link, buffer, streamReadMs, [&outputs] (const juce::String& line)
                             {
                                 if (parseGrblStatus (line) != VeltraLaserFrame::stateUnknown)
                                     merge (outputs, parseGrblOutputs (line));
                             }))
                return false;
            timing.wait (pauseMs);
        }
        return true;
    }

    /** Sends the lines one at a time, each only once the one before was answered "ok", so an
        answer is never taken for two lines. False when one went unanswered or was refused. */
    bool sendOneByOne (const Link& link, juce::String& buffer, const VeltraLaserFrame::Timing& timing,
                       std::initializer_list<const char*> lines)
    {
        for (const char* line : lines)
        {
            if (! writeTo (link, juce::String (line) + "\n"))
                return false;
            juce::String answer;
            const double deadline = timing.now() + endAnswerWaitMs;
            while (answer.isEmpty() && timing.now() < deadline)
            {
                if (! readLines (link, buffer, streamReadMs, [&answer] (const juce::String& received)
                                 {
                                     if (answer.isEmpty() && (received == "ok" || received.startsWith ("error:")))
                                         answer = received;
                                 }))
                    return false;
                if (answer.isEmpty())
                    timing.wait (pauseMs);
            }
            if (answer != "ok")
                return false;
        }
        return true;
    }

    /** What the controller reported once it was reset. */
    struct Settled
    {
        int state = VeltraLaserFrame::stateUnknown;
        OutputsOff off;
    };

    /** Sends the soft reset and waits for an idle or alarm report with the outputs off. The
        reset itself switches them off, so an output a report does not name counts as off once
        the banner showed that the controller did reset; one named on never does. */
    Settled resetAndSettle (const Link& link, juce::String& buffer, const VeltraLaserFrame::Timing& timing)
    {
        Settled settled;
        if (! writeTo (link, juce::String::charToString ((juce::juce_wchar) 0x18)))
            return settled;
        bool banner = false;
        GrblOutputs outputs;
        auto settledDown = [&settled]
        {
            return (settled.state == VeltraLaserFrame::stateIdle || settled.state == VeltraLaserFrame::stateAlarm)
                && settled.off.all();
        };
        const double deadline = timing.now() + settleWaitMs;
        double lastPoll = -1000.0;
        while (! settledDown() && timing.now() < deadline)
        {
            if (timing.now() - lastPoll >= stopPollMs)
            {
                lastPoll = timing.now();
                if (! writeTo (link, "?"))
                    break;
            }
            if (! readLines (link, buffer, streamReadMs, [&] (const juce::String& line)
                             {
                                 if (isBanner (line))
                                     banner = true;
                                 const int reported = parseGrblStatus (line);
                                 if (reported == VeltraLaserFrame::stateUnknown)
                                     return;
                                 settled.state = reported;
                                 merge (outputs, parseGrblOutputs (line));
                                 settled.off = offFrom (outputs, banner);
                             }))
                break;
            timing.wait (pauseMs);
        }
        return settled;
    }

    /** Switches the outputs off again, M5 then M9 each answered, and reads them back; resets
        the controller when that does not confirm them off. */
    OutputsOff switchOffAgain (const Link& link, juce::String& buffer, const VeltraLaserFrame::Timing& timing,
                               Settled* settledAfterReset = nullptr)
    {
        GrblOutputs outputs;
        if (sendOneByOne (link, buffer, timing, { "M5", "M9" }) && readOutputs (link, buffer, timing, outputs)
            && outputs.named() && ! outputs.anyOn())
            return { true, true };
        const auto settled = resetAndSettle (link, buffer, timing);
        if (settledAfterReset != nullptr)
            *settledAfterReset = settled;
        return settled.off;
    }

    /** The end of a job: the laser and the air assist confirmed off by a status report read
        after the end lines were answered. An output not named off gets M5 and M9 again, and
        then, if need be, a soft reset. endLinesAnswered is false when lines were taken as
        done without an answer; answerPending when an answer may still be on its way, which
        would be taken for an end line's, so only a reset gives certainty. */
    OutputsOff confirmOutputsOff (const Link& link, juce::String& buffer, const VeltraLaserFrame::Timing& timing,
                                  GrblOutputs known, bool endLinesAnswered, bool answerPending)
    {
        if (answerPending)
            return resetAndSettle (link, buffer, timing).off;
        if (endLinesAnswered)
        {
            if (! readOutputs (link, buffer, timing, known))
                return {};
            if (known.named() && ! known.anyOn())
                return { true, true };
        }
        return switchOffAgain (link, buffer, timing);
    }

    Link linkTo (Port& port, const VeltraLaserFrame::Cancel& cancel)
    {
        return { [&port] (const juce::String& text) { return port.write (text); },
                 [&port, cancel] (juce::String& text, int timeLimitMs) { return port.read (text, timeLimitMs, cancel); } };
    }

    /** Per port, whether its board reset on opening at the last handshake. */
    struct OpeningMemory
    {
        std::mutex lock;
        std::map<juce::String, bool> resets;
    };

    OpeningMemory& openingMemory()
    {
        static OpeningMemory memory;
        return memory;
    }

    /** Greets the board on an opened port: at once when it is known not to reset on opening
        (a banner after asking teaches otherwise), and keeps what this handshake found. */
    Greeting greetOnPort (const juce::String& portPath, const Link& link, juce::String& buffer,
                          const VeltraLaserFrame::Cancel& cancel, const HandshakeTimes& times)
    {
        const auto known = resetsOnOpening (portPath);
        auto greeting = greet (link, buffer, cancel, {}, times, known.has_value() && ! *known);
        auto& memory = openingMemory();
        const std::lock_guard<std::mutex> guard (memory.lock);
        if (greeting.outcome == Greeting::verified)
            memory.resets[portPath] = greeting.resetOnOpening;
        else if (greeting.outcome != Greeting::cancelled)
            memory.resets.erase (portPath);
        return greeting;
    }
}

//==============================================================================
bool readLines (const Link& link, juce::String& buffer, int timeLimitMs, const LineHandler& handler)
{
    if (! link.read || ! link.read (buffer, timeLimitMs) || buffer.length() > maxReceiveBufferCharacters)
        return false;
    for (int feed = buffer.indexOfChar ('\n'); feed >= 0; feed = buffer.indexOfChar ('\n'))
    {
        const auto line = buffer.substring (0, feed).trim();
        buffer = buffer.substring (feed + 1);
        if (line.isNotEmpty() && handler)
            handler (line);
    }
    return true;
}

int parseGrblStatus (const juce::String& line)
{
    if (! line.startsWithChar ('<') || ! line.endsWithChar ('>'))
        return VeltraLaserFrame::stateUnknown;
    auto word = line.substring (1);
    for (const char* cut : { ">", "|", ",", ":" })
        word = word.upToFirstOccurrenceOf (cut, false, false);
    word = word.trim();

    if (word == "Idle")  return VeltraLaserFrame::stateIdle;
    if (word == "Alarm") return VeltraLaserFrame::stateAlarm;
    if (word == "Door")  return VeltraLaserFrame::stateDoorOpen;
    if (word == "Hold")  return VeltraLaserFrame::stateHold;
    for (const char* busy : { "Run", "Jog", "Home", "Check", "Cycle", "Queue" })
        if (word == busy)
            return VeltraLaserFrame::stateBusy;
    return VeltraLaserFrame::stateUnknown;
}

GrblOutputs parseGrblOutputs (const juce::String& line)
{
    GrblOutputs outputs;
    if (parseGrblStatus (line) == VeltraLaserFrame::stateUnknown)
        return outputs;

    bool overrides = false;
    for (const auto& field : juce::StringArray::fromTokens (line.substring (1, line.length() - 1), "|", {}))
    {
        if (field.startsWith ("A:"))
        {
            const auto words = field.substring (2);
            outputs.laser = words.containsAnyOf ("SC");
            outputs.coolant = words.containsAnyOf ("FM");
        }
        else if (field.startsWith ("Ov:"))
        {
            overrides = true;
        }
        else if (field.startsWith ("FS:"))
        {
            const auto power = field.fromFirstOccurrenceOf (",", false, false).trim();
            if (power.isNotEmpty() && power.containsOnly ("0123456789.") && power.getDoubleValue() > 0.0)
                outputs.laser = true;
        }
    }
    // GRBL names the outputs beside its override values only when one is on.
    if (overrides && ! outputs.coolant)
    {
        outputs.laser = outputs.laser.value_or (false);
        outputs.coolant = false;
    }
    return outputs;
}

std::optional<int> parsePlannerBlocks (const juce::String& line)
{
    if (! line.startsWith ("[OPT:") || ! line.endsWithChar (']'))
        return std::nullopt;
    const auto fields = juce::StringArray::fromTokens (line.substring (5, line.length() - 1), ",", {});
    if (fields.size() < 2)
        return std::nullopt;
    const auto blocks = fields[1].trim();
    if (blocks.isEmpty() || blocks.length() > 4 || ! blocks.containsOnly ("0123456789"))
        return std::nullopt;
    const int value = blocks.getIntValue();
    if (value < 1 || value > 1024)
        return std::nullopt;
    return value;
}

juce::String outputsNotConfirmedOff (bool laserOff, bool airAssistOff)
{
    const juce::String advice (" Use the device's Stop control; you can retry Stop here.");
    if (! laserOff && ! airAssistOff)
        return "The laser and the air assist could not be confirmed off." + advice;
    if (! laserOff)
        return laserNotConfirmedOff;
    if (! airAssistOff)
        return "The air assist could not be confirmed off." + advice;
    return {};
}

double stallBoundMs (const VeltraLaserFrame::Plan& plan, const StreamTimes& times)
{
    double longest = 0.0;
    for (const double seconds : plan.lineSeconds)
        if (std::isfinite (seconds))
            longest = std::max (longest, seconds);
    return std::max (times.minimumStallMs, 2.0 * longest * 1000.0);
}

juce::String stallMessage (double silentMs)
{
    const int seconds = std::max (0, (int) (silentMs / 1000.0));
    const int minutes = seconds / 60;
    const auto span = minutes > 0 ? juce::String (minutes) + (minutes == 1 ? " minute" : " minutes")
                                  : juce::String (seconds) + (seconds == 1 ? " second" : " seconds");
    return "The device has neither answered nor moved for " + span + ". It may be stuck: Keep Waiting goes on, "
           "Stop ends the job.";
}

//==============================================================================
std::optional<bool> resetsOnOpening (const juce::String& portPath)
{
    auto& memory = openingMemory();
    const std::lock_guard<std::mutex> guard (memory.lock);
    const auto found = memory.resets.find (portPath);
    if (found == memory.resets.end())
        return std::nullopt;
    return found->second;
}

Greeting greet (const Link& link, juce::String& buffer, const VeltraLaserFrame::Cancel& cancel,
                const VeltraLaserFrame::Timing& timing, const HandshakeTimes& times, bool skipBannerWait)
{
    Greeting greeting;
    greeting.device.connection = VeltraLaserDiscovery::usbSerial;
    greeting.device.origin = VeltraLaserFrame::BedOrigin::bottomLeft;
    auto cancelled = [&cancel] { return VeltraLaserFrame::isCancelled (cancel); };
    auto end = [&greeting] (Greeting::Outcome outcome) { greeting.outcome = outcome; return greeting; };

    // A board that resets on opening prints its banner once it has booted; anything before
    // it, and anything sent before it, is lost.
    greeting.waitedForBanner = ! skipBannerWait;
    if (greeting.waitedForBanner)
    {
        bool banner = false;
        bool first = true;
        const double deadline = timing.now() + times.bannerWaitMs;
        do
        {
            if (! readLines (link, buffer, collectStepMs, [&] (const juce::String& line) { banner = banner || isBanner (line); }))
            {
                greeting.firstReadFailed = first;
                return end (Greeting::readFailed);
            }
            first = false;
            if (! banner)
                timing.wait (pauseMs);
        }
        while (! banner && ! cancelled() && timing.now() < deadline);
        buffer.clear();
        greeting.resetOnOpening = banner;
        if (cancelled())
            return end (Greeting::cancelled);
    }

    if (! link.write || ! link.write ("$I\n"))
        return end (Greeting::writeFailed);
    {
        juce::String reply;
        bool askedAgain = false, bannerAfterAsking = false, verified = false;
        double deadline = timing.now() + times.identityMs;
        while (! cancelled() && ! verified && timing.now() < deadline && reply.length() <= maxIdentityReplyCharacters)
        {
            if (! readLines (link, buffer, collectStepMs, [&] (const juce::String& line)
                             {
                                 if (isBanner (line))
                                     bannerAfterAsking = true;
                                 else
                                     reply << line << "\n";
                                 if (const auto blocks = parsePlannerBlocks (line))
                                     greeting.plannerBlocks = *blocks;
                             }))
                return end (Greeting::readFailed);
            // The board booted after all: the first "$I" went to its boot loader.
            if (bannerAfterAsking && ! askedAgain)
            {
                greeting.resetOnOpening = true;
                askedAgain = true;
                reply.clear();
                if (! link.write ("$I\n"))
                    return end (Greeting::writeFailed);
                deadline = timing.now() + times.identityMs;
            }
            verified = VeltraLaserDiscovery::parseGrblIdentity (reply, greeting.device);
            timing.wait (pauseMs);
        }
        if (cancelled())
            return end (Greeting::cancelled);
        if (! verified)
            return end (Greeting::noIdentity);
    }

    // The settings, once per connection. A refusal ("error:", e.g. while locked by an alarm)
    // leaves them unknown. The "ok" that closes "$I" may still be on its way, so only an
    // "ok" after a setting ends the listing.
    if (! link.write ("$$\n"))
        return end (Greeting::writeFailed);
    {
        auto& settings = greeting.device.controller;
        bool settingSeen = false, over = false, answered = false;
        int lines = 0;
        const double deadline = timing.now() + times.settingsMs;
        while (! over && ! cancelled() && timing.now() < deadline)
        {
            if (! readLines (link, buffer, collectStepMs, [&] (const juce::String& line)
                             {
                                 if (over)
                                     return;
                                 if (++lines >= VeltraGrblSettings::maxReplyLines)
                                     over = true;
                                 if (const auto blocks = parsePlannerBlocks (line))
                                     greeting.plannerBlocks = *blocks;
                                 if (line.startsWith ("error:"))
                                 {
                                     settings = {};
                                     over = answered = true;
                                 }
                                 else if (line == "ok")
                                 {
                                     answered = settingSeen;
                                     over = over || settingSeen;
                                 }
                                 else if (line.startsWithChar ('$'))
                                 {
                                     settingSeen = true;
                                     settings.readLine (line);
                                 }
                             }))
                return end (Greeting::readFailed);
            if (! over)
                timing.wait (pauseMs);
        }
        if (cancelled())
            return end (Greeting::cancelled);
        greeting.settingsAnswered = answered;
    }
    return end (Greeting::verified);
}

//==============================================================================
void run (const VeltraLaserFrame::Plan& plan, const VeltraLaserFrame::Cancel& cancel,
          const VeltraLaserFrame::UpdateCallback& update, const Link& link, const VeltraLaserFrame::Timing& timing,
          const HandshakeTimes& times, const Greeter& greeter, const StreamTimes& streamTimes)
{
    if (! plan.isValid())
        return postFinished (update, "No valid sheet outline to frame.");

    const auto kind = kindOf (plan.isSheet);
    const auto lostConnection = kind + " lost the USB connection.";
    const auto cancelledBeforeMotion = kind + " canceled before motion.";
    auto cancelled = [&cancel] { return VeltraLaserFrame::isCancelled (cancel); };

    send (update, progressOnly ("Checking the USB GRBL device and idle state..."));

    juce::String buffer;
    const auto greeting = greeter ? greeter (buffer) : greet (link, buffer, cancel, timing, times);
    switch (greeting.outcome)
    {
        case Greeting::verified:
            break;
        case Greeting::readFailed:
            return postFinished (update, greeting.firstReadFailed ? kind + " could not read from the USB port."
                                                                  : lostConnection);
        case Greeting::writeFailed:
            return postFinished (update, lostConnection);
        case Greeting::cancelled:
            return postFinished (update, cancelledBeforeMotion);
        case Greeting::noIdentity:
            return postFinished (update, kind + " requires a verified GRBL device at this port. "
                                                "No identity was received at 115200 baud.");
    }

    // Moves past the controller's travel would end in a soft-limit alarm: refuse them now.
    {
        const auto& controller = greeting.device.controller;
        const auto right = plan.x + plan.width, bottom = plan.y + plan.height;
        if (VeltraLaserJob::leavesTravel (right, bottom, controller))
            return postFinished (update, VeltraLaserJob::bedMessage (controller.travelX.value_or (right),
                                                                     controller.travelY.value_or (bottom)));
    }

    // One status request only: the answer must say idle.
    if (! link.write ("?"))
        return postFinished (update, lostConnection);
    {
        int state = VeltraLaserFrame::stateUnknown;
        const double deadline = timing.now() + handshakeWindowMs;
        while (! cancelled() && state == VeltraLaserFrame::stateUnknown && timing.now() < deadline)
        {
            if (! readLines (link, buffer, collectStepMs, [&state] (const juce::String& line)
                             {
                                 const int reported = parseGrblStatus (line);
                                 if (reported != VeltraLaserFrame::stateUnknown)
                                     state = reported;
                             }))
                return postFinished (update, lostConnection);
            timing.wait (pauseMs);
        }
        if (cancelled())
            return postFinished (update, cancelledBeforeMotion);
        if (state == VeltraLaserFrame::stateDoorOpen)
            return postFinished (update, "Close the device's cover, then try again.");
        if (state == VeltraLaserFrame::stateAlarm)
            return postFinished (update, deviceInAlarm);
        if (state != VeltraLaserFrame::stateIdle)
            return postFinished (update, "The GRBL device is not idle or its state is unavailable. "
                                         "Resolve this on the device before continuing.");
    }

    const juce::String streamingMessage = plan.isSheet ? streamingSheet : streamingFrame;
    send (update, progressOnly (streamingMessage));
    const double start = timing.now();
    const double timeLimit = plan.isSheet ? sheetTimeLimitMs : frameTimeLimitMs;
    const double stallBound = stallBoundMs (plan, streamTimes);
    double lastPoll = -1000.0;
    double lastProgress = start - progressPeriodMs;
    bool reportedHold = false;
    int reportedStalls = 0;
    Stream stream (jobLines (plan.gcode), plan.isSheet, start);
    // The listing's closing answer, should it still come, is not a job line's.
    if (! greeting.settingsAnswered)
        stream.awaitAnswer (3);
    VeltraGrblJobProgress progress (plan, stream.total(), greeting.plannerBlocks);

    for (;;)
    {
        if (cancelled())
            break;
        if (timing.now() - start >= timeLimit)
        {
            stream.setError (kind + " exceeded the time limit. ");
            break;
        }

        const auto window = stream.nextWrite();
        if (window.isNotEmpty() && ! link.write (window))
        {
            stream.setError (lostConnection + " ");
            break;
        }

        const double pollPeriod = stream.settled() ? endPollMs : busyPollMs;
        if (timing.now() - lastPoll >= pollPeriod)
        {
            lastPoll = timing.now();
            if (! link.write ("?"))
            {
                stream.setError (lostConnection + " ");
                break;
            }
        }

        const int received = buffer.length();
        bool heard = false;
        if (! readLines (link, buffer, streamReadMs, [&] (const juce::String& line)
                         {
                             heard = true;
                             stream.handle (line, timing.now(), update);
                         }))
        {
            stream.setError (lostConnection + " ");
            break;
        }
        heard = heard || buffer.length() != received;
        const double now = timing.now();
        const bool motionOver = stream.allAcknowledged() && stream.state == VeltraLaserFrame::stateIdle;
        progress.advance (now, stream.acknowledged, ! stream.hold, motionOver);

        // A controller that neither answers nor moves is asked about once per bound; the
        // job goes on until the user stops it.
        const int stalls = (int) ((now - stream.lastSign) / stallBound);
        const bool stallChanged = stalls != reportedStalls;
        reportedStalls = stalls;
        const auto currentMessage = stalls > 0 ? stallMessage (now - stream.lastSign) : streamingMessage;

        if (stream.hold != reportedHold || (stallChanged && ! stream.hold))
        {
            reportedHold = stream.hold;
            auto shown = progressOnly (reportedHold ? juce::String (holdMessage) : currentMessage);
            shown.stallCount = stalls;
            send (update, shown);
        }

        if (stream.error.isNotEmpty())
            break;

        if (stream.settled() && stream.idleAfterEnd > 1)
        {
            const auto off = confirmOutputsOff (link, buffer, timing, stream.outputsSinceAnswer,
                                                stream.unconfirmed == 0, ! stream.sent.empty());
            Update result;
            result.finished = true;
            result.stopUnconfirmed = ! off.all();
            const auto notOff = outputsNotConfirmedOff (off.laser, off.airAssist);
            if (stream.unconfirmed > 0)
                result.message = kind + " ended, but " + juce::String (stream.unconfirmed)
                               + (stream.unconfirmed == 1 ? " line was" : " lines were")
                               + " never confirmed by the device - the USB link may have lost data. "
                                 "Check the work before removing the material. "
                               + (off.all() ? juce::String ("The laser and the air assist are off.") : notOff);
            else
                result.message = kind + (off.all() ? juce::String (" finished. Device is idle.") : " finished. " + notOff);
            return send (update, result);
        }

        if (now - stream.lastHeard > silenceLimitMs)
        {
            stream.setError (kind + " status failed or the device stopped responding. ");
            break;
        }

        if (plan.isSheet && ! stream.hold && now - lastProgress >= progressPeriodMs)
        {
            lastProgress = now;
            auto report = progress.at (currentMessage, lastProgress - start);
            report.stallCount = stalls;
            send (update, report);
        }

        // A read that brought something already waited; pausing then would let the
        // controller's buffer run dry.
        if (! heard)
            timing.wait (pauseMs);
    }

    auto result = stop (link, plan.isSheet, timing);
    result.message = stream.error + result.message;
    send (update, result);
}

//==============================================================================
VeltraLaserFrame::Update stop (const Link& link, bool sheet, const VeltraLaserFrame::Timing& timing)
{
    juce::String buffer;
    auto write = [&link] (const juce::String& text) { return writeTo (link, text); };

    bool canReset = write ("!");
    if (canReset)
    {
        bool confirmed = false;
        const double deadline = timing.now() + holdWaitMs;
        double lastPoll = -1000.0;
        for (;;)
        {
            if (timing.now() >= deadline)
                break;
            if (timing.now() - lastPoll >= stopPollMs)
            {
                lastPoll = timing.now();
                if (! write ("?"))
                {
                    canReset = false;
                    break;
                }
            }
            const bool read = readLines (link, buffer, streamReadMs, [&confirmed] (const juce::String& line)
                                         {
                                             const int state = parseGrblStatus (line);
                                             if (line.contains ("Hold:0") || state == VeltraLaserFrame::stateIdle
                                                 || state == VeltraLaserFrame::stateAlarm
                                                 || state == VeltraLaserFrame::stateDoorOpen)
                                                 confirmed = true;
                                         });
            timing.wait (pauseMs);
            if (! read)
                canReset = false;
            if (! read || confirmed)
                break;
        }
    }

    // The reset goes out even when the hold was never confirmed: it is what turns the laser off.
    Settled settled;
    if (canReset)
        settled = resetAndSettle (link, buffer, timing);
    // An output still on after the reset gets M5 and M9, and another reset when they do not
    // take. A controller in alarm refuses the lines; only the reset is left.
    if (settled.state == VeltraLaserFrame::stateIdle && ! settled.off.all())
    {
        Settled again;
        settled.off = switchOffAgain (link, buffer, timing, &again);
        if (again.state != VeltraLaserFrame::stateUnknown)
            settled.state = again.state;
    }
    else if (settled.state == VeltraLaserFrame::stateAlarm && ! settled.off.all())
    {
        settled = resetAndSettle (link, buffer, timing);
    }

    Update result;
    result.finished = true;
    const bool stateKnown = settled.state == VeltraLaserFrame::stateIdle || settled.state == VeltraLaserFrame::stateAlarm;
    if (stateKnown && settled.off.all())
    {
        result.message = settled.state == VeltraLaserFrame::stateAlarm
                             ? kindOf (sheet) + " stopped and the laser is off. Clear the device's alarm before the next job."
                             : kindOf (sheet) + " stopped. Device is idle.";
    }
    else
    {
        // Without a report that the outputs are off, the stop is not confirmed.
        result.message = stateKnown ? outputsNotConfirmedOff (settled.off.laser, settled.off.airAssist)
                                    : juce::String (VeltraLaserFrame::stopNotConfirmed);
        result.stopUnconfirmed = true;
    }
    return result;
}

//==============================================================================
void runPort (const juce::String& portPath, const VeltraLaserFrame::Plan& plan,
              const VeltraLaserFrame::Cancel& cancel, const VeltraLaserFrame::UpdateCallback& update,
              const HandshakeTimes& times, const StreamTimes& streamTimes)
{
    Port port;
    juce::String error;
    if (! port.open (portPath, error))
        return postFinished (update, error);
    const auto link = linkTo (port, cancel);
    run (plan, cancel, update, link, {}, times, [&] (juce::String& buffer)
         {
             return greetOnPort (portPath, link, buffer, cancel, times);
         }, streamTimes);
    port.close();
}

Greeting greetPort (const juce::String& portPath, const VeltraLaserFrame::Cancel& cancel,
                    const HandshakeTimes& times, juce::String& error)
{
    Greeting greeting;
    Port port;
    if (! port.open (portPath, error))
        return greeting;
    juce::String buffer;
    greeting = greetOnPort (portPath, linkTo (port, cancel), buffer, cancel, times);
    // Puts the port's own settings back before anyone else uses it.
    port.close();
    return greeting;
}

VeltraLaserFrame::Update stopPort (const juce::String& portPath, bool sheet)
{
    Port port;
    juce::String error;
    if (! port.open (portPath, error))
    {
        Update result;
        result.finished = true;
        result.stopUnconfirmed = true;
        result.message = "Stop could not be confirmed. " + error + " Use the device's Stop control; you can retry Stop here.";
        return result;
    }
    // Once begun, a stop runs to its end.
    auto result = stop (linkTo (port, {}), sheet);
    port.close();
    return result;
}
}
