/*
 * Tests the gate that turns SVG text into a JUCE drawable or refuses it with a message for the
 * user. Small helpers build documents around one known rectangle, and check passes a text through
 * loadSvgDrawable and keeps the answer and the error together. The tests cover the limits on size,
 * element count, coordinates and dashes, the refused features, entities, and the shape of the
 * drawable tree that comes out. Others send the same texts through a design layer's save and load
 * and through the fuzz entry point.
 */
#include <gtest/gtest.h>

#include "design/layer/DesignLayerTestSupport.h"
#include "design/layer/VeltraSvgArtwork.h"
#include "support/HostileXmlTexts.h"
#include "foundation/KvPropertySet.h"
#include "support/VeltraFuzzReplay.h"

#include <string>

// Declared by hand for lack of a header. In C++ the parameter types are part of the linked name,
// so a change to them must be repeated here or the test will not link.
int veltraFuzzDesignLayerSvg (const std::uint8_t* data, std::size_t size);

namespace
{
    // The tests compare these messages as whole strings, so rewording one in the gate means
    // rewording it here too.
    const char* const tooLarge = "Choose an SVG smaller than 2 MB.";
    const char* const notSvg = "This file is not a valid SVG.";
    const char* const tooMany = "This SVG contains too many elements.";
    const char* const flatten = "Flatten SVG clipping, masks and filters into paths before importing.";
    const char* const nothingVisible = "The SVG contains no visible vector artwork.";

    juce::String unsupported (const char* name)
    {
        return "SVG element '" + juce::String (name) + "' is not supported yet. Convert it to paths before importing.";
    }

    // Its bounds of 10, 20, 30, 40 are what the test of wide documents expects back, so a change
    // here must be carried over there.
    const std::string rect = "<rect x=\"10\" y=\"20\" width=\"30\" height=\"40\"/>";

    // The root name is written into both the opening and the closing tag, so a prefixed root such
    // as svg:svg stays well formed. The attributes follow the view box directly and must therefore
    // begin with a space of their own.
    juce::String svg (const std::string& body, const std::string& root = "svg", const std::string& attributes = {})
    {
        return juce::String (juce::CharPointer_UTF8 (("<" + root + " xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\"" + attributes + ">"
                                                      + body + "</" + root + ">").c_str()));
    }

    /** A valid document of exactly the given number of characters, padded in a description
        with a two-byte character so characters and bytes differ. */
    juce::String svgOfLength (int characters)
    {
        // The helper closes the root itself, so its closing tag is cut off again to leave the
        // description open for the padding.
        const auto head = svg (rect + "<desc>").upToLastOccurrenceOf ("</svg>", false, false);
        const juce::String tail ("</desc></svg>");
        juce::String padding;
        padding.preallocateBytes ((size_t) characters * 2);

        // Counted in characters, not bytes. The result has the exact length only if the request is
        // at least as long as head and tail together; below that there is no padding and the text
        // comes out longer than asked.
        const auto needed = characters - head.length() - tail.length();
        padding = juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), needed);
        return head + padding + tail;
    }

    /** The root, one rectangle and empty groups up to the given element count. */
    juce::String svgWithElements (int count)
    {
        // The root and the rectangle already make two elements. A count of 10,000 thus adds 9,998
        // empty groups, and a count below 2 cannot be met.
        return svg (rect + juce::String::repeatedString ("<g/>", count - 2).toStdString());
    }

    struct Outcome
    {
        bool loaded;
        juce::String error;
    };

    // Takes the error as the gate left it, also after a success, so that a test can tell a clean
    // success from one that leaves a message behind.
    Outcome check (const juce::String& text)
    {
        juce::String error;
        const auto drawable = loadSvgDrawable (text, error);
        return { drawable != nullptr, error };
    }
}

// The size cases sit on both sides of each limit. Because the padding takes two bytes per
// character, the longest accepted text is close to 4 MB in UTF-8, which proves that the limit
// counts characters.
TEST (VeltraSvgArtwork, TheGateAnswersEachDocumentWithItsMessage)
{
    struct Case { const char* what; juce::String text; juce::String error; };   // no error: accepted
    // Numbers are judged as written, not only by value: 0e44444444444444 is zero, yet its exponent
    // is refused for its length, while 5e-00001 loads because leading zeros of an exponent do not
    // count. Dashes are judged by how many pieces they would cut: 99,999 units at 1 unit each
    // pass, 100,000 units at 0.5 make at least 200,000 pieces and fail. A filter is found in a
    // style as well as in an attribute. What stands inside title, desc or metadata is ignored, so
    // a script there does no more than pass.
    const Case cases[] = {
        { "plain rectangle",              svg (rect),                                                        {} },
        { "2,097,152 characters",         svgOfLength (VeltraSvgArtwork::maxCharacters),                     {} },
        { "2,097,153 characters",         svgOfLength (VeltraSvgArtwork::maxCharacters + 1),                 tooLarge },
        { "prefixed root svg:svg",        svg ("<svg:rect width=\"5\" height=\"5\"/>", "svg:svg", " xmlns:svg=\"http://www.w3.org/2000/svg\""), {} },
        { "upper-case root SVG",          svg (rect, "SVG"),                                                 {} },
        { "root html",                    svg (rect, "html"),                                                notSvg },
        { "empty text",                   {},                                                                notSvg },
        { "not markup",                   "just words",                                                      notSvg },
        { "10,000 elements",              svgWithElements (VeltraSvgArtwork::maxElements),                   {} },
        { "10,001 elements",              svgWithElements (VeltraSvgArtwork::maxElements + 1),               tooMany },
        { "text element",                 svg (rect + "<text>Hi</text>"),                                    unsupported ("text") },
        { "svg:path",                     svg ("<svg:path d=\"M0 0 L10 0 L10 10 Z\"/>", "svg", " xmlns:svg=\"http://www.w3.org/2000/svg\""), {} },
        { "Path in capitals",             svg (rect + "<Path d=\"M0 0 L10 0 L10 10 Z\"/>"),                  unsupported ("Path") },
        { "title holding a script",       svg (rect + "<title>T<script>alert(1)</script></title>"),          {} },
        { "metadata and desc",            svg ("<metadata><rdf:RDF xmlns:rdf=\"r\"/></metadata><desc><foreignObject/></desc>" + rect), {} },
        { "style with a filter",          svg ("<g style=\"fill:red;filter:url(#f)\">" + rect + "</g>"),     flatten },
        { "clip-path attribute",          svg ("<path clip-path=\"url(#c)\" d=\"M0 0 L9 0 L9 9 Z\"/>"),      flatten },
        { "mask attribute",               svg ("<g mask=\"url(#m)\">" + rect + "</g>"),                      flatten },
        { "image (a file reference)",     svg (rect + "<image href=\"file:///etc/passwd\" width=\"9\" height=\"9\"/>"), unsupported ("image") },
        { "use (a reference)",            svg (rect + "<use href=\"other.svg#x\"/>"),                        unsupported ("use") },
        { "shapes without extent",        svg ("<rect width=\"0\" height=\"0\"/><line x1=\"5\" y1=\"5\" x2=\"5\" y2=\"5\"/>"), nothingVisible },
        { "nothing but definitions",      svg ("<defs><linearGradient id=\"a\"><stop offset=\"0\"/></linearGradient></defs>"), nothingVisible },
        { "fine dashes on a long line",   svg ("<line x2=\"1000000\" stroke=\"black\" stroke-dasharray=\"0.01\"/>"),
                                          "The dashed lines of this SVG are too fine to cut. Convert them to paths before importing." },
        { "fine dashes in a style",       svg ("<path d=\"M0 0 L100000 0\" style=\"stroke:black;stroke-dasharray:0.5 0\"/>"),
                                          "The dashed lines of this SVG are too fine to cut. Convert them to paths before importing." },
        { "a coordinate at the limit",    svg ("<path d=\"M0 0 L1000000 0 L0 10 Z\"/>"),                     {} },
        { "a coordinate past the limit",  svg ("<path d=\"M0 0 L-05000000000000 0 L0 10 Z\"/>"),
                                          "This SVG has coordinates too large to import. Scale the artwork down before importing." },
        { "a huge exponent",              svg ("<rect width=\"1e309\" height=\"5\"/>"),
                                          "This SVG has coordinates too large to import. Scale the artwork down before importing." },
        { "zero with a 14-digit exponent", svg ("<rect width=\"0e44444444444444\" height=\"5\"/>"),
                                          "This SVG has coordinates too large to import. Scale the artwork down before importing." },
        { "a view box with a long exponent", svg (rect).replace ("0 0 100 100", "0e0444444444444 0 9 9"),
                                          "This SVG has coordinates too large to import. Scale the artwork down before importing." },
        { "four exponent digits",         svg ("<rect width=\"0.5e-1000\" height=\"5\"/>" + rect),
                                          "This SVG has coordinates too large to import. Scale the artwork down before importing." },
        { "three after leading zeros",    svg ("<rect width=\"5e-00001\" height=\"5\"/>" + rect),       {} },
        { "dashes within the budget",     svg ("<path d=\"M0 0 L99999 0\" stroke=\"black\" stroke-dasharray=\"1 1\"/>"), {} },
        { "gradients and a group",        svg ("<defs><radialGradient id=\"r\"><stop offset=\"1\" stop-color=\"red\"/></radialGradient></defs>"
                                               "<g transform=\"translate(5 5)\"><circle r=\"4\" fill=\"url(#r)\"/><polygon points=\"0,0 9,0 9,9\"/>"
                                               "<polyline points=\"0,0 4,4\" stroke=\"black\"/><ellipse rx=\"3\" ry=\"2\"/></g>"), {} },
    };

    for (const auto& c : cases)
    {
        const auto outcome = check (c.text);
        // Both halves are checked, since a refusal without a message or a success with one would
        // break what callers show.
        EXPECT_EQ (outcome.loaded, c.error.isEmpty()) << c.what << ": " << outcome.error;
        EXPECT_EQ (outcome.error, c.error) << c.what;
    }
}

TEST (VeltraSvgArtwork, RefusedElementsAreNamedBetweenQuotes)
{
    struct Case { const char* body; const char* name; };
    // The message gives the name as written, capitals included, but without its prefix: svg:script
    // is reported as script although the prefix is bound to another namespace here. The style
    // element lies two groups deep, so the search has to descend.
    const Case cases[] = {
        { "<text>Hi</text>",                     "text" },
        { "<Path d=\"M0 0 L1 1\"/>",             "Path" },
        { "<image href=\"a.png\"/>",             "image" },
        { "<use href=\"#r\"/>",                  "use" },
        { "<g><g><style>@import url(x)</style></g></g>", "style" },
        { "<svg:script xmlns:svg=\"s\"/>",       "script" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (check (svg (rect + c.body)).error, unsupported (c.name)) << c.body;
}

TEST (VeltraSvgArtwork, TheElementScanCountsEveryElementAndStopsAtTheFirstProblem)
{
    const auto document = KvPropertySet::parseXmlText (svg (rect + "<title><a/><b/></title><g><g/></g>"));
    ASSERT_NE (document, nullptr);

    // The title counts; its children are never visited.
    juce::String error;
    // The count goes in and out by reference and runs on through the whole tree. Here it reaches
    // 5: the root, the rectangle, the title and the two nested groups.
    int count = 0;
    EXPECT_TRUE (checkSvgElement (*document, error, count));
    EXPECT_EQ (count, 5);
    EXPECT_TRUE (error.isEmpty());

    // A count already at the limit fails on the first element.
    count = VeltraSvgArtwork::maxElements;
    EXPECT_FALSE (checkSvgElement (*document, error, count));
    EXPECT_EQ (error, tooMany);

    // The first refusal wins: the text comes before the filter.
    const auto both = KvPropertySet::parseXmlText (svg ("<text/><g filter=\"url(#f)\"/>"));
    // The scan adds to whatever count it is given, so without this reset the document would be
    // refused as too large before its text element is reached.
    count = 0;
    EXPECT_FALSE (checkSvgElement (*both, error, count));
    EXPECT_EQ (error, unsupported ("text"));
}

TEST (VeltraSvgArtwork, NestedTransformsMayNotTakeCoordinatesOutOfRange)
{
    const juce::String tooLargeCoordinates ("This SVG has coordinates too large to import. Scale the artwork down before importing.");
    // Puts one rectangle under two transforms, so each case depends on their product and not on a
    // single number.
    const auto nested = [] (const std::string& outer, const std::string& inner, const std::string& width)
    {
        return svg ("<g transform=\"" + outer + "\"><g transform=\"" + inner + "\"><rect width=\"" + width + "\" height=\"1\"/></g></g>");
    };

    struct Case { const char* what; juce::String text; bool loads; };
    // Two limits apply, one to the composed coordinate and one to the composed scale. 1000 x 1000
    // x 100 gives exactly 1e8 and passes; a width of 100.0001 gives 100,000,100 and fails. 1000 x
    // 1000.001 is a scale above one million and fails although the rectangle itself stays small.
    // With the translation, 100 x 999,990 + 900,000 is 100,899,000, where the product alone would
    // still fit. The view box case hides its scale in the page size: 1,000,000 / 0.001 is 1e9.
    const Case cases[] = {
        { "composed coordinate at the limit (1e8)",    nested ("scale(1000)", "scale(1000)", "100"),              true },
        { "composed coordinate one past the limit",    nested ("scale(1000)", "scale(1000)", "100.0001"),         false },
        { "composed scale past the limit",             nested ("scale(1000)", "scale(1000.001)", "0.001"),        false },
        { "three scales of ordinary numbers",          svg ("<g transform=\"scale(1000)\"><g transform=\"scale(1000)\"><g transform=\"scale(1000)\">"
                                                            "<rect width=\"100\" height=\"100\"/></g></g></g>"), false },
        { "a matrix that scales",                      nested ("matrix(1000 0 0 1000 0 0)", "scale(1000)", "500"), false },
        { "translations add up",                       nested ("translate(900000 0)", "scale(100)", "999990"),    false },
        { "a skew close to a right angle",             nested ("skewX(89.9999999)", "scale(10)", "10"),           false },
        { "a tiny view box on a huge page",            svg (rect, "svg", " width=\"1000000\" height=\"1000000\"").replace ("0 0 100 100", "0 0 0.001 0.001"), false },
        { "ordinary nesting",                          nested ("translate(10 10) rotate(30)", "scale(2 3)", "40"), true },
    };

    for (const auto& c : cases)
    {
        const auto outcome = check (c.text);
        EXPECT_EQ (outcome.loaded, c.loads) << c.what << ": " << outcome.error;

        if (! c.loads)
            EXPECT_EQ (outcome.error, tooLargeCoordinates) << c.what;
    }
}

TEST (VeltraSvgArtwork, HostileTextsAreRefusedWithAMessage)
{
    // None of them is artwork: each is refused, with the gate's reason.
    for (const auto& c : VeltraTest::hostileXmlTexts())
    {
        // The text is built by a call for each entry, so it exists just while that entry is
        // tested.
        const auto outcome = check (c.text());
        EXPECT_FALSE (outcome.loaded) << c.what;
        EXPECT_TRUE (outcome.error.isNotEmpty()) << c.what;
    }
}

TEST (VeltraSvgArtwork, DeclaredEntitiesAreNeverExpanded)
{
    // One 1,000-character entity referred to 10,000 times would become 10 million characters.
    const std::string entity (1000, 'x');
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [ <!ENTITY big \"" + entity + "\"> ]>\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">" + rect + "<desc>";
    for (int i = 0; i < 10000; ++i)
        text += "&big;";
    text += "</desc></svg>";

    const auto document = KvPropertySet::parseXmlText (juce::String (text));
    ASSERT_NE (document, nullptr);
    // The references take 50,000 characters and the entity 1,000, so the length alone could miss a
    // single expansion, which adds 995. The search below closes that gap, because even one
    // expanded reference would contain a run of 100 x.
    EXPECT_LE (document->getAllSubText().length(), (int) text.size()) << "a reference stays as it was written";
    EXPECT_EQ (document->getAllSubText().indexOf (juce::String (entity.substr (0, 100))), -1);

    juce::String error;
    // The references stand in a description, whose content plays no part in the artwork, so the
    // document still loads.
    EXPECT_NE (loadSvgDrawable (juce::String (text), error), nullptr) << error;
}

TEST (VeltraSvgArtwork, AnExportWithTheUsualDoctypeAndNamespaceEntitiesImports)
{
    // The raw string begins right at the XML declaration, because XML allows nothing before it,
    // not even a line break.
    const juce::String text (R"(<?xml version="1.0" encoding="utf-8"?>
<!-- Generator: a drawing program -->
<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd" [
	<!ENTITY ns_svg "http://www.w3.org/2000/svg">
	<!ENTITY ns_xlink "http://www.w3.org/1999/xlink">
]>
<svg version="1.1" xmlns="&ns_svg;" xmlns:xlink="&ns_xlink;" width="200px" height="100px" viewBox="0 0 200 100">
<g id="Layer_1">
	<rect x="20" y="10" fill="#231F20" width="160" height="80"/>
</g>
</svg>
)");

    juce::String error;
    const auto drawable = loadSvgDrawable (text, error);
    ASSERT_NE (drawable, nullptr) << error;
    // Page size and view box are both 200 by 100, so nothing is scaled and the bounds equal the
    // numbers of the rectangle.
    EXPECT_EQ (drawable->getDrawableBounds(), juce::Rectangle<float> (20.0f, 10.0f, 160.0f, 80.0f));
}

TEST (VeltraSvgArtwork, GroupsTakeTheOpacityTheirElementAsksFor)
{
    // Called on the spot, so the drawable can be const and the error text stays local.
    const auto drawable = [&]
    {
        juce::String error;
        return loadSvgDrawable (svg ("<g opacity=\"0\">" + rect + "</g><g style=\"fill:red; opacity: 0.5\">" + rect
                                     + "</g><g>" + rect + "</g><g opacity=\"25%\"><g opacity=\"0\"/></g>"), error);
    }();

    ASSERT_NE (drawable, nullptr);
    // Has to stop the test on a mismatch, since JUCE returns a null pointer for a child index out
    // of range and the lines below dereference it.
    ASSERT_EQ (drawable->getNumChildComponents(), 4);

    struct Case { int child; float alpha; };
    // The children cover an attribute, a style property, no opacity at all and a percentage. The
    // tolerance is needed because JUCE stores the alpha of a component in 8 bits: 0.5 comes back
    // as about 0.502.
    for (const auto& c : { Case { 0, 0.0f }, Case { 1, 0.5f }, Case { 2, 1.0f }, Case { 3, 0.25f } })
        EXPECT_NEAR (drawable->getChildComponent (c.child)->getAlpha(), c.alpha, 0.01f) << c.child;

    // The inner group has its own alpha, not one multiplied by its parent's 0.25. Zero is stored
    // exactly, so no tolerance is needed.
    EXPECT_EQ (drawable->getChildComponent (3)->getChildComponent (0)->getAlpha(), 0.0f);
}

TEST (VeltraSvgArtwork, TheDesignLayerRestoresItsArtworkThroughTheGateAndKeepsRefusedText)
{
    // Comes before the first layer is made, so that the classes are registered when the settings
    // are saved and loaded.
    DesignLayerTest::registerLayerClasses();

    struct Case { juce::String text; bool drawn; };
    // One text passes the gate, one is well formed but refused, one is broken markup and one is
    // empty.
    const Case cases[] = {
        { svg (rect),                          true },
        { svg (rect + "<text>Hi</text>"),      false },
        { "<svg><rect",                        false },
        { {},                                  false },
    };

    for (const auto& c : cases)
    {
        VeltraEffect layer (VeltraEffect::kindVector);
        layer.setSvgText (c.text);
        EXPECT_EQ (layer.getSvgDrawable() != nullptr, c.drawn) << c.text;

        // A second, fresh layer makes sure that text and drawing come from the saved settings and
        // not from state left in the first.
        VeltraEffect loaded (VeltraEffect::kindVector);
        loaded.loadSettings (DesignLayerTest::savedSettings (layer), {});
        // The text has to come back unchanged even when nothing is drawn from it, or saving a
        // refused document would lose the user's source.
        EXPECT_EQ (loaded.getSvgText(), c.text);
        EXPECT_EQ (loaded.getSvgDrawable() != nullptr, c.drawn) << c.text;
    }
}

TEST (VeltraSvgArtwork, FuzzEntryTakesValidAndDamagedDocuments)
{
    const juce::String seeds[] = {
        svg (rect),
        svg ("<g fill=\"#808080\" transform=\"rotate(10)\">" + rect + "</g><line x1=\"0\" y1=\"0\" x2=\"50\" y2=\"9\" stroke=\"black\" stroke-width=\"2\"/>"),
        svg ("<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"red\"/></linearGradient></defs><circle cx=\"50\" cy=\"50\" r=\"20\" fill=\"url(#g)\"/>"),
        svg ("<path d=\"M10 10 C 20 0 40 0 50 10 S 80 20 90 90 Q 50 99 10 90 Z M30 30 h20 v20 h-20 z\" fill-rule=\"evenodd\"/>"),
    };

    int index = 0;

    for (const auto& text : seeds)
    {
        // A copy of the bytes without a terminating zero, so the entry point has to respect the
        // given size. The cuts below start at an empty input and advance by seven bytes.
        juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
        VeltraTest::offerFuzzSeed ("design_layer_svg", veltraFuzzDesignLayerSvg, "seed" + juce::String (index++) + ".svg", bytes);

        // Every cut of the document, and bytes that are no UTF-8, go through without harm.
        for (size_t length = 0; length < bytes.getSize(); length += 7)
            EXPECT_EQ (veltraFuzzDesignLayerSvg (static_cast<const std::uint8_t*> (bytes.getData()), length), 0);

        // The byte 0xff never occurs in valid UTF-8. It is written last, since the seed and the
        // cuts above need the undamaged document.
        bytes[bytes.getSize() / 2] = (char) 0xff;
        EXPECT_EQ (veltraFuzzDesignLayerSvg (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize()), 0);
    }
}

namespace
{
    /** The most children any drawable of the tree holds. */
    int widestGroup (const juce::Component& drawable)
    {
        // Starts from the node's own children, so a leaf gives 0 and the recursion ends there.
        auto widest = drawable.getNumChildComponents();

        for (auto* child : drawable.getChildren())
            widest = juce::jmax (widest, widestGroup (*child));

        return widest;
    }

    /** The paths of the tree in the order they are painted. */
    void pathsInOrder (const juce::Component& drawable, std::vector<const juce::DrawablePath*>& paths)
    {
        // A node is added before its children, and children are visited from back to front as JUCE
        // paints them. The pointers are borrowed and stay valid only as long as the tree does.
        if (auto* path = dynamic_cast<const juce::DrawablePath*> (&drawable))
            paths.push_back (path);

        for (auto* child : drawable.getChildren())
            pathsInOrder (*child, paths);
    }
}

TEST (VeltraSvgArtwork, WideDocumentsReachTheReaderInGroupsOfAtMost64)
{
    // The reader measures a group over all its children each time it adds one: ten
    // thousand siblings took seconds. Nested, no group holds more than 64.
    struct Case { int siblings; int rootChildren; };
    // Grouping repeats until the root has 64 children or fewer. 65 siblings become a group of 64
    // and one of 1, and 4,096 become 64 full groups. 9,999 make 157 groups, still too many for the
    // root, so these are grouped again into 3.
    const Case cases[] = { { 64, 64 }, { 65, 2 }, { 64 * 64, 64 }, { VeltraSvgArtwork::maxElements - 1, 3 } };

    for (const auto& c : cases)
    {
        juce::String error;
        // One is added because the helper counts the root as well; the rectangle is itself one of
        // the siblings.
        const auto drawable = loadSvgDrawable (svgWithElements (c.siblings + 1), error);
        ASSERT_NE (drawable, nullptr) << c.siblings << ": " << error;
        EXPECT_EQ (drawable->getNumChildComponents(), c.rootChildren) << c.siblings;
        EXPECT_LE (widestGroup (*drawable), 64) << c.siblings;
        // The empty groups and the added levels must not move or stretch the artwork, so the
        // bounds remain those of the rectangle.
        EXPECT_EQ (drawable->getDrawableBounds(), juce::Rectangle<float> (10.0f, 20.0f, 30.0f, 40.0f)) << c.siblings;
    }
}

TEST (VeltraSvgArtwork, NestingKeepsTheOrderOpacityAndDashesOfWideDocuments)
{
    // 200 squares along a diagonal; the 150th is in a hidden group, the 130th is dashed.
    std::string body;

    // Each square has its own position, which lets the check below tell from the bounds whether
    // any has changed places. Counted from zero, squares 130 and 150 both fall into the third
    // group of 64, which holds 128 to 191.
    for (int i = 0; i < 200; ++i)
    {
        const auto square = "<rect x=\"" + std::to_string (i) + "\" y=\"" + std::to_string (i) + "\" width=\"1\" height=\"1\""
                            + (i == 130 ? " stroke=\"black\" stroke-dasharray=\"0.5 0.5\"" : "") + "/>";
        body += i == 150 ? "<g opacity=\"0\">" + square + "</g>" : square;
    }

    juce::String error;
    const auto drawable = loadSvgDrawable (svg (body), error);
    ASSERT_NE (drawable, nullptr) << error;

    std::vector<const juce::DrawablePath*> paths;
    pathsInOrder (*drawable, paths);
    // Stops here on a wrong count, because the loop below indexes all 200 entries.
    ASSERT_EQ (paths.size(), 200u);

    for (int i = 0; i < 200; ++i)
    {
        // These are the bounds of the bare path without its stroke, so the dashed square measures
        // 1 by 1 like the others.
        EXPECT_EQ (paths[(size_t) i]->getPath().getBounds(), juce::Rectangle<float> ((float) i, (float) i, 1.0f, 1.0f)) << i;
        EXPECT_EQ (paths[(size_t) i]->getDashLengths().size(), i == 130 ? 2 : 0) << i;
        // Square 150 has its own hidden group as parent. The others sit directly in added groups,
        // which must stay opaque, so an opacity that leaked to the neighbours would show here.
        EXPECT_EQ (paths[(size_t) i]->getParentComponent()->getAlpha(), i == 150 ? 0.0f : 1.0f) << i;
    }
}
