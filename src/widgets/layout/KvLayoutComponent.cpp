/*
 * Keeps a scrolling column of rows: a scroller shows an inner component, which holds the
 * controller that arranges the rows. Row calls pass through to the controller, and on the way rows
 * that can be updated are noted in a list that updateComponent walks. Adding or removing a row
 * does not resize the column here; the caller follows up with layoutNow, relayoutAnimated or
 * updateContentSize. These measure the rows and fit the inner component and controller to the
 * total height.
 */
#include "widgets/layout/KvLayoutComponent.h"

#include "widgets/animation/KvEasing.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/layout/KvLayoutController.h"
#include "widgets/scroller/KvScroller.h"

KvLayoutComponent::KvLayoutComponent (int fullWidthToUse, int showScrollBarToUse)
    : fullWidth (fullWidthToUse),
      showScrollBar (showScrollBarToUse)
{
    rebuild (10, 10);
}

KvLayoutComponent::~KvLayoutComponent()
{
    animator.cancelAllAnimations (false);
    detachListeners();
}

void KvLayoutComponent::detachListeners()
{
    if (scroller != nullptr)
        scroller->removeMouseListener (this);
    if (inside != nullptr)
        inside->removeMouseListener (this);
}

// The list holds plain pointers and other components are skipped. A listed row must leave through
// removeItem or removeAllItems before it is deleted, or updateComponent would call a dead object.
void KvLayoutComponent::registerForUpdates (juce::Component* component)
{
    if (auto* updatable = dynamic_cast<KvUpdateComponent*> (component))
        updateList.add (updatable);
}

void KvLayoutComponent::updateComponent()
{
    // The size is read on each pass, so an update that shortens the list does not run past its
    // end.
    for (int i = 0; i < updateList.size(); ++i)
        updateList.getUnchecked (i)->updateComponent();
}

//==============================================================================
void KvLayoutComponent::rebuild (int spacing, int topMargin)
{
    // Animations and listeners refer to the old components, so both are released before the
    // delete.
    animator.cancelAllAnimations (false);
    detachListeners();

    if (auto* old = scroller.getComponent())
    {
        old->setPositioner (nullptr);
        delete old;  // takes the inner component and the controller with it
    }
    scroller = nullptr;
    inside = nullptr;
    controller = nullptr;
    updateList.clear();

    scroller = new KvScroller ("KvLayoutComponentScroller");
    scroller->addMouseListener (this, true);
    scroller->setInterceptsMouseClicks (true, true);
    // Calls the base version, since this class's own would try to register the scroller for
    // updates.
    KvComponent::addAndMakeVisible (scroller);
    kvSetRelativeBounds (*scroller, "0, 0, left + parent.width, top +parent.height");
    scroller->setScrollBarsShown (true, false);
    scroller->setScrollBarThickness (10);
    scroller->horizontal = false;
    // Zero removes the bars and the wheel scrolling together.
    if (showScrollBar == 0)
    {
        scroller->setScrollBarsShown (false, false, false, false);
        scroller->wheelScrollEnabled = false;
    }

    inside = new KvComponent ("KvLayoutComponentScrollerInsideComponent");
    scroller->setViewedComponent (inside, true);
    inside->addMouseListener (this, true);

    controller = new KvLayoutController (spacing);
    controller->topMargin = topMargin;
    inside->addAndMakeVisible (controller);

    updateContentSize();
}

// Sizes the inner component and controller from heights already measured. With fullWidth at 1 both
// take the scroller's whole width; otherwise room is left for the scroll bar and the controller is
// inset, with jmax keeping a very narrow view from giving negative widths.
void KvLayoutComponent::fitContent()
{
    if (scroller == nullptr || inside == nullptr || controller == nullptr)
        return;

    // A positioner left in place could override the fixed bounds set below.
    inside->setPositioner (nullptr);
    controller->setPositioner (nullptr);

    const int height = controller->getTotalHeight() + contentInset;
    if (fullWidth == 1)
    {
        inside->setSize (scroller->getWidth(), height);
        controller->setBounds (0, 0, inside->getWidth(), inside->getHeight());
    }
    else
    {
        inside->setSize (juce::jmax (0, scroller->getWidth() - scrollBarGutter), height);
        controller->setBounds (contentInset, 0, juce::jmax (0, inside->getWidth() - 13), inside->getHeight());
    }
}

void KvLayoutComponent::resized()
{
    if (scroller == nullptr || inside == nullptr || controller == nullptr)
        return;

    // The scroller's expression follows only after this call: size it now.
    scroller->setBounds (getLocalBounds());
    const int width = fullWidth == 1 ? scroller->getWidth() : juce::jmax (0, scroller->getWidth() - scrollBarGutter);
    // The column's height comes from its rows, so only a changed width calls for a new fit.
    if (inside->getWidth() != width)
        fitContent();
}

void KvLayoutComponent::updateContentSize()
{
    // Comes before fitContent, which reads the controller's total height.
    if (controller != nullptr)
        controller->measureItems();
    fitContent();
}

void KvLayoutComponent::layoutNow()
{
    if (controller != nullptr)
        controller->layoutItems();
    updateContentSize();
}

void KvLayoutComponent::relayoutAnimated (int milliseconds, bool animate)
{
    // An earlier animation would go on driving both components towards the old height.
    animator.cancelAllAnimations (true);
    if (controller == nullptr)
        return;
    controller->animateLayout (milliseconds, animate);

    if (scroller == nullptr || inside == nullptr)
        return;

    controller->measureItems();
    inside->setPositioner (nullptr);
    controller->setPositioner (nullptr);

    const int height = controller->getTotalHeight() + contentInset;
    // A growing column takes its new height at once, so the rows have room to move into. From 500
    // to 700 ends here; from 500 to 400 goes on below.
    if (milliseconds == 0 || inside->getHeight() < height)
    {
        updateContentSize();
        return;
    }

    // The column shrinks: keep its height until the rows have moved up.
    const int width = fullWidth == 1 ? scroller->getWidth() : juce::jmax (0, scroller->getWidth() - scrollBarGutter);
    inside->setSize (width, inside->getHeight());
    if (fullWidth == 1)
        controller->setBounds (0, 0, width, inside->getHeight());
    else
        controller->setBounds (contentInset, 0, juce::jmax (0, width - 13), inside->getHeight());

    // The shrink outlasts the row movement by 400 ms: 250 ms for the rows gives 650 ms here. Both
    // components get the same target height and timing, because nothing else ties the controller
    // to its parent's size.
    const int duration = milliseconds + 400;
    const auto insideTarget = inside->getBounds().withHeight (height);
    const auto controllerTarget = controller->getBounds().withHeight (height);
    if (duration <= 5)
    {
        inside->setBounds (insideTarget);
        controller->setBounds (controllerTarget);
    }
    else
    {
        animator.animateComponent (inside, insideTarget, duration, false, KvEaseKind::backIn, 1.0f, 0.5, 0.5);
        animator.animateComponent (controller, controllerTarget, duration, false, KvEaseKind::backIn, 1.0f, 0.5, 0.5);
    }
}

//==============================================================================
void KvLayoutComponent::addItem (juce::Component* row, bool keepBounds)
{
    registerForUpdates (row);
    controller->addItem (row, keepBounds);
}

void KvLayoutComponent::removeItem (juce::Component* row)
{
    // Removes every entry, as a row registered twice is listed twice.
    if (auto* updatable = dynamic_cast<KvUpdateComponent*> (row))
        updateList.removeAllInstancesOf (updatable);
    controller->removeItem (row);
}

void KvLayoutComponent::addRow (KvComponent* row, bool keepBounds)
{
    registerForUpdates (row);
    controller->addRow (row, keepBounds);
}

void KvLayoutComponent::addPair (juce::Component* left, juce::Component* right, bool keepBounds)
{
    registerForUpdates (left);
    registerForUpdates (right);
    controller->addPair (left, right, keepBounds);
}

void KvLayoutComponent::insertItemAfter (juce::Component* row, juce::Component* after, bool keepBounds)
{
    registerForUpdates (row);
    controller->insertItemAfter (row, after, keepBounds);
}

void KvLayoutComponent::insertItemBefore (juce::Component* row, juce::Component* before, bool keepBounds)
{
    registerForUpdates (row);
    controller->insertItemBefore (row, before, keepBounds);
}

void KvLayoutComponent::insertItemAtTop (juce::Component* row, bool keepBounds)
{
    registerForUpdates (row);
    controller->insertItemAtTop (row, keepBounds);
}

// Must read the controller's rows before they are removed. A pair sits in a combined row, but
// addPair registered its two controls, so the search goes one level down for those.
void KvLayoutComponent::removeAllItems()
{
    // The rows go back to the caller, who may delete them: forget them here too.
    for (auto* row : controller->getItems())
    {
        if (auto* updatable = dynamic_cast<KvUpdateComponent*> (row))
            updateList.removeAllInstancesOf (updatable);
        if (dynamic_cast<KvLayoutControllerCombinedComponent*> (row) != nullptr)
            for (auto* control : row->getChildren())
                if (auto* updatable = dynamic_cast<KvUpdateComponent*> (control))
                    updateList.removeAllInstancesOf (updatable);
    }

    controller->removeAllItems();
}

void KvLayoutComponent::setExtraSpaceAbove (juce::Component* row, int pixels)
{
    controller->setExtraSpaceAbove (row, pixels);
}

void KvLayoutComponent::setExtraSpaceBelow (juce::Component* row, int pixels)
{
    controller->setExtraSpaceBelow (row, pixels);
}

// Registers children placed directly on this component too. They are not rows, so removeAllItems
// leaves them in the list.
void KvLayoutComponent::addAndMakeVisible (juce::Component* child, int zOrder)
{
    registerForUpdates (child);
    KvComponent::addAndMakeVisible (child, zOrder);
}

void KvLayoutComponent::addAndMakeVisible (juce::Component& child, int zOrder)
{
    // Forwards to the pointer version, so the child is registered just once.
    addAndMakeVisible (&child, zOrder);
}
