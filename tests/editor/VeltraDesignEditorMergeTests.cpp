// Merge Down and Merge All of the editor's layers panel.

#include "editor/LassoTestSupport.h"

#include "editor/VeltraDesignEditorLasso.h"

using DesignEditorTest::Fixture;
using namespace LassoTest;
namespace Geometry = VeltraSheetGeometry;

namespace
{
    const auto lowerBox = juce::Rectangle<float> (20.0f, 20.0f, 60.0f, 60.0f);
    const auto upperBox = juce::Rectangle<float> (50.0f, 40.0f, 60.0f, 20.0f);

    /** Two squares, lower and upper, with the upper one selected. */
    struct TwoLayers : Fixture
    {
        TwoLayers (Role lowerRole, Role upperRole, juce::Rectangle<float> upper = upperBox, juce::Rectangle<float> lower = lowerBox)
        {
            design = emptySheet();
            design.items.push_back (artwork (design, rectanglePath (lower), "Lower", lowerRole));
            design.items.push_back (artwork (design, rectanglePath (upper), "Upper", upperRole));
            open (design);
            editor->selectItemsById ({ design.items[1].id });
            editor->recordUndoStep();
            steps = undoSteps (*editor);
        }

        /** Whether exactly one undo step was recorded since the fixture was made. */
        int stepsTaken()
        {
            editor->recordUndoStep();
            return undoSteps (*editor) - steps;
        }

        VeltraDesign design;
        int steps = 0;
    };

    const char* roleName (Role role)
    {
        return role == adding ? "adding" : role == cut ? "cut" : "engraving";
    }
}

//==============================================================================
TEST (VeltraDesignEditorMerge, MergeDownIsOfferedOnlyForFittingNeighbours)
{
    struct Case
    {
        Role lower, upper;
        bool allowed;
    };

    const Case cases[] {
        { adding, adding, true },
        { adding, cut, true },
        { cut, adding, true },
        { cut, cut, true },
        { adding, engraving, true },
        { engraving, engraving, true },
        { cut, engraving, false },
        { engraving, adding, false },
        { engraving, cut, false },
    };

    for (const auto& c : cases)
    {
        TwoLayers f (c.lower, c.upper);
        EXPECT_EQ (f.editor->canMergeDown(), c.allowed) << roleName (c.upper) << " over " << roleName (c.lower);
    }

    TwoLayers f (adding, adding);
    const auto lowerId = f.design.items[0].id, upperId = f.design.items[1].id;

    f.editor->selectItemsById ({ lowerId });
    EXPECT_FALSE (f.editor->canMergeDown()) << "the bottom item";

    f.editor->selectItemsById ({ lowerId, upperId });
    EXPECT_FALSE (f.editor->canMergeDown()) << "two selected";

    f.editor->selectItemsById ({ upperId });
    f.editor->svgRequest.itemId = lowerId;
    EXPECT_FALSE (f.editor->canMergeDown()) << "the lower item waits for the worker";
    f.editor->svgRequest.itemId.clear();

    f.editor->design.items[0].visible = false;
    EXPECT_FALSE (f.editor->canMergeDown()) << "a hidden lower item";

    f.editor->recordUndoStep();
    f.steps = undoSteps (*f.editor);
    f.editor->mergeDown();
    EXPECT_EQ (f.editor->design.items.size(), 2u);
    EXPECT_EQ (f.stepsTaken(), 0);
}

TEST (VeltraDesignEditorMerge, MergeDownJoinsTheLayersIntoTheLowerItem)
{
    const auto lower = rectanglePath (lowerBox), upper = rectanglePath (upperBox);

    struct Case
    {
        Role lowerRole, upperRole;
        juce::Path outline, engraving;
    };

    const Case cases[] {
        { adding, adding, Geometry::unite ({ lower, upper }, {}), {} },
        { adding, cut, Geometry::subtract (lower, upper), {} },
        { cut, adding, Geometry::subtract (lower, upper), {} },
        { cut, cut, Geometry::unite ({ lower, upper }, {}), {} },
        { adding, engraving, lower, Geometry::intersect (upper, lower) },
        { engraving, engraving, Geometry::unite ({ lower, upper }, {}), {} },
    };

    for (const auto& c : cases)
    {
        TwoLayers f (c.lowerRole, c.upperRole);
        const auto what = juce::String (roleName (c.upperRole)) + " into " + roleName (c.lowerRole);
        f.editor->mergeDown();

        ASSERT_EQ (f.editor->design.items.size(), 1u) << what;
        const auto& merged = f.editor->design.items[0];
        EXPECT_EQ (merged.id, f.design.items[0].id) << what;
        EXPECT_EQ (merged.name, "Lower") << what;
        EXPECT_EQ (merged.subtract, c.lowerRole == cut) << what;
        EXPECT_EQ (merged.engraveLayer, c.lowerRole == engraving) << what;
        EXPECT_EQ (merged.kind, VeltraDesignItem::kindClipArt) << what;
        EXPECT_EQ (merged.shape, 99) << what;
        EXPECT_LT (differenceArea (placed (merged, f.editor->design), c.outline), 0.01) << what;
        EXPECT_LT (differenceArea (VeltraDesignItemGeometry::sheetEngrave (merged, 297.0, 210.0), c.engraving), 0.01) << what;

        EXPECT_EQ (f.editor->selection, juce::StringArray (merged.id)) << what;
        EXPECT_EQ (f.editor->selectedItem, 0) << what;
        EXPECT_EQ (f.editor->selectedBridge, -1) << what;
        EXPECT_EQ (f.stepsTaken(), 1) << what;

        f.editor->stepHistory (-1);
        EXPECT_EQ (f.editor->design.items.size(), 2u) << what;
    }
}

TEST (VeltraDesignEditorMerge, MergeDownThatLeavesNothingSaysSoAndChangesNothing)
{
    // An adding square covering the cut square below leaves no cut.
    TwoLayers f (cut, adding, lowerBox.expanded (5.0f));
    f.editor->mergeDown();

    EXPECT_EQ (LassoTest::statusText (f), "Nothing would be left of Lower after merging Upper into it.");
    EXPECT_TRUE (f.editor->design == f.design);
    EXPECT_EQ (f.stepsTaken(), 0);
}

TEST (VeltraDesignEditorMerge, AFailedPathOperationReportsItAndKeepsTheLayers)
{
    TwoLayers f (adding, adding);
    f.editor->design.items[1].placement.scale = { 1.0e14f, 1.0e14f };
    f.editor->design.items[1].placement.recomputeCorners();
    const auto before = f.editor->design;

    f.editor->mergeDown();
    EXPECT_EQ (LassoTest::statusText (f), "The layers could not be merged: Unable to combine sheet paths.");
    EXPECT_TRUE (f.editor->design == before);

    f.editor->mergeAll();
    EXPECT_EQ (LassoTest::statusText (f), "The layers could not be merged: Unable to combine sheet paths.");
    EXPECT_TRUE (f.editor->design == before);
}

//==============================================================================
TEST (VeltraDesignEditorMerge, MergeAllJoinsTheVisibleLayersAndKeepsHiddenOnesInPlace)
{
    Fixture f;
    auto design = emptySheet();
    design.items.push_back (artwork (design, rectanglePath ({ 150.0f, 20.0f, 30.0f, 30.0f }), "Hidden below"));
    design.items.push_back (artwork (design, rectanglePath (lowerBox), "Lower"));
    design.items.push_back (artwork (design, rectanglePath ({ 150.0f, 100.0f, 30.0f, 30.0f }), "Hidden between"));
    design.items.push_back (artwork (design, rectanglePath (upperBox), "Upper"));
    design.items.push_back (artwork (design, rectanglePath ({ 60.0f, 30.0f, 10.0f, 10.0f }), "Hole", cut));
    design.items[0].visible = false;
    design.items[2].visible = false;
    f.open (design);
    f.editor->recordUndoStep();
    const auto steps = undoSteps (*f.editor);

    ASSERT_TRUE (f.editor->canMergeAll());
    f.editor->mergeAll();

    const auto& items = f.editor->design.items;
    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[0].name, "Hidden below");
    EXPECT_EQ (items[1].name, "Merged Layers");
    EXPECT_EQ (items[1].id, design.items[1].id);
    EXPECT_FALSE (items[1].subtract);
    EXPECT_EQ (items[2].name, "Hidden between");

    const auto expected = Geometry::subtract (Geometry::unite ({ rectanglePath (lowerBox), rectanglePath (upperBox) }, {}),
                                              rectanglePath ({ 60.0f, 30.0f, 10.0f, 10.0f }));
    EXPECT_LT (differenceArea (placed (items[1], f.editor->design), expected), 0.01);
    EXPECT_EQ (f.editor->selection, juce::StringArray (items[1].id));
    EXPECT_EQ (f.editor->selectedItem, 1);

    f.editor->recordUndoStep();
    EXPECT_EQ (undoSteps (*f.editor), steps + 1);

    // One visible item and hidden ones: nothing to merge.
    EXPECT_FALSE (f.editor->canMergeAll());
}

TEST (VeltraDesignEditorMerge, MergeAllOnAFullSheetCutsWhatTheLayersTookAndKeepsEngravingApart)
{
    struct Case
    {
        bool withEngraving;
        size_t items;
    };

    for (const auto& c : { Case { false, 1 }, Case { true, 2 } })
    {
        Fixture f;
        auto design = emptySheet (true);
        const auto circle = ellipsePath ({ 50.0f, 50.0f, 80.0f, 80.0f });
        const auto mark = rectanglePath ({ 200.0f, 50.0f, 40.0f, 20.0f });
        design.items.push_back (artwork (design, circle, "Circle", cut));
        design.items.push_back (artwork (design, mark, "Mark", c.withEngraving ? engraving : cut));
        f.open (design);

        ASSERT_TRUE (f.editor->canMergeAll());
        f.editor->mergeAll();

        const auto& items = f.editor->design.items;
        ASSERT_EQ (items.size(), c.items) << c.withEngraving;
        EXPECT_EQ (items[0].name, "Merged Layers");
        EXPECT_TRUE (items[0].subtract);
        EXPECT_TRUE (items[0].engrave.isEmpty());

        const auto cutAway = c.withEngraving ? circle : Geometry::unite ({ circle, mark }, {});
        // The circle is flattened and simplified within 0.01 mm along its 250 mm.
        EXPECT_LT (differenceArea (placed (items[0], f.editor->design), cutAway), 2.5) << c.withEngraving;

        if (c.withEngraving)
        {
            EXPECT_EQ (items[1].name, "Merged Engraving");
            EXPECT_NE (items[1].id, items[0].id);
            EXPECT_EQ (items[1].id.length(), 32);
            EXPECT_FALSE (items[1].subtract);
            EXPECT_FALSE (items[1].engraveLayer);
            EXPECT_LT (differenceArea (placed (items[1], f.editor->design), mark), 0.01);
            EXPECT_LT (differenceArea (VeltraDesignItemGeometry::sheetEngrave (items[1], 297.0, 210.0), mark), 0.01);
            EXPECT_EQ (f.editor->selection, juce::StringArray (items[0].id, items[1].id));
        }
    }
}

TEST (VeltraDesignEditorMerge, MergeAllWithNothingLeftSaysSo)
{
    // A cut over an adding square that it covers leaves no material.
    Fixture f;
    auto design = emptySheet();
    design.items.push_back (artwork (design, rectanglePath (lowerBox), "Plate"));
    design.items.push_back (artwork (design, rectanglePath (lowerBox.expanded (2.0f)), "Hole", cut));
    f.open (design);

    f.editor->mergeAll();
    EXPECT_EQ (LassoTest::statusText (f), "The visible layers leave nothing on the sheet to merge.");
    EXPECT_TRUE (f.editor->design == design);
}

TEST (VeltraDesignEditorMerge, PiecesTooThinOrTooSmallVanish)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<float> piece;
        bool kept, keptBesideOthers;
    };

    // Thin pieces go one by one; the smallest area counts for the whole result.
    const Case cases[] {
        { "0.04 mm wide", { 0.0f, 0.0f, 10.0f, 0.04f }, false, false },
        { "0.06 mm wide", { 0.0f, 0.0f, 10.0f, 0.06f }, true, true },
        { "0.049 square mm", { 0.0f, 0.0f, 0.2214f, 0.2214f }, false, true },
        { "0.051 square mm", { 0.0f, 0.0f, 0.2259f, 0.2259f }, true, true },
    };

    for (const auto& c : cases)
    {
        const auto piece = rectanglePath (c.piece.translated (10.0f, 10.0f));
        const auto cleaned = VeltraDesignEditor::cleanMergedPath (piece);
        EXPECT_EQ (! cleaned.isEmpty(), c.kept) << c.what;

        const auto withSquare = VeltraDesignEditor::cleanMergedPath (
            Geometry::unite ({ piece, rectanglePath ({ 50.0f, 50.0f, 10.0f, 10.0f }) }, {}));
        EXPECT_NEAR (Geometry::area (withSquare), 100.0 + (c.keptBesideOthers ? Geometry::area (piece) : 0.0), 0.001) << c.what;
    }

    EXPECT_TRUE (VeltraDesignEditor::cleanMergedPath ({}).isEmpty());
}

TEST (VeltraDesignEditorMerge, TheLayersPanelOffersAndRunsBothMerges)
{
    TwoLayers f (adding, adding);
    auto& panel = *f.editor->layersPanel;
    ASSERT_EQ (panel.layerActionNames(), juce::StringArray ("Merge Down", "Merge All"));

    f.editor->selectItemsById ({ f.design.items[0].id });
    EXPECT_FALSE (panel.canPerformLayerAction (0));
    EXPECT_TRUE (panel.canPerformLayerAction (1));

    f.editor->selectItemsById ({ f.design.items[1].id });
    ASSERT_TRUE (panel.canPerformLayerAction (0));
    panel.performLayerAction (0);
    ASSERT_EQ (f.editor->design.items.size(), 1u);
    EXPECT_EQ (f.editor->design.items[0].name, "Lower");

    EXPECT_FALSE (panel.canPerformLayerAction (0));
    EXPECT_FALSE (panel.canPerformLayerAction (1));

    f.editor->stepHistory (-1);
    ASSERT_TRUE (panel.canPerformLayerAction (1));
    panel.performLayerAction (1);
    ASSERT_EQ (f.editor->design.items.size(), 1u);
    EXPECT_EQ (f.editor->design.items[0].name, "Merged Layers");
}

TEST (VeltraDesignEditorMerge, AStackJoinedAtOnceLeavesWhatAddingAndCuttingInTurnLeaves)
{
    using Piece = VeltraDesignEditorLasso::StackedPiece;

    // Overlapping rings of squares and circles, every third one a cut, some cuts below
    // everything and some over nothing.
    std::vector<Piece> stack;
    for (int i = 0; i < 40; ++i)
    {
        const auto angle = (float) i * 0.7f;
        const auto box = juce::Rectangle<float> (30.0f, 30.0f).withCentre ({ 100.0f + 60.0f * std::cos (angle) * (float) (i % 4) / 3.0f,
                                                                              100.0f + 50.0f * std::sin (angle) });
        stack.push_back ({ i % 2 == 0 ? rectanglePath (box) : ellipsePath (box), i % 3 == 0 });
    }

    for (const bool withBase : { false, true })
    {
        const auto base = withBase ? rectanglePath ({ 40.0f, 40.0f, 120.0f, 120.0f }) : juce::Path();
        juce::Path oneByOne = base;

        for (const auto& piece : stack)
        {
            if (! piece.cut)
                oneByOne = oneByOne.isEmpty() ? piece.path : Geometry::unite ({ oneByOne, piece.path }, {});
            else if (! oneByOne.isEmpty())
                oneByOne = Geometry::subtract (oneByOne, piece.path);
        }

        const auto atOnce = VeltraDesignEditorLasso::stackedMaterial (stack, base);
        ASSERT_GT (Geometry::area (oneByOne), 1000.0);
        EXPECT_LT (differenceArea (atOnce, oneByOne), 0.01) << withBase;
    }

    EXPECT_TRUE (VeltraDesignEditorLasso::stackedMaterial ({ { rectanglePath ({ 0.0f, 0.0f, 5.0f, 5.0f }), true } }, {}).isEmpty());
}
