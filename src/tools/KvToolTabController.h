#pragma once

#include "tools/KvToolCallback.h"
#include "widgets/base/KvComponent.h"
#include "widgets/base/KvControlChangedCallback.h"
#include "widgets/tabs/KvMainTabControllerCallback.h"

#include <vector>

class KvTool;
class LayerManager;

/**
    The strip of canvas-tool buttons: the application's tools, then the selected layer's,
    a separator, and right of it the option panel of the current tool. The application's
    tools and default tool come from the installed KvToolHost.

    Tools and their panels belong to the application or the layers: the strip holds them
    as foreign children, lets go of them on every rebuild and when it goes, and takes
    itself out of the tools' listener slot then. While disabled, a blocking component
    covers the strip.
*/
class KvToolTabController : public KvComponent,
                            public KvToolCallback,
                            public KvControlChangedCallback,
                            public KvMainTabControllerCallback
{
public:
    explicit KvToolTabController (LayerManager* layerManager);
    ~KvToolTabController() override;

    void toolActiveChanged (KvTool* tool, bool active) override;
    void controlChanged (juce::Component*) override {}
    virtual void rebuildStrip (bool showLayerTools, bool showToolPanel);

    /** The framework's setEnabled is not virtual: call this one on the strip. */
    void setEnabled (bool enabled);

    KvComponent* getBlockingComponent() const noexcept      { return blockingComponent; }
    KvComponent* getToolPanelArea() const noexcept          { return toolInsideUIComponent; }
    KvTool* getCurrentTool() const noexcept;
    juce::Component* getSeparator() const noexcept          { return separator; }

    static constexpr int buttonStep = 39;

private:
    KvComponent* blockingComponent = nullptr;
    KvComponent* toolInsideUIComponent = nullptr;
    LayerManager* layerManager;
    juce::Component::SafePointer<KvTool> currentTool;
    juce::Component* separator = nullptr;
    std::vector<juce::Component::SafePointer<KvTool>> listenedTools;

    void clearToolPanel();
    void releaseTools();
    void showPanelOf (KvTool* tool);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvToolTabController)
};
