/*
 * Checks that the shape work done in the background after a project opens is used by the first
 * edit and does not change its result. Both tests save a project with one traced design, empty the
 * cache of prepared shapes and open the file in a new component, which starts the warm-up. One
 * waits for it and compares the cache's counters around a build; the other edits at once and
 * compares the outcome with a build from an empty cache.
 */
#include "app/ProjectTestSupport.h"
#include "geometry/GeometryTestShapes.h"

#include "design/VeltraDesignGeometry.h"
#include "geometry/VeltraDesignSheet.h"
#include "geometry/VeltraPreparedShapes.h"
#include "geometry/VeltraSheetGeometry.h"
#include "layers/LayerManager.h"

using SheetWarmUp = ProjectTest;

namespace
{
    /** The design of the layer moved by a tenth of its sheet, as a drag on the canvas moves it. */
    VeltraDesign movedDesign (const VeltraEffect& layer)
    {
        // The move is made on a design of its own, so the layer itself stays where it is. A scale
        // of one leaves the shapes' size alone.
        auto design = layer.designFromLayer();
        VeltraDesignGeometry::transform (design, { 1.0f, 1.0f }, { 0.0f, 0.0f }, { 0.1f, -0.05f });
        return design;
    }

    /** The design layers that are not the background. */
    std::vector<VeltraEffect*> artworkLayers (const std::vector<VeltraEffect*>& layers)
    {
        std::vector<VeltraEffect*> found;

        for (auto* layer : layers)
            if (layer->getKind() == VeltraEffect::kindDesign && ! layer->isBackground())
                found.push_back (layer);

        return found;
    }

    // Waits up to 60 seconds and returns false if the warm-up is still running then. The loop
    // sleeps without running messages, so isWarmingSheets has to turn false without the message
    // thread's help.
    bool warmUpEnds (const VeltraStudioAppComponent& app)
    {
        const auto end = juce::Time::getMillisecondCounter() + 60000;

        while (app.isWarmingSheets() && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (5);

        return ! app.isWarmingSheets();
    }

    // The area covered by just one of the two paths. Comparing areas alone would miss a shift: a
    // 10 by 10 square moved sideways by 1 keeps its area of 100 but gives 10 + 10 = 20 here.
    double differenceArea (const juce::Path& a, const juce::Path& b)
    {
        using namespace VeltraSheetGeometry;
        return area (subtract (a, b)) + area (subtract (b, a));
    }
}

TEST_F (SheetWarmUp, AfterOpeningTheFirstEditsBuildCarriesWhatTheWarmUpCombined)
{
    newProject();
    addDesignLayer (GeometryTestShapes::tracedStyleDesign());
    const auto file = folder.getChildFile ("traced.vxp");
    ASSERT_TRUE (app->writeProjectFile (file));

    struct Case
    {
        const char* what;
        bool keepWarmedCaches;
    };

    // Without what the warm-up kept, the same build combines anew: the counts tell them apart.
    const Case cases[] = { { "warmed", true }, { "caches forgotten after the warm-up", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The cache outlives the component, so it is emptied for each case; otherwise the second
        // would start with the first one's shapes.
        VeltraPreparedShapes::clear();
        makeComponent();
        app->openProject (file);
        ASSERT_EQ (artworkLayers (designLayers()).size(), 1u);
        ASSERT_TRUE (warmUpEnds (*app));

        if (! c.keepWarmedCaches)
            VeltraPreparedShapes::clear();

        auto design = movedDesign (*artworkLayers (designLayers()).front());
        // The counters are running totals, so only their growth across this one build says what it
        // did.
        const auto before = VeltraPreparedShapes::counts();
        const auto built = VeltraSheetGeometry::buildDesignSheet (design, {}, true);
        const auto after = VeltraPreparedShapes::counts();

        ASSERT_TRUE (built.error.isEmpty()) << built.error;

        if (c.keepWarmedCaches)
        {
            // Carried shapes came from the cache and combined ones were worked out anew, so the
            // two cases must show opposite growth.
            EXPECT_GE (after.carried - before.carried, 3);
            EXPECT_EQ (after.combined - before.combined, 0) << "nothing combined anew";
        }
        else
        {
            EXPECT_GE (after.combined - before.combined, 3);
        }
    }
}

TEST_F (SheetWarmUp, AnEditDuringTheWarmUpStopsItAndBuildsTheSheetAFreshBuildGives)
{
    newProject();
    addDesignLayer (GeometryTestShapes::tracedStyleDesign());
    const auto file = folder.getChildFile ("traced.vxp");
    ASSERT_TRUE (app->writeProjectFile (file));

    VeltraPreparedShapes::clear();
    makeComponent();
    app->openProject (file);
    ASSERT_EQ (artworkLayers (designLayers()).size(), 1u);

    auto* layer = artworkLayers (designLayers()).front();
    std::vector<VeltraStudioAppComponent::SheetRebuild> list { { layer, movedDesign (*layer), {} } };
    // There is no wait before this call, so the edit can meet the warm-up while it is still at
    // work.
    app->rebuildSheets (list, "Updating sheets...");
    EXPECT_TRUE (warmUpEnds (*app));
    // The rebuild writes its outcome back into the list's entry, where it is read for the
    // comparison.
    ASSERT_TRUE (list.front().result.error.isEmpty()) << list.front().result.error;

    // Emptied again, so the build compared against cannot borrow shapes from the edited one.
    VeltraPreparedShapes::clear();
    auto design = movedDesign (*layer);
    const auto fresh = VeltraSheetGeometry::buildDesignSheet (design, {}, true);
    ASSERT_TRUE (fresh.error.isEmpty()) << fresh.error;

    const auto& edited = list.front().result;
    EXPECT_EQ (edited.components, fresh.components);
    EXPECT_EQ (edited.resolved, fresh.resolved);
    // Equal areas could still lie in different places, so the area of the difference is checked as
    // well.
    EXPECT_NEAR (VeltraSheetGeometry::area (edited.material), VeltraSheetGeometry::area (fresh.material), 0.5);
    EXPECT_LT (differenceArea (edited.material, fresh.material), 0.5);
}
