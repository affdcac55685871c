/*
 * Runs the export dialog: it keeps a working copy of the options, shows the controls that suit the
 * chosen project style, and hands the options to the owner's callbacks. Most control handlers
 * write their value into that copy and call refresh, which asks the plan function for a new plan
 * and lays everything out again from top to bottom. The plan must be renewed before the parts that
 * read it, and the layer rows before the column sized by their number. Options scroll inside the
 * body, while Export and Cancel sit on the dialog itself. When there is no sheet, the box choices
 * are switched off for display and restored on export.
 */
#include "export/VeltraSvgExportDialog.h"

#include "widgets/buttons/KvCheckboxImageButton.h"

namespace
{
    constexpr const char* styleTooltip =
        "What you are making. Laser Cut Lightbox stacks laser-cut layers, boxed and lit if you like; Edge-Lit Acrylic "
        "Sign engraves one clear panel per layer for an LED base; Papercut Layers cuts cardstock on a Cricut or "
        "Silhouette; Sticker, Magnet and Window Cling print the design and cut round it; Image Transfer makes mirrored "
        "iron-on vinyl layers and a sublimation print.";
    constexpr const char* boxPictureTooltip =
        "A box export includes a photo-realistic picture of the finished box. Set its lights, studio, view and woods "
        "here, then come back to the export.";
    constexpr const char* papercutPictureTooltip =
        "A papercut export includes a photo-realistic picture of the layers framed in a shadow box. Set its lights, "
        "studio, view, foam depth and frame here, then come back to the export.";

    constexpr const char* engravingTooltips[] = {
        "Engrave the gray areas onto each sheet. Sheet files with marks end \"- Engraving\".",
        "Cut the engraved areas out as openings, so a sheet or color behind them shows through.",
        "Leave the engraving out: sheets are cut only."
    };

    constexpr const char* materialTooltip =
        "Thickness of the wood or board for every part, the jig included. Balsa and basswood sheets are often 3 mm "
        "(1/8 in).";
    constexpr const char* baseTabTooltip =
        "How far the tab at the foot of each panel reaches down into the LED base's slot. Measure your base.";
    constexpr const char* edgeLitBaseTooltip =
        "Also cut a wooden base for the sign: a box with a slot in its top for each panel, room for an LED strip under "
        "the slots and a cord hole in its back. Off, the panels stand in an LED base you buy.";
    constexpr const char* baseWoodTooltip =
        "Thickness of the wood or plywood the base is cut from (the panels are cut from the acrylic above).";
    constexpr const char* borderTooltip =
        "A white margin round the design, inside the cut line, with rounded corners. 0 cuts at the design's edge.";
    constexpr const char* mirrorClingTooltip =
        "Print the cling mirrored, to stick on the inside of a window and read right from outside.";
    constexpr const char* knockOutTooltip =
        "Cut each layer only where it shows past the layers above it, so the pressed vinyl stays thin and flexible. "
        "Off, every layer is cut whole.";
    constexpr const char* materialSizeTooltip =
        "A piece of material your laser cuts in one job. The box, spacers, backdrop and jig are packed onto pieces "
        "this size, one file per piece.";
    constexpr const char* materialWidthTooltip = "Width of a custom piece of material.";
    constexpr const char* materialHeightTooltip = "Height of a custom piece of material.";
    constexpr const char* coloursTooltip =
        "Sheet identities: black, blue, red and so on, one per sheet, as cutting software expects. Sheet material "
        "colors: each sheet's Color or wood tone from the preview, nudged apart where two sheets would match. Engraving "
        "stays gray and lightbox parts keep identity colors.";
    constexpr const char* boxTooltip =
        "Cut a back panel and four walls. The top sheet grows by the material thickness on every side to cover them.";
    constexpr const char* backdropTooltip =
        "Cut a backing panel to sit behind sheet 1, lit by LEDs in the light space behind it. Off, the box has no "
        "lights and ends at sheet 1.";
    constexpr const char* lightHoleTooltip =
        "Cut a slot low in the box back for an LED cord. It passes a USB plug. Needs Include Backdrop.";
    constexpr const char* lightSpaceTooltip =
        "Open depth inside the box for an LED strip and for the light to spread. Needs Include Backdrop.";
    constexpr const char* bottomAsBackTooltip =
        "Close the box with the bottom layer instead of a separate back panel: the backdrop when it is included, "
        "otherwise the bottom sheet. It grows by the material thickness on every side, like the front.";
    constexpr const char* spacersTooltip =
        "Spacers set the parts apart for depth and hide behind the sheets' borders: one between each pair of sheets, "
        "plus one behind sheet 1 when the box has a backdrop. Square cuts each as a full frame. Top/Bottom or "
        "Left/Right cuts only those two edges of the frame, as a pair of strips.";
    constexpr const char* jigTooltip =
        "Cut an L-shaped corner jig from flat layers: 80 mm arms and 13 layers, the same for every project, so one jig "
        "serves them all. Push every sheet and spacer into its corner while gluing so the stack lines up; with a box "
        "it steps around the larger front. The export also includes a jig to 3D print instead. Needs square document "
        "corners.";

    // The preset value, not the combo id: the box holds this entry under id 7.
    constexpr int customSizePreset = 6;
    // Ten pixels less than the label's 392, which leaves room for its side margins when the text
    // is measured.
    constexpr int summaryWidth = 382;
    constexpr int minSummaryHeight = 54;
    // Has to equal the row height used inside VeltraSheetLayerList, or the list would end partway
    // through a row.
    constexpr int listRowHeight = 42;

    /** A combo id back to its value: id - 1, within 0..highest. */
    int valueFromId (int id, int highest)
    {
        // Id 0 is a combo box with nothing selected and reads as value 0. With a highest value of
        // 7, id 3 gives 2 and id 9 gives 7.
        return id <= 0 ? 0 : std::min (id - 1, highest);
    }

    void setWhite (juce::Label& label, juce::Justification justification)
    {
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setFont (juce::Font (12.0f));
        label.setJustificationType (justification);
    }

}

// Sets up the controls from the given options, mostly before listening to them, so that filling
// them in does not count as a user's change. The final refresh decides what is visible and where
// it goes.
VeltraSvgExportDialog::VeltraSvgExportDialog (const VeltraSvgExportOptions& initial, const VeltraDocument& documentToUse,
                                              const VeltraExportStack& stackToUse, PlanFunction planToUse,
                                              ExportFunction exportToUse, CancelFunction cancelToUse)
    : KvRoundedComponent ("Veltra Export Project", false, false, true, true, 4.5f),
      options (initial), stack (stackToUse), document (documentToUse), planFunction (std::move (planToUse)),
      onExport (std::move (exportToUse)), onCancel (std::move (cancelToUse))
{
    // The three callbacks are later called without a null check, so the caller must supply them
    // all. Only onDigitalBox may stay unset.
    jassert (planFunction != nullptr && onExport != nullptr && onCancel != nullptr);

    setName ("Veltra Export Project");
    setWantsKeyboardFocus (true);
    setSize (dialogWidth, dialogHeight);
    setFooterHeight (footerHeight);
    rebuildPaths();

    auto& content = body.getContent();
    setWhite (titleLabel, juce::Justification::topLeft);
    // Follows setWhite, which has just given the label its 12-point font.
    titleLabel.setFont (juce::Font (23.0f));
    content.addAndMakeVisible (titleLabel);
    setWhite (summaryLabel, juce::Justification::topLeft);
    content.addAndMakeVisible (summaryLabel);

    engravingControl.addSegments ("Engrave", 1);
    engravingControl.addSegments ("Cut", 1);
    engravingControl.addSegments ("Skip", 1);
    for (auto* tip : engravingTooltips)
        engravingControl.addSegmentTooltip (tip);
    engravingControl.setSize (392, 28);
    engravingControl.callback = this;
    engravingControl.buildSegments();
    // Limited before use, because the value serves directly as a segment index.
    options.engraving = juce::jlimit (0, 2, options.engraving);
    engravingControl.setSelectedSegment (options.engraving);
    engravingControl.currentIndex = options.engraving;
    content.addChildComponent (engravingControl);

    // Asked once here and kept, so choosing another engraving mode does not make the control
    // itself disappear.
    hasEngraving = planFunction (options).engravedSheets > 0;

    // The light hole, bottom-as-back and jig boxes get their marks in placeLightboxSection
    // instead, because theirs also depend on the backdrop or the plan.
    boxCheckbox.setChecked (options.box);
    backdropCheckbox.setChecked (options.backdrop);
    setCheckboxTooltip (boxCheckbox, boxTooltip);
    setCheckboxTooltip (lightHoleCheckbox, lightHoleTooltip);
    setCheckboxTooltip (bottomAsBackCheckbox, bottomAsBackTooltip);
    setCheckboxTooltip (jigCheckbox, jigTooltip);
    setCheckboxTooltip (backdropCheckbox, backdropTooltip);

    setWhite (styleLabel, juce::Justification::centredLeft);
    content.addAndMakeVisible (styleLabel);

    // Ids are the style plus one, since a JUCE combo box reserves 0 for no selection.
    for (auto style : offeredProjectStyles())
        styleBox.addItem (projectStyleName (style), style + 1);

    // Style 1 is never offered and reads as the lightbox.
    options.style = options.style == 1 ? 0 : juce::jlimit (0, 7, options.style);
    styleBox.setSelectedId (options.style + 1, juce::dontSendNotification);
    styleBox.setTooltip (styleTooltip);
    styleBox.addListener (this);
    content.addAndMakeVisible (styleBox);

    mirrorClingCheckbox.setChecked (options.mirrorCling);
    setCheckboxTooltip (mirrorClingCheckbox, mirrorClingTooltip);
    knockOutCheckbox.setChecked (options.knockOut);
    setCheckboxTooltip (knockOutCheckbox, knockOutTooltip);
    edgeLitBaseCheckbox.setChecked (options.edgeLitBase);
    setCheckboxTooltip (edgeLitBaseCheckbox, edgeLitBaseTooltip);
    for (auto* box : { &mirrorClingCheckbox, &knockOutCheckbox, &edgeLitBaseCheckbox })
        content.addChildComponent (box);

    struct SliderSetup { VeltraDimensionSlider& row; double low, high, step, value; const char* tooltip; };
    // One row per slider, giving its range, step, starting value and tooltip. The same table is
    // used again below to add the rows to the dialog.
    const SliderSetup sliders[] = {
        { baseWoodSlider, 2.0, 6.0, 0.1, options.edgeLitBaseWoodMM, baseWoodTooltip },
        { borderSlider, 0.0, 10.0, 0.5, options.borderMM, borderTooltip },
        { baseTabSlider, 3.0, 30.0, 0.5, options.baseTabMM, baseTabTooltip },
        { materialSlider, 1.0, 10.0, 0.1, options.materialMM, materialTooltip },
        { materialWidthSlider, 20.0, 2000.0, 0.5, options.materialWidthMM, materialWidthTooltip },
        { materialHeightSlider, 20.0, 2000.0, 0.5, options.materialHeightMM, materialHeightTooltip },
        { lightSpaceSlider, 0.0, 50.0, 1.0, options.lightSpaceMM, lightSpaceTooltip },
    };

    for (const auto& setup : sliders)
    {
        auto& inner = *setup.row.slider;
        // The range goes first, because the slider holds the value it is given to the range it has
        // at that moment.
        inner.setRange (setup.low, setup.high, setup.step);
        inner.setTextValueSuffix (" mm");
        inner.setValue (setup.value, juce::dontSendNotification);
        inner.setTooltip (setup.tooltip);
    }

    setWhite (materialSizeLabel, juce::Justification::centredLeft);
    content.addAndMakeVisible (materialSizeLabel);
    for (auto preset : offeredMaterialPresets())
        materialSizeBox.addItem (materialPresetName (preset), preset + 1);
    // Limits the stored preset before turning it into an id: 9 asks for id 8, and a negative one
    // for id 1.
    materialSizeBox.setSelectedId (options.materialPreset < 0 ? 1 : std::min (options.materialPreset, 7) + 1,
                                   juce::dontSendNotification);
    // Read back from the box, so that the option agrees with the entry on show.
    options.materialPreset = materialSizeBox.getSelectedId() - 1;
    materialSizeBox.setTooltip (materialSizeTooltip);
    materialSizeBox.addListener (this);
    content.addAndMakeVisible (materialSizeBox);

    setWhite (coloursLabel, juce::Justification::centredLeft);
    content.addAndMakeVisible (coloursLabel);
    coloursBox.addItem ("Sheet identities", 1);
    coloursBox.addItem ("Sheet material colors", 2);
    coloursBox.setSelectedId (juce::jlimit (0, 1, options.colours) + 1, juce::dontSendNotification);
    coloursBox.setTooltip (coloursTooltip);
    coloursBox.addListener (this);
    content.addAndMakeVisible (coloursBox);

    setWhite (spacersLabel, juce::Justification::centredLeft);
    content.addAndMakeVisible (spacersLabel);
    for (int kind = 0; kind <= 3; ++kind)
        spacersBox.addItem (spacerKindName (kind), kind + 1);
    options.spacers = juce::jlimit (0, 3, options.spacers);
    spacersBox.setSelectedId (options.spacers + 1, juce::dontSendNotification);
    spacersBox.setTooltip (spacersTooltip);
    spacersBox.addListener (this);
    content.addAndMakeVisible (spacersBox);

    // The dialog places them.
    for (auto* box : { &styleBox, &materialSizeBox, &coloursBox, &spacersBox })
        box->setPositioner (nullptr);

    for (const auto& setup : sliders)
    {
        // Dropped before the row joins the dialog, which would otherwise apply it then.
        setup.row.setBoundsInParent ({});
        content.addChildComponent (setup.row);
        // Listening starts after the values are set, so the setup above never reaches
        // sliderValueChanged.
        setup.row.addSliderListener (this);
    }

    content.addAndMakeVisible (boxCheckbox);
    content.addAndMakeVisible (jigCheckbox);
    // Added hidden; refresh shows them when the lightbox style has its box switched on.
    for (auto* box : { &backdropCheckbox, &lightHoleCheckbox, &bottomAsBackCheckbox })
        content.addChildComponent (box);

    for (auto* label : { &layersLabel, &layerCaption })
    {
        setWhite (*label, juce::Justification::topLeft);
        label->setMinimumHorizontalScale (1.0f);
        content.addAndMakeVisible (label);
    }

    preview = std::make_unique<Preview>();
    content.addAndMakeVisible (*preview);
    content.addAndMakeVisible (layers);
    // Connected before the first row is selected at the end, so that this selection already shows
    // its layer.
    layers.onSelectionChanged = [this] (int) { showSelectedLayer(); };
    // With the focus in the list, Return arrives here instead of in keyPressed, and exports the
    // same options.
    layers.onReturnKey = [this] { onExport (chosenOptions()); };

    // These two are children of the dialog, not of the scrolling content, so they stay in view on
    // a small window.
    for (auto* button : { &exportButton, &cancelButton })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }

    addAndMakeVisible (body);

    pictureButton.setTooltip (boxPictureTooltip);
    content.addChildComponent (pictureButton);
    pictureButton.addListener (this);

    // Without a sheet there is nothing to box or space apart.
    if (planFunction (options).sheetCount == 0)
    {
        // Copied before anything is switched off; chosenOptions takes the user's own choices from
        // here.
        stored = options;
        options.backdrop = false;
        options.box = false;
        options.spacers = 0;

        for (auto* box : { &boxCheckbox, &backdropCheckbox })
        {
            box->setChecked (false);
            // Stays dimmed from here on, since refresh shows and moves these controls without
            // enabling them again.
            dimControl (*box, false);
        }

        spacersBox.setSelectedId (1, juce::dontSendNotification);
        dimControl (spacersBox, false);
        dimControl (spacersLabel, false);
    }

    refresh();
    // Needs the rows that refresh has just built.
    layers.listBox.selectRow (0, true, true);
}

VeltraSvgExportDialog::~VeltraSvgExportDialog()
{
    // The members go with this class; the base would otherwise try to delete them as children.
    body.getContent().removeAllChildren();
    removeAllChildren();
}

bool VeltraSvgExportDialog::boxRolesOn() const noexcept
{
    // Reads the plan of the latest refresh, so during a refresh the answer counts only once the
    // plan has been renewed.
    return options.style == VeltraSvgExportOptions::styleLightbox && options.box && plan.sheetCount > 0;
}

double VeltraSvgExportDialog::thickness() const noexcept
{
    // The same limits as the thickness slider, applied because the stored option may lie outside
    // them: 0.5 counts as 1.
    return juce::jlimit (1.0, 10.0, options.materialMM);
}

// Rebuilds the whole view from the options. First come visibility and the controls of the current
// style, then the new plan, then what depends on it: the lightbox section, the summary, the layer
// rows and the right column. Controls are moved and hidden, not created, so it can run after each
// change.
void VeltraSvgExportDialog::refresh()
{
    const int style = options.style;
    const bool lightbox = style == VeltraSvgExportOptions::styleLightbox;

    titleLabel.setBounds (54, 46, 392, 32);
    styleLabel.setBounds (54, 90, 118, 28);
    styleBox.setBounds (176, 90, 270, 28);

    for (auto* c : std::initializer_list<juce::Component*> { &materialSizeLabel, &materialSizeBox, &coloursLabel,
                                                            &coloursBox, &boxCheckbox, &spacersLabel, &spacersBox,
                                                            &jigCheckbox })
        c->setVisible (lightbox);

    materialSlider.setVisible (lightbox || style == VeltraSvgExportOptions::styleEdgeLit);
    baseTabSlider.setVisible (style == VeltraSvgExportOptions::styleEdgeLit);
    edgeLitBaseCheckbox.setVisible (style == VeltraSvgExportOptions::styleEdgeLit);
    baseWoodSlider.setVisible (style == VeltraSvgExportOptions::styleEdgeLit && options.edgeLitBase);
    borderSlider.setVisible (style >= VeltraSvgExportOptions::styleSticker && style <= VeltraSvgExportOptions::styleWindowCling);
    mirrorClingCheckbox.setVisible (style == VeltraSvgExportOptions::styleWindowCling);
    knockOutCheckbox.setVisible (style == VeltraSvgExportOptions::styleImageTransfer);
    engravingControl.setVisible (lightbox && hasEngraving);

    // The next free height in the left column. Each style moves it below its own controls; 128
    // stands when a style places none.
    int y = 128;
    bool papercut = false;

    switch (style)
    {
        case VeltraSvgExportOptions::styleLightbox:
            if (hasEngraving)
            {
                // The control ends at 156 and the slider runs from 166 to 210, so the next section
                // starts at 214. Without engraving the slider moves up and that start becomes 176.
                engravingControl.setBounds (54, 128, 392, 28);
                materialSlider.setBounds (54, 166, 392, 44);
                y = 214;
            }
            else
            {
                materialSlider.setBounds (54, 128, 392, 44);
                y = 176;
            }
            break;

        case VeltraSvgExportOptions::styleEdgeLit:
            materialSlider.setBounds (54, 128, 392, 44);
            baseTabSlider.setBounds (54, 176, 392, 44);
            edgeLitBaseCheckbox.setBounds (54, 224, 392, 31);
            y = 260;
            if (options.edgeLitBase)
            {
                // Indented under its checkbox and placed only while the base is wanted; it moves
                // the next section from 260 to 308.
                baseWoodSlider.setBounds (78, 260, 368, 44);
                y = 308;
            }
            break;

        case VeltraSvgExportOptions::stylePapercut:
            papercut = true;
            // Without a handler for the picture there is no button, and the summary moves up into
            // its place.
            if (onDigitalBox != nullptr)
            {
                pictureButton.setBounds (54, 128, 200, 28);
                y = 166;
            }
            break;

        case VeltraSvgExportOptions::styleSticker:
        case VeltraSvgExportOptions::styleMagnet:
            borderSlider.setBounds (54, 128, 392, 44);
            y = 176;
            break;

        case VeltraSvgExportOptions::styleWindowCling:
            borderSlider.setBounds (54, 128, 392, 44);
            mirrorClingCheckbox.setBounds (54, 176, 392, 31);
            y = 212;
            break;

        case VeltraSvgExportOptions::styleImageTransfer:
            knockOutCheckbox.setBounds (54, 128, 392, 31);
            y = 164;
            break;

        default:
            break;
    }

    // Renewed before the code below, which reads the sheet count and the jig's corner test from
    // it.
    plan = planFunction (options);

    const bool custom = lightbox && options.materialPreset == customSizePreset;
    materialWidthSlider.setVisible (custom);
    materialHeightSlider.setVisible (custom);

    const bool boxShown = lightbox && options.box;
    for (auto* c : std::initializer_list<juce::Component*> { &backdropCheckbox, &lightHoleCheckbox, &lightSpaceSlider,
                                                            &bottomAsBackCheckbox })
        c->setVisible (boxShown);

    // One button serves two pictures: the lightbox needs its box switched on, while papercut needs
    // only the handler. Its caption and tooltip follow the style.
    pictureButton.setVisible (onDigitalBox != nullptr && (lightbox ? options.box : papercut));
    pictureButton.getLabel()->setText (papercut ? "Papercut Lightbox..." : "Digital Box...", juce::dontSendNotification);
    pictureButton.setTooltip (papercut ? papercutPictureTooltip : boxPictureTooltip);

    if (lightbox)
        placeLightboxSection (y);

    updateSummary (plan);
    const int summaryHeight = layoutSummary (y);
    // Runs before the right column is laid out, because the list's height comes from the number of
    // row entries.
    rebuildLayerRows();
    layoutRightColumn (y, summaryHeight);
}

// Stacks the lightbox controls from y downwards and leaves y below the last one. Starting at 214
// with no custom size and no box, the colours land at 250, the box at 290, the spacers at 326 and
// the jig at 362, and y becomes 398.
void VeltraSvgExportDialog::placeLightboxSection (int& y)
{
    materialSizeLabel.setBounds (54, y, 118, 28);
    materialSizeBox.setBounds (176, y, 270, 28);
    int y1 = y + 36;

    if (options.materialPreset == customSizePreset)
    {
        // The two size sliders push everything after them down by 96 pixels, 48 for each.
        materialWidthSlider.setBounds (78, y + 36, 368, 44);
        materialHeightSlider.setBounds (78, y + 84, 368, 44);
        y1 = y + 132;
    }

    coloursLabel.setBounds (54, y1, 118, 28);
    coloursBox.setBounds (176, y1, 270, 28);
    boxCheckbox.setBounds (54, y1 + 40, 392, 31);
    int y2 = y1 + 76;

    if (options.box)
    {
        // The indent shows what depends on what: 78 for choices that belong to the box, 102 for
        // those that also need the backdrop.
        backdropCheckbox.setBounds (78, y1 + 76, 368, 31);
        lightHoleCheckbox.setBounds (102, y1 + 112, 344, 31);
        lightSpaceSlider.setBounds (102, y1 + 148, 344, 44);
        bottomAsBackCheckbox.setBounds (78, y1 + 196, 368, 31);
        y2 = y1 + 236;

        if (onDigitalBox != nullptr)
        {
            pictureButton.setBounds (78, y1 + 236, 160, 28);
            y2 = y1 + 274;
        }
    }

    // What the boxes show; the options keep what the user chose.
    const bool bottomAvailable = options.backdrop || plan.sheetCount >= 2;
    setShownState (lightHoleCheckbox, options.backdrop && options.lightHole, options.backdrop);
    dimControl (lightSpaceSlider, options.backdrop);
    // The bottom layer can close the box when there is a backdrop or a second sheet. With a single
    // sheet and no backdrop, the bottom sheet would also be the front.
    setShownState (bottomAsBackCheckbox, bottomAvailable && options.bottomAsBack, bottomAvailable);
    setShownState (jigCheckbox, plan.jigCornersSquare && options.jig, plan.jigCornersSquare);

    spacersLabel.setBounds (54, y2, 118, 28);
    spacersBox.setBounds (176, y2, 270, 28);
    jigCheckbox.setBounds (54, y2 + 36, 392, 31);
    y = y2 + 72;
}

void VeltraSvgExportDialog::setShownState (KvCheckbox& box, bool shown, bool enabled)
{
    box.setChecked (shown);
    dimControl (box, enabled);
}

int VeltraSvgExportDialog::layoutSummary (int y)
{
    juce::TextLayout layout;
    // Measured with the label's own text and font, so the wrapped height matches what the label
    // draws. The summary text must therefore be set before this runs.
    juce::AttributedString text (summaryLabel.getText());
    text.setFont (summaryLabel.getFont());
    layout.createLayout (text, (float) summaryWidth);

    // Rounded up so the last line is not cut: 70.2 becomes 71 and the label 79 high. Short texts
    // still get 54, which keeps the layout from jumping.
    const int h = std::max ((int) std::ceil (layout.getHeight()), minSummaryHeight);
    summaryLabel.setBounds (54, y + 4, 392, h + 8);
    return h;
}

void VeltraSvgExportDialog::layoutRightColumn (int y, int summaryHeight)
{
    layersLabel.setBounds (466, 90, 256, 20);
    // The list shows three to seven rows, and a longer one scrolls. Two entries still take three
    // rows, 128 pixels with the two for the outline.
    const int n = juce::jlimit (3, 7, (int) rowEntries.size());
    layers.setBounds (466, 112, 256, listRowHeight * n + 2);
    layerCaption.setBounds (466, listRowHeight * n + 124, 256, 34);

    // Keeps the document's proportions at 256 wide within the limits: 200 by 150 gives 192, while
    // 200 by 300 would give 384 and is held to 240. The lower bound on the width avoids dividing
    // by zero.
    const int p = juce::jlimit (140, 240, juce::roundToInt (stack.docHeight * 256.0 / std::max (stack.docWidth, 1.0)));
    preview->setBounds (466, listRowHeight * n + 160, 256, p);

    // The taller column decides the height. With three rows and a 192-pixel preview the right side
    // needs 486, and a left side ending at 472 fits within that.
    const int bottom = std::max (y + summaryHeight + 20, listRowHeight * n + p + 168);
    wantedHeight = bottom + footerHeight + bottomMargin;
    fitToParent();
}

void VeltraSvgExportDialog::fitToParent()
{
    // On a window too small for the whole dialog the options scroll above the buttons.
    if (body.fit (*this, { dialogWidth, wantedHeight }))
    {
        rebuildPaths();

        // Growing can push the bottom edge past the window, so the dialog moves up, but not above
        // the top. In a window 700 high, a 600-pixel dialog at 150 moves to 100.
        if (auto* parent = getParentComponent(); parent != nullptr && getBottom() > parent->getHeight())
            setTopLeftPosition (getX(), std::max (0, parent->getHeight() - getHeight()));
    }

    // Measured from the actual height, not the wanted one, so the buttons keep to the bottom edge
    // when the dialog had to be shortened.
    const int bandTop = getHeight() - footerHeight - bottomMargin;
    cancelButton.setBounds (518, bandTop + 9, 96, 28);
    exportButton.setBounds (626, bandTop + 9, 96, 28);
}

void setCheckboxTooltip (KvCheckbox& box, const juce::String& text)
{
    // The tooltip goes on the image and the title separately, so it appears over either one; a
    // checkbox may have no title.
    box.getImageButton()->setTooltip (text);
    if (auto* title = box.getTitleLabel())
        title->setTooltip (text);
}

void dimControl (juce::Component& component, bool enabled)
{
    component.setEnabled (enabled);
    component.setAlpha (enabled ? 1.0f : VeltraSvgExportDialog::disabledAlpha);
}

void centreDialogInParent (juce::Component& dialog)
{
    // A dialog taller than its parent is kept at the top edge, so its title stays reachable: 600
    // in 500 would give -50 and is set to 0. Without a parent nothing moves.
    if (auto* parent = dialog.getParentComponent())
        dialog.setTopLeftPosition ((parent->getWidth() - dialog.getWidth()) / 2,
                                   std::max (0, (parent->getHeight() - dialog.getHeight()) / 2));
}

VeltraSvgExportOptions VeltraSvgExportDialog::chosenOptions() const
{
    // What was switched off only because there was nothing to box goes back as it was stored.
    auto chosen = options;

    if (stored.has_value())
    {
        // Just the three choices the constructor switched off are restored; the rest comes from
        // the working copy, with the user's changes.
        chosen.box = stored->box;
        chosen.backdrop = stored->backdrop;
        chosen.spacers = stored->spacers;
    }

    return chosen;
}

void VeltraSvgExportDialog::centreInParent()
{
    centreDialogInParent (*this);
}

//==============================================================================
bool VeltraSvgExportDialog::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        onCancel();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        // Goes through chosenOptions like the Export button, so both hand over the same choices.
        onExport (chosenOptions());
        return true;
    }

    return false;
}

void VeltraSvgExportDialog::parentHierarchyChanged()
{
    KvRoundedComponent::parentHierarchyChanged();
    // Joining a window is the first time there is a parent to measure against, so the size is
    // worked out again.
    fitToParent();
}

void VeltraSvgExportDialog::parentSizeChanged()
{
    // Fitting comes first, because centring uses the height it settles on.
    fitToParent();
    centreInParent();
}

void VeltraSvgExportDialog::controlChanged (juce::Component* control)
{
    if (control == &engravingControl)
        options.engraving = juce::jlimit (0, 2, engravingControl.currentIndex);

    const std::pair<KvCheckbox*, bool*> boxes[] = {
        { &boxCheckbox, &options.box }, { &lightHoleCheckbox, &options.lightHole },
        { &backdropCheckbox, &options.backdrop }, { &bottomAsBackCheckbox, &options.bottomAsBack },
        { &jigCheckbox, &options.jig }, { &mirrorClingCheckbox, &options.mirrorCling },
        { &knockOutCheckbox, &options.knockOut }, { &edgeLitBaseCheckbox, &options.edgeLitBase },
    };

    // Only the box that changed is read. The others may show a cleared mark because they are
    // unavailable, and reading them too would overwrite what the user chose.
    for (const auto& [box, value] : boxes)
        if (control == box)
            *value = box->isChecked();

    refresh();
}

void VeltraSvgExportDialog::sliderValueChanged (juce::Slider* slider)
{
    const std::pair<VeltraDimensionSlider*, double*> rows[] = {
        { &materialSlider, &options.materialMM }, { &lightSpaceSlider, &options.lightSpaceMM },
        { &materialWidthSlider, &options.materialWidthMM }, { &materialHeightSlider, &options.materialHeightMM },
        { &borderSlider, &options.borderMM }, { &baseTabSlider, &options.baseTabMM },
        { &baseWoodSlider, &options.edgeLitBaseWoodMM },
    };

    // The event brings the inner slider, so it is matched against the one inside each row.
    for (const auto& [row, value] : rows)
        if (slider == row->slider)
            *value = slider->getValue();

    refresh();
}

void VeltraSvgExportDialog::comboBoxChanged (juce::ComboBox* box)
{
    // The id is turned back into an option value, with an upper limit for each box that matches
    // the choices it stands for.
    const int id = box->getSelectedId();

    if (box == &styleBox)
        options.style = valueFromId (id, 7);
    else if (box == &spacersBox)
        options.spacers = valueFromId (id, 3);
    else if (box == &materialSizeBox)
        options.materialPreset = valueFromId (id, 7);
    else if (box == &coloursBox)
    {
        // Colours change nothing on screen.
        options.colours = valueFromId (id, 1);
        return;
    }
    else
        return;

    refresh();
}

void VeltraSvgExportDialog::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
        onCancel();
    else if (button == &exportButton)
        onExport (chosenOptions());
    else if (button == &pictureButton && onDigitalBox != nullptr)
        onDigitalBox (options);
}
