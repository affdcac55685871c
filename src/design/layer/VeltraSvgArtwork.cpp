#include "design/layer/VeltraSvgArtwork.h"

#include "foundation/KvPropertySet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
    /** The tag after its first ':', or the whole tag. */
    juce::String localName (const juce::String& tag)
    {
        const auto colon = tag.indexOfChar (':');
        return colon >= 0 ? tag.substring (colon + 1) : tag;
    }

    bool isSvgRoot (const juce::String& tag)
    {
        return tag.equalsIgnoreCase ("svg") || (tag.containsChar (':') && localName (tag) == "svg");
    }

    /** The elements the framework's reader turns into a drawable of their own, as it names
        them (after the last ':'); of the supported ones, only these. */
    bool makesDrawable (const juce::XmlElement& element)
    {
        static const juce::StringArray drawn { "svg", "g", "path", "rect", "circle", "ellipse", "polygon", "polyline", "line" };
        return drawn.contains (element.getTagNameWithoutNamespace());
    }

    /** The element's own "opacity", from its attribute or its style; 1 when absent or unreadable. */
    float elementOpacity (const juce::XmlElement& element)
    {
        auto text = element.getStringAttribute ("opacity");

        if (text.isEmpty())
        {
            for (const auto& entry : juce::StringArray::fromTokens (element.getStringAttribute ("style"), ";", {}))
                if (entry.upToFirstOccurrenceOf (":", false, false).trim() == "opacity")
                    text = entry.fromFirstOccurrenceOf (":", false, false).trim();
        }

        text = text.trim();

        if (text.isEmpty())
            return 1.0f;

        auto value = text.getFloatValue();

        if (text.endsWithChar ('%'))
            value /= 100.0f;

        return std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 1.0f;
    }

    /** Where the dash pattern of an element waits while the framework reads the document. */
    const char* const heldDashes = "veltra-held-dasharray";

    /** Path data without the ending the framework's reader cannot take. With a horizontal
        or vertical line command current, a failed number makes it skip one character, and
        at the end of the text that is past it. Trailing spaces and commas, and a final line
        command with no number, draw nothing; they are cut. */
    juce::String withoutOverrunEnding (const juce::String& data)
    {
        const auto text = data.toUTF32();
        auto length = text.length();
        const auto original = length;

        for (;;)
        {
            while (length > 0 && (juce::CharacterFunctions::isWhitespace (text[(int) length - 1]) || text[(int) length - 1] == ','))
                --length;

            const auto last = length > 0 ? text[(int) length - 1] : 0;

            if (last != 'H' && last != 'h' && last != 'V' && last != 'v')
                break;

            --length;
        }

        return length == original ? data : juce::String (text, length);
    }

    /** True when the number text ends in an exponent of more than three digits, leading zeros
        aside. No double needs one, and the framework's number reader keeps the exponent in an
        int that such digits overflow, even when the number itself is zero. */
    bool hasOverlongExponent (const char* begin, const char* end)
    {
        const auto* e = std::find_if (begin, end, [] (char c) { return c == 'e' || c == 'E'; });

        if (e == end)
            return false;

        auto* digit = e + 1;
        if (digit != end && (*digit == '+' || *digit == '-'))
            ++digit;
        while (digit != end && *digit == '0')
            ++digit;
        return end - digit > 3;
    }

    /** Calls the visitor with the size of every number in the text, in order; infinity for
        one beyond the range of doubles, or written with an exponent no double needs. */
    template <typename Visitor>
    void forEachNumber (const juce::String& attribute, Visitor&& visit)
    {
        const auto text = attribute.toStdString();

        for (size_t at = 0; at < text.size();)
        {
            const auto c = text[at];
            if (! ((c >= '0' && c <= '9') || c == '.'))
            {
                ++at;
                continue;
            }
            double value = 0.0;
            const auto result = std::from_chars (text.data() + at, text.data() + text.size(), value);
            if (result.ec == std::errc::result_out_of_range
                 || (result.ec == std::errc() && hasOverlongExponent (text.data() + at, result.ptr)))
                visit (std::numeric_limits<double>::infinity());
            else if (result.ec == std::errc())
                visit (std::abs (value));
            at = result.ptr > text.data() + at ? (size_t) (result.ptr - text.data()) : at + 1;
        }
    }

    /** True when an attribute holds a number beyond any real artwork's coordinates. The
        framework's reader turns coordinates into whole-pixel bounds, and numbers near the
        integer range overflow there. */
    bool holdsHugeNumber (const juce::XmlElement& element)
    {
        bool huge = false;

        for (int i = 0; i < element.getNumAttributes() && ! huge; ++i)
            forEachNumber (element.getAttributeValue (i), [&huge] (double value) { huge = huge || ! (value <= VeltraSvgArtwork::maxCoordinate); });

        for (auto* child : element.getChildIterator())
            if (huge || (! child->isTextElement() && holdsHugeNumber (*child)))
                return true;
        return huge;
    }

    /** How far an element's transform list may magnify its coordinates, and move them. An
        upper bound, taken without telling the functions apart beyond what they can do:
        rotations keep sizes, skews magnify by their tangent. */
    struct Magnification
    {
        double scale = 1.0, offset = 0.0;
    };

    Magnification magnificationOf (const juce::String& transform)
    {
        Magnification result;
        auto rest = transform;

        while (rest.containsChar ('('))
        {
            const auto name = rest.upToFirstOccurrenceOf ("(", false, false).trim().trimCharactersAtStart (", \t\r\n");
            const auto arguments = rest.fromFirstOccurrenceOf ("(", false, false).upToFirstOccurrenceOf (")", false, false);
            rest = rest.fromFirstOccurrenceOf (")", false, false);

            std::vector<double> values;
            forEachNumber (arguments, [&values] (double value) { values.push_back (value); });
            const auto at = [&values] (size_t i) { return i < values.size() ? values[i] : 0.0; };

            double scale = 1.0, offset = 0.0;

            if (name.endsWith ("matrix"))
            {
                scale = std::max (at (0) + at (2), at (1) + at (3));
                offset = at (4) + at (5);
            }
            else if (name.endsWith ("scale"))
            {
                scale = std::max (at (0), values.size() > 1 ? at (1) : at (0));
            }
            else if (name.endsWith ("translate"))
            {
                offset = at (0) + at (1);
            }
            else if (name.endsWith ("rotate"))
            {
                scale = std::sqrt (2.0);
                offset = 3.0 * (at (1) + at (2));
            }
            else if (name.endsWith ("skewX") || name.endsWith ("skewY"))
            {
                const auto tangent = std::abs (std::tan (juce::degreesToRadians (at (0))));
                scale = 1.0 + (std::isfinite (tangent) ? tangent : std::numeric_limits<double>::infinity());
            }

            // Each function applies to what the ones after it made.
            result.offset += result.scale * offset;
            result.scale *= scale;
        }

        return result;
    }

    /** True when the transforms and view boxes around some element take its coordinates
        beyond the composed range. */
    bool leavesTheComposedRange (const juce::XmlElement& root)
    {
        struct Pending { const juce::XmlElement* element; double scale, offset; };
        std::vector<Pending> pending { { &root, 1.0, 0.0 } };

        while (! pending.empty())
        {
            const auto current = pending.back();
            pending.pop_back();
            const auto& element = *current.element;

            const auto own = magnificationOf (element.getStringAttribute ("transform"));
            auto scale = current.scale * own.scale;
            auto offset = current.offset + current.scale * own.offset;

            // The element's own numbers, where it sits in the transformed space.
            double largest = 0.0;
            const bool isSvg = element.getTagNameWithoutNamespace() == "svg";

            for (int i = 0; i < element.getNumAttributes() && ! isSvg; ++i)
                if (element.getAttributeName (i) != "transform")
                    forEachNumber (element.getAttributeValue (i), [&largest] (double value) { largest = std::max (largest, value); });

            if (! (scale <= VeltraSvgArtwork::maxComposedScale && scale * largest + offset <= VeltraSvgArtwork::maxComposedCoordinate))
                return true;

            // A view box stretches the box to the element's size (units up to 4 pixels each).
            if (isSvg)
            {
                std::vector<double> box;
                forEachNumber (element.getStringAttribute ("viewBox"), [&box] (double value) { box.push_back (value); });

                if (box.size() == 4)
                {
                    const auto stretch = [] (double size, double boxSize) { return boxSize > 0.0 ? 4.0 * size / boxSize : 1.0; };
                    scale *= std::max ({ 1.0, stretch (element.getDoubleAttribute ("width"), box[2]),
                                        stretch (element.getDoubleAttribute ("height"), box[3]) });
                    offset += scale * (box[0] + box[1]);

                    if (! (scale <= VeltraSvgArtwork::maxComposedScale))
                        return true;
                }
            }

            for (auto* child : element.getChildIterator())
                if (! child->isTextElement())
                    pending.push_back ({ child, scale, offset });
        }

        return false;
    }

    /** Most children the framework's reader is handed in one element. It measures a group
        over all its children again each time it adds one, so ten thousand siblings cost
        fifty million steps. */
    constexpr int readerGroupSize = 64;

    /** Wraps the children of an element, in order, in plain groups of readerGroupSize,
        level upon level, until it holds no more than that. A group with no attributes
        passes on everything its parent hands down, so nothing drawn changes. */
    void groupWideChildren (juce::XmlElement& element)
    {
        while (element.getNumChildElements() > readerGroupSize)
        {
            std::vector<juce::XmlElement*> children;

            while (auto* first = element.getFirstChildElement())
            {
                element.removeChildElement (first, false);
                children.push_back (first);
            }

            juce::XmlElement* group = nullptr;

            for (size_t i = 0; i < children.size(); ++i)
            {
                if (i % readerGroupSize == 0)
                    group = element.createNewChildElement ("g");

                group->addChildElement (children[i]);
            }
        }
    }

    /** Readies a document for the framework's reader: path data it would overrun is cut,
        every dash pattern is taken out, and wide groups are nested. The reader dashes a
        stroke at once, with no bound: a pattern of 0.01 on a long line is billions of
        dashes. */
    void prepareForReader (juce::XmlElement& element)
    {
        if (element.hasAttribute ("d"))
        {
            const auto data = element.getStringAttribute ("d");
            const auto safe = withoutOverrunEnding (data);

            if (safe != data)
                element.setAttribute ("d", safe);
        }

        juce::String pattern = element.getStringAttribute ("stroke-dasharray");
        element.removeAttribute ("stroke-dasharray");

        const auto style = element.getStringAttribute ("style");

        if (style.contains ("stroke-dasharray"))
        {
            juce::StringArray kept;

            for (const auto& entry : juce::StringArray::fromTokens (style, ";", {}))
            {
                if (entry.upToFirstOccurrenceOf (":", false, false).trim() == "stroke-dasharray")
                {
                    if (pattern.isEmpty())
                        pattern = entry.fromFirstOccurrenceOf (":", false, false);
                }
                else
                {
                    kept.add (entry);
                }
            }

            element.setAttribute ("style", kept.joinIntoString (";"));
        }

        if (pattern.trim().isNotEmpty())
            element.setAttribute (heldDashes, pattern.trim());

        for (auto* child : element.getChildIterator())
            if (! child->isTextElement())
                prepareForReader (*child);

        groupWideChildren (element);
    }

    /** The dash lengths of a pattern as the framework reads them; empty for a solid stroke. */
    juce::Array<float> dashLengths (const juce::String& pattern)
    {
        juce::Array<float> lengths;

        if (pattern.equalsIgnoreCase ("none") || pattern.equalsIgnoreCase ("null"))
            return {};

        for (const auto& token : juce::StringArray::fromTokens (pattern, ", \t\r\n", {}))
        {
            if (token.isEmpty())
                continue;

            const auto value = token.getFloatValue();

            if (! std::isfinite (value) || value < 0.0f)
                return {};

            lengths.add (value);
        }

        // Zero-length dashes draw dots; a single zero is no dash at all.
        if (lengths.size() == 1 && lengths[0] <= 0.0f)
            return {};

        constexpr float dotLength = 0.001f;

        for (int i = 0; i < lengths.size(); ++i)
        {
            if (lengths[i] <= 0.0f)
            {
                lengths.set (i, dotLength);
                const auto paired = i ^ 1;

                if (paired < lengths.size() && lengths[paired] > dotLength)
                    lengths.set (paired, lengths[paired] - dotLength);
            }
        }

        return lengths;
    }

    struct Finishing
    {
        double dashesLeft = VeltraSvgArtwork::maxDashes;
        bool tooManyDashes = false;
    };

    /** Gives a path the dashes its element asked for, when the document's budget allows. */
    void applyDashes (const juce::XmlElement& element, juce::DrawablePath& path, Finishing& finishing)
    {
        const auto lengths = dashLengths (element.getStringAttribute (heldDashes));

        if (lengths.isEmpty() || path.getStrokeType().getStrokeThickness() <= 0.0f)
            return;

        double period = 0.0;
        for (auto length : lengths)
            period += length;

        const auto dashes = (double) path.getPath().getLength() / period * lengths.size();

        if (! std::isfinite (dashes) || dashes > finishing.dashesLeft)
        {
            finishing.tooManyDashes = true;
            return;
        }

        finishing.dashesLeft -= dashes;
        path.setDashLengths (lengths);
    }

    /** Walks the document beside the drawables the reader made of it, child for child:
        groups get the opacity their element asks for, strokes their dashes. */
    void finishDrawables (const juce::XmlElement& element, juce::DrawableComposite& composite, Finishing& finishing)
    {
        const auto opacity = elementOpacity (element);

        if (opacity < 1.0f)
            composite.setAlpha (opacity);

        int index = 0;

        for (auto* child : element.getChildIterator())
        {
            if (child->isTextElement() || ! makesDrawable (*child))
                continue;

            if (index >= composite.getNumChildComponents() || finishing.tooManyDashes)
                return;

            auto* drawn = composite.getChildComponent (index++);

            if (auto* group = dynamic_cast<juce::DrawableComposite*> (drawn))
                finishDrawables (*child, *group, finishing);
            else if (auto* path = dynamic_cast<juce::DrawablePath*> (drawn))
                applyDashes (*child, *path, finishing);
        }
    }
}

bool checkSvgElement (const juce::XmlElement& element, juce::String& error, int& elementCount)
{
    if (elementCount >= VeltraSvgArtwork::maxElements)
    {
        error = "This SVG contains too many elements.";
        return false;
    }

    ++elementCount;

    const auto name = localName (element.getTagName());

    // Descriptions may hold anything; they are never drawn.
    if (name == "metadata" || name == "title" || name == "desc")
        return true;

    if (! juce::String (VeltraSvgArtwork::supportedElements).contains ("|" + name + "|"))
    {
        error = "SVG element '" + name + "' is not supported yet. Convert it to paths before importing.";
        return false;
    }

    const auto style = element.getStringAttribute ("style");

    for (const auto* word : { "clip-path", "mask", "filter" })
    {
        if (element.hasAttribute (word) || style.contains (word))
        {
            error = "Flatten SVG clipping, masks and filters into paths before importing.";
            return false;
        }
    }

    for (auto* child : element.getChildIterator())
        if (! child->isTextElement() && ! checkSvgElement (*child, error, elementCount))
            return false;

    return true;
}

std::unique_ptr<juce::DrawableComposite> loadSvgDrawable (const juce::String& svgText, juce::String& error)
{
    if (svgText.length() > VeltraSvgArtwork::maxCharacters)
    {
        error = "Choose an SVG smaller than 2 MB.";
        return {};
    }

    auto document = KvPropertySet::parseXmlText (svgText);

    if (document == nullptr || ! isSvgRoot (document->getTagName()))
    {
        error = "This file is not a valid SVG.";
        return {};
    }

    // A root accepted as svg in another letter case is scanned and read as svg: the element
    // scan and the framework's reader both take only the lower-case name.
    if (document->getTagNameWithoutNamespace() != "svg")
        document->setTagName ("svg");

    int elementCount = 0;

    if (! checkSvgElement (*document, error, elementCount))
        return {};

    if (holdsHugeNumber (*document) || leavesTheComposedRange (*document))
    {
        error = "This SVG has coordinates too large to import. Scale the artwork down before importing.";
        return {};
    }

    prepareForReader (*document);
    std::unique_ptr<juce::DrawableComposite> composite;

    if (auto drawable = juce::Drawable::createFromSVG (*document))
        if (dynamic_cast<juce::DrawableComposite*> (drawable.get()) != nullptr)
            composite.reset (static_cast<juce::DrawableComposite*> (drawable.release()));

    if (composite != nullptr)
    {
        Finishing finishing;
        finishDrawables (*document, *composite, finishing);

        if (finishing.tooManyDashes)
        {
            error = "The dashed lines of this SVG are too fine to cut. Convert them to paths before importing.";
            return {};
        }
    }

    const auto bounds = composite != nullptr ? composite->getDrawableBounds() : juce::Rectangle<float>();

    if (composite == nullptr
         || ! (std::isfinite (bounds.getWidth()) && bounds.getWidth() > 0.0f)
         || ! (std::isfinite (bounds.getHeight()) && bounds.getHeight() > 0.0f))
    {
        error = "The SVG contains no visible vector artwork.";
        return {};
    }

    return composite;
}
