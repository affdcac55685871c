/*
 * Keeps named text values in a list, with a hash index of positions beside it, and converts them
 * to and from numbers, colours, XML and a binary form. The setters end in store, which keeps the
 * index in step, while lookups go through positionOf, which rebuilds the index when it is out of
 * date. Reading the binary form merges pairs into the set, whereas restoring from XML replaces the
 * list first. Both readers take limits on what the input may claim, and what was read before a
 * failure stays in the set. Copies are deep, including pictures and nested sets.
 */
#include "foundation/KvPropertySet.h"
#include "foundation/KvTextDecoding.h"
#include "foundation/KvXmlText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

namespace
{
    /** Reads ahead from a source through one buffer and hands out 0-terminated fields.

        It is also the stream the zlib reader of a compressed body reads from, so what is
        already buffered is not lost. It takes at most byteLimit bytes from its source and
        remembers whether the source had more.
    */
    class FieldReader final : public juce::InputStream
    {
    public:
        // A negative byteLimit means no limit. The source is held by reference and must outlive
        // the reader.
        FieldReader (juce::InputStream& sourceToUse, std::int64_t byteLimit)
            : source (sourceToUse), limit (byteLimit)
        {
            auto size = (std::int64_t) KvPropertySet::readBufferSize;
            const auto total = source.getTotalLength();

            // A short source of known length gets a smaller buffer. The floor of 32 keeps the
            // buffer from being empty, since a refill of 0 bytes would look like the end of the
            // source: with 10 bytes left the size is 32.
            if (total >= 0)
                size = std::max<std::int64_t> (32, std::min<std::int64_t> (size, total - source.getPosition()));

            buffer.resize ((size_t) size);
        }

        /** Reads a little-endian 32-bit integer; false when fewer than 4 bytes remain. */
        bool readInt32 (std::int32_t& result)
        {
            unsigned char bytes[4];

            if (read (bytes, 4) != 4)
                return false;

            // Built byte by byte, the result does not depend on the byte order of the machine: 01
            // 02 00 00 gives 513. Shifting unsigned values keeps the top byte clear of the sign
            // bit until the final cast.
            result = (std::int32_t) ((std::uint32_t) bytes[0]
                                     | ((std::uint32_t) bytes[1] << 8)
                                     | ((std::uint32_t) bytes[2] << 16)
                                     | ((std::uint32_t) bytes[3] << 24));
            return true;
        }

        /** Reads up to the next 0x00 byte (which is consumed). Returns false when the
            source ended first or the field outgrew maxFieldBytes; the field then holds
            the bytes read so far. */
        bool readField (std::string& field)
        {
            field.clear();

            for (;;)
            {
                // A field may span several buffers; what was found so far is already in field when
                // the buffer is filled again.
                if (start == end && ! refill())
                    return false;

                const auto* begin = buffer.data() + start;
                const auto available = end - start;
                const auto* zero = static_cast<const char*> (std::memchr (begin, 0, available));
                const auto length = zero != nullptr ? (size_t) (zero - begin) : available;

                // Checked before appending, so the field cannot grow past the maximum, while one
                // of exactly that length still passes. The flag is shared with the byte limit, so
                // the caller treats both cases alike.
                if ((std::int64_t) (field.size() + length) > KvPropertySet::maxFieldBytes)
                {
                    overLimit = true;
                    return false;
                }

                field.append (begin, length);
                start += length;

                if (zero != nullptr)
                {
                    // Steps over the terminator, so the next field starts right behind it.
                    ++start;
                    return true;
                }
            }
        }

        /** True when the source held more than the reader was allowed to take. */
        bool wentOverLimit() const noexcept   { return overLimit; }

        //==============================================================================
        juce::int64 getTotalLength() override         { return -1; }
        // Asking may read from the source, but nothing is lost: a refill happens only once the
        // buffer is used up.
        bool isExhausted() override                   { return start == end && ! refill(); }
        juce::int64 getPosition() override            { return position; }
        // Forward only, because refilling overwrites the bytes already handed out.
        bool setPosition (juce::int64) override       { return false; }

        int read (void* destination, int maxBytes) override
        {
            auto* out = static_cast<char*> (destination);
            int done = 0;

            while (done < maxBytes)
            {
                // Keeps going over several refills, so a count below maxBytes means that the
                // source ended or the limit was reached, not that a buffer ran out.
                if (start == end && ! refill())
                    break;

                const auto n = std::min ((size_t) (maxBytes - done), end - start);
                std::memcpy (out + done, buffer.data() + start, n);
                start += n;
                done += (int) n;
            }

            position += done;
            return done;
        }

    private:
        // Replaces the whole buffer, so it may be called only when start equals end. After the
        // first failure it keeps returning false without touching the source again.
        bool refill()
        {
            if (sourceEnded)
                return false;

            auto wanted = (std::int64_t) buffer.size();

            if (limit >= 0)
            {
                if (taken >= limit)
                {
                    // One byte more tells a body of exactly the limit from a longer one.
                    char probe;
                    // With a limit of 100, a source of 100 bytes yields nothing here and counts as
                    // complete, while one of 101 sets overLimit. The probed byte is not handed
                    // out.
                    overLimit = source.read (&probe, 1) > 0;
                    sourceEnded = true;
                    return false;
                }

                // The last refill is cut short so that taken lands exactly on the limit and does
                // not pass it.
                wanted = std::min (wanted, limit - taken);
            }

            const auto got = source.read (buffer.data(), (int) wanted);

            if (got <= 0)
            {
                sourceEnded = true;
                return false;
            }

            taken += got;
            start = 0;
            end = (size_t) got;
            return true;
        }

        juce::InputStream& source;
        const std::int64_t limit;
        std::vector<char> buffer;
        // The unread bytes are those from start up to but not including end; equal values mean an
        // empty buffer, as at the beginning.
        size_t start = 0, end = 0;
        // taken counts what came from the source and is held against the limit; position counts
        // what read() handed out.
        std::int64_t taken = 0, position = 0;
        bool sourceEnded = false, overLimit = false;
    };

    juce::String fromUtf8 (const std::string& bytes)
    {
        return stringFromUntrustedUtf8 (bytes.data(), bytes.size());
    }

    /** Reads one binary form (plain or compressed) and merges its pairs. */
    bool readBinaryForm (juce::InputStream& source, KvPropertySet& properties,
                         const KvPropertySet::ReadLimits& limits, std::int64_t byteLimit, int nesting)
    {
        // Reads ahead, so the source may be left beyond the last pair when this returns.
        FieldReader in (source, byteLimit);
        std::int32_t count = 0;

        if (! in.readInt32 (count))
            return false;

        // The tag stands where a plain form has its count, so it has to be tested before the range
        // check below.
        if ((std::uint32_t) count == KvPropertySet::compressedTag)
        {
            // Compressed forms may contain compressed forms; the depth is bounded because the
            // function calls itself for each layer.
            if (nesting >= KvPropertySet::maxCompressedNesting)
                return false;

            // Inflates from the reader rather than from source, because the reader has already
            // buffered bytes that follow the tag. The false leaves ownership here: the reader
            // lives on this stack frame.
            juce::GZIPDecompressorInputStream inflater (&in, false,
                                                        juce::GZIPDecompressorInputStream::zlibFormat);
            // The inner form gets its own byte limit, counted in inflated bytes, so a small body
            // cannot expand without bound.
            return readBinaryForm (inflater, properties, limits, limits.inflatedBytes, nesting + 1);
        }

        // Refused before any pair is read, so a bad count leaves the set as it was.
        if (count < 0 || count > limits.propertyCount)
            return false;

        std::string name, value;

        for (std::int32_t i = 0; i < count; ++i)
        {
            // A count higher than the pairs present ends here, before an empty pair is made up.
            // Pairs stored earlier remain.
            if (in.isExhausted())
                return false;

            const bool nameComplete = in.readField (name);
            // The value is read only behind a complete name; otherwise the string still holds the
            // value of the previous pair.
            const bool valueComplete = nameComplete && in.readField (value);

            // A bomb's partial field is dropped; a merely truncated one is kept.
            if (in.wentOverLimit())
                return false;

            // Without this, a name cut off by the end of the source would be stored with the
            // previous pair's value.
            if (! nameComplete)
                value.clear();

            // A name already in the set gets the new value. An empty name is skipped, but its
            // value has been consumed, so the next pair is still read from the right place.
            if (! name.empty())
                properties.setString (fromUtf8 (name), fromUtf8 (value));

            if (! valueComplete)
                return false;
        }

        return ! in.wentOverLimit();
    }

    // Writes the count and then name and value in turn, as 0-terminated UTF-8, which is the layout
    // readBinaryForm expects. The output holds the pairs of the list and nothing else.
    void writePlainForm (const juce::StringPairArray& properties, juce::OutputStream& output)
    {
        const auto& names = properties.getAllKeys();
        const auto& values = properties.getAllValues();

        output.writeInt (names.size());

        for (int i = 0; i < names.size(); ++i)
        {
            output.writeString (names[i]);
            output.writeString (values[i]);
        }
    }
}

//==============================================================================
KvPropertySet::KvPropertySet()
    : juce::PropertySet (false)
{
}

KvPropertySet::KvPropertySet (const KvPropertySet& other)
    : juce::PropertySet (other)
{
    copyPicturesFrom (other);
    copyNestedSetsFrom (other);
}

KvPropertySet& KvPropertySet::operator= (const KvPropertySet& other)
{
    // Assigning a set to itself must do nothing: the steps below would first discard the pictures
    // and nested sets that are then to be copied.
    if (this != &other)
    {
        releasePictures();
        nestedSets.clear();
        nestedSetNames.clear();

        // The base copies the pairs and reports the change through propertyChanged, which marks
        // the index as out of date.
        juce::PropertySet::operator= (other);
        copyPicturesFrom (other);
        copyNestedSetsFrom (other);
    }

    return *this;
}

KvPropertySet::~KvPropertySet()
{
    releasePictures();
}

// Each nested set is copied with the copy constructor, so sets nested deeper are duplicated too.
// The sets are appended while the names are replaced, so nestedSets must be empty on entry for the
// two lists to match by position.
void KvPropertySet::copyNestedSetsFrom (const KvPropertySet& source)
{
    for (auto* set : source.nestedSets)
        nestedSets.add (new KvPropertySet (*set));

    nestedSetNames = source.nestedSetNames;
}

// doomed is indexed by list position, and entries beyond its end are kept. Survivors move down in
// one pass and keep their order: with the second of four doomed, the third and fourth move to
// positions 1 and 2 and the tail is cut at 3.
void KvPropertySet::removeEntries (const std::vector<bool>& doomed)
{
    // Removing names one by one would shift the list once per name. The two arrays
    // belong to this set's list (they are not const objects) and change together.
    auto& list = getAllProperties();
    auto& names = const_cast<juce::StringArray&> (list.getAllKeys());
    auto& values = const_cast<juce::StringArray&> (list.getAllValues());
    int kept = 0;

    for (int i = 0; i < names.size(); ++i)
    {
        if ((size_t) i < doomed.size() && doomed[(size_t) i])
            continue;

        // Until the first gap an entry is already in place, and it must not be moved onto itself.
        if (kept != i)
        {
            names.getReference (kept) = std::move (names.getReference (i));
            values.getReference (kept) = std::move (values.getReference (i));
        }

        ++kept;
    }

    names.removeRange (kept, names.size() - kept);
    values.removeRange (kept, values.size() - kept);
    // Entries behind a removed one have new positions, so the index must be rebuilt before its
    // next use.
    positionsCurrent = false;
}

void KvPropertySet::propertyChanged()
{
    // The base class calls this after changes made through its own methods, which know nothing of
    // the index.
    positionsCurrent = false;
}

// Although const, this may rebuild the index, so callers hold the lock. It returns the position in
// both arrays, or -1, and compares names with their case.
int KvPropertySet::positionOf (juce::StringRef name) const
{
    const auto& names = const_cast<KvPropertySet*> (this)->getAllProperties().getAllKeys();

    const auto rebuild = [&]
    {
        positions.clear();
        positions.reserve ((size_t) names.size());

        // The first of equal names wins, as in the framework's own lookup.
        for (int i = 0; i < names.size(); ++i)
            positions.emplace (names[i], i);

        positionsCurrent = true;
    };

    // A list that grew or shrank behind the index (through a base-class reference) is
    // caught by its size; a name that moved, by the check of the position found.
    if (! positionsCurrent || positions.size() != (size_t) names.size())
        rebuild();

    const juce::String key (name);
    auto found = positions.find (key);

    // The index found a position but another name stands there now, so it is rebuilt and asked
    // once more.
    if (found != positions.end() && names[found->second] != key)
    {
        rebuild();
        found = positions.find (key);
    }

    return found != positions.end() ? found->second : -1;
}

juce::String KvPropertySet::getValue (juce::StringRef name, const juce::String& defaultValue) const noexcept
{
    const juce::ScopedLock sl (getLock());
    auto& list = const_cast<KvPropertySet*> (this)->getAllProperties();

    // The index tells upper from lower case, so a list that ignores case is left to the base
    // class. The lock is re-entrant, so the base may take it again.
    if (list.getIgnoresCase())
        return juce::PropertySet::getValue (name, defaultValue);

    const auto position = positionOf (name);

    if (position >= 0)
        return list.getAllValues()[position];

    // The default applies only when neither this set nor its fallback has the name.
    const auto* fallback = getFallbackPropertySet();
    return fallback != nullptr ? fallback->getValue (name, defaultValue) : defaultValue;
}

// Looks at this set's own entries; the fallback set is not asked.
bool KvPropertySet::containsKey (juce::StringRef name) const noexcept
{
    const juce::ScopedLock sl (getLock());

    if (const_cast<KvPropertySet*> (this)->getAllProperties().getIgnoresCase())
        return juce::PropertySet::containsKey (name);

    return positionOf (name) >= 0;
}

void KvPropertySet::removeValue (juce::StringRef name)
{
    const juce::ScopedLock sl (getLock());
    auto& list = getAllProperties();

    if (list.getIgnoresCase())
    {
        juce::PropertySet::removeValue (name);
        return;
    }

    const auto position = positionOf (name);

    if (position >= 0)
    {
        // Both arrays lose the same position, which keeps each name beside its value. Later
        // entries move down by one, so the index is marked out of date.
        const_cast<juce::StringArray&> (list.getAllKeys()).remove (position);
        const_cast<juce::StringArray&> (list.getAllValues()).remove (position);
        positionsCurrent = false;
    }
}

//==============================================================================
void KvPropertySet::setValue (juce::StringRef name, const juce::XmlElement* xml)
{
    if (name.isEmpty())
        return;

    // A null element is stored as an empty text and does not remove the entry. Otherwise only the
    // text is kept, so the caller still owns the element and may delete it.
    setValue (name, xml == nullptr ? juce::var()
                                   : juce::var (xml->toString (juce::XmlElement::TextFormat().singleLine())));
}

void KvPropertySet::setValue (juce::StringRef name, const juce::var& value)
{
    setString (name, value.toString());
}

void KvPropertySet::setInt (const juce::String& name, int value)
{
    setString (name, juce::String (value));
}

void KvPropertySet::setString (const juce::String& name, const juce::String& value)
{
    // The base refuses an empty name with an assertion; here it is a quiet no-op.
    if (name.isNotEmpty())
        store (name, value);
}

// Replaces the value of a known name in place or appends a new pair. Unlike setString it does not
// itself refuse an empty name.
void KvPropertySet::store (const juce::String& name, const juce::String& value)
{
    const juce::ScopedLock sl (getLock());
    auto& list = getAllProperties();

    if (list.getIgnoresCase())
    {
        juce::PropertySet::setValue (name, juce::var (value));
        return;
    }

    // The arrays belong to this set's list and change together; the index follows them.
    auto& names = const_cast<juce::StringArray&> (list.getAllKeys());
    auto& values = const_cast<juce::StringArray&> (list.getAllValues());
    const auto position = positionOf (name);

    if (position >= 0)
    {
        // The position does not change, so the index stays valid.
        values.getReference (position) = value;
        return;
    }

    // The new name will stand at the present size, so the index entry has to be made before the
    // name is added. positionOf has just brought the index up to date, and appending shifts no
    // other entry.
    positions.emplace (name, names.size());
    names.add (name);
    values.add (value);
}

void KvPropertySet::setDouble (const juce::String& name, float value)
{
    setString (name, formatFloat (value));
}

void KvPropertySet::setBool (const juce::String& name, bool value)
{
    setString (name, value ? "1" : "0");
}

// Red sits in bits 8 to 15, green in 16 to 23, blue in 24 to 31 and alpha in the lowest byte:
// 0x332211ff is stored as r 17, g 34, b 51 and a 255.
void KvPropertySet::setColour (const juce::String& name, std::uint32_t colour)
{
    setInt (name + ".r", (int) ((colour >> 8) & 0xff));
    setInt (name + ".g", (int) ((colour >> 16) & 0xff));
    setInt (name + ".b", (int) ((colour >> 24) & 0xff));
    setInt (name + ".a", (int) (colour & 0xff));
}

std::uint32_t KvPropertySet::getColour (const juce::String& name, std::uint32_t defaultColour) const
{
    const auto component = [&] (const char* suffix, int shift)
    {
        // A component without an entry takes its own byte of the default colour, so a partly
        // stored colour still gives a full result.
        const auto fallback = (int) ((defaultColour >> shift) & 0xff);
        // Only the low byte counts: a stored 256 reads as 0 and -1 as 255. Without the mask a
        // larger number would spill into the next component.
        return ((std::uint32_t) getIntValue (name + suffix, fallback) & 0xff) << shift;
    };

    return component (".a", 0) | component (".r", 8) | component (".g", 16) | component (".b", 24);
}

int KvPropertySet::getIntValue (juce::StringRef name, int defaultValue) const noexcept
{
    // A name found only in the fallback set gives defaultValue here, unlike in getDoubleValue.
    if (! containsKey (name))
        return defaultValue;

    return intFromText (getValue (name));
}

// Reads leading digits and ignores the rest: "12px" gives 12 and "abc" gives 0.
int KvPropertySet::intFromText (const juce::String& text) noexcept
{
    // strtol rather than atoi: the same reading, but an overflow is defined.
    const auto value = std::strtol (text.toRawUTF8(), nullptr, 10);
    // Where long is wider than int, a plain cast would wrap; "3000000000" gives 2147483647.
    return (int) std::clamp<long> (value, INT_MIN, INT_MAX);
}

namespace
{
    /** Called with this class, it finds the name through the index; with the framework's
        own set, through its list. A name the set lacks is asked of its fallback set. */
    template <typename Number, typename Set>
    Number storedNumber (const Set& set, juce::StringRef name, Number defaultValue,
                         Number (*fromText) (const juce::String&) noexcept,
                         Number (*inSet) (const juce::PropertySet&, juce::StringRef, Number) noexcept) noexcept
    {
        // An entry that exists decides the result even if its text is no number; the default is
        // for absent names.
        if (set.containsKey (name))
            return fromText (set.getValue (name));

        const auto* fallback = set.getFallbackPropertySet();
        // Goes through inSet rather than the fallback's own getter, so that its texts are
        // converted by the same rules and its own fallback is asked in turn.
        return fallback != nullptr ? inSet (*fallback, name, defaultValue) : defaultValue;
    }
}

double KvPropertySet::getDoubleValue (juce::StringRef name, double defaultValue) const noexcept
{
    return storedNumber (*this, name, defaultValue, &doubleFromText, &doubleIn);
}

double KvPropertySet::doubleIn (const juce::PropertySet& set, juce::StringRef name, double defaultValue) noexcept
{
    // A set of this class seen through a base reference is sent back to its own getter, which uses
    // the index.
    if (const auto* ours = dynamic_cast<const KvPropertySet*> (&set))
        return ours->getDoubleValue (name, defaultValue);

    return storedNumber (set, name, defaultValue, &doubleFromText, &doubleIn);
}

int KvPropertySet::intIn (const juce::PropertySet& set, juce::StringRef name, int defaultValue) noexcept
{
    // Goes to getIntValue, so for a set of this class the search ends at its own entries; a plain
    // framework set goes on to its fallback.
    if (const auto* ours = dynamic_cast<const KvPropertySet*> (&set))
        return ours->getIntValue (name, defaultValue);

    return storedNumber (set, name, defaultValue, &intFromText, &intIn);
}

bool KvPropertySet::boolIn (const juce::PropertySet& set, juce::StringRef name, bool defaultValue) noexcept
{
    // The default travels as 1 or 0, so that an absent name comes back as the same truth value.
    const auto absent = defaultValue ? 1 : 0;
    return intIn (set, name, absent) != 0;
}

// Uses from_chars because it ignores the locale: the decimal separator is a point on every system.
// It accepts neither leading spaces nor a plus sign, so both are handled here first.
double KvPropertySet::doubleFromText (const juce::String& text) noexcept
{
    const auto* begin = text.toRawUTF8();
    const auto* end = begin + std::strlen (begin);

    while (begin != end && (*begin == ' ' || (*begin >= '\t' && *begin <= '\r')))
        ++begin;

    const bool negative = begin != end && *begin == '-';
    if (begin != end && (*begin == '+' || *begin == '-'))
        ++begin;
    // from_chars would accept a minus of its own, so "+-5" or "--5" would pass as numbers; they
    // give 0.
    if (begin != end && *begin == '-')
        return 0.0;

    double value = 0.0;
    const auto result = std::from_chars (begin, end, value, std::chars_format::general);

    // value is left untouched when the number does not fit, so the sign of the exponent decides:
    // "1e999" becomes infinity and "1e-999" becomes 0.
    if (result.ec == std::errc::result_out_of_range)
    {
        const auto* exponent = std::find_if (begin, result.ptr, [] (char c) { return c == 'e' || c == 'E'; });
        const bool shrinks = exponent != result.ptr && exponent + 1 != result.ptr && exponent[1] == '-';
        value = shrinks ? 0.0 : std::numeric_limits<double>::infinity();
    }
    else if (result.ec != std::errc())
    {
        value = 0.0;
    }

    // The sign is applied last, so it also reaches an overflow: "-1e999" gives minus infinity.
    return negative ? -value : value;
}

bool KvPropertySet::getBoolValue (juce::StringRef name, bool defaultValue) const noexcept
{
    if (! containsKey (name))
        return defaultValue;

    // Nonzero integers are true. Words are not understood: "true" has no leading digits, reads as
    // 0 and is false.
    return getIntValue (name) != 0;
}

std::unique_ptr<juce::XmlElement> KvPropertySet::getXmlValue (juce::StringRef name) const
{
    // A name without a value hands the parser an empty text, so callers must be ready for a null
    // result, as KvPlacement::load is.
    return parseXmlText (getValue (name));
}

//==============================================================================
void KvPropertySet::addPropertySet (const KvPropertySet& set, const juce::String& name)
{
    // The first set added under a name stays; a later one with the same name is ignored.
    if (nestedSetNames.contains (name))
        return;

    nestedSets.add (new KvPropertySet (set));
    nestedSetNames.add (name);
}

KvPropertySet KvPropertySet::getPropertySet (const juce::String& name) const
{
    const auto index = nestedSetNames.indexOf (name);
    // Hands out an independent copy, so changes to it do not reach the nested set. An unknown name
    // gives an empty set.
    return index >= 0 ? KvPropertySet (*nestedSets[index]) : KvPropertySet();
}

//==============================================================================
std::unique_ptr<juce::XmlElement> KvPropertySet::createXml() const
{
    // Works on a copy, so that turning pictures into entries leaves this set's own list alone.
    KvPropertySet copy (*this);
    copy.storePicturesAsEntries();

    const juce::ScopedLock sl (getLock());
    auto plist = std::make_unique<juce::XmlElement> ("plist");
    auto* dict = plist->createNewChildElement ("dict");
    const auto& properties = copy.getAllProperties();

    // Appending walks the whole child list each time; prepending from the end does not.
    for (int i = properties.size(); --i >= 0;)
    {
        auto* value = new juce::XmlElement ("string");
        value->addTextElement (properties.getAllValues()[i]);
        // The value goes in before its name, so that after both were prepended the key stands
        // directly in front of its string. The parent takes ownership of both elements.
        dict->prependChildElement (value);

        auto* name = new juce::XmlElement ("key");
        name->addTextElement (properties.getAllKeys()[i]);
        dict->prependChildElement (name);
    }

    return plist;
}

bool KvPropertySet::restoreFromXml (const juce::XmlElement& root)
{
    return restoreFromXml (root, ReadLimits());
}

// Replaces the pairs with those of the root's first child, read as alternating name and value
// elements whose tags are not checked. Returns false when the property limit cut the list short or
// the pictures were not all taken.
bool KvPropertySet::restoreFromXml (const juce::XmlElement& root, const ReadLimits& limits)
{
    const juce::ScopedLock sl (getLock());
    getAllProperties().clear();
    // The list was cleared directly, without the base class reporting it, so the index is marked
    // by hand.
    positionsCurrent = false;

    const auto* dict = root.getFirstChildElement();

    // A root without children stands for an empty set and is no failure.
    if (dict == nullptr)
        return true;

    bool complete = true;

    for (const auto* child = dict->getFirstChildElement(); child != nullptr;)
    {
        // Counts the distinct names stored so far. It is tested only while elements remain, so a
        // list of exactly the limit still counts as complete.
        if (getAllProperties().size() >= limits.propertyCount)
        {
            complete = false;
            break;
        }

        const auto* partner = child->getNextElement();
        // A last name without a partner gets an empty value. store is called directly, so
        // setString's check for an empty name does not apply.
        store (child->getAllSubText(), partner != nullptr ? partner->getAllSubText() : juce::String());
        child = partner != nullptr ? partner->getNextElement() : nullptr;
    }

    // Kept as a statement of its own: inside the return expression it would be skipped whenever
    // the list had been cut short.
    const bool picturesTaken = takePicturesFromEntries (limits.pictureBytes);
    return complete && picturesTaken;
}

void KvPropertySet::writeToStream (juce::OutputStream& output) const
{
    // Writes the list as it stands, without first turning pictures into entries as createXml does.
    writePlainForm (const_cast<KvPropertySet*> (this)->getAllProperties(), output);
}

void KvPropertySet::writeToStreamCompressed (juce::OutputStream& output) const
{
    constexpr int compressionLevel = 6;

    // The tag stays outside the compressed data. The plain form behind it, with its own count, is
    // what readBinaryForm finds when it calls itself on the inflated bytes.
    output.writeInt ((int) compressedTag);

    juce::GZIPCompressorOutputStream deflater (output, compressionLevel);
    writePlainForm (const_cast<KvPropertySet*> (this)->getAllProperties(), deflater);
    // Ends the compressed data; nothing more may be written to the deflater after it.
    deflater.flush();
}

bool KvPropertySet::readFromStream (juce::InputStream& input)
{
    return readFromStream (input, ReadLimits());
}

bool KvPropertySet::readFromStream (juce::InputStream& input, const ReadLimits& limits)
{
    // The outermost form has no byte limit of its own and starts at nesting 0. The set is not
    // cleared, so names missing from the input keep their values.
    return readBinaryForm (input, *this, limits, -1, 0);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> KvPropertySet::parseXmlText (const juce::String& text)
{
    return KvXmlText::parse (text, maxXmlDepth);
}

juce::String KvPropertySet::formatFloat (float value)
{
    char text[32];
    // Six significant digits are kept: 0.1 gives "0.1" and 1234567 gives "1.23457e+06". The
    // longest such text for a float fits easily into the 32 characters.
    std::snprintf (text, sizeof (text), "%.6g", (double) value);

    // A locale with a decimal comma must not change what files hold.
    for (auto* c = text; *c != 0; ++c)
        if (*c == ',')
            *c = '.';

    return juce::String (text);
}
