/*
 * Turns the device's JSON replies into yes/no answers, a state, tray figures or a message for the
 * user. Each public reader parses its text afresh and keeps nothing between calls, so they can run
 * in any order. Readers that want a payload value go through isAccepted first, so a value in a
 * refused reply is not used; the refusal and error readers look at the raw codes instead. When a
 * number cannot be read, the caller's output variable keeps its old value.
 */
#include "VeltraLaserFrameDriver.h"

#include "transport/VeltraDeviceText.h"

#include <charconv>
#include <cmath>

namespace VeltraLaserFrame
{
namespace
{
    bool readObject (const juce::String& reply, juce::var& object)
    {
        return VeltraDeviceText::parseJson (reply, object) && object.isObject();
    }

    // A missing payload, or one that is no object, gives a void value here, so callers need no
    // check of their own.
    juce::var payloadField (const juce::var& object, const char* name)
    {
        return object.getProperty ("payload", {}).getProperty (name, {});
    }

    /** Only 32-bit whole numbers count: the framework reads longer ones as 64-bit and
        anything with a point or exponent as real. */
    bool isInteger (const juce::var& value, int& integer)
    {
        if (! value.isInt())
            return false;
        integer = (int) value;
        return true;
    }

    // The errorcode must be there, but the payload result may be absent: {"errorcode":0} passes,
    // and a result of 0 passes, while a result of "0" as text does not.
    bool isAccepted (const juce::var& object)
    {
        int code = -1;
        if (! isInteger (object.getProperty ("errorcode", {}), code) || code != 0)
            return false;
        const auto result = payloadField (object, "result");
        int resultCode = -1;
        return result.isVoid() || (isInteger (result, resultCode) && resultCode == 0);
    }

    /** The payload text of an accepted reply, empty otherwise. */
    juce::String acceptedText (const juce::String& reply, const char* name)
    {
        juce::var object;
        if (! readObject (reply, object) || ! isAccepted (object))
            return {};
        const auto field = payloadField (object, name);
        // A number in this field also comes back as empty text, which both callers refuse because
        // they look for a suffix or brackets.
        return field.isString() ? field.toString() : juce::String();
    }
}

bool falconReplyOk (const juce::String& reply)
{
    juce::var object;
    return readObject (reply, object) && isAccepted (object);
}

int falconReplyState (const juce::String& reply)
{
    juce::var object;
    int state = stateUnknown;
    if (! readObject (reply, object) || ! isAccepted (object) || ! isInteger (payloadField (object, "state"), state))
        return stateUnknown;
    return state;
}

juce::String falconReplyError (const juce::String& reply)
{
    juce::var object;
    int code = 0;
    if (readObject (reply, object))
    {
        // A non-zero payload result wins over errorcode: errorcode 5 with result 7 reports 7.
        // Without one the errorcode is used, and an unreadable reply leaves 0.
        int result = 0;
        if (! isInteger (payloadField (object, "result"), result) || result == 0)
        {
            if (! isInteger (object.getProperty ("errorcode", {}), code))
                code = 0;
        }
        else
        {
            code = result;
        }
    }
    if (code == 0)
        return "Invalid device reply.";
    if (code == coverOpenCode)
        return "Close the Falcon's cover, then try again (1001315).";
    return "Falcon reported error " + juce::String (code) + ".";
}

// Not the opposite of falconReplyOk: an unreadable reply, or one without integer codes, is neither
// accepted nor rejected.
bool falconReplyRejected (const juce::String& reply)
{
    juce::var object;
    if (! readObject (reply, object))
        return false;
    int code = 0, result = 0;
    return (isInteger (object.getProperty ("errorcode", {}), code) && code != 0)
        || (isInteger (payloadField (object, "result"), result) && result != 0);
}

// Stricter than isAccepted about a missing result, but it ignores errorcode, so it does not
// replace that check.
bool falconReplyResultIsZero (const juce::String& reply)
{
    juce::var object;
    int result = -1;
    return readObject (reply, object) && isInteger (payloadField (object, "result"), result) && result == 0;
}

bool parseStrictNumber (const juce::String& text, double& value)
{
    const auto piece = text.trim();
    if (piece.isEmpty() || ! piece.containsOnly ("-0123456789.") || ! piece.containsAnyOf ("0123456789"))
        return false;
    const auto bytes = piece.toStdString();
    double parsed = 0.0;
    const auto [end, failure] = std::from_chars (bytes.data(), bytes.data() + bytes.size(), parsed);
    // The character test lets "1-2" through; from_chars stops after the 1, and the end check then
    // refuses it.
    if (failure != std::errc() || end != bytes.data() + bytes.size() || ! std::isfinite (parsed))
        return false;
    value = parsed;
    return true;
}

namespace
{
    /** Exactly count strict numbers between the separators. */
    bool parseNumbers (const juce::String& text, const char* separator, double* values, int count)
    {
        juce::StringArray pieces;
        pieces.addTokens (text, separator, {});
        if (pieces.size() != count)
            return false;
        // Numbers before a bad piece are already stored, so callers pass a local array and copy
        // out only on success. An empty piece, as in "1**2", fails.
        for (int i = 0; i < count; ++i)
            if (! parseStrictNumber (pieces[i], values[i]))
                return false;
        return true;
    }
}

bool parseWorkArea (const juce::String& reply, double& zTravel)
{
    const auto area = acceptedText (reply, "area");
    if (! area.endsWithIgnoreCase ("mm"))
        return false;
    double xyz[3] {};
    // "150*150*120mm" loses its last two characters and gives 150, 150 and 120; spaces around a
    // number are trimmed.
    if (! parseNumbers (area.dropLastCharacters (2), "*", xyz, 3))
        return false;
    if (xyz[0] != bedSideMM || xyz[1] != bedSideMM || xyz[2] <= 0.0 || xyz[2] > maxTrayTravelMM)
        return false;
    zTravel = xyz[2];
    return true;
}

bool parseMachinePosition (const juce::String& reply, double zLimit, double& z)
{
    const auto mpos = acceptedText (reply, "mpos");
    if (! mpos.startsWithChar ('<') || ! mpos.endsWithChar ('>'))
        return false;
    double axes[4] {};
    // "<10,20,30,0>" gives z = 30. The fourth number must be readable, but its value is not used.
    if (! parseNumbers (mpos.substring (1, mpos.length() - 1), ",", axes, 4))
        return false;
    const double x = axes[0], y = axes[1];
    if (axes[2] < 0.0 || axes[2] > zLimit || x < 0.0 || x > bedSideMM || y < 0.0 || y > bedSideMM)
        return false;
    z = axes[2];
    return true;
}
}
