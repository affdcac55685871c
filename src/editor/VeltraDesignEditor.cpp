/*
 * Builds and lays out the sheet editor and holds the edited design with its undo history while it
 * is open. openDesign copies a design in, raises the build generation and restarts the history.
 * Control callbacks then change that copy and request a sheet update, and finish passes the design
 * and its sheet result to the owner and raises the generation again. Worker results reach the
 * message thread through an async update. Most child components are raw pointers held by the
 * component tree, so the destructor depends on its order of steps.
 */
#include "editor/VeltraDesignEditor.h"

#include "design/VeltraDesignItemGeometry.h"
#include "editor/VeltraDesignEditorIcons.h"
#include "editor/VeltraDesignEditorPanels.h"
#include "foundation/KvNamedResources.h"
#include "foundation/KvPropertySet.h"
#include "inspector/design/VeltraMaterialControls.h"
#include "platform/KvKeyNames.h"
#include "vectorize/wizard/VeltraVectorizeWizard.h"
#include "widgets/base/KvImageComponent.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/base/KvWidgetImages.h"
#include "widgets/buttons/KvCheckbox.h"
#include "widgets/buttons/KvCheckboxImageButton.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/buttons/KvMainMenuButton.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/rows/VeltraBridgeWidthRow.h"
#include "widgets/scroller/KvScroller.h"
#include "widgets/segments/KvLabelSegmentController.h"
#include "widgets/sliders/KvSliderBase.h"
#include "widgets/sliders/VeltraDimensionSlider.h"
#include "widgets/text/VeltraTextEditor.h"

namespace
{
    // A button takes a 36 pixel cell but is only 32 wide, which leaves 4 pixels between
    // neighbours.
    constexpr int toolGrid = 36;
    constexpr int toolButtonSide = 32;
    constexpr int maxTextLength = 600;

    /** A percentage setting read back clamped: a value out of range or not a number gives
        the nearest limit or the default. */
    float storedOpacity (juce::PropertySet* settings, const char* key, int defaultPercent)
    {
        // Works in percent until the last line: a default of 60 gives 0.6, a stored 250 gives 1.0
        // and a stored -5 gives 0.0.
        auto percent = (double) defaultPercent;

        if (settings != nullptr && settings->containsKey (key))
        {
            const auto text = settings->getValue (key).trim();

            // Words such as nan or inf fail the first test, and a lone sign or "e" fails the
            // second; in both cases the default stays.
            if (text.containsOnly ("0123456789.-+eE") && text.containsAnyOf ("0123456789"))
                percent = KvPropertySet::doubleFromText (text);
        }

        // A text like 1e999 passes the character test, so the parsed number is still checked
        // before it reaches the clamp.
        if (! std::isfinite (percent))
            percent = defaultPercent;

        return (float) juce::jlimit (0.0, 1.0, percent / 100.0);
    }

    bool storedFlag (juce::PropertySet* settings, const char* key, bool defaultValue)
    {
        // Without a settings store the default is the answer, so callers may pass the result of
        // settings() unchecked.
        return settings != nullptr ? KvPropertySet::boolIn (*settings, key, defaultValue) : defaultValue;
    }

    // The label is returned as a raw pointer; the parent it is added to has to delete it. Mouse
    // clicks pass through it.
    juce::Label* makeLabel (const char* id, const juce::String& text, float fontSize)
    {
        auto* label = new juce::Label (id, text);
        label->setComponentID (id);
        label->setFont (juce::Font (fontSize));
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        label->setInterceptsMouseClicks (false, false);
        return label;
    }

    KvImageButton* imageButton (const char* id, const juce::String& text, const juce::String& tooltip,
                                const juce::Image& normal, const juce::Image& selected)
    {
        auto* button = new KvImageButton (id);
        button->setComponentID (id);
        button->setButtonText (text);
        button->setTooltip (tooltip);
        // The selected picture is passed for two of the three button states, so only the resting
        // state shows the normal one.
        button->setImages (false, true, true, normal, 1.0f, {}, selected, 1.0f, {}, selected, 1.0f, {});
        return button;
    }

    VeltraDimensionSlider* dimensionSlider (const char* id, const juce::String& caption, double low, double high,
                                            double step, const juce::String& suffix)
    {
        auto* row = new VeltraDimensionSlider (id, nullptr, caption);
        row->setComponentID (id);
        auto& s = *row->slider;
        s.setRange (low, high, step);
        s.setTextValueSuffix (suffix);
        // Listeners hear every step of a drag, not just its end. That keeps the sheet live, and is
        // why undo steps for sliders are recorded separately in sliderDragEnded.
        s.setChangeNotificationOnlyOnRelease (false);
        return row;
    }

    using Glyph = VeltraDesignEditorIcons::Glyph;
}

//==============================================================================
const std::array<VeltraDesignEditor::ToolInfo, 9>& VeltraDesignEditor::tools()
{
    // The order here is the order on the tool bar, and toolButtons[i] belongs to entry i. The ids
    // are independent of the position (Lasso is entry 1 but id 9), and other methods compare
    // against them directly, so an id cannot be renumbered here alone.
    static const std::array<ToolInfo, 9> list {{
        { 1, "Select / Move", "Move, resize, or rotate the selected item." },
        { 9, "Lasso", "Draw a freeform shape by circling around on the sheet. Choose + or - beside it to add or cut material." },
        { 10, "Capture Shape", "Circle part of the sheet to save the artwork under it as a User Shape. Check All Layers for "
                               "every visible layer, or uncheck it for only the selected layers." },
        { 11, "Simplify", "Circle part of the sheet to cut it out of every visible layer. Layers left with nothing are "
                          "deleted, and text and shapes the loop cuts become plain artwork." },
        { 3, "Ellipse", "Draw an ellipse. Hold Shift for a circle." },
        { 8, "Square", "Draw a square or rectangle. Hold Shift to keep it square." },
        { 2, "Add Text", "Click the sheet to add text there." },
        { 4, "Add Bridge", "Draw a bridge to join material." },
        { 5, "Edit Bridges", "Move a bridge or adjust its endpoints." },
    }};
    return list;
}

// Undo deadlines are computed from this clock. An installed override replaces the system counter,
// so anything compared with undoDue has to be read from here too.
double VeltraDesignEditor::nowMs()
{
    if (auto& clock = clockOverride())
        return clock();

    return juce::Time::getMillisecondCounterHiRes();
}

//==============================================================================
VeltraDesignEditor::VeltraDesignEditor (ApplyFunction applyFunction, CloseFunction closeFunction)
    : KvRoundedComponent ("Sheet Editor", false, false, false, false, 4.5f)
{
    // finish calls both functions without a null check, so they must be set for the whole life of
    // the editor.
    jassert (applyFunction != nullptr && closeFunction != nullptr);
    square = true;
    setComponentID ("designEditor");
    setOpaque (true);
    setWantsKeyboardFocus (true);

    canvas = std::make_unique<Canvas> (*this);
    // The callback only triggers an async update, which the framework delivers on the message
    // thread; several triggers before delivery are merged into one.
    worker = std::make_unique<Worker> ([this] { triggerAsyncUpdate(); });
    layersPanel = std::make_unique<LayersPanel> (*this);
    onApply = std::move (applyFunction);
    onClose = std::move (closeFunction);

    // Gives both templates a valid item at the size of the default design. openDesign makes them
    // again at the size of the opened one.
    shapeTemplate = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindClipArt, design.widthMM, design.heightMM);
    stampDraft = shapeTemplate;
    readModeSettings();

    // Negative sizes are shares of the total height: the layers panel may take 25 to 75 percent
    // and prefers 40, the divider is fixed at 8 pixels, and the inspector prefers the remaining 60
    // percent.
    splitter.setItemLayout (0, -0.25, -0.75, -0.40);
    splitter.setItemLayout (1, 8, 8, 8);
    splitter.setItemLayout (2, -0.25, -0.75, -0.60);

    buildControls();
    startTimer (timerMs);
}

VeltraDesignEditor::~VeltraDesignEditor()
{
    // The host may still hold the wizard or the capture dialog as modal, so each one is taken out
    // of that state before it is deleted.
    dismissTraceWizard();
    traceWizard.reset();

    closeCaptureDialog();
    captureDialog.reset();
    stopTimer();

    if (auto* list = material->woodImageList())
        list->closeImmediately();

    // The worker goes before the pending update is cancelled. In the other order, a build
    // finishing in between could trigger a new update on an editor that is being destroyed.
    worker.reset();
    cancelPendingUpdate();

    // Detaches the content from the scroller first, because the content is deleted by hand further
    // down.
    if (inspector != nullptr)
        inspector->setViewedComponent (nullptr, false);

    // The owned panels leave the child list first; the rest are plain children.
    for (auto* owned : std::initializer_list<juce::Component*> { layersPanel.get(), shapeShelf.get(), canvas.get() })
        removeChildComponent (owned);

    layersPanel.reset();
    shapeShelf.reset();
    canvas.reset();
    // Animations are stopped while the animated components still exist, and without jumping them
    // to their end positions.
    animator.cancelAllAnimations (false);
    inspectorContent->deleteAllChildren();
    delete inspectorContent;
    // A plain component does not delete its children, so the tool bar's are deleted here; the tool
    // bar itself goes with the editor's remaining children below.
    toolBar->deleteAllChildren();
    deleteAllChildren();
}

// Creates the controls, adds them to the editor, the inspector content or the tool bar, and
// connects the callbacks. Called once, from the constructor, after the canvas and the layers panel
// exist, since both are added here. The raw pointers made here are released by the destructor
// through the parents they are added to.
void VeltraDesignEditor::buildControls()
{
    inspector = new KvScroller ("designInspector");
    inspector->setComponentID ("designInspector");
    inspector->horizontal = false;
    inspector->setScrollBarsShown (true, false);
    inspector->setScrollBarThickness (10);
    inspectorContent = new juce::Component ("designInspectorContent");
    inspectorContent->setSize (244, 400);
    // The false argument leaves ownership of the content with the editor.
    inspector->setViewedComponent (inspectorContent, false);

    toolBar = new juce::Component ("designToolBar");
    toolBar->setComponentID ("designToolBar");
    toolDivider = new KvImageComponent ("designToolDivider");
    toolDivider->setComponentID ("designToolDivider");
    toolDivider->setImage (KvWidgetImages::get (KvResourceNames::toolBarSeparator), juce::RectanglePlacement::stretchToFit);
    panelResizer = new PanelResizer (&splitter, *this);

    shapeShelf = std::make_unique<ShapeShelf> (*this);

    // The controls receive the address of the design member. It stays valid across sessions
    // because openDesign assigns into that member.
    material = new VeltraMaterialControls ("design", &design);
    material->setComponentID ("design");

    title = makeLabel ("designTitle", "Sheet Editor", 23.0f);
    status = makeLabel ("designStatus", {}, 15.0f);
    help = makeLabel ("designHelp", {}, 13.0f);
    help->setJustificationType (juce::Justification::topLeft);
    inspectorTitle = makeLabel ("designInspectorTitle", "ADJUST", 14.0f);
    inspectorTitle->setColour (juce::Label::backgroundColourId, juce::Colour (77, 77, 77));
    inspectorTitle->setJustificationType (juce::Justification::centred);
    sheetProperties = makeLabel ("designSheetProperties", "Sheet Properties", 16.0f);
    placeholder = makeLabel ("designPlaceholder", {}, 14.0f);
    placeholder->setJustificationType (juce::Justification::topLeft);
    dimensions = makeLabel ("designDimensions", {}, 14.0f);
    bridgeLabel = makeLabel ("designBridgeLabel", "Bridge width", 13.0f);

    textEditor = new VeltraTextEditor ("designText");
    textEditor->setComponentID ("designText");
    textEditor->setMultiLine (true, true);
    textEditor->setReturnKeyStartsNewLine (true);
    textEditor->setInputRestrictions (maxTextLength);

    fontCombo = new KvComboBox ("designFont", 380, 1);
    fontCombo->setComponentID ("designFont");
    auto families = juce::Font::findAllTypefaceNames();
    families.sortNatural();
    // This pass decides the final order and ignores case, so "beta" comes before "Gamma" although
    // capitals have lower character codes.
    std::sort (families.begin(), families.end(),
               [] (const juce::String& a, const juce::String& b) { return a.compareIgnoreCase (b) < 0; });
    // Ids start at 1 because a combo box reads 0 as no selection. An id is just a position among
    // the fonts installed on this machine, so it means nothing elsewhere.
    for (int i = 0; i < families.size(); ++i)
        fontCombo->addItem (families[i], i + 1);

    styleCombo = new KvComboBox ("designStyle", 380, 0);
    styleCombo->setComponentID ("designStyle");
    styleCombo->addItemList ({ "Regular", "Bold", "Italic", "Bold Italic" }, 1);
    alignmentCombo = new KvComboBox ("designAlignment", 380, 0);
    alignmentCombo->setComponentID ("designAlignment");
    alignmentCombo->addItemList ({ "Align Left", "Align Center", "Align Right" }, 1);

    tracking = dimensionSlider ("designTracking", "Letter spacing", -5.0, 30.0, 0.5, " %");
    lineSpacing = dimensionSlider ("designLines", "Line spacing", 50.0, 250.0, 1.0, " %");

    shapeKind = new KvComboBox ("designShapeKind", 380, 0);
    shapeKind->setComponentID ("designShapeKind");
    // The ids begin at 2, so they are not list positions: index 0 has id 2 and index 1 has id 3.
    shapeKind->addItem ("Rectangle", 2);
    shapeKind->addItem ("Ellipse / Circle", 3);
    shapeKind->setTooltip ("Choose a rectangle or ellipse. Hold Shift while drawing for a square or circle.");
    frameStyle = new FrameComboBox ("designFrameStyle");

    separateOpeningSize = new KvCheckbox ("designSeparateOpeningSize", "Separate width / height", this);
    separateOpeningSize->setComponentID ("designSeparateOpeningSize");
    separateOpeningSize->getImageButton()->setTooltip ("Adjust the opening width and height independently.");
    openingWidth = dimensionSlider ("designOpeningWidth", "Opening size", 5.0, 95.0, 0.5, " %");
    openingHeight = dimensionSlider ("designOpeningHeight", "Opening height", 5.0, 95.0, 0.5, " %");
    cornerRoundness = dimensionSlider ("designCornerRoundness", "Corner roundness", 0.0, 100.0, 1.0, " %");

    supports = new VeltraSupportCombo ("designSupports");
    borderSides = new KvLabelSegmentController ("designBorderSides", {}, &borderSide, 0, true);
    borderSides->setComponentID ("designBorderSides");
    borderSides->callback = this;
    border = dimensionSlider ("designBorder", "Protected border", 0.0, 1.0, 0.001, " mm");

    applyButton = new KvThreeImageButton ("designApply", "Apply", true);
    applyButton->setComponentID ("designApply");
    cancelButton = new KvThreeImageButton ("designCancel", "Cancel", false);
    cancelButton->setComponentID ("designCancel");
    generateBridgesButton = new KvThreeImageButton ("designGenerateBridges", "Generate Bridges", false);
    generateBridgesButton->setComponentID ("designGenerateBridges");
    generateBridgesButton->setTooltip ("Generate the automatic bridges for the current layout. Edits pause them so "
                                       "arranging the sheet stays fast.");
    undoButton = new KvMainMenuButton ("designUndo", VeltraDesignEditorIcons::glyph (Glyph::undo, false), "Undo the last edit");
    undoButton->setComponentID ("designUndo");
    redoButton = new KvMainMenuButton ("designRedo", VeltraDesignEditorIcons::glyph (Glyph::redo, false),
                                       "Redo the last edit that was undone");
    redoButton->setComponentID ("designRedo");
    fitButton = new KvMainMenuButton ("designFit", VeltraDesignEditorIcons::glyph (Glyph::fit, false),
                                      "Fit the whole sheet in view (" + KvKeyNames::shortcut ({ KvKeyNames::command }, "0") + ")");
    fitButton->setComponentID ("designFit");
    traceImageButton = new KvMainMenuButton ("designTraceImage", VeltraDesignEditorIcons::glyph (Glyph::traceImage, false),
                                             traceImageTooltip);
    traceImageButton->setComponentID ("designTraceImage");

    // Added to the editor, back to front.
    addAndMakeVisible (canvas.get());
    addAndMakeVisible (inspector);
    addAndMakeVisible (shapeShelf.get());
    addAndMakeVisible (layersPanel.get());
    for (auto* c : std::initializer_list<juce::Component*> { title, status, help, applyButton, cancelButton, undoButton,
                                                            redoButton, fitButton, traceImageButton, toolBar, panelResizer })
        addAndMakeVisible (c);
    // Starts hidden; resized gives the status text less room once this button is visible.
    addChildComponent (generateBridgesButton);

    // Inspector rows are all added hidden, so a row appears only when later code makes it visible.
    for (auto* c : std::initializer_list<juce::Component*> { inspectorTitle, sheetProperties, placeholder, dimensions,
                                                            textEditor, material, fontCombo, styleCombo, alignmentCombo,
                                                            supports, tracking, lineSpacing, border, borderSides,
                                                            bridgeLabel, shapeKind, frameStyle, separateOpeningSize,
                                                            openingWidth, openingHeight, cornerRoundness })
        inspectorContent->addChildComponent (c);

    // Both builders run before the loop below, because it strips the positioners of the children
    // present at that moment.
    buildBridgeWidthRow();
    buildToolBar();

    // The inspector and tool bar layouts place these rows themselves.
    for (auto* parent : { inspectorContent, toolBar })
    {
        for (auto* child : parent->getChildren())
        {
            // Plain labels fail this cast and only lose their positioner; the editor's own widgets
            // also have their parent-relative bounds cleared.
            if (auto* widget = dynamic_cast<KvComponent*> (child))
                widget->setBoundsInParent ({});

            child->setPositioner (nullptr);
        }
    }

    // The combos get their listener only after they have been filled, so adding the items cannot
    // reach the editor as a choice by the user.
    for (auto* combo : { fontCombo, styleCombo, alignmentCombo, shapeKind, static_cast<KvComboBox*> (frameStyle) })
        combo->addListener (this);

    for (auto* row : { tracking, lineSpacing, openingWidth, openingHeight, cornerRoundness, border })
        row->addSliderListener (this);

    for (auto* button : std::initializer_list<juce::Button*> { applyButton, cancelButton, generateBridgesButton, undoButton,
                                                               redoButton, fitButton, traceImageButton })
        button->addListener (this);

    textEditor->addListener (this);

    material->onMaterialChanged = [this] (bool dragging)
    {
        // While refreshing is set, a change reported by the controls neither requests a build nor
        // touches the undo deadline. The callbacks below that test the flag follow the same rule.
        if (refreshing)
            return;

        canvas->livePicture = {};
        requestSheetUpdate (! dragging, false);

        // Each change in a drag moves the undo deadline further away, so the drag does not fill
        // the history with small steps. onDragEnded records the step without waiting for the
        // deadline.
        if (dragging)
        {
            undoDue = nowMs() + undoSettleMs;
            // Enabled at once, although this callback has only scheduled a history step and not
            // recorded one.
            undoButton->setEnabled (true);
        }
    };
    material->onDragEnded = [this] { recordUndoStep(); };
    material->onTextureChosen = [this] (const juce::String& group, const juce::String& name)
    {
        if (! refreshing)
            chooseMaterialTexture (group, name);
    };
    material->onLayoutChanged = [this] { if (! refreshing) layoutInspector(); };
    supports->onSupportChosen = [this] (int id) { if (! refreshing) supportModeChosen (id); };
    supports->addListener (this);

    // The order is shared by the tooltips, the glyphs below and the values of borderSide: 0 all, 1
    // top, 2 bottom, 3 left, 4 right. borderChanged switches on those values, so a reordering has
    // to be made in all of these places.
    static const char* const sideTooltips[] {
        "All sides: the Protected border slider moves every side together.",
        "Top: the Protected border slider adjusts only the top side.",
        "Bottom: the Protected border slider adjusts only the bottom side.",
        "Left: the Protected border slider adjusts only the left side.",
        "Right: the Protected border slider adjusts only the right side.",
    };
    static const Glyph sideGlyphs[] { Glyph::allSides, Glyph::top, Glyph::bottom, Glyph::left, Glyph::right };

    borderSides->addSegments (" ", 5);
    for (auto* tip : sideTooltips)
        borderSides->addSegmentTooltip (tip);
    borderSides->setSize (228, 28);
    borderSides->buildSegments();
    borderSides->setSelectedSegment (0);

    for (size_t i = 0; i < borderSideIcons.size(); ++i)
    {
        auto* icon = new KvImageComponent ("designBorderSideIcon" + juce::String ((int) i));
        icon->setImage (VeltraDesignEditorIcons::glyph (sideGlyphs[i], false));
        // The icon lies on top of the segments, so it must let clicks through or the side under it
        // could not be chosen.
        icon->setInterceptsMouseClicks (false, false);
        borderSides->addAndMakeVisible (icon);
        borderSideIcons[i] = icon;
    }
}

// Creates a button for each entry of tools() and then the option controls of the single tools.
// Everything is created once; later changes only show, hide and place it, and layoutToolBar reads
// the visibility to decide what gets room.
void VeltraDesignEditor::buildToolBar()
{
    for (size_t i = 0; i < tools().size(); ++i)
    {
        const auto& tool = tools()[i];
        // Kept in a local variable because the raw text pointer taken from it is valid only as
        // long as the string lives.
        const auto id = "designTool" + juce::String (tool.id);
        auto* button = imageButton (id.toRawUTF8(), tool.name, juce::String (tool.name) + ": " + tool.description,
                                    VeltraDesignEditorIcons::tool (tool.id, false),
                                    VeltraDesignEditorIcons::tool (tool.id, true));
        button->addListener (this);
        toolBar->addAndMakeVisible (button);
        // Stored under the index of the tool, which openDesign uses to hide buttons by tool id.
        toolButtons[i] = button;
    }

    toolBar->addAndMakeVisible (toolDivider);

    // The visible argument is the state at construction and fits Select / Move: the flip buttons
    // show, while the lasso and bridge buttons wait for their tool.
    auto glyphButton = [this] (const char* id, const char* text, const char* tooltip, Glyph glyph, bool visible)
    {
        auto* button = imageButton (id, text, tooltip, VeltraDesignEditorIcons::glyph (glyph, false),
                                    VeltraDesignEditorIcons::glyph (glyph, true));
        button->addListener (this);
        toolBar->addChildComponent (button);
        button->setVisible (visible);
        return button;
    };

    flipHorizontal = glyphButton ("designFlipHorizontal", "Flip Horizontal", "Flip the selected item horizontally.",
                                  Glyph::flipHorizontal, true);
    flipVertical = glyphButton ("designFlipVertical", "Flip Vertical", "Flip the selected item vertically.",
                                Glyph::flipVertical, true);
    lassoAdd = glyphButton ("designLassoAdd", "Add", "Add: new lasso shapes add material. Change a shape later with the "
                            "Add / Cut button in its layer row.", Glyph::lassoAdd, false);
    lassoCutButton = glyphButton ("designLassoCut", "Cut", "Cut: new lasso shapes cut material away. Change a shape later "
                                  "with the Add / Cut button in its layer row.", Glyph::lassoCut, false);
    resetBridgesButton = glyphButton ("designResetBridges", "Reset Bridges", "Reset Bridges: erase every bridge on this "
                                      "sheet, drawn and automatic, and switch it to Manual supports so you can draw your "
                                      "own. Undo brings them back.", Glyph::resetBridges, false);

    // Same pattern as the glyph buttons, with the editor passed as the owner that hears the
    // clicks. The tooltip goes on the inner image button, not on the checkbox itself.
    auto checkbox = [this] (const char* id, const char* text, const char* tooltip, bool visible)
    {
        auto* box = new KvCheckbox (id, text, this);
        box->setComponentID (id);
        box->getImageButton()->setTooltip (tooltip);
        toolBar->addChildComponent (box);
        box->setVisible (visible);
        return box;
    };

    captureAllLayers = checkbox ("designCaptureAllLayers", "All Layers", "Capture every visible layer under the loop. "
                                 "Uncheck to capture only the selected layers. Your choice is remembered.", false);
    alignmentGuides = checkbox ("designAlignmentGuides", "Alignment guides",
                                "Show edge and center alignment guides while moving a piece.", true);
    moveSilhouette = checkbox ("designMoveSilhouette", "Silhouette", "Fill enclosed openings in the selected item. "
                               "Uncheck to restore its original openings.", true);
    // The guides are switched on for each new editor without asking the settings, whereas the
    // capture choice on the next line is read back and defaults to on.
    alignmentGuides->setChecked (true);
    captureAllLayers->setChecked (storedFlag (settings(), "VeltraCaptureAllLayers", true));
}

// The unit is handed over only in the row's constructor, so a change of unit replaces the whole
// row. openDesign does this when the unit differs from the last one or from the one the row was
// built with.
void VeltraDesignEditor::buildBridgeWidthRow()
{
    if (bridgeRow != nullptr)
    {
        // The animator may still be moving the old row, so it lets go of it before the row is
        // deleted. Deleting a component also removes it from its parent.
        animator.cancelAnimation (bridgeRow, false);
        delete bridgeRow;
        bridgeRow = nullptr;
    }

    bridgeRow = new VeltraBridgeWidthRow ("designBridge", displayUnit, false);
    bridgeRow->setComponentID ("designBridge");
    inspectorContent->addChildComponent (bridgeRow);
    // Remembers which unit the labels were made for, so openDesign can tell whether this row still
    // fits.
    bridgeRowUnit = displayUnit;
    // The row reports a width as shown on the canvas; bridgeWidthChanged converts it to design
    // size.
    bridgeRow->onChange = [this] (double canvasWidth)
    {
        if (! refreshing)
            bridgeWidthChanged (canvasWidth);
    };
}

// Each mode has its own keys and defaults, so a choice made in one does not leak into the other.
// Without stored values a cutout shows the layers above at 60 percent and its lasso adds material;
// the sheet editor hides them, uses 100 percent, and its lasso cuts. cutoutMode must be set before
// the call.
void VeltraDesignEditor::readModeSettings()
{
    auto* stored = settings();

    if (cutoutMode)
    {
        showLayersAbove = storedFlag (stored, "VeltraCutoutShowLayers", true);
        aboveOpacity = storedOpacity (stored, "VeltraCutoutAboveOpacity", 60);
        lassoCut = storedFlag (stored, "VeltraCutoutLassoCut", false);
    }
    else
    {
        showLayersAbove = storedFlag (stored, "VeltraShowLayersAbove", false);
        aboveOpacity = storedOpacity (stored, "VeltraAboveOpacity", 100);
        lassoCut = storedFlag (stored, "VeltraLassoCut", true);
    }
}

//==============================================================================
void VeltraDesignEditor::openDesign (const VeltraDesign& designToEdit, int unit, const juce::Image& below,
                                     juce::Point<double> placed, const VeltraSheetResult* result,
                                     const juce::Image& above, bool cutout,
                                     const std::vector<SupportSegment>& supportsOfAbove, bool reuseSupports)
{
    // 1. Nothing of the last run stays open over the editor.
    dismissTraceWizard();

    closeCaptureDialog();

    if (auto* list = material->woodImageList())
        list->closeImmediately();

    // 2. The mode.
    cutoutMode = cutout;
    title->setText (cutout ? "Cutout Shape" : "Sheet Editor", juce::dontSendNotification);
    sheetProperties->setText (cutout ? "Cutout" : "Sheet Properties", juce::dontSendNotification);

    // Tools 4 and 5 are the two bridge tools, which a cutout does not offer. layoutToolBar packs
    // the visible buttons, so hiding them leaves no gap.
    for (size_t i = 0; i < tools().size(); ++i)
        toolButtons[i]->setVisible (! (cutout && (tools()[i].id == 4 || tools()[i].id == 5)));

    // 3. Settings of the mode.
    readModeSettings();

    // 4. Builds of the last run are stale from here on.
    canvas->lassoPoints.clear();
    ++generation;
    worker->dropPending (generation);

    // 5. The design and what it is shown with.
    design = designToEdit;
    placedSize = placed;
    belowImage = below;
    // A null result becomes an empty one, so nothing from the previous session remains.
    sheetResult = result != nullptr ? *result : VeltraSheetResult();
    const auto previousUnit = displayUnit;
    displayUnit = unit;
    // shownScale reads both the design and placedSize, so this line has to follow their
    // assignment. A design 200 mm wide and 100 mm high, placed at half size, gets 0.5.
    design.textSheet.unitScale = shownScale();

    // 6. The bridge width row labels its presets in the unit.
    if (displayUnit != previousUnit || bridgeRowUnit != displayUnit)
        buildBridgeWidthRow();

    // 7. What is above, and a clean selection.
    aboveImage = above;
    supportsAbove = supportsOfAbove;
    // The selection holds item ids while selectedItem and selectedBridge hold indexes, so all
    // three are reset together; old ones would refer to the previous design.
    selection.clear();
    selectedItem = -1;
    selectedBridge = -1;
    svgRequest = {};
    contentMessage.clear();
    resourceRequest = {};

    // 8. The canvas forgets everything of the last run.
    canvas->clearCachedPictures();
    canvas->resetGestures();

    // 9. The history starts with the opened design.
    undoHistory.clear();
    selectionHistory.clear();
    // The history gets a copy without its surface cache, while the working design keeps its own.
    // Otherwise the first history entry would hold on to the cached data too.
    auto first = design;
    first.clearSurfaceCache();
    undoHistory.push_back (std::move (first));
    // Entry i of this list belongs to entry i of undoHistory. Both begin with one entry, the
    // second being an empty selection, and undoPosition 0 points at that pair.
    selectionHistory.push_back ({});
    undoPosition = 0;
    undoDue = 0.0;
    openedDesign = undoHistory.front();

    // 10. Templates for stamps and drawn shapes.
    stampDraft = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindClipArt, design.widthMM, design.heightMM);
    shapeTemplate = stampDraft;

    // 11. The shelf.
    shapeShelf->resetSelection();
    shapeShelf->setExpanded (false, false);

    // 12. Supports of the stored sheet serve again while the layout stays the same.
    loadingShape = false;
    bridgesPaused = false;
    applyAfterBridges = false;
    cachedSupports.clear();
    cachedInternalSupports = 0;
    cachedPieces = 0;
    // Stored supports are reused only when the caller allows it, the sheet uses automatic
    // supports, it is not a cutout, and the result exists without an error. The null test comes
    // first because the last test reads the result. Both flags start out equal.
    haveCachedSupports = verifyCachedSupports =
        result != nullptr && reuseSupports && ! cutout && design.textSheet.autoSupports && result->error.isEmpty();

    if (haveCachedSupports)
    {
        cachedSupports = result->solvedBridges;
        cachedInternalSupports = result->internalSupports;
        cachedPieces = result->components;
    }

    // 13. The border rows, fully shown, edit all sides.
    animator.cancelAnimation (borderSides, false);
    animator.cancelAnimation (border, false);
    borderSides->setAlpha (1.0f);
    border->setAlpha (1.0f);
    borderSide = 0;
    borderSides->setSelectedSegment (0);
    animateInspector = false;

    // 14. Select / Move, and everything shown from the top.
    currentTool = 1;
    layersPanelDirty = true;
    refreshInspector();
    // Called directly because the framework calls resized only when the size changes, and the
    // visible tools may have changed at the same size.
    resized();
    requestSheetUpdate (false, false);
    inspector->setViewPosition (0, 0);
    layersPanel->rebuildLayers();
    layersPanelDirty = false;
    layersPanel->refreshRows();
    layersPanel->scrollToTop();
}

// Ends the session for both buttons; only apply hands the design on. The owner's apply function
// runs before anything is cleared, and the close function runs last.
void VeltraDesignEditor::finish (bool apply)
{
    dismissTraceWizard();

    if (auto* list = material->woodImageList())
        list->closeImmediately();

    if (apply)
    {
        // An edit may still be waiting for its undo deadline, so it is recorded before the design
        // is handed over.
        recordUndoStep();
        onApply (design, sheetResult);
    }

    // A build of this run that finishes later is never delivered.
    ++generation;
    worker->dropPending (generation);

    // Clears all waiting work, so a timer tick or late event after closing finds no update, undo
    // step or paused bridge build to carry on with.
    updatePending = false;
    undoDue = 0.0;
    bridgesPaused = false;
    applyAfterBridges = false;
    bridgeBuildStart = 0.0;
    generateBridgesButton->setVisible (false);

    svgRequest.svgText.clear();
    svgRequest.itemId.clear();
    resourceRequest = {};
    // Pictures can be large, so they are released now instead of being held until the next design
    // is opened.
    belowImage = {};
    canvas->clearCachedPictures();
    applyButton->setEnabled (false);

    // No member is used after this call, which leaves the owner free to hide or remove the editor
    // from inside it.
    onClose();
}

// Hides the wizard but keeps the object, and does nothing when none was ever created, so it can be
// called at the start and the end of a session alike.
void VeltraDesignEditor::dismissTraceWizard()
{
    if (traceWizard == nullptr)
        return;

    traceWizard->resetPreview();

    // The false argument also finds the wizard when another modal component lies in front of it.
    if (auto* host = KvWidgetHost::current(); host != nullptr && traceWizard->isCurrentlyModal (false))
        host->exitModalComponent (traceWizard.get());

    traceWizard->setVisible (false);
}

// Null when there is no widget host or the host has no store. storedFlag and storedOpacity accept
// that and fall back to their defaults.
juce::PropertySet* VeltraDesignEditor::settings()
{
    auto* host = KvWidgetHost::current();
    return host != nullptr ? host->userSettings() : nullptr;
}

// Keeps the id in selection and the index in selectedItem in step. An index outside the list, such
// as -1, clears the selection, and a selected bridge is dropped in either case. It neither redraws
// nor refreshes the inspector; that is left to the caller.
void VeltraDesignEditor::selectItem (int index)
{
    selection.clear();

    if (juce::isPositiveAndBelow (index, (int) design.items.size()))
    {
        selection.add (design.items[(size_t) index].id);
        selectedItem = index;
        selectedBridge = -1;
    }
    else
    {
        selectedItem = -1;
        selectedBridge = -1;
    }
}

// The index is checked on each call, since items may have been removed after it was set. The
// pointer leads into the items vector, so it must not be kept across a change that adds or removes
// items.
const VeltraDesignItem* VeltraDesignEditor::selectedDesignItem() const
{
    return juce::isPositiveAndBelow (selectedItem, (int) design.items.size()) ? &design.items[(size_t) selectedItem]
                                                                                : nullptr;
}

void VeltraDesignEditor::closeCaptureDialog()
{
    // A dialog that is hidden or fully transparent counts as closed. Returning here also avoids
    // taking the keyboard focus when nothing was open.
    if (captureDialog == nullptr || ! captureDialog->isVisible() || captureDialog->getAlpha() <= 0.0f)
        return;

    if (auto* host = KvWidgetHost::current(); host != nullptr && captureDialog->isCurrentlyModal (false))
        host->exitModalComponent (captureDialog.get());

    captureDialog->setVisible (false);

    // Gives the keyboard back to the editor after the dialog. A component that is not on screen
    // cannot take the focus, hence the test.
    if (isShowing())
        grabKeyboardFocus();
}

// Each axis falls back by itself: a placed size of 0 or less means the design's own width or
// height is used.
juce::Point<double> VeltraDesignEditor::shownSize() const
{
    return { placedSize.x > 0.0 ? placedSize.x : design.widthMM, placedSize.y > 0.0 ? placedSize.y : design.heightMM };
}

// Canvas size per design size, using the smaller ratio of the two axes. A 200 x 100 mm design
// placed at 100 x 80 mm has the ratios 0.5 and 0.8, so the result is 0.5. The lower limit on the
// divisor prevents a division by zero for an empty design.
double VeltraDesignEditor::shownScale() const
{
    const auto shown = shownSize();
    return juce::jmin (shown.x / juce::jmax (1e-9, design.widthMM), shown.y / juce::jmax (1e-9, design.heightMM));
}

//==============================================================================
void VeltraDesignEditor::supportModeChosen (int id)
{
    // Recorded before the sheet is touched, so that an edit still waiting for its own undo step is
    // not merged with this change.
    recordUndoStep();
    auto& sheet = design.textSheet;
    // Choosing a pattern discards the bridges kept in the sheet, both the active ones and those
    // set aside. Id 2 does not call this, so switching automatic supports off keeps them.
    auto setPattern = [&sheet]
    {
        sheet.bridges.clear();
        sheet.setAsideBridges.clear();
    };

    // Id 1 selects pattern 0, id 2 turns automatic supports off and leaves the pattern alone, and
    // ids 3 to 7 select patterns 1 to 5.
    if (id >= 1 && id <= 7)
    {
        sheet.autoSupports = id != 2;

        if (id != 2)
        {
            sheet.supportPattern = id == 1 ? 0 : id - 2;
            setPattern();
        }
    }
    else if ((id >= 12 && id <= 16) || (id >= 22 && id <= 24))
    {
        sheet.autoSupports = true;
        // The same offset of 2 continues here: ids 12 to 16 give patterns 10 to 14, and ids 22 to
        // 24 give 20 to 22.
        sheet.supportPattern = id - 2;
        setPattern();
    }

    // Supports solved for the earlier mode no longer apply, so the cached ones are given up and a
    // pause of the bridges ends before the update is requested.
    bridgesPaused = false;
    haveCachedSupports = false;
    requestSheetUpdate (true, false);
    refreshInspector();
}

void VeltraDesignEditor::bridgeWidthChanged (double canvasWidth)
{
    // Turns the width on the canvas into design size: with a shown scale of 0.5, a width of 3
    // becomes 6.
    const auto width = canvasWidth / juce::jmax (shownScale(), 1e-6);

    // An unchanged width ends here, before it can cost an undo step, the cached supports and a new
    // build.
    if (std::abs (width - design.textSheet.bridgeMM) < 1e-9)
        return;

    recordUndoStep();
    design.textSheet.bridgeMM = width;
    bridgesPaused = false;
    haveCachedSupports = false;
    requestSheetUpdate (true, false);
    refreshInspector();
}

void VeltraDesignEditor::borderChanged (double canvasValue)
{
    // Divides by both the scale and the unit factor: at scale 0.5 and factor 1, a slider value of
    // 10 becomes 20 mm. Negative values become 0.
    const auto mm = juce::jmax (0.0, canvasValue / (shownScale() * unitFactor()));
    auto& sheet = design.textSheet;

    switch (borderSide)
    {
        case 1:  sheet.borderTopMM = mm; break;
        case 2:  sheet.borderBottomMM = mm; break;
        case 3:  sheet.borderLeftMM = mm; break;
        case 4:  sheet.borderRightMM = mm; break;
        // Side 0, all sides, lands here and sets the four borders to the same value.
        default: sheet.borderLeftMM = sheet.borderTopMM = sheet.borderRightMM = sheet.borderBottomMM = mm; break;
    }

    // The slider reports each step of a drag, so this only moves the undo deadline;
    // sliderDragEnded records the step once the drag is over.
    undoDue = nowMs() + undoSettleMs;
    requestSheetUpdate (false, true);
    undoButton->setEnabled (true);
}

void VeltraDesignEditor::sliderDragEnded (juce::Slider*)
{
    // Turns everything changed during the drag into one undo step instead of waiting for the
    // deadline.
    recordUndoStep();
}

void VeltraDesignEditor::textEditorFocusLost (juce::TextEditor&)
{
    // Leaving the text field closes the current run of typing, so a later edit elsewhere becomes
    // an undo step of its own.
    recordUndoStep();
}

//==============================================================================
void VeltraDesignEditor::paint (juce::Graphics& g)
{
    // The component is declared opaque, so it has to cover its whole area; the framework does not
    // paint anything behind it.
    g.fillAll (juce::Colour::greyLevel (0.21f));
    g.setColour (juce::Colour::greyLevel (0.24f));
    // The lighter strip is 64 pixels high and lies behind the status text and the buttons that
    // resized places at the bottom.
    g.fillRect (getLocalBounds().removeFromBottom (64));
}

void VeltraDesignEditor::parentSizeChanged()
{
    // The editor always fills its parent. setBounds leads to resized only if the bounds really
    // change in size.
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

// Places everything from the current size. The tool bar comes before the canvas because its height
// depends on how many rows it needs, and the inspector comes last because its content follows the
// size the splitter has given it.
void VeltraDesignEditor::resized()
{
    const auto w = getWidth(), h = getHeight();
    // The upper parts are laid out as if the editor were at least 380 pixels high, while the
    // bottom row keeps using the real height h.
    const auto t = juce::jmax (h, 380);
    // In a narrow window the top buttons and all that hangs below them move down by 40 pixels,
    // which keeps them clear of the title.
    const auto r = w < narrowWidth ? 40 : 0;

    title->setBounds (16, 12, 160, 32);
    undoButton->setBounds (w - 180, r + 15, 50, 30);
    redoButton->setBounds (w - 126, r + 15, 50, 30);
    fitButton->setBounds (w - 66, r + 15, 50, 30);
    traceImageButton->setBounds (w - 234, r + 15, 50, 30);

    const juce::Rectangle<int> column (w - 268, r + 58, 256, juce::jmax (160, t - 284 - r));
    juce::Component* stack[] { layersPanel.get(), panelResizer, inspector };
    // Stacks the layers panel, the divider and the inspector in one column, using the shares set
    // in the constructor or those the user has dragged.
    splitter.layOutComponents (stack, 3, column.getX(), column.getY(), column.getWidth(), column.getHeight(), true, true);

    // The canvas takes what the 256 pixel column and the margins leave: 708 of a width of 1000.
    // Below 373 the width is held at 80.
    const auto c = w < 373 ? 80 : w - 292;
    layoutToolBar (c, r);

    const auto canvasY = toolBar->getBottom() + 6;
    // With a height of 800, r at 0 and a single tool row, the canvas starts at 100 and is 432
    // high, ending 6 pixels above the help text. It never gets less than 60.
    const auto canvasH = t - canvasY - 268;
    canvas->setBounds (12, canvasY, c, canvasH <= 60 ? 60 : canvasH);
    help->setBounds (12, t - 262, c, 38);

    shapeShelf->place (0, w, juce::jmax (40, h - t + 156), t - 220, r + 58);

    // With the Generate Bridges button showing, the text must end before it: at a width of 1000 it
    // gets 584 pixels instead of 742.
    const auto statusWidth = generateBridgesButton->isVisible() ? w - 416 : juce::jmax (40, w - 258);
    status->setBounds (16, h - 56, statusWidth, 48);
    generateBridgesButton->setBounds (w - 380, h - 46, 144, 30);
    cancelButton->setBounds (w - 226, h - 46, 94, 30);
    applyButton->setBounds (w - 122, h - 46, 106, 30);

    if (traceWizard != nullptr)
        traceWizard->setBounds (getLocalBounds());

    if (captureDialog != nullptr)
    {
        // The dialog keeps its own size and is only centred again. In a low window its top edge is
        // held at 0, so the upper part stays reachable.
        auto bounds = captureDialog->getBounds().withCentre (getLocalBounds().getCentre());
        captureDialog->setBounds (bounds.withY (juce::jmax (0, bounds.getY())));
    }

    layoutInspector();
}

// Arranges the tool buttons in a grid within width c and then puts the current tool's options
// behind or below them. The tool bar grows downward as needed, with r as the extra top offset from
// resized.
void VeltraDesignEditor::layoutToolBar (int c, int r)
{
    std::vector<KvImageButton*> visible;
    for (auto* b : toolButtons)
        if (b->isVisible())
            visible.push_back (b);

    // A width of 708 has room for 19 cells, so nine tools share one row; a width of 80 gives 2
    // columns and five rows. The outer limit of 1 keeps the modulo and division below valid.
    const auto columns = juce::jmax (1, juce::jmin ((int) visible.size(), juce::jmax (36, c) / toolGrid));
    int x = 0, y = 0;

    for (size_t i = 0; i < visible.size(); ++i)
    {
        const auto col = (int) i % columns;
        y = ((int) i / columns) * toolGrid;
        x = col * toolGrid;
        visible[i]->setBounds (x, y, toolButtonSide, toolButtonSide);
    }

    // The current tool's options follow the last button when they fit, else start a row.
    const auto optionsWidth = currentTool == 1 ? 338 : (currentTool == 4 || currentTool == 5) ? 52
                            : currentTool == 9 ? 88 : currentTool == 10 ? 136 : 16;
    auto groupX = visible.empty() ? 0 : x + toolGrid;
    auto rowY = y;

    // For Select / Move the 338 is the sum of what follows: 16 for the divider, 36 for each flip
    // button, 108 + 4 for Silhouette and 138 for the guides. Nine tools end at 324, so a width of
    // 708 holds the group beside them (662), while 600 moves it to a new row.
    if (groupX + optionsWidth > c)
    {
        groupX = 0;
        rowY += toolGrid;
    }

    toolDivider->setBounds (groupX + 4, rowY + 4, 2, 24);
    auto ox = groupX + 16;

    // Places a control at the running position and starts a new row if it would pass the right
    // edge. The test for ox > 0 keeps a control that is already at the left edge, and still too
    // wide, from leaving an empty row above it.
    auto place = [&] (juce::Component* control, int width, int height, int yOffset)
    {
        if (ox + width > c && ox > 0)
        {
            ox = 0;
            rowY += toolGrid;
        }

        control->setBounds (ox, rowY + yOffset, width, height);
        ox += width;
    };

    // flipHorizontal stands for the whole group, so the four controls have to be shown and hidden
    // together.
    if (flipHorizontal->isVisible())
    {
        place (flipHorizontal, toolButtonSide, toolButtonSide, 0);
        // Adds the 4 pixels between cells, because place advances only by the width of the button.
        ox += toolGrid - toolButtonSide;
        place (flipVertical, toolButtonSide, toolButtonSide, 0);
        ox += toolGrid - toolButtonSide;
        // An offset of 2 centres the 28 pixel checkbox beside buttons 32 high. The width is capped
        // so that it still fits a very narrow bar.
        place (moveSilhouette, juce::jmin (c, 108), 28, 2);
        ox += 4;
        place (alignmentGuides, juce::jmin (c, 138), 28, 2);
    }

    if (resetBridgesButton->isVisible())
        place (resetBridgesButton, toolButtonSide, toolButtonSide, 0);

    if (lassoAdd->isVisible())
    {
        place (lassoAdd, toolButtonSide, toolButtonSide, 0);
        ox += toolGrid - toolButtonSide;
        place (lassoCutButton, toolButtonSide, toolButtonSide, 0);
    }

    if (captureAllLayers->isVisible())
        place (captureAllLayers, juce::jmin (c, 120), 28, 2);

    // rowY is by now the last row in use, wrapped controls included, so one more cell gives the
    // full height. resized reads the bottom edge to place the canvas.
    toolBar->setBounds (12, r + 58, c, rowY + toolGrid);
}
