#include "KvXmlText.h"

#include "KvTextDecoding.h"

#include <pugixml.hpp>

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
