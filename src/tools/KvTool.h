#pragma once

#include "layers/view/GenericAppDocument.h"
#include "layers/view/GenericAppDocumentTool.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class KvComponent;
class KvToolCallback;

/**
    The base of every canvas tool: a small image button whose face shows whether the tool
    is active, the owner of the options panel the tool strip shows while it is active,
    and, while it is the current tool of a document view, the receiver of the view's
    mouse and paint events. Every event operation does nothing here.

    The creator owns the tool. A tool destroyed while it is a view's current tool takes
    itself out of the view first.
*/
class KvTool : public juce::ImageButton,
               public juce::Button::Listener,
               public juce::MultiTimer,
               public GenericAppDocumentTool
{
public:
    KvTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down);
    ~KvTool() override;

    /** First observer of activation (the tool strip); not owned. */
    KvToolCallback* toolCallback = nullptr;
    /** Second observer of activation; not owned. */
    KvToolCallback* secondToolCallback = nullptr;

    /** The document view the tool works on, or null. */
    GenericAppDocument* getDocument() const noexcept      { return document.getComponent(); }
    void setToolDocument (GenericAppDocument* view) override;

    /** The tool's options panel. */
    KvComponent& getToolUIComponent() const noexcept       { return *toolUIComponent; }

    bool isToolActive() const override                     { return toolActive; }

    void documentViewChanged() override {}
    /** Asks the main component to make this tool current, or to let it go when it is already active. */
    void buttonClicked (juce::Button* button) override;
    virtual void setToolActive (bool active);
    virtual void updateToolUI();
    virtual void repaintDocument();
    void timerCallback (int timerId) override {}
    void paintUnderDocument (juce::Graphics&) override {}
    void paintOverDocument (juce::Graphics&, const KvPixelRect&) override {}
    bool keyPressed (const juce::KeyPress&) override       { return false; }
    bool keyStateChanged (bool isKeyDown) override         { return false; }

    void documentMouseUp (const juce::MouseEvent&) override {}
    void documentMouseMove (const juce::MouseEvent&) override {}
    void documentMouseDown (const juce::MouseEvent&) override {}
    void documentMouseDrag (const juce::MouseEvent&) override {}
    void documentMouseEnter (const juce::MouseEvent&) override {}
    void documentMouseExit (const juce::MouseEvent&) override {}

    /** The range a pinch may zoom the view to. */
    static constexpr float pinchMinimumZoom = 0.125f;
    static constexpr float pinchMaximumZoom = 3.0f;

protected:
    /** The integer midpoint of two pointers, each coordinate halved towards zero. */
    static juce::Point<int> midpoint (const GenericAppDocument::ActivePointer& a, const GenericAppDocument::ActivePointer& b);

    /** Starts a two-pointer pinch when exactly two pointers are down: the anchor becomes
        their midpoint, the distance the one between where they went down. */
    bool startPinch (juce::Point<int>& anchor, float& distance) const;

    /** One step of a pinch, taken from the first pointer's drags only: zooms by the change
        of spread and scrolls by the midpoint's move. A spread of 0 before or after leaves
        the zoom alone. Answers whether the event belonged to a pinch. */
    bool stepPinch (const juce::MouseEvent& event, juce::Point<int>& anchor, float& distance);

private:
    juce::Component::SafePointer<GenericAppDocument> document;
    std::unique_ptr<KvComponent> toolUIComponent;
    juce::Image normalImage, overImage, downImage;
    bool toolActive = false;

    void showFaces (bool active);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvTool)
};
