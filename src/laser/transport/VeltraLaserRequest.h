#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace VeltraLaserFrame
{
    /** Answers true once the user cancelled or the worker is ending; device code asks it at
        least every 50 ms. */
    using Cancel = std::function<bool()>;

    /** The request function a networked-laser driver works through: (path, body, post flag,
        cancel function, error text) -> reply body. An empty reply means no usable answer came;
        the reason, if any, is in the error text. A cancelled request leaves the error empty. */
    /** An empty cancel function never cancels. */
    inline bool isCancelled (const Cancel& cancel)
    {
        return cancel && cancel();
    }

    using Request = std::function<juce::String (const char* path, const juce::String& body, bool post,
                                                const Cancel& cancel, juce::String& error)>;
}
