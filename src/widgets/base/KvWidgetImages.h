#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The widget set's pictures, embedded in the program. */
namespace KvWidgetImages
{
    /** An embedded picture decoded once and kept in the framework's image cache;
        a null image when the name is unknown. */
    juce::Image get (const char* resourceName);

    /** A picture drawn in code once and kept in the framework's image cache under the key,
        which lets go of it at shutdown. */
    juce::Image drawnOnce (juce::int64 key, const std::function<juce::Image()>& draw);
}
