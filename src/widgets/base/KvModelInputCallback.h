#pragma once

namespace juce { class Component; }

/** Told when the user clicks outside a component that is currently modal. */
class KvModelInputCallback
{
public:
    virtual ~KvModelInputCallback() = default;

    virtual void modalInputAttempted (juce::Component* component) {}
};
