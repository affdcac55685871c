// Run by hand (like the pack tool's "widgets" command): saves the factory presets into
// resources/pack through the application's own preset save, so that their layer stacks
// and pictures are exactly what a user's save of the same project gives.
//
//     veltra_preset_factory <resources/pack>

#include "app/VeltraStudioApp.h"
#include "app/VeltraStudioAppComponent.h"
#include "design/VeltraDesignItemGeometry.h"
#include "geometry/VeltraDesignSheet.h"
#include "layers/VeltraCanvasRule.h"
#include "widgets/base/KvColorComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
    // Answers the application's questions at once, so that a run without a user never waits for
    // one. A warning goes to the error stream and sets failed, which makePreset reads at the end.
    struct QuietDialogs final : public ProjectDialogs
    {
        void showWarning (const juce::String& title, const juce::String& message) override
        {
            std::cerr << title << ": " << message << std::endl;
            failed = true;
        }

        void askToSaveChanges (std::function<void (SaveAnswer)> answer) override   { answer (SaveAnswer::no); }
        // An empty file stands for a dialog closed without a choice.
        void chooseFileToOpen (const juce::String&, const juce::File&, const juce::String&,
                               std::function<void (const juce::File&)> chosen) override { chosen ({}); }
        void chooseFileToSave (const juce::String&, const juce::File&, const juce::String&,
                               std::function<void (const juce::File&)> chosen) override { chosen ({}); }

        bool failed = false;
    };

    /** Saves its presets into one category folder. */
    class FactoryComponent final : public VeltraStudioAppComponent
    {
    public:
        FactoryComponent (std::unique_ptr<ProjectDialogs> dialogs, const juce::File& settings, const juce::File& folderToUse)
            : VeltraStudioAppComponent (std::move (dialogs), settings), folder (folderToUse) {}

        // makePreset passes the recipe's group folder to the constructor, so one component serves
        // one category only.
        juce::File presetSaveFolder() const override    { return folder; }

    private:
        juce::File folder;
    };

    /** One sheet: its colour, and a row of openings of one built-in shape (1 to 8). */
    struct Sheet
    {
        juce::uint32 colour;
        int shape;
        int openings;
        float size;     // of an opening, as a share of the sheet's height
    };

    // One preset to save: group is the folder path below the pack folder, and the sheets are
    // applied in the order listed.
    struct Recipe
    {
        const char* group;
        const char* name;
        juce::uint32 background;
        std::vector<Sheet> sheets;
    };

    const Recipe recipes[] = {
        { "EffectPresets/Papercut/Layered Cards", "Sunrise",    0xfff6e7c8, { { 0xfff0a04b, 3, 1, 0.7f }, { 0xffd1603d, 8, 3, 0.35f } } },
        { "EffectPresets/Papercut/Layered Cards", "Fern Walk",  0xffeef3e2, { { 0xff6f9a5b, 7, 4, 0.45f }, { 0xff3e6b48, 7, 2, 0.6f } } },
        { "EffectPresets/Papercut/Lightbox",      "Night Sky",  0xff1d2440, { { 0xff2f3d6b, 5, 5, 0.25f }, { 0xff141a2e, 4, 3, 0.3f } } },
        { "EffectPresets/Gift Boxes/Lids",        "Hearts",     0xfffbe3e8, { { 0xffd94f70, 6, 3, 0.4f } } },
        { "EffectPresets/Photo Effects",          "Warm Frame", 0xffffffff, { { 0xffad824e, 1, 1, 0.8f } } },
    };

    // The share of the sheet's width across which a row of openings is spread.
    constexpr float middleShare = 0.62f;

    VeltraDesign sheetDesign (const VeltraDocument& document, const Sheet& sheet, juce::Random& random)
    {
        // Draws from the generator shared by the recipe's sheets, so adding or moving a sheet can
        // change what the later ones get.
        auto design = VeltraStudioAppComponent::newSheetDesign (document, {}, random);
        design.fullSheet = true;
        design.colour = juce::Colour (sheet.colour);

        for (int i = 0; i < sheet.openings; ++i)
        {
            auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, design.widthMM, design.heightMM);
            VeltraDesignItemGeometry::setShape (item, sheet.shape);
            item.subtract = true;
            // In the middle of the sheet, where the preset's square picture shows it.
            const auto slot = middleShare / (float) sheet.openings;
            // Each opening sits in the centre of its own slot. With four openings a slot is 0.155
            // wide, and the centres run from 0.2675 to 0.7325, evenly about the middle.
            item.placement.center.x = 0.5f - middleShare / 2.0f + slot * ((float) i + 0.5f);
            item.placement.center.y = 0.5f;
            // Turns a share of the height into a share of the width, then caps it at 90 % of the
            // slot so that neighbours keep a gap. On a 300 x 200 mm sheet, size 0.35 gives 0.233,
            // but three openings allow only 0.186.
            item.placement.scale.x = juce::jmin (sheet.size * (float) (design.heightMM / design.widthMM), slot * 0.9f);
            // Makes the opening equally large both ways in millimetres: 0.186 of 300 mm and 0.279
            // of 200 mm are both 55.8 mm.
            item.placement.scale.y = item.placement.scale.x * (float) (design.widthMM / design.heightMM);
            // Comes after the centre and scale are final, and before the item is copied into the
            // design.
            item.placement.recomputeCorners();
            design.items.push_back (item);
        }

        return design;
    }

    bool makePreset (const Recipe& recipe, const juce::File& pack, const juce::File& settings)
    {
        auto dialogs = std::make_unique<QuietDialogs>();
        // The owning pointer is moved into the component next, so this plain one is kept to read
        // the flag later; it is used only while app is alive.
        auto* quiet = dialogs.get();
        FactoryComponent app (std::move (dialogs), settings, pack.getChildFile (recipe.group));

        VeltraDocument document;
        const auto pixels = VeltraCanvasRule::pixelSize (document.widthMM, document.heightMM);

        // Without a pixel size for the document there is no project to create, and the preset
        // counts as failed.
        if (! pixels)
            return false;

        NewProjectRequest request;
        request.widthPixels = pixels->x;
        request.heightPixels = pixels->y;
        request.backgroundColour = KvColorComponent::wordFromColour (juce::Colour (recipe.background));
        app.createBlankProject (request, document);

        // The same recipe gives the same grain and tint on every run.
        juce::Random random (juce::String (recipe.name).hashCode64());

        // Each sheet is designed, turned into geometry and applied before the next one starts, so
        // the list order is the order of the edits.
        for (const auto& sheet : recipe.sheets)
        {
            auto design = sheetDesign (document, sheet, random);
            const auto result = VeltraSheetGeometry::buildDesignSheet (design, {}, true);
            app.applyDesignEdit (design, result, {});
        }

        // A warning at any step since the component was made fails the preset, even if the save
        // itself reports success.
        return app.writePreset (recipe.name, false) && ! quiet->failed;
    }
}

// Exit code 2 means wrong arguments, 1 a preset that could not be saved and 0 that all were saved.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: veltra_preset_factory <resources/pack>" << std::endl;
        return 2;
    }

    // Declared before any component is made, so the framework outlives them all; the layer classes
    // are likewise registered before the first project.
    juce::ScopedJuceInitialiser_GUI gui;
    VeltraStudioApp::registerLayerClasses();

    const juce::File pack (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // One temporary settings file serves all the presets and is deleted when main ends.
    const juce::TemporaryFile settings (".xml");

    for (const auto& recipe : recipes)
    {
        // Stops at the first failure; presets saved before it remain in the pack folder.
        if (! makePreset (recipe, pack, settings.getFile()))
        {
            std::cerr << "veltra_preset_factory: could not save " << recipe.name << std::endl;
            return 1;
        }
    }

    return 0;
}
