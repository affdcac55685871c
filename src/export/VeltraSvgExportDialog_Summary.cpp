/*
 * Fills the export dialog's summary text, its list of physical layers and the preview of the
 * selected layer, using the options, the layer stack and the lightbox plan. rebuildLayerRows turns
 * stack and plan into rowEntries, refills the list when those entries change, then calls
 * showSelectedLayer. That method copies one entry's geometry into the preview's fields, and
 * Preview::paint draws from those fields alone. Geometry stays in document millimetres until paint
 * scales it to pixels. The sheetIndex in each entry indexes stack.sheets, so the entries have to
 * be rebuilt whenever the sheets change.
 */
#include "export/VeltraSvgExportDialog.h"

#include "export/VeltraBoxParts.h"
#include "export/VeltraCraftSummary.h"
#include "export/VeltraExportNames.h"
#include "export/VeltraSvgNumbers.h"

namespace
{
    const juce::Colour backPanelColour (0xffad824e);
    const juce::Colour plainFill (0xff555555);

    constexpr const char* boxFrontTip =
        "Box front: this sheet grows by the material thickness on every side to cover the walls.";
    constexpr const char* sheetBoxBackTip =
        "Box back: this sheet closes the box in place of a back panel, growing by the material thickness on every side.";
    constexpr const char* backdropBoxBackTip =
        "Box back: the backdrop closes the box in place of a back panel, at the box's outside size.";
    constexpr const char* backdropTip =
        "The backdrop sits behind the bottom sheet, lit from the light space behind it.";
    constexpr const char* backPanelTip =
        "Box back: a separate panel cut with the box walls. It closes the box behind the stack.";

    /** A box seen from the front and a little above: the chosen face filled, every edge drawn. */
    juce::Image drawBoxBadge (bool frontFace)
    {
        constexpr int size = 48;
        juce::Image image (juce::Image::ARGB, size, size, true);
        juce::Graphics g (image);

        // The front square covers x 6 to 32 and y 16 to 42; shifted by (10, -10), the back one
        // covers x 16 to 42 and y 6 to 32. Both stay inside the 48 pixel image with room for the
        // stroke.
        const juce::Rectangle<float> front (6.0f, 16.0f, 26.0f, 26.0f);
        const auto back = front.translated (10.0f, -10.0f);
        // Dark on the light row pictures, the face in the selection's teal.
        const juce::Colour ink (0xff2b2b2b), face (0xff007d8b);

        // The face is filled before the edges are stroked, so the lines stay visible on top of it.
        g.setColour (face.withAlpha (0.85f));
        g.fillRect (frontFace ? front : back);

        juce::Path edges;
        edges.addRectangle (back);
        edges.addRectangle (front);
        // Each segment joins a corner of the front square to the same corner of the back one. With
        // zero thickness they get their width from the stroke below, like the two squares.
        for (auto [from, to] : { std::pair { front.getTopLeft(), back.getTopLeft() },
                                 std::pair { front.getTopRight(), back.getTopRight() },
                                 std::pair { front.getBottomLeft(), back.getBottomLeft() },
                                 std::pair { front.getBottomRight(), back.getBottomRight() } })
            edges.addLineSegment ({ from, to }, 0.0f);

        g.setColour (ink);
        g.strokePath (edges, juce::PathStrokeType (1.5f));
        return image;
    }

    /** The craft summary reads only the unit of the document the dialog was given. */
    class DocumentUnit : public VeltraExportView
    {
    public:
        // The flag is copied, so the view keeps no reference to the document.
        explicit DocumentUnit (const VeltraDocument& d) : inches (d.displayUnitIsInches) {}
        LayerManager* layerStack() const override               { return nullptr; }
        double documentWidthMM() const override                 { return 0.0; }
        double documentHeightMM() const override                { return 0.0; }
        // 1 stands for inches and 0 for millimetres, the same coding formatLength passes to
        // lengthText.
        int displayUnit() const override                        { return inches ? 1 : 0; }
        const KvImageRgbaBytes* workingImage() const override   { return nullptr; }
        juce::PropertySet* settings() const override            { return nullptr; }

    private:
        bool inches;
    };

    // Squeezes a fill laid out in document millimetres into a 1 x 1 square: in a 200 x 100
    // document the point (200, 100) lands on (1, 1). Width and height must not be zero; the caller
    // raises both to at least 1.0.
    juce::FillType unitFill (const juce::FillType& fill, double width, double height)
    {
        return fill.transformed (juce::AffineTransform::scale ((float) (1.0 / width), (float) (1.0 / height)));
    }
}

juce::Image VeltraSvgExportDialog::boxFrontBadge()
{
    // Drawn on the first call and kept. A juce::Image is a shared handle, so every returned copy
    // refers to the same pixels and must not be drawn into.
    static const auto image = drawBoxBadge (true);
    return image;
}

juce::Image VeltraSvgExportDialog::boxBackBadge()
{
    static const auto image = drawBoxBadge (false);
    return image;
}

juce::String VeltraSvgExportDialog::formatLength (double millimetres) const
{
    return lengthText (document.displayUnitIsInches ? 1 : 0, millimetres);
}

juce::String VeltraSvgExportDialog::formatSize (double width, double height) const
{
    if (document.displayUnitIsInches)
        return VeltraSvgNumbers::fixed (width / 25.4, 2) + " x " + VeltraSvgNumbers::fixed (height / 25.4, 2) + " in";

    return VeltraSvgNumbers::fixed (width, 1) + " x " + VeltraSvgNumbers::fixed (height, 1) + " mm";
}

// Appends one sentence for each thing that applies, in a fixed order, mixing what the user asked
// for (options) with what the plan made of it (p). Styles other than the lightbox take their whole
// text from craftSummary and leave early.
void VeltraSvgExportDialog::updateSummary (const VeltraLightboxPlan& p)
{
    if (options.style != VeltraSvgExportOptions::styleLightbox)
    {
        summaryLabel.setText (craftSummary (DocumentUnit (document), stack, options, p.sheetCount),
                              juce::dontSendNotification);
        return;
    }

    const double t = thickness();
    juce::String text;
    const auto L = [this] (double mm) { return formatLength (mm); };

    if (p.sheetCount <= 0)
        text = "Add a visible Design sheet to include a box or spacers.";

    if (p.sheetCount > 0 && options.box)
    {
        // The walls stand outside the document area, so one thickness is added on each side, and
        // the depth gains the front and the back. With a 200 x 150 document, 3 mm material and a
        // box depth of 30 this gives 206 x 156 x 36.
        text << "Box outside: " << L (p.docWidth + 2.0 * t) << " x " << L (p.docHeight + 2.0 * t) << " x "
             << L (2.0 * t + p.boxDepth) << " deep. The top sheet grows " << L (t) << " on every side to cover the walls";

        // When the stack closes its own back, a backdrop takes that role if there is one,
        // otherwise the bottom sheet. rebuildLayerRows reaches the same result by giving the role
        // to its last entry.
        if (! p.bottomAsBack)
            text << ".\n";
        else
            text << ", and so does " << (p.hasBackdrop ? juce::String ("the backdrop") : "the bottom sheet (" + p.bottomSheetName + ")")
                 << ", closing the back in place of a back panel.\n";
    }

    if (p.sheetCount > 0)
    {
        // Spacers can be requested while the plan has none to place. This case has to be tested
        // first, or a square spacer kind would be reported as "0 spacers".
        if (options.spacers != 0 && p.spacerLayers <= 0)
            text << "One sheet needs no spacer unless the backdrop is included.\n";
        else if (p.spacerKind == 1)
            text << p.spacerLayers << (p.spacerLayers == 1 ? " spacer, " : " spacers, ") << L (p.spacerWidth) << " wide.\n";
        else if (p.spacerLayers > 0)
            text << p.spacerLayers << (p.spacerLayers == 1 ? " spacer, a pair of " : " spacers, each a pair of ")
                 << (p.spacerKind == 2 ? "top and bottom" : "left and right") << " strips " << L (p.spacerWidth) << " wide.\n";
    }

    if (p.hasBackdrop)
        text << "Backdrop panel " << L (p.docWidth) << " x " << L (p.docHeight) << " behind sheet 1.\n";
    else if (p.sheetCount > 0 && options.box)
        text << "Without a backdrop the box has no lights and ends at sheet 1.\n";

    // Interlocked pairs take precedence over the nesting depth in the text, and a depth below 2 is
    // not mentioned.
    if (p.jigLayers > 0)
    {
        text << "Assembly jig: " << p.jigLayers << (p.jigLayers == 1 ? " L layer" : " L layers");
        if (p.jigLayers == VeltraLightboxPlan::reusableJigLayers)
            text << " at the reusable size, " << L (p.jigArmLength) << " arms";
        if (p.jigPairs)
            text << ", nested in interlocked pairs";
        else if (p.jigPerNest >= 2)
            text << ", nested " << p.jigPerNest << " deep";
        text << ".\n";
    }
    else if (options.jig && p.sheetCount > 0 && ! p.jigCornersSquare)
    {
        // Reached when a jig was asked for, sheets exist, and the plan has no jig layers because
        // the corners are not square. Without a jig request nothing is said about it.
        text << "The cutout shape has no square corners for the assembly jig.\n";
    }

    if (p.layerSheets > 0 || p.partSheets > 0 || p.jigSheets > 0)
    {
        // The enclosing test guarantees at least one item, so the sentence cannot end at the
        // colon. Two layer sheets and one jig sheet read "layers on 2, jig on 1".
        juce::StringArray items;
        if (p.layerSheets > 0) items.add ("layers on " + juce::String (p.layerSheets));
        if (p.partSheets > 0)  items.add ("parts on " + juce::String (p.partSheets));
        if (p.jigSheets > 0)   items.add ("jig on " + juce::String (p.jigSheets));
        text << "Material sheets of " << L (p.materialWidth) << " x " << L (p.materialHeight) << ": "
             << items.joinIntoString (", ") << ".\n";
    }

    if (! p.tooBig.empty())
    {
        juce::StringArray names;
        for (const auto& part : p.tooBig)
            names.add (part.label);
        text << "Too big for the material: " << names.joinIntoString (", ") << ".\n";
    }

    // Value 0 adds nothing here, as the engraving is then kept as engraving.
    if (hasEngraving)
    {
        if (options.engraving == 1)
            text << "Engraved areas are cut out as openings.";
        else if (options.engraving == 2)
            text << "Engraving is left out.";
    }

    if (text.isEmpty())
        text = "Writes the registered cut file, pictures and the assembly instructions.";

    // The sentences end in line breaks, and trimEnd removes the last one so the label has no empty
    // line at the bottom.
    summaryLabel.setText (text.trimEnd(), juce::dontSendNotification);
}

// Lists the physical layers from front to back: the sheets, then the backdrop, then a separate
// back panel. The box roles go to the first and last entries, so this order must be kept.
void VeltraSvgExportDialog::rebuildLayerRows()
{
    std::vector<RowEntry> entries;
    // The entry kinds are 0 for a sheet, 1 for the backdrop and 2 for the back panel. The last two
    // have no sheet and carry -1 as their index.
    for (int i = 0; i < (int) stack.sheets.size(); ++i)
        entries.push_back ({ 0, i, false, false });

    if (plan.hasBackdrop)
        entries.push_back ({ 1, -1, false, false });

    const bool roles = boxRolesOn();

    if (roles && ! plan.bottomAsBack)
        entries.push_back ({ 2, -1, false, false });

    // With one sheet, no backdrop and no separate panel, the same entry gets both flags. The
    // tooltip, badge and caption then all show the front role, because they test it first.
    if (roles && ! entries.empty())
    {
        entries.front().isBoxFront = true;
        entries.back().isBoxBack = true;
    }

    if (entries != rowEntries)
    {
        rowEntries = entries;

        // Guards unitFill against dividing by zero when the document has no size.
        const double w = std::max (stack.docWidth, 1.0), h = std::max (stack.docHeight, 1.0);
        std::vector<VeltraSheetLayerList::Row> rows;

        for (const auto& entry : rowEntries)
        {
            VeltraSheetLayerList::Row row { {}, juce::FillType (plainFill), {}, {} };

            if (entry.kind == 0)
            {
                const auto& sheet = stack.sheets[(size_t) entry.sheetIndex];
                row.name = sheet.name;
                row.fill = unitFill (sheet.surface, w, h);
                row.tooltip = entry.isBoxFront ? boxFrontTip : entry.isBoxBack ? sheetBoxBackTip : "";
            }
            else if (entry.kind == 1)
            {
                row.name = "Backdrop";
                row.fill = unitFill (stack.backgroundFill, w, h);
                row.tooltip = entry.isBoxBack ? backdropBoxBackTip : backdropTip;
            }
            else
            {
                row.name = "Back Panel";
                row.fill = juce::FillType (backPanelColour);
                row.tooltip = backPanelTip;
            }

            if (entry.isBoxFront)
                row.roleImage = boxFrontBadge();
            else if (entry.isBoxBack)
                row.roleImage = boxBackBadge();

            rows.push_back (std::move (row));
        }

        // Read before the list is refilled. If the selection was row 3 and only two rows remain,
        // the last one, row 1, is selected instead.
        const int selected = layers.listBox.getSelectedRow();
        layers.setSheets (rows);

        if (selected >= (int) rows.size())
            layers.listBox.selectRow ((int) rows.size() - 1, true, true);
    }

    // Runs even when the rows are unchanged, because thickness, style and engraving options alter
    // the preview without altering the entries.
    showSelectedLayer();
}

void VeltraSvgExportDialog::showSelectedLayer()
{
    auto& view = *preview;
    // Each kind of layer sets only some of these fields, so all are emptied first. Otherwise paths
    // of the previously selected layer would still be painted, or an old message would hide the
    // new layer.
    view.outline.clear();
    view.boxRing.clear();
    view.boxInner.clear();
    view.engraving.clear();
    view.openings.clear();
    view.message.clear();

    const double w = std::max (stack.docWidth, 1.0), h = std::max (stack.docHeight, 1.0);
    const double t = thickness();
    const bool roles = boxRolesOn();
    view.sheetWidth = w;
    view.sheetHeight = h;
    // Zero without box roles, so that paint reserves no margin around the sheet.
    view.boxThickness = roles ? t : 0.0;

    const int selected = layers.listBox.getSelectedRow();

    // No selection comes back as -1. A non-empty message makes paint show the text and skip the
    // drawing.
    if (selected < 0 || selected >= (int) rowEntries.size())
    {
        view.message = rowEntries.empty() ? "Add a visible Design sheet to see its layers here."
                                          : "Select a layer to preview it.";
        layerCaption.setText ({}, juce::dontSendNotification);
        view.repaint();
        return;
    }

    const auto& entry = rowEntries[(size_t) selected];
    // The outside of the box in sheet coordinates, whose origin is the sheet's corner. For a 200 x
    // 150 sheet and 3 mm material it starts at (-3, -3) and measures 206 x 156.
    const auto boxRect = juce::Rectangle<double> (-t, -t, w + 2.0 * t, h + 2.0 * t).toFloat();
    juce::String name;

    if (entry.kind == 0)
    {
        const auto& sheet = stack.sheets[(size_t) entry.sheetIndex];
        name = sheet.name;
        view.fill = sheet.surface;
        view.outline = sheet.outline;

        // The same engraved shapes go either to engraving, painted grey on the sheet, or to
        // openings, painted as holes. The lightbox follows the option, and its value 2 shows
        // neither; the other styles have a fixed choice.
        const int style = options.style;
        if (style == VeltraSvgExportOptions::styleLightbox)
        {
            if (options.engraving == 0)
                view.engraving = sheet.engraving;
            else if (options.engraving == 1)
                view.openings = sheet.engraving;
        }
        else if (style == VeltraSvgExportOptions::stylePapercut || style == VeltraSvgExportOptions::styleImageTransfer)
        {
            view.openings = sheet.engraving;
        }
        else
        {
            view.engraving = sheet.engraving;
        }
    }
    else if (entry.kind == 1)
    {
        name = "Backdrop";
        view.fill = stack.backgroundFill;
        view.outline = stack.backgroundOutline;
    }
    else
    {
        name = "Back Panel";
        view.fill = juce::FillType (backPanelColour);
        view.outline.addRectangle (boxRect);
    }

    double d = 0.0;

    if (entry.isBoxFront || entry.isBoxBack)
    {
        // The back panel's outline is already the full box rectangle, so only sheets and the
        // backdrop need a ring. Even-odd winding cuts the background shape out of the rectangle,
        // leaving just the added rim.
        if (entry.kind != 2)
        {
            view.boxRing.addRectangle (boxRect);
            view.boxRing.addPath (stack.backgroundShape);
            view.boxRing.setUsingNonZeroWinding (false);
            view.boxInner = stack.backgroundShape;
        }

        // The caption gives the grown size: a 200 mm width at 3 mm thickness is shown as 206.
        d = 2.0 * t;
    }

    // The cord slot sits in whatever closes the box.
    if (entry.isBoxBack)
        view.openings.addPath (lightHolePath (plan, options));

    const auto role = entry.isBoxFront ? " - box front" : entry.isBoxBack ? " - box back" : "";
    layerCaption.setText (name + role + "\n" + formatSize (w + d, h + d), juce::dontSendNotification);
    view.repaint();
}

//==============================================================================
VeltraSvgExportDialog::Preview::Preview()
{
    setName ("svgExportLayerPreview");
    // An opaque component has to cover its whole area, which the fillAll at the start of paint
    // does before any early return.
    setOpaque (true);
}

void VeltraSvgExportDialog::Preview::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff292929));

    if (message.isNotEmpty())
    {
        g.setColour (juce::Colours::white);
        g.setFont (12.0f);
        const auto area = getLocalBounds().reduced (16);
        g.drawFittedText (message, area.getX(), area.getY(), std::max (0, area.getWidth()), std::max (0, area.getHeight()),
                          juce::Justification::centred, 3, 0.7f);
        return;
    }

    const auto area = getLocalBounds().toFloat().reduced (12.0f);
    const double b = boxThickness;
    const double totalW = sheetWidth + 2.0 * b, totalH = sheetHeight + 2.0 * b;
    // The smaller ratio fits both directions. With 400 x 300 pixels for a 200 x 200 mm total, the
    // ratios are 2 and 1.5, so the drawing becomes 300 x 300 and is centred. A component smaller
    // than its margins gives a scale of 0 instead of a negative one.
    const float s = (float) std::min (std::max (0.0f, area.getWidth()) / totalW, std::max (0.0f, area.getHeight()) / totalH);
    const juce::Point<float> size ((float) totalW * s, (float) totalH * s);
    const auto origin = area.getCentre() - size / 2.0f;

    g.setColour (juce::Colour (0xff333333));
    g.fillRect (juce::Rectangle<float> (origin.x, origin.y, size.x, size.y));

    // The shift by the thickness comes first because it is in millimetres. With b = 3 and s = 2
    // the box corner (-3, -3) lands on origin and the sheet corner (0, 0) six pixels further in.
    const auto T = juce::AffineTransform::translation ((float) b, (float) b).scaled (s).translated (origin);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // The transform given to fillPath moves the path but not the fill, so the fill needs the same
    // transform to stay aligned with the sheet.
    const auto shownFill = fill.transformed (T);
    g.setFillType (shownFill);
    g.fillPath (outline, T);

    if (! boxRing.isEmpty())
    {
        g.fillPath (boxRing, T);
        // One screen pixel, whatever the scale.
        auto inner = boxInner;
        inner.applyTransform (T);
        g.strokePath (inner, juce::PathStrokeType (1.0f));
    }

    if (! engraving.isEmpty())
    {
        // Restores clip and colour at the end of the block, so only the engraving is limited to
        // the sheet's outline and the openings below are not.
        juce::Graphics::ScopedSaveState clip (g);
        auto shape = outline;
        shape.applyTransform (T);
        g.reduceClipRegion (shape);
        g.setColour (juce::Colour (0xff808080));
        g.fillPath (engraving, T);
    }

    // The same colour as the rectangle behind the sheet, painted last, so the openings look like
    // holes.
    g.setColour (juce::Colour (0xff333333));
    g.fillPath (openings, T);

    g.setColour (juce::Colour (0xff646464));
    // drawRect draws its line inwards, so enlarging the rectangle by half a pixel on each side
    // centres the line on the edge.
    g.drawRect (juce::Rectangle<float> (origin.x - 0.5f, origin.y - 0.5f, size.x + 1.0f, size.y + 1.0f), 1.0f);
}
