/*
 * Saves, installs and applies presets and checks the files, the layer stack, the undo position and
 * the messages that result. Most tests drive the app component without a window, with a recorder
 * in place of its dialogs and a preset folder of their own; the last window tests go through the
 * real dialogs and the preferences panel. A save goes from a naming dialog through nameEntered to
 * a file, while a chosen preset waits for the apply timer before it changes the layers. Tests
 * therefore call settle after newProject and use apply, which waits for that timer. Results are
 * mostly read as layer counts, where a new project starts with two.
 */
#include "app/MainWindowTestSupport.h"

#include "foundation/KvImageRgbaBytes.h"
#include "layers/LayerManager.h"
#include "layers/PresetFolders.h"
#include "layers/ProjectContainer.h"
#include "presets/PresetFile.h"
#include "presets/PresetInstaller.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/panels/KvPreferenceComponent.h"

using namespace AppWindowTest;

namespace
{
    /** The product component with its presets in the test's own folder. */
    class PresetTestApp final : public VeltraStudioAppComponent
    {
    public:
        PresetTestApp (std::unique_ptr<ProjectDialogs> dialogs, const juce::File& settings, const juce::File& presets)
            : VeltraStudioAppComponent (std::move (dialogs), settings), presetFolder (presets)
        {
            // An empty pack keeps start-up from installing anything. The installer test puts its
            // own functions in its place.
            factoryPresetPack.groupNames = [] { return juce::StringArray(); };
        }

        juce::File presetSaveFolder() const override    { return presetFolder; }
        // Counts the calls instead of rebuilding a bar, so that a test can tell how often a
        // refresh was asked for.
        void refreshPresetBar() override                { ++barRefreshes; }
        int getMaximumLayerCount() const override       { return layerLimit; }

        juce::File presetFolder;
        int barRefreshes = 0;
        // Left at -1, the other tests here append layers without being refused. The limit test
        // sets it to a real count.
        int layerLimit = -1;
    };

    // A file that cannot be read gives an empty block, so comparing two missing files would find
    // them equal.
    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    // The cast is there because getAllProperties cannot be called on a const set. Nothing is
    // changed through it.
    int propertyCount (const KvPropertySet& set)
    {
        return const_cast<KvPropertySet&> (set).getAllProperties().size();
    }
}

class PresetOperations : public ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        presets = folder.getChildFile ("presets");
        auto recording = std::make_unique<RecordingDialogs>();
        // The plain pointer is taken before the recorder moves into the app, which owns it from
        // then on. It is valid for as long as the app keeps these dialogs.
        dialogs = recording.get();
        app = std::make_unique<PresetTestApp> (std::move (recording), folder.getChildFile ("Settings.xml"), presets);
        app->initialiseHostSession();
        newProject (200.0, 100.0);
        settle();
    }

    // The cast holds because SetUp creates the app as a PresetTestApp.
    PresetTestApp& product()    { return static_cast<PresetTestApp&> (*app); }

    /** Lets the pending preview refresh run, so that a preset click is not dropped. */
    void settle()
    {
        EXPECT_TRUE (runUntil ([this] { return ! app->isRenderPending(); }, 10000));
    }

    /** Answers the naming dialog of the kind with a name, as its Ok button does. */
    void enterName (const juce::String& name, bool layerPreset)
    {
        if (layerPreset)
            app->showSaveLayersPresetDialog();
        else
            app->showSavePresetDialog();

        std::unique_ptr<KvNamingDialog> dialog (app->getPresetNamingDialog());
        ASSERT_NE (dialog, nullptr);
        app->nameEntered (name, dialog.get());
    }

    /** Clicks a preset and waits until the apply timer has run. */
    void apply (const juce::File& file)
    {
        app->presetChosen (file);
        // The timer stops once the pending preset has been handled, whether it was applied or
        // refused. Only then do the layer count and the warnings mean anything.
        EXPECT_TRUE (runUntil ([this] { return ! app->isTimerRunning (GenericAppComponentLayers::applyPresetTimer); }, 10000));
        settle();
    }

    int layerCount() const      { return app->getLayerManager().getNumLayers(); }

    juce::File presets;
};

//==============================================================================
TEST_F (PresetOperations, SavingAsksBeforeReplacingAndKeepsOneKindPerName)
{
    presets.createDirectory();
    // The two kinds of preset differ only in their extension and share the picture's base name, so
    // an old A.prel and A.jpg both stand in the way of a new A.pre.
    presets.getChildFile ("A.prel").replaceWithText ("old layer preset");
    presets.getChildFile ("A.jpg").replaceWithText ("old picture");

    // An effect preset A beside the layer preset A asks first.
    enterName ("A", false);
    ASSERT_EQ (dialogs->questions.size(), 1u);
    EXPECT_EQ (dialogs->questions[0].title, "Replace Preset?");
    EXPECT_EQ (dialogs->questions[0].message, "You already have a preset named \"A\". Would you like to replace it?");
    EXPECT_FALSE (presets.getChildFile ("A.pre").exists()) << "nothing is written before the answer";

    ASSERT_TRUE (dialogs->answerQuestion (true));
    EXPECT_TRUE (presets.getChildFile ("A.pre").existsAsFile());
    EXPECT_FALSE (presets.getChildFile ("A.prel").exists());
    EXPECT_FALSE (presets.getChildFile ("A.jpg").exists());
    // A successful save starts both timers, one for the list and one for the preview. The failed
    // save in the next test must start neither.
    EXPECT_TRUE (app->isTimerRunning (GenericAppComponentLayers::refreshPresetsTimer));
    EXPECT_TRUE (app->isTimerRunning (GenericAppComponentLayers::presetPreviewTimer));

    const auto contents = PresetFile::read (presets.getChildFile ("A.pre"), false);
    ASSERT_TRUE (contents.wasRead()) << contents.error;
    // The stored count leaves out one layer of the stack: a new project has two layers and is
    // saved with a LayerCount of 1.
    EXPECT_EQ (contents.set.getIntValue ("LayerCount"), layerCount() - 1);

    // Cancel leaves the file as it was.
    const auto before = bytesOf (presets.getChildFile ("A.pre"));
    enterName ("A", false);
    ASSERT_EQ (dialogs->questions.size(), 2u);
    ASSERT_TRUE (dialogs->answerQuestion (false));
    EXPECT_EQ (bytesOf (presets.getChildFile ("A.pre")), before);

    // A layer preset A beside the effect preset A asks nothing and takes its place.
    enterName ("A", true);
    // Still two questions, so none was added for the layer preset.
    EXPECT_EQ (dialogs->questions.size(), 2u);
    EXPECT_TRUE (presets.getChildFile ("A.prel").existsAsFile());
    EXPECT_FALSE (presets.getChildFile ("A.pre").exists());
    EXPECT_TRUE (dialogs->warnings.empty()) << warningTexts();
}

TEST_F (PresetOperations, OnlyTheLastDialogSavesAndAFailedSaveKeepsTheOldPreset)
{
    app->showSavePresetDialog();
    // Both dialogs are kept alive, so that the older one can still send a name after the newer one
    // has taken its place.
    std::unique_ptr<KvNamingDialog> older (app->getPresetNamingDialog());
    app->showSavePresetDialog();
    std::unique_ptr<KvNamingDialog> newer (app->getPresetNamingDialog());

    app->nameEntered ("Old", older.get());
    app->nameEntered ("", newer.get());
    EXPECT_FALSE (presets.exists()) << "an old dialog or an empty name saves nothing";

    // The refused empty name has not used up the dialog: the same one can still save.
    app->nameEntered ("B", newer.get());
    ASSERT_TRUE (presets.getChildFile ("B.pre").existsAsFile());
    const auto before = bytesOf (presets.getChildFile ("B.pre"));

    // The save of B started these timers. They are stopped so that the checks at the end show what
    // the failed save does.
    for (auto id : { GenericAppComponentLayers::refreshPresetsTimer, GenericAppComponentLayers::presetPreviewTimer })
        app->stopTimer (id);

    // This makes B.pre.tmp a folder with a file inside, so a save that writes to that name first
    // cannot go ahead. The finished B.pre must then stay untouched.
    presets.getChildFile ("B.pre.tmp").getChildFile ("in the way").create();
    EXPECT_FALSE (app->writePreset ("B", false));
    ASSERT_EQ (dialogs->warnings.size(), 1u);
    EXPECT_EQ (dialogs->warnings[0].title, "Save Preset");
    EXPECT_TRUE (dialogs->warnings[0].message.startsWith ("The preset could not be saved. ")) << dialogs->warnings[0].message;
    EXPECT_EQ (bytesOf (presets.getChildFile ("B.pre")), before);
    EXPECT_FALSE (app->isTimerRunning (GenericAppComponentLayers::refreshPresetsTimer));
    EXPECT_FALSE (app->isTimerRunning (GenericAppComponentLayers::presetPreviewTimer));
}

TEST_F (PresetOperations, EffectPresetsReplaceTheStackInEveryFormAndLayerPresetsAppend)
{
    addDesignLayer (3);
    addDesignLayer (2);
    // Counts the whole stack. A layer preset brings one layer less, since the bottom one is not
    // saved: if this is 4, one append to a new project gives 2 + 3 = 5 layers and a second gives
    // 8.
    const auto saved = layerCount();
    ASSERT_TRUE (app->writePreset ("Three", false));
    const auto ver3 = presets.getChildFile ("Three.pre");

    // The same stack as "VER2" and as XML.
    const auto set = PresetFile::read (ver3, false).set;
    // Built by hand: the four bytes of the magic number, then the property set in its own stream
    // format.
    juce::MemoryOutputStream ver2;
    ver2.writeInt ((int) PresetFile::ver2Magic);
    set.writeToStream (ver2);
    presets.getChildFile ("Two.pre").replaceWithData (ver2.getData(), ver2.getDataSize());
    set.createXml()->writeTo (presets.getChildFile ("Xml.pre"));
    set.createXml()->writeTo (presets.getChildFile ("XmlLayer.prel"));

    // Each case starts from two layers. An effect preset ends at the saved count in any of the
    // forms, while XML under the layer extension is refused with a warning and leaves the two
    // layers alone.
    struct Case { const char* file; int layersBefore; int layersAfter; bool warned; };
    const Case cases[] = {
        { "Three.pre",     2, saved,     false },
        { "Two.pre",       2, saved,     false },
        { "Xml.pre",       2, saved,     false },
        { "XmlLayer.prel", 2, 2,         true },
    };

    for (const auto& c : cases)
    {
        newProject (200.0, 100.0);
        settle();
        ASSERT_EQ (layerCount(), c.layersBefore) << c.file;
        // Warnings pile up over the cases, so each case compares with the number it started from.
        const auto warnings = dialogs->warnings.size();

        apply (presets.getChildFile (c.file));
        EXPECT_EQ (layerCount(), c.layersAfter) << c.file;
        EXPECT_EQ (dialogs->warnings.size() > warnings, c.warned) << c.file << ": " << warningTexts();
        EXPECT_EQ (app->getActivityOverlay(), nullptr) << c.file << ": \"Loading Preset\" is gone";
    }

    // Layer presets are appended: by extension in any case, or by their folder; a whole
    // stack appended keeps every layer.
    presets.getChildFile ("Layer_Presets").createDirectory();
    ASSERT_TRUE (ver3.copyFileTo (presets.getChildFile ("Caps.PREL")));
    ASSERT_TRUE (ver3.copyFileTo (presets.getChildFile ("Layer_Presets/InFolder.pre")));
    // One project for both files: without a new one in between, the second count shows that the
    // layers add up and are not replaced.
    newProject (200.0, 100.0);
    settle();

    apply (presets.getChildFile ("Caps.PREL"));
    EXPECT_EQ (layerCount(), 2 + (saved - 1));
    apply (presets.getChildFile ("Layer_Presets/InFolder.pre"));
    EXPECT_EQ (layerCount(), 2 + 2 * (saved - 1));
}

TEST_F (PresetOperations, TwoQuickClicksApplyTheSecondAndLoadingPresetShowsUnlessQuiet)
{
    // Saved before the design layer is added, so the two presets can be told apart by their layer
    // counts.
    ASSERT_TRUE (app->writePreset ("Plain", false));
    addDesignLayer (2);
    ASSERT_TRUE (app->writePreset ("WithDesign", false));
    const auto withDesign = layerCount();
    newProject (200.0, 100.0);
    settle();

    app->presetChosen (presets.getChildFile ("Plain.pre"));
    ASSERT_NE (app->getActivityOverlay(), nullptr);
    // The second click comes before the message loop has run, so the timer has not yet applied the
    // first. It replaces the pending file.
    app->presetChosen (presets.getChildFile ("WithDesign.pre"));
    EXPECT_TRUE (runUntil ([this] { return ! app->isTimerRunning (GenericAppComponentLayers::applyPresetTimer); }, 10000));
    settle();
    EXPECT_EQ (layerCount(), withDesign);
    EXPECT_EQ (app->getPendingPresetFile().getFileName(), "WithDesign.pre");

    app->quietPresetLoad = true;
    // The click reads the flag and clears it in the same call, so the next click would show the
    // overlay again.
    app->presetChosen (presets.getChildFile ("Plain.pre"));
    EXPECT_EQ (app->getActivityOverlay(), nullptr);
    EXPECT_FALSE (app->quietPresetLoad) << "the flag is for one click";
    // Plain is still pending here. Stopping the timer drops it before the test ends.
    app->stopTimer (GenericAppComponentLayers::applyPresetTimer);
}

TEST_F (PresetOperations, DamagedPresetsApplyNothingAndSaySo)
{
    addDesignLayer (2);
    ASSERT_TRUE (app->writePreset ("Good", false));
    const auto good = bytesOf (presets.getChildFile ("Good.pre"));
    // After the four bytes of the magic number the header holds the offset of the data in bytes 4
    // to 7 and its length in bytes 8 to 11, both with the lowest byte first.
    const auto offset = (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (good.getData()) + 4);
    const auto length = (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (good.getData()) + 8);

    // Writes a copy of the good preset with another offset and length; the rest of the bytes and
    // the file size stay the same. Each pass stores one byte of each number, lowest first: a
    // length of 300 is written as 44, 1, 0, 0.
    auto withHeader = [&] (const char* name, int newOffset, int newLength)
    {
        auto bytes = good;
        auto* header = static_cast<std::uint8_t*> (bytes.getData());

        for (int i = 0; i < 4; ++i)
        {
            header[4 + i] = (std::uint8_t) ((juce::uint32) newOffset >> (8 * i));
            header[8 + i] = (std::uint8_t) ((juce::uint32) newLength >> (8 * i));
        }

        presets.getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
        return presets.getChildFile (name);
    };

    struct Case { juce::File file; bool applies; };
    // The saved data reaches the last byte of the file, so the true values are the largest that
    // fit and a length greater by one is already refused. The third case puts the start far past
    // the end, and the last has no file at all.
    const Case cases[] = {
        { withHeader ("EndsAtTheEnd.pre", offset, length),      true },
        { withHeader ("OnePast.pre", offset, length + 1),       false },
        { withHeader ("Beyond.pre", 1 << 30, length),           false },
        { presets.getChildFile ("Missing.pre"),                 false },
    };

    for (const auto& c : cases)
    {
        newProject (200.0, 100.0);
        settle();
        // Taken after settle, so that any change found later comes from the preset and not from
        // the new project.
        const auto undoPosition = app->getUndoStore().getCurrentPosition();
        const auto warnings = dialogs->warnings.size();

        apply (c.file);
        EXPECT_EQ (layerCount() > 2, c.applies) << c.file.getFileName();
        EXPECT_EQ (dialogs->warnings.size() == warnings, c.applies) << c.file.getFileName();
        EXPECT_EQ (app->getActivityOverlay(), nullptr) << c.file.getFileName();

        // A refused preset must not leave an undo step that would undo nothing.
        if (! c.applies)
            EXPECT_EQ (app->getUndoStore().getCurrentPosition(), undoPosition) << c.file.getFileName();
    }

    // The missing file is the last case, so its warning is the last in the list.
    EXPECT_TRUE (dialogs->warnings.back().message.startsWith ("The preset \"Missing\" could not be applied: "))
        << dialogs->warnings.back().message;
}

TEST_F (PresetOperations, LayerPresetsPastTheLimitAreRefusedWithoutAnUndoStep)
{
    addDesignLayer (2);
    // A layer preset is saved with the last layer selected. It holds a single layer, as the rise
    // by one at the end shows.
    app->getLayerManager().selectLayer (app->getLayerManager().getLayers().back(), true);
    ASSERT_TRUE (app->writePreset ("One", true));
    const auto before = layerCount();

    // With 3 layers in all, 2 lie above the source picture. A limit of 2 refuses a third, while
    // the limit of 3 set further down lets it in and gives 4 in all.
    product().layerLimit = before - 1;  // counted above the source picture: one more is past it
    const auto undoPosition = app->getUndoStore().getCurrentPosition();
    apply (presets.getChildFile ("One.prel"));

    EXPECT_EQ (layerCount(), before);
    EXPECT_EQ (app->getUndoStore().getCurrentPosition(), undoPosition);
    auto* alert = app->findChildWithID ("ExceededLayers");
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "ExceededLayers");
    EXPECT_EQ (app->getActivityOverlay(), nullptr);
    // Deleting the alert also takes it out of its parent. Otherwise the last lookup would find
    // this one again and could not show that no new alert was raised.
    delete alert;

    product().layerLimit = before;      // exactly at the limit
    apply (presets.getChildFile ("One.prel"));
    EXPECT_EQ (layerCount(), before + 1);
    EXPECT_EQ (app->findChildWithID ("ExceededLayers"), nullptr);
}

TEST_F (PresetOperations, CurrentSettingsBecomeTheDefaultsOfTheNextDocument)
{
    addDesignLayer (2);
    addDesignLayer (3);
    const auto stack = layerCount();
    // An old value in the app's own settings. Saving the defaults must remove it, because they
    // belong in the layer settings file.
    app->getSettings().setValue ("startupLayerSettings", "stale");

    ASSERT_TRUE (app->isCommandAvailable (GenericAppComponent::defineDefaultsCommand));
    app->defineCurrentSettingsAsDefaults();

    const auto stored = readSettings (layerSettings());
    EXPECT_TRUE (stored.getValue ("startupLayerSettings").contains ("LayerCount"));
    EXPECT_FALSE (readSettings (userSettings()).containsKey ("startupLayerSettings"));
    EXPECT_FALSE (app->getSettings().containsKey ("startupLayerSettings"));

    // The message comes after the call has returned, so it is awaited; the settings above are
    // already on disk.
    ASSERT_TRUE (runUntil ([this] { return ! dialogs->infos.empty(); }, 20000));
    EXPECT_EQ (dialogs->infos.back().title, "Default Settings");
    EXPECT_EQ (dialogs->infos.back().message, "Your current layers and effects have been saved as a default setting. "
                                              "The next time you open an image these settings will be applied automatically");

    // The new document has another size than the one saved, which shows that the stored stack is
    // not tied to the old dimensions.
    newProject (120.0, 120.0);
    EXPECT_EQ (layerCount(), stack);
    EXPECT_EQ ((int) designLayers().size(), stack - 1);

    app->resetDefaultSettings();
    newProject (120.0, 120.0);
    EXPECT_EQ (layerCount(), 2) << "the Background alone again";
}

TEST_F (PresetOperations, FactoryPresetsInstallAtStartAndOnRebuild)
{
    // This is the shared preset folder and not the test's own, so the group is removed again at
    // the end and leftovers are cleared first.
    const auto root = PresetFolders::effectPresetsFolder();
    const auto category = root.getChildFile ("Test Group/Installed By Test");
    category.deleteRecursively();

    product().factoryPresetPack.groupNames = [] { return juce::StringArray { "EffectPresets/Test Group/Installed By Test" }; };
    product().factoryPresetPack.itemNames = [] (const juce::String&) { return juce::StringArray { "One.pre", "Two.prel", "One.jpg" }; };
    // Each file's content is just its own name. Installing does not need a readable preset, and
    // the test looks only at which files arrive.
    product().factoryPresetPack.itemMemory = [] (const juce::String&, const juce::String& item)
    {
        return juce::MemoryBlock (item.toRawUTF8(), item.getNumBytesAsUTF8());
    };

    app->installPresets();
    EXPECT_EQ (product().barRefreshes, 1);
    EXPECT_TRUE (category.getChildFile ("One.pre").existsAsFile());
    EXPECT_TRUE (category.getChildFile ("Two.prel").existsAsFile());
    // The pack also offers One.jpg, but only the two preset files are installed.
    EXPECT_FALSE (category.getChildFile ("One.jpg").exists());
    EXPECT_TRUE (PresetFolders::userPresetsFolder().isDirectory());

    // The files are already there, so this run installs nothing and the count stays at 1.
    app->installPresets();
    EXPECT_EQ (product().barRefreshes, 1) << "nothing installed, nothing rebuilt";

    // The preferences' button, through the widget host.
    category.deleteRecursively();
    auto* host = KvWidgetHost::current();
    ASSERT_NE (host, nullptr);
    ASSERT_TRUE (host->canRebuildDefaultPresets());
    host->rebuildDefaultPresets();
    EXPECT_TRUE (category.getChildFile ("One.pre").existsAsFile());
    // The count goes from 1 to 3, because the installer finds the deleted files missing and
    // refreshes as well.
    EXPECT_EQ (product().barRefreshes, 3) << "once by the installer, once by the rebuild";

    root.getChildFile ("Test Group").deleteRecursively();
}

TEST_F (PresetOperations, SavePresetIsReachableFromTheCommandAndTheCallOutRow)
{
    juce::ApplicationCommandInfo info (GenericAppComponent::savePresetCommand);
    app->getCommandInfo (GenericAppComponent::savePresetCommand, info);
    EXPECT_EQ (info.shortName, "Save Preset");
    EXPECT_EQ (info.description, "Saves your current effect into a preset");
    ASSERT_EQ (info.defaultKeypresses.size(), 1);
    EXPECT_EQ (info.defaultKeypresses[0], juce::KeyPress ('s', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0));

    app->savePreset();
    std::unique_ptr<KvNamingDialog> dialog (app->getPresetNamingDialog());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getComponentID(), "PresetSaveDialog");

    // The layers panel's "Save Layer Preset" asks for the layers preset's name.
    static_cast<LayerControllerDelegate&> (*app).saveLayerPreset();
    std::unique_ptr<KvNamingDialog> layers (app->getPresetNamingDialog());
    ASSERT_NE (layers, nullptr);
    EXPECT_EQ (layers->getComponentID(), "PresetLayersSaveDialog");

    app->menuItemChosen (GenericAppComponentLayers::savePresetItem);
    std::unique_ptr<KvNamingDialog> fromCallOut (app->getPresetNamingDialog());
    ASSERT_NE (fromCallOut, nullptr);
    // The first dialog has this ID too. The layers dialog opened in between makes the check
    // meaningful: had no new dialog been made, the ID would be that of the layers dialog.
    EXPECT_EQ (fromCallOut->getComponentID(), "PresetSaveDialog");
}

TEST_F (PresetOperations, EveryFactoryPresetOfThePackInstallsAndApplies)
{
    const auto root = folder.getChildFile ("EffectPresets");
    int installed = 0;
    // Installs from the real pack into the test's own folder, past the app's emptied pack. An
    // empty string means success, and the number of files written comes back through the pointer.
    EXPECT_EQ (PresetInstaller::installFactoryPresets (root, PresetInstaller::Pack::resourcePack(), &installed), juce::String());
    ASSERT_GE (installed, 5) << "the pack's factory presets";

    // Two groups with categories inside, and a category of its own.
    EXPECT_TRUE (root.getChildFile ("Papercut/Layered Cards").isDirectory());
    EXPECT_TRUE (root.getChildFile ("Papercut/Lightbox").isDirectory());
    EXPECT_TRUE (root.getChildFile ("Gift Boxes/Lids").isDirectory());
    EXPECT_TRUE (root.getChildFile ("Photo Effects").isDirectory());

    auto files = root.findChildFiles (juce::File::findFiles, true, "*");
    files.sort();
    // Each file in the folder must have been counted, so nothing extra was written beside the
    // presets.
    ASSERT_EQ (files.size(), installed);

    // One tile of 200 by 200 for each preset, side by side in sorted order: 5 files give a strip
    // 1000 pixels wide.
    juce::Image strip (juce::Image::RGB, 200 * files.size(), 200, true);
    juce::Graphics g (strip);

    for (int i = 0; i < files.size(); ++i)
    {
        const auto& file = files.getReference (i);
        const auto jpeg = PresetFile::readPicture (file);
        const auto picture = juce::ImageFileFormat::loadFrom (jpeg.getData(), jpeg.getSize());
        // A picture that is missing or cannot be decoded has a width of 0 and stops the test here.
        // The 400 pixels are then drawn at half size.
        ASSERT_EQ (picture.getWidth(), 400) << file.getFileName();
        g.drawImage (picture, { 200.0f * (float) i, 0.0f, 200.0f, 200.0f });

        newProject (297.0, 210.0);
        settle();
        apply (file);
        EXPECT_GT (layerCount(), 2) << file.getFileName();
        EXPECT_FALSE (designLayers().empty()) << file.getFileName();
    }

    EXPECT_TRUE (dialogs->warnings.empty()) << warningTexts();
    keepShot (strip, "i48-factory-preset-pictures");
}

//==============================================================================
TEST_F (MainWindowTest, ScreenshotsOfTheSavePresetDialogAndTheReplaceQuestion)
{
    open();
    newProject();
    window->setSize (1280, 800);
    auto& app = component();
    runFor (200);

    // The question comes from the platform's box here, as users see it.
    app.setDialogs (std::make_unique<PlatformProjectDialogs>());
    const juce::String name ("Forest Cards");
    const auto existing = PresetFile::fileFor (app.presetSaveFolder(), name, false);
    // Clears a leftover first, so that the file created next is empty. Its size of 0 later proves
    // that nothing was written to it.
    existing.deleteFile();
    ASSERT_TRUE (existing.create().wasOk());

    ASSERT_TRUE (app.getCommandManager()->invokeDirectly (GenericAppComponent::savePresetCommand, false));
    auto* dialog = app.getPresetNamingDialog();
    ASSERT_NE (dialog, nullptr);
    // The dialog slides in, so the text and the picture wait until it has come to rest.
    ASSERT_TRUE (runUntil ([dialog] { return ! dialog->isSliding(); }, 20000));
    dialog->getNameBox()->setText (name);
    runFor (100);
    keepShot (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f), "i48-save-preset-dialog");

    dialog->getOkButton()->triggerClick();
    juce::AlertWindow* box = nullptr;
    ASSERT_TRUE (runUntil ([&]
    {
        // While the naming dialog is the modal component the cast gives null, so the wait ends
        // only when the question box is in front.
        box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
        return box != nullptr;
    }, 20000));
    EXPECT_EQ (box->getName(), "Replace Preset?");
    runFor (200);

    // The box is a window of its own: drawn over the window's picture where it stands.
    auto picture = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
    {
        juce::Graphics g (picture);
        const auto boxPicture = box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f);
        // A null source means screen coordinates, so this turns the box's place on the screen into
        // a position in the window's picture.
        const auto at = window->getLocalPoint (nullptr, box->getScreenPosition());
        g.drawImageAt (boxPicture, at.x, at.y);
    }
    keepShot (picture, "i48-replace-preset");

    // Cancel keeps the old file as it was: looked at once the answer has been handed over,
    // which deletes the box first.
    juce::Component::SafePointer<juce::AlertWindow> answered (box);
    box->exitModalState (0);
    EXPECT_TRUE (runUntil ([&answered] { return answered == nullptr; }, 20000)) << "the answer never came back";
    EXPECT_TRUE (existing.existsAsFile());
    EXPECT_EQ (existing.getSize(), 0);
    existing.deleteFile();
}

TEST_F (MainWindowTest, RebuildDefaultPresetsInThePreferencesBringsADeletedCategoryBack)
{
    open();
    newProject();
    auto& app = component();

    // The window's start installed the pack's presets.
    const auto category = PresetFolders::effectPresetsFolder().getChildFile ("Papercut/Lightbox");
    // Checked before deleting, so that the file found at the end must have come from the rebuild.
    ASSERT_TRUE (category.getChildFile ("Night Sky.pre").existsAsFile());
    ASSERT_TRUE (category.deleteRecursively());

    app.showPreferences();
    auto* panel = dynamic_cast<KvPreferenceComponent*> (app.getPreferencesPanel());
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (panel->getRebuildButton()->isEnabled());
    panel->getRebuildButton()->triggerClick();

    ASSERT_TRUE (runUntil ([&] { return category.getChildFile ("Night Sky.pre").existsAsFile(); }, 20000));
    // Reading it back shows that a whole preset was restored and not just a file of that name.
    EXPECT_TRUE (PresetFile::read (category.getChildFile ("Night Sky.pre"), false).wasRead());
}

TEST_F (PresetOperations, PlistFilesReadAsSetsAndAnythingElseAsNothing)
{
    KvPropertySet set;
    set.setString ("LayerCount", "1");
    const auto xml = folder.getChildFile ("set.xml");
    set.createXml()->writeTo (xml);
    const auto notXml = folder.getChildFile ("picture.jpg");
    // The 16 bytes are the four escaped ones and the twelve characters after them, without the
    // string's closing zero.
    notXml.replaceWithData ("\xff\xd8\xff\xe0 not a plist", 16);
    const auto large = folder.getChildFile ("large.xml");
    // Valid XML followed by maxXmlBytes spaces, so the file is past the limit by the length of the
    // XML itself. Its content would parse, which leaves the size as the reason for the empty set.
    large.replaceWithText (set.createXml()->toString() + juce::String::repeatedString (" ", (int) PresetFile::maxXmlBytes));

    EXPECT_EQ (GenericAppComponentLayers::readPropertySetXml (xml).getValue ("LayerCount"), "1");
    EXPECT_EQ (propertyCount (GenericAppComponentLayers::readPropertySetXml (notXml)), 0);
    EXPECT_EQ (propertyCount (GenericAppComponentLayers::readPropertySetXml (large)), 0);
    // A missing file gives an empty set too, so the caller cannot tell it from one that was
    // refused.
    EXPECT_EQ (propertyCount (GenericAppComponentLayers::readPropertySetXml (folder.getChildFile ("missing.xml"))), 0);
}
