#pragma once

#include "foundation/KvImageRgbaBytes.h"

#include <juce_core/juce_core.h>

/** Printing through the system's print service: the picture becomes a one-page PDF,
    which the print spooler's client sends to the chosen printer. */
namespace KvPrinting
{
    /** Where a picture lies on its page, in points: the page turns with the picture's
        aspect, and the picture fills it edge to edge, centred. */
    struct PagePlacement
    {
        double pageWidth = 0.0, pageHeight = 0.0;
        double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
    };

    PagePlacement placeOnPage (int pictureWidth, int pictureHeight);

    /** Writes the picture as a one-page PDF; false when it cannot. */
    bool writePdf (const KvImageRgbaBytes& image, const juce::File& pdf);

    struct Printers
    {
        juce::StringArray names;
        juce::String defaultName;   // empty when none is set
    };

    /** Parses the spooler's list of destinations ("lpstat -e") and its default ("lpstat -d"). */
    Printers parsePrinters (const juce::String& destinations, const juce::String& defaultLine);

    /** The printers the spooler knows; none when it cannot be asked. */
    Printers listPrinters();

    /** Sends a PDF to a printer; empty on success, otherwise the reason. */
    juce::String sendToPrinter (const juce::File& pdf, const juce::String& printer);

    /** The spooler commands, as argument lists: never through a shell. */
    juce::StringArray printCommand (const juce::File& pdf, const juce::String& printer);
}
