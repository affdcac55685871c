#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class Layer;
class LayerCallback;

/**
    An ordered list of layer prototypes from which layers are cloned by class
    name. The application fills the process-wide one at start; the stored class
    names of documents, undo snapshots and presets are turned back into layers
    through it.
*/
class LayerRegistry
{
public:
    LayerRegistry();
    ~LayerRegistry();

    /** Appends a prototype; the registry owns it. */
    void registerPrototype (std::unique_ptr<Layer> prototype);

    /** A new layer cloned from the first prototype of that exact class name, or null. */
    std::unique_ptr<Layer> createByClassName (const juce::String& className) const;

    int getNumPrototypes() const noexcept { return (int) prototypes.size(); }

    /** The prototypes in the order of registering; the registry keeps owning them. */
    std::vector<Layer*> getPrototypes() const;

    /** Gives every prototype the callback (or none), so that clones and the prototypes'
        own queries reach the open document. */
    void setPrototypeCallbacks (LayerCallback* callback);

    /** Takes the callback away from every prototype that holds it. */
    void forgetPrototypeCallback (const LayerCallback* callback);

    /** Drops the controls every prototype was built with, before the host that made them goes. */
    void deleteMainUIOfPrototypes();

    /** The process-wide registry; it lives until the framework shuts down. */
    static LayerRegistry& processWide();

private:
    std::vector<std::unique_ptr<Layer>> prototypes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayerRegistry)
};

/** Appends a prototype to the process-wide registry, which owns it. */
void registerLayerPrototype (Layer* prototype);

/** A new layer of the named class from the process-wide registry, or null. */
std::unique_ptr<Layer> createLayerByClassName (const juce::String& className);
