#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>

/**
    What the strong supports can say about themselves, for whoever tunes them: a trace of their
    decisions when "VELTRA_BRIDGE_DEBUG" is set, a timing line when "VELTRA_BRIDGE_TIMING" is
    set, and the occupancy raster as two pictures when the trace variable names a folder. Both
    variables are read afresh by every solve; lines go through juce::Logger::writeToLog.
*/
namespace VeltraSheetGeometry
{
    struct OccupancyRaster;

    /** The variable that switches the trace on and may name the picture folder. */
    constexpr const char* bridgeDebugVariable = "VELTRA_BRIDGE_DEBUG";

    /** The variable that switches the timing line on. */
    constexpr const char* bridgeTimingVariable = "VELTRA_BRIDGE_TIMING";

    /** True when the variable is set to a value that is not empty. */
    bool environmentSwitch (const char* variable);

    /** The trace switch of one solve; lines are built only when it is on. */
    class StrongTrace
    {
    public:
        explicit StrongTrace (bool on) noexcept : isOn (on) {}

        bool on() const noexcept        { return isOn; }

        /** Writes one line when the trace is on. */
        void write (const juce::String& line) const;

    private:
        bool isOn;
    };

    /** General notation with up to six significant digits: 2.0 gives "2", 12.345678 "12.3457". */
    juce::String plainNumber (double value);

    /** Fixed notation with the given digits after the point, halves rounded away from zero. */
    juce::String fixedNumber (double value, int digits);

    /** "x,y widthxheight", each with one digit after the point: "12.0,30.5 40.0x20.0". */
    juce::String rectText (double x, double y, double width, double height);

    /** "(x,y)", each with one digit after the point: "(12.5,40.0)". */
    juce::String pointText (juce::Point<float> point);

    /** The piece line of a piece that fell apart into two or more fragments. */
    juce::String pieceLine (std::int64_t piece, int fragments, double neckLength, double thinLength,
                            double outlineLength, int frameOwner);

    /**
        The clock readings of one solve, in milliseconds: start, and the ends of the erosion,
        parts, busy, raster and grids stages.
    */
    struct StrongTimes
    {
        double start = 0.0, erode = 0.0, parts = 0.0, busy = 0.0, raster = 0.0, grids = 0.0;
    };

    /** A monotonic millisecond clock. */
    double strongClock() noexcept;

    /** The timing line, with the reach stage measured up to now. */
    juce::String timingLine (const StrongTimes& times, double now, size_t regions, size_t bars);

    //==============================================================================
    /**
        When the trace variable names an existing folder (its value holds a "/"), raises the
        process-wide dump counter and writes the raster's planes there as
        occupancy-<n>-solid.png and occupancy-<n>-detail.png (white where a byte is 128 or
        more). Each picture is written to a fresh temporary file in the folder and renamed over
        its name, so a link planted at that name is replaced, never followed. Returns the dump
        number, or 0 when no dump was made; a picture that cannot be written is skipped.
    */
    int dumpOccupancyIfAsked (const OccupancyRaster& raster);

    /** The number of the last dump this process made; 0 before the first. */
    int occupancyDumpCount() noexcept;

    /** Writes one plane as a black-and-white PNG, replacing whatever stands at the name. */
    bool writePlanePicture (const juce::Image& plane, const juce::File& target);
}
