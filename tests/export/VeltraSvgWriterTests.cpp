/*
 * Checks the SVG export from its smallest pieces up to whole documents. Number, path, matrix and
 * base64 text come first, then the root element, then documents built from an ExportTestProject,
 * and last single fills and drawings written into bare elements. Tests of whole documents mostly
 * go through one helper that builds the text, has it checked as XML and parses it back, so they
 * look at elements and not at raw text. They rely on a fixed layout in which the root holds the
 * definitions first and the group of layers second. Attribute order is compared as well, so
 * reordering the writer's calls can break a test.
 */
#include "ExportTestProject.h"
#include "SvgTestSupport.h"

#include "export/VeltraSvgExportOptions.h"
#include "export/VeltraSvgNumbers.h"
#include "export/VeltraSvgWriter.h"

#include <gtest/gtest.h>

namespace
{
    // Child 0 of the root is the defs element and child 1 the group that holds the layers. The
    // returned pointer belongs to the root, so the parsed document has to stay alive while a test
    // uses it.
    juce::XmlElement* layerGroups (juce::XmlElement& root)
    {
        auto* top = root.getChildElement (1);
        EXPECT_NE (top, nullptr);
        return top;
    }

    // Builds a document that is expected to succeed and returns its parsed tree. An empty "only"
    // exports the visible layers, otherwise it names the artwork id of the single layer to write.
    // The checks are EXPECT because ASSERT can't be used in a function that returns a value, so
    // callers assert on the pointer themselves.
    std::unique_ptr<juce::XmlElement> written (const VeltraExportView& view, const VeltraSvgExportOptions& options,
                                               const juce::String& only = {})
    {
        const auto document = buildSvgDocument (view, options, only);
        EXPECT_TRUE (document.error.isEmpty()) << document.error;
        EXPECT_EQ (SvgTest::xmllintComplaints (document.text), "");
        return SvgTest::parse (document.text);
    }
}

// The fixed form keeps a set number of decimals, and the general form keeps a number of
// significant digits and drops trailing zeros. Path coordinates use the first, sizes and matrices
// the second.
TEST (VeltraSvgNumbers, FixedAndGeneralForms)
{
    // The digits field counts decimals when fixed is true and significant digits when it is false.
    struct Case { double value; int digits; bool fixed; const char* text; };
    // A tiny negative rounds to zero but keeps its sign, giving "-0.000000", and half a millionth
    // rounds up to "0.000001". Values too large for the fixed form change to an exponent, and a
    // NaN becomes zero, since "nan" is not a number in SVG. In the general form 297 / 25.4 is
    // 11.6929133..., which eight significant digits cut to "11.692913".
    const Case cases[] {
        { -0.0000004, 6, true, "-0.000000" },
        { 2.5, 6, true, "2.500000" },
        { 1.5, 6, true, "1.500000" },
        { 0.25, 6, true, "0.250000" },
        { 0.0000005, 6, true, "0.000001" },
        { -12.3456789, 2, true, "-12.35" },
        { 123456.0, 1, true, "123456.0" },
        { 1e20, 6, true, "1e+20" },
        { 9.9e19, 6, true, "9.9e+19" },              // too large for a 64-bit count of millionths
        { 3.0, 0, true, "3" },
        { std::nan (""), 6, true, "0.000000" },
        { 297.0, 8, false, "297" },
        { 297.0 / 25.4, 8, false, "11.692913" },
        { 0.00001, 8, false, "1e-05" },
        { 1.0 / 3.0, 9, false, "0.333333333" },
        { -3.0, 8, false, "-3" },
    };

    for (const auto& c : cases)
    {
        const auto text = c.fixed ? VeltraSvgNumbers::fixed (c.value, c.digits) : VeltraSvgNumbers::general (c.value, c.digits);
        EXPECT_EQ (text, c.text) << c.value << " with " << c.digits;
    }
}

// These helpers supply the text inside attributes, so their output is compared character by
// character, spaces included.
TEST (VeltraSvgWriter, PathDataMatrixAndBase64)
{
    juce::Path path;
    path.startNewSubPath (1.0f, 2.0f);
    path.lineTo (3.0f, -0.0000004f);
    path.closeSubPath();
    EXPECT_EQ (pathToSvgData (path, 6), "M 1.000000 2.000000 L 3.000000 -0.000000 Z");

    juce::Path curves;
    curves.startNewSubPath (0.0f, 0.0f);
    curves.quadraticTo (1.0f, 2.0f, 3.0f, 4.0f);
    curves.cubicTo (5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f);
    // A quadratic curve stays a Q and is not raised to a cubic. The path was never closed, so no Z
    // follows, unlike the first one.
    EXPECT_EQ (pathToSvgData (curves, 1), "M 0.0 0.0 Q 1.0 2.0 3.0 4.0 C 5.0 6.0 7.0 8.0 9.0 10.0");

    // AffineTransform takes its values row by row, while an SVG matrix lists them column by
    // column. The rows (1.5 2 3) and (4 5 6) therefore come out as 1.5 4, 2 5, 3 6. Written in the
    // constructor's order, the text would still be valid but would shear and misplace the artwork.
    EXPECT_EQ (svgMatrix (juce::AffineTransform (1.5f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f)), "matrix(1.5 4 2 5 3 6)");

    struct Case { const char* bytes; const char* base64; };
    // The lengths cover each padding case: one byte needs two "=" signs, two bytes need one, three
    // need none, and a fourth byte starts a new group. No bytes give an empty string.
    for (auto c : { Case { "", "" }, Case { "f", "Zg==" }, Case { "fo", "Zm8=" }, Case { "foo", "Zm9v" }, Case { "foob", "Zm9vYg==" } })
    {
        juce::MemoryOutputStream stream;
        // strlen leaves out the closing zero of the literal, which would otherwise be encoded as
        // data.
        stream.write (c.bytes, std::strlen (c.bytes));
        EXPECT_EQ (base64Text (stream), c.base64) << c.bytes;
    }
}

// Attribute names are compared as an ordered list, so a missing, extra or moved attribute fails
// even when the values are right.
TEST (VeltraSvgWriter, RootAttributesInOrder)
{
    // Size comes before origin here, as in makeSvgRoot, but a viewBox lists the origin first.
    struct Case { const char* unit; double w, h, x, y; const char* width; const char* viewBox; };
    // An origin of minus zero must print as "0" and not "-0". The inch row shows that digits are
    // counted as significant: 11.692913 has six decimals and 8.2677165 has seven, both with eight
    // digits in all.
    const Case cases[] {
        { "mm", 297, 210, 0, 0, "297mm", "0 0 297 210" },
        { "mm", 297, 210, -0.0, -0.0, "297mm", "0 0 297 210" },
        { "in", 297 / 25.4, 210 / 25.4, 0, 0, "11.692913in", "0 0 11.692913 8.2677165" },
        { "mm", 303, 216, -3, -3, "303mm", "-3 -3 303 216" },
    };

    for (const auto& c : cases)
    {
        const auto root = makeSvgRoot (c.unit, c.w, c.h, c.x, c.y);
        EXPECT_EQ (SvgTest::attributeNames (*root),
                   juce::StringArray ({ "xmlns", "xmlns:inkscape", "xmlns:xlink", "version", "width", "height", "viewBox", "data-generator" }));
        EXPECT_EQ (root->getStringAttribute ("xmlns"), "http://www.w3.org/2000/svg");
        EXPECT_EQ (root->getStringAttribute ("xmlns:inkscape"), "http://www.inkscape.org/namespaces/inkscape");
        EXPECT_EQ (root->getStringAttribute ("xmlns:xlink"), "http://www.w3.org/1999/xlink");
        EXPECT_EQ (root->getStringAttribute ("version"), "1.1");
        EXPECT_EQ (root->getStringAttribute ("width"), c.width);
        EXPECT_EQ (root->getStringAttribute ("viewBox"), c.viewBox);
        EXPECT_EQ (root->getStringAttribute ("data-generator"), "Quor Veltra Studio");
    }
}

// Runs the size from project to root element. The project is always given in millimetres, and unit
// 1 turns both the page size and the viewBox into inches, so 297 mm becomes 11.692913 in each.
TEST (VeltraSvgWriter, DocumentSizeUnitAndBoxMargin)
{
    struct Case { int unit; bool box; const char* width; const char* height; const char* viewBox; };
    // The box adds 3 mm on every side: 297 + 6 is 303, 210 + 6 is 216, and the origin moves to -3
    // -3 so that the artwork keeps its coordinates.
    const Case cases[] {
        { 0, false, "297mm", "210mm", "0 0 297 210" },
        { 0, true, "303mm", "216mm", "-3 -3 303 216" },
        { 1, false, "11.692913in", "8.2677165in", "0 0 11.692913 8.2677165" },
    };

    for (const auto& c : cases)
    {
        ExportTestProject project (297.0, 210.0);
        project.unit = c.unit;
        // The box row needs a visible sheet, because a box without one is refused.
        project.addPlainSheet ("A");
        VeltraSvgExportOptions options;
        options.box = c.box;

        const auto root = written (project, options);
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getStringAttribute ("width"), c.width);
        EXPECT_EQ (root->getStringAttribute ("height"), c.height);
        EXPECT_EQ (root->getStringAttribute ("viewBox"), c.viewBox);
        // layerGroups() depends on this order, with defs before the group.
        EXPECT_TRUE (root->getChildElement (0)->hasTagName ("defs"));
        EXPECT_TRUE (root->getChildElement (1)->hasTagName ("g"));
    }
}

// Seven pieces go into the project and only two layer groups come out. The background, the hidden
// sheets and the group whose one child is hidden write nothing.
TEST (VeltraSvgWriter, LayerGroupsOnlyForVisibleSheetsWithTheirAttributesInOrder)
{
    ExportTestProject project (300.0, 200.0);
    project.addBackground (false);
    project.addPlainSheet ("Low");
    project.addPlainSheet ("Hidden").setVisible (false);
    auto& group = project.addImageGroup ("Empty group");
    project.addPlainSheet ("Hidden inside", &group).setVisible (false);
    auto& top = project.addSheet ("Top", ExportTest::rectangle (20, 20, 100, 50));
    // Opacity above 1 has to reach the file as 1.000000, which is checked on the high layer below.
    top.setOpacity (1.5f);

    const auto root = written (project, {});
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getChildElement (1)->getStringAttribute ("transform"), "matrix(1 0 0 1 0 0)");

    auto* layers = layerGroups (*root);
    ASSERT_EQ (layers->getNumChildElements(), 2);
    // Layers are written in the order they were added, lowest first, because SVG paints later
    // elements over earlier ones.
    auto* low = layers->getChildElement (0);
    auto* high = layers->getChildElement (1);

    EXPECT_EQ (SvgTest::attributeNames (*low),
               juce::StringArray ({ "id", "inkscape:groupmode", "inkscape:label", "opacity", "transform", "data-sheet-number" }));
    // The element id is the artwork id with "artwork-" in front. The filter further down takes the
    // artwork id without that prefix.
    EXPECT_EQ (low->getStringAttribute ("id"), "artwork-id-Low");
    EXPECT_EQ (low->getStringAttribute ("inkscape:groupmode"), "layer");
    EXPECT_EQ (low->getStringAttribute ("inkscape:label"), "Low");
    EXPECT_EQ (low->getStringAttribute ("opacity"), "1.000000");
    EXPECT_EQ (low->getStringAttribute ("data-sheet-number"), "1");
    EXPECT_EQ (high->getStringAttribute ("data-sheet-number"), "4");   // numbered among all designs, hidden ones too
    EXPECT_EQ (high->getStringAttribute ("opacity"), "1.000000");

    auto* cut = high->getChildElement (0);
    ASSERT_NE (cut, nullptr);
    EXPECT_EQ (SvgTest::attributeNames (*cut), juce::StringArray ({ "d", "fill-rule", "fill", "fill-opacity" }));
    EXPECT_EQ (cut->getStringAttribute ("fill"), "#00A000");            // the fourth design's colour
    EXPECT_EQ (cut->getStringAttribute ("fill-opacity"), "1.000000");
    EXPECT_EQ (cut->getStringAttribute ("fill-rule"), "nonzero");

    // One design alone, sized like the whole project.
    const auto only = written (project, {}, "id-Top");
    ASSERT_NE (only, nullptr);
    auto* onlyLayers = layerGroups (*only);
    ASSERT_EQ (onlyLayers->getNumChildElements(), 1);
    EXPECT_EQ (onlyLayers->getChildElement (0)->getStringAttribute ("id"), "artwork-id-Top");
    // The page stays 300 mm wide although the sheet's rectangle is only 100 mm, so designs
    // exported one at a time still line up with each other.
    EXPECT_EQ (only->getStringAttribute ("width"), "300mm");
}

// The three engraving modes differ in what they write. Mode 0 adds a grey path after the cut, mode
// 1 takes the engraving out of the cut shape, and mode 2 leaves it out altogether.
TEST (VeltraSvgWriter, EngravingIsGreyAfterTheCutOrCutOutOrLeftOut)
{
    // The paths field counts the elements in the layer, and holeInCut says whether the cut outline
    // has a second sub-path.
    struct Case { int mode; int paths; bool holeInCut; };
    const Case cases[] { { 0, 2, false }, { 1, 1, true }, { 2, 1, false } };

    for (const auto& c : cases)
    {
        ExportTestProject project (300.0, 200.0);
        // The 20 mm engraving lies wholly inside the 100 mm square, so cutting it out leaves a
        // separate inner outline. If it touched the edge, the result could be one outline and the
        // count below would not show the hole.
        project.addSheet ("E", ExportTest::rectangle (10, 10, 100, 100), ExportTest::rectangle (40, 40, 20, 20));
        VeltraSvgExportOptions options;
        options.engraving = c.mode;

        const auto root = written (project, options);
        ASSERT_NE (root, nullptr);
        auto* layer = layerGroups (*root)->getChildElement (0);
        ASSERT_EQ (layer->getNumChildElements(), c.paths) << c.mode;

        auto* cut = layer->getChildElement (0);
        EXPECT_EQ (cut->getStringAttribute ("fill"), "#000000");
        // Every sub-path starts with an M, so splitting there gives one piece per sub-path plus an
        // empty one before the first M. "M a M b" yields three pieces, hence the minus one.
        const auto subPaths = juce::StringArray::fromTokens (cut->getStringAttribute ("d"), "M", "").size() - 1;
        EXPECT_EQ (subPaths, c.holeInCut ? 2 : 1) << c.mode;

        if (c.paths == 2)
        {
            auto* grey = layer->getChildElement (1);
            EXPECT_EQ (grey->getStringAttribute ("fill"), "#808080");
            EXPECT_EQ (grey->getStringAttribute ("data-engrave"), "true");
            EXPECT_EQ (SvgTest::attributeNames (*grey).joinIntoString (","), "d,fill-rule,fill,fill-opacity,data-engrave");
        }
    }
}

// Linear gradients, radial gradients and pictures draw their ids from the same number, so no two
// definitions in a document clash whatever their kind.
TEST (VeltraSvgWriter, GradientsAndPicturesShareOneCounter)
{
    juce::XmlElement parent ("g"), defs ("defs");
    // Passed by reference through each call and raised before use, which makes the first id end in
    // 1. One counter has to serve a whole document, or two fills could share an id.
    int counter = 0;
    const auto square = ExportTest::rectangle (0, 0, 10, 10);

    juce::ColourGradient linear (juce::Colours::red, 0, 0, juce::Colours::blue, 10, 0, false);
    // The second point is 3 across and 4 down from the centre, so the radius must come out as 5.
    juce::ColourGradient radial (juce::Colours::white, 5, 5, juce::Colours::black, 8, 9, true);
    juce::Image picture (juce::Image::ARGB, 3, 2, true);
    picture.setPixelAt (1, 1, juce::Colours::green);

    writeFilledPath (parent, defs, square, juce::FillType (linear), counter);
    writeFilledPath (parent, defs, square, juce::FillType (radial), counter);
    writeFilledPath (parent, defs, square, juce::FillType (picture, juce::AffineTransform::scale (2.0f)), counter);

    // An empty path and a fully transparent fill write nothing and return null, so callers have to
    // check the result before adding attributes to it. Neither may leave an unused definition
    // behind, which the count of three below confirms.
    EXPECT_EQ (nullptr, writeFilledPath (parent, defs, {}, juce::FillType (juce::Colours::red), counter));
    EXPECT_EQ (nullptr, writeFilledPath (parent, defs, square, juce::FillType (juce::Colours::transparentBlack), counter));

    ASSERT_EQ (defs.getNumChildElements(), 3);
    EXPECT_EQ (defs.getChildElement (0)->getTagName(), "linearGradient");
    EXPECT_EQ (defs.getChildElement (0)->getStringAttribute ("id"), "gradient-1");
    EXPECT_EQ (defs.getChildElement (0)->getStringAttribute ("x2"), "10.000000");
    EXPECT_EQ (defs.getChildElement (1)->getTagName(), "radialGradient");
    EXPECT_EQ (defs.getChildElement (1)->getStringAttribute ("id"), "gradient-2");
    EXPECT_EQ (defs.getChildElement (1)->getStringAttribute ("r"), "5.000000");
    // The outer colour is the second stop, since stops run from the centre outwards.
    EXPECT_EQ (defs.getChildElement (1)->getChildElement (1)->getStringAttribute ("stop-color"), "#000000");
    EXPECT_EQ (defs.getChildElement (2)->getStringAttribute ("id"), "paper-3");
    EXPECT_EQ (defs.getChildElement (2)->getStringAttribute ("patternTransform"), "matrix(2 0 0 2 0 0)");
    EXPECT_EQ (parent.getChildElement (2)->getStringAttribute ("fill"), "url(#paper-3)");
    // A picture carries its own alpha, so no separate opacity is written for it.
    EXPECT_FALSE (parent.getChildElement (2)->hasAttribute ("fill-opacity"));

    // The picture comes back as the same PNG bytes, base64 on one line.
    const auto href = defs.getChildElement (2)->getChildElement (0)->getStringAttribute ("xlink:href");
    ASSERT_TRUE (href.startsWith ("data:image/png;base64,"));
    const auto encoded = href.fromFirstOccurrenceOf (",", false, false);
    EXPECT_FALSE (encoded.containsAnyOf ("\r\n "));

    juce::MemoryOutputStream decoded;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (decoded, encoded));
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (picture, png);
    // Encoding the same picture again gives the same bytes, so the comparison shows that nothing
    // was lost or added on the way through base64. The pixel check after it shows that the bytes
    // also open as a picture.
    EXPECT_EQ (decoded.getMemoryBlock(), png.getMemoryBlock());
    EXPECT_EQ (juce::ImageFileFormat::loadFrom (decoded.getData(), decoded.getDataSize()).getPixelAt (1, 1), juce::Colours::green);
}

// A failed export returns a message and no text, so a half-written document can't be saved by
// mistake. The messages are compared in full.
TEST (VeltraSvgWriter, EveryFailureSaysWhy)
{
    struct Case { const char* what; double w, h; bool failSheet; bool box; bool hideSheets; const char* error; };
    const Case cases[] {
        { "failed sheet", 300, 200, true, false, false, "The design sheet \"Sky\" could not build. Review it in Edit Sheet." },
        { "document size", 1000, 5, false, false, false, "The document size of 1000 x 5 mm is outside the sizes a project may have, so it cannot be exported." },
        { "box without sheets", 300, 200, false, true, true, "The box needs at least one visible design sheet." },
    };

    for (const auto& c : cases)
    {
        ExportTestProject project (c.w, c.h);
        auto& sky = project.addPlainSheet ("Sky");

        // The stored reason does not appear in the message. The export names the sheet and sends
        // the user to the editor instead.
        if (c.failSheet)
            ExportTestProject::storeSheetError (sky, "Unable to combine sheet paths.");

        // The sheet still exists but is hidden, which shows that the box counts visible sheets and
        // not all of them.
        if (c.hideSheets)
            sky.setVisible (false);

        VeltraSvgExportOptions options;
        options.box = c.box;
        // Calls the builder directly, because written() expects success.
        const auto document = buildSvgDocument (project, options, {});
        EXPECT_TRUE (document.failed()) << c.what;
        EXPECT_TRUE (document.text.isEmpty()) << c.what;
        EXPECT_EQ (document.error, c.error) << c.what;
    }
}

// Layer names and artwork ids are free text that ends up in XML attributes. This follows one
// awkward string through writing, checking, parsing and rendering.
TEST (VeltraSvgWriter, HostileNamesStayWellFormedAndRender)
{
    ExportTestProject project (100.0, 100.0);
    // Two kinds of trouble are mixed here. The control characters, U+FFFF and U+FFFE are not
    // allowed in XML 1.0 even when escaped, so they have to be dropped, while the markup
    // characters and quotes only need escaping. A tab is allowed and must stay.
    const juce::String hostile = juce::String ("Sky\x01\x1f") + "<&>\"'" + juce::String::charToString ((juce::juce_wchar) 0xffff)
                               + juce::String::charToString ((juce::juce_wchar) 0xfffe) + "\tend";
    auto& sheet = project.addSheet (hostile, ExportTest::rectangle (20, 20, 10, 10));
    sheet.setArtworkId (hostile);

    const auto document = buildSvgDocument (project, {}, {});
    ASSERT_TRUE (document.error.isEmpty()) << document.error;
    EXPECT_EQ (SvgTest::xmllintComplaints (document.text), "");

    const auto root = SvgTest::parse (document.text);
    ASSERT_NE (root, nullptr);
    auto* layer = layerGroups (*root)->getChildElement (0);
    // After parsing, the escaped characters are back as they were and the four forbidden ones are
    // gone.
    EXPECT_EQ (layer->getStringAttribute ("inkscape:label"), "Sky<&>\"'\tend");
    EXPECT_EQ (layer->getStringAttribute ("id"), "artwork-Sky<&>\"'\tend");

    // The square renders where it is cut, 10 pixels to the millimetre.
    const auto image = SvgTest::render (document.text, 10.0);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1000);
    // At 10 pixels to the millimetre, pixel 250 is 25 mm, the middle of the square that runs from
    // 20 to 30 mm. Pixel 150 is 15 mm and lies outside it, so it must stay clear.
    EXPECT_GT (image.getPixelAt (250, 250).getAlpha(), 200);
    EXPECT_EQ (image.getPixelAt (150, 250).getAlpha(), 0);
}

// Plain artwork is written in a square from 0 to 1, and the layer's transform gives it its size
// and place. The path and the picture both follow this.
TEST (VeltraSvgWriter, OtherLayerKindsWriteTheirArtworkInTheUnitSquare)
{
    ExportTestProject project (300.0, 200.0);
    auto& vector = project.addImageGroup ("unused");   // turned into a plain piece below
    vector.setKind (VeltraEffect::kindVector);
    vector.setLayerName ("Star");
    vector.setArtworkId ("star");
    vector.setArtworkPath (ExportTest::rectangle (5, 5, 50, 20));
    // The alpha byte is 0x80, or 128 of 255, which gives the 0.501961 expected below. The colour
    // is written without it, as #FF8000.
    vector.setFillColour (VeltraEffect::pixelWordFromColour (juce::Colour (0x80ff8000)));

    auto& photo = project.addImageGroup ("unused");
    photo.setKind (VeltraEffect::kindVector);
    photo.setArtworkId ("photo");
    KvImageRgbaBytes picture (4, 3);
    photo.sourceImageChosen (&picture);

    const auto root = written (project, {});
    ASSERT_NE (root, nullptr);
    auto* layers = layerGroups (*root);
    ASSERT_EQ (layers->getNumChildElements(), 2);

    auto* star = layers->getChildElement (0);
    EXPECT_EQ (star->getStringAttribute ("transform"), svgMatrix (vector.unitToDocument()));
    // Only design sheets carry a number, so a reader can tell them from other artwork.
    EXPECT_FALSE (star->hasAttribute ("data-sheet-number"));
    auto* path = star->getChildElement (0);
    ASSERT_NE (path, nullptr);
    // The 50 by 20 rectangle at 5, 5 has been scaled to the unit square. Its real size is now only
    // in the group's transform, so the two must change together.
    EXPECT_EQ (path->getStringAttribute ("d"), "M 0.000000 1.000000 L 0.000000 0.000000 L 1.000000 0.000000 L 1.000000 1.000000 Z");
    EXPECT_EQ (path->getStringAttribute ("fill"), "#FF8000");
    EXPECT_EQ (path->getStringAttribute ("fill-opacity"), "0.501961");

    auto* image = layers->getChildElement (1)->getChildElement (0);
    ASSERT_NE (image, nullptr);
    EXPECT_EQ (image->getTagName(), "image");
    EXPECT_EQ (SvgTest::attributeNames (*image), juce::StringArray ({ "width", "height", "preserveAspectRatio", "xlink:href" }));
    EXPECT_TRUE (image->getStringAttribute ("xlink:href").startsWith ("data:image/png;base64,iVBORw0KGgo"));
}

// A drawing keeps its nesting: the composite becomes a group with its transform, and the shape
// becomes a group inside it.
TEST (VeltraSvgWriter, DrawingsLeaveAsNestedGroupsWithStrokesFilled)
{
    juce::DrawableComposite composite;
    auto* shape = new juce::DrawablePath();
    shape->setPath (ExportTest::rectangle (0, 0, 10, 10));
    shape->setFill (juce::Colours::red);
    shape->setStrokeFill (juce::Colours::blue);
    shape->setStrokeType (juce::PathStrokeType (2.0f));
    composite.addAndMakeVisible (shape);
    composite.setTransform (juce::AffineTransform::translation (5.0f, 0.0f));

    juce::XmlElement parent ("g"), defs ("defs");
    int counter = 0;
    writeDrawable (parent, defs, composite, counter);
    // A juce component takes itself out of its parent when it is destroyed, so the composite no
    // longer holds the shape when it goes out of scope. The XML is complete by now and does not
    // refer back to the drawing.
    delete shape;

    auto* outer = parent.getChildElement (0);
    ASSERT_NE (outer, nullptr);
    EXPECT_EQ (outer->getStringAttribute ("transform"), "matrix(1 0 0 1 5 0)");
    auto* inner = outer->getChildElement (0);
    ASSERT_NE (inner, nullptr);
    // One shape gives two paths, the fill first and then the stroke's outline as a filled area.
    // This order keeps the stroke on top, as juce draws it.
    ASSERT_EQ (inner->getNumChildElements(), 2);
    EXPECT_EQ (inner->getChildElement (0)->getStringAttribute ("fill"), "#FF0000");
    EXPECT_EQ (inner->getChildElement (1)->getStringAttribute ("fill"), "#0000FF");
}
