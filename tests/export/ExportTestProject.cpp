/*
 * Builds a layer stack in code for the export tests. The constructor registers the design
 * services, sizes the document and puts an image layer at the bottom. The add methods then create
 * a layer, pass it through attach, which connects it to the host and gives it to a group or the
 * stack, and set it up afterwards. The references they return point to layers owned elsewhere, so
 * they are good only while the project keeps those layers.
 */
#include "ExportTestProject.h"

#include "design/VeltraDesignItemGeometry.h"
#include "foundation/KvPropertySet.h"
#include "geometry/VeltraDesignSheet.h"
#include "layers/StaticImageLayer.h"

namespace ExportTest
{
juce::Path rectangle (double x, double y, double w, double h)
{
    juce::Path path;
    path.addRectangle ((float) x, (float) y, (float) w, (float) h);
    return path;
}
}

ExportTestProject::ExportTestProject (double widthMM, double heightMM)
{
    // A static local runs its initialiser once per process, however many projects the tests
    // create, and before the first layer is made.
    static const bool registered = []
    {
        VeltraSheetGeometry::installDesignServices();
        VeltraEffect::registerPrototypes();
        return true;
    }();
    juce::ignoreUnused (registered);

    host.size = { widthMM, heightMM };
    // One pixel per millimetre, rounded: a 300 x 200 mm document gets a 300 x 200 working image.
    host.working = KvRetained<KvImageRgbaBytes>::adopt (
        new KvImageRgbaBytes (juce::roundToInt (widthMM), juce::roundToInt (heightMM)));
    stack = std::make_unique<LayerManager>();
    stack->addLayer (new StaticImageLayer());
}

ExportTestProject::~ExportTestProject() = default;

VeltraEffect& ExportTestProject::attach (std::unique_ptr<VeltraEffect> layer, VeltraEffect* group)
{
    layer->setLayerCallback (&host);
    layer->releaseRenderResults (host.working.get(), false);
    // Taken before release() empties the pointer, as the layer is still needed after it has been
    // handed over.
    auto& added = *layer;

    if (group != nullptr)
        group->addSubLayer (layer.release());
    else
        stack->addLayer (layer.release());

    added.setLayerCallback (&host);
    return added;
}

VeltraEffect& ExportTestProject::addSheet (const juce::String& name, const juce::Path& cut, const juce::Path& engraving,
                                           VeltraEffect* group)
{
    auto layer = std::make_unique<VeltraEffect> (VeltraEffect::kindDesign);
    auto& added = attach (std::move (layer), group);

    VeltraDesign design;
    design.widthMM = host.size.x;
    design.heightMM = host.size.y;
    design.fullSheet = false;

    // The result is filled in by hand instead of being built from design items, so the exported
    // sheet has exactly the paths the test gave.
    VeltraSheetResult result;
    result.material = cut;
    result.materialEngrave = engraving;
    result.components = 1;
    result.resolved = true;
    added.applyDesign (design, result, true);
    added.setLayerName (name);
    // Derived from the name to be predictable, "id-Sky" for "Sky". Two sheets of the same name
    // would share an id.
    added.setArtworkId ("id-" + name);
    return added;
}

VeltraEffect& ExportTestProject::addPlainSheet (const juce::String& name, VeltraEffect* group)
{
    // Inset by 10 mm on each side, so a 120 x 90 mm document gets a 100 x 70 mm sheet. Both sides
    // must exceed 20 mm for a sheet to remain.
    return addSheet (name, ExportTest::rectangle (10.0, 10.0, host.size.x - 20.0, host.size.y - 20.0), {}, group);
}

VeltraEffect& ExportTestProject::addImageGroup (const juce::String& name)
{
    auto& added = attach (std::make_unique<VeltraEffect> (VeltraEffect::kindImage), nullptr);
    added.setLayerName (name);
    return added;
}

VeltraEffect& ExportTestProject::addTextSheet (const juce::String& name)
{
    auto& added = attach (std::make_unique<VeltraEffect> (VeltraEffect::kindText), nullptr);
    added.setLayerName (name);
    added.getTextSheet().sheet = true;
    return added;
}

VeltraEffect& ExportTestProject::addBackground (bool roundedShape)
{
    auto& added = attach (std::make_unique<VeltraEffect> (VeltraEffect::kindBackground), nullptr);

    if (roundedShape)
    {
        auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, host.size.x, host.size.y);
        VeltraDesignItemGeometry::setShape (item, 12345);
        item.subtract = false;
        item.placement.center.x = item.placement.center.y = 0.5f;
        item.placement.scale.x = item.placement.scale.y = 1.0f;
        item.placement.orientation = 0.0;
        // Comes after the centre, scale and orientation are set, as the corners are derived from
        // them.
        item.placement.recomputeCorners();
        added.getCutoutItems().push_back (item);
        // The item went straight into the layer's list, so the layer has to be told that its
        // outline no longer fits.
        added.markOutlineStale();
    }

    return added;
}

void ExportTestProject::storeSheetError (VeltraEffect& sheet, const juce::String& error)
{
    // Goes through the settings, as loading a project does: save all, replace the one text, load
    // again. The sheet's other saved settings go back in with it.
    KvPropertySet set;
    sheet.saveSettings (set, {});
    set.setString ("DesignError", error);
    sheet.loadSettings (set, {});
}
