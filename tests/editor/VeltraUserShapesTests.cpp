/*
 * Checks how a user's SVG, PNG or JPEG becomes an entry with an outline, an engraving and a
 * thumbnail, or is refused with a message. Tests mostly build their bytes in memory and pass them
 * through loadBytes to loadShapeData; one writes real files for loadShapeFile. Two go a step lower
 * and call analyseShapeImage, and one of these passes its result on to buildShapeMask, which needs
 * it. Cancellation is driven by a callback that the loader asks repeatedly, with never() where a
 * test must run to the end. The last test hands one sample of each format to the fuzz support.
 */
#include "UserShapesTestSupport.h"

#include "support/VeltraFuzzReplay.h"
#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>

// Passed by address to offerFuzzSeed in the last test. The parameter types must stay the same as
// in the definition, or the link fails.
int veltraFuzzEditorUserShape (const std::uint8_t* data, std::size_t size);

using namespace UserShapesTest;
namespace Messages = VeltraUserShapes::Messages;

namespace
{
    VeltraUserShapes::Entry loadBytes (const juce::String& name, const juce::MemoryBlock& bytes,
                                       VeltraUserShapes::CancelCallback cancel = never())
    {
        // The path under /shapes is only a label here, as the content comes from the byte block.
        // Its extension still counts: the same kind of SVG text is refused as notes.txt and taken
        // as dots.svg.
        return VeltraUserShapes::loadShapeData (juce::File ("/shapes/" + name), bytes, cancel, nullptr);
    }

    juce::MemoryBlock filled (size_t size, char value)
    {
        // A MemoryBlock made from a size alone leaves its bytes uninitialised, so the fill gives
        // them a known value.
        juce::MemoryBlock block (size);
        block.fillWith ((juce::uint8) value);
        return block;
    }

    // Lays out unit squares 100 to a row at a pitch of 3, which leaves a gap of 2 so that each
    // stays a contour of its own. Square 4096 lands at x = 96 * 3 = 288, y = 40 * 3 = 120. The 300
    // x 300 drawing has room for 10,000 of them.
    juce::String squares (int count)
    {
        juce::String body;
        for (int i = 0; i < count; ++i)
            body << "<rect x=\"" << (i % 100) * 3 << "\" y=\"" << (i / 100) * 3 << "\" width=\"1\" height=\"1\"/>";
        return svg (body, 300, 300);
    }

    juce::Image checkerboard (int side)
    {
        // Neighbouring pixels always differ, so each pixel of either colour has four edges. At
        // side 1024 that makes 524,288 * 4 = 2,097,152 transitions, whichever colour counts as
        // ink.
        juce::Image image (juce::Image::RGB, side, side, true);
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                pixels.setPixelColour (x, y, (x + y) % 2 == 0 ? juce::Colours::black : juce::Colours::white);
        return image;
    }
}

TEST (UserShapeLoading, RefusesWhatItCannotUseWithTheSentenceForIt)
{
    struct Case { const char* label; juce::String name; juce::MemoryBlock bytes; juce::String message; };

    // Limits are tested from both sides. A case that passes one check is recognised by the message
    // of a later one: 16 MB of 'x' gets as far as badHeader, and a bare 8192 x 2048 header as far
    // as undecodable. The 9000 x 10 picture has only 90,000 pixels, so its long side is what
    // refuses it, while 8192 x 2049 fails by one row.
    const Case cases[] {
        { "a text file whatever it holds", "notes.txt", bytesOf (svg ("<rect width=\"10\" height=\"10\"/>")), Messages::unsupported },
        { "no bytes", "star.svg", {}, Messages::empty },
        { "one byte over 16 MB", "big.png", filled (16777217, 'x'), Messages::tooLarge },
        { "exactly 16 MB passes the size check", "big.png", filled (16777216, 'x'), Messages::badHeader },
        { "an SVG one byte over 2 MB", "big.svg", filled (2097153, ' '), Messages::svgTooLarge },
        { "9000 x 10", "wide.png", pngHeader (9000, 10), Messages::imageTooLarge },
        { "8192 x 2049", "tall.png", pngHeader (8192, 2049), Messages::imageTooLarge },
        { "8192 x 2048 passes to the decoder", "edge.png", pngHeader (8192, 2048), Messages::undecodable },
        { "a scan before the frame header", "scan.jpg", jpegScanFirst(), Messages::badHeader },
        { "a plain white picture", "white.png", pngOf (plain (64, 64, juce::Colours::white)), Messages::noDistinctShape },
        { "a fine checkerboard", "check.png", pngOf (checkerboard (1024)), Messages::tooDetailed },
        { "4,097 contours", "dots.svg", bytesOf (squares (4097)), Messages::tooComplex },
    };

    for (const auto& c : cases)
    {
        const auto entry = loadBytes (c.name, c.bytes);
        EXPECT_EQ (entry.error, c.message) << c.label;
        EXPECT_FALSE (entry.isUsable()) << c.label;
        EXPECT_TRUE (entry.thumbnail.isNull()) << c.label;
    }

    // Just under the limits the same files are taken.
    EXPECT_TRUE (loadBytes ("dots.svg", bytesOf (squares (4096))).isUsable());

    // Spaces after the closing tag are legal XML and take one byte each in UTF-8, so they bring
    // the file to exactly 2 * 1024 * 1024 bytes without changing the drawing.
    auto padded = svg ("<rect x=\"10\" y=\"10\" width=\"50\" height=\"30\"/>");
    padded << juce::String::repeatedString (" ", 2097152 - (int) padded.getNumBytesAsUTF8());
    ASSERT_EQ (padded.getNumBytesAsUTF8(), (size_t) 2097152);
    EXPECT_TRUE (loadBytes ("padded.svg", bytesOf (padded)).isUsable());
}

TEST (UserShapeLoading, ReadsFilesWithinTheirLimitsAndHandsOutOnlyAcceptedBytes)
{
    const auto folder = VeltraTest::freshFolder ("UserShapeFiles");
    const auto star = folder.getChildFile ("star.svg");
    write (star, svg ("<polygon points=\"50,5 61,40 98,40 68,62 79,96 50,75 21,96 32,62 2,40 39,40\"/>"));

    juce::MemoryBlock out;
    auto entry = VeltraUserShapes::loadShapeFile (star, never(), &out);
    EXPECT_TRUE (entry.isUsable()) << entry.error;
    juce::MemoryBlock onDisk;
    ASSERT_TRUE (star.loadFileAsData (onDisk));
    EXPECT_EQ (out, onDisk);

    const auto empty = folder.getChildFile ("empty.svg");
    write (empty, juce::MemoryBlock());
    const auto over = folder.getChildFile ("over.png");
    write (over, filled (16777217, 'x'));
    const auto logo = folder.getChildFile ("logo.jpg");    // a PNG under a JPEG name
    // Taken in the table below, which shows that the content and not the extension picks the
    // decoder among the picture formats.
    write (logo, pngOf (disc (120, 80, juce::Colours::black, juce::Colours::white)));

    struct Case { juce::File file; juce::String message; bool usable; };
    const Case cases[] {
        { empty, Messages::empty, false },
        { folder.getChildFile ("missing.svg"), Messages::empty, false },
        { over, Messages::tooLarge, false },
        { logo, {}, true },
    };

    for (const auto& c : cases)
    {
        // Emptied before each load, so that bytes left by the case before can't pass for bytes
        // handed out by this one.
        out.reset();
        entry = VeltraUserShapes::loadShapeFile (c.file, never(), &out);
        EXPECT_EQ (entry.error, c.message) << c.file.getFileName();
        EXPECT_EQ (entry.isUsable(), c.usable) << c.file.getFileName();
        // Bytes come out exactly when the entry is usable; a refused file leaves the block empty.
        EXPECT_EQ (out.getSize() > 0, c.usable) << c.file.getFileName();
        // The entry names its file even when that file is refused or missing.
        EXPECT_EQ (entry.file, c.file);
    }
}

TEST (UserShapeLoading, TracesDarkInkByThresholdTransparencyByAlphaAndLightInkOnDark)
{
    struct Case { const char* label; juce::Colour ink, background; bool byTransparency, darkBorder; };
    // In the second case ink and background are both black and differ in alpha alone, so a
    // brightness threshold could not separate them.
    const Case cases[] {
        { "black on white", juce::Colours::black, juce::Colours::white, false, false },
        { "black on transparency", juce::Colours::black, juce::Colours::transparentBlack, true, false },
        { "white on black", juce::Colours::white, juce::Colours::black, false, true },
    };

    for (const auto& c : cases)
    {
        const auto picture = disc (200, 100, c.ink, c.background);
        VeltraUserShapes::ShapeAnalysis analysis;
        ASSERT_TRUE (VeltraUserShapes::analyseShapeImage (picture, analysis, never()));
        EXPECT_EQ (analysis.byTransparency, c.byTransparency) << c.label;
        EXPECT_EQ (analysis.darkBorder, c.darkBorder) << c.label;
        EXPECT_FALSE (analysis.isColourful) << c.label;

        // Whatever the way, the disc is the shape: its outline covers the middle half.
        const auto entry = loadBytes ("disc.png", pngOf (picture));
        // An assertion and not an expectation, because the bounds below mean nothing for an entry
        // without an outline.
        ASSERT_TRUE (entry.isUsable()) << c.label << ": " << entry.error;
        const auto bounds = entry.outline.getBounds();
        EXPECT_NEAR (bounds.getCentreX(), 100.0f, 3.0f) << c.label;
        EXPECT_NEAR (bounds.getWidth(), 100.0f, 6.0f) << c.label;
        EXPECT_NEAR (bounds.getHeight(), 50.0f, 6.0f) << c.label;
    }

    const auto red = loadBytes ("red.png", pngOf (disc (64, 64, juce::Colours::red, juce::Colours::white)));
    EXPECT_TRUE (red.hasColor);
    EXPECT_TRUE (red.isUsable());
}

TEST (UserShapeLoading, AnalysesLargePicturesAtTheReducedSize)
{
    struct Case { int w, h, reducedW, reducedH; };
    // The longer side is brought down to 1024 and the other follows: 4000 x 2000 scales by 0.256
    // to 1024 x 512. A side that would shrink to nothing stays at 1, as in 3000 x 1, and a picture
    // already at 1024 is left as it is.
    const Case cases[] { { 4000, 2000, 1024, 512 }, { 1024, 10, 1024, 10 }, { 3000, 1, 1024, 1 }, { 5, 9000, 1, 1024 } };

    for (const auto& c : cases)
        EXPECT_EQ (VeltraUserShapes::reducedSize (c.w, c.h), juce::Rectangle<int> (c.reducedW, c.reducedH)) << c.w << " x " << c.h;

    const auto entry = loadBytes ("photo.png", pngOf (disc (4000, 2000, juce::Colours::black, juce::Colours::white)));
    ASSERT_TRUE (entry.isUsable()) << entry.error;
    EXPECT_LE (entry.outline.getBounds().getRight(), 1024.0f);
    // The outline is in pixels of the reduced picture, so the centre at 2000, 1000 of the original
    // is expected at 512, 256.
    EXPECT_NEAR (entry.outline.getBounds().getCentreX(), 512.0f, 3.0f);
    EXPECT_NEAR (entry.outline.getBounds().getCentreY(), 256.0f, 3.0f);
}

TEST (UserShapeLoading, CountsMaskTransitionsWithTheOutsideOff)
{
    // One on pixel in the corner of a 3 x 3 mask: its left and top edges, then its right and bottom ones.
    juce::Image picture (juce::Image::ARGB, 3, 3, true);
    // The new image is fully transparent. Opaque white over all of it leaves no alpha to trace by,
    // so the one black pixel is found by its darkness.
    picture.clear (picture.getBounds(), juce::Colours::white);
    picture.setPixelAt (0, 0, juce::Colours::black);

    VeltraUserShapes::ShapeAnalysis analysis;
    ASSERT_TRUE (VeltraUserShapes::analyseShapeImage (picture, analysis, never()));
    VeltraUserShapes::ShapeMask mask;
    ASSERT_TRUE (VeltraUserShapes::buildShapeMask (picture, analysis, mask, never()));
    EXPECT_EQ (mask.onPixels, 1);
    // Two of the four come from the picture's own left and top border. They count only because
    // everything outside is taken as off; otherwise the result would be 2.
    EXPECT_EQ (mask.transitions, 4);
    // In the mask image black stands for on and white for off.
    EXPECT_EQ (mask.image.getPixelAt (0, 0), juce::Colours::black);
    EXPECT_EQ (mask.image.getPixelAt (1, 1), juce::Colours::white);
}

TEST (UserShapeLoading, ACancelAnywhereAnswersCancelled)
{
    const auto picture = pngOf (disc (64, 64, juce::Colours::black, juce::Colours::white));
    EXPECT_EQ (loadBytes ("disc.png", picture, [] { return true; }).error, Messages::cancelled);
    EXPECT_EQ (loadBytes ("star.svg", bytesOf (squares (4)), [] { return true; }).error, Messages::cancelled);

    // Past the header check, the analysis and the mask (one question per row each), the trace
    // itself is stopped: that is a cancel too, not a missing outline.
    int questions = 0;
    // The first 129 questions are answered no and the 130th yes. The sum depends on the 64 rows of
    // the picture and on how often each step asks, so it has to change along with either.
    const auto entry = loadBytes ("disc.png", picture, [&questions] { return ++questions > 1 + 64 + 64; });
    // Proves that the loader did ask again after the mask, and so that the cancel fell in the
    // trace.
    EXPECT_GT (questions, 1 + 64 + 64);
    EXPECT_EQ (entry.error, Messages::cancelled);
}

TEST (UserShapeLoading, CentresTheThumbnailAndShowsTheEngravingGrey)
{
    const auto tall = loadBytes ("tall.svg", bytesOf (svg ("<rect x=\"45\" y=\"0\" width=\"10\" height=\"100\"/>")));
    ASSERT_TRUE (tall.isUsable()) << tall.error;
    ASSERT_EQ (tall.thumbnail.getWidth(), 200);
    ASSERT_EQ (tall.thumbnail.getHeight(), 200);

    // 184 high and 18.4 wide, centred: white in the middle, black margins the same on both sides.
    EXPECT_EQ (tall.thumbnail.getPixelAt (100, 100).getBrightness(), 1.0f);
    EXPECT_EQ (tall.thumbnail.getPixelAt (100, 4).getBrightness(), 0.0f);
    // The bar spans 100 - 9.2 = 90.8 to 109.2 across, so 85 and 115 lie just outside it, and 93
    // and 107 below just inside.
    for (const int x : { 20, 85, 115, 180 })
        EXPECT_EQ (tall.thumbnail.getPixelAt (x, 100).getBrightness(), 0.0f) << x;
    EXPECT_EQ (tall.thumbnail.getPixelAt (93, 100).getBrightness(), 1.0f);
    EXPECT_EQ (tall.thumbnail.getPixelAt (107, 100).getBrightness(), 1.0f);

    // Scaled by 1.84 with a margin of 8, the grey square covers about 63 to 137 of the thumbnail.
    // Pixel 100, 100 is therefore engraving and 20, 20 plain material.
    const auto engraved = loadBytes ("sign.svg", bytesOf (svg ("<rect x=\"0\" y=\"0\" width=\"100\" height=\"100\"/>"
                                                               "<rect x=\"30\" y=\"30\" width=\"40\" height=\"40\" fill=\"#808080\"/>")));
    ASSERT_TRUE (engraved.isUsable()) << engraved.error;
    EXPECT_FALSE (engraved.engrave.isEmpty());
    EXPECT_EQ (engraved.thumbnail.getPixelAt (100, 100), juce::Colour (0xff808080));
    EXPECT_EQ (engraved.thumbnail.getPixelAt (20, 20), juce::Colours::white);
}

TEST (UserShapeLoading, OffersASeedOfEachFormatToTheFuzzer)
{
    // Puts one byte before the file's own bytes to tell the formats apart: 0 for SVG, 1 for PNG, 2
    // for JPEG. These values have to agree with what the fuzz function expects.
    auto seed = [] (char way, const juce::MemoryBlock& bytes)
    {
        juce::MemoryBlock b (&way, 1);
        b.append (bytes.getData(), bytes.getSize());
        return b;
    };

    juce::MemoryOutputStream jpeg;
    juce::JPEGImageFormat().writeImageToStream (disc (32, 32, juce::Colours::black, juce::Colours::white), jpeg);

    VeltraTest::offerFuzzSeed ("editor_user_shape", &veltraFuzzEditorUserShape, "svg",
                               seed (0, bytesOf (svg ("<circle cx=\"50\" cy=\"50\" r=\"30\" fill=\"#000\"/>"
                                                      "<circle cx=\"50\" cy=\"50\" r=\"10\" fill=\"#808080\"/>"))));
    VeltraTest::offerFuzzSeed ("editor_user_shape", &veltraFuzzEditorUserShape, "png",
                               seed (1, pngOf (disc (32, 32, juce::Colours::black, juce::Colours::transparentBlack))));
    VeltraTest::offerFuzzSeed ("editor_user_shape", &veltraFuzzEditorUserShape, "jpeg", seed (2, jpeg.getMemoryBlock()));
}
