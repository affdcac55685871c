#pragma once

#include "widgets/base/KvComponent.h"

class KvPaintComponent;

/** Draws a KvPaintComponent with the owner's own code. */
class KvPaintComponentCallback
{
public:
    virtual ~KvPaintComponentCallback() = default;

    virtual void paint (KvPaintComponent& component, juce::Graphics& g) = 0;
};

/** A component whose whole drawing is done by a callback (previews of the new-project wizard). */
class KvPaintComponent : public KvComponent
{
public:
    /** The callback is required and not owned; it must outlive the component. */
    KvPaintComponent (const juce::String& name, KvPaintComponentCallback& callback);

    void paint (juce::Graphics& g) override;

private:
    KvPaintComponentCallback* paintCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvPaintComponent)
};
