#pragma once

#include "widgets/base/KvModelInputCallback.h"
#include "widgets/base/KvUpdateComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The base of the in-house widgets: a component that owns its children, can be
    refreshed from the model and hands clicks outside it, while it is modal, to a listener.

    Every child added with the framework's add operations is owned and deleted by the
    destructor, last child first. A child that something else owns (a layer's page or
    controls, a tool panel) is added with addForeignChild instead: the destructor only
    detaches it.

    The framework reports a click outside a modal component on the press; this class
    reports it to modalInputCallback once the mouse button is released, after the
    framework's own reaction to the press has run.
*/
class KvComponent : public juce::Component,
                    public KvUpdateComponent,
                    public KvModelInputCallback
{
public:
    explicit KvComponent (const juce::String& name = {});
    ~KvComponent() override;

    /** Set by the owner to hear about clicks outside this component while it is modal (not owned). */
    KvModelInputCallback* modalInputCallback = nullptr;

    void inputAttemptWhenModal() override;

    void updateComponent() override {}

    /** Adds a child this component does not own; the destructor detaches it instead of deleting it. */
    void addForeignChild (juce::Component* child, bool makeVisible = true, int zOrder = -1);

    /** Whether the child was added with addForeignChild and is still a child. */
    bool isForeignChild (const juce::Component* child) const;

    /** The default place of this component, a relative-rectangle expression of its
        parent ("0, 0, left + parent.width, top + 44"). Widgets are built before they have
        a parent, so it takes effect when the component is added while still unplaced;
        an owner that sets bounds before adding it keeps its own. */
    void setBoundsInParent (const juce::String& expression);

    void parentHierarchyChanged() override;

protected:
    /** Called when the mouse button of a click outside this modal component is released. */
    virtual void modalInputReleased();

private:
    class ReleaseWatcher;
    class ForeignChildren;

    std::unique_ptr<ForeignChildren> foreignChildren;
    std::unique_ptr<ReleaseWatcher> releaseWatcher;
    juce::String boundsInParent;

    void applyBoundsInParent();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvComponent)
};
