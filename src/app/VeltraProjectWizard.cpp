/*
 * Runs the page on which a new project gets its background colour and size. The controls are built
 * once, at the first show, from the stored settings, and are kept for later openings. After that
 * controlChanged steers by component name, while setSizeMode and the size editor's onChange keep
 * the mode, the selected tile and the fields in step. Starting a project checks the size, saves
 * the choices, closes the page and then hands the request to the main component.
 */
#include "app/VeltraProjectWizard.h"

#include "app/VeltraSizeEditor.h"
#include "app/VeltraStudioAppComponent.h"
#include "layers/VeltraCanvasRule.h"
#include "widgets/base/KvColorComponent.h"
#include "widgets/base/KvImageComponent.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/colour/KvColorPickerStandAlone.h"
#include "widgets/panels/KvRoundedComponent.h"
#include "widgets/wizard/KvNewProjectImageSizeButton.h"

#include <array>

namespace
{
    const juce::Colour labelColour (250, 250, 250);
    constexpr int footerHeight = 40;
    constexpr int markerSize = 41;
    constexpr int markerPictureSize = 82;

    // A missing channel reads as 255, so with nothing stored the background is white. The limit
    // comes before the cast, which would otherwise wrap: a stored 300 gives 255 here, not 44.
    std::uint8_t colourByte (const KvPropertySet& settings, const char* key)
    {
        return (std::uint8_t) juce::jlimit (0, 255, settings.getIntValue (key, 255));
    }
}

VeltraProjectWizard::VeltraProjectWizard (VeltraStudioAppComponent& owner, KvNewProjectWizardCallback* callbackToUse)
    : KvNewProjectWizard (callbackToUse), mainComponent (owner)
{
    setName ("Veltra Create New");
    setVisible (false);
}

VeltraProjectWizard::~VeltraProjectWizard()
{
    // The children are about to go with the frame; nothing may reach them meanwhile.
    errorLabel = nullptr;
    // saveSettings tests this pointer and leaves the stored size alone when it is null.
    sizeEditor = nullptr;
    newProjectButton = nullptr;
}

//==============================================================================
std::optional<juce::Point<double>> VeltraProjectWizard::presetSizeMM (int mode) noexcept
{
    // Custom has no preset, so setSizeMode then keeps the size read from the fields.
    switch (mode)
    {
        case squareSize:    return juce::Point<double> (250.0, 250.0);
        case tallSize:      return juce::Point<double> (210.0, 297.0);
        case wideSize:      return juce::Point<double> (297.0, 210.0);
        default:            return std::nullopt;
    }
}

// The picture is drawn at 82 pixels for a marker 41 wide, which gives it enough detail for a
// display scaled to 200%. Later calls with the same digit take it from the cache while it is still
// there.
juce::Image VeltraProjectWizard::stepMarkerImage (int digit)
{
    // A key of our own in the framework's image cache, one per digit.
    const auto cacheKey = (juce::int64) (0x7e1a5e9000LL + digit);
    if (auto cached = juce::ImageCache::getFromHashCode (cacheKey); cached.isValid())
        return cached;

    juce::Image image (juce::Image::ARGB, markerPictureSize, markerPictureSize, true);
    {
        // The inner block ends the drawing context before the image is cached and returned.
        juce::Graphics g (image);
        const auto disc = juce::Rectangle<float> (2.0f, 2.0f, markerPictureSize - 4.0f, markerPictureSize - 4.0f);
        g.setColour (juce::Colour (112, 112, 112));
        g.fillEllipse (disc);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (50.0f, juce::Font::bold));
        g.drawText (juce::String (digit), disc, juce::Justification::centred, false);
    }

    juce::ImageCache::addImageToCache (image, cacheKey);
    return image;
}

//==============================================================================
juce::Label* VeltraProjectWizard::addLabel (const juce::String& name, const juce::String& text, float fontHeight,
                                            juce::Justification justification, juce::Rectangle<int> bounds,
                                            juce::Component* parent)
{
    // The label becomes a child of the given parent, or of the page when there is none. The
    // returned pointer is for later changes to the text, not for deleting it.
    auto* label = new juce::Label (name, text);
    label->setColour (juce::Label::textColourId, labelColour);
    label->setInterceptsMouseClicks (false, false);
    label->setFont (juce::Font (fontHeight));
    label->setJustificationType (justification);
    label->setBounds (bounds);
    (parent != nullptr ? parent : this)->addAndMakeVisible (label);
    return label;
}

VeltraDocument VeltraProjectWizard::storedDocument() const
{
    auto& settings = mainComponent.getSettings();

    VeltraDocument stored;
    stored.widthMM = settings.getDoubleValue (widthKey, 297.0);
    stored.heightMM = settings.getDoubleValue (heightKey, 210.0);
    // Only a stored 1 means inches. If the size is refused below, this unit goes too, because the
    // whole default document is returned.
    stored.displayUnitIsInches = settings.getIntValue (unitKey, 0) == 1;

    // A stored size the canvas rule refuses gives way to the default page, without a word.
    if (! VeltraCanvasRule::pixelSize (stored.widthMM, stored.heightMM))
        return {};

    return stored;
}

void VeltraProjectWizard::buildBlankProjectControls()
{
    auto& settings = mainComponent.getSettings();

    // The mode is limited to the four tiles, because setSizeMode compares it with their positions.
    const int storedMode = juce::jlimit ((int) squareSize, (int) customSize, settings.getIntValue (sizeModeKey, wideSize));
    // Only red, green and blue are stored; the alpha of 255 makes the background opaque.
    backgroundColour = KvColorComponent::wordFromBytes (255, colourByte (settings, redKey), colourByte (settings, greenKey),
                                                        colourByte (settings, blueKey));
    backgroundMode = NewProjectRequest::plainColourBackground;

    container = new KvRoundedComponent ("projectWizardContainer", false, false, true, true, 4.5f);
    container->setFooterHeight (footerHeight);
    container->rebuildPaths();
    // Position 0 puts the panel behind the page's other children, which are drawn on top of it.
    addAndMakeVisible (container, 0);
    container->setBounds (getLocalBounds());

    addLabel ("projectWizardMainLabel", "Welcome To Veltra Studio", 30.0f, juce::Justification::centred, { 20, 35, 440, 40 });

    separator = new KvPaintComponent ("underScoreSeperatorComponent", *this);
    container->addAndMakeVisible (separator);
    // The text gives left, top, right and bottom: a strip 10 high that stays 60 pixels from both
    // sides of its parent.
    kvSetRelativeBounds (*separator, "60, 80, parent.width - 60, top + 10");

    addLabel ("createProjectLabel", "Create a New Project", 20.0f, juce::Justification::centred, { 60, 100, 190, 23 });

    auto addMarker = [] (juce::Component& parent, int digit, juce::Rectangle<int> bounds)
    {
        auto* marker = new KvImageComponent();
        marker->setImage (stepMarkerImage (digit), juce::RectanglePlacement::stretchToFit);
        marker->setInterceptsMouseClicks (false, false);
        marker->setBounds (bounds);
        parent.addAndMakeVisible (marker);
    };

    addMarker (*this, 1, { 60, 150, markerSize, markerSize });
    addLabel ("backgroundColorLabel", "Choose a Background Color", 14.0f, juce::Justification::centredLeft, { 113, 140, 225, 23 });

    // The picker gets the address of backgroundColour, which was filled above and is what
    // saveSettings and startNewProject read.
    colourPicker = new KvColorPickerStandAlone ("backgroundColorPicker", {}, &backgroundColour, false);
    colourPicker->changeCallback = this;
    addAndMakeVisible (colourPicker);
    kvSetRelativeBounds (*colourPicker, "349, 145, left + 53, top + 53");

    addMarker (*this, 2, { 60, 250, markerSize, markerSize });
    addLabel ("projectSizeLabel", "Choose Project Size", 14.0f, juce::Justification::centredLeft, { 110, 220, 290, 23 });

    auto addTile = [this] (const char* text, const char* name, juce::Rectangle<int> bounds)
    {
        auto* tile = new KvNewProjectImageSizeButton (text, this);
        tile->setName (name);
        tile->setBounds (bounds);
        addAndMakeVisible (tile);
        return tile;
    };

    squareButton = addTile ("Square", "squareImageSizeButton", { 120, 250, 55, 55 });
    tallButton = addTile ("Tall", "tallImageSizeButton", { 185, 245, 55, 75 });
    wideButton = addTile ("Wide", "wideImageSizeButton", { 250, 250, 75, 55 });
    customButton = addTile ("Custom", "customImageSizeButton", { 337, 250, 65, 60 });

    startHolder = new KvComponent();
    // The holder itself lets clicks through to what lies below; only its children could take them.
    startHolder->setInterceptsMouseClicks (false, true);
    addAndMakeVisible (startHolder);
    addMarker (*startHolder, 3, { 5, 3, markerSize, markerSize });
    addLabel ("startNewProjectLabel", "Click the New Project button to start ...", 14.0f, juce::Justification::centredLeft,
              { 55, 10, 290, 23 }, startHolder);

    sizeEditor = new VeltraSizeEditor();
    sizeEditor->setBounds (60, 335, 360, 56);
    // The fields are filled before onChange is set, as that handler uses errorLabel, which is made
    // further down.
    sizeEditor->setDocument (storedDocument());
    addAndMakeVisible (sizeEditor);
    // Editing a field selects Custom. This does not go through setSizeMode, which would write the
    // fields again while the user is typing. The new mode is stored at the next saveSettings.
    sizeEditor->onChange = [this]
    {
        sizeMode = customSize;
        for (auto* tile : { squareButton, tallButton, wideButton, customButton })
            tile->setSelected (tile == customButton, true);
        errorLabel->setText ({}, juce::dontSendNotification);
    };
    // The button is looked up when Return is pressed, so it can be made later in this method.
    sizeEditor->onReturn = [this] { controlChanged (newProjectButton); };
    // The fields keep Escape from reaching the page, so they pass it on.
    sizeEditor->onEscape = [this] { close(); };

    errorLabel = addLabel ("projectSizeError", {}, 12.0f, juce::Justification::centredLeft, { 60, 449, 360, 27 });

    auto addButton = [this] (const char* name, const char* text, bool alternate, const char* bounds)
    {
        auto* button = new KvThreeImageButton (name, text, alternate);
        button->addListener (this);
        addAndMakeVisible (button);
        kvSetRelativeBounds (*button, bounds);
        return button;
    };

    newProjectButton = addButton ("projectWizardDoneButton", "New Project", true,
                                  "parent.width - 150, parent.height - 63, left + 90, top + 25");
    addButton ("openProjectButton", "Open Project", false, "parent.width - 253, parent.height - 63, left + 90, top + 25");
    addButton ("cancelProjectButton", "Cancel", false, "60, parent.height - 63, left + 90, top + 25");

    // Comes last because it uses the fields, the four tiles, the start holder and the error label,
    // which must all exist by now.
    setSizeMode (storedMode);
}

//==============================================================================
void VeltraProjectWizard::setSizeMode (int mode)
{
    sizeMode = mode;

    // Fields that hold no number leave the default page here, whatever the answer.
    VeltraDocument read;
    sizeEditor->readDocument (read);

    // A preset replaces the two sides but not the unit: choosing Tall while the fields show inches
    // sets 210 by 297 mm and still shows inches.
    if (const auto preset = presetSizeMM (mode))
    {
        read.widthMM = preset->x;
        read.heightMM = preset->y;
    }
    sizeEditor->setDocument (read);

    // The order here must match the mode values, since a tile is selected when its index equals
    // the mode.
    const std::array<KvNewProjectImageSizeButton*, 4> tiles { squareButton, tallButton, wideButton, customButton };
    for (int i = 0; i < (int) tiles.size(); ++i)
        tiles[(size_t) i]->setSelected (i == mode, true);

    // The row ends at 403 + 45 = 448, just above the error line at 449.
    startHolder->setBounds (54, 403, getWidth() - 54, 45);
    errorLabel->setText ({}, juce::dontSendNotification);
}

void VeltraProjectWizard::saveSettings()
{
    auto& settings = mainComponent.getSettings();
    settings.setValue (sizeModeKey, sizeMode);

    VeltraDocument read;
    // The mode and colour are saved in any case, but unreadable fields leave the last stored size
    // and unit as they were.
    if (sizeEditor != nullptr && sizeEditor->readDocument (read))
    {
        // Fifteen decimal places keep a size converted from inches intact: 8.27 inches is 210.058
        // mm and must come back as that.
        settings.setValue (widthKey, juce::String (read.widthMM, 15));
        settings.setValue (heightKey, juce::String (read.heightMM, 15));
        settings.setValue (unitKey, read.displayUnitIsInches ? 1 : 0);
    }

    const auto colour = KvColorComponent::colourFromWord (backgroundColour);
    settings.setValue (redKey, (int) colour.getRed());
    settings.setValue (greenKey, (int) colour.getGreen());
    settings.setValue (blueKey, (int) colour.getBlue());
    mainComponent.saveSettings();
}

void VeltraProjectWizard::startNewProject()
{
    VeltraDocument read;
    // Two conditions must hold: the fields can be read, and the canvas rule gives a pixel size for
    // them. If either fails, the page stays open with the message and nothing is saved.
    const auto pixels = sizeEditor->readDocument (read) ? VeltraCanvasRule::pixelSize (read.widthMM, read.heightMM)
                                                        : std::nullopt;
    if (! pixels)
    {
        errorLabel->setText (juce::CharPointer_UTF8 (refusedSizeMessage), juce::dontSendNotification);
        return;
    }

    // The request carries the size in pixels, while the document passed beside it keeps the
    // millimetres and the unit.
    NewProjectRequest request;
    request.widthPixels = pixels->x;
    request.heightPixels = pixels->y;
    request.backgroundMode = NewProjectRequest::plainColourBackground;
    request.backgroundColour = backgroundColour;

    // The choices are saved and the page has left its modal state before the main component makes
    // the project. Both arguments are locals, so closing does not affect them.
    saveSettings();
    close();
    mainComponent.createBlankProject (request, read);
}

void VeltraProjectWizard::controlChanged (juce::Component* control)
{
    if (control == nullptr)
        return;

    // These names must match the ones given in buildBlankProjectControls; renaming a control there
    // sends it to the last branch, which only saves.
    const auto name = control->getName();

    // Cancel saves nothing itself, but a tile clicked earlier has already stored its size.
    if (name == "cancelProjectButton")
        close();
    else if (name == "openProjectButton")
    {
        // The page is not closed here: the callback gets the wizard and decides what happens to
        // it.
        if (callback != nullptr)
            callback->openProjectRequested (this);
    }
    else if (name == "squareImageSizeButton")   { setSizeMode (squareSize); saveSettings(); }
    else if (name == "tallImageSizeButton")     { setSizeMode (tallSize); saveSettings(); }
    else if (name == "wideImageSizeButton")     { setSizeMode (wideSize); saveSettings(); }
    else if (name == "customImageSizeButton")   { setSizeMode (customSize); saveSettings(); }
    else if (name == "projectWizardDoneButton")
        startNewProject();
    else
        saveSettings();
}

void VeltraProjectWizard::paint (KvPaintComponent&, juce::Graphics& g)
{
    g.setOpacity (1.0f);
    g.setColour (juce::Colour::greyLevel (0.83f));
    // The width is the page's, greater than that of the separator, so the line spans the separator
    // in full.
    g.drawLine (0.0f, 0.0f, (float) getWidth(), 0.0f, 3.0f);
}

//==============================================================================
bool VeltraProjectWizard::isOpen() const
{
    // A page faded to zero alpha counts as closed even while it is still visible to JUCE.
    return isVisible() && getAlpha() > 0.0f;
}

void VeltraProjectWizard::show()
{
    // Controls built earlier are reused, so reopening shows the choices as they were left.
    if (! isBuilt())
        buildBlankProjectControls();

    errorLabel->setText ({}, juce::dontSendNotification);
    setVisible (true);
    toFront (false);
    mainComponent.enterModalComponent (this, false);
    // A JUCE component must be showing before it can take the keyboard focus, so this comes last.
    sizeEditor->focusWidth();
}

void VeltraProjectWizard::close()
{
    // Cancel, Escape and a successful start all end here; this test makes a repeated call do
    // nothing, so the callback hears of each closing once.
    if (! isOpen())
        return;

    // The modal state and the visibility are cleared before the callback runs, so isOpen is
    // already false when it is told.
    mainComponent.exitModalComponent (this);
    setVisible (false);
    if (callback != nullptr)
        callback->wizardClosed (this);
}

void VeltraProjectWizard::resized()
{
    // A resize can come before the first show, when there is no panel yet.
    if (container != nullptr)
        container->setBounds (getLocalBounds());
}

bool VeltraProjectWizard::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        close();
        return true;
    }

    if (key == juce::KeyPress::returnKey)
    {
        // Before the controls exist there is no button to act for, yet Return is still taken and
        // goes no further.
        if (isBuilt())
            controlChanged (newProjectButton);
        return true;
    }

    return false;
}

// The wizard holds the window while it shows: a file dropped on it is the window's.
void VeltraProjectWizard::filesDropped (const juce::StringArray& files, int, int)
{
    mainComponent.openDroppedFiles (files);
}

bool VeltraProjectWizard::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Any drag with at least one file is accepted, whatever its type; the choice is made after the
    // drop.
    return ! files.isEmpty();
}
