/*
 * Runs the settings dialog for a rendered picture of the box or framed papercut, with a live
 * preview. Each control writes into pictureOptions and restarts a short timer; when that runs out,
 * startPreviewJob prepares a scene and traces it on a worker thread, and a second timer polls
 * until collectPreviewJob can show the image. One render runs at a time, and changes made
 * meanwhile are gathered into a single follow-up. Save and Cancel only call back to the owner,
 * which may delete the dialog, so nothing may touch members after those calls.
 */
#include "export/VeltraBoxPictureDialog.h"

#include "export/VeltraSvgExportDialog.h"
#include "foundation/KvResourcePack.h"
#include "inspector/design/VeltraMaterialControls.h"

#include <cmath>

namespace
{
    constexpr const char* woodGroup = "WoodTextures";
    // A change waits 250 ms for further changes before it is rendered, so dragging a slider does
    // not start a render for each step. A running render is checked every 40 ms.
    constexpr int settleMs = 250, pollMs = 40;

    const char* pick (bool papercut, const char* papercutText, const char* boxText)
    {
        return papercut ? papercutText : boxText;
    }

    void setWhite (juce::Label& label, const juce::String& id, juce::Justification justification)
    {
        label.setComponentID (id);
        label.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
        label.setFont (juce::Font (12.0f));
        label.setJustificationType (justification);
    }

    // The row's segments and tooltips are paired by position, so both lists must have the same
    // order and length. The index is also the value stored in the options, which means reordering
    // the texts changes what saved options mean.
    void setUpSegments (KvLabelSegmentController& row, std::initializer_list<const char*> texts,
                        std::initializer_list<juce::String> tooltips, int width, int selected,
                        KvControlChangedCallback* callback)
    {
        row.setComponentID (row.getName());
        for (auto* text : texts)
            row.addSegments (text, 1);
        for (auto& tip : tooltips)
            row.addSegmentTooltip (tip);
        row.setSize (width, 28);
        row.callback = callback;
        row.buildSegments();
        row.setSelectedSegment (selected);
        // controlChanged reads currentIndex, so it is set to match the segment shown.
        row.currentIndex = selected;
    }

    void setUpPercentSlider (VeltraDimensionSlider& row, double value, double maximum, const juce::String& tooltip)
    {
        auto& inner = *row.slider;
        inner.setRange (0.0, 100.0 * maximum, 1.0);
        // Options are fractions and sliders show whole percents: 0.756 becomes 76, and 3.0 with a
        // maximum of 2.0 shows as 200. Only the slider is limited here; the option keeps its own
        // value until the slider is moved.
        inner.setValue (value < 0.0 ? 0.0 : std::round (std::min (value, maximum) * 100.0), juce::dontSendNotification);
        inner.setTextValueSuffix (" %");
        inner.setTooltip (tooltip);
    }
}

// The order matters: options are brought into range before the controls read them, controls get
// their values before their listeners are added, and updateLayout comes last because it places and
// dims what was set up before it.
VeltraBoxPictureDialog::VeltraBoxPictureDialog (const VeltraBoxPictureOptions& initial, double material,
                                                PrepareFunction prepareToUse, SaveFunction saveToUse,
                                                CancelFunction cancelToUse, bool papercut)
    : KvRoundedComponent (papercut ? "Veltra Save As Papercut Lightbox" : "Veltra Save As Digital Box",
                          false, false, true, true, 4.5f),
      traceScene (VeltraAssemblyRender::trace),
      materialMM (material), onPrepare (std::move (prepareToUse)), onSave (std::move (saveToUse)),
      onCancel (std::move (cancelToUse)), pictureOptions (initial), papercutMode (papercut),
      lightsCheckbox ("boxPictureLights", pick (papercut, "Light the Papercut", "Light the Box"), this),
      spacerSlider ("boxPictureSpacerThickness", nullptr, pick (papercut, "Foam Depth", "Spacer Thickness")),
      preview (std::make_unique<Preview>()),
      changeTick (std::make_unique<Tick>()), pollTick (std::make_unique<Tick>())
{
    jassert (onPrepare != nullptr && onSave != nullptr && onCancel != nullptr);

    // The timer would go on firing, so it is stopped first and each pause in the changes leads to
    // one render.
    changeTick->callback = [this] { changeTick->stopTimer(); startPreviewJob(); };
    pollTick->callback = [this] { collectPreviewJob(); };

    // The spacer checkbox is not shown for a papercut, so a stored "off" could not be switched on
    // again and would also rule out a light for each layer.
    if (papercutMode)
        pictureOptions.spacers = true;

    setName (papercutMode ? "Veltra Save As Papercut Lightbox" : "Veltra Save As Digital Box");
    setWantsKeyboardFocus (true);
    setSize (dialogWidth, dialogHeight);
    setFooterHeight (footerHeight);
    rebuildPaths();

    titleLabel.setText (pick (papercutMode, "Save As Papercut Lightbox", "Save As Digital Box"), juce::dontSendNotification);
    backdropLabel.setText ("Backdrop", juce::dontSendNotification);
    frameLabel.setText (pick (papercutMode, "Frame", "Frame Wood"), juce::dontSendNotification);
    tableLabel.setText ("Table Wood", juce::dontSendNotification);
    inBoxLabel.setText (pick (papercutMode, "Shadows in the Frame", "Shadows in the Box"), juce::dontSendNotification);
    inFrontLabel.setText (pick (papercutMode, "In Front of the Frame", "In Front of the Box"), juce::dontSendNotification);

    setWhite (titleLabel, "boxPictureTitle", juce::Justification::topLeft);
    titleLabel.setFont (juce::Font (23.0f));
    setWhite (summaryLabel, "boxPictureSummary", juce::Justification::topLeft);
    setWhite (inBoxLabel, "boxPictureInBoxLabel", juce::Justification::topLeft);
    setWhite (inFrontLabel, "boxPictureInFrontLabel", juce::Justification::topLeft);
    setWhite (backdropLabel, "boxPictureBackdropLabel", juce::Justification::centredLeft);
    setWhite (frameLabel, "boxPictureFrameLabel", juce::Justification::centredLeft);
    setWhite (tableLabel, "boxPictureTableLabel", juce::Justification::centredLeft);

    auto& o = pictureOptions;
    // Stored options may hold any number. These four become valid segment indexes before the rows
    // select them: a lightFrom of 7 turns into 2, and a negative view into 0.
    o.lightStyle = o.lightStyle > 0 ? 1 : 0;
    o.lightFrom = juce::jlimit (0, 2, o.lightFrom);
    o.studio = o.studio > 0 ? 1 : 0;
    o.view = o.view > 0 ? 1 : 0;

    setUpSegments (lightTypeRow, { "Smooth", "Pucks" },
                   { "An even glow, as a diffused LED strip gives.",
                     "Separate puck lights, each throwing its own pool of light that shows on the wood." },
                   276, o.lightStyle, this);
    setUpSegments (lightFromRow, { "Above", "Below", "All Round" },
                   { "Lights along the inside of the top of the box, shining down.",
                     "Lights along the inside of the bottom of the box, shining up.",
                     "Lights along all four sides of the box." },
                   276, o.lightFrom, this);
    setUpSegments (lightCountRow, { "One", "Each Layer" },
                   { pick (papercutMode, "One strip, in the foam gap in front of the Background card.",
                           "One light, in the light space in front of the backdrop."),
                     pick (papercutMode,
                           "A strip in every foam gap, so each layer is lit by its own. They sit on the floor of the "
                           "frame: choose Light From Below.",
                           "A light behind every layer, so each is lit by its own. The lights between the layers sit on "
                           "the floor of the box, in the room the spacers leave: choose Light From Below and Include "
                           "Spacers.") },
                   276, o.lightEachLayer ? 1 : 0, this);
    // The row shows Bright while the lights are off, without losing this stored choice;
    // updateLayout switches between the two.
    setUpSegments (studioRow, { "Dark", "Bright" },
                   { "A dim room, so the box's own light carries the picture.",
                     "A brightly lit room that shows the wood itself. An unlit box is always pictured here." },
                   400, o.studio, this);
    setUpSegments (viewRow, { "Front", "Angled" },
                   { "Square on to the front of the box.",
                     "From a little to the left, so one side of the box shows." },
                   400, o.view, this);

    lightsCheckbox.setComponentID ("boxPictureLights");
    lightsCheckbox.setChecked (o.lights);
    setCheckboxTooltip (lightsCheckbox, pick (papercutMode,
        "Switch on an LED strip inside the frame. It sits in the foam gap in front of the Background card, lights "
        "that card and shines out through the layers' openings.",
        "Switch on the lights inside the box. They sit in the light space in front of the backdrop (the Background "
        "layer), which closes the back of the box, and shine out through the layers' openings. A layer with no "
        "openings over the whole box keeps them hidden."));
    spacersCheckbox.setComponentID ("boxPictureSpacers");
    spacersCheckbox.setChecked (o.spacers);
    setCheckboxTooltip (spacersCheckbox, "Set the layers apart with a spacer frame between each pair. Off, the layers "
                                         "lie directly on one another and the box is shallower.");

    auto& content = body.getContent();
    setUpCombos();
    setUpSliders();

    for (auto* label : { &titleLabel, &summaryLabel, &backdropLabel, &frameLabel, &tableLabel, &inBoxLabel, &inFrontLabel })
        content.addAndMakeVisible (label);

    for (auto* box : { &backdropBox, &frameBox, &tableBox })
    {
        // The listener is added after setUpCombos has filled the box and chosen its item, so
        // setting up does not look like a choice by the user, which for the backdrop would also
        // draw a new seed.
        box->setComponentID (box->getName());
        box->setPositioner (nullptr);
        box->addListener (this);
        content.addAndMakeVisible (box);
    }

    for (auto* row : { &studioRow, &viewRow, &lightTypeRow, &lightFromRow, &lightCountRow })
        content.addAndMakeVisible (row);

    content.addAndMakeVisible (lightsCheckbox);
    if (! papercutMode)
        content.addAndMakeVisible (spacersCheckbox);

    preview->setComponentID ("boxPicturePreview");
    preview->setOpaque (true);
    content.addAndMakeVisible (*preview);
    spinner.setComponentID ("boxPictureSpinner");
    spinner.setInterceptsMouseClicks (false, false);
    // Added hidden; the spinner is shown only while a render is under way.
    content.addChildComponent (spinner);

    // The buttons belong to the dialog itself and not to the scrolling body, so they stay in reach
    // when the settings scroll.
    for (auto* button : { &cancelButton, &saveButton })
    {
        addAndMakeVisible (button);
        button->addListener (this);
    }

    addAndMakeVisible (body);

    updateLayout();
    // The first render also goes through the timer, since startPreviewJob does nothing for a
    // dialog that is not yet visible.
    changeTick->startTimer (settleMs);
}

VeltraBoxPictureDialog::~VeltraBoxPictureDialog()
{
    // Both timers stop before the thread is joined, so no callback can start another render while
    // the dialog is being taken down.
    changeTick->stopTimer();
    pollTick->stopTimer();
    spinner.stop();

    // A render under way is waited for: left running, it could outlive the application at quit.
    if (previewThread.joinable())
        previewThread.join();

    // The members go with this class; the base would otherwise try to delete them as children.
    body.getContent().removeAllChildren();
    removeAllChildren();
}

void VeltraBoxPictureDialog::setUpCombos()
{
    auto& o = pictureOptions;
    woodNames = resourcePackItemNames (woodGroup);

    // Item IDs start at 1 because a combo box uses 0 for no selection. A papercut has two fixed
    // frames before the woods and a box has one, so the third wood has ID 5 or 4. comboBoxChanged
    // subtracts the same offset and must be changed along with this one.
    const int firstWoodId = papercutMode ? 3 : 2;
    if (papercutMode)
    {
        frameBox.addItem ("Black", 1);
        frameBox.addItem (VeltraBoxPictureKeys::whiteFrame, 2);
    }
    else
    {
        frameBox.addItem ("Same as Front Layer", 1);
    }

    for (int i = 0; i < woodNames.size(); ++i)
    {
        frameBox.addItem (materialDisplayName (woodNames[i]), firstWoodId + i);
        tableBox.addItem (materialDisplayName (woodNames[i]), 1 + i);
    }

    const bool whiteFrame = papercutMode && o.frameWood == VeltraBoxPictureKeys::whiteFrame;
    // A wood that is no longer in the resource pack is dropped: the frame goes back to the first
    // item, while the table takes the first wood, or none when the pack has no woods.
    if (! whiteFrame && ! woodNames.contains (o.frameWood))
        o.frameWood = {};
    if (! woodNames.contains (o.tableWood))
        o.tableWood = woodNames.isEmpty() ? juce::String() : woodNames[0];

    // An empty frameWood stands for item 1, which is Black for a papercut and Same as Front Layer
    // for a box.
    frameBox.setSelectedId (whiteFrame ? 2 : o.frameWood.isNotEmpty() ? firstWoodId + woodNames.indexOf (o.frameWood) : 1,
                            juce::dontSendNotification);
    if (o.tableWood.isNotEmpty())
        tableBox.setSelectedId (1 + woodNames.indexOf (o.tableWood), juce::dontSendNotification);

    backdropBox.addItem ("Studio", 1);
    if (papercutMode)
    {
        backdropBox.addItem ("Leftover Paper", 3);
        // IDs are the option plus 1 in both modes, so a papercut leaves out ID 2 and a stored 1
        // has no item to select. It falls back to 0, the studio.
        o.backdrop = o.backdrop == 2 ? 2 : 0;
    }
    else
    {
        backdropBox.addItem ("Workbench", 2);
        backdropBox.addItem ("Leftover Wood", 3);
        o.backdrop = juce::jlimit (0, 2, o.backdrop);
    }
    backdropBox.setSelectedId (o.backdrop + 1, juce::dontSendNotification);

    frameBox.setTooltip (pick (papercutMode, "The shadow box frame round the papercut: black, white or a wood.",
        "The wood of the box's walls and spacers. The front of the box is the top layer and keeps that layer's own "
        "wood or color; the back is the Background layer."));
    tableBox.setTooltip (pick (papercutMode, "The wood of the table the frame stands on.",
                               "The wood of the table or workbench the box stands on."));
    backdropBox.setTooltip (pick (papercutMode,
        "What lies on the table round the frame: nothing, or leftover paper - some of the pieces that fell out of each "
        "layer's openings when it was cut, in that layer's color, with small snippets among them.",
        "Where the box stands: on a table in a plain studio; on a worn workbench with wood shavings lying about it "
        "and the workshop out of focus behind; or on the studio's table with leftover wood about it - offcuts of each "
        "layer's own material, with the scene's shapes cut out of them. Studio below sets any of them dark or bright."));
}

// Ranges are set before values, since a slider limits a value to the range it has at that moment.
// The maximum given to each row is a fraction: 2.0 lets the slider go to 200%.
void VeltraBoxPictureDialog::setUpSliders()
{
    const auto& o = pictureOptions;
    setUpPercentSlider (layerLightSlider, o.layerLightStrength, 2.0,
        "How bright the layers' own lights are beside the one in the light space: 100 suits most boxes. Only with a "
        "light for each layer.");
    setUpPercentSlider (brightnessSlider, o.lightBrightness, 2.0,
        "How bright the lights inside the box are: 100 suits most boxes. Table Glow sets the light on the table.");
    setUpPercentSlider (spreadSlider, o.lightSpread, 1.0,
        "How far the lights' glow carries across what they light: 0 keeps it beside the lights, 50 is how light falls "
        "off naturally, and 100 carries it right across the box.");
    setUpPercentSlider (shadowSoftnessSlider, o.innerShadowSoftness, 1.0,
        "How soft the shadows are that the layers cast on one another: 0 is crisp, 100 as soft as the studio's lamp "
        "makes them.");
    setUpPercentSlider (shadowStrengthSlider, o.shadowStrength, 2.0,
        "How dark the shadows are that the layers cast on one another: 0 leaves none, 100 is how they fall naturally, "
        "and more deepens them, to black at 200.");
    // A papercut may take this to 200%, a box to 100%. A stored 1.5 therefore shows as 150 in one
    // mode and 100 in the other.
    setUpPercentSlider (shadowDistanceSlider, o.seenShadowDistance, papercutMode ? 2.0 : 1.0,
        "How far those shadows show past the layer that casts them: 0 keeps each close behind its layer, showing only "
        "where layers stand well apart.");
    setUpPercentSlider (tableGlowSlider, o.tableGlow, 2.0,
        "How strongly a lit box glows onto the table in front of it, with the frame's and the layers' shadows lying in "
        "the glow: 0 turns it off, shadows and all. It is set here alone: the light type, where the lights are and "
        "Light Spread do not change it.");
    setUpPercentSlider (tableShadowStrengthSlider, o.tableShadowStrength, 1.0,
        "How dark the shadows in that glow are: 0 leaves them as bright as the table beyond the glow, 100 takes them "
        "nearly to black beside the box.");
    setUpPercentSlider (tableShadowSoftnessSlider, o.frontShadowSoftness, 1.0,
        "How soft the shadows in that glow are: 0 lays the layers' outlines crisply across the table, 100 softens "
        "them well.");
    setUpPercentSlider (tableReflectionSlider, o.tableReflection, 1.0,
        "How much of the box the table mirrors, as a glossy table would: 0 is none. The table itself looks the same.");

    // Shown without notification: a spacer of 0 keeps meaning one material thickness until moved.
    auto& spacer = *spacerSlider.slider;
    spacer.setTextValueSuffix (" mm");
    if (papercutMode)
    {
        spacer.setRange (1.0, 20.0, 0.5);
        // A papercut without a stored depth shows 5 mm. The option itself stays 0 or less until
        // the slider moves.
        spacer.setValue (juce::jlimit (1.0, 20.0, o.spacerMM > 0.0 ? o.spacerMM : 5.0), juce::dontSendNotification);
        spacer.setTooltip ("How deep the foam tape or dots between the layers are. Deeper foam sets the layers farther "
                           "apart, so their shadows fall farther.");
    }
    else
    {
        spacer.setRange (0.5, 20.0, 0.1);
        // A box without a stored depth shows the material thickness, held within 0.5 to 20 mm.
        spacer.setValue (juce::jlimit (0.5, 20.0, o.spacerMM > 0.0 ? o.spacerMM : materialMM), juce::dontSendNotification);
        spacer.setTooltip ("How far apart each spacer sets the layers. Export Project cuts spacers one material "
                           "thickness deep; a deeper one here pictures spacers glued up in layers.");
    }

    for (auto* row : { &layerLightSlider, &brightnessSlider, &spreadSlider, &spacerSlider, &shadowSoftnessSlider,
                       &shadowStrengthSlider, &shadowDistanceSlider, &tableGlowSlider, &tableShadowStrengthSlider,
                       &tableShadowSoftnessSlider, &tableReflectionSlider })
    {
        // Dropped before the row joins the dialog, which would otherwise apply it then.
        row->setComponentID (row->getName());
        row->setBoundsInParent ({});
        body.getContent().addAndMakeVisible (row);
        // Listening starts after the values are in place, so opening the dialog does not write
        // rounded or limited values back into the options.
        row->addSliderListener (this);
    }
}

// Ties each percent slider to the option it edits, so sliderValueChanged needs no branch for each
// row. The pointer leads into pictureOptions and is meant for use at once. The spacer slider is
// left out because it is in millimetres; a new percent row must be added here or its changes are
// ignored.
double* VeltraBoxPictureDialog::percentOptionOf (juce::Slider* slider)
{
    auto& o = pictureOptions;
    const std::pair<VeltraDimensionSlider*, double*> rows[] = {
        { &layerLightSlider, &o.layerLightStrength }, { &brightnessSlider, &o.lightBrightness },
        { &spreadSlider, &o.lightSpread }, { &shadowSoftnessSlider, &o.innerShadowSoftness },
        { &shadowStrengthSlider, &o.shadowStrength }, { &shadowDistanceSlider, &o.seenShadowDistance },
        { &tableGlowSlider, &o.tableGlow }, { &tableShadowStrengthSlider, &o.tableShadowStrength },
        { &tableShadowSoftnessSlider, &o.frontShadowSoftness }, { &tableReflectionSlider, &o.tableReflection },
    };

    for (const auto& [row, option] : rows)
        if (row->slider == slider)
            return option;

    return nullptr;
}

// Prepares a scene from the options as they stand now, without starting a render or touching the
// preview.
std::shared_ptr<VeltraAssemblyRender::Prepared> VeltraBoxPictureDialog::prepareScene() const
{
    return onPrepare (pictureOptions);
}

bool VeltraBoxPictureDialog::isPolling() const     { return pollTick->isTimerRunning(); }
bool VeltraBoxPictureDialog::isSettling() const    { return changeTick->isTimerRunning(); }

bool VeltraBoxPictureDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        // The owner may delete the dialog during this call or the one for the return key, so only
        // the return may follow.
        onCancel();
        return true;
    }

    if (key == juce::KeyPress::returnKey)
    {
        // Saving hands over the current options, whether or not the preview has caught up with
        // them.
        onSave (pictureOptions);
        return true;
    }

    return false;
}

void VeltraBoxPictureDialog::parentHierarchyChanged()
{
    KvRoundedComponent::parentHierarchyChanged();
    // The room available is known only once there is a parent, so the size is worked out again
    // here.
    fitToParent();
}

void VeltraBoxPictureDialog::parentSizeChanged()
{
    // Fitting comes first because it can change the dialog's size, and centring depends on that
    // size.
    fitToParent();
    centreDialogInParent (*this);
}

void VeltraBoxPictureDialog::controlChanged (juce::Component* control)
{
    auto& o = pictureOptions;
    if (control == &lightsCheckbox)             o.lights = lightsCheckbox.isChecked();
    else if (control == &spacersCheckbox)       o.spacers = spacersCheckbox.isChecked();
    else if (control == &lightTypeRow)          o.lightStyle = lightTypeRow.currentIndex;
    else if (control == &lightFromRow)          o.lightFrom = lightFromRow.currentIndex;
    else if (control == &lightCountRow)         o.lightEachLayer = lightCountRow.currentIndex == 1;
    else if (control == &studioRow)             o.studio = studioRow.currentIndex;
    else if (control == &viewRow)               o.view = viewRow.currentIndex;

    // Lights, light direction and spacers decide which other controls can be used, so the layout
    // is refreshed before the render is scheduled.
    updateLayout();
    settleThenRender();
}

void VeltraBoxPictureDialog::buttonClicked (juce::Button* button)
{
    // The owner may delete this dialog from either call.
    if (button == &saveButton)
        onSave (pictureOptions);
    else if (button == &cancelButton)
        onCancel();
}

void VeltraBoxPictureDialog::comboBoxChanged (juce::ComboBox* box)
{
    auto& o = pictureOptions;
    const int id = box->getSelectedId();

    if (box == &frameBox)
    {
        // Reverses the IDs given in setUpCombos. The fixed items and an empty selection give a
        // negative index, which fails the range check: for a papercut, ID 2 gives -1 and is then
        // recognised as the white frame.
        const int wood = id - (papercutMode ? 3 : 2);
        if (juce::isPositiveAndBelow (wood, woodNames.size()))
            o.frameWood = woodNames[wood];
        else
            o.frameWood = papercutMode && id == 2 ? juce::String (VeltraBoxPictureKeys::whiteFrame) : juce::String();
    }
    else if (box == &tableBox)
    {
        // With nothing selected the table keeps its earlier wood, unlike the frame, where no wood
        // is a valid choice.
        if (id >= 1 && id <= woodNames.size())
            o.tableWood = woodNames[id - 1];
    }
    else if (box == &backdropBox)
    {
        // No selection counts as the studio; otherwise the option is the ID minus 1. A papercut
        // has no workbench, so a 1 becomes 0 as it does in setUpCombos.
        o.backdrop = id <= 0 ? 0 : juce::jlimit (0, 2, id - 1);
        if (papercutMode && o.backdrop == 1)
            o.backdrop = 0;

        // Each change of backdrop lays the leftovers out anew.
        o.seed = juce::Random::getSystemRandom().nextInt();
    }

    settleThenRender();
}

void VeltraBoxPictureDialog::sliderValueChanged (juce::Slider* slider)
{
    if (slider == spacerSlider.slider)
        pictureOptions.spacerMM = slider->getValue();
    else if (auto* option = percentOptionOf (slider))
        *option = slider->getValue() / 100.0;

    settleThenRender();
}

void VeltraBoxPictureDialog::settleThenRender()
{
    // Starting a running timer begins its wait again, so the render comes 250 ms after the last
    // change, not after the first.
    changeTick->startTimer (settleMs);
}

// Places the controls and shows which ones count under the current options. It leaves the options
// themselves alone, so a choice that is overruled for now returns when it becomes possible again.
// It runs again after each checkbox or segment change, because the summary text can alter the
// height.
void VeltraBoxPictureDialog::updateLayout()
{
    const auto& o = pictureOptions;
    const bool lit = o.lights;
    // A light for each layer needs the lights on, lit from below, and spacers that leave room
    // between the layers. If one of these is missing the row shows One and is dimmed, while
    // lightEachLayer keeps its value.
    const bool perLayerPossible = o.lights && o.lightFrom == 1 && o.spacers;
    const bool eachLayer = perLayerPossible && o.lightEachLayer;

    titleLabel.setBounds (54, 46, 400, 32);
    preview->setBounds (54, 90, 400, 280);
    spinner.setBounds (236, 212, 36, 36);
    backdropLabel.setBounds (54, 382, 118, 28);
    backdropBox.setBounds (176, 382, 278, 28);
    studioRow.setBounds (54, 420, 400, 28);
    viewRow.setBounds (54, 458, 400, 28);
    frameLabel.setBounds (54, 496, 118, 28);
    frameBox.setBounds (176, 496, 278, 28);
    tableLabel.setBounds (54, 532, 118, 28);
    tableBox.setBounds (176, 532, 278, 28);

    // Unlit boxes are always pictured in the bright studio; the stored choice waits for the lights.
    studioRow.setSelectedSegment (lit ? o.studio : 1);
    dimControl (studioRow, lit);

    lightsCheckbox.setBounds (474, 90, 300, 31);
    lightTypeRow.setBounds (498, 126, 276, 28);
    lightFromRow.setBounds (498, 164, 276, 28);
    lightCountRow.setBounds (498, 202, 276, 28);
    layerLightSlider.setBounds (498, 240, 276, 44);
    brightnessSlider.setBounds (498, 288, 276, 44);
    spreadSlider.setBounds (498, 336, 276, 44);
    dimControl (lightTypeRow, lit);
    dimControl (lightFromRow, lit);
    lightCountRow.setSelectedSegment (eachLayer ? 1 : 0);
    dimControl (lightCountRow, perLayerPossible);
    dimControl (layerLightSlider, eachLayer);
    dimControl (brightnessSlider, lit);
    dimControl (spreadSlider, lit);

    if (papercutMode)
    {
        spacerSlider.setBounds (474, 388, 300, 44);
        // Foam is part of every papercut, so its depth can always be set; for a box the slider
        // depends on the spacer checkbox.
        dimControl (spacerSlider, true);
    }
    else
    {
        spacersCheckbox.setBounds (474, 388, 300, 31);
        spacerSlider.setBounds (498, 424, 276, 44);
        dimControl (spacerSlider, o.spacers);
    }

    inBoxLabel.setBounds (794, 96, 300, 20);
    shadowSoftnessSlider.setBounds (794, 120, 300, 44);
    shadowStrengthSlider.setBounds (794, 168, 300, 44);
    shadowDistanceSlider.setBounds (794, 216, 300, 44);
    inFrontLabel.setBounds (794, 278, 300, 20);
    tableGlowSlider.setBounds (794, 302, 300, 44);
    tableShadowStrengthSlider.setBounds (794, 350, 300, 44);
    tableShadowSoftnessSlider.setBounds (794, 398, 300, 44);
    tableReflectionSlider.setBounds (794, 446, 300, 44);
    dimControl (tableGlowSlider, lit);
    dimControl (tableShadowStrengthSlider, lit);
    dimControl (tableShadowSoftnessSlider, lit);

    juce::String summary = papercutMode
        ? "Pictures the papercut framed in a shadow box: the Background layer as its back card and each layer in its "
          "own color, set apart on foam. Export Project's Papercut photo uses these settings too."
        : "Pictures the box with the Background layer as its back, in the material and light space set in Export "
          "Project. Each layer keeps its own wood or color.";
    if (! lit)
        summary << (papercutMode ? " Without lights it is pictured in the bright studio."
                                 : " Without lights the box is pictured in the bright studio.");
    summaryLabel.setText (summary, juce::dontSendNotification);

    juce::AttributedString text;
    text.append (summary, summaryLabel.getFont());
    juce::TextLayout layout;
    // Measured 10 pixels narrower than the label's 620, which allows for the label's side margins.
    // Measuring at the full width could miss a line break and cut off the last line.
    layout.createLayout (text, 610.0f);
    layoutForSummaryHeight ((int) std::ceil (layout.getHeight()));
}

void VeltraBoxPictureDialog::layoutForSummaryHeight (int textHeight)
{
    summaryLabel.setBounds (474, 498, 620, std::max (textHeight, 12) + 8);

    // The block is at least 62 high, so a short summary does not make the dialog lower than its
    // columns need. A text height of 50 gives footerHeight + 606, and one of 80 gives footerHeight
    // + 624.
    const int summaryBlock = std::max (textHeight, 62);
    wantedHeight = footerHeight + summaryBlock + 544;
    fitToParent();
}

void VeltraBoxPictureDialog::fitToParent()
{
    // On a window too small for the whole dialog the settings scroll above the buttons,
    // which keep their place at the right of the band.
    if (body.fit (*this, { dialogWidth, wantedHeight }))
    {
        rebuildPaths();
        if (auto* parent = getParentComponent())
            if (getBottom() > parent->getHeight())
                setTopLeftPosition (getX(), std::max (0, parent->getHeight() - getHeight()));
    }

    // The buttons are placed on every call from the dialog's real size. If the dialog is 14 pixels
    // wider than dialogWidth, shift is 14 and both move right by that much.
    const int buttonY = getHeight() - bottomMargin - footerHeight + 9;
    const int shift = getWidth() - dialogWidth;
    cancelButton.setBounds (890 + shift, buttonY, 96, 28);
    saveButton.setBounds (998 + shift, buttonY, 96, 28);
}

//==============================================================================
void VeltraBoxPictureDialog::startPreviewJob()
{
    // A hidden or fully transparent dialog starts no render, and the waiting request is dropped as
    // well.
    if (! isVisible() || getAlpha() <= 0.0f)
    {
        previewPending = false;
        return;
    }

    // With a render still running the request is only noted. However many changes arrive
    // meanwhile, collectPreviewJob starts one new render, using the options as they are by then.
    if (previewJob != nullptr)
    {
        previewPending = true;
        return;
    }

    previewPending = false;
    // The scene is prepared on the calling thread, where the options cannot change under it; only
    // the tracing goes to the worker.
    auto scene = onPrepare != nullptr ? onPrepare (pictureOptions) : nullptr;

    if (scene == nullptr)
    {
        // The old image has to go, because paint shows the message only when there is no valid
        // image.
        preview->image = {};
        preview->message = papercutMode ? "There is no papercut to frame. Show at least one sheet."
                                        : "There is nothing to put together as a box. Show at least one sheet.";
        preview->repaint();

        // A chained render that finds nothing leaves no render to wait for.
        spinner.stop();
        spinner.setVisible (false);
        return;
    }

    // Assigning to a std::thread that is still joinable ends the program, so an earlier thread is
    // joined first.
    if (previewThread.joinable())
        previewThread.join();

    previewJob = std::make_shared<Job>();
    // The lambda holds its own references to the job and the scene and a copy of the trace
    // function, and does not use the dialog. The image is written before done is set, so whoever
    // sees done as true can read the finished image.
    auto render = [job = previewJob, scene, trace = traceScene]() mutable
    {
        job->image = trace (scene);
        job->done.store (true);
    };

    try
    {
        // The thread gets a copy of render. Moving it in would leave nothing for the catch block
        // to run if the thread cannot be started.
        previewThread = std::thread (render);
    }
    catch (const std::system_error&)
    {
        // No thread to be had: render here, blocking for the render's length.
        render();
    }

    spinner.setVisible (true);
    spinner.start();
    // Polling starts even after a render done in place: done is already set then, and the next
    // tick collects the image in the usual way.
    pollTick->startTimer (pollMs);
}

void VeltraBoxPictureDialog::collectPreviewJob()
{
    // While the worker is busy this returns and the timer tries again. The image must not be read
    // before done is set.
    if (previewJob == nullptr || ! previewJob->done.load())
        return;

    pollTick->stopTimer();
    // Setting done is the last thing the worker does, so this join hardly waits.
    if (previewThread.joinable())
        previewThread.join();

    // A render that gave no valid image leaves the previous picture or message in place.
    if (previewJob->image.isValid())
    {
        preview->image = previewJob->image;
        preview->message = {};
        preview->repaint();
    }

    // Must come before the follow-up below: with a job still set, startPreviewJob would only note
    // another request and start nothing.
    previewJob.reset();

    if (previewPending && isVisible())
    {
        startPreviewJob();
        // A follow-up render has begun, so the spinner stays on. Without one, control falls
        // through and the spinner is hidden.
        if (previewJob != nullptr)
            return;
    }

    previewPending = false;
    spinner.stop();
    spinner.setVisible (false);
}

//==============================================================================
VeltraBoxPictureDialog::Preview::Preview()
{
    setOpaque (true);
}

// Scales the image to fit with its proportions kept, centred inside a border of one pixel. An area
// of 400 by 280 leaves 398 by 278; an image of 1600 by 1200 is then scaled by 278 / 1200 to 371 by
// 278 and placed at (15, 1). The image's width and height must not be 0, since both are divisors.
juce::Rectangle<int> VeltraBoxPictureDialog::Preview::fittedBounds (juce::Rectangle<int> area, int imageWidth, int imageHeight)
{
    const int availableWidth = std::max (0, area.getWidth() - 2);
    const int availableHeight = std::max (0, area.getHeight() - 2);
    const double scale = std::min (availableWidth / (double) imageWidth, availableHeight / (double) imageHeight);
    const int width = juce::roundToInt (imageWidth * scale);
    const int height = juce::roundToInt (imageHeight * scale);
    return { area.getX() + availableWidth / 2 - width / 2 + 1, area.getY() + availableHeight / 2 - height / 2 + 1,
             width, height };
}

void VeltraBoxPictureDialog::Preview::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds();
    g.fillAll (juce::Colour (0xff292929));

    // An image takes precedence over a message. With neither, as before the first render finishes,
    // only the dark background and the border show.
    if (image.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (image, fittedBounds (area, image.getWidth(), image.getHeight()).toFloat());
    }
    else if (message.isNotEmpty())
    {
        g.setColour (juce::Colour (0xffffffff));
        g.setFont (juce::Font (12.0f));
        g.drawFittedText (message, area.reduced (16).withSizeKeepingCentre (std::max (0, area.getWidth() - 32),
                                                                            std::max (0, area.getHeight() - 32)),
                          juce::Justification::centred, 3, 0.7f);
    }

    // Drawn last so that the border stays on top of the picture's edges.
    g.setColour (juce::Colour (0xff646464));
    g.drawRect (area, 1);
}
