#include "widgets/base/KvComponent.h"

#include "widgets/base/KvRelativeBounds.h"

/** Waits for the mouse button of a blocked press to come up; the peer keeps the
    button state current even while the press went nowhere. */
class KvComponent::ReleaseWatcher final : private juce::Timer
{
public:
    explicit ReleaseWatcher (KvComponent& ownerToTell) : owner (ownerToTell) {}

    void arm()
    {
        if (! isTimerRunning())
            startTimer (pollIntervalMs);
    }

private:
    static constexpr int pollIntervalMs = 10;

    void timerCallback() override
    {
        if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
            return;

        stopTimer();
        // The owner may delete itself (and this watcher) here: nothing may follow.
        owner.modalInputReleased();
    }

    KvComponent& owner;
};

/** The children this component holds without owning them. Each is watched, so one that
    moves to another parent or is deleted by its owner stops counting at once. */
class KvComponent::ForeignChildren final : private juce::ComponentListener
{
public:
    explicit ForeignChildren (KvComponent& ownerToUse) : owner (ownerToUse) {}

    ~ForeignChildren() override
    {
        for (auto* child : children)
            child->removeComponentListener (this);
    }

    void add (juce::Component& child)
    {
        if (! children.contains (&child))
        {
            children.add (&child);
            child.addComponentListener (this);
        }
    }

    bool contains (const juce::Component* child) const   { return children.contains (const_cast<juce::Component*> (child)); }

    void forget (juce::Component& child)
    {
        child.removeComponentListener (this);
        children.removeFirstMatchingValue (&child);
    }

private:
    void componentParentHierarchyChanged (juce::Component& child) override
    {
        if (child.getParentComponent() != &owner)
            forget (child);
    }

    void componentBeingDeleted (juce::Component& child) override
    {
        forget (child);
    }

    KvComponent& owner;
    juce::Array<juce::Component*> children;
};

KvComponent::KvComponent (const juce::String& name)
    : foreignChildren (std::make_unique<ForeignChildren> (*this))
{
    setName (name);
}

KvComponent::~KvComponent()
{
    releaseWatcher.reset();

    // Leaving the parent below must not evaluate this component's own expression.
    setPositioner (nullptr);

    // Last child first; a child's destructor may take siblings with it, so the list is
    // read afresh each time.
    while (auto* child = getChildComponent (getNumChildComponents() - 1))
    {
        if (isForeignChild (child))
        {
            foreignChildren->forget (*child);
            removeChildComponent (child);
        }
        else
        {
            // Its expression must not be evaluated once it has left this component.
            child->setPositioner (nullptr);
            delete child;  // its destructor takes it out of the child list
        }
    }
}

void KvComponent::inputAttemptWhenModal()
{
    juce::Component::inputAttemptWhenModal();

    if (releaseWatcher == nullptr)
        releaseWatcher = std::make_unique<ReleaseWatcher> (*this);
    releaseWatcher->arm();
}

void KvComponent::modalInputReleased()
{
    if (modalInputCallback != nullptr)
        modalInputCallback->modalInputAttempted (this);
}

void KvComponent::addForeignChild (juce::Component* child, bool makeVisible, int zOrder)
{
    if (child == nullptr)
        return;

    if (makeVisible)
        addAndMakeVisible (child, zOrder);
    else
        addChildComponent (child, zOrder);

    // Marked after adding: the move from an earlier parent would unmark it.
    foreignChildren->add (*child);
}

bool KvComponent::isForeignChild (const juce::Component* child) const
{
    if (child == nullptr || child->getParentComponent() != this)
        return false;

    return foreignChildren->contains (child);
}

void KvComponent::setBoundsInParent (const juce::String& expression)
{
    boundsInParent = expression;
    applyBoundsInParent();
}

void KvComponent::parentHierarchyChanged()
{
    juce::Component::parentHierarchyChanged();
    if (boundsInParent.isNotEmpty())
        applyBoundsInParent();
}

void KvComponent::applyBoundsInParent()
{
    if (getParentComponent() == nullptr)
        setPositioner (nullptr);
    else if (getPositioner() == nullptr && getBounds().isEmpty())
        kvSetRelativeBounds (*this, boundsInParent);
}
