/*
 * Converts paths to text and back by way of JUCE's binary path stream. Both decoders share one
 * strict reader that replays the stored elements onto an empty path and succeeds only on reaching
 * the end marker. A failed read can leave that path half built, so each caller throws it away.
 */
#include "design/VeltraPathText.h"
#include "foundation/KvMemoryBlockText.h"

#include <cmath>

namespace
{
    /** The framework's path stream, read strictly. */
    bool decodePath (const juce::MemoryBlock& bytes, juce::Path& path)
    {
        juce::MemoryInputStream in (bytes, false);
        float values[6];

        auto readValues = [&] (int count)
        {
            // JUCE's stream returns zero when too few bytes are left, so a shortened element would
            // pass as real coordinates without this check. A cubic needs 6 floats, so 24 bytes
            // must remain.
            if (in.getNumBytesRemaining() < (juce::int64) count * 4)
                return false;

            for (int i = 0; i < count; ++i)
            {
                values[i] = in.readFloat();

                if (! std::isfinite (values[i]))
                    return false;
            }

            return true;
        };

        while (! in.isExhausted())
        {
            switch (in.readByte())
            {
                case 'm': if (! readValues (2)) return false; path.startNewSubPath (values[0], values[1]); break;
                case 'l': if (! readValues (2)) return false; path.lineTo (values[0], values[1]); break;
                case 'q': if (! readValues (4)) return false; path.quadraticTo (values[0], values[1], values[2], values[3]); break;
                case 'b': if (! readValues (6)) return false; path.cubicTo (values[0], values[1], values[2], values[3], values[4], values[5]); break;
                case 'c': path.closeSubPath(); break;
                case 'n': path.setUsingNonZeroWinding (true); break;
                case 'z': path.setUsingNonZeroWinding (false); break;
                case 'e': return true;
                default:  return false;
            }
        }

        // Running out of bytes before an 'e' means the data was cut short; an empty block ends
        // here too.
        return false;
    }
}

juce::String pathToText (const juce::Path& path)
{
    juce::MemoryOutputStream out;
    path.writePathToStream (out);
    return KvMemoryBlockText::encode (out.getMemoryBlock());
}

juce::Path pathFromText (const juce::String& text)
{
    juce::MemoryBlock bytes;
    juce::Path path;

    if (KvMemoryBlockText::decode (text, bytes) && decodePath (bytes, path))
        return path;

    return {};
}

bool pathFromBytes (const juce::MemoryBlock& bytes, juce::Path& path)
{
    juce::Path decoded;

    if (! decodePath (bytes, decoded))
    {
        path.clear();
        return false;
    }

    path = decoded;
    return true;
}
