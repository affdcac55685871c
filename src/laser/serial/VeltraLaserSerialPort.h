#pragma once

#include "../transport/VeltraLaserRequest.h"

#include <string>
#include <termios.h>

namespace VeltraLaserSerial
{
    /** The byte pipe to a GRBL laser on a USB serial port: one device path under /dev/, held
        for this process alone, raw 8N1 at 115,200 baud, with a bounded write and a bounded,
        cancellable read. It belongs to one worker thread at a time.

        Exclusive use (TIOCEXCL) keeps other processes out, except the superuser; a registry
        of the ports this process holds makes a second Port on the same device fail in every
        case. The settings found on the port are put back on close. */
    class Port
    {
    public:
        static constexpr int baudRate = 115200;
        static constexpr int writeTimeLimitMs = 2000;
        static constexpr int pollStepMs = 20;
        static constexpr size_t readPieceBytes = 1024;

        Port();
        ~Port();

        /** Opens and configures the port; on false error holds the user's message and the
            port is closed again (nothing can be written through a refused port). */
        bool open (const juce::String& path, juce::String& error);

        /** Puts the saved settings back, gives up exclusive use and closes the descriptor. */
        void close();

        bool isOpen() const noexcept { return fd >= 0; }

        /** True once every UTF-8 byte of the text was written, within 2 seconds. */
        bool write (const juce::String& text);

        /** Appends what arrives within the time limit (decoded as UTF-8). False when the port
            failed: end of file, hang-up, error, or no port open; true otherwise, also when the
            time passed with nothing read or the cancel function answered true. */
        bool read (juce::String& text, int timeLimitMs, const VeltraLaserFrame::Cancel& cancel);

    private:
        bool failOpen (juce::String& error, const char* message);
        void appendDecoded (juce::String& text, const char* bytes, size_t size);

        int fd = -1;
        termios saved {};
        bool restore = false;
        bool exclusive = false;
        bool registered = false;
        std::pair<unsigned long long, unsigned long long> deviceKey {};
        // Bytes of a character split across two reads.
        std::string partial;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Port)
    };
}
