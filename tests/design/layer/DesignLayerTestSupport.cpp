/*
 * Builds the fixtures that the design layer tests share: a document picture for the fake callback,
 * layer managers, sample designs and layers that already hold a sheet. makeDesignLayer is where
 * they meet: it takes the items from makeDesign, runs the real sheet builder on them and applies
 * the result to a layer tied to the callback. The settings helpers flatten a saved layer into
 * string pairs, so that two saves can be compared.
 */
#include "design/layer/DesignLayerTestSupport.h"

#include "design/VeltraDesignItemGeometry.h"
#include "geometry/VeltraDesignSheet.h"

void FakeDesignCallback::setDocumentSize (int width, int height)
{
    // Either side at zero or below drops the picture, and workingImage() then has none to give.
    if (width <= 0 || height <= 0)
        working = {};
    else
        working = KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (width, height));
}

namespace DesignLayerTest
{
void registerLayerClasses()
{
    // C++ runs the initialiser of a function's static once, even when several threads arrive
    // together, so repeated calls do not register the prototypes again.
    static const bool registered = []
    {
        VeltraSheetGeometry::installDesignServices();
        VeltraEffect::registerPrototypes();

        return true;
    }();

    juce::ignoreUnused (registered);
}

std::unique_ptr<LayerManager> makeManager()
{
    auto manager = std::make_unique<LayerManager>();
    manager->addLayer (new StaticImageLayer());
    return manager;
}

juce::StringPairArray entriesOf (const KvPropertySet& set)
{
    juce::StringPairArray entries;
    const auto& all = const_cast<KvPropertySet&> (set).getAllProperties();

    for (int i = 0; i < all.size(); ++i)
        entries.set (all.getAllKeys()[i], all.getAllValues()[i]);

    // Nested sets are flattened by recursion with the set's name as prefix: key "x" in set "a"
    // inside set "b" ends up as "b/a/x".
    for (const auto& name : set.getPropertySetNames())
    {
        const auto nested = entriesOf (set.getPropertySet (name));

        for (int i = 0; i < nested.size(); ++i)
            entries.set (name + "/" + nested.getAllKeys()[i], nested.getAllValues()[i]);
    }

    return entries;
}

KvPropertySet savedSettings (const Layer& layer, const LayerIoOptions& options)
{
    KvPropertySet set;
    layer.saveSettings (set, options);
    return set;
}

juce::Path rectangle (float x, float y, float w, float h)
{
    juce::Path path;
    path.addRectangle (x, y, w, h);
    return path;
}

VeltraDesign makeDesign (int itemCount)
{
    VeltraDesign design;
    design.fullSheet = true;

    for (int i = 0; i < itemCount; ++i)
    {
        auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, design.widthMM, design.heightMM);
        item.name = "Item " + juce::String (i + 1);
        item.subtract = true;
        // Placements are fractions of the sheet. Three items have their centres at 0.25, 0.5 and
        // 0.75 and are 0.125 wide, so neighbours stay apart.
        item.placement.center.x = (float) (i + 1) / (float) (itemCount + 1);
        item.placement.center.y = 0.5f;
        item.placement.scale.x = 0.5f / (float) (itemCount + 1);
        item.placement.scale.y = 0.3f;
        item.placement.recomputeCorners();
        design.items.push_back (item);
    }

    return design;
}

std::unique_ptr<VeltraEffect> makeDesignLayer (FakeDesignCallback& callback, int itemCount)
{
    auto layer = std::make_unique<VeltraEffect> (VeltraEffect::kindDesign);
    // The layer gets a plain pointer, so the callback has to outlive the returned layer.
    layer->setLayerCallback (&callback);
    layer->releaseRenderResults (callback.workingImage(), false);

    auto design = makeDesign (itemCount);
    auto result = VeltraSheetGeometry::buildDesignSheet (design, {}, true);
    // The last argument forces the design in even if the sheet came out unresolved; a result with
    // an error is still refused.
    layer->applyDesign (design, result, true);
    return layer;
}
}
