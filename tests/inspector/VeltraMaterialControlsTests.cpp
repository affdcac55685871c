/*
 * Checks the section that edits a sheet's material, either a colour or a wood texture with grain
 * and tint. Edits go into a VeltraDesign and come out as callbacks, which Section records for the
 * tests. The other way round, a test changes the design and calls syncFromSettings() to bring the
 * controls in line with it. The wood list is filled from a ScopedPack, so each test sets up its
 * pack before it builds the section.
 */
#include "InspectorTestSupport.h"

#include "design/VeltraDesign.h"
#include "inspector/design/VeltraMaterialControls.h"
#include "presets/lists/KvLabelImageList.h"
#include "widgets/base/KvColorComponent.h"
#include "widgets/colour/KvColorPicker.h"
#include "widgets/colour/KvLabelColorPicker.h"
#include "widgets/segments/KvSegmentButton.h"
#include "widgets/sliders/KvColorChipSelectionSlider.h"
#include "widgets/sliders/KvLabelSlider.h"

#include <gtest/gtest.h>

namespace
{
    using InspectorTest::Groups;

    /** A section on a design with what it reports. */
    struct Section
    {
        // The callbacks are in place before the first setBounds(), so a report made while laying
        // out is counted. The height fits the mode the section starts in; a test that switches
        // mode sets the new height itself.
        explicit Section (int width = 300)
        {
            controls = std::make_unique<VeltraMaterialControls> ("veltra", &design);
            controls->onMaterialChanged = [this] (bool dragging) { changes.push_back (dragging); };
            controls->onTextureChosen = [this] (const juce::String& g, const juce::String& i) { textures.push_back ({ g, i }); };
            controls->onDragEnded = [this] { ++dragsEnded; };
            controls->onLayoutChanged = [this] { ++layouts; };
            parent.setSize (width, 400);
            parent.addAndMakeVisible (*controls);
            controls->setBounds (0, 0, width, controls->heightFor (controls->useWood));
        }

        // The callbacks write to members declared after controls, which would be destroyed before
        // it by default. Resetting here takes the section down while those members, the parent and
        // the design still exist.
        ~Section() { controls.reset(); }

        // Calls the row's click handler directly, so no mouse event or window is needed.
        void click (KvLabelSegmentController& row, int index)
        {
            row.segmentController->buttonClicked (row.segmentController->getButton (index));
        }

        VeltraDesign design;
        juce::Component parent;
        std::unique_ptr<VeltraMaterialControls> controls;
        std::vector<bool> changes;
        std::vector<std::pair<juce::String, juce::String>> textures;
        int dragsEnded = 0, layouts = 0;
    };
}

TEST (MaterialDisplayName, MakesTextureNamesReadable)
{
    struct Case { const char* name; const char* shown; };
    // One trailing "_t" is dropped, runs of underscores become one space, and each word's first
    // letter is raised with the rest left alone. So "walnut__dark_t" becomes "walnut__dark", then
    // "Walnut Dark". "ash_t_t" loses just its last "_t", and "cherry_tree" keeps its ending
    // because it doesn't end in "_t".
    const Case cases[] = {
        { "light_oak_t", "Light Oak" },
        { "walnut__dark_t", "Walnut Dark" },
        { "maple", "Maple" },
        { "_t", "" },
        { "cherry_tree", "Cherry Tree" },
        { "bIRCH_grey", "BIRCH Grey" },
        { "ash_t_t", "Ash T" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (materialDisplayName (c.name), c.shown) << c.name;
}

TEST (VeltraMaterialControls, LaysOutColourModeAndWoodMode)
{
    PresetListTest::Host host;
    InspectorTest::ScopedPack pack (Groups { { "Thumbnail_WoodTextures", { "ash.png", "oak.png" } } });
    Section s;
    auto& c = *s.controls;

    EXPECT_EQ (c.getName(), "veltraMaterialControls");
    EXPECT_FALSE (c.useWood);
    // Colour mode stacks the style row and the surface row: the surface starts at 64 and is 44
    // high, which gives 108.
    EXPECT_EQ (c.getHeight(), 108);
    EXPECT_EQ (c.style.getBounds(), juce::Rectangle<int> (0, 0, 160, 60));
    EXPECT_EQ (c.style.getName(), "veltraMaterial");
    EXPECT_EQ (c.style.segmentController->getButton (0)->getWidth(), 76);
    EXPECT_EQ (c.style.segmentController->getButton (1)->getWidth(), 76);
    EXPECT_EQ (c.style.segmentController->getButton (1)->getButtonText(), "Wood");
    // Each 30 pixel icon is centred on its 76 pixel button: (76 - 30) / 2 = 23, after a left inset
    // of 8. The second one is a button's width further on, at 107.
    EXPECT_EQ (c.icon (0)->getBounds(), juce::Rectangle<int> (8 + 23, 18, 30, 30));
    EXPECT_EQ (c.icon (1)->getBounds(), juce::Rectangle<int> (8 + 76 + 23, 18, 30, 30));
    EXPECT_EQ (c.colourPicker->getX(), 250);
    EXPECT_TRUE (c.colourPicker->isVisible());
    EXPECT_EQ (c.surface->getY(), 64);
    EXPECT_FALSE (c.woodList->isVisible());
    EXPECT_FALSE (c.grain.isVisible());
    EXPECT_FALSE (c.tint->isVisible());
    EXPECT_EQ (c.tint->slider->getTooltip(), "Stain the wood toward the sheet's color, keeping its grain.");

    // The wood list's items read as names people know.
    auto* list = c.woodImageList();
    ASSERT_EQ (list->getItemCount(), 2);
    EXPECT_EQ (list->getColumns(), 2);

    s.design.useWood = true;
    s.design.woodName = "oak";
    // The change of mode is reported through onLayoutChanged, and the owner then sets the new
    // height, as the setSize() below does.
    c.syncFromSettings ({}, {});
    EXPECT_TRUE (c.useWood);
    EXPECT_EQ (s.layouts, 1);
    c.setSize (300, c.heightFor (c.useWood));
    // Wood mode puts grain at 64, tint at 128 and surface at 178 in place of the single surface
    // row, so the height is 178 + 44 = 222.
    EXPECT_EQ (c.getHeight(), 222);
    EXPECT_EQ (c.surface->getY(), 178);
    EXPECT_EQ (c.tint->getY(), 128);
    EXPECT_EQ (c.grain.getY(), 64);
    EXPECT_TRUE (c.woodList->isVisible());
    EXPECT_FALSE (c.colourPicker->isVisible());
    EXPECT_EQ (list->getSelectedIndex(), 1);
    EXPECT_TRUE (list->getHighlight() == nullptr || list->getHighlight()->isVisible());

    // A wood the list lacks highlights nothing; the same mode lays nothing out again.
    s.design.woodName = "teak";
    c.syncFromSettings ({}, {});
    EXPECT_EQ (list->getSelectedIndex(), -1);
    EXPECT_EQ (s.layouts, 1);
}

TEST (VeltraMaterialControls, StyleChoicesReportTheWoodToLoad)
{
    PresetListTest::Host host;
    InspectorTest::ScopedPack pack (Groups { { "Thumbnail_WoodTextures", { "ash.png", "oak.png" } } });

    {
        Section s;
        s.design.woodName = "oak";
        // No sync comes after the name is set, so the click has to read the stored wood from the
        // design itself.
        s.click (s.controls->style, 1);
        ASSERT_EQ (s.textures.size(), 1u);
        // The group is reported without the "Thumbnail_" prefix it has in the pack, and the wood
        // without its file extension.
        EXPECT_EQ (s.textures[0], std::make_pair (juce::String ("WoodTextures"), juce::String ("oak")));
        EXPECT_TRUE (s.changes.empty()) << "the style row reports no material change";
    }
    {
        Section s;
        s.click (s.controls->style, 1);
        ASSERT_EQ (s.textures.size(), 1u);
        EXPECT_EQ (s.textures[0].second, "ash") << "without a stored wood: the library's first";
    }
    {
        Section s;
        s.design.useWood = true;
        s.design.woodName = "oak";
        s.controls->syncFromSettings ({}, {});
        // Going back to colour reports the wood group with an empty name but leaves woodName
        // alone, so a later switch to wood can offer "oak" again.
        s.click (s.controls->style, 0);
        ASSERT_EQ (s.textures.size(), 1u);
        EXPECT_EQ (s.textures[0], std::make_pair (juce::String ("WoodTextures"), juce::String()));
        EXPECT_EQ (s.design.woodName, "oak");
    }
}

TEST (VeltraMaterialControls, AnEmptyLibraryKeepsColourMode)
{
    PresetListTest::Host host;
    // The pack has no wood group, so there is no first wood to fall back on: the click reports
    // nothing and the row returns to colour.
    InspectorTest::ScopedPack pack (Groups { { "Other", { "x.png" } } });
    Section s;
    s.click (s.controls->style, 1);
    EXPECT_TRUE (s.textures.empty());
    EXPECT_FALSE (s.controls->useWood);
    EXPECT_EQ (s.controls->style.segmentController->getSelectedSegment(), 0) << "colour stays selected";
}

TEST (VeltraMaterialControls, SlidersReportWhileDraggingAndOnceAtTheEnd)
{
    PresetListTest::Host host;
    InspectorTest::ScopedPack pack (Groups { { "Thumbnail_WoodTextures", { "ash.png" } } });
    Section s;
    s.design.useWood = true;
    s.design.woodName = "ash";
    s.controls->syncFromSettings ({}, {});
    s.controls->setSize (300, 222);

    auto& slider = *s.controls->tint->slider;
    // Starts from a known value without a notification, so that changes holds just what the drag
    // reports.
    slider.setValue (0.0, juce::dontSendNotification);
    InspectorTest::drag (slider, { 0.0, 0.2, 0.4, 0.6 });
    // Three moves follow the press at 0.0, so at least three reports are due. All of them carry
    // true; the end of the drag arrives through onDragEnded instead, once.
    ASSERT_GE (s.changes.size(), 3u);
    for (bool dragging : s.changes)
        EXPECT_TRUE (dragging);
    EXPECT_EQ (s.dragsEnded, 1);
    // The tolerance is a little over 0.01, which leaves room for a slider that rounds to
    // hundredths.
    EXPECT_NEAR (s.design.tintStrength, 0.6f, 0.011f);
}

TEST (VeltraMaterialControls, ColourEditsKeepOrTakeTheAlpha)
{
    PresetListTest::Host host;
    InspectorTest::ScopedPack pack (Groups { { "Thumbnail_WoodTextures", { "ash.png" } } });
    Section s;
    s.design.colour = juce::Colour ((juce::uint8) 10, (juce::uint8) 20, (juce::uint8) 30, (juce::uint8) 128);
    s.controls->syncFromSettings ({}, {});
    // The chip shows the colour opaque although the sheet's alpha is 128, so the alpha of a colour
    // picked there says nothing about the sheet.
    EXPECT_EQ (KvColorComponent::colourFromWord (s.controls->tintColour).getAlpha(), 255);

    // The tint chip keeps the sheet's alpha.
    s.controls->tint->colourPicked (nullptr, KvColorComponent::wordFromColour (juce::Colour (200, 100, 50)));
    EXPECT_EQ (s.design.colour, juce::Colour ((juce::uint8) 200, (juce::uint8) 100, (juce::uint8) 50, (juce::uint8) 128));
    EXPECT_EQ (s.changes, (std::vector<bool> { false }));

    // The colour picker takes its alpha.
    s.controls->colour = KvColorComponent::wordFromColour (juce::Colour ((juce::uint8) 1, (juce::uint8) 2, (juce::uint8) 3, (juce::uint8) 77));
    // The section reads the new value from its colour field, so that is set before the picker is
    // announced as the changed control.
    s.controls->controlChanged (s.controls->colourPicker);
    EXPECT_EQ (s.design.colour, juce::Colour ((juce::uint8) 1, (juce::uint8) 2, (juce::uint8) 3, (juce::uint8) 77));

    s.click (s.controls->grain, 1);
    EXPECT_TRUE (s.design.grainHorizontal);
    // One report each for the chip, the picker and the grain row.
    EXPECT_EQ (s.changes.size(), 3u);
}

TEST (VeltraMaterialControls, AChosenWoodClosesTheListAndIsReported)
{
    PresetListTest::Host host;
    InspectorTest::ScopedPack pack (Groups { { "Thumbnail_WoodTextures", { "ash.png", "oak.png", "oak.jpg" } } });
    Section s;
    s.design.useWood = true;
    s.design.woodName = "oak";
    s.controls->syncFromSettings ({}, {});
    auto* list = s.controls->woodImageList();
    // Both oak files become entries named "oak", at 1 and 2 after "ash" at 0, and the last match
    // wins.
    EXPECT_EQ (list->getSelectedIndex(), 2) << "the later of two entries of that name";

    // Opened first, so that the choice below has something to close.
    list->clickOpener();
    EXPECT_TRUE (list->isOpen());
    s.controls->imageSelected (list, 0);
    EXPECT_FALSE (list->isOpen());
    EXPECT_EQ (list->getOpener()->getName(), "ImageButtonClosed");
    EXPECT_EQ (list->getSlidePanel() == nullptr || list->getSlidePanel()->getParentComponent() == nullptr, true);
    ASSERT_EQ (s.textures.size(), 1u);
    EXPECT_EQ (s.textures[0].second, "ash");

    // The three entries have indices 0 to 2, so 3 is the first one past the end.
    s.controls->imageSelected (list, 3);
    EXPECT_EQ (s.textures.size(), 1u) << "an index outside the list is ignored";
}

TEST (VeltraMaterialControls, KeepsItsRowsWhenPlacedWhileNarrow)
{
    PresetListTest::Host host;
    InspectorTest::ScopedPack pack (InspectorTest::Groups { { "Thumbnail_WoodTextures", { "ash.png" } } });
    VeltraDesign design;
    design.useWood = true;
    design.woodName = "ash";

    // As the Background page builds it: inside a one-pixel container that joins the page later.
    juce::Component page, container;
    container.setSize (1, 547);
    auto section = std::make_unique<VeltraMaterialControls> ("veltra", &design);
    container.addAndMakeVisible (*section);
    // At width 0 the rows have no room. Only the width differs in the second setBounds(), and it
    // alone must give the rows their full 249 pixels.
    section->setBounds (7, 12, 0, 222);
    page.addAndMakeVisible (container);
    section->setBounds (7, 12, 249, 222);

    EXPECT_EQ (section->tint->getBounds(), juce::Rectangle<int> (0, 128, 249, 44));
    EXPECT_EQ (section->surface->getBounds(), juce::Rectangle<int> (0, 178, 249, 44));
    section.reset();
}

TEST (VeltraMaterialControls, EachGrainAndEachWoodPickedIsStoredAndShown)
{
    PresetListTest::Host host;
    InspectorTest::ScopedPack pack (Groups { { "Thumbnail_WoodTextures", { "ash.png", "cherry.png", "oak.png", "walnut.png" } } });
    Section s;
    s.design.useWood = true;
    s.design.woodName = "ash";
    s.controls->syncFromSettings ({}, {});

    // Covers the change in both directions. The sync after each click must leave the clicked
    // segment selected, which shows that the design holds the choice.
    for (int segment : { 1, 0, 1 })
    {
        s.changes.clear();
        s.click (s.controls->grain, segment);
        EXPECT_EQ (s.design.grainHorizontal, segment == 1) << segment;
        EXPECT_EQ (s.changes.size(), 1u);
        s.controls->syncFromSettings ({}, {});
        EXPECT_EQ (s.controls->grain.segmentController->getSelectedSegment(), segment);
    }

    // Each wood from another one: the owner hears it, loads it, and the list shows it.
    auto* list = s.controls->woodImageList();
    // The list order is ash, cherry, oak, walnut, so these picks are at 3, 0, 2 and 1. None
    // repeats the wood already set, starting from "ash".
    const char* const woods[] = { "walnut", "ash", "oak", "cherry" };
    for (const auto* wood : woods)
    {
        SCOPED_TRACE (wood);
        // Stays -1 if no entry has the name, and the assertion then stops the test before the
        // index is used.
        int index = -1;
        for (int i = 0; i < list->getItemCount(); ++i)
            if (list->getItemName (i) == wood)
                index = i;
        ASSERT_GE (index, 0);
        s.textures.clear();
        // Each choice closes the list, so it is opened again for every wood.
        list->clickOpener();
        s.controls->imageSelected (list, index);
        ASSERT_EQ (s.textures.size(), 1u);
        EXPECT_EQ (s.textures[0], std::make_pair (juce::String ("WoodTextures"), juce::String (wood)));

        // The test plays the owner here: it stores the reported name in the design, and the sync
        // then selects that entry in the list.
        s.design.woodName = s.textures[0].second;
        s.controls->syncFromSettings ({}, {});
        EXPECT_EQ (list->getSelectedIndex(), index);
    }
}
