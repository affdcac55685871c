/*
 * Checks that projects survive being written and read: whole files through the app, and single
 * steps such as document settings, layer selection and working image size. A typical test builds a
 * project, saves it, makes a fresh component, opens the file there and compares layers or payload
 * entries. Warnings are recorded by the dialogs object, so a failed open or save can be explained
 * in the message or asserted directly. The last suite makes saving fail on purpose and checks that
 * neither the old file nor the app's state has changed.
 */
#include "app/ProjectTestSupport.h"

#include "app/ProjectMessages.h"
#include "foundation/KvImageRgbaBytes.h"
#include "layers/LayerManager.h"
#include "layers/ProjectContainer.h"

using ProjectFile = ProjectTest;

TEST_F (ProjectFile, SavesReopensAndSavesAgainWithAnIdenticalPayload)
{
    newProject();
    addDesignLayer (2);
    addDesignLayer (3);
    addTextLayer ("Maker");
    // Two layers come with the blank project, and two designs and one text make five.
    ASSERT_EQ (app->getLayerManager().getNumLayers(), 5);

    // The first design layer is the one selected when the project was saved.
    auto* chosen = designLayers()[1];
    app->getLayerManager().selectLayer (chosen, true);
    // Kept as a value, because the reopened project has layer objects of its own and only the id
    // can link them to this one.
    const auto chosenId = chosen->getArtworkId();

    const auto first = folder.getChildFile ("first.vxp");
    dialogs->fileToSave = first;
    app->saveProject (false);
    ASSERT_TRUE (first.existsAsFile()) << warningTexts();
    EXPECT_TRUE (app->isFreshProject (false));
    EXPECT_EQ (app->getWindowTitle(), "Quor Veltra Studio - first.vxp");

    const auto header = ProjectContainer::readHeader (first);
    EXPECT_EQ (header.magic, ProjectContainer::magic);
    // The header is three 4-byte integers, 12 bytes in all, so an offset of 13 or more means at
    // least one byte of payload lies before the thumbnail.
    EXPECT_GE (header.thumbnailOffset, 13);
    // The thumbnail is the last thing in the file, so nothing may follow it. Widening the offset
    // first keeps the sum from overflowing 32 bits.
    EXPECT_EQ (first.getSize(), (juce::int64) header.thumbnailOffset + header.thumbnailLength);

    const auto saved = payloadOf (first);
    EXPECT_TRUE (saved.containsKey ("ORIG_IMAGE_data"));
    EXPECT_TRUE (saved.containsKey ("doc_WidthDPI"));
    EXPECT_EQ (saved.getValue ("VeltraProjectVersion"), "5");
    EXPECT_EQ (saved.getValue ("VeltraWidthMM"), "297");
    EXPECT_EQ (saved.getValue ("VeltraHeightMM"), "210");
    EXPECT_EQ (saved.getValue ("VeltraDisplayUnit"), "0");
    EXPECT_TRUE (saved.containsKey ("VeltraSelectedLayers"));
    // One fewer than the five in the manager: the source picture is not counted as a layer in the
    // file.
    EXPECT_EQ (saved.getValue ("LayerCount"), "4");

    makeComponent();
    app->openProject (first);
    ASSERT_NE (app->canvasImage(), nullptr) << warningTexts();
    EXPECT_EQ (app->getLayerManager().getNumLayers(), 5);
    EXPECT_EQ (app->getWindowTitle(), "Quor Veltra Studio - first.vxp");
    EXPECT_TRUE (app->isFreshProject (false));
    ASSERT_NE (app->getLayerManager().getSelectedLayer(), nullptr);
    EXPECT_EQ (dynamic_cast<VeltraEffect*> (app->getLayerManager().getSelectedLayer())->getArtworkId(), chosenId);
    EXPECT_EQ (app->getUndoStore().getCurrentPosition(), 0) << "opening takes the first snapshot";

    const auto second = folder.getChildFile ("second.vxp");
    // The path setting decides where this save goes, so the reopened project is written beside the
    // first file and both can be compared.
    app->getSettings().setValue ("ImagePath", second.getFullPathName());
    app->saveProject (false);
    ASSERT_TRUE (second.existsAsFile()) << warningTexts();

    const auto again = payloadOf (second);
    const auto savedEntries = comparableEntries (saved);
    const auto againEntries = comparableEntries (again);
    // The loop below walks only the first file's keys, so an entry that turned up only in the
    // second would slip through without this comparison of the key lists.
    EXPECT_EQ (againEntries.getAllKeys(), savedEntries.getAllKeys());

    for (const auto& key : savedEntries.getAllKeys())
        EXPECT_EQ (againEntries[key], savedEntries[key]) << key;

    EXPECT_TRUE (dialogs->warnings.empty()) << warningTexts();
}

TEST_F (ProjectFile, ACompressedPayloadOpensLikeAPlainOne)
{
    newProject();
    addDesignLayer (2);
    const auto plain = folder.getChildFile ("plain.vxp");
    ASSERT_TRUE (app->writeProjectFile (plain));

    // Rewrite the payload in the "CPRP" form behind the same kind of header.
    const auto payload = payloadOf (plain);
    const auto compressed = folder.getChildFile ("compressed.vxp");
    {
        // The inner scope closes the stream before the file is opened for reading. Zero for both
        // thumbnail fields describes a file without one, with the payload running to the end.
        juce::FileOutputStream out (compressed);
        out.writeInt ((int) ProjectContainer::magic);
        out.writeInt (0);
        out.writeInt (0);
        payload.writeToStreamCompressed (out);
    }

    makeComponent();
    app->openProject (compressed);
    ASSERT_NE (app->canvasImage(), nullptr) << warningTexts();
    EXPECT_EQ (app->getLayerManager().getNumLayers(), 3);
    // 297 mm at 150 pixels per inch is 297 / 25.4 * 150 = 1753.9, rounded to 1754.
    EXPECT_EQ (app->canvasImage()->getWidth(), 1754);
}

TEST_F (ProjectFile, ProjectSettingsFollowTheVersionRules)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> keys;
        int width, height;
        double widthMM, heightMM;
        bool inches, grid;
    };

    // Without a version the set is read as version 1: size comes from pixels and dpi, and a
    // missing or zero dpi counts as 300. So 2480 pixels give 2480 / 300 * 25.4 = 209.97333 mm,
    // while 3508 at 150 dpi give 594.02133. Later versions take the millimetre keys, or 297 by 210
    // when these are absent, and ignore the pixels. Only unit 1 means inches.
    const Case cases[] = {
        { "empty set: 300 ppi", {}, 2480, 3508, 209.97333, 297.01067, false, true },
        { "version 1 without dpi", { { "VeltraProjectVersion", "1" } }, 2480, 3508, 209.97333, 297.01067, false, true },
        { "version 1, dpi 0 across", { { "doc_WidthDPI", "0" }, { "doc_HeightDPI", "150" } }, 2480, 3508, 209.97333, 594.02133, false, true },
        { "version 1 ignores the mm keys", { { "VeltraWidthMM", "100" } }, 300, 300, 25.4, 25.4, false, true },
        { "version 5", { { "VeltraProjectVersion", "5" }, { "VeltraWidthMM", "5000" }, { "VeltraHeightMM", "100" }, { "VeltraDisplayUnit", "1" } }, 10, 10, 5000, 100, true, true },
        { "unit 2 is millimetres", { { "VeltraProjectVersion", "2" }, { "VeltraDisplayUnit", "2" } }, 10, 10, 297, 210, false, true },
        { "grid written 1/0", { { "VeltraShowGridAndRulers", "0" } }, 10, 10, 0.84667, 0.84667, false, false },
        { "grid written as words", { { "VeltraShowGridAndRulers", "true" } }, 10, 10, 0.84667, 0.84667, false, true },
        { "grid false as a word", { { "VeltraShowGridAndRulers", "false" } }, 10, 10, 0.84667, 0.84667, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KvPropertySet set;

        for (const auto& [key, value] : c.keys)
            set.setValue (key, value);

        const auto doc = VeltraStudioAppComponent::readProjectSettings (set, c.width, c.height);
        // The table holds five decimals, so the tolerance has to cover that rounding.
        EXPECT_NEAR (doc.widthMM, c.widthMM, 1e-4);
        EXPECT_NEAR (doc.heightMM, c.heightMM, 1e-4);
        EXPECT_EQ (doc.displayUnitIsInches, c.inches);
        EXPECT_EQ (doc.showGridAndRulers, c.grid);
    }
}

TEST_F (ProjectFile, SettingsAreWrittenInOrderAndReadBack)
{
    VeltraDocument doc;
    doc.widthMM = 123.456;
    doc.heightMM = 210;
    doc.displayUnitIsInches = true;
    doc.showGridAndRulers = false;
    doc.laserSetup = "power=80";

    KvPropertySet set;
    VeltraStudioAppComponent::writeProjectSettings (doc, set);
    EXPECT_EQ (set.getAllProperties().getAllKeys().joinIntoString (","),
               "VeltraProjectVersion,VeltraWidthMM,VeltraHeightMM,VeltraDisplayUnit,VeltraShowGridAndRulers,VeltraLaserSetup");
    EXPECT_EQ (set.getValue ("VeltraWidthMM"), "123.456");
    // The pixel size of 1 by 1 is a decoy: falling back to it would give about 0.085 mm, so
    // equality shows that the stored millimetres were used.
    EXPECT_EQ (VeltraStudioAppComponent::readProjectSettings (set, 1, 1), doc);
}

TEST_F (ProjectFile, ASelectedSubLayerLeavesNoSelectionKeyAndOnlyDesignLayersAreListed)
{
    newProject();
    auto& design = addDesignLayer (2);
    auto& text = addTextLayer ("A");
    app->getLayerManager().selectLayer (&design, true);
    app->getLayerManager().selectLayer (&text, false);

    KvPropertySet set;
    app->writeSelectedLayers (set);
    const auto ids = juce::StringArray::fromLines (set.getValue ("VeltraSelectedLayers"));
    EXPECT_EQ (ids.size(), 2);
    EXPECT_TRUE (ids.contains (design.getArtworkId()));

    ASSERT_FALSE (design.getSubLayers().empty());
    app->getLayerManager().selectLayer (design.getSubLayers().front(), true);
    // The same set is used again on purpose. It still holds the key from the first call, so
    // writing must remove an old entry and not merely skip adding a new one.
    app->writeSelectedLayers (set);
    EXPECT_FALSE (set.containsKey ("VeltraSelectedLayers"));

    // Restoring picks the listed layers again.
    KvPropertySet stored;
    stored.setString ("VeltraSelectedLayers", text.getArtworkId());
    app->restoreSelectedLayers (stored);
    EXPECT_EQ (app->getLayerManager().getSelectedLayer(), &text);
    EXPECT_FALSE (design.isSelected());
}

TEST_F (ProjectFile, WorkingImagesFitTheLongSideTo2201)
{
    struct Case { int w, h, ew, eh; };
    // The first two cases have the same proportions turned round, yet the short side is 1555 as a
    // height and 1556 as a width, so the axes are not rounded alike. A picture one pixel wide or
    // high keeps its size.
    const Case cases[] = { { 1754, 1240, 2201, 1555 }, { 2480, 3508, 1556, 2201 }, { 64, 64, 2201, 2201 },
                           { 1, 500, 1, 500 }, { 500, 1, 500, 1 }, { 6000, 120, 2201, 44 } };

    for (const auto& c : cases)
    {
        const auto size = GenericAppComponent::workingImageSize ({ c.w, c.h }, { 2200, 2200 });
        EXPECT_EQ (size, juce::Point<int> (c.ew, c.eh)) << c.w << " x " << c.h;
    }

    newProject (1, 1);
    ASSERT_NE (app->workingImage(), nullptr);
    EXPECT_EQ (app->workingImage()->getWidth(), 2201);
    // The same image object, not a copy: the view shows the working image directly here, unlike
    // the project with design layers, where it shows a composite.
    EXPECT_EQ (app->getDocumentViewImage(), app->workingImage());
}

// As the superuser the read-only folder is not: that case is left out then, and
// scripts/test runs this suite again without the superuser's powers.
using ProjectFileAsOrdinaryUser = ProjectTest;

// Both cases aim the save at a place that refuses it, then check the file, the single warning and
// the app's state. The alias gives the tests a suite name of their own, so they can be picked by a
// filter.
TEST_F (ProjectFileAsOrdinaryUser, ASaveThatCannotBeWrittenFailsAndLeavesTheOldFile)
{
    newProject();

    struct Case { const char* name; bool readOnlyFolder; };
    const Case cases[] = { { "read-only folder", true }, { "folder that is a file", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The recorder outlives each round, and the count of exactly one below holds only if it
        // starts empty.
        dialogs->warnings.clear();
        const auto place = folder.getChildFile (c.readOnlyFolder ? "locked" : "blocked");
        juce::File target;

        if (c.readOnlyFolder)
        {
            ASSERT_TRUE (place.createDirectory().wasOk());
            target = place.getChildFile ("card.vxp");
            target.replaceWithText ("the maker's earlier file");
            ASSERT_TRUE (place.setReadOnly (true));

            // Setting the folder read-only does not bind the superuser, so a trial file finds out.
            // If it can be created, the case would prove nothing and is left out.
            if (place.getChildFile ("probe").create().wasOk())
            {
                place.getChildFile ("probe").deleteFile();
                place.setReadOnly (false);
                continue;   // running as root: nothing is read-only
            }
        }
        else
        {
            // A path below a plain file cannot be created by anyone, so this case runs for the
            // superuser too.
            place.replaceWithText ("a plain file where a folder should be");
            target = place.getChildFile ("card.vxp");
        }

        app->setFreshProject (false);
        app->getSettings().setValue ("ImagePath", target.getFullPathName());
        // A pending request to start a new project. After a failed save it must still be there and
        // the wizard must stay closed, or the unsaved work would be dropped.
        app->getSettings().setValue ("NeedsToLoadImagePath", "newProject");
        const auto titleBefore = app->getWindowTitle();
        app->saveProject (true);
        // Lifted before the first check, so that a failing ASSERT cannot leave behind a folder
        // that is hard to delete.
        place.setReadOnly (false);

        if (c.readOnlyFolder)
        {
            EXPECT_EQ (target.loadFileAsString(), "the maker's earlier file");
            EXPECT_EQ (place.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "no temporary file is left";
        }
        else
        {
            EXPECT_EQ (place.loadFileAsString(), "a plain file where a folder should be");
        }

        ASSERT_EQ (dialogs->warnings.size(), 1u);
        EXPECT_EQ (dialogs->warnings[0].title, "Save Project");
        EXPECT_EQ (dialogs->warnings[0].message, "The project could not be saved. Choose a writable location and try again.");
        EXPECT_FALSE (app->isFreshProject (true));
        EXPECT_EQ (app->getWindowTitle(), titleBefore);
        EXPECT_EQ (app->getSettings().getValue ("NeedsToLoadImagePath"), "newProject");
        EXPECT_FALSE (app->isNewProjectWizardShowing());
    }
}
