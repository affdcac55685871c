#pragma once

namespace juce { class MouseEvent; }

/** Takes every mouse event of a document view instead of its tool while installed
    (the colour picker does this while it picks from the document). */
class GenericAppDocumentMouseInterceptCallback
{
public:
    virtual ~GenericAppDocumentMouseInterceptCallback() = default;

    virtual void interceptMouseUp (const juce::MouseEvent&) {}
    virtual void interceptMouseMove (const juce::MouseEvent&) {}
    virtual void interceptMouseDown (const juce::MouseEvent&) {}
    virtual void interceptMouseDrag (const juce::MouseEvent&) {}
    virtual void interceptMouseEnter (const juce::MouseEvent&) {}
    virtual void interceptMouseExit (const juce::MouseEvent&) {}
};
