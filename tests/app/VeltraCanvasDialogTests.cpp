/*
 * Tests the canvas size dialog twice over: alone, with a recorder in place of its owner, and
 * inside the application, where its result resizes the canvas. Alone, the dialog must hand over a
 * document and then ask to be closed, or show an error and do neither. In the application the
 * tests cover when it may open, how its modal state ends, and how many undo steps a result makes.
 * Handlers are mostly called directly, so no real mouse or keyboard input is needed.
 */
#include <gtest/gtest.h>

#include "app/ProjectTestSupport.h"
#include "app/VeltraCanvasDialog.h"
#include "foundation/KvImageRgbaBytes.h"

#include <vector>

namespace
{
    /** A dialog on a given document that records what it hands its owner, in order. */
    struct DialogRun
    {
        // The callbacks capture this and write to the two vectors, so a DialogRun must not be
        // copied or moved. The dialog is declared after the vectors: they exist before it is built
        // and outlive it on destruction.
        explicit DialogRun (const VeltraDocument& current)
            : dialog (current,
                      [this] (const VeltraDocument& applied) { events.push_back ("apply"); results.push_back (applied); },
                      [this] { events.push_back ("close"); })
        {
        }

        std::vector<juce::String> events;
        std::vector<VeltraDocument> results;
        VeltraCanvasDialog dialog;
    };

    VeltraDocument a4WithSettings()
    {
        VeltraDocument document;
        document.widthMM = 297.0;
        document.heightMM = 210.0;
        document.showGridAndRulers = false;
        // A value unrelated to the size, so that comparing whole documents shows whether Apply
        // carries the rest of the document through.
        document.laserSetup = "<setup power=\"40\"/>";
        return document;
    }

    // The literal is split after the dash because a hex escape takes in as many hex digits as
    // follow; unsplit, the "10" would become part of the last escape.
    const juce::String refused = juce::CharPointer_UTF8 ("Use 1\xe2\x80\x93" "10,000 mm per side; avoid extremely narrow sizes.");
}

TEST (VeltraCanvasDialog, IsTheRoundedCanvasSizePanelWithItsControls)
{
    DialogRun run (a4WithSettings());
    auto& dialog = run.dialog;

    EXPECT_EQ (dialog.getName(), "Veltra Canvas Size");
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (0, 0, 500, 300));
    EXPECT_EQ (dialog.getFooterHeight(), 54);
    EXPECT_EQ (dialog.getSizeEditor().getBounds(), juce::Rectangle<int> (54, 94, 392, 56));
    EXPECT_EQ (dialog.getApplyButton().getName(), "canvasApply");
    // Apply ends at x = 350 + 96 = 446, the right edge of the size editor (54 + 392). Cancel ends
    // at 338, which leaves a gap of 12 between the buttons.
    EXPECT_EQ (dialog.getApplyButton().getBounds(), juce::Rectangle<int> (350, 225, 96, 28));
    EXPECT_EQ (dialog.getCancelButton().getName(), "canvasCancel");
    EXPECT_EQ (dialog.getCancelButton().getBounds(), juce::Rectangle<int> (242, 225, 96, 28));
    EXPECT_TRUE (dialog.getApplyButton().showsFilledWhenNormal());

    // The labels are found by walking the children, and each flag stays set once its label has
    // matched by both name and text.
    bool title = false, note = false;
    for (auto* child : dialog.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            title = title || (label->getName() == "canvasTitle" && label->getText() == "Canvas Size");
            note = note || (label->getName() == "canvasNote"
                            && label->getText() == "Artwork scales with the canvas. You can undo this change.");
        }
    EXPECT_TRUE (title);
    EXPECT_TRUE (note);
    EXPECT_EQ (dialog.getSizeEditor().getWidthEditor().getText(), "297");
    EXPECT_TRUE (run.events.empty());
}

// Apply reads the fields when it is pressed, so the text can be set silently. An accepted size
// gives "apply" and then "close", with the rest of the document unchanged; a refused one gives no
// event and leaves the error text on show.
TEST (VeltraCanvasDialog, ApplyHandsTheSizeOverThenCloses)
{
    struct Case { const char* width; bool inches; bool applies; double widthMM; };
    // Narrow shapes are judged by proportion as well as length: 10 x 210 mm passes while 1 x 210
    // mm does not. The refused rows also cover a side below 1, a side above 10,000 and text that
    // is not a number. Their widthMM of 0.0 is not looked at.
    const Case cases[] = {
        { nullptr, false, true, 297.0 },      // untouched: exactly as given
        { "420", false, true, 420.0 },
        { nullptr, true, true, 297.0 },       // the unit changes, the millimetres do not
        { "10", false, true, 10.0 },
        { "1", false, false, 0.0 },          // 1 x 210 mm: the short side would push the long one past 6000
        { "0.5", false, false, 0.0 },
        { "10000.5", false, false, 0.0 },
        { "1.2.3", false, false, 0.0 },
    };

    for (const auto& c : cases)
    {
        const auto current = a4WithSettings();
        DialogRun run (current);
        auto& editor = run.dialog.getSizeEditor();

        if (c.inches)
        {
            // The unit changes without a notification and the handler is then called by hand, so
            // it runs at once.
            editor.getUnitBox().setSelectedId (VeltraSizeEditor::inchesId, juce::dontSendNotification);
            editor.comboBoxChanged (&editor.getUnitBox());
        }
        if (c.width != nullptr)
            editor.getWidthEditor().setText (c.width, false);

        run.dialog.buttonClicked (&run.dialog.getApplyButton());
        const juce::String label = c.width != nullptr ? c.width : (c.inches ? "inches" : "unchanged");

        if (c.applies)
        {
            ASSERT_EQ (run.events, (std::vector<juce::String> { "apply", "close" })) << label;
            auto expected = current;
            // An exact 297.0 is expected after the switch to inches too. Reading back a field
            // rounded to 11.6929 inches would give 296.99966 mm, so the millimetres must be kept
            // apart from the displayed text.
            expected.widthMM = c.widthMM;
            expected.displayUnitIsInches = c.inches;
            EXPECT_EQ (run.results[0], expected) << label;
            EXPECT_TRUE (run.dialog.getErrorLabel().getText().isEmpty()) << label;
        }
        else
        {
            EXPECT_TRUE (run.events.empty()) << label;
            EXPECT_EQ (run.dialog.getErrorLabel().getText(), refused) << label;
        }
    }
}

// The result of keyPressed() tells whether the dialog used the key; an unused key must also leave
// the events alone.
TEST (VeltraCanvasDialog, ReturnAppliesEscapeCancelsOtherKeysPass)
{
    {
        DialogRun run (a4WithSettings());
        EXPECT_TRUE (run.dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_EQ (run.events, (std::vector<juce::String> { "close" }));
        EXPECT_FALSE (run.dialog.keyPressed (juce::KeyPress ('a')));
        EXPECT_EQ (run.events.size(), 1u);
    }
    {
        DialogRun run (a4WithSettings());
        EXPECT_TRUE (run.dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        EXPECT_EQ (run.events, (std::vector<juce::String> { "apply", "close" }));
    }
    {
        // Return inside a field is Apply too, refusal included.
        DialogRun run (a4WithSettings());
        auto& field = run.dialog.getSizeEditor().getHeightEditor();
        field.setText ("0.5", false);
        run.dialog.getSizeEditor().textEditorReturnKeyPressed (field);
        EXPECT_TRUE (run.events.empty());
        EXPECT_EQ (run.dialog.getErrorLabel().getText(), refused);

        // A refusal does not finish the dialog: the same one accepts a corrected height, and the
        // events then hold just the successful attempt.
        field.setText ("148", false);
        run.dialog.getSizeEditor().textEditorReturnKeyPressed (field);
        EXPECT_EQ (run.events, (std::vector<juce::String> { "apply", "close" }));
        EXPECT_EQ (run.results.at (0).heightMM, 148.0);
    }
    {
        // Escape in a field, which keeps the key from the dialog, cancels too.
        DialogRun run (a4WithSettings());
        run.dialog.getSizeEditor().textEditorEscapeKeyPressed (run.dialog.getSizeEditor().getWidthEditor());
        EXPECT_EQ (run.events, (std::vector<juce::String> { "close" }));
    }
    {
        DialogRun run (a4WithSettings());
        run.dialog.buttonClicked (&run.dialog.getCancelButton());
        EXPECT_EQ (run.events, (std::vector<juce::String> { "close" }));
    }
}

//==============================================================================
using CanvasDialogOfTheProject = ProjectTest;

// The dialog needs an open project and no project wizard in front; otherwise showCanvasDialog()
// creates nothing and the pointer stays null.
TEST_F (CanvasDialogOfTheProject, OpensCentredAndModalOnlyOverAnOpenProjectWithoutTheWizard)
{
    app->setBounds (0, 0, 1000, 700);
    app->showCanvasDialog();
    EXPECT_EQ (app->getCanvasDialog(), nullptr);  // no project yet

    newProject();
    app->showProjectWizard();
    app->showCanvasDialog();
    EXPECT_EQ (app->getCanvasDialog(), nullptr);  // the wizard holds it back
    app->hideNewProjectWizard();

    app->showCanvasDialog();
    auto* dialog = app->getCanvasDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getParentComponent(), app.get());
    // Centred in 1000 x 700: (1000 - 500) / 2 = 250 and (700 - 300) / 2 = 200.
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (250, 200, 500, 300));
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_TRUE (app->isModalActive());

    // Cancel hides it and ends the modal state; it stays until the next opening replaces it.
    dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (dialog->isVisible());
    EXPECT_FALSE (app->isModalActive());
    EXPECT_EQ (app->getCanvasDialog(), dialog);

    // A SafePointer turns null when its component is deleted, which shows that the hidden dialog
    // is really destroyed by the next opening.
    juce::Component::SafePointer<VeltraCanvasDialog> first (dialog);
    app->showCanvasDialog();
    EXPECT_EQ (first.getComponent(), nullptr);
    ASSERT_NE (app->getCanvasDialog(), nullptr);

    // Opening again over an open one leaves only the new one modal.
    app->showCanvasDialog();
    // One cancel has to end the modal state completely. If the replaced dialog were still counted
    // as modal, isModalActive() would stay true.
    app->getCanvasDialog()->buttonClicked (&app->getCanvasDialog()->getCancelButton());
    EXPECT_FALSE (app->isModalActive());
}

// The cases run in order on one project, each starting from the document the previous one left.
// The undo position must move by one for each result that changes the document, be it the size or
// just the unit, and stay put for an equal or refused one.
TEST_F (CanvasDialogOfTheProject, ANewSizeResamplesTheCanvasAndIsOneUndoStep)
{
    newProject();
    const auto positionBefore = app->getUndoStore().getCurrentPosition();

    struct Case { double width, height; bool inches; int pixelsWide, pixelsHigh; const char* label; };
    const Case cases[] = {
        { 297.0, 210.0, false, 1754, 1240, "Canvas: 297.00 x 210.00 mm" },   // nothing changes, no undo step
        { 420.0, 297.0, false, 2378, 1682, "Canvas: 420.00 x 297.00 mm" },
        { 420.0, 297.0, true, 2378, 1682, nullptr },                    // only the unit
        { 0.5, 297.0, false, 2378, 1682, nullptr },                     // refused: unchanged
    };

    int steps = 0;
    for (const auto& c : cases)
    {
        auto next = app->getDocument();
        next.widthMM = c.width;
        next.heightMM = c.height;
        next.displayUnitIsInches = c.inches;
        // This test fits the table, whose one refused row has a width of 0.5; it is not the
        // dialog's full rule.
        const bool refused = c.width < 1.0;
        // Worked out before the result is applied, because afterwards the application's document
        // may already equal next.
        const bool changes = ! refused && next != app->getDocument();
        app->applyCanvasDialogResult (next);
        steps += changes ? 1 : 0;

        EXPECT_EQ (app->canvasImage()->getWidth(), c.pixelsWide) << c.width;
        EXPECT_EQ (app->canvasImage()->getHeight(), c.pixelsHigh) << c.width;
        EXPECT_EQ (app->getUndoStore().getCurrentPosition(), positionBefore + steps) << c.width;
        if (! refused)
            EXPECT_EQ (app->getDocument(), next) << c.width;
        if (c.label != nullptr)
            EXPECT_EQ (app->getCanvasLabel(), c.label);
    }

    EXPECT_EQ (app->getDocument().widthMM, 420.0);

    // Undo brings the A4 canvas back.
    app->undo();
    app->undo();
    EXPECT_EQ (app->canvasImage()->getWidth(), 1754);
    EXPECT_EQ (app->getDocument().widthMM, 297.0);
}
