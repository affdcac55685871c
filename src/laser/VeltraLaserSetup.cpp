/*
 * Reads and writes sheet setups and device profiles as XML text, and brings sheet settings into
 * the form the code here indexes: the cut at operations[0], the engraving at operations[1].
 * Defaults::openSheets joins the sources with a stored setup, normalizes the result and fills
 * blank speeds and powers from remembered values. rememberLayerDefaults goes the other way,
 * putting valid entries into the XML tree and handing the new text to the callback. fitSharedScale
 * shrinks sheets to the bed and gives them one common scale. Scales, speeds and powers stay text
 * and are range-checked where their value matters.
 */
#include "laser/VeltraLaserSetup.h"

#include "foundation/KvPropertySet.h"
#include "laser/VeltraLaserJob.h"

#include <cmath>

namespace VeltraLaserSetup
{
namespace
{
    // A setup comes from a project file: anything larger is not ours.
    constexpr int maxDocumentBytes = 1024 * 1024;

    // Both ends of these ranges are accepted. defaultBed replaces a bed length that fails its
    // check.
    constexpr double minSpeed = 0.01, maxSpeed = 60000.0;
    constexpr double minPower = 0.1, maxPower = 100.0;
    constexpr double minScale = 0.1, maxScale = 100.0;
    constexpr double minBed = 1.0, maxBed = 10000.0, defaultBed = 150.0;

    // Null stands for empty or oversized text as well as for a failed parse, so callers must test
    // the result before using it.
    std::unique_ptr<juce::XmlElement> parseDocument (const juce::String& text)
    {
        if (text.isEmpty() || text.getNumBytesAsUTF8() > (size_t) maxDocumentBytes)
            return {};
        return KvPropertySet::parseXmlText (text);
    }

    /** Attribute names are matched without regard to case. */
    const juce::String* findAttribute (const juce::XmlElement& element, const juce::String& name)
    {
        for (int i = 0; i < element.getNumAttributes(); ++i)
            if (element.getAttributeName (i).equalsIgnoreCase (name))
                return &element.getAttributeValue (i);
        return nullptr;
    }

    // The fallback covers an absent attribute only. One that is present but empty comes back as
    // empty text.
    juce::String readText (const juce::XmlElement& element, const juce::String& name, const juce::String& fallback)
    {
        const auto* value = findAttribute (element, name);
        return value != nullptr ? *value : fallback;
    }

    int readInt (const juce::XmlElement& element, const juce::String& name, int fallback)
    {
        const auto* value = findAttribute (element, name);
        return value != nullptr ? KvPropertySet::intFromText (*value) : fallback;
    }

    bool readBool (const juce::XmlElement& element, const juce::String& name, bool fallback)
    {
        const auto* value = findAttribute (element, name);
        if (value == nullptr)
            return fallback;
        // The first character after leading blanks decides: "1", "true" and "Yes" are true,
        // anything else is false. A present but empty attribute is therefore false even when the
        // fallback is true.
        const auto first = value->trimStart()[0];
        return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
    }

    LaserOperationSettings readOperation (const juce::XmlElement& element)
    {
        LaserOperationSettings operation;
        operation.item = readText (element, "item", {});
        // An out-of-range mode is pulled to the nearest valid one, so 7 becomes 3. The speed,
        // power, passes and interval below are kept as written, without a check.
        operation.mode = juce::jlimit (1, 3, readInt (element, "mode", 1));
        operation.allArtwork = readBool (element, "allArtwork", false);
        operation.enabled = readBool (element, "enabled", true);
        operation.engraveOnly = readBool (element, "engraveOnly", true);
        operation.speed = readText (element, "speed", {});
        operation.power = readText (element, "power", {});
        operation.passes = readText (element, "passes", "1");
        operation.interval = readText (element, "interval", "0.1");
        return operation;
    }

    bool isSpeed (const juce::String& text)  { return checkNumberField (text, false, minSpeed, maxSpeed); }
    bool isPower (const juce::String& text)  { return checkNumberField (text, false, minPower, maxPower); }

    LaserOperationSettings newOperation (int mode)
    {
        LaserOperationSettings operation;
        operation.mode = mode;
        return operation;
    }

    /** Floor to the given places, at least 0.1, printed without trailing zeros. */
    juce::XmlElement* findLayer (const juce::XmlElement& root, const juce::String& id)
    {
        // Ids are compared exactly, unlike attribute names, and the first match wins.
        for (auto* element : root.getChildWithTagNameIterator ("Layer"))
            if (readText (*element, "id", {}) == id)
                return element;
        return nullptr;
    }

    juce::String scaleText (double value, int places)
    {
        const auto factor = std::pow (10.0, places);
        // Rounds down so that a fitted sheet cannot grow past the bed: 57.148 at two places
        // becomes 57.14. The small addend makes up for binary error: 4.35 * 100 comes out just
        // under 435 and would otherwise be floored to 4.34. The lower bound keeps the result
        // inside the accepted scale range.
        const auto floored = std::max (std::floor (value * factor + 1e-8) / factor, minScale);
        auto text = VeltraLaserJob::fixedDecimals (floored, places);
        // Zeros are trimmed only behind a decimal point: "50.00" becomes "50", while a plain "100"
        // must not shrink to "1".
        if (text.containsChar ('.'))
            text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
        return text;
    }
}

//==============================================================================
bool LaserDevice::operator== (const LaserDevice& other) const
{
    // Width and height are compared as text, so "150" and "150.0" make two devices unequal.
    return profile == other.profile && connection == other.connection && endpoint == other.endpoint
            && width == other.width && height == other.height && origin == other.origin
            && originChosen == other.originChosen;
}

// This wording is also what writeLaserDevice stores, so it must stay in step with originFromText
// or saved origins will read back as top left.
juce::String originText (VeltraLaserFrame::BedOrigin origin)
{
    return origin == VeltraLaserFrame::BedOrigin::bottomLeft ? "bottom left" : "top left";
}

// Any other text, including the empty text of a profile without an origin, gives top left.
VeltraLaserFrame::BedOrigin originFromText (const juce::String& text)
{
    return text.trim().equalsIgnoreCase ("bottom left") ? VeltraLaserFrame::BedOrigin::bottomLeft
                                                        : VeltraLaserFrame::BedOrigin::topLeft;
}

VeltraLaserFrame::BedOrigin usualOrigin (int connection)
{
    return connection == LaserDevice::falconHttp ? VeltraLaserFrame::BedOrigin::topLeft
                                                 : VeltraLaserFrame::BedOrigin::bottomLeft;
}

// An explicit choice wins, then the origin of the discovered device, then the usual one for the
// connection. The device may be null.
VeltraLaserFrame::BedOrigin decideOrigin (const std::optional<VeltraLaserFrame::BedOrigin>& chosen,
                                          const VeltraLaserDiscovery::Device* device, int connection)
{
    if (chosen)
        return *chosen;
    return device != nullptr ? device->origin : usualOrigin (connection);
}

// allowBlank concerns empty text only; a field holding just spaces goes to the number rule and
// fails.
bool checkNumberField (const juce::String& text, bool allowBlank, double minimum, double maximum)
{
    if (text.isEmpty())
        return allowBlank;
    return VeltraLaserJob::isNumberInRange (text, minimum, maximum);
}

juce::String writeDocument (const juce::XmlElement& root)
{
    auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
    format.lineWrapLength = 60;
    return root.toString (format);
}

// Text that cannot be parsed or has another root tag gives an empty list, the same result as a
// setup without sheets.
std::vector<LaserSheetSettings> parseLaserSetup (const juce::String& text)
{
    std::vector<LaserSheetSettings> sheets;
    const auto root = parseDocument (text);
    if (root == nullptr || ! root->hasTagName ("LaserSetup"))
        return sheets;

    // Older setups scaled every sheet to the bed unless told otherwise.
    const bool legacy = readInt (*root, "version", 1) <= 2;
    for (auto* element : root->getChildWithTagNameIterator ("Sheet"))
    {
        LaserSheetSettings sheet;
        sheet.scalePercent = readText (*element, "scalePercent", "100");
        sheet.id = readText (*element, "id", {});
        sheet.enabled = readBool (*element, "enabled", true);
        sheet.simple = readBool (*element, "simple", false);
        sheet.engraveWithCut = readBool (*element, "engraveWithCut", false);
        // A root without a version counts as version 1, so a missing autoScale there means true.
        // From version 3 on the flag is false whatever the attribute says.
        sheet.autoScale = legacy && readBool (*element, "autoScale", true);
        for (auto* operation : element->getChildWithTagNameIterator ("Operation"))
            sheet.operations.push_back (readOperation (*operation));
        sheets.push_back (std::move (sheet));
    }
    return sheets;
}

juce::String writeLaserSetup (const std::vector<LaserSheetSettings>& sheets)
{
    juce::XmlElement root ("LaserSetup");
    // The version has to be above 2 because autoScale is not written: read back as an older setup,
    // each sheet would have it switched on. A sheet whose flag is still set should pass through
    // fitSheetScale before it is written, or the pending scaling is lost.
    root.setAttribute ("version", 3);
    for (const auto& sheet : sheets)
    {
        auto* element = root.createNewChildElement ("Sheet");
        element->setAttribute ("scalePercent", sheet.scalePercent);
        element->setAttribute ("id", sheet.id);
        element->setAttribute ("enabled", sheet.enabled ? 1 : 0);
        element->setAttribute ("simple", sheet.simple ? 1 : 0);
        element->setAttribute ("engraveWithCut", sheet.engraveWithCut ? 1 : 0);
        for (const auto& operation : sheet.operations)
        {
            auto* child = element->createNewChildElement ("Operation");
            child->setAttribute ("item", operation.item);
            child->setAttribute ("mode", operation.mode);
            child->setAttribute ("allArtwork", operation.allArtwork ? 1 : 0);
            child->setAttribute ("enabled", operation.enabled ? 1 : 0);
            child->setAttribute ("engraveOnly", operation.engraveOnly ? 1 : 0);
            child->setAttribute ("speed", operation.speed);
            child->setAttribute ("power", operation.power);
            child->setAttribute ("passes", operation.passes);
            child->setAttribute ("interval", operation.interval);
        }
    }
    return writeDocument (root);
}

LaserDevice parseLaserDevice (const juce::String& text)
{
    LaserDevice device;
    const auto root = parseDocument (text);
    if (root == nullptr)
        return device;
    // Any profile number below 2 selects the first profile and anything else the generic one.
    // Width and height are taken over unchecked; bedLength is where an unusable length gets
    // replaced.
    device.profile = readInt (*root, "profile", 1) < 2 ? LaserDevice::falconA1C : LaserDevice::genericGrbl;
    device.connection = juce::jlimit (1, 3, readInt (*root, "connection", 1));
    device.endpoint = readText (*root, "endpoint", {});
    device.width = readText (*root, "width", "150");
    device.height = readText (*root, "height", "150");
    device.origin = originFromText (readText (*root, "origin", {}));
    // Profiles stored before the choice was recorded kept whatever origin was shown: the
    // device decides it again.
    device.originChosen = readBool (*root, "originChosen", false);
    return device;
}

juce::String writeLaserDevice (const LaserDevice& device)
{
    juce::XmlElement root ("LaserDevice");
    root.setAttribute ("profile", device.profile);
    root.setAttribute ("connection", device.connection);
    root.setAttribute ("endpoint", device.endpoint);
    root.setAttribute ("width", device.width);
    root.setAttribute ("height", device.height);
    root.setAttribute ("origin", originText (device.origin));
    root.setAttribute ("originChosen", device.originChosen ? 1 : 0);
    return writeDocument (root);
}

// Leaves exactly two operations, the cut first and one engraving over all artwork second. Code
// that indexes operations[0] and operations[1] relies on this having run. A sheet already in that
// form skips the folding and only has its fixed fields set again.
void normalizeSheetSettings (LaserSheetSettings& settings)
{
    auto& operations = settings.operations;
    if (! (settings.simple && operations.size() == 2))
    {
        auto cut = newOperation (LaserOperationSettings::cut);
        auto engrave = newOperation (LaserOperationSettings::fillEngrave);
        bool foundCut = false, foundEngraving = false, anyEngravingEnabled = false;

        for (const auto& operation : operations)
        {
            // Only the first cut that is not tied to an item is taken over; later ones are
            // dropped.
            if (! foundCut && operation.item.isEmpty() && operation.mode == LaserOperationSettings::cut)
            {
                cut = operation;
                foundCut = true;
            }
            if (operation.item.isNotEmpty() || operation.allArtwork)
            {
                // The first engraving supplies speed, power, passes and interval, but any enabled
                // one switches engraving on. With a disabled engraving at 1000 followed by an
                // enabled one at 2000, the sheet engraves at 1000.
                if (! foundEngraving)
                    engrave = operation;
                foundEngraving = true;
                anyEngravingEnabled = anyEngravingEnabled || operation.enabled;
            }
        }
        settings.engraveWithCut = ! operations.empty() && anyEngravingEnabled;

        // Engravings without a plain cut mean an engrave-only sheet, so the cut is switched off.
        // If neither would run, the cut is switched on, so a sheet never ends up with nothing to
        // do.
        if (! foundCut && settings.engraveWithCut)
            cut.enabled = false;
        else if (! cut.enabled && ! settings.engraveWithCut)
            cut.enabled = true;

        engrave.item.clear();
        engrave.mode = LaserOperationSettings::fillEngrave;
        engrave.engraveOnly = false;
        engrave.allArtwork = true;
        engrave.enabled = cut.enabled ? settings.engraveWithCut : true;
        operations = { cut, engrave };
        settings.simple = true;
    }

    // Also runs for sheets that arrived in the two-operation form, since their stored mode, item
    // or enabled values may not match their place. The references are taken here because the
    // assignment above replaces the list's contents.
    auto& cut = operations[0];
    cut.mode = LaserOperationSettings::cut;
    cut.item.clear();
    cut.allArtwork = false;

    auto& engrave = operations[1];
    engrave.mode = LaserOperationSettings::fillEngrave;
    engrave.item.clear();
    engrave.engraveOnly = false;
    engrave.allArtwork = true;
    // With the cut off the engraving is forced on; otherwise it follows engraveWithCut.
    engrave.enabled = cut.enabled ? settings.engraveWithCut : true;
    // A stored enabled value of false does not survive: every normalized sheet is enabled.
    settings.enabled = true;
}

// Lowers the scale to what fits the bed and never raises it. Text that is not a number in range is
// left alone, and autoScale then stays set as well.
void fitSheetScale (LaserSheetSettings& settings, double fitFactor)
{
    const auto& text = settings.scalePercent;
    if (! text.containsOnly ("0123456789.") || text.indexOfChar ('.') != text.lastIndexOfChar ('.'))
        return;
    if (! VeltraLaserJob::isNumberInRange (text, minScale, maxScale))
        return;

    const auto value = VeltraLaserJob::numberValue (text);
    // With a fit factor of 0.5, a scale of 80 becomes 50, the most that fits. Under autoScale the
    // stored 80 is relative to the fitted size, so it becomes 0.5 * 80 = 40. A plain 40 already
    // fits and keeps its text exactly as entered.
    const auto target = std::min (100.0 * fitFactor, (settings.autoScale ? fitFactor : 1.0) * value);
    if (settings.autoScale || value > target)
        settings.scalePercent = scaleText (target, settings.autoScale ? 6 : 2);
    // Clearing the flag makes a second call harmless; otherwise the 40 above would be multiplied
    // again and end at 20.
    settings.autoScale = false;
}

double bedLength (const juce::String& fieldText)
{
    return checkNumberField (fieldText, false, minBed, maxBed) ? VeltraLaserJob::numberValue (fieldText) : defaultBed;
}

// Settings and sources are paired by index, so both lists must be in the same order. Settings
// beyond the last source are not fitted, but they still take part in choosing the shared scale and
// receive it.
void fitSharedScale (std::vector<LaserSheetSettings>& settings, const std::vector<VeltraLaserSheetSource>& sources,
                     const juce::String& bedWidthText, const juce::String& bedHeightText)
{
    const auto bedWidth = bedLength (bedWidthText);
    const auto bedHeight = bedLength (bedHeightText);
    for (size_t i = 0; i < settings.size() && i < sources.size(); ++i)
        fitSheetScale (settings[i], VeltraLaserJob::fitScale (true, sources[i].widthMM, sources[i].heightMM,
                                                              bedWidth, bedHeight));

    // Starting from 100 caps the result: sheets at 80 and 45.5 all get 45.5, while sheets that are
    // all at 150 get 100.
    juce::String shared ("100");
    for (const auto& sheet : settings)
    {
        if (! checkNumberField (sheet.scalePercent, false, minScale, maxScale))
        {
            // The first scale that fails the check ends the search and is given to every sheet, so
            // a valid scale never stands beside an invalid one.
            shared = sheet.scalePercent;
            break;
        }
        if (VeltraLaserJob::numberValue (sheet.scalePercent) < VeltraLaserJob::numberValue (shared))
            shared = sheet.scalePercent;
    }
    for (auto& sheet : settings)
        sheet.scalePercent = shared;
}

//==============================================================================
Defaults::Defaults (const juce::String& defaultsText, Callback onChange)
    : callback (std::move (onChange))
{
    root = parseDocument (defaultsText);
    // Replacing an unusable document with an empty one keeps root non-null, which the other
    // methods depend on when they dereference it.
    if (root == nullptr || ! root->hasTagName ("LaserDefaults"))
        root = std::make_unique<juce::XmlElement> ("LaserDefaults");

    const auto speed = readText (*root, "speed", {});
    const auto power = readText (*root, "power", {});
    // A stored value outside its range counts as blank, so it is never offered as a default.
    globalSpeed = isSpeed (speed) ? speed : juce::String();
    globalPower = isPower (power) ? power : juce::String();
}

juce::String Defaults::text() const
{
    return writeDocument (*root);
}

juce::XmlElement* Defaults::layerDefaultsElement (const juce::String& id, bool create)
{
    if (auto* existing = findLayer (*root, id))
        return existing;
    if (! create)
        return nullptr;
    auto* element = root->createNewChildElement ("Layer");
    element->setAttribute ("id", id);
    return element;
}

// Values already present are kept, even invalid ones. A field stays blank when there is no global
// value either.
void Defaults::fillDefaultSpeedAndPower (LaserOperationSettings& operation) const
{
    if (operation.speed.isEmpty())
        operation.speed = globalSpeed;
    if (operation.power.isEmpty())
        operation.power = globalPower;
}

// Returns one entry per source, in source order; stored sheets without a matching source are left
// out. Speed and power come from the stored setup first, then from the values remembered for the
// layer, then from the global ones.
std::vector<LaserSheetSettings> Defaults::openSheets (const std::vector<VeltraLaserSheetSource>& sources,
                                                      const juce::String& setupText) const
{
    const auto stored = parseLaserSetup (setupText);
    std::vector<LaserSheetSettings> sheets;
    sheets.reserve (sources.size());

    for (const auto& source : sources)
    {
        LaserSheetSettings sheet;
        sheet.id = source.artworkId;
        const auto match = std::find_if (stored.begin(), stored.end(), [&] (const auto& s) { return s.id == source.artworkId; });
        if (match != stored.end())
        {
            sheet.scalePercent = match->scalePercent;
            sheet.enabled = match->enabled;
            sheet.simple = match->simple;
            sheet.engraveWithCut = match->engraveWithCut;
            sheet.autoScale = match->autoScale;
            sheet.operations = match->operations;
        }
        // Must come before the lines below, which index two operations; a sheet without a stored
        // setup may have none yet.
        normalizeSheetSettings (sheet);

        // Artwork with grey-marked regions is engraved by default.
        if (match == stored.end() && ! source.sheet.materialEngrave.isEmpty())
        {
            // Applies only to a sheet without stored settings, so an earlier choice not to engrave
            // is kept. Both flags are set because the normalizing that ties them together has
            // already run.
            sheet.engraveWithCut = true;
            sheet.operations[1].enabled = true;
        }

        if (auto* remembered = findLayer (*root, sheet.id))
        {
            // The order matches the operations, cut at 0 and engraving at 1, and the names must
            // match those rememberLayerDefaults writes.
            const char* prefixes[] = { "cut", "engrave" };
            for (int i = 0; i < 2; ++i)
            {
                auto& operation = sheet.operations[(size_t) i];
                const auto speed = readText (*remembered, juce::String (prefixes[i]) + "Speed", {});
                const auto power = readText (*remembered, juce::String (prefixes[i]) + "Power", {});
                // Remembered text is checked again on reading, and an invalid value leaves the
                // field blank for the global default to fill.
                if (operation.speed.isEmpty() && isSpeed (speed))
                    operation.speed = speed;
                if (operation.power.isEmpty() && isPower (power))
                    operation.power = power;
            }
        }
        // Runs last, because a global value filled in earlier would block the one remembered for
        // this layer.
        for (auto& operation : sheet.operations)
            fillDefaultSpeedAndPower (operation);
        sheets.push_back (std::move (sheet));
    }
    return sheets;
}

void Defaults::rememberLayerDefaults (const LaserSheetSettings& sheet, const juce::String& speedText,
                                      const juce::String& powerText, bool engrave, bool userChanged)
{
    const bool validSpeed = isSpeed (speedText);
    const bool validPower = isPower (powerText);
    // Leaving here keeps an entry with nothing valid in it from creating an empty Layer element.
    if (! validSpeed && ! validPower)
        return;

    auto* element = layerDefaultsElement (sheet.id, true);
    // When the sheet's cut is off, the values are filed under "engrave" even if engrave is false.
    const bool cutting = ! engrave && ! sheet.operations.empty() && sheet.operations[0].enabled;
    const juce::String prefix = cutting ? "cut" : "engrave";
    bool changed = false;

    auto store = [&] (bool valid, const juce::String& name, const juce::String& value)
    {
        // Speed and power are stored independently: with speed "1000" and power "abc", only the
        // speed is kept. An equal value does not count as a change, so repeating an entry does not
        // trigger the callback.
        if (valid && readText (*element, name, {}) != value)
        {
            element->setAttribute (name, value);
            changed = true;
        }
    };
    store (validSpeed, prefix + "Speed", speedText);
    store (validPower, prefix + "Power", powerText);

    // Only a change made by the user becomes the global default for other sheets; otherwise the
    // values stay with this layer.
    if (userChanged)
    {
        auto adopt = [&] (bool valid, juce::String& global, const juce::String& value)
        {
            if (valid && global != value)
            {
                global = value;
                changed = true;
            }
        };
        adopt (validSpeed, globalSpeed, speedText);
        adopt (validPower, globalPower, powerText);
    }

    if (changed && callback)
    {
        // The globals live outside the tree, so they must be copied into it before text() writes
        // it out, or the callback would receive the previous ones.
        root->setAttribute ("speed", globalSpeed);
        root->setAttribute ("power", globalPower);
        callback (text());
    }
}
}
