/*
 * Turns a picture into a one-page A4 PDF with Cairo and hands it to the spooler through the
 * command-line tools lpstat and lp. writePdf takes its geometry from placeOnPage and replaces its
 * target only after the whole document has been written. sendToPrinter works on a PDF file, so
 * that file has to exist first. Calls to lpstat and lp go through run, which gives back checked
 * text and a success flag.
 */
#include "platform/KvPrinting.h"

#include "foundation/KvTextDecoding.h"

#include <cairo.h>
#include <cairo-pdf.h>

namespace KvPrinting
{
namespace
{
    // A4 in points.
    constexpr double shortSide = 595.2756;
    constexpr double longSide = 841.8898;

    // The spooler answers at once; a hung one must not hang the application.
    constexpr int commandTimeoutMs = 10000;

    juce::String run (const juce::StringArray& arguments, bool& ok)
    {
        juce::ChildProcess process;
        ok = false;
        if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
            return {};
        // The spooler's bytes are outside text: they become a string only once checked.
        juce::MemoryOutputStream bytes;
        char buffer[4096];

        // Draining the output before waiting keeps the child from blocking on a full pipe. Error
        // output is read too, which is how sendToPrinter gets the spooler's reason.
        for (int got; (got = process.readProcessOutput (buffer, (int) sizeof (buffer))) > 0;)
            bytes.write (buffer, (size_t) got);

        ok = process.waitForProcessToFinish (commandTimeoutMs) && process.getExitCode() == 0;
        return stringFromUntrustedUtf8 (bytes.getData(), bytes.getDataSize());
    }
}

PagePlacement placeOnPage (int pictureWidth, int pictureHeight)
{
    PagePlacement page;
    // A square picture counts as portrait.
    const bool landscape = pictureWidth > pictureHeight;
    page.pageWidth = landscape ? longSide : shortSide;
    page.pageHeight = landscape ? shortSide : longSide;
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return page;

    // The smaller ratio keeps the whole picture on the page. A 2000 by 1000 picture gives min
    // (841.89 / 2000, 595.28 / 1000) = 0.421, so it measures 841.89 by 420.94 points, at x = 0 and
    // y = 87.17.
    const auto scale = std::min (page.pageWidth / pictureWidth, page.pageHeight / pictureHeight);
    page.width = pictureWidth * scale;
    page.height = pictureHeight * scale;
    page.x = (page.pageWidth - page.width) / 2.0;
    page.y = (page.pageHeight - page.height) / 2.0;
    return page;
}

bool writePdf (const KvImageRgbaBytes& image, const juce::File& pdf)
{
    const auto width = image.getWidth(), height = image.getHeight();
    if (width <= 0 || height <= 0)
        return false;

    // Cairo wants premultiplied native-endian ARGB words.
    auto* picture = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status (picture) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy (picture);
        return false;
    }
    // Cairo needs a flush before its pixels are written directly and a mark_dirty after, or it may
    // draw stale content.
    cairo_surface_flush (picture);
    auto* data = cairo_image_surface_get_data (picture);
    const auto stride = cairo_image_surface_get_stride (picture);
    for (int y = 0; y < height; ++y)
    {
        const auto* source = image.rowPointer (y);
        // Cairo chooses the stride, which can be wider than width * 4.
        auto* target = reinterpret_cast<std::uint32_t*> (data + (size_t) y * (size_t) stride);
        for (int x = 0; x < width; ++x)
        {
            const std::uint32_t a = source[x * 4];
            // Adding 127 rounds to nearest: c = 200 with a = 128 gives 25727 / 255 = 100. The
            // source bytes lie in the order alpha, red, green, blue.
            auto premultiplied = [a] (std::uint32_t c) { return (c * a + 127) / 255; };
            target[x] = a << 24 | premultiplied (source[x * 4 + 1]) << 16
                               | premultiplied (source[x * 4 + 2]) << 8 | premultiplied (source[x * 4 + 3]);
        }
    }
    cairo_surface_mark_dirty (picture);

    const auto page = placeOnPage (width, height);
    juce::TemporaryFile temporary (pdf);
    auto* document = cairo_pdf_surface_create (temporary.getFile().getFullPathName().toRawUTF8(), page.pageWidth, page.pageHeight);
    auto* context = cairo_create (document);
    // The offset is in points, so it has to come before the scale that makes one unit a picture
    // pixel.
    cairo_translate (context, page.x, page.y);
    cairo_scale (context, page.width / width, page.height / height);
    cairo_set_source_surface (context, picture, 0, 0);
    cairo_paint (context);
    cairo_show_page (context);
    const bool drawn = cairo_status (context) == CAIRO_STATUS_SUCCESS;
    cairo_destroy (context);
    cairo_surface_finish (document);
    // Finishing writes the end of the PDF, so a full disk may show only in the status read here.
    const bool finished = drawn && cairo_surface_status (document) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy (document);
    cairo_surface_destroy (picture);
    return finished && temporary.overwriteTargetFileWithTemporary();
}

Printers parsePrinters (const juce::String& destinations, const juce::String& defaultLine)
{
    Printers printers;
    for (auto& line : juce::StringArray::fromLines (destinations))
    {
        const auto name = line.trim();
        // Names with blanks inside are dropped, which also discards message sentences.
        if (name.isNotEmpty() && ! name.containsAnyOf (" \t"))
            printers.names.addIfNotAlreadyThere (name);
    }
    const auto marker = juce::String ("system default destination:");
    const auto line = defaultLine.trim();
    if (line.startsWith (marker))
    {
        const auto name = line.fromFirstOccurrenceOf (marker, false, false).trim();
        // A default that is not among the listed names is left out, so defaultName is either empty
        // or an entry of names.
        if (printers.names.contains (name))
            printers.defaultName = name;
    }
    return printers;
}

Printers listPrinters()
{
    bool listed = false, defaulted = false;
    const auto destinations = run ({ "lpstat", "-e" }, listed);
    const auto defaultLine = run ({ "lpstat", "-d" }, defaulted);
    // A failed default query costs only the default, not the list.
    return listed ? parsePrinters (destinations, defaulted ? defaultLine : juce::String()) : Printers();
}

juce::StringArray printCommand (const juce::File& pdf, const juce::String& printer)
{
    // "--" ends the options, so neither name can pass for one.
    return { "lp", "-d", printer, "--", pdf.getFullPathName() };
}

juce::String sendToPrinter (const juce::File& pdf, const juce::String& printer)
{
    // The name stands before the "--" in the command, so a leading dash is refused here.
    if (printer.isEmpty() || printer.startsWithChar ('-'))
        return "Choose a printer.";
    bool sent = false;
    const auto output = run (printCommand (pdf, printer), sent);
    if (sent)
        return {};
    return "The picture could not be printed." + (output.trim().isEmpty() ? juce::String() : " " + output.trim());
}
}
