#include "FakeGrbl.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <fcntl.h>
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
    constexpr double holdDecelerationMs = 50.0;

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

FakeGrbl::FakeGrbl() : FakeGrbl (Options()) {}

FakeGrbl::FakeGrbl (Options opts) : options (opts)
{
    if (::openpty (&master, &slave, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error ("FakeGrbl could not open a pseudo-terminal");
    ::fcntl (master, F_SETFL, ::fcntl (master, F_GETFL) | O_NONBLOCK);
    ::fcntl (master, F_SETFD, FD_CLOEXEC);
    ::fcntl (slave, F_SETFD, FD_CLOEXEC);
    char name[128] {};
    ::ptsname_r (master, name, sizeof (name));
    path = name;
    alarm = options.faults.startState == StartState::alarm;
    door = options.faults.startState == StartState::door;
    worker = std::thread ([this] { loop(); });
}

FakeGrbl::~FakeGrbl()
{
    stopping = true;
    worker.join();
    if (master >= 0) ::close (master);
    if (slave >= 0) ::close (slave);
}

juce::String FakeGrbl::devicePath() const { return path; }

termios FakeGrbl::terminalSettings() const
{
    termios t {};
    const std::lock_guard<std::mutex> guard (lock);
    ::tcgetattr (slave, &t);
    return t;
}

void FakeGrbl::hangUp()
{
    const std::lock_guard<std::mutex> guard (lock);
    // Closing the controller's side hangs the line up for whoever holds the port.
    if (master >= 0) ::close (master);
    master = -1;
}

void FakeGrbl::holdFeed() { const std::lock_guard<std::mutex> g (lock); realtime ('!', nowMs()); }
void FakeGrbl::resume()   { const std::lock_guard<std::mutex> g (lock); realtime ('~', nowMs()); }
void FakeGrbl::openDoor() { const std::lock_guard<std::mutex> g (lock); door = true; }
void FakeGrbl::goSilent() { const std::lock_guard<std::mutex> g (lock); silent = true; }

void FakeGrbl::raiseAlarm (int code)
{
    const std::lock_guard<std::mutex> guard (lock);
    alarm = true;
    planner.clear();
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

std::string FakeGrbl::stateWord() const
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto report = statusReport (nowMs());
    return report.substr (1, report.find ('|') - 1);
}

void FakeGrbl::send (const std::string& text)
{
    if (master < 0 || silent)
        return;
    sent += text;
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = ::write (master, text.data() + done, text.size() - done);
        if (n > 0) { done += (size_t) n; continue; }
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
            const std::lock_guard<std::mutex> guard (lock);
            fd = master;
        }
        if (fd >= 0)
        {
            pollfd p { fd, POLLIN, 0 };
            ::poll (&p, 1, 1);
        }
        else
        {
            ::usleep (1000);
        }

        const std::lock_guard<std::mutex> guard (lock);
        const double now = nowMs();
        if (master >= 0)
        {
            for (;;)
            {
                const ssize_t n = ::read (master, piece, sizeof (piece));
                if (n <= 0)
                    break;
                for (ssize_t i = 0; i < n; ++i)
                {
                    received += (char) piece[i];
                    // Each byte takes its time on the wire at the emulated baud rate.
                    wireFreeAt = std::max (wireFreeAt, now) + 1000.0 / bytesPerSecond;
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
        int waiting = (int) (rx.size() + lineSoFar.size());
        for (const auto& b : wire)
            if (b.first != '?' && b.first != '!' && b.first != '~' && b.first != 0x18 && b.first < 0x80)
                ++waiting;
        peakUnacknowledged = std::max (peakUnacknowledged, waiting);

        takeLines (now);
        execute (now);
    }
}

void FakeGrbl::arrive (unsigned char byte, double now)
{
    if (byte == '?' || byte == '!' || byte == '~' || byte == 0x18 || byte >= 0x80)
    {
        realtimeReceived += (char) byte;
        realtime (byte, now);
        return;
    }
    if ((int) rx.size() >= receiveBufferBytes)
    {
        ++overflows;
        return;
    }
    rx.push_back (byte);
}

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
            send (statusReport (now) + "\r\n");
            break;
        case '!':
            if (! planner.empty() && ! held)
            {
                held = true;
                heldAt = now;
                resumeAt = -1;
            }
            break;
        case '~':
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
    const bool interrupted = moving (now);
    rx.clear();
    lineSoFar.clear();
    planner.clear();
    held = false;
    resumeAt = -1;
    if (interrupted)
    {
        alarm = true;
        send ("ALARM:3\r\n");
    }
    send (banner);
    if (alarm)
        send ("[MSG:'$H'|'$X' to unlock]\r\n");
}

std::string FakeGrbl::statusReport (double now) const
{
    std::string state;
    if (alarm) state = "Alarm";
    else if (door) state = "Door:0";
    else if (held) state = now - heldAt < holdDecelerationMs ? "Hold:1" : "Hold:0";
    else if (! planner.empty()) state = "Run";
    else state = "Idle";
    const bool running = state == "Run";
    return "<" + state + "|MPos:" + format3 (x) + "," + format3 (y) + "," + format3 (z)
         + "|FS:" + std::to_string (running ? (int) feed : 0) + ",0>";
}

void FakeGrbl::takeLines (double now)
{
    while (! silent)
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

void FakeGrbl::handleLine (std::string line, double now)
{
    if (! line.empty() && line.back() == '\r')
        line.pop_back();
    lines.push_back (line);
    if (line.find (';') != std::string::npos || line.find ('(') != std::string::npos)
        commentLines.push_back (line);

    const auto block = withoutComments (line);
    auto ok = [this]
    {
        ++okNumber;
        if (options.faults.dropOkEvery > 0 && okNumber % options.faults.dropOkEvery == 0)
            return;
        send ("ok\r\n");
    };

    if (block.empty())
        return ok();
    if (block[0] == '$')
    {
        if (block == "$I")
        {
            if (! options.faults.silentIdentity)
                send ("[VER:1.1h.20190825:]\r\n[OPT:V,15,128]\r\nok\r\n");
            return;
        }
        if (block == "$X" && alarm)
        {
            alarm = false;
            send ("[MSG:Caution: Unlocked]\r\n");
        }
        return ok();
    }

    const int number = ++lineNumber;
    lastLineTakenAt = now;
    const auto& faults = options.faults;
    if (faults.dropLineEvery > 0 && number % faults.dropLineEvery == 0)
        return;
    if (alarm)
        return send ("error:9\r\n");
    if (faults.errorAtLine == number)
        return send ("error:20\r\n");

    // Words: a letter and a number each.
    bool motion = false;
    double tx = x, ty = y, tz = z, newFeed = feed;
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
            case 'M': break;
            case 'S': break;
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
        feedSet = feed > 0;
    }
    if (motion && motionMode == 1 && ! feedSet)
        return send ("error:22\r\n");
    if (motion)
    {
        const double distance = std::sqrt ((tx - x) * (tx - x) + (ty - y) * (ty - y) + (tz - z) * (tz - z));
        const double rate = motionMode == 0 ? rapidFeedMmPerMin : std::max (feed, 1.0);
        if (planner.empty())
            blockStartedAt = now;
        planner.push_back ({ distance / rate * 60000.0 * options.speedFactor, tx, ty, tz });
    }
    ok();
    afterLine (number, now);
}

void FakeGrbl::afterLine (int number, double now)
{
    const auto& faults = options.faults;
    if (faults.alarmAtLine == number)
    {
        alarm = true;
        planner.clear();
        send ("ALARM:1\r\n");
    }
    if (faults.bannerAtLine == number)
    {
        planner.clear();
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
    if (held || alarm || door)
    {
        blockStartedAt = now;
        return;
    }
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
