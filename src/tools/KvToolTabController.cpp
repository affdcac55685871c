/*
 * Lays out the tool buttons, the separator and the area for the active tool's options panel, and
 * decides which tool is current after a change. rebuildStrip takes the strip apart, builds it
 * again from the host's tools and those of a single selected layer, then hands the chosen tool to
 * the host. toolActiveChanged swaps the panel when a tool reports a change. Buttons and panels
 * belong to their tools, so the strip detaches them and does not delete them.
 */
#include "tools/KvToolTabController.h"

#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "tools/KvTool.h"
#include "tools/KvToolHost.h"
#include "widgets/base/KvImageComponent.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/tabs/KvTabArt.h"

#include <algorithm>

namespace
{
    bool listHolds (const std::vector<KvTool*>& tools, const KvTool* tool)
    {
        return std::find (tools.begin(), tools.end(), tool) != tools.end();
    }

    std::vector<KvTool*> applicationTools()
    {
        if (auto* host = KvToolHost::current())
            return host->applicationTools();
        return {};
    }
}

KvToolTabController::KvToolTabController (LayerManager* manager)
    : layerManager (manager)
{
}

KvToolTabController::~KvToolTabController()
{
    releaseTools();
    clearToolPanel();

    // Either may have been taken out of the strip by a rebuild: then no one else deletes it.
    if (toolInsideUIComponent != nullptr && toolInsideUIComponent->getParentComponent() != this)
        delete toolInsideUIComponent;
}

KvTool* KvToolTabController::getCurrentTool() const noexcept
{
    return currentTool.getComponent();
}

void KvToolTabController::releaseTools()
{
    for (auto& tool : listenedTools)
    {
        if (auto* t = tool.getComponent())
        {
            // Another observer may have taken this slot since, so it is cleared only while it
            // still points here.
            if (t->toolCallback == this)
                t->toolCallback = nullptr;
            t->setPositioner (nullptr);
        }
    }
    listenedTools.clear();
}

void KvToolTabController::clearToolPanel()
{
    if (toolInsideUIComponent == nullptr)
        return;

    // The panels belong to their tools.
    for (auto* panel : toolInsideUIComponent->getChildren())
        panel->setPositioner (nullptr);
    toolInsideUIComponent->removeAllChildren();
}

void KvToolTabController::showPanelOf (KvTool* tool)
{
    if (toolInsideUIComponent != nullptr && tool != nullptr)
        toolInsideUIComponent->addForeignChild (&tool->getToolUIComponent());
}

void KvToolTabController::setEnabled (bool enabled)
{
    // The old cover goes first, so disabling twice still leaves one; the new one is added last and
    // lies over the strip's other children.
    if (blockingComponent != nullptr)
    {
        blockingComponent->setPositioner (nullptr);
        delete blockingComponent;
        blockingComponent = nullptr;
    }

    if (! enabled)
    {
        blockingComponent = new KvComponent ("blockingComponent");
        addAndMakeVisible (blockingComponent);
        kvSetRelativeBounds (*blockingComponent, "0, 0, left + parent.width, top + parent.height");
    }

    juce::Component::setEnabled (enabled);
}

void KvToolTabController::toolActiveChanged (KvTool* tool, bool active)
{
    clearToolPanel();

    if (! active || tool == nullptr)
        return;

    // A layer's tool gets its panel shown but is not remembered here, so currentTool keeps its
    // earlier value.
    if (listHolds (applicationTools(), tool))
        currentTool = tool;

    showPanelOf (tool);
}

void KvToolTabController::rebuildStrip (bool showLayerTools, bool showToolPanel)
{
    // 1. Let go of the tools, drop what the strip made itself.
    releaseTools();
    // Works from the back until getChildComponent answers null for index -1. Deleting a child also
    // takes it out of its parent, so the loop advances either way. The panel area and the cover
    // are only detached, because members still point to them.
    while (auto* child = getChildComponent (getNumChildComponents() - 1))
    {
        child->setPositioner (nullptr);
        if (isForeignChild (child) || child == toolInsideUIComponent || child == blockingComponent)
            removeChildComponent (child);
        else
            delete child;
    }
    separator = nullptr;

    // A host without its tools yet offers none rather than empty slots.
    auto global = applicationTools();
    global.erase (std::remove (global.begin(), global.end(), nullptr), global.end());
    const bool single = layerManager != nullptr && layerManager->getSelectedLayers().size() == 1;
    Layer* layer = single ? layerManager->getSelectedLayer() : nullptr;
    const auto layerTools = layer != nullptr ? layer->getTools() : std::vector<KvTool*>();

    // 2. Nothing to show.
    if (global.empty() && layerTools.empty())
    {
        clearToolPanel();
        delete toolInsideUIComponent;
        toolInsideUIComponent = nullptr;
        if (blockingComponent != nullptr)
            addAndMakeVisible (blockingComponent);
        return;
    }

    // 3. Keep the current tool while it is still on offer; the layer's last tool is not.
    if (auto* current = currentTool.getComponent())
    {
        // The search stops before the last layer tool: of A, B and C, A and B can be kept and C
        // cannot. The size test also keeps end() - 1 from being formed on an empty list.
        const bool kept = listHolds (global, current)
                       || (layerTools.size() > 1 && std::find (layerTools.begin(), layerTools.end() - 1, current) != layerTools.end() - 1);
        if (! kept)
            currentTool = nullptr;
    }

    // 4. Choose one.
    if (layer != nullptr && layer->getDefaultTool() != nullptr)
    {
        // The layer's default replaces a kept tool that is not active; an active one stays.
        if (currentTool == nullptr || ! currentTool->isToolActive())
            currentTool = layer->getDefaultTool();
    }
    if (currentTool == nullptr)
    {
        currentTool = KvToolHost::current() != nullptr ? KvToolHost::current()->defaultTool() : nullptr;
        if (currentTool == nullptr && ! layerTools.empty())
            currentTool = layerTools.front();
    }

    // 5. Buttons.
    int x = 0;
    auto place = [this, &x] (KvTool* tool)
    {
        tool->toolCallback = this;
        listenedTools.emplace_back (tool);
        addForeignChild (tool);
        kvSetRelativeBounds (*tool, juce::String::formatted ("%d, 3, left + 24, top + 24", x));
        x += buttonStep;
    };
    for (auto* tool : global)
        place (tool);
    // Layer tools left out here get no button and no callback to this strip, yet they still took
    // part in the choice above.
    if (showLayerTools)
        for (auto* tool : layerTools)
            place (tool);

    // 6. Separator.
    auto* groove = new KvImageComponent();
    groove->setImage (KvTabArt::separator(), juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (groove);
    // x is now one step past the last button. At 100, the groove would span 103 to 105 and the
    // panel area would start at 123.
    kvSetRelativeBounds (*groove, juce::String::formatted ("%d, 3, left + 2, top + 23", x + 3));
    separator = groove;

    // 7. Tool panel area.
    if (toolInsideUIComponent != nullptr)
    {
        clearToolPanel();
        delete toolInsideUIComponent;
    }
    toolInsideUIComponent = new KvComponent ("toolInsideUIComponent");
    addChildComponent (toolInsideUIComponent);
    kvSetRelativeBounds (*toolInsideUIComponent, juce::String::formatted ("%d, 0, left + parent.width, top + 24 + 3", x + 23));
    toolInsideUIComponent->setVisible (showToolPanel);

    // A strip disabled before the rebuild stays covered.
    if (blockingComponent != nullptr)
        addAndMakeVisible (blockingComponent);

    // 8. Make the chosen tool current.
    if (auto* tool = currentTool.getComponent())
    {
        // The switch comes last: the placed buttons now report to this strip and the panel area
        // exists, so a toolActiveChanged raised during the call can place its panel. Without a
        // host the panel is shown all the same.
        if (auto* host = KvToolHost::current())
            host->setCurrentTool (tool);
        showPanelOf (tool);
    }
}
