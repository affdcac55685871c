/*
 * Emulates a GRBL controller behind a pseudo-terminal, so that a serial driver can be tested
 * through a real device path. A worker thread watches for the port being opened, puts incoming
 * bytes on a timed wire, passes them to the receive buffer or the realtime commands, parses lines
 * into planner blocks and retires the blocks as time passes. Public calls and the worker share
 * this state under one mutex, which the private helpers expect to be held already. Scripted faults
 * bend single steps, and the recorded moves let simulatedSeconds work out a run time afterwards.
 */
#include "FakeGrbl.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <unistd.h>

namespace
{
    double nowMs()
    {
        return juce::Time::getMillisecondCounterHiRes();
    }

    const char* const banner = "\r\nGrbl 1.1h ['$' for help]\r\n";
    // For this long a hold reports Hold:1, and a reset still counts as interrupting motion; after
    // it the report is Hold:0.
    constexpr double holdDecelerationMs = 50.0;

    // Drops blanks and comments: "G1 X10 (cut) S5 ; end" becomes "G1X10S5". Parentheses do not
    // nest, so the first ')' ends the comment, and a ';' inside one does not cut the line.
    std::string withoutComments (const std::string& line)
    {
        std::string out;
        bool inParen = false;
        for (char c : line)
        {
            if (c == ';' && ! inParen)
                break;
            if (c == '(') inParen = true;
            else if (c == ')') inParen = false;
            else if (! inParen && c != ' ' && c != '\t') out += c;
        }
        return out;
    }

    std::string format3 (double v)
    {
        char text[32];
        std::snprintf (text, sizeof (text), "%.3f", v);
        return text;
    }
}

// The methods below act on $32 (laser mode), $110 and $111 (axis rates) and $120 and $121 (axis
// accelerations); the other entries only show up in the "$$" listing.
std::map<int, std::string> FakeGrbl::defaultSettings()
{
    return { { 0, "10" }, { 1, "25" }, { 11, "0.010" }, { 13, "0" }, { 20, "0" }, { 22, "0" },
             { 30, "1000" }, { 31, "0" }, { 32, "0" },
             { 100, "250.000" }, { 101, "250.000" }, { 102, "250.000" },
             { 110, "6000.000" }, { 111, "6000.000" }, { 112, "500.000" },
             { 120, "10.000" }, { 121, "10.000" }, { 122, "10.000" },
             { 130, "200.000" }, { 131, "200.000" }, { 132, "200.000" } };
}

FakeGrbl::FakeGrbl() : FakeGrbl (Options()) {}

FakeGrbl::FakeGrbl (Options opts) : options (opts)
{
    // The master is made non-blocking because the worker reads it until it is empty while holding
    // the lock; a blocking read would stop everything there.
    if (::openpty (&master, &slave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error ("FakeGrbl could not open a pseudo-terminal");
    ::fcntl (master, F_SETFL, ::fcntl (master, F_GETFL) | O_NONBLOCK);
    ::fcntl (master, F_SETFD, FD_CLOEXEC);
    ::fcntl (slave, F_SETFD, FD_CLOEXEC);
    char name[128] {};
    ::ptsname_r (master, name, sizeof (name));
    path = name;
    // A negative value means no reset on opening. The slave side then stays open here, so the line
    // does not hang up between two users of the port.
    if (options.resetOnOpenMs >= 0.0)
    {
        // With no slave side open, the master reports a hang-up until someone opens the port.
        ::close (slave);
        slave = -1;
    }
    alarm = options.faults.startState == StartState::alarm;
    door = options.faults.startState == StartState::door;
    // Started last, because the worker uses the fields set above.
    worker = std::thread ([this] { loop(); });
}

FakeGrbl::~FakeGrbl()
{
    stopping = true;
    // The worker polls and reads the master, so it has to end before the descriptors are closed.
    worker.join();
    if (master >= 0) ::close (master);
    if (slave >= 0) ::close (slave);
}

juce::String FakeGrbl::devicePath() const { return path; }

// Both ends of a pseudo-terminal share one set of settings, so the master shows what the driver
// set when the slave is not held open here.
termios FakeGrbl::terminalSettings() const
{
    termios t {};
    const std::lock_guard<std::mutex> guard (lock);
    ::tcgetattr (slave >= 0 ? slave : master, &t);
    return t;
}

void FakeGrbl::hangUp()
{
    const std::lock_guard<std::mutex> guard (lock);
    // Closing the controller's side hangs the line up for whoever holds the port.
    if (master >= 0) ::close (master);
    master = -1;
}

// Takes the same path as a '!' from the host, but leaves no trace in realtimeBytes.
void FakeGrbl::holdFeed() { const std::lock_guard<std::mutex> g (lock); realtime ('!', nowMs()); }
void FakeGrbl::resume()   { const std::lock_guard<std::mutex> g (lock); realtime ('~', nowMs()); }
void FakeGrbl::openDoor() { const std::lock_guard<std::mutex> g (lock); door = true; }
// Ends all replies and the taking of lines, while incoming bytes are still read and planned moves
// run on.
void FakeGrbl::goSilent() { const std::lock_guard<std::mutex> g (lock); silent = true; }

// Only brings the end of the boot wait forward; the worker sends the banner on its next turn. Does
// nothing when no boot is under way.
void FakeGrbl::finishBooting()
{
    const std::lock_guard<std::mutex> guard (lock);
    if (bootUntil >= 0.0)
        bootUntil = nowMs();
}

void FakeGrbl::raiseAlarm (int code)
{
    const std::lock_guard<std::mutex> guard (lock);
    alarm = true;
    clearPlanner();
    send ("ALARM:" + std::to_string (code) + "\r\n");
}

void FakeGrbl::sendLine (const std::string& line)
{
    const std::lock_guard<std::mutex> guard (lock);
    send (line + "\r\n");
}

void FakeGrbl::sendBytes (const std::string& bytes)
{
    const std::lock_guard<std::mutex> guard (lock);
    send (bytes);
}

std::string FakeGrbl::receivedBytes() const { const std::lock_guard<std::mutex> g (lock); return received; }
std::string FakeGrbl::sentBytes() const { const std::lock_guard<std::mutex> g (lock); return sent; }
std::vector<std::string> FakeGrbl::receivedLines() const { const std::lock_guard<std::mutex> g (lock); return lines; }
std::string FakeGrbl::realtimeBytes() const { const std::lock_guard<std::mutex> g (lock); return realtimeReceived; }
std::vector<std::string> FakeGrbl::comments() const { const std::lock_guard<std::mutex> g (lock); return commentLines; }
int FakeGrbl::peakUnacknowledgedBytes() const { const std::lock_guard<std::mutex> g (lock); return peakUnacknowledged; }
int FakeGrbl::overflowedBytes() const { const std::lock_guard<std::mutex> g (lock); return overflows; }
int FakeGrbl::gcodeLinesAccepted() const { const std::lock_guard<std::mutex> g (lock); return lineNumber; }
double FakeGrbl::lastLineTakenAtMs() const { const std::lock_guard<std::mutex> g (lock); return lastLineTakenAt; }
int FakeGrbl::blocksExecuted() const { const std::lock_guard<std::mutex> g (lock); return executed; }
int FakeGrbl::resetsOnOpen() const { const std::lock_guard<std::mutex> g (lock); return resets; }
bool FakeGrbl::portHeld() const { const std::lock_guard<std::mutex> g (lock); return ! hungUp; }

// Zero, negative and unreadable values give the fallback as well. A maximum rate of 0 therefore
// counts as no limit, since the callers pass infinity.
double FakeGrbl::setting (int key, double fallback) const
{
    const auto found = options.settings.find (key);
    if (found == options.settings.end())
        return fallback;
    const double value = std::atof (found->second.c_str());
    return value > 0.0 ? value : fallback;
}

// Cuts the word out of an uncounted report, so looking at the state does not disturb the sequence
// of optional fields the host sees. "<Hold:0|MPos:..." gives "Hold:0".
std::string FakeGrbl::stateWord() const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto report = statusReport (nowMs(), false);
    return report.substr (1, report.find ('|') - 1);
}

std::string FakeGrbl::spindleWord() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return "M" + std::to_string (spindle);
}

std::string FakeGrbl::coolantWord() const
{
    const std::lock_guard<std::mutex> guard (lock);
    if (mist && flood) return "M7 M8";
    if (mist) return "M7";
    return flood ? "M8" : "M9";
}

std::vector<int> FakeGrbl::burningPowersReported() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return burningPowers;
}

std::vector<FakeGrbl::WireBytes> FakeGrbl::wireLog() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return wireRecord;
}

// Times are relative to the first entry. Control and non-ASCII bytes are escaped, so each piece
// stays on one line; a soft reset appears as "\x18".
std::string FakeGrbl::formatWireLog (const std::vector<WireBytes>& log)
{
    std::string text;
    const double start = log.empty() ? 0.0 : log.front().atMs;
    for (const auto& piece : log)
    {
        char head[48];
        std::snprintf (head, sizeof (head), "%9.1f ms %s ", piece.atMs - start, piece.fromHost ? "host>" : "<grbl");
        text += head;
        // Unsigned, so that bytes from 0x80 up do not turn negative and print as more than two hex
        // digits.
        for (const unsigned char c : piece.bytes)
        {
            if (c == '\n') text += "\\n";
            else if (c == '\r') text += "\\r";
            else if (c < 0x20 || c >= 0x7f)
            {
                char hex[8];
                std::snprintf (hex, sizeof (hex), "\\x%02x", c);
                text += hex;
            }
            else text += (char) c;
        }
        text += "\n";
    }
    return text;
}

bool FakeGrbl::laserMode() const
{
    return setting (32, 0.0) == 1.0;
}

// Text dropped because of silence or a hang-up is not logged either, so sentBytes and the wire log
// hold only what was offered to the line.
void FakeGrbl::send (const std::string& text)
{
    if (master < 0 || silent)
        return;
    sent += text;
    wireRecord.push_back ({ nowMs(), false, text });
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = ::write (master, text.data() + done, text.size() - done);
        if (n > 0) { done += (size_t) n; continue; }
        // The terminal's buffer is full while the host is not reading, so this waits and tries
        // again. Other errors give up the rest of the text.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) { ::usleep (200); continue; }
        return;
    }
}

void FakeGrbl::loop()
{
    unsigned char piece[4096];
    while (! stopping)
    {
        int fd = -1;
        {
            // The descriptor is copied so that the wait in poll happens without the lock, leaving
            // room for the public calls.
            const std::lock_guard<std::mutex> guard (lock);
            fd = master;
        }
        bool idle = fd < 0;
        if (fd >= 0)
        {
            pollfd p { fd, POLLIN, 0 };
            ::poll (&p, 1, 1);
            // On a hung-up line poll returns at once; without the short sleep the loop would spin.
            idle = (p.revents & POLLHUP) != 0;
        }
        if (idle)
            ::usleep (1000);

        const std::lock_guard<std::mutex> guard (lock);
        const double now = nowMs();
        // Comes before the reading, so that the first bytes after an opening already meet the boot
        // state and are swallowed.
        watchOpening (now);
        if (master >= 0)
        {
            for (;;)
            {
                const ssize_t n = ::read (master, piece, sizeof (piece));
                if (n <= 0)
                    break;
                wireRecord.push_back ({ now, true, std::string ((const char*) piece, (size_t) n) });
                for (ssize_t i = 0; i < n; ++i)
                {
                    received += (char) piece[i];
                    if (bootUntil >= 0.0)
                        continue;   // the boot loader swallows it
                    // Each byte takes its time on the wire at the emulated baud rate.
                    wireFreeAt = std::max (wireFreeAt, now) + 1000.0 / bytesPerSecond;
                    // Bytes queue behind each other: at 10000 bytes per second, three bytes read
                    // at 50 ms arrive at 50.1, 50.2 and 50.3 ms.
                    wire.emplace_back (piece[i], wireFreeAt);
                }
            }
        }
        while (! wire.empty() && wire.front().second <= now)
        {
            const auto byte = wire.front().first;
            wire.pop_front();
            arrive (byte, now);
        }
        // Counts what the host has sent and the controller has not yet taken as a line: the
        // buffer, the begun line and the bytes on the wire. Realtime bytes never use the buffer,
        // so they are left out. Measured before takeLines, which would empty it.
        int waiting = (int) (rx.size() + lineSoFar.size());
        for (const auto& b : wire)
            if (b.first != '?' && b.first != '!' && b.first != '~' && b.first != 0x18 && b.first < 0x80)
                ++waiting;
        peakUnacknowledged = std::max (peakUnacknowledged, waiting);

        takeLines (now);
        execute (now);
    }
}

// The planned position has to return to where the machine stands; otherwise the next move would be
// measured from a target that was never reached. The next recorded move also starts from rest.
void FakeGrbl::clearPlanner()
{
    planner.clear();
    plannedX = x;
    plannedY = y;
    plannedZ = z;
    syncPending = true;
}

// An opening shows as the hang-up condition going away between two turns. Outputs, buffers and
// planner are then cleared as by a power-up, except for outputs scripted as stuck.
void FakeGrbl::watchOpening (double now)
{
    if (options.resetOnOpenMs < 0.0 || master < 0)
        return;
    // No events are requested, because poll reports POLLHUP regardless.
    pollfd p { master, 0, 0 };
    ::poll (&p, 1, 0);
    const bool hangUpNow = (p.revents & POLLHUP) != 0;
    if (hungUp && ! hangUpNow)
    {
        // The port was opened: the board reboots.
        ++resets;
        bootUntil = now + options.resetOnOpenMs;
        wire.clear();
        rx.clear();
        lineSoFar.clear();
        clearPlanner();
        held = false;
        alarm = options.faults.startState == StartState::alarm;
        if (! options.faults.laserStuckOn)
        {
            spindle = 5;
            power = 0.0;
        }
        mist = false;
        flood = flood && options.faults.airStuckOn;
        overridesReportIn = 0;
    }
    hungUp = hangUpNow;
    if (bootUntil >= 0.0 && now >= bootUntil)
    {
        // -1 means not booting, so the banner is sent once per opening.
        bootUntil = -1.0;
        send (banner);
    }
}

// Realtime bytes act at once, ahead of buffered lines and even when the buffer is full. Bytes from
// 0x80 up are recorded too but have no effect in realtime.
void FakeGrbl::arrive (unsigned char byte, double now)
{
    if (byte == '?' || byte == '!' || byte == '~' || byte == 0x18 || byte >= 0x80)
    {
        realtimeReceived += (char) byte;
        realtime (byte, now);
        return;
    }
    // A byte that finds the buffer full is lost and counted, so the line it belonged to is parsed
    // without it.
    if ((int) rx.size() >= receiveBufferBytes)
    {
        ++overflows;
        return;
    }
    rx.push_back (byte);
}

// With a hold begun at 1000 ms and moves still planned, this is true at 1030 ms and false from
// 1050 ms on. The alarmOnResetInHold fault keeps it true for the whole hold.
bool FakeGrbl::moving (double now) const
{
    if (planner.empty())
        return false;
    return ! held || now - heldAt < holdDecelerationMs || options.faults.alarmOnResetInHold;
}

void FakeGrbl::realtime (unsigned char byte, double now)
{
    switch (byte)
    {
        case '?':
            send (statusReport (now, true) + "\r\n");
            break;
        case '!':
            // A hold with nothing planned is ignored, and a second '!' does not restart the
            // deceleration. Clearing resumeAt keeps a time left over from a scripted hold from
            // releasing this one.
            if (! planner.empty() && ! held)
            {
                held = true;
                heldAt = now;
                resumeAt = -1;
            }
            break;
        case '~':
            // An open door refuses the resume.
            if (held && ! door)
            {
                held = false;
                blockStartedAt = now;
            }
            break;
        case 0x18:
            resetController (now);
            break;
        default:
            break;
    }
}

void FakeGrbl::resetController (double now)
{
    if (options.faults.ignoresReset)
        return;
    // Has to be read before the planner and the hold are cleared, as both decide it. A reset
    // during motion loses the position, which GRBL reports as alarm 3.
    const bool interrupted = moving (now);
    frozen = false;
    rx.clear();
    lineSoFar.clear();
    clearPlanner();
    held = false;
    resumeAt = -1;
    // A reset switches the outputs off and starts the parser afresh.
    if (! options.faults.laserStuckOn)
    {
        spindle = 5;
        power = 0.0;
    }
    mist = false;
    flood = flood && options.faults.airStuckOn;
    overridesReportIn = 0;
    if (interrupted)
    {
        alarm = true;
        send ("ALARM:3\r\n");
    }
    // An alarm from before the reset is still set here, so the unlock message follows the banner
    // then too.
    send (banner);
    if (alarm)
        send ("[MSG:'$H'|'$X' to unlock]\r\n");
}

// With M4, S500, a feed of 6000 and a rate capped at 3000 this gives 250; M3 gives the full 500.
// Outside laser mode the power is on whenever the spindle is, moving or not.
double FakeGrbl::laserPower (const Block* running) const
{
    if (! laserMode())
        return spindle == 5 ? 0.0 : power;
    // In laser mode the laser burns only during feed moves; M4 follows the actual speed.
    if (running == nullptr || running->rapid || running->spindle == 5)
        return 0.0;
    if (running->spindle == 4 && running->feed > 0.0)
        return running->power * std::min (1.0, running->rate / running->feed);
    return running->power;
}

// Alarm outranks door, door outranks hold, and hold outranks run. A frozen controller still says
// Run, but with speed and power 0. Only counted reports advance the optional fields and record
// burning powers.
std::string FakeGrbl::statusReport (double now, bool counted) const
{
    std::string state;
    if (alarm) state = "Alarm";
    else if (door) state = "Door:0";
    else if (held) state = now - heldAt < holdDecelerationMs ? "Hold:1" : "Hold:0";
    else if (! planner.empty() || frozen) state = "Run";
    else state = "Idle";
    const bool running = state == "Run" && ! planner.empty() && ! frozen;
    const Block* block = running ? &planner.front() : nullptr;
    const int speed = (int) std::lround (laserPower (block));
    auto report = "<" + state + "|MPos:" + format3 (x) + "," + format3 (y) + "," + format3 (z)
                + "|FS:" + std::to_string (running ? (int) std::lround (block->rate) : 0) + "," + std::to_string (speed);
    if (! counted || ! options.outputsInStatus)
        return report + ">";

    if (block != nullptr && ! block->rapid && block->spindle != 5)
        burningPowers.push_back (speed);
    if (overridesReportIn > 0)
    {
        --overridesReportIn;
        return report + ">";
    }
    // The optional fields come with every 20th report while running and every 10th otherwise. A
    // change of spindle or coolant sets the counter to 0, so the next report carries it.
    overridesReportIn = running ? 19 : 9;
    report += "|Ov:100,100,100";
    std::string outputs;
    if (spindle == 3) outputs += "S";
    if (spindle == 4) outputs += "C";
    if (flood) outputs += "F";
    if (mist) outputs += "M";
    // With M3 and M8 on this adds "|A:SF". A report with "Ov" but no "A" therefore means that all
    // outputs are off.
    if (! outputs.empty())
        report += "|A:" + outputs;
    return report + ">";
}

// Takes one line at a time and checks again before the next, since a line may fill the planner or
// set off a fault that stops the reading.
void FakeGrbl::takeLines (double now)
{
    while (! silent && ! frozen)
    {
        // A full planner leaves the line waiting in the receive buffer, unanswered.
        if ((int) planner.size() >= plannerBlocks)
            return;
        auto newline = std::find (rx.begin(), rx.end(), (unsigned char) '\n');
        if (newline == rx.end())
        {
            // Characters move on into the line being read as they come, so a line longer than
            // the receive buffer still gets through when it arrives alone.
            lineSoFar.append (rx.begin(), rx.end());
            rx.clear();
            return;
        }
        std::string line = lineSoFar + std::string (rx.begin(), newline);
        lineSoFar.clear();
        rx.erase (rx.begin(), newline + 1);
        handleLine (line, now);
    }
}

// Settings commands are answered first. G-code is then numbered, checked against the faults and
// the alarm, parsed word by word and, if it moves an axis, planned as one block.
void FakeGrbl::handleLine (std::string line, double now)
{
    if (! line.empty() && line.back() == '\r')
        line.pop_back();
    // The line vanishes without an answer or a record, as often as its count says; after that the
    // same text gets through.
    if (const auto lost = options.faults.loseLineText.find (line);
        lost != options.faults.loseLineText.end() && lost->second > 0)
    {
        --lost->second;
        return;
    }
    lines.push_back (line);
    if (line.find (';') != std::string::npos || line.find ('(') != std::string::npos)
        commentLines.push_back (line);

    const auto block = withoutComments (line);
    auto ok = [this]
    {
        // Dropped answers are counted too: with dropOkEvery at 3, the 3rd and 6th are withheld
        // although their lines were carried out.
        ++okNumber;
        if (options.faults.dropOkEvery > 0 && okNumber % options.faults.dropOkEvery == 0)
            return;
        send ("ok\r\n");
    };

    if (block.empty())
        return ok();
    // '$' lines return before the numbering below, so the line numbers in the faults count G-code
    // lines only.
    if (block[0] == '$')
    {
        if (block == "$$")
        {
            if (options.faults.refuseSettings)
                return send ("error:9\r\n");
            for (const auto& [key, value] : options.settings)
                send ("$" + std::to_string (key) + "=" + value + "\r\n");
            return ok();
        }
        if (block == "$I")
        {
            if (! options.faults.silentIdentity)
                send ("[VER:1.1h.20190825:]\r\n[OPT:V,15,128]\r\nok\r\n");
            return;
        }
        if (block == "$G")
        {
            const std::string coolant = mist && flood ? "M7 M8" : mist ? "M7" : flood ? "M8" : "M9";
            send ("[GC:G0 G54 G17 G21 G90 G94 M" + std::to_string (spindle) + " " + coolant + " T0 F"
                  + std::to_string ((int) feed) + " S" + std::to_string ((int) power) + "]\r\n");
            return ok();
        }
        if (block == "$X" && alarm)
        {
            alarm = false;
            send ("[MSG:Caution: Unlocked]\r\n");
        }
        return ok();
    }

    // Numbered before the checks, so lost and refused lines count as well.
    const int number = ++lineNumber;
    lastLineTakenAt = now;
    const auto& faults = options.faults;
    if (faults.dropLineEvery > 0 && number % faults.dropLineEvery == 0)
        return;
    if (faults.loseLinesCount > 0 && number >= faults.loseLinesFrom && number < faults.loseLinesFrom + faults.loseLinesCount)
        return;
    if (alarm)
        return send ("error:9\r\n");
    if (faults.errorAtLine == number)
        return send ("error:20\r\n");

    // Words: a letter and a number each.
    bool motion = false;
    // Moves start where the last accepted one ends, not where the machine is now.
    double tx = plannedX, ty = plannedY, tz = plannedZ, newFeed = feed;
    int motionMode = -1;
    for (size_t i = 0; i < block.size();)
    {
        const char letter = (char) std::toupper ((unsigned char) block[i]);
        if (letter < 'A' || letter > 'Z')
            return send ("error:1\r\n");
        // G-code numbers are plain decimals: a sign, digits and one point, never hex or exponents.
        size_t end = i + 1;
        if (end < block.size() && (block[end] == '-' || block[end] == '+'))
            ++end;
        const size_t digitsStart = end;
        bool point = false;
        // In "X1.5Y2" the number for X ends at the Y. A second point ends it too, and is then
        // refused with error:1 because no letter starts there.
        while (end < block.size() && (std::isdigit ((unsigned char) block[end]) || (block[end] == '.' && ! point)))
            point = block[end++] == '.' || point;
        if (end == digitsStart || (end == digitsStart + 1 && point))
            return send ("error:2\r\n");
        const double value = std::atof (block.substr (i + 1, end - i - 1).c_str());
        i = end;
        switch (letter)
        {
            case 'G':
                if (value == 0 || value == 1) motionMode = (int) value;
                else if (value != 17 && value != 21 && value != 90 && value != 40 && value != 54 && value != 91)
                    return send ("error:20\r\n");
                break;
            case 'M':
                // The M5 is accepted, but the spindle state stays, as with a laser that will not
                // switch off.
                if (value == 5 && options.faults.laserStuckOn)
                    break;
                if ((value == 3 || value == 4 || value == 5) && (int) value != spindle)
                {
                    // GRBL empties its planner for every spindle (laser) state change.
                    spindle = (int) value;
                    syncPending = true;
                    overridesReportIn = 0;
                }
                else if (value == 9 && options.faults.airStuckOn)
                {
                    mist = false;
                }
                else if (value == 7 || value == 8 || value == 9)
                {
                    // M7 and M8 add to each other; M9 switches both off.
                    mist = value == 7 || (mist && value != 9);
                    flood = value == 8 || (flood && value != 9);
                    overridesReportIn = 0;
                }
                break;
            case 'S':
                if (value != power && spindle != 5 && setting (32, 0.0) != 1.0)
                    syncPending = true;   // without laser mode a power change stops the machine
                power = value;
                break;
            case 'F': newFeed = value; break;
            case 'X': tx = value; motion = true; break;
            case 'Y': ty = value; motion = true; break;
            case 'Z': tz = value; motion = true; break;
            default: return send ("error:20\r\n");
        }
    }
    if (newFeed != feed)
    {
        feed = newFeed;
        // F0 withdraws the feed, so a later G1 is refused with error:22 until a positive one is
        // given.
        feedSet = feed > 0;
    }
    if (motion && motionMode == 1 && ! feedSet)
        return send ("error:22\r\n");
    if (motion)
    {
        const double distance = std::sqrt ((tx - plannedX) * (tx - plannedX) + (ty - plannedY) * (ty - plannedY)
                                           + (tz - plannedZ) * (tz - plannedZ));
        // The axis limits cap every feed along the move's direction; a rapid runs at the cap.
        const double plane = std::hypot (tx - plannedX, ty - plannedY);
        // With both limits at 6000, a move of 30 by 40 mm is 50 mm long: X allows 6000 * 50 / 30 =
        // 10000, Y allows 6000 * 50 / 40 = 7500, so the cap is 7500.
        double cap = std::numeric_limits<double>::infinity();
        if (plane > 0.0 && tx != plannedX)
            cap = std::min (cap, setting (110, cap) * plane / std::abs (tx - plannedX));
        if (plane > 0.0 && ty != plannedY)
            cap = std::min (cap, setting (111, cap) * plane / std::abs (ty - plannedY));
        // The cap stays infinite for a move in Z alone or without axis limits; a fixed rapid rate
        // then stands in.
        const double rapid = std::isfinite (cap) ? cap : rapidFeedMmPerMin;
        // The lower bound of 1 keeps the duration below finite.
        const double rate = motionMode == 0 ? rapid : std::max (std::min (feed, cap), 1.0);
        // simulatedSeconds divides by the length in X and Y, so moves without one are not
        // recorded. A pending stop is then kept for the next move that is.
        if (plane > 0.0)
        {
            moves.push_back ({ plannedX, plannedY, tx, ty, rate, motionMode == 0, syncPending });
            syncPending = false;
        }
        plannedX = tx;
        plannedY = ty;
        plannedZ = tz;
        // Only a move into an empty planner starts now; others start when the one before them
        // ends, which execute keeps track of.
        if (planner.empty())
            blockStartedAt = now;
        // 10 mm at 600 mm/min takes 10 / 600 * 60000 = 1000 ms; a speedFactor of 0.1 makes it 100
        // ms.
        planner.push_back ({ distance / rate * 60000.0 * options.speedFactor, tx, ty, tz,
                             rate, motionMode == 0 ? rapid : feed, motionMode == 0, spindle, power });
    }
    // The answer means planned, not finished. It goes out before the scripted faults, so the host
    // sees the "ok" ahead of an alarm on the same line.
    ok();
    afterLine (number, now);
}

// Reached only by accepted lines; a fault set on the number of a dropped or refused line does not
// go off.
void FakeGrbl::afterLine (int number, double now)
{
    const auto& faults = options.faults;
    if (faults.alarmAtLine == number)
    {
        alarm = true;
        clearPlanner();
        send ("ALARM:1\r\n");
    }
    // Looks like a restart in mid-job: buffered lines vanish unanswered, and only the banner tells
    // the host.
    if (faults.bannerAtLine == number)
    {
        clearPlanner();
        rx.clear();
        lineSoFar.clear();
        send (banner);
    }
    if (faults.doorAtLine == number)
        door = true;
    if (faults.holdAtLine == number)
    {
        held = true;
        heldAt = now;
        resumeAt = now + faults.holdForMs;
    }
    if (faults.silentAfterLine == number)
        silent = true;
    if (faults.freezeAfterLine == number)
        frozen = true;
    // Closes the master directly, because hangUp would lock the mutex this thread already holds.
    if (faults.hangUpAfterLine == number && master >= 0)
    {
        ::close (master);
        master = -1;
    }
}

void FakeGrbl::execute (double now)
{
    if (held && resumeAt >= 0 && now >= resumeAt)
    {
        held = false;
        resumeAt = -1;
        blockStartedAt = now;
    }
    if (held || alarm || door || frozen)
    {
        // The start time moves along with the clock while the machine stands, so no duration
        // passes. After the stop the front block runs its full duration.
        blockStartedAt = now;
        return;
    }
    // Several short blocks can end in one turn. The start advances by the duration and not to now,
    // so delays of the worker do not add up: blocks of 3 and 4 ms begun at 100 end at 103 and 107.
    while (! planner.empty() && now - blockStartedAt >= planner.front().durationMs)
    {
        blockStartedAt += planner.front().durationMs;
        x = planner.front().x;
        y = planner.front().y;
        z = planner.front().z;
        planner.pop_front();
        ++executed;
    }
}

// Works out the time the recorded X and Y moves would take with acceleration and cornering, apart
// from wall time and speedFactor. Moves are joined into chains that start and end at rest; a stop
// of the planner begins a new chain.
double FakeGrbl::simulatedSeconds() const
{
    const std::lock_guard<std::mutex> guard (lock);
    constexpr double infinity = std::numeric_limits<double>::infinity();
    constexpr double deviation = 0.01;   // $11 as shipped
    constexpr double step = 0.0005;      // seconds

    struct Segment { double length, ux, uy, speed, acceleration; };
    // Largest value along a direction that keeps both axes within their limits. With limits of 10
    // and the direction (0.6, 0.8), X allows 16.7 and Y 12.5, so it is 12.5.
    auto along = [] (double ux, double uy, double limitX, double limitY)
    {
        double limit = infinity;
        if (ux != 0.0) limit = std::min (limit, limitX / std::abs (ux));
        if (uy != 0.0) limit = std::min (limit, limitY / std::abs (uy));
        return limit;
    };

    double total = 0.0;
    auto runChain = [&] (const std::vector<Segment>& chain)
    {
        const size_t n = chain.size();
        // Speed at each joint in mm/s. The first and last entries stay 0, the standstill at both
        // ends of the chain.
        std::vector<double> corner (n + 1, 0.0);
        for (size_t k = 1; k < n; ++k)
        {
            // -1 is straight on, 0 a right angle and 1 a full reversal. At a right angle with an
            // acceleration of 10, the limit is the root of 10 * 0.01 * 0.707 / 0.293, about 0.49
            // mm/s.
            const double cosTheta = -(chain[k - 1].ux * chain[k].ux + chain[k - 1].uy * chain[k].uy);
            double v = std::min (chain[k - 1].speed, chain[k].speed);
            // A reversal needs a full stop. Straight on keeps the lower of the two speeds, and
            // skipping the formula there avoids dividing by nearly zero.
            if (cosTheta > 0.999999)
                v = 0.0;
            else if (cosTheta > -0.999999)
            {
                const double sinHalf = std::sqrt (0.5 * (1.0 - cosTheta));
                v = std::min (v, std::sqrt (std::min (chain[k - 1].acceleration, chain[k].acceleration)
                                            * deviation * sinHalf / (1.0 - sinHalf)));
            }
            corner[k] = v;
        }

        // Step through time: speed up while the move and every corner ahead still allow it.
        size_t i = 0;
        double s = 0.0, v = 0.0;
        while (i < n)
        {
            const auto& here = chain[i];
            // Without an acceleration limit the move runs at constant speed.
            if (! std::isfinite (here.acceleration))
            {
                total += (here.length - s) / here.speed;
                s = 0.0;
                ++i;
                continue;
            }
            double allowed = here.speed;
            double ahead = here.length - s;
            // Braking distance from full speed: at 100 mm/s and 10 mm/s² it is 500 mm. Joints
            // further ahead cannot limit the speed yet, so the look-ahead stops there.
            const double reach = here.speed * here.speed / (2.0 * here.acceleration);
            for (size_t k = i + 1; k <= n; ++k)
            {
                // The highest speed from which braking over the distance ahead still meets the
                // joint's speed.
                allowed = std::min (allowed, std::sqrt (corner[k] * corner[k] + 2.0 * here.acceleration * ahead));
                if (k == n || ahead > reach)
                    break;
                ahead += chain[k].length;
            }
            const double next = std::min (v + here.acceleration * step, allowed);
            // Mean speed times the step. The tiny minimum guarantees progress where the allowed
            // speed is 0, so the loop ends.
            s += std::max ((v + next) / 2.0 * step, 1.0e-9);
            v = next;
            total += step;
            // One step may pass several short moves; the rest of the distance carries over, and
            // the speed is held to that of each joint passed.
            while (i < n && s >= chain[i].length)
            {
                s -= chain[i].length;
                ++i;
                v = std::min (v, corner[i]);
            }
        }
    };

    std::vector<Segment> chain;
    const double accelerationX = setting (120, infinity), accelerationY = setting (121, infinity);
    for (const auto& move : moves)
    {
        if (move.syncBefore && ! chain.empty())
        {
            runChain (chain);
            chain.clear();
        }
        const double length = std::hypot (move.toX - move.fromX, move.toY - move.fromY);
        const double ux = (move.toX - move.fromX) / length, uy = (move.toY - move.fromY) / length;
        chain.push_back ({ length, ux, uy, move.feed / 60.0, along (ux, uy, accelerationX, accelerationY) });
    }
    // Runs the last chain, which no later stop closes. Without recorded moves it is empty and the
    // total stays 0.
    runChain (chain);
    return total;
}
