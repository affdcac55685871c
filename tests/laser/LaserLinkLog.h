#pragma once

#include "laser/serial/VeltraLaserSerialDriver.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <vector>

/** Records what crosses a driver's link in both directions, and measures from that record
    alone the bytes in flight: every line written counts from its write until its answer ("ok"
    or "error:") comes back, oldest first; the answer to "$G" shows that the probe and every
    line written before it were taken (its "ok" is still to come); a start-up banner (a reset)
    empties the controller's buffer. Real-time
    bytes ("?", "!", "~", 0x18) never enter that buffer. */
struct LaserLinkLog
{
    struct Piece
    {
        double atMs;
        bool fromHost;
        std::string bytes;
    };

    VeltraLaserSerial::Link wrap (VeltraLaserSerial::Link inner, std::function<double()> clock)
    {
        return { [this, inner, clock] (const juce::String& text)
                 {
                     pieces.push_back ({ clock(), true, text.toStdString() });
                     return inner.write (text);
                 },
                 [this, inner, clock] (juce::String& buffer, int limitMs)
                 {
                     const int before = buffer.length();
                     const bool ok = inner.read (buffer, limitMs);
                     if (buffer.length() > before)
                         pieces.push_back ({ clock(), false, buffer.substring (before).toStdString() });
                     return ok;
                 } };
    }

    /** The most bytes in flight after any write. */
    int peakInFlight() const
    {
        struct Waiting { int bytes; bool probe; };
        std::deque<Waiting> waiting;
        int inFlight = 0, peak = 0;
        std::string written, heard;
        for (const auto& piece : pieces)
        {
            for (const char c : piece.bytes)
            {
                if (piece.fromHost)
                {
                    if (c == '?' || c == '!' || c == '~' || c == '\x18')
                        continue;
                    if (c != '\n')
                    {
                        written += c;
                        continue;
                    }
                    waiting.push_back ({ (int) written.size() + 1, written == "$G" });
                    inFlight += (int) written.size() + 1;
                    written.clear();
                    continue;
                }
                if (c != '\n')
                {
                    heard += c;
                    continue;
                }
                const auto line = juce::String (heard).trim();
                heard.clear();
                if ((line == "ok" || line.startsWith ("error:")) && ! waiting.empty())
                {
                    inFlight -= waiting.front().bytes;
                    waiting.pop_front();
                }
                else if (line.startsWith ("[GC:")
                         && std::any_of (waiting.begin(), waiting.end(), [] (const Waiting& w) { return w.probe && w.bytes > 0; }))
                {
                    // The oldest probe not yet answered, and every line before it, was taken.
                    while (! (waiting.front().probe && waiting.front().bytes > 0))
                    {
                        inFlight -= waiting.front().bytes;
                        waiting.pop_front();
                    }
                    inFlight -= waiting.front().bytes;
                    waiting.front().bytes = 0;
                }
                else if (line.startsWithIgnoreCase ("Grbl "))
                {
                    waiting.clear();
                    inFlight = 0;
                }
            }
            if (piece.fromHost)
                peak = std::max (peak, inFlight);
        }
        return peak;
    }

    /** One line per piece: time, direction, the bytes with controls escaped. */
    std::string text (size_t from = 0) const
    {
        std::string out;
        for (size_t i = from; i < pieces.size(); ++i)
        {
            char head[40];
            std::snprintf (head, sizeof (head), "%10.1f ms %s ", pieces[i].atMs, pieces[i].fromHost ? "host>" : "<grbl");
            out += head;
            for (const unsigned char c : pieces[i].bytes)
            {
                char escaped[8];
                if (c == '\n') out += "\\n";
                else if (c == '\r') out += "\\r";
                else if (c < 0x20 || c >= 0x7f) { std::snprintf (escaped, sizeof (escaped), "\\x%02x", c); out += escaped; }
                else out += (char) c;
            }
            out += "\n";
        }
        return out;
    }

    std::vector<Piece> pieces;
};
