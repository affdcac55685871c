#pragma once

#include <juce_core/juce_core.h>

/** Told by a row's name plate that the user typed a new name. */
class LayerCenterItemCallback
{
public:
    virtual ~LayerCenterItemCallback() = default;
    virtual void layerNameChanged (const juce::String& newName) = 0;
};
