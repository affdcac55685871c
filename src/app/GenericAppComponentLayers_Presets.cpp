/*
 * Saves, loads and installs presets, and keeps the layer settings used at start-up. A save goes
 * from a naming dialog through nameEntered, with a question if the name is taken, to writePreset.
 * A load is split in two: presetChosen remembers the file and starts a timer, and
 * applyPendingPreset later reads it and changes the layers. handlePresetTimer ties these delayed
 * steps together. Saving, applying and defining defaults each stop the preview thread before they
 * touch the layers.
 */
#include "app/GenericAppComponentLayers.h"

#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvTextDecoding.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "layers/PresetFolders.h"
#include "layers/StaticImageLayer.h"
#include "layers/view/GenericAppDocument.h"
#include "presets/PresetFile.h"
#include "presets/SavePresetActivityWindow.h"
#include "tools/KvTool.h"
#include "widgets/dialogs/KvAlertComponent.h"

namespace
{
    constexpr int applyDelayMs = 100;
    constexpr int refreshDelayMs = 400;
    constexpr int previewDelayMs = 2000;
    constexpr int defaultSettingsDelayMs = 200;

    const char* const saveTitle = "Save Preset";
    const char* const applyTitle = "Load Preset";
}

//==============================================================================
bool GenericAppComponentLayers::isCommandAvailable (juce::CommandID commandID) const
{
    // These two commands are available whatever state the base class would check.
    if (commandID == savePresetCommand || commandID == defineDefaultsCommand)
        return true;

    return GenericAppComponent::isCommandAvailable (commandID);
}

void GenericAppComponentLayers::showSavePresetDialog()
{
    auto* dialog = new KvNamingDialog (presetSaveDialogId, this, "Save Preset");
    dialog->setComponentID (presetSaveDialogId);
    presetNamingDialog = dialog;
}

void GenericAppComponentLayers::showSaveLayersPresetDialog()
{
    auto* dialog = new KvNamingDialog (presetLayersSaveDialogId, this, "Save selected Layer(s) as Preset");
    // The component ID is what nameEntered later compares to tell a layer preset from a full one.
    dialog->setComponentID (presetLayersSaveDialogId);
    presetNamingDialog = dialog;
}

void GenericAppComponentLayers::nameEntered (const juce::String& name, KvNamingDialog* dialog)
{
    // Only the dialog opened last may save.
    if (dialog == nullptr || dialog != presetNamingDialog.getComponent() || name.isEmpty())
        return;

    // Kept in a member because the answer to the replace question brings back only the name, not
    // the kind of preset.
    savingLayerPreset = dialog->getComponentID() == presetLayersSaveDialogId;

    // The kind of preset is part of the lookup, so the clash is checked for the kind being saved.
    if (PresetFile::clashFile (presetSaveFolder(), name, savingLayerPreset).existsAsFile())
    {
        if (auto* view = getDocumentView())
            view->setMouseCursor (juce::MouseCursor::NormalCursor);

        // The answer may come after this component is deleted; the safe pointer is then null and
        // nothing is written.
        juce::Component::SafePointer<GenericAppComponentLayers> self (this);
        getDialogs().askOkCancel (replacePresetTitle,
                                  "You already have a preset named \"" + name + "\". Would you like to replace it?",
                                  [self, name] (bool ok)
                                  {
                                      if (self != nullptr)
                                          self->replacePresetAnswered (ok, name);
                                  });
        return;
    }

    writePreset (name, savingLayerPreset);
}

void GenericAppComponentLayers::replacePresetAnswered (bool ok, const juce::String& name)
{
    // Runs for both answers, because nameEntered changed the mouse cursor before asking.
    if (auto* tool = getCurrentTool())
        tool->documentViewChanged();

    if (ok)
        writePreset (name, savingLayerPreset);
}

KvRetained<KvImageRgbaBytes> GenericAppComponentLayers::renderForPresetPicture()
{
    return KvRetained<KvImageRgbaBytes>::adopt (getLayerManager().render (nullptr, false, true));
}

bool GenericAppComponentLayers::writePreset (const juce::String& name, bool layerPreset)
{
    // Returns once the preset in progress is done, so no preview is being drawn while the layers
    // are saved and rendered below.
    stopPresetPreviewRendering();

    // Everything the file holds is taken here, on the message thread; the save thread
    // only encodes the picture and writes.
    PresetFile::SaveRequest request;
    request.folder = presetSaveFolder();
    request.name = name;
    request.layerPreset = layerPreset;

    if (layerPreset)
    {
        getLayerManager().saveSelectedLayers (request.payload, true);
    }
    else
    {
        LayerIoOptions options;
        options.presetFile = true;
        getLayerManager().saveDocument (request.payload, options);
    }

    request.render = renderForPresetPicture();

    juce::String error;

    // Exceptions from either way of saving become error text, so they end in the same warning as
    // an ordinary failure. An empty text means success.
    try
    {
        if (isShowing())
        {
            SavePresetActivityWindow activity (std::move (request));
            activity.runThread (SavePresetActivityWindow::threadPriority);
            error = activity.getError();
        }
        else
        {
            // Off screen there is no spinner to show.
            error = PresetFile::save (request);
        }
    }
    catch (const std::exception& failure)
    {
        error = failure.what();
    }

    if (error.isNotEmpty())
    {
        getDialogs().showWarning (saveTitle, "The preset could not be saved. " + error);
        return false;
    }

    // The bar refresh is due after 400 ms and the previews after 2000 ms, so the new preset can be
    // listed before pictures are drawn. Another save in that time restarts both waits, and a quick
    // series of saves leads to one refresh.
    startTimer (refreshPresetsTimer, refreshDelayMs);
    startTimer (presetPreviewTimer, previewDelayMs);
    return true;
}

KvPropertySet GenericAppComponentLayers::readPropertySetXml (const juce::File& file)
{
    // Every failure gives an empty set: a file at or above the size limit, one that can't be
    // loaded, or text that isn't valid XML. A caller can't tell these apart from a file without
    // settings.
    KvPropertySet set;

    if (file.getSize() >= PresetFile::maxXmlBytes)
        return set;

    juce::MemoryBlock bytes;

    if (file.loadFileAsData (bytes))
        if (auto xml = KvPropertySet::parseXmlText (stringFromUntrustedUtf8 (bytes.getData(), bytes.getSize())))
            if (! set.restoreFromXml (*xml))
                set.clear();

    return set;
}

//==============================================================================
void GenericAppComponentLayers::presetChosen (const juce::File& file)
{
    // Cancels a choice still waiting, so the last one wins. With clicks at 0 and 60 ms, the first
    // timer never fires and the second preset is applied at about 160 ms.
    stopTimer (applyPresetTimer);

    if (isRenderPending())
        return;

    pendingPresetFile = file;

    if (canvasImage() == nullptr)
        return;

    // Reads and clears the flag in one step, so it silences a single load and the next one shows
    // the activity again.
    if (std::exchange (quietPresetLoad, false) == false)
        showActivity (loadingPresetTitle, true, true);

    // The delay returns control to the message loop before the layers are loaded, which gives the
    // activity a chance to appear.
    startTimer (applyPresetTimer, applyDelayMs);
}

void GenericAppComponentLayers::applyPendingPreset()
{
    if (isRenderPending())
        return;

    stopPresetPreviewRendering();

    // A copy, so the file used in the messages and in presetDocumentLoaded stays the same even if
    // another preset is chosen.
    const auto file = pendingPresetFile;
    const bool layerPreset = PresetFolders::isLayerPresetFile (file);
    const auto contents = PresetFile::read (file, layerPreset);
    auto& manager = getLayerManager();

    // Nothing follows that would take "Loading Preset" away: it goes here.
    auto applyNothing = [this, &file] (const juce::String& why, bool tell)
    {
        hideActivity();
        juce::Logger::writeToLog ("Preset not applied: " + file.getFullPathName() + ": " + why);

        if (tell)
            getDialogs().showWarning (applyTitle, "The preset \"" + file.getFileNameWithoutExtension()
                                                      + "\" could not be applied: " + why + ".");

        restoreLayerRowSelection();
    };

    // A file that can't be read is reported to the user; one that reads well but holds no settings
    // is only logged. Both leave before any layer is changed.
    if (! contents.wasRead())
        return applyNothing (contents.error, true);

    if (const_cast<KvPropertySet&> (contents.set).getAllProperties().size() == 0)
        return applyNothing ("it holds no settings", false);

    // Loading a full preset replaces the document the tool works on, whereas a layer preset only
    // adds to it and keeps the tool.
    if (! layerPreset)
        setCurrentTool (nullptr);

    // Closes the controls before the layers change, so they don't stay open on a layer that the
    // load may remove.
    showLayerControls (nullptr);

    if (! layerPreset)
    {
        manager.loadDocument (contents.set, this, LayerIoOptions(), false);
    }
    else if (! manager.addLayersFromDocument (contents.set, this, false))
    {
        // The preset was refused for its number of layers. The rows and the controls closed above
        // are brought back, and the return skips both the undo step and the render.
        rebuildLayerRows (true);
        showLayerControls (manager.getSelectedLayer());
        hideActivity();

        auto* alert = new KvAlertComponent ("ExceededLayers", "Too Many Layers",
                                            "Cannot add this as it will exceed the maximum number of layers.", nullptr);
        alert->setComponentID ("ExceededLayers");
        restoreLayerRowSelection();
        return;
    }

    presetDocumentLoaded (file);
    rebuildLayerRows (true);

    // The static image layer gets no controls here, so they stay closed when it is the selected
    // one.
    if (auto* selected = manager.getSelectedLayer(); selected != nullptr && selected != manager.getStaticImageLayer())
        showLayerControls (selected);

    cacheUndo();
    renderRequested (false, nullptr);
    restoreLayerRowSelection();
}

//==============================================================================
void GenericAppComponentLayers::defineCurrentSettingsAsDefaults()
{
    stopPresetPreviewRendering();

    KvPropertySet set;
    // Stores the whole current document in the same form that applyStartupLayerSettings loads.
    getLayerManager().saveDocument (set, LayerIoOptions());

    const auto xml = set.createXml();
    auto& defaults = getDefaultLayerSettings();
    defaults.setValue (startupLayerSettingsKey, xml.get());

    if (! saveDefaultLayerSettings())
    {
        getDialogs().showWarning (defaultSettingsTitle, "The default settings could not be saved.");
        return;
    }

    // The entry under the same key in the general settings goes only after the defaults are saved,
    // so a failed save leaves it in place.
    getSettings().removeValue (startupLayerSettingsKey);
    saveSettings();
    startTimer (defaultSettingsTimer, defaultSettingsDelayMs);
}

bool GenericAppComponentLayers::applyStartupLayerSettings()
{
    // Returns false when nothing is stored, when it can't be restored or when it is empty, all
    // before the layers are touched.
    const auto xml = getDefaultLayerSettings().getXmlValue (startupLayerSettingsKey);

    if (xml == nullptr)
        return false;

    KvPropertySet set;

    if (! set.restoreFromXml (*xml) || set.getAllProperties().size() == 0)
        return false;

    auto& manager = getLayerManager();
    manager.loadDocument (set, this, LayerIoOptions(), false);

    // Here the document is already loaded, so false doesn't mean the layers are unchanged. One
    // layer counts as failure, two as success.
    if (manager.getNumLayers() < 2)
        return false;

    if (auto* selected = manager.getSelectedLayer(); selected != nullptr && selected != manager.getStaticImageLayer())
        showLayerControls (selected);

    return true;
}

void GenericAppComponentLayers::rebuildDefaultPresets()
{
    installPresets();
    refreshPresetBar();
}

juce::File GenericAppComponentLayers::presetSaveFolder() const
{
    return PresetFolders::effectPresetsFolder();
}

//==============================================================================
bool GenericAppComponentLayers::handlePresetTimer (int timerId)
{
    // True means the timer belonged to presets and was handled; false leaves the id to the caller.
    switch (timerId)
    {
        case applyPresetTimer:      applyPendingPreset(); return true;
        // The host's path takes the same route as a click in the list, including the 100 ms wait.
        case hostPresetTimer:       presetChosen (getHostSession().photosDataPath); return true;
        case refreshPresetsTimer:   refreshPresetBar(); return true;
        case presetPreviewTimer:    presetPreviewTimerFired(); return true;
        case defaultSettingsTimer:  getDialogs().showInfo (defaultSettingsTitle, defaultSettingsMessage); return true;
        default:                    return false;
    }
}
