#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The one reader of XML text that came from outside (files, stored values, pasted or
    imported artwork).

    The framework's own parser is not fit for such text: it expands the entities of a
    document type without bound, loops forever on some processing instructions and reads
    past the end of malformed UTF-8. This reader parses with pugixml, which reads no
    document type at all and expands only the predefined and numeric entities, then
    builds the framework's element tree from the result without recursion, so the code
    that needs a juce::XmlElement keeps it.
*/
namespace KvXmlText
{
    /** Attributes one element may carry; the framework adds each one in linear time. */
    constexpr int maxAttributesPerElement = 256;

    /** The document element of the text, or none when the text is not well-formed UTF-8,
        not well-formed XML, nested deeper than maxDepth elements (the document element
        counts as depth 1), or uses an element or attribute name the framework refuses.

        Comments, processing instructions and the document type are skipped; whitespace
        between elements is dropped; text and CDATA sections become text elements. */
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text, int maxDepth);

    /** True when the text's document type declares anything of its own (an internal
        subset, where entities are defined) or its text or attribute values refer to an
        entity XML does not predefine. parse() expands neither, so a file holding them
        reads as something other than it says: the program's own files are refused as
        damaged. A plain document type line, comments and CDATA sections do not count. */
    bool declaresOrUsesOwnEntities (const juce::String& text);
}
