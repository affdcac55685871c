/*
 * Opens the application's dialogs in a main window of the smallest allowed size and checks that
 * their buttons can be reached. SmallestWindow is the frame; it borrows the main component, so it
 * must be detached before the fixture makes a new one. shownPart works out how much of a control
 * is left after its parents cut it, and expectButtonsInReach compares that with the control's full
 * area. One test goes through a table of dialogs, each on a fresh component, and the other follows
 * the tallest export dialog as it scrolls, grows and takes a click.
 */
#include "app/ProjectTestSupport.h"
#include "app/QuorMainWindow.h"
#include "app/VeltraCanvasDialog.h"
#include "app/VeltraProjectWizard.h"
#include "export/VeltraBoxPictureDialog.h"
#include "export/VeltraSvgExportDialog.h"
#include "export/VeltraSvgExportOptions.h"
#include "laser/dialog/VeltraLaserDialog.h"
#include "vectorize/wizard/VeltraVectorizeWizard.h"
#include "widgets/dialogs/KvNamingDialog.h"
#include "widgets/lookandfeel/KvMainWindowLookAndFeel.h"
#include "widgets/panels/KvPreferenceComponent.h"
#include "widgets/WidgetTestSupport.h"

namespace
{
    /** The main component in a window of the main window's smallest size, framed as the main
        window frames it: a menu bar at the top, the component below. */
    struct SmallestWindow
    {
        explicit SmallestWindow (VeltraStudioAppComponent& app)
            : window ("Quor Veltra Studio", juce::Colours::darkgrey, juce::DocumentWindow::allButtons, true)
        {
            window.setResizable (true, false);
            window.setResizeLimits (QuorMainWindow::minimumWidth, QuorMainWindow::minimumHeight, 15000, 15000);
            attach (app);
            window.setLookAndFeel (&look);
            window.setUsingNativeTitleBar (true);
            window.setSize (QuorMainWindow::minimumWidth, QuorMainWindow::minimumHeight);
            window.setVisible (true);
        }

        ~SmallestWindow()
        {
            detach();
            window.setLookAndFeel (nullptr);
        }

        void attach (VeltraStudioAppComponent& app)
        {
            window.setContentNonOwned (&app, true);
            window.setMenuBar (&app);
            // setContentNonOwned with true resizes the window to fit the component, so the
            // smallest size has to be set again afterwards.
            window.setSize (QuorMainWindow::minimumWidth, QuorMainWindow::minimumHeight);
        }

        // The window keeps plain pointers to the component, as menu model and as content; both are
        // cleared, and the component itself is not deleted.
        void detach()
        {
            window.setMenuBar (nullptr);
            window.clearContentComponent();
        }

        // Declared before window, so it is built first and destroyed last and outlives the window
        // that uses it.
        KvMainWindowLookAndFeel look;
        juce::DocumentWindow window;
    };

    /** The part of c that shows inside top: its bounds cut by every parent's on the way up, in top's coordinates. */
    juce::Rectangle<int> shownPart (juce::Component& c, juce::Component& top)
    {
        auto area = c.getLocalBounds();

        // Each step cuts the area by p's bounds and moves it into the parent's coordinates. A
        // button of 80 by 30 at (5, 290) in a parent of 300 by 300, which stands at (10, 20),
        // becomes (5, 290, 80, 10) after the parent's cut and then (15, 310, 80, 10).
        for (auto* p = &c; p != &top; p = p->getParentComponent())
        {
            // Gives an empty area when a component on the way is hidden, or when the chain ends
            // before top because c is not inside it.
            if (p == nullptr || ! p->isVisible())
                return {};

            area = area.getIntersection (p->getLocalBounds()) + p->getPosition();
        }

        return area.getIntersection (top.getLocalBounds());
    }

    // Depth first, matching either the name or the component id; the first match wins and null
    // means none.
    juce::Component* findNamed (juce::Component& root, const juce::String& name)
    {
        if (root.getName() == name || root.getComponentID() == name)
            return &root;

        for (auto* child : root.getChildren())
            if (auto* found = findNamed (*child, name))
                return found;

        return nullptr;
    }

    struct DialogsInSmallestWindow : public ProjectTest
    {
        /** A project with five design sheets, so the export lists seven rows with a box. */
        void fiveSheetProject()
        {
            newProject();
            for (int i = 0; i < 5; ++i)
                addDesignLayer (3);
        }

        /** Every option of the export ticked, in the style given; the custom material size adds two rows. */
        void tickEverything (int style)
        {
            // The options are written to the settings before the export dialog is opened, which
            // then shows them ticked.
            auto& s = app->getSettings();
            s.setValue ("VeltraSvgStyle", style);
            for (auto* key : { "VeltraSvgBox", "VeltraSvgBackdrop", "VeltraSvgLightHole", "VeltraSvgJig", "VeltraSvgBottomAsBack",
                               "VeltraSvgEdgeLitBase", "VeltraSvgMirrorCling", "VeltraSvgKnockOut" })
                s.setValue (key, true);
            s.setValue ("VeltraSvgSpacers", 1);
            s.setValue ("VeltraSvgMaterialPreset", 6);
        }

        /** Expects every named button of the dialog to show whole inside the main component. */
        void expectButtonsInReach (juce::Component& dialog, const juce::StringArray& buttons, const juce::String& what)
        {
            EXPECT_TRUE (app->getLocalBounds().contains (shownPart (dialog, *app))) << what;

            for (const auto& name : buttons)
            {
                auto* button = findNamed (dialog, name);
                ASSERT_NE (button, nullptr) << what << ": " << name;
                // The button's full area in the main component's coordinates, uncut; it equals the
                // shown part only if no parent hides an edge.
                const auto whole = app->getLocalArea (button, button->getLocalBounds());
                EXPECT_EQ (shownPart (*button, *app), whole) << what << ": " << name << " at " << whole.toString()
                                                            << " in " << app->getLocalBounds().toString();
                EXPECT_TRUE (button->isShowing()) << what << ": " << name;
            }
        }
    };
}

TEST_F (DialogsInSmallestWindow, EveryDialogKeepsItsButtonsInReach)
{
    SmallestWindow smallest (*app);
    ASSERT_TRUE (app->isShowing());
    EXPECT_EQ (app->getWidth(), QuorMainWindow::minimumWidth);
    EXPECT_LT (app->getHeight(), QuorMainWindow::minimumHeight) << "the menu bar takes its share";

    struct Case
    {
        juce::String what;
        // Opens the dialog and returns it, or null if it did not appear. It runs later, in the
        // loop below, and so works on the component that app holds then.
        std::function<juce::Component*()> open;
        juce::StringArray buttons;
        /** What the component does not delete itself; null for the rest. */
        std::function<void()> close;
    };

    std::vector<Case> cases;

    // style is captured by value, because the lambda runs after this loop has ended.
    for (auto style : offeredProjectStyles())
        cases.push_back ({ "Export Project, " + projectStyleName (style) + ", every option ticked",
                           [this, style]
                           {
                               tickEverything (style);
                               app->startExportProject();
                               return (juce::Component*) app->getExportDialog();
                           },
                           { "svgExportApply", "svgExportCancel" }, nullptr });

    for (auto papercut : { false, true })
        cases.push_back ({ papercut ? "Save As Papercut Lightbox" : "Save As Digital Box",
                           [this, papercut]
                           {
                               app->saveAsBoxInteractive (papercut ? VeltraStudioAppComponent::papercutLightboxPicture
                                                                   : VeltraStudioAppComponent::digitalBoxPicture);
                               return (juce::Component*) app->getBoxPictureDialog();
                           },
                           { "boxPictureSave", "boxPictureCancel" }, nullptr });

    cases.push_back ({ "Laser", [this] { app->showLaserDialog(); return (juce::Component*) app->getLaserDialog(); },
                       { "laserStart", "laserFrame", "laserCancel" }, nullptr });

    cases.push_back ({ "Canvas Size", [this] { app->showCanvasDialog(); return (juce::Component*) app->getCanvasDialog(); },
                       { "canvasApply", "canvasCancel" }, nullptr });

    cases.push_back ({ "New project wizard", [this] { app->showProjectWizard(); return (juce::Component*) app->getProjectWizard(); },
                       { "projectWizardDoneButton", "openProjectButton", "cancelProjectButton" }, nullptr });

    cases.push_back ({ "Preferences",
                       [this]
                       {
                           app->showPreferences();
                           // The panel slides in and rests at y -26; until then its button would
                           // be measured on the way. A null panel ends the wait at once and is
                           // reported by the assertion in the loop.
                           auto* panel = app->getPreferencesPanel();
                           // Waits for the slide to rest, however long a busy machine makes it.
                           WidgetTest::runLoopUntil ([panel] { return panel == nullptr || panel->getY() == -26; }, 20000);
                           return panel;
                       },
                       { "savePreferenceDoneButton" }, nullptr });

    // The button list is empty because this dialog's buttons get their ids later, in the loop, and
    // the close function deletes the dialog there.
    cases.push_back ({ "Save Preset",
                       [this]
                       {
                           app->showSavePresetDialog();
                           auto* dialog = app->getPresetNamingDialog();
                           WidgetTest::runLoopUntil ([dialog] { return dialog == nullptr || ! dialog->isSliding(); }, 20000);
                           return (juce::Component*) dialog;
                       },
                       {}, [this] { delete app->getPresetNamingDialog(); } });

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The window must let go of the old component before makeComponent replaces it, and app is
        // read again afterwards because it then points to the new one.
        smallest.detach();
        makeComponent();
        smallest.attach (*app);
        fiveSheetProject();

        auto* dialog = c.open();
        ASSERT_NE (dialog, nullptr) << c.what;
        ASSERT_TRUE (dialog->isShowing()) << c.what;

        auto buttons = c.buttons;
        // The naming dialog is recognised by its type and its buttons are given ids here, so that
        // findNamed can reach them like the others.
        if (auto* naming = dynamic_cast<KvNamingDialog*> (dialog))
        {
            ASSERT_NE (naming->getOkButton(), nullptr);
            naming->getOkButton()->setComponentID ("namingOk");
            naming->getCancelButton()->setComponentID ("namingCancel");
            buttons = { "namingOk", "namingCancel" };
        }

        expectButtonsInReach (*dialog, buttons, c.what);
        // Only Save Preset has a close function; for the other cases it is null, and calling an
        // empty std::function would throw.
        if (c.close != nullptr)
            c.close();
    }
}

TEST_F (DialogsInSmallestWindow, TheTallestExportScrollsItsOptionsAboveButtonsThatStay)
{
    SmallestWindow smallest (*app);
    fiveSheetProject();
    tickEverything (VeltraSvgExportOptions::styleLightbox);
    app->startExportProject();

    auto* dialog = app->getExportDialog();
    ASSERT_NE (dialog, nullptr);
    ASSERT_GT (dialog->getWantedHeight(), app->getHeight()) << "the case must not fit, or it shows nothing";
    EXPECT_EQ (dialog->getHeight(), app->getHeight());
    EXPECT_TRUE (dialog->getBody().isScrolling());

    // Every option is there to scroll to: the last one, Include Assembly Jig, comes into view.
    auto& jig = dialog->getJigCheckbox();
    EXPECT_TRUE (jig.isChecked());
    auto& body = dialog->getBody();
    // An offset of the full content height lies past the end, and the viewport limits it: content
    // 900 high in a view of 500 ends up at 400.
    body.setViewPosition (0, body.getViewedComponent()->getHeight());
    const auto jigShown = shownPart (jig, *app);
    EXPECT_EQ (jigShown, app->getLocalArea (&jig, jig.getLocalBounds()));
    // The buttons must still show whole with the body at its end, so they cannot be part of what
    // scrolls.
    expectButtonsInReach (*dialog, { "svgExportApply", "svgExportCancel" }, "scrolled to the end");

    WidgetTest::keepShot (smallest.window.createComponentSnapshot (smallest.window.getLocalBounds()),
                          "export-project-smallest-window-scrolled");
    body.setViewPosition (0, 0);
    WidgetTest::keepShot (smallest.window.createComponentSnapshot (smallest.window.getLocalBounds()),
                          "export-project-smallest-window");

    // A larger window shows the whole dialog again, with nothing to scroll.
    smallest.window.setSize (1400, 1000);
    // The open dialog follows the resize: its height returns to the wanted one, which has to fit
    // the component at this window size.
    EXPECT_EQ (dialog->getHeight(), dialog->getWantedHeight());
    EXPECT_FALSE (dialog->getBody().isScrolling());
    expectButtonsInReach (*dialog, { "svgExportApply", "svgExportCancel" }, "in a larger window");

    // The buttons work where they stand.
    smallest.window.setSize (QuorMainWindow::minimumWidth, QuorMainWindow::minimumHeight);
    // Set before the click, because the chooser is asked while the click is handled; an empty File
    // names no folder.
    dialogs->folderToSave = juce::File();
    EXPECT_TRUE (WidgetTest::clickButton (dialog->getExportButton()));
    ASSERT_EQ (dialogs->choosers.size(), 1u);
    EXPECT_EQ (dialogs->choosers[0].title, "Export Project Folder");
}
