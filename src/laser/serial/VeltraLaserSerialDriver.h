#pragma once

#include "../VeltraLaserFrame.h"
#include "../discovery/VeltraLaserDiscovery.h"
#include "VeltraLaserHandshakeTimes.h"
#include "VeltraLaserStreamTimes.h"
#include "../transport/VeltraLaserRequest.h"

#include <functional>
#include <optional>

/** Runs planned jobs on a GRBL controller over a USB serial port, and stops them.

    A run checks that a GRBL controller answers and is idle, streams the G-code with GRBL's
    character-counting flow control, polls the controller's status and ends with exactly one
    finished update. Once motion could have begun, every failure ends with a stop: feed hold,
    soft reset and a wait for the controller to settle. Everything here blocks the calling
    worker thread; nothing throws for device trouble. */
namespace VeltraLaserSerial
{
    /** The two functions a run reaches the port through. */
    struct Link
    {
        /** Sends every byte of the text; true when all were written. */
        std::function<bool (const juce::String&)> write;
        /** Appends what arrives within the time limit (milliseconds); false when the port failed,
            true otherwise, also when nothing arrived. */
        std::function<bool (juce::String&, int)> read;
    };

    using LineHandler = std::function<void (const juce::String&)>;

    /** Bytes of unacknowledged G-code the controller may hold (its buffer is 128). */
    constexpr int windowBytes = 120;
    /** What GRBL's receive buffer takes at most; nothing sent ever passes it, a single line
        longer than the whole buffer excepted (it goes alone, read as it arrives). */
    constexpr int controllerBufferBytes = 127;
    /** The moves a GRBL 1.1 planner holds when its identity does not say. */
    constexpr int defaultPlannerBlocks = 15;
    /** A receive buffer holding more than this without a line feed is a broken link. */
    constexpr int maxReceiveBufferCharacters = 65536;
    constexpr int handshakeWindowMs = 2200;
    constexpr int maxIdentityReplyCharacters = 8191;
    constexpr double sheetTimeLimitMs = 86400000.0;
    constexpr double frameTimeLimitMs = 180000.0;
    constexpr double silenceLimitMs = 10000.0;
    constexpr int idleReportsBeforeRecovery = 10;
    constexpr int maxRecoveries = 8;

    /** Reads once into the buffer and hands each complete, trimmed, non-empty line to the
        handler; a partial line stays in the buffer. False when the read failed or the buffer
        outgrew maxReceiveBufferCharacters. */
    bool readLines (const Link& link, juce::String& buffer, int timeLimitMs, const LineHandler& handler);

    /** The device state number of one status report ("<Idle|...>"), -1 for anything else. */
    int parseGrblStatus (const juce::String& line);

    /** What one status report says of the laser (the spindle output) and the air assist (the
        coolant outputs); each unset when the report does not say. */
    struct GrblOutputs
    {
        std::optional<bool> laser, coolant;

        bool named() const noexcept     { return laser.has_value() && coolant.has_value(); }
        bool anyOn() const noexcept     { return laser.value_or (false) || coolant.value_or (false); }
    };

    /** Reads the outputs from a status report: "A:" names those that are on (S, C laser; F, M
        coolant), and "Ov:" without "A:" means all are off. A power above 0 in "FS:" says the
        laser is on; a power of 0 says nothing (M4 stands at 0 while it is on). */
    GrblOutputs parseGrblOutputs (const juce::String& line);

    /** The planner's moves from the identity's "[OPT:flags,blocks,bytes]" line; unset for
        anything else. */
    std::optional<int> parsePlannerBlocks (const juce::String& line);

    /** The end of a job whose laser was not confirmed off; the dialog offers Retry Stop with it. */
    constexpr const char* laserNotConfirmedOff
        = "The laser could not be confirmed off. Use the device's Stop control; you can retry Stop here.";

    /** What the dialog says when outputs were not confirmed off (laserNotConfirmedOff for the
        laser alone); empty when both were. */
    juce::String outputsNotConfirmedOff (bool laserOff, bool airAssistOff);

    /** How long a busy controller may go without answering a line or moving before the user
        is asked: twice the plan's longest line, and never less than the times' minimum. */
    double stallBoundMs (const VeltraLaserFrame::Plan& plan, const StreamTimes& times);

    /** The message a job shows while its controller has neither answered nor moved for the
        given time. */
    juce::String stallMessage (double silentMs);

    /** A controller that reports an alarm before a job. */
    constexpr const char* deviceInAlarm
        = "The GRBL device is in alarm. Check it, then unlock it ($X) on the device or with a G-code sender "
          "before continuing.";

    using VeltraLaserFrame::postFinished;

    /** What the opening handshake learnt. */
    struct Greeting
    {
        enum Outcome { verified, noIdentity, readFailed, writeFailed, cancelled };

        Outcome outcome = noIdentity;
        /** Set when nothing at all could be read, before anything was sent. */
        bool firstReadFailed = false;
        /** The identity (verified) and the "$$" settings of the controller. */
        VeltraLaserDiscovery::Device device;
        /** Whether the handshake waited for a start-up banner before asking. */
        bool waitedForBanner = false;
        /** Whether the board printed its banner: it reset as the port opened. */
        bool resetOnOpening = false;
        /** The moves the controller's planner holds, as its identity said. */
        int plannerBlocks = defaultPlannerBlocks;
        /** Whether the answer closing the "$$" listing was read: when not, it may still come. */
        bool settingsAnswered = true;
    };

    /** Waits for the controller's banner (unless told the board does not reset on opening),
        asks "$I" (again once when the banner came after it), then reads "$$" once. Whatever
        the controller said before its banner is dropped; the buffer keeps what follows the
        last line read. */
    Greeting greet (const Link& link, juce::String& buffer, const VeltraLaserFrame::Cancel& cancel,
                    const VeltraLaserFrame::Timing& timing, const HandshakeTimes& times,
                    bool skipBannerWait = false);

    /** What the last handshake on a port found: whether its board resets when the port opens;
        unset before any, or after one that failed. Kept for the life of the process. */
    std::optional<bool> resetsOnOpening (const juce::String& portPath);

    /** How a run greets the controller, reading into the run's buffer; greet when empty. */
    using Greeter = std::function<Greeting (juce::String& buffer)>;

    /** Runs the plan through the link; sends progress and exactly one finished update. */
    void run (const VeltraLaserFrame::Plan& plan, const VeltraLaserFrame::Cancel& cancel,
              const VeltraLaserFrame::UpdateCallback& update, const Link& link,
              const VeltraLaserFrame::Timing& timing = {}, const HandshakeTimes& times = {},
              const Greeter& greeter = {}, const StreamTimes& streamTimes = {});

    /** Holds, resets and waits for the controller to settle with its laser and air assist
        confirmed off (M5 and M9 and another reset for an output still on); returns the
        finished update (it does not send it). */
    VeltraLaserFrame::Update stop (const Link& link, bool sheet, const VeltraLaserFrame::Timing& timing = {});

    /** Opens the port, runs the plan through it and closes it again. */
    void runPort (const juce::String& portPath, const VeltraLaserFrame::Plan& plan,
                  const VeltraLaserFrame::Cancel& cancel, const VeltraLaserFrame::UpdateCallback& update,
                  const HandshakeTimes& times = {}, const StreamTimes& streamTimes = {});

    /** Opens the port for Check Device, greets the controller and closes the port again. An
        open failure leaves the port's message in error. A board known not to reset on opening
        is asked at once; every handshake learns again whether it does. */
    Greeting greetPort (const juce::String& portPath, const VeltraLaserFrame::Cancel& cancel,
                        const HandshakeTimes& times, juce::String& error);

    /** Opens the port and stops whatever the controller is doing. */
    VeltraLaserFrame::Update stopPort (const juce::String& portPath, bool sheet);
}
