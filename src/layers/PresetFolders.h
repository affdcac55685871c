#pragma once

#include <juce_core/juce_core.h>

/**
    Where presets live in the application's support folder, and which files are presets.

    "EffectPresets" holds one folder per category (factory categories may sit one level
    deeper, inside a group folder), "User Presets" inside it the user's own presets
    gathered at start-up, and "Layer_Presets" the presets that are always added as layers.
*/
namespace PresetFolders
{
    constexpr const char* effectPresetsName = "EffectPresets";
    constexpr const char* userPresetsName = "User Presets";
    constexpr const char* layerPresetsName = "Layer_Presets";

    /** A whole layer stack, and the selected layers only. */
    constexpr const char* effectPresetExtension = ".pre";
    constexpr const char* layerPresetExtension = ".prel";

    /** The folder of the effect presets (nothing is created). */
    juce::File effectPresetsFolder();

    /** "User Presets" inside the effect presets folder. */
    juce::File userPresetsFolder();

    /** The folder whose every file is applied as a layer preset. */
    juce::File layerPresetsFolder();

    /** True for the extensions ".pre" and ".prel", in any case; "notes.prefs" is none. */
    bool isPresetFile (const juce::File& file);
    bool hasPresetExtension (const juce::String& fileName);

    /** True for ".prel" in any case, or for any file in a folder named exactly "Layer_Presets". */
    bool isLayerPresetFile (const juce::File& file);
}
