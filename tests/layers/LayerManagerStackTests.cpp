/*
 * Checks the order, selection, marking and ownership rules of the LayerManager's layer list. The
 * Stack helper builds a source layer with named paint layers above it; order and marked turn the
 * state into short strings such as "src,A,B" for comparison. Tests on marking first call settle,
 * so that the marks read later come from the call being checked, and read the callback's records
 * for requests and selection changes. Whether a removed layer is deleted or handed back depends on
 * the call, and the tests take ownership where it is handed back.
 */
#include "LayerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    /** A manager over a small picture with named paint layers above the source. */
    struct Stack
    {
        // The picture and callback are initialised before this body runs, so the manager can be
        // given both.
        explicit Stack (std::initializer_list<const char*> names)
        {
            manager = LayerTest::makeManager (*picture, &callback);

            for (auto* name : names)
                add (new PaintTestLayer(), name);
        }

        Layer* add (Layer* layer, const char* name)
        {
            layer->setLayerName (name);
            manager->addLayer (layer);
            return layer;
        }

        // Index 0 is the source layer, so the first named layer is at 1.
        Layer* at (int index) const { return manager->getLayers()[(size_t) index]; }

        /** Names from index 1 up; the source layer is "src". */
        juce::String order() const
        {
            juce::StringArray names;

            for (auto* layer : manager->getLayers())
                names.add (dynamic_cast<StaticImageLayer*> (layer) != nullptr ? "src" : layer->getLayerName());

            return names.joinIntoString (",");
        }

        // Clears the render marks of the layers and their sub-layers, one level deep, so that
        // marks set while building the stack do not hide the effect of a later call.
        void settle() const
        {
            for (auto* layer : manager->getLayers())
            {
                layer->setNeedsRender (false);

                for (auto* sub : layer->getSubLayers())
                    sub->setNeedsRender (false);
            }
        }

        // Names of the marked layers in the list, bottom first. Marked sub-layers are not
        // reported.
        juce::String marked() const
        {
            juce::StringArray names;

            for (auto* layer : manager->getLayers())
                if (layer->needsRender())
                    names.add (layer->getLayerName());

            return names.joinIntoString (",");
        }

        LayerTest::HeldImage picture = LayerTest::makePicture (16, 16, 0xffffffffu);
        RecordingManagerCallback callback;
        // Declared last and so destroyed first, while the callback and picture it was given still
        // exist.
        std::unique_ptr<LayerManager> manager;
    };
}

TEST (LayerManagerStack, InsertLayerGoesAboveTheSelectionOrOnTop)
{
    struct Case
    {
        const char* name;
        int selectTop;      // index of the top-level layer to select, -1 for none
        int selectSub;      // sub-layer of it to select instead, -1 for the layer itself
        const char* expected;
    };

    // With A selected at index 1 the new layer lands at 2. The sub-layer belongs to B, so the
    // insertion point is the one above B.
    const Case cases[] = {
        { "nothing selected appends", -1, -1, "src,A,B,C,new" },
        { "selected layer", 1, -1, "src,A,new,B,C" },
        { "selected sub-layer goes above its parent", 2, 0, "src,A,B,new,C" },
        { "selected source layer", 0, -1, "src,new,A,B,C" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Stack stack { "A", "B", "C" };
        stack.at (2)->addSubLayer (new KindTestSubLayer());

        if (c.selectTop >= 0)
        {
            auto* target = stack.at (c.selectTop);
            stack.manager->selectLayer (c.selectSub >= 0 ? target->getSubLayers()[(size_t) c.selectSub] : target, true);
        }

        auto* layer = new PaintTestLayer();
        layer->setLayerName ("new");
        stack.manager->insertLayer (layer);

        EXPECT_EQ (stack.order(), c.expected);
        EXPECT_EQ (layer->getLayerManager(), stack.manager.get());
    }
}

TEST (LayerManagerStack, InsertAtAndBeforePlaceLayersByNeighbour)
{
    Stack stack { "A", "B" };
    auto* atBottom = new PaintTestLayer();
    atBottom->setLayerName ("bottom");
    // This index counts from the first place above the source: 0 puts the layer at list index 1.
    stack.manager->insertLayerAt (atBottom, 0);
    EXPECT_EQ (stack.order(), "src,bottom,A,B");

    auto* beforeB = new PaintTestLayer();
    beforeB->setLayerName ("beforeB");
    EXPECT_TRUE (stack.manager->insertLayerBefore (beforeB, stack.at (3)));
    EXPECT_EQ (stack.order(), "src,bottom,A,beforeB,B");

    PaintTestLayer stranger;
    // A refused insertion leaves the layer with the caller, so it is held here and freed by the
    // test.
    auto orphan = std::make_unique<PaintTestLayer>();
    EXPECT_FALSE (stack.manager->insertLayerBefore (orphan.get(), &stranger));
    EXPECT_EQ (stack.order(), "src,bottom,A,beforeB,B");
}

TEST (LayerManagerStack, SelectionQueries)
{
    Stack stack { "A", "B", "C" };
    auto* sub = new KindTestSubLayer();
    stack.at (2)->addSubLayer (sub);

    EXPECT_EQ (stack.manager->getSelectedLayer(), nullptr);
    EXPECT_EQ (stack.manager->getSelectedLayerIndex(), 0);

    stack.manager->selectLayer (sub, true);
    EXPECT_EQ (stack.manager->getSelectedLayer(), sub);
    // A selected sub-layer counts by its parent's index, B at 2, yet getSelectedLayers lists
    // top-level layers and stays empty.
    EXPECT_EQ (stack.manager->getSelectedLayerIndex(), 2);
    EXPECT_TRUE (stack.manager->getSelectedLayers().empty());

    stack.manager->selectLayer (stack.at (3), false);
    stack.manager->selectLayer (stack.at (1), false);
    // The result follows stack order, not the order of the calls: C was selected first but A comes
    // first. With several selected, getSelectedLayer gives A, the lowest, although the sub-layer
    // of B was selected earlier.
    EXPECT_EQ (stack.manager->getSelectedLayers(), (std::vector<Layer*> { stack.at (1), stack.at (3) }));
    EXPECT_EQ (stack.manager->getSelectedLayer(), stack.at (1));
    EXPECT_EQ (stack.callback.selectionChanges, 3);

    stack.manager->selectLayer (stack.at (3), true);
    EXPECT_FALSE (sub->isSelected());
    EXPECT_FALSE (stack.at (1)->isSelected());
    EXPECT_TRUE (stack.at (3)->isSelected());
}

TEST (LayerManagerStack, DeselectLayersLeavesSubLayersAlone)
{
    Stack stack { "A", "B" };
    auto* sub = new KindTestSubLayer();
    stack.at (1)->addSubLayer (sub);

    for (auto* layer : { stack.at (1), stack.at (2), static_cast<Layer*> (sub) })
        layer->setSelected (true);

    // True spares the given layer and false deselects it as well. Neither setSelected nor this
    // call reports a selection change.
    stack.manager->deselectLayers (stack.at (2), true);
    EXPECT_FALSE (stack.at (1)->isSelected());
    EXPECT_TRUE (stack.at (2)->isSelected());
    EXPECT_TRUE (sub->isSelected());

    stack.manager->deselectLayers (stack.at (2), false);
    EXPECT_FALSE (stack.at (2)->isSelected());
    EXPECT_EQ (stack.callback.selectionChanges, 0);
}

TEST (LayerManagerStack, SelectSingleSelectedLayerActsOnlyOnExactlyOne)
{
    struct Case
    {
        const char* name;
        bool selectA, selectSub, selectB;
        bool expected;
    };

    // Sub-layers count towards the total, so one selected sub-layer is enough. Success marks A and
    // B and sends one request; with 0 or 2 selected nothing is marked or requested.
    const Case cases[] = {
        { "none", false, false, false, false },
        { "one sub-layer", false, true, false, true },
        { "one layer", true, false, false, true },
        { "two", true, false, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Stack stack { "A", "B" };
        auto* sub = new KindTestSubLayer (Layer::subLayerBefore);
        stack.at (1)->addSubLayer (sub);
        stack.at (1)->setSelected (c.selectA);
        sub->setSelected (c.selectSub);
        stack.at (2)->setSelected (c.selectB);
        stack.settle();

        EXPECT_EQ (stack.manager->selectSingleSelectedLayer(), c.expected);
        EXPECT_EQ (stack.callback.requests.size(), c.expected ? 1u : 0u);
        EXPECT_EQ (stack.marked(), c.expected ? "A,B" : "");
    }
}

TEST (LayerManagerStack, InvalidateFromMarksTheTopLevelLayerAndDependentsAbove)
{
    Stack stack { "A", "B" };
    auto* independent = stack.add (new IndependentTestLayer(), "Fixed");
    stack.add (new PaintTestLayer(), "D");
    auto* sub = new KindTestSubLayer (Layer::subLayerBefore);
    stack.at (2)->addSubLayer (sub);
    stack.settle();

    // The sub-layer stands for its parent B. D above is marked, Fixed between them is skipped as
    // independent, and false keeps the request from being sent.
    stack.manager->invalidateFrom (sub, false);
    EXPECT_EQ (stack.marked(), "B,D");
    EXPECT_FALSE (independent->needsRender());
    EXPECT_TRUE (stack.callback.requests.empty());

    stack.settle();
    // An independent layer is marked when the call starts from it; the layers below, A and B, stay
    // unmarked.
    stack.manager->invalidateFrom (independent, true);
    EXPECT_EQ (stack.marked(), "Fixed,D");
    ASSERT_EQ (stack.callback.requests.size(), 1u);
    EXPECT_TRUE (stack.callback.requests[0].flag);

    // A layer outside the list is still marked itself.
    stack.settle();
    PaintTestLayer outsider;
    outsider.setNeedsRender (false);
    stack.manager->invalidateFrom (&outsider, false);
    EXPECT_TRUE (outsider.needsRender());
    EXPECT_EQ (stack.marked(), "");
}

TEST (LayerManagerStack, InvalidateAboveMarksOnlyWhatLiesAbove)
{
    Stack stack { "A", "B" };
    auto* independent = stack.add (new IndependentTestLayer(), "Fixed");
    stack.settle();

    EXPECT_FALSE (stack.manager->invalidateAbove (independent, false));
    EXPECT_EQ (stack.marked(), "");

    EXPECT_TRUE (stack.manager->invalidateAbove (stack.at (1), false));
    EXPECT_EQ (stack.marked(), "B");

    // A stale independent layer above still counts as something to render.
    stack.settle();
    // Independent layers are not marked by the call, but one that is already marked makes it
    // return true. The single request comes from this call, as the earlier ones passed false.
    independent->setNeedsRender (true);
    EXPECT_TRUE (stack.manager->invalidateAbove (stack.at (2), true));
    EXPECT_EQ (stack.callback.requests.size(), 1u);

    auto* sub = new KindTestSubLayer (Layer::subLayerBefore);
    stack.at (1)->addSubLayer (sub);
    stack.settle();
    // For a sub-layer of kind subLayerBefore the parent counts as lying above it, so A is marked
    // along with B.
    EXPECT_TRUE (stack.manager->invalidateAbove (sub, false));
    EXPECT_EQ (stack.marked(), "A,B");

    EXPECT_FALSE (stack.manager->invalidateAbove (nullptr, true));
}

TEST (LayerManagerStack, DeleteLayerMarksTheDependentsAbove)
{
    Stack stack { "A", "B" };
    stack.add (new IndependentTestLayer(), "Fixed");
    stack.add (new PaintTestLayer(), "D");
    stack.settle();

    stack.manager->deleteLayer (stack.at (2));
    EXPECT_EQ (stack.order(), "src,A,Fixed,D");
    // D needs the image B contributed to; A lies below and Fixed is independent, so neither is
    // marked.
    EXPECT_EQ (stack.marked(), "D");

    PaintTestLayer stranger;
    // The stranger lives on the test's stack, so a layer outside the list must be left undeleted.
    stack.manager->deleteLayer (&stranger);
    stack.manager->deleteLayer (nullptr);
    EXPECT_EQ (stack.order(), "src,A,Fixed,D");
}

TEST (LayerManagerStack, MoveBackgroundToBottom)
{
    struct Case
    {
        const char* name;
        int backgroundIndex;        // among the layers A, B, C; -1 for none
        const char* expected;
    };

    // The background index counts from A, so C is 2 and sits at list index 3. Moving it to index 1
    // keeps A and B in their order.
    const Case cases[] = {
        { "background on top", 2, "src,C,A,B" },
        { "background in the middle", 1, "src,B,A,C" },
        { "already at the bottom", 0, "src,A,B,C" },
        { "no background", -1, "src,A,B,C" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Stack stack { "A", "B", "C" };

        if (c.backgroundIndex >= 0)
            dynamic_cast<PaintTestLayer*> (stack.at (c.backgroundIndex + 1))->background = true;

        stack.manager->moveBackgroundToBottom();
        EXPECT_EQ (stack.order(), c.expected);
        EXPECT_EQ (stack.manager->getBackgroundLayer(),
                   c.backgroundIndex >= 0 ? stack.at (1) : nullptr);
    }
}

TEST (LayerManagerStack, HasVisibleLayerAbove)
{
    Stack stack { "A", "B" };
    auto* sub = new KindTestSubLayer();
    stack.at (1)->addSubLayer (sub);

    EXPECT_TRUE (stack.manager->hasVisibleLayerAbove (stack.at (1)));
    EXPECT_TRUE (stack.manager->hasVisibleLayerAbove (sub));
    EXPECT_FALSE (stack.manager->hasVisibleLayerAbove (stack.at (2)));

    stack.at (2)->setVisible (false);
    EXPECT_FALSE (stack.manager->hasVisibleLayerAbove (stack.at (1)));
    EXPECT_FALSE (stack.manager->hasVisibleLayerAbove (nullptr));

    PaintTestLayer stranger;
    EXPECT_FALSE (stack.manager->hasVisibleLayerAbove (&stranger));
    // Even a layer that was not added reports this manager, so getLayerManager says nothing about
    // being in the list.
    EXPECT_EQ (stranger.getLayerManager(), stack.manager.get());
}

TEST (LayerManagerStack, RemoveAllLayers)
{
    {
        Stack stack { "A", "B" };
        stack.manager->removeAllLayers (false, true);
        EXPECT_EQ (stack.order(), "src");
        EXPECT_NE (stack.manager->getStaticImageLayer(), nullptr);
    }
    {
        Stack stack { "A", "B" };
        // Fetched before the removal, since with false as second argument the layers are dropped
        // from the list undeleted and the test has to own them.
        auto* a = stack.at (1);
        auto* b = stack.at (2);
        stack.manager->removeAllLayers (false, false);
        EXPECT_EQ (stack.order(), "src");
        std::unique_ptr<Layer> ownedA (a), ownedB (b);
        EXPECT_EQ (ownedA->getLayerName(), "A");
    }
    {
        Stack stack { "A" };
        // True as first argument removes the source too; render then has nothing to return.
        stack.manager->removeAllLayers (true, true);
        EXPECT_EQ (stack.manager->getNumLayers(), 0);
        EXPECT_EQ (stack.manager->getStaticImageLayer(), nullptr);
        EXPECT_EQ (stack.manager->render (nullptr, false, false), nullptr);
    }
}

TEST (LayerManagerStack, DetachAndReattachKeepTheLayerIntact)
{
    Stack stack { "A", "B", "C" };
    auto* b = stack.at (2);
    stack.manager->render (nullptr, false, false);
    auto* image = b->getWorkImage();
    ASSERT_NE (image, nullptr);
    stack.settle();

    // Unlike deleteLayer, detaching leaves C above unmarked, and B keeps its work image and its
    // own state. Ownership passes to the test until release hands it back.
    stack.manager->detachLayer (b);
    std::unique_ptr<Layer> held (b);
    EXPECT_EQ (stack.order(), "src,A,C");
    EXPECT_EQ (stack.marked(), "");
    EXPECT_EQ (b->getWorkImage(), image);
    EXPECT_FALSE (b->needsRender());

    stack.manager->insertLayerAt (held.release(), 2);
    EXPECT_EQ (stack.order(), "src,A,C,B");

    // Detaching what is not listed changes nothing.
    PaintTestLayer stranger;
    stack.manager->detachLayer (&stranger);
    EXPECT_EQ (stack.order(), "src,A,C,B");
}

TEST (LayerManagerStack, AddingAListedLayerAgainIsRefused)
{
    Stack stack { "A" };
    // The same pointer listed twice would be deleted twice, so both ways of adding must refuse it.
    stack.manager->addLayer (stack.at (1));
    stack.manager->insertLayer (stack.at (1));
    EXPECT_EQ (stack.order(), "src,A");
}

TEST (LayerManagerStack, ReplaceFirstEffectLayer)
{
    Stack stack { "A", "B" };
    auto* a = stack.at (1);
    auto* first = new PaintTestLayer();
    first->setLayerName ("X");
    // The new layer goes on top, not into A's place. False leaves A undeleted, so the test takes
    // it over.
    stack.manager->replaceFirstEffectLayer (first, false);
    std::unique_ptr<Layer> heldA (a);
    EXPECT_EQ (stack.order(), "src,B,X");
    EXPECT_TRUE (first->needsRender());

    auto* second = new PaintTestLayer();
    second->setLayerName ("Y");
    // B is now the first effect layer and is the one removed, which leaves X first.
    stack.manager->replaceFirstEffectLayer (second, true);
    EXPECT_EQ (stack.order(), "src,X,Y");
    EXPECT_EQ (stack.manager->getFirstEffectLayer(), first);
}

TEST (LayerManagerStack, SettingsNotificationsReachEveryTopLevelLayer)
{
    struct CountingLayer : public Layer
    {
        void settingsApplied() override { ++applied; }
        int applied = 0;
    };

    auto picture = LayerTest::makePicture (2, 2, 0xffffffffu);
    auto manager = LayerTest::makeManager (*picture);
    auto* first = new CountingLayer();
    auto* second = new CountingLayer();
    manager->addLayer (first);
    manager->addLayer (second);

    manager->notifySettingsApplied();
    EXPECT_EQ (first->applied, 1);

    // Applying to all falls back to the single-layer hook.
    manager->notifySettingsAppliedToAll();
    EXPECT_EQ (first->applied, 2);
    EXPECT_EQ (second->applied, 2);
}

TEST (LayerManagerStack, ImageSwapAndSettingsNotificationsReachEveryLayer)
{
    Stack stack { "A" };
    auto* sub = new KindTestSubLayer();
    stack.at (1)->addSubLayer (sub);

    // Null images are accepted here; the calls reach the sub-layer as well as the two listed
    // layers.
    stack.manager->beginImageSwap (nullptr, nullptr);
    EXPECT_TRUE (stack.at (0)->isInImageSwap());
    EXPECT_TRUE (stack.at (1)->isInImageSwap());
    EXPECT_TRUE (sub->isInImageSwap());

    stack.manager->endImageSwap (nullptr, nullptr);
    EXPECT_FALSE (stack.at (1)->isInImageSwap());
    EXPECT_EQ (sub->events, (std::vector<juce::String> { "started", "ended" }));
}
