/*
 * Checks how edits reach the layer stack: a design with its built sheet becomes a new layer or
 * replaces an existing one, and cutouts change the Background, whose outline then frames the
 * sheets. Most tests note the undo position and the layer state, apply one edit and compare.
 * Cutouts are placed in fractions of the canvas, while a design's boundary and material are
 * measured in millimetres on a 297 x 210 sheet, so expected points are converted between the two.
 * A test that changes cutout items directly has to mark the outline stale itself, whereas
 * applyCutoutEdit needs no such help. The last part replaces the app with one that records what
 * the cutout editor would be given.
 */
#include "app/SceneSheetsTestSupport.h"

#include "design/VeltraDesignItemGeometry.h"
#include "design/layer/DesignLayerTestSupport.h"
#include "geometry/VeltraDesignSheet.h"
#include "layers/LayerManager.h"

namespace
{
    // Makes an item for the naming tests. Shape numbers count from 1, so the default of 2 is
    // "Rectangle", and the plain square stands in for the real outline because naming asks only
    // whether there is one.
    VeltraDesignItem namedItem (int kind, const juce::String& name, int shape = 2, const juce::String& asset = {})
    {
        auto item = VeltraDesignItemGeometry::makeItem (kind, 297.0, 210.0);
        item.name = name;
        item.shape = shape;
        item.shapeAsset = asset;

        if (kind != VeltraDesignItem::kindText)
            item.outline.addRectangle (0.0f, 0.0f, 1.0f, 1.0f);

        return item;
    }

    VeltraDesignItem textItem (const juce::String& name, const juce::String& text)
    {
        auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindText, 297.0, 210.0);
        item.name = name;
        item.text.text = text;
        // The layout depends on the text, so it is done again once the text is set.
        VeltraDesignItemGeometry::relayoutText (item);
        return item;
    }

    VeltraDesign designOf (std::vector<VeltraDesignItem> items)
    {
        VeltraDesign design;
        design.items = std::move (items);
        return design;
    }

    /** A built design of one ellipse cut out of a full sheet, and its sheet. */
    std::pair<VeltraDesign, VeltraSheetResult> ellipseSheet()
    {
        auto design = DesignLayerTest::makeDesign (1);
        // Without a name of its own the layer is named after its shape, which is how the tests
        // come to expect "Ellipse".
        design.items.front().name = {};
        design.items.front().shape = 3;
        // Setting the shape number does not change the outline, so it is rebuilt before the sheet
        // is.
        VeltraDesignItemGeometry::rebuildShapeOutline (design.items.front());
        auto result = VeltraSheetGeometry::buildDesignSheet (design, {}, true);
        return { design, result };
    }

    /** A rectangle of the card's shape, centred at (x, y) with the size w x h, in canvas fractions. */
    VeltraDesignItem cardPiece (float x, float y, float w, float h)
    {
        auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, 297.0, 210.0);
        item.shape = 2;
        // With subtract off the rectangle is a piece of card, not a hole in it: the Background's
        // outline becomes the rectangle itself.
        item.subtract = false;
        VeltraDesignItemGeometry::rebuildShapeOutline (item);
        item.placement.center = KvPoint::at (x, y);
        item.placement.scale = KvPoint::at (w, h);
        item.placement.recomputeCorners();
        return item;
    }

    /** Records what the cutout editor would open on. */
    class CutoutRecordingApp : public VeltraStudioAppComponent
    {
    public:
        using VeltraStudioAppComponent::VeltraStudioAppComponent;

        // Only the opening is replaced. showCutoutEditor still prepares the request as usual, and
        // the copy kept here can be examined without a window.
        void openCutoutEditor (const CutoutEditorRequest& request) override  { requests.push_back (request); }

        std::vector<CutoutEditorRequest> requests;
    };
}

//==============================================================================
TEST (DesignLayerName, TheFirstItemWithAnOutlineNamesTheLayer)
{
    // 120 characters. The first 80 end with the blank after the twentieth "Abc", which is trimmed
    // away, so the expected name has 79.
    const juce::String longName = juce::String::repeatedString ("Abc ", 30);
    // It comes before the heart in its case and has a name, so it would name the layer if empty
    // outlines were not passed over.
    auto emptyOutline = namedItem (VeltraDesignItem::kindShape, "Hidden Circle");
    emptyOutline.outline.clear();

    struct Case { const char* what; VeltraDesign design; juce::String name; };

    // An item's own name wins unless it is blank or just the kind's standard word, such as
    // "Shape", "Clip Art" or "Text". Then a text item gives its text, and an asset gives its file
    // name without the folder and with underscores as blanks, even when a built-in shape number is
    // set. Otherwise the shape number decides, with "Artwork" for numbers outside the list. Runs
    // of blanks, tabs and line breaks become one blank, and "Sheet" is left when no item can give
    // a name.
    const Case cases[] = {
        { "unnamed built-in ellipse", designOf ({ namedItem (VeltraDesignItem::kindShape, "", 3) }), "Ellipse" },
        { "every built-in shape has its name", designOf ({ namedItem (VeltraDesignItem::kindShape, "Shape", 8) }), "Arch" },
        { "first built-in", designOf ({ namedItem (VeltraDesignItem::kindClipArt, "Clip Art", 1) }), "Rounded Rectangle" },
        { "text of a text item", designOf ({ textItem ("Text", "Hello\tWorld  again") }), "Hello World again" },
        { "unnamed text item", designOf ({ textItem ("", "Sun\r\nrise") }), "Sun rise" },
        { "named text item keeps its name", designOf ({ textItem ("Title", "Hello") }), "Title" },
        { "asset file name", designOf ({ namedItem (VeltraDesignItem::kindShape, "Shape", 2, "Stamps/Big_Oak_Leaf.svg") }), "Big Oak Leaf.svg" },
        { "asset without folder", designOf ({ namedItem (VeltraDesignItem::kindClipArt, "", 2, "Fern_2.svg") }), "Fern 2.svg" },
        { "imported outline", designOf ({ namedItem (VeltraDesignItem::kindShape, "", VeltraDesignItemGeometry::importedShape) }), "Artwork" },
        { "shape 0", designOf ({ namedItem (VeltraDesignItem::kindShape, "Shape", 0) }), "Artwork" },
        { "shape 9", designOf ({ namedItem (VeltraDesignItem::kindShape, "Shape", 9) }), "Artwork" },
        { "own name trimmed", designOf ({ namedItem (VeltraDesignItem::kindShape, "  My   Leaf ", 7) }), "My Leaf" },
        { "only images", designOf ({ namedItem (VeltraDesignItem::kindImagePlaceholder, "Photo"),
                                     namedItem (VeltraDesignItem::kindBezierPlaceholder, "Curve") }), "Sheet" },
        { "placeholders and empty outlines skipped",
          designOf ({ namedItem (VeltraDesignItem::kindImagePlaceholder, "Photo"), emptyOutline,
                      namedItem (VeltraDesignItem::kindShape, "", 6) }), "Heart" },
        { "no items", designOf ({}), "Sheet" },
        { "name of blanks", designOf ({ textItem (" \t ", "\r\n") }), "Sheet" },
        { "cut to 80", designOf ({ namedItem (VeltraDesignItem::kindShape, longName) }), longName.substring (0, 79) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (VeltraStudioAppComponent::designLayerName (c.design), c.name) << c.what;

    // The order is part of the contract: shape n takes entry n - 1, so 1 is "Rounded Rectangle"
    // and 8 is "Arch". Moving an entry would rename the layers made from it.
    EXPECT_EQ (VeltraStudioAppComponent::builtInShapeNames(),
               juce::StringArray ({ "Rounded Rectangle", "Rectangle", "Ellipse", "Ring", "Star", "Heart", "Leaf", "Arch" }));
}

TEST (DesignLayerName, LayerPresetFiles)
{
    struct Case { const char* path; bool layerPreset; };

    // Either the extension or the folder is enough. The extension is compared without regard to
    // case and only the last one counts, while the folder must be spelled exactly Layer_Presets.
    const Case cases[] = {
        { "/presets/Forest.prel", true },
        { "/presets/Forest.PREL", true },
        { "/presets/Layer_Presets/Forest.prep", true },
        { "/presets/Layer_Presets/Forest", true },
        { "/presets/layer_presets/Forest.prep", false },
        { "/presets/Project_Presets/Forest.prep", false },
        { "/presets/Forest.prel.prep", false },
        { "", false },
    };

    // The empty path is passed as a default-made juce::File, which in JUCE means no file.
    for (const auto& c : cases)
        EXPECT_EQ (VeltraStudioAppComponent::isLayerPresetFile (c.path[0] == 0 ? juce::File() : juce::File (c.path)),
                   c.layerPreset) << c.path;
}

//==============================================================================
using DesignEdit = SceneSheetsTest;

TEST_F (DesignEdit, NewLayersAreNamedUniquelyOnTopOfTheStack)
{
    const auto [design, result] = ellipseSheet();
    ASSERT_TRUE (result.error.isEmpty());
    // The fixture's project already has layers, so everything below is counted from here.
    const auto count = app->getLayerManager().getNumLayers();
    const auto position = undoPosition();

    // One step of undo per new layer, and undo takes it away again.
    app->applyDesignEdit (design, result, {});
    EXPECT_EQ (undoPosition(), position + 1);
    app->undo();
    EXPECT_EQ (app->getLayerManager().getNumLayers(), count);
    app->redo();
    ASSERT_EQ (app->getLayerManager().getNumLayers(), count + 1);
    // The layer is looked up again after the redo; a pointer taken before the undo could refer to
    // a layer that is gone.
    EXPECT_EQ (designLayers().back()->getLayerName(), "Ellipse");

    app->applyDesignEdit (design, result, {});
    designLayers().back()->setLayerName ("ELLIPSE 2");     // case is not a difference
    app->applyDesignEdit (design, result, {});

    ASSERT_EQ (app->getLayerManager().getNumLayers(), count + 3);
    juce::StringArray names;

    // designLayers() includes the Background, which must not appear among the names.
    for (auto* layer : designLayers())
        if (layer->getKind() == VeltraEffect::kindDesign)
            names.add (layer->getLayerName());

    EXPECT_EQ (names, juce::StringArray ({ "Ellipse", "ELLIPSE 2", "Ellipse 3" }));
    EXPECT_EQ (app->getLayerManager().getSelectedLayer(), designLayers().back());
    EXPECT_EQ (designLayers().back()->getSubLayers().size(), 1u);

    // A long name is cut before the number is added.
    auto named = design;
    // The 100 characters are cut to 80 and the second layer then gets " 2", so a finished name may
    // be 82 characters long.
    named.items.front().name = juce::String::repeatedString ("x", 100);
    app->applyDesignEdit (named, result, {});
    app->applyDesignEdit (named, result, {});
    EXPECT_EQ (designLayers().back()->getLayerName(), juce::String::repeatedString ("x", 80) + " 2");
}

TEST_F (DesignEdit, ARejectedResultChangesNothingNotEvenTheUndoHistory)
{
    auto [design, good] = ellipseSheet();
    auto& target = addSheet (2);
    target.setArtworkId ("sheet-1");
    const auto before = target.getSheetResult().material;

    // Each spoil function breaks one field of a good result, so each reason for refusal is tested
    // by itself. An empty id asks for a new layer and "sheet-1" for the existing one; the last
    // case leaves the result whole and fails only because no layer has its id.
    struct Case { const char* what; std::function<void (VeltraSheetResult&)> spoil; juce::String id; };

    const Case cases[] = {
        { "error", [] (VeltraSheetResult& r) { r.error = "Cancelled"; }, {} },
        { "no components", [] (VeltraSheetResult& r) { r.components = 0; }, "sheet-1" },
        { "empty material", [] (VeltraSheetResult& r) { r.material.clear(); }, {} },
        { "unresolved", [] (VeltraSheetResult& r) { r.resolved = false; }, "sheet-1" },
        { "unknown layer", [] (VeltraSheetResult&) {}, "sheet-2" },
    };

    target.commitChange (false, false);     // an edit waiting for its timer stays waiting

    for (const auto& c : cases)
    {
        // Each case works on a fresh copy, so that damage done by one does not reach the next.
        auto result = good;
        c.spoil (result);
        const auto layers = app->getLayerManager().getNumLayers();
        const auto position = undoPosition();
        // The end of the undo history is watched as well as the current position, since dropping
        // steps that could be redone would not show in the position.
        const auto last = app->getUndoStore().getLastPosition();

        app->applyDesignEdit (design, result, c.id);

        EXPECT_EQ (app->getLayerManager().getNumLayers(), layers) << c.what;
        EXPECT_EQ (undoPosition(), position) << c.what;
        EXPECT_EQ (app->getUndoStore().getLastPosition(), last) << c.what;
        EXPECT_EQ (target.getSheetResult().material, before) << c.what;
        EXPECT_EQ (target.getSubLayers().size(), 2u) << c.what;
    }

    EXPECT_TRUE (target.isChangePending()) << "nothing was flushed";
}

TEST_F (DesignEdit, AnEditGoesToTheLastLayerWithTheArtworkId)
{
    // Two layers share one id, so the id alone cannot decide: the later one in the stack has to
    // take the edit.
    auto& lower = addSheet (2);
    auto& upper = addSheet (3);
    lower.setArtworkId ("same");
    upper.setArtworkId ("same");
    const auto [design, result] = ellipseSheet();
    const auto position = undoPosition();

    app->applyDesignEdit (design, result, "same");

    // The new design has one item and leaves one sub-layer, while the lower layer keeps its two,
    // so the counts show which of them was replaced.
    EXPECT_EQ (upper.getSubLayers().size(), 1u);
    EXPECT_EQ (lower.getSubLayers().size(), 2u);
    EXPECT_EQ (app->getLayerManager().getSelectedLayer(), &upper);
    EXPECT_EQ (undoPosition(), position + 1);
    EXPECT_EQ (upper.getLayerName(), "Design") << "an existing layer keeps its name";
}

TEST_F (DesignEdit, AnEditIsFramedByTheBackgroundOutline)
{
    // The card is the middle half of the canvas in each direction.
    auto& background = dynamic_cast<VeltraEffect&> (*app->getLayerManager().getLayers()[1]);
    // The cast only proves the layer's class; this confirms that index 1 really is the Background.
    ASSERT_TRUE (background.isBackground());
    // Half the canvas about its centre is 74.25 to 222.75 mm across and 52.5 to 157.5 mm down. The
    // point 100, 60 lies inside and 20, 20 outside.
    background.getCutoutItems().push_back (cardPiece (0.5f, 0.5f, 0.5f, 0.5f));
    // The items were changed behind the layer's back, so an outline worked out earlier would
    // otherwise go on being used.
    background.markOutlineStale();

    const auto [design, result] = ellipseSheet();
    app->applyDesignEdit (design, result, {});
    auto* added = designLayers().back();

    const auto frame = added->getDesign().boundary;
    ASSERT_FALSE (frame.isEmpty());
    EXPECT_TRUE (frame.contains (100.0f, 60.0f));
    EXPECT_FALSE (frame.contains (20.0f, 20.0f)) << "outside the card";
    // The boundary alone would not prove that the sheet was built again with it, so the material
    // is checked too.
    EXPECT_FALSE (added->getSheetResult().material.contains (20.0f, 20.0f));
    EXPECT_TRUE (added->getSheetResult().material.contains (100.0f, 60.0f));

    // A design that brings its own frame keeps it.
    auto framed = design;
    framed.boundary.addRectangle (10.0f, 10.0f, 200.0f, 150.0f);
    auto framedResult = VeltraSheetGeometry::buildDesignSheet (framed, {}, true);
    app->applyDesignEdit (framed, framedResult, {});
    // The Background's card is still in place, so equality shows that it neither replaced nor
    // trimmed the design's own frame.
    EXPECT_EQ (designLayers().back()->getDesign().boundary, framed.boundary);
}

TEST_F (DesignEdit, AFramingThatThrowsKeepsTheEditedSheetAndSaysSo)
{
    auto& background = dynamic_cast<VeltraEffect&> (*app->getLayerManager().getLayers()[1]);
    background.getCutoutItems().push_back (cardPiece (0.5f, 0.5f, 0.8f, 0.8f));
    background.markOutlineStale();
    // Without an outline there would be nothing to frame with, and the failure this test is after
    // could not arise.
    ASSERT_FALSE (background.sheetOutline().isEmpty());

    const auto [design, result] = ellipseSheet();
    auto broken = design;
    // The sheet result comes from the intact design and passes the first checks. The huge size
    // matters only when the design is built again inside the frame, where combining the paths
    // fails.
    broken.items.front().placement.scale = KvPoint::at (1.0e28f, 1.0e28f);
    broken.items.front().placement.recomputeCorners();

    app->applyDesignEdit (broken, result, {});

    auto* added = designLayers().back();
    EXPECT_EQ (added->getKind(), VeltraEffect::kindDesign);
    // The layer is still added, with the material that was handed in, so a failed framing does not
    // cost the user the edit.
    EXPECT_EQ (added->getSheetResult().material, result.material) << "the sheet the editor built";
    expectOnlyWarning ("Sheets", "These sheets kept their previous outline because they could not be rebuilt:\n"
                                 + added->getLayerName() + ": Unable to combine sheet paths.");
}

//==============================================================================
TEST_F (DesignEdit, ApplyingCutoutsReframesEverySheet)
{
    auto& background = dynamic_cast<VeltraEffect&> (*app->getLayerManager().getLayers()[1]);
    auto& first = addSheet (1);
    auto& second = addSheet (2);
    // The first sheet keeps its place over the canvas, while this one covers only the right half.
    // The same card must therefore give the two sheets different boundaries.
    placeAcross (second, 0.5f, 1.0f);

    const auto generation = background.getCutoutGeneration();
    const auto position = undoPosition();

    // The card: canvas x from 0.55 to 0.95.
    app->applyCutoutEdit (designOf ({ cardPiece (0.75f, 0.5f, 0.4f, 0.8f) }));

    EXPECT_EQ (background.getCutoutItems().size(), 1u);
    // Only growth is asked for, so the test does not depend on how many steps one edit adds to the
    // counter.
    EXPECT_GT (background.getCutoutGeneration(), generation);
    EXPECT_EQ (undoPosition(), position + 1);

    // On the first sheet the card sits where it is on the canvas; the second sheet starts at canvas 0.5.
    EXPECT_TRUE (first.getDesign().boundary.contains (297.0f * 0.75f, 105.0f));
    // On the first sheet the card runs from 0.55 x 297 = 163.35 mm to 0.95 x 297 = 282.15 mm;
    // 222.75 is inside and 74.25 outside.
    EXPECT_FALSE (first.getDesign().boundary.contains (297.0f * 0.25f, 105.0f));
    // Canvas 0.55 is a tenth of the way across this sheet and 0.95 is nine tenths, so the card
    // runs from 29.7 to 267.3 mm here; 148.5 is inside and 10 outside.
    EXPECT_TRUE (second.getDesign().boundary.contains (297.0f * 0.5f, 105.0f));
    EXPECT_FALSE (second.getDesign().boundary.contains (10.0f, 105.0f));
    EXPECT_FALSE (first.getSheetResult().material.contains (297.0f * 0.25f, 105.0f));

    // Without cut-outs the whole background frames every sheet again.
    app->applyCutoutEdit (designOf ({}));
    EXPECT_TRUE (background.getCutoutItems().empty());
    // An empty boundary means no frame at all, not a frame that lets nothing through: the material
    // below reaches ground that lay outside the card before.
    EXPECT_TRUE (first.getDesign().boundary.isEmpty());
    EXPECT_TRUE (second.getDesign().boundary.isEmpty());
    EXPECT_TRUE (first.getSheetResult().material.contains (297.0f * 0.1f, 20.0f));
    EXPECT_TRUE (dialogs->warnings.empty());
}

TEST_F (DesignEdit, CutoutsOfAMissingBackgroundAreIgnoredAndFailuresNamed)
{
    auto& sheet = addSheet (2);
    sheet.setLayerName ("Leaves");
    // Only the Background is deleted, so the reference to the sheet stays good for the rest of the
    // test.
    auto* background = app->getLayerManager().getLayers()[1];
    app->getLayerManager().deleteLayer (background);
    const auto position = undoPosition();
    const auto frame = sheet.getDesign().boundary;

    app->applyCutoutEdit (designOf ({ cardPiece (0.5f, 0.5f, 0.5f, 0.5f) }));
    // An edit with no Background to take it must not leave an undo step that does nothing.
    EXPECT_EQ (undoPosition(), position);
    EXPECT_EQ (sheet.getDesign().boundary, frame);

    // With a background, a sheet that cannot be built keeps its outline and is named.
    app->addDefaultLayer();
    breakGeometry (sheet);
    // Taken after the geometry is broken, so that a difference below can only come from the cutout
    // edit.
    const auto material = sheet.getSheetResult().material;
    app->applyCutoutEdit (designOf ({ cardPiece (0.5f, 0.5f, 0.5f, 0.5f) }));

    EXPECT_EQ (sheet.getSheetResult().material, material);
    // Boundary and material stay together: a new boundary on the old material would describe a
    // sheet that was never built.
    EXPECT_EQ (sheet.getDesign().boundary, frame);
    expectOnlyWarning ("Sheets", "These sheets kept their previous outline because they could not be rebuilt:\nLeaves: Unable to combine sheet paths.");
}

TEST_F (DesignEdit, APresetReframesSheetsOnlyForLayerPresets)
{
    auto& background = dynamic_cast<VeltraEffect&> (*app->getLayerManager().getLayers()[1]);
    auto& sheet = addSheet (1);
    background.getCutoutItems().push_back (cardPiece (0.5f, 0.5f, 0.5f, 0.5f));
    background.markOutlineStale();
    const auto position = undoPosition();

    // The hook runs before each sheet is built, so the count shows work that the finished boundary
    // would not reveal.
    int builds = 0;
    app->beforeSheetBuild = [&builds] (const auto&, const auto&) { ++builds; };

    // Neither the extension nor the folder marks this as a layer preset, so the stale outline has
    // to be left alone for now.
    app->setChosenPresetFile (folder.getChildFile ("Project.prep"));
    app->presetApplied();
    EXPECT_EQ (builds, 0);
    EXPECT_TRUE (sheet.getDesign().boundary.isEmpty());

    app->setChosenPresetFile (folder.getChildFile ("Forest.PREL"));
    app->presetApplied();
    // There is one sheet to frame, so one build; the upper-case extension counts as well.
    EXPECT_EQ (builds, 1);
    EXPECT_TRUE (sheet.getDesign().boundary.contains (148.5f, 105.0f));
    EXPECT_FALSE (sheet.getDesign().boundary.contains (20.0f, 20.0f));
    EXPECT_EQ (undoPosition(), position) << "the preset's own snapshot follows";

    // Once framed, the same outline rebuilds nothing.
    app->presetApplied();
    EXPECT_EQ (builds, 1);
    EXPECT_TRUE (dialogs->warnings.empty());
}

//==============================================================================
class CutoutEditorHandOff : public SceneSheetsTest
{
protected:
    void SetUp() override
    {
        // ProjectTest's set-up is called by name, so a set-up belonging to SceneSheetsTest is
        // passed over and the project is made below, in the recording app.
        ProjectTest::SetUp();
        // The old app goes before the new one is made, so the two do not exist side by side on the
        // same folder.
        app.reset();
        auto recording = std::make_unique<RecordingDialogs>();
        // The plain pointers are taken before ownership moves on: the dialogs go into the app and
        // the app into the fixture. They are good only as long as this app lives.
        dialogs = recording.get();
        auto made = std::make_unique<CutoutRecordingApp> (std::move (recording), folder.getChildFile ("Settings.xml"));
        recorder = made.get();
        app = std::move (made);
        newProject();
    }

    // Points to the same object as app, seen as its recording type; app owns it.
    CutoutRecordingApp* recorder = nullptr;
};

TEST_F (CutoutEditorHandOff, TheEditorOpensOnTheBackgroundOverTheOtherLayers)
{
    auto& background = dynamic_cast<VeltraEffect&> (*app->getLayerManager().getLayers()[1]);
    auto hole = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, 297.0, 210.0);
    background.getCutoutItems().push_back (hole);

    // Only the background: no backdrop.
    app->showCutoutEditor();
    ASSERT_EQ (recorder->requests.size(), 1u);
    EXPECT_TRUE (recorder->requests[0].preview.isNull());
    EXPECT_EQ (recorder->requests[0].design.items.size(), 1u);
    EXPECT_DOUBLE_EQ (recorder->requests[0].design.widthMM, 297.0);
    EXPECT_DOUBLE_EQ (recorder->requests[0].design.heightMM, 210.0);
    EXPECT_FALSE (recorder->requests[0].inches);

    // A visible sheet draws into the backdrop at the working image's size; a hidden one does not.
    auto& shown = addSheet (1);
    // The visible sheet covers the left half of the canvas and the hidden one the right half, so a
    // single pixel on each side tells them apart.
    placeAcross (shown, 0.0f, 0.5f);
    auto& hidden = addSheet (1);
    placeAcross (hidden, 0.5f, 1.0f);
    hidden.setVisible (false);
    app->showCutoutEditor();

    ASSERT_EQ (recorder->requests.size(), 2u);
    // Refers into the recorder's vector, so it must not be used once another request has been
    // added.
    const auto& preview = recorder->requests[1].preview;
    ASSERT_FALSE (preview.isNull());
    EXPECT_EQ (preview.getWidth(), app->workingImage()->getWidth());
    EXPECT_EQ (preview.getHeight(), app->workingImage()->getHeight());
    // An eighth of the width is a quarter of the way across the visible sheet; seven eighths is
    // the matching place on the hidden one.
    EXPECT_GT (preview.getPixelAt (preview.getWidth() / 8, preview.getHeight() / 8).getAlpha(), 0);
    EXPECT_EQ (preview.getPixelAt (preview.getWidth() * 7 / 8, preview.getHeight() / 8).getAlpha(), 0);

    // No background, no editor.
    app->getLayerManager().deleteLayer (&background);
    app->showCutoutEditor();
    // The count is still two, so the call returned before it reached openCutoutEditor.
    EXPECT_EQ (recorder->requests.size(), 2u);
}
