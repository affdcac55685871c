/*
 * Builds the preset folder paths from the support folder's location and tells presets by their
 * names and parent folder alone, without opening a file.
 */
#include "layers/PresetFolders.h"

#include "foundation/KvSupportFolder.h"

namespace PresetFolders
{
    juce::File effectPresetsFolder()
    {
        return KvSupportFolder::location().getChildFile (effectPresetsName);
    }

    juce::File userPresetsFolder()
    {
        return effectPresetsFolder().getChildFile (userPresetsName);
    }

    juce::File layerPresetsFolder()
    {
        return KvSupportFolder::location().getChildFile (layerPresetsName);
    }

    bool hasPresetExtension (const juce::String& fileName)
    {
        // Only the last extension counts, so "a.pre.tmp" and "notes.prefs" are not presets.
        const auto dot = fileName.lastIndexOfChar ('.');

        if (dot < 0)
            return false;

        // The dot stays in the extension because both constants begin with one.
        const auto extension = fileName.substring (dot);
        return extension.equalsIgnoreCase (effectPresetExtension) || extension.equalsIgnoreCase (layerPresetExtension);
    }

    bool isPresetFile (const juce::File& file)
    {
        return hasPresetExtension (file.getFileName());
    }

    bool isLayerPresetFile (const juce::File& file)
    {
        // Unlike the extension, the folder name is compared case-sensitively, and only the direct
        // parent counts, not a folder further up.
        return file.getFileExtension().equalsIgnoreCase (layerPresetExtension)
            || file.getParentDirectory().getFileName() == layerPresetsName;
    }
}
