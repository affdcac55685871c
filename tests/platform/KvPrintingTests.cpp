/*
 * Checks printing in three stages: placing a picture on a page, writing that page as a PDF, and
 * building the lp command for a printer chosen from the spooler's lists. Placement, list parsing
 * and the command are checked as plain values. PDFs are written to a fresh folder and read back as
 * bytes, and the one call that sends a file expects to be turned down.
 */
#include "platform/KvPrinting.h"

#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>

TEST (KvPrinting, ThePageTurnsWithThePictureAndIsFilledWithoutMargins)
{
    struct Case { int width, height; bool landscape; };
    // A square picture counts as portrait: 500x500 expects no landscape page.
    const Case cases[] = { { 1754, 1240, true }, { 1240, 1754, false }, { 500, 500, false }, { 3000, 100, true } };
    for (const auto& c : cases)
    {
        const auto page = KvPrinting::placeOnPage (c.width, c.height);
        EXPECT_EQ (page.pageWidth > page.pageHeight, c.landscape) << c.width << "x" << c.height;
        // One pair of edges touches the page, the picture is centred and keeps its aspect.
        const bool fillsAcross = std::abs (page.width - page.pageWidth) < 1e-9;
        const bool fillsDown = std::abs (page.height - page.pageHeight) < 1e-9;
        EXPECT_TRUE (fillsAcross || fillsDown);
        EXPECT_NEAR (page.x * 2 + page.width, page.pageWidth, 1e-9);
        EXPECT_NEAR (page.y * 2 + page.height, page.pageHeight, 1e-9);
        // The cast keeps this from being an integer division, where 1754 / 1240 would give 1.
        EXPECT_NEAR (page.width / page.height, (double) c.width / c.height, 1e-9);
    }
}

TEST (KvPrinting, WritesAOnePagePdfOfTheRightOrientation)
{
    const auto folder = VeltraTest::freshFolder ("print");
    // The third number of the MediaBox is the page width, so the 60x40 picture expects the longer
    // side there and the 40x60 one the shorter.
    for (auto [width, height, box] : { std::tuple<int, int, const char*> { 60, 40, "0 0 841.889" },
                                       std::tuple<int, int, const char*> { 40, 60, "0 0 595.275" } })
    {
        KvImageRgbaBytes picture (width, height);
        picture.fill (0xff0000ffu);
        const auto pdf = folder.getChildFile ("page.pdf");
        ASSERT_TRUE (KvPrinting::writePdf (picture, pdf));
        juce::MemoryBlock bytes;
        ASSERT_TRUE (pdf.loadFileAsData (bytes));
        // The length is passed because PDF data may hold zero bytes, which would otherwise end the
        // string early.
        const std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());
        EXPECT_EQ (text.rfind ("%PDF", 0), 0u);
        EXPECT_NE (text.find ("/MediaBox [ " + std::string (box)), std::string::npos);
        EXPECT_NE (text.find ("/Count 1"), std::string::npos);
    }
    KvImageRgbaBytes empty;
    EXPECT_FALSE (KvPrinting::writePdf (empty, folder.getChildFile ("none.pdf")));
}

TEST (KvPrinting, PrintersComeFromTheSpoolersListsAndNamesNeverBecomeOptions)
{
    // The blank line and the name with a space are both dropped.
    const auto printers = KvPrinting::parsePrinters ("Office_Laser\nPhoto\n\nbad name\n", "system default destination: Photo\n");
    EXPECT_EQ (printers.names.joinIntoString (","), "Office_Laser,Photo");
    EXPECT_EQ (printers.defaultName, "Photo");
    EXPECT_EQ (KvPrinting::parsePrinters ("A\n", "no system default destination\n").defaultName, "");
    // A default that is not among the listed printers is ignored.
    EXPECT_EQ (KvPrinting::parsePrinters ("A\n", "system default destination: Gone\n").defaultName, "");

    const auto command = KvPrinting::printCommand (juce::File ("/tmp/-x.pdf"), "Photo");
    EXPECT_EQ (command.joinIntoString ("|"), "lp|-d|Photo|--|/tmp/-x.pdf");
    // A name with a leading dash would read as an option to lp, so the call answers with a message
    // instead.
    EXPECT_EQ (KvPrinting::sendToPrinter (juce::File ("/tmp/x.pdf"), "-oevil"), "Choose a printer.");
}
