/*
 * Writes the plain text that tells a maker how to print, cut and build the exported piece.
 * craftInstructions writes the heading and picks one of four sections by style; each appends to
 * one Writer, which carries the text, the unit and the running step number, so the order of the
 * calls is the order on the page. Sizes, layers and the base are worked out afresh with the
 * helpers that made the cut files. The text is therefore right only while both sides pass those
 * helpers the same arguments and spell the file names alike.
 */
#include "export/VeltraCraftInstructions.h"

#include "design/layer/VeltraEffect.h"
#include "export/VeltraCraftExport.h"
#include "export/VeltraCraftSummary.h"
#include "export/VeltraDesignWalks.h"
#include "export/VeltraExportNames.h"
#include "export/VeltraExportPictures.h"
#include "export/VeltraExportText.h"
#include "export/VeltraLedBase.h"
#include "export/VeltraSvgExportOptions.h"
#include "export/VeltraSvgWriter.h"

namespace
{
    using Options = VeltraSvgExportOptions;
    using VeltraExportText::inches;

    const juce::String dq ("\"");
    // Held as juce::String so that + joins them with the "/" between; two plain character pointers
    // cannot be added.
    const juce::String svgFolder (VeltraExportNames::svgFolder);
    const juce::String singleLayers (VeltraExportNames::singleLayersFolder);

    struct Writer
    {
        VeltraExportText::Lines out;
        juce::String name;
        int unit = 0;
        // Handed to each step and not set back by a section, so the sublimation steps carry on
        // from the iron-on ones.
        int number = 1;

        // In the document's display unit, whereas inches() serves where the text needs inches
        // whatever that unit is.
        juce::String L (double mm) const                    { return lengthText (unit, mm); }
        juce::String quoted (const juce::String& s) const   { return dq + s + dq; }
        // Puts the export name in front of the suffix; inSvg takes the whole file name, so its
        // callers add the name themselves where there is one.
        juce::String own (const juce::String& suffix) const { return quoted (name + suffix); }
        juce::String inSvg (const juce::String& s) const    { return quoted (svgFolder + "/" + s); }

        void line (const juce::String& s = {})              { out.line (s); }
        void step (const juce::String& s)                   { out.step (number, s); }

        // Closes the list of files, with the empty line after it. papercut writes its own lines
        // instead, since its photo line says more.
        void previewAndPhoto()
        {
            line ("  " + own (" Preview.png") + " - the design as it looks; " + own (" Photo.jpg") + " - it as made.");
            line();
        }
    };

    void printAndCut (Writer& w, const VeltraExportStack& stack, const VeltraSvgExportOptions& o)
    {
        using namespace VeltraCraftSizes;
        // The same outline as in printCutFiles, so the size told here is that of the cut line,
        // border included, and not the document's.
        const auto bounds = printOutline (stack, o.borderMM).getBounds();
        const double pw = bounds.getWidth(), ph = bounds.getHeight();
        const double border = printBorder (o.borderMM);
        const bool hasBorder = border >= minimumBorder;
        // Must stay the same test as mirrorPrint in printCutFiles, or the text would promise a
        // mirrored print that was not made, or leave one out.
        const bool mirrored = o.style == Options::styleWindowCling && o.mirrorCling;
        // What is neither sticker nor magnet counts as a cling, here and under MATERIAL. A new
        // style sent to this function needs a case in both places.
        const juce::String kind = o.style == Options::styleSticker ? "sticker" : o.style == Options::styleMagnet ? "magnet" : "window cling";

        w.line ("IN THIS FOLDER");
        w.line ("  " + w.own (" Print.png") + " - the " + kind + " to print: " + w.L (pw) + " x " + w.L (ph) + " ("
                + inches (pw) + " x " + inches (ph) + ") at 300 DPI"
                + (hasBorder ? ", with a " + w.L (border) + " white border," : juce::String (","))
                + " transparent outside the cut line" + (mirrored ? ", mirrored" : "") + ".");
        w.line ("  " + w.inSvg (w.name + " Cut Line.svg") + " - the cut line alone, registered to the print (same size");
        w.line ("     and position), for cutters and lasers that cut from a separate path.");
        w.previewAndPhoto();

        w.line ("MATERIAL");
        if (o.style == Options::styleSticker)
        {
            w.line ("  Printable sticker vinyl or sticker paper for your printer (inkjet or laser, to match).");
            w.line ("  A clear laminate sheet over the print makes it waterproof and scratch resistant.");
        }
        else if (o.style == Options::styleMagnet)
        {
            w.line ("  Printable magnet sheet for your printer; thin sheet (about 0.3 mm / 12 mil) cuts on a");
            w.line ("  Cricut with the deep-point blade and the magnet setting, magnet side down on the mat.");
            w.line ("  Or print on sticker paper, stick it onto plain magnet sheet and cut the two together.");
        }
        else
        {
            w.line ("  Printable static cling (window cling) sheet for your printer. Clings hold by static, not glue,");
            w.line ("  so they peel off and stick again; clean the glass first.");
        }

        if (mirrored)
        {
            w.line ("  The print is mirrored: stick it printed side to the inside of the glass so it reads right");
            w.line ("  from outside.");
        }

        w.line();
        w.line ("CRICUT DESIGN SPACE (PRINT THEN CUT)");
        w.step ("Upload " + w.own (" Print.png") + ". Its background is already transparent: keep it as is and");
        w.line ("     save it as a Print Then Cut image.");
        w.step ("On the canvas set its width to " + inches (pw) + " (height " + inches (ph) + ") so it prints at size.");

        // The limit stands in the sentence as plain text, so it has to be changed along with the
        // two constants. The line is a note to the step above and takes no number.
        if (! fitsEitherWay (pw, ph, printThenCutWidth, printThenCutHeight))
            w.line ("     It is larger than the 6.75 x 9.25 in Print Then Cut allows: scale it down to fit.");

        w.step ("Make It: print with bleed on, load the printed sheet on the mat as shown, and let the");
        w.line ("     machine read the registration marks before it cuts.");
        w.line();
        w.line ("OTHER CUTTERS AND LASERS");
        w.line ("  Place " + w.own (" Print.png") + " and " + w.inSvg (w.name + " Cut Line.svg") + " at the same size and");
        // The juce::String at the front is needed: a literal and the conditional's character
        // pointer cannot be added.
        w.line (juce::String ("  position: the cut line follows the print's edge") + (hasBorder ? " round the white border" : "") + ".");
    }

    void papercut (Writer& w, const VeltraExportView& view, const VeltraExportStack& stack, int sheetCount)
    {
        const double W = stack.docWidth, H = stack.docHeight;
        // The arguments layerCutFiles uses for a papercut; others could list layers that differ
        // from the files.
        const auto layers = craftLayers (view, true, false, true);
        // A single sheet is pictured as one "Layer".
        const auto pieces = VeltraExportPictures::piecesFileName (w.name, sheetCount == 1 ? "Layer" : "Layers");

        w.line ("IN THIS FOLDER");
        w.line ("  " + w.inSvg (w.name + " Papercut.svg") + " - every layer in its preview color, registered.");
        w.line ("  " + w.inSvg (singleLayers) + " - one file per layer, on the same page.");
        w.line ("  " + w.own (" Photo.jpg") + " - the layers framed in a shadow box; " + w.quoted (pieces) + " -");
        w.line ("     the cut layers laid out; " + w.own (" Preview.png") + " - the design.");
        w.line();
        w.line ("PAPERCUT LAYERS");
        w.line ("Cut each layer from cardstock (65-110 lb / 175-300 gsm) in the color shown, bottom first:");
        // Appends straight to the text the Writer is filling, so the list lands between the lines
        // before and after it.
        craftLayerLines (w.out.text, layers, "cardstock");
        w.line ("Engraved areas are cut out of their layer, so the layer behind shows through.");

        auto size = "Size: " + w.L (W) + " x " + w.L (H) + " (" + inches (W) + " x " + inches (H) + ").";
        // With the tolerance, a sheet right at the mat's size, or a hair over through rounding, is
        // not called too large. One long side is enough to fail, and as the limit is square,
        // turning the sheet would not help.
        const double matLimit = VeltraCraftSizes::matCutSide + VeltraCraftSizes::sizeTolerance;
        if (W > matLimit || H > matLimit)
            size << " That is larger than a 12 x 12 in mat cuts: use a 12 x 24 in mat or\nscale the layers down together.";

        // An empty text means no frame size was found, and the remark is left out.
        if (const auto frame = shadowBoxFrameSize (W, H); frame.isNotEmpty())
            size << "\nIt fits a " << frame << " shadow box frame.";

        w.line (size);
        w.line();
        w.line ("BUILD IT");
        w.step ("Upload " + w.own (" Papercut.svg") + ", keep its size (" + inches (W) + " wide), and cut each");
        w.line ("     layer on the cardstock setting. Fine detail cuts cleanest with a fresh blade and slow speed.");
        w.step ("Lay layer 1 face up. Stick foam dots or foam tape (about 5 mm; stack two thin ones) on the back of layer 2,");
        w.line ("     on its border and behind larger shapes, then press it onto layer 1 lined up at the corners.");
        w.step ("Repeat up to layer " + juce::String ((int) layers.size()) + ", each layer on foam above the last.");
        w.step ("Mount it in the shadow box. For a lit papercut, put a battery LED strip round the inside of the");
        w.line ("     frame behind layer 2 and cut layer 1 from vellum or light cardstock.");
    }

    void ironOn (Writer& w, const VeltraExportView& view, const VeltraExportStack& stack, const VeltraSvgExportOptions& o)
    {
        const double W = stack.docWidth, H = stack.docHeight;
        // The knock-out choice reaches both the layers and the sentence below, so the text
        // describes the outlines as they were cut.
        const auto layers = craftLayers (view, true, o.knockOut, false);

        w.line ("IN THIS FOLDER");
        w.line ("  " + w.inSvg (w.name + " Iron-on Layers.svg") + " - every layer in its own color, mirrored and registered.");
        w.line ("  " + w.inSvg (singleLayers) + " - one file per layer, mirrored, on the same page.");
        // The document's size, not an outline's: the layer files use the same page, so both are
        // sized to one width.
        w.line ("  " + w.own (" Sublimation Print.png") + " - the whole design, mirrored, 300 DPI, " + w.L (W) + " x " + w.L (H)
                + " (" + inches (W) + " x " + inches (H) + ").");
        w.previewAndPhoto();
        w.line ("IRON-ON (HTV) AND INFUSIBLE INK SHEETS");
        if (o.knockOut)
        {
            w.line ("Layers bottom first, in their preview colors. Each is cut only where it shows past the layers above,");
            w.line ("so the pressed vinyl never stacks more than it must:");
        }
        else
        {
            w.line ("Layers bottom first, in their preview colors:");
        }

        craftLayerLines (w.out.text, layers, "color");
        w.line ("Engraved areas are cut out of their layer, so the layer or garment beneath shows through.");
        w.line();
        w.step ("Upload " + w.own (" Iron-on Layers.svg") + " (or a Single Layers file) and size it to " + inches (W) + " wide.");
        // layerCutFiles has mirrored the outlines and the sublimation print is always mirrored; a
        // second mirror in the cutter's software would turn the design back.
        w.line ("     The files are already mirrored: do not turn Mirror on again.");
        w.step ("Cut each color shiny carrier side down (Infusible Ink: ink side up, as the sheet says),");
        w.line ("     then weed away everything but the design.");
        w.step ("Press layer 1 first, a few seconds only, peel, then each layer above in order, lined up");
        w.line ("     on the ones before. Give the last layer the full press time your vinyl asks for.");
        w.line();
        w.line ("SUBLIMATION");
        w.step ("Print " + w.own (" Sublimation Print.png") + " at 100% scale (" + inches (W) + " wide) on");
        w.line ("     sublimation paper with sublimation ink. It is mirrored already.");
        w.step ("Tape it face down on a polyester or sublimation-coated blank and press as the blank asks.");
    }

    void edgeLit (Writer& w, const VeltraExportStack& stack, const VeltraSvgExportOptions& o,
                  const std::vector<VeltraEffect*>& sheets)
    {
        const int S = (int) sheets.size();
        const double t = materialThickness (o);
        // Held to the range edgeLitCutFiles uses, so a setting of 45 is cut and described as 30.
        const double tab = juce::jlimit (3.0, 30.0, o.baseTabMM);
        // Bounds with the tab: a background of 100 x 80 with a 10 mm tab gives 100 x 90. The tab
        // is narrower than the shape and centred, so the width is still the background's, and 0.7
        // of it below is the tab width panelWithTab cuts.
        const auto panel = panelWithTab (stack, tab).getBounds();
        const double qw = panel.getWidth(), qh = panel.getHeight();
        // An empty base stands both for one not asked for and for one that could not be built;
        // either way the text turns to a base of the reader's own. exportCraft refuses the second
        // case before it asks for the text.
        const auto base = o.edgeLitBase ? ledBaseParts (stack, o, S) : VeltraLedBase {};
        const bool hasBase = ! base.groups.empty();

        w.line ("IN THIS FOLDER");
        w.line ("  " + w.inSvg (w.name + " Panels.svg") + " - every panel side by side.");
        w.line ("  " + w.inSvg (singleLayers) + " - one file per panel.");
        if (hasBase)
            w.line ("  " + w.inSvg (w.name + " LED Base.svg") + " - the wooden base's parts.");
        w.previewAndPhoto();

        w.line ("EDGE-LIT ACRYLIC SIGN");
        w.line ("One panel per layer, cut from clear " + w.L (t) + " acrylic, " + w.L (qw) + " x " + w.L (qh) + " with the tab. The tab, "
                + w.L (tab) + " deep and " + w.L (0.7 * qw) + " wide, stands in");
        w.line (juce::String ("the LED base's slot") + (hasBase ? " (the wooden base below is cut to fit it)" : "; check it against your base")
                + ". Gray #808080 is engraving, which lights up:");
        w.line ("the outlines of each layer's shapes and its own engraved details, as line art. Everything is");
        w.line ("mirrored, to engrave on the back so the front stays smooth.");

        // Counts from 1 as the panels are numbered, and takes sheet and colour at i - 1, the
        // colour edgeLitCutFiles gives that panel. i starts at 1, so the unsigned subtraction
        // cannot wrap.
        for (int i = 1; i <= S; ++i)
            w.line ("  Panel " + juce::String (i) + ": " + VeltraExportText::plainName (sheets[(size_t) i - 1]->getLayerName())
                    + "  -  cut color " + VeltraSvgWriter::colourText (cutColour (i - 1)));

        if (hasBase)
        {
            w.line();
            w.line ("WOODEN LED BASE");
            w.line ("A box " + w.L (base.length) + " x " + w.L (base.depth) + " x " + w.L (base.height) + " tall, butt-jointed from "
                    + w.L (base.woodThickness) + " wood or plywood:");
            w.line ("  Top     " + w.L (base.length) + " x " + w.L (base.depth) + ", " + juce::String (S) + (S == 1 ? " slot " : " slots ")
                    + w.L (base.slotLength) + " x " + w.L (base.slotWidth) + ", " + w.L (base.slotPitch) + " apart");
            w.line ("  Bottom  " + w.L (base.length) + " x " + w.L (base.depth));
            w.line ("  Front and back walls " + w.L (base.length) + " x " + w.L (base.wallHeight) + " (the back with a cord hole)");
            // These stand between the front and back walls, so the wood is taken off twice: a
            // depth of 80 with 5 mm wood leaves 70.
            w.line ("  Left and right walls " + w.L (base.depth - 2 * base.woodThickness) + " x " + w.L (base.wallHeight));
            w.line ("Inside there is " + w.L (base.wallHeight) + " under the top: room for the tabs and an LED strip below them.");
            // The highest number goes in front; the stacking steps below repeat this and must
            // agree with it.
            w.line ("The slots fit " + w.L (t) + " acrylic with a little play; the front slot takes panel " + juce::String (S) + ".");
        }

        w.line();
        w.line ("BUILD IT");
        w.step ("Leave the protective film on the front. Peel the back's film, lay the panel back up and");
        w.line ("     engrave the gray, then cut the outline.");
        w.step ("Peel the front film and wipe off any dust; fingerprints show once lit.");

        // Without a base the steps end here, as the rest builds the wooden one. Both ways stand
        // the panels in the same order.
        if (! hasBase)
        {
            w.step ("Stand panel " + juce::String (S) + " at the front, the others behind it in order, in a multi-slot LED base");
            w.line ("     (or one base per panel, lined up). Colored or color-changing bases light each layer apart.");
            return;
        }

        w.step ("Cut the base from " + w.inSvg (w.name + " LED Base.svg") + ". Glue the front, back and side walls onto the");
        w.line ("     bottom, the sides between the front and back, the cord hole low at the back.");
        w.step ("Stick an LED strip (warm white, or color-changing) along the bottom under each slot, its");
        w.line ("     lights facing up, and pass its cord out through the hole. Test it.");
        w.step ("Glue the top on (its slots sit in the middle, either way round), or hold it with small");
        w.line ("     magnets so the lights stay reachable.");
        w.step ("Stand panel " + juce::String (S) + " in the front slot and the others behind it in order.");
    }
}

// Numbers each layer, a hidden one too, because layerCutFiles counts the same way: skipping layer
// 2 would turn layer 3 into 2 and break the match with the file names.
void craftLayerLines (juce::String& out, const std::vector<VeltraCraftLayer>& layers, const juce::String& word)
{
    int k = 0;
    for (const auto& layer : layers)
    {
        out << "  " << juce::String (++k) << ". " << VeltraExportText::plainName (layer.name) << "  -  " << word << " "
            << VeltraSvgWriter::colourText (layer.colour);

        if (layer.outline.isEmpty())
            out << "  (hidden by the layers above - nothing to cut)";

        out << "\n";
    }
}

juce::String craftInstructions (const VeltraExportView& view, const juce::String& exportName,
                                const VeltraSvgExportOptions& options)
{
    Writer w;
    w.name = VeltraExportText::plainName (exportName);
    w.unit = view.displayUnit();

    const auto stack = makeExportStack (view);
    const auto sheets = exportedSheets (view);

    w.line (w.name + " - exported by Quor Veltra Studio");
    w.line ("Project style: " + projectStyleName (options.style));
    w.line ("Document: " + w.L (stack.docWidth) + " x " + w.L (stack.docHeight));
    w.line();

    const int s = options.style;
    // Rests on the print styles being numbered in a row. They are handled before the sheets are
    // looked at, since their outline can come from a Background with no Design sheet.
    if (s >= Options::styleSticker && s <= Options::styleWindowCling)
    {
        printAndCut (w, stack, options);
        return w.out.text;
    }

    if (sheets.empty())
    {
        w.line ("No visible Design sheet: nothing to cut.");
        return w.out.text;
    }

    // The last branch takes whatever is left. exportCraft has turned away styles outside the craft
    // range, so from there it is edge-lit.
    if (s == Options::stylePapercut)
        papercut (w, view, stack, (int) sheets.size());
    else if (s == Options::styleImageTransfer)
        ironOn (w, view, stack, options);
    else
        edgeLit (w, stack, options, sheets);

    return w.out.text;
}
