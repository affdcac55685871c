/*
 * Takes the wizard from loading a picture through tracing to Build, and checks the status text,
 * the Build button and the settings on the way. A changed control leaves a preview pending; after
 * a short delay a tick sends one job to the worker, and a later tick takes its result if the
 * generation matches the wizard's. Tests therefore wait for a result before reading one, and those
 * that stop the timer call tick() themselves. The gate tests need no wizard: they hand made-up
 * traces to judgeBuild() and convertToCutAndEngrave().
 */
#include "vectorize/wizard/WizardTestSupport.h"

#include "platform/ui/KvFileChooserWindow.h"
#include "widgets/WidgetTestSupport.h"

using namespace WizardTest;

namespace
{
    // The end of the status line of a usable trace. Tests compare whole lines with it, or look for
    // this ending to tell that the new result is in.
    constexpr const char* previewUpdated = "  |  Preview updated. Scroll to zoom; Alt-drag to pan.";

    juce::Slider& innerSlider (VeltraVectorizeWizard& wizard, const char* id)
    {
        return *dynamic_cast<KvSlider&> (*wizard.findControl (id)).slider;
    }

    KvComboBox& choice (VeltraVectorizeWizard& wizard, const char* id)
    {
        return dynamic_cast<KvComboBox&> (*wizard.findControl (id));
    }

    /** A closed regular polygon of the given corners around a centre. */
    void addPolygon (juce::Path& path, float cx, float cy, int corners)
    {
        for (int i = 0; i < corners; ++i)
        {
            // Corners lie on a circle of radius 4, spread evenly from angle 0. The first one
            // starts the contour and closing it adds no further corner, so a polygon of 15 corners
            // counts as 15 outline points.
            const auto angle = juce::MathConstants<float>::twoPi * (float) i / (float) corners;
            const juce::Point<float> p (cx + 4.0f * std::cos (angle), cy + 4.0f * std::sin (angle));
            if (i == 0)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }
        path.closeSubPath();
    }

    /** One black piece of the given contours, each a polygon of the given corners, the last of lastCorners. */
    VeltraTraceResult traceOf (int contours, int corners, int lastCorners)
    {
        VeltraTraceResult result;
        result.width = result.height = 1000;
        juce::Path path;
        // Centres stand 10 apart in rows of 90 while a polygon is at most 8 across, so contours
        // never touch. Contour 4096, the last of 4,097, is at column 46 and row 45, centre (465,
        // 455), well inside the 1000 x 1000 picture. Just the last contour gets lastCorners, which
        // allows a total one point over a limit.
        for (int i = 0; i < contours; ++i)
            addPolygon (path, 10.0f * (float) (i % 90) + 5.0f, 10.0f * (float) (i / 90) + 5.0f, i + 1 == contours ? lastCorners : corners);
        // All contours share a single piece, so tests of the point and contour limits do not meet
        // a limit on the number of pieces.
        result.pieces.push_back ({ path, juce::Colours::black });
        result.pieceCount = 1;
        return result;
    }

    struct WizardBehaviour : public ::testing::Test, public WizardFixture {};
}

//==============================================================================
TEST_F (WizardBehaviour, ALoadedPhotoTracesAndSaysSo)
{
    wizard->setupForGroup ({}, VeltraTraceSettings(), {}, false);
    EXPECT_EQ (wizard->getStatusText(), "Choose an image or drop it onto the preview.");

    // One byte over the limit, and filled with zeros, so it is no picture either: the message
    // about the size shows which check answers first. The refusal comes back like any other
    // result, after the status has said that the preview is updating, hence the wait.
    wizard->loadImageFile (writeFile ("too-big.png", juce::MemoryBlock ((size_t) VeltraVectorizeWizard::Worker::maxFileBytes + 1, true)), nullptr);
    EXPECT_EQ (wizard->getStatusText(), "Updating preview...");
    ASSERT_TRUE (waitForResult());
    EXPECT_EQ (wizard->getStatusText(), "Choose an image smaller than 64 MB.");
    EXPECT_FALSE (wizard->getBuildButton().isEnabled());
    EXPECT_FALSE (wizard->getSourceImage().isValid());

    wizard->loadImageFile (writePng ("Garden.png", photo (240, 160)), nullptr);
    ASSERT_TRUE (waitForResult());
    EXPECT_TRUE (wizard->getSourceImage().isValid());
    EXPECT_EQ (wizard->getSourceName(), "Garden");
    EXPECT_TRUE (wizard->getBuildButton().isEnabled());
    // Read before Build is clicked, because the wizard lets go of its picture once it has handed
    // the pieces over.
    const auto pieces = wizard->getCurrentResult()->pieceCount;
    EXPECT_EQ (wizard->getStatusText(), "Detected Color, " + juce::String (wizard->getSettings().colors) + " colors.  "
                                          + juce::String (pieces) + " color shapes" + previewUpdated);

    // Build hands over a copy, then the wizard is finished.
    wizard->getBuildButton().triggerClick();
    // triggerClick() posts the click as a message instead of calling the handler, so messages have
    // to run before the build and the close can be seen.
    ASSERT_TRUE (runUntil ([this] { return closes == 1; }));
    ASSERT_EQ (builds.size(), 1u);
    EXPECT_EQ (builds[0].pieceCount, pieces);
    EXPECT_EQ (builtName, "Garden");
    EXPECT_TRUE (builtImage.isValid());
    EXPECT_FALSE (wizard->getSourceImage().isValid());
}

TEST_F (WizardBehaviour, ASliderDragSendsOneJobAfterItsLastStep)
{
    wizard->setupForGroup (photo (200, 150), VeltraTraceSettings(), "photo", false);
    ASSERT_TRUE (waitForResult());
    wizard->stopTimer();   // the steps below drive the timer's work themselves

    auto& worker = wizard->getWorker();
    const auto jobsBefore = worker.getJobsStarted();
    auto& speckles = innerSlider (*wizard, "traceSpeckles");

    double lastStep = 0.0;
    // Sixteen steps, 10 to 40 by twos, with a tick after each one. The tick gives the wizard the
    // chance to send a job too early, and the job count at the end shows that it sent none.
    for (int value = 10; value <= 40; value += 2)
    {
        speckles.setValue (value, juce::sendNotificationSync);
        lastStep = juce::Time::getMillisecondCounterHiRes();
        wizard->tick();
        EXPECT_EQ (wizard->getStatusText(), "Updating preview...");
    }
    EXPECT_EQ (wizard->getSettings().speckles, 40);

    double sentAt = 0.0;
    ASSERT_TRUE (runUntil ([&]
    {
        wizard->tick();
        // Notes the first moment at which nothing is pending any more, which is when the job went
        // out; 0.0 means not yet. Polling goes on until the result is shown, so a second job sent
        // meanwhile would be counted too.
        if (sentAt == 0.0 && ! wizard->isPreviewPending())
            sentAt = juce::Time::getMillisecondCounterHiRes();
        return wizard->getStatusText().endsWith (previewUpdated);
    }));
    EXPECT_GE (sentAt - lastStep, VeltraVectorizeWizard::previewDelayMs);
    EXPECT_EQ (worker.getJobsStarted(), jobsBefore + 1);
}

TEST_F (WizardBehaviour, ChangingOnlySmoothCornersReusesThePreparedInputAndTheAnalysis)
{
    wizard->setupForGroup (photo (300, 200), VeltraTraceSettings(), "photo", false);
    ASSERT_TRUE (waitForResult());
    auto& worker = wizard->getWorker();
    ASSERT_EQ (worker.getInputPreparations(), 1);
    ASSERT_EQ (worker.getAnalysisBuilds(), 1);

    // Smoothing takes effect after the input and the analysis are made, so both counters stay at 1
    // although a new trace is run.
    innerSlider (*wizard, "traceSmoothing").setValue (20, juce::sendNotificationSync);
    ASSERT_TRUE (waitForResult());
    EXPECT_EQ (wizard->getSettings().smoothing, 20);
    EXPECT_EQ (worker.getInputPreparations(), 1);
    EXPECT_EQ (worker.getAnalysisBuilds(), 1);

    // A new detail makes a new input, and with it a new analysis.
    choice (*wizard, "traceDetail").setSelectedId (512, juce::sendNotificationSync);
    ASSERT_TRUE (waitForResult());
    EXPECT_EQ (worker.getInputPreparations(), 2);
    EXPECT_EQ (worker.getAnalysisBuilds(), 2);
}

TEST_F (WizardBehaviour, AResultOfAnotherGenerationNeverReachesThePreview)
{
    wizard->setupForGroup (blackSquares (2), VeltraTraceSettings(), "squares", false);
    ASSERT_TRUE (waitForResult());
    const auto shown = wizard->getCurrentResult();
    wizard->stopTimer();

    auto& worker = wizard->getWorker();
    const auto wizardGeneration = wizard->getGeneration();
    auto forged = std::make_unique<PreviewJob>();
    forged->image = photo (100, 100);
    forged->generation = wizardGeneration + 50;
    // The worker is told the forged generation first, so that it takes the job for a current one
    // and delivers the result. That leaves the wizard's own comparison as the one to refuse it.
    // The number is read from the job before the job is moved into the worker.
    worker.setGeneration (forged->generation);
    worker.submitJob (std::move (forged));
    ASSERT_TRUE (runUntil ([&] { return worker.hasWaitingResult(); }));

    wizard->tick();
    // The tick takes the foreign result off the worker and drops it, so it does not lie in the way
    // of the next one. The preview still holds the same result as before.
    EXPECT_FALSE (worker.hasWaitingResult());
    EXPECT_EQ (wizard->getCurrentResult(), shown);
    EXPECT_EQ (wizard->getPreview().getResult(), shown);
}

TEST_F (WizardBehaviour, AConfidentUserShapeBuildsAtOnceAndDropsTheOneShotCallback)
{
    int firstResults = 0;
    wizard->setupForUserShape (writePng ("Logo.png", blackSquares (3)), [&firstResults] { ++firstResults; });
    EXPECT_TRUE (wizard->isUserShapeMode());
    ASSERT_TRUE (runUntil ([this] { return closes == 1; }));
    ASSERT_EQ (builds.size(), 1u);
    // Both setups count in the same variable. It is 0 here, and the 1 reached below comes from the
    // photo's callback, so the callback of the shape that was built at once was dropped.
    EXPECT_EQ (firstResults, 0);
    EXPECT_EQ (builtName, "Logo");
    for (const auto& piece : builds[0].pieces)
        EXPECT_EQ (piece.colour, juce::Colours::black);

    // A photo is no confident shape: the callback runs once and the wizard stays open.
    wizard->setupForUserShape (writePng ("Photo.png", photo (160, 120)), [&firstResults] { ++firstResults; });
    ASSERT_TRUE (runUntil ([&] { return firstResults == 1; }));
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (builds.size(), 1u);
}

TEST_F (WizardBehaviour, ASheetWithoutRoomForThePiecesKeepsBuildDisabled)
{
    // The picture gives four pieces, so a room of 3 is one too few and a room of 4 is just enough:
    // the limit includes its own value.
    for (const int room : { 3, 4 })
    {
        wizard->setupForSheetTrace (1, room);
        EXPECT_EQ (wizard->getOperationId(), 2);
        wizard->loadImageFile (writePng ("four.png", colourSquares()), nullptr);
        ASSERT_TRUE (waitForResult());
        ASSERT_EQ (wizard->getCurrentResult()->pieceCount, 4);
        EXPECT_EQ (wizard->getBuildButton().isEnabled(), room == 4) << room;
        if (room == 3)
            EXPECT_EQ (wizard->getStatusText(),
                       "This sheet has room for 3 more shapes. Reduce Colors / Tones or cancel and remove layers.");
        else
            EXPECT_TRUE (wizard->getStatusText().endsWith (juce::String ("4 color shapes") + previewUpdated));
    }
}

TEST (VectorizeWizardGates, TheUserShapeLimitsHoldAtTheirValueAndFailOnePast)
{
    struct Case { const char* what; VeltraTraceResult trace; bool sheet, userShape, addToShapes; bool enabled; };
    // The cases stand on the limits and one past them. 4000 x 15 is 60,000 points; with 16 corners
    // on the last contour it is 3999 x 15 + 16 = 60,001. The contour cases use triangles, 4097 x 3
    // = 12,291 points, so the point limit plays no part in them. The last two differ in
    // addToShapes alone, which is what brings the limits to a sheet trace.
    const Case cases[] {
        { "60,000 points", traceOf (4000, 15, 15), false, true, false, true },
        { "60,001 points", traceOf (4000, 15, 16), false, true, false, false },
        { "4,096 contours", traceOf (4096, 3, 3), false, true, false, true },
        { "4,097 contours", traceOf (4097, 3, 3), false, true, false, false },
        { "sheet trace kept as user shapes", traceOf (4097, 3, 3), true, false, true, false },
        { "sheet trace alone: no limit", traceOf (4097, 3, 3), true, false, false, true },
    };
    for (const auto& c : cases)
    {
        const auto judged = VeltraVectorizeWizard::judgeBuild (c.trace, c.sheet, c.userShape, c.addToShapes, 10, {});
        EXPECT_EQ (judged.enabled, c.enabled) << c.what;
        if (! c.enabled)
            EXPECT_EQ (judged.status, juce::String ("Too detailed for User Shapes (60,000 outline points, 4,096 contours). ")
                                      + (c.userShape ? "Raise Remove Speckles or Simplify Curves."
                                                     : "Raise Remove Speckles or Simplify Curves, or uncheck Add to User Shapes."))
                << c.what;
    }

    // Texts of the usable cases.
    auto grey = traceOf (1, 3, 3);
    // The count stays at 1 although a second piece is added, so the text about gray has to come
    // from the colours of the pieces. No sheet is involved in these calls, so a room of 0 does not
    // matter.
    grey.pieces.push_back ({ grey.pieces[0].path, juce::Colour (128, 128, 128) });
    EXPECT_EQ (VeltraVectorizeWizard::judgeBuild (grey, false, true, false, 0, {}).status,
               juce::String ("Black is cut; gray is engraved.") + previewUpdated);
    EXPECT_EQ (VeltraVectorizeWizard::judgeBuild (traceOf (1, 3, 3), false, true, false, 0, "Dark Shapes").status,
               juce::String ("Detected Dark Shapes.  Black shape, cut only.") + previewUpdated);
    EXPECT_EQ (VeltraVectorizeWizard::judgeBuild (traceOf (1, 3, 3), false, false, false, 0, {}).status,
               juce::String ("1 color shape") + previewUpdated);

    VeltraTraceResult failed;
    failed.error = "No pieces found. Adjust the threshold, background, or small-piece removal.";
    const auto judged = VeltraVectorizeWizard::judgeBuild (failed, false, false, false, 0, {});
    EXPECT_FALSE (judged.enabled);
    EXPECT_EQ (judged.status, failed.error);
}

TEST (VectorizeWizardGates, CutAndEngraveKeepsBlackThenGreyAndDropsTheLight)
{
    const juce::Colour dark (20, 30, 40), mid (128, 120, 110), light (230, 230, 220);
    const juce::Colour black (juce::Colours::black), grey (128, 128, 128);

    struct Case
    {
        const char* what;
        int mode;
        bool invert;
        std::vector<juce::Colour> in;
        std::vector<juce::Colour> out;
        // Input piece i is placed at x = 10 x i, so x tells which one survived after its colour
        // was replaced. In the first case mid, light and dark stand at 0, 10 and 20: dark becomes
        // black and moves to the front with x = 20, mid becomes grey with x = 0, and light is
        // gone.
        std::vector<float> outX;   // where each kept piece came from
        juce::String error;
    };
    const Case cases[] {
        { "grayscale: black first, then grey; light dropped", 1, false, { mid, light, dark }, { black, grey }, { 20, 0 }, {} },
        { "inverted: light is cut", 1, true, { mid, light, dark }, { black, grey }, { 10, 0 }, {} },
        { "black and white keeps every piece, black", 2, false, { light, mid }, { black, black }, { 0, 10 }, {} },
        { "all light", 1, false, { light, light }, {}, {}, "No shape found. Switch Dark / Light Shapes or adjust the settings." },
    };
    for (const auto& c : cases)
    {
        VeltraTraceSettings settings;
        settings.mode = c.mode;
        settings.invert = c.invert;
        VeltraTraceResult result;
        for (auto colour : c.in)
        {
            juce::Path p;
            p.addRectangle ((float) result.pieces.size() * 10.0f, 0.0f, 5.0f, 5.0f);
            result.pieces.push_back ({ p, colour });
        }
        // Set to match the pieces before the call, so that the check below shows whether the
        // conversion keeps the count in step when it drops some.
        result.pieceCount = (int) result.pieces.size();

        VeltraVectorizeWizard::convertToCutAndEngrave (result, settings);
        ASSERT_EQ (result.pieces.size(), c.out.size()) << c.what;
        EXPECT_EQ (result.pieceCount, (int) c.out.size()) << c.what;
        for (size_t i = 0; i < c.out.size(); ++i)
        {
            EXPECT_EQ (result.pieces[i].colour, c.out[i]) << c.what;
            EXPECT_EQ (result.pieces[i].path.getBounds().getX(), c.outX[i]) << c.what;
        }
        EXPECT_EQ (result.error, c.error) << c.what;
    }
}

//==============================================================================
TEST_F (WizardBehaviour, EscapeCancelAndDropsFinishOrLoadAsExpected)
{
    EXPECT_TRUE (wizard->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // Closing is just counted by the fixture here, so the same wizard can go on to the Cancel
    // button and the drops below.
    EXPECT_EQ (closes, 1);
    wizard->getCancelButton().triggerClick();
    ASSERT_TRUE (runUntil ([this] { return closes == 2; }));
    EXPECT_TRUE (builds.empty());

    // Undo is taken as handled even with nothing to undo, while a key the wizard has no use for is
    // reported as unhandled.
    EXPECT_TRUE (wizard->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (wizard->keyPressed (juce::KeyPress ('q')));

    struct Case { juce::StringArray files; bool accepted; };
    // The ending is matched without regard to case, and exactly one file is wanted: two good
    // pictures are refused, and so is an empty list.
    const Case cases[] {
        { { "/p/a.png" }, true }, { { "/p/a.JPG" }, true }, { { "/p/a.jpeg" }, true }, { { "/p/a.gif" }, true },
        { { "/p/a.bmp" }, false }, { { "/p/a.png", "/p/b.png" }, false }, { {}, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (wizard->isInterestedInFileDrag (c.files), c.accepted) << c.files.joinIntoString (",");

    const auto file = writePng ("dropped.png", blackSquares (1));
    wizard->filesDropped ({ file.getFullPathName(), file.getFullPathName() }, 0, 0);
    EXPECT_TRUE (wizard->getPendingImageFile().isEmpty());
    wizard->filesDropped ({ file.getFullPathName() }, 0, 0);
    EXPECT_EQ (wizard->getPendingImageFile(), file.getFullPathName());
}

// Load Image asks through the application's own chooser, the one that keeps above the
// window it belongs to, starting in the remembered folder; the chosen picture is loaded.
TEST_F (WizardBehaviour, LoadImageAsksThroughTheApplicationsChooser)
{
    const auto chosen = writePng ("load-image-chooser.png", blackSquares (2));
    wizard->lastOpenDirectory = [folder = chosen.getParentDirectory()] { return folder; };

    auto* load = dynamic_cast<juce::Button*> (wizard->findControl ("traceLoad"));
    ASSERT_NE (load, nullptr);
    load->triggerClick();
    ASSERT_TRUE (runUntil ([] { return KvFileChooserWindow::current() != nullptr; }));

    auto* box = KvFileChooserWindow::current();
    EXPECT_EQ (box->getName(), "Load Image to Vectorize");
    juce::FileBrowserComponent* browser = nullptr;
    // A std::function and not a plain lambda, because it has to call itself by name. It walks the
    // child components depth first and keeps the first file browser it meets; the null check stops
    // later ones from replacing it.
    std::function<void (juce::Component&)> find = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (browser == nullptr)
                browser = dynamic_cast<juce::FileBrowserComponent*> (child);
            find (*child);
        }
    };
    find (*box);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getRoot(), chosen.getParentDirectory());

    auto* name = KvFileChooserWindow::fileNameField (*browser);
    ASSERT_NE (name, nullptr);
    name->setText (chosen.getFileName());
    // Ends the dialog with result 1, as accepting it would. The name typed into the field, joined
    // to the browser's folder, is then the picture to load.
    box->exitModalState (1);

    ASSERT_TRUE (runUntil ([] { return KvFileChooserWindow::current() == nullptr; }));
    EXPECT_EQ (wizard->getPendingImageFile(), chosen.getFullPathName());
}

TEST_F (WizardBehaviour, EachListEntryPickedSetsTheTraceAndShowsIt)
{
    wizard->setupForGroup (photo (120, 90), VeltraTraceSettings(), "photo", false);
    ASSERT_TRUE (waitForResult());

    // The rows build on one another, so their order matters: each expects what earlier picks left
    // behind. Remove Lightest Color is picked in Grayscale, for example, and still holds after the
    // change to Color until Keep All Colors clears it. A detail of -1 means that the row does not
    // check the detail.
    struct Case { const char* box; const char* entry; int mode, detail; bool removeLightest, invert; const char* background;
                  const char* shapesEntry; };
    // Every entry from another one; the background list's entries follow the separation.
    const Case cases[] = {
        { "traceMode", "Black & White", 2, -1, false, false, "Trace", "Dark Shapes" },
        { "traceBackground", "Light Shapes", 2, -1, false, true, "Trace", "Dark Shapes" },
        { "traceBackground", "Dark Shapes", 2, -1, false, false, "Trace", "Dark Shapes" },
        { "traceMode", "Grayscale", 1, -1, false, false, "Background", "Keep All Colors" },
        { "traceBackground", "Remove Lightest Color", 1, -1, true, false, "Background", "Keep All Colors" },
        { "traceMode", "Color", 0, -1, true, false, "Background", "Keep All Colors" },
        { "traceBackground", "Keep All Colors", 0, -1, false, false, "Background", "Keep All Colors" },
        { "traceDetail", "Fine (1600 px)", 0, 1600, false, false, "Background", "Keep All Colors" },
        { "traceDetail", "Fast (512 px)", 0, 512, false, false, "Background", "Keep All Colors" },
        { "traceDetail", "Standard (1024 px)", 0, 1024, false, false, "Background", "Keep All Colors" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.box) + " " + c.entry);
        auto& box = choice (*wizard, c.box);
        ASSERT_TRUE (box.isEnabled());
        ASSERT_TRUE (WidgetTest::pickEntry (box, c.entry));

        const auto& s = wizard->getSettings();
        EXPECT_EQ (s.mode, c.mode);
        if (c.detail > 0)
            EXPECT_EQ (s.detail, c.detail);
        EXPECT_EQ (s.removeLightest, c.removeLightest);
        EXPECT_EQ (s.invert, c.invert);

        EXPECT_EQ (box.getText(), c.entry);
        // List ids start at 1, since a JUCE combo box uses 0 for no selection, so mode 2 is id 3.
        // The first background entry shows whether the list was refilled for the new mode.
        EXPECT_EQ (choice (*wizard, "traceMode").getSelectedId(), c.mode + 1);
        EXPECT_EQ (choice (*wizard, "traceBackground").getItemText (0), c.shapesEntry);
        EXPECT_EQ (dynamic_cast<juce::Label&> (*wizard->findControl ("traceBackgroundLabel")).getText(), c.background);
        EXPECT_EQ (innerSlider (*wizard, "traceThreshold").isEnabled(), c.mode == 2);
        // Each pick must lead to a finished trace before the next row starts, so no row is judged
        // on a preview still under way.
        ASSERT_TRUE (waitForResult());
    }

    // The pieces built are traced with the last choices.
    wizard->getBuildButton().triggerClick();
    ASSERT_TRUE (runUntil ([this] { return closes == 1; }));
    EXPECT_EQ (builtSettings.mode, 0);
    EXPECT_EQ (builtSettings.detail, 1024);
    EXPECT_FALSE (builtSettings.removeLightest);
}

TEST_F (WizardBehaviour, EachViewAndOperationPickedIsShown)
{
    wizard->setupForGroup (photo (120, 90), VeltraTraceSettings(), "photo", false);
    ASSERT_TRUE (waitForResult());

    struct Case { const char* box; const char* entry; int view, operation; };
    const Case cases[] = {
        { "traceView", "Vector Preview", VeltraVectorizeWizard::Preview::vectorPreview, 1 },
        { "traceView", "Compare", VeltraVectorizeWizard::Preview::compare, 1 },
        { "traceView", "Original Image", VeltraVectorizeWizard::Preview::originalImage, 1 },
        { "traceOperation", "Cut material", VeltraVectorizeWizard::Preview::originalImage, 2 },
        { "traceOperation", "Add material", VeltraVectorizeWizard::Preview::originalImage, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entry);
        auto& box = choice (*wizard, c.box);
        ASSERT_TRUE (WidgetTest::pickEntry (box, c.entry));
        // View and operation are both checked in each row, so a pick that disturbs the other list
        // is caught. The two operation rows expect the original image because the row before them
        // chose it.
        EXPECT_EQ (wizard->getPreview().getViewMode(), c.view);
        EXPECT_EQ (wizard->getOperationId(), c.operation);
        EXPECT_EQ (box.getText(), c.entry);
    }
}
