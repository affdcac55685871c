#pragma once

#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/base/KvComponent.h"
#include "widgets/layout/KvLayoutController.h"
#include "widgets/scroller/KvScroller.h"


/**
    A scrolling column of controls: a vertical scroller fills the component and shows an
    inner component holding one layout controller that stacks the rows. The inner
    component is kept as tall as the rows; when rows disappear it shrinks after they have
    moved. updateComponent refreshes every registered row from the model.

    Row operations never lay out: call layoutNow (or relayoutAnimated) after a batch.
    The container hears presses anywhere in the column through its mouse operations.
*/
class KvLayoutComponent : public KvComponent
{
public:
    KvLayoutComponent (int fullWidth, int showScrollBar);
    ~KvLayoutComponent() override;

    void updateComponent() override;

    virtual void fitContent();
    virtual void relayoutAnimated (int milliseconds, bool animate);
    virtual void rebuild (int spacing, int topMargin);
    virtual void layoutNow();
    virtual void updateContentSize();
    virtual void addItem (juce::Component* row, bool keepBounds);
    virtual void removeItem (juce::Component* row);
    virtual void addRow (KvComponent* row, bool keepBounds);
    virtual void addPair (juce::Component* left, juce::Component* right, bool keepBounds);
    virtual void insertItemAfter (juce::Component* row, juce::Component* after, bool keepBounds);
    virtual void insertItemBefore (juce::Component* row, juce::Component* before, bool keepBounds);
    virtual void insertItemAtTop (juce::Component* row, bool keepBounds);
    virtual void removeAllItems();
    virtual void setExtraSpaceAbove (juce::Component* row, int pixels);
    virtual void setExtraSpaceBelow (juce::Component* row, int pixels);

    /** The framework's add operations are not virtual: children added through the
        container itself are registered for updateComponent when they take part in it. */
    void addAndMakeVisible (juce::Component* child, int zOrder = -1);
    void addAndMakeVisible (juce::Component& child, int zOrder = -1);

    void paint (juce::Graphics&) override {}
    /** Pages get their size after their rows were added: the column follows the new width. */
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}

    KvLayoutController* getController() const noexcept          { return controller.getComponent(); }
    KvScroller* getScroller() const noexcept                    { return scroller.getComponent(); }
    KvComponent* getInside() const noexcept                     { return inside.getComponent(); }
    const juce::Array<KvUpdateComponent*>& getUpdateList() const noexcept { return updateList; }
    EaseComponentAnimator& getAnimator() noexcept               { return animator; }

    static constexpr int scrollBarGutter = 8;
    static constexpr int contentInset = 5;

protected:
    int fullWidth;
    EaseComponentAnimator animator;
    juce::Array<KvUpdateComponent*> updateList;
    // Watched: a layer deletes its pages' children before the pages themselves.
    juce::Component::SafePointer<KvLayoutController> controller;
    juce::Component::SafePointer<KvScroller> scroller;
    juce::Component::SafePointer<KvComponent> inside;
    int showScrollBar;

    /** Appends the component to the update list when it takes part in model refreshes. */
    void registerForUpdates (juce::Component* component);

private:
    void detachListeners();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvLayoutComponent)
};
