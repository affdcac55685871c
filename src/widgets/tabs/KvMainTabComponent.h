#pragma once

#include "widgets/base/KvControlChangedCallback.h"
#include "widgets/layout/KvLayoutComponent.h"
#include "widgets/tabs/KvTabSegmentButton.h"

#include <memory>

class KvMainTabComponent;

/** Hears that a page became the shown page of its tab set. */
class KvMainTabComponentCallback
{
public:
    virtual ~KvMainTabComponentCallback() = default;
    virtual void tabShown (KvMainTabComponent* page) = 0;
};

/**
    One page of the effect panel's tab set: a scrolling column of controls that carries
    the icon button standing for it in the tab row and its title. A page always keeps the
    scroll-bar gutter.

    The page owns its tab button until a tab row adopts it (takeTabButton); the row then
    deletes it. A page that needs tool events implements the tool callback itself.
*/
class KvMainTabComponent : public KvLayoutComponent,
                           public KvControlChangedCallback
{
public:
    KvMainTabComponent (int fullWidth, int showScrollBar);
    ~KvMainTabComponent() override;

    void controlChanged (juce::Component*) override {}

    virtual void setTabImages (const juce::Image& normal, const juce::Image& pressed, const juce::Image& selected);
    virtual void appendItem (juce::Component* row);
    virtual void addTriple (juce::Component* first, juce::Component* second, juce::Component* third, bool keepBounds);
    virtual juce::Slider* findSlider (const juce::String& text);

    void rebuild (int spacing, int topMargin) override;
    void setName (const juce::String& newName) override;
    void paint (juce::Graphics&) override {}
    void inputAttemptWhenModal() override {}

    KvTabSegmentButton* getTabButton() const noexcept       { return tabButton.getComponent(); }
    const juce::String& getTitle() const noexcept           { return title; }

    /** Hands the tab button to a tab row, which deletes it from then on. */
    KvTabSegmentButton* takeTabButton() noexcept;

    /** Set by the owner; not owned. */
    KvMainTabComponentCallback* callback = nullptr;

private:
    // Watched: once adopted, the tab row deletes the button.
    juce::Component::SafePointer<KvTabSegmentButton> tabButton;
    std::unique_ptr<KvTabSegmentButton> ownedTabButton;
    juce::String title;

    void replaceTabButton (std::unique_ptr<KvTabSegmentButton> button);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvMainTabComponent)
};
