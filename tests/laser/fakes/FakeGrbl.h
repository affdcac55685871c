#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <deque>
#include <map>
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
    distance / feed, the feed capped at $110/$111 along the move (a rapid runs at the cap),
    times a speed factor. "$$" lists the controller's settings.

    Status reports carry what GRBL 1.1 reports of the outputs: "FS:" the actual feed and the
    actual laser power (in laser mode M4 scaled by actual over programmed feed, off during
    rapids and at rest), and every tenth report (twentieth while running, and the next one
    after a change) "Ov:" with "A:" naming the outputs that are on: S (M3), C (M4), F (M8),
    M (M7).

    The real-time run ignores acceleration; simulatedSeconds() gives the time the job would
    take on the machine, stepping through the accepted moves with the settings' acceleration
    and GRBL's rules for corners and for emptying its planner.

    In the "resets on open" mode the controller reboots whenever the port is opened: it drops
    what arrives for a while, then prints its banner, as most Arduino-based boards do.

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
        bool refuseSettings = false;   // "$$" is answered "error:9"
        int loseLinesFrom = 0;         // G-code lines from this one on are lost on the link ...
        int loseLinesCount = 0;        // ... this many of them
        bool laserStuckOn = false;     // the laser output ignores M5 and resets
        bool airStuckOn = false;       // the air assist (M8) ignores M9 and resets
        /** Lines with this text are lost whole on the link, each the given number of times. */
        std::map<std::string, int> loseLineText;
        bool ignoresReset = false;     // the soft reset byte is lost: no reset, no banner
        int freezeAfterLine = 0;       // stops moving and taking lines after it, still reporting
                                       // Run at the same place; a reset ends it
    };

    struct Options
    {
        double speedFactor = 1.0;
        Faults faults;
        /** Reboots when the port is opened: bytes are dropped for this long, then the banner
            comes (-1: never resets). */
        double resetOnOpenMs = -1.0;
        /** The "$$" listing, key to value text. */
        std::map<int, std::string> settings = defaultSettings();
        /** Whether status reports carry "Ov:" and "A:" (builds without them name no outputs). */
        bool outputsInStatus = true;
    };

    /** Bytes as they crossed the wire, in the order the controller saw them. */
    struct WireBytes
    {
        double atMs;
        bool fromHost;
        std::string bytes;
    };

    /** GRBL 1.1h's own values, except fast axes so the tests' moves stay quick. */
    static std::map<int, std::string> defaultSettings();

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
    /** In the resets-on-open mode: a boot under way ends now, with its banner. */
    void finishBooting();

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
    /** Seconds the accepted moves take on a machine with these settings (see above). */
    double simulatedSeconds() const;
    /** How often the controller rebooted because the port was opened. */
    int resetsOnOpen() const;
    /** In the resets-on-open mode: whether the controller has seen the port held open. A test
        that opens the port again waits for this to drop first, or the reopening may pass
        unseen between two looks. */
    bool portHeld() const;
    std::string stateWord() const;
    /** The spindle (laser) word in force: "M3", "M4" or "M5". */
    std::string spindleWord() const;
    /** The coolant (air assist) words in force: "M9" when off, else "M7", "M8" or "M7 M8". */
    std::string coolantWord() const;
    /** The power ("FS:" speed) of every status report sent while a burning move ran. */
    std::vector<int> burningPowersReported() const;
    /** Both directions, in order. */
    std::vector<WireBytes> wireLog() const;
    /** The wire log as text, one line per piece: time, direction, bytes with controls escaped. */
    static std::string formatWireLog (const std::vector<WireBytes>& log);

private:
    struct Block
    {
        double durationMs;
        double x, y, z;
        double rate;        // mm/min as it runs
        double feed;        // mm/min as programmed
        bool rapid;
        int spindle;
        double power;
    };
    /** An accepted move as the machine runs it; sync marks that the planner emptied before it. */
    struct Move { double fromX, fromY, toX, toY; double feed; bool rapid; bool syncBefore; };

    double setting (int key, double fallback) const;
    void watchOpening (double now);
    void clearPlanner();

    void loop();
    void arrive (unsigned char byte, double now);
    void realtime (unsigned char byte, double now);
    void takeLines (double now);
    void handleLine (std::string line, double now);
    void afterLine (int number, double now);
    void execute (double now);
    void send (const std::string& text);
    void resetController (double now);
    std::string statusReport (double now, bool counted) const;
    double laserPower (const Block* running) const;
    bool laserMode() const;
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
    double plannedX = 0, plannedY = 0, plannedZ = 0;
    bool feedSet = false;
    int lineNumber = 0, okNumber = 0, executed = 0;
    bool hungUp = true;              // no one holds the port (resets-on-open mode)
    double bootUntil = -1.0;
    int resets = 0;
    double power = 0.0;
    int spindle = 5;                 // 3, 4 or 5: the M word in force
    bool mist = false, flood = false;
    mutable int overridesReportIn = 0; // status reports until the next "Ov:" field
    bool syncPending = true;
    std::vector<Move> moves;

    // Records.
    std::string received, sent, realtimeReceived;
    std::vector<std::string> lines, commentLines;
    mutable std::vector<int> burningPowers;
    std::vector<WireBytes> wireRecord;
    bool frozen = false;
    int peakUnacknowledged = 0, overflows = 0;
    double lastLineTakenAt = 0;
};
