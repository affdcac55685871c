/*
 * Checks how the group names of a stamp pack turn into an ordered list of categories with display
 * names. The first test reads the one list the process shares; the filter and order tests send
 * small made-up packs through categoriesOf, which gives buildStampCategories the names and a
 * lookup for the items of a group. foldersOf then reduces the result to folder names, so a single
 * comparison covers both which groups survive and their order.
 */
#include <gtest/gtest.h>

#include "design/layer/VeltraStampCategories.h"

#include <map>

namespace
{
    /** A pack given as group names in index order with their stored item names. */
    std::vector<StampCategory> categoriesOf (const std::vector<std::pair<juce::String, juce::StringArray>>& pack)
    {
        // The array carries the index order, which the map would lose by sorting its keys. A name
        // given twice stays twice in the array, while the map keeps the items given last.
        juce::StringArray names;
        std::map<juce::String, juce::StringArray> items;

        for (const auto& group : pack)
        {
            names.add (group.first);
            items[group.first] = group.second;
        }

        return buildStampCategories (names, [&items] (const juce::String& group) { return items[group]; });
    }

    juce::StringArray foldersOf (const std::vector<StampCategory>& list)
    {
        juce::StringArray folders;
        for (const auto& entry : list)
            folders.add (entry.folder);
        return folders;
    }

    // Neither name is a preset file, so a group holding these is judged by its name alone.
    const juce::StringArray shapes { "a.svg", "b.png" };
}

TEST (VeltraStampCategories, TheLandedPackListsEssentialsFirstAndNoMaterial)
{
    const auto& list = stampCategories();
    ASSERT_FALSE (list.empty());
    EXPECT_EQ (list.front().folder, "Essentials");
    EXPECT_EQ (list.front().displayName, "Essentials");

    for (const auto& entry : list)
    {
        EXPECT_NE (entry.folder, "WoodTextures");
        EXPECT_NE (entry.folder, "ScrapbookPapers");
        EXPECT_FALSE (entry.folder.startsWithIgnoreCase ("Thumbnail_")) << entry.folder;
        EXPECT_FALSE (entry.folder.startsWith ("EffectPresets/")) << entry.folder;
    }

    // One list for the process, and an empty entry outside it.
    EXPECT_EQ (&stampCategories(), &list);
    EXPECT_EQ (stampCategoryAt (0).folder, "Essentials");

    for (const auto index : { -1, (int) list.size() })
    {
        EXPECT_TRUE (stampCategoryAt (index).folder.isEmpty()) << index;
        EXPECT_TRUE (stampCategoryAt (index).displayName.isEmpty()) << index;
    }

    EXPECT_TRUE (isStampCategory ("Essentials"));
    EXPECT_FALSE (isStampCategory ("essentials"));
    EXPECT_FALSE (isStampCategory ("WoodTextures"));
}

TEST (VeltraStampCategories, DisplayNamesOfFolderNames)
{
    struct Case { const char* folder; const char* displayName; };
    // Each inner underscore becomes one space, so A__B gets two, and separators at the ends are
    // trimmed. A capital also starts a new word after a lower-case letter, or after capitals when
    // a lower-case letter follows it: XMLShapes splits before the S, ABC stays whole. After a
    // digit it does not split.
    const Case cases[] = {
        { "AnimalsAndPets", "Animals And Pets" },
        { "XMLShapes",      "XML Shapes" },
        { "Wild_Flowers",   "Wild Flowers" },
        { "_Holiday-",      "Holiday" },
        { "Set2Go",         "Set2Go" },
        { "A__B",           "A  B" },
        { "ABC",            "ABC" },
        { "aB",             "a B" },
        { "",               "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (stampCategoryDisplayName (c.folder), juce::String (c.displayName)) << c.folder;
}

TEST (VeltraStampCategories, GroupsThatAreNoStampsAreLeftOut)
{
    EXPECT_TRUE (categoriesOf ({}).empty());
    EXPECT_TRUE (categoriesOf ({ { "WoodTextures", shapes }, { "Thumbnail_Nature", shapes }, { "EffectPresets", shapes } }).empty());

    const auto list = categoriesOf ({
        { "Summer_PREVIEW", shapes },   { "thumbnail_Cats", shapes },   { "PreviewSummer", shapes },
        { "CatsThumbnail_", shapes },   { "EffectPresets/Old", shapes }, { "effectpresets/Old", shapes },
        { "effectpresets/New", { "a.svg", "Glow.pre" } },               { "Mixed", { "a.svg", "Layer.PREL" } },
        { ".hidden", shapes },          { "", shapes },                 { "ScrapbookPapers", shapes },
        { "Shapes", shapes },           { "Canvas", shapes },           { "Reflection_Maps", shapes },
        { "Paper_Texture_Maps", shapes }, { "Generic_Shared_Content", shapes }, { "PreviewSummer", shapes },
    });

    // A leading Thumbnail_ drops a group in either case, but EffectPresets/ must match exactly.
    // effectpresets/New goes because of its item Glow.pre. PreviewSummer was given twice and is
    // listed once.
    EXPECT_EQ (foldersOf (list), juce::StringArray ({ "CatsThumbnail_", "effectpresets/Old", "PreviewSummer" }));
}

TEST (VeltraStampCategories, EssentialsComeFirstAndTheRestByDisplayName)
{
    const auto list = categoriesOf ({
        { "Zoo", shapes }, { "Flowers", shapes }, { "essentials", shapes }, { "Essentials", shapes },
        { "FLOWERS", shapes }, { "Animals", shapes }, { "Wild_Flowers", shapes }, { "WildAnimals", shapes },
    });

    // Just the exact spelling Essentials moves to the front; essentials sorts under E. FLOWERS
    // precedes Flowers although it was given later, so input order does not settle names that
    // differ in case alone.
    EXPECT_EQ (foldersOf (list), juce::StringArray ({ "Essentials", "Animals", "essentials", "FLOWERS", "Flowers",
                                                      "WildAnimals", "Wild_Flowers", "Zoo" }));
    EXPECT_EQ (list[1].displayName, "Animals");
    EXPECT_EQ (list[6].displayName, "Wild Flowers");
}

TEST (VeltraStampCategories, PresetFileNames)
{
    struct Case { const char* name; bool preset; };
    // The whole last extension decides, in either case: e.pre.svg ends in .svg, and pre has no
    // dot.
    for (const auto& c : { Case { "a.pre", true }, Case { "b.PREL", true }, Case { "c.Pre", true }, Case { "d.prelude", false },
                           Case { "e.pre.svg", false }, Case { "pre", false } })
        EXPECT_EQ (isPresetFile (c.name), c.preset) << c.name;
}
