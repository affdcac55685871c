#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

class KvImageAlphaByte;
class KvImageRgbaBytes;

/** The string-keyed dictionary in which every setting, layer, project and preset is stored.

    Every value is text; the typed setters fix how numbers, booleans and colours become
    text, and every reader elsewhere relies on those forms. Names are case-sensitive and
    keep their insertion order. Besides its values a set lists pictures and named nested
    sets. It persists as plist-style XML or as a binary stream, plain or "CPRP"-compressed.

    The binary reader and the XML restore take untrusted files: they never crash on
    damaged input, keep what they could read, and tell the caller that the data was
    damaged.

    Names are found through an index kept beside the list, so setting or reading one
    costs the same however many the set holds; the framework's own lookups walk the
    whole list, and sets read from files may hold hundreds of thousands of names.
*/
class KvPropertySet : public juce::PropertySet
{
public:
    /** Bytes an inflated "CPRP" body may hold before it counts as damaged. */
    static constexpr std::int64_t maxInflatedBytes = 256LL * 1024 * 1024;
    /** Pairs a binary form may announce or an XML form may hold. */
    static constexpr int maxPropertyCount = 1000000;
    /** Bytes one name or value of a plain binary form may take. */
    static constexpr std::int64_t maxFieldBytes = 1024LL * 1024 * 1024;
    /** Compressed forms that may be nested in one another. */
    static constexpr int maxCompressedNesting = 4;
    /** Element nesting an XML text may have before it is refused unparsed. */
    static constexpr int maxXmlDepth = 1000;
    /** The tag "CPRP" read as a little-endian 32-bit integer. */
    static constexpr std::uint32_t compressedTag = 0x50525043;
    /** The size of the reader's read-ahead buffer. */
    static constexpr int readBufferSize = 231072;

    /** How much the binary reader accepts before it calls the data damaged. */
    struct ReadLimits
    {
        std::int64_t inflatedBytes = maxInflatedBytes;
        int propertyCount = maxPropertyCount;
        /** Pixel bytes the pictures of one XML restore may allocate; a picture past it
            fails as one does when memory runs out. */
        std::int64_t pictureBytes = std::numeric_limits<std::int64_t>::max();
    };

    KvPropertySet();
    KvPropertySet (const KvPropertySet& other);
    KvPropertySet& operator= (const KvPropertySet& other);
    ~KvPropertySet() override;

    //==============================================================================
    /** Stores the value's text under the name (an empty name stores nothing). */
    void setValue (juce::StringRef name, const juce::var& value);
    /** Stores the element's one-line document text (with its declaration) under a name;
        no element stores an empty value. */
    void setValue (juce::StringRef name, const juce::XmlElement* xml);

    void setInt (const juce::String& name, int value);
    void setString (const juce::String& name, const juce::String& value);
    /** Stores the value with 6 significant digits (%.6g). */
    void setDouble (const juce::String& name, float value);
    /** Stores "1" or "0". */
    void setBool (const juce::String& name, bool value);

    /** Stores a colour word (alpha in the low byte, then red, green, blue) as the four
        integer entries name.r, name.g, name.b and name.a. */
    void setColour (const juce::String& name, std::uint32_t colour);
    /** Reads the four component entries back; each missing one takes the default's. */
    std::uint32_t getColour (const juce::String& name, std::uint32_t defaultColour) const;

    /** The text stored under the name; else the fallback set's, else the default. */
    juce::String getValue (juce::StringRef name, const juce::String& defaultValue = {}) const noexcept;
    bool containsKey (juce::StringRef name) const noexcept;
    void removeValue (juce::StringRef name);

    /** The leading decimal integer of the text, read as C's atoi does (a leading '+'
        is accepted, values beyond the int range are clamped). */
    int getIntValue (juce::StringRef name, int defaultValue = 0) const noexcept;
    /** The integer reading of a stored text, as getIntValue reads it. The framework's
        reader negates in an int, which the most negative value overflows. */
    static int intFromText (const juce::String& text) noexcept;
    /** getIntValue's and getBoolValue's readings for any set, the framework's own among them. */
    static int intIn (const juce::PropertySet& set, juce::StringRef name, int defaultValue) noexcept;
    static bool boolIn (const juce::PropertySet& set, juce::StringRef name, bool defaultValue) noexcept;

    /** The leading decimal number of the text (after spaces, with an optional sign), 0 when
        there is none; past the range of doubles, infinity or 0 by the exponent's sign. */
    double getDoubleValue (juce::StringRef name, double defaultValue = 0.0) const noexcept;
    /** The number reading of a stored text, as getDoubleValue reads it. The framework's
        reader keeps an exponent in an int that a long run of digits overflows. */
    static double doubleFromText (const juce::String& text) noexcept;
    /** getDoubleValue's reading for any set, the framework's own among them. */
    static double doubleIn (const juce::PropertySet& set, juce::StringRef name, double defaultValue) noexcept;

    /** True exactly when the integer reading of the text is not 0. */
    bool getBoolValue (juce::StringRef name, bool defaultValue = false) const noexcept;
    /** The stored text parsed as XML; none when absent or not XML. */
    std::unique_ptr<juce::XmlElement> getXmlValue (juce::StringRef name) const;

    //==============================================================================
    /** Lists a picture under a path not yet listed, keeping a reference to it; a path
        already listed keeps its first picture. */
    void addImage (KvImageRgbaBytes* image, const juce::String& path);
    void addAlphaImage (KvImageAlphaByte* image, const juce::String& path);

    int getNumImages() const noexcept                                   { return images.size(); }
    KvImageRgbaBytes* getImage (int index) const noexcept               { return images[index]; }
    juce::String getImagePath (int index) const                         { return imagePaths[index]; }
    int getNumAlphaImages() const noexcept                              { return alphaImages.size(); }
    KvImageAlphaByte* getAlphaImage (int index) const noexcept          { return alphaImages[index]; }
    juce::String getAlphaImagePath (int index) const                    { return alphaImagePaths[index]; }

    //==============================================================================
    /** Appends a copy of the set under a name not yet listed; an existing one stays. */
    void addPropertySet (const KvPropertySet& set, const juce::String& name);
    /** A copy of the nested set with that name, or an empty set. */
    KvPropertySet getPropertySet (const juce::String& name) const;
    /** The names of the nested sets, in the order they were added. */
    const juce::StringArray& getPropertySetNames() const noexcept   { return nestedSetNames; }

    //==============================================================================
    /** The plist-style element tree: plist / dict / (key, string)... */
    std::unique_ptr<juce::XmlElement> createXml() const;

    /** Replaces the properties with the pairs of the root's first child element. A set
        stored as a value is one text here: its own nesting counts only when its reader
        parses that value, against the same maxXmlDepth.
        Returns false when the element held more pairs than a set may take (the pairs
        before the limit are kept), or when a listed picture was too large to allocate
        (its entries stay in the set, unread, so saving the set again keeps them). */
    bool restoreFromXml (const juce::XmlElement& root);
    bool restoreFromXml (const juce::XmlElement& root, const ReadLimits& limits);

    /** Writes the plain binary form: the pair count, then name and value, each ended by 0x00. */
    void writeToStream (juce::OutputStream& output) const;
    /** Writes "CPRP" and then the plain form through a zlib stream (level 6). */
    void writeToStreamCompressed (juce::OutputStream& output) const;

    /** Merges either binary form into this set. Returns false when the stream was
        truncated, damaged or beyond the limits; the pairs read before that are kept.
        The source may be read ahead beyond the end of the set's bytes. */
    bool readFromStream (juce::InputStream& input);
    bool readFromStream (juce::InputStream& input, const ReadLimits& limits);

    /** Parses XML text from outside (see KvXmlText::parse), refusing text nested deeper
        than maxXmlDepth; none when it is not XML or not well-formed UTF-8. */
    static std::unique_ptr<juce::XmlElement> parseXmlText (const juce::String& text);

    /** The text form of a floating-point value (%.6g of the value widened to double). */
    static juce::String formatFloat (float value);

protected:
    /** Every change the framework makes to the list by itself ends here. */
    void propertyChanged() override;

private:
    //==============================================================================
    /** The position of the name in the list, or -1. Called with the set's lock held. */
    int positionOf (juce::StringRef name) const;
    /** Sets the value of a name, which may be empty, through the index. */
    void store (const juce::String& name, const juce::String& value);

    //==============================================================================
    // Pictures listed in the set travel only in the XML form, as ordinary entries.
    // These hooks are all the rest of the class knows of them; the lists and the
    // entry forms live in KvPropertySet_Pictures.cpp.

    /** Lists the pictures of the source here too (shared, not duplicated). */
    void copyPicturesFrom (const KvPropertySet& source);
    /** Empties the picture lists, releasing the pictures. */
    void releasePictures();
    /** Adds the listed pictures as ordinary entries (called on the copy that is written). */
    void storePicturesAsEntries();
    /** Rebuilds the picture lists from the entries of freshly restored properties. False
        when a picture was too large to allocate; its entries are then kept as they are. */
    bool takePicturesFromEntries (std::int64_t pictureBytes);

    void copyNestedSetsFrom (const KvPropertySet& source);

    /** Removes the entries at the marked positions in one pass, keeping the order of the rest. */
    void removeEntries (const std::vector<bool>& doomed);

    // Each listed picture holds one reference of this set's.
    juce::Array<KvImageRgbaBytes*> images;
    juce::StringArray imagePaths;
    juce::Array<KvImageAlphaByte*> alphaImages;
    juce::StringArray alphaImagePaths;

    juce::OwnedArray<KvPropertySet> nestedSets;
    juce::StringArray nestedSetNames;

    // Name -> position in the list, rebuilt on the first lookup after the list changed
    // other than through this class's own setters.
    mutable std::unordered_map<juce::String, int> positions;
    mutable bool positionsCurrent = false;

    JUCE_LEAK_DETECTOR (KvPropertySet)
};
