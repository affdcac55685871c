// Pictures of the lists for review, written when VELTRA_SHOTS_DIR names a folder; the
// checks make sure the picture shows what its name says.
#include "PresetListTestSupport.h"

#include "layers/PresetFolders.h"
#include "presets/PresetFile.h"
#include "presets/lists/GenericImageList.h"
#include "presets/lists/PresetImageList.h"
#include "presets/lists/PresetNameOrder.h"
#include "support/VeltraTestSupport.h"
#include "widgets/base/KvColorComponent.h"

#include <gtest/gtest.h>

using PresetListTest::Host;
using WidgetTest::runLoopUntil;

namespace
{
    // Draws a picture whose gradient hues depend on i, so neighbouring pictures can be told apart
    // in a shot. Hue advances in sevenths of the colour circle, so swatch (7) comes back to the
    // colours of swatch (0).
    juce::Image swatch (int i)
    {
        juce::Image image (juce::Image::RGB, 400, 400, true);
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour::fromHSV ((float) i / 7.0f, 0.6f, 0.95f, 1.0f), 0.0f, 0.0f,
                                                 juce::Colour::fromHSV ((float) i / 7.0f + 0.2f, 0.8f, 0.4f, 1.0f), 400.0f, 400.0f, false));
        g.fillAll();
        g.setColour (juce::Colours::white.withAlpha (0.6f));
        g.fillEllipse (100.0f, 100.0f, 200.0f, 200.0f);
        return image;
    }

    // Encodes to JPEG in memory, so the same bytes can be handed to a list directly or written
    // next to a preset.
    juce::MemoryBlock jpeg (const juce::Image& image)
    {
        juce::MemoryOutputStream out;
        juce::JPEGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    // Points a preset list at one folder on disk, whatever category name it is asked for. Both
    // paths end in "/" because getFullPathName leaves it off. The layer presets are a subfolder of
    // the listed folder here, which keeps the whole fixture in one place.
    class FolderList final : public PresetImageListCategory
    {
    public:
        explicit FolderList (juce::File folderToList) : PresetImageListCategory ({}), listed (std::move (folderToList)) {}
        juce::String getPresetFolder (const juce::String&) override         { return listed.getFullPathName() + "/"; }
        juce::String getLayerPresetFolder (const juce::String&) override    { return listed.getChildFile ("Layer_Presets").getFullPathName() + "/"; }
        juce::File listed;
    };

    /** A folder of pictured presets, one of them a layer preset. */
    juce::File presetFolder()
    {
        const auto folder = VeltraTest::freshFolder ("ShotPresets");
        // Plain text order would put "Ember 10" before "Ember 2", so the pair shows in a shot
        // which ordering is used.
        const juce::StringArray names { "Birch Glow", "Cedar", "Ember 2", "Ember 10", "Frost", "Moss" };

        for (int i = 0; i < names.size(); ++i)
        {
            PresetFile::SaveRequest request;
            request.folder = folder;
            request.name = names[i];
            request.payload.setString ("layerCount", "0");
            // EXPECT is used since ASSERT cannot appear in a function that returns a value.
            EXPECT_EQ (PresetFile::save (request), juce::String());
            const auto bytes = jpeg (swatch (i));
            folder.getChildFile (names[i] + ".jpg").replaceWithData (bytes.getData(), bytes.getSize());
        }

        const auto layers = folder.getChildFile ("Layer_Presets");
        layers.createDirectory();
        // The layer preset is a copy of a saved preset, so its content is real; only the folder
        // and the extension differ.
        folder.getChildFile ("Moss.pre").copyFileTo (layers.getChildFile ("Lantern.prel"));
        // The six presets above use swatches 0 to 5, so 6 gives Lantern a picture of its own.
        const auto bytes = jpeg (swatch (6));
        layers.getChildFile ("Lantern.jpg").replaceWithData (bytes.getData(), bytes.getSize());
        return folder;
    }

    // True once no delete icon is partly transparent. A list without icons also gives true, so
    // call it after edit mode has been switched on.
    bool fadesDone (const PresetImageList& list)
    {
        for (auto* icon : list.getDeleteButtons())
            if (icon->getAlpha() < 1.0f)
                return false;
        return true;
    }
}

TEST (PresetListShots, ASlidingImageListBesideTheEffectPanel)
{
    Host host;
    host.settings.setValue (GenericImageList::shouldCloseKey, true);
    auto& main = host.main;
    main.setSize (1024, 700);

    KvColorComponent background;
    background.setColor (KvColorComponent::wordFromBytes (255, 120, 120, 120));
    main.addAndMakeVisible (background);
    background.setBounds (main.getLocalBounds());

    KvColorComponent effectPanel;
    effectPanel.setComponentID ("effectControlComponent");
    effectPanel.setColor (KvColorComponent::wordFromBytes (255, 56, 56, 56));
    main.addAndMakeVisible (effectPanel);
    // 768 plus 256 is 1024, so the panel reaches the right edge of main.
    effectPanel.setBounds (768, 33, 256, 600);

    std::vector<juce::MemoryBlock> pictures;
    for (int i = 0; i < 8; ++i)
        pictures.push_back (jpeg (swatch (i)));

    GenericImageList list (false, false, {}, false);
    list.popOut = true;
    list.title = "Wood Choice";
    list.setEmbeddedPictures (pictures);
    effectPanel.addAndMakeVisible (list);
    list.setBounds (190, 80, 50, 50);
    // Eight pictures in three columns need three rows, the last one holding two.
    list.setColumns (3);
    list.selectItem (4);

    list.clickOpener();
    // Painting earlier would catch the panel in mid-slide, so the loop runs until the slide has
    // ended and the opened timer has stopped.
    ASSERT_TRUE (runLoopUntil ([&] { return ! list.isSliding() && ! list.isTimerRunning (GenericImageList::openedTimer); }));
    // 1024 - 256 is 768, the left edge of effectPanel. The slide panel is a child of main and not
    // of the list, so this x is in main's coordinates.
    EXPECT_EQ (list.getSlidePanel()->getX(), 1024 - 256);
    EXPECT_EQ (list.getSlidePanel()->getParentComponent(), &main);

    WidgetTest::keepShot (WidgetTest::paint (main), "i49-sliding-image-list");
    list.closeList();
    // The closing slide runs out while the list and its parents still exist. The result is ignored
    // because the picture has already been kept.
    runLoopUntil ([&] { return ! list.isSliding(); });
}

TEST (PresetListShots, APresetStripAndGridInEditMode)
{
    Host host;
    // Set before either list is built, so Frost is already a favourite when the presets are read.
    host.settings.setValue (PresetFavourites::settingsKey, "Frost;");
    const auto folder = presetFolder();

    for (const bool grid : { false, true })
    {
        // A new list for each pass keeps edit mode and loaded pictures from carrying over from
        // strip to grid.
        FolderList list (folder);
        list.gridMode = grid;
        list.gridCellSize = 140;
        host.main.addAndMakeVisible (list);
        // The grid size of 560 by 420 has room for four by three cells of 140.
        list.setBounds (0, 0, grid ? 560 : 1000, grid ? 420 : 152);

        KvColorComponent backdrop;
        backdrop.setColor (KvColorComponent::wordFromBytes (255, 40, 40, 40));
        juce::Component frame;
        frame.setSize (list.getWidth(), list.getHeight());
        frame.addAndMakeVisible (backdrop);
        backdrop.setBounds (frame.getLocalBounds());

        list.rebuild();
        // Six presets from the folder plus Lantern from Layer_Presets.
        ASSERT_EQ (list.getButtons().size(), 7);
        // Pictures may arrive after rebuild has returned, so the loop waits for every button to
        // have one; otherwise the shot could show empty cells.
        ASSERT_TRUE (runLoopUntil ([&] { for (auto* b : list.getButtons()) if (b->getNormalImage().isNull()) return false; return true; }, 10000));

        list.toggleEditMode();
        ASSERT_TRUE (runLoopUntil ([&] { return fadesDone (list); }));
        EXPECT_TRUE (list.isEditing());

        // Adding the list to frame takes it out of main, and since it is added after the backdrop
        // it is drawn on top of it.
        frame.addAndMakeVisible (list);
        list.setTopLeftPosition (0, 0);
        WidgetTest::keepShot (WidgetTest::paint (frame), grid ? "i49-preset-grid-edit-mode" : "i49-preset-strip-edit-mode");
        // The second toggle leaves edit mode again before the list is detached and destroyed.
        list.toggleEditMode();
        frame.removeChildComponent (&list);
    }
}
