#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Places the child by a four-term relative-rectangle expression naming its parent and
    siblings ("0, 27, left + parent.width, top + 27"). The expression stays with the child
    and is applied again whenever the components it names move or resize. */
void kvSetRelativeBounds (juce::Component& child, const juce::String& expression);

/** The expression the child was last placed by, as it was written; empty when it never had one.
    It stays after the child's positioner is dropped, so it can be applied again. */
juce::String kvGetRelativeBounds (const juce::Component& child);

/** Deletes every child of the parent, last first, dropping each one's relative-rectangle
    expression before it is taken out, so no expression is evaluated without its parent. */
void kvDeleteAllChildren (juce::Component& parent);
