/*
 * Runs KvXmlText::parse and its callers in KvPropertySet over hostile, ordinary, very wide and
 * attribute-heavy texts. Hostile texts come from a shared table that says whether each one parses,
 * what text it yields and whether it brings entities of its own; two tests read that table, one
 * for parsing and one for declaresOrUsesOwnEntities. Ordinary documents are compared by writing
 * the parsed tree back as one line. A refused text shows up as a null pointer, so each test checks
 * for null before using the tree.
 */
#include <gtest/gtest.h>
#include "foundation/KvPropertySet.h"
#include "foundation/KvTextDecoding.h"
#include "foundation/KvXmlText.h"
#include "support/HostileXmlTexts.h"

#include <string>

namespace
{
    // Without a header and line breaks the output depends on the tree alone, so a whole document
    // can be compared with one string.
    std::string oneLine (const juce::XmlElement& element)
    {
        return element.toString (juce::XmlElement::TextFormat().withoutHeader().singleLine()).toStdString();
    }
}

TEST (KvXmlText, HostileTextsAreRefusedOrReadHarmlessly)
{
    for (const auto& c : VeltraTest::hostileXmlTexts())
    {
        const auto xml = KvPropertySet::parseXmlText (c.text());
        // An ASSERT inside the loop ends the whole test at the first text that is accepted or
        // refused against its entry.
        ASSERT_EQ (xml != nullptr, c.parses) << c.what;

        if (xml == nullptr)
            continue;

        // Nothing an entity could grow comes back, and every string is valid UTF-8.
        const auto text = xml->getAllSubText();
        // Decoding a predefined or numeric reference makes it shorter, as &amp;amp; shrinks from
        // five bytes to one, so more text than input would mean that something was expanded.
        EXPECT_LE (text.getNumBytesAsUTF8(), c.bytes.size()) << c.what;
        EXPECT_TRUE (isValidUtf8 (text)) << c.what;

        // A null subText means the entry sets no exact text; the size and UTF-8 checks above still
        // hold for it.
        if (c.subText != nullptr)
            EXPECT_EQ (text.toStdString(), c.subText) << c.what;

        // A stored value holding the text reads the same way.
        KvPropertySet set;
        set.setValue ("x", c.text());
        EXPECT_NE (set.getXmlValue ("x"), nullptr) << c.what;
    }
}

TEST (KvXmlText, DocumentsReadAsTheFrameworkWroteThem)
{
    // What our own writers and ordinary files hold comes back element for element.
    struct Case { const char* text; const char* expected; };
    // The rows also fix the finer rules: CR LF and a lone CR both become LF, while a CR written as
    // &#13; stays a CR; a byte order mark is skipped; CDATA joins the text after it; and reading
    // stops after the first root, so the second one is dropped.
    const Case cases[] {
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n  <dict>\n    <key>a</key>\n"
          "    <string>x y</string>\n  </dict>\n</plist>\n",
          "<plist version=\"1.0\"><dict><key>a</key><string>x y</string></dict></plist>" },
        { "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\"><!-- note --><g id=\"a&amp;b\"><rect x=\"1\"/>"
          "<text> hi &lt;there&gt; &#233;</text></g></svg>",
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\"><g id=\"a&amp;b\"><rect x=\"1\"/>"
          "<text> hi &lt;there&gt; &#233;</text></g></svg>" },
        { "<a>one\r\ntwo\rthree</a>",                   "<a>one\ntwo\nthree</a>" },
        { "<a b='tab&#9;here' c=\"&#13;\"/>",           "<a b=\"tab&#9;here\" c=\"&#13;\"/>" },
        { "\xef\xbb\xbf<a/>",                           "<a/>" },
        { "<a><![CDATA[<b>]]>tail</a>",                 "<a>&lt;b&gt;tail</a>" },
        { "<a/><b/>",                                   "<a/>" },
    };

    for (const auto& c : cases)
    {
        // The byte order mark row has bytes above 127, so the literal is passed as UTF-8
        // explicitly.
        const auto xml = KvXmlText::parse (juce::String (juce::CharPointer_UTF8 (c.text)), 10);
        ASSERT_NE (xml, nullptr) << c.text;
        EXPECT_EQ (oneLine (*xml), c.expected) << c.text;
    }
}

TEST (KvXmlText, WideDocumentsReadInLinearTime)
{
    // The framework appends children by walking its list; 200,000 of them must not take
    // quadratic time (this would run for minutes).
    std::string text = "<a>";
    for (int i = 0; i < 200000; ++i)
        text += "<b/>";
    text += "</a>";

    const auto xml = KvXmlText::parse (text, 2);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 200000);
    // Looking up a child by index walks the list from its head, so just the last one is checked;
    // testing each by index would itself take quadratic time.
    EXPECT_TRUE (xml->getChildElement (199999)->hasTagName ("b"));
}

TEST (KvXmlText, AttributesUpToTheLimitAreRead)
{
    // Tries both sides of the limit: the full count is read, and one attribute more refuses the
    // whole document instead of dropping the extra one.
    for (const int count : { KvXmlText::maxAttributesPerElement, KvXmlText::maxAttributesPerElement + 1 })
    {
        std::string text = "<a";
        // Names have to differ, since XML forbids repeating an attribute in one element. Each
        // value equals its index, so a17 must read "17" and a mix-up of names and values would
        // show.
        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
        text += "/>";

        const auto xml = KvXmlText::parse (text, 1);
        ASSERT_EQ (xml != nullptr, count <= KvXmlText::maxAttributesPerElement) << count;

        if (xml != nullptr)
        {
            EXPECT_EQ (xml->getNumAttributes(), count);
            EXPECT_EQ (xml->getStringAttribute ("a17"), "17");
        }
    }
}

TEST (KvXmlText, EntitiesOfTheTextsOwnAreToldFromWhatXmlPredefines)
{
    struct Case { const char* what; const char* text; bool own; };
    // The false rows hold look-alikes. In "&amp;e9;" the reference is the predefined &amp;, and
    // the "e9;" after it is plain text. Likewise a bracket opens an internal subset only outside
    // quotes, but once open it counts even when empty.
    const Case cases[] = {
        { "plain plist document type", "<?xml version=\"1.0\"?><!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"><plist><string>x</string></plist>", false },
        { "a bracket inside a quoted identifier", "<!DOCTYPE t SYSTEM \"odd[name].dtd\"><t/>", false },
        { "predefined references", "<t a=\"&lt;&amp;&gt;\">&quot;&apos;&amp;e9;</t>", false },
        { "numeric references", "<t>&#233;&#xE9;</t>", false },
        { "a bare ampersand", "<t>fish & chips</t>", false },
        { "a reference inside CDATA", "<t><![CDATA[&e9;]]></t>", false },
        { "a reference inside a comment", "<t><!-- &e9; --></t>", false },
        { "an internal subset", "<!DOCTYPE t [<!ENTITY e9 \"nine\">]><t>x</t>", true },
        { "an empty internal subset", "<!DOCTYPE t []><t>x</t>", true },
        { "an undefined entity in text", "<t>&e9;</t>", true },
        { "an undefined entity in an attribute", "<t a=\"&e9;\"/>", true },
        { "an undefined entity deep down", "<a><b><c>ok</c><d>&x;</d></b></a>", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (KvXmlText::declaresOrUsesOwnEntities (c.text), c.own) << c.what;

    // The shared table is checked as well, but just the texts that parse, since ownEntities is
    // compared for those alone.
    for (const auto& c : VeltraTest::hostileXmlTexts())
        if (c.parses)
            EXPECT_EQ (KvXmlText::declaresOrUsesOwnEntities (c.text()), c.ownEntities) << c.what;
}
