/*
 * Runs the factory preset installer, the loose preset mover and the preset path rules against
 * scratch folders, then compares what is on disk with an expected listing. The installer reads its
 * source through three callbacks, so most tests feed it from lists in memory that also count
 * reads, and one feeds it from a real pack file. The functions that write return an error text,
 * where an empty string means success. The installed count comes back through a pointer. Folder
 * contents are flattened into one sorted string joined with "|", so a stray or absent visible
 * entry fails the same comparison.
 */
#include <gtest/gtest.h>

#include "foundation/KvResourcePack.h"
#include "layers/PresetFolders.h"
#include "presets/PresetInstaller.h"
#include "support/VeltraTestSupport.h"

#include <map>

namespace
{
    /** A pack held in memory: groups in order, each with items in order. */
    struct MemoryPack
    {
        // Nested vectors keep groups and items in the order written, so a sorted result has to
        // come from the code under test and not from the container.
        std::vector<std::pair<juce::String, std::vector<std::pair<juce::String, juce::String>>>> groups;
        // Counts item reads under the key "group/item", which lets a test prove that something was
        // never read at all.
        std::map<juce::String, int> reads;

        // Wires the three callbacks to this object. They capture this and look at groups on each
        // call, so the MemoryPack must stay alive and in place while the returned Pack is in use,
        // and groups added later are still seen.
        PresetInstaller::Pack pack()
        {
            PresetInstaller::Pack p;
            p.groupNames = [this]
            {
                juce::StringArray names;
                for (const auto& g : groups)
                    names.add (g.first);
                return names;
            };
            p.itemNames = [this] (const juce::String& group)
            {
                juce::StringArray names;
                for (const auto& g : groups)
                    if (g.first == group)
                        for (const auto& item : g.second)
                            names.add (item.first);
                return names;
            };
            // Counts the request before searching, so a lookup that finds nothing is counted too.
            // An unknown item gives an empty block, and so does an item whose text is "", which is
            // how a test fakes an item that cannot be read.
            p.itemMemory = [this] (const juce::String& group, const juce::String& item)
            {
                ++reads[group + "/" + item];
                for (const auto& g : groups)
                    if (g.first == group)
                        for (const auto& i : g.second)
                            if (i.first == item)
                                return juce::MemoryBlock (i.second.toRawUTF8(), i.second.getNumBytesAsUTF8());
                return juce::MemoryBlock();
            };
            return p;
        }
    };

    // Three groups hold four presets between them: Fern.pre, Bloom.PREL, Sunrise.pre and Lid.pre.
    // WoodTextures holds only a picture, Fern.png lies among presets, and the groups are
    // deliberately out of alphabetical order.
    MemoryPack factoryPack()
    {
        MemoryPack pack;
        pack.groups = {
            { "EffectPresets/Papercut/Cards", { { "Fern.pre", "fern" }, { "Fern.png", "picture" }, { "Bloom.PREL", "bloom" } } },
            { "WoodTextures",                 { { "oak.jpg", "wood" } } },
            { "EffectPresets/Photo Effects",  { { "Sunrise.pre", "sunrise" } } },
            { "EffectPresets/Papercut/Boxes", { { "Lid.pre", "lid" } } },
        };
        return pack;
    }

    // Lists files and folders at every depth as paths relative to the given folder, sorted without
    // regard to case so the order does not depend on the file system. Hidden entries are left out,
    // so where dot names count as hidden a leftover ".Cards.installing" would not show here; tests
    // check for staging folders with exists() instead.
    juce::StringArray relativeFiles (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, true, "*"))
            names.add (f.getRelativePathFrom (folder));
        names.sort (true);
        return names;
    }
}

//==============================================================================
TEST (PresetInstaller, GroupsWithPresetsSortedIgnoringCaseAndTheirFolders)
{
    MemoryPack memory = factoryPack();
    // Added last and in lower case: a case-sensitive sort would put "alpha" after "Papercut" and
    // "Photo Effects", while the expected order has it first.
    memory.groups.push_back ({ "EffectPresets/alpha", { { "a.pre", "a" } } });
    const auto pack = memory.pack();

    EXPECT_EQ (PresetInstaller::factoryPresetGroups (pack).joinIntoString ("|"),
               "EffectPresets/alpha|EffectPresets/Papercut/Boxes|EffectPresets/Papercut/Cards|EffectPresets/Photo Effects");
    EXPECT_FALSE (PresetInstaller::packGroupHasPresets (pack, "WoodTextures"));

    const auto root = VeltraTest::freshFolder ("installer-folders").getChildFile ("EffectPresets");

    struct Case { const char* group; const char* relative; };
    // A null relative means the group is refused. Names are judged segment by segment: "..", ".",
    // an empty segment, a backslash, a colon or a leading "~" refuses the whole group, while "a~b"
    // passes because its tilde is not at the start. "User Presets" is refused at any depth and in
    // any case, but "User Presets 2" is a different segment and passes. A group without the
    // "EffectPresets/" prefix keeps its full name.
    const Case cases[] = {
        { "EffectPresets/Papercut/Cards", "Papercut/Cards" },
        { "EffectPresets/Photo Effects",  "Photo Effects" },
        { "Loose Group",                  "Loose Group" },
        { "EffectPresets/../../evil",     nullptr },
        { "EffectPresets/a/./b",          nullptr },
        { "/etc/presets",                 nullptr },
        { "EffectPresets//x",             nullptr },
        { "EffectPresets/a\\..\\..\\x",   nullptr },
        { "EffectPresets/C:x",            nullptr },
        { "EffectPresets/",               nullptr },
        { "EffectPresets/~/Sub",          nullptr },
        { "EffectPresets/~root/Sub",      nullptr },
        { "EffectPresets/Cards/~",        nullptr },
        { "EffectPresets/a~b",            "a~b" },
        { "EffectPresets/User Presets",   nullptr },
        { "EffectPresets/Group/User Presets", nullptr },
        { "EffectPresets/user presets/x", nullptr },
        { "EffectPresets/User Presets 2", "User Presets 2" },
    };

    for (const auto& c : cases)
    {
        const auto folder = PresetInstaller::presetFolderForGroup (root, c.group);

        // Refusal is reported as a default File, so a caller has to test for that before creating
        // anything.
        if (c.relative == nullptr)
            EXPECT_EQ (folder, juce::File()) << c.group;
        else
            EXPECT_EQ (folder.getRelativePathFrom (root), juce::String (c.relative)) << c.group;
    }

    // Staging happens in a hidden sibling of the target, in the same parent folder:
    // "Papercut/Cards" is prepared in "Papercut/.Cards.installing".
    EXPECT_EQ (PresetInstaller::stagingFolderFor (root.getChildFile ("Papercut/Cards")),
               root.getChildFile ("Papercut/.Cards.installing"));
}

TEST (PresetInstaller, FirstRunInstallsEveryCategoryAndLaterRunsOnlyMissingOnes)
{
    auto memory = factoryPack();
    const auto pack = memory.pack();
    const auto root = VeltraTest::freshFolder ("installer-runs").getChildFile ("EffectPresets");

    // Runs on a root that holds nothing yet and must still succeed. This call is what creates the
    // "User Presets" folder in the listing below; the installer on its own does not add one.
    EXPECT_EQ (PresetInstaller::moveLoosePresetsToUserPresets (root), juce::String());
    // Starts at -1 so that a count that was never written cannot pass for 0.
    int installed = -1;
    EXPECT_EQ (PresetInstaller::installFactoryPresets (root, pack, &installed), juce::String());
    // The count is of preset files, not categories: Fern.pre, Bloom.PREL, Lid.pre and Sunrise.pre
    // make 4, although only three groups have presets.
    EXPECT_EQ (installed, 4);
    EXPECT_EQ (relativeFiles (root).joinIntoString ("|"),
               "Papercut|Papercut/Boxes|Papercut/Boxes/Lid.pre|Papercut/Cards|Papercut/Cards/Bloom.PREL|Papercut/Cards/Fern.pre"
               "|Photo Effects|Photo Effects/Sunrise.pre|User Presets");
    EXPECT_EQ (root.getChildFile ("Papercut/Cards/Fern.pre").loadFileAsString(), "fern");
    EXPECT_EQ (memory.reads.count ("EffectPresets/Papercut/Cards/Fern.png"), 0u) << "pictures are not installed";

    // Second start: nothing to do, nothing read.
    memory.reads.clear();
    // One preset is edited and another deleted, but both category folders remain. An existing
    // folder is enough for its group to be skipped, whatever it contains, so neither change may be
    // undone.
    root.getChildFile ("Papercut/Cards/Fern.pre").replaceWithText ("the user's change");
    root.getChildFile ("Papercut/Boxes/Lid.pre").deleteFile();
    EXPECT_EQ (PresetInstaller::installFactoryPresets (root, pack, &installed), juce::String());
    EXPECT_EQ (installed, 0);
    // Skipping has to happen before any item is fetched, which keeps later starts cheap.
    EXPECT_TRUE (memory.reads.empty());
    EXPECT_EQ (root.getChildFile ("Papercut/Cards/Fern.pre").loadFileAsString(), "the user's change");
    EXPECT_FALSE (root.getChildFile ("Papercut/Boxes/Lid.pre").exists()) << "a deleted file stays deleted";

    // A deleted category comes back; a stale staging folder of it goes.
    root.getChildFile ("Photo Effects").deleteRecursively();
    // Imitates an installation that was cut short: the staging folder exists with one file in it,
    // but the category does not. That half.pre must not turn up in the reinstalled category.
    root.getChildFile (".Photo Effects.installing/half.pre").create();
    EXPECT_EQ (PresetInstaller::installFactoryPresets (root, pack, &installed), juce::String());
    EXPECT_EQ (installed, 1);
    EXPECT_EQ (relativeFiles (root.getChildFile ("Photo Effects")).joinIntoString ("|"), "Sunrise.pre");
    EXPECT_FALSE (root.getChildFile (".Photo Effects.installing").exists());
}

TEST (PresetInstaller, ALegacyTopLevelCategoryMovesIntoItsGroup)
{
    auto memory = factoryPack();
    const auto root = VeltraTest::freshFolder ("installer-legacy").getChildFile ("EffectPresets");
    // Cards sits directly under the root here, whereas the pack places it at "Papercut/Cards".
    root.getChildFile ("Cards").createDirectory();
    root.getChildFile ("Cards/Mine.pre").replaceWithText ("mine");

    int installed = -1;
    EXPECT_EQ (PresetInstaller::installFactoryPresets (root, memory.pack(), &installed), juce::String());
    // A moved category adds nothing to the count, so only Lid.pre and Sunrise.pre are left to make
    // 2.
    EXPECT_EQ (installed, 2) << "Boxes and Photo Effects only";
    EXPECT_FALSE (root.getChildFile ("Cards").exists());
    // The folder is moved with its contents. Since "Papercut/Cards" exists after that, the group
    // counts as installed and Fern.pre is not added next to Mine.pre.
    EXPECT_EQ (root.getChildFile ("Papercut/Cards/Mine.pre").loadFileAsString(), "mine");
    EXPECT_FALSE (root.getChildFile ("Papercut/Cards/Fern.pre").exists()) << "the moved category is the user's";
}

TEST (PresetInstaller, FailuresAreReportedAndLoseNothing)
{
    auto memory = factoryPack();
    // Missing.pre yields an empty block, which the installer must treat as a failed read. Good.pre
    // comes first and is readable, so the group breaks off after a usable item.
    memory.groups.push_back ({ "EffectPresets/Broken", { { "Good.pre", "good" }, { "Missing.pre", "" } } });
    const auto root = VeltraTest::freshFolder ("installer-failures").getChildFile ("EffectPresets");

    // A file where the group folder should be: that group fails, the others install.
    root.createDirectory();
    // A plain file with this name makes it impossible to create "Papercut/Boxes" and
    // "Papercut/Cards" below it.
    root.getChildFile ("Papercut").replaceWithText ("in the way");
    int installed = -1;
    const auto text = PresetInstaller::installFactoryPresets (root, memory.pack(), &installed);
    // Both in pack order and in sorted order a failing group comes before Photo Effects, so a
    // count of 1 shows that the run carries on after a failure. Good.pre is not counted, because
    // its category never reached its final place.
    EXPECT_EQ (installed, 1) << "Photo Effects";
    EXPECT_TRUE (text.isNotEmpty());
    EXPECT_EQ (root.getChildFile ("Papercut").loadFileAsString(), "in the way");
    EXPECT_FALSE (root.getChildFile ("Broken").exists()) << "a group that stopped leaves no half category";
    EXPECT_FALSE (root.getChildFile (".Broken.installing").exists());

    // A file where "User Presets" should be: the loose preset stays where it is.
    const auto other = VeltraTest::freshFolder ("installer-blocked");
    // The mover cannot create its target folder here, so it has to return an error and leave the
    // preset untouched.
    other.getChildFile ("User Presets").replaceWithText ("in the way");
    other.getChildFile ("Sunset.pre").replaceWithText ("sunset");
    EXPECT_TRUE (PresetInstaller::moveLoosePresetsToUserPresets (other).isNotEmpty());
    EXPECT_EQ (other.getChildFile ("Sunset.pre").loadFileAsString(), "sunset");
}

TEST (PresetInstaller, HostilePackNamesWriteNothingOutside)
{
    MemoryPack memory;
    // The first two groups are refused as a whole. The third has an acceptable name but mixes
    // three refused item names with one good one, so refusal has to work per item as well.
    memory.groups = {
        { "EffectPresets/../../Escaped", { { "x.pre", "x" } } },
        { "/tmp/veltra-escaped",         { { "x.pre", "x" } } },
        { "EffectPresets/Safe",          { { "../up.pre", "x" }, { "a/b.pre", "x" }, { "..", "x" }, { "ok.pre", "ok" } } },
    };

    const auto scratch = VeltraTest::freshFolder ("installer-hostile");
    // The extra "inner" level keeps a wrong write visible: "../../Escaped" taken from
    // inner/EffectPresets would land directly in scratch, and the listing of scratch would show
    // it.
    const auto root = scratch.getChildFile ("inner").getChildFile ("EffectPresets");
    int installed = -1;
    const auto text = PresetInstaller::installFactoryPresets (root, memory.pack(), &installed);

    EXPECT_TRUE (text.contains ("unsafe")) << text;
    // Refused items do not sink their group: ok.pre is still installed and is the one file
    // counted.
    EXPECT_EQ (installed, 1);
    EXPECT_EQ (relativeFiles (scratch).joinIntoString ("|"), "inner|inner/EffectPresets|inner/EffectPresets/Safe|inner/EffectPresets/Safe/ok.pre");
    // An absolute group name would end up outside scratch, where the listing cannot see it, so it
    // needs its own check.
    EXPECT_FALSE (juce::File ("/tmp/veltra-escaped").exists());
}

TEST (PresetInstaller, APackWithATildeGroupOrAUserPresetsGroupLeavesTheUsersFoldersAlone)
{
    // The pack file as the fuzzers replay it: groups "EffectPresets/~/Sub",
    // "EffectPresets/Group/User Presets" and "EffectPresets/Safe" (items "~.pre", "ok.pre").
    KvResourcePack packFile (juce::File (VELTRA_TEST_DATA_DIR).getChildFile ("fuzz/foundation_resource_pack/tilde-and-user-presets-groups.bin"));
    packFile.loadIndex();
    PresetInstaller::Pack pack;
    // The callbacks hold packFile by reference, so it has to outlive pack. Its index is loaded
    // above, before any of them is called.
    pack.groupNames = [&packFile] { return packFile.getGroupNames(); };
    pack.itemNames = [&packFile] (const juce::String& group) { return packFile.getItemNames (group, true); };
    pack.itemMemory = [&packFile] (const juce::String& group, const juce::String& item)
    {
        juce::MemoryBlock bytes;
        packFile.readItem (group, item, bytes);
        return bytes;
    };
    // All three groups are listed, including the two that will be refused, so refusal belongs to
    // installing and not to listing. The assertion also stops the test if the pack file was not
    // read, since the checks below would then prove nothing.
    ASSERT_EQ (PresetInstaller::factoryPresetGroups (pack).size(), 3);

    const auto scratch = VeltraTest::freshFolder ("installer-tilde");
    const auto root = scratch.getChildFile ("EffectPresets");
    root.getChildFile ("User Presets/Mine.pre").create();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    home.getChildFile ("Sub").deleteRecursively();

    int installed = -1;
    const auto text = PresetInstaller::installFactoryPresets (root, pack, &installed);

    EXPECT_TRUE (text.contains ("unsafe")) << text;
    EXPECT_EQ (installed, 1);
    // Outside Windows, JUCE takes a path that starts with "~" as absolute and expands it, so
    // getChildFile ("~/Sub") would drop the root and point into the home folder.
    EXPECT_FALSE (home.getChildFile ("Sub").exists()) << "a \"~\" group reached the home folder";
    // Covers the other refusal too: no "Group" folder appears, and "User Presets" still holds just
    // Mine.pre. The item "~.pre" is absent although its group was installed.
    EXPECT_EQ (relativeFiles (scratch).joinIntoString ("|"),
               "EffectPresets|EffectPresets/Safe|EffectPresets/Safe/ok.pre|EffectPresets/User Presets|EffectPresets/User Presets/Mine.pre");
}

TEST (PresetInstaller, ALoosePresetNamedWithATildeStaysInItsFolder)
{
    const auto root = VeltraTest::freshFolder ("installer-loose-tilde");
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    // Paths are built by joining strings, because getChildFile would read a name that begins with
    // "~" as a path of its own and not as a child of root. Each file contains its own name.
    for (const auto* name : { "~.prel", "~", "~root.pre", "Fine.pre" })
        juce::File (root.getFullPathName() + "/" + name).replaceWithText (name);
    juce::File (root.getFullPathName() + "/~.jpg").replaceWithText ("picture");

    // Leaving such a file where it is does not count as an error, and Fine.pre still moves.
    EXPECT_EQ (PresetInstaller::moveLoosePresetsToUserPresets (root), juce::String());
    EXPECT_EQ (relativeFiles (root).joinIntoString ("|"), "User Presets|User Presets/Fine.pre|~|~.jpg|~.prel|~root.pre");
    // Guards against a bare name being resolved without its folder, which could put the file in
    // the working directory.
    EXPECT_FALSE (cwd.getChildFile ("~.prel").exists());
    EXPECT_FALSE (cwd.getChildFile ("~.jpg").exists());

    // A name that is not UTF-8 is skipped by the walk and stays too.
    const auto other = VeltraTest::freshFolder ("installer-loose-bad-name");
    other.getChildFile ("Fine.pre").replaceWithText ("fine");
    // The byte 0xff never occurs in valid UTF-8, so this name cannot be carried faithfully in a
    // juce::String. The file beside it must still be moved.
    const VeltraTest::ScopedBadlyNamedFile bad (other, "bad\xff.pre");
    EXPECT_EQ (PresetInstaller::moveLoosePresetsToUserPresets (other), juce::String());
    EXPECT_TRUE (bad.exists());
    EXPECT_TRUE (other.getChildFile ("User Presets/Fine.pre").existsAsFile());
}

TEST (PresetInstaller, LoosePresetsMoveIntoUserPresetsWithTheirPictures)
{
    const auto root = VeltraTest::freshFolder ("installer-loose");
    const auto user = root.getChildFile ("User Presets");

    struct Case { juce::StringArray existing; const char* expected; };
    // A preset and its picture move under one shared stem. If the preset name is taken, the number
    // goes up: Sunset becomes Sunset(2), and Sunset(3) becomes Sunset(4) even though Sunset(2) is
    // free. If only the picture name is taken, both get " (imported)", so the old picture is
    // neither overwritten nor paired with the new preset.
    const Case cases[] = {
        { {},                                       "Sunset.jpg|Sunset.pre" },
        { { "Sunset.pre", "Sunset.jpg" },           "Sunset(2).jpg|Sunset(2).pre|Sunset.jpg|Sunset.pre" },
        { { "Sunset.jpg" },                         "Sunset (imported).jpg|Sunset (imported).pre|Sunset.jpg" },
        { { "Sunset(3).pre", "Sunset(3).jpg", "Sunset.pre" }, "Sunset(3).jpg|Sunset(3).pre|Sunset(4).jpg|Sunset(4).pre|Sunset.pre" },
    };

    for (const auto& c : cases)
    {
        // Each case starts from an empty root, so the files of one case cannot cause name clashes
        // in the next.
        root.deleteRecursively();
        user.createDirectory();

        for (const auto& name : c.existing)
            user.getChildFile (name).replaceWithText ("old");

        // Sunset(3) continues from its own number.
        const auto stem = c.existing.contains ("Sunset(3).pre") ? juce::String ("Sunset(3)") : juce::String ("Sunset");
        root.getChildFile (stem + ".pre").replaceWithText ("new");
        root.getChildFile (stem + ".jpg").replaceWithText ("new picture");
        // The extension ".prefs" begins with ".pre", so matching by prefix would wrongly move this
        // file.
        root.getChildFile ("notes.prefs").replaceWithText ("not a preset");

        EXPECT_EQ (PresetInstaller::moveLoosePresetsToUserPresets (root), juce::String());
        EXPECT_EQ (relativeFiles (user).joinIntoString ("|"), juce::String (c.expected)) << c.existing.joinIntoString (",");
        EXPECT_TRUE (root.getChildFile ("notes.prefs").existsAsFile()) << "only .pre and .prel are presets";
        EXPECT_FALSE (root.getChildFile (stem + ".pre").exists());
    }
}

TEST (PresetFolders, PresetExtensionsAndLayerPresets)
{
    struct Case { const char* path; bool preset; bool layer; };
    // Only the path is judged; none of these files is created. The last extension decides, in any
    // case, so "A.pre.tmp" and the extensionless "pre" are not presets. A .prel file is a layer
    // preset wherever it lies, while a .pre file is one only in a folder spelled exactly
    // "Layer_Presets".
    const Case cases[] = {
        { "/p/EffectPresets/A.pre",   true,  false },
        { "/p/EffectPresets/A.PRE",   true,  false },
        { "/p/EffectPresets/x.PREL",  true,  true },
        { "/p/Layer_Presets/x.pre",   true,  true },
        { "/p/layer_presets/x.pre",   true,  false },
        { "/p/EffectPresets/notes.prefs", false, false },
        { "/p/EffectPresets/A.pre.tmp",   false, false },
        { "/p/EffectPresets/pre",     false, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (PresetFolders::isPresetFile (juce::File (c.path)), c.preset) << c.path;
        EXPECT_EQ (PresetFolders::isLayerPresetFile (juce::File (c.path)), c.layer) << c.path;
    }

    // User presets lie inside the effect presets folder, while layer presets have a folder beside
    // it.
    EXPECT_EQ (PresetFolders::userPresetsFolder().getParentDirectory(), PresetFolders::effectPresetsFolder());
    EXPECT_EQ (PresetFolders::layerPresetsFolder().getParentDirectory(), PresetFolders::effectPresetsFolder().getParentDirectory());
}
