#pragma once

#include "widgets/base/KvUpdateComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** An image component that takes part in model refreshes (with nothing to reload). */
class KvImageComponent : public juce::ImageComponent,
                         public KvUpdateComponent
{
public:
    explicit KvImageComponent (const juce::String& name = {});

    void updateComponent() override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvImageComponent)
};
