#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    Installs the factory presets from the image resource pack and tidies the effect
    presets folder.

    A factory category is copied only when its folder does not exist yet, through a
    hidden staging folder renamed into place in one step, so a category exists completely
    or not at all and the user's changes to an installed one survive. Failures come back
    as texts for the log; the installer never asks anything.

    Pack names are outside data: a group or item name that would reach outside the
    effect presets folder, or a group named like the user's own "User Presets", is skipped.
*/
namespace PresetInstaller
{
    /** The prefix of pack groups that name a category folder below the effect presets folder. */
    constexpr const char* groupPrefix = "EffectPresets/";

    /** Where the presets come from: the application's pack, or another in tests. */
    struct Pack
    {
        std::function<juce::StringArray()> groupNames;
        /** Item names as stored, with their extensions, in pack order. */
        std::function<juce::StringArray (const juce::String& group)> itemNames;
        /** An item's bytes; empty when it cannot be read. */
        std::function<juce::MemoryBlock (const juce::String& group, const juce::String& item)> itemMemory;

        /** The application's own image resource pack. */
        static Pack resourcePack();
    };

    /**
        Moves the presets lying directly in the folder into its "User Presets", each with
        its ".jpg" picture, under the first free name ("Sunset(2)", or "Sunset (imported)"
        when only the picture's name is taken); one whose name is unsafe (a leading "~")
        stays where it is. Stops at the first failure and returns its text; empty when
        everything moved.
    */
    juce::String moveLoosePresetsToUserPresets (const juce::File& folder);

    /**
        Installs every factory category whose folder does not exist. installed (may be
        null) receives the number of preset files written. Returns the last failure's
        text, or empty.
    */
    juce::String installFactoryPresets (const juce::File& folder, const Pack& pack, int* installed);

    /** The pack's groups that hold a preset item, sorted ignoring case. */
    juce::StringArray factoryPresetGroups (const Pack& pack);

    /** True when the group holds an item ending in ".pre" or ".prel" (any case). */
    bool packGroupHasPresets (const Pack& pack, const juce::String& group);

    /** The category folder of a group ("EffectPresets/" removed, the rest a relative
        path); none (a default file) when the name would leave the folder or names a
        "User Presets" folder. */
    juce::File presetFolderForGroup (const juce::File& folder, const juce::String& group);

    /** The hidden folder a category is assembled in before it is renamed into place. */
    juce::File stagingFolderFor (const juce::File& categoryFolder);

    /** True when an item name is a plain file name that stays inside its folder. */
    bool isSafeItemName (const juce::String& item);
}
