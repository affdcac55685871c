/*
 * Drives a serial port class against a fake controller reached through a device path, and checks
 * what callers see: return values, messages, text, timing and terminal settings. The tests that
 * talk to a device declare the fake before the ports, so the ports are destroyed first, while the
 * device still exists. Reads report silence and cancellation as success, and only a lost or closed
 * port as failure. The last two tests cover the exclusive hold, first within one process and then
 * from a forked child.
 */
#include "laser/fakes/FakeGrbl.h"
#include "laser/serial/VeltraLaserSerialPort.h"
#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using VeltraLaserSerial::Port;

const VeltraLaserFrame::Cancel never = [] { return false; };
const char* const cannotOpen = "Cannot open USB port. Close other laser apps and check the cable or port permissions.";

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

// Reads until the text holds what is expected, or long enough for a loaded machine to have answered.
juce::String readUntil (Port& port, const juce::String& expected)
{
    // Reads go in slices of at most 50 ms so the 20 s limit is checked between them. A failed read
    // or the limit returns the partial text, so callers must check its content themselves.
    juce::String text;
    const double start = nowMs();
    while (! text.contains (expected) && nowMs() - start < 20000)
        if (! port.read (text, 50, never))
            break;
    return text;
}

bool sameSettings (const termios& a, const termios& b)
{
    // Compared field by field, because a memcmp of the whole structure would also compare padding.
    // The speeds go through their accessors, as where they are stored depends on the platform.
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag
        && std::memcmp (a.c_cc, b.c_cc, sizeof (a.c_cc)) == 0
        && cfgetispeed (&a) == cfgetispeed (&b) && cfgetospeed (&a) == cfgetospeed (&b);
}

TEST (VeltraLaserSerialPort, PathsOutsideDevAreRefusedUnopened)
{
    // The last path shares the letters "/dev" but not the slash after them, so a plain prefix
    // check on "/dev" would let it through.
    for (const char* path : { "/dev/../etc/x", "/dev/ttyUSB0\n", "/dev/tty\rUSB0", "/var/x", "dev/ttyUSB0",
                              "/DEV/ttyUSB0", "", "/dev/pts/..", "/devices/x" })
    {
        Port port;
        juce::String error;
        EXPECT_FALSE (port.open (path, error)) << path;
        EXPECT_EQ (error, "Enter a serial device path under /dev/.") << path;
        EXPECT_FALSE (port.isOpen());
    }
}

TEST (VeltraLaserSerialPort, NonTerminalsAndMissingDevicesFailWithTheirMessages)
{
    Port port;
    juce::String error;
    // /dev/null can be opened but is no terminal, so it fails at a later step than a missing
    // device and with another message. After that the port must act as closed: write and read both
    // return false.
    EXPECT_FALSE (port.open ("/dev/null", error));
    EXPECT_EQ (error, "Cannot reserve the USB serial port.");
    EXPECT_FALSE (port.isOpen());
    EXPECT_FALSE (port.write ("G0 X10\n"));
    juce::String text;
    EXPECT_FALSE (port.read (text, 50, never));

    EXPECT_FALSE (port.open ("/dev/veltra-no-such-port", error));
    EXPECT_EQ (error, cannotOpen);
}

TEST (VeltraLaserSerialPort, TalksToTheControllerAndPutsItsSettingsBack)
{
    FakeGrbl grbl;
    const auto before = grbl.terminalSettings();
    {
        // The inner scope destroys the port before the final comparison, so its destructor must
        // have restored the settings by then.
        Port port;
        juce::String error;
        ASSERT_TRUE (port.open (grbl.devicePath(), error)) << error;
        const auto during = grbl.terminalSettings();
        EXPECT_EQ (cfgetospeed (&during), (speed_t) B115200);
        EXPECT_EQ (during.c_cflag & CSIZE, (tcflag_t) CS8);
        EXPECT_EQ (during.c_cflag & (PARENB | CSTOPB | CRTSCTS | HUPCL), 0u);
        EXPECT_NE (during.c_cflag & (CREAD | CLOCAL), 0u);
        EXPECT_EQ (during.c_lflag & (ICANON | ECHO | ISIG), 0u);
        // With both at zero the system's read returns at once with whatever has arrived, which
        // leaves the waiting to the port's own time limit.
        EXPECT_EQ (during.c_cc[VMIN], 0);
        EXPECT_EQ (during.c_cc[VTIME], 0);

        ASSERT_TRUE (port.write ("$I\n"));
        const auto reply = readUntil (port, "ok");
        EXPECT_TRUE (reply.contains ("[VER:1.1h.20190825:]")) << reply;
        EXPECT_EQ (grbl.receivedBytes(), "$I\n");
    }
    EXPECT_TRUE (sameSettings (grbl.terminalSettings(), before));
}

TEST (VeltraLaserSerialPort, SilentPortReadsNothingForItsTimeLimit)
{
    FakeGrbl grbl;
    Port port;
    juce::String error, text;
    ASSERT_TRUE (port.open (grbl.devicePath(), error)) << error;
    const double start = nowMs();
    EXPECT_TRUE (port.read (text, 50, never));
    // Asks for 45 ms of the 50 to leave room for timer rounding.
    EXPECT_GE (nowMs() - start, 45.0);
    EXPECT_TRUE (text.isEmpty());

    // A cancel ends the wait long before its limit, without a failure.
    const double cancelStart = nowMs();
    EXPECT_TRUE (port.read (text, 60000, [] { return true; }));
    EXPECT_LT (nowMs() - cancelStart, 20000.0);
}

TEST (VeltraLaserSerialPort, HangUpReadsAsFailure)
{
    FakeGrbl grbl;
    Port port;
    juce::String error, text;
    ASSERT_TRUE (port.open (grbl.devicePath(), error)) << error;
    grbl.hangUp();
    EXPECT_FALSE (port.read (text, 500, never));
}

TEST (VeltraLaserSerialPort, CharacterSplitAcrossReadsArrivesWhole)
{
    FakeGrbl grbl;
    Port port;
    juce::String error, text;
    ASSERT_TRUE (port.open (grbl.devicePath(), error)) << error;
    // The byte c3 starts a two-byte character that a9 completes. The first read must hold c3 back
    // and return "[MSG:caf"; the next one delivers the whole character.
    grbl.sendBytes ("[MSG:caf\xc3");
    ASSERT_TRUE (port.read (text, 200, never));
    EXPECT_EQ (text, "[MSG:caf");
    grbl.sendBytes ("\xa9]\r\n");
    text += readUntil (port, "]");
    EXPECT_EQ (text, juce::String::fromUTF8 ("[MSG:caf\xc3\xa9]\r\n"));

    // Bytes that are not UTF-8 never reach the text as they came.
    text.clear();
    grbl.sendBytes ("\xff\xfe]\n");
    text = readUntil (port, "]");
    // Neither ff nor fe can occur in UTF-8, and each becomes its own replacement character, so two
    // are expected.
    EXPECT_EQ (text, juce::String::fromUTF8 ("\xef\xbf\xbd\xef\xbf\xbd]\n"));
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) text.getNumBytesAsUTF8()));
}

TEST (VeltraLaserSerialPort, SecondOpenOfTheSameDeviceFails)
{
    FakeGrbl grbl;
    Port first, second;
    juce::String error;
    ASSERT_TRUE (first.open (grbl.devicePath(), error)) << error;
    EXPECT_FALSE (second.open (grbl.devicePath(), error));
    EXPECT_EQ (error, cannotOpen);
    // The refused second port must not have released the first one's hold.
    EXPECT_TRUE (first.write ("?"));
    first.close();
    EXPECT_TRUE (second.open (grbl.devicePath(), error)) << error;
}

TEST (VeltraLaserSerialPortAsOrdinaryUser, AnotherProcessCannotOpenAHeldPort)
{
    if (VeltraTest::hasSuperuserPowers())
        GTEST_SKIP() << "exclusive use does not stop the superuser";
    FakeGrbl grbl;
    Port port;
    juce::String error;
    ASSERT_TRUE (port.open (grbl.devicePath(), error)) << error;
    // Copied before the fork, so the child only has to open the path and exit.
    const auto path = grbl.devicePath().toStdString();
    const pid_t child = ::fork();
    // The child leaves through _exit, so it never runs the destructor of its inherited port or the
    // rest of the test run. Only EBUSY counts as success; another error gives exit code 1.
    if (child == 0)
    {
        const int fd = ::open (path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ::_exit (fd < 0 && errno == EBUSY ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
}
}
