#include "KvXmlText.h"

#include "KvTextDecoding.h"

#include <pugixml.hpp>

#include <cctype>
#include <cstring>
#include <vector>

namespace
{
    // Numeric references may name code points UTF-8 cannot hold (surrogates, beyond
    // U+10FFFF), which pugixml writes out as they are: every string is checked again.
    juce::String textOf (const pugi::char_t* value)
    {
        return stringFromUntrustedUtf8 (value, std::strlen (value));
    }

    std::unique_ptr<juce::XmlElement> elementFor (const pugi::xml_node& source)
    {
        const auto name = textOf (source.name());

        if (! juce::XmlElement::isValidXmlName (name))
            return {};

        auto element = std::make_unique<juce::XmlElement> (name);
        int attributes = 0;

        for (const auto& attribute : source.attributes())
        {
            const auto attributeName = textOf (attribute.name());

            if (++attributes > KvXmlText::maxAttributesPerElement || ! juce::XmlElement::isValidXmlName (attributeName))
                return {};

            element->setAttribute (juce::Identifier (attributeName), textOf (attribute.value()));
        }

        return element;
    }
}

namespace
{
    bool isPredefinedEntity (const char* name, size_t length)
    {
        for (const auto* predefined : { "amp", "lt", "gt", "quot", "apos" })
            if (std::strlen (predefined) == length && std::strncmp (name, predefined, length) == 0)
                return true;

        return false;
    }

    bool isNameByte (char c)
    {
        const auto u = (unsigned char) c;
        return u >= 0x80 || std::isalnum (u) || c == '_' || c == '-' || c == '.' || c == ':';
    }

    /** A reference "&name;" whose name is neither predefined nor numeric. */
    bool refersToOwnEntity (const char* text)
    {
        for (const char* at = std::strchr (text, '&'); at != nullptr; at = std::strchr (at + 1, '&'))
        {
            if (at[1] == '#')
                continue;

            const char* end = at + 1;
            while (isNameByte (*end))
                ++end;

            if (*end == ';' && end > at + 1 && ! isPredefinedEntity (at + 1, (size_t) (end - at - 1)))
                return true;
        }

        return false;
    }

    /** An internal subset: a "[" outside the quoted identifiers of a document type. */
    bool hasInternalSubset (const char* doctype)
    {
        char quote = 0;

        for (const char* c = doctype; *c != 0; ++c)
        {
            if (quote != 0)
                quote = *c == quote ? 0 : quote;
            else if (*c == '"' || *c == '\'')
                quote = *c;
            else if (*c == '[')
                return true;
        }

        return false;
    }
}

bool KvXmlText::declaresOrUsesOwnEntities (const juce::String& text)
{
    const auto* raw = text.toRawUTF8();

    // Most text has neither a reference nor a subset: no second parse for it.
    if (! refersToOwnEntity (raw) && ! (text.contains ("<!DOCTYPE") && text.containsChar ('[')))
        return false;

    pugi::xml_document document;
    constexpr unsigned int options = pugi::parse_cdata | pugi::parse_doctype;

    if (! document.load_buffer (raw, text.getNumBytesAsUTF8(), options, pugi::encoding_utf8))
        return false;

    // Depth first without recursion: a deep document must not exhaust the stack.
    for (auto node = document.first_child(); node;)
    {
        if (node.type() == pugi::node_doctype && hasInternalSubset (node.value()))
            return true;

        if (node.type() == pugi::node_pcdata && refersToOwnEntity (node.value()))
            return true;

        for (const auto& attribute : node.attributes())
            if (refersToOwnEntity (attribute.value()))
                return true;

        if (auto child = node.first_child())
        {
            node = child;
            continue;
        }

        while (node && node != document && ! node.next_sibling())
            node = node.parent();

        if (! node || node == document)
            break;

        node = node.next_sibling();
    }

    return false;
}

std::unique_ptr<juce::XmlElement> KvXmlText::parse (const juce::String& text, int maxDepth)
{
    if (text.isEmpty() || maxDepth < 1 || ! isValidUtf8 (text))
        return {};

    // No document type, comments or processing instructions are kept, and only the
    // predefined and numeric entities are expanded. Line ends become line feeds, as
    // files written before always read.
    constexpr unsigned int options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol;

    pugi::xml_document document;

    if (! document.load_buffer (text.toRawUTF8(), text.getNumBytesAsUTF8(), options, pugi::encoding_utf8))
        return {};

    const auto rootSource = document.document_element();

    if (rootSource.empty())
        return {};

    auto root = elementFor (rootSource);

    if (root == nullptr)
        return {};

    struct Pending
    {
        pugi::xml_node source;
        juce::XmlElement* element;
        int depth;
    };

    std::vector<Pending> pending { { rootSource, root.get(), 1 } };

    while (! pending.empty())
    {
        const auto current = pending.back();
        pending.pop_back();

        // Children are added from the last to the first: the framework prepends in
        // constant time but walks its whole list to append.
        for (auto child = current.source.last_child(); child; child = child.previous_sibling())
        {
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            {
                current.element->prependChildElement (juce::XmlElement::createTextElement (textOf (child.value())));
                continue;
            }

            if (child.type() != pugi::node_element)
                continue;

            if (current.depth >= maxDepth)
                return {};

            auto element = elementFor (child);

            if (element == nullptr)
                return {};

            pending.push_back ({ child, element.get(), current.depth + 1 });
            current.element->prependChildElement (element.release());
        }
    }

    return root;
}
