#include "VeltraLaserSerialDriver.h"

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
    constexpr double laserOffWaitMs = 2000.0;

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

    /** One run's flow control and what the controller has told it. */
    struct Stream
    {
        Stream (std::vector<juce::String> jobLinesToSend, bool isSheet, double startMs)
            : lines (std::move (jobLinesToSend)), kind (kindOf (isSheet)), lastHeard (startMs)
        {
            for (const auto& line : lines)
                bytes.push_back ((int) line.getNumBytesAsUTF8() + 1);
        }

        int total() const noexcept               { return (int) lines.size(); }
        bool allAcknowledged() const noexcept    { return acknowledged >= total(); }

        /** The lines that fit the controller's window now, each with its line feed. */
        juce::String fillWindow()
        {
            juce::String text;
            while (next < total())
            {
                const int length = bytes[(size_t) next];
                // A line longer than the window goes alone, once nothing else is waiting.
                if (inFlight > 0 && inFlight + length > windowBytes)
                    break;
                text << lines[(size_t) next] << "\n";
                sentLengths.push_back (length);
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
                if (! sentLengths.empty())
                {
                    inFlight -= sentLengths.front();
                    sentLengths.pop_front();
                    ++acknowledged;
                }
                lastHeard = now;
                // Answers still flow, so idle reports mean the controller is waiting for us,
                // not that answers went missing.
                idleWhileUnfinished = 0;
                return;
            }
            if (line.startsWith ("error:"))
                return setError (kind + " was rejected by the device (" + line + "). ");
            if (line.startsWith ("ALARM:"))
                return setError (kind + " raised a device alarm (" + line + "). ");
            if (line.startsWithIgnoreCase ("Grbl "))
                return setError ("The device reset unexpectedly. ");

            const int reported = parseGrblStatus (line);
            if (reported == VeltraLaserFrame::stateUnknown)
                return;
            state = reported;
            lastHeard = now;
            const auto said = parseGrblOutputs (line);
            if (said.laser)
                outputs.laser = said.laser;
            if (said.coolant)
                outputs.coolant = said.coolant;
            if (state == VeltraLaserFrame::stateDoorOpen)
                return setError ("The device's cover was opened. ");
            if (state == VeltraLaserFrame::stateAlarm)
                return setError (kind + " status reported a device alarm. ");

            hold = state == VeltraLaserFrame::stateHold;
            if (state != VeltraLaserFrame::stateIdle)
            {
                idleWhileUnfinished = 0;
                if (allAcknowledged())
                    idleAfterEnd = 0;
                return;
            }
            if (! allAcknowledged())
            {
                const int before = idleWhileUnfinished++;
                if (before >= idleReportsBeforeRecovery - 1 && error.isEmpty())
                    recoverOrFail (update);
            }
            if (allAcknowledged())
                ++idleAfterEnd;
        }

        /** The controller sits idle with lines unanswered: usually an "ok" was lost on the
            way. Streaming goes on, but the lines taken as done are counted, so the end can
            say so instead of reporting success. */
        void recoverOrFail (const VeltraLaserFrame::UpdateCallback& update)
        {
            if (recoveries >= maxRecoveries || lastRecoveryAt >= next)
            {
                error = kind + " went idle before the job finished - the USB link lost data. ";
                return;
            }
            lastRecoveryAt = next;
            ++recoveries;
            idleWhileUnfinished = 0;
            unconfirmed += next - acknowledged;
            inFlight = 0;
            sentLengths.clear();
            acknowledged = next;
            send (update, progressOnly (kind + " recovered the USB link and is continuing."));
        }

        const std::vector<juce::String> lines;
        std::vector<int> bytes;
        const juce::String kind;
        int next = 0;
        int acknowledged = 0;
        std::deque<int> sentLengths;
        int inFlight = 0;
        int state = VeltraLaserFrame::stateIdle;
        bool hold = false;
        juce::String error;
        double lastHeard = 0.0;
        int idleWhileUnfinished = 0;
        int recoveries = 0;
        int lastRecoveryAt = -1;
        int idleAfterEnd = 0;
        /** Lines counted as done without an "ok" from the controller. */
        int unconfirmed = 0;
        /** The outputs as the last reports that named them said. */
        GrblOutputs outputs;

        bool outputsOn() const noexcept   { return outputs.laser.value_or (false) || outputs.coolant.value_or (false); }
    };

    bool writeTo (const Link& link, const juce::String& text)
    {
        return link.write && link.write (text);
    }

    /** What the controller reported once it was reset. */
    struct Settled
    {
        int state = VeltraLaserFrame::stateUnknown;
        bool laserOff = false;
    };

    /** Waits after a soft reset for an idle or alarm report with the laser off. The reset itself
        switches the outputs off, so a report that does not name them counts once the banner
        showed that the controller did reset; one that names the laser on never does. */
    Settled settleAfterReset (const Link& link, juce::String& buffer, const VeltraLaserFrame::Timing& timing)
    {
        Settled settled;
        bool banner = false;
        auto settledDown = [&settled]
        {
            return (settled.state == VeltraLaserFrame::stateIdle || settled.state == VeltraLaserFrame::stateAlarm)
                && settled.laserOff;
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
                                 if (line.startsWithIgnoreCase ("Grbl "))
                                     banner = true;
                                 const int reported = parseGrblStatus (line);
                                 if (reported == VeltraLaserFrame::stateUnknown)
                                     return;
                                 settled.state = reported;
                                 const auto laser = parseGrblOutputs (line).laser;
                                 settled.laserOff = laser ? ! *laser : banner;
                             }))
                break;
            timing.wait (pauseMs);
        }
        return settled;
    }

    /** Switches the laser and the air assist off at the end of a job: M5 and M9, or a soft
        reset where the controller does not take them. True only once a status report, read
        after the controller answered, said the laser is off. */
    bool switchLaserOff (const Link& link, juce::String& buffer, const VeltraLaserFrame::Timing& timing)
    {
        if (! writeTo (link, "M5\nM9\n"))
            return false;

        bool answered = false, off = false;
        const double deadline = timing.now() + laserOffWaitMs;
        double lastPoll = -1000.0;
        while (! off && timing.now() < deadline)
        {
            if (timing.now() - lastPoll >= stopPollMs)
            {
                lastPoll = timing.now();
                if (! writeTo (link, "?"))
                    return false;
            }
            if (! readLines (link, buffer, streamReadMs, [&] (const juce::String& line)
                             {
                                 if (line == "ok")
                                     answered = true;
                                 const auto laser = parseGrblOutputs (line).laser;
                                 off = off || (answered && laser && ! *laser);
                             }))
                return false;
            timing.wait (pauseMs);
        }
        if (off)
            return true;
        if (! writeTo (link, juce::String::charToString ((juce::juce_wchar) 0x18)))
            return false;
        return settleAfterReset (link, buffer, timing).laserOff;
    }

    /** How far a job is: the lines the controller confirmed, each weighed by its share of the
        estimated time (all alike when the plan does not say); the time left follows from it. */
    class JobProgress
    {
    public:
        JobProgress (const VeltraLaserFrame::Plan& plan, int lineCount)
            : estimate (plan.estimatedSeconds)
        {
            const bool weighed = (int) plan.lineSeconds.size() == lineCount;
            done.reserve ((size_t) lineCount + 1);
            done.push_back (0.0);
            for (int i = 0; i < lineCount; ++i)
            {
                const double seconds = weighed ? plan.lineSeconds[(size_t) i] : 1.0;
                done.push_back (done.back() + (std::isfinite (seconds) && seconds > 0.0 ? seconds : 0.0));
            }
            if (weighed && ! (done.back() > 0.0))
                for (int i = 0; i <= lineCount; ++i)
                    done[(size_t) i] = i;
        }

        Update at (const juce::String& message, int confirmed, double elapsedMs) const
        {
            Update update;
            update.message = message;
            update.elapsedSeconds = std::max (0.0, elapsedMs / 1000.0);
            if (done.back() > 0.0)
            {
                const auto index = (size_t) juce::jlimit (0, (int) done.size() - 1, confirmed);
                update.progress = std::min (done[index] / done.back(), 0.99);
                if (std::isfinite (estimate) && estimate > 0.0)
                    update.remainingSeconds = estimate * (1.0 - update.progress);
            }
            return update;
        }

    private:
        const double estimate;
        std::vector<double> done;   // seconds of the lines before each index
    };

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
    std::optional<bool> powered;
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
            if (power.isNotEmpty() && power.containsOnly ("0123456789."))
                powered = power.getDoubleValue() > 0.0;
        }
    }
    // GRBL names the outputs beside its override values only when one is on.
    if (overrides && ! outputs.laser)
        outputs.laser = outputs.coolant = false;
    if (! outputs.laser)
        outputs.laser = powered;
    return outputs;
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
    auto isBanner = [] (const juce::String& line) { return line.startsWithIgnoreCase ("Grbl "); };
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
        bool settingSeen = false, over = false;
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
                                 if (line.startsWith ("error:"))
                                 {
                                     settings = {};
                                     over = true;
                                 }
                                 else if (line == "ok")
                                 {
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
    }
    return end (Greeting::verified);
}

//==============================================================================
void run (const VeltraLaserFrame::Plan& plan, const VeltraLaserFrame::Cancel& cancel,
          const VeltraLaserFrame::UpdateCallback& update, const Link& link, const VeltraLaserFrame::Timing& timing,
          const HandshakeTimes& times, const Greeter& greeter)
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
    double lastPoll = -1000.0;
    double lastProgress = start - progressPeriodMs;
    bool reportedHold = false;
    Stream stream (jobLines (plan.gcode), plan.isSheet, start);
    const JobProgress progress (plan, stream.total());

    for (;;)
    {
        if (cancelled())
            break;
        if (timing.now() - start >= timeLimit)
        {
            stream.setError (kind + " exceeded the time limit. ");
            break;
        }

        const auto window = stream.fillWindow();
        if (window.isNotEmpty() && ! link.write (window))
        {
            stream.setError (lostConnection + " ");
            break;
        }

        const double pollPeriod = stream.allAcknowledged() ? endPollMs : busyPollMs;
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

        if (stream.hold != reportedHold)
        {
            reportedHold = stream.hold;
            send (update, progressOnly (reportedHold ? juce::String (holdMessage) : streamingMessage));
        }

        if (stream.error.isNotEmpty())
            break;

        if (stream.allAcknowledged() && stream.idleAfterEnd > 1)
        {
            // Lost lines may have been the ones that switch the laser off.
            const bool linesLost = stream.recoveries > 0;
            const bool off = ! (linesLost || stream.outputsOn()) || switchLaserOff (link, buffer, timing);
            Update result;
            result.finished = true;
            result.stopUnconfirmed = ! off;
            if (linesLost)
                result.message = kind + " ended, but " + juce::String (stream.unconfirmed)
                               + " lines were never confirmed by the device - the USB link may have lost data. "
                                 "Check the work before removing the material. "
                               + (off ? juce::String ("The laser is off.") : juce::String (laserNotConfirmedOff));
            else
                result.message = kind + (off ? juce::String (" finished. Device is idle.")
                                             : " finished. " + juce::String (laserNotConfirmedOff));
            return send (update, result);
        }

        if (timing.now() - stream.lastHeard > silenceLimitMs)
        {
            stream.setError (kind + " status failed or the device stopped responding. ");
            break;
        }

        if (plan.isSheet && ! stream.hold && timing.now() - lastProgress >= progressPeriodMs)
        {
            lastProgress = timing.now();
            send (update, progress.at (streamingMessage, stream.acknowledged, lastProgress - start));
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

    Settled settled;
    // The reset goes out even when the hold was never confirmed: it is what turns the laser off.
    if (canReset && write (juce::String::charToString ((juce::juce_wchar) 0x18)))
        settled = settleAfterReset (link, buffer, timing);
    // Without a report that the laser is off, the stop is not confirmed.
    const int state = settled.laserOff ? settled.state : VeltraLaserFrame::stateUnknown;

    Update result;
    result.finished = true;
    if (state == VeltraLaserFrame::stateAlarm)
        result.message = kindOf (sheet) + " stopped and the laser is off. Clear the device's alarm before the next job.";
    else if (state == VeltraLaserFrame::stateIdle)
        result.message = kindOf (sheet) + " stopped. Device is idle.";
    else
    {
        result.message = VeltraLaserFrame::stopNotConfirmed;
        result.stopUnconfirmed = true;
    }
    return result;
}

//==============================================================================
void runPort (const juce::String& portPath, const VeltraLaserFrame::Plan& plan,
              const VeltraLaserFrame::Cancel& cancel, const VeltraLaserFrame::UpdateCallback& update,
              const HandshakeTimes& times)
{
    Port port;
    juce::String error;
    if (! port.open (portPath, error))
        return postFinished (update, error);
    const auto link = linkTo (port, cancel);
    run (plan, cancel, update, link, {}, times, [&] (juce::String& buffer)
         {
             return greetOnPort (portPath, link, buffer, cancel, times);
         });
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
