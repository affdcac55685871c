#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <termios.h>
#include <thread>
#include <vector>

/** A GRBL 1.1 controller on a pseudo-terminal, for tests and benchmarks.

    The port is the slave side (/dev/pts/N). Bytes arrive at an emulated 115,200 baud
    (11,520 bytes/s) into a 128-byte receive buffer; a byte that finds it full is dropped and
    counted as an overflow. A line is answered "ok" when it enters the 15-block planner, or
    "error:N" when it is bad. Realtime bytes act on arrival: '?' reports the state, '!' holds,
    '~' resumes, 0x18 resets (with "ALARM:3" when it interrupts motion). Motion blocks take
    distance / feed, times a speed factor.

    Everything the host sent is recorded, and faults can be planted up front or set off live. */
class FakeGrbl
{
public:
    enum class StartState { idle, alarm, door };

    /** Faults planted up front; line numbers count G-code lines from 1 (0 = never). */
    struct Faults
    {
        bool silentIdentity = false;   // "$I" gets no answer at all
        StartState startState = StartState::idle;
        int dropOkEvery = 0;           // every Nth "ok" is lost on the way
        int dropLineEvery = 0;         // every Nth line is lost whole (no answer, no motion)
        int errorAtLine = 0;           // answered "error:20"
        int alarmAtLine = 0;           // "ALARM:1" after the line, then in alarm
        int bannerAtLine = 0;          // restarts (banner) after the line
        int doorAtLine = 0;            // the cover opens after the line
        int holdAtLine = 0;            // a feed hold after the line ...
        int holdForMs = 500;           // ... that resumes after this long
        int silentAfterLine = 0;       // answers nothing at all after the line
        int hangUpAfterLine = 0;       // the cable is pulled after the line
        bool alarmOnResetInHold = false; // a reset during a finished hold still alarms
    };

    struct Options
    {
        double speedFactor = 1.0;
        Faults faults;
    };

    static constexpr int receiveBufferBytes = 128;
    static constexpr int plannerBlocks = 15;
    static constexpr double bytesPerSecond = 11520.0;
    static constexpr double rapidFeedMmPerMin = 6000.0;

    FakeGrbl();
    explicit FakeGrbl (Options options);
    ~FakeGrbl();

    /** The slave side, e.g. "/dev/pts/3". */
    juce::String devicePath() const;

    /** The pseudo-terminal's settings as the port sees them. */
    termios terminalSettings() const;

    // Live events.
    void hangUp();
    void holdFeed();
    void resume();
    void openDoor();
    void raiseAlarm (int code);
    /** Sends a line as the controller, e.g. an unsolicited banner. */
    void sendLine (const std::string& line);
    /** Sends bytes as they are. */
    void sendBytes (const std::string& bytes);
    /** Stops answering anything. */
    void goSilent();

    // What happened.
    std::string receivedBytes() const;
    std::string sentBytes() const;
    std::vector<std::string> receivedLines() const;
    std::string realtimeBytes() const;
    std::vector<std::string> comments() const;
    int peakUnacknowledgedBytes() const;
    int overflowedBytes() const;
    int gcodeLinesAccepted() const;
    /** When the last G-code line left the receive buffer, on the millisecond counter. */
    double lastLineTakenAtMs() const;
    int blocksExecuted() const;
    std::string stateWord() const;

private:
    struct Block { double durationMs; double x, y, z; };

    void loop();
    void arrive (unsigned char byte, double now);
    void realtime (unsigned char byte, double now);
    void takeLines (double now);
    void handleLine (std::string line, double now);
    void afterLine (int number, double now);
    void execute (double now);
    void send (const std::string& text);
    void resetController (double now);
    std::string statusReport (double now) const;
    bool moving (double now) const;

    Options options;
    int master = -1;
    int slave = -1;
    juce::String path;
    std::atomic<bool> stopping { false };
    std::thread worker;
    mutable std::mutex lock;

    // The wire and the controller.
    std::deque<std::pair<unsigned char, double>> wire;
    double wireFreeAt = 0;
    std::deque<unsigned char> rx;
    std::string lineSoFar;
    std::deque<Block> planner;
    double blockStartedAt = 0;
    bool alarm = false, door = false, held = false, silent = false;
    double heldAt = 0, resumeAt = -1;
    double x = 0, y = 0, z = 0, feed = 0;
    bool feedSet = false;
    int lineNumber = 0, okNumber = 0, executed = 0;

    // Records.
    std::string received, sent, realtimeReceived;
    std::vector<std::string> lines, commentLines;
    int peakUnacknowledged = 0, overflows = 0;
    double lastLineTakenAt = 0;
};
