/*
 * Keeps layer prototypes in registration order and makes new layers by asking the matching one for
 * an instance. The free functions work on one process-wide registry, created on first use and
 * deleted by JUCE at shutdown, while callback and control changes run over all prototypes of a
 * registry.
 */
#include "layers/LayerRegistry.h"

#include "layers/Layer.h"

namespace
{
    // Prototypes hold components, so they must go while the framework still runs.
    struct ProcessWideRegistry : private juce::DeletedAtShutdown
    {
        // Resets the singleton pointer, which would otherwise keep pointing at the deleted object.
        ~ProcessWideRegistry() override { clearSingletonInstance(); }

        LayerRegistry registry;

        JUCE_DECLARE_SINGLETON (ProcessWideRegistry, false)
    };

    JUCE_IMPLEMENT_SINGLETON (ProcessWideRegistry)
}

LayerRegistry::LayerRegistry() = default;
LayerRegistry::~LayerRegistry() = default;

void LayerRegistry::registerPrototype (std::unique_ptr<Layer> prototype)
{
    if (prototype != nullptr)
        prototypes.push_back (std::move (prototype));
}

std::unique_ptr<Layer> LayerRegistry::createByClassName (const juce::String& className) const
{
    // The first match wins, so a later prototype with the same class name is never cloned here.
    for (auto& prototype : prototypes)
        if (prototype->getClassName() == className)
            return prototype->createInstance();

    return nullptr;
}

void LayerRegistry::setPrototypeCallbacks (LayerCallback* callback)
{
    for (auto& prototype : prototypes)
        prototype->setLayerCallback (callback);
}

void LayerRegistry::forgetPrototypeCallback (const LayerCallback* callback)
{
    // Compares pointers only, so prototypes that hold a different callback keep it.
    for (auto& prototype : prototypes)
        if (prototype->getLayerCallback() == callback)
            prototype->setLayerCallback (nullptr);
}

LayerRegistry& LayerRegistry::processWide()
{
    return ProcessWideRegistry::getInstance()->registry;
}

void LayerRegistry::deleteMainUIOfPrototypes()
{
    for (auto& prototype : prototypes)
        prototype->deleteMainUI();
}

void registerLayerPrototype (Layer* prototype)
{
    // Ownership passes at once; a null prototype is ignored by registerPrototype.
    LayerRegistry::processWide().registerPrototype (std::unique_ptr<Layer> (prototype));
}

std::unique_ptr<Layer> createLayerByClassName (const juce::String& className)
{
    return LayerRegistry::processWide().createByClassName (className);
}

std::vector<Layer*> LayerRegistry::getPrototypes() const
{
    std::vector<Layer*> result;

    for (auto& prototype : prototypes)
        result.push_back (prototype.get());

    return result;
}
