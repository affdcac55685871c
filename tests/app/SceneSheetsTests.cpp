/*
 * Checks the commands that act on the bridges of a whole scene: which mode and width the sheets
 * share, which sheets a new mode or width rebuilds, and what is reported when a build fails. Tests
 * add sheets, write supports straight into their designs, then call generateBridges or
 * resizeBridges. A hook called before each sheet build records the layer, its guides and its
 * bridge width. Builds run from the top of the stack down, because the bridges of upper sheets
 * become guides for the lower ones.
 */
#include "app/SceneSheetsTestSupport.h"
#include "support/VeltraTestSupport.h"

#include "design/VeltraDesignItemGeometry.h"
#include "geometry/VeltraDesignSheet.h"
#include "geometry/VeltraSupportModes.h"
#include "layers/LayerManager.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/panels/KvActivityContainer.h"

#include <atomic>
#include <thread>

namespace
{
    // An aggregate with defaults, so a case can write { true, 21 } and leave the bridges at none.
    struct Supports
    {
        bool automatic = true;
        int pattern = 0;
        int bridges = 0;
    };

    // Changes only the stored settings and builds nothing, so the layer's sheet result stays that
    // of its last build. Bridges set earlier are dropped.
    void setSupports (VeltraEffect& layer, const Supports& s)
    {
        auto& sheet = layer.getDesign().textSheet;
        sheet.autoSupports = s.automatic;
        sheet.supportPattern = s.pattern;
        sheet.bridges.clear();

        // Bridge i is a level line from x 0.1 to 0.2 at y 0.1 + 0.1 * i, so the third one lies at
        // 0.3.
        for (int i = 0; i < s.bridges; ++i)
            sheet.bridges.push_back ({ 0.1f, 0.1f + 0.1f * (float) i, 0.2f, 0.1f + 0.1f * (float) i, false, 1.0f });
    }

    /** What the rebuild job saw: each layer built, in order, with its guides. */
    struct BuildRecord
    {
        // The three lists grow together: the same index in each belongs to the same build. The
        // pointers are only compared and own nothing.
        std::vector<const VeltraEffect*> layers;
        std::vector<std::vector<VeltraSheetBridge>> guides;
        std::vector<double> bridgeWidths;
    };

    // The hook keeps a reference, so the record must outlive the builds that follow. It is called
    // off the message thread while a command runs; tests read the record after the command has
    // returned.
    void recordBuilds (VeltraStudioAppComponent& app, BuildRecord& record)
    {
        app.beforeSheetBuild = [&record] (const VeltraStudioAppComponent::SheetRebuild& entry,
                                          const std::vector<VeltraSheetBridge>& guides)
        {
            record.layers.push_back (entry.layer);
            record.guides.push_back (guides);
            record.bridgeWidths.push_back (entry.design.textSheet.bridgeMM);
        };
    }
}

//==============================================================================
TEST_F (SceneSheetsTest, SceneBridgeModeSaysWhatAllSheetsShare)
{
    struct Case { std::vector<Supports> sheets; int mode; };

    // The expected modes are 0 for no sheets, 1 for automatic supports of one pattern, 2 for
    // manual bridges on every sheet, 3 for no supports at all and 4 for a mix. The pattern does
    // not count on manual sheets: patterns 0 and 7 with bridges still give 2.
    const Case cases[] = {
        { {}, 0 },
        { { { true, 21 }, { true, 22 } }, 4 },
        { { { true, 0 }, { true, 0 } }, 1 },
        { { { true, 5 }, { true, 5 }, { true, 5 } }, 1 },
        { { { true, 0 }, { true, 5 } }, 4 },
        { { { false, 0, 0 }, { false, 0, 2 } }, 4 },
        { { { false, 0, 1 }, { false, 7, 3 } }, 2 },
        { { { false, 0, 0 }, { false, 21, 0 } }, 3 },
        { { { false, 0, 0 } }, 3 },
        { { { true, 0 }, { false, 0, 1 } }, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        newProject();

        for (const auto& s : c.sheets)
            setSupports (addSheet (2), s);

        // The pointer starts at a marker instead of null, so the check below proves that modes 0
        // and 4 write null rather than leave the argument alone.
        const VeltraTextSheet marker;
        const VeltraTextSheet* first = &marker;
        EXPECT_EQ (app->sceneBridgeMode (&first), c.mode);
        EXPECT_EQ (app->sceneBridgeMode(), c.mode);

        // With a shared mode the pointer leads to the bottom sheet's settings.
        if (c.mode == 0 || c.mode == 4)
            EXPECT_EQ (first, nullptr);
        else
            EXPECT_EQ (first, &sheets().front()->getDesign().textSheet);
    }
}

TEST_F (SceneSheetsTest, SceneBridgeWidthIsTheCommonCanvasWidth)
{
    // Widths of sheets at scale 1, and one of a sheet drawn at half its size.
    struct Case { std::vector<double> sheetWidths; double halfScaleSheet; double expected; };

    // The first sheet's width is the answer if the others lie within 0.005 of it: 1.005 still
    // matches 1.0, while 1.006 and 0.994 do not. Zero stands for no common width. The last case
    // compares 3.0 * 0.5 = 1.5 with 1.0 and so gives zero.
    const Case cases[] = {
        { {}, 0.0, 0.0 },
        { { 1.0, 1.004 }, 0.0, 1.0 },
        { { 1.0, 1.005 }, 0.0, 1.0 },
        { { 1.0, 1.006 }, 0.0, 0.0 },
        { { 1.0, 0.994 }, 0.0, 0.0 },
        { { 2.5 }, 0.0, 2.5 },
        { { 1.0 }, 2.0, 1.0 },       // 2 mm on a sheet drawn at half size is 1 mm on the canvas
        { { 1.0 }, 3.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        newProject();

        for (auto width : c.sheetWidths)
            addSheet (1).getDesign().textSheet.bridgeMM = width;

        // Zero means that the case has no half-size sheet.
        if (c.halfScaleSheet > 0.0)
        {
            auto& half = addSheet (1);
            // From 0.25 to 0.75 is half the canvas width. The height stays whole, yet the design
            // scale is 0.5.
            placeAcross (half, 0.25f, 0.75f);
            half.getDesign().textSheet.bridgeMM = c.halfScaleSheet;
            ASSERT_NEAR (half.designScale(), 0.5, 1e-6);
        }

        EXPECT_NEAR (app->sceneBridgeWidth(), c.expected, 1e-12);
    }
}

TEST_F (SceneSheetsTest, CommandsWithoutDesignLayersOrDocumentDoNothing)
{
    BuildRecord record;
    recordBuilds (*app, record);
    // Compared at the end with the position after adding a sheet, which shows that the test's own
    // set-up takes no undo step.
    const auto position = undoPosition();

    EXPECT_FALSE (app->generateBridges (VeltraSheetGeometry::supportModeNone));
    EXPECT_FALSE (app->resizeBridges (1.0));
    EXPECT_EQ (app->sceneBridgeWidth(), 0.0);

    addSheet (1);
    const auto withLayer = undoPosition();

    // NaN needs its own case because every ordered comparison with it is false, so a plain check
    // for width <= 0 would let it pass.
    for (auto width : { 0.0, -1.0, std::nan ("") })
        EXPECT_FALSE (app->resizeBridges (width)) << width;

    // The same calls are repeated without a document, and the one record covers all of them.
    app->closeProject();
    EXPECT_FALSE (app->generateBridges (VeltraSheetGeometry::supportModeNone));
    EXPECT_FALSE (app->resizeBridges (1.0));

    EXPECT_TRUE (record.layers.empty());
    EXPECT_TRUE (dialogs->warnings.empty());
    EXPECT_EQ (withLayer, position);
}

TEST_F (SceneSheetsTest, AModeEverySheetHasStartsNoJobAndLogsOnlyTheSummary)
{
    // New sheets already have the shortest supports, so asking for that mode finds nothing to
    // change.
    addSheet (2);
    addSheet (1);
    BuildRecord record;
    recordBuilds (*app, record);
    const auto position = undoPosition();

    ScopedVariable timing ("VELTRA_BRIDGE_TIMING", std::string ("1"));
    LogCapture log;

    EXPECT_FALSE (app->generateBridges (VeltraSheetGeometry::supportModeShortest));
    EXPECT_FALSE (app->generateBridges (7));   // not a mode the command acts on

    EXPECT_TRUE (record.layers.empty());
    EXPECT_TRUE (dialogs->warnings.empty());
    EXPECT_EQ (undoPosition(), position);
    // The summary is written even when no sheet is rebuilt, and names the mode by its number, also
    // for one the command does not act on.
    EXPECT_EQ (log.lines, juce::StringArray ({ "Bridges 1: 0 rebuilt, changed 0", "Bridges 7: 0 rebuilt, changed 0" }));
}

TEST_F (SceneSheetsTest, GenerateBridgesAppliesTheModeToEverySheetThatDiffers)
{
    auto& keep = addSheet (2);
    auto& change = addSheet (3);
    keep.setLayerName ("Keep");
    change.setLayerName ("Change");
    // This sheet is already in the state the command asks for, so it must be skipped.
    setSupports (keep, { false, 0, 0 });
    // Read after the settings were changed but with no build since, so finding the same material
    // later shows that the sheet was left alone.
    const auto keptResult = keep.getSheetResult().material;

    BuildRecord record;
    recordBuilds (*app, record);
    const auto position = undoPosition();
    ScopedVariable timing ("VELTRA_BRIDGE_TIMING", std::string ("yes"));
    LogCapture log;

    EXPECT_TRUE (app->generateBridges (VeltraSheetGeometry::supportModeNone));

    ASSERT_EQ (record.layers.size(), 1u) << "only the sheet the mode changes";
    EXPECT_EQ (record.layers.front(), &change);
    EXPECT_FALSE (change.getDesign().textSheet.autoSupports);
    EXPECT_EQ (app->sceneBridgeMode(), 3);
    EXPECT_EQ (keep.getSheetResult().material, keptResult);
    EXPECT_EQ (change.getSubLayers().size(), 3u) << "the items stay";
    EXPECT_EQ (undoPosition(), position + 1);
    EXPECT_TRUE (dialogs->warnings.empty());

    const auto& result = change.getSheetResult();
    // One line for each rebuilt sheet comes first, then the summary. The skipped sheet has no
    // line.
    ASSERT_EQ (log.lines.size(), 2);
    EXPECT_EQ (log.lines[0], "Bridges 100 Change: components " + juce::String (result.components)
                             + " supports " + juce::String (result.supports) + " resolved 1");
    EXPECT_GE (result.components, 1);
    EXPECT_EQ (log.lines[1], "Bridges 100: 1 rebuilt, changed 1");
}

TEST_F (SceneSheetsTest, TimingNamesTheErrorOfASheetThatFailed)
{
    auto& broken = addSheet (2);
    broken.setLayerName ("Broken");
    breakGeometry (broken);
    ScopedVariable timing ("VELTRA_BRIDGE_TIMING", std::string ("1"));
    LogCapture log;

    EXPECT_FALSE (app->generateBridges (VeltraSheetGeometry::supportModeSmart));

    // A failed sheet counts as rebuilt but not as changed, hence 1 and 0, and the command returns
    // false. Its line shows zero components and supports, followed by the error.
    EXPECT_EQ (log.lines, juce::StringArray ({ "Bridges 24 Broken: components 0 supports 0 resolved 0 error Unable to combine sheet paths.",
                                               "Bridges 24: 1 rebuilt, changed 0" }));
    EXPECT_TRUE (broken.getDesign().textSheet.supportPattern != 22) << "the sheet kept its supports";
}

TEST_F (SceneSheetsTest, WithoutTimingNothingIsLogged)
{
    addSheet (1);
    ScopedVariable timing ("VELTRA_BRIDGE_TIMING", std::string());
    LogCapture log;

    // The sheet does change here, so there would have been something to log.
    EXPECT_TRUE (app->generateBridges (VeltraSheetGeometry::supportModeNone));
    EXPECT_TRUE (log.lines.isEmpty());
}

TEST_F (SceneSheetsTest, EachSheetIsBuiltWithTheBridgesOfTheSheetsAboveInItsOwnFractions)
{
    // Bottom on the right half of the canvas, middle over all of it, top on the left half.
    auto& bottom = addSheet (1);
    auto& middle = addSheet (1);
    auto& top = addSheet (1);
    // The expected guides depend on the stacking order, so it is confirmed before the sheets are
    // placed.
    ASSERT_EQ (sheets(), (std::vector<VeltraEffect*> { &bottom, &middle, &top }));

    placeAcross (bottom, 0.5f, 1.0f);
    placeAcross (middle, 0.0f, 1.0f);
    placeAcross (top, 0.0f, 0.5f);

    // The top sheet also has a ring, whose loose centre the shortest joins hold.
    auto ring = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, 297.0, 210.0);
    // The shape is set directly on the item, so its outline has to be rebuilt before use.
    ring.shape = 4;
    VeltraDesignItemGeometry::rebuildShapeOutline (ring);
    ring.subtract = true;
    ring.placement.center = KvPoint::at (0.3f, 0.3f);
    ring.placement.scale = KvPoint::at (0.2f, 0.3f);
    ring.placement.recomputeCorners();
    auto topDesign = top.designFromLayer();
    topDesign.items.push_back (ring);
    // Applying the built design makes the ring part of the layer, so the rebuild by the command
    // includes it.
    ASSERT_TRUE (top.applyDesign (topDesign, VeltraSheetGeometry::buildDesignSheet (topDesign, {}, true), true));

    const VeltraSheetBridge topBridge { 0.5f, 0.5f, 0.6f, 0.5f, false, 1.0f };
    const VeltraSheetBridge middleBridge { 0.7f, 0.2f, 0.8f, 0.2f, false, 1.0f };

    // Manual supports without bridges differ from the shortest mode, so the command has to rebuild
    // all three sheets. The two manual bridges are added afterwards, because setSupports clears
    // the list.
    for (auto* layer : sheets())
        setSupports (*layer, { false, 0, 0 });

    top.getDesign().textSheet.bridges = { topBridge };
    middle.getDesign().textSheet.bridges = { middleBridge };

    BuildRecord record;
    recordBuilds (*app, record);
    EXPECT_TRUE (app->generateBridges (VeltraSheetGeometry::supportModeShortest));

    // The top sheet is built first: its newly solved bridges must be known before the sheets below
    // receive their guides.
    ASSERT_EQ (record.layers, (std::vector<const VeltraEffect*> { &top, &middle, &bottom }));

    const auto& solved = top.getSheetResult().solvedBridges;
    ASSERT_FALSE (solved.empty()) << "the ring's centre needs a join";

    // x on the top sheet is half that on the canvas, and on the bottom sheet x - 1.
    auto expectGuides = [] (const std::vector<VeltraSheetBridge>& guides, const std::vector<VeltraSheetBridge>& bridges,
                            float scaleX, float offsetX)
    {
        // Stops the comparison when the counts differ, before the loop could index past the end of
        // the bridges.
        ASSERT_EQ (guides.size(), bridges.size());

        for (size_t i = 0; i < guides.size(); ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_NEAR (guides[i].x1, bridges[i].x1 * scaleX + offsetX, 1e-4);
            EXPECT_NEAR (guides[i].y1, bridges[i].y1, 1e-4);
            EXPECT_NEAR (guides[i].x2, bridges[i].x2 * scaleX + offsetX, 1e-4);
            EXPECT_NEAR (guides[i].y2, bridges[i].y2, 1e-4);
            // Solved bridges also arrive as manual ones of width 1, whatever they were on their
            // own sheet.
            EXPECT_FALSE (guides[i].automatic);
            EXPECT_EQ (guides[i].width, 1.0f);
        }
    };

    // Nothing lies above the top sheet, so it gets no guides.
    EXPECT_TRUE (record.guides[0].empty());

    // Guides list a sheet's solved bridges first and its manual ones after them.
    auto fromTop = solved;
    fromTop.push_back (topBridge);
    // The middle sheet covers the canvas, so its fractions are those of the canvas. The top bridge
    // from x 0.5 to 0.6 arrives there as 0.25 to 0.3.
    expectGuides (record.guides[1], fromTop, 0.5f, 0.0f);

    std::vector<VeltraSheetBridge> onBottom;

    for (const auto& b : fromTop)
        onBottom.push_back ({ b.x1 * 0.5f, b.y1, b.x2 * 0.5f, b.y2, false, 1.0f });

    for (const auto& b : middle.getSheetResult().solvedBridges)
        onBottom.push_back (b);

    onBottom.push_back (middleBridge);
    // The bottom sheet starts at 0.5 and is half as wide as the canvas, so x becomes (x - 0.5) /
    // 0.5 = 2x - 1. The middle bridge from 0.7 to 0.8 lands at 0.4 to 0.6. The top one lands at
    // -0.5 to -0.4, outside the sheet, and is still passed on.
    expectGuides (record.guides[2], onBottom, 2.0f, -1.0f);
}

TEST_F (SceneSheetsTest, ResizeBridgesDividesTheCanvasWidthBySheetScale)
{
    auto& full = addSheet (1);
    auto& half = addSheet (1);
    auto& flat = addSheet (1);
    placeAcross (half, 0.0f, 0.5f);
    // Equal left and right edges give the sheet no width and a scale of zero, the case in which a
    // plain division would fail.
    placeAcross (flat, 0.3f, 0.3f);
    ASSERT_EQ (flat.designScale(), 0.0);
    full.getDesign().textSheet.bridgeMM = 1.0;

    BuildRecord record;
    recordBuilds (*app, record);
    const auto position = undoPosition();

    EXPECT_TRUE (app->resizeBridges (1.0));

    // The sheet already at 1 mm is skipped; the flat one divides by a millionth.
    ASSERT_EQ (record.layers, (std::vector<const VeltraEffect*> { &flat, &half }));
    // The flat sheet gets 1.0 / 0.000001 = 1000000, and the half-size one 1.0 / 0.5 = 2. Both
    // widths are in the sheet's own millimetres.
    EXPECT_NEAR (record.bridgeWidths[0], 1.0e6, 1e-3);
    EXPECT_NEAR (record.bridgeWidths[1], 2.0, 1e-9);
    EXPECT_NEAR (half.getDesign().textSheet.bridgeMM, 2.0, 1e-9);
    // Two sheets were rebuilt, but the command takes a single undo step.
    EXPECT_EQ (undoPosition(), position + 1);

    // Asking again for what every sheet has rebuilds nothing.
    record = {};
    recordBuilds (*app, record);
    // Gives the flat sheet exactly the width the command works out for it, so that no sheet
    // differs any more.
    flat.getDesign().textSheet.bridgeMM = 1.0e6;
    EXPECT_FALSE (app->resizeBridges (1.0));
    EXPECT_TRUE (record.layers.empty());
    EXPECT_EQ (undoPosition(), position + 1);
}

TEST_F (SceneSheetsTest, SheetsThatCannotBeRebuiltKeepTheirSheetAndAreNamed)
{
    struct Case
    {
        const char* name;
        std::function<bool (VeltraStudioAppComponent&)> command;
        const char* title;
        const char* intro;
    };

    const Case cases[] = {
        { "generate", [] (VeltraStudioAppComponent& a) { return a.generateBridges (VeltraSheetGeometry::supportModeNone); },
          "Bridges", "These sheets kept their previous supports because they could not be rebuilt:\n" },
        { "resize", [] (VeltraStudioAppComponent& a) { return a.resizeBridges (3.0); },
          "Bridge width", "These sheets kept their bridges because they could not be rebuilt:\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        newProject();
        // The recorder keeps its warnings from one case to the next, while the check below expects
        // exactly one.
        dialogs->warnings.clear();

        auto& good = addSheet (2);
        auto& broken = addSheet (2);
        good.setLayerName ("Good");
        broken.setLayerName ("Broken Sky");
        // Only the item's placement is damaged. The sheet built earlier stays in place and serves
        // as the result to be kept.
        breakGeometry (broken);
        // A copy, not a reference, so the command cannot alter the values compared afterwards.
        const auto before = broken.getDesign();
        const auto beforeMaterial = broken.getSheetResult().material;

        // A failed sheet does not stop the others, and one changed sheet is enough for the command
        // to return true.
        EXPECT_TRUE (c.command (*app)) << "the good sheet still changes";

        expectOnlyWarning (c.title, juce::String (c.intro) + "Broken Sky: Unable to combine sheet paths.");
        EXPECT_EQ (broken.getDesign().textSheet.autoSupports, before.textSheet.autoSupports);
        EXPECT_EQ (broken.getDesign().textSheet.bridgeMM, before.textSheet.bridgeMM);
        EXPECT_EQ (broken.getSheetResult().material, beforeMaterial);
        // Each command changes one of the two settings: the first turns automatic supports off,
        // the second sets the width to 3. Either difference proves that the good sheet was
        // updated.
        EXPECT_TRUE (good.getDesign().textSheet.autoSupports != before.textSheet.autoSupports || good.getDesign().textSheet.bridgeMM != before.textSheet.bridgeMM);
    }
}

TEST_F (SceneSheetsTest, AFailedPendingRebuildBeforeResizingIsNamedAndNotResized)
{
    auto& pending = addSheet (2);
    pending.setLayerName ("Pending");
    auto design = pending.designFromLayer();
    design.items.front().placement.scale = KvPoint::at (1.0e28f, 1.0e28f);
    design.items.front().placement.recomputeCorners();
    // Storing a design without a built sheet leaves the layer waiting for a build, unlike
    // applyDesign, which is given both.
    pending.setDesign (design);
    ASSERT_TRUE (pending.needsBuildOnLoad());
    const auto material = pending.getSheetResult().material;

    BuildRecord record;
    recordBuilds (*app, record);
    // The waiting build is done before any resizing. When it fails, the sheet is left out of the
    // resize and named in the warning.
    EXPECT_FALSE (app->resizeBridges (2.0));

    // The hook is not called for the waiting build, so an empty record shows that the resize never
    // reached this sheet.
    EXPECT_TRUE (record.layers.empty());
    EXPECT_EQ (pending.getSheetResult().material, material);
    expectOnlyWarning ("Bridge width", "These sheets kept their bridges because they could not be rebuilt:\nPending: Unable to combine sheet paths.");
}

TEST_F (SceneSheetsTest, ALongRebuildShowsItsSpinnerTitle)
{
    struct Case { const char* title; std::function<bool (VeltraStudioAppComponent&)> command; };

    const Case cases[] = {
        { "Generating bridges...", [] (VeltraStudioAppComponent& a) { return a.generateBridges (VeltraSheetGeometry::supportModeNone); } },
        { "Resizing bridges...", [] (VeltraStudioAppComponent& a) { return a.resizeBridges (2.0); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        newProject();
        addSheet (1);

        juce::String shown;
        // Set on the message thread and read on the job's thread, so it has to be atomic.
        std::atomic<bool> looked { false };
        auto* main = app.get();

        app->beforeSheetBuild = [&] (const VeltraStudioAppComponent::SheetRebuild&, const std::vector<VeltraSheetBridge>&)
        {
            // Past the spinner's wait, the message thread runs the overlay's loop and can look.
            std::this_thread::sleep_for (std::chrono::milliseconds (400));
            // Components may only be examined on the message thread, so the look is posted there.
            // The lambda refers to locals of this loop, which stay alive while the command waits
            // for the build.
            juce::MessageManager::callAsync ([&, main]
            {
                for (auto* child : main->getChildren())
                    if (auto* overlay = dynamic_cast<KvActivityContainer*> (child); overlay != nullptr && overlay->isVisible())
                        shown = overlay->getTitleLabel()->getText();
                // Set last, so that the build goes on only after the title has been stored.
                looked = true;
            });

            // The rebuild is held here until the look has been; only a look that never comes
            // waits the bound out, and an overloaded machine may be slow to take it.
            VeltraTest::sleepUntil ([&] { return looked.load(); }, 60000, 10);
        };

        // Returns when the rebuild is over, so the title and the flag can be read here without
        // waiting.
        EXPECT_TRUE (c.command (*app));
        EXPECT_TRUE (looked.load());
        EXPECT_EQ (shown, c.title);
    }
}
