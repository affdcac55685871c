#pragma once

namespace juce { class Component; }

/**
    The one listener of bound widgets. A widget writes the new value into the model
    variable it holds first, then calls controlChanged with itself, so the receiver
    reads the new value from the model.
*/
class KvControlChangedCallback
{
public:
    virtual void controlChanged (juce::Component* control) = 0;

protected:
    // Receivers are never deleted through this interface.
    ~KvControlChangedCallback() = default;
};
