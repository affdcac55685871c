/*
 * Puts a preset bar over a folder tree made for the test, inside a test host, and records what the
 * bar reports. A Fixture clears and makes the folders, then build() creates the bar, connects it
 * to the Recorder and fills it from disk. The remaining Fixture methods read or click that bar's
 * segments, so they need build() to have run: bar is null until then.
 */
#pragma once

#include "PresetListTestSupport.h"

#include "layers/PresetFolders.h"
#include "presets/PresetFile.h"
#include "presets/bar/PresetManagerCategory.h"

#include <gtest/gtest.h>

#include <memory>

namespace PresetBarTest
{
    /** The main component's side of the bar, recorded. */
    struct Recorder : PresetManagerCallback
    {
        void presetChosen (const juce::String& path) override      { chosen.add (path); }
        void presetsChanged() override                              { ++changes; }
        void commitPresetChange() override                          { ++commits; }
        void effectChosen (int index) override                      { effects.add (index); }
        void refreshPresetPreviews (int category, int, bool) override { previews.add (category); }
        void showSavePresetDialog() override                        { ++saveDialogs; }

        juce::StringArray chosen;
        juce::Array<int> effects, previews;
        int changes = 0, commits = 0, saveDialogs = 0;
    };

    /** A category bar that reports effect segments as the plain bar does. */
    struct EffectRowBar : PresetManagerCategory
    {
        /* Naming PresetManager explicitly turns off virtual dispatch, so whatever
           PresetManagerCategory itself does for a segment click is bypassed in this bar. */
        void segmentClicked (int index, PresetSegmentController* source, juce::Button* button) override
        {
            PresetManager::segmentClicked (index, source, button);
        }
    };

    inline juce::File root() { return PresetFolders::effectPresetsFolder(); }

    /* The name is given without an extension; the returned path adds the effect one. A failed save
       marks the test as failed but does not stop it, so the returned file may then not exist. */
    inline juce::File writePreset (const juce::File& folder, const juce::String& name)
    {
        folder.createDirectory();
        PresetFile::SaveRequest request;
        request.folder = folder;
        request.name = name;
        request.payload.setString ("layerCount", "0");
        EXPECT_EQ (PresetFile::save (request), juce::String());
        return folder.getChildFile (name + PresetFolders::effectPresetExtension);
    }

    /** The effect presets folder with these relative folders, and a bar over them in the
        host's main component. */
    template <typename Bar = PresetManagerCategory>
    struct Fixture
    {
        explicit Fixture (const juce::StringArray& folders)
        {
            root().deleteRecursively();
            root().createDirectory();

            for (const auto& folder : folders)
                root().getChildFile (folder).createDirectory();
        }

        ~Fixture()
        {
            /* The bar must go before the folder it lists is deleted, and before the host and
               recorder it points to. */
            bar.reset();
            root().deleteRecursively();
        }

        Bar& build (int width = 1024, bool withDock = false, int y = 613)
        {
            bar = std::make_unique<Bar>();
            host.main.addAndMakeVisible (*bar);
            bar->callback = &recorder;
            /* Callback, size and dock are all set before refreshPresets(), so the first fill
               already works with them. A second build() replaces the bar, which ends any reference
               to the earlier one. */
            bar->setBounds (0, y, width, 155);

            if (withDock)
                bar->createPresetBarDock();

            bar->refreshPresets();
            return *bar;
        }

        juce::StringArray segmentNames() const
        {
            juce::StringArray names;

            if (auto* controller = bar->getSegmentController())
                for (int i = 0; i < controller->getNumSegments(); ++i)
                    for (auto* child : controller->getSegment (i)->getChildren())
                        if (auto* label = dynamic_cast<juce::Label*> (child))
                            names.add (label->getText());

            return names;
        }

        /* Gives -1 both when there is no controller and when no segment is the selected button. */
        int selectedSegment() const
        {
            auto* controller = bar->getSegmentController();

            for (int i = 0; controller != nullptr && i < controller->getNumSegments(); ++i)
                if (controller->getSegment (i) == controller->getSelectedButton())
                    return i;

            return -1;
        }

        /** Clicks segment i as its button would. */
        void clickSegment (int i)
        {
            /* Unlike the two readers above, this needs a controller to exist and i to be a valid
               segment index. */
            auto* controller = bar->getSegmentController();
            controller->buttonClicked (controller->getSegment (i));
        }

        PresetListTest::Host host;
        Recorder recorder;
        std::unique_ptr<Bar> bar;
    };
}
