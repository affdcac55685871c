/*
 * Turns a solve's measurements into log text and its occupancy raster into picture files. The
 * number formatters feed the rectangle, point, piece and timing lines, and those functions only
 * return strings; StrongTrace::write is what hands a line to the logger. The picture path runs
 * from dumpOccupancyIfAsked, which reads the environment and takes a number, through
 * writePlanePicture, which thresholds and encodes a plane in memory, to replaceFileWith, which
 * puts the finished bytes on disk. The atomic dump counter is the only state kept between calls.
 */
#include "geometry/supports/VeltraStrongDiagnostics.h"
#include "geometry/supports/VeltraStrongRaster.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VeltraSheetGeometry
{
namespace
{
    constexpr juce::uint8 whiteFrom = 128;

    /** Raised once per dump by every solve of the process, so no two dumps share a number. */
    std::atomic<int> dumpCounter { 0 };

    juce::String environmentValue (const char* variable)
    {
        return juce::SystemStats::getEnvironmentVariable (variable, {});
    }

    /** Writes the bytes to a fresh file beside target and renames it over target. */
    bool replaceFileWith (const juce::File& target, const juce::MemoryBlock& bytes)
    {
        // mkstemp creates the file itself (never opening one that already stands there), and
        // rename replaces whatever is at the target, a link included, without following it.
        auto pattern = (target.getParentDirectory().getChildFile ("." + target.getFileName() + ".XXXXXX"))
                           .getFullPathName().toStdString();
        // mkstemp overwrites the X's in place, so it needs a writable, null-terminated copy; the
        // same buffer then holds the real name for rename and unlink.
        std::vector<char> name (pattern.begin(), pattern.end());
        name.push_back ('\0');

        const int fd = ::mkstemp (name.data());
        if (fd < 0)
            return false;

        ::fchmod (fd, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);

        const auto* data = static_cast<const char*> (bytes.getData());
        size_t left = bytes.getSize();
        bool written = true;

        // write may accept fewer bytes than asked, so the loop advances by what was taken: of 1000
        // bytes with 600 accepted, 400 remain for the next pass. An interrupted call is retried,
        // and a result of 0 counts as failure so the loop cannot spin.
        while (left > 0 && written)
        {
            const auto n = ::write (fd, data, left);

            if (n < 0 && errno == EINTR)
                continue;

            written = n > 0;
            if (written)
            {
                data += n;
                left -= (size_t) n;
            }
        }

        // close stands first in the expression so that the descriptor is released even after a
        // failed write; with the operands swapped, short-circuiting would leak it.
        written = (::close (fd) == 0) && written;

        if (written && ::rename (name.data(), target.getFullPathName().toRawUTF8()) == 0)
            return true;

        ::unlink (name.data());
        return false;
    }
}

//==============================================================================
bool environmentSwitch (const char* variable)
{
    return environmentValue (variable).isNotEmpty();
}

// The caller has already built the string when this check runs, so test on() before formatting a
// costly line.
void StrongTrace::write (const juce::String& line) const
{
    if (isOn)
        juce::Logger::writeToLog (line);
}

juce::String plainNumber (double value)
{
    // The classic locale keeps the decimal point a "." and leaves out digit grouping, whatever the
    // global locale is.
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out << value;
    return out.str();
}

// Works on a scaled integer so that ties round the same way each time: 0.25 with one digit becomes
// 2.5, then 3 units, and prints "0.3".
juce::String fixedNumber (double value, int digits)
{
    digits = juce::jlimit (0, 9, digits);
    const double factor = std::pow (10.0, digits);
    const double scaled = std::round (std::abs (value) * factor);   // halves away from zero

    char buffer[64];

    // NaN, infinities and magnitudes too large for the integer conversion below go to printf
    // instead.
    if (! std::isfinite (value) || scaled >= 9.0e18)
    {
        std::snprintf (buffer, sizeof (buffer), "%.*f", digits, value);
        return buffer;
    }

    const auto units = (unsigned long long) scaled;
    const auto whole = units / (unsigned long long) factor;
    const auto fraction = units % (unsigned long long) factor;
    // The sign is dropped when the value rounds to zero, so -0.04 with one digit gives "0.0", not
    // "-0.0".
    const char* sign = (value < 0.0 && units != 0) ? "-" : "";

    // The fraction is padded with zeros to its full width: 12.05 with two digits is 1205 units,
    // split into 12 and 5, and prints "12.05".
    if (digits == 0)
        std::snprintf (buffer, sizeof (buffer), "%s%llu", sign, whole);
    else
        std::snprintf (buffer, sizeof (buffer), "%s%llu.%0*llu", sign, whole, digits, fraction);

    return buffer;
}

juce::String rectText (double x, double y, double width, double height)
{
    return fixedNumber (x, 1) + "," + fixedNumber (y, 1) + " " + fixedNumber (width, 1) + "x" + fixedNumber (height, 1);
}

juce::String pointText (juce::Point<float> point)
{
    return "(" + fixedNumber (point.x, 1) + "," + fixedNumber (point.y, 1) + ")";
}

juce::String pieceLine (std::int64_t piece, int fragments, double neckLength, double thinLength,
                        double outlineLength, int frameOwner)
{
    // The floor of 1 keeps a zero outline from dividing by zero. Necks of 30 on an outline of 240
    // read as 12.5%.
    const double outline = std::max (outlineLength, 1.0);

    return "  piece " + juce::String ((juce::int64) piece) + ": " + juce::String (fragments)
         + " fragments, necks " + plainNumber (neckLength * 100.0 / outline)
         + "% of the outline, thin members " + plainNumber (thinLength * 100.0 / outline)
         + "%, frame owner " + juce::String (frameOwner);
}

double strongClock() noexcept
{
    return juce::Time::getMillisecondCounterHiRes();
}

// The regions figure spans the four stages in its brackets: with erode at 10, parts 12, busy 15,
// raster 21 and grids 24, it is 14, the sum of 2, 3, 6 and 3.
juce::String timingLine (const StrongTimes& times, double now, size_t regions, size_t bars)
{
    return "Strong supports: erode " + plainNumber (times.erode - times.start)
         + " ms, regions " + plainNumber (times.grids - times.erode)
         + " ms (parts " + plainNumber (times.parts - times.erode)
         + ", busy " + plainNumber (times.busy - times.parts)
         + ", raster " + plainNumber (times.raster - times.busy)
         + ", grids " + plainNumber (times.grids - times.raster)
         + ") ms, reach " + plainNumber (now - times.grids)
         + " ms; " + juce::String ((juce::int64) regions) + " regions, " + juce::String ((juce::int64) bars) + " bars";
}

//==============================================================================
bool writePlanePicture (const juce::Image& plane, const juce::File& target)
{
    if (! plane.isValid())
        return false;

    const int w = plane.getWidth(), h = plane.getHeight();
    // The image starts uncleared because the loop below sets every pixel.
    juce::Image picture (juce::Image::RGB, w, h, false, juce::SoftwareImageType());

    {
        const juce::Image::BitmapData in (plane, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData out (picture, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < h; ++y)
        {
            const auto* source = in.getLinePointer (y);
            auto* dest = out.getLinePointer (y);

            for (int x = 0; x < w; ++x)
            {
                // Only the first byte of each source pixel is read, and the strides may differ
                // between the two images, so each is stepped by its own.
                const juce::uint8 v = source[(size_t) x * (size_t) in.pixelStride] >= whiteFrom ? 255 : 0;
                auto* pixel = dest + (size_t) x * (size_t) out.pixelStride;
                pixel[0] = pixel[1] = pixel[2] = v;
            }
        }
    }

    juce::MemoryOutputStream encoded;
    if (! juce::PNGImageFormat().writeImageToStream (picture, encoded))
        return false;

    return replaceFileWith (target, encoded.getMemoryBlock());
}

int dumpOccupancyIfAsked (const OccupancyRaster& raster)
{
    const auto value = environmentValue (bridgeDebugVariable);

    // A value without a slash, such as "1", switches on the trace alone and uses up no dump
    // number.
    if (! value.containsChar ('/'))
        return 0;

    // A relative folder is taken from the working directory, as a shell would.
    const auto folder = juce::File::isAbsolutePath (value) ? juce::File (value)
                                                           : juce::File::getCurrentWorkingDirectory().getChildFile (value);

    if (! folder.isDirectory())
        return 0;

    // The increment returns the new value atomically, so parallel solves get distinct numbers. The
    // first is 1, which leaves 0 free to mean that no dump was made.
    const int number = ++dumpCounter;
    const auto prefix = "occupancy-" + juce::String (number) + "-";

    // A picture that cannot be written only means it is missing: the solve goes on.
    writePlanePicture (raster.solid, folder.getChildFile (prefix + "solid.png"));
    writePlanePicture (raster.detail, folder.getChildFile (prefix + "detail.png"));
    return number;
}

int occupancyDumpCount() noexcept
{
    return dumpCounter.load();
}
}
