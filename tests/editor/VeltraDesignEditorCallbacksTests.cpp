// What the Sheet Editor's parts report back to it: supports, bridge width, material, traces.

#include "editor/DesignEditorTestSupport.h"
#include "inspector/design/VeltraMaterialControls.h"
#include "support/VeltraTestSupport.h"
#include "vectorize/wizard/VeltraVectorizeWizard.h"
#include "widgets/buttons/KvCheckbox.h"
#include "widgets/rows/VeltraBridgeWidthRow.h"

using DesignEditorTest::Fixture;

namespace
{
    /** An editor whose clock the test moves. */
    struct ClockFixture : Fixture
    {
        ClockFixture()     { VeltraDesignEditor::clockOverride() = [this] { return now; }; }
        // The editor goes first, so it cannot ask for the time once the override is cleared.
        // Clearing it matters because its lambda points at this fixture and would outlive it.
        ~ClockFixture()    { editor.reset(); VeltraDesignEditor::clockOverride() = nullptr; }

        // Starts above zero because an undoDue of 0 means that no step is waiting.
        double now = 1000.0;
    };

    VeltraSheetBridge someBridge()
    {
        VeltraSheetBridge bridge;
        bridge.x1 = 0.1f;
        bridge.x2 = 0.2f;
        return bridge;
    }

    // The settings a choice can touch start filled: automatic supports, pattern 5 and one bridge
    // in each list, so a kept value can be told from a cleared one.
    VeltraDesign supportedDesign()
    {
        auto design = DesignEditorTest::designWithItems (1);
        design.textSheet.autoSupports = true;
        design.textSheet.supportPattern = 5;
        design.textSheet.bridges.push_back (someBridge());
        design.textSheet.setAsideBridges.push_back (someBridge());
        return design;
    }

    juce::Path square (float x, float y, float side)
    {
        juce::Path p;
        p.addRectangle (x, y, side, side);
        return p;
    }

    VeltraTraceResult twoColourTrace()
    {
        VeltraTraceResult result;
        result.width = 100;
        result.height = 80;
        result.pieces.push_back ({ square (10.0f, 10.0f, 30.0f), juce::Colours::black });
        result.pieces.push_back ({ square (50.0f, 20.0f, 30.0f), juce::Colour (0xffff0000) });
        result.pieceCount = 2;
        return result;
    }
}

TEST (VeltraDesignEditorCallbacks, TheSupportsChoiceMapsItsIdToTheSheetSettings)
{
    struct Case { int id; bool automatic; int pattern; bool bridgesEmptied; int shownId; };
    // An automatic pattern is the id less 2, so 24 gives 22; 1 stands apart and gives 0. Id 2
    // turns automatic supports off but keeps the pattern and both bridge lists. From 0 down the
    // ids are unknown and leave these settings alone, which is why pattern 5 still belongs to 5 +
    // 2 = 7.
    const Case cases[] {
        { 2, false, 5, false, 2 },
        { 24, true, 22, true, 24 },
        { 23, true, 21, true, 23 },
        { 22, true, 20, true, 22 },
        { 1, true, 0, true, 1 },
        { 3, true, 1, true, 3 },
        { 7, true, 5, true, 7 },
        { 12, true, 10, true, 12 },
        { 16, true, 14, true, 16 },
        { 0, true, 5, false, 7 },
        { 8, true, 5, false, 7 },
        { 11, true, 5, false, 7 },
        { 17, true, 5, false, 7 },
        { 21, true, 5, false, 7 },
        { 25, true, 5, false, 7 },
    };

    for (const auto& c : cases)
    {
        Fixture f;
        f.open (supportedDesign());
        auto& e = *f.editor;
        // Paused on purpose: each choice, even an unknown id, ends the pause and raises the
        // generation.
        e.bridgesPaused = true;
        const auto generation = e.generation;

        e.supports->onSupportChosen (c.id);

        const auto& sheet = e.design.textSheet;
        EXPECT_EQ (sheet.autoSupports, c.automatic) << c.id;
        EXPECT_EQ (sheet.supportPattern, c.pattern) << c.id;
        EXPECT_EQ (sheet.bridges.empty(), c.bridgesEmptied) << c.id;
        EXPECT_EQ (sheet.setAsideBridges.empty(), c.bridgesEmptied) << c.id;
        EXPECT_FALSE (e.bridgesPaused) << c.id;
        EXPECT_GT (e.generation, generation) << c.id;
        // Opening counts as the first step. A second is added for the known ids only, since the
        // unknown ones change nothing worth undoing.
        EXPECT_EQ (e.undoHistory.size(), c.id == 2 || c.bridgesEmptied ? 2u : 1u) << c.id;
        // Ids 1, 3 to 7 and 12 to 16 belong to patterns without an entry in the box, so it shows
        // no selection, which reads as 0.
        if (c.shownId == 1 || (c.shownId >= 12 && c.shownId <= 16) || (c.shownId >= 3 && c.shownId <= 7))
            EXPECT_EQ (e.supports->getSelectedId(), 0) << c.id << ": no entry for the pattern";
        else
            EXPECT_EQ (e.supports->getSelectedId(), c.shownId) << c.id;
    }
}

TEST (VeltraDesignEditorCallbacks, TheSupportsBoxArrowKeysApplyTheirMode)
{
    Fixture f;
    f.open (supportedDesign());
    auto& e = *f.editor;
    // Set silently, so the design still has pattern 5 and the pattern seen below can come only
    // from the key.
    e.supports->setSelectedId (23, juce::dontSendNotification);

    // The framework's arrow keys select the next entry and tell the listeners.
    EXPECT_TRUE (e.supports->keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    // The entry below 23 is 22, and 22 - 2 = 20. The combo box tells its listeners by a posted
    // message, so the result has to be waited for.
    ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return e.design.textSheet.supportPattern == 20; }));
    EXPECT_TRUE (e.design.textSheet.autoSupports);
    EXPECT_TRUE (e.design.textSheet.bridges.empty());
}

TEST (VeltraDesignEditorCallbacks, TheBridgeWidthIsStoredForTheFinishedPieceSizeAndOnlyWhenItChanges)
{
    struct Case { juce::Point<double> placedFraction; double typed; double stored; };
    // The typed width is that of the finished piece, so it is stored divided by the scale: 2.0 /
    // 0.5 = 4.0. With two scales the smaller one divides: 1.0 / 0.25 = 4.0. A target of 0 counts
    // as scale 1, so 0.5 decides in the third case.
    const Case cases[] {
        { { 0.5, 0.5 }, 2.0, 4.0 },
        { { 1.0, 1.0 }, 1.25, 1.25 },
        { { 0.5, 0.0 }, 1.0, 2.0 },     // an axis without a target keeps the design's size
        { { 2.0, 0.25 }, 1.0, 4.0 },    // the smaller scale counts
    };

    for (const auto& c : cases)
    {
        Fixture f;
        const auto design = DesignEditorTest::designWithItems (1);
        f.open (design, false, 0, { design.widthMM * c.placedFraction.x, design.heightMM * c.placedFraction.y });
        auto& e = *f.editor;
        const auto steps = e.undoHistory.size();

        e.bridgeRow->onChange (c.typed);
        EXPECT_NEAR (e.design.textSheet.bridgeMM, c.stored, 1.0e-9) << c.typed;
        EXPECT_EQ (e.undoHistory.size(), steps + 1) << c.typed;

        // The same width again: no step, no build.
        const auto generation = e.generation;
        e.bridgeRow->onChange (c.typed);
        EXPECT_EQ (e.undoHistory.size(), steps + 1) << c.typed;
        EXPECT_EQ (e.generation, generation) << c.typed;
    }
}

TEST (VeltraDesignEditorCallbacks, AMaterialDragIsOneStepAfterItSettlesAndAReleaseRecordsAtOnce)
{
    ClockFixture f;
    f.open (DesignEditorTest::designWithItems (1));
    auto& e = *f.editor;
    auto& material = *e.material;
    const auto steps = e.undoHistory.size();

    double lastChange = 0.0;

    for (int step = 0; step < 3; ++step)
    {
        // The changes come at 1000, 1100 and 1200 ms, and each moves the due time on to 350 ms
        // after itself. The 100 ms between them do not reach it, so the timer records nothing.
        lastChange = f.now;
        const auto generation = e.generation;
        e.design.colour = juce::Colour ((juce::uint8) (40 * step), 10, 10);
        material.onMaterialChanged (true);
        EXPECT_GT (e.generation, generation) << "every step rebuilds";
        EXPECT_EQ (e.undoDue, f.now + VeltraDesignEditor::undoSettleMs);
        EXPECT_TRUE (f.find ("designUndo")->isEnabled());
        f.now += 100.0;
        e.timerCallback();
        EXPECT_EQ (e.undoHistory.size(), steps) << step;
    }

    // The last change was at 1200, so 1549 is still too early and 1550 is the first moment that
    // records.
    f.now = lastChange + VeltraDesignEditor::undoSettleMs - 1.0;
    e.timerCallback();
    EXPECT_EQ (e.undoHistory.size(), steps);
    f.now += 1.0;
    e.timerCallback();
    EXPECT_EQ (e.undoHistory.size(), steps + 1) << "350 ms after the last step";
    // A recorded step ends the wait, so later timer ticks add no second one.
    f.now += 1000.0;
    e.timerCallback();
    EXPECT_EQ (e.undoHistory.size(), steps + 1);

    // A drag that ends is recorded when it ends; a single change commits itself.
    e.design.colour = juce::Colours::blue;
    material.onMaterialChanged (true);
    // The end of the drag records without waiting for the timer and resets undoDue, so that the
    // timer does not find the same change still due.
    material.onDragEnded();
    EXPECT_EQ (e.undoHistory.size(), steps + 2);
    EXPECT_EQ (e.undoDue, 0.0);

    e.design.colour = juce::Colours::green;
    material.onMaterialChanged (false);
    EXPECT_EQ (e.undoHistory.size(), steps + 3);
}

TEST (VeltraDesignEditorCallbacks, RefreshingTheControlsFeedsNothingBack)
{
    Fixture f;
    f.open (supportedDesign());
    auto& e = *f.editor;
    const auto design = e.design;
    const auto steps = e.undoHistory.size();
    const auto generation = e.generation;

    // Every callback is ignored while the editor fills its controls.
    e.refreshing = true;
    e.supports->popupFinished (24);
    e.bridgeRow->onChange (0.75);
    e.material->onMaterialChanged (true);
    e.material->onMaterialChanged (false);
    e.material->onDragEnded();
    e.material->onTextureChosen ("WoodTextures", "Oak");
    e.refreshing = false;

    EXPECT_TRUE (e.design == design);
    EXPECT_EQ (e.undoHistory.size(), steps);
    EXPECT_EQ (e.generation, generation);
    EXPECT_TRUE (e.resourceRequest.name.isEmpty());

    // A real refresh that sets the supports box and the width row changes nothing either.
    e.design.textSheet.supportPattern = 21;
    e.design.textSheet.bridgeMM = 1.25;
    e.recordUndoStep();
    const auto moreSteps = e.undoHistory.size();
    const auto laterGeneration = e.generation;
    // A combo box reports a change by a posted message, so feedback from the refresh would show
    // only after the queue has run.
    e.refreshInspector();

    // Whatever the refresh posted has arrived.
    ASSERT_TRUE (WidgetTest::runPostedMessages());
    EXPECT_EQ (e.supports->getSelectedId(), 23);
    EXPECT_EQ (e.undoHistory.size(), moreSteps);
    EXPECT_EQ (e.generation, laterGeneration);
}

TEST (VeltraDesignEditorCallbacks, AChosenTextureIsRequestedForTheSelectedItemOrTheSheet)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (2));
    auto& e = *f.editor;

    e.material->onTextureChosen ("WoodTextures", "Walnut");
    EXPECT_EQ (e.resourceRequest.group, "WoodTextures");
    EXPECT_EQ (e.resourceRequest.name, "Walnut");
    EXPECT_TRUE (e.resourceRequest.itemId.isEmpty());

    e.chooseItem (1, false);
    e.svgRequest.svgText = "<svg/>";
    e.material->onTextureChosen ("WoodTextures", "Oak");
    EXPECT_EQ (e.resourceRequest.itemId, e.design.items[1].id);
    EXPECT_TRUE (e.svgRequest.svgText.isEmpty()) << "the pending shape request gives way";
}

TEST (VeltraDesignEditorCallbacks, ASheetTraceIsAddedAndItsUserShapeCopyWaitsForNoImport)
{
    const auto folder = VeltraTest::freshFolder ("traceCallbacks");

    for (bool importRunning : { true, false })
    {
        Fixture f;
        f.editor->userShapeFolder = [folder] { return folder; };
        f.open (DesignEditorTest::designWithItems (1));
        auto& e = *f.editor;
        e.createTraceWizard();
        e.traceWizard->setupForSheetTrace (0, 255);
        auto* keep = dynamic_cast<KvCheckbox*> (Fixture::findIn (*e.traceWizard, "traceAddToUserShapes"));
        ASSERT_NE (keep, nullptr);
        keep->setChecked (true);
        ASSERT_TRUE (e.traceWizard->isAddToUserShapesChecked());

        e.shapeShelf->importing = importRunning;
        e.traceBuilt (twoColourTrace(), "Logo");

        // One item was there, and each of the two pieces becomes an item of its own.
        EXPECT_EQ (e.design.items.size(), 3u) << "the trace reaches the sheet either way";

        if (importRunning)
        {
            EXPECT_EQ (f.find<juce::Label> ("designStatus")->getText(),
                       "The trace was not added to User Shapes: another import is still running.");
            // No import runs behind the flag, so nothing else would lower it.
            e.shapeShelf->importing = false;
            continue;
        }

        // Every piece of the kept copy is cut outline.
        ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return folder.getChildFile ("Logo.svg").existsAsFile()
                                                             && ! e.shapeShelf->importing; }));
        const auto text = folder.getChildFile ("Logo.svg").loadFileAsString();
        // This is the grey of an engraving, which the red piece must not turn into.
        EXPECT_EQ (text.indexOf ("#808080"), -1);
        // The first width attribute must begin the whole size text: the trace's 100 by 80 without
        // a unit, unlike the millimetres of a captured shape.
        EXPECT_EQ (text.indexOf ("width=\"100\" height=\"80\" viewBox=\"0 0 100 80\""), text.indexOf ("width="));
        juce::StringArray lines;
        lines.addLines (text);
        EXPECT_EQ (lines[4], "</svg>") << text;
        for (int i : { 2, 3 })
            EXPECT_TRUE (lines[i].startsWith ("  <path fill=\"#000000\" fill-rule=")) << lines[i];
    }
}

TEST (VeltraDesignEditorCallbacks, ClosingTheTraceKeepsTheWizardForTheNextOne)
{
    Fixture f;
    f.open (DesignEditorTest::designWithItems (1));
    auto& e = *f.editor;
    e.createTraceWizard();
    e.traceWizard->setupForSheetTrace (0, 255);
    e.showWizardOverlay();
    ASSERT_TRUE (e.traceWizard->isVisible());
    // The host counts the open overlay; closing must bring the count back to 0 though the wizard
    // itself lives on, hidden.
    EXPECT_EQ (f.host.modalCount, 1);

    e.traceClosed();
    ASSERT_NE (e.traceWizard, nullptr);
    EXPECT_FALSE (e.traceWizard->isVisible());
    EXPECT_EQ (f.host.modalCount, 0);
}
