/*
 * Exercises the page that starts a new project, shown inside a main component that records what it
 * is asked to create. Tile, unit and colour choices go into the settings as they are made; New
 * Project checks the size, stores it, closes the page and then starts the project. Tests simulate
 * a new session by rebuilding the component on the same settings file. The helpers find the page
 * through the current component, so it must have been shown before they are used.
 */
#include "app/ProjectTestSupport.h"

#include "app/ProjectMessages.h"
#include "app/VeltraProjectWizard.h"
#include "app/VeltraSizeEditor.h"
#include "layers/LayerManager.h"
#include "widgets/base/KvColorComponent.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/colour/KvColorPickerStandAlone.h"
#include "widgets/panels/KvRoundedComponent.h"
#include "widgets/wizard/KvNewProjectImageSizeButton.h"
#include "widgets/WidgetTestSupport.h"

namespace
{
    /** The main component, recording what the wizard had done by the time the project starts. */
    struct RecordingApp : public VeltraStudioAppComponent
    {
        using VeltraStudioAppComponent::VeltraStudioAppComponent;

        // Records first and calls the base class last, so the entries show the state at the moment
        // the project starts: whether the page had closed and which size mode was already stored.
        // The four vectors grow together, so one index describes one call.
        void createBlankProject (const NewProjectRequest& request, const VeltraDocument& settings) override
        {
            requests.push_back (request);
            documents.push_back (settings);
            wizardOpenAtStart.push_back (isNewProjectWizardShowing());
            storedModeAtStart.push_back (getSettings().getValue (VeltraProjectWizard::sizeModeKey));
            VeltraStudioAppComponent::createBlankProject (request, settings);
        }

        std::vector<NewProjectRequest> requests;
        std::vector<VeltraDocument> documents;
        std::vector<bool> wizardOpenAtStart;
        std::vector<juce::String> storedModeAtStart;
    };

    class ProjectWizard : public ProjectTest
    {
    protected:
        // The base class prepares the folder and a plain component; remake() then replaces that
        // component with the recording one.
        void SetUp() override
        {
            ProjectTest::SetUp();
            remake();
        }

        /** A new main component on the same settings file. */
        void remake()
        {
            // The old component is destroyed before the new one is built. A plain assignment would
            // build the new one first, with both alive on one settings file.
            app.reset();
            auto recording = std::make_unique<RecordingDialogs>();
            // The raw pointer is taken before the move, since the component owns the dialogs from
            // then on. It is valid for as long as that component lives.
            dialogs = recording.get();
            app = std::make_unique<RecordingApp> (std::move (recording), folder.getChildFile ("Settings.xml"));
            app->setBounds (0, 0, 1100, 700);
        }

        // The cast to a reference throws if app is not a RecordingApp; remake() makes sure that it
        // is one.
        RecordingApp& recorder()    { return dynamic_cast<RecordingApp&> (*app); }

        VeltraProjectWizard& wizard()
        {
            // Each call shows the page again. The returned reference belongs to the current
            // component, so it must not be used after remake().
            app->showProjectWizard();
            auto* shown = app->getProjectWizard();
            EXPECT_NE (shown, nullptr);
            return *shown;
        }

        template <typename Type = juce::Component>
        Type* child (const juce::String& name)
        {
            // Looks for a component ID first and then for a name, because the page's children may
            // carry either. The result is null when nothing matches or when the match is not of
            // the requested type.
            auto* found = app->getProjectWizard()->findChildWithID (name);
            if (found == nullptr)
                for (auto* c : app->getProjectWizard()->getChildren())
                    if (c->getName() == name)
                        found = c;
            return dynamic_cast<Type*> (found);
        }

        juce::String labelText (const juce::String& name)
        {
            auto* label = child<juce::Label> (name);
            // A missing label gives a marker text instead of a null access, so the failed
            // comparison names the label.
            return label != nullptr ? label->getText() : "<missing " + name + ">";
        }

        void click (const juce::String& buttonName)
        {
            auto* button = child<juce::Button> (buttonName);
            // ASSERT_NE leaves this helper but not the calling test, and it needs a function that
            // returns void.
            ASSERT_NE (button, nullptr) << buttonName;
            app->getProjectWizard()->buttonClicked (button);
        }

        void type (juce::TextEditor& field, const juce::String& text)
        {
            // Unlike setText (text, false), this has to reach the field's listeners, since the
            // switch to Custom depends on them.
            EXPECT_TRUE (WidgetTest::typeInto (field, text)) << "the field never told its listeners";
        }

        void chooseUnit (int id)
        {
            auto& box = app->getProjectWizard()->sizeEditor->getUnitBox();
            // The box is set silently and its handler called directly, so the handler runs once
            // and before this returns.
            box.setSelectedId (id, juce::dontSendNotification);
            app->getProjectWizard()->sizeEditor->comboBoxChanged (&box);
        }

        std::vector<bool> selectedTiles()
        {
            auto& w = *app->getProjectWizard();
            // The order is square, tall, wide, custom, the same as size modes 0 to 3, so a mode
            // can be used as an index into the result.
            return { w.squareButton->isSelected(), w.tallButton->isSelected(),
                     w.wideButton->isSelected(), w.customButton->isSelected() };
        }

        // The wording differs slightly from the canvas dialog's message ("very" here, "extremely"
        // there), so the two texts cannot be shared.
        const juce::String refused = juce::CharPointer_UTF8 ("Use 1\xe2\x80\x93" "10,000 mm per side; avoid very narrow sizes.");
    };
}

// With no stored choices the page opens on Wide, 297 x 210 mm and white.
TEST_F (ProjectWizard, FirstRunShowsTheWelcomePageWideWhiteAndModal)
{
    auto& page = wizard();

    EXPECT_EQ (page.getName(), "Veltra Create New");
    EXPECT_EQ (page.getParentComponent(), app.get());
    // Centred in 1100 x 700: (1100 - 480) / 2 = 310 and (700 - 544) / 2 = 78.
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (310, 78, 480, 544));
    EXPECT_TRUE (page.isOpen());
    EXPECT_TRUE (app->isNewProjectWizardShowing());
    EXPECT_TRUE (app->isModalActive());
    EXPECT_FALSE (app->alertSoundAllowed());

    EXPECT_EQ (labelText ("projectWizardMainLabel"), "Welcome To Veltra Studio");
    EXPECT_EQ (labelText ("createProjectLabel"), "Create a New Project");
    EXPECT_EQ (labelText ("backgroundColorLabel"), "Choose a Background Color");
    EXPECT_EQ (labelText ("projectSizeLabel"), "Choose Project Size");
    EXPECT_EQ (labelText ("projectSizeError"), "");

    EXPECT_EQ (page.squareButton->label->getText(), "Square");
    EXPECT_EQ (page.tallButton->label->getText(), "Tall");
    EXPECT_EQ (page.wideButton->label->getText(), "Wide");
    EXPECT_EQ (page.customButton->label->getText(), "Custom");
    EXPECT_EQ (selectedTiles(), (std::vector<bool> { false, false, true, false }));
    EXPECT_EQ (page.sizeMode, KvNewProjectWizard::wideSize);

    EXPECT_EQ (page.sizeEditor->getWidthEditor().getText(), "297");
    EXPECT_EQ (page.sizeEditor->getHeightEditor().getText(), "210");
    EXPECT_EQ (page.sizeEditor->getUnitBox().getText(), "Millimeters");
    EXPECT_EQ (page.backgroundColour, KvColorComponent::wordFromColour (juce::Colours::white));
    ASSERT_NE (page.colourPicker, nullptr);
    EXPECT_EQ (page.colourPicker->getBounds(), juce::Rectangle<int> (349, 145, 53, 53));

    struct Case { const char* name; const char* text; juce::Rectangle<int> bounds; };
    // The row leaves 60 on both sides of the 480 wide page: Cancel starts at 60 and New Project
    // ends at 330 + 90 = 420.
    const Case buttons[] = {
        { "cancelProjectButton", "Cancel", { 60, 481, 90, 25 } },
        { "openProjectButton", "Open Project", { 227, 481, 90, 25 } },
        { "projectWizardDoneButton", "New Project", { 330, 481, 90, 25 } },
    };
    for (const auto& b : buttons)
    {
        auto* button = child<KvThreeImageButton> (b.name);
        ASSERT_NE (button, nullptr) << b.name;
        ASSERT_NE (button->getLabel(), nullptr) << b.name;
        EXPECT_EQ (button->getLabel()->getText(), b.text);
        EXPECT_EQ (button->getBounds(), b.bounds) << b.name;
    }

    // The panel is behind everything, filling the page, and the start row sits under the fields.
    EXPECT_EQ (page.getChildComponent (0), page.container);
    EXPECT_EQ (page.container->getBounds(), page.getLocalBounds());
    EXPECT_EQ (page.container->getFooterHeight(), 40);
    EXPECT_EQ (page.startHolder->getBounds(), juce::Rectangle<int> (54, 403, 426, 45));
    juce::String startText;
    for (auto* c : page.startHolder->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (c); label != nullptr && label->getName() == "startNewProjectLabel")
            startText = label->getText();
    EXPECT_EQ (startText, "Click the New Project button to start ...");
    // The window underneath is blocked while the page shows, so the page takes drops itself.
    EXPECT_TRUE (page.isInterestedInFileDrag ({ "/tmp/a.vxp" }));
    EXPECT_FALSE (page.isInterestedInFileDrag ({}));
}

TEST_F (ProjectWizard, PresetsFillTheFieldsInTheChosenUnitAndAreRemembered)
{
    auto& page = wizard();
    chooseUnit (VeltraSizeEditor::inchesId);
    EXPECT_EQ (page.sizeEditor->getWidthEditor().getText(), "11.6929");

    struct Case { const char* tile; int mode; const char* width; const char* height; };
    // The order matters for the last row: Custom keeps the fields, so it is expected to show the
    // size that Wide filled in just before.
    const Case cases[] = {
        { "squareImageSizeButton", 0, "9.8425", "9.8425" },
        { "tallImageSizeButton", 1, "8.2677", "11.6929" },
        { "wideImageSizeButton", 2, "11.6929", "8.2677" },
        { "customImageSizeButton", 3, "11.6929", "8.2677" },  // custom keeps what the fields hold
    };

    for (const auto& c : cases)
    {
        page.controlChanged (child (c.tile));
        EXPECT_EQ (page.sizeMode, c.mode) << c.tile;
        EXPECT_EQ (page.sizeEditor->getWidthEditor().getText(), c.width) << c.tile;
        EXPECT_EQ (page.sizeEditor->getHeightEditor().getText(), c.height) << c.tile;
        EXPECT_TRUE (page.sizeEditor->getDocument().displayUnitIsInches) << c.tile;
        // The choice is stored on the click, before any project is created. The default of -1
        // tells a missing key from the stored mode 0.
        EXPECT_EQ (app->getSettings().getIntValue (VeltraProjectWizard::sizeModeKey, -1), c.mode) << c.tile;
        EXPECT_EQ (app->getSettings().getIntValue (VeltraProjectWizard::unitKey, -1), 1) << c.tile;

        std::vector<bool> expected (4, false);
        expected[(size_t) c.mode] = true;
        EXPECT_EQ (selectedTiles(), expected) << c.tile;
    }

    // The settings reach the file, and a new session starts where this one stopped.
    page.controlChanged (child ("squareImageSizeButton"));
    remake();
    // The earlier page went away with its component, so the new one is held under another name.
    auto& again = wizard();
    EXPECT_EQ (again.sizeMode, 0);
    EXPECT_EQ (again.sizeEditor->getWidthEditor().getText(), "9.8425");
    EXPECT_EQ (again.sizeEditor->getUnitBox().getText(), "Inches");
}

// Both sides lie within 1 to 10,000 mm here, yet 10000 x 5 is refused for its proportions. A
// refused size keeps the page open, starts no project and writes neither the size nor the mode,
// although the page has already switched to Custom.
TEST_F (ProjectWizard, TypingSelectsCustomAndARefusedSizeIsSaidAndNotStored)
{
    auto& page = wizard();
    type (page.sizeEditor->getWidthEditor(), "10000");
    EXPECT_EQ (page.sizeMode, KvNewProjectWizard::customSize);
    EXPECT_EQ (selectedTiles(), (std::vector<bool> { false, false, false, true }));

    type (page.sizeEditor->getHeightEditor(), "5");
    page.sizeEditor->textEditorReturnKeyPressed (page.sizeEditor->getHeightEditor());

    EXPECT_EQ (labelText ("projectSizeError"), refused);
    EXPECT_TRUE (page.isOpen());
    EXPECT_TRUE (recorder().requests.empty());
    EXPECT_FALSE (app->getSettings().containsKey (VeltraProjectWizard::widthKey));
    EXPECT_FALSE (app->getSettings().containsKey (VeltraProjectWizard::sizeModeKey));

    // Typing again clears the message, and so does the next show.
    type (page.sizeEditor->getHeightEditor(), "50");
    EXPECT_EQ (labelText ("projectSizeError"), "");
    // 10000 x 50 is still too narrow, so Return is refused again. keyPressed() returns true all
    // the same, because the page has dealt with the key.
    EXPECT_TRUE (page.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (recorder().requests.size(), 0u);
    EXPECT_EQ (labelText ("projectSizeError"), refused);
    page.close();
    app->showProjectWizard();
    EXPECT_EQ (labelText ("projectSizeError"), "");
}

// The order is the point: the choices are stored, the page closes, and only then does the project
// start. RecordingApp catches the first two at the moment of the third.
TEST_F (ProjectWizard, NewProjectStoresThenClosesThenStartsTheBlankProject)
{
    auto& page = wizard();
    const auto colour = KvColorComponent::wordFromColour (juce::Colour (200, 120, 40));
    page.colourPicker->colourPicked (nullptr, colour);
    EXPECT_EQ (page.backgroundColour, colour);
    // The colour is stored as soon as it is picked, one key per channel.
    EXPECT_EQ (app->getSettings().getIntValue (VeltraProjectWizard::greenKey, -1), 120);

    click ("projectWizardDoneButton");

    auto& run = recorder();
    ASSERT_EQ (run.requests.size(), 1u);
    EXPECT_EQ (run.requests[0].widthPixels, 1754);
    EXPECT_EQ (run.requests[0].heightPixels, 1240);
    EXPECT_EQ (KvColorComponent::colourFromWord (run.requests[0].backgroundColour), juce::Colour (200, 120, 40));
    // An untouched page hands over a document equal to a default one, so opening and accepting the
    // page adds no differences of its own.
    EXPECT_EQ (run.documents[0], VeltraDocument());
    EXPECT_FALSE (run.wizardOpenAtStart[0]);
    // Mode 2 is Wide, which was never clicked; pressing New Project stores it as well.
    EXPECT_EQ (run.storedModeAtStart[0], "2");

    const auto& settings = app->getSettings();
    // The size is stored in millimetres as text with fifteen decimals, so the exact string is
    // compared.
    EXPECT_EQ (settings.getValue (VeltraProjectWizard::widthKey), "297.000000000000000");
    EXPECT_EQ (settings.getValue (VeltraProjectWizard::heightKey), "210.000000000000000");
    EXPECT_EQ (settings.getIntValue (VeltraProjectWizard::unitKey, -1), 0);
    EXPECT_EQ (settings.getIntValue (VeltraProjectWizard::redKey, -1), 200);
    EXPECT_EQ (settings.getIntValue (VeltraProjectWizard::blueKey, -1), 40);

    // The main component holds a blank 297 x 210 mm canvas in the chosen colour.
    EXPECT_FALSE (page.isVisible());
    EXPECT_FALSE (app->isModalActive());
    ASSERT_NE (app->canvasImage(), nullptr);
    EXPECT_EQ (app->canvasImage()->getWidth(), 1754);
    EXPECT_EQ (app->canvasImage()->getHeight(), 1240);
    EXPECT_EQ (app->getCanvasLabel(), "Canvas: 297.00 x 210.00 mm");
    // The background is the selected layer right after the start, and the chosen colour has become
    // its fill.
    auto* background = dynamic_cast<VeltraEffect*> (app->getLayerManager().getSelectedLayer());
    ASSERT_NE (background, nullptr);
    EXPECT_EQ (background->getFillColourValue(), juce::Colour (200, 120, 40));
}

TEST_F (ProjectWizard, EscapeClosesOnlyWhileVisibleAndOpenProjectLeavesItOpen)
{
    auto& page = wizard();

    // The chooser is cancelled: the wizard stays.
    click ("openProjectButton");
    ASSERT_EQ (dialogs->choosers.size(), 1u);
    EXPECT_EQ (dialogs->choosers[0].title, ProjectMessages::openChooserTitle);
    EXPECT_TRUE (page.isOpen());

    EXPECT_TRUE (page.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (page.isOpen());
    EXPECT_FALSE (app->isModalActive());
    // Escape on a closed page still counts as handled but changes nothing, while an unrelated key
    // is passed on.
    EXPECT_TRUE (page.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (page.isOpen());
    EXPECT_FALSE (page.keyPressed (juce::KeyPress ('x')));

    // Escape in a field closes it as well.
    app->showProjectWizard();
    page.sizeEditor->textEditorEscapeKeyPressed (page.sizeEditor->getHeightEditor());
    EXPECT_FALSE (page.isOpen());
    EXPECT_TRUE (recorder().requests.empty());

    // A project chosen in the chooser opens and takes the wizard away.
    newProject();
    const auto project = folder.getChildFile ("saved.vxp");
    ASSERT_TRUE (app->writeProjectFile (project));
    app->showProjectWizard();
    EXPECT_EQ (app->getProjectWizard(), &page);  // the same page, kept
    // With a file to return, the same button now opens the project. The page closes and the path
    // is kept in the settings.
    dialogs->fileToOpen = project;
    click ("openProjectButton");
    EXPECT_FALSE (page.isOpen());
    EXPECT_EQ (app->getSettings().getValue ("ImagePath"), project.getFullPathName());

    // Cancel closes as well.
    app->showProjectWizard();
    click ("cancelProjectButton");
    EXPECT_FALSE (app->isNewProjectWizardShowing());
}

// The same table is checked in three states: before the page was ever shown, while it is open, and
// after it is hidden. Commands are refused in the middle state alone, and there the first three
// rows still pass.
TEST_F (ProjectWizard, CommandsAreRefusedWhileItIsOpenExceptOpenNewProjectAndQuit)
{
    struct Case { int command; bool refusedWhileOpen; };
    const Case cases[] = {
        { 20480, false }, { 20482, false }, { juce::StandardApplicationCommandIDs::quit, false },
        { 20481, true }, { 8193, true }, { 12289, true }, { 24577, true }, { 24578, true }, { 0, true },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (app->refusesCommandWhileWizardOpen (c.command)) << c.command;  // never shown yet

    wizard();
    for (const auto& c : cases)
        EXPECT_EQ (app->refusesCommandWhileWizardOpen (c.command), c.refusedWhileOpen) << c.command;

    app->hideNewProjectWizard();
    for (const auto& c : cases)
        EXPECT_FALSE (app->refusesCommandWhileWizardOpen (c.command)) << c.command;
}

// Stored values may be out of range or unreadable, and the page must then open with usable ones
// and no error text. Mode and colour are brought to the nearest allowed value, while a size that
// fails the check falls back to 297 x 210 mm as a whole.
TEST_F (ProjectWizard, StoredChoicesAreCheckedWhenThePageIsBuilt)
{
    struct Case
    {
        const char* mode; const char* width; const char* height; const char* unit; const char* red;
        int expectedMode; const char* shownWidth; const char* shownHeight; bool inches; int expectedRed;
    };
    const Case cases[] = {
        { "3", "123.5", "45", "1", "0", 3, "4.8622", "1.7717", true, 0 },
        { "3", "10000", "1", "0", "255", 3, "297", "210", false, 255 },        // refused size: the default page
        { "3", "nan", "210", "0", "255", 3, "297", "210", false, 255 },
        { "7", "297", "210", "2", "300", 3, "297", "210", false, 255 },        // clamped; unit 2 is millimetres
        { "-4", "297", "210", "0", "-1", 0, "250", "250", false, 0 },
        { "1", "100", "100", "0", "17", 1, "210", "297", false, 17 },
    };

    for (const auto& c : cases)
    {
        auto& settings = app->getSettings();
        settings.setValue (VeltraProjectWizard::sizeModeKey, c.mode);
        settings.setValue (VeltraProjectWizard::widthKey, c.width);
        settings.setValue (VeltraProjectWizard::heightKey, c.height);
        settings.setValue (VeltraProjectWizard::unitKey, c.unit);
        settings.setValue (VeltraProjectWizard::redKey, c.red);
        // The settings have to reach the file before remake(), because the new component reads
        // them from there. Each case writes the same five keys, so none is left over from the case
        // before.
        ASSERT_TRUE (app->saveSettings());
        remake();

        auto& page = wizard();
        const auto label = juce::String (c.mode) + " " + c.width + " x " + c.height;
        EXPECT_EQ (page.sizeMode, c.expectedMode) << label;
        EXPECT_EQ (page.sizeEditor->getWidthEditor().getText(), c.shownWidth) << label;
        EXPECT_EQ (page.sizeEditor->getHeightEditor().getText(), c.shownHeight) << label;
        EXPECT_EQ (page.sizeEditor->getDocument().displayUnitIsInches, c.inches) << label;
        EXPECT_EQ (KvColorComponent::colourFromWord (page.backgroundColour).getRed(), c.expectedRed) << label;
        EXPECT_EQ (labelText ("projectSizeError"), "") << label;
    }
}

TEST_F (ProjectWizard, ClickingTheSelectedTileDoesNothing)
{
    auto& page = wizard();
    type (page.sizeEditor->getWidthEditor(), "300");
    // Typing has switched the page to Custom, so choosing Wide here is a real change and fills the
    // preset in again.
    page.controlChanged (child ("wideImageSizeButton"));
    EXPECT_EQ (page.sizeEditor->getWidthEditor().getText(), "297");

    // Through the mouse: the selected wide tile takes no click, so the typed text stays.
    type (page.sizeEditor->getWidthEditor(), "300");
    page.controlChanged (child ("wideImageSizeButton"));
    const auto now = juce::Time::getCurrentTime();
    auto* wide = page.wideButton;
    // A single click without dragging: the press and the current position are both (5, 5), inside
    // the tile, and the times are equal.
    const juce::MouseEvent at (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 1.0f, 0.0f,
                               0.0f, 0.0f, 0.0f, wide, wide, now, { 5.0f, 5.0f }, now, 1, false);
    wide->mouseDown (at);
    wide->mouseUp (at);
    EXPECT_EQ (page.sizeEditor->getWidthEditor().getText(), "297");

    // Set without telling the listeners, so Wide stays selected while the field differs from its
    // preset. If the tile took the click, the field would go back to 297.
    page.sizeEditor->getWidthEditor().setText ("300", false);
    wide->mouseDown (at);
    wide->mouseUp (at);
    EXPECT_EQ (page.sizeEditor->getWidthEditor().getText(), "300");
    EXPECT_EQ (page.sizeMode, KvNewProjectWizard::wideSize);
}
