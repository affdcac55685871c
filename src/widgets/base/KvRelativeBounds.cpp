/*
 * Places children by relative rectangles and keeps the source text in a property of the child,
 * apart from its positioner.
 */
#include "widgets/base/KvRelativeBounds.h"

namespace
{
    const juce::Identifier expressionKey ("kvRelativeBounds");
}

void kvSetRelativeBounds (juce::Component& child, const juce::String& expression)
{
    juce::RelativeRectangle (expression).applyToComponent (child);
    child.getProperties().set (expressionKey, expression);
}

juce::String kvGetRelativeBounds (const juce::Component& child)
{
    return child.getProperties()[expressionKey].toString();
}

void kvDeleteAllChildren (juce::Component& parent)
{
    // Deleting a child takes it out of the parent, so the count shrinks; at zero the index is -1,
    // the lookup gives null and the loop ends.
    while (auto* child = parent.getChildComponent (parent.getNumChildComponents() - 1))
    {
        child->setPositioner (nullptr);
        delete child;
    }
}
