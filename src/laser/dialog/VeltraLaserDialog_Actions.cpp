/*
 * Connects the laser dialog's controls with its preview, discovery and action workers. Control
 * events first commit typed values, then change the stored settings or start a worker, and finish
 * by recomputing which buttons may act. Answers come back through handleAsyncUpdate, which takes
 * an action update first because that one may close the dialog. The flags jobRunning,
 * stopUnconfirmed and pendingClose decide what a click or a close request means, and a device
 * counts as verified only while the profile, connection and address are those it was verified
 * with.
 */
#include "laser/dialog/VeltraLaserDialog.h"

#include "export/VeltraSheetLayerList.h"
#include "laser/transport/VeltraDeviceAddress.h"
#include "platform/KvKeepAwake.h"
#include "widgets/buttons/KvCheckbox.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/lookandfeel/KvDialogLookAndFeel.h"
#include "widgets/text/VeltraTextEditor.h"

#include <cmath>

namespace
{
using Connection = VeltraLaserSetup::LaserDevice::Connection;
using Profile = VeltraLaserSetup::LaserDevice::Profile;

// Compared exactly with the name of a found device to choose its profile and to recognise it over
// Wi-Fi, so changing this text also changes which devices match.
const juce::String falconName ("Creality Falcon A1C");
const juce::String notCheckedText ("Device has not been checked. Use Check Device to verify its identity.");
constexpr const char* activityReason = "Laser job in progress";
constexpr int quitStopWaitMs = 15000;

void setButtonText (KvThreeImageButton& button, const juce::String& text)
{
    // The text is set on the button and also on its separate label, which may be absent.
    button.setButtonText (text);
    if (auto* label = button.getLabel())
        label->setText (text, juce::dontSendNotification);
}

bool isPassCount (const juce::String& text)
{
    if (! VeltraLaserJob::isNumberInRange (text, 1.0, 1000.0))
        return false;
    // The value is read only from text that passed the range test. 2.5 lies in the range but its
    // floor is 2, so it is refused.
    const double value = VeltraLaserJob::numberValue (text);
    return value == std::floor (value);
}

/** Host and port as the networked driver dials them, or empty when the text is no address. */
juce::String dialledAddress (const juce::String& text)
{
    juce::String host;
    int port = 0;
    if (! VeltraDeviceAddress::parseDeviceAddress (text, host, port))
        return {};
    return VeltraDeviceAddress::endpoint (host, port);
}
}

//==============================================================================
juce::String VeltraLaserDialog::deviceKey() const
{
    // The address goes in as typed, without trimming, so even an added space makes a different key
    // and ends the verification.
    return juce::String (device->getSelectedId()) + ":" + juce::String (connectionId()) + ":" + endpoint->getText();
}

bool VeltraLaserDialog::isFalconOverWifi() const
{
    return device->getSelectedId() == Profile::falconA1C && connectionId() == Connection::falconHttp;
}

bool VeltraLaserDialog::isDeviceVerified() const
{
    // Other connections have no way to be verified, so they fail here whatever key is stored.
    const bool checkable = connectionId() == Connection::usbSerial || isFalconOverWifi();
    return checkable && verifiedDeviceKey.isNotEmpty() && verifiedDeviceKey == deviceKey();
}

void VeltraLaserDialog::setVerified (const VeltraLaserDiscovery::Device& found)
{
    // Built from the controls as they stand, so a caller applying a found device must fill in its
    // profile, connection and address before calling this.
    verifiedDeviceKey = deviceKey();
    verifiedController = found.controller;
}

void VeltraLaserDialog::clearVerified()
{
    verifiedDeviceKey.clear();
    // The controller facts feed the frame plan and the job input, so those of the previous device
    // must not linger.
    verifiedController = {};
}

// Tells whether the visible controls show exactly what is stored for the selected sheet. Frame and
// Start depend on it, so a job cannot run with values that differ from those on screen. The scale
// is compared as text, so "50" and "50.0" count as different.
bool VeltraLaserDialog::sheetControlsInSync() const
{
    if (selectedSheet < 0 || selectedSheet >= (int) sheetSettings.size())
        return false;
    const auto& settings = sheetSettings[(size_t) selectedSheet];
    const bool cutMode = ! settings.operations.empty() && settings.operations[0].enabled;
    return layerList->listBox.getSelectedRow() == selectedSheet
        && mode->getSelectedId() == (cutMode ? LaserOperationSettings::cut : LaserOperationSettings::fillEngrave)
        && engrave->isChecked() == settings.engraveWithCut
        && scale->getText() == settings.scalePercent
        && VeltraLaserJob::isNumberInRange (scale->getText(), 0.1, 100.0);
}

juce::String VeltraLaserDialog::addressKey() const
{
    if (connectionId() == Connection::falconHttp)
    {
        // Found Falcon devices are compared in the form the driver dials, so the typed text is
        // brought into that form first. Text that is no address falls back to its trimmed self.
        const auto dialled = dialledAddress (endpoint->getText());
        if (dialled.isNotEmpty())
            return dialled;
    }
    return endpoint->getText().trim();
}

//==============================================================================
void VeltraLaserDialog::updateActionButtons()
{
    // Recomputes the state of every action button from scratch, so it can be called after any
    // change. startFrameAction and startSheet read the enabled flags set here as their permission
    // to run.
    const bool busy = isBusy();

    // Under the overlay nothing in the body acts; afterwards each control gets its own state back.
    if (busy && disabledControls.empty())
    {
        // Recorded only while the list is empty. A second pass during the same job would store the
        // disabled state, and the controls would stay disabled afterwards.
        for (auto* child : body->getChildren())
        {
            if (dynamic_cast<juce::Label*> (child) != nullptr || child == preview)
                continue;
            disabledControls.emplace_back (child, child->isEnabled());
            child->setEnabled (false);
        }
    }
    else if (! busy && ! disabledControls.empty())
    {
        // The list is emptied before the controls are touched, so a nested call finds nothing left
        // to restore. Restoring also has to come before the enabling below, which sets Frame,
        // AutoFocus and Start anew.
        const auto recorded = std::move (disabledControls);
        disabledControls.clear();
        for (auto& [control, enabled] : recorded)
            if (control != nullptr)
                control->setEnabled (enabled);
    }

    setButtonText (*cancel, busy ? "Stop & Close" : "Close");
    setButtonText (*frame, ! busy ? "Frame" : focusing ? "Stop Focus" : sheetJob ? "Stop Sheet" : "Stop Frame");

    // Cleared first, so that a sheet that no longer qualifies leaves no earlier plan behind for
    // the next action.
    framePlan = {};
    frameMessage.clear();
    const bool inSync = sheetControlsInSync();
    const VeltraLaserJob::Machine machine { bedOrigin, verifiedController, isFalconOverWifi() };

    bool frameReady = false;
    if (inSync && ! previewPending && previewError.isEmpty() && ! preview->sheetPath.isEmpty())
        frameReady = VeltraLaserJob::makeFramePlan (preview->sheetPath.getBounds(), framePlan, frameMessage,
                                                    preview->sheetSizeMM.x, preview->sheetSizeMM.y,
                                                    preview->bedSizeMM.x, preview->bedSizeMM.y, machine);

    // The preview draws from the bed's top-left corner; a bottom-left machine counts Y upwards.
    juce::Rectangle<double> frameBounds;
    if (frameReady)
    {
        // With a bed 400 high and a frame at y 50 with height 100, the frame's upper edge lies 150
        // above the bottom, which is 400 - 150 = 250 down from the top.
        const double top = bedOrigin == VeltraLaserFrame::BedOrigin::bottomLeft
                               ? preview->bedSizeMM.y - (framePlan.y + framePlan.height) : framePlan.y;
        frameBounds = { framePlan.x, top, framePlan.width, framePlan.height };
    }
    // Without a plan the rectangle is empty and replaces the bounds of the previous frame.
    preview->frameBoundsMM = frameBounds;
    preview->repaint();

    const bool falconOverWifi = isFalconOverWifi();
    const bool verified = isDeviceVerified();
    const bool idleAndVerified = ! busy && verified;

    frame->setEnabled (frameReady && idleAndVerified && ! discovering);
    cancel->setEnabled (! busy);
    autoFocus->setEnabled (idleAndVerified && falconOverWifi && ! discovering);
    // The layout is redone only when the button appears or disappears, not on every refresh.
    if (autoFocus->isVisible() != falconOverWifi)
    {
        autoFocus->setVisible (falconOverWifi);
        resized();
    }

    const bool sheetSelected = selectedSheet >= 0 && selectedSheet < (int) sheets.size();
    // Starts out non-empty because an empty message is what permits Start. It stays in place until
    // a finished, error-free preview lets the job be validated.
    juce::String jobMessage ("Wait for a valid sheet preview.");
    if (sheetSelected && ! previewPending && previewError.isEmpty())
        jobMessage = VeltraLaserJob::validate (makeJobInput());
    start->setEnabled (inSync && idleAndVerified && sheetSelected && ! discovering && jobMessage.isEmpty());

    if (! verified)
        start->setTooltip ("Check your device to process a sheet: a Falcon A1C over HTTP / Wi-Fi, or a GRBL laser "
                           "such as the Falcon A1 over USB / Serial.");
    else if (jobMessage.isNotEmpty())
        start->setTooltip (jobMessage);
    else
        start->setTooltip ("Process this sheet at the centered placement: engrave first, cut all inside edges, "
                           "then cut the outside perimeter.");

    autoFocus->setTooltip (falconOverWifi
                               ? "Automatically adjust the Falcon A1C bed height for the material. Close the cover "
                                 "before starting."
                               : "AutoFocus is available for the Falcon A1C over Falcon HTTP / Wi-Fi.");

    // The first matching reason is shown: a running action, then a missing check, and only then
    // what makeFramePlan said about the sheet.
    if (busy)
        frame->setTooltip ("Stop the current action on the original device.");
    else if (! verified)
        frame->setTooltip ("Check your device to enable framing: a Falcon A1C over HTTP / Wi-Fi, or a GRBL laser "
                           "over USB / Serial.");
    else if (frameReady)
        frame->setTooltip ("Trace the dashed outline bounds once at 3000 mm/min with the laser off. Sheet placement "
                           "is centered on the bed.");
    else
        frame->setTooltip (frameMessage.isNotEmpty() ? frameMessage : juce::String ("Select a valid sheet to frame it."));

    legend->setText (frameReady ? VeltraLaserJob::frameLegend (framePlan, preview->cutEnabled, bedOrigin)
                                : juce::String ("Centered on bed. Cyan: cut. Orange: engrave.\n"
                                                "Engraving is clipped to the finished material."),
                     juce::dontSendNotification);

    updateProcessOverlay();
}

// Shows the first message that applies, with invalid settings ahead of the preview's state. It
// ends by refreshing the buttons, so callers need not do that themselves.
void VeltraLaserDialog::updateStatus()
{
    const bool sheetSelected = selectedSheet >= 0 && selectedSheet < (int) sheets.size();
    auto text = validateSettings();
    if (text.isEmpty())
    {
        if (sheets.empty())
            text = "Add a Design sheet to prepare operations. You can discover devices without a sheet.";
        else if (previewPending)
            text = "Updating laser sheet preview...";
        else if (previewError.isNotEmpty())
            text = previewError;
        else if (sheetSelected && (preview->sheetSizeMM.x > preview->bedSizeMM.x
                                   || preview->sheetSizeMM.y > preview->bedSizeMM.y))
            text = "Sheet exceeds the bed size. Reduce Scale (%) to fit it on the bed.";
        else
            text = "Select a layer, choose its operation, then Frame or Start Sheet.";
    }
    status->setText (text, juce::dontSendNotification);
    updateActionButtons();
}

// Returns the first problem found, or an empty string. The bed comes first, then the scale of
// every sheet, then the operations sheet by sheet.
juce::String VeltraLaserDialog::validateSettings() const
{
    for (auto* field : { bedWidth, bedHeight })
        if (! VeltraLaserJob::isNumberInRange (field->getText(), 1.0, 10000.0))
            return "Bed dimensions must be between 1 and 10,000 mm.";

    // The settings list may be longer than the sheet list; the extra entries then get an empty
    // name instead of an access past the end.
    const auto nameOf = [this] (size_t i) { return i < sheets.size() ? sheets[i].name : juce::String(); };
    for (size_t i = 0; i < sheetSettings.size(); ++i)
        if (! VeltraLaserJob::isNumberInRange (sheetSettings[i].scalePercent, 0.1, 100.0))
            return nameOf (i) + ": scale must be between 0.1 and 100%.";

    for (size_t i = 0; i < sheetSettings.size(); ++i)
    {
        const auto& settings = sheetSettings[i];
        const auto prefix = nameOf (i) + ": ";
        for (const auto& operation : settings.operations)
        {
            // The fields of a switched-off operation are not checked, so leftovers in them do not
            // raise a message.
            if (! operation.enabled)
                continue;
            if (! VeltraLaserSetup::checkNumberField (operation.speed, true, 0.01, 60000.0))
                return prefix + "enter a speed up to 60,000 mm/min, or leave it blank.";
            if (! VeltraLaserSetup::checkNumberField (operation.power, true, 0.0, 100.0))
                return prefix + "power must be 0-100%, or blank.";
            if (! isPassCount (operation.passes))
                return prefix + "passes must be a whole number from 1 to 1,000.";
            // The interval is checked for filling only, so a bad value left in a cutting operation
            // raises no message.
            if (operation.mode == LaserOperationSettings::fillEngrave
                && ! VeltraLaserJob::isNumberInRange (operation.interval, 0.001, 10.0))
                return prefix + "fill interval must be between 0.001 and 10 mm.";
        }
    }
    return {};
}

void VeltraLaserDialog::updateProcessOverlay()
{
    // Read before the visibility changes, so that the focus moves only when the overlay appears or
    // goes, and not with each progress update.
    const bool wasShown = isShown (*overlay);
    overlay->showStatus (deviceStatus->getText(), stopUnconfirmed && ! jobRunning, lastUpdate);
    const bool visible = isBusy();
    overlay->setVisible (visible);

    if (visible)
    {
        overlay->toFront (false);
        if (! wasShown && isShowing())
            overlay->getStopButton().grabKeyboardFocus();
    }
    else if (wasShown && isShowing())
    {
        // The overlay's stop button had the focus and is now hidden, so the keyboard is sent to a
        // control that is still there.
        frame->grabKeyboardFocus();
    }
}

//==============================================================================
void VeltraLaserDialog::buttonClicked (juce::Button* button)
{
    // A bed size still waiting for its pause is applied first, so the action below works with the
    // size the user sees.
    applyTypedBedSize (true);
    if (button == cancel)
    {
        requestClose (true);
        return;
    }
    if (button == frame)
    {
        // Handled before the jobRunning test because this button also stops a running action and
        // repeats an unconfirmed stop.
        startFrameAction (false);
        return;
    }
    if (jobRunning)
        return;
    if (button == autoFocus && ! stopUnconfirmed)
    {
        startFrameAction (true);
        return;
    }
    // After a stop the device did not confirm, only the close and frame buttons go on working, and
    // both lead to another stop.
    if (stopUnconfirmed)
        return;

    if (button == findDevices)
    {
        // The button stops a search but not a check: clicked during a check, it starts a search
        // that takes the check's place.
        if (discovering && searching)
        {
            stopDiscovery();
            deviceStatus->setText ("Device search stopped.", juce::dontSendNotification);
        }
        else
        {
            startDiscovery (true);
        }
    }
    else if (button == checkDevice)
    {
        startDiscovery (false);
    }
    else if (button == start)
    {
        startSheet();
    }
}

void VeltraLaserDialog::comboBoxChanged (juce::ComboBox* combo)
{
    // Selections made by the code itself must not be taken for the user's, and the settings of a
    // running or unconfirmed action must stay as they are.
    if (updatingControls || jobRunning || stopUnconfirmed)
        return;
    applyTypedBedSize (true);
    commitSheetControls();

    if (combo == foundDevices)
    {
        applyFoundDevice();
    }
    else if (combo == origin)
    {
        bedOrigin = origin->getSelectedId() == originBottomLeft ? VeltraLaserFrame::BedOrigin::bottomLeft
                                                 : VeltraLaserFrame::BedOrigin::topLeft;
        // The choice is remembered under originKey, apart from the origin now in use, which
        // another device may replace.
        chosenOrigins[originKey()] = bedOrigin;
        updateActionButtons();
    }
    else if (combo == device || combo == connection)
    {
        // The old verification goes before the controls and the origin are set up for the new
        // profile or connection.
        forgetVerifiedDevice();
        updateDeviceControls();
        // Another profile brings its own origin, never the last one's.
        applyDeviceOrigin (nullptr);
        updateStatus();
    }
    else if (combo == mode && selectedSheet >= 0 && selectedSheet < (int) sheetSettings.size())
    {
        auto& settings = sheetSettings[(size_t) selectedSheet];
        const bool cut = mode->getSelectedId() == LaserOperationSettings::cut;
        settings.operations[0].enabled = cut;
        // Operation 0 cuts and operation 1 engraves. With engraveWithCut off, choosing cut gives
        // on and off, and going back to engraving gives off and on. The stored wish is left alone,
        // so it returns with the next switch to cut.
        settings.operations[1].enabled = cut ? settings.engraveWithCut : true;
        if (settings.operations[1].enabled)
            laserDefaults->fillDefaultSpeedAndPower (settings.operations[1]);
        showSheetSettings();
    }
}

void VeltraLaserDialog::textEditorTextChanged (juce::TextEditor& editor)
{
    if (updatingControls || jobRunning || stopUnconfirmed)
        return;
    // Compared with the last key, so a notification that leaves the address unchanged does not
    // drop the verified device or stop a search.
    if (&editor == endpoint && deviceKey() != lastDeviceKey)
        forgetVerifiedDevice();
    if (&editor == bedWidth || &editor == bedHeight)
    {
        // Typed digit by digit, a bed size passes through values nobody meant ("3" of "300"):
        // it is applied when the edit is committed, or after a pause.
        if (! beforeBedEdit)
        {
            // Taken on the first keystroke only. Typing "300" over another size calls this three
            // times, and the later calls must not replace the scales and the fit that held before
            // the edit.
            BeforeBedEdit before;
            for (const auto& settings : sheetSettings)
                before.scales.push_back (settings.scalePercent);
            before.fitted = scalesFitted;
            before.bedWidth = fittedBedWidth;
            before.bedHeight = fittedBedHeight;
            beforeBedEdit = std::move (before);
        }
        // Each keystroke starts the pause again, so the size is applied only once typing has
        // stopped.
        bedPause.restart (bedPauseMs);
    }
    else
    {
        // Typing in another field ends the bed edit, so its size is applied now rather than after
        // the pause.
        applyTypedBedSize (true);
    }
    commitSheetControls();
    updateStatus();
}

void VeltraLaserDialog::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if ((&editor == bedWidth || &editor == bedHeight) && ! (updatingControls || jobRunning || stopUnconfirmed))
        applyTypedBedSize (true);
}

void VeltraLaserDialog::textEditorFocusLost (juce::TextEditor& editor)
{
    // Leaving the field commits a bed size just as Return does; for other fields this does
    // nothing.
    textEditorReturnKeyPressed (editor);
}

void VeltraLaserDialog::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    // A field keeps the key from reaching the dialog: it closes from every field alike.
    requestClose (false);
}

void VeltraLaserDialog::controlChanged (juce::Component* control)
{
    if (updatingControls || jobRunning || stopUnconfirmed)
        return;
    if (selectedSheet < 0 || selectedSheet >= (int) sheetSettings.size())
        return;
    applyTypedBedSize (true);
    commitSheetControls();

    // The checkbox or the image button inside it may be reported as the sender, so both are
    // accepted.
    if (control == engrave || control == (juce::Component*) engrave->getImageButton())
    {
        auto& settings = sheetSettings[(size_t) selectedSheet];
        settings.engraveWithCut = engrave->isChecked();
        // Without cutting, engraving stays on whatever the box says, as the sheet would otherwise
        // have no operation left. With cutting on, the box decides.
        settings.operations[1].enabled = ! settings.operations[0].enabled || engrave->isChecked();
        if (settings.operations[1].enabled)
            laserDefaults->fillDefaultSpeedAndPower (settings.operations[1]);
    }
    showSheetSettings();
}

bool VeltraLaserDialog::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;
    // Escape closes without handing over new sheet settings, unlike the close button, which passes
    // true.
    requestClose (false);
    return true;
}

void VeltraLaserDialog::visibilityChanged()
{
    if (isShown (*this))
    {
        if (discoveryWorker == nullptr || autoDiscoveryDone)
            return;
        // Set before anything starts, so showing the dialog again does not repeat the automatic
        // check.
        autoDiscoveryDone = true;
        const auto address = endpoint->getText();
        // A usable address is checked and a blank one leads to a search. Text that is no address
        // over Falcon HTTP starts neither, so the user can correct it.
        if (connectionId() == Connection::falconHttp && dialledAddress (address).isNotEmpty())
            startDiscovery (false);
        else if (connectionId() == Connection::usbSerial && address.trim().isNotEmpty())
            startDiscovery (false);
        else if (address.trim().isEmpty())
            startDiscovery (true);
    }
    else
    {
        // A hidden dialog gives up its search and cancels a running action. jobRunning stays set
        // until the worker reports the end.
        stopDiscovery();
        if (frameWorker != nullptr)
            frameWorker->cancel();
    }
}

//==============================================================================
void VeltraLaserDialog::startDiscovery (bool search)
{
    if (discoveryWorker == nullptr)
        return;
    // A check must prove the identity afresh, so the old proof goes first. A search leaves it in
    // place, since it does not question the current device.
    if (! search)
        clearVerified();
    lastDeviceKey = deviceKey();
    discovering = true;
    searching = search;

    setButtonText (*findDevices, search ? "Stop Search" : "Find Devices");
    checkDevice->setEnabled (false);
    deviceStatus->setText (search ? "Looking for USB ports and Falcon Wi-Fi devices..." : "Checking device identity...",
                           juce::dontSendNotification);
    if (search)
    {
        // Only a search empties the list. During a check the earlier finds stay until the answer
        // replaces them.
        devices.clear();
        foundDevices->clear (juce::dontSendNotification);
        foundDevices->setEnabled (false);
    }
    discoveryWorker->start (search, connectionId(), endpoint->getText());
    // discovering is set by now, so Frame, AutoFocus and Start are switched off until the result
    // is in.
    updateActionButtons();
}

void VeltraLaserDialog::setStreamTimes (const VeltraLaserSerial::StreamTimes& times)
{
    if (frameWorker != nullptr)
        frameWorker->setStreamTimes (times);
}

void VeltraLaserDialog::keepWaiting()
{
    // Remembers the stall the user has answered. takeFrameUpdate resets this to 0 once an update
    // reports no stall or the action has ended.
    keptWaitingAt = lastUpdate.stallCount;
    updateProcessOverlay();
    if (isShowing())
        overlay->getStopButton().grabKeyboardFocus();
}

void VeltraLaserDialog::setSearchSettings (VeltraLaserDiscovery::SearchSettings settings)
{
    stopDiscovery();
    // The settings are fixed when a worker is built, so changing them takes a new one. The old
    // worker's destructor waits for its thread, so this call can block until a cancelled search
    // has returned.
    discoveryWorker = std::make_unique<DiscoveryWorker> ([this] { triggerAsyncUpdate(); }, std::move (settings));
}

void VeltraLaserDialog::stopDiscovery()
{
    if (discoveryWorker != nullptr)
        discoveryWorker->cancel();
    // Cleared here because the worker drops the results of a cancelled request, so no final report
    // will come to do it.
    discovering = searching = false;
    setButtonText (*findDevices, "Find Devices");
    updateDeviceControls();
}

void VeltraLaserDialog::forgetVerifiedDevice()
{
    clearVerified();
    lastDeviceKey = deviceKey();
    stopDiscovery();
    // Changed without a notification, since comboBoxChanged would otherwise be entered again for a
    // choice the user did not make.
    foundDevices->setSelectedId (0, juce::dontSendNotification);
    deviceStatus->setText (notCheckedText, juce::dontSendNotification);
}

void VeltraLaserDialog::applyFoundDevice()
{
    // List ids start at 1 and 0 means no choice, so id 1 stands for devices[0]. The upper limit
    // guards against an id from a longer, earlier list.
    const int id = foundDevices->getSelectedId();
    if (id <= 0 || id > (int) devices.size())
        return;

    // Keeps the dialog's own change handlers quiet while several controls are filled, as they
    // would forget the device halfway through.
    const juce::ScopedValueSetter<bool> guard (updatingControls, true);
    const auto found = devices[(size_t) id - 1];

    endpoint->setText (found.endpoint, false);
    // An unverified port says nothing about its model, so the chosen profile is kept.
    if (found.verified)
        device->setSelectedId (found.name == falconName ? Profile::falconA1C : Profile::genericGrbl,
                               juce::dontSendNotification);
    connection->setSelectedId (found.connection, juce::dontSendNotification);

    updateDeviceControls();
    applyDeviceOrigin (&found);
    lastDeviceKey = deviceKey();

    // Comes after the controls are filled because setVerified stores the key they form at that
    // moment.
    if ((found.verified && found.connection == Connection::usbSerial)
        || (found.name == falconName && found.connection == Connection::falconHttp))
        setVerified (found);
    else
        clearVerified();

    if (found.verified)
    {
        juce::String text = "Verified " + found.name;
        if (found.firmware.isNotEmpty())
            text << " - firmware " << found.firmware;
        text << " at " << found.endpoint;
        // The mode is optional: when the controller did not report it, the text leaves it out
        // rather than calling it off.
        if (found.controller.laserMode)
            text << (*found.controller.laserMode ? " - laser mode on" : " - laser mode off");
        deviceStatus->setText (text, juce::dontSendNotification);
    }
    else
    {
        deviceStatus->setText ("USB port found. Use Check Device to read its model and firmware at 115200 baud.",
                               juce::dontSendNotification);
    }
    updateStatus();
}

//==============================================================================
bool VeltraLaserDialog::warnBeforeRunning (std::function<void()> go)
{
    // An empty text means there is nothing to ask, and the caller carries on by itself. Otherwise
    // the result is true, the caller must return, and go starts the action later if the user
    // agrees. go enters the caller again from the top, so all its conditions are tested once more.
    const auto warning = modeNotice.take (endpoint->getText(), verifiedController);
    if (warning.isEmpty())
        return false;

    // The answer can arrive after the dialog is gone. go holds a plain pointer to the dialog, so
    // it may run only while this one is still set.
    juce::Component::SafePointer<VeltraLaserDialog> self (this);
    auto answer = [self, go] (bool goOn)
    {
        if (self != nullptr && goOn)
            go();
    };

    // When this callback is set, it is asked in place of the alert window and receives the same
    // answer function.
    if (askToContinue)
    {
        askToContinue (warning, std::move (answer));
        return true;
    }

    auto box = std::make_unique<juce::AlertWindow> ("Laser Mode Off", warning, juce::MessageBoxIconType::WarningIcon);
    KvDialogLookAndFeel::addAnswers (*box, "Continue");
    KvDialogLookAndFeel::showModal (std::move (box), [answer] (int result) { answer (result == 1); });
    return true;
}

void VeltraLaserDialog::startFrameAction (bool withAutoFocus)
{
    if (frameWorker == nullptr)
        return;

    // One button serves three situations: a running action is cancelled, an unconfirmed stop is
    // sent again, and otherwise a new action begins.
    if (jobRunning)
    {
        // The running driver stops the device itself and reports when it has.
        frameWorker->cancel();
        deviceStatus->setText ("Stopping device...", juce::dontSendNotification);
        updateProcessOverlay();
        return;
    }

    if (stopUnconfirmed)
    {
        jobRunning = true;
        setLaserJobActivity (true);
        // Sent to the address and connection stored when the action began, not to those now in the
        // controls, so the stop reaches the device that may still be moving.
        frameWorker->startAction (actionEndpoint, actionConnection, framePlan, true, focusing, sheetJob);
        updateActionButtons();
        return;
    }

    // The flags are refreshed right before they are read, because the sheet or device may have
    // changed since the button was last drawn. This also rebuilds framePlan for the action.
    updateActionButtons();
    if (! (withAutoFocus ? autoFocus : frame)->isEnabled())
        return;
    // Only framing asks first; AutoFocus starts without the laser mode warning.
    if (! withAutoFocus && warnBeforeRunning ([this] { startFrameAction (false); }))
        return;
    beginFrameAction (withAutoFocus);
}

void VeltraLaserDialog::beginFrameAction (bool withAutoFocus)
{
    stopDiscovery();
    // Kept for a later stop, which must go to this device even if the controls change in the
    // meantime.
    actionEndpoint = endpoint->getText();
    actionConnection = connectionId();
    focusing = withAutoFocus;
    sheetJob = false;
    jobRunning = true;
    setLaserJobActivity (true);
    deviceStatus->setText (withAutoFocus ? "Preparing AutoFocus..." : "Preparing laser-off framing...",
                           juce::dontSendNotification);
    // The worker copies the plan, so refreshing the buttons on the next line may clear framePlan
    // without touching the action.
    frameWorker->startAction (actionEndpoint, actionConnection, framePlan, false, focusing, false);
    updateActionButtons();
}

void VeltraLaserDialog::startSheet()
{
    if (frameWorker == nullptr || jobRunning || stopUnconfirmed)
        return;
    // The order matters: the bed size and the sheet's fields are stored first, so that the refresh
    // judges the values the job will use.
    applyTypedBedSize (true);
    commitSheetControls();
    updateActionButtons();
    if (! start->isEnabled())
        return;
    if (warnBeforeRunning ([this] { startSheet(); }))
        return;
    beginSheet();
}

void VeltraLaserDialog::beginSheet()
{
    stopDiscovery();
    actionEndpoint = endpoint->getText();
    actionConnection = connectionId();
    focusing = false;
    sheetJob = true;
    jobRunning = true;
    setLaserJobActivity (true);
    deviceStatus->setText ("Preparing sheet toolpaths...", juce::dontSendNotification);
    // The input is gathered here, while the dialog's state cannot change, and the worker plans
    // from its own copy.
    frameWorker->startSheet (actionEndpoint, actionConnection, makeJobInput());
    updateActionButtons();
}

VeltraLaserJob::Input VeltraLaserDialog::makeJobInput() const
{
    VeltraLaserJob::Input input;
    input.bedWidthMM = preview->bedSizeMM.x;
    input.bedHeightMM = preview->bedSizeMM.y;
    input.machine = { bedOrigin, verifiedController, isFalconOverWifi() };
    // Without a selected sheet the input carries only the bed and the machine.
    if (selectedSheet < 0 || selectedSheet >= (int) sheets.size())
        return input;

    const auto& source = sheets[(size_t) selectedSheet];
    const auto& settings = sheetSettings[(size_t) selectedSheet];
    // "50" gives 0.5, so a sheet of 600 x 400 mm is placed as 300 x 200 mm. A scale outside the
    // range counts as 1.0 here.
    const double s = VeltraLaserJob::isNumberInRange (settings.scalePercent, 0.1, 100.0)
                         ? VeltraLaserJob::numberValue (settings.scalePercent) / 100.0 : 1.0;
    input.artworkId = source.artworkId;
    input.name = source.name;
    input.visible = source.visible;
    input.widthMM = source.widthMM * s;
    input.heightMM = source.heightMM * s;
    // The design keeps its own size; the scaled width and height above tell how large it is
    // placed.
    input.design = source.design;
    input.sheet = source.sheet;
    input.settings = settings;
    // The outline is the one on display, so Start must wait until the preview belongs to the
    // current settings.
    input.outline = preview->sheetPath;
    return input;
}

void VeltraLaserDialog::setLaserJobActivity (bool on)
{
    // The pointer doubles as the state, so begin and end stay paired even when a repeated stop
    // switches on what is already on.
    if (on && activity == nullptr)
    {
        activity = &KvKeepAwake::current();
        activity->begin (activityReason);
    }
    else if (! on && activity != nullptr)
    {
        activity->end();
        activity = nullptr;
    }
}

//==============================================================================
void VeltraLaserDialog::requestClose (bool save)
{
    // The first close request after failed planning only dismisses the message and returns to the
    // dialog; the next one closes it.
    if (preparationFailed)
    {
        preparationFailed = false;
        updateActionButtons();
        if (isShowing())
            start->grabKeyboardFocus();
        return;
    }

    // 0 in pendingClose means no close is waiting, 1 closes without saving and 2 saves first.
    const int closeKind = save ? 2 : 1;
    if (jobRunning && frameWorker != nullptr)
    {
        // Closing waits for the device: takeFrameUpdate calls this function again when the driver
        // has reported the end.
        pendingClose = closeKind;
        frameWorker->cancel();
    }
    else if (stopUnconfirmed && frameWorker != nullptr)
    {
        pendingClose = closeKind;
        // With no job running and the stop unconfirmed, this sends the stop once more instead of
        // starting a frame.
        startFrameAction (false);
    }
    else
    {
        stopDiscovery();
        commitSheetControls();
        handOver (save);
        // The last step, followed by a plain return, so nothing here touches the dialog if the
        // callback destroys it.
        if (onClose)
            onClose();
        return;
    }

    deviceStatus->setText ("Stopping device before closing...", juce::dontSendNotification);
    updateProcessOverlay();
}

void VeltraLaserDialog::handOver (bool save)
{
    applyTypedBedSize (true);
    if (! onSave)
        return;
    if (save)
    {
        // Settings equal to those the dialog opened with leave handedSetupText as it was, so
        // merely opening and closing produces no new text. The device settings are handed over in
        // either case.
        const auto setup = VeltraLaserSetup::writeLaserSetup (sheetSettings);
        if (setup != openedSetupText)
            handedSetupText = setup;
    }
    onSave (handedSetupText, writeLaserDevice());
}

void VeltraLaserDialog::stopRunningActionForQuit()
{
    // A waiting close is dropped, because the final update taken below would otherwise close the
    // dialog in the middle of quitting.
    pendingClose = 0;
    stopDiscovery();
    if (frameWorker != nullptr && jobRunning)
    {
        // The driver stops the device itself; its own waits are bounded, this one is a backstop.
        frameWorker->cancel();
        frameWorker->waitUntilIdle (quitStopWaitMs);
        // Taken directly, as the asynchronous update may not be delivered any more while the
        // application quits.
        takeFrameUpdate();
    }
    setLaserJobActivity (false);
    handOver (false);
}

//==============================================================================
void VeltraLaserDialog::handleAsyncUpdate()
{
    // Several notifications can merge into one call, so each worker is asked in turn. A true
    // result means the dialog was closed and may no longer exist, so nothing more may be touched.
    if (takeFrameUpdate())
        return;
    takeDiscoveryResult();
    takePreviewResult();
}

// Takes the newest action update and, once it is the last one, settles the job's state. Returns
// true only if it went on to close the dialog.
bool VeltraLaserDialog::takeFrameUpdate()
{
    VeltraLaserFrame::Update update;
    if (frameWorker == nullptr || ! frameWorker->takeUpdate (update))
        return false;

    lastUpdate = update;
    if (update.stallCount == 0 || update.finished)
        keptWaitingAt = 0;
    deviceStatus->setText (update.message, juce::dontSendNotification);
    updateProcessOverlay();
    if (! update.finished)
        return false;

    setLaserJobActivity (false);
    // Cleared before the buttons are refreshed and before a waiting close is carried out, as both
    // depend on it.
    jobRunning = false;
    stopUnconfirmed = update.stopUnconfirmed;
    // While a close is waiting the failure is not recorded; requestClose below would otherwise
    // only dismiss it and leave the dialog open.
    if (pendingClose == 0)
        preparationFailed = update.prepareFailed;
    updateActionButtons();
    if (preparationFailed && isShowing())
        overlay->getStopButton().grabKeyboardFocus();

    if (pendingClose != 0)
    {
        const bool save = pendingClose == 2;
        pendingClose = 0;
        // A stop the device did not confirm keeps the dialog open: it must not look stopped.
        if (! stopUnconfirmed)
        {
            // No action is running or unconfirmed at this point, so the call takes the direct path
            // and closes.
            requestClose (save);
            return true;
        }
    }
    return false;
}

void VeltraLaserDialog::takeDiscoveryResult()
{
    VeltraLaserDiscovery::Result result;
    if (discoveryWorker == nullptr || ! discoveryWorker->takeResult (result))
        return;

    // The choice is remembered by address, because ids are positions in the list and the new list
    // may be ordered differently.
    juce::String selectedEndpoint;
    const int selectedId = foundDevices->getSelectedId();
    if (selectedId > 0 && selectedId <= (int) devices.size())
        selectedEndpoint = devices[(size_t) selectedId - 1].endpoint;

    devices = result.devices;
    foundDevices->clear (juce::dontSendNotification);
    for (size_t i = 0; i < devices.size(); ++i)
        foundDevices->addItem (VeltraLaserDiscovery::describeDevice (devices[i]), (int) i + 1);
    for (size_t i = 0; i < devices.size(); ++i)
        if (selectedEndpoint.isNotEmpty() && devices[i].endpoint == selectedEndpoint)
        {
            foundDevices->setSelectedId ((int) i + 1, juce::dontSendNotification);
            break;
        }
    foundDevices->setEnabled (! devices.empty());
    foundDevices->setTextWhenNothingSelected (devices.empty() ? juce::String ("No devices found")
                                                              : "Choose a device (" + juce::String ((int) devices.size())
                                                                    + " found)");

    const auto typedAddress = endpoint->getText().trim();
    const auto dialled = dialledAddress (endpoint->getText());
    for (const auto& found : devices)
    {
        if (! found.verified)
            continue;
        // A Falcon is compared in its dialled form and a USB port by its trimmed text. The
        // connection must match as well, so the same text under another connection proves nothing.
        const bool atTypedAddress
            = (found.name == falconName && found.connection == Connection::falconHttp
               && connectionId() == Connection::falconHttp && dialled.isNotEmpty() && dialled == found.endpoint)
           || (found.connection == Connection::usbSerial && connectionId() == Connection::usbSerial
               && typedAddress == found.endpoint);
        if (atTypedAddress)
        {
            // Checked at the address as typed: the device decides the origin, as one picked would.
            setVerified (found);
            applyDeviceOrigin (&found);
        }
    }

    deviceStatus->setText (result.message, juce::dontSendNotification);

    if (result.finished)
    {
        discovering = searching = false;
        setButtonText (*findDevices, "Find Devices");
        updateDeviceControls();
    }

    if (foundDevices->getSelectedId() <= 0 && ! devices.empty())
    {
        // Scores rank the finds: 4 for the address already entered, 3 for a verified Falcon over
        // Wi-Fi, 2 for another verified device, 1 for the rest. On a tie the earlier entry stays.
        const auto key = addressKey();
        int best = -1, bestScore = 0;
        for (size_t i = 0; i < devices.size(); ++i)
        {
            const auto& found = devices[i];
            int score = 1;
            if (found.endpoint == key && found.connection == connectionId())
                score = 4;
            else if (found.verified && found.name == falconName && found.connection == Connection::falconHttp)
                score = 3;
            else if (found.verified)
                score = 2;
            if (score > bestScore)
            {
                bestScore = score;
                best = (int) i;
            }
        }
        // While the search goes on, a find scoring 1 is not chosen, since a better one may follow.
        // When it has finished, even that one is taken. The list is not empty here, so best is a
        // valid index.
        if (bestScore >= 2 || result.finished)
        {
            foundDevices->setSelectedId (best + 1, juce::dontSendNotification);
            applyFoundDevice();
        }
    }
    else if (foundDevices->getSelectedId() > 0 && result.finished)
    {
        // A surviving choice is applied again only with the final report, so interim reports do
        // not keep rewriting the controls.
        applyFoundDevice();
    }
    updateActionButtons();
}

void VeltraLaserDialog::takePreviewResult()
{
    VeltraSheetResult result;
    if (previewWorker == nullptr || ! previewWorker->takeResult (result))
        return;
    // The selection may have gone while the result was waiting; there is then no sheet to show it
    // for.
    if (selectedSheet < 0 || selectedSheet >= (int) sheets.size())
        return;

    // The sheet result is in design millimetres; the preview shows the sheet as placed.
    const auto& source = sheets[(size_t) selectedSheet];
    previewOutline = result.material;
    // A design 200 mm wide placed at 300 mm is stretched by 1.5. Each axis has its own factor, and
    // a design without a size is left as it is to avoid dividing by zero.
    if (source.design.widthMM > 0.0 && source.design.heightMM > 0.0)
        previewOutline.applyTransform (juce::AffineTransform::scale ((float) (source.widthMM / source.design.widthMM),
                                                                     (float) (source.heightMM / source.design.heightMM)));
    previewError = result.error;
    // An error from the result itself is kept; this message covers a result that came without one
    // but has nothing to cut from.
    if (previewError.isEmpty() && (! result.resolved || result.components <= 0 || previewOutline.isEmpty()))
        previewError = "This sheet has no material. Review it in the Sheet Editor.";

    // Cleared before the status is refreshed, which would otherwise still report an update in
    // progress and keep Frame and Start disabled.
    previewPending = false;
    preview->updating = false;
    updatePreview();
    updateStatus();
}
