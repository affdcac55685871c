/*
 * Turns a craft project into cut files, instructions and pictures. exportCraft lets the builder
 * for the style fill a CutFiles with SVG text in memory, and a refusal set there ends the export
 * before anything is written. The picture names are then listed and checked, the scenes prepared,
 * and the bundle handed read-only to a writer that renders later, on the render's thread. That
 * writer must follow the order and conditions of craftPictureNames, as the name check and the
 * progress count rest on that list. The name of the picture at work travels back through one
 * shared string.
 */
#include "export/VeltraCraftExport.h"

#include "design/layer/VeltraEffect.h"
#include "export/VeltraCraftInstructions.h"
#include "export/VeltraCraftLayers.h"
#include "export/VeltraCraftPictures.h"
#include "export/VeltraCraftSummary.h"
#include "export/VeltraExportNames.h"
#include "export/VeltraLedBase.h"
#include "export/VeltraMaterialSheetSvg.h"
#include "export/VeltraSvgExportOptions.h"
#include "foundation/KvCancelScope.h"
#include "geometry/VeltraSheetGeometry.h"
#include "render/VeltraAssemblyRender_FlatLay.h"

#include <stdexcept>

namespace
{
    using Options = VeltraSvgExportOptions;

    constexpr const char* exportTitle = "Export Project";
    // How far the tab reaches up into the panel, which gives the union a shared area to merge and
    // not just a touching edge.
    constexpr double tabOverlap = 0.5;

    VeltraExportResult refused (const juce::String& message)
    {
        return { false, exportTitle, message };
    }

    juce::String svgPath (const juce::String& file)
    {
        return juce::String (VeltraExportNames::svgFolder) + "/" + file;
    }

    juce::String singleLayerPath (const juce::String& file)
    {
        return svgPath (juce::String (VeltraExportNames::singleLayersFolder) + "/" + file);
    }

    /** x becomes axis2 - x: a left-right mirror about axis2 / 2. */
    juce::AffineTransform mirrorAbout (double axis2)
    {
        // Scaled first, shifted second: with axis2 at 100, x = 30 goes to -30 and then to 70. The
        // other order would land elsewhere.
        return juce::AffineTransform::scale (-1.0f, 1.0f).translated ((float) axis2, 0.0f);
    }

    juce::Path transformed (juce::Path path, const juce::AffineTransform& t)
    {
        path.applyTransform (t);
        return path;
    }

    VeltraPartGroup oneGroup (const juce::String& label, juce::Colour colour, const juce::String& id,
                              const juce::String& partName, const juce::Path& outline, const juce::Path& engraving)
    {
        return { label, colour, { VeltraCutPart { id, partName, outline, engraving } } };
    }

    juce::Rectangle<float> joined (juce::Rectangle<float> a, juce::Rectangle<float> b)
    {
        // A box without width or height holds nothing to keep.
        if (a.getWidth() <= 0.0f || a.getHeight() <= 0.0f)
            return b;

        return a.getUnion (b);
    }

    /** The cut files of one style; a message when there is nothing to cut. */
    struct CutFiles
    {
        std::vector<VeltraExportFile> files;
        // Empty while all went well. It can be set after files were added, as when the LED base
        // fails; exportCraft then drops those files too.
        juce::String refusal;
        juce::Path cutLine;
        bool mirrorPrint = false;

        void add (const juce::String& path, const juce::String& text)   { files.push_back ({ path, text, {}, true }); }
    };

    void printCutFiles (CutFiles& out, const VeltraExportStack& stack, const VeltraSvgExportOptions& o,
                        const juce::String& name, int unit)
    {
        out.cutLine = printOutline (stack, o.borderMM);
        out.mirrorPrint = o.style == Options::styleWindowCling && o.mirrorCling;

        // The mirror goes on a copy, so out.cutLine stays as drawn. It turns about the middle of
        // the document and not of the line, which keeps the line in register: in a document 100
        // wide, one from 10 to 40 moves to 60 to 90.
        auto cut = out.cutLine;
        if (out.mirrorPrint)
            cut.applyTransform (mirrorAbout (stack.docWidth));

        if (cut.isEmpty())
        {
            out.refusal = VeltraCraftExport::noCutLineMessage;
            return;
        }

        const auto group = oneGroup ("Cut line", juce::Colour (0xffff0000), "cut-line", "Cut line", cut, {});
        out.add (svgPath (name + " Cut Line.svg"), craftSvgDocument (singleGroupList (group), unit, cut.getBounds()));
    }

    void edgeLitCutFiles (CutFiles& out, const VeltraExportView& view, const VeltraExportStack& stack,
                          const VeltraSvgExportOptions& o, const juce::String& name, int unit)
    {
        const auto sheets = exportedSheets (view);
        // The same limits as in the instructions' edgeLit, or the text would give another tab
        // depth than the file: 2 mm becomes 3, 45 becomes 30.
        const auto panel = panelWithTab (stack, juce::jlimit (3.0, 30.0, o.baseTabMM));
        const auto pb = panel.getBounds();
        // Twice the middle of the panel, so it flips within its own bounds: from 10 to 90 the
        // middle is 50, and 10 and 90 change places. The engraving goes through the same transform
        // and so keeps its place on the panel.
        const auto m = mirrorAbout (2.0 * (pb.getX() + 0.5 * pb.getWidth()));

        std::vector<VeltraPartGroup> panels;
        try
        {
            const auto layers = craftLayers (view, false, false, false);
            for (size_t i = 0; i < layers.size(); ++i)
            {
                const auto number = juce::String ((int) i + 1);
                panels.push_back (oneGroup ("Panel " + number + " - " + layers[i].name, cutColour ((int) i), "panel-" + number,
                                            "Panel " + number, transformed (panel, m),
                                            transformed (edgeLitLineArt (layers[i]), m)));
            }
        }
        catch (const std::exception&)
        {
            // Panels made before the throw go too, so half a set is never exported; the empty list
            // then ends in the refusal below.
            panels.clear();
        }

        if (panels.empty())
        {
            out.refusal = VeltraCraftExport::noLayersMessage;
            return;
        }

        std::vector<VeltraPartGroup> combined;
        juce::Rectangle<float> page;
        double x = 0.0;

        for (size_t i = 0; i < panels.size(); ++i)
        {
            // A reference into panels, moved in place below. The single file has to be written
            // first, while the outline still matches the bounds taken here.
            auto& part = panels[i].parts.front();
            const auto sheetName = i < sheets.size() ? sheets[i]->getLayerName() : part.name;
            const auto bounds = part.outline.getBounds();
            out.add (singleLayerPath (craftSheetFileName (name, (int) i + 1, sheetName)),
                     craftSvgDocument (singleGroupList (panels[i]), unit, bounds));

            // Brings the panel's left edge to x and leaves its vertical place alone. Panels 100
            // wide with a gap of 5 start at 0, 105 and 210; the engraving must take the same
            // shift.
            const auto shift = juce::AffineTransform::translation ((float) (x - bounds.getX()), 0.0f);
            part.outline.applyTransform (shift);
            part.engraving.applyTransform (shift);
            page = joined (page, part.outline.getBounds());
            combined.push_back (panels[i]);
            x += bounds.getWidth() + VeltraCraftExport::panelGap;
        }

        out.add (svgPath (name + " Panels.svg"), craftSvgDocument (combined, unit, page));

        if (o.edgeLitBase)
        {
            const auto base = ledBaseParts (stack, o, (int) panels.size());
            if (base.groups.empty())
            {
                out.refusal = VeltraCraftExport::noBaseMessage;
                return;
            }

            juce::Rectangle<float> basePage;
            for (const auto& group : base.groups)
                for (const auto& part : group.parts)
                    basePage = joined (basePage, part.outline.getBounds());

            out.add (svgPath (name + " LED Base.svg"), craftSvgDocument (base.groups, unit, basePage));
        }
    }

    void layerCutFiles (CutFiles& out, const VeltraExportView& view, const VeltraExportStack& stack,
                        const VeltraSvgExportOptions& o, const juce::String& name, int unit)
    {
        const bool transfer = o.style == Options::styleImageTransfer;
        // Image transfer and papercut share this code and differ in these flags. The instructions
        // call craftLayers with the same values, which keeps their layer list in step with the
        // files.
        const auto layers = craftLayers (view, true, transfer && o.knockOut, ! transfer);

        if (layers.empty())
        {
            out.refusal = VeltraCraftExport::noLayersMessage;
            return;
        }

        // Every layer file is the whole document, so they register on one page.
        const juce::Rectangle<float> page (0.0f, 0.0f, (float) stack.docWidth, (float) stack.docHeight);
        std::vector<VeltraPartGroup> combined;

        for (size_t i = 0; i < layers.size(); ++i)
        {
            const auto number = juce::String ((int) i + 1);
            // Mirrored about the document and not about its own middle, or layers of different
            // widths would lose their register.
            auto outline = layers[i].outline;
            if (transfer)
                outline.applyTransform (mirrorAbout (stack.docWidth));

            const auto group = oneGroup ("Layer " + number + " - " + layers[i].name, layers[i].colour, "layer-" + number,
                                         layers[i].name, outline, {});
            out.add (singleLayerPath (craftSheetFileName (name, (int) i + 1, layers[i].name)),
                     craftSvgDocument (singleGroupList (group), unit, page));
            combined.push_back (group);
        }

        out.add (svgPath (name + (transfer ? " Iron-on Layers.svg" : " Papercut.svg")), craftSvgDocument (combined, unit, page));
    }

    /** What the picture writer takes along to the render's thread. */
    struct CraftPictures
    {
        juce::String name;
        int style = 0;
        VeltraCraftPictureScene scene;
        juce::Path shape, cutLine;
        bool mirrorPrint = false;
        double W = 0.0, H = 0.0;
        // File name and scene of each picture of cut pieces. The scenes are null until exportCraft
        // has checked the names.
        VeltraExportPictureList pieces;
    };

    /** The pictures of a craft export, in the order they are written: the preview first. */
    juce::StringArray craftPictureNames (const CraftPictures& p)
    {
        // The conditions here are repeated in the writer and must change together with it. An
        // image transfer with one set of pieces gives four names: preview, photo, sublimation
        // print, pieces.
        juce::StringArray names { p.name + " Preview.png", p.name + " Photo.jpg" };

        if (VeltraCraftPictures::isPrintStyle (p.style))
            names.add (p.name + " Print.png");

        if (p.style == Options::styleImageTransfer)
            names.add (p.name + " Sublimation Print.png");

        for (const auto& piece : p.pieces)
            names.add (piece.first);

        return names;
    }

    VeltraPictureWriter craftPictureWriter (const juce::File& folder, std::shared_ptr<const CraftPictures> p,
                                            std::shared_ptr<juce::String> failedFile, VeltraPictureRun run)
    {
        return [folder, p, failedFile, run] (const juce::Image& preview)
        {
            juce::PNGImageFormat png;
            juce::JPEGImageFormat jpeg;
            jpeg.setQuality (VeltraExportPictures::jpegQuality);

            // The photos render through parallelFor, which hears the cancel through the scope.
            const KvCancelScope scope (run.shouldStop);
            const auto names = craftPictureNames (*p);
            int index = 0;

            // Names the file at work before rendering it, so a failure or a throw leaves that name
            // in failedFile; success clears it. The picture comes as a function, so nothing is
            // rendered before its turn, and the first false leaves the later pictures unrendered.
            const auto write = [&] (const juce::String& file, const std::function<juce::Image()>& render, juce::ImageFileFormat& format)
            {
                *failedFile = file;
                run.picture (file, ++index, names.size());

                if (! VeltraExportPictures::replacePicture (folder.getChildFile (file), render(), format))
                    return false;

                failedFile->clear();
                return true;
            };

            if (! write (names[0], [&] { return preview; }, png)
                || ! write (p->name + " Photo.jpg", [&] { return craftPhoto (p->scene, preview); }, jpeg))
                return false;

            if (VeltraCraftPictures::isPrintStyle (p->style)
                && ! write (p->name + " Print.png", [&] { return printPicture (preview, p->shape, p->cutLine, p->mirrorPrint, p->W, p->H); }, png))
                return false;

            // The background shape serves as cut line too, so no border comes in, and the mirror
            // is on regardless of mirrorPrint.
            if (p->style == Options::styleImageTransfer
                && ! write (p->name + " Sublimation Print.png", [&] { return printPicture (preview, p->shape, p->shape, true, p->W, p->H); }, png))
                return false;

            // The scene is copied into s because a lambda cannot capture a structured binding
            // directly before C++20.
            for (const auto& [file, scene] : p->pieces)
                if (! write (file, [&, s = scene] { return run.trace (s); }, jpeg))
                    return false;

            return true;
        };
    }
}

juce::Path panelWithTab (const VeltraExportStack& stack, double tabMM)
{
    const auto b = stack.backgroundShape.getBounds();
    const float c = 0.7f * b.getWidth();
    juce::Path tab;
    // For a shape from 0 to 100 with its bottom at 80 and a 10 mm tab, this is 70 wide from x =
    // 15, and runs from 79.5 down to 90.
    tab.addRectangle (b.getX() + 0.5f * b.getWidth() - 0.5f * c, b.getBottom() - (float) tabOverlap, c, (float) (tabMM + tabOverlap));

    try
    {
        return VeltraSheetGeometry::unite ({ stack.backgroundShape, tab }, {});
    }
    catch (const std::exception&)
    {
        // If the union throws, the tab is added as an outline of its own. The bounds come out the
        // same, so the mirror, the page and the sizes in the instructions still hold.
        auto both = stack.backgroundShape;
        both.addPath (tab);
        return both;
    }
}

VeltraExportResult exportCraft (const VeltraExportView& view, const juce::File& folder,
                                const VeltraSvgExportOptions& options, const VeltraExportRun& run)
{
    const int style = options.style;
    // Rests on the craft styles being numbered in one run from styleEdgeLit to styleImageTransfer;
    // a craft style outside it would be refused here.
    if (style < Options::styleEdgeLit || style > Options::styleImageTransfer)
        return refused ("Exporting as \"" + projectStyleName (style)
                        + "\" is not available. Choose Laser Cut Lightbox to export the project.");

    const auto name = folder.getFileName();
    const auto stack = makeExportStack (view);
    const auto unit = view.displayUnit();

    CutFiles cut;
    if (VeltraCraftPictures::isPrintStyle (style))
        printCutFiles (cut, stack, options, name, unit);
    else if (style == Options::styleEdgeLit)
        edgeLitCutFiles (cut, view, stack, options, name, unit);
    else
        layerCutFiles (cut, view, stack, options, name, unit);

    if (cut.refusal.isNotEmpty())
        return refused (cut.refusal);

    // Travels as one more cut file, so it takes part in the name check and the staged writing.
    cut.add (instructionsFileName (name), craftInstructions (view, name, options));

    auto pictures = std::make_shared<CraftPictures>();
    pictures->name = name;
    pictures->style = style;
    pictures->shape = stack.backgroundShape;
    pictures->cutLine = cut.cutLine;
    pictures->mirrorPrint = cut.mirrorPrint;
    pictures->W = stack.docWidth;
    pictures->H = stack.docHeight;

    const auto pieceSets = materialPieceSets (view, options);
    // Names first, scenes later: a name clash is refused before any scene is prepared.
    for (const auto& set : pieceSets)
        pictures->pieces.push_back ({ VeltraExportPictures::piecesFileName (name, set.title), nullptr });

    const auto pictureNames = craftPictureNames (*pictures);

    if (const auto refusal = VeltraSvgExporter::checkFileNames (cut.files, pictureNames); refusal.title.isNotEmpty())
        return refusal;

    try
    {
        pictures->scene = makeCraftPictureScene (view, options, run.pictureSize);

        if (pictures->scene.boxScene != nullptr && run.onBoxScenePrepared != nullptr)
            run.onBoxScenePrepared (*pictures->scene.boxScene);

        // Entry i was pushed for set i above, so pieces must not be reordered or added to in
        // between.
        for (size_t i = 0; i < pieceSets.size(); ++i)
            pictures->pieces[i].second = VeltraAssemblyRender::preparePieces (pieceSets[i], run.pictureSize,
                                                                              VeltraExportPictures::piecesSamples);
    }
    catch (const std::exception&)
    {
        return refused (VeltraSvgExporter::picturesFailedMessage);
    }

    auto failedPicture = std::make_shared<juce::String>();
    std::shared_ptr<const CraftPictures> shared = pictures;

    // The writer is built once the staging folder is known, so the pictures land there and not in
    // the final folder.
    return VeltraSvgExporter::writeStaged (folder, cut.files, [shared, failedPicture] (const juce::File& staged, const VeltraPictureRun& pictureRun)
    {
        return craftPictureWriter (staged, shared, failedPicture, pictureRun);
    }, pictureNames, failedPicture, run);
}
