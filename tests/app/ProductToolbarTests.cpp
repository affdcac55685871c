#include <gtest/gtest.h>

#include "app/MainWindowTestSupport.h"
#include "app/VeltraCanvasDialog.h"
#include "app/VeltraProjectWizard.h"
#include "app/VeltraSizeEditor.h"
#include "layers/view/GenericAppDocument.h"
#include "support/VeltraTestSupport.h"
#include "tools/KvPanTool.h"
#include "tools/KvLayerFunStuffPlacementTool.h"
#include "tools/KvTool.h"
#include "tools/KvToolTabController.h"
#include "widgets/base/KvComponent.h"
#include "widgets/base/KvLabel.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/popups/KvCallOutBox.h"
#include "widgets/popups/KvPopoverComboBox.h"

namespace
{
    using namespace AppWindowTest;
    using Panel = VeltraStudioAppComponent::ProductPanel;

    /** Stands in for the placement tool of the tools area: records what reaches it. */
    struct FakePlacementTool : public KvTool
    {
        // The name given here does not last: once installed, the tool answers to "placementTool",
        // which a test below checks.
        FakePlacementTool() : KvTool ("fake", {}, {}, {}) {}

        // Records the button's name first and then passes the click on, so the base tool's own
        // handling still takes place.
        void buttonClicked (juce::Button* button) override
        {
            clicked.add (button->getName());
            KvTool::buttonClicked (button);
        }

        juce::StringArray clicked;
    };

    /** Stands in for a large panel: answers keys as told and records zooms. */
    struct StandInPanel : public juce::Component
    {
        // Notes the key whether or not it is consumed. The return value comes from the test, which
        // lets it tell the panel's answer apart from an answer the window would give itself.
        bool keyPressed (const juce::KeyPress& key) override
        {
            keys.add (key.getTextDescription());
            return answer;
        }

        juce::StringArray keys;
        juce::Array<int> zooms;
        bool answer = true;
    };

    // Fixture for the tests here. It keeps no state of its own; its helpers reach through main()
    // to the window that the base fixture owns, so they may be used only between the base SetUp
    // and TearDown.
    class ProductToolbarTest : public MainWindowTest
    {
    protected:
        void SetUp() override
        {
            MainWindowTest::SetUp();
            open();
            // Several expected bounds hang on the right edge of the parent, and the dialog is
            // centred in the window, so the layout needs a real size before anything is measured.
            main().setSize (1024, 768);
            // The wizard holds back commands, keys and the canvas dialog, so it has to be out of
            // the way before a test starts.
            main().hideNewProjectWizard();
        }

        VeltraStudioAppComponent& main() { return component(); }

        // Asks the component afresh at every call, so flags follow its present state and not what
        // the command manager stored at registration.
        juce::ApplicationCommandInfo info (juce::CommandID id)
        {
            juce::ApplicationCommandInfo result (id);
            main().getCommandInfo (id, result);
            return result;
        }

        bool isActive (juce::CommandID id) { return (info (id).flags & juce::ApplicationCommandInfo::isDisabled) == 0; }

        // Goes straight to the component and past the command manager. The result is therefore the
        // component's own acceptance or refusal, and no check of the disabled flag comes in
        // between.
        bool perform (juce::CommandID id) { return main().perform (juce::ApplicationCommandTarget::InvocationInfo (id)); }

        juce::Button* getPhotoButton() { return dynamic_cast<juce::Button*> (main().findLayoutPart ("getPhotoButton")); }

        // Hands ownership of a fake tool to the window and returns a plain pointer to it. The
        // pointer is taken before the move, because the unique_ptr is empty afterwards, and it
        // must not be deleted by the test.
        FakePlacementTool* installTool()
        {
            auto tool = std::make_unique<FakePlacementTool>();
            auto* raw = tool.get();
            main().setPlacementTool (std::move (tool));
            return raw;
        }

        // Gives an empty string when the button has no label, so a comparison fails with a
        // readable message instead of a crash.
        juce::String canvasButtonText()
        {
            auto* label = main().getCanvasSizeButton()->getLabel();
            return label != nullptr ? label->getText() : juce::String();
        }

        // Adds the panel as a hidden child, so registering it alone does not make it take keys or
        // zooms; a test shows it with setVisible. The zoom callback refers to the caller's panel,
        // which must therefore live as long as the registration is used.
        void registerPanel (Panel which, StandInPanel& panel)
        {
            main().addChildComponent (panel);
            panel.setBounds (0, 0, 10, 10);
            main().setProductPanel (which, &panel, [&panel] (int step) { panel.zooms.add (step); });
        }

        void TearDown() override
        {
            for (auto which : { Panel::exportDialog, Panel::boxPictureDialog, Panel::laserDialog, Panel::designEditor, Panel::cutoutEditor })
                main().setProductPanel (which, nullptr);

            MainWindowTest::TearDown();
        }
    };
}

//==============================================================================
TEST_F (ProductToolbarTest, TheSubToolBarHoldsTheCanvasAndSimplifyButtonsThatFollowTheDocument)
{
    auto* inside = main().getSubToolInsideComponent();
    auto* canvasButton = main().getCanvasSizeButton();
    auto* simplify = main().getSimplifySceneButton();
    ASSERT_NE (canvasButton, nullptr);
    ASSERT_NE (simplify, nullptr);

    EXPECT_EQ (main().getAdjustLabel()->getText(), "ADJUST");

    // The name, bounds and tooltip are what the button must report; the bounds are the relative
    // expression as text, not pixels.
    struct Case { juce::Button* button; const char* name; const char* bounds; const char* tooltip; };
    const Case cases[] = {
        { canvasButton, "veltraCanvasSize", "parent.width - 225, 2, parent.width - 45, top + 25", VeltraStudioAppComponent::canvasSizeTooltip },
        { simplify, "veltraSimplifyScene", "parent.width - 353, 2, parent.width - 233, top + 25", VeltraStudioAppComponent::simplifySceneTooltip },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.button->getParentComponent(), inside) << c.name;
        EXPECT_EQ (c.button->getName(), c.name);
        EXPECT_EQ (kvGetRelativeBounds (*c.button), juce::String (c.bounds)) << c.name;
        EXPECT_EQ (c.button->getTooltip(), c.tooltip) << c.name;
        EXPECT_TRUE (c.button->isVisible()) << c.name;
        // Checks that the expressions were really applied. The canvas button spans width - 225 to
        // width - 45, which is 180 pixels, and the simplify button width - 353 to width - 233,
        // which is 120, leaving a gap of 8 between them.
        EXPECT_EQ (c.button->getRight(), inside->getWidth() - (c.button == canvasButton ? 45 : 233)) << c.name;
    }

    // The loop compares the tooltip with the same constant, which would pass for any wording. This
    // pins the first 60 characters of the text itself, hence the cut in the middle of a word.
    EXPECT_EQ (juce::String (VeltraStudioAppComponent::simplifySceneTooltip).substring (0, 60),
               "Simplify the sheets where the sheets in front hide them: tak");

    // Without a document: the plain label, simplify dimmed.
    EXPECT_EQ (canvasButtonText(), "Canvas Size");
    EXPECT_FALSE (simplify->isEnabled());

    newProject();
    EXPECT_EQ (canvasButtonText(), "Canvas: 297.00 x 210.00 mm");
    EXPECT_TRUE (simplify->isEnabled());

    // A new unit shows at once.
    auto inches = main().getDocument();
    // Changes a copy of the document and hands it back the way the dialog does. The size stays in
    // place and just the unit differs: 297 / 25.4 gives 11.69 and 210 / 25.4 gives 8.27.
    inches.displayUnitIsInches = true;
    main().applyCanvasDialogResult (inches);
    EXPECT_EQ (canvasButtonText(), "Canvas: 11.69 x 8.27 in");

    // The wizard holds simplify back while it shows, however it closes.
    main().showProjectWizard();
    EXPECT_FALSE (simplify->isEnabled());
    // Closes the wizard through its own close() and not through the window's
    // hideNewProjectWizard(), so the button must come back on this path too.
    main().getProjectWizard()->close();
    EXPECT_TRUE (simplify->isEnabled());

    main().closeProject();
    EXPECT_EQ (canvasButtonText(), "Canvas Size");
    EXPECT_FALSE (simplify->isEnabled());
}

TEST_F (ProductToolbarTest, TheCanvasButtonOpensTheDialogOnlyOverAnOpenProjectWithoutTheWizard)
{
    auto* canvasButton = main().getCanvasSizeButton();
    ASSERT_NE (canvasButton, nullptr);

    WidgetTest::clickButton (*canvasButton);
    EXPECT_EQ (main().getCanvasDialog(), nullptr) << "no project";

    newProject();
    main().showProjectWizard();
    // Calls the handler directly, so the refusal tested is the handler's own and does not depend
    // on whether a click can reach a button under the wizard.
    main().buttonClicked (canvasButton);
    EXPECT_EQ (main().getCanvasDialog(), nullptr) << "the wizard holds it back";
    main().hideNewProjectWizard();

    ASSERT_TRUE (WidgetTest::clickButton (*canvasButton));
    auto* dialog = main().getCanvasDialog();
    ASSERT_NE (dialog, nullptr);
    // Centred with whole-number division, so an odd difference in size rounds down in the same way
    // as the expected value.
    EXPECT_EQ (dialog->getX(), (main().getWidth() - dialog->getWidth()) / 2);
    EXPECT_EQ (dialog->getY(), (main().getHeight() - dialog->getHeight()) / 2);
    // With false the dialog counts as modal even if another modal component lies in front of it.
    EXPECT_TRUE (dialog->isCurrentlyModal (false));
    EXPECT_TRUE (main().isModalActive());

    // The width field has the keyboard, once the window system hands the window the focus.
    EXPECT_TRUE (runUntil ([dialog] { return dialog->getSizeEditor().getWidthEditor().hasKeyboardFocus (false); }, 20000));

    // Escape is given to the dialog itself, so this step does not depend on the keyboard focus.
    // Afterwards the window must no longer count as modal.
    dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (main().isModalActive());
}

//==============================================================================
TEST_F (ProductToolbarTest, TheFileMenuOffersTheOutputCommandsAfterSavePhotoGreyedUntilTheirPanelsExist)
{
    auto fileItems = [this]
    {
        std::vector<std::pair<juce::String, bool>> items;
        // The menu is kept in a local because the iterator walks over it by reference; a temporary
        // would be gone before the loop ends.
        const auto menu = main().getMenuForIndex (0, "File");
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.emplace_back (it.getItem().isSeparator ? juce::String ("-") : it.getItem().text, it.getItem().isEnabled);
        return items;
    };

    newProject();
    const auto items = fileItems();
    const std::vector<std::pair<juce::String, bool>> expected = {
        { "Get Photo...", true }, { "Save Photo...", true }, { "Export Project...", true }, { "Save As Digital Box...", true },
        { "Save As Papercut Lightbox...", true }, { "-", true }, { "Open Project", true }, { "Save Project", true },
        { "New Project", true }, { "-", true }, { "Save Preset", true }, { "-", true }, { "Preferences", true },
        { "-", true }, { "Print", true }, { "-", true }, { "Quit", true },
    };
    // Stops the test on a different length, since the loop below indexes both lists with the same
    // i.
    ASSERT_EQ (items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].first, expected[i].first) << i;
        // The enabled state of a separator means nothing, so the true beside each "-" in the
        // expected list is only a filler.
        if (items[i].first != "-")
            EXPECT_EQ (items[i].second, expected[i].second) << items[i].first;
    }

    // Reported after the frame's commands, in the menu's order, with their texts.
    juce::Array<juce::CommandID> all;
    main().getAllCommands (all);
    // Guards the three lookups from the end against a negative index.
    ASSERT_GE (all.size(), 3);
    // The order is that of the menu and not of the numbers: export (24578) comes first, then the
    // box picture (24577), then the lightbox (24579). Counting from the end leaves the frame free
    // to gain commands of its own.
    EXPECT_EQ (all[all.size() - 3], 24578);
    EXPECT_EQ (all[all.size() - 2], 24577);
    EXPECT_EQ (all[all.size() - 1], 24579);

    struct Case { juce::CommandID id; const char* name; const char* description; };
    const Case cases[] = {
        { 24577, "Save As Digital Box...", "Saves a picture of the design put together as a box" },
        { 24578, "Export Project...", "Exports the project for cutting: SVG files, pictures and assembly instructions" },
        { 24579, "Save As Papercut Lightbox...", "Saves a picture of the design cut as a papercut and framed in a shadow box" },
    };

    for (const auto& c : cases)
    {
        const auto found = info (c.id);
        EXPECT_EQ (found.shortName, c.name);
        EXPECT_EQ (found.description, c.description);
        EXPECT_EQ (found.categoryName, "General");
        EXPECT_TRUE (found.defaultKeypresses.isEmpty());
        // The manager must know the command too, as its name there comes from registration and not
        // from the query above.
        EXPECT_EQ (main().getCommandManager()->getNameOfCommand (c.id), c.name);
    }
}

TEST_F (ProductToolbarTest, TheOutputCommandsRunTheirPanelsWithADocumentAndNeverUnderTheWizard)
{
    // One list for both callbacks, so the order between them can be checked as well. Export passes
    // no argument and is noted as -1; the picture command notes the kind it was given.
    juce::Array<int> ran;
    main().exportProject = [&ran] { ran.add (-1); };
    main().saveAsBoxInteractive = [&ran] (int kind) { ran.add (kind); };

    for (auto id : { 24577, 24578, 24579 })
        EXPECT_FALSE (isActive (id)) << id << " without a document";

    newProject();

    for (auto id : { 24577, 24578, 24579 })
        EXPECT_TRUE (isActive (id)) << id;

    // With the top bar held, an output command is greyed even though a document is open. The bar
    // has to be released again before the commands are performed.
    main().disableMenuButtons();
    EXPECT_FALSE (isActive (24578)) << "the top bar is held by a dialog";
    main().enableMenuButtons();

    for (auto id : { 24577, 24578, 24579 })
        EXPECT_TRUE (perform (id)) << id;

    // Follows the loop: 24577 adds the digital box kind, 24578 adds -1 and 24579 adds the papercut
    // kind.
    EXPECT_EQ (ran, juce::Array<int> ({ VeltraStudioAppComponent::digitalBoxPicture, -1,
                                        VeltraStudioAppComponent::papercutLightboxPicture }));

    // "Export Project..." while the wizard shows does nothing, from the menu too.
    ran.clear();
    main().showProjectWizard();
    for (auto id : { 24577, 24578, 24579 })
        EXPECT_FALSE (perform (id)) << id;
    // The second way in, through the command manager; false makes the call synchronous, so the
    // list can be read straight afterwards.
    main().getCommandManager()->invokeDirectly (24578, false);
    EXPECT_TRUE (ran.isEmpty());

    // Other commands are refused as well, Open and New Project go on.
    const auto undoPosition = main().getUndoStore().getCurrentPosition();
    // Makes a step that could be undone, which moves the position up by one. If undo were let
    // through it would move back, so the position staying at + 1 shows that the refusal had no
    // side effect.
    main().cacheUndo();
    EXPECT_FALSE (perform (GenericAppComponent::undoCommand));
    EXPECT_EQ (main().getUndoStore().getCurrentPosition(), undoPosition + 1);
    // An empty file gives the open command nothing to load, so the test sees just that a chooser
    // was asked for and the open project stays as it is.
    dialogs->fileToOpen = juce::File();
    EXPECT_TRUE (perform (GenericAppComponent::openProjectCommand));
    EXPECT_EQ (dialogs->choosers.size(), 1u);
    main().hideNewProjectWizard();
}

TEST_F (ProductToolbarTest, CtrlSSavesTheProjectAndNoLongerThePhoto)
{
    // The command modifier is Ctrl on Windows and Linux and Cmd on macOS, so the shortcut under
    // test follows the platform.
    const juce::KeyPress ctrlS ('s', juce::ModifierKeys::commandModifier, 0);
    auto* mappings = main().getCommandManager()->getKeyMappings();

    EXPECT_EQ (mappings->findCommandForKeyPress (ctrlS), GenericAppComponent::saveProjectCommand);
    // Two separate sources are checked: the live mappings, and below them the defaults from which
    // a reset of the mappings would bring a key back.
    EXPECT_TRUE (mappings->getKeyPressesAssignedToCommand (GenericAppComponent::savePhotoCommand).isEmpty());
    EXPECT_TRUE (info (GenericAppComponent::savePhotoCommand).defaultKeypresses.isEmpty());

    // Pressed over the window with a document: the project's save asks where.
    const auto folder = VeltraTest::freshFolder ("ctrl-s");
    dialogs->fileToSave = folder.getChildFile ("keys.vxp");
    newProject();
    // Invokes whatever command the key maps to at this moment, so the test covers the mapping and
    // the saving together.
    EXPECT_TRUE (main().getCommandManager()->invokeDirectly (mappings->findCommandForKeyPress (ctrlS), false));
    // The outcome of the wait is not looked at here, because the file's existence is checked again
    // below and fails there on a timeout.
    runUntil ([&] { return dialogs->fileToSave.existsAsFile(); }, 20000);
    ASSERT_FALSE (dialogs->choosers.empty());
    EXPECT_EQ (dialogs->choosers.back().message, "*.vxp");
    EXPECT_TRUE (dialogs->fileToSave.existsAsFile());
}

//==============================================================================
TEST_F (ProductToolbarTest, ZoomGoesToAVisibleEditorAndElseToTheDocumentView)
{
    newProject();
    StandInPanel editor, cutout;
    registerPanel (Panel::designEditor, editor);
    registerPanel (Panel::cutoutEditor, cutout);
    auto* view = main().getDocumentView();

    // The first matching rule wins: a visible design editor, then a visible cutout editor, then
    // the document view. Visible here means shown and not fully transparent.
    struct Case { bool editorShown; float editorAlpha; bool cutoutShown; const char* expected; };
    const Case cases[] = {
        { true, 1.0f, false, "editor" },
        { true, 1.0f, true, "editor" },     // the design editor first
        { false, 1.0f, true, "cutout" },
        { true, 0.0f, true, "cutout" },     // faded out counts as hidden
        { false, 1.0f, false, "view" },
    };

    for (const auto& c : cases)
    {
        editor.setVisible (c.editorShown);
        editor.setAlpha (c.editorAlpha);
        cutout.setVisible (c.cutoutShown);
        // The panels are shared by the cases, so the steps of the previous case must be dropped
        // first.
        editor.zooms.clear();
        cutout.zooms.clear();
        const auto zoom = view->getZoom();
        const juce::String expected (c.expected);

        // An editor holds the screen modally: the top bar is off, zoom still works.
        if (expected != "view")
            main().disableMenuButtons();

        // The order matters for the expected steps: 12289 passes 1, 12290 passes -1 and 12291
        // passes 0.
        for (auto id : { 12289, 12290, 12291 })
        {
            EXPECT_TRUE (isActive (id)) << id << " " << c.expected;
            EXPECT_TRUE (perform (id));
        }

        // Gives the message loop time to run, so a change of the view's zoom that happens late or
        // step by step would still show in the comparison below.
        runFor (400);
        main().enableMenuButtons();

        const juce::Array<int> steps ({ 1, -1, 0 });
        EXPECT_EQ (editor.zooms, expected == "editor" ? steps : juce::Array<int>()) << c.expected;
        EXPECT_EQ (cutout.zooms, expected == "cutout" ? steps : juce::Array<int>()) << c.expected;

        // The steps must not reach the view as well when a panel has taken them.
        if (expected != "view")
            EXPECT_FLOAT_EQ (view->getZoom(), zoom) << c.expected;
    }

    // Actual Size stays the view's.
    editor.setVisible (true);
    editor.setAlpha (1.0f);
    editor.zooms.clear();
    // The design editor is shown and opaque, so it would receive any step that follows the zoom
    // rule; its list staying empty shows that this command does not.
    EXPECT_TRUE (perform (12292));
    EXPECT_TRUE (editor.zooms.isEmpty());
}

TEST_F (ProductToolbarTest, AVisiblePanelTakesKeysFirstAndTSelectsThePlacementTool)
{
    newProject();
    auto* tool = installTool();
    StandInPanel exportDialog, editor;
    registerPanel (Panel::exportDialog, exportDialog);
    registerPanel (Panel::designEditor, editor);

    // Starts from the other tool, as otherwise a wrong switch to the placement tool could not be
    // seen.
    main().setCurrentTool (main().getPanTool());
    const juce::KeyPress t ('T', 0, 't');

    // "T" while the editor is open goes to the editor.
    editor.setVisible (true);
    EXPECT_TRUE (main().keyPressed (t));
    EXPECT_EQ (editor.keys, juce::StringArray ({ "T" }));
    EXPECT_EQ (main().getCurrentTool(), (KvTool*) main().getPanTool());

    // The export dialog comes before the editor, and its answer is returned.
    exportDialog.setVisible (true);
    // Makes the dialog refuse the key. The window must return that false and must not offer the
    // key to the editor, whose count stays at the 1 from the earlier press.
    exportDialog.answer = false;
    EXPECT_FALSE (main().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (exportDialog.keys.size(), 1);
    EXPECT_EQ (editor.keys.size(), 1);
    exportDialog.setVisible (false);
    editor.setVisible (false);

    // The wizard takes no keys from here.
    main().showProjectWizard();
    // A false result alone would not be enough, because "T" gives false even when it does switch
    // the tool; the check of the current tool below settles it.
    EXPECT_FALSE (main().keyPressed (t));
    EXPECT_EQ (main().getCurrentTool(), (KvTool*) main().getPanTool());
    main().hideNewProjectWizard();

    // "T" with any modifiers selects the placement tool, and is not consumed.
    struct Case { juce::KeyPress key; };
    const Case cases[] = { { t }, { juce::KeyPress ('t', juce::ModifierKeys::shiftModifier, 'T') } };

    for (const auto& c : cases)
    {
        main().setCurrentTool (main().getPanTool());
        ASSERT_FALSE (tool->isToolActive());
        // The switch happens although the result is false, so the key stays available to others.
        EXPECT_FALSE (main().keyPressed (c.key));
        EXPECT_EQ (main().getCurrentTool(), tool);
        EXPECT_TRUE (tool->isToolActive());

        // Already active: it stays so.
        EXPECT_FALSE (main().keyPressed (c.key));
        EXPECT_EQ (main().getCurrentTool(), tool);
    }

    // Other keys reach the frame: the space bar is taken there.
    EXPECT_TRUE (main().keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
}

TEST_F (ProductToolbarTest, ThePlacementToolJoinsTheToolListWithItsResetButton)
{
    // The layer-spread tool holds the slot from the start, beside the pan tool.
    auto* real = dynamic_cast<KvLayerFunStuffPlacementTool*> (main().getPlacementTool());
    // Stops here if the slot holds another type, since the checks below read members of this one.
    ASSERT_NE (real, nullptr);
    EXPECT_EQ (real->getName(), "placementTool");
    EXPECT_EQ (main().getDefaultTool(), (KvTool*) real);
    // The order is part of the check: the pan tool comes first and the placement tool second.
    EXPECT_EQ (main().applicationTools(), std::vector<KvTool*> ({ main().getPanTool(), real }));
    EXPECT_TRUE (real->liveUpdates);
    EXPECT_TRUE (real->highlightHover);
    EXPECT_NE (real->layersController, nullptr);
    EXPECT_EQ (real->layerManager, &main().getLayerManager());

    // Replaces the tool in the slot, so the pointer to the earlier one is not used from here on.
    auto* tool = installTool();
    ASSERT_EQ (main().getPlacementTool(), tool);
    // The fake was built as "fake" with no other details, so the name, tooltip and document seen
    // here were given to it when it was installed.
    EXPECT_EQ (tool->getName(), "placementTool");
    EXPECT_EQ (tool->getTooltip(), "Moves and transforms the selected object : keyboard ( T )");
    EXPECT_EQ (tool->getDocument(), main().getDocumentView());
    EXPECT_EQ (main().getDefaultTool(), tool);
    EXPECT_EQ (main().applicationTools(), std::vector<KvTool*> ({ main().getPanTool(), tool }));

    // In the strip beside the pan tool.
    EXPECT_EQ (tool->getParentComponent(), main().getToolStrip());
    EXPECT_EQ (tool->toolCallback, main().getToolStrip());

    // Looks the button up by component ID; its name is checked separately, because the fake tool
    // records clicks by name.
    auto* reset = dynamic_cast<KvImageButton*> (tool->getToolUIComponent().findChildWithID ("resetToolButton"));
    ASSERT_NE (reset, nullptr);
    EXPECT_EQ (reset->getName(), "resetToolButton");
    EXPECT_TRUE (reset->isVisible());
    EXPECT_EQ (kvGetRelativeBounds (*reset), "0, 3, left + 24, top + 24");
    EXPECT_EQ (reset->getTooltip(), "Resets the selected object back to its original size and location");
    ASSERT_TRUE (WidgetTest::clickButton (*reset));
    EXPECT_EQ (tool->clicked, juce::StringArray ({ "resetToolButton" })) << "the tool listens to it";

    // A new selection is placed with it.
    newProject();
    // Puts the pan tool in place first, so that the change made by the new selection can be seen.
    main().setCurrentTool (main().getPanTool());
    main().selectionChanged();
    EXPECT_EQ (main().getCurrentTool(), tool);

    // A closed project leaves it as the tool a new document starts with.
    main().closeProject();
    newProject();
    EXPECT_EQ (main().getCurrentTool(), tool);
}

TEST_F (ProductToolbarTest, EveryToolOfTheStripClickedBecomesTheCurrentToolWithItsPanel)
{
    newProject();
    KvTool* pan = main().getPanTool();
    KvTool* placement = main().getPlacementTool();
    // The loop tells the tools apart by pointer, so the same tool in both places would make its
    // checks meaningless.
    ASSERT_TRUE (pan != nullptr && placement != nullptr && pan != placement);
    auto* strip = main().getToolStrip();
    ASSERT_NE (strip, nullptr);

    // Each in turn and back, so a neighbour in the strip cannot pass for the clicked one.
    for (auto* tool : std::initializer_list<KvTool*> { pan, placement, pan, placement })
    {
        SCOPED_TRACE (tool->getName());
        ASSERT_EQ (tool->getParentComponent(), strip);
        ASSERT_TRUE (WidgetTest::clickButton (*tool));

        // The window and the strip each report a current tool, and the two have to agree after a
        // click.
        EXPECT_EQ (main().getCurrentTool(), tool);
        EXPECT_EQ (strip->getCurrentTool(), tool);
        EXPECT_TRUE (tool->isToolActive());
        auto* other = tool == pan ? placement : pan;
        EXPECT_FALSE (other->isToolActive());

        auto* area = strip->getToolPanelArea();
        ASSERT_NE (area, nullptr);
        // The search covers all levels below the area, so it holds even if the panel sits inside
        // another container there. The other tool's panel must have been taken out, not just
        // covered.
        EXPECT_TRUE (area->isParentOf (&tool->getToolUIComponent()));
        EXPECT_FALSE (area->isParentOf (&other->getToolUIComponent()));
    }
}

//==============================================================================
TEST_F (ProductToolbarTest, GetPhotoOpensTheProjectMenuWhoseItemsAct)
{
    // Every click makes a new menu, while the last one is kept until then.
    auto openMenu = [this]
    {
        // Remembered before the click, since a menu from an earlier opening may still be there and
        // a plain check for null would then pass too soon.
        auto* before = main().getProjectMenu();
        // triggerClick() posts the click and returns at once, so the menu appears only when the
        // message loop runs.
        getPhotoButton()->triggerClick();
        runUntil ([this, before] { return main().getProjectMenu() != before; }, 20000);
        auto* menu = main().getProjectMenu();
        EXPECT_NE (menu, nullptr);
        return menu;
    };

    newProject();
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->getName(), "veltraProjectMenu");
    ASSERT_EQ (menu->getNumItems(), 3);
    EXPECT_EQ (menu->getItemText (0), "New Project");
    EXPECT_EQ (menu->getItemText (1), "Open Project");
    EXPECT_EQ (menu->getItemText (2), "Hide Grid & Rulers");
    ASSERT_NE (menu->getCallOutBox(), nullptr);
    EXPECT_EQ (menu->getScroller()->getWidth(), 190);
    EXPECT_LE (menu->getScroller()->getHeight(), 150);
    EXPECT_TRUE (dialogs->choosers.empty()) << "no chooser any more";

    // Hide the grid: one undo step, and Undo brings it back.
    const auto position = main().getUndoStore().getCurrentPosition();
    // Items are addressed by position: 0 is New Project, 1 is Open Project and 2 is the grid
    // switch. The same numbers are given to projectMenuChosen() below.
    menu->getItemButton (2)->triggerClick();
    runUntil ([this] { return ! main().getDocument().showGridAndRulers; }, 20000);
    EXPECT_FALSE (main().getDocument().showGridAndRulers);
    EXPECT_EQ (main().getUndoStore().getCurrentPosition(), position + 1);

    menu = openMenu();
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->getItemText (2), "Show Grid & Rulers");
    // Tells the menu that its call-out box has changed, which is the route by which closing the
    // box dismisses it without a choice.
    menu->controlChanged (menu->getCallOutBox());   // dismissed
    runFor (30);

    main().undo();
    EXPECT_TRUE (main().getDocument().showGridAndRulers);
    main().redo();
    EXPECT_FALSE (main().getDocument().showGridAndRulers);

    // Open Project asks for a project; New Project shows the wizard.
    dialogs->fileToOpen = juce::File();
    // Skips the menu and passes the index straight in, so the action is done when the call returns
    // and no wait is needed.
    main().projectMenuChosen (1);
    ASSERT_EQ (dialogs->choosers.size(), 1u);
    EXPECT_EQ (dialogs->choosers[0].title, "Open Veltra Project");

    main().setFreshProject (true);
    main().projectMenuChosen (0);
    EXPECT_TRUE (main().isNewProjectWizardShowing());
    main().hideNewProjectWizard();

    // Without a document the grid switch does nothing.
    main().closeProject();
    // Compares with the value just before the call and not with a fixed one, as the test does not
    // depend on what a closed project leaves behind.
    const auto flag = main().getDocument().showGridAndRulers;
    main().projectMenuChosen (2);
    EXPECT_EQ (main().getDocument().showGridAndRulers, flag);
}

TEST_F (ProductToolbarTest, EveryEntryOfTheProjectMenuClickedDoesItsOwnThing)
{
    // At rest there is no wizard, no chooser and the grid is shown. Each row departs from that in
    // exactly one column, so an entry that acts for its neighbour, or does two things, fails.
    struct Case { int index; const char* text; bool wizard; bool chooser; bool gridShown; };
    const Case cases[] = {
        { 1, "Open Project",       false, true,  true },
        { 2, "Hide Grid & Rulers", false, false, false },
        { 0, "New Project",        true,  false, true },
        { 2, "Hide Grid & Rulers", false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        newProject();
        main().setFreshProject (true);
        dialogs->choosers.clear();
        dialogs->fileToOpen = juce::File();
        // The project is new in each round, so the grid hidden by an earlier round must not carry
        // over; otherwise the entry would read "Show Grid & Rulers" and the wait below would end
        // at once.
        ASSERT_TRUE (main().getDocument().showGridAndRulers);

        auto* before = main().getProjectMenu();
        getPhotoButton()->triggerClick();
        runUntil ([this, before] { return main().getProjectMenu() != before; }, 20000);
        auto* menu = main().getProjectMenu();
        ASSERT_NE (menu, nullptr);
        ASSERT_EQ (menu->getItemText (c.index), c.text);

        menu->getItemButton (c.index)->triggerClick();
        // The entry acts in one call: once one thing has happened, anything else it did has too.
        runUntil ([&] { return main().isNewProjectWizardShowing() || ! dialogs->choosers.empty()
                               || ! main().getDocument().showGridAndRulers; }, 20000);

        EXPECT_EQ (main().isNewProjectWizardShowing(), c.wizard);
        // Ends the test on a wrong count, because the title check below reads the first chooser.
        ASSERT_EQ (dialogs->choosers.size(), c.chooser ? 1u : 0u);
        if (c.chooser)
            EXPECT_EQ (dialogs->choosers[0].title, "Open Veltra Project");
        EXPECT_EQ (main().getDocument().showGridAndRulers, c.gridShown);

        // Brings the window back to the state the next round starts from, whichever entry was
        // chosen.
        main().hideNewProjectWizard();
        main().closeProject();
    }
}

TEST_F (ProductToolbarTest, ShotsOfTheBarsAndTheProjectMenu)
{
    newProject();
    runFor (100);

    // The top bar and the sub-tool bar.
    const auto bars = main().createComponentSnapshot ({ 0, 0, main().getWidth(), 33 + 30 + 8 }, true, 1.0f);
    // The picture is 33 + 30 + 8 = 71 pixels high over the full width at scale 1, so it takes in
    // both bars and a little below them.
    ASSERT_TRUE (bars.isValid());
    keepShot (bars, "i29-bars");

    // The buttons' labels are painted where they stand.
    EXPECT_EQ (canvasButtonText(), "Canvas: 297.00 x 210.00 mm");

    getPhotoButton()->triggerClick();
    // No menu has been opened before in this test, so waiting for a pointer that is not null is
    // enough here.
    runUntil ([this] { return main().getProjectMenu() != nullptr; }, 20000);
    ASSERT_NE (main().getProjectMenu(), nullptr);
    // Taken from the whole window and not from main() as above, so the picture covers everything
    // the window contains while the menu is open.
    const auto menu = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
    keepShot (menu, "i29-project-menu");

    // Dismisses the menu and lets the message loop run, so its closing is dealt with before the
    // window is taken down.
    main().getProjectMenu()->controlChanged (main().getProjectMenu()->getCallOutBox());
    runFor (50);
}
