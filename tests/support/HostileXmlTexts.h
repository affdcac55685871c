#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

namespace VeltraTest
{
    /** One text an attacker might hand any reader of XML, and what the one XML reader
        makes of it. */
    struct HostileXmlText
    {
        const char* what;
        std::string bytes;
        bool parses;            // whether a document element comes back
        const char* subText;    // its whole text when it parses, or nullptr for "any"
        bool ownEntities = false;   // declares entities or refers to one XML does not predefine

        /** The bytes as the framework holds them, unchecked, as a file's text would be. */
        juce::String text() const   { return juce::String (juce::CharPointer_UTF8 (bytes.c_str())); }
    };

    /** Nested elements: depth 1 is the document element alone. */
    inline std::string nestedXml (int depth)
    {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<a>";
        text += "x";
        for (int i = 0; i < depth; ++i)
            text += "</a>";
        return text;
    }

    /** Split document types, entity bombs, inputs that stall the framework's parser,
        invalid UTF-8 and nesting at the limit (1000) and one past. */
    inline std::vector<HostileXmlText> hostileXmlTexts()
    {
        std::string bomb = "<!DOCTYPE plist [<!ENTITY big \"" + std::string (10000, 'x') + "\">]><plist><dict><key>k</key><string>";
        for (int i = 0; i < 3000; ++i)
            bomb += "&big;";
        bomb += "</string></dict></plist>";

        std::string laughs = "<!DOCTYPE t [<!ENTITY l0 \"lol\">";
        for (int i = 1; i < 10; ++i)
            laughs += "<!ENTITY l" + std::to_string (i) + " \"" + [&] { std::string s; for (int j = 0; j < 10; ++j) s += "&l" + std::to_string (i - 1) + ";"; return s; }() + "\">";
        laughs += "]><t>&l9;</t>";

        std::string manyAttributes = "<a";
        for (int i = 0; i < 257; ++i)
            manyAttributes += " a" + std::to_string (i) + "=\"1\"";
        manyAttributes += "/>";

        return {
            { "DOCTYPE split by a processing instruction", "<!DOC<?" "?>TYPEl[\n<!ENTITY a xx&a;>]><t>&a;", false, nullptr },
            { "DOCTYPE split by a comment",                "<!DOC<!---->TYPE t [<!ENTITY a \"&a;\">]><t>&a;</t>", false, nullptr },
            { "DOCTYPE split by a declaration",            "<!DOC<?xml version=\"1.0\"?>TYPE t [<!ENTITY a \"&a;\">]><t>&a;</t>", false, nullptr },
            { "self-referencing entity",                   "<!DOCTYPE t [<!ENTITY a \"x&a;\">]><t>&a;</t>", true, "&a;", true },
            { "entity bomb",                               bomb, true, nullptr, true },
            { "nested entities",                           laughs, true, "&l9;", true },
            { "external entity",                           "<!DOCTYPE t [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><t>&e;</t>", true, "&e;", true },
            { "processing instruction after text",         "<a>x<?p?>y</a>", true, "xy" },
            { "declaration inside an element",             "<a>-<?xml version=\"1.0\"?>\n<b>y</b></a>", true, nullptr },
            { "unterminated processing instruction",       "<?xml version=\"1.0\"?><a>z<?p unterminated", false, nullptr },
            { "\"<?\" inside CDATA is kept",               "<a><![CDATA[x<?q?>]]></a>", true, "x<?q?>" },
            { "unterminated DOCTYPE",                      "<!DOCTYPE a [ <!ENTITY e \"x\"> <a/>", false, nullptr },
            { "unmatched tags",                            "<a><b></a>", false, nullptr },
            { "invalid UTF-8 in text",                     "<a>M \xff" "0</a>", false, nullptr },
            { "cut-off UTF-8 in an attribute",             "<a b=\"\xe2\x82\"/>", false, nullptr },
            { "overlong UTF-8",                            "<a>\xc0\xaf</a>", false, nullptr },
            { "reference to a surrogate",                  "<a>&#xD800;</a>", true, nullptr },
            { "reference past U+10FFFF",                   "<a>&#x110000;</a>", true, nullptr },
            { "reference to 0",                            "<a>&#0;b</a>", true, nullptr },
            { "name the framework refuses",                "<a><\xc2\xb7" "b/></a>", false, nullptr },
            { "257 attributes",                            manyAttributes, false, nullptr },
            { "nesting at the limit",                      nestedXml (1000), true, "x" },
            { "nesting one past the limit",                nestedXml (1001), false, nullptr },
            { "nothing but whitespace",                    "  \n ", false, nullptr },
        };
    }
}
