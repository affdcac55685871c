/*
 * Checks a tree of layers through its public calls and the state they leave behind. Sub-layers are
 * created with new and passed to a parent as raw pointers, and the tests read order, parent,
 * manager and render marks back from them. Some effects run down the tree, such as the manager,
 * the callback, image swaps and the release of work images, while render marks and change reports
 * climb towards the top-level layer. Where a render mark is the result, the tests clear the marks
 * first, so that a mark seen later must come from the call being tested.
 */
#include "LayerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    /** Builds a parent holding sub-layers of the given kinds, named by position. */
    void fill (Layer& parent, std::initializer_list<int> kinds)
    {
        // One counter serves both kinds, so the number records the order of adding and not the
        // place in the finished list. Kinds { 1, 0 } create B0 and then A1.
        int n = 0;

        for (auto kind : kinds)
        {
            auto* sub = new KindTestSubLayer (kind);
            sub->setLayerName ((kind == Layer::subLayerAfter ? "A" : "B") + juce::String (n++));
            parent.addSubLayer (sub);
        }
    }

    juce::String names (const Layer& parent)
    {
        juce::StringArray result;

        for (auto* sub : parent.getSubLayers())
            result.add (sub->getLayerName());

        return result.joinIntoString (",");
    }
}

TEST (LayerSubLayers, InsertKeepsAfterSubLayersInFrontOfBeforeOnes)
{
    struct Case
    {
        const char* name;
        std::initializer_list<int> existing;
        int kind;
        int index;
        const char* expected;
    };

    // The index names the neighbour that the new sub-layer follows, so its place is index + 1,
    // limited to the range of its own group. With A0,B1,B2 a before kind at 1 lands at place 2,
    // behind B1. With A0,B1 an after kind at 7 would land at 8 and is held at 1, while a before
    // kind at -5 would land at -4 and is raised to 1.
    const Case cases[] = {
        { "before kind at -5 goes after the AFTER group", { 0, 1 }, 1, -5, "A0,new,B1" },
        { "after kind at 7 stays in front of BEFORE", { 0, 1 }, 0, 7, "A0,new,B1" },
        { "after kind at -2 goes first", { 0, 1 }, 0, -2, "new,A0,B1" },
        { "after kind at -1 goes first", { 0, 0 }, 0, -1, "new,A0,A1" },
        { "after kind at 0 goes after the first", { 0, 0 }, 0, 0, "A0,new,A1" },
        { "before kind at 1 of three", { 0, 1, 1 }, 1, 1, "A0,B1,new,B2" },
        { "before kind past the end", { 0, 1 }, 1, 9, "A0,B1,new" },
        { "into an empty list", {}, 1, 3, "new" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PaintTestLayer parent;
        fill (parent, c.existing);

        auto* sub = new KindTestSubLayer (c.kind);
        sub->setLayerName ("new");
        parent.insertSubLayer (sub, c.index);

        EXPECT_EQ (names (parent), c.expected);
        EXPECT_EQ (sub->getParent(), &parent);
    }
}

TEST (LayerSubLayers, AddPutsEachAtTheEndOfItsGroup)
{
    PaintTestLayer parent;
    // The layers are created as B0, A1, B2, A3. The after kinds gather in front, and within each
    // group the order of adding survives.
    fill (parent, { 1, 0, 1, 0 });
    EXPECT_EQ (names (parent), "A1,A3,B0,B2");
}

TEST (LayerSubLayers, CyclesAndNullAreRefused)
{
    PaintTestLayer top;
    auto* child = new KindTestSubLayer();
    auto* grandChild = new KindTestSubLayer();
    top.addSubLayer (child);
    child->addSubLayer (grandChild);

    // Here child is the parent of grandChild, so accepting it would close a loop that any walk up
    // or down the tree could never leave. The next two calls try the shortest loop, a layer inside
    // itself, and a null pointer.
    grandChild->insertSubLayer (child, 0);
    child->insertSubLayer (child, 0);
    child->insertSubLayer (nullptr, 0);

    // The size is asserted before the first element is read, because a failed EXPECT would carry
    // on and index an empty list.
    ASSERT_EQ (top.getSubLayers().size(), 1u);
    EXPECT_EQ (top.getSubLayers()[0], child);
    ASSERT_EQ (child->getSubLayers().size(), 1u);
    EXPECT_EQ (child->getSubLayers()[0], grandChild);
    EXPECT_TRUE (grandChild->getSubLayers().empty());
    EXPECT_EQ (child->getParent(), &top);
}

TEST (LayerSubLayers, InsertMovesASubLayerFromItsOldParentAndHandsOnManagerAndCallback)
{
    LayerManager manager;
    FakeLayerCallback callback;

    // Declared after the manager and the callback, so both layers are destroyed before the objects
    // that they point to.
    PaintTestLayer first, second;
    second.setLayerManager (&manager);
    second.setLayerCallback (&callback);

    auto* sub = new KindTestSubLayer();
    auto* inner = new KindTestSubLayer();
    // The inner layer is attached before any manager is known, so it can only receive one if the
    // later insert passes it on below the direct sub-layer.
    sub->addSubLayer (inner);
    first.addSubLayer (sub);

    // There is no removeSubLayer call on the old parent first: the insert itself has to detach the
    // sub-layer, or two parents would list it.
    second.insertSubLayer (sub, 0);

    EXPECT_TRUE (first.getSubLayers().empty());
    ASSERT_EQ (second.getSubLayers().size(), 1u);
    EXPECT_EQ (sub->getParent(), &second);
    EXPECT_EQ (sub->getLayerManager(), &manager);
    EXPECT_EQ (inner->getLayerManager(), &manager);
    EXPECT_EQ (inner->getLayerCallback(), &callback);
}

TEST (LayerSubLayers, RemoveHandsTheSubLayerBackWithoutManager)
{
    LayerManager manager;
    PaintTestLayer parent;
    parent.setLayerManager (&manager);

    auto* sub = new KindTestSubLayer();
    parent.addSubLayer (sub);
    // Adding may leave the parent marked, so the mark is cleared here and the final check can only
    // be met by the removal.
    parent.setNeedsRender (false);

    // After the removal the caller owns the sub-layer again, and this pointer deletes it at the
    // end of the test. It is destroyed before the parent, so the parent must no longer list the
    // layer by then.
    std::unique_ptr<KindTestSubLayer> removed (sub);
    parent.removeSubLayer (sub);

    EXPECT_TRUE (parent.getSubLayers().empty());
    EXPECT_EQ (sub->getParent(), nullptr);
    EXPECT_EQ (sub->getLayerManager(), nullptr);
    EXPECT_TRUE (parent.needsRender());

    // A layer that is not a sub-layer changes nothing.
    parent.setNeedsRender (false);
    KindTestSubLayer stranger;
    parent.removeSubLayer (&stranger);
    EXPECT_FALSE (parent.needsRender());
}

TEST (LayerSubLayers, NeedsRenderFollowsAfterSubLayersAndMarksAncestors)
{
    PaintTestLayer parent;
    auto* after = new KindTestSubLayer (Layer::subLayerAfter);
    auto* before = new KindTestSubLayer (Layer::subLayerBefore);
    auto* afterOfAfter = new KindTestSubLayer (Layer::subLayerAfter);
    parent.addSubLayer (after);
    parent.addSubLayer (before);
    after->addSubLayer (afterOfAfter);

    // Each layer is marked by itself, so the clearing below starts from a tree in which no layer
    // is clean by chance.
    for (Layer* each : std::initializer_list<Layer*> { &parent, after, before, afterOfAfter })
        each->setNeedsRender (true);

    // Clearing goes down through after sub-layers at every depth but skips the before kind, which
    // keeps its own mark until it is cleared directly.
    parent.setNeedsRender (false);
    EXPECT_FALSE (parent.needsRender());
    EXPECT_FALSE (after->needsRender());
    EXPECT_FALSE (afterOfAfter->needsRender());
    EXPECT_TRUE (before->needsRender());

    before->setNeedsRender (false);
    // The mark set at the deepest level climbs through after to parent. It must not spread
    // sideways, which is why before was cleared just ahead of this.
    afterOfAfter->setNeedsRender (true);
    EXPECT_TRUE (after->needsRender());
    EXPECT_TRUE (parent.needsRender());
    EXPECT_FALSE (before->needsRender());
}

TEST (LayerSubLayers, ChangedClimbsToTheTopLevelLayerAndReachesTheManagerOnce)
{
    auto picture = LayerTest::makePicture (8, 8, 0xffffffffu);
    // Declared before the manager, which keeps a plain pointer to it and is therefore destroyed
    // first.
    RecordingManagerCallback managerCallback;
    auto manager = LayerTest::makeManager (*picture, &managerCallback);

    auto* top = new PaintTestLayer();
    auto* sub = new KindTestSubLayer();
    auto* inner = new KindTestSubLayer (Layer::subLayerBefore);
    top->addSubLayer (sub);
    sub->addSubLayer (inner);
    manager->addLayer (top);

    for (Layer* each : std::initializer_list<Layer*> { top, sub, inner })
        each->setNeedsRender (false);

    // A null rectangle reports a change without an area. Each layer on the way up is marked, but
    // only one request may leave the tree, not one for each level.
    inner->changed (nullptr);

    EXPECT_TRUE (inner->needsRender());
    EXPECT_TRUE (sub->needsRender());
    EXPECT_TRUE (top->needsRender());
    // The recorder has been attached since the manager was made, so this count also shows that
    // adding layers and clearing marks ask for no render.
    ASSERT_EQ (managerCallback.requests.size(), 1u);
    EXPECT_FALSE (managerCallback.requests[0].hasRect);
}

TEST (LayerSubLayers, ChangedWithARectanglePassesItToTheManager)
{
    auto picture = LayerTest::makePicture (8, 8, 0xffffffffu);
    RecordingManagerCallback managerCallback;
    auto manager = LayerTest::makeManager (*picture, &managerCallback);

    auto* top = new PaintTestLayer();
    auto* sub = new KindTestSubLayer (Layer::subLayerBefore);
    top->addSubLayer (sub);
    manager->addLayer (top);
    top->setNeedsRender (false);
    // Clearing top does not reach a sub-layer of the before kind, so this one needs its own call.
    sub->setNeedsRender (false);

    const KvPixelRect dirty { 1.0f, 2.0f, 3.0f, 4.0f };
    sub->changed (&dirty);

    // With a rectangle the sub-layer does not mark itself; its top-level layer is marked.
    EXPECT_FALSE (sub->needsRender());
    EXPECT_TRUE (top->needsRender());
    ASSERT_EQ (managerCallback.requests.size(), 1u);
    EXPECT_TRUE (managerCallback.requests[0].hasRect);
    EXPECT_EQ (managerCallback.requests[0].rect.right, 3.0f);
}

TEST (LayerSubLayers, ChangedWithoutManagerOnlyMarksTheLayer)
{
    PaintTestLayer layer;
    layer.setNeedsRender (false);
    // With no manager to report to, the call still has to set the mark and return normally.
    layer.changed (nullptr);
    EXPECT_TRUE (layer.needsRender());
}

TEST (LayerSubLayers, ImageSwapReachesEverySubLayerOnceEachWay)
{
    PaintTestLayer parent;
    auto* first = new KindTestSubLayer();
    auto* second = new KindTestSubLayer (Layer::subLayerBefore);
    parent.addSubLayer (first);
    parent.addSubLayer (second);

    // Entering twice and later leaving twice must each be reported a single time, so the second
    // call of each pair adds no event to the sub-layers.
    parent.enterImageSwap (nullptr, nullptr);
    parent.enterImageSwap (nullptr, nullptr);
    EXPECT_TRUE (parent.isInImageSwap());
    EXPECT_TRUE (first->isInImageSwap());

    parent.leaveImageSwap (nullptr, nullptr);
    parent.leaveImageSwap (nullptr, nullptr);
    EXPECT_FALSE (parent.isInImageSwap());
    EXPECT_FALSE (second->isInImageSwap());

    const std::vector<juce::String> expected { "started", "ended" };
    EXPECT_EQ (first->events, expected);
    EXPECT_EQ (second->events, expected);
}

TEST (LayerSubLayers, GroupPlacementChangeReachesSubLayersInOrder)
{
    PaintTestLayer parent;
    auto* first = new KindTestSubLayer();
    auto* second = new KindTestSubLayer();
    parent.addSubLayer (first);
    parent.addSubLayer (second);

    KvPlacement before, after;
    after.center.x = 12.0f;
    // The new placement is passed first. With the arguments swapped, the sub-layers would record
    // the centre of the untouched placement instead of 12.
    parent.groupPlacementChanged (after, before);

    EXPECT_EQ (first->followedCentres, std::vector<float> { 12.0f });
    EXPECT_EQ (second->followedCentres, std::vector<float> { 12.0f });
}

TEST (LayerSubLayers, CanHoldSubLayerAsksByKind)
{
    PaintTestLayer takesAfterOnly;
    KindTestSubLayer after (Layer::subLayerAfter), before (Layer::subLayerBefore);

    // The kind of the candidate decides which of the two accepts methods answers. PaintTestLayer
    // says yes for after and no for before, so the same parent gives both results.
    EXPECT_TRUE (takesAfterOnly.canHoldSubLayer (&after));
    EXPECT_FALSE (takesAfterOnly.canHoldSubLayer (&before));
    EXPECT_FALSE (takesAfterOnly.canHoldSubLayer (nullptr));

    // A layer that overrides neither method refuses even the after kind, so holding sub-layers has
    // to be opted into.
    Layer plain;
    EXPECT_FALSE (plain.canHoldSubLayer (&after));
}

TEST (LayerSubLayers, ReleaseRenderResultsDropsWorkImagesDownTheTree)
{
    auto picture = LayerTest::makePicture (4, 4, 0xff00ff00u);
    LayerRenderContext context;
    context.composite = picture.get();

    PaintTestLayer parent;
    auto* sub = new KindTestSubLayer();
    parent.addSubLayer (sub);
    // Both layers are rendered by their own call and asserted to hold a work image, otherwise the
    // null checks after the release would prove nothing.
    parent.getRenderedImage (context);
    sub->getRenderedImage (context);
    ASSERT_NE (parent.getWorkImage(), nullptr);
    ASSERT_NE (sub->getWorkImage(), nullptr);

    parent.releaseRenderResults (picture.get(), false);
    EXPECT_EQ (parent.getWorkImage(), nullptr);
    EXPECT_EQ (sub->getWorkImage(), nullptr);

    // Rendered again so that clearRenderCaches, the second way to drop the images, has something
    // to drop in both layers.
    parent.getRenderedImage (context);
    sub->getRenderedImage (context);
    parent.clearRenderCaches();
    EXPECT_EQ (parent.getWorkImage(), nullptr);
    EXPECT_EQ (sub->getWorkImage(), nullptr);
}
