/*
 * Checks how SVG text, bitmaps and named shape assets become the cut outline and engraving paths
 * of a design item. Small helpers build the SVG text or picture in memory, a test passes it
 * through one import call, and the outcome is judged by areas, bounds, pixel counts and the exact
 * error text. Most of the longer tests walk a table of labelled cases, and the label is what a
 * failure prints. Two tests run the import on a worker thread and depend on whether the test
 * thread runs the message loop meanwhile. The last part feeds in heavy drawings to pin down the
 * work limits, the cancel callback and the scaling.
 */
#include <gtest/gtest.h>

#include "design/VeltraDesignItemGeometry.h"
#include "design/layer/VeltraShapeImport.h"
#include "foundation/KvTextDecoding.h"
#include "geometry/VeltraPolygonWork.h"
#include "geometry/VeltraSheetGeometry.h"
#include "vectorize/VeltraTraceSettings.h"
#include "vectorize/VeltraVectorizer.h"

#include "support/VeltraTestSupport.h"

#include <atomic>
#include <cmath>
#include <string>

using namespace VeltraShapeImport;

namespace
{
    // Held in one place because several tests compare the reported error with this wording
    // character by character, so a change to the message has to be made here too.
    const char* const noVisiblePaths = "This SVG contains no visible filled or stroked paths.";

    // The viewBox is 100 by 100 with no width or height given, and the tests expect coordinates to
    // come back exactly as written in the body.
    juce::String svg (const std::string& body)
    {
        return juce::String ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">" + body + "</svg>");
    }

    // The default rectangle covers 30 x 40 = 1200 square units, the area that several tests look
    // for. With empty attributes it takes SVG's default fill, which is black, so it counts as
    // visible but not as grey.
    std::string rect (const std::string& attributes, int x = 10, int y = 20, int w = 30, int h = 40)
    {
        return "<rect x=\"" + std::to_string (x) + "\" y=\"" + std::to_string (y) + "\" width=\"" + std::to_string (w)
                + "\" height=\"" + std::to_string (h) + "\" " + attributes + "/>";
    }

    // Comparing areas leaves the tests independent of where a path starts and how many points it
    // has.
    double area (const juce::Path& path)
    {
        return VeltraSheetGeometry::area (path);
    }

    // What one collecting pass returns. In the cases tabled below, grey and other together account
    // for the whole of all, so a path missing from both lists would show up in the counts.
    struct Lists
    {
        bool ok = false;
        juce::String error;
        std::vector<juce::Path> all, grey, other;
    };

    // An empty cancel function means the import is not to be cancelled. The result flag is kept
    // beside the error, so that the caller can assert on one and print the other.
    Lists collect (const juce::String& text, const CancelCallback& cancel = {})
    {
        Lists lists;
        lists.ok = collectSVGPaths (text, lists.all, lists.grey, lists.error, cancel, &lists.other);
        return lists;
    }

    // The sheet is square on purpose of the ratio checks: with equal sides, scale.x / scale.y is
    // directly the width to height ratio of the shape.
    VeltraDesignItem shapeItem()
    {
        return VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, 300.0, 300.0);
    }

    /** A picture drawn by the function on a ground of the given colour. */
    juce::Image picture (int width, int height, juce::Colour ground, const std::function<void (juce::Graphics&)>& draw)
    {
        // The image starts cleared and has an alpha channel, so a transparent ground really stays
        // transparent. A juce::Image refers to shared pixels, so returning it hands on the same
        // picture without copying it.
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (ground);
        draw (g);
        return image;
    }

    // Brightness is the largest of the three colour channels and leaves alpha out, so a
    // transparent black pixel would be counted too. Use it on pictures with an opaque ground.
    int blackPixels (const juce::Image& image)
    {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt (x, y).getBrightness() < 0.5f ? 1 : 0;
        return count;
    }

    // An item's outline is stored stretched to the square from 0 to 1 on both axes, while its size
    // on the sheet sits in placement.scale. These checks therefore hold whatever the proportions
    // of the source were.
    void expectUnitBox (const juce::Path& path, const char* what)
    {
        const auto box = path.getBounds();
        EXPECT_NEAR (box.getX(), 0.0f, 1.0e-4f) << what;
        EXPECT_NEAR (box.getY(), 0.0f, 1.0e-4f) << what;
        EXPECT_NEAR (box.getRight(), 1.0f, 1.0e-4f) << what;
        EXPECT_NEAR (box.getBottom(), 1.0f, 1.0e-4f) << what;
    }
}

//==============================================================================
TEST (VeltraShapeImport, AGreyRectangleIsOutlineAndEngravingInBothImports)
{
    const auto text = svg (rect ("fill=\"#808080\""));

    // Both imports must agree here: with nothing but grey in the file, the stamp import still
    // takes the grey rectangle as its outline. The next test shows grey being left out once a
    // black path is there.
    for (const auto stamp : { false, true })
    {
        juce::Path outline, engrave;
        juce::String error;
        const auto ok = stamp ? stampSvgToOutline (text, outline, engrave, error, {})
                              : svgToOutlineAndEngrave (text, outline, engrave, error, {});

        ASSERT_TRUE (ok) << error;
        EXPECT_NEAR (area (outline), 1200.0, 0.5) << stamp;
        EXPECT_NEAR (area (engrave), 1200.0, 0.5) << stamp;
        // Exact equality is meant: the import neither shifts nor scales the coordinates of the
        // file.
        EXPECT_EQ (outline.getBounds(), juce::Rectangle<float> (10.0f, 20.0f, 30.0f, 40.0f));
    }
}

TEST (VeltraShapeImport, InABuiltInShapeGreyFillsAreEngravingOnly)
{
    // A black square with a grey square beside it: the user's file cuts both, the stamp only the black one.
    const auto text = svg (rect ("fill=\"black\"", 0, 0, 10, 10) + rect ("fill=\"#888888\"", 50, 0, 10, 10));
    // The same two paths receive both imports. The second call has to replace what the first one
    // left, or the outline would still hold the 200 units of both squares instead of 100.
    juce::Path outline, engrave;
    juce::String error;

    ASSERT_TRUE (svgToOutlineAndEngrave (text, outline, engrave, error, {}));
    EXPECT_NEAR (area (outline), 200.0, 0.5);
    EXPECT_NEAR (area (engrave), 100.0, 0.5);

    ASSERT_TRUE (stampSvgToOutline (text, outline, engrave, error, {}));
    EXPECT_NEAR (area (outline), 100.0, 0.5);
    EXPECT_NEAR (area (engrave), 100.0, 0.5);
    // Both squares have an area of 100, so the area cannot tell which one was kept. The black one
    // ends at x = 10 and the grey one starts at 50, so a right edge below 11 settles it.
    EXPECT_LT (outline.getBounds().getRight(), 11.0f);
}

// Grey means that all three channels lie within 8 of 128: 120 and 136 still count, 119 and 137 do
// not, and one channel outside is enough to rule a colour out. Opacity matters only when it
// reaches zero, since a half transparent grey stays grey. A fill and a stroke on one element are
// two separate paths.
TEST (VeltraShapeImport, WhatCountsAsAVisibleOrGreyPath)
{
    // The three numbers are the expected lengths of the lists in Lists, in the same order.
    struct Case { const char* what; std::string body; size_t all, grey, other; };
    const Case cases[] = {
        { "grey 136",              rect ("fill=\"rgb(136,136,136)\""),                  1, 1, 0 },
        { "grey 137",              rect ("fill=\"rgb(137,136,136)\""),                  1, 0, 1 },
        { "grey 120",              rect ("fill=\"rgb(128,120,128)\""),                  1, 1, 0 },
        { "grey 119",              rect ("fill=\"rgb(128,128,119)\""),                  1, 0, 1 },
        { "grey at alpha 0",       rect ("fill=\"#808080\" fill-opacity=\"0\""),        0, 0, 0 },
        { "grey half transparent", rect ("fill=\"#808080\" fill-opacity=\"0.5\""),      1, 1, 0 },
        { "group of opacity 0",    "<g opacity=\"0\">" + rect ("") + rect ("fill=\"grey\"") + "</g>", 0, 0, 0 },
        { "hidden group",          "<g display=\"none\">" + rect ("") + "</g>",          0, 0, 0 },
        { "no fill, no stroke",    rect ("fill=\"none\""),                              0, 0, 0 },
        { "stroked line",          "<line x1=\"10\" y1=\"50\" x2=\"90\" y2=\"50\" stroke=\"black\" stroke-width=\"4\"/>", 1, 0, 1 },
        { "grey fill with stroke", rect ("fill=\"#808080\" stroke=\"red\""),           2, 1, 1 },
        { "gradient fill",         "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#808080\"/></linearGradient></defs>"
                                   + rect ("fill=\"url(#g)\""),                          1, 0, 1 },
    };

    for (const auto& c : cases)
    {
        // The extra circle has neither fill nor stroke and must add nothing to the counts.
        // Collecting also succeeds when every list is empty: having nothing visible becomes an
        // error only in the import calls built on top, as the failure test shows.
        const auto lists = collect (svg (c.body + "<circle cx=\"50\" cy=\"50\" r=\"1\" fill=\"none\"/>"));
        ASSERT_TRUE (lists.ok) << c.what << ": " << lists.error;
        EXPECT_EQ (lists.all.size(), c.all) << c.what;
        EXPECT_EQ (lists.grey.size(), c.grey) << c.what;
        EXPECT_EQ (lists.other.size(), c.other) << c.what;
    }
}

TEST (VeltraShapeImport, AStrokedLineAddsItsStrokeOutline)
{
    juce::Path outline;
    juce::String error;
    ASSERT_TRUE (svgToOutline (svg ("<line x1=\"10\" y1=\"50\" x2=\"90\" y2=\"50\" stroke=\"black\" stroke-width=\"4\"/>"),
                               outline, error, {})) << error;
    // The line is 80 long and 4 wide, so its outline covers 320. Square caps would add 2 units at
    // each end, 16 in area, which the tolerance of 1 would not let through.
    EXPECT_NEAR (area (outline), 80.0 * 4.0, 1.0);
    EXPECT_NEAR (outline.getBounds().getHeight(), 4.0f, 0.01f);
}

TEST (VeltraShapeImport, DashedStrokesAddTheirDashes)
{
    struct Case { const char* what; std::string dashes; double area; };
    // Each area is dash length x width x number of dashes. For 10 on and 10 off, 80 units hold 4
    // dashes: 4 x 10 x 4 = 160. For 10 on and 30 off they hold 2: 2 x 10 x 4 = 80. A list with a
    // negative entry is dropped and the line drawn solid.
    const Case cases[] = {
        { "solid",               "",                                   320.0 },
        { "dash 10 gap 10",      "stroke-dasharray=\"10 10\"",        160.0 },
        { "as a style",          "style=\"stroke-dasharray: 10, 30\"",  80.0 },
        { "none",                "stroke-dasharray=\"none\"",         320.0 },
        { "negative: solid",     "stroke-dasharray=\"5 -1\"",         320.0 },
    };

    for (const auto& c : cases)
    {
        juce::Path outline;
        juce::String error;
        ASSERT_TRUE (svgToOutline (svg ("<line x1=\"10\" y1=\"50\" x2=\"90\" y2=\"50\" stroke=\"black\" stroke-width=\"4\" "
                                        + c.dashes + "/>"), outline, error, {})) << c.what << ": " << error;
        EXPECT_NEAR (area (outline), c.area, 2.0) << c.what;
    }
}

TEST (VeltraShapeImport, PathDataEndingInALineCommandKeepsItsShape)
{
    // The framework's reader would step past the end of these; the ending draws nothing.
    struct Case { const char* data; double area; };
    // The first row is the plain 20 x 20 square, and the rows after it add a dangling command,
    // separators or an unknown letter. The last row has no usable data at all and must still be
    // read without an error.
    const Case cases[] = {
        { "M10 10 h20 v20 h-20 z",      400.0 },
        { "M10 10 h20 v20 h-20 z h",    400.0 },
        { "M10 10 h20 v20 h-20 z V , ", 400.0 },
        { "M10 10 h20 v20 h-20 z x \t", 400.0 },
        { "M10 10 h20 v20 h-20 z h,v ", 400.0 },
        { "h",                          0.0 },
    };

    for (const auto& c : cases)
    {
        const auto lists = collect (svg ("<rect width=\"1\" height=\"1\" fill=\"none\"/><path d=\"" + std::string (c.data) + "\"/>"));
        ASSERT_TRUE (lists.ok) << c.data << ": " << lists.error;
        // Adding up areas lets the lone "h" pass in either form, as no path at all or as a path
        // that encloses nothing.
        double total = 0.0;
        for (const auto& path : lists.all)
            total += area (path);
        EXPECT_NEAR (total, c.area, 0.5) << c.data;
    }
}

TEST (VeltraShapeImport, GroupTransformsPlaceThePaths)
{
    juce::Path outline;
    juce::String error;
    ASSERT_TRUE (svgToOutline (svg ("<g transform=\"translate(5 7) scale(2)\">" + rect ("", 0, 0, 10, 5) + "</g>"),
                               outline, error, {})) << error;
    // The scale applies before the shift: 10 x 5 becomes 20 x 10 and its corner lands at (5, 7).
    // In the opposite order the shift would be doubled as well, giving a corner at (10, 14).
    EXPECT_EQ (outline.getBounds(), juce::Rectangle<float> (5.0f, 7.0f, 20.0f, 10.0f));
}

TEST (VeltraShapeImport, FailuresComeBackWithTheirMessages)
{
    // cancelLater says no to the first question and yes from the second on, so the reading goes
    // through and the import stops in the step after it. The callback holds a reference to this
    // counter, also when copied into the table.
    int calls = 0;
    const CancelCallback cancelLater = [&calls] { return ++calls > 1; };
    const CancelCallback cancelNow = [] { return true; };

    struct Case { const char* what; juce::String text; CancelCallback cancel; const char* error; };
    // One unsupported element refuses the whole file, even though the rectangle beside it could
    // have been imported.
    const Case cases[] = {
        { "nothing filled or stroked", svg (rect ("fill=\"none\"")),            {},          noVisiblePaths },
        { "refused by the gate",       "<html/>",                                {},          "This file is not a valid SVG." },
        { "unsupported element",       svg (rect ("") + "<text/>"),             {},          "SVG element 'text' is not supported yet. Convert it to paths before importing." },
        { "cancelled before the read", svg (rect ("")),                         cancelNow,   "Cancelled" },
        { "cancelled in the union",    svg (rect ("")),                         cancelLater, "Cancelled" },
    };

    for (const auto& c : cases)
    {
        juce::Path outline, engrave;
        juce::String error;
        // The counter has to start again before each import. Left standing from the previous call,
        // it would make cancelLater answer yes at once and test the early cancel twice.
        calls = 0;
        EXPECT_FALSE (svgToOutline (c.text, outline, error, c.cancel)) << c.what;
        EXPECT_EQ (error, juce::String (c.error)) << c.what;
        EXPECT_TRUE (outline.isEmpty()) << c.what;

        // Both two-path imports must report the same message as svgToOutline for the same input.
        for (const auto stamp : { false, true })
        {
            error.clear();
            calls = 0;
            EXPECT_FALSE (stamp ? stampSvgToOutline (c.text, outline, engrave, error, c.cancel)
                                : svgToOutlineAndEngrave (c.text, outline, engrave, error, c.cancel)) << c.what;
            EXPECT_EQ (error, juce::String (c.error)) << c.what;
        }
    }
}

TEST (VeltraShapeImport, SetOutlineFromSvgStretchesTheOutlineAndKeepsThePlacement)
{
    // The item is first given an asset name and an engraving, so that the checks below see them
    // being cleared and do not merely find them empty.
    auto item = shapeItem();
    item.shapeAsset = "Essentials/star";
    item.engrave = item.outline;
    const auto placement = item.placement;

    juce::String error;
    ASSERT_TRUE (setOutlineFromSvg (item, svg (rect ("")), error, {})) << error;
    // The rectangle is 30 x 40, yet it fills the unit box and the scale stays as it was. The new
    // outline is thus stretched into the place of the old one, and the proportions of the file are
    // not carried over.
    expectUnitBox (item.outline, "outline");
    EXPECT_EQ (item.shape, VeltraDesignItemGeometry::importedShape);
    EXPECT_TRUE (item.shapeAsset.isEmpty());
    EXPECT_TRUE (item.engrave.isEmpty());
    EXPECT_EQ (item.placement.scale.x, placement.scale.x);
    EXPECT_EQ (item.placement.scale.y, placement.scale.y);

    // A failure leaves the item alone.
    const auto before = item;
    // The error string still belongs to the successful call, so this also checks that a failure
    // writes its own message.
    EXPECT_FALSE (setOutlineFromSvg (item, svg (rect ("fill=\"none\"")), error, {}));
    EXPECT_EQ (error, noVisiblePaths);
    EXPECT_TRUE (item == before);
}

//==============================================================================
namespace
{
    // Runs one import off the message thread. The result fields are plain members written by the
    // worker, so read them only after waitForThreadToExit has succeeded; done is the one field
    // meant to be polled while the thread runs.
    struct ImportThread : public juce::Thread
    {
        explicit ImportThread (juce::String svgText) : juce::Thread ("SVG import test"), text (std::move (svgText)) {}
        // The thread has to end before the members go, because run() still reads text and writes
        // the results. Stopping in the base class destructor would be too late, as these members
        // are gone by then.
        ~ImportThread() override { stopThread (20000); }

        void run() override
        {
            ok = svgToOutline (text, outline, error, {});
            // Set last, so that whoever sees it true knows the result has been written.
            done = true;
        }

        // Constant after construction, so the worker can read it without a lock.
        const juce::String text;
        juce::Path outline;
        juce::String error;
        bool ok = false;
        std::atomic<bool> done { false };
    };
}

TEST (VeltraShapeImport, AWorkerThreadImportsWhileTheMessageLoopRuns)
{
    // The test itself runs on the message thread. It serves the loop in slices of 10 ms, up to
    // about 10 seconds, and leaves as soon as the worker reports done.
    ImportThread worker (svg (rect ("")));
    worker.startThread();

    // The worker needs the message thread to hand it the lock.
    for (int waited = 0; ! worker.done && waited < 10000; waited += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    // Waiting for the end of the thread, not just for done, is what makes the plain result fields
    // ready to read. It is an ASSERT because reading them from a running thread would be a data
    // race.
    ASSERT_TRUE (worker.waitForThreadToExit (20000));
    EXPECT_TRUE (worker.ok) << worker.error;
    EXPECT_NEAR (area (worker.outline), 1200.0, 0.5);
}

TEST (VeltraShapeImport, AWorkerWaitingForTheLockGivesUpWhenAskedToStop)
{
    ImportThread worker (svg (rect ("")));
    worker.startThread();

    // The message loop is not run, so the lock cannot be had until the thread is asked to stop.
    juce::Thread::sleep (200);
    // After 200 ms without a running loop the import must still be waiting. Were it finished by
    // now, it would have gone ahead without the lock.
    EXPECT_FALSE (worker.done);
    worker.signalThreadShouldExit();
    ASSERT_TRUE (worker.waitForThreadToExit (20000));

    EXPECT_FALSE (worker.ok);
    // run() passes an empty cancel callback, so this message can only stem from the thread's own
    // request to stop, which counts as a cancel too.
    EXPECT_EQ (worker.error, "Cancelled");
    EXPECT_TRUE (worker.outline.isEmpty());

    // Let the abandoned lock request pass through the loop.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

//==============================================================================
TEST (VeltraShapeImport, IsSvgDataLooksAtTheStartOfTheBytes)
{
    // Builds bytes in which tail begins exactly at the given offset: "<a>" takes the first 3 bytes
    // and spaces fill the rest. The position must be at least 3, since the unsigned subtraction
    // would otherwise wrap to a huge count.
    auto padded = [] (int position, const std::string& tail)
    {
        std::string bytes = "<a>";
        bytes.append ((size_t) position - bytes.size(), ' ');
        return bytes + tail;
    };

    // Signed, so that the offsets in the table can be worked out in the int that padded takes.
    const auto window = (int) svgSniffWindow;

    struct Case { const char* what; std::string bytes; bool svg; };
    // The last two rows mark the edge of the window. Starting at window - 4, the four characters
    // "<svg" end on its last byte and are found; one byte later only "<sv" lies inside. A prefixed
    // root needs a prefix that is not empty and a local name of exactly svg, so "x:svgz" is
    // refused.
    const Case cases[] = {
        { "BOM, spaces, declaration",  "\xef\xbb\xbf   <?xml version=\"1.0\"?>\n<svg width=\"1\"/>",   true },
        { "prefixed x:svg",            "<x:svg xmlns:x=\"http://www.w3.org/2000/svg\"/>",              true },
        { "prefix of every kind",      "<?xml?><a-b.c_9:svg>",                                           true },
        { "x:svg at the window's end", "<x:svg",                                                         true },
        { "empty prefix",              "<:svg xmlns=\"http://www.w3.org/2000/svg\"/>",                  false },
        { "longer local name",         "<x:svgz/>",                                                      false },
        { "text before markup",        "hello <svg/>",                                                   false },
        { "only white space",          " \t\r\n ",                                                       false },
        { "three bytes",               "<sv",                                                            false },
        { "empty",                     "",                                                               false },
        { "PNG signature",             "\x89PNG\r\n\x1a\n",                                              false },
        { "<svg ending in the window", padded (window - 4, "<svg>"),                                     true },
        { "<svg ending past it",       padded (window - 3, "<svg>"),                                     false },
    };

    for (const auto& c : cases)
    {
        // The raw pointer form and the MemoryBlock form must give the same answer, for empty input
        // as well.
        EXPECT_EQ (isSvgData (c.bytes.data(), c.bytes.size()), c.svg) << c.what;
        EXPECT_EQ (isSvgData (juce::MemoryBlock (c.bytes.data(), c.bytes.size())), c.svg) << c.what;
    }
}

//==============================================================================
TEST (VeltraShapeImport, AFlatGreySquareSplitsIntoCutAndEngraving)
{
    const auto image = picture (100, 100, juce::Colours::white, [] (juce::Graphics& g)
    {
        g.setColour (juce::Colour::greyLevel (128.0f / 255.0f));
        g.fillRect (35, 35, 30, 30);
    });

    juce::Image cut, engrave;
    ASSERT_TRUE (splitShapeImage (image, cut, engrave, 64, 192));
    // The grey square is solid in the cut picture too, so all 30 x 30 = 900 pixels are black
    // there. The engraving loses one pixel on each side: 28 x 28 = 784.
    EXPECT_EQ (blackPixels (cut), 900);
    EXPECT_EQ (blackPixels (engrave), 784);   // the square less its border, where the gradient is steep
    EXPECT_EQ (cut.getFormat(), juce::Image::RGB);
}

TEST (VeltraShapeImport, TooFewEngravingPixelsLeaveTheOutputsAlone)
{
    // 64 engraving pixels are the least on a small picture: a 10 x 10 square has 64 inside its border, 11 x 9 has 63.
    struct Case { int w, h; bool split; };

    // The two sizes differ by a single pixel of area, 100 against 99, and sit on either side of
    // the limit once the border is taken off: 8 x 8 = 64 and 9 x 7 = 63. The third case draws no
    // grey at all.
    for (const auto& c : { Case { 10, 10, true }, Case { 11, 9, false }, Case { 0, 0, false } })
    {
        const auto image = picture (60, 60, juce::Colours::white, [&c] (juce::Graphics& g)
        {
            g.setColour (juce::Colour::greyLevel (0.5f));
            g.fillRect (20, 20, c.w, c.h);
        });

        // A one-pixel picture serves as a marker. Comparing juce::Image objects asks whether they
        // share the same pixel data, so equality below proves that the outputs were not replaced,
        // not merely that they look alike.
        const juce::Image before (juce::Image::RGB, 1, 1, true);
        auto cut = before, engrave = before;
        EXPECT_EQ (splitShapeImage (image, cut, engrave, 64, 192), c.split) << c.w << "x" << c.h;

        if (! c.split)
        {
            EXPECT_EQ (cut, before);
            EXPECT_EQ (engrave, before);
        }
    }
}

TEST (VeltraShapeImport, ShapeBitmapsAreTracedBySplitInvertOrSilhouette)
{
    // Black disc with a flat grey square inside, on white: split, so the square is engraved.
    const auto onWhite = picture (200, 200, juce::Colours::white, [] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::black);
        g.fillEllipse (20.0f, 20.0f, 160.0f, 160.0f);
        g.setColour (juce::Colour::greyLevel (0.5f));
        g.fillRect (80, 80, 40, 40);
    });

    // The same in light colours on a black opaque ground: traced inverted, never split.
    const auto onBlack = picture (200, 200, juce::Colours::black, [] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::white);
        g.fillEllipse (20.0f, 20.0f, 160.0f, 160.0f);
        g.setColour (juce::Colour::greyLevel (0.5f));
        g.fillRect (80, 80, 40, 40);
    });

    // A red ellipse on transparency: its silhouette is traced.
    const auto onNothing = picture (200, 200, juce::Colours::transparentBlack, [] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::red);
        g.fillEllipse (0.0f, 50.0f, 200.0f, 100.0f);
    });

    // The aspect is the width to height ratio of the traced shape, not of the picture: the disc is
    // 160 x 160 and the ellipse 200 x 100, both drawn in a 200 x 200 picture.
    struct Case { const char* what; juce::Image image; bool engraved; float aspect; };
    const Case cases[] = {
        { "white ground",       onWhite,   true,  1.0f },
        { "black ground",       onBlack,   false, 1.0f },
        { "transparent ground", onNothing, false, 2.0f },
    };

    for (const auto& c : cases)
    {
        // A real copy is needed. Plain assignment would share the pixels, and any change made by
        // the trace would then appear in both and go unnoticed.
        const auto original = c.image.createCopy();
        auto item = shapeItem();
        juce::String error;

        ASSERT_TRUE (traceShapeImage (item, c.image, "Essentials/test", 300.0, 300.0, error, {})) << c.what << ": " << error;
        EXPECT_EQ (item.engrave.isEmpty(), ! c.engraved) << c.what;
        EXPECT_EQ (item.shape, VeltraDesignItemGeometry::importedShape);
        EXPECT_EQ (item.shapeAsset, "Essentials/test");
        EXPECT_FALSE (item.outline.isEmpty()) << c.what;
        EXPECT_NEAR (item.placement.scale.x / item.placement.scale.y, c.aspect, 0.05f) << c.what;
        // The longer side takes 0.3 of the sheet whatever the shape, and the other follows from
        // the aspect. On the 300 mm sheet the ellipse is therefore about 90 by 45 mm.
        EXPECT_NEAR (juce::jmax (item.placement.scale.x, item.placement.scale.y), 0.3f, 0.001f) << c.what;

        // The caller's picture is untouched.
        for (int y = 0; y < 200; y += 7)
            for (int x = 0; x < 200; x += 7)
                ASSERT_EQ (c.image.getPixelAt (x, y), original.getPixelAt (x, y)) << c.what;
    }
}

TEST (VeltraShapeImport, ShapeBitmapFailures)
{
    const auto blank = picture (50, 50, juce::Colours::white, [] (juce::Graphics&) {});
    const auto disc = picture (50, 50, juce::Colours::white, [] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::black);
        g.fillEllipse (5.0f, 5.0f, 40.0f, 40.0f);
    });

    // The trace's own message is passed on.
    const auto traceMessage = VeltraVectorizer::trace (blank, shapeTraceSettings(), [] { return false; }, nullptr).error;
    // An empty message would let the first case below pass even if the import failed without
    // saying why.
    ASSERT_TRUE (traceMessage.isNotEmpty());

    struct Case { const char* what; juce::Image image; double sheetW; CancelCallback cancel; juce::String error; };
    // The disc can be traced, so the second and third cases fail for their own reasons: a sheet
    // width of zero and a cancel. The second shows that a good trace alone is not enough for the
    // item to be changed.
    const Case cases[] = {
        { "nothing to trace", blank,         300.0, {},                  traceMessage },
        { "no size to take",  disc,          0.0,   {},                  "This shape has no visible outline." },
        { "cancelled",        disc,          300.0, [] { return true; }, "Cancelled" },
        { "no picture",       juce::Image(), 300.0, {},                  "This shape could not be loaded." },
    };

    for (const auto& c : cases)
    {
        auto item = shapeItem();
        // The whole item is compared afterwards, so a failed trace may not leave behind a new
        // name, shape or scale either.
        const auto before = item;
        juce::String error;
        EXPECT_FALSE (traceShapeImage (item, c.image, "x", c.sheetW, 300.0, error, c.cancel)) << c.what;
        EXPECT_EQ (error, c.error) << c.what;
        EXPECT_TRUE (item == before) << c.what;
    }
}

//==============================================================================
TEST (VeltraShapeImport, ShapeAssetsOfThePackLoadIntoItems)
{
    // Names work with or without a group in front, and the item keeps the name just as it was
    // asked for.
    for (const auto* name : { "circle", "Essentials/circle", "Essentials/star", "heart" })
    {
        auto item = shapeItem();
        juce::String error;
        ASSERT_TRUE (loadShapeAsset (item, name, 297.0, 210.0, error, {})) << name << ": " << error;
        EXPECT_EQ (item.shape, VeltraDesignItemGeometry::importedShape);
        EXPECT_EQ (item.shapeAsset, name);
        expectUnitBox (item.outline, name);
        // The outline has been stretched to the unit box, where a full circle covers about 0.785.
        // A quarter is a loose lower bound that still catches an outline reduced to slivers.
        EXPECT_GT (area (item.outline), 0.25) << name;
    }

    // A circle stays round on a sheet that is not square: the longer side in millimetres is kept.
    auto item = shapeItem();
    // The scale is a share of the sheet, so it has to be multiplied by the sheet side to compare
    // lengths. If the longer side were 90 mm, a round circle would need 90 / 297 = 0.303 across
    // and 90 / 210 = 0.429 down: unequal scales, equal millimetres.
    const auto longerMM = juce::jmax (item.placement.scale.x * 297.0f, item.placement.scale.y * 210.0f);
    juce::String error;
    ASSERT_TRUE (loadShapeAsset (item, "circle", 297.0, 210.0, error, {}));
    EXPECT_NEAR (item.placement.scale.x * 297.0f, longerMM, 0.01f);
    EXPECT_NEAR (item.placement.scale.y * 210.0f, longerMM, 0.01f);
}

TEST (VeltraShapeImport, MissingShapeAssetsAreReported)
{
    // The block starts with old content to show that a failed read empties it. Otherwise a caller
    // could take the bytes of an earlier shape for the missing one.
    juce::MemoryBlock bytes ("left over", 9);
    EXPECT_FALSE (readShapeAsset ("no_such_shape", bytes));
    EXPECT_EQ (bytes.getSize(), 0u);
    EXPECT_TRUE (readShapeAsset ("square", bytes));
    EXPECT_TRUE (isSvgData (bytes));

    // Groups that are no stamp category are never read, even when the item exists.
    for (const auto* name : { "no_such_shape", "Essentials/no_such_shape", "WoodTextures/white_oak_t", "Animals/cat",
                              "essentials/circle", "/circle", "" })
    {
        // Group names are matched by case: "essentials/circle" fails although "Essentials/circle"
        // loads. An empty group before the slash is refused as well, while plain "circle" is a
        // valid name.
        auto item = shapeItem();
        const auto before = item;
        juce::String error;
        EXPECT_FALSE (loadShapeAsset (item, name, 297.0, 210.0, error, {})) << name;
        EXPECT_EQ (error, "This shape could not be loaded.") << name;
        EXPECT_TRUE (item == before) << name;
    }
}

TEST (VeltraShapeImport, ABuiltInSvgWithoutOutlineIsReported)
{
    auto item = shapeItem();
    const auto before = item;
    juce::String error;

    // The outline is there, but a sheet without size gives the item nothing to take.
    EXPECT_FALSE (loadSvgShapeAsset (item, svg (rect ("")), "x", 0.0, 210.0, error, {}));
    EXPECT_EQ (error, "This SVG has no visible outline.");
    EXPECT_TRUE (item == before);

    // The reason found while reading the SVG is passed on unchanged, so it differs from the
    // message above for an outline that cannot be placed.
    EXPECT_FALSE (loadSvgShapeAsset (item, svg (rect ("fill=\"none\"")), "x", 297.0, 210.0, error, {}));
    EXPECT_EQ (error, noVisiblePaths);
}

TEST (VeltraShapeImport, TheTraceSettingsOfShapeBitmaps)
{
    const auto s = shapeTraceSettings();
    // The values are compared as one list, so a failure prints the full set next to the expected
    // one. The order of the numbers is the order of the fields on this line.
    EXPECT_EQ (std::vector<int> ({ s.mode, s.colors, s.threshold, s.detail, s.speckles, s.smoothing, s.simplification, s.regionSimplification }),
               std::vector<int> ({ 2, 5, 128, 1024, 2, 50, 10, 50 }));
    EXPECT_FALSE (s.removeLightest || s.invert || s.shapeCleanup);
}

// An asset name stands for a file only if it starts with the "User Shapes/" part and the file it
// leads to, links followed, lies inside the library. Whatever is refused comes back as an empty
// juce::File.
TEST (VeltraUserShapeAssets, ResolveOnlyToFilesInsideTheLibrary)
{
    const auto home = VeltraTest::freshFolder ("UserShapeAssets");
    const auto library = home.getChildFile ("User Shapes");
    library.getChildFile ("Animals").createDirectory();
    library.getChildFile ("Animals/cat.svg").replaceWithText ("<svg/>");
    home.getChildFile ("secret.svg").replaceWithText ("<svg/>");
    // The link is created inside the library and points to the file outside it. The next line does
    // the same with the whole parent folder, so up/secret.svg names a file that does exist.
    home.getChildFile ("secret.svg").createSymbolicLink (library.getChildFile ("out.svg"), true);
    home.createSymbolicLink (library.getChildFile ("up"), true);

    struct Case { juce::String name; bool found; };
    // A ".." is refused even where the path would end inside the library again, as in the second
    // row. The row with a full path matters because getChildFile returns an absolute path as it
    // stands, without putting the folder in front.
    const Case cases[] {
        { "User Shapes/Animals/cat.svg", true },
        { "User Shapes/Animals/../Animals/cat.svg", false },
        { "User Shapes/../secret.svg", false },
        { "User Shapes/" + home.getChildFile ("secret.svg").getFullPathName(), false },
        { "User Shapes/out.svg", false },           // a link that leads out
        { "User Shapes/up/secret.svg", false },     // a folder link that leads out
        { "User Shapes/Animals/dog.svg", false },
        { "User Shapes/", false },
        { "Animals/cat.svg", false },
    };

    for (const auto& c : cases)
    {
        const auto file = VeltraUserShapes::resolveAssetName (c.name, library);
        EXPECT_EQ (file != juce::File(), c.found) << c.name;
        if (c.found)
            EXPECT_EQ (file, library.getChildFile ("Animals/cat.svg"));
    }
}

TEST (VeltraUserShapeAssets, AProjectsUserShapeLoadsFromTheLibraryBesideTheSettings)
{
    // This is the folder the import itself looks in, not one made for the test. Hence the Signs
    // folder is created here and removed again in the last line.
    const auto library = VeltraUserShapes::libraryFolder();
    library.getChildFile ("Signs").createDirectory();
    library.getChildFile ("Signs/arrow.svg")
        .replaceWithText ("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 50\"><path d=\"M0 20 H70 V0 L100 25 L70 50 V30 H0 Z\"/></svg>");

    juce::MemoryBlock bytes;
    EXPECT_TRUE (VeltraShapeImport::readShapeAsset ("User Shapes/Signs/arrow.svg", bytes));
    // The two steps up leave Signs and then the library, ending beside it where the settings lie.
    EXPECT_FALSE (VeltraShapeImport::readShapeAsset ("User Shapes/Signs/../../settings.xml", bytes));

    // A default item is enough here: loading does not need one prepared by makeItem.
    VeltraDesignItem item;
    juce::String error;
    EXPECT_TRUE (VeltraShapeImport::loadShapeAsset (item, "User Shapes/Signs/arrow.svg", 40.0, 20.0, error, {})) << error;
    EXPECT_FALSE (item.outline.isEmpty());

    // The checks above are all EXPECT and not ASSERT, so a failed one does not return early and
    // this clean-up still runs.
    library.getChildFile ("Signs").deleteRecursively();
}

namespace
{
    juce::String fuzzFoundSvg (const char* name)
    {
        // Read as the import reads a user's file: the stored inputs hold bytes that are not UTF-8.
        juce::MemoryBlock bytes;
        // The folder comes from a macro that the build has to define. A file that cannot be read
        // leaves the block empty, and the text is then empty too.
        juce::File (VELTRA_TEST_DATA_DIR).getChildFile ("fuzz/design_layer_svg").getChildFile (name).loadFileAsData (bytes);
        return stringFromUntrustedUtf8 (bytes.getData(), bytes.getSize());
    }
}

TEST (VeltraShapeImport, AnOutlineAskingForTooMuchPolygonWorkIsRefusedInWords)
{
    // 176 KB, one path: a star of 12,919 lines, each crossing thousands of others. The
    // polygon engine, once started, took minutes and could not be stopped.
    const auto text = fuzzFoundSvg ("one-path-star-of-crossing-lines.svg");
    // Makes sure that the real file was loaded. A missing or shortened one would also fail to
    // import, but for a different reason.
    ASSERT_GT (text.length(), 170000);

    // Atomic, so the count holds whichever thread puts the question. The callback answers no every
    // time, which rules out a cancel as the cause of the failure.
    std::atomic<int> asked { 0 };
    const CancelCallback counting = [&asked] { ++asked; return false; };
    const auto started = juce::Time::getMillisecondCounterHiRes();

    juce::Path outline, engrave;
    juce::String error;
    EXPECT_FALSE (svgToOutlineAndEngrave (text, outline, engrave, error, counting));
    EXPECT_EQ (error, "This SVG is too complex to import: its outline has too many points or crossing lines.");
    EXPECT_TRUE (outline.isEmpty());
    EXPECT_GE (asked.load(), 2) << "asked before the read and before the path";

    // Refused by counting, not by running out of time: a backstop for a loaded machine only.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 60000.0);
}

// The pieces are 4 x 4 squares on a 20 x 20 grid with a step of 5, so one unit stays free between
// neighbours and together they fill the 100 x 100 viewBox.
TEST (VeltraShapeImport, CancelIsHonouredBetweenThePiecesOfALongImport)
{
    // Many pieces within the bound; the cancel answers yes from its fifth question on.
    std::string body;
    for (int i = 0; i < 400; ++i)
        body += rect ("", i % 20 * 5, i / 20 * 5, 4, 4);

    for (const int yesFrom : { 1, 2, 5, 50 })
    {
        int asked = 0;
        // Counts the questions and says yes from number yesFrom on, so a value of 1 cancels at the
        // very first one.
        const CancelCallback cancel = [&] { return ++asked >= yesFrom; };
        juce::Path outline;
        juce::String error;
        EXPECT_FALSE (svgToOutline (svg (body), outline, error, cancel)) << yesFrom;
        EXPECT_EQ (error, "Cancelled") << yesFrom;
        // Equality checks two things: the import asks at least that often, which for 50 means it
        // keeps asking while it works through the pieces, and it does not ask again once told to
        // stop.
        EXPECT_EQ (asked, yesFrom) << "stopped at the first yes";
    }

    juce::Path outline;
    juce::String error;
    // The same drawing imports when nothing cancels it, so the failures above are due to the
    // callback alone.
    EXPECT_TRUE (svgToOutline (svg (body), outline, error, {})) << error;
}

namespace
{
    /** A drawing of many paths that the import's bound lets through one by one: strips one
        unit wide, half leaning each way, every one crossing every strip of the other lean,
        and stars of long crossing lines, side by side. */
    juce::String crossingDesign (int stripsEachWay, int stars, int starPoints)
    {
        juce::String body;

        for (int i = 0; i < stripsEachWay; ++i)
        {
            // A step of 2 for strips 1 wide leaves gaps of 1, so strips of the same lean do not
            // touch. The two leans start 1000 apart at the top and swap sides on the way down. Up
            // to 500 strips each way, every strip therefore crosses every strip of the other lean,
            // and each such pair meets in 4 points, two long edges against two.
            const auto x = 2 * i;
            body << "<polygon points=\"" << x << ",0 " << x + 1 << ",0 " << x + 1001 << ",1000 " << x + 1000 << ",1000\"/>"
                 << "<polygon points=\"" << x + 1000 << ",0 " << x + 1001 << ",0 " << x + 1 << ",1000 " << x << ",1000\"/>";
        }

        for (int s = 0; s < stars; ++s)
        {
            body << "<polygon points=\"";
            for (int i = 0; i < starPoints; ++i)
            {
                // Each step goes almost half way round, so every line passes close to the centre
                // and crosses nearly all the others. starPoints has to be odd: with 551 the step
                // is 275, which shares no factor with 551, so each point is visited once. An even
                // count would only jump between two points. The star crosses itself 551 x 274 =
                // 150,974 times.
                const auto angle = juce::MathConstants<double>::twoPi * ((i * (starPoints / 2)) % starPoints) / starPoints;
                // The centres are 1000 apart and the radius is 490, so neighbouring stars stay 20
                // units apart. The first begins at x = 2010, to the right of strips that end at
                // 1799 for 400 each way. Six stars fit into the 8000-wide viewBox.
                body << juce::String (2500.0 + 1000.0 * s + 490.0 * std::cos (angle), 3) << ","
                     << juce::String (500.0 + 490.0 * std::sin (angle), 3) << " ";
            }
            body << "\"/>";
        }

        return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 8000 1000\">" + body + "</svg>";
    }
}

TEST (VeltraShapeImport, AFileOfPathsEachWithinTheBoundIsBoundedAsAWhole)
{
    const juce::String tooComplex = "This SVG is too complex to import: its outline has too many points or crossing lines.";

    // 400 strips each way cross 640,000 times; a star of 551 points crosses itself about
    // 150,000 times, four of them 600,000: each path alone is far within the bound.
    struct Case { const char* what; juce::String text; bool imports; };
    // The strip figure is 400 x 400 pairs x 4 crossings = 640,000. The last row has 100 x 100 x 4
    // = 40,000 from its strips and about 151,000 from its star, some 191,000 in all, and has to
    // pass.
    const Case cases[] = {
        { "strips crossing each other",     crossingDesign (400, 0, 551), false },
        { "stars side by side",             crossingDesign (0, 4, 551),   false },
        { "fewer strips and one star",      crossingDesign (100, 1, 551), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto lists = collect (c.text);
        // Collecting succeeds even for the drawings that are refused further down, so the refusal
        // comes from the later step that joins the paths.
        ASSERT_TRUE (lists.ok) << lists.error;
        // Establishes what the test rests on: each path, estimated alone against the import's own
        // limits, fits. A refusal below can then only come from the paths taken together.
        for (const auto& path : lists.all)
            ASSERT_EQ (VeltraPolygonWork::estimate (VeltraSheetGeometry::toPolygons (path), importWork, {}),
                       VeltraPolygonWork::Outcome::fits);

        juce::Path outline, engrave;
        juce::String error;
        EXPECT_EQ (svgToOutlineAndEngrave (c.text, outline, engrave, error, {}), c.imports) << error;
        EXPECT_EQ (error, c.imports ? juce::String() : tooComplex);
        EXPECT_EQ (outline.isEmpty(), ! c.imports);

        // However far it has got, the first yes stops it with nothing imported.
        for (const int yesFrom : { 1, 2, 10, 500 })
        {
            int asked = 0;
            const CancelCallback cancel = [&] { return ++asked >= yesFrom; };
            juce::Path cancelledOutline, cancelledEngrave;
            juce::String cancelledError;
            const bool imported = svgToOutlineAndEngrave (c.text, cancelledOutline, cancelledEngrave, cancelledError, cancel);

            // An import may finish or be refused before it has asked yesFrom times. The cancel
            // then had no part in it, and the result must be the same as without one.
            if (asked >= yesFrom)
            {
                EXPECT_FALSE (imported) << yesFrom;
                EXPECT_EQ (cancelledError, "Cancelled") << yesFrom;
                EXPECT_EQ (asked, yesFrom) << "asked again after a yes";
                EXPECT_TRUE (cancelledOutline.isEmpty()) << yesFrom;
            }
            else
            {
                EXPECT_EQ (imported, c.imports) << yesFrom;
            }
        }
    }
}

TEST (VeltraShapeImport, TheFilesTheFuzzerFoundEndInAnOutlineOrAMessage)
{
    for (const auto* name : { "one-path-star-of-crossing-lines.svg", "small-file-of-huge-curves.svg",
                              "huge-curves-after-a-damaged-attribute-name.svg",
                              "huge-curves-with-damaged-names-inside-the-path.svg" })
    {
        juce::Path outline, engrave;
        juce::String error;
        const bool imported = stampSvgToOutline (fuzzFoundSvg (name), outline, engrave, error, {});
        // The two have to be opposites: success leaves the error empty and failure gives a
        // message. Which of them happens is left open here, so a change of the limits does not
        // break this test.
        EXPECT_NE (imported, error.isNotEmpty()) << name << ": " << error;
    }
}

TEST (VeltraShapeImport, HugeCurvesInATinyViewBoxImportWithinAFewThousandPoints)
{
    // Curves reaching a million units out were flattened in steps finer than a float
    // can tell apart: tens of thousands of coincident points that the polygon engine
    // joined one by one, for seconds. Flattened relative to their size they take a few
    // thousand points, and the whole drawing still comes out.
    VeltraPolygonWork::Limits fiveThousandPoints;
    // Only the point limit is tightened; the other limits keep their default values.
    fiveThousandPoints.points = 5000;

    for (const auto* name : { "small-file-of-huge-curves.svg", "huge-curves-after-a-damaged-attribute-name.svg",
                              "huge-curves-with-damaged-names-inside-the-path.svg" })
    {
        const auto lists = collect (fuzzFoundSvg (name));
        ASSERT_TRUE (lists.ok) << name << ": " << lists.error;
        ASSERT_EQ (lists.all.size(), 1u) << name;

        juce::Path united;
        // If the union is given up, united stays empty, and the area comparison further down then
        // fails as well.
        EXPECT_NO_THROW (united = VeltraSheetGeometry::unite (lists.all, {}, fiveThousandPoints, "refused")) << name;

        juce::Path outline, engrave;
        juce::String error;
        ASSERT_TRUE (stampSvgToOutline (fuzzFoundSvg (name), outline, engrave, error, {})) << name << ": " << error;

        // The import's outline is that bounded union: the curves' enclosed area, inside the
        // reach of their control points.
        EXPECT_GT (area (outline), 0.0) << name;
        // The tolerance is a share of the area because these curves reach very far out, and a
        // fixed number of square units would be meaningless at that size.
        EXPECT_NEAR (area (outline), area (united), area (united) * 1.0e-6) << name;
        EXPECT_TRUE (lists.all.front().getBounds().expanded (1.0f).contains (outline.getBounds())) << name;
    }
}

namespace
{
    /** A drawing of many small pieces, as a design of several thousand paths is: circles,
        rounded tabs and curved leaves on a 1,000-unit sheet, every coordinate times scale. */
    juce::String manyPathDesign (int count, int scale)
    {
        // The seed is fixed, so every run draws the same pieces. Two calls with different scales
        // also draw the same random numbers in the same order, and the magnification test relies
        // on this.
        juce::Random random (84);
        juce::String body;

        for (int i = 0; i < count; ++i)
        {
            // Positions run from 20 to 979 before scaling. The widest piece reaches 18 to the
            // right, to 997 at most, so everything stays on the 1,000-unit sheet. The scale
            // multiplies whole numbers, so no rounding comes between the two sizes.
            const auto x = (20 + random.nextInt (960)) * scale, y = (20 + random.nextInt (960)) * scale;
            const auto s = scale;

            // The three kinds take turns, so a count of 3,000 gives 1,000 of each.
            switch (i % 3)
            {
                case 0:  body << "<circle cx=\"" << x << "\" cy=\"" << y << "\" r=\"" << 7 * s << "\"/>"; break;
                case 1:  body << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << 16 * s << "\" height=\"" << 9 * s
                              << "\" rx=\"" << 3 * s << "\"/>"; break;
                // A leaf made of two curves: the first runs 18 units to the right and bulges
                // upwards, the second runs back below it. The offsets are relative and need the
                // scale just as the start point does.
                default: body << "<path d=\"M" << x << "," << y << " c" << 6 * s << "," << -9 * s << " " << 14 * s << ","
                              << -9 * s << " " << 18 * s << ",0 c" << -4 * s << "," << 9 * s << " " << -12 * s << "," << 9 * s
                              << " " << -18 * s << ",0z\"/>"; break;
            }
        }

        return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + juce::String (1000 * scale) + " "
                + juce::String (1000 * scale) + "\">" + body + "</svg>";
    }
}

TEST (VeltraShapeImport, ADesignOfThousandsOfPathsImports)
{
    // 3,000 pieces spread over the sheet: within the points limit, and its sweep, about
    // 9 million edges, within the sweep's.
    juce::Path outline;
    juce::String error;
    ASSERT_TRUE (svgToOutline (manyPathDesign (3000, 1), outline, error, {})) << error;
    // A loose lower bound against lost pieces: the 1,000 circles of radius 7 alone add up to about
    // 154,000 before overlaps.
    EXPECT_GT (area (outline), 100000.0);
    EXPECT_TRUE (juce::Rectangle<float> (0.0f, 0.0f, 1000.0f, 1000.0f).contains (outline.getBounds()));
}

TEST (VeltraShapeImport, ADesignInSmallerUnitsImportsAsTheSameDesignMagnified)
{
    // As drawing programs that count in micrometres write it: 400 times the numbers, and
    // flattened 400 times coarser, the outline is the small one magnified, not a coarser copy.
    juce::Path outlines[2];
    // The first design is the reference, the second the same one with every number times 400.
    const int scales[] = { 1, 400 };

    for (int i = 0; i < 2; ++i)
    {
        juce::String error;
        ASSERT_TRUE (svgToOutline (manyPathDesign (300, scales[i]), outlines[i], error, {})) << scales[i] << ": " << error;
    }

    // The extent is compared after dividing by 400, and in units of the small design the two may
    // differ by no more than 0.05.
    const auto small = outlines[0].getBounds(), large = outlines[1].getBounds();
    EXPECT_NEAR (large.getWidth() / 400.0f, small.getWidth(), 0.05f);
    EXPECT_NEAR (large.getHeight() / 400.0f, small.getHeight(), 0.05f);
    // Shows that there is a sizeable drawing to compare, because the relative check that follows
    // says little about two nearly empty outlines.
    EXPECT_GT (area (outlines[0]), 10000.0);
    // Areas grow with the square of the scale, hence the division by 400 x 400 = 160,000. They
    // have to agree within a thousandth, which a coarser flattening of the large design would
    // miss.
    EXPECT_NEAR (area (outlines[1]) / (400.0 * 400.0), area (outlines[0]), area (outlines[0]) * 1.0e-3);
}
