#include "widgets/base/KvUpdateComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

void KvUpdateComponent::updateChildrenOf (juce::Component& parent)
{
    // A refresh may rebuild children, so walk a copy of the list held by safe pointers.
    juce::Array<juce::Component::SafePointer<juce::Component>> children;
    for (auto* child : parent.getChildren())
        children.add (child);

    for (auto& child : children)
        if (auto* updatable = dynamic_cast<KvUpdateComponent*> (child.getComponent()))
            updatable->updateComponent();
}
