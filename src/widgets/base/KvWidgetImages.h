#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The widget set's pictures, embedded in the program. */
namespace KvWidgetImages
{
    /** An embedded picture decoded once and kept in the framework's image cache;
        a null image when the name is unknown. */
    juce::Image get (const char* resourceName);
}
