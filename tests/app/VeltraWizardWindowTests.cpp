/*
 * Runs the real main window with fresh settings and goes through the two ways to a canvas size:
 * the new project wizard at start-up and the canvas dialog over an open project. The fixture
 * builds the window anew for each test and lets the message loop run before the checks. Buttons
 * are pressed by calling buttonClicked directly, and snapshots are kept along the way.
 */
#include "app/ProjectTestSupport.h"

#include "app/QuorMainWindow.h"
#include "app/VeltraCanvasDialog.h"
#include "app/VeltraProjectWizard.h"
#include "app/VeltraSizeEditor.h"
#include "widgets/wizard/KvNewProjectImageSizeButton.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvSupportFolder.h"
#include "layers/VeltraCanvasRule.h"
#include "widgets/WidgetTestSupport.h"

#include <cstdlib>

namespace
{
    using WidgetTest::runLoop;

    /** The started application on fresh settings, without OpenGL. */
    class WizardWindow : public ::testing::Test
    {
    protected:
        // The order matters: the environment variable and the deleted settings file must be in
        // place before the window is constructed, or it would start with OpenGL or with the
        // choices of an earlier run. The dialogs object is moved into the main component, so the
        // raw pointer kept here is only good while that component holds it.
        void SetUp() override
        {
            ::setenv ("VELTRA_NO_OPENGL", "1", 1);
            KvSupportFolder::location().getChildFile ("Quor Veltra Studio.plist").deleteFile();
            window = std::make_unique<QuorMainWindow>();
            auto recording = std::make_unique<RecordingDialogs>();
            dialogs = recording.get();
            main().setDialogs (std::move (recording));
            window->setSize (1280, 800);
            runLoop (100);
        }

        void TearDown() override   { window.reset(); }

        VeltraStudioAppComponent& main()
        {
            // Casting to a reference throws std::bad_cast if the window holds another component,
            // so a wrong type cannot go on as a null pointer.
            return dynamic_cast<VeltraStudioAppComponent&> (window->getMainComponent());
        }

        // A scale of 1.0 makes one pixel equal one point, so window coordinates can be used
        // directly to look up pixels.
        juce::Image snapshot()     { return window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f); }

        std::unique_ptr<QuorMainWindow> window;
        RecordingDialogs* dialogs = nullptr;
    };
}

TEST_F (WizardWindow, TheWizardIsOpenOverTheStartedApplication)
{
    auto& component = main();
    ASSERT_TRUE (component.isNewProjectWizardShowing());
    auto* wizard = component.getProjectWizard();
    ASSERT_NE (wizard, nullptr);

    // Centred over the main component, in front of everything, and keeps centred when it resizes.
    const auto centred = [&component]
    {
        // Works from the current size of the component at each call, so the same lambda serves
        // before and after the resize. At 1280 x 800 it would give (400, 128).
        return juce::Rectangle<int> ((component.getWidth() - 480) / 2, (component.getHeight() - 544) / 2, 480, 544);
    };
    EXPECT_EQ (wizard->getBounds(), centred());
    // JUCE draws children in index order, so the last one is in front.
    EXPECT_EQ (component.getIndexOfChildComponent (wizard), component.getNumChildComponents() - 1);
    EXPECT_TRUE (component.isModalActive());
    EXPECT_FALSE (component.areMenuButtonsEnabled());

    const auto picture = snapshot();
    WidgetTest::keepShot (picture, "i28-wizard");

    // The selected Wide tile shows turquoise on the page.
    const auto wide = window->getLocalPoint (static_cast<juce::Component*> (wizard->wideButton), juce::Point<int> (37, 27));
    const auto tile = picture.getPixelAt (wide.x, wide.y);
    EXPECT_EQ (tile.getGreen(), 196);
    EXPECT_EQ (tile.getBlue(), 212);

    window->setSize (1400, 900);
    // The new layout may need the message loop. The result is not checked here because the EXPECT
    // after it reports both rectangles if they differ.
    WidgetTest::runLoopUntil ([&] { return wizard->getBounds() == centred(); });
    EXPECT_EQ (wizard->getBounds(), centred());

    // "New Project" with the first-run choices: a blank white 297 x 210 mm canvas.
    wizard->buttonClicked (dynamic_cast<juce::Button*> (wizard->newProjectButton));
    EXPECT_FALSE (component.isNewProjectWizardShowing());
    ASSERT_NE (component.canvasImage(), nullptr);
    EXPECT_EQ (component.canvasImage()->getWidth(), 1754);
    EXPECT_EQ (component.canvasImage()->getHeight(), 1240);
    EXPECT_EQ (component.getCanvasLabel(), "Canvas: 297.00 x 210.00 mm");
    EXPECT_FALSE (component.isModalActive());
}

TEST_F (WizardWindow, TheCanvasSizeDialogOverTheProject)
{
    auto& component = main();
    // The wizard is modal from the start, so a project is made first to close it and to give the
    // dialog a canvas to work on.
    component.getProjectWizard()->buttonClicked (dynamic_cast<juce::Button*> (component.getProjectWizard()->newProjectButton));
    ASSERT_NE (component.canvasImage(), nullptr);
    runLoop (100);

    component.showCanvasDialog();
    auto* dialog = component.getCanvasDialog();
    ASSERT_NE (dialog, nullptr);

    // The window system hands the window the focus when it gets round to it.
    EXPECT_TRUE (WidgetTest::runLoopUntil ([dialog] { return dialog->getSizeEditor().getWidthEditor().hasKeyboardFocus (false); }, 20000));
    EXPECT_EQ (dialog->getBounds().getCentre(), component.getLocalBounds().getCentre());
    EXPECT_EQ (dialog->getSizeEditor().getWidthEditor().getText(), "297");
    WidgetTest::keepShot (snapshot(), "i28-canvas-dialog");

    // Half a millimetre is below the smallest side, so Apply must change nothing: the dialog stays
    // open and the canvas keeps its 1754 pixels, which is 297 mm.
    dialog->getSizeEditor().getWidthEditor().setText ("0.5", false);
    dialog->buttonClicked (&dialog->getApplyButton());
    WidgetTest::keepShot (snapshot(), "i28-canvas-dialog-refused");
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_EQ (component.canvasImage()->getWidth(), 1754);

    // A real size goes through: the canvas is resampled and the dialog hides.
    dialog->getSizeEditor().getWidthEditor().setText ("420", false);
    dialog->getSizeEditor().getHeightEditor().setText ("297", false);
    dialog->buttonClicked (&dialog->getApplyButton());
    EXPECT_FALSE (dialog->isVisible());
    EXPECT_FALSE (component.isModalActive());
    EXPECT_EQ (component.getCanvasLabel(), "Canvas: 420.00 x 297.00 mm");
}
