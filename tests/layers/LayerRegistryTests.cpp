/*
 * Exercises a registry that holds prototype layers and makes new ones on request by class name.
 * Tests put layers into a registry of their own, look names up and check what comes back: a fresh
 * layer on a match, null otherwise. The last test goes through the free functions instead, whose
 * registry is shared by the whole process.
 */
#include "LayerTestSupport.h"

#include "layers/LayerRegistry.h"

#include <gtest/gtest.h>

TEST (LayerRegistry, EmptyRegistryKnowsNoClass)
{
    LayerRegistry registry;

    // The empty string counts as one more unknown name and gives null too. Streaming the name
    // shows which lookup failed.
    for (auto* name : { "PaintTestLayer", "Layer", "" })
        EXPECT_EQ (registry.createByClassName (name), nullptr) << name;
}

TEST (LayerRegistry, LookupIsExactAndCaseSensitive)
{
    LayerRegistry registry;
    registry.registerPrototype (std::make_unique<PaintTestLayer>());
    registry.registerPrototype (std::make_unique<KindTestSubLayer>());

    struct Case
    {
        const char* name;
        const char* expectedClass;
    };

    // Near misses must fail: different case, a trailing space and a mere prefix all give null.
    // StaticImageLayer gives null because this registry was never handed a prototype of it.
    const Case cases[] = {
        { "PaintTestLayer", "PaintTestLayer" },
        { "KindTestSubLayer", "KindTestSubLayer" },
        { "painttestlayer", nullptr },
        { "PaintTestLayer ", nullptr },
        { "Paint", nullptr },
        { "StaticImageLayer", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto made = registry.createByClassName (c.name);

        if (c.expectedClass == nullptr)
        {
            EXPECT_EQ (made, nullptr);
        }
        else
        {
            // ASSERT leaves the whole test, so a null result is never dereferenced, but later
            // cases are then skipped.
            ASSERT_NE (made, nullptr);
            EXPECT_EQ (made->getClassName(), c.expectedClass);
        }
    }
}

TEST (LayerRegistry, TheFirstPrototypeOfAClassIsCloned)
{
    LayerRegistry registry;
    registry.registerPrototype (std::make_unique<KindTestSubLayer> (Layer::subLayerBefore));
    // A second prototype of the same class is kept, so the count is 2, but lookup still finds the
    // subLayerBefore one.
    registry.registerPrototype (std::make_unique<KindTestSubLayer> (Layer::subLayerAfter));

    auto made = registry.createByClassName ("KindTestSubLayer");
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (made->subLayerKind(), Layer::subLayerBefore);
    EXPECT_EQ (registry.getNumPrototypes(), 2);
}

TEST (LayerRegistry, CloneIsANewObjectWithDefaultSettings)
{
    LayerRegistry registry;
    auto prototype = std::make_unique<PaintTestLayer>();
    prototype->setLayerName ("prototype");
    // Taken before the move, which leaves the unique_ptr null.
    auto* prototypeAddress = prototype.get();
    registry.registerPrototype (std::move (prototype));

    auto made = registry.createByClassName ("PaintTestLayer");
    ASSERT_NE (made, nullptr);
    EXPECT_NE (made.get(), prototypeAddress);
    EXPECT_EQ (made->getLayerName(), "");
}

TEST (LayerRegistry, ProcessWideRegistryServesTheFreeFunctions)
{
    LayerTest::registerTestLayers();

    auto made = createLayerByClassName ("IndependentTestLayer");
    ASSERT_NE (made, nullptr);
    EXPECT_FALSE (made->dependsOnLayersBelow());
    EXPECT_EQ (createLayerByClassName ("NoSuchLayer"), nullptr);
}
