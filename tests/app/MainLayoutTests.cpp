/*
 * Drives the application's main component in a test window and checks its layout, its commands,
 * its settings on disk and what it asks of dialogs, desktop and host. The fixture's open() builds
 * the window, puts counting picture dialogs and a quit counter in place, fixes the size and,
 * unless told not to, runs the start-up slides to their end. A test then acts through clicks,
 * command IDs or direct calls, lets time pass with runUntil or runFor, and compares geometry,
 * command flags, stored values and the recorders. Because slides, zooms and menus finish later
 * than the call that starts them, the order of act, wait and check matters throughout. The pixel
 * numbers all rest on the 1024 x 768 that open() sets.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/MainWindowTestSupport.h"
#include "export/VeltraBoxPictureDialog.h"
#include "export/VeltraSvgExportDialog.h"
#include "foundation/KvSupportFolder.h"
#include "layers/LayerManager.h"
#include "layers/VeltraCanvasRule.h"
#include "layers/view/GenericAppDocument.h"
#include "platform/RecordingDesktopOpener.h"
#include "support/VeltraTestSupport.h"
#include "tools/KvPanTool.h"
#include "tools/KvToolTabController.h"
#include "widgets/base/KvColorComponent.h"
#include "widgets/base/KvLabel.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/base/GenericAppDocumentMouseInterceptCallback.h"
#include "widgets/buttons/KvCheckbox.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/panels/KvPreferenceComponent.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/popups/KvPopoverComboBox.h"
#include "widgets/dialogs/KvAlertComponent.h"
#include "widgets/dialogs/KvAlertNotifier.h"
#include "app/VeltraStudioApp.h"
#include "foundation/VeltraUserNotifier.h"
#include "widgets/tabs/KvMainTabController.h"
#include "widgets/tabs/KvTabSegmentController.h"

#include <cstdlib>
#include <regex>

namespace
{
    using namespace AppWindowTest;

    // Gives transparent black for a null pointer and for a component that is not a colour panel,
    // so a wrong part shows up as a failed colour comparison and not as a crash.
    juce::Colour colourOf (const juce::Component* component)
    {
        auto* panel = dynamic_cast<const KvColorComponent*> (component);
        return panel != nullptr ? KvColorComponent::colourFromWord (panel->getColor()) : juce::Colours::transparentBlack;
    }

    /** Answers the picture dialogs at once and counts what was asked. */
    struct CountingPictureDialogs : public PictureDialogs
    {
        // The count goes up before the callback runs, and the callback runs before the call
        // returns. With an empty file as the answer, nothing is written and no dialog is left
        // open.
        void chooseImageFile (juce::PropertySet&, std::function<void (const juce::File&)> chosen) override  { ++asked; chosen ({}); }
        void choosePictureDestination (const juce::File&, const juce::String&,
                                       std::function<void (const juce::File&, const KvImageWriteProperties&)> chosen) override
        {
            ++asked;
            chosen ({}, {});
        }
        void choosePrinter (const juce::StringArray&, const juce::String&, std::function<void (const juce::String&)> chosen) override
        {
            ++asked;
            chosen ({});
        }
        // One sum for all three questions: a test can tell that something was asked, but not which
        // of them it was.
        int asked = 0;
    };

    /** A tool of a layer, for switching away from the pan tool. */
    struct OtherTool : public KvTool
    {
        // The tests use it by its address alone, to see whether the current tool is this one or
        // the pan tool, so the remaining arguments can stay empty.
        OtherTool() : KvTool ("otherTool", {}, {}, {}) {}
    };

    /** The window at 1024 x 768, answering every dialog and the desktop from recordings. */
    class MainLayoutTest : public MainWindowTest
    {
    protected:
        /** The window at 1024 x 768 after start-up: the preset bar and the effect panel slid in. */
        void open (bool startUp = true)
        {
            // The base opens the window first, since each later step works on the component inside
            // it.
            MainWindowTest::open();
            auto counting = std::make_unique<CountingPictureDialogs>();
            // The plain pointer is taken before ownership moves to the component. It is good only
            // while the component keeps these dialogs; a further open() in the same test sets it
            // anew.
            pictures = counting.get();
            main().setPictureDialogs (std::move (counting));
            // Quit is counted here, so the Quit command can be performed inside a test and the
            // test goes on afterwards.
            main().requestQuit = [this] { ++quits; };
            // Set before start-up, so that the slides already end at the positions the tests
            // expect for this size.
            main().setSize (1024, 768);

            if (startUp)
            {
                main().appHasStarted();

                // A failed ASSERT returns from the function it stands in, which is why open()
                // returns void. It leaves open() alone, not the test that called it.
                ASSERT_TRUE (runUntil ([this] { return startUpSlidesEnded (main()); }, 20000));
            }

            // These tests are about the window behind the start-up wizard: close it as Cancel does.
            main().hideNewProjectWizard();
        }

        VeltraStudioAppComponent& main() { return component(); }

        juce::Component* part (const juce::String& id) { return main().findLayoutPart (id); }

        // Looks through the direct children by component name, not by component ID, and returns
        // the first match. Null means no child has that name; most callers use the result
        // unchecked, so a renamed button stops the test there.
        juce::Component* named (const juce::String& name)
        {
            for (auto* child : main().getChildren())
                if (child->getName() == name)
                    return child;
            return nullptr;
        }

        // Null in two cases: there is no such child, or the child is not a button.
        juce::Button* button (const juce::String& name) { return dynamic_cast<juce::Button*> (named (name)); }

        // Asks the component afresh on each call, so the result shows names and flags as they
        // stand now. This matters because both change with the document and the host session.
        juce::ApplicationCommandInfo info (juce::CommandID id)
        {
            juce::ApplicationCommandInfo result (id);
            main().getCommandInfo (id, result);
            return result;
        }

        // A command counts as active unless its disabled bit is set. An ID that getCommandInfo
        // does not know keeps flags of 0 and so reads as active; IDs used here should therefore be
        // in the command table.
        bool isActive (juce::CommandID id)
        {
            return (info (id).flags & juce::ApplicationCommandInfo::isDisabled) == 0;
        }

        // Not owned; the main component holds the object.
        CountingPictureDialogs* pictures = nullptr;
        RecordingDesktopOpener opener;
        // Goes up with each quit request and is not reset by open(); GoogleTest makes a new
        // fixture, and with it a new 0, for each test.
        int quits = 0;
    };
}

//==============================================================================
TEST_F (MainLayoutTest, AfterStartUpTheScreenStandsWhereItShould)
{
    open();
    auto& app = main();
    // Asserted first because the rectangles below are worked out from this size; with another size
    // each of them would fail for the same reason.
    ASSERT_EQ (app.getBounds().getWidth(), 1024);
    ASSERT_EQ (app.getHeight(), 768);

    auto* topBar = part ("topBar");
    ASSERT_NE (topBar, nullptr);
    EXPECT_EQ (topBar->getBounds(), juce::Rectangle<int> (0, 0, 1024, 33));
    EXPECT_EQ (colourOf (topBar), juce::Colour (65, 65, 65));
    EXPECT_EQ (part ("topBarShadow")->getBounds(), juce::Rectangle<int> (0, 33, 1024, 8));

    // Only x differs between the buttons: they share y 1 and the size 50 x 30. The four middle
    // ones stand 60 apart (367, 427, 487, 547), which leaves 10 between neighbours; the two on the
    // right stand 54 apart, which leaves 4.
    struct Case { const char* name; int x; };
    const Case buttons[] = {
        { "getPhotoButton", 16 }, { "savePhotoButton", 82 }, { "zoomInButton", 367 }, { "undoButton", 427 },
        { "redoButton", 487 }, { "zoomOutButton", 547 }, { "infoButton", 844 }, { "productsButton", 898 },
    };

    for (const auto& c : buttons)
    {
        auto* b = button (c.name);
        // Stops the test on a missing button, since the next lines use the pointer.
        ASSERT_NE (b, nullptr) << c.name;
        EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (c.x, 1, 50, 30)) << c.name;
        EXPECT_TRUE (b->isVisible()) << c.name;
        EXPECT_FALSE (b->getTooltip().isEmpty()) << c.name;
    }

    EXPECT_FALSE (button ("randomizeButton")->isVisible());
    // The product's words stand over the frame's.
    EXPECT_EQ (button ("getPhotoButton")->getTooltip(), "Create or open a Veltra project");

    auto* panel = app.getEffectPanel();
    ASSERT_NE (panel, nullptr);
    // Two components carry this ID: the outer panel and the settings area inside it. Layout
    // strings of the panel's siblings mean the outer one, so the lookup by ID has to give that
    // one, while getEffectSettingsArea() gives the inner.
    EXPECT_EQ (panel, part ("effectControlComponent")) << "siblings name the outer panel";
    // The panel is 256 wide, so its left edge is 1024 - 256 = 768. It starts under the 33 high top
    // bar and ends at 33 + 580 = 613, where the preset bar begins.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (768, 33, 256, 580));
    EXPECT_EQ (colourOf (panel), juce::Colour (52, 52, 52));
    EXPECT_EQ (app.getEffectSettingsArea()->getComponentID(), "effectControlComponent");
    EXPECT_EQ (app.getEffectSettingsArea()->getParentComponent(), panel);
    EXPECT_EQ (app.getLayerContainer()->getComponentID(), "layerContainer");

    auto* subToolBar = part ("subToolBarComp");
    EXPECT_EQ (subToolBar->getBounds(), juce::Rectangle<int> (0, 33, 768, 30));
    EXPECT_EQ (colourOf (subToolBar), juce::Colour (77, 77, 77));
    EXPECT_TRUE (subToolBar->isVisible());
    ASSERT_NE (app.getToolStrip(), nullptr);
    EXPECT_EQ (app.getToolStrip()->getParentComponent(), part ("subToolInsideControlComponent"));
    EXPECT_EQ (app.getPanTool()->getParentComponent(), app.getToolStrip()) << "the pan tool sits in the strip";
    EXPECT_EQ (app.getCurrentTool(), app.getPanTool());

    EXPECT_EQ (app.getPresetBar()->getBounds(), juce::Rectangle<int> (0, 613, 1024, 155));
    // The view starts below the tool bar at 33 + 30 = 63. It reaches x 769 and y 63 + 551 = 614,
    // one pixel under the effect panel (768) and one under the preset bar (613), so no gap shows
    // at either edge.
    EXPECT_EQ (app.getDocumentView()->getBounds(), juce::Rectangle<int> (0, 63, 769, 551));

    // The effect panel's inner parts, linked to each other.
    ASSERT_NE (app.getTabSegmentController(), nullptr);
    EXPECT_EQ (app.getTabSegmentController()->mainTabController, app.getMainTabController());
    EXPECT_EQ (app.getMainTabController()->tabSegmentController, app.getTabSegmentController());
    EXPECT_EQ (app.getAdjustLabel()->getText(), "ADJUST");
    EXPECT_FALSE (app.getRandomizeEffectButton()->isVisible());

    // The hide arrow shows with the panel; the show arrow waits hidden.
    EXPECT_TRUE (button ("arrowRightButton")->isVisible());
    EXPECT_TRUE (button ("arrowRightButton")->isEnabled());
    // The arrow ends at 735 + 41 = 776 and so laps 8 pixels over the panel, which starts at 768.
    EXPECT_EQ (button ("arrowRightButton")->getBounds(), juce::Rectangle<int> (735, 33, 41, 30));
    EXPECT_FALSE (button ("leftArrowButton")->isEnabled());

    ASSERT_NE (app.getTooltipWindow(), nullptr);
    // Read from the file on disk, not from the component. The fallback is the opposite of the
    // expected value, here and in the later checks of this kind, so a key that was not written
    // fails the test instead of passing by default.
    EXPECT_TRUE (readSettings (userSettings()).getBoolValue ("effectControlComponentOpened", false));

    window->getMainComponent().repaint();
    keepShot (app.createComponentSnapshot (app.getLocalBounds()), "i24-main-window");
}

TEST_F (MainLayoutTest, EveryBoundStringNamesOnlyComponentsThatExist)
{
    // A project and the About box are opened as well, so that the components they bring are part
    // of the walk.
    open();
    newProject();
    main().showAboutBox();

    // Finds a name, a dot and an edge or size, and captures the name: "parent.right - 10" gives
    // "parent". An edge word without a name in front is not matched and needs no check.
    const std::regex scoped ("([A-Za-z_][A-Za-z0-9_]*)\\.(left|right|top|bottom|width|height)");
    int checked = 0;

    // A std::function and not an auto lambda, because the body calls itself by name through the
    // captured reference.
    std::function<void (juce::Component&)> walk = [&] (juce::Component& component)
    {
        for (auto* child : component.getChildren())
        {
            // Kept in a named string because the regex iterators below point into its characters;
            // a temporary would be gone before the first match is read.
            const auto expression = kvGetRelativeBounds (*child).toStdString();

            for (std::sregex_iterator it (expression.begin(), expression.end(), scoped), end; it != end; ++it)
            {
                const auto scope = juce::String ((*it)[1].str());
                ++checked;

                // The word "parent" stands for the container itself. Any other name has to be the
                // ID of a direct child of the same container, since findChildWithID does not look
                // deeper.
                if (scope != "parent")
                    EXPECT_NE (component.findChildWithID (scope), nullptr)
                        << scope << " named by " << child->getName() << " / " << child->getComponentID() << ": " << expression;
            }

            walk (*child);
        }
    };

    walk (main());
    // Without this floor the test would pass on a window whose children had no layout strings at
    // all.
    EXPECT_GT (checked, 20);
}

TEST_F (MainLayoutTest, TheSplitterKeepsItsProportionsWithinTheirLimits)
{
    // The stored values are negative proportions of the panel's height; 0.0 in the first column
    // means that no settings file is written for that case.
    struct Case { double storedLayers; double storedControls; double expectedLayersShare; };
    const Case cases[] = {
        { 0.0, 0.0, 0.25 },        // a fresh file: the defaults
        { -0.5, -0.5, 0.5 },
        { -0.8, -0.2, 0.75 },      // the settings area never falls below a quarter
        { -0.9, -0.1, 0.75 },      // beyond the maximum: held to it, and the quarter below still holds
        { -0.1, -0.9, 0.25 },
    };

    for (const auto& c : cases)
    {
        // The old window goes before its settings file does, so that it cannot write its own
        // values into the file prepared for the next case.
        window.reset();
        userSettings().deleteFile();

        if (c.storedLayers != 0.0)
        {
            KvPropertySet stored;
            stored.setDouble ("layerSplitterBarSize", c.storedLayers);
            stored.setDouble ("controlSplitterBarSize", c.storedControls);
            // The file has to be complete before open() creates the component that reads it, and
            // it cannot be written until its folder exists.
            ASSERT_TRUE (userSettings().getParentDirectory().createDirectory().wasOk());
            ASSERT_TRUE (stored.createXml()->writeTo (userSettings()));
        }

        open();
        auto& app = main();
        const auto height = app.getEffectPanel()->getHeight();
        ASSERT_EQ (height, 580);

        auto* layers = app.getLayerContainer();
        auto* settingsArea = app.getEffectSettingsArea();
        const auto layersHeight = layers->getHeight();

        // The tolerance of 9 covers the 8 pixels of the bar. With a share of 0.75 the target is
        // 435, but the settings area keeps its quarter of 145, so the layers can have at most 580
        // - 8 - 145 = 427, which is 8 less.
        EXPECT_NEAR (layersHeight, c.expectedLayersShare * height, 9.0) << c.storedLayers;
        // For a height of 580 the limits are 464 for the layers and 145 for the settings area.
        EXPECT_LE (layersHeight, (int) (0.8 * height)) << c.storedLayers;
        EXPECT_GE (settingsArea->getHeight(), (int) (0.25 * height)) << c.storedLayers;
        EXPECT_EQ (layers->getY(), 0);
        EXPECT_EQ (settingsArea->getY(), layersHeight + 8) << "the bar is 8 high";
        // Layers, bar and settings area fill the panel exactly; rounding must not leave a strip at
        // the bottom.
        EXPECT_EQ (settingsArea->getBottom(), height);

        // The keys hold the proportions laid out, negative, in single precision.
        const auto storedLayers = app.getSettings().getDoubleValue ("layerSplitterBarSize", 0.0);
        const auto storedControls = app.getSettings().getDoubleValue ("controlSplitterBarSize", 0.0);
        // The stored shares add up to less than 1, because the bar takes its 8 pixels from the
        // same height. With 145 for the layers the settings area gets 427, stored as about -0.736
        // next to -0.25.
        EXPECT_NEAR (storedLayers, -layersHeight / (double) height, 1e-6) << c.storedLayers;
        EXPECT_NEAR (storedControls, -settingsArea->getHeight() / (double) height, 1e-6) << c.storedLayers;

        // A taller window keeps the shares.
        app.setSize (1024, 900);
        runFor (50);
        // storedLayers was read before the window grew, so the new height is held against the
        // share of the old one. The tolerance is wider here because the bar's part of the panel
        // changes with the height.
        EXPECT_NEAR (layers->getHeight() / (double) app.getEffectPanel()->getHeight(), -storedLayers, 0.02);
    }
}

TEST_F (MainLayoutTest, ToolTipsFollowTheSetting)
{
    {
        // Written before the window opens, so that the component meets the setting as it is
        // created.
        KvPropertySet stored;
        stored.setBool ("showToolTips", false);
        ASSERT_TRUE (userSettings().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (stored.createXml()->writeTo (userSettings()));
    }

    open (false);
    EXPECT_EQ (main().getTooltipWindow(), nullptr);
    main().createTooltipWindow();
    EXPECT_EQ (main().getTooltipWindow(), nullptr) << "the setting says no";

    // Changed in memory only: createTooltipWindow() has to look at the setting on each call and
    // not remember the earlier answer.
    main().getSettings().setBool ("showToolTips", true);
    main().createTooltipWindow();
    ASSERT_NE (main().getTooltipWindow(), nullptr);
    // Kept to show that a further create call leaves the existing window in place instead of
    // replacing it.
    auto* first = main().getTooltipWindow();
    main().createTooltipWindow();
    EXPECT_EQ (main().getTooltipWindow(), first);
    // Deleting does not consult the setting, which still says yes at this point.
    main().deleteTooltipWindow();
    EXPECT_EQ (main().getTooltipWindow(), nullptr);
}

//==============================================================================
TEST_F (MainLayoutTest, TheArrowsSlideThePanelAndASecondPressWhileSlidingIsIgnored)
{
    open();
    auto& app = main();
    auto* panel = app.getEffectPanel();
    auto* hide = button ("arrowRightButton");
    auto* show = button ("leftArrowButton");
    ASSERT_EQ (panel->getX(), 768);

    // triggerClick only posts the click, so the message loop has to run a moment before the slide
    // begins and the presses below can fall into it.
    hide->triggerClick();
    runFor (1);
    // Called directly, because a click on the button itself could be held back by its enabled
    // state; the handler must refuse by itself while the panel slides.
    app.buttonClicked (hide);
    app.buttonClicked (show);
    EXPECT_TRUE (app.isEffectPanelSliding());
    // The new state is written when the slide starts and not when it ends: the panel is still
    // moving here and the file already says closed.
    EXPECT_FALSE (readSettings (userSettings()).getBoolValue ("effectControlComponentOpened", true));

    EXPECT_TRUE (runUntil ([&app] { return ! app.isEffectPanelSliding(); }, 20000));
    // One step to the right is 768 + 256 = 1024, the window's edge. Had the second press of the
    // hide arrow counted, the panel would stand further out.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (1024, 33, 256, 580)) << "moved once, out of sight";
    // The view keeps its one pixel over the edge: 1024 + 1, as it had 768 + 1 beside the panel.
    EXPECT_EQ (app.getDocumentView()->getWidth(), 1025) << "the view takes the room";
    EXPECT_TRUE (show->isVisible());
    EXPECT_TRUE (show->isEnabled());
    // The arrow ends at 989 + 41 = 1030, 6 pixels past the window's right edge.
    EXPECT_EQ (show->getBounds(), juce::Rectangle<int> (989, 33, 41, 30));
    EXPECT_FALSE (hide->isEnabled());

    // Resizing keeps the hidden panel beyond the edge.
    app.setSize (1100, 768);
    runFor (20);
    // The hidden position follows the window's width. Were it to stay at 1024, the panel would
    // show 76 pixels of itself in a window 1100 wide.
    EXPECT_EQ (panel->getX(), 1100);
    app.setSize (1024, 768);
    runFor (20);

    // The handler starts the slide before it returns, so the two calls after it meet a sliding
    // panel and the wait below does not end at once.
    app.buttonClicked (show);
    app.buttonClicked (show);
    app.buttonClicked (hide);
    EXPECT_TRUE (runUntil ([&app] { return ! app.isEffectPanelSliding(); }, 20000));
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (768, 33, 256, 580));
    EXPECT_TRUE (readSettings (userSettings()).getBoolValue ("effectControlComponentOpened", false));
    EXPECT_TRUE (hide->isVisible());
    EXPECT_TRUE (hide->isEnabled());
    EXPECT_FALSE (show->isEnabled());
    // The show arrow is put out of sight by its alpha, so this is asked here and not isVisible().
    EXPECT_EQ (show->getAlpha(), 0.0f);
}

TEST_F (MainLayoutTest, TheSpaceBarLendsThePanToolWhileHeldButNotToATextField)
{
    open();
    auto& app = main();
    bool spaceDown = false;
    // Stands in for the real keyboard state. The test changes the flag and then calls
    // keyStateChanged itself, in the order in which a real key press would arrive.
    app.isSpaceBarDown = [&spaceDown] { return spaceDown; };

    // Without a document nothing switches.
    app.setCurrentTool (nullptr);
    spaceDown = true;
    // The key counts as handled even though there is no document and so no tool is lent.
    EXPECT_TRUE (app.keyStateChanged (true));
    EXPECT_EQ (app.getCurrentTool(), nullptr);
    spaceDown = false;
    app.keyStateChanged (false);

    newProject();
    ASSERT_TRUE (app.areMenuButtonsEnabled());
    // Lives on the test's stack, so the component must let go of it before the test ends.
    OtherTool other;
    app.setCurrentTool (&other);
    ASSERT_EQ (app.getCurrentTool(), &other);

    spaceDown = true;
    EXPECT_TRUE (app.keyStateChanged (true));
    EXPECT_EQ (app.getCurrentTool(), app.getPanTool());
    EXPECT_TRUE (app.isSpaceBarPanActive());
    EXPECT_EQ (app.getSpaceBarSavedTool(), &other);
    EXPECT_TRUE (app.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey))) << "the space key itself is consumed";

    // Repeats while held change nothing.
    EXPECT_TRUE (app.keyStateChanged (true));
    // If a repeat saved the current tool again, the pan tool would take the place of the other
    // tool here, and letting go of the key would not bring the other one back.
    EXPECT_EQ (app.getSpaceBarSavedTool(), &other);

    spaceDown = false;
    // Letting go restores the saved tool and clears both the flag and the saved pointer, which the
    // next press relies on.
    EXPECT_TRUE (app.keyStateChanged (false));
    EXPECT_EQ (app.getCurrentTool(), &other);
    EXPECT_FALSE (app.isSpaceBarPanActive());
    EXPECT_EQ (app.getSpaceBarSavedTool(), nullptr);

    // With the pan tool already current nothing is saved.
    app.setCurrentTool (app.getPanTool());
    spaceDown = true;
    EXPECT_TRUE (app.keyStateChanged (true));
    // Nothing is lent, so the flag stays false and the release below has nothing to put back.
    EXPECT_FALSE (app.isSpaceBarPanActive());
    EXPECT_EQ (app.getSpaceBarSavedTool(), nullptr);
    spaceDown = false;
    app.keyStateChanged (false);

    // A text field takes the blank and the tool stays.
    app.setCurrentTool (&other);
    juce::TextEditor field;
    app.addAndMakeVisible (field);
    field.setBounds (10, 100, 100, 20);
    field.grabKeyboardFocus();
    // Asserted, because without the focus the lines below would not test the text field at all.
    ASSERT_TRUE (field.hasKeyboardFocus (false));
    spaceDown = true;
    EXPECT_TRUE (app.keyStateChanged (true));
    EXPECT_EQ (app.getCurrentTool(), &other);
    spaceDown = false;
    app.keyStateChanged (false);
    // Taken out before the modal case, so that the field's focus cannot be the reason the tool
    // stays there.
    app.removeChildComponent (&field);

    // A modal component takes the keys.
    juce::Component dialog;
    app.enterModalComponent (&dialog, false);
    spaceDown = true;
    // False means the component does not claim the key, unlike the text field case above, where it
    // returns true and leaves the tool alone.
    EXPECT_FALSE (app.keyStateChanged (true));
    EXPECT_EQ (app.getCurrentTool(), &other);
    EXPECT_FALSE (app.keyPressed (juce::KeyPress ('a')));
    app.exitModalComponent (&dialog);
    spaceDown = false;
    // The component holds a plain pointer to the tool, and this one is destroyed when the test
    // returns.
    app.setCurrentTool (nullptr);
}

TEST_F (MainLayoutTest, ModalComponentsKeepTheButtonsOffUntilTheLastHasGone)
{
    open();
    auto& app = main();
    juce::Component first, second;

    // Three buttons stand for the group that goes on and off with the document; get-photo, info
    // and products are asked about separately.
    auto topBarEnabled = [this]
    {
        return button ("undoButton")->isEnabled() && button ("savePhotoButton")->isEnabled() && button ("zoomInButton")->isEnabled();
    };

    // Without a document the buttons stay off through every modal change; get-photo stays on.
    EXPECT_FALSE (topBarEnabled());
    EXPECT_TRUE (button ("getPhotoButton")->isEnabled());
    app.enterModalComponent (&first, true);
    EXPECT_TRUE (first.isCurrentlyModal (false));
    app.exitModalComponent (&first);
    EXPECT_FALSE (first.isCurrentlyModal (false));
    // Leaving the last modal component restores what the document allows, not simply "on": with no
    // document the buttons remain off.
    EXPECT_FALSE (topBarEnabled());
    EXPECT_FALSE (app.areMenuButtonsEnabled());

    newProject();
    EXPECT_TRUE (topBarEnabled());
    EXPECT_TRUE (button ("infoButton")->isEnabled());

    app.enterModalComponent (&first, true);
    // The second argument of enterModalComponent decides this, and the component entered last has
    // its say: true for the first, false once the second is up.
    EXPECT_TRUE (app.alertSoundAllowed());
    app.enterModalComponent (&second, false);
    EXPECT_FALSE (app.alertSoundAllowed());
    EXPECT_FALSE (topBarEnabled());
    EXPECT_TRUE (button ("getPhotoButton")->isEnabled()) << "get-photo is never disabled";
    EXPECT_TRUE (button ("productsButton")->isEnabled());
    EXPECT_FALSE (isActive (GenericAppComponent::undoCommand));

    app.exitModalComponent (&second);
    // Two were entered and one has left, so the buttons are still off. They return when the second
    // exit brings the number of open ones to none.
    EXPECT_FALSE (topBarEnabled());
    EXPECT_TRUE (first.isCurrentlyModal (false));
    app.exitModalComponent (&first);
    EXPECT_TRUE (topBarEnabled());
    EXPECT_TRUE (isActive (GenericAppComponent::undoCommand));

    // Closing the document turns them off again.
    app.closeProject();
    EXPECT_FALSE (topBarEnabled());
}

//==============================================================================
TEST_F (MainLayoutTest, TheCommandTableHasEveryCommandWithItsNameAndKey)
{
    open (false);
    // JUCE maps the command modifier to Cmd on macOS and to Ctrl elsewhere, so the same table
    // holds on each platform.
    constexpr int cmd = juce::ModifierKeys::commandModifier;
    constexpr int shift = juce::ModifierKeys::shiftModifier;

    // A key of 0 means that the command has no default key press. The order of the rows matters,
    // because the loop below compares it with the order reported.
    struct Case { juce::CommandID id; const char* name; int key; int modifiers; };
    const Case cases[] = {
        { 8209, "Get Photo...", 'o', cmd },
        { 20480, "Open Project", 0, 0 },
        { 8192, "Save Preset", 's', cmd | shift },
        { 8193, "Save Photo...", 0, 0 },            // the project's save has the key
        { 20481, "Save Project", 's', cmd },
        { 20482, "New Project", 'n', cmd },
        { 8208, "Preferences", 0, 0 },
        { 8210, "Print", 'p', cmd },
        { 8194, "Undo", 'z', cmd },
        { 8195, "Redo", 'z', cmd | shift },
        { 8196, "Cut", 'x', cmd },
        { 8197, "Copy", 'c', cmd },
        { 8198, "Paste", 'v', cmd },
        { 8199, "Past and Match Style", 'v', cmd | shift | juce::ModifierKeys::altModifier },
        { 8200, "Delete", 0, 0 },
        { 8201, "Select All", 'a', cmd },
        { 12289, "Zoom In", '=', cmd },
        { 12290, "Zoom Out", '-', cmd },
        { 12291, "Fit In Window", '0', cmd },
        { 12292, "Actual Size", '1', cmd },
        { 12293, "Tab", juce::KeyPress::tabKey, 0 },
        { 16392, "About Quor Veltra Studio", 0, 0 },
        { 16385, "Quorvane Info", 0, 0 },
        { 16388, "Product Tips", 0, 0 },
        { 16391, "Product Tips", 0, 0 },
        { 16386, "Quorvane Products", 0, 0 },
        { 16389, "Check for Updates", 0, 0 },
        { 16390, "Reveal Preset Folder", 0, 0 },
        { 16640, "Photoshop/Affinity Plugin...", 0, 0 },
        { 16641, "Define Current Settings as Defaults", 0, 0 },
        { 16642, "Reset Default Settings", 0, 0 },
        { 69889, "Pen Gesture", 0, 0 },
    };

    juce::Array<juce::CommandID> all;
    main().getAllCommands (all);
    // The 32 rows come first, then Quit at index 32, then three more, 36 in all. A new command
    // needs a row at its own place, or the positions after it no longer match.
    ASSERT_EQ (all.size(), (int) std::size (cases) + 4) << "the table, Quit and the product's three";
    EXPECT_EQ (all[(int) std::size (cases)], juce::StandardApplicationCommandIDs::quit);

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        EXPECT_EQ (all[(int) i], c.id) << "reported in the table's order";
        const auto found = info (c.id);
        EXPECT_EQ (found.shortName, c.name) << c.id;
        EXPECT_EQ (found.categoryName, "General") << c.id;

        if (c.key == 0)
        {
            EXPECT_TRUE (found.defaultKeypresses.isEmpty()) << c.id;
        }
        else
        {
            // Asserted because the next line reads the first key press.
            ASSERT_EQ (found.defaultKeypresses.size(), 1) << c.id;
            EXPECT_EQ (found.defaultKeypresses[0], juce::KeyPress (c.key, c.modifiers, 0)) << c.id;
        }

        // Registered with the manager under the same name and keys.
        EXPECT_EQ (main().getCommandManager()->getNameOfCommand (c.id), c.name) << c.id;
    }

    EXPECT_EQ (info (12293).flags & juce::ApplicationCommandInfo::hiddenFromKeyEditor, juce::ApplicationCommandInfo::hiddenFromKeyEditor);
    EXPECT_EQ (info (8209).description, "Saves your current effect into a preset");
    EXPECT_EQ (info (20482).description, "Start a new workspace");

    // Unknown ids leave the info alone and are not performed.
    juce::ApplicationCommandInfo untouched (4242);
    main().getCommandInfo (4242, untouched);
    EXPECT_TRUE (untouched.shortName.isEmpty());
    EXPECT_FALSE (main().perform (juce::ApplicationCommandTarget::InvocationInfo (4242)));
}

TEST_F (MainLayoutTest, WhatIsActiveFollowsTheDocumentAndTheHost)
{
    open (false);

    // The two flags are the expected answer before and after a project is opened. One command,
    // 16640, is inactive in both states.
    struct Case { juce::CommandID id; bool beforeDocument; bool withDocument; };
    const Case cases[] = {
        { 8209, true, true },  { 20482, true, true }, { 20480, true, true },
        { 8210, false, true }, { 12289, false, true }, { 12290, false, true }, { 12291, false, true }, { 12292, false, true },
        { 8192, false, true }, { 8193, false, true }, { 20481, false, true }, { 8194, false, true }, { 8195, false, true },
        { 8201, false, true }, { 8208, true, true }, { 16392, true, true }, { 16386, true, true }, { 16385, true, true },
        { 16390, true, true }, { 12293, true, true }, { 69889, true, true }, { 16640, false, false },
        { 16641, false, true }, { 16642, false, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isActive (c.id), c.beforeDocument) << c.id;

    newProject();

    for (const auto& c : cases)
        EXPECT_EQ (isActive (c.id), c.withDocument) << c.id;

    // A document shown with the buttons off: get-photo and the pen gesture wait.
    main().disableMenuButtons();
    // Get-photo and the pen gesture are active with no document at all, so this state is not the
    // same as having none: it is a document whose buttons are switched off, as under a modal
    // component.
    EXPECT_FALSE (isActive (8209));
    EXPECT_FALSE (isActive (69889));
    main().enableMenuButtons();

    // A host session: apply instead of save, no project or photo commands.
    main().getHostSession().kind = 8;
    EXPECT_EQ (info (8193).shortName, "Apply to Photo...");
    EXPECT_EQ (info (8193).description, "Save your changes and go back to Photos.");

    for (auto id : { 8209, 20480, 20481, 20482 })
        EXPECT_FALSE (isActive (id)) << id;

    // Back to standalone before the window is taken down.
    main().getHostSession().kind = 0;
}

TEST_F (MainLayoutTest, CommandsThatDoNothingReportHandledAndChangeNothing)
{
    open();
    newProject();
    auto& app = main();
    // The values from here to the settings text are taken after the project is open, so that what
    // opening it changed is not put down to the commands.
    const auto undoPosition = app.getUndoStore().getCurrentPosition();
    auto* canvas = app.canvasImage();
    const auto zoom = app.getDocumentView()->getZoom();
    // The window records where it stands on a timer of its own, which a slow run may see come due.
    const auto settingsText = [&app]
    {
        // Works on a copy, so that dropping the key does not change the component's own settings.
        KvPropertySet settings (app.getSettings());
        settings.removeValue ("windowSavedState");
        return settings.createXml()->toString();
    };
    const auto settingsBefore = settingsText();

    // In the table's words: Cut, Copy, Paste, Past and Match Style, Delete, Tab, Check for
    // Updates, the two Product Tips and Pen Gesture. Each must still report true, so that JUCE
    // does not offer it to another target.
    for (auto id : { 8196, 8197, 8198, 8199, 8200, 12293, 16389, 16388, 16391, 69889 })
    {
        EXPECT_TRUE (app.perform (juce::ApplicationCommandTarget::InvocationInfo (id))) << id;
        // Gives a delayed effect the chance to appear before the comparison below.
        runFor (5);
    }

    EXPECT_EQ (app.getUndoStore().getCurrentPosition(), undoPosition);
    EXPECT_EQ (app.canvasImage(), canvas);
    // Exact comparison is right here: an untouched zoom is the same number, with no arithmetic in
    // between.
    EXPECT_EQ (app.getDocumentView()->getZoom(), zoom);
    EXPECT_EQ (settingsText(), settingsBefore);
    EXPECT_TRUE (dialogs->warnings.empty());
    EXPECT_TRUE (dialogs->choosers.empty());
    EXPECT_EQ (pictures->asked, 0);
    EXPECT_TRUE (opener.opened.isEmpty());
    EXPECT_EQ (quits, 0);
}

TEST_F (MainLayoutTest, EveryEnabledMenuItemDoesSomething)
{
    open();
    auto& app = main();
    auto* view = app.getDocumentView();

    // Project operations answer from the recording dialogs.
    const auto folder = VeltraTest::freshFolder ("menu-walk");
    // In a fresh folder, so the file does not exist yet, and its appearing is what shows that a
    // save took place.
    dialogs->fileToSave = folder.getChildFile ("walk.vxp");
    // Answering no lets an item that asks about unsaved changes go on without saving, so walk.vxp
    // is still missing when Save Project has its turn.
    dialogs->saveAnswers.assign (8, ProjectDialogs::SaveAnswer::no);

    newProject();
    // Marks the project as changed and stores a snapshot, so that Undo has a step to go back to
    // when the walk reaches it.
    app.setFreshProject (false);
    app.cacheUndo();

    // Everything a menu item can visibly do in this test. An item whose effect is in none of these
    // fields would be reported as having done nothing, so a new kind of effect needs a field here,
    // a term in the comparison and a value in state().
    struct State
    {
        size_t choosers, warnings;
        int pictures, opened, quits, undoPosition;
        const void* canvas;
        float zoom;
        bool about, saved, preferences, wizard;
        size_t selected;
        bool presetDialog, defaults;
        size_t infos;
        bool exportDialog, pictureDialog;

        bool operator== (const State& o) const
        {
            // The zoom is a float that animations move, so it is compared within 1e-6; the other
            // fields are compared exactly.
            return selected == o.selected && choosers == o.choosers && warnings == o.warnings && pictures == o.pictures && opened == o.opened
                && quits == o.quits && undoPosition == o.undoPosition && canvas == o.canvas
                && std::abs (zoom - o.zoom) < 1e-6f && about == o.about && saved == o.saved && preferences == o.preferences
                && wizard == o.wizard && presetDialog == o.presetDialog && defaults == o.defaults && infos == o.infos
                && exportDialog == o.exportDialog && pictureDialog == o.pictureDialog;
        }
    };

    auto state = [&]
    {
        // Filled by position: the values must follow the order in which State declares its fields.
        // Several neighbours share a type, so two swapped values would still compile.
        return State { dialogs->choosers.size(), dialogs->warnings.size(), pictures->asked, opener.opened.size(), quits,
                       app.getUndoStore().getCurrentPosition(), app.canvasImage(), view->getZoom(),
                       app.getAboutBox() != nullptr, dialogs->fileToSave.existsAsFile(), app.getPreferencesPanel() != nullptr,
                       app.isNewProjectWizardShowing(), app.getLayerManager().getSelectedLayers().size(),
                       app.getPresetNamingDialog() != nullptr,
                       app.getDefaultLayerSettings().containsKey ("startupLayerSettings"), dialogs->infos.size(),
                       app.getExportDialog() != nullptr && app.getExportDialog()->isVisible(),
                       app.getBoxPictureDialog() != nullptr && app.getBoxPictureDialog()->isVisible() };
    };

    // The menu as it stands now: an earlier item may have changed what is available.
    auto enabledInMenu = [&app] (int menuIndex, int itemID)
    {
        const auto fresh = app.getMenuForIndex (menuIndex, app.getMenuBarNames()[menuIndex]);

        for (juce::PopupMenu::MenuItemIterator it (fresh); it.next();)
            if (it.getItem().itemID == itemID)
                return it.getItem().isEnabled;

        // Also the answer for an item that the freshly built menu no longer contains.
        return false;
    };

    juce::StringArray performed, greyed;
    const auto names = app.getMenuBarNames();
    ASSERT_EQ (names, juce::StringArray ({ "File", "Edit", "Window", "Help" }));

    for (int index = 0; index < names.size(); ++index)
    {
        // This copy only supplies the list of items to walk. Whether one is enabled is read from a
        // menu built later, because earlier items change that.
        const auto menu = app.getMenuForIndex (index, names[index]);

        // The iterator stays on the top level of the menu and does not enter submenus.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.isSeparator)
                continue;

            // Each item has to come from the command manager, because the walk performs it by its
            // command ID.
            ASSERT_NE (item.commandManager, nullptr) << item.text;

            // What the last item started (a save, a slide, a zoom) ends before this one is judged.
            ASSERT_TRUE (runUntil ([&]
            {
                // The component keeps a modal state of its own beside JUCE's, so both have to be
                // clear; a dialog left over would disable the commands and make the next item look
                // greyed.
                return ! app.isModalActive() && juce::Component::getNumCurrentlyModalComponents() == 0
                    && ! view->isAnimating() && ! app.isEffectPanelSliding();
            }, 20000)) << "still busy before " << item.text;
            const auto enabled = enabledInMenu (index, item.itemID);
            // The menu's flag and the command's own flag are obtained separately and have to
            // agree.
            EXPECT_EQ (enabled, isActive (item.itemID)) << item.text;

            if (! enabled)
            {
                greyed.add (item.text);
                continue;
            }

            // Select All shows its work only on a stack with nothing selected.
            if (item.itemID == GenericAppComponent::selectAllCommand)
                app.getLayerManager().selectLayer (nullptr, true);

            const auto before = state();
            // The false asks for a synchronous call: the command has run when this returns, though
            // what it started may still be under way.
            ASSERT_TRUE (app.getCommandManager()->invokeDirectly (item.itemID, false)) << item.text;
            // Zoom animations and the About box take a moment; a busy machine takes longer.
            runUntil ([&] { return ! (state() == before); }, 20000);
            // The change is judged after the movement has ended. A zoom that moved and came back
            // to where it began counts as nothing done.
            runUntil ([&] { return ! view->isAnimating() && ! app.isEffectPanelSliding(); }, 20000);

            EXPECT_FALSE (state() == before) << item.text << " did nothing";
            performed.add (item.text);

            if (auto* box = app.getAboutBox())
            {
                // The modal state is ended first, so that it does not outlast the component
                // deleted on the next line.
                app.exitModalComponent (box);
                delete box;
            }

            if (app.getPreferencesPanel() != nullptr)
            {
                // Done is not taken while the panel slides in: pressed until its slide out starts.
                ASSERT_TRUE (runUntil ([&app]
                {
                    if (auto* preferences = dynamic_cast<KvPreferenceComponent*> (app.getPreferencesPanel()))
                        app.controlChanged (preferences->getDoneButton());
                    // The panel may already have gone between two looks, so its absence ends the
                    // wait as well as the running timer does.
                    return app.getPreferencesPanel() == nullptr || app.isTimerRunning (GenericAppComponent::preferencesClosedTimer);
                }, 20000)) << "Done was never taken";
                runUntil ([&app] { return app.getPreferencesPanel() == nullptr; }, 20000);
                ASSERT_EQ (app.getPreferencesPanel(), nullptr);
            }

            // Save Preset waits for a name; the walk goes on as after its Cancel.
            if (auto* naming = app.getPresetNamingDialog())
            {
                // A click while it slides in is not taken.
                ASSERT_TRUE (runUntil ([&] { return ! naming->isSliding(); }, 20000));
                naming->getCancelButton()->triggerClick();
                ASSERT_TRUE (runUntil ([&] { return app.getPresetNamingDialog() == nullptr; }, 20000));
            }

            // The pointer alone does not show that the dialog is open, since one that was
            // dismissed may still exist; visibility decides, as it does in state().
            if (auto* exportDialog = app.getExportDialog(); exportDialog != nullptr && exportDialog->isVisible())
                exportDialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));

            if (auto* picture = app.getBoxPictureDialog(); picture != nullptr && picture->isVisible())
                picture->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));

            // New Project leaves the wizard up; the walk goes on as after its Cancel.
            if (app.isNewProjectWizardShowing())
                app.hideNewProjectWizard();

            // Every item starts from an open, changed document.
            if (app.canvasImage() == nullptr)
                newProject();

            // A snapshot after Undo would leave Redo nothing to do.
            app.setFreshProject (false);

            // The position goes down by one with Undo and up again with Redo, which comes next in
            // the menu. The snapshot is therefore skipped after Undo alone.
            if (item.text != "Undo")
                app.cacheUndo();
        }
    }

    // The list fixes names and order as the four menus show them, so an item that is missing,
    // renamed or moved fails here even if it did its work.
    EXPECT_EQ (performed, juce::StringArray ({ "Get Photo...", "Save Photo...", "Export Project...", "Save As Digital Box...",
                                               "Save As Papercut Lightbox...", "Open Project", "Save Project",
                                               "New Project", "Save Preset", "Preferences", "Print", "Quit", "Undo", "Redo", "Select All",
                                               "Zoom In", "Zoom Out", "Fit In Window", "Actual Size", "Reveal Preset Folder",
                                               "Define Current Settings as Defaults", "Reset Default Settings", "Quorvane Info",
                                               "Quorvane Products", "About Quor Veltra Studio" }));
    EXPECT_TRUE (greyed.isEmpty()) << greyed.joinIntoString (", ").toStdString();

    // The choosers and pages asked for.
    ASSERT_FALSE (dialogs->choosers.empty());
    // Get Photo is the first item walked, so its chooser is the first one recorded.
    EXPECT_EQ (dialogs->choosers.front().title, "Open Photo or Project");
    EXPECT_TRUE (std::any_of (dialogs->choosers.begin(), dialogs->choosers.end(),
                              [] (const RecordingDialogs::Shown& shown) { return shown.title == "Open Veltra Project"; }));
    EXPECT_TRUE (opener.opened.contains (GenericAppComponent::presetRootFolder().getFullPathName()));
    EXPECT_TRUE (GenericAppComponent::presetRootFolder().isDirectory());
    EXPECT_EQ (GenericAppComponent::presetRootFolder().getFileName(), "EffectPresets");
    EXPECT_TRUE (opener.opened.contains (GenericAppComponent::productsPageAddress));
    EXPECT_TRUE (opener.opened.contains (GenericAppComponent::infoPageAddress));
    // One Quit item, one request: no other item may have asked to quit along the way.
    EXPECT_EQ (quits, 1);
}

TEST_F (MainLayoutTest, TheButtonsReachTheirOperations)
{
    open();
    newProject();
    auto& app = main();

    // The order of these two clicks is the order in which the opened addresses are compared
    // further down.
    WidgetTest::clickButton (*button ("productsButton"));
    WidgetTest::clickButton (*button ("infoButton"));
    WidgetTest::clickButton (*button ("savePhotoButton"));

    // Get Photo opens the project menu (the top bar waits while it is open); its Open
    // Project asks for the project.
    WidgetTest::clickButton (*button ("getPhotoButton"));
    runUntil ([&app] { return app.getProjectMenu() != nullptr; }, 20000);
    // The wait above may run out without success, so the pointer is asserted before it is used.
    ASSERT_NE (app.getProjectMenu(), nullptr);
    EXPECT_EQ (app.getProjectMenu()->getItemText (1), "Open Project");
    WidgetTest::clickButton (*app.getProjectMenu()->getItemButton (1));
    runUntil ([this] { return ! dialogs->choosers.empty(); }, 20000);
    ASSERT_EQ (dialogs->choosers.size(), 1u);
    EXPECT_EQ (dialogs->choosers[0].title, "Open Veltra Project");
    EXPECT_EQ (opener.opened, juce::StringArray ({ GenericAppComponent::productsPageAddress, GenericAppComponent::infoPageAddress }));

    // Save opens the call-out, whose "Save" saves the picture.
    ASSERT_NE (app.getSaveCallOut(), nullptr);
    // Opening the call-out asks nothing yet; the picture dialog comes with the choice made in it.
    EXPECT_EQ (pictures->asked, 0);
    app.menuItemChosen (0);
    // Waits for both, the question and the closing of the call-out, since either may come later
    // than the other.
    runUntil ([&app, this] { return pictures->asked > 0 && app.getSaveCallOut() == nullptr; }, 20000);
    EXPECT_EQ (pictures->asked, 1);
    EXPECT_EQ (app.getSaveCallOut(), nullptr);

    // Undo and redo move through the snapshots.
    app.cacheUndo();
    const auto position = app.getUndoStore().getCurrentPosition();
    WidgetTest::clickButton (*button ("undoButton"));
    EXPECT_EQ (app.getUndoStore().getCurrentPosition(), position - 1);
    WidgetTest::clickButton (*button ("redoButton"));
    EXPECT_EQ (app.getUndoStore().getCurrentPosition(), position);

    // Zoom buttons speak to the document view.
    auto* view = app.getDocumentView();
    const auto zoom = view->getZoom();
    WidgetTest::clickButton (*button ("zoomInButton"));
    // The zoom is animated, so it has to be larger and at rest before the test goes on.
    runUntil ([view, zoom] { return view->getZoom() > zoom && ! view->isAnimating(); }, 20000);
    EXPECT_GT (view->getZoom(), zoom);
}

TEST_F (MainLayoutTest, OnlyTheMakersHttpsAddressesAreOpened)
{
    open (false);

    // An address passes with https and the maker's host, with or without www and in either case;
    // path, query and fragment do not matter. The refused ones show that the whole host counts,
    // not its beginning or a mention in the query, and that user names, ports, blanks, other
    // schemes and an empty text are turned down.
    struct Case { const char* address; bool opens; };
    const Case cases[] = {
        { "https://www.quorvane.com/products", true },
        { "https://quorvane.com", true },
        { "https://QUORVANE.com/news?id=4#top", true },
        { "http://www.quorvane.com/products", false },
        { "https://www.quorvane.com.evil.example/", false },
        { "https://evil.example/?www.quorvane.com", false },
        { "https://user@www.quorvane.com/", false },
        { "https://www.quorvane.com:8443/", false },
        { "https://www.quorvane.com/a b", false },
        { "file:///home", false },
        { "", false },
    };

    for (const auto& c : cases)
    {
        const auto before = opener.opened.size();
        EXPECT_EQ (main().openURL (c.address), c.opens) << c.address;
        // The recorder must not even be asked about a refused address; a return value of false
        // alone would not show that.
        EXPECT_EQ (opener.opened.size(), before + (c.opens ? 1 : 0)) << c.address;
    }

    // A desktop that cannot open it is said.
    opener.answer = false;
    EXPECT_FALSE (main().openURL (GenericAppComponent::productsPageAddress));
    // This is the first warning of the test, so the refused addresses above were turned down
    // without a message. The failed opening is told to the user, with the address in the text.
    ASSERT_EQ (dialogs->warnings.size(), 1u);
    EXPECT_TRUE (dialogs->warnings[0].message.contains (GenericAppComponent::productsPageAddress));
}

TEST_F (MainLayoutTest, ResetDefaultSettingsClearsBothFiles)
{
    open (false);
    auto& app = main();
    // The same key goes into both files and is saved first, so the checks at the end see it
    // removed and not merely absent.
    app.getSettings().setValue ("startupLayerSettings", "x");
    app.saveSettings();
    app.getDefaultLayerSettings().setValue ("startupLayerSettings", "y");
    app.saveDefaultLayerSettings();

    // The reset command is active only with a document open.
    newProject();
    EXPECT_TRUE (app.perform (juce::ApplicationCommandTarget::InvocationInfo (GenericAppComponent::resetDefaultsCommand)));
    // Read from disk again: clearing the values in memory alone would not be enough.
    EXPECT_FALSE (readSettings (userSettings()).containsKey ("startupLayerSettings"));
    EXPECT_FALSE (readSettings (layerSettings()).containsKey ("startupLayerSettings"));
}

TEST_F (MainLayoutTest, TheAboutBoxNamesTheApplicationAndClosesOnAClickOutside)
{
    open();
    auto& app = main();
    app.showAboutBox();
    auto* box = app.getAboutBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "aboutBox");
    EXPECT_TRUE (box->isCurrentlyModal (false));
    EXPECT_FALSE (app.alertSoundAllowed());

    // Centred in the area left of the effect panel and above the preset bar.
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (768 / 2 - 200, 613 / 2 - 98, 400, 197));

    // Returns a marker text for a missing label, or for a child that is not a label, so the
    // comparison fails with something readable.
    auto label = [box] (const char* name) -> juce::String
    {
        for (auto* child : box->getChildren())
            if (child->getName() == name)
                if (auto* l = dynamic_cast<juce::Label*> (child))
                    return l->getText();
        return "(missing)";
    };

    EXPECT_EQ (label ("AboutBoxNameLabel"), "Quor Veltra Studio Linux");
    EXPECT_EQ (label ("AboutBoxVersionLabel"), "Version : 1.0.0");

    runFor (50);
    auto shot = app.createComponentSnapshot (app.getLocalBounds());
    keepShot (shot, "i24-about-box");

    // A second request keeps the one box.
    app.showAboutBox();
    EXPECT_EQ (app.getAboutBox(), box);

    // A click outside, released: the box goes and the modal state with it.
    box->inputAttemptWhenModal();
    runUntil ([&app] { return app.getAboutBox() == nullptr; }, 20000);
    EXPECT_EQ (app.getAboutBox(), nullptr);
    EXPECT_FALSE (app.isModalActive());
}

TEST_F (MainLayoutTest, ScreenshotWithTheFileMenuOpen)
{
    open();
    newProject();
    runFor (100);

    auto* bar = window->getMenuBar();
    ASSERT_NE (bar, nullptr);
    auto* menuBar = dynamic_cast<juce::MenuBarComponent*> (bar);
    ASSERT_NE (menuBar, nullptr);
    // The menu is a window of its own: its picture goes over the main window's where it
    // shows. It is taken the moment the menu shows; a menu closed by the desktop is opened again.
    juce::Image menuPicture;
    juce::Point<int> menuAt;
    // Returns whether the picture was taken, so runUntil can try it again and again while the menu
    // opens. Picture and position are filled through the references.
    auto takeMenu = [this, &menuPicture, &menuAt] { return takeMenuPicture (*window, menuPicture, menuAt, 100); };

    // Up to three tries, ending with the first valid picture.
    for (int attempt = 0; attempt < 3 && ! menuPicture.isValid(); ++attempt)
    {
        menuBar->showMenu (0);
        runUntil (takeMenu, 10000);
    }

    ASSERT_TRUE (menuPicture.isValid());
    EXPECT_GT (menuPicture.getHeight(), 100) << "the File menu lists its items";

    juce::Image shot (juce::Image::RGB, window->getWidth(), window->getHeight(), true);
    {
        // The Graphics object ends with this block, so the drawing is finished before the image is
        // kept.
        juce::Graphics g (shot);
        g.drawImageAt (window->createComponentSnapshot (window->getLocalBounds()), 0, 0);
        // Drawn second, so that the menu lies over the window at the place where it was shown.
        g.drawImageAt (menuPicture, menuAt.x, menuAt.y);
    }
    keepShot (shot, "i24-file-menu");

    // The menu is closed and given time to go before the window it belongs to is taken down.
    juce::PopupMenu::dismissAllActiveMenus();
    runFor (100);
}

//==============================================================================
TEST_F (MainLayoutTest, PreferencesSlideDownModalAndDoneSlidesThemAwayForGood)
{
    open();
    newProject();
    auto& app = main();

    ASSERT_TRUE (app.perform (juce::ApplicationCommandTarget::InvocationInfo (GenericAppComponent::preferencesCommand)));
    auto* panel = dynamic_cast<KvPreferenceComponent*> (app.getPreferencesPanel());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getName(), "preferenceDialog");
    EXPECT_EQ (panel->getParentComponent(), &app);
    EXPECT_TRUE (panel->isCurrentlyModal (false));
    // Preferences enter the modal state with the sound allowed, unlike the About box.
    EXPECT_TRUE (app.alertSoundAllowed());
    EXPECT_FALSE (app.areMenuButtonsEnabled());

    // Waits for the slide, however long a busy machine makes it.
    runUntil ([panel] { return panel->getY() == -26; }, 20000);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> ((1024 - 450) / 2, -26, 450, 235));
    keepShot (app.createComponentSnapshot (app.getLocalBounds()), "i24-preferences");

    // A second request keeps the one panel; a wider window keeps it centred.
    app.showPreferences();
    EXPECT_EQ (app.getPreferencesPanel(), panel);
    app.setSize (1124, 768);
    runFor (20);
    // The place is worked out again for the new width: (1124 - 450) / 2 = 337, after 287 before.
    // The resting height must not change.
    EXPECT_EQ (panel->getX(), (1124 - 450) / 2);
    EXPECT_EQ (panel->getY(), -26);
    app.setSize (1024, 768);
    runFor (20);

    // The tooltip box reaches the main component's tooltip window.
    ASSERT_NE (app.getTooltipWindow(), nullptr);
    panel->showTooltipsCheckbox->setChecked (false);
    // The test reports the change to the panel itself after setting the box, and the effect has to
    // be there when the call returns, with no wait.
    panel->controlChanged (panel->showTooltipsCheckbox);
    EXPECT_EQ (app.getTooltipWindow(), nullptr);
    EXPECT_FALSE (readSettings (userSettings()).getBoolValue ("showToolTips", true)) << "saved at once";
    panel->showTooltipsCheckbox->setChecked (true);
    panel->controlChanged (panel->showTooltipsCheckbox);
    EXPECT_NE (app.getTooltipWindow(), nullptr);

    // Where saves start.
    panel->controlChanged (panel->lastSavedLocationCheckbox);
    EXPECT_FALSE (app.getUseImageLocation());
    EXPECT_FALSE (readSettings (userSettings()).getBoolValue ("useImageLocation", true));

    // Done: a second press while it slides is ignored; it goes once the slide is over.
    panel->buttonClicked (panel->getDoneButton());
    // Taken right after the first press. No time passes before it is compared, so a difference
    // could only come from the second press starting the slide again.
    const auto leaving = panel->getBounds();
    app.controlChanged (panel->getDoneButton());
    EXPECT_EQ (app.getPreferencesPanel(), panel);
    // The panel is let go when this timer comes due, so it is still there now and gone after the
    // wait below.
    EXPECT_TRUE (app.isTimerRunning (GenericAppComponent::preferencesClosedTimer));
    EXPECT_EQ (panel->getBounds(), leaving);
    EXPECT_TRUE (runUntil ([&app] { return app.getPreferencesPanel() == nullptr; }, 20000));
    EXPECT_FALSE (app.isModalActive());
    EXPECT_TRUE (app.areMenuButtonsEnabled());
}

TEST_F (MainLayoutTest, TheWidgetHostReachesTheSettingsAndTheDocumentView)
{
    open();
    newProject();
    auto& app = main();
    auto* host = KvWidgetHost::current();
    ASSERT_NE (host, nullptr);
    auto* view = app.getDocumentView();

    // The host has to hand out the component's own settings object; with a copy, the value set on
    // the next line would not reach the file through saveUserSettings().
    EXPECT_EQ (host->userSettings(), &app.getSettings());
    app.getSettings().setValue ("hostCheck", "1");
    EXPECT_TRUE (host->saveUserSettings());
    EXPECT_EQ (readSettings (userSettings()).getValue ("hostCheck"), "1");
    EXPECT_EQ (host->documentView(), view);

    host->setUseImageLocation (false);
    EXPECT_FALSE (app.getUseImageLocation());
    host->setUseImageLocation (true);
    EXPECT_TRUE (app.getUseImageLocation());

    // Lives on the stack and is registered by pointer, so it has to be taken out again before the
    // test ends.
    GenericAppDocumentMouseInterceptCallback intercept;
    host->setDocumentMouseIntercept (&intercept);
    EXPECT_EQ (view->getMouseInterceptCallback(), &intercept);
    host->setDocumentMouseIntercept (nullptr);
    EXPECT_EQ (view->getMouseInterceptCallback(), nullptr);

    // Inside the canvas a colour, outside none.
    std::uint32_t word = 1;
    const auto centre = view->getLocalBounds().getCentre().toFloat();
    EXPECT_TRUE (host->colourAtViewPoint (centre, word));
    // The point near the corner lies in the view but outside the canvas. A miss returns false and
    // also sets the word to 0, so the colour found at the centre does not linger in it.
    EXPECT_FALSE (host->colourAtViewPoint ({ 2.0f, 2.0f }, word));
    EXPECT_EQ (word, 0u);

    app.closeProject();
    // The same point that gave a colour above gives none once the project is closed.
    EXPECT_FALSE (host->colourAtViewPoint (centre, word));
}

//==============================================================================
TEST_F (MainLayoutTest, AHostQuitAsksQuitOrApplyAndACancelLetsPopUpsCloseAgain)
{
    open();
    newProject();
    auto& app = main();
    int hostQuits = 0;
    app.quitFromHostAlert = [&hostQuits] { ++hostQuits; };

    // Standalone: quitting goes on at once.
    EXPECT_TRUE (app.confirmPluginQuit());
    EXPECT_EQ (app.findChildWithID ("pluginQuitAlert"), nullptr);

    app.getHostSession().kind = 8;
    struct Case { const char* answer; bool quits; bool stillPending; };
    // Cancel comes first: it has to clear the pending quit so that the second round can raise a
    // new alert. The quit answer leaves the quit pending, so no round could follow it.
    const Case cases[] = { { "cancel", false, false }, { "quit", true, true } };

    for (const auto& c : cases)
    {
        // False means that the caller must not quit yet; the answer arrives later through the
        // alert.
        EXPECT_FALSE (app.confirmPluginQuit()) << c.answer;
        EXPECT_TRUE (app.isQuitPending());
        auto* alert = dynamic_cast<KvPluginAlertComponent*> (app.findChildWithID ("pluginQuitAlert"));
        ASSERT_NE (alert, nullptr);
        EXPECT_FALSE (app.confirmPluginQuit()) << "one alert at a time";

        // A click while the alert slides is ignored, so wait for the slide rather than a set time.
        ASSERT_TRUE (runUntil ([alert] { return ! alert->isSliding(); }, 20000)) << c.answer;
        // Made into a juce::String so that the text is compared; two const char pointers would
        // compare their addresses.
        auto* answer = juce::String (c.answer) == "cancel" ? alert->getCancelButton() : alert->getQuitButton();
        alert->buttonClicked (answer);

        if (c.quits)
            EXPECT_TRUE (runUntil ([&hostQuits] { return hostQuits == 1; }, 20000));
        else
            EXPECT_TRUE (runUntil ([&app] { return app.findChildWithID ("pluginQuitAlert") == nullptr; }, 20000))
                << "a cancelled alert goes";

        // The count runs on over the rounds: 0 after cancel and 1 after quit.
        EXPECT_EQ (hostQuits, c.quits ? 1 : 0) << c.answer;
        EXPECT_EQ (app.isQuitPending(), c.stillPending) << c.answer;

        // The alert may still stand after the quit answer. It is taken down by hand: modal state
        // first, then the children, which a JUCE component does not delete itself, then the alert.
        if (auto* left = app.findChildWithID ("pluginQuitAlert"))
        {
            app.exitModalComponent (left);
            kvDeleteAllChildren (*left);
            delete left;
        }
    }

    app.getHostSession().kind = 0;
}

TEST_F (MainLayoutTest, TheApplicationsMessagesDropDownAsAlertsWhileItRuns)
{
    // The current notifier is shared by the whole process, and the application leaves it null when
    // it shuts down, so the earlier one is kept here and put back at the end.
    auto* before = VeltraUserNotifier::current();
    {
        // This test does not call open(): the application makes its own window. The inner block
        // destroys it before the earlier notifier returns.
        VeltraStudioApp application;
        application.initialise ({});
        EXPECT_NE (dynamic_cast<KvAlertNotifier*> (VeltraUserNotifier::current()), nullptr);

        auto* component = application.getMainComponent();
        ASSERT_NE (component, nullptr);
        // This object is given neither the application nor its component, so the message can reach
        // the window only by way of what the application has installed for the process.
        PlatformProjectDialogs platform;
        platform.showWarning ("Open Project", "This is not a Veltra project.");
        runFor (100);

        juce::Component* alert = nullptr;
        // The alert is expected as a direct child of the main component, recognised by its type
        // first and then by its name.
        for (auto* child : component->getChildren())
            if (dynamic_cast<KvAlertComponent*> (child) != nullptr)
                alert = child;

        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getName(), "projectWarning");

        application.shutdown();
        // Shutdown has to clear the shared pointer, or it would go on pointing at a notifier whose
        // application is gone.
        EXPECT_EQ (VeltraUserNotifier::current(), nullptr);
    }
    VeltraUserNotifier::setCurrent (before);
}
