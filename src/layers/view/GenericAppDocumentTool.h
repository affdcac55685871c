#pragma once

#include "foundation/KvPixelRect.h"

namespace juce
{
    class Graphics;
    class MouseEvent;
}

class GenericAppDocument;

/**
    What a document view needs of its current canvas tool. The tools live above the view,
    so the view owns this interface and the tool base class implements it.
*/
class GenericAppDocumentTool
{
public:
    virtual ~GenericAppDocumentTool() = default;

    /** Whether the tool is active: only then does the view feed it. */
    virtual bool isToolActive() const = 0;

    /** The view stores itself in the tool before every call it makes. */
    virtual void setToolDocument (GenericAppDocument* view) = 0;

    /** After every zoom change the view makes (not after plain scrolling). */
    virtual void documentViewChanged() {}

    virtual void paintUnderDocument (juce::Graphics&) {}
    virtual void paintOverDocument (juce::Graphics&, const KvPixelRect& imageRectInView) {}

    virtual void documentMouseUp (const juce::MouseEvent&) {}
    virtual void documentMouseMove (const juce::MouseEvent&) {}
    virtual void documentMouseDown (const juce::MouseEvent&) {}
    virtual void documentMouseDrag (const juce::MouseEvent&) {}
    virtual void documentMouseEnter (const juce::MouseEvent&) {}
    virtual void documentMouseExit (const juce::MouseEvent&) {}
};
