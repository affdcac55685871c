#pragma once

#include "widgets/base/KvControlChangedCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The widget set's pointer bubble: a framework call-out box drawn dark, which closes on
    Escape, on a click outside it or when it stops showing, and then tells its one
    listener, once, that it was dismissed.

    The owner creates it with new, sets dismissCallback (and allowDocumentEvents), makes
    it modal through the widget host, and deletes it after the dismissal; the box never
    deletes itself and never owns its content.

    placement 0 lets the box take whichever side of the target fits best; 1 keeps it
    below or above the target. The framework box picks among all four sides, so the
    position is worked out here with the same nearest-fit rule over the allowed sides.
*/
class KvCallOutBox : public juce::CallOutBox,
                     public KvControlChangedCallback,
                     public juce::ComponentMovementWatcher
{
public:
    KvCallOutBox (juce::Component& content, juce::Rectangle<int> areaToPointTo,
                  juce::Component* parentComponent, int placement);
    ~KvCallOutBox() override;

    /** Told once, with the box, when it is dismissed; cleared before it is called (not owned). */
    KvControlChangedCallback* dismissCallback = nullptr;

    float fillOpacity = 1.0f;
    bool dismissed = false;

    /** Lets mouse events reach the document view while the box is modal. */
    bool allowDocumentEvents = false;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool canModalEventBeSentToComponent (const juce::Component* target) override;
    void inputAttemptWhenModal() override;

    /** Dismisses the box when it is no longer showing and has not been dismissed yet. */
    virtual void dismissIfHidden();

    void controlChanged (juce::Component*) override {}

    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override;

    bool hitTest (int x, int y) override;
    void resized() override;
    void moved() override;
    void childBoundsChanged (juce::Component* child) override;

    int getPlacement() const noexcept                       { return placement; }

    /** Where the arrow points, in the parent's coordinates. */
    juce::Point<float> getArrowTip() const noexcept         { return arrowTip; }

    static constexpr float arrowLength = 16.0f;

private:
    void reposition();
    void rebuildOutline();

    juce::Component& contentComponent;
    juce::Rectangle<int> target, fitArea;
    int placement;
    juce::Point<float> arrowTip;
    juce::Path bubble;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvCallOutBox)
};
