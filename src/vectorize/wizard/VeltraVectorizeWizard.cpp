/*
 * Turns the user's edits into trace settings and a selection, has a worker trace them, and decides
 * whether the result may be built. An edit reaches requestPreview, which raises the generation and
 * starts a short wait; the timer then submits a PreviewJob and polls for results, and takeResult
 * accepts one only if its generation is still the current one. Group, sheet and user-shape use
 * share this path and differ by the flags sheetTraceMode and userShapeMode. The selection is kept
 * in step with a history list, and resetPreview takes the whole state back to empty before a new
 * picture or on closing.
 */
#include "vectorize/wizard/VeltraVectorizeWizard.h"

#include "vectorize/wizard/VeltraVectorizeWizard_Worker.h"
#include "foundation/KvNamedResources.h"
#include "platform/KvKeyNames.h"
#include "platform/ui/KvFileChooserWindow.h"
#include "widgets/base/KvWidgetImages.h"
#include "widgets/buttons/KvCheckboxImageButton.h"

#include <algorithm>
#include <cmath>

namespace
{
    const char* const emptyStatus = "Choose an image or drop it onto the preview.";
    const char* const updatingStatus = "Updating preview...";
    const char* const groupHelp = "Load an image and adjust the preview. Each color becomes one editable piece.";
    const char* const rebuildHelp = "Load an image to replace this group's pieces. You can undo the change.";
    const char* const sheetTraceHelp = "Each color becomes a separate shape in this sheet. Choose Add or Cut, then Use Trace. "
                                       "Add to User Shapes also keeps it in the shape library.";
    const char* const userShapeHelp = "Black is cut. With Add Engrave, gray areas are engraved and white is background. "
                                      "Save Shape adds it to User Shapes.";
    const char* const droppableExtensions = "png;jpg;jpeg;gif";

    constexpr int columnWidth = 228;
    constexpr int footerBand = 70;
    constexpr int detailChoices[] { 512, 1024, 1600 };

    // The component ID is copied from the label's name because findControl looks controls up by
    // ID. Clicks fall through to whatever lies beneath the label.
    void styleLabel (juce::Label& label, float fontHeight)
    {
        label.setComponentID (label.getName());
        label.setFont (juce::Font (fontHeight, juce::Font::plain));
        label.setColour (juce::Label::textColourId, juce::Colours::white);
        label.setJustificationType (juce::Justification::centredLeft);
        label.setInterceptsMouseClicks (false, false);
    }

}

//==============================================================================
VeltraVectorizeWizard::VeltraVectorizeWizard (BuildCallback buildCallback, std::function<void()> closeCallback)
    : KvRoundedComponent ("Vectorize Image", false, false, false, false, 4.5f),
      onBuild (std::move (buildCallback)),
      onClose (std::move (closeCallback))
{
    setOpaque (true);
    setWantsKeyboardFocus (true);
    setFooterHeight (62);

    // Made before anything that reaches it: resetSelection, and resized by way of setSize, use the
    // preview without a null check.
    preview = std::make_unique<Preview> (*this);

    styleLabel (titleLabel, 23.0f);
    for (auto* label : { &helpLabel, &statusLabel, &modeLabel, &detailLabel, &backgroundLabel, &operationLabel })
        styleLabel (*label, 12.0f);
    for (auto* label : { &titleLabel, &helpLabel, &statusLabel })
        addAndMakeVisible (label);

    for (auto* button : { &loadButton, &fitButton, &autoSelectButton, &selectionUndoButton, &selectionRedoButton,
                          &selectionResetButton, &cancelButton, &buildButton })
    {
        button->setComponentID (button->getName());
        button->addListener (this);
    }
    autoSelectButton.setTooltip ("Automatically select the main subject, then refine with Smart Keep / Smart Remove or the cleanup brushes.");
    selectionUndoButton.setTooltip ("Undo selection edit (" + KvKeyNames::shortcut ({ KvKeyNames::command }, "Z") + ")");
    selectionRedoButton.setTooltip ("Redo selection edit ("
                                    + KvKeyNames::shortcut ({ KvKeyNames::command, KvKeyNames::shift }, "Z") + ")");
    selectionResetButton.setTooltip ("Restore the whole image and remove the crop. This can be undone.");
    for (auto* button : { &fitButton, &autoSelectButton, &selectionUndoButton, &selectionRedoButton,
                          &selectionResetButton, &cancelButton, &buildButton })
        addAndMakeVisible (button);

    // A combo box ID of 0 means that nothing is selected, so the IDs are settings.mode + 1: 1 is
    // mode 0, 3 is mode 2. operationBox holds the operation + 1 in the same way.
    modeBox.addItem ("Color", 1);
    modeBox.addItem ("Grayscale", 2);
    modeBox.addItem ("Black & White", 3);
    viewBox.addItem ("Vector Preview", Preview::vectorPreview);
    viewBox.addItem ("Original Image", Preview::originalImage);
    viewBox.addItem ("Compare", Preview::compare);
    viewBox.setSelectedId (Preview::originalImage, juce::dontSendNotification);
    operationBox.addItem ("Add material", 1);
    operationBox.addItem ("Cut material", 2);
    operationBox.setSelectedId (1, juce::dontSendNotification);
    for (auto* box : { &modeBox, &detailBox, &backgroundBox, &viewBox, &operationBox })
    {
        box->setComponentID (box->getName());
        box->addListener (this);
    }
    addAndMakeVisible (viewBox);

    setupSlider (brushSizeSlider, 4, 160, 32, " px");
    setupSlider (colorsSlider, VeltraTraceSettings::minColors, VeltraTraceSettings::maxColors, settings.colors, {});
    setupSlider (thresholdSlider, VeltraTraceSettings::minThreshold, VeltraTraceSettings::maxThreshold, settings.threshold, {});
    setupSlider (regionsSlider, VeltraTraceSettings::minRegionSimplification, VeltraTraceSettings::maxRegionSimplification,
                 settings.regionSimplification, " %");
    // A skew below 1 gives the small values more of the slider's length. The suffix holds UTF-8
    // bytes for a superscript two, so it has to be wrapped as UTF-8 rather than passed as plain
    // text.
    setupSlider (specklesSlider, VeltraTraceSettings::minSpeckles, VeltraTraceSettings::maxSpeckles, settings.speckles,
                 juce::String (juce::CharPointer_UTF8 (" px\xc2\xb2")), 0.35);
    setupSlider (smoothingSlider, VeltraTraceSettings::minSmoothing, VeltraTraceSettings::maxSmoothing, settings.smoothing, " %");
    setupSlider (simplifySlider, VeltraTraceSettings::minSimplification, VeltraTraceSettings::maxSimplification,
                 settings.simplification, " %");

    addEngraveBox.setSize (columnWidth, 31);
    addToUserShapesBox.setSize (columnWidth, 31);
    addEngraveBox.setComponentID (addEngraveBox.getName());
    addToUserShapesBox.setComponentID (addToUserShapesBox.getName());
    addEngraveBox.getImageButton()->setTooltip ("Trace black, gray 128 and white: black is cut, gray areas are engraved on "
                                                "the shape, white is background.");
    addToUserShapesBox.getImageButton()->setTooltip ("Also save this trace to User Shapes, every color as one cut shape, "
                                                     "to place again later.");

    // The tool bar: the selection tools, a separator and the brush size.
    toolBar.setComponentID ("traceToolBar");
    toolSeparator.setComponentID ("traceToolSeparator");
    toolSeparator.setInterceptsMouseClicks (false, false);
    toolSeparator.setImagePlacement (juce::RectanglePlacement::stretchToFit);
    toolSeparator.setImage (KvWidgetImages::get (KvResourceNames::toolBarSeparator));
    createToolButtons();
    toolBar.addAndMakeVisible (toolSeparator);
    toolBar.addChildComponent (brushSizeSlider);
    addAndMakeVisible (toolBar);

    preview->setComponentID ("tracePreview");
    addAndMakeVisible (*preview);

    // The column of trace settings, in a scroller that shows only its vertical bar.
    controlColumn.setComponentID ("traceControlColumn");
    for (auto* c : std::initializer_list<juce::Component*> { &loadButton, &operationLabel, &operationBox, &modeLabel, &modeBox,
                                                             &colorsSlider, &thresholdSlider, &backgroundLabel, &backgroundBox,
                                                             &regionsSlider, &specklesSlider, &smoothingSlider, &simplifySlider,
                                                             &detailLabel, &detailBox })
        controlColumn.addAndMakeVisible (c);
    // These two start hidden; layoutControlColumn shows each one only in the mode it belongs to.
    controlColumn.addChildComponent (addToUserShapesBox);
    controlColumn.addChildComponent (addEngraveBox);
    controlScroller.setComponentID ("traceControlScroller");
    controlScroller.horizontal = false;
    controlScroller.setScrollBarsShown (true, false);
    controlScroller.setScrollBarThickness (8);
    // The false leaves ownership with the wizard: controlColumn is a member and must not be
    // deleted by the scroller.
    controlScroller.setViewedComponent (&controlColumn, false);
    addAndMakeVisible (controlScroller);

    worker = std::make_unique<Worker>();
    resetSelection();
    showSettingsInControls();
    updateTraceControls();

    setSize (1000, 750);
    // Started last, because timerCallback uses both the preview and the worker.
    startTimer (timerMs);
}

// The order matters. The timer stops first so that no tick meets a half-closed wizard,
// resetPreview still needs the worker and the preview, and only then does the worker go. The
// scroller lets go of the column before the members are destroyed.
VeltraVectorizeWizard::~VeltraVectorizeWizard()
{
    stopTimer();
    resetPreview();
    worker.reset();
    controlScroller.setViewedComponent (nullptr, false);
}

// Sets up one slider in whole steps, which is why readSettingsFromSliders can cast the values to
// integers without losing a fraction. The brush slider is lower than the others because it sits in
// the 34 pixel tool bar.
void VeltraVectorizeWizard::setupSlider (KvLabelSlider& slider, double minimum, double maximum, double value,
                                         const juce::String& suffix, double skewFactor)
{
    slider.setComponentID (slider.getName());
    // Placed before it has a parent, so the widget's default place never applies.
    slider.setSize (columnWidth, &slider == &brushSizeSlider ? 34 : 44);
    auto& inner = *slider.slider;
    inner.setRange (minimum, maximum, 1.0);
    if (skewFactor != 1.0)
        inner.setSkewFactor (skewFactor);
    inner.setTextValueSuffix (suffix);
    inner.setValue (value, juce::dontSendNotification);
    // Every step of a drag counts; the 120 ms wait makes one job of them.
    inner.setChangeNotificationOnlyOnRelease (false);
    slider.addSliderListener (this);
}

//==============================================================================
void VeltraVectorizeWizard::setupForGroup (const juce::Image& image, const VeltraTraceSettings& newSettings,
                                           const juce::String& name, bool rebuild)
{
    // Both flags are cleared before the controls are refreshed, since updateTraceControls and
    // layoutControlColumn choose by them. The other two setups call this method first and set
    // their own flag afterwards.
    sheetTraceMode = false;
    userShapeMode = false;
    titleLabel.setText ("Vectorize Image", juce::dontSendNotification);
    // Clears the source, the name, the selection and any pending file, so it has to run before the
    // new values are stored. With a null image the wizard then waits for a file and no job is
    // queued.
    resetPreview();

    sourceImage = image;
    sourceName = name;
    settings = newSettings;
    pendingImageFile.clear();
    currentResult.reset();
    preview->setImage (image);
    preview->setResult (nullptr, { 0.0f, 0.0f, 1.0f, 1.0f });
    preview->resetView();
    controlScroller.setViewPosition (0, 0);
    showSettingsInControls();

    setBuildText (rebuild ? "Rebuild Group" : "Build");
    helpLabel.setText (rebuild ? rebuildHelp : groupHelp, juce::dontSendNotification);

    updateTraceControls();
    requestPreview();
    // The size may be unchanged, but which controls the column shows depends on the mode flags, so
    // the layout is run by hand.
    resized();
}

// The operation is 0 for adding and 1 for cutting material. The flag is set after setupForGroup,
// which clears it, and the second layout brings up the operation controls. The room is the number
// of shapes the sheet can still take; judgeBuild compares it with the number of pieces.
void VeltraVectorizeWizard::setupForSheetTrace (int operation, int room)
{
    setupForGroup ({}, VeltraTraceSettings(), {}, false);
    sheetTraceMode = true;
    sheetRoom = room;
    titleLabel.setText ("Trace Image", juce::dontSendNotification);
    helpLabel.setText (sheetTraceHelp, juce::dontSendNotification);
    setBuildText ("Use Trace");
    operationBox.setSelectedId (operation + 1, juce::dontSendNotification);
    resized();
}

// The file is loaded last: loadImageFile resets the preview and then stores firstResult, so a
// callback stored earlier would be lost. The callback runs after the first accepted result, unless
// a confident suggestion lets that result be built at once.
void VeltraVectorizeWizard::setupForUserShape (const juce::File& file, std::function<void()> firstResult)
{
    setupForGroup ({}, VeltraTraceSettings(), {}, false);
    userShapeMode = true;
    settings.shapeCleanup = true;
    titleLabel.setText ("Trace Image", juce::dontSendNotification);
    helpLabel.setText (userShapeHelp, juce::dontSendNotification);
    setBuildText ("Save Shape");

    applyEngraveChoice();
    loadImageFile (file, std::move (firstResult));
}

void VeltraVectorizeWizard::applyEngraveChoice()
{
    // Engraving needs the grey tones; a plain cut shape is black and white.
    settings.mode = addEngraveBox.isChecked() ? 1 : 2;
    // Three tones match the three classes of convertToCutAndEngrave: cut, engraved and background.
    settings.colors = 3;
    settings.removeLightest = false;
    showSettingsInControls();
    updateTraceControls();
    resized();
}

void VeltraVectorizeWizard::setBuildText (const juce::String& text)
{
    buildButton.setButtonText (text);
    if (auto* label = buildButton.getLabel())
        label->setText (text, juce::dontSendNotification);
}

bool VeltraVectorizeWizard::hasPictureExtension (const juce::File& file)
{
    // JUCE takes the extensions as a list separated by semicolons and ignores upper and lower
    // case.
    return file.hasFileExtension (droppableExtensions);
}

// Only notes the path; the worker reads the file as part of the next job. The old picture is
// dropped at once, so nothing can be built while the new one is loading.
void VeltraVectorizeWizard::loadImageFile (const juce::File& file, std::function<void()> firstResult)
{
    if (rememberOpenDirectory)
        rememberOpenDirectory (file);

    // Has to come first, because it clears the pending file, the suggestion request and the
    // callback that the next lines set.
    resetPreview();
    pendingImageFile = file.getFullPathName();
    suggestPending = true;
    onFirstResult = std::move (firstResult);
    preview->resetView();
    preview->repaint();
    requestPreview();
}

// Returns the wizard to the state without a picture. It queues no job, so callers that want a
// preview ask for one afterwards.
void VeltraVectorizeWizard::resetPreview()
{
    smartBusy = false;
    // Raising the generation makes a result that is still being computed stale, and takeResult
    // will drop it.
    worker->setGeneration (++generation);
    previewPending = false;
    buildButton.setEnabled (false);
    worker->discardAll();
    sourceImage = {};
    preview->setImage ({});
    preview->dropCaches();
    currentResult.reset();
    preview->setResult (nullptr, { 0.0f, 0.0f, 1.0f, 1.0f });
    pendingImageFile.clear();
    sourceName.clear();
    // Called after the source image is cleared, so that updateSelectionControls finds no picture
    // and disables undo, redo and reset.
    resetSelection();
    preview->repaint();
    suggestPending = false;
    suggestionDescription.clear();
    // A load that is replaced or cancelled therefore never calls its callback.
    onFirstResult = nullptr;
    sourceHasTransparency = false;
}

// Marks the shown result as out of date and asks for a new one after a short wait. Each call moves
// the due time, so with a wait of 120 ms changes at 0, 50 and 100 ms lead to one job, due at 220
// ms. Build stays disabled until a current result has been judged. It also ends a running smart
// selection, whose generation is now old.
void VeltraVectorizeWizard::requestPreview()
{
    smartBusy = false;
    updateTraceControls();
    worker->setGeneration (++generation);
    buildButton.setEnabled (false);
    previewPending = sourceImage.isValid() || pendingImageFile.isNotEmpty();
    previewDueTime = juce::Time::getMillisecondCounterHiRes() + previewDelayMs;
    setStatus (previewPending ? updatingStatus : emptyStatus);
}

void VeltraVectorizeWizard::setStatus (const juce::String& text)
{
    statusLabel.setText (text, juce::dontSendNotification);
}

// A change by hand wins over detection: with suggestPending cleared, no later result can overwrite
// the user's settings, and the detected description leaves the status line.
void VeltraVectorizeWizard::clearSuggestion()
{
    suggestPending = false;
    suggestionDescription.clear();
}

//==============================================================================
void VeltraVectorizeWizard::timerCallback()
{
    // While a brush stroke is being drawn the job is held back, so a half-finished selection is
    // not traced. The due time stands, and the job leaves on the first tick after the stroke if
    // the wait is over.
    if (previewPending && ! preview->isStrokeActive() && juce::Time::getMillisecondCounterHiRes() >= previewDueTime)
        startPreviewJob();

    takeResult();
}

void VeltraVectorizeWizard::startPreviewJob()
{
    previewPending = false;

    auto job = std::make_unique<PreviewJob>();
    job->image = sourceImage;
    job->pendingFile = pendingImageFile;
    job->name = sourceName;
    job->selection = selection;
    job->settings = settings;
    job->generation = generation;
    // suggestPending is cleared when a suggestion is applied or the user changes a setting, not
    // here. If this job is overtaken by another request, the next job asks for the suggestion
    // again. User shapes ask only for threshold and invert, because the engrave box has already
    // fixed their mode and colours.
    job->suggestMode = ! suggestPending ? 0 : userShapeMode ? 2 : 1;
    worker->submitJob (std::move (job));
}

// Runs on each timer tick and takes in at most one result. The settings come first, then the
// selection, the picture and the trace, because the control updates and the build check that
// follow read them.
void VeltraVectorizeWizard::takeResult()
{
    auto result = worker->takeResult();
    if (result == nullptr || result->generation != generation)
        return;

    bool suggestionApplied = false;
    if (result->hasSuggestion && suggestPending)
    {
        suggestPending = false;
        settings = result->settings;
        suggestionDescription = result->description;
        showSettingsInControls();
        suggestionApplied = true;
    }
    // Left alone when the result does not know, so later previews keep what an earlier result
    // found out. build reads it to decide on cropping.
    if (result->transparencyKnown)
        sourceHasTransparency = result->hasTransparency;

    smartBusy = false;
    updateTraceControls();

    // Uses appendSelectionHistory and not pushSelectionHistory, which would request another
    // preview and so make the trace in this very result stale.
    if (result->smartSelect && result->selectionUpdated)
    {
        selection = result->selection;
        appendSelectionHistory();
        rebuildSelectionOverlay ({});
    }

    // Done before the trace is shown or judged, so that the preview, the piece count and the error
    // text all describe the converted pieces.
    if (userShapeMode)
        convertToCutAndEngrave (*result->trace, settings);

    // Cleared even if loading failed; otherwise each later request would try the same file again.
    // It also has to precede updateSelectionControls, which keeps undo, redo and reset disabled
    // while a file is pending.
    pendingImageFile.clear();
    currentResult = result->trace;
    if (result->image.isValid())
    {
        // An ordinary preview brings back the job's own image, and the preview component then
        // keeps the one it has. A null image, after a failed load, leaves the source as it was.
        if (result->image != sourceImage)
            preview->setImage (result->image);
        sourceImage = result->image;
        sourceName = result->name;
    }

    preview->setResult (currentResult, result->traceArea);
    updateSelectionControls();
    preview->repaint();

    // Comes before the first-result step, which reads whether the build button is enabled.
    applyBuildGates (*result);

    if (onFirstResult == nullptr)
        return;

    // Moved out and cleared before the call, so it runs at most once even if the callback loads
    // another file. Both build and the callback can lead to the wizard being deleted, so nothing
    // may follow them here.
    auto firstResult = std::move (onFirstResult);
    onFirstResult = nullptr;
    if (suggestionApplied && result->suggestionConfident && currentResult->hasPieces() && buildButton.isEnabled())
        build();
    else
        firstResult();
}

// The enabled state comes from judgeBuild alone. Smart selection messages replace only the text,
// and an error outranks a note.
void VeltraVectorizeWizard::applyBuildGates (const PreviewResult& result)
{
    const auto judgement = judgeBuild (*currentResult, sheetTraceMode, userShapeMode, addToUserShapesBox.isChecked(),
                                       sheetRoom, suggestionDescription);
    buildButton.setEnabled (judgement.enabled);

    auto status = judgement.status;
    if (result.smartNote.isNotEmpty())
        status = result.smartNote;
    if (result.smartError.isNotEmpty())
        status = result.smartError;
    setStatus (status);
}

// Works from its arguments and fixed limits, not from the wizard's state. Missing room is reported
// first, then too much detail, then the trace's own error; each of the three keeps the build
// disabled.
VeltraVectorizeWizard::BuildJudgement VeltraVectorizeWizard::judgeBuild (const VeltraTraceResult& trace, bool sheetTrace,
                                                                         bool userShape, bool addToUserShapes, int room,
                                                                         const juce::String& description)
{
    const bool usable = trace.hasPieces();
    const auto pieces = (int) trace.pieces.size();
    // Each piece takes one place on the sheet: with room for 5, five pieces pass and six do not.
    // Other modes have no such limit.
    const bool roomOk = ! sheetTrace || room >= pieces;

    bool complexityOk = true;
    // The limits concern User Shapes, so they are checked for a user shape or for a sheet trace
    // that is also to be saved there. The pieces are joined into one path because the limits hold
    // for the whole: two pieces of 35,000 points each are too many, though either would pass
    // alone.
    if (usable && (userShape || (sheetTrace && addToUserShapes)))
    {
        juce::Path combined;
        combined.setUsingNonZeroWinding (false);
        for (const auto& piece : trace.pieces)
            combined.addPath (piece.path);
        const juce::Path* paths[] { &combined };
        int points = 0, contours = 0;
        countOutlineComplexity (paths, 1, points, contours, [] { return false; });
        complexityOk = points <= maxOutlinePoints && contours <= maxOutlineContours;
    }

    BuildJudgement judgement;
    judgement.enabled = usable && roomOk && complexityOk;

    if (! roomOk)
    {
        judgement.status = "This sheet has room for " + juce::String (room)
                           + " more shapes. Reduce Colors / Tones or cancel and remove layers.";
    }
    else if (! complexityOk)
    {
        judgement.status = juce::String ("Too detailed for User Shapes (60,000 outline points, 4,096 contours). ")
                           + (userShape ? "Raise Remove Speckles or Simplify Curves."
                                        : "Raise Remove Speckles or Simplify Curves, or uncheck Add to User Shapes.");
    }
    else if (! usable)
    {
        judgement.status = trace.error;
    }
    else
    {
        juce::String shapes;
        if (userShape)
        {
            // convertToCutAndEngrave leaves only opaque black and mid grey, so a piece that is not
            // black is an engraved one.
            const bool anyGrey = std::any_of (trace.pieces.begin(), trace.pieces.end(), [] (const VeltraTraceResult::Piece& p)
                                              { return p.colour.getARGB() != 0xff000000u; });
            shapes = anyGrey ? "Black is cut; gray is engraved." : "Black shape, cut only.";
        }
        else
        {
            shapes = juce::String (pieces) + (pieces == 1 ? " color shape" : " color shapes");
        }
        judgement.status = (description.isNotEmpty() ? "Detected " + description + ".  " : juce::String())
                           + shapes + "  |  Preview updated. Scroll to zoom; "
                           + KvKeyNames::held (KvKeyNames::alternate, "drag") + " to pan.";
    }
    return judgement;
}

// Sorts the pieces into cut and engraved ones, in place, and drops the background. A failed,
// cancelled or empty trace is left untouched, so its own error text survives.
void VeltraVectorizeWizard::convertToCutAndEngrave (VeltraTraceResult& result, const VeltraTraceSettings& traceSettings)
{
    if (result.error.isNotEmpty() || result.cancelled || result.pieces.empty())
        return;

    std::vector<VeltraTraceResult::Piece> black, grey;
    for (auto& piece : result.pieces)
    {
        int shapeClass = 0;
        // In black and white every piece is taken as cut, whatever its colour or the invert
        // setting.
        if (traceSettings.mode != 2)
        {
            const auto c = piece.colour;
            const double luminance = (0.2126 * c.getRed() + 0.7152 * c.getGreen() + 0.0722 * c.getBlue()) / 255.0;
            // The luminance range is split into thirds. Grey 60 gives 0.24 and is cut, grey 100
            // gives 0.39 and is engraved, grey 200 gives 0.78 and is background. Invert swaps the
            // two ends and leaves the middle class as it is.
            shapeClass = luminance < 1.0 / 3.0 ? 0 : luminance < 2.0 / 3.0 ? 1 : 2;
            if (traceSettings.invert)
                shapeClass = 2 - shapeClass;
        }

        if (shapeClass == 0)
            black.push_back ({ std::move (piece.path), juce::Colours::black });
        else if (shapeClass == 1)
            grey.push_back ({ std::move (piece.path), juce::Colour (128, 128, 128) });
    }

    // The paths have been moved out of the old list, so it must be replaced as a whole. Cut pieces
    // come first and engraved ones after them, each group in its traced order.
    result.pieces = std::move (black);
    for (auto& piece : grey)
        result.pieces.push_back (std::move (piece));
    result.pieceCount = (juce::int32) result.pieces.size();

    // Happens when all pieces fell into the background class; judgeBuild shows this text in the
    // status line.
    if (result.pieces.empty())
        result.error = "No shape found. Switch Dark / Light Shapes or adjust the settings.";
}

//==============================================================================
void VeltraVectorizeWizard::build()
{
    // The button's state is checked here too, because takeResult calls this method without a
    // click.
    if (currentResult == nullptr || ! currentResult->hasPieces() || ! buildButton.isEnabled())
        return;

    // Works on a copy, since cropping would otherwise change the trace that the preview is
    // showing.
    auto copy = *currentResult;
    if (sourceHasTransparency && (sheetTraceMode || userShapeMode))
        copy.cropToPieces();

    // onBuild may delete the wizard. It is handed these local copies so that its arguments stay
    // valid even then, and the SafePointer, which turns null on deletion, tells whether members
    // may still be touched.
    const auto image = sourceImage;
    const auto usedSettings = settings;
    const auto name = sourceName;
    juce::Component::SafePointer<VeltraVectorizeWizard> self (this);
    onBuild (copy, image, usedSettings, name);
    if (self == nullptr)
        return;
    resetPreview();
    finish();
}

void VeltraVectorizeWizard::finish()
{
    // The opener may delete the wizard here: nothing may follow.
    if (onClose)
        onClose();
}

void VeltraVectorizeWizard::buttonClicked (juce::Button* button)
{
    // The tool is found by position, so toolButtons and toolOrder have to keep the same order. The
    // build and cancel branches may end with the wizard deleted, so no code that uses members may
    // be added after this chain.
    if (const int index = toolButtons.indexOf (button); index >= 0)
        chooseTool (toolOrder[index]);
    else if (button == &autoSelectButton)
        selectSubject();
    else if (button == &buildButton)
    {
        build();
    }
    else if (button == &cancelButton)
    {
        resetPreview();
        finish();
    }
    else if (button == &loadButton)
    {
        chooseImageFile();
    }
    else if (button == &fitButton)
    {
        preview->resetView();
        preview->repaint();
    }
    else if (button == &selectionUndoButton || button == &selectionRedoButton)
    {
        stepSelectionHistory (button == &selectionUndoButton ? -1 : 1);
    }
    else if (button == &selectionResetButton)
    {
        resetSelectionByUser();
    }
}

void VeltraVectorizeWizard::chooseImageFile()
{
    const auto title = sheetTraceMode || userShapeMode ? "Load Image to Trace" : "Load Image to Vectorize";
    auto start = lastOpenDirectory ? lastOpenDirectory() : juce::File();
    // Falls back to the user's pictures folder when no directory is remembered or the remembered
    // one no longer exists.
    if (! start.isDirectory())
        start = juce::File::getSpecialLocation (juce::File::userPicturesDirectory);

    juce::Component::SafePointer<VeltraVectorizeWizard> self (this);
    KvFileChooserWindow::launch (title, KvFileChooserWindow::Mode::open, start, "*.png;*.jpg;*.jpeg;*.gif",
                                 [self] (const juce::File& file)
                                 {
                                     // The answer arrives later, when the wizard may be gone, and
                                     // an empty file is ignored. Without a first-result callback,
                                     // a picture loaded here is never built automatically, however
                                     // confident the suggestion is.
                                     if (self != nullptr && file != juce::File())
                                         self->loadImageFile (file, nullptr);
                                 });
}

bool VeltraVectorizeWizard::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Accepts exactly one file. The dragged text need not be a valid absolute path at this point,
    // so the check that JUCE makes on file paths is bypassed.
    return files.size() == 1 && hasPictureExtension (juce::File::createFileWithoutCheckingPath (files[0]));
}

void VeltraVectorizeWizard::filesDropped (const juce::StringArray& files, int, int)
{
    if (isInterestedInFileDrag (files))
        loadImageFile (juce::File (files[0]), nullptr);
}

bool VeltraVectorizeWizard::keyPressed (const juce::KeyPress& key)
{
    // Escape undoes the innermost activity first: a brush stroke, then a running smart selection,
    // and only with neither active does it close the wizard. After finish nothing but the return
    // may follow.
    if (key == juce::KeyPress::escapeKey)
    {
        if (preview->isStrokeActive())
        {
            preview->cancelStroke();
            return true;
        }
        if (smartBusy)
        {
            revertToHistoryEntry();
            return true;
        }
        resetPreview();
        finish();
        return true;
    }

    // A focused text field, such as a slider's value box, keeps the undo shortcut for its own
    // text.
    if (dynamic_cast<juce::TextEditor*> (getCurrentlyFocusedComponent()) != nullptr)
        return false;

    const auto mods = key.getModifiers();
    if ((mods.isCommandDown() || mods.isCtrlDown()) && (key.getKeyCode() == 'Z' || key.getKeyCode() == 'z'))
    {
        stepSelectionHistory (mods.isShiftDown() ? 1 : -1);
        return true;
    }
    return false;
}

//==============================================================================
void VeltraVectorizeWizard::sliderValueChanged (juce::Slider* slider)
{
    // The brush size has no part in the trace, so only the drawn preview is refreshed.
    if (slider == brushSizeSlider.slider)
    {
        preview->repaint();
        return;
    }

    clearSuggestion();
    readSettingsFromSliders();
    requestPreview();
}

// Reads all six sliders whichever one moved. This relies on showSettingsInControls being called
// after each change of settings made in code; a slider left behind would write its old value back.
void VeltraVectorizeWizard::readSettingsFromSliders()
{
    settings.colors = (juce::int32) colorsSlider.slider->getValue();
    settings.threshold = (juce::int32) thresholdSlider.slider->getValue();
    settings.regionSimplification = (juce::int32) regionsSlider.slider->getValue();
    settings.speckles = (juce::int32) specklesSlider.slider->getValue();
    settings.smoothing = (juce::int32) smoothingSlider.slider->getValue();
    settings.simplification = (juce::int32) simplifySlider.slider->getValue();
}

void VeltraVectorizeWizard::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &viewBox)
    {
        preview->setViewMode (viewBox.getSelectedId());
        return;
    }
    // Adding or cutting does not alter the trace, so no new preview is needed.
    if (box == &operationBox)
        return;

    clearSuggestion();
    // Mode and detail are read whichever box changed, as their IDs always mean the same setting.
    if (modeBox.getSelectedId() > 0)
        settings.mode = modeBox.getSelectedId() - 1;
    // A choice without a selection never writes 0 into the detail.
    if (detailBox.getSelectedId() > 0)
        settings.detail = detailBox.getSelectedId();
    // Read only when this box itself changed. Its two entries stand for invert or for
    // removeLightest depending on the mode, so after a mode change the old choice would be written
    // into the wrong setting.
    if (box == &backgroundBox && backgroundBox.getSelectedId() > 0)
    {
        const bool second = backgroundBox.getSelectedId() == 2;
        if (settings.mode == 2 || userShapeMode)
            settings.invert = second;
        else
            settings.removeLightest = second;
    }
    // Refills the background box for a mode that may just have changed.
    updateTraceControls();

    // A new detail selects again at that detail, rather than tracing the old selection.
    if (box == &detailBox && ! selection.box.isEmpty() && selection.mask.isValid())
        runSmartSelect (false);
    else
        requestPreview();
}

// Ticking Add Engrave changes the trace itself. Add to User Shapes changes only what judgeBuild
// has to check, yet a new preview is requested, because the build check runs when a result
// arrives.
void VeltraVectorizeWizard::controlChanged (juce::Component* widget)
{
    if (widget == &addEngraveBox)
    {
        if (! userShapeMode)
            return;
        clearSuggestion();
        applyEngraveChoice();
        requestPreview();
    }
    else if (widget == &addToUserShapesBox)
    {
        if (sheetTraceMode && (sourceImage.isValid() || pendingImageFile.isNotEmpty()))
            requestPreview();
    }
}

// Updates the controls without notification. Otherwise each update would come back through the
// change handlers as a user's edit, clear the suggestion and request another preview.
void VeltraVectorizeWizard::showSettingsInControls()
{
    modeBox.setSelectedId (settings.mode + 1, juce::dontSendNotification);

    // A detail that is none of the three choices (an older project's) shows as its own entry.
    detailBox.clear (juce::dontSendNotification);
    // The IDs are the pixel sizes themselves, which lets comboBoxChanged store the selected ID
    // directly as the detail.
    detailBox.addItem ("Fast (512 px)", 512);
    detailBox.addItem ("Standard (1024 px)", 1024);
    detailBox.addItem ("Fine (1600 px)", 1600);
    if (std::find (std::begin (detailChoices), std::end (detailChoices), settings.detail) == std::end (detailChoices))
        detailBox.addItem ("Custom (" + juce::String (settings.detail) + " px)", settings.detail);
    detailBox.setSelectedId (settings.detail, juce::dontSendNotification);

    colorsSlider.slider->setValue (settings.colors, juce::dontSendNotification);
    thresholdSlider.slider->setValue (settings.threshold, juce::dontSendNotification);
    regionsSlider.slider->setValue (settings.regionSimplification, juce::dontSendNotification);
    specklesSlider.slider->setValue (settings.speckles, juce::dontSendNotification);
    smoothingSlider.slider->setValue (settings.smoothing, juce::dontSendNotification);
    simplifySlider.slider->setValue (settings.simplification, juce::dontSendNotification);
}

// Brings the enabled states and the background box in line with the settings. During a smart
// selection the settings are locked; otherwise threshold is for black and white, and colours and
// regions for the other modes.
void VeltraVectorizeWizard::updateTraceControls()
{
    const bool blackAndWhite = settings.mode == 2;
    // User shapes choose between dark and light even with grey tones, because
    // convertToCutAndEngrave uses invert to tell cut from background.
    const bool darkLight = blackAndWhite || userShapeMode;
    const bool idle = ! smartBusy;

    colorsSlider.setSliderEnabled (idle && ! blackAndWhite);
    regionsSlider.setSliderEnabled (idle && ! blackAndWhite);
    thresholdSlider.setSliderEnabled (idle && blackAndWhite);
    for (auto* slider : { &specklesSlider, &smoothingSlider, &simplifySlider })
        slider->setSliderEnabled (idle);
    for (auto* c : std::initializer_list<juce::Component*> { &modeBox, &detailBox, &backgroundBox, &addEngraveBox })
        c->setEnabled (idle);

    backgroundBox.clear (juce::dontSendNotification);
    backgroundBox.addItem (darkLight ? "Dark Shapes" : "Keep All Colors", 1);
    backgroundBox.addItem (darkLight ? "Light Shapes" : "Remove Lightest Color", 2);
    backgroundBox.setSelectedId ((darkLight ? settings.invert : settings.removeLightest) ? 2 : 1, juce::dontSendNotification);
    backgroundLabel.setText (darkLight ? "Trace" : "Background", juce::dontSendNotification);
}

//==============================================================================
// The selection in its plain form: the mask, crop and box with an undo history.
void VeltraVectorizeWizard::resetSelection()
{
    preview->forgetStroke();
    currentTool = smartSelectTool;
    toolHelpShown = false;
    selection = SelectionState();
    selectionOverlay = {};
    // The history holds at least this one entry, the untouched selection, so historyIndex is valid
    // at all times and revertToHistoryEntry needs no check.
    history.assign (1, selection);
    historyIndex = 0;
    updateSelectionControls();
}

// Records the current selection as the newest step. Steps that were undone are dropped first: with
// five entries and index 2, entries 3 and 4 go and the new one takes index 3. Past maxHistory the
// oldest entries are removed, so undo then ends at the oldest one kept.
void VeltraVectorizeWizard::appendSelectionHistory()
{
    if ((int) history.size() > historyIndex + 1)
        history.erase (history.begin() + historyIndex + 1, history.end());
    history.push_back (selection);
    while ((int) history.size() > maxHistory)
        history.erase (history.begin());
    historyIndex = (int) history.size() - 1;
}

// Ends an edit: the caller has already changed the selection, and this records it and has it
// traced.
void VeltraVectorizeWizard::pushSelectionHistory()
{
    appendSelectionHistory();
    updateSelectionControls();
    requestPreview();
    preview->repaint();
}

// Moves by -1 for undo and 1 for redo. During a stroke or a smart selection the step only cancels
// that activity and the index stays, since the unfinished edit is not in the history yet. A step
// past either end does nothing.
void VeltraVectorizeWizard::stepSelectionHistory (int delta)
{
    if (preview->isStrokeActive())
    {
        preview->cancelStroke();
        return;
    }
    if (smartBusy)
    {
        revertToHistoryEntry();
        return;
    }
    const int target = historyIndex + delta;
    if (target < 0 || target >= (int) history.size())
        return;
    historyIndex = target;
    selection = history[(size_t) historyIndex];
    rebuildSelectionOverlay ({});
    updateSelectionControls();
    requestPreview();
    preview->repaint();
}

// Drops a selection that was never recorded. requestPreview also clears smartBusy and outdates the
// running job, so it has to come before updateSelectionControls, which reads that flag.
void VeltraVectorizeWizard::revertToHistoryEntry()
{
    selection = history[(size_t) historyIndex];
    rebuildSelectionOverlay ({});
    requestPreview();
    updateSelectionControls();
    preview->repaint();
}

// Changes the mask and its overlay only; it neither records a history step nor requests a preview.
void VeltraVectorizeWizard::setSelectionMask (const juce::Image& mask)
{
    selection.mask = mask;
    rebuildSelectionOverlay ({});
}

// Repaints the red tint that marks removed pixels. The area is in mask pixels, and an empty one
// means the whole mask, so a brush can refresh just the part it touched.
void VeltraVectorizeWizard::rebuildSelectionOverlay (juce::Rectangle<int> area)
{
    const auto& mask = selection.mask;
    if (! mask.isValid())
    {
        selectionOverlay = {};
        preview->repaint();
        return;
    }

    // The overlay is kept between calls and replaced only when the mask has another size; the new
    // image starts out transparent.
    if (! selectionOverlay.isValid() || selectionOverlay.getBounds() != mask.getBounds())
        selectionOverlay = juce::Image (juce::Image::ARGB, mask.getWidth(), mask.getHeight(), true);

    // Clipped to the mask, because the pixel access below must stay inside both images.
    area = area.isEmpty() ? mask.getBounds() : area.getIntersection (mask.getBounds());
    const auto& colours = selectionOverlayColours();
    const juce::Image::BitmapData source (selection.mask, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                          juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData target (selectionOverlay, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                    juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < area.getHeight(); ++y)
    {
        const auto* in = source.getLinePointer (y);
        auto* out = reinterpret_cast<juce::PixelARGB*> (target.getLinePointer (y));
        // The step between mask pixels is taken from the image rather than assumed to be one byte.
        // The mask value is the index into the 256 colours.
        for (int x = 0; x < area.getWidth(); ++x)
            out[x] = colours[in[x * source.pixelStride]];
    }
    preview->repaintImageArea (area);
}

void VeltraVectorizeWizard::updateSelectionControls()
{
    const bool ready = sourceImage.isValid() && pendingImageFile.isEmpty();
    // Undo stays available during a smart selection because it cancels it; redo is disabled, as
    // there is nothing to go forward to.
    selectionUndoButton.setEnabled (ready && (historyIndex > 0 || smartBusy));
    selectionRedoButton.setEnabled (ready && ! smartBusy && historyIndex + 1 < (int) history.size());
    selectionResetButton.setEnabled (ready && (selection.mask.isValid() || ! selection.box.isEmpty() || ! selection.hasFullCrop()));
    viewBox.setEnabled (true);
    viewBox.setSelectedId (preview->getViewMode(), juce::dontSendNotification);
    preview->setMouseCursor (smartBusy ? juce::MouseCursor::WaitCursor : juce::MouseCursor::CrosshairCursor);
    updateToolControls();
}

// Built once, on first use, and indexed by mask value: 255 keeps a pixel and shows no tint, 0 has
// the strongest tint.
const std::array<juce::PixelARGB, 256>& VeltraVectorizeWizard::selectionOverlayColours()
{
    static const auto table = []
    {
        std::array<juce::PixelARGB, 256> colours {};
        for (int v = 0; v < 256; ++v)
        {
            // For mask value 0 the alpha is 255 * 0.68, rounded to 173, and red becomes (239 * 173
            // + 127) / 256 = 162. PixelARGB expects colours already multiplied by alpha.
            const auto a = (unsigned) std::nearbyint ((float) (255 - v) * 0.68f);
            auto premultiplied = [a] (unsigned c) { return (juce::uint8) ((c * a + 127) / 256); };
            colours[(size_t) v] = juce::PixelARGB ((juce::uint8) a, premultiplied (239), premultiplied (82), premultiplied (82));
        }
        return colours;
    }();
    return table;
}

//==============================================================================
juce::Component* VeltraVectorizeWizard::findControl (const juce::String& componentId)
{
    // The tool buttons are not in this list, and an ID that none of these controls has gives a
    // null pointer.
    const std::initializer_list<juce::Component*> controls {
        &titleLabel, &helpLabel, &statusLabel, &modeLabel, &detailLabel, &backgroundLabel, &operationLabel,
        &loadButton, &fitButton, &autoSelectButton, &selectionUndoButton, &selectionRedoButton, &selectionResetButton,
        &cancelButton, &buildButton, &modeBox, &detailBox, &backgroundBox, &viewBox, &operationBox,
        &brushSizeSlider, &colorsSlider, &thresholdSlider, &regionsSlider, &specklesSlider, &smoothingSlider,
        &simplifySlider, &addEngraveBox, &addToUserShapesBox, &toolBar, &toolSeparator, preview.get(),
        &controlColumn, &controlScroller };

    for (auto* control : controls)
        if (control->getComponentID() == componentId)
            return control;
    return nullptr;
}

void VeltraVectorizeWizard::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour::greyLevel (0.21f));
    g.setColour (juce::Colour::greyLevel (0.24f));
    // The cancel and build buttons, placed by resized 52 pixels above the bottom edge, lie on this
    // lighter band.
    g.fillRect (0, getHeight() - footerBand, getWidth(), footerBand);
}

void VeltraVectorizeWizard::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
}

void VeltraVectorizeWizard::resized()
{
    KvRoundedComponent::resized();

    const int w = getWidth(), h = getHeight();
    const bool narrow = w < 830;
    // At a width of 1000 the preview is 690 wide and ends at 714, 24 pixels before the settings
    // column at 738. Below 431 the width stops shrinking at 120, so it cannot become negative.
    const int previewWidth = w < 431 ? 120 : w - 310;

    titleLabel.setBounds (24, 20, w - 48, 32);
    helpLabel.setBounds (24, 54, w - 48, 24);
    viewBox.setBounds (24, 82, narrow ? 120 : 150, 24);
    fitButton.setBounds (narrow ? 152 : 182, 82, 48, 24);
    autoSelectButton.setBounds (narrow ? 208 : 238, 82, narrow ? 100 : 118, 24);
    selectionUndoButton.setBounds (narrow ? 316 : 364, 82, 52, 24);
    selectionRedoButton.setBounds (narrow ? 376 : 424, 82, 52, 24);
    selectionResetButton.setBounds (narrow ? 436 : 484, 82, 60, 24);
    toolBar.setBounds (24, 110, previewWidth, 34);
    preview->setBounds (24, 152, previewWidth, h - 258);
    controlScroller.setBounds (w - 262, 82, 238, h >= 309 ? h - 188 : 120);
    statusLabel.setBounds (24, h - 98, w - 48, 24);
    cancelButton.setBounds (w - 272, h - 52, 100, 28);
    buildButton.setBounds (w - 160, h - 52, 136, 28);

    // Runs after the bounds above are set, because the brush slider's width is worked out from the
    // tool bar's.
    layoutToolBar();
    layoutControlColumn();
}

void VeltraVectorizeWizard::layoutToolBar()
{
    const int n = toolButtons.size();
    for (int i = 0; i < n; ++i)
        toolButtons[i]->setBounds (36 * i, 1, 32, 32);
    toolSeparator.setBounds (36 * n + 4, 5, 2, 24);
    const int room = toolBar.getWidth() - 36 * n;
    // The slider takes the room left by the buttons less 16 pixels, between 60 and 240: room 76
    // gives 60, room 200 gives 184, and from 256 on it stays at 240.
    const int sliderWidth = room < 76 ? 60 : juce::jmin (room, 256) - 16;
    brushSizeSlider.setBounds (36 * n + 16, 0, sliderWidth, 34);
}

// Stacks the controls from the top, with v, a and c as the running positions where the
// mode-dependent, the shared and the last group start. Hidden controls leave no gap, so the method
// must run again whenever a mode flag or the engrave box changes.
void VeltraVectorizeWizard::layoutControlColumn()
{
    loadButton.setBounds (0, 0, columnWidth, 28);

    for (auto* c : std::initializer_list<juce::Component*> { &operationLabel, &operationBox, &addToUserShapesBox })
        c->setVisible (sheetTraceMode);
    operationLabel.setBounds (0, 40, columnWidth, 18);
    operationBox.setBounds (0, 62, columnWidth, 28);
    addToUserShapesBox.setBounds (0, 98, columnWidth, 31);

    // In a sheet trace the operation controls end at 129 and the next group starts at 152;
    // otherwise it follows the load button directly.
    const int v = sheetTraceMode ? 152 : 40;
    for (auto* c : std::initializer_list<juce::Component*> { &modeLabel, &modeBox, &colorsSlider })
        c->setVisible (! userShapeMode);
    addEngraveBox.setVisible (userShapeMode);

    int a = 0;
    if (userShapeMode)
    {
        addEngraveBox.setBounds (0, v, columnWidth, 31);
        a = v + 40;
    }
    else
    {
        modeLabel.setBounds (0, v, columnWidth, 18);
        modeBox.setBounds (0, v + 22, columnWidth, 28);
        colorsSlider.setBounds (0, v + 60, columnWidth, 44);
        a = v + 112;
    }

    thresholdSlider.setBounds (0, a, columnWidth, 44);
    backgroundLabel.setBounds (0, a + 54, columnWidth, 18);
    backgroundBox.setBounds (0, a + 76, columnWidth, 28);

    int c = a + 114;
    // A user shape without engraving is pure black and white, where region simplification is
    // disabled anyway, so the slider is hidden and the rest moves up by 52 pixels.
    const bool regionsShown = ! (userShapeMode && ! addEngraveBox.isChecked());
    regionsSlider.setVisible (regionsShown);
    if (regionsShown)
    {
        regionsSlider.setBounds (0, c, columnWidth, 44);
        c = a + 166;
    }

    specklesSlider.setBounds (0, c, columnWidth, 44);
    smoothingSlider.setBounds (0, c + 52, columnWidth, 44);
    simplifySlider.setBounds (0, c + 104, columnWidth, 44);
    detailLabel.setBounds (0, c + 158, columnWidth, 18);
    detailBox.setBounds (0, c + 180, columnWidth, 28);
    // The height decides how far the scroller can move. For a group v is 40, a is 152 and c is
    // 318, which gives 532: the detail box ends at 526 and 6 pixels remain below it.
    controlColumn.setSize (columnWidth, c + 214);
}
