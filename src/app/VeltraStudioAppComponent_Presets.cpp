/*
 * Applies a loaded preset, prepares the layers for a preset's picture and installs the preset
 * files.
 */
#include "app/VeltraStudioAppComponent.h"

#include "foundation/KvImageRgbaBytes.h"
#include "layers/LayerManager.h"
#include "layers/PresetFolders.h"

void VeltraStudioAppComponent::presetDocumentLoaded (const juce::File& file)
{
    setChosenPresetFile (file);
    presetApplied();
}

KvRetained<KvImageRgbaBytes> VeltraStudioAppComponent::renderForPresetPicture()
{
    // Designs are fitted before their sheets are rebuilt, and both steps precede the render that
    // shows them.
    fitLoadedDesignsToCard();
    rebuildMarkedSheets();
    layerManager->setFullSize (false);
    return GenericAppComponentLayers::renderForPresetPicture();
}

void VeltraStudioAppComponent::installPresets()
{
    const auto folder = PresetFolders::effectPresetsFolder();

    // A non-empty message is logged and does not stop the installation that follows.
    if (const auto text = PresetInstaller::moveLoosePresetsToUserPresets (folder); text.isNotEmpty())
        juce::Logger::writeToLog (text);

    int installed = 0;

    if (const auto text = PresetInstaller::installFactoryPresets (folder, factoryPresetPack, &installed); text.isNotEmpty())
        juce::Logger::writeToLog (text);

    if (installed > 0)
        refreshPresetBar();
}
