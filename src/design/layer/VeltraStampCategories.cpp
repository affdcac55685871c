/*
 * Turns the group names of the resource pack into a sorted list of stamp categories and answers
 * lookups in it. Each name passes two filters, one on the items stored in the group and one on the
 * name itself, and then gets a display name; the sort runs once the list is complete. The shared
 * list is built on first use from the pack's own names, and the lookups by index and by folder
 * both read it. The builder takes its names and item lookup as arguments, so it does not depend on
 * the pack.
 */
#include "design/layer/VeltraStampCategories.h"

#include "foundation/KvResourcePack.h"

#include <algorithm>
#include <cctype>
#include <cwctype>

namespace
{
    const char* const essentialsFolder = "Essentials";

    /** Pack groups of other material, never stamps. */
    const juce::StringArray& materialGroups()
    {
        static const juce::StringArray names { "Generic_Shared_Content", "ScrapbookPapers", "WoodTextures", "Shapes",
                                               "Reflection_Maps", "Canvas", "Paper_Texture_Maps" };
        return names;
    }

    bool isSkippedGroup (const juce::String& name)
    {
        return name == "EffectPresets"
            || name.startsWith ("EffectPresets/")
            || name.isEmpty()
            || name.startsWithChar ('.')
            || name.startsWithIgnoreCase ("Thumbnail_")
            || name.endsWithIgnoreCase ("_Preview")
            || materialGroups().contains (name);
    }

    // A character counts as upper case when lowering it changes it, so digits, spaces and
    // separators are neither upper nor lower.
    bool isUpper (juce::juce_wchar c)   { return (juce::juce_wchar) std::towlower ((wint_t) c) != c; }
    bool isLower (juce::juce_wchar c)   { return (juce::juce_wchar) std::towupper ((wint_t) c) != c; }

    /** Byte-wise comparison of the UTF-8 text with only A-Z folded. */
    int compareFoldingAscii (const juce::String& a, const juce::String& b)
    {
        const auto* p = a.toRawUTF8();
        const auto* q = b.toRawUTF8();

        for (;; ++p, ++q)
        {
            // Going through unsigned char makes bytes of 0x80 and above sort after all ASCII.
            const auto x = (unsigned char) (*p >= 'A' && *p <= 'Z' ? *p + 32 : *p);
            const auto y = (unsigned char) (*q >= 'A' && *q <= 'Z' ? *q + 32 : *q);

            // A shorter text ends in a zero byte that differs from the other's next byte, so
            // neither pointer runs past its end.
            if (x != y || x == 0)
                return (int) x - (int) y;
        }
    }

    bool comesBefore (const StampCategory& a, const StampCategory& b)
    {
        const auto aFirst = a.folder == essentialsFolder, bFirst = b.folder == essentialsFolder;

        if (aFirst != bFirst)
            return aFirst;

        if (const auto order = compareFoldingAscii (a.displayName, b.displayName))
            return order < 0;

        // Different folders can share a display name: "Fun_Time" and "FunTime" both give "Fun
        // Time". Comparing the folders keeps their order fixed, which std::sort alone would not.
        return a.folder.compare (b.folder) < 0;
    }
}

bool isPresetFile (const juce::String& fileName)
{
    return fileName.endsWithIgnoreCase (".pre") || fileName.endsWithIgnoreCase (".prel");
}

juce::String stampCategoryDisplayName (const juce::String& folder)
{
    juce::String result;
    juce::juce_wchar previous = 0;
    auto position = folder.getCharPointer();

    for (int index = 0; ! position.isEmpty(); ++index)
    {
        const auto c = position.getAndAdvance();
        const auto next = *position;

        if (c == '_' || c == '-')
            result << ' ';
        else
        {
            // In "3DShapes" the D follows a digit and gets no space, while the S follows a capital
            // and precedes a lower-case letter, giving "3D Shapes".
            if (index > 0 && isUpper (c)
                 && (isLower (previous) || (isUpper (previous) && next != 0 && isLower (next))))
                result << ' ';

            result += juce::String::charToString (c);
        }

        previous = c;
    }

    return result.trim();
}

std::vector<StampCategory> buildStampCategories (const juce::StringArray& groupNames,
                                                 const std::function<juce::StringArray (const juce::String&)>& storedItemNames)
{
    std::vector<StampCategory> list;

    for (const auto& name : groupNames)
    {
        const auto items = storedItemNames (name);

        // A single preset file rules out the whole group, whatever its name.
        if (std::any_of (items.begin(), items.end(), [] (const juce::String& item) { return isPresetFile (item); }))
            continue;

        if (isSkippedGroup (name)
             || std::any_of (list.begin(), list.end(), [&] (const StampCategory& entry) { return entry.folder == name; }))
            continue;

        list.push_back ({ stampCategoryDisplayName (name), name });
    }

    std::sort (list.begin(), list.end(), comesBefore);
    return list;
}

const std::vector<StampCategory>& stampCategories()
{
    // Built by the first caller; a concurrent first caller waits for it.
    static const std::vector<StampCategory> list = buildStampCategories (
        resourcePackGroupNames(),
        [] (const juce::String& group) { return resourcePackItemNames (group, true); });
    return list;
}

StampCategory stampCategoryAt (int index)
{
    const auto& list = stampCategories();
    // The range test comes before the cast, which would turn a negative index into a huge one.
    return index >= 0 && index < (int) list.size() ? list[(size_t) index] : StampCategory();
}

bool isStampCategory (const juce::String& folder)
{
    const auto& list = stampCategories();
    return std::any_of (list.begin(), list.end(), [&] (const StampCategory& entry) { return entry.folder == folder; });
}
