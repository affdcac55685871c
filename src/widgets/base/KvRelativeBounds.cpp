#include "widgets/base/KvRelativeBounds.h"

void kvSetRelativeBounds (juce::Component& child, const juce::String& expression)
{
    juce::RelativeRectangle (expression).applyToComponent (child);
}

void kvDeleteAllChildren (juce::Component& parent)
{
    while (auto* child = parent.getChildComponent (parent.getNumChildComponents() - 1))
    {
        child->setPositioner (nullptr);
        delete child;
    }
}
