/*
 * Checks how the Sheet Editor's canvas sizes and fits the sheet, zooms about a point, keeps item
 * pictures within a byte budget, finds guide lines and paints the cut sheet. Tests that need a
 * live canvas take it from a fixture, set editor or canvas state by hand and then paint or ask for
 * a result, without mouse input. Fitting, guide search and sheet painting are also called directly
 * with plain values. Pictures come into being during a paint, so their flags mean something only
 * after one. The screenshot test waits for real builds and installs its own resource pack, which
 * it takes away at the end.
 */
#include "DesignWorkerTestSupport.h"

#include "editor/DesignEditorTestSupport.h"
#include "foundation/KvResourcePack.h"
#include "foundation/KvResourcePackWriter.h"
#include "widgets/buttons/KvThreeImageButton.h"

using Canvas = VeltraDesignEditor::Canvas;

namespace
{
    /** An editor with three shape items spread over the sheet, painted on demand. */
    struct CanvasFixture : DesignEditorTest::Fixture
    {
        // Spreads the centres along the middle of the sheet as fractions of its size: 0.2, 0.5 and
        // 0.8 across. A fourth item would land at 1.1, off the sheet.
        explicit CanvasFixture (int items = 3)
        {
            auto design = DesignEditorTest::designWithItems (items);

            for (int i = 0; i < items; ++i)
            {
                auto& p = design.items[(size_t) i].placement;
                p.center.x = 0.2f + 0.3f * (float) i;
                p.center.y = 0.5f;
            }

            open (design);
        }

        Canvas& canvas() const      { return *editor->canvas; }
        void paint() const          { WidgetTest::paint (canvas()); }

        // Gives one flag per record, in list order. A dropped picture leaves its record behind
        // with an invalid image, so the positions still match the items.
        std::vector<bool> pictures() const
        {
            std::vector<bool> kept;

            for (const auto& record : canvas().itemPictures)
                kept.push_back (record.picture.isValid());

            return kept;
        }
    };

    size_t pictureBytes (const Canvas::ItemPicture& record)
    {
        return (size_t) record.picture.getWidth() * (size_t) record.picture.getHeight() * 4;
    }
}

TEST (DesignCanvas, TheVirtualImageHas2200PixelsOnTheLongerSideAndTheFitNeverDropsBelowAThousandth)
{
    struct Case
    {
        double w, h;
        float imageW, imageH;
    };

    for (const auto& c : { Case { 297.0, 210.0, 2200.0f, 1555.56f }, Case { 210.0, 297.0, 1555.56f, 2200.0f },
                           Case { 100.0, 100.0, 2200.0f, 2200.0f } })
    {
        const auto size = Canvas::virtualImageSize (c.w, c.h);
        EXPECT_NEAR (size.x, c.imageW, 0.01f);
        EXPECT_NEAR (size.y, c.imageH, 0.01f);
    }

    // A canvas smaller than its 16 pixel margins still shows the sheet at 0.001 px a millimetre.
    const auto tiny = Canvas::sheetRectFor (10.0f, 10.0f, 297.0, 210.0, 1.0, {});
    // 10 px less two margins of 16 would give a negative scale, so the floor applies: 297 * 0.001
    // = 0.297. The sheet is still centred.
    EXPECT_NEAR (tiny.getWidth(), 0.297f, 1e-5f);
    EXPECT_NEAR (tiny.getHeight(), 0.210f, 1e-5f);
    EXPECT_NEAR (tiny.getCentreX(), 5.0f, 1e-4f);

    const auto fitted = Canvas::sheetRectFor (1000.0f, 600.0f, 297.0, 210.0, 1.0, {});
    // The height decides here: 600 - 2 * 16 = 568 px for 210 mm, at which the width of about 803
    // px fits in easily.
    EXPECT_NEAR (fitted.getHeight(), 568.0f, 0.01f);
    EXPECT_NEAR (fitted.getY(), 16.0f, 0.01f);

    CanvasFixture f;
    EXPECT_EQ (f.canvas().getDocumentSize().x, f.canvas().imageSize().x);
    EXPECT_NEAR (f.canvas().getDocumentSize().y, 1555.56f, 0.01f);
}

TEST (DesignCanvas, ZoomingAboutAPointKeepsTheSheetPointUnderItAndClamps)
{
    struct Case
    {
        double asked, kept;
    };

    // Zoom stays between 0.25 and 8. The cases share one canvas, so each starts from the zoom and
    // pan the last one left.
    const Case cases[] = { { 0.25, 0.25 }, { 8.0, 8.0 }, { 0.2, 0.25 }, { 9.0, 8.0 }, { 2.5, 2.5 } };
    CanvasFixture f;
    ASSERT_FALSE (f.canvas().getLocalBounds().isEmpty());
    // Off the centre, so keeping the sheet point in place takes a pan and not just a new scale.
    const juce::Point<float> pointer (f.canvas().getWidth() * 0.3f, f.canvas().getHeight() * 0.6f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.asked);
        const auto before = f.canvas().viewToSheet (pointer);
        f.canvas().setZoomAbout (c.asked, pointer);
        EXPECT_EQ (f.canvas().zoom, c.kept);
        const auto after = f.canvas().viewToSheet (pointer);
        EXPECT_NEAR (after.x, before.x, 1e-4f);
        EXPECT_NEAR (after.y, before.y, 1e-4f);
    }
}

TEST (DesignCanvas, ItemPicturesStayWithinTheirBudgetAndADroppedOneIsDrawnAgain)
{
    CanvasFixture f;
    f.paint();
    ASSERT_EQ (f.pictures(), (std::vector<bool> { true, true, true }));
    const auto rendered = f.canvas().itemPictureRenders;
    EXPECT_EQ (rendered, 3);

    // Unchanged items are drawn from their pictures.
    f.paint();
    EXPECT_EQ (f.canvas().itemPictureRenders, rendered);

    // Room for little more than one picture: each new one drops the others' in list order.
    f.canvas().pictureBudget = pictureBytes (f.canvas().itemPictures[2]) * 3 / 2;
    f.canvas().clearCachedPictures();
    f.paint();
    EXPECT_EQ (f.pictures(), (std::vector<bool> { false, false, true }));

    size_t total = 0;
    for (const auto& record : f.canvas().itemPictures)
        total += record.picture.isValid() ? pictureBytes (record) : 0;
    EXPECT_LE (total, f.canvas().pictureBudget);

    const auto before = f.canvas().itemPictureRenders;
    f.paint();
    // Items 0 and 1 have no picture and must be drawn again. Making room for them can drop item
    // 2's as well, so the count is a minimum.
    EXPECT_GE (f.canvas().itemPictureRenders, before + 2);
    EXPECT_EQ (f.pictures(), (std::vector<bool> { false, false, true }));
}

TEST (DesignCanvas, WithApplyEnabledOnlySelectedOpeningAndEngravedItemsAreOutlined)
{
    struct Case
    {
        const char* what;
        bool subtract, engrave, selected;
        bool outlinedWithApply;
    };

    const Case cases[] = {
        { "plain", false, false, false, false },
        { "plain selected", false, false, true, true },
        { "opening", true, false, false, true },
        { "engraved", false, true, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CanvasFixture f (1);
        auto& item = f.editor->design.items[0];
        item.subtract = c.subtract;
        item.engraveLayer = c.engrave;

        if (c.selected)
            f.editor->selectItem (0);

        f.editor->applyButton->setEnabled (false);
        f.paint();
        EXPECT_EQ (f.pictures(), (std::vector<bool> { true }));

        // Without this the picture from the first paint could still be there and hide that a plain
        // item no longer gets one.
        f.canvas().clearCachedPictures();
        f.editor->applyButton->setEnabled (true);
        f.paint();
        EXPECT_EQ (f.pictures(), (std::vector<bool> { c.outlinedWithApply }));
    }
}

TEST (DesignCanvas, GuidesPickTheNearestTargetWithinTheTolerance)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<float> box;
        std::vector<juce::Rectangle<float>> targets;
        std::optional<float> x, y;
    };

    const juce::Rectangle<float> sheet (0.0f, 0.0f, 297.0f, 210.0f);
    // The first box is 0.5 from the sheet's left edge at 0. In the centre case the box's middle is
    // at 148 and 105.5, half a millimetre off 148.5 and 105. In the last case the left edge at 1
    // is equally far from 0 and from 2, and the later target wins.
    const Case cases[] = {
        { "left edge", { 0.5f, 50.0f, 20.0f, 20.0f }, { sheet }, 0.0f, {} },
        { "at the tolerance", { 1.0f, 50.0f, 20.0f, 20.0f }, { sheet }, 0.0f, {} },
        { "just past it", { 1.01f, 50.0f, 20.0f, 20.0f }, { sheet }, {}, {} },
        { "centres", { 138.0f, 95.5f, 20.0f, 20.0f }, { sheet }, 148.5f, 105.0f },
        { "a later equal distance wins", { 1.0f, 50.0f, 20.0f, 20.0f }, { sheet, { 2.0f, 150.0f, 5.0f, 5.0f } }, 2.0f, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto guides = Canvas::findGuides (c.box, c.targets, 1.0f);
        EXPECT_EQ (guides.x, c.x);
        EXPECT_EQ (guides.y, c.y);
    }
}

TEST (DesignCanvas, GuidesAppearOnlyOnceTheSelectionMovedAndWithinFourViewPixels)
{
    CanvasFixture f (1);
    auto& canvas = f.canvas();
    f.editor->selectItem (0);
    auto& item = f.editor->design.items[0];
    const auto pxPerMM = canvas.sheetRect().getWidth() / (float) f.editor->design.widthMM;

    // A box 30 px right of the sheet's left edge, away from every other line.
    const auto start = juce::Point<float> ((float) item.placement.center.x * 297.0f, (float) item.placement.center.y * 210.0f);
    // Fills in by hand the state of a move under way. movingBox stays where the selection began;
    // the distance moved is the item's centre in millimetres less movingItemStart, so changing the
    // placement is enough to move the box.
    canvas.movingItemId = item.id;
    canvas.movingItemStart = start;
    canvas.movingBox = { 30.0f / pxPerMM, 33.0f, 10.0f, 10.0f };
    canvas.guideTargets = { { 0.0f, 0.0f, 297.0f, 210.0f } };
    EXPECT_FALSE (canvas.currentGuides().x.has_value());

    struct Case
    {
        float movedPx;
        bool guide;
    };

    // The tolerance is in view pixels: moving 27 px left leaves 3 to the edge at 0 and gives a
    // guide, while 25 leaves 5 and gives none.
    for (const auto& c : { Case { -27.0f, true }, Case { -25.0f, false }, Case { -29.0f, true }, Case { 0.5f, false } })
    {
        SCOPED_TRACE (c.movedPx);
        item.placement.center.x = (start.x + c.movedPx / pxPerMM) / 297.0f;
        EXPECT_EQ (canvas.currentGuides().x.has_value(), c.guide);
    }

    // Another selected item than the one that began the move shows nothing.
    canvas.movingItemId = "someone else";
    // 2 px from the edge would give a guide, so its absence comes from the foreign id alone.
    item.placement.center.x = (start.x - 28.0f / pxPerMM) / 297.0f;
    EXPECT_FALSE (canvas.currentGuides().x.has_value());
}

TEST (DesignCanvas, PaintSheetPictureFillsTheCutSheetWithTheSurfaceOrTheColourAndNothingWithoutABase)
{
    VeltraDesignEditor::Worker::PictureContext context;
    auto sheet = DesignWorkerTest::sheetOf (1);
    EXPECT_TRUE (Canvas::paintSheetPicture (context, sheet, juce::Colours::red).isNull());

    context.base = juce::Image (juce::Image::ARGB, 120, 60, true);
    context.base.clear (context.base.getBounds(), juce::Colour (0xffdddddd));
    // The identity transform makes sheet units equal to pixels. x = 10 is then on the sheet and x
    // = 110 beyond it, where the base's grey has to stay.
    context.sheetTransform = { 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f };
    context.scales = { 1.0f, 1.0f, 100.0f, 50.0f };
    // A loose piece from 80 to 100 across and 0 to 20 down, so the point 90, 10 lies in it and
    // must not take the colour.
    sheet.loosePieces.addRectangle (80.0f, 0.0f, 20.0f, 20.0f);

    const auto plain = Canvas::paintSheetPicture (context, sheet, juce::Colours::red);
    EXPECT_EQ (plain.getPixelAt (10, 40), juce::Colours::red);
    EXPECT_EQ (plain.getPixelAt (110, 40), juce::Colour (0xffdddddd));
    EXPECT_NE (plain.getPixelAt (90, 10), juce::Colours::red);
    // A juce::Image shares its pixels when copied, so painting needs a real duplicate or the base
    // would be spoiled for the next picture.
    EXPECT_EQ (context.base.getPixelAt (10, 40), juce::Colour (0xffdddddd));

    // The surface takes precedence over the colour and covers the sheet beyond its own 10 by 5
    // pixels.
    context.surface = juce::Image (juce::Image::ARGB, 10, 5, true);
    context.surface.clear (context.surface.getBounds(), juce::Colours::blue);
    const auto textured = Canvas::paintSheetPicture (context, sheet, juce::Colours::red);
    EXPECT_EQ (textured.getPixelAt (10, 40), juce::Colours::blue);
}

TEST (DesignCanvas, ScreenshotsOfABuiltSheetOnItsWoodAndOfPausedBridges)
{
    // A wood of warm stripes in a pack of its own.
    juce::Image wood (juce::Image::RGB, 256, 256, false);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
        {
            const auto grain = 0.5f + 0.5f * std::sin ((float) x * 0.21f + 3.0f * std::sin ((float) y * 0.03f));
            wood.setPixelAt (x, y, juce::Colour (0xffc89a62).interpolatedWith (juce::Colour (0xff8a5a2c), grain * 0.6f));
        }

    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (wood, png);
    KvResourcePackWriter writer;
    writer.addItem ("WoodTextures", "Test Oak.png", png.getMemoryBlock());
    juce::MemoryOutputStream out;
    ASSERT_TRUE (writer.writeTo (out));
    // The streams read these bytes without copying them, so the block is shared with the source's
    // lambda and lives at least as long as that does.
    auto bytes = std::make_shared<juce::MemoryBlock> (out.getMemoryBlock());
    setResourcePackStreamSource ([bytes] { return std::make_unique<juce::MemoryInputStream> (*bytes, false); });
    loadResourcePackIndex();

    CanvasFixture f (3);
    f.editor->setVisible (true);
    f.editor->resourceRequest = { "WoodTextures", "Test Oak", {} };
    f.editor->requestSheetUpdate (false, false);

    // An update may be waiting or already being built, so both flags have to be down.
    const auto idle = [&] { return ! f.editor->updatePending && ! f.editor->worker->busy.load(); };
    auto* status = f.find<juce::Label> ("designStatus");
    ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return idle() && status->getText().startsWith ("Connected sheet  |  "); }, 60000))
        << status->getText();
    EXPECT_TRUE (f.editor->design.useWood);
    EXPECT_TRUE (f.editor->applyButton->isEnabled());
    WidgetTest::keepShot (WidgetTest::paint (*f.editor), "i58-editor-sheet");

    f.editor->design.items[1].placement.center.y = 0.3f;
    f.editor->requestSheetUpdate (false, true);
    ASSERT_TRUE (DesignEditorTest::runUntil ([&] { return idle() && status->getText().startsWith ("Bridges are paused"); }, 60000))
        << status->getText();
    EXPECT_TRUE (f.editor->generateBridgesButton->isVisible());
    WidgetTest::keepShot (WidgetTest::paint (*f.editor), "i58-editor-paused");

    // Takes the test's source away and reads the index again, so later tests do not see this pack.
    setResourcePackStreamSource (nullptr);
    loadResourcePackIndex();
}

TEST (DesignCanvas, ZoomStepsFollowTheLevelsAboutTheCentreAndFitClearsThePan)
{
    CanvasFixture f;
    auto& canvas = f.canvas();
    const auto centre = canvas.getLocalBounds().toFloat().getCentre();
    const auto middle = canvas.viewToSheet (centre);
    std::vector<double> seen;

    // One step more than the six levels from 1.5 to 8, so the last shows that 8 stays the top.
    for (int i = 0; i < 7; ++i)
    {
        f.editor->zoomBy (1);
        seen.push_back (canvas.zoom);
    }

    EXPECT_EQ (seen, (std::vector<double> { 1.5, 2.0, 3.0, 4.0, 6.0, 8.0, 8.0 }));
    EXPECT_NEAR (canvas.viewToSheet (centre).x, middle.x, 1e-4f);

    canvas.zoom = 0.9;
    // 0.9 is between two levels, so the step has to find the next lower one, 2/3, from the zoom
    // itself rather than from a remembered level.
    f.editor->zoomBy (-1);
    EXPECT_NEAR (canvas.zoom, 2.0 / 3.0, 1e-9);

    canvas.pan = { 40.0f, -12.0f };
    f.editor->zoomBy (0);
    EXPECT_EQ (canvas.zoom, 1.0);
    EXPECT_TRUE (canvas.pan.isOrigin());
}
