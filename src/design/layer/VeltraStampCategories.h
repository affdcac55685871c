#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/**
    The categories of built-in shapes (stamps): the groups of the image resource pack that
    are neither presets nor other material, "Essentials" first and the rest by display name.
    It sits with shape import, its first user; the design editor's shelf reads it from above.
*/
struct StampCategory
{
    juce::String displayName;
    juce::String folder;        // the pack group, compared exactly
};

/** The list of the application's pack, built by the first call from any thread and kept
    unchanged for the life of the process. */
const std::vector<StampCategory>& stampCategories();

/** An entry of that list; both fields empty for an index outside it. */
StampCategory stampCategoryAt (int index);

/** True when some category has exactly this folder. */
bool isStampCategory (const juce::String& folder);

/** The words shown for a folder name: separators become spaces, words of mixed case are
    split ("AnimalsAndPets" gives "Animals And Pets", "XMLShapes" gives "XML Shapes"). */
juce::String stampCategoryDisplayName (const juce::String& folder);

/** True for the file name of an effect or layer preset (".pre" or ".prel", any case). */
bool isPresetFile (const juce::String& fileName);

/** The list made from group names in index order, with a function giving a group's
    stored item names (to recognise preset groups). */
std::vector<StampCategory> buildStampCategories (const juce::StringArray& groupNames,
                                                 const std::function<juce::StringArray (const juce::String&)>& storedItemNames);
