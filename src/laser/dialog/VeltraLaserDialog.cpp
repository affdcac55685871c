/*
 * Runs the laser dialog: it edits one sheet's cut and engrave settings at a time, keeps the device
 * and bed fields and draws the sheet centered on the bed. The fields are the working copy of the
 * selected sheet; commitSheetControls writes them back before switchToSheet loads another.
 * updatingControls marks changes made by the code, so that handlers can tell them from user input.
 * Bed and device changes go through updateDeviceControls, which refits the shared scale when the
 * bed differs from the last fitted one. Outlines are asked of a worker, and the preview is drawn
 * dimmed while it is marked as updating.
 */
#include "laser/dialog/VeltraLaserDialog.h"

#include "design/VeltraDesignItemGeometry.h"
#include "design/VeltraSheetSurface.h"
#include "export/VeltraSheetLayerList.h"
#include "laser/VeltraLaserJob.h"
#include "widgets/buttons/KvCheckbox.h"
#include "widgets/buttons/KvCheckboxImageButton.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/scroller/KvScroller.h"
#include "widgets/text/VeltraTextEditor.h"

#include <algorithm>

namespace
{
// The restriction works on single characters, so a text such as 1.2.3 can still be typed; the
// texts need a number check before use.
const juce::String digits ("0123456789");
const juce::String decimals ("0123456789.");
constexpr int fieldLength = 10;
const juce::Colour placeholderGrey (0xff808080);
constexpr int minimumOriginWidth = 80;

using Connection = VeltraLaserSetup::LaserDevice::Connection;
using Profile = VeltraLaserSetup::LaserDevice::Profile;
}

//==============================================================================
VeltraLaserDialog::VeltraLaserDialog (std::vector<VeltraLaserSheetSource> sheetList, const juce::String& setupText,
                                      const juce::String& deviceText, SaveCallback save, CloseCallback close,
                                      const juce::String& defaultsText, DefaultsCallback defaultsChanged)
    : KvRoundedComponent ("Veltra Laser", false, false, true, true, 4.5f),
      sheets (std::move (sheetList)), onSave (std::move (save)), onClose (std::move (close)),
      onDefaults (std::move (defaultsChanged))
{
    setFooterHeight (62);
    setWantsKeyboardFocus (true);

    // 1-2: the body, the sheet list and the settings of every sheet.
    scrollerLook = std::make_unique<KvScrollerLookAndFeel>();
    body = std::make_unique<juce::Component>();
    laserDefaults = std::make_unique<VeltraLaserSetup::Defaults> (defaultsText, [this] (const juce::String& text)
    {
        if (onDefaults)
            onDefaults (text);
    });
    // The remembered values have to exist first, because openSheets fills the records from them.
    sheetSettings = laserDefaults->openSheets (sheets, setupText);

    // 3: title, status line, viewport, preview.
    title = &addCaption (*this, "Laser Cut & Engrave");
    title->setComponentID ("laserTitle");
    title->setFont (juce::Font (23.0f));
    status = &addCaption (*this, {});
    status->setComponentID ("laserStatus");
    viewport = own (new juce::Viewport ("laserBodyViewport"));
    viewport->setComponentID ("laserBodyViewport");
    // The false leaves the body owned by its unique_ptr, which is why the destructor takes it out
    // of the viewport.
    viewport->setViewedComponent (body.get(), false);
    viewport->setScrollBarsShown (true, false);
    viewport->setScrollBarThickness (10);
    viewport->setLookAndFeel (scrollerLook.get());
    addAndMakeVisible (viewport);
    preview = own (new Preview());
    body->addAndMakeVisible (preview);

    // 4: captions and combos.
    layersCaption = &addCaption (*body, "Layers");
    operationCaption = &addCaption (*body, "Operation");
    speedCaption = &addCaption (*body, "Speed (mm/min)");
    powerCaption = &addCaption (*body, "Power (%)");
    passesCaption = &addCaption (*body, "Passes");
    engravingCaption = &addCaption (*body, "Engraving settings");
    engraveSpeedCaption = &addCaption (*body, "Speed (mm/min)");
    engravePowerCaption = &addCaption (*body, "Power (%)");
    engravePassesCaption = &addCaption (*body, "Passes");
    intervalCaption = &addCaption (*body, "Fill interval (mm)");
    description = &addCaption (*body, "Engraving first; cut outline last. One sheet per job.");
    deviceCaption = &addCaption (*body, "Device profile");
    connectionCaption = &addCaption (*body, "Connection");
    addressCaption = &addCaption (*body, "Serial port");
    foundCaption = &addCaption (*body, "Found devices");
    deviceStatus = &addCaption (*body, "Find a USB or Wi-Fi device, or enter its address and use Check Device.");
    deviceStatus->setComponentID ("laserDeviceStatus");
    deviceStatus->setMinimumHorizontalScale (1.0f);
    bedWidthCaption = &addCaption (*body, "Bed width (mm)");
    bedHeightCaption = &addCaption (*body, "Bed height (mm)");
    scaleCaption = &addCaption (*body, "Scale (%)");
    originCaption = &addCaption (*body, "Origin");
    outputCaption = &addCaption (*body, "Sheet preview");
    legend = &addCaption (*body, "Centered on bed. Cyan: cut. Orange: engrave.");
    legend->setComponentID ("laserLegend");

    const auto addCombo = [this] (const juce::String& id) -> KvComboBox&
    {
        auto* combo = own (new KvComboBox (id, 380, 0));
        combo->setComponentID (id);
        body->addAndMakeVisible (combo);
        return *combo;
    };
    // Item ids are the enum values themselves, so showSheetSettings can select by them. A ComboBox
    // keeps 0 for no selection, so none of these values may be 0.
    mode = &addCombo ("laserMode");
    mode->addItem ("Cut", LaserOperationSettings::cut);
    mode->addItem ("Engrave", LaserOperationSettings::fillEngrave);
    device = &addCombo ("laserDevice");
    device->addItem ("Creality Falcon A1C", Profile::falconA1C);
    device->addItem ("Generic GRBL", Profile::genericGrbl);
    connection = &addCombo ("laserConnection");
    connection->addItem ("USB / Serial", Connection::usbSerial);
    connection->addItem ("Network / TCP", Connection::networkTcp);
    connection->addItem ("Falcon HTTP / Wi-Fi", Connection::falconHttp);
    origin = &addCombo ("laserOrigin");
    origin->addItem ("Top left", originTopLeft);
    origin->addItem ("Bottom left", originBottomLeft);
    origin->setTooltip ("The bed corner the machine counts Y from: bottom left for most GRBL machines, whose Y "
                        "grows away from you; top left for the Falcon A1C. Wrong, the job comes out mirrored.");
    foundDevices = own (new DeviceList());
    body->addAndMakeVisible (foundDevices);
    foundDevices->setEnabled (false);

    // 5: fields, checkbox, sheet list, buttons.
    speed = &addField ("laserSpeed", decimals, fieldLength);
    power = &addField ("laserPower", decimals, fieldLength);
    passes = &addField ("laserPasses", digits, fieldLength);
    engraveSpeed = &addField ("laserEngraveSpeed", decimals, fieldLength);
    engravePower = &addField ("laserEngravePower", decimals, fieldLength);
    engravePasses = &addField ("laserEngravePasses", digits, fieldLength);
    interval = &addField ("laserInterval", decimals, fieldLength);
    endpoint = &addField ("laserEndpoint", {}, 0);
    bedWidth = &addField ("laserBedWidth", decimals, fieldLength);
    bedHeight = &addField ("laserBedHeight", decimals, fieldLength);
    scale = &addField ("laserScalePercent", decimals, fieldLength);
    for (auto* field : { speed, power, engraveSpeed, engravePower })
        field->setTextToShowWhenEmpty ("Not set", placeholderGrey);

    engrave = own (new KvCheckbox ("laserEngrave", "Engrave", this));
    engrave->setComponentID ("laserEngrave");
    engrave->getImageButton()->setTooltip ("Engrave before cutting the outline: the artwork's gray 128 regions when present, "
                         "otherwise all artwork shapes.");
    body->addAndMakeVisible (engrave);
    scale->setTooltip ("Shared percentage of the original size for all sheets. Initially reduced so every sheet "
                       "fits the bed; lower it to leave more margin.");
    scale->setFont (juce::Font (12.0f));
    scale->setIndents (2, 4);

    layerList = own (new VeltraSheetLayerList ("laserLayers", "laserLayerRow", "laserLayerMaterial", false));
    layerList->setComponentID ("laserLayers");
    body->addAndMakeVisible (layerList);

    findDevices = &addButton (*body, "laserFindDevices", "Find Devices", false);
    checkDevice = &addButton (*body, "laserConnect", "Check Device", false);
    cancel = &addButton (*this, "laserCancel", "Close", false);
    frame = &addButton (*this, "laserFrame", "Frame", false);
    autoFocus = &addButton (*this, "laserAutoFocus", "AutoFocus", false);
    start = &addButton (*this, "laserStart", "Start Sheet", true);
    start->setEnabled (false);

    // 6: the overlay, hidden until an action runs.
    overlay = own (new ProcessOverlay (*this));
    addChildComponent (overlay);

    // 7: the stored device.
    {
        const juce::ScopedValueSetter<bool> guard (updatingControls, true);
        const auto profile = VeltraLaserSetup::parseLaserDevice (deviceText);
        // An unknown stored profile id falls back to the generic device, the same rule
        // isGenericProfile and writeLaserDevice follow.
        device->setSelectedId (profile.profile == Profile::falconA1C ? Profile::falconA1C : Profile::genericGrbl,
                               juce::dontSendNotification);
        connection->setSelectedId (profile.connection, juce::dontSendNotification);
        endpoint->setText (profile.endpoint, false);
        bedWidth->setText (profile.width, false);
        bedHeight->setText (profile.height, false);
        // The InUse texts hold the bed last applied. applyTypedBedSize compares the fields with
        // them, so equal texts at the start mean no edit is waiting.
        bedWidthInUse = profile.width;
        bedHeightInUse = profile.height;
        // This has to follow the combos and the address above, because originKey reads all three.
        // An origin the user did not choose stays out of the map and is decided anew.
        if (profile.originChosen)
            chosenOrigins[originKey()] = profile.origin;
    }
    updateDeviceControls();
    // Decided after updateDeviceControls, which may have replaced a network connection by USB; the
    // usual origin depends on the connection that is really selected.
    applyDeviceOrigin (nullptr);

    // 8: the workers.
    const auto notify = [this] { triggerAsyncUpdate(); };
    // notify just posts an update to the message thread, so a worker can call it from its own
    // thread without touching a component there.
    previewWorker = std::make_unique<Worker> (notify);
    discoveryWorker = std::make_unique<DiscoveryWorker> (notify);
    frameWorker = std::make_unique<FrameWorker> (notify);

    // 9: one row per sheet; the first visible sheet starts selected.
    int initial = sheets.empty() ? -1 : 0;
    // When no sheet is visible the first one stays selected, and an empty list keeps -1, which
    // stands for no selection.
    for (size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i].visible)
        {
            initial = (int) i;
            break;
        }

    std::vector<VeltraSheetLayerList::Row> rows;
    for (auto& sheet : sheets)
    {
        VeltraSheetLayerList::Row row;
        row.name = sheet.name;
        row.fill = juce::FillType (juce::Colour (0xff555555));
        // Scales the design into a 1 x 1 square: a 200 x 100 mm design gets the factors 0.005 and
        // 0.01. A design without a size keeps the grey fill, which also avoids dividing by zero.
        if (sheet.design.widthMM > 0.0 && sheet.design.heightMM > 0.0)
            row.fill = renderSheetSurface (sheet.design,
                                           juce::AffineTransform::scale ((float) (1.0 / sheet.design.widthMM),
                                                                         (float) (1.0 / sheet.design.heightMM)));
        rows.push_back (std::move (row));
    }
    layerList->setSheets (rows);
    layerList->canSelectRow = [this] { return rowSelectionAllowed(); };
    layerList->onSelectionChanged = [this] (int row) { onRowSelected (row); };

    // 10: show the initial sheet.
    switchToSheet (initial);
    // The first text is kept as it came in, the second is the records written out again after the
    // bed fit and the first switchToSheet. The two can therefore differ although the user has
    // changed nothing.
    handedSetupText = setupText;
    openedSetupText = VeltraLaserSetup::writeLaserSetup (sheetSettings);

    // 11
    for (auto* combo : { (juce::ComboBox*) mode, (juce::ComboBox*) device, (juce::ComboBox*) connection,
                         (juce::ComboBox*) foundDevices, (juce::ComboBox*) origin })
        combo->addListener (this);
    // Listeners are attached last, after the fields and combos have been filled, so that the
    // stored values do not arrive at the handlers as user input.
    for (auto* field : { speed, power, passes, engraveSpeed, engravePower, engravePasses, interval, endpoint,
                         bedWidth, bedHeight, scale })
        field->addListener (this);
    setSize (1000, 900);
}

VeltraLaserDialog::~VeltraLaserDialog()
{
    setLaserJobActivity (false);
    // Workers first: a running action stops its device before its thread ends.
    frameWorker.reset();
    discoveryWorker.reset();
    previewWorker.reset();
    // Cancelled once the workers are gone, since until its thread ends a worker could still post
    // another update.
    cancelPendingUpdate();
    // The look and feel and the body are members of the dialog; the viewport has to let go of both
    // before they are destroyed.
    viewport->setLookAndFeel (nullptr);
    viewport->setViewedComponent (nullptr, false);
}

//==============================================================================
juce::Label& VeltraLaserDialog::addCaption (juce::Component& parent, const juce::String& text)
{
    auto* label = own (new juce::Label ({}, text));
    label->setFont (juce::Font (12.0f));
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setBorderSize ({});
    parent.addAndMakeVisible (label);
    return *label;
}

// A maxLength of 0 sets no input restriction and leaves allowed unused, as the endpoint needs,
// which takes device paths as well as host:port. Unlike addButton this adds no listener; the
// constructor does so once the fields are filled.
VeltraTextEditor& VeltraLaserDialog::addField (const juce::String& id, const juce::String& allowed, int maxLength)
{
    auto* field = own (new VeltraTextEditor (id));
    field->setComponentID (id);
    field->setMultiLine (false);
    field->setSelectAllWhenFocused (true);
    if (maxLength > 0)
        field->setInputRestrictions (maxLength, allowed);
    body->addAndMakeVisible (field);
    return *field;
}

KvThreeImageButton& VeltraLaserDialog::addButton (juce::Component& parent, const juce::String& id,
                                                  const juce::String& text, bool alternate)
{
    auto* button = own (new KvThreeImageButton (id, text, alternate));
    button->setComponentID (id);
    button->addListener (this);
    parent.addAndMakeVisible (button);
    return *button;
}

// Zero alpha counts as hidden, too. Parents are not asked, so the answer also holds before the
// dialog is on screen, when isShowing would still be false.
bool VeltraLaserDialog::isShown (const juce::Component& component) const
{
    return component.isVisible() && component.getAlpha() > 0.0f;
}

// Shows bedOrigin without a notification, so that an origin decided by the code is not taken for a
// choice of the user.
void VeltraLaserDialog::showOrigin()
{
    origin->setSelectedId (bedOrigin == VeltraLaserFrame::BedOrigin::bottomLeft ? originBottomLeft : originTopLeft,
                           juce::dontSendNotification);
}

// Profile 2 on connection 1 with the address "/dev/ttyUSB0" gives "2:1:/dev/ttyUSB0". A change to
// any of the three parts makes another key, so an origin chosen for one device does not carry over
// to the next.
juce::String VeltraLaserDialog::originKey() const
{
    return juce::String (device->getSelectedId()) + ":" + juce::String (connectionId()) + ":" + endpoint->getText().trim();
}

// Looks up the user's choice under the current key and hands it to decideOrigin together with
// found, which may be null when no device was found or checked. The result goes into bedOrigin,
// the value writeLaserDevice stores. After a change of profile, connection or address the key is
// another one, so the origin has to be decided again.
void VeltraLaserDialog::applyDeviceOrigin (const VeltraLaserDiscovery::Device* found)
{
    const auto chosen = chosenOrigins.find (originKey());
    bedOrigin = VeltraLaserSetup::decideOrigin (chosen != chosenOrigins.end() ? std::optional (chosen->second)
                                                                               : std::nullopt,
                                                found, connectionId());
    showOrigin();
}

int VeltraLaserDialog::connectionId() const
{
    return connection->getSelectedId();
}

// No selection (id 0) counts as generic as well, which leaves the bed fields open for typing.
bool VeltraLaserDialog::isGenericProfile() const
{
    return device->getSelectedId() != Profile::falconA1C;
}

//==============================================================================
void VeltraLaserDialog::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
    {
        // The size is capped at 1000 x 900 and centred: a parent of 1200 x 800 gives 1000 x 800 at
        // x 100, y 0.
        const int w = std::min (parent->getWidth(), 1000);
        const int h = std::min (parent->getHeight(), 900);
        setBounds ((parent->getWidth() - w) / 2, (parent->getHeight() - h) / 2, w, h);
    }
}

// Places the title, status, viewport and buttons in dialog coordinates, then the scrolled content
// in those of the body. From a width of 730 the sheet part stands beside the device part, below
// that it follows under the preview. showSheetSettings calls this again, because positions also
// depend on which controls are visible.
void VeltraLaserDialog::resized()
{
    KvRoundedComponent::resized();
    const int W = getWidth(), H = getHeight();
    overlay->setBounds (0, 0, W, H);

    // Wc, like B further down, has a lower limit, so that a very small dialog does not produce
    // negative widths.
    const int Wc = W >= 257 ? W : 256;
    title->setBounds (48, 42, Wc - 96, 32);
    status->setBounds (48, H - 132, Wc - 96, 46);
    // At least 30 pixels of height remain. At H 900 the viewport is 678 high and ends at 762, just
    // above the status line at 768.
    viewport->setBounds (48, 84, Wc - 96, std::max (H, 252) - 222);

    const int rowY = H - 78;
    frame->setBounds (48, rowY, 112, 28);
    autoFocus->setBounds (172, rowY, 112, 28);
    // Start moves into the place of AutoFocus when that button is hidden, which leaves no gap in
    // the row.
    start->setBounds (isShown (*autoFocus) ? 296 : 172, rowY, 112, 28);
    cancel->setBounds (W - 160, rowY, 112, 28);

    // B is 14 less than the viewport's width, which leaves room for the 10-pixel scroll bar. At W
    // 1000 it is 890, and each column gets 435.
    const int B = Wc - 110 >= 161 ? Wc - 110 : 160;
    const int half = (B - 20) / 2;
    const bool wide = W >= 730;
    const int C = wide ? half : B;
    // The address and its two buttons do not fit on one line in a column this narrow, so the
    // buttons drop by 38 and D shifts the rows below them. This can happen with two columns too: W
    // 800 gives a column of 335.
    const bool compact = C < 394;
    const int D = compact ? 38 : 0;

    // Device part
    const int P = (B - 12) / 2;
    deviceCaption->setBounds (0, 0, P, 20);
    device->setBounds (0, 22, P, 28);
    connectionCaption->setBounds (P + 12, 0, P, 20);
    connection->setBounds (P + 12, 22, P, 28);
    addressCaption->setBounds (0, 58, C, 20);
    endpoint->setBounds (0, 80, compact ? C : C - 244, 28);
    findDevices->setBounds (compact ? 0 : C - 232, 80 + D, 114, 28);
    checkDevice->setBounds (compact ? 126 : C - 108, 80 + D, 108, 28);
    foundCaption->setBounds (0, 118 + D, C, 20);
    foundDevices->setBounds (0, 140 + D, C, 28);
    deviceStatus->setBounds (0, 174 + D, C, 52);

    // Bed and scale
    const int Bw = std::min (100, (C - 140) / 2);
    bedWidthCaption->setBounds (0, 234 + D, Bw, 20);
    bedWidth->setBounds (0, 256 + D, Bw, 28);
    bedHeightCaption->setBounds (Bw + 12, 234 + D, Bw, 20);
    bedHeight->setBounds (Bw + 12, 256 + D, Bw, 28);
    scaleCaption->setBounds (2 * Bw + 24, 234 + D, 72, 20);
    scale->setBounds (2 * Bw + 24, 256 + D, 37, 28);
    // The origin goes where the row has room for it.
    const int originX = 2 * Bw + 108;
    // A column of 435 starts the origin at 308 and leaves it 127 pixels. A column of 335 leaves
    // 33, which is under minimumOriginWidth, so combo and caption are hidden. The width may even
    // be negative here, hence the max with 0 below.
    const int originWidth = std::min (130, C - originX);
    originCaption->setBounds (originX, 234 + D, std::max (0, originWidth), 20);
    origin->setBounds (originX, 256 + D, std::max (0, originWidth), 28);
    originCaption->setVisible (originWidth >= minimumOriginWidth);
    origin->setVisible (originWidth >= minimumOriginWidth);

    // Preview
    const int VH = viewport->getHeight();
    outputCaption->setBounds (0, 300 + D, C, 20);
    // The preview takes the height the viewport has left, at least 180: a viewport of 678 gives
    // 292. The outer min wins, so the height stays within 340 and the column width even where that
    // is less than 180.
    const int K = std::min ({ 340, C, std::max (180, compact ? VH - 424 : VH - 386) });
    preview->setBounds (0, 326 + D, C, K);
    legend->setBounds (0, K + D + 330, C, 48);

    // Sheet part
    const int T = wide ? 58 : K + D + 400;
    // In two columns T lines the sheet part up with the address caption at 58. In one column it
    // starts 22 below the legend, which ends at K + D + 378.
    const int X = wide ? half + 20 : 0;
    const int R = B - X;
    layersCaption->setBounds (X, T, R, 20);
    layerList->setBounds (X, T + 22, R, 336);
    const int y0 = T + 370;
    operationCaption->setBounds (X, y0, 72, 28);
    mode->setBounds (X + 78, y0, R - 190, 28);
    engrave->setBounds (B - 100, y0, 100, 28);

    const int third = (R - 24) / 3;
    const auto threeColumns = [&] (juce::Component& a, juce::Component& b, juce::Component& c, int y, int h)
    {
        a.setBounds (X, y, third, h);
        b.setBounds (X + third + 12, y, third, h);
        // The last column takes what the integer division leaves over: with R 335 the columns are
        // 103, 103 and 105 wide, so the row ends flush.
        c.setBounds (X + 2 * third + 24, y, R - 2 * third - 24, h);
    };
    threeColumns (*speedCaption, *powerCaption, *passesCaption, T + 404, 20);
    threeColumns (*speed, *power, *passes, T + 424, 28);
    engravingCaption->setBounds (X, T + 460, R, 20);
    threeColumns (*engraveSpeedCaption, *engravePowerCaption, *engravePassesCaption, T + 480, 20);
    threeColumns (*engraveSpeed, *engravePower, *engravePasses, T + 500, 28);

    // With both operations on, the engraving fields fill the rows down to y0 + 158, so the
    // interval goes below them at y0 + 168; otherwise it moves up to y0 + 92. The size test comes
    // first because it guards the two index accesses.
    const bool both = selectedSheet >= 0 && sheetSettings[(size_t) selectedSheet].operations.size() > 1
                      && sheetSettings[(size_t) selectedSheet].operations[0].enabled
                      && sheetSettings[(size_t) selectedSheet].operations[1].enabled;
    const int intervalY = both ? y0 + 168 : y0 + 92;
    intervalCaption->setBounds (X, intervalY, 114, 28);
    interval->setBounds (X + 120, intervalY, 84, 28);
    // The description follows the lowest control in use: the lower interval row, the upper one, or
    // the main fields when no interval is shown.
    const int G = both ? 204 : (isShown (*interval) ? 128 : 90);
    description->setBounds (X, y0 + G, R, 32);

    // The body must reach below both the legend and the description, or the viewport could not
    // scroll to the end of the longer column.
    body->setSize (B, std::max (K + D + 386, y0 + G + 32));
}

//==============================================================================
void VeltraLaserDialog::selectRow (int row)
{
    // A row out of range clears the selection, so switchToSheet can pass its -1 straight on.
    if (row >= 0 && row < layerList->getNumRows())
    {
        layerList->listBox.selectRow (row, false, true);
        layerList->listBox.scrollToEnsureRowIsOnscreen (row);
    }
    else
    {
        layerList->listBox.deselectAllRows();
    }
}

// The list gets this as canSelectRow, and onRowSelected tests the same two flags again; a change
// to one condition belongs in the other as well.
bool VeltraLaserDialog::rowSelectionAllowed() const
{
    return ! jobRunning && ! stopUnconfirmed;
}

void VeltraLaserDialog::onRowSelected (int row)
{
    if (! updatingControls && ! jobRunning && ! stopUnconfirmed)
    {
        // A bed size still waiting to be applied can change the shared scale, so it is settled
        // before the old sheet is committed and the new one shown.
        applyTypedBedSize (true);
        switchToSheet (row);
    }
}

// The order matters: commitSheetControls writes the fields to the record selectedSheet points at,
// so it must run before the index changes, or the old sheet's texts would land in the new sheet's
// record. The guard keeps onRowSelected from starting a second switch when selectRow moves the
// list's selection.
void VeltraLaserDialog::switchToSheet (int row)
{
    const juce::ScopedValueSetter<bool> guard (updatingControls, true);
    commitSheetControls();
    selectedSheet = row >= 0 && row < (int) sheets.size() ? row : -1;
    selectRow (selectedSheet);
    showSheetSettings();
    requestSheetPreview();
}

// Loads the selected record into the controls, or clears and disables the main ones when there is
// no sheet. Texts still in the fields are overwritten, so edits have to be committed first.
void VeltraLaserDialog::showSheetSettings()
{
    const juce::ScopedValueSetter<bool> guard (updatingControls, true);
    const bool selected = selectedSheet >= 0 && selectedSheet < (int) sheetSettings.size();
    LaserSheetSettings* settings = selected ? &sheetSettings[(size_t) selectedSheet] : nullptr;
    // The indexing below relies on this form: operations[0] is the cut and operations[1] the
    // engraving, whichever of them is enabled.
    if (settings != nullptr)
        VeltraLaserSetup::normalizeSheetSettings (*settings);

    // The upper row of fields serves the leading operation, the cut if it is enabled and otherwise
    // the engraving. The second row is for engraving that accompanies a cut.
    const bool cutMode = settings != nullptr && settings->operations[0].enabled;
    LaserOperationSettings* primary = settings == nullptr ? nullptr
                                      : &settings->operations[cutMode ? 0 : 1];
    if (settings != nullptr)
        mode->setSelectedId (cutMode ? LaserOperationSettings::cut : LaserOperationSettings::fillEngrave,
                             juce::dontSendNotification);
    else
        mode->setSelectedId (0, juce::dontSendNotification);
    mode->setEnabled (selected);

    engrave->setChecked (settings != nullptr && settings->engraveWithCut);
    engrave->setVisible (cutMode);
    engrave->setEnabled (cutMode);

    scale->setText (settings != nullptr ? settings->scalePercent : juce::String ("100"), false);
    scale->setEnabled (selected);

    speed->setText (primary != nullptr ? primary->speed : juce::String(), false);
    power->setText (primary != nullptr ? primary->power : juce::String(), false);
    passes->setText (primary != nullptr ? primary->passes : juce::String(), false);
    for (auto* field : { speed, power, passes })
        field->setEnabled (primary != nullptr);

    interval->setText (settings != nullptr ? settings->operations[1].interval : juce::String ("0.1"), false);
    // The interval belongs to engraving, so a plain cut hides it. Without a sheet cutMode is false
    // too, and ! cutMode alone would show the field, hence the test of selected.
    interval->setVisible (selected && (! cutMode || settings->engraveWithCut));
    intervalCaption->setVisible (isShown (*interval));
    interval->setEnabled (isShown (*interval));

    const bool engravesWithCut = cutMode && settings->engraveWithCut;
    for (auto* component : std::initializer_list<juce::Component*> { engravingCaption, engraveSpeedCaption,
                                                                      engravePowerCaption, engravePassesCaption,
                                                                      engraveSpeed, engravePower, engravePasses })
        component->setVisible (engravesWithCut);
    // These are filled even while hidden. commitSheetControls reads them when both operations are
    // enabled, so in engrave mode they cannot overwrite what was typed in the upper row.
    engraveSpeed->setText (settings != nullptr ? settings->operations[1].speed : juce::String(), false);
    engravePower->setText (settings != nullptr ? settings->operations[1].power : juce::String(), false);
    engravePasses->setText (settings != nullptr ? settings->operations[1].passes : juce::String(), false);

    if (engravesWithCut)
        description->setText ("Engrave first; cut inside edges, then the outside perimeter.", juce::dontSendNotification);
    else if (cutMode)
        description->setText ("Cut all inside edges, then the outside perimeter.", juce::dontSendNotification);
    else if (selected && ! sheets[(size_t) selectedSheet].sheet.materialEngrave.isEmpty())
        description->setText ("Engrave the sheet's gray marked regions.", juce::dontSendNotification);
    else
        description->setText ("Engrave all artwork on the selected sheet.", juce::dontSendNotification);

    layerList->repaint();
    updatePreview();
    // Runs after the visibility changes above, because the layout reads them to place the interval
    // and the description.
    resized();
    updateStatus();
}

// Copies the field texts into the selected record as typed, including texts that are no valid
// number. Without a selection it returns at once, so switchToSheet can call it whatever was shown
// before.
void VeltraLaserDialog::commitSheetControls()
{
    if (selectedSheet < 0 || selectedSheet >= (int) sheetSettings.size())
        return;
    auto& settings = sheetSettings[(size_t) selectedSheet];
    VeltraLaserSetup::normalizeSheetSettings (settings);

    // All sheets share one scale, though each record holds its own copy, so a changed text goes to
    // every record and not just to the selected one.
    if (scale->getText() != settings.scalePercent)
    {
        for (auto& each : sheetSettings)
            each.scalePercent = scale->getText();
        updatePreview();
    }

    auto& primary = settings.operations[settings.operations[0].enabled ? 0 : 1];
    // Compared before the assignments below; afterwards the texts would be equal and
    // rememberLayerDefaults would never be told of a change.
    const bool changed = speed->getText() != primary.speed || power->getText() != primary.power;
    primary.speed = speed->getText();
    primary.power = power->getText();
    primary.passes = passes->getText();
    laserDefaults->rememberLayerDefaults (settings, primary.speed, primary.power, false, changed);

    // The interval is kept with the engraving even when the cut leads. showSheetSettings loads the
    // field from the same place while it is hidden, so writing it back then loses nothing.
    settings.operations[1].interval = interval->getText();

    // With engraving alone the upper row has already been stored in operations[1], and the hidden
    // second row must not replace it.
    if (settings.operations[0].enabled && settings.operations[1].enabled)
    {
        auto& engraving = settings.operations[1];
        const bool engravingChanged = engraveSpeed->getText() != engraving.speed
                                      || engravePower->getText() != engraving.power;
        engraving.speed = engraveSpeed->getText();
        engraving.power = engravePower->getText();
        engraving.passes = engravePasses->getText();
        laserDefaults->rememberLayerDefaults (settings, engraving.speed, engraving.power, true, engravingChanged);
    }
}

// Brings everything that depends on profile, connection and bed into line, then refreshes the
// preview and the buttons. It works from the applied bed texts, so a size that is still being
// typed takes effect through applyTypedBedSize. Repeated calls with the same bed leave the scales
// alone.
void VeltraLaserDialog::updateDeviceControls()
{
    const juce::ScopedValueSetter<bool> guard (updatingControls, true);
    const bool generic = isGenericProfile();
    if (! generic)
    {
        bedWidth->setText ("150", false);
        bedHeight->setText ("150", false);
        // Set together with the fields; otherwise applyTypedBedSize would take the fixed size for
        // an edit by the user.
        bedWidthInUse = bedHeightInUse = "150";
    }
    bedWidth->setEnabled (generic);
    bedHeight->setEnabled (generic);

    connection->setItemEnabled (Connection::networkTcp, generic);
    connection->setItemEnabled (Connection::falconHttp, true);
    // Disabling an item does not deselect it, so the connection is changed here, before the switch
    // below picks the caption and the hint for it.
    if (! generic && connectionId() == Connection::networkTcp)
        connection->setSelectedId (Connection::usbSerial, juce::dontSendNotification);

    switch (connectionId())
    {
        case Connection::networkTcp:
            addressCaption->setText ("Host:port", juce::dontSendNotification);
            endpoint->setTextToShowWhenEmpty ("192.168.1.20:port", placeholderGrey);
            break;
        case Connection::falconHttp:
            addressCaption->setText ("Falcon address", juce::dontSendNotification);
            endpoint->setTextToShowWhenEmpty ("192.168.1.20:8080", placeholderGrey);
            break;
        default:
            addressCaption->setText ("Serial port", juce::dontSendNotification);
            endpoint->setTextToShowWhenEmpty ("Choose a found port or enter its path", placeholderGrey);
            break;
    }

    checkDevice->setEnabled (connectionId() != Connection::networkTcp && ! discovering
                             && endpoint->getText().trim().isNotEmpty());

    // A text that is empty or out of range gives 150, so the preview and the comparison below have
    // a usable length even in the middle of typing.
    const double bedW = VeltraLaserSetup::bedLength (bedWidthInUse);
    const double bedH = VeltraLaserSetup::bedLength (bedHeightInUse);
    preview->bedSizeMM = { bedW, bedH };

    // Lengths are compared, not texts, so 150 and 150.0 count as the same bed. A fit replaces the
    // scale of all sheets; without this test each call would discard a percentage the user has
    // typed.
    if (! (scalesFitted && bedW == fittedBedWidth && bedH == fittedBedHeight))
    {
        VeltraLaserSetup::fitSharedScale (sheetSettings, sheets, bedWidthInUse, bedHeightInUse);
        scalesFitted = true;
        fittedBedWidth = bedW;
        fittedBedHeight = bedH;
        // The field has to follow the fit, or the next commitSheetControls would see a difference
        // and write the old percentage back to all sheets.
        if (selectedSheet >= 0 && selectedSheet < (int) sheetSettings.size())
            scale->setText (sheetSettings[(size_t) selectedSheet].scalePercent, false);
    }
    updatePreview();
    updateActionButtons();
}

// Makes the typed bed the one in use. With finishEdit false the scales saved in beforeBedEdit are
// kept for the next call: if 30 is applied during a pause on the way to 300, the fit for 300
// starts from the scales before the edit, not from those made for 30. With finishEdit true the
// saved state is dropped.
void VeltraLaserDialog::applyTypedBedSize (bool finishEdit)
{
    bedPause.cancel();
    const bool typed = bedWidth->getText() != bedWidthInUse || bedHeight->getText() != bedHeightInUse;
    // An edit still open goes on even if the fields match the applied bed, because its saved
    // scales have to be put back and, at the end, released.
    if (! typed && ! beforeBedEdit)
        return;

    if (beforeBedEdit)
    {
        // As if only this value had been typed: a value applied on a pause is undone first.
        const juce::ScopedValueSetter<bool> guard (updatingControls, true);
        for (size_t i = 0; i < sheetSettings.size() && i < beforeBedEdit->scales.size(); ++i)
            sheetSettings[i].scalePercent = beforeBedEdit->scales[i];
        // The marks of the last fit go back together with the scales. Returning to the old bed
        // then keeps the old scales, and another bed is fitted afresh. Left at the bed applied on
        // a pause, they would make a finish with that same bed skip the fit and keep scales that
        // belong to the old one.
        scalesFitted = beforeBedEdit->fitted;
        fittedBedWidth = beforeBedEdit->bedWidth;
        fittedBedHeight = beforeBedEdit->bedHeight;
        if (selectedSheet >= 0 && selectedSheet < (int) sheetSettings.size())
            scale->setText (sheetSettings[(size_t) selectedSheet].scalePercent, false);
        if (finishEdit)
            beforeBedEdit.reset();
    }

    // These must be set before the next call, since updateDeviceControls reads the bed from them
    // and not from the fields.
    bedWidthInUse = bedWidth->getText();
    bedHeightInUse = bedHeight->getText();
    updateDeviceControls();
    updateStatus();
}

// Rebuilds what the preview draws from the selected source, its record and previewOutline. Paths
// and sizes are handed over in millimetres at laser scale; paint alone turns them into pixels.
void VeltraLaserDialog::updatePreview()
{
    preview->engraveRegions.clear();
    // Starts from the unscaled outline on each call; scaling the path already in the preview would
    // multiply one scale by the next.
    preview->sheetPath = previewOutline;
    if (selectedSheet < 0 || selectedSheet >= (int) sheets.size())
    {
        preview->repaint();
        return;
    }

    auto& source = sheets[(size_t) selectedSheet];
    const auto& settings = sheetSettings[(size_t) selectedSheet];
    // A text that is no number from 0.1 to 100 counts as full size, so the preview stays usable
    // while the user types. With 50, a sheet 200 mm wide is drawn 100 mm wide.
    const double s = VeltraLaserJob::isNumberInRange (settings.scalePercent, 0.1, 100.0)
                         ? VeltraLaserJob::numberValue (settings.scalePercent) / 100.0 : 1.0;
    const double width = s * source.widthMM, height = s * source.heightMM;
    preview->sheetPath.applyTransform (juce::AffineTransform::scale ((float) s));
    preview->sheetSizeMM = { width, height };

    // The design may have another size than the placed sheet: a 100 mm design placed at 200 mm and
    // scaled to 50 % gets the factor 1. The replacement by 1 avoids dividing by zero.
    const double designWidth = source.design.widthMM > 0.0 ? source.design.widthMM : 1.0;
    const double designHeight = source.design.heightMM > 0.0 ? source.design.heightMM : 1.0;
    const auto designToSheet = juce::AffineTransform::scale ((float) (width / designWidth),
                                                             (float) (height / designHeight));
    preview->sheetFill = renderSheetSurface (source.design, designToSheet);
    preview->cutEnabled = ! settings.operations.empty() && settings.operations[0].enabled;

    juce::String output = "Output: " + juce::String (width, 1) + " x " + juce::String (height, 1) + " mm";
    if (s < 1.0)
        output << " (" << juce::String (100.0 * s, 1) << "%)";
    outputCaption->setText (output, juce::dontSendNotification);

    if (settings.operations.size() > 1 && settings.operations[1].enabled)
    {
        // Regions marked for engraving replace the artwork entirely. Without them the outline of
        // each visible item is engraved, apart from the two placeholder kinds. The description
        // text in showSheetSettings makes the same distinction.
        if (source.sheet.materialEngrave.isEmpty())
        {
            for (auto& item : source.design.items)
            {
                if (! item.visible || item.kind == VeltraDesignItem::kindBezierPlaceholder
                    || item.kind == VeltraDesignItem::kindImagePlaceholder)
                    continue;
                auto region = VeltraDesignItemGeometry::sheetOutline (item, source.design.widthMM,
                                                                      source.design.heightMM);
                region.applyTransform (designToSheet);
                preview->engraveRegions.push_back (std::move (region));
            }
        }
        else
        {
            auto region = source.sheet.materialEngrave;
            region.applyTransform (designToSheet);
            preview->engraveRegions.push_back (std::move (region));
        }
    }
    preview->repaint();
}

// Drops the former sheet's outline and error before anything is redrawn, so that its shape does
// not appear with the size and fill of the new sheet. The surface and the engraved regions are
// shown from the source at once; the outline has to wait for the worker.
void VeltraLaserDialog::requestSheetPreview()
{
    previewOutline.clear();
    previewError.clear();
    if (selectedSheet >= 0 && selectedSheet < (int) sheets.size())
    {
        previewPending = true;
        preview->updating = true;
        updatePreview();
        previewWorker->requestPreview (sheets[(size_t) selectedSheet]);
        updateStatus();
    }
    else
    {
        preview->sheetPath.clear();
        preview->engraveRegions.clear();
        previewPending = false;
        updateStatus();
        preview->repaint();
    }
}

// Collects the profile from the controls as they stand. The bed comes from the fields and not from
// the InUse texts, so a size typed but not yet applied is stored as well.
juce::String VeltraLaserDialog::writeLaserDevice() const
{
    VeltraLaserSetup::LaserDevice profile;
    profile.profile = device->getSelectedId() == Profile::falconA1C ? Profile::falconA1C : Profile::genericGrbl;
    // The id is 0 when nothing is selected, which is none of the connections, so USB is stored in
    // that case.
    profile.connection = connectionId() > 0 ? connectionId() : (int) Connection::usbSerial;
    profile.endpoint = endpoint->getText();
    profile.width = bedWidth->getText();
    profile.height = bedHeight->getText();
    profile.origin = bedOrigin;
    // True when the user's choice is on record for exactly this profile, connection and address.
    // An origin decided by the code is stored as not chosen, which leaves it open to be decided
    // again.
    profile.originChosen = chosenOrigins.count (originKey()) > 0;
    return VeltraLaserSetup::writeLaserDevice (profile);
}

//==============================================================================
VeltraLaserDialog::Preview::Preview()
{
    setName ("laserPreview");
    setComponentID ("laserPreview");
    // An opaque component has to cover its whole area, so paint must fill the background before
    // its early return.
    setOpaque (true);
}

// Draws from back to front with one factor from millimetres to pixels: bed and grid, sheet
// surface, engraving, frame rectangle, outline and, last, the message.
void VeltraLaserDialog::Preview::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff292929));
    const auto area = getLocalBounds().toFloat().reduced (22.0f);
    if (area.isEmpty())
        return;

    const double bedW = std::max (bedSizeMM.x, 1.0), bedH = std::max (bedSizeMM.y, 1.0);
    // The larger of bed and sheet counts in each direction, so a sheet bigger than the bed is
    // still shown whole. In an area of 300 x 300 a 150 mm bed gets 2 pixels per mm; a sheet 200 mm
    // wide lowers that to 1.5.
    const double s = std::min (area.getWidth() / std::max (bedW, sheetSizeMM.x),
                               area.getHeight() / std::max (bedH, sheetSizeMM.y));
    const auto centre = area.getCentre();
    const auto bed = juce::Rectangle<float> ((float) (bedW * s), (float) (bedH * s)).withCentre (centre);

    g.setColour (juce::Colour (0xff333333));
    g.fillRect (bed);
    g.setColour (juce::Colour (0xff454545));
    // Nine lines each way cut the bed into tenths, so on a 150 mm bed one square stands for 15 mm,
    // while on other beds it stands for another length.
    for (int i = 1; i <= 9; ++i)
    {
        const float x = bed.getX() + bed.getWidth() * (float) i / 10.0f;
        const float y = bed.getY() + bed.getHeight() * (float) i / 10.0f;
        g.drawLine (x, bed.getY(), x, bed.getBottom());
        g.drawLine (bed.getX(), y, bed.getRight(), y);
    }
    g.setColour (juce::Colour (0xff888888));
    g.drawRect (bed, 1.0f);

    // Sheet coordinates start at its top left corner. Moving them back by half the sheet's size
    // puts its middle on the centre of the bed.
    const auto sheetTransform = juce::AffineTransform::scale ((float) s)
                                    .translated (centre.x - (float) (sheetSizeMM.x * s / 2.0),
                                                 centre.y - (float) (sheetSizeMM.y * s / 2.0));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    auto fill = sheetFill.transformed (sheetTransform);
    fill.setOpacity (fill.getOpacity() * (updating ? 0.35f : 1.0f));
    g.setFillType (fill);
    g.fillPath (sheetPath, sheetTransform);

    {
        // The clip cuts off artwork that reaches past the sheet's edge. The saved state ends it
        // with this block, so the frame rectangle may lie outside the sheet.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (sheetPath, sheetTransform);
        g.setColour (juce::Colour (0xfff2ad62).withAlpha (updating ? 0.2f : 0.65f));
        for (auto& region : engraveRegions)
            g.fillPath (region, sheetTransform);
    }

    g.setOpacity (1.0f);
    g.setColour (juce::Colours::white);
    g.setFont (12.0f);
    // The frame is measured from the bed's top left corner, unlike the sheet, which is placed by
    // its centre. An empty rectangle draws nothing, and during an update the frame is left out.
    if (frameBoundsMM.getWidth() > 0.0 && frameBoundsMM.getHeight() > 0.0 && ! updating)
    {
        juce::Path rectangle;
        rectangle.addRectangle ((float) (bed.getX() + frameBoundsMM.getX() * s), (float) (bed.getY() + frameBoundsMM.getY() * s),
                                (float) (frameBoundsMM.getWidth() * s), (float) (frameBoundsMM.getHeight() * s));
        juce::Path dashed;
        const float dashes[] = { 4.0f, 4.0f };
        // The result is the outline of the dashes themselves, so it is filled and not stroked.
        // Dashes and gaps are 4 pixels long, whatever the zoom.
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, rectangle, dashes, 2);
        g.fillPath (dashed);
    }

    g.setColour (juce::Colour (cutEnabled ? 0xff00baca : 0xff888888).withAlpha (updating ? 0.35f : 1.0f));
    // The transform is applied to the path's points before the stroke is made, so the line stays
    // 1.2 pixels wide at each zoom.
    g.strokePath (sheetPath, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt),
                  sheetTransform);

    g.setColour (juce::Colours::white);
    // Tested first because the outline is empty during an update as well, and the user would
    // otherwise be asked to select a sheet that is already selected.
    if (updating)
        g.drawText ("Updating sheet...", getLocalBounds().reduced (8), juce::Justification::centred, true);
    else if (sheetPath.isEmpty())
        g.drawFittedText ("Select a Design sheet to prepare a laser job.", getLocalBounds().reduced (16),
                          juce::Justification::centred, 3, 0.7f);
}
