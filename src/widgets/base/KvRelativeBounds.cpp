#include "widgets/base/KvRelativeBounds.h"

void kvSetRelativeBounds (juce::Component& child, const juce::String& expression)
{
    juce::RelativeRectangle (expression).applyToComponent (child);
}
