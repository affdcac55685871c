/*
 * Moves presets lying loose in a folder into the user's own subfolder, and installs the bundled
 * preset groups as category folders. The pack is reached through three functions: group names,
 * item names and item bytes. A missing category is filled in a staging folder and then moved to
 * its final name, so a category that exists counts as installed. Trouble with one group does not
 * stop the others, whereas moving loose presets ends at the first failed move.
 */
#include "presets/PresetInstaller.h"

#include "foundation/KvFileNames.h"
#include "foundation/KvFolderWalk.h"
#include "foundation/KvResourcePack.h"
#include "layers/PresetFolders.h"

namespace PresetInstaller
{
    namespace
    {
        /** The first free name in folder for a stem and an extension (with its dot). */
        juce::File firstFreeName (const juce::File& folder, const juce::String& stem, const juce::String& extension)
        {
            // With "Glow.pre" taken, the next name is "Glow (2).pre".
            return folder.getNonexistentChildFile (stem, extension, true);
        }
    }

    Pack Pack::resourcePack()
    {
        Pack pack;
        pack.groupNames = [] { return resourcePackGroupNames(); };
        pack.itemNames = [] (const juce::String& group) { return resourcePackItemNames (group, true); };
        pack.itemMemory = [] (const juce::String& group, const juce::String& item)
        {
            // Stays empty when the item gives no bytes, which installFactoryPresets treats as a
            // failed read.
            juce::MemoryBlock block;
            resourcePackItemMemory (group, item, block);
            return block;
        };
        return pack;
    }

    bool isSafeItemName (const juce::String& item)
    {
        return KvFileNames::isSafePathElement (item);
    }

    //==============================================================================
    juce::String moveLoosePresetsToUserPresets (const juce::File& folder)
    {
        const auto user = folder.getChildFile (PresetFolders::userPresetsName);
        const auto created = user.createDirectory();

        if (created.failed())
            return created.getErrorMessage();

        // Listed before the first move, so the files moved below do not change the walk.
        const auto files = KvFolderWalk::filesIn (folder);

        for (const auto& preset : files)
        {
            if (! PresetFolders::isPresetFile (preset))
                continue;

            if (! KvFileNames::isSafePathElement (preset.getFileName()))
            {
                juce::Logger::writeToLog ("Left a preset with an unsafe name where it is: " + preset.getFullPathName());
                continue;
            }

            const auto extension = preset.getFileExtension();
            auto target = firstFreeName (user, preset.getFileNameWithoutExtension(), extension);
            const auto picture = preset.withFileExtension (".jpg");

            // Keep the preset and its picture under one name when only the picture's is taken.
            while (picture.existsAsFile() && target.withFileExtension (".jpg").exists())
                target = firstFreeName (user, target.getFileNameWithoutExtension() + " (imported)", extension);

            // Presets moved earlier stay moved; calling again carries on with those left.
            if (! preset.moveFileTo (target))
                return "Could not move preset into User Presets: " + preset.getFileName();

            // The picture takes the preset's final name, which may differ from its old one:
            // "Glow.jpg" follows "Glow (2).pre" as "Glow (2).jpg".
            if (picture.existsAsFile() && ! picture.moveFileTo (target.withFileExtension (".jpg")))
                return "Could not move preset thumbnail: " + picture.getFileName();
        }

        return {};
    }

    //==============================================================================
    bool packGroupHasPresets (const Pack& pack, const juce::String& group)
    {
        // One preset among the items is enough; a group without presets is not a category.
        for (const auto& item : pack.itemNames (group))
            if (PresetFolders::hasPresetExtension (item))
                return true;

        return false;
    }

    juce::StringArray factoryPresetGroups (const Pack& pack)
    {
        juce::StringArray groups;

        for (const auto& group : pack.groupNames())
            if (packGroupHasPresets (pack, group))
                groups.add (group);

        groups.sort (true);
        return groups;
    }

    juce::File presetFolderForGroup (const juce::File& folder, const juce::String& group)
    {
        // After the prefix, "Light/Soft" gives folder/Light/Soft. One refused element drops the
        // whole group, and an empty File tells the caller so.
        auto relative = group.startsWith (groupPrefix) ? group.substring ((int) std::strlen (groupPrefix)) : group;
        const auto elements = juce::StringArray::fromTokens (relative, "/", "");

        // Without this an empty group name would give the preset folder itself.
        if (elements.isEmpty())
            return {};

        auto result = folder;

        for (const auto& element : elements)
        {
            // A category named like the user's own folder would take that folder over.
            if (! KvFileNames::isSafePathElement (element) || element.equalsIgnoreCase (PresetFolders::userPresetsName))
                return {};

            result = result.getChildFile (element);
        }

        return result;
    }

    juce::File stagingFolderFor (const juce::File& categoryFolder)
    {
        // Beside the category, so the final move is a rename within one folder: "Light" is
        // prepared in ".Light.installing".
        return categoryFolder.getSiblingFile ("." + categoryFolder.getFileName() + ".installing");
    }

    juce::String installFactoryPresets (const juce::File& folder, const Pack& pack, int* installed)
    {
        // Holds the latest problem; a later one replaces it, and a group that succeeds does not
        // clear it.
        juce::String text;
        int total = 0;

        for (const auto& group : factoryPresetGroups (pack))
        {
            const auto target = presetFolderForGroup (folder, group);

            if (target == juce::File())
            {
                text = "Skipped bundled preset group with an unsafe name: " + group;
                juce::Logger::writeToLog (text);
                continue;
            }

            // An existing category is left alone, with whatever the user changed or deleted in it.
            if (target.exists())
                continue;

            // A nested group such as "Light/Soft" needs "Light" to exist before anything can be
            // moved into it.
            const auto parent = target.getParentDirectory();
            const auto parentMade = parent.createDirectory();

            if (parentMade.failed())
            {
                text = parentMade.getErrorMessage();
                continue;
            }

            // Older versions installed categories directly in the effect presets folder.
            const auto legacy = folder.getChildFile (target.getFileName());

            // For a group of one element both paths are the same, so there is nothing to move.
            // Otherwise the old folder is taken over as it stands, and the bundled items are
            // neither added nor counted.
            if (legacy != target && legacy.isDirectory())
            {
                if (! legacy.moveFileTo (target))
                    text = "Could not move preset category into its group: " + legacy.getFullPathName();

                continue;
            }

            const auto staging = stagingFolderFor (target);
            // An interrupted run may have left files here that would otherwise end up in the
            // category.
            staging.deleteRecursively();

            if (staging.exists() || staging.createDirectory().failed())
            {
                text = "Could not create preset folder: " + target.getFullPathName();
                continue;
            }

            int count = 0;
            bool stopped = false;

            for (const auto& item : pack.itemNames (group))
            {
                if (! PresetFolders::hasPresetExtension (item))
                    continue;

                if (! isSafeItemName (item))
                {
                    juce::Logger::writeToLog ("Skipped bundled preset with an unsafe name: " + group + "/" + item);
                    continue;
                }

                const auto data = pack.itemMemory (group, item);

                // Giving up the whole group keeps the category missing, so a later run tries it
                // again.
                if (data.isEmpty())
                {
                    text = "Could not read bundled preset: " + group + "/" + item;
                    stopped = true;
                    break;
                }

                if (! staging.getChildFile (item).replaceWithData (data.getData(), data.getSize()))
                {
                    text = "Could not install preset: " + target.getChildFile (item).getFullPathName();
                    stopped = true;
                    break;
                }

                ++count;
            }

            if (! stopped)
            {
                // The category gets its final name only once it is filled, and its presets count
                // only when this move has worked.
                if (staging.moveFileTo (target))
                    total += count;
                else
                    text = "Could not install preset folder: " + target.getFullPathName();
            }

            // True after a stopped group or a failed move; a successful move leaves nothing here.
            if (staging.exists())
                staging.deleteRecursively();
        }

        if (installed != nullptr)
            *installed = total;

        return text;
    }
}
