#pragma once

#include "app/ProjectTestSupport.h"
#include "design/VeltraDesignItemGeometry.h"
#include "layers/LayerManager.h"

/** The main component, counting the undo snapshots it takes. */
class CountingComponent : public VeltraStudioAppComponent
{
public:
    using VeltraStudioAppComponent::VeltraStudioAppComponent;

    void cacheUndo() override
    {
        ++snapshots;
        VeltraStudioAppComponent::cacheUndo();
    }

    int snapshots = 0;
};

/** A small project whose design layers are stacked sheets, built for the scene commands. */
class SceneCommandTest : public ProjectTest
{
protected:
    static constexpr double documentWidth = 120.0, documentHeight = 80.0;

    void SetUp() override
    {
        ProjectTest::SetUp();
        startProject();
    }

    /** A fresh component and project; the layers of the last one are gone. */
    void startProject()
    {
        app.reset();
        auto recording = std::make_unique<RecordingDialogs>();
        dialogs = recording.get();
        auto made = std::make_unique<CountingComponent> (std::move (recording), folder.getChildFile ("Settings.xml"));
        counting = made.get();
        app = std::move (made);
        newProject (documentWidth, documentHeight);
        counting->snapshots = 0;
    }

    /** A sheet of the document's size: its 4 mm border ring and what its items add. */
    static VeltraDesign framedSheet()
    {
        VeltraDesign design;
        design.widthMM = documentWidth;
        design.heightMM = documentHeight;
        design.fullSheet = false;
        design.textSheet.autoSupports = false;
        return design;
    }

    /** A whole sheet of material with square holes, given as sheet fractions. */
    static VeltraDesign solidSheet (std::initializer_list<juce::Rectangle<float>> holes)
    {
        auto design = framedSheet();
        design.fullSheet = true;

        for (const auto& hole : holes)
        {
            auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, documentWidth, documentHeight);
            VeltraDesignItemGeometry::setShape (item, 1);
            item.subtract = true;
            item.lockAspect = false;
            item.placement.center.x = hole.getCentreX();
            item.placement.center.y = hole.getCentreY();
            item.placement.scale.x = hole.getWidth();
            item.placement.scale.y = hole.getHeight();
            item.placement.recomputeCorners();
            design.items.push_back (item);
        }

        return design;
    }

    /** A shape item of a framed sheet, centred at (cx, cy) as sheet fractions. */
    static VeltraDesignItem shapeAt (const VeltraDesign& design, float cx, float cy)
    {
        auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, design.widthMM, design.heightMM);
        item.placement.center.x = cx;
        item.placement.center.y = cy;
        item.placement.recomputeCorners();
        return item;
    }

    /** Puts the sheet on top of the stack, named, and selects it alone. */
    VeltraEffect& addSheet (const VeltraDesign& design, const juce::String& name = {})
    {
        auto& manager = app->getLayerManager();
        auto* top = manager.getLayers().back();
        manager.selectLayer (top, true);
        auto& layer = addDesignLayer (design);
        layer.setLayerName (name);
        manager.selectLayer (&layer, true);
        EXPECT_EQ (manager.findLayer (&layer), manager.getNumLayers() - 1) << "stacked on top";
        return layer;
    }

    /** A framed sheet whose loose shape in the middle hangs on automatic supports, put on top; the
        supports are solved. */
    VeltraEffect& addSupportedSheet (const juce::String& name)
    {
        auto design = framedSheet();
        design.textSheet.autoSupports = true;
        design.items.push_back (shapeAt (design, 0.5f, 0.5f));
        auto& layer = addSheet (design, name);
        EXPECT_TRUE (layer.areBridgesSolved());
        EXPECT_FALSE (layer.getSheetResult().solvedBridges.empty());
        return layer;
    }

    int layerCount() { return app->getLayerManager().getNumLayers(); }

    juce::StringArray itemNames (const VeltraEffect& layer) const
    {
        juce::StringArray names;

        for (const auto& item : layer.designFromLayer().items)
            names.add (item.name);

        return names;
    }

    CountingComponent* counting = nullptr;
};
